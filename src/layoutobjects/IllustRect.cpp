// Illustration frame: the stored picture and its transform, cut-out and transparent masks, screen cache,
// print copy and the stream record.
#include "layoutobjects/IllustRect.h"

#include "core/AppSub.h"
#include "layoutobjects/ImageFiles.h"
#include "platform/Printers.h"

#include <QFileInfo>
#include <QPainter>
#include <QtEndian>

const char* const ImageLoadErrorText = "画像が読み込めませんでした  ";

namespace {

// One list for the whole program, created on first use. m_frameIndex in TIllustRect is a position
// in it, so the order of adding decides which shape an index means.
QStringList& metafileNames()
{
    static QStringList names;
    return names;
}

// Damaged picture data is reported with this one text, whichever check found it;
// TStoredPicture::Read turns the reader's own errors into it too.
[[noreturn]] void failPicture()
{
    throw EFrameStreamError(ImageLoadErrorText);
}

QImage to24(const QImage& image)
{
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB888);
}

// Mirror and turn steps from the TPictureTransform tables.
constexpr quint8 TurnAfterLeft[4] = {2, 3, 1, 0};
// The index is the present turn and the entry is the turn after one more step. Turn 3 is the
// upright state: four steps left run 3, 0, 2, 1 and back to 3, four steps right run 3, 1, 2, 0 and
// back to 3.
constexpr quint8 TurnAfterRight[4] = {3, 2, 0, 1};
// A half turn swaps 0 with 1 and 2 with 3, so doing it twice changes nothing.
constexpr quint8 TurnAfterHalf[4] = {1, 0, 3, 2};

} // namespace

const QStringList& FrameMetafileNames()
{
    return metafileNames();
}

void AddFrameMetafileName(const QString& fileName)
{
    metafileNames().append(fileName);
}

void ClearFrameMetafileNames()
{
    metafileNames().clear();
}

// programFolder must end with a separator, because the relative path is appended directly. The
// number is padded to two digits, as in Itm01.svg. Names are added to those already listed, so a
// second call needs ClearFrameMetafileNames first to avoid duplicates.
void AddStandardFrameMetafileNames(const QString& programFolder)
{
    for (int i = 1; i <= FrameMetafileCount; ++i) {
        const QString name =
            programFolder + QStringLiteral("Common/Mask/Itm%1.svg").arg(i, 2, 10, QChar(u'0'));
        // A file that does not exist leaves no gap; the next one found takes its index.
        if (QFileInfo::exists(name))
            AddFrameMetafileName(name);
    }
}

// The stored state means mirrors first, then the turn. A new mirror comes after the turn, so
// moving it in front swaps left and right: mirrored horizontally and turned left, another
// horizontal flip clears the flag and leaves a right turn.
void TPictureTransform::Flip(quint8 horizontal)
{
    quint8& own = horizontal ? flipHorizontal : flipVertical;
    own ^= 1;
    // Mirroring both ways equals a half turn, so the two flags never stay set together. With a
    // quarter turn present, the swap of left and right and the added half turn cancel out, which
    // is why turn is left alone in that case.
    if (flipVertical && flipHorizontal) {
        flipVertical = flipHorizontal = 0;
        if (turn == TurnHalf)
            turn = TurnNone;
        else if (turn == TurnNone)
            turn = TurnHalf;
    } else if (turn == TurnLeft || turn == TurnRight) {
        turn ^= 1;
    }
}

// The turn is the last step of the stored state, so the mirror flags need no change. The mask
// keeps the table index within 0 to 3, and a kind other than 0, 1 or 2 has no effect.
void TPictureTransform::Rotate(int kind)
{
    const quint8 t = turn & 3;
    if (kind == 0)
        turn = TurnAfterLeft[t];
    else if (kind == 1)
        turn = TurnAfterRight[t];
    else if (kind == 2)
        turn = TurnAfterHalf[t];
}

// Dropping the JPEG bytes here keeps old bytes from surviving under a new name. Callers must
// therefore set the extension before they assign jpeg, as SetGraphic, readPicture and
// TIllustRect::Assign do.
void TStoredPicture::SetExtension(const QString& text)
{
    extension = text.toLower();
    jpeg.clear();
}

