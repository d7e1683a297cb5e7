// Customer barcode: sizes, the library wrapper and the frame.
#include "layoutobjects/BarcodeRect.h"

#include "DlbarckjApi.h"
#include "core/AppSub.h"
#include "core/FontSub.h"
#include "core/SharedLibrary.h"
#include "platform/Printers.h"

#include <QFile>
#include <QPainter>

#include <cmath>

namespace {

// Frame length for each unit of frame height, shared by BarcodeLength and BarcodeSpan.
constexpr double LengthRatio = 23.421538461538461539;
// Counted in bytes of the CP932 text: with two bytes to a full-width character, at most 127 of
// them fit.
constexpr int MaxAddressBytes = 255;

// One instance serves every frame. It is never deleted, so a frame destroyed late in shutdown can
// still give back its reference.
TSharedLibrary& library()
{
    static auto* l = new TSharedLibrary(QStringLiteral("Dlbarckj.dll"), "CreateAdrsBar");
    return *l;
}

} // namespace

// sizeIndex is not checked here and must be 0 to 3. Size 0 is 8 points: 8 * 96 / 72 = 10.67,
// rounded to 11 pixels.
int BarcodeHeight(int sizeIndex)
{
    return int(RoundHalfAway(BarcodeSizes[size_t(sizeIndex)] * 96 / 72.0));
}

// Works from the height already rounded to whole pixels: for size 0, 11 * 23.42 = 257.6 gives 258,
// where the unrounded 10.67 would give 250.
int BarcodeLength(int sizeIndex)
{
    return int(RoundHalfAway(BarcodeHeight(sizeIndex) * LengthRatio));
}

double BarcodePitchMm(int sizeIndex)
{
    return 0.12 * BarcodeSizes[size_t(sizeIndex)];
}

double BarcodeSymbolLengthMm(int sizeIndex, int barCount)
{
    // The last bar adds only its own width, half a pitch: 67 bars at 8 points take 66.5 * 0.96 =
    // 63.84 mm. The lower limit of 1 keeps an empty symbol from getting a negative length.
    return (std::max(barCount, 1) - 0.5) * BarcodePitchMm(sizeIndex);
}

int BarcodeSpan(int sizeIndex)
{
    // Either length can win: size 0 needs 682 for its frame against 679 for its symbol, size 1
    // needs 744 against 759.
    const double frame = std::ceil(BarcodeHeight(sizeIndex) / 96.0 * 254 * LengthRatio);
    const double symbol = std::ceil((BarcodeSymbolLengthMm(sizeIndex) + 2 * BarcodeQuietZoneMm) * 10);
    return int(std::max(frame, symbol));
}

bool FitBarcodeSize(int available, int* sizeIndex)
{
    int fitting = -1;
    for (int i = 0; i < int(BarcodeSizes.size()); ++i) {
        // The spans grow with the index, so the first size that fails ends the search. The
        // comparison is strict: 759 available still gives size 0, and 760 gives size 1.
        if (!(BarcodeSpan(i) < available))
            break;
        fitting = i;
    }
    if (fitting < 0)
        return false;
    *sizeIndex = fitting;
    return true;
}

std::vector<TBarKind> BarcodeBarsOf(const QImage& picture, bool vertical)
{
    std::vector<TBarKind> bars;
    if (picture.isNull())
        return bars;
    const QImage image = vertical ? picture.transformed(QTransform().rotate(-90)) : picture;
    // A picture under three pixels high has no thirds to sample and yields no bars.
    const int third = image.height() / 3;
    if (third < 1)
        return bars;
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // Every bar crosses the middle third; its upper and lower thirds tell its kind.
    const int middle = third + third / 2;
    // Only the first dark column of a run counts, so a bar several pixels wide is added once. At a
    // height of 30 the samples lie at rows 5, 15 and 25.
    for (int x = 0; x < image.width(); ++x) {
        if (!dark(x, middle) || (x > 0 && dark(x - 1, middle)))
            continue;
        const bool upper = dark(x, third / 2);
        const bool lower = dark(x, std::min(image.height() - 1, 2 * third + third / 2));
        bars.push_back(upper && lower ? TBarKind::Long
                       : upper        ? TBarKind::Upper
                       : lower        ? TBarKind::Lower
                                      : TBarKind::Timing);
    }
    return bars;
}

AnsiString BarcodeAddress(const AnsiString& address)
{
    // Widened before it is measured, because the conversion can lengthen the text and the limit
    // applies to what the library receives.
    const AnsiString text = ToFullWidth(address);
    return text.size() > MaxAddressBytes ? Cp932::cutAtBoundary(text, MaxAddressBytes) : text;
}

int LoadBarcodeLibrary(const QString& programFolder)
{
    switch (library().Load(programFolder)) {
    case TSharedLibrary::Loaded:
        return 0;
    case TSharedLibrary::LoadFailed:
        return BarcodeLoadError;
    default:
        return BarcodeEntryPointError;
    }
}