// A null graphic empties the picture. For a JPEG both forms are kept: the bytes for saving without
// encoding again, the decoded pixels for drawing.
void TStoredPicture::SetGraphic(const TGraphic* graphic)
{
    transform = {};
    if (!graphic) {
        SetExtension({});
        bitmap = QImage();
        return;
    }
    SetExtension(graphic->IsJpeg() ? QStringLiteral("jpg") : QStringLiteral("bmp"));
    if (graphic->IsJpeg()) {
        jpeg = graphic->Jpeg;
        bitmap = DecodeJpeg(jpeg);
    } else {
        bitmap = to24(graphic->Bitmap);
    }
}

bool TStoredPicture::Flip(quint8 horizontal)
{
    if (bitmap.isNull())
        return false;
    QImage flipped = FlipBitmap(bitmap, horizontal);
    if (flipped.isNull())
        return false;
    bitmap = flipped;
    // Write stores the JPEG bytes unturned, so the change has to be recorded beside them. Without
    // JPEG bytes the changed pixels are what gets saved, and recording the flip as well would
    // apply it twice.
    if (!jpeg.isEmpty())
        transform.Flip(horizontal);
    return true;
}

bool TStoredPicture::Rotate(int kind)
{
    if (bitmap.isNull())
        return false;
    QImage turned = RotateBitmap(bitmap, kind);
    if (turned.isNull())
        return false;
    bitmap = turned;
    if (!jpeg.isEmpty())
        transform.Rotate(kind);
    return true;
}

void TStoredPicture::Read(TFrameReader& stream)
{
    try {
        readPicture(stream);
    } catch (const EFrameStreamError&) {
        failPicture();
    }
}

void TStoredPicture::readPicture(TFrameReader& stream)
{
    SetExtension(QString::fromLatin1(ReadInvertedString(stream)));
    // An empty extension is the whole record of a frame without a picture; no further picture
    // bytes follow.
    if (extension.isEmpty()) {
        bitmap = QImage();
        transform = {};
        return;
    }
    if (IsJpegExtension()) {
        const qint32 length = stream.ReadInt32();
        if (length < 0)
            failPicture();
        jpeg = stream.ReadBytes(length);
        bitmap = DecodeJpeg(jpeg);
        if (bitmap.isNull())
            failPicture();
        TPictureTransform stored;
        stored.flipVertical = stream.ReadByte();
        stored.flipHorizontal = stream.ReadByte();
        stored.turn = stream.ReadByte();
        // These values steer the replay below, so they are checked first; TurnNone is the highest
        // turn code.
        if (stored.flipVertical > 1 || stored.flipHorizontal > 1 || stored.turn > TurnNone)
            failPicture();
        // The decoded pixels are still upright. Flip and Rotate change them and record the same
        // steps in transform, so it must start neutral and jpeg must already be set. Mirrors go
        // before the turn, the order in which the state is defined.
        transform = {};
        if (stored.flipVertical)
            Flip(0);
        if (stored.flipHorizontal)
            Flip(1);
        if (stored.turn != TurnNone)
            Rotate(stored.turn);
        return;
    }
    // A whole BMP file: its length comes from the file header.
    const QByteArray head = stream.ReadBytes(6);
    // The length is in bytes 2 to 5 and counts the six bytes already read, hence the subtraction.
    // The lower bound keeps that difference positive, and the 64-bit comparison refuses a length
    // beyond the remaining data.
    const quint32 length = qFromLittleEndian<quint32>(head.constData() + 2);
    if (!head.startsWith("BM") || length < 26 || qint64(length) - 6 > stream.Remaining())
        failPicture();
    const QByteArray file = head + stream.ReadBytes(qint64(length) - 6);
    bitmap = ReadBmp(file);
    if (bitmap.isNull())
        failPicture();
    transform = {};
}

void TStoredPicture::Write(TFrameWriter& stream, int bmpDpi) const
{
    // Without pixels the extension is written empty: a name without its picture could not be read back.
    if (bitmap.isNull()) {
        WriteInvertedString({}, stream);
        return;
    }
    WriteInvertedString(extension.toLatin1(), stream);
    // Pixels without an extension are not stored; on reading, the empty name stands for no
    // picture.
    if (extension.isEmpty())
        return;
    if (IsJpegExtension()) {
        // Pixels under a JPEG name without their JPEG bytes are stored as a new JPEG of the pixels.
        const QByteArray bytes = jpeg.isEmpty() ? EncodeJpeg(bitmap) : jpeg;
        // A JPEG newly made from the pixels already shows them as they should appear, so the
        // neutral values 0, 0 and TurnNone go with it; otherwise reading would turn the picture
        // again.
        const bool asDecoded = jpeg.isEmpty();
        stream.WriteInt32(qint32(bytes.size()));
        stream.WriteBytes(bytes);
        stream.WriteByte(asDecoded ? 0 : transform.flipVertical);
        stream.WriteByte(asDecoded ? 0 : transform.flipHorizontal);
        stream.WriteByte(asDecoded ? TurnNone : transform.turn);
        return;
    }
    // A resolution of zero or less is written as 96 dpi.
    stream.WriteBytes(WriteBmp(bitmap, bmpDpi > 0 ? bmpDpi : 96));
}

TIllustRect::TIllustRect()
{
    installCallbacks();
}

// A new member has to be added to this list by hand, and to Assign where it should follow the
// source. The callbacks are installed anew because they capture this: the copy's border must drop
// the copy's cache, not that of the source.
TIllustRect::TIllustRect(const TIllustRect& other)
    : TFrameClass(other), m_picture(other.m_picture), m_resolution(other.m_resolution),
      m_frameIndex(other.m_frameIndex), m_framePicture(other.m_framePicture), m_imageRect(other.m_imageRect),
      m_transparentColor(other.m_transparentColor), m_limitedPrinter(other.m_limitedPrinter),
      m_printCopy(other.m_printCopy), m_printImageRect(other.m_printImageRect),
      m_screenCache(other.m_screenCache), m_imageScreenRect(other.m_imageScreenRect),
      m_smooth(other.m_smooth), m_frame(other.m_frame), m_upsideDown(other.m_upsideDown)
{
    installCallbacks();
}

void TIllustRect::installCallbacks()
{
    m_frame.SetCallbacks([this] { dropScreenCache(); }, [this] { dropScreenCache(); });
}

// A source of another class hands over only its TDrawRect part. Smoothing is not taken over, and
// the print copy stays as it is until the next CalcPrintRect.
void TIllustRect::Assign(const TDrawRect& source)
{
    TDrawRect::Assign(source);
    const auto* other = dynamic_cast<const TIllustRect*>(&source);
    if (!other)
        return;
    // This call clears jpeg, so it has to come before the bytes are copied.
    m_picture.SetExtension(other->m_picture.extension);
    m_picture.bitmap = other->m_picture.bitmap;
    if (other->m_picture.IsJpegExtension())
        m_picture.jpeg = other->m_picture.jpeg;
    m_picture.transform = other->m_picture.transform;
    m_resolution = other->m_resolution;
    m_frameIndex = other->m_frameIndex;
    m_imageRect = other->m_imageRect;
    m_imageScreenRect = other->m_imageScreenRect;
    m_framePicture = other->m_framePicture;
    m_transparentColor = other->m_transparentColor;
    m_frame.Assign(other->m_frame);
    m_limitedPrinter = other->m_limitedPrinter;
    m_upsideDown = other->m_upsideDown;
    dropScreenCache();
}

void TIllustRect::updateImageScreenRect()
{
    const double z = Zoom();
    m_imageScreenRect = {RoundHalfAway32(m_imageRect.left * z), RoundHalfAway32(m_imageRect.top * z),
                         RoundHalfAway32(m_imageRect.right * z), RoundHalfAway32(m_imageRect.bottom * z)};
}

void TIllustRect::SetZoom(double zoom)
{
    // The base must store the zoom first, since updateImageScreenRect reads it back through
    // Zoom().
    TDrawRect::SetZoom(zoom);
    updateImageScreenRect();
    dropScreenCache();
}

// Keeps the cut-out at the same relative place when the frame moves or grows. The base class must
// already hold the new rect, while the old ones are passed in. For a frame from x 100 to 300
// widened to 500, a cut-out from 150 to 250 is 50 to 150 relative to the corner, doubles to 100 to
// 300 and ends at 200 to 400.
void TIllustRect::scaleImageRect(const TRect& oldRect, const TRect& newRect, const TRect& oldDesign)
{
    const TRect design = GetDesignRect();
    if (m_imageRect.IsEmpty()) {
        m_imageRect = design;
        return;
    }
    // A side that had no length gives no ratio, so 1 is used and the cut-out keeps its size in
    // that direction.
    const double rx = oldRect.Width() == 0 ? 1.0 : double(newRect.Width()) / oldRect.Width();
    const double ry = oldRect.Height() == 0 ? 1.0 : double(newRect.Height()) / oldRect.Height();
    const TRect relative = m_imageRect.Moved(-oldDesign.left, -oldDesign.top);
    m_imageRect = TRect{RoundHalfAway32(relative.left * rx), RoundHalfAway32(relative.top * ry),
                        RoundHalfAway32(relative.right * rx), RoundHalfAway32(relative.bottom * ry)}
                      .Moved(design.left, design.top);
}