void FreeBarcodeLibrary()
{
    library().Free();
}

int CreateAddressBarcode(const AnsiString& postal, const AnsiString& address, bool vertical,
                         const QString& programFolder, const QString& dicFolder, const QString& bmpPath)
{
    // Held until the function returns, so the entry point is fetched and called under the same
    // lock.
    QReadLocker lock(&library().Lock());
    const auto create = reinterpret_cast<CreateAdrsBarProc>(library().Entry());
    if (!create)
        return BarcodeNotLoaded;
    // The file name is appended directly, so dicFolder must end with a separator.
    const QString path = bmpPath.trimmed().isEmpty() ? dicFolder + QStringLiteral("Barcode.bmp") : bmpPath;
    char work[BarcodeWorkSize] = {};
    // The encoded paths are temporaries that live until the end of this statement, so their
    // pointers hold for the whole call.
    return create(postal.constData(), address.constData(), vertical ? 1 : 0, work,
                  QFile::encodeName(programFolder).constData(), QFile::encodeName(dicFolder).constData(),
                  QFile::encodeName(path).constData());
}

TBarcodeLibraryRef::~TBarcodeLibraryRef()
{
    if (m_taken)
        FreeBarcodeLibrary();
}

void TBarcodeLibraryRef::Take(const QString& programFolder)
{
    // Later calls do nothing, even with another folder. A copied frame starts with both flags
    // clear and takes its own reference on its first call.
    if (m_tried)
        return;
    m_tried = true;
    // A failed load keeps its reference, which this frees; a missing entry point has dropped it.
    m_taken = LoadBarcodeLibrary(programFolder) != BarcodeEntryPointError;
}

// Normally only the corner of rect counts; width and height come from the size index and
// orientation. A horizontal frame of size 0 becomes 258 by 11 whatever size is passed.
void TBarcodeRect::SetDesignRect(const TRect& rect)
{
    if (m_explicitRect) {
        // The flag serves one call only, so the next rect is again reduced to its corner.
        m_explicitRect = false;
        TDrawRect::SetDesignRect(rect);
        return;
    }
    const int length = BarcodeLength(m_sizeIndex);
    const int height = BarcodeHeight(m_sizeIndex);
    const int w = m_horizontal ? length : height;
    const int h = m_horizontal ? height : length;
    TDrawRect::SetDesignRect(SizedRect(rect.left, rect.top, w, h));
}

void TBarcodeRect::SetScreenRect(const TRect& rect)
{
    MoveWithScreenRect(rect);
}

void TBarcodeRect::SetSizeIndex(int index)
{
    // An index out of range is ignored without an error, which keeps the unchecked table lookups
    // valid.
    if (index == m_sizeIndex || index < 0 || index >= int(BarcodeSizes.size()))
        return;
    m_sizeIndex = quint8(index);
    const auto shape = [this](int size) {
        const int length = BarcodeLength(size);
        const int height = BarcodeHeight(size);
        return m_horizontal ? QSize(length, height) : QSize(height, length);
    };
    // Centred through the smallest size's rect, which every size gives back exactly: centred straight on
    // the old rect, the halves round differently by the way taken, and sizes stepped through and back walk
    // the bars a pixel at a time.
    const QSize smallest = shape(0), wanted = shape(index);
    // GetDesignRect still gives the old size's rect here, although m_sizeIndex is already the new
    // one.
    const TRect anchor = CentredRect(GetDesignRect(), smallest.width(), smallest.height());
    m_explicitRect = true;
    SetDesignRect(CentredRect(anchor, wanted.width(), wanted.height()));
}

void TBarcodeRect::MakeBarcode(const AnsiString& postal, const AnsiString& address,
                               const QString& programFolder, const QString& dicFolder,
                               const QString& workFolder)
{
    m_library.Take(programFolder);
    // Emptied before the library runs, so a failure cannot leave the previous address's barcode on
    // the frame.
    ClearImage();
    const AnsiString text = BarcodeAddress(address);
    const QString path = workFolder + QStringLiteral("Barcode.bmp");
    const int result = CreateAddressBarcode(postal, text, m_horizontal == 0, programFolder, dicFolder, path);
    if (result == 0) {
        QImage image(path, "BMP");
        if (!image.isNull()) {
            // The bars are read from the unturned picture because drawBars applies the page turn
            // itself, while m_image is drawn as it stands and must be turned here.
            m_bars = BarcodeBarsOf(image, m_horizontal == 0);
            m_image = m_pageTurned ? image.transformed(QTransform().rotate(180)) : image;
        }
    }
    // Also after a failure: the library may have left a partial file.
    QFile::remove(path);
}