void TIllustRect::SetDesignRect(const TRect& rect)
{
    // Read before the base call, which replaces it; the scaling needs both states.
    const TRect old = GetDesignRect();
    TDrawRect::SetDesignRect(rect);
    scaleImageRect(old, rect, old);
    updateImageScreenRect();
    dropScreenCache();
}

void TIllustRect::SetScreenRect(const TRect& rect)
{
    // The ratio is taken from the screen rects, but the cut-out's offset is measured from the old
    // design corner, so both rects are saved before the base call.
    const TRect oldScreen = GetScreenRect();
    const TRect oldDesign = GetDesignRect();
    TDrawRect::SetScreenRect(rect);
    scaleImageRect(oldScreen, rect, oldDesign);
    updateImageScreenRect();
    dropScreenCache();
}

// The reverse of updateImageScreenRect. The given screen rect is kept as passed instead of being
// recomputed, so rounding cannot shift it; at zoom 0 the design cut-out stays unchanged.
void TIllustRect::SetImageScreenRect(const TRect& rect)
{
    m_imageScreenRect = rect;
    const double z = Zoom();
    if (z != 0)
        m_imageRect = {RoundHalfAway32(rect.left / z), RoundHalfAway32(rect.top / z),
                       RoundHalfAway32(rect.right / z), RoundHalfAway32(rect.bottom / z)};
    dropScreenCache();
}

quint16 TIllustRect::GetMaskHandleZone(int x, int y) const
{
    return HandleZoneOf(m_imageScreenRect, x, y);
}

qint16 TIllustRect::GetMaskCursorAt(int x, int y) const
{
    return CursorOfZone(GetMaskHandleZone(x, y), m_imageScreenRect.Contains(x, y));
}

void TIllustRect::SetGraphic(const TGraphic* graphic)
{
    m_picture.SetGraphic(graphic);
    // The colour was chosen for the previous picture. A cut-out shape does not depend on the
    // pixels and is kept.
    if (m_transparentColor != NoTransparentColor)
        m_transparentColor = NoTransparentColor;
    dropScreenCache();
}

// Cut-out shape and transparent colour exclude each other: choosing a shape here clears the
// colour, and SetTransparentColor clears the shape. Setting either one to none leaves the other
// alone.
void TIllustRect::SetFrameIndex(int index)
{
    if (index == m_frameIndex)
        return;
    m_frameIndex = index < 0 ? -1 : index;
    m_framePicture = {};
    if (index >= 0) {
        // An index beyond the list is still remembered, so it is saved again unchanged, but the
        // shape stays empty.
        if (index < FrameMetafileNames().size())
            m_framePicture = TMaskPicture::FromFile(FrameMetafileNames()[index]);
        m_transparentColor = NoTransparentColor;
    }
    dropScreenCache();
}

void TIllustRect::SetTransparentColor(quint32 color)
{
    if (color == m_transparentColor)
        return;
    m_transparentColor = color;
    if (color != NoTransparentColor) {
        m_frameIndex = -1;
        m_framePicture = {};
    }
    dropScreenCache();
}

void TIllustRect::Flip(quint8 horizontal)
{
    if (m_picture.Flip(horizontal))
        dropScreenCache();
}

void TIllustRect::Rotate(int kind)
{
    if (m_picture.Rotate(kind))
        dropScreenCache();
}

void TIllustRect::SetSmoothScaling(bool smooth)
{
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    dropScreenCache();
}

void TIllustRect::SetUpsideDown(bool upsideDown)
{
    if (upsideDown == m_upsideDown)
        return;
    m_upsideDown = upsideDown;
    dropScreenCache();
}

// Renders the picture at the size of inner, then cuts holes into it by colour or by shape. inner
// must be the place without the drawing offset, because m_imageScreenRect is compared with it.
void TIllustRect::buildScreenCache(const TRect& inner)
{
    const int w = inner.Width(), h = inner.Height();
    QImage picture(w, h, QImage::Format_RGB888);
    if (picture.isNull())
        return;
    if (m_smooth) {
        QImage source = m_picture.bitmap;
        StretchBitmap(source, &picture, w, h, 2);
    } else {
        picture.fill(Qt::white);
        QPainter p(&picture);
        StretchDrawDIB(p, m_picture.bitmap, QRect(0, 0, w, h));
    }
    if (!HasScreenMask()) {
        m_screenCache = picture;
        return;
    }
    // Clearing pixels needs an alpha channel, which the RGB888 picture lacks.
    m_screenCache = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (m_transparentColor != NoTransparentColor) {
        // The colour is matched on the picture stretched pixel by pixel, as without smoothing.
        const QImage nearest = m_picture.bitmap.scaled(w, h);
        // rgb() gives an opaque value, so the sampled pixel gets its alpha bits set before the
        // comparison; otherwise equal colours could differ in alpha alone.
        const QRgb clear = ColorRefToQColor(m_transparentColor).rgb();
        for (int y = 0; y < h; ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(m_screenCache.scanLine(y));
            for (int x = 0; x < w; ++x)
                if ((nearest.pixel(x, y) | 0xFF000000u) == clear)
                    out[x] = 0;
        }
        return;
    }
    // The cache starts at 0, 0, so the cut-out is shifted by the corner of inner: a cut-out at x
    // 120 in an inner rect at 100 lands at 20.
    const QRectF shape = m_imageScreenRect.Moved(-inner.left, -inner.top).ToQRect();
    QPainter p(&m_screenCache);
    // DestinationIn keeps the picture only as far as the coverage image is opaque; everything
    // outside the shape becomes transparent.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, m_framePicture.Coverage(w, h, 0, shape, false, m_upsideDown));
}

void TIllustRect::Draw(QPainter& painter, int dx, int dy)
{
    const TRect screen = GetScreenRect();
    if (m_picture.bitmap.isNull() || screen.IsEmpty())
        return;
    const TRect moved = screen.Moved(dx, dy);
    // The border is drawn first and returns the area left for the picture.
    const TRect inner = m_frame.Draw(painter, moved, Zoom());
    if (inner.IsEmpty())
        return;
    if (!m_smooth && !HasScreenMask()) {
        StretchDrawDIB(painter, m_picture.bitmap, inner.ToQRect());
        return;
    }
    // The cut-out screen rect is in page pixels; the cache is built for the frame at its own place.
    const TRect unmovedInner = inner.Moved(-dx, -dy);
    // Size is the only thing compared here, so a setter that changes the look at an equal size
    // must call dropScreenCache itself.
    if (m_screenCache.size() != QSize(inner.Width(), inner.Height()))
        buildScreenCache(unmovedInner);
    if (!m_screenCache.isNull())
        painter.drawImage(QPoint(inner.left, inner.top), m_screenCache);
}

void TIllustRect::CalcPrintRect(QPoint offset, bool keepPhysicalOffset)
{
    TDrawRect::CalcPrintRect(offset, keepPhysicalOffset);
    const QPoint dpi = CurrentPrinterDpi();
    const TRect d = GetDesignRect();
    // The cut-out is stored relative to the frame's own corner in printer dots: 48 units from the
    // corner at 600 dpi give 300. Widening before the subtraction prevents overflow.
    const qint32 left = RoundHalfAway32(dpi.x() * (qint64(m_imageRect.left) - d.left) / 96.0);
    const qint32 top = RoundHalfAway32(dpi.y() * (qint64(m_imageRect.top) - d.top) / 96.0);
    m_printImageRect = SizedRect(left, top, RoundHalfAway32(m_imageRect.Width() * dpi.x() / 96.0),
                                 RoundHalfAway32(m_imageRect.Height() * dpi.y() / 96.0));
    const TRect printer = GetPrinterRect();
    const TRect inner = m_frame.FrameVisible() ? m_frame.GetInnerRect(printer, dpi.y() / 96.0) : printer;
    m_printCopy = QImage();
    // A reduced copy is made only when the picture is larger than its print area both ways. With a
    // transparent colour it would go unused, since Print then draws from the full bitmap.
    if (!inner.IsEmpty() && m_transparentColor == NoTransparentColor && !m_picture.bitmap.isNull() &&
        inner.Width() < m_picture.bitmap.width() && inner.Height() < m_picture.bitmap.height()) {
        QImage copy = m_picture.bitmap;
        StretchBitmap(copy, nullptr, inner.Width(), inner.Height(), 2);
        // If the stretch did not reach the wanted size, the copy stays null and Print falls back
        // to the full picture.
        if (copy.size() == QSize(inner.Width(), inner.Height()))
            m_printCopy = copy;
    }
}