void TBarcodeRect::Rotate180()
{
    // The bars need no change, since drawBars reads this flag at each painting. A second call
    // restores the first state.
    m_pageTurned = !m_pageTurned;
    if (!m_image.isNull())
        m_image = m_image.transformed(QTransform().rotate(180));
}

TRect TBarcodeRect::ClearRect() const
{
    const TRect r = GetDesignRect();
    const double perMm = 96 / 25.4;
    // Uses the default 67 bars, not those in m_bars, so the area is the same before and after a
    // barcode is made. For size 0 this is (31.92 + 2) * 3.78, about 128.2 pixels each way from the
    // centre.
    const double along = (BarcodeSymbolLengthMm(m_sizeIndex) / 2 + BarcodeQuietZoneMm) * perMm;
    const double across = (1.5 * BarcodePitchMm(m_sizeIndex) + BarcodeQuietZoneMm) * perMm;
    const double halfWidth = m_horizontal ? along : across, halfHeight = m_horizontal ? across : along;
    const double x = r.left + r.Width() / 2.0, y = r.top + r.Height() / 2.0;
    return {qint32(std::floor(x - halfWidth)), qint32(std::floor(y - halfHeight)),
            qint32(std::ceil(x + halfWidth)), qint32(std::ceil(y + halfHeight))};
}

void TBarcodeRect::drawBars(QPainter& painter, const TRect& rect, double perMmX, double perMmY) const
{
    const double pitch = BarcodePitchMm(m_sizeIndex);
    // Half the length of the bars actually found, so that they sit centred on the origin even when
    // their count is not 67.
    const double left = -BarcodeSymbolLengthMm(m_sizeIndex, int(m_bars.size())) / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.translate(QRectF(rect.ToQRect()).center());
    // Scaling is set before the rotation, so perMmX stays with the device's horizontal axis for a
    // vertical barcode too. This matters where a printer's two resolutions differ.
    painter.scale(perMmX, perMmY);
    painter.rotate((m_horizontal ? 0 : 90) + (m_pageTurned ? 180 : 0));
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const TBarKind kind = m_bars[i];
        // Every bar covers the middle pitch, and long and half bars reach one pitch beyond it. At
        // 8 points a long bar is 2.88 mm, a half bar 1.92 mm and a timing bar 0.96 mm.
        const double top = kind == TBarKind::Long || kind == TBarKind::Upper ? -1.5 * pitch : -0.5 * pitch;
        const double bottom = kind == TBarKind::Long || kind == TBarKind::Lower ? 1.5 * pitch : 0.5 * pitch;
        painter.fillRect(QRectF(left + double(i) * pitch, top, pitch / 2, bottom - top), Qt::black);
    }
    painter.restore();
}

void TBarcodeRect::Draw(QPainter& painter, int dx, int dy)
{
    // Bars are drawn at true size and may not fill the frame. The picture is the fallback when no
    // bars were recognised, and is stretched to the frame.
    if (!m_bars.empty()) {
        const double perMm = Zoom() * 96 / 25.4;
        return drawBars(painter, GetScreenRect().Moved(dx, dy), perMm, perMm);
    }
    if (m_image.isNull())
        return;
    painter.save();
    // Smoothing would blur the bar edges into grey when the picture is scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(GetScreenRect().Moved(dx, dy).ToQRect(), m_image);
    painter.restore();
}

void TBarcodeRect::Print(QPainter& painter, int dx, int dy)
{
    if (!m_bars.empty()) {
        // Each axis gets its own scale: 300 dpi gives 11.81 pixels per mm.
        const QPoint dpi = CurrentPrinterDpi();
        return drawBars(painter, GetPrinterRect().Moved(dx, dy), dpi.x() / 25.4, dpi.y() / 25.4);
    }
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(GetPrinterRect().Moved(dx, dy).ToQRect(), m_image);
    painter.restore();
}

void TBarcodeRect::ReadFields(TFrameReader& stream)
{
    TDrawRect::ReadFields(stream);
    // Files before version 200 hold a visibility byte at this point; skipping it would shift every
    // later field.
    if (LoadedFileVersion < 200)
        SetVisible(stream.ReadByte() != 0);
    const quint8 sizeIndex = stream.ReadByte();
    // Checked before it is stored, because the size functions index their table with it unchecked.
    if (sizeIndex >= BarcodeSizes.size())
        throw EFrameStreamError("barcode size index out of range");
    m_sizeIndex = sizeIndex;
    m_horizontal = stream.ReadByte() != 0 ? 1 : 0;
    // The size follows from the stored size and orientation.
    SetDesignRect(GetDesignRect());
}

void TBarcodeRect::SaveToStream(TFrameWriter& stream) const
{
    // The order must match ReadFields: base fields, size index, orientation. Picture, bars and
    // page turn are not saved.
    TDrawRect::SaveToStream(stream);
    stream.WriteByte(m_sizeIndex);
    stream.WriteByte(m_horizontal);
}