void TIllustRect::Print(QPainter& painter, int dx, int dy)
{
    const TRect printer = GetPrinterRect();
    if (m_picture.bitmap.isNull() || printer.IsEmpty())
        return;
    const TRect moved = printer.Moved(dx, dy);
    const TRect inner = m_frame.Draw(painter, moved, CurrentPrinterDpi().y() / 96.0);
    if (inner.IsEmpty())
        return;
    const QImage& source = m_printCopy.isNull() ? m_picture.bitmap : m_printCopy;
    if (!HasScreenMask()) {
        StretchDrawDIB(painter, source, inner.ToQRect());
        return;
    }
    // m_printImageRect counts from the outer corner, but the mask is placed relative to inner.
    // With a border 10 dots wide, a cut-out at 300 moves to 290.
    const TRect maskRect = m_printImageRect.Moved(moved.left - inner.left, moved.top - inner.top);
    if (m_transparentColor != NoTransparentColor) {
        if (m_limitedPrinter)
            DrawTransparentClipped(painter, m_picture.bitmap, m_transparentColor, inner);
        else
            DrawTransparent(painter, m_picture.bitmap, m_transparentColor, inner);
    } else if (m_limitedPrinter) {
        DrawClippedByMetafile(painter, source, m_framePicture, maskRect, inner);
    } else {
        DrawMaskedByMetafile(painter, source, m_framePicture, maskRect, inner);
    }
}

// The fields must be read in the order SaveToStream writes them, with older files handled by
// version.
void TIllustRect::ReadFields(TFrameReader& stream)
{
    TDrawRect::ReadFields(stream);
    m_picture.Read(stream);
    m_resolution = stream.ReadInt32();
    // Older files knew one shape less: their indexes past the first move up by one.
    const bool older = LoadedFileVersion < 300;
    // The upper bound is one lower for older files, so the shifted index still fits: 1 becomes 2,
    // while -1 and 0 stay.
    qint32 index = stream.ReadInt32In(-1, FrameMetafileCount - (older ? 2 : 1));
    if (older && index > 0)
        ++index;
    if (LoadedFileVersion > 200) {
        TRect r;
        r.left = stream.ReadInt32();
        r.top = stream.ReadInt32();
        r.right = stream.ReadInt32();
        r.bottom = stream.ReadInt32();
        m_imageRect = r;
    } else {
        m_imageRect = GetDesignRect();
    }
    const quint32 color = stream.ReadUInt32();
    m_frame.LoadFromStream(stream);
    m_upsideDown = LoadedFileVersion > 300 ? stream.ReadByte() != 0 : false;
    // Both setters return early on an equal value, so they are reset first to make the stored
    // values take effect. The colour comes last: a real colour removes the shape, while
    // NoTransparentColor leaves the shape just loaded.
    SetFrameIndex(-1);
    SetTransparentColor(NoTransparentColor);
    SetFrameIndex(index);
    SetTransparentColor(color);
    updateImageScreenRect();
    dropScreenCache();
}

// The cut-out rect and the upside-down byte are written unconditionally, which is the form
// ReadFields expects for file versions above 300.
void TIllustRect::SaveToStream(TFrameWriter& stream) const
{
    TDrawRect::SaveToStream(stream);
    m_picture.Write(stream, m_resolution);
    stream.WriteInt32(m_resolution);
    stream.WriteInt32(m_frameIndex);
    stream.WriteInt32(m_imageRect.left);
    stream.WriteInt32(m_imageRect.top);
    stream.WriteInt32(m_imageRect.right);
    stream.WriteInt32(m_imageRect.bottom);
    stream.WriteUInt32(m_transparentColor);
    m_frame.SaveToStream(stream);
    stream.WriteByte(m_upsideDown ? 1 : 0);
}
