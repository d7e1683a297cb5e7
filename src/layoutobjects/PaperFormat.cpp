// Paper format records and the two format files.
#include "layoutobjects/PaperFormat.h"

#include "layoutobjects/BarcodeRect.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Reads and writes the two paper format files and does the geometry on their records. Each file
// holds an inverted 24-byte signature, little-endian header integers, fixed-size format records
// and then the multi-up sheets, which formats refer to by 1-based index. Loading takes the whole
// file into bytes and decodes those, while ReadLayoutFormat seeks straight to one record. The rest
// turns sheets between stored and shown form, clamps their values and rescales preset rectangles.
const char LayoutSignature[] = "Pomrek Layout FormatFile";
const char CustomSignature[] = "Pomrek Custom FormatFile";
constexpr int SignatureSize = 24;
constexpr int LayoutHeaderSize = SignatureSize + 12;
constexpr int CustomHeaderSize = SignatureSize + 16;

// The bytes may lie at any alignment, since qFromLittleEndian reads from a plain byte pointer.
// Nothing checks the length, so the caller must have four bytes there.
int32_t GetInt(const char* p)
{
    return qFromLittleEndian<qint32>(p);
}

void PutInt(QByteArray& out, int32_t value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

// A length byte and up to capacity bytes; a length byte past the capacity reads the capacity.
AnsiString GetShortString(const char* p, int capacity)
{
    const int length = std::min<int>(static_cast<unsigned char>(p[0]), capacity);
    return AnsiString(p + 1, length);
}

// Counterpart of GetShortString: it writes 1 + capacity bytes whatever the text, padding with
// zeros, so that the fields after it keep their offsets. The length is stored in one byte, so
// capacity must not exceed 255.
void PutShortString(QByteArray& out, const AnsiString& text, int capacity)
{
    const AnsiString cut = Cp932::cutAtBoundary(text, capacity);
    out.append(char(cut.size()));
    out.append(cut);
    out.append(QByteArray(capacity - cut.size(), '\0'));
}

template <size_t N> void GetRects(const char* p, std::array<TPresetRect, N>& rects)
{
    for (size_t i = 0; i < N; ++i, p += 16)
        rects[i] = {GetInt(p), GetInt(p + 4), GetInt(p + 8), GetInt(p + 12)};
}

template <size_t N> void PutRects(QByteArray& out, const std::array<TPresetRect, N>& rects)
{
    for (const TPresetRect& r : rects) {
        PutInt(out, r.Left);
        PutInt(out, r.Top);
        PutInt(out, r.Right);
        PutInt(out, r.Bottom);
    }
}

// Flips every bit of the text, so 'P' (0x50) is stored as 0xAF. Exactly SignatureSize characters
// are taken without looking for a terminator, so a signature text must be 24 characters long.
QByteArray Signature(const char* text)
{
    QByteArray bytes(text, SignatureSize);
    for (char& c : bytes)
        c = char(~c);
    return bytes;
}

bool SignatureMatches(const QByteArray& bytes, const char* text)
{
    return bytes.size() >= SignatureSize && bytes.left(SignatureSize) == Signature(text);
}

// Whether count records of size bytes fit in the bytes after offset.
bool CountFits(qint64 count, qint64 size, qint64 offset, qint64 total)
{
    // A negative count is refused, and the division drops a partial record: 1400 bytes with
    // records of 656 after offset 36 give 1364 / 656 = 2, so 2 fits and 3 does not. The offset
    // must not lie past total, which the callers ensure by checking the header size and the
    // earlier records first.
    return count >= 0 && count <= (total - offset) / size;
}

// Walks count records without a bounds check, so the count must have passed CountFits.
void GetSheets(const char* p, int count, std::vector<TMultiUpSheet>& sheets)
{
    sheets.reserve(count);
    for (int i = 0; i < count; ++i, p += MultiUpSheetSize)
        sheets.push_back(DecodeMultiUpSheet(p));
}

FormatFileState ReadWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file;
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    // Only a path reported as Missing counts as a missing file; any other failure to open is
    // answered as Damaged.
    if (!RegularFile::OpenWhole(path, file, &kind))
        return kind == RegularFile::TKind::Missing ? FormatFileState::Missing : FormatFileState::Damaged;
    bytes = file.readAll();
    return FormatFileState::Read;
}

// Keeps the rectangle's size and puts it at the scaled place, inside a piece of width × height.
TPresetRect MoveKeepingSize(const TPresetRect& r, double sx, double sy, int32_t width, int32_t height)
{
    const int32_t w = r.Width();
    const int32_t h = r.Height();
    // The inner max keeps the clamp range valid when the rectangle is larger than the piece; it
    // then starts at 0 and runs over the far edge. Otherwise a rectangle 100 wide at Left 300,
    // scaled by 0.5 onto a piece 200 wide, would land at 150 and is held at 100.
    const int32_t x = int32_t(std::clamp<qint64>(RoundHalfAway(r.Left * sx), 0, std::max(0, width - w)));
    const int32_t y = int32_t(std::clamp<qint64>(RoundHalfAway(r.Top * sy), 0, std::max(0, height - h)));
    return {x, y, x + w, y + h};
}

TPresetRect Scale(const TPresetRect& r, double sx, double sy)
{
    // Each edge is rounded by itself, and a side that comes out too short grows to the right or
    // downward. Left 40 and Right 60 scaled by 0.3 give 12 and 18, only 6 wide, so Right becomes
    // 22.
    TPresetRect out{int32_t(RoundHalfAway(r.Left * sx)), int32_t(RoundHalfAway(r.Top * sy)),
                    int32_t(RoundHalfAway(r.Right * sx)), int32_t(RoundHalfAway(r.Bottom * sy))};
    if (out.Width() < 10)
        out.Right = out.Left + 10;
    if (out.Height() < 10)
        out.Bottom = out.Top + 10;
    return out;
}

template <size_t N>
void RescaleSet(const std::array<TPresetRect, N>& from, std::array<TPresetRect, N>& to, int count,
                int barcode, double sx, double sy, int32_t width, int32_t height)
{
    // The count can come straight from a file, so it is held to the array size. Rectangles from
    // count onward stay as they were in the target, and a barcode index of -1 matches none.
    count = std::clamp(count, 0, int(N));
    for (int i = 0; i < count; ++i)
        to[i] = i == barcode ? MoveKeepingSize(from[i], sx, sy, width, height) : Scale(from[i], sx, sy);
}

} // namespace

AnsiString CustomCategory()
{
    return Cp932::fromUnicode(QStringLiteral("カスタム"));
}

TMultiUpSheet TStandardFormats::SheetOf(const TPaperFormat& format) const
{
    // The index is 1-based and unchecked when decoded, so 0, a negative value or one past the list
    // gives the all-zero sheet.
    if (format.SheetIndex > 0 && size_t(format.SheetIndex) <= Sheets.size())
        return Sheets[format.SheetIndex - 1];
    return {};
}

int TCustomFormats::Find(int32_t id) const
{
    for (size_t i = 0; i < Formats.size(); ++i)
        if (Formats[i].Id == id)
            return int(i);
    return -1;
}

bool TCustomFormats::HasKind(int kind) const
{
    return std::any_of(Formats.begin(), Formats.end(),
                       [kind](const TCustomPaperFormat& f) { return f.Format.Kind == kind; });
}

TMultiUpSheet TCustomFormats::SheetOf(const TPaperFormat& format) const
{
    // The kind is tested first because Add leaves the SheetIndex of postcards and envelopes as it
    // was passed in, and that number does not refer to the custom sheets.
    if (format.Kind >= PaperLabel && format.SheetIndex > 0 && size_t(format.SheetIndex) <= Sheets.size())
        return Sheets[format.SheetIndex - 1];
    return {};
}

int32_t TCustomFormats::Add(TCustomPaperFormat format, const TMultiUpSheet& sheet)
{
    // LastId only grows and Remove does not lower it, so the id of a removed paper is not given to
    // another one in the same list: after adding 1 and 2 and removing 2, the next is 3.
    format.Id = ++LastId;
    if (format.Format.Kind >= PaperLabel) {
        Sheets.push_back(sheet);
        // Taken after the push, the size is the 1-based index of the sheet just appended.
        format.Format.SheetIndex = int32_t(Sheets.size());
    }
    Formats.push_back(format);
    return format.Id;
}

bool TCustomFormats::Remove(int32_t id)
{
    const int at = Find(id);
    if (at < 0)
        return false;
    // Copied before the erase, because the sheet index is still needed once the record is gone.
    const TPaperFormat removed = Formats[at].Format;
    Formats.erase(Formats.begin() + at);
    const int32_t s = removed.SheetIndex;
    if (removed.Kind >= PaperLabel && s > 0 && size_t(s) <= Sheets.size()) {
        Sheets.erase(Sheets.begin() + (s - 1));
        // Closes the gap in the 1-based indexes: when sheet 2 of 3 goes, a format with index 3 now
        // needs 2. This relies on each label sheet or card having a sheet of its own, as Add
        // arranges.
        for (TCustomPaperFormat& f : Formats)
            if (f.Format.Kind >= PaperLabel && f.Format.SheetIndex > s)
                --f.Format.SheetIndex;
    }
    return true;
}

// The offsets follow from the field sizes: a text takes its length byte plus its capacity, so
// Category fills 1 to 21 and Name 22 to 55. The 13 rectangles from 88 end at 296 and the 22 from
// 300 end at 652, where the sheet index completes the 656 bytes.
TPaperFormat DecodePaperFormat(const char* p)
{
    TPaperFormat f;
    f.Kind = uint8_t(p[0]);
    f.Category = GetShortString(p + 1, 20);
    f.Name = GetShortString(p + 22, 33);
    f.Direction = GetInt(p + 56);
    f.Width = GetInt(p + 60);
    f.Height = GetInt(p + 64);
    f.Picture = GetShortString(p + 68, 15);
    f.Count1 = GetInt(p + 84);
    GetRects(p + 88, f.Rects1);
    f.Count2 = GetInt(p + 296);
    GetRects(p + 300, f.Rects2);
    f.SheetIndex = GetInt(p + 652);
    return f;
}

// The fields must be written in exactly the order and sizes that DecodePaperFormat reads; the
// assertion catches a changed total length, but not two swapped fields of equal size.
QByteArray EncodePaperFormat(const TPaperFormat& f)
{
    QByteArray out;
    out.reserve(PaperFormatSize);
    out.append(char(f.Kind));
    PutShortString(out, f.Category, 20);
    PutShortString(out, f.Name, 33);
    PutInt(out, f.Direction);
    PutInt(out, f.Width);
    PutInt(out, f.Height);
    PutShortString(out, f.Picture, 15);
    PutInt(out, f.Count1);
    PutRects(out, f.Rects1);
    PutInt(out, f.Count2);
    PutRects(out, f.Rects2);
    PutInt(out, f.SheetIndex);
    Q_ASSERT(out.size() == PaperFormatSize);
    return out;
}

TMultiUpSheet DecodeMultiUpSheet(const char* p)
{
    return {GetInt(p),      GetInt(p + 4),  GetInt(p + 8),  GetInt(p + 12),
            GetInt(p + 16), GetInt(p + 20), GetInt(p + 24), GetInt(p + 28)};
}

QByteArray EncodeMultiUpSheet(const TMultiUpSheet& s)
{
    QByteArray out;
    for (int32_t v : {s.Width, s.Height, s.Columns, s.Rows, s.LeftMargin, s.TopMargin, s.HorzGap, s.VertGap})
        PutInt(out, v);
    return out;
}

FormatFileState DecodeLayoutFile(const QByteArray& bytes, TStandardFormats& out)
{
    out = {};
    if (!SignatureMatches(bytes, LayoutSignature))
        return FormatFileState::Foreign;
    if (bytes.size() < LayoutHeaderSize)
        return FormatFileState::Damaged;
    const char* p = bytes.constData();
    const qint64 n = GetInt(p + 24);
    const qint64 m = GetInt(p + 32);
    if (!CountFits(n, PaperFormatSize, LayoutHeaderSize, bytes.size()))
        return FormatFileState::Damaged;
    // The sheets are taken to start right after the last record; the offset stored at byte 28 is
    // not consulted here.
    const qint64 sheetsAt = LayoutHeaderSize + n * PaperFormatSize;
    if (!CountFits(m, MultiUpSheetSize, sheetsAt, bytes.size()))
        return FormatFileState::Damaged;
    // Filled apart and moved to out only when complete, so a file refused above leaves out empty.
    TStandardFormats read;
    read.Formats.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        read.Formats.push_back(DecodePaperFormat(p + LayoutHeaderSize + i * PaperFormatSize));
    GetSheets(p + sheetsAt, int(m), read.Sheets);
    out = std::move(read);
    return FormatFileState::Read;
}

QByteArray EncodeLayoutFile(const TStandardFormats& formats)
{
    QByteArray out = Signature(LayoutSignature);
    const int n = int(formats.Formats.size());
    PutInt(out, n);
    // The sheet offset by which ReadLayoutFormat finds a sheet without reading the records; with
    // 10 formats it is 36 + 6560 = 6596.
    PutInt(out, LayoutHeaderSize + n * PaperFormatSize);
    PutInt(out, int32_t(formats.Sheets.size()));
    for (const TPaperFormat& f : formats.Formats)
        out.append(EncodePaperFormat(f));
    for (const TMultiUpSheet& s : formats.Sheets)
        out.append(EncodeMultiUpSheet(s));
    return out;
}

FormatFileState DecodeCustomFile(const QByteArray& bytes, TCustomFormats& out)
{
    out = {};
    if (!SignatureMatches(bytes, CustomSignature))
        return FormatFileState::Foreign;
    if (bytes.size() < CustomHeaderSize)
        return FormatFileState::Damaged;
    const char* p = bytes.constData();
    const int32_t lastId = GetInt(p + 24);
    const qint64 n = GetInt(p + 28);
    const qint64 m = GetInt(p + 36);
    if (!CountFits(n, CustomPaperFormatSize, CustomHeaderSize, bytes.size()))
        return FormatFileState::Damaged;
    const qint64 sheetsAt = CustomHeaderSize + n * CustomPaperFormatSize;
    if (!CountFits(m, MultiUpSheetSize, sheetsAt, bytes.size()))
        return FormatFileState::Damaged;
    TCustomFormats read;
    read.LastId = lastId;
    read.Formats.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        const char* r = p + CustomHeaderSize + i * CustomPaperFormatSize;
        // The custom record wraps a standard one: id and source take 8 bytes, the format the next
        // 656, and the horizontal flag sits at 664.
        read.Formats.push_back({GetInt(r), GetInt(r + 4), DecodePaperFormat(r + 8), GetInt(r + 664)});
    }
    GetSheets(p + sheetsAt, int(m), read.Sheets);
    out = std::move(read);
    return FormatFileState::Read;
}

QByteArray EncodeCustomFile(const TCustomFormats& formats)
{
    QByteArray out = Signature(CustomSignature);
    const int n = int(formats.Formats.size());
    PutInt(out, formats.LastId);
    PutInt(out, n);
    PutInt(out, CustomHeaderSize + n * CustomPaperFormatSize);
    PutInt(out, int32_t(formats.Sheets.size()));
    for (const TCustomPaperFormat& f : formats.Formats) {
        PutInt(out, f.Id);
        PutInt(out, f.Source);
        out.append(EncodePaperFormat(f.Format));
        PutInt(out, f.Horizontal);
    }
    for (const TMultiUpSheet& s : formats.Sheets)
        out.append(EncodeMultiUpSheet(s));
    return out;
}

FormatFileState LoadLayoutFormats(const QString& path, TStandardFormats& out)
{
    // Cleared here as well, because the decoder does not run when the file cannot be read.
    out = {};
    QByteArray bytes;
    const FormatFileState state = ReadWholeFile(path, bytes);
    return state == FormatFileState::Read ? DecodeLayoutFile(bytes, out) : state;
}

FormatFileState LoadCustomFormats(const QString& path, TCustomFormats& out)
{
    out = {};
    QByteArray bytes;
    const FormatFileState state = ReadWholeFile(path, bytes);
    return state == FormatFileState::Read ? DecodeCustomFile(bytes, out) : state;
}

bool SaveCustomFormats(const QString& path, const TCustomFormats& formats, QString* error)
{
    if (formats.Formats.empty()) {
        QFile file(path);
        // With nothing to save, a file that is already absent counts as success.
        if (!file.exists() || file.remove())
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    return FileSync::SaveWhole(path, EncodeCustomFile(formats), error);
}

// The outputs count only when the answer is true: format is already overwritten if reading its
// sheet then fails. A sheet index outside 1 to the sheet count is no failure and gives the
// all-zero sheet.
bool ReadLayoutFormat(const QString& path, int index, TPaperFormat& format, TMultiUpSheet& sheet)
{
    QFile file;
    if (index < 0 || !RegularFile::OpenWhole(path, file))
        return false;
    const QByteArray header = file.read(LayoutHeaderSize);
    if (header.size() < LayoutHeaderSize || !SignatureMatches(header, LayoutSignature))
        return false;
    const qint64 n = GetInt(header.constData() + 24);
    const qint64 sheetsAt = GetInt(header.constData() + 28);
    const qint64 m = GetInt(header.constData() + 32);
    if (index >= n || !file.seek(LayoutHeaderSize + qint64(index) * PaperFormatSize))
        return false;
    const QByteArray record = file.read(PaperFormatSize);
    if (record.size() < PaperFormatSize)
        return false;
    format = DecodePaperFormat(record.constData());
    sheet = {};
    if (format.SheetIndex > 0 && format.SheetIndex <= m) {
        if (!file.seek(sheetsAt + qint64(format.SheetIndex - 1) * MultiUpSheetSize))
            return false;
        const QByteArray bytes = file.read(MultiUpSheetSize);
        if (bytes.size() < MultiUpSheetSize)
            return false;
        sheet = DecodeMultiUpSheet(bytes.constData());
    }
    return true;
}

QString LayoutFormatPath()
{
    return ProgramFolder + QStringLiteral("Common/") + LayoutFormatFileName;
}

QString CustomFormatPath()
{
    return DataFolder + CustomFormatFileName;
}

QString FormatPictureFolder()
{
    return ProgramFolder + QStringLiteral("Common/Format/");
}

TShownSheet ShownSheet(const TMultiUpSheet& s, int32_t pieceHeight, int32_t direction)
{
    if (direction == 0)
        return {s.Width, s.Height, s.Columns, s.Rows, s.LeftMargin, s.TopMargin, s.HorzGap, s.VertGap};
    // Once turned, the stored right margin becomes the top one, so it is what the pieces, gaps and
    // left margin leave over. Pieces lie with their height across the stored width: 2100 wide, 2
    // columns of 900, gap 100 and left margin 80 give 2100 - 1800 - 100 - 80 = 120. The max keeps
    // zero columns from counting as a negative gap.
    const int32_t top =
        s.Width - pieceHeight * s.Columns - s.HorzGap * std::max(0, s.Columns - 1) - s.LeftMargin;
    return {s.Height, s.Width, s.Rows, s.Columns, s.TopMargin, top, s.VertGap, s.HorzGap};
}

TMultiUpSheet StoredSheet(const TShownSheet& s, int32_t pieceHeight, int32_t direction)
{
    if (direction == 0)
        return {s.Width, s.Height, s.Columns, s.Rows, s.Left, s.Top, s.HorzGap, s.VertGap};
    // Undoes the turn of ShownSheet with the same piece height: shown height 2100, 2 rows of 900,
    // gap 100 and top 120 give back the left margin 80.
    const int32_t left = s.Height - s.Rows * pieceHeight - s.VertGap * std::max(0, s.Rows - 1) - s.Top;
    return {s.Height, s.Width, s.Rows, s.Columns, left, s.Left, s.VertGap, s.HorzGap};
}

TShownSheet ShownSheetOf(const TPaperFormat& paper, const TMultiUpSheet& sheet)
{
    return ShownSheet(sheet, paper.Height, paper.Kind >= PaperLabel ? paper.Direction : 0);
}

TSheetLimits ClampShownSheet(TShownSheet& s, int32_t& pieceWidth, int32_t& pieceHeight)
{
    // Answers the computed limit even when it is below the lower bound, while the value itself
    // never goes under that bound: a piece on a sheet 40 wide becomes 50 and the limit reads 40.
    const auto fit = [](int32_t& value, int32_t low, int32_t high) {
        value = std::clamp(value, low, std::max(low, high));
        return high;
    };
    TSheetLimits l;
    // The order matters, since each limit uses values already clamped, and the lower bounds of 50
    // keep the divisions below from dividing by zero. Sheet width 2100 and piece 600 allow 3
    // columns; with 3, Left may reach 300; with Left 100, the gap may reach (2100 - 1800 - 100) /
    // 2 = 100.
    l.PieceWidth = fit(pieceWidth, 50, s.Width);
    l.PieceHeight = fit(pieceHeight, 50, s.Height);
    l.Columns = fit(s.Columns, 1, s.Width / pieceWidth);
    l.Rows = fit(s.Rows, 1, s.Height / pieceHeight);
    l.Left = fit(s.Left, 0, s.Width - pieceWidth * s.Columns);
    l.Top = fit(s.Top, 0, s.Height - pieceHeight * s.Rows);
    // A single column has no gap, and testing for it also avoids dividing by zero.
    l.HorzGap =
        fit(s.HorzGap, 0, s.Columns <= 1 ? 0 : (s.Width - s.Columns * pieceWidth - s.Left) / (s.Columns - 1));
    l.VertGap = fit(s.VertGap, 0, s.Rows <= 1 ? 0 : (s.Height - s.Rows * pieceHeight - s.Top) / (s.Rows - 1));
    return l;
}

int BarcodeRectIndex(const TPaperFormat& format, int set)
{
    switch (format.Kind) {
    case PaperPostcard:
    case PaperEnvelope: {
        // Postcards and envelopes keep the barcode at a fixed place, index 3 in set 1 and 8 in set
        // 2, and have none when the set is too short to reach it.
        const int index = set == 1 ? 3 : 8;
        return index < (set == 1 ? format.Count1 : format.Count2) ? index : -1;
    }
    case PaperLabel: {
        // A label's barcode is the last rectangle in use. The count is capped at the array size,
        // so a count of 30 in set 2 gives index 21.
        const int count = std::min<int32_t>(set == 1 ? format.Count1 : format.Count2,
                                            set == 1 ? PresetCount1 : PresetCount2);
        return count > 0 ? count - 1 : -1;
    }
    default:
        return -1;
    }
}

int32_t TenthMmToDesign(double tenths)
{
    // 254 tenths of a millimetre are one inch, or 96 units: 1000 becomes 377.95 and rounds to 378.
    return int32_t(RoundHalfAway(tenths / 254.0 * 96.0));
}

void RescalePresets(const TPaperFormat& source, TPaperFormat& work)
{
    // Without a usable source size there is no ratio, so work keeps its counts and rectangles.
    if (source.Width <= 0 || source.Height <= 0)
        return;
    const double sx = double(work.Width) / source.Width;
    const double sy = double(work.Height) / source.Height;
    // The ratios need no unit, but the barcode is held inside the piece in the rectangles' own
    // design units, so the working size is converted. Every call starts from the source
    // rectangles, so repeated resizing from the same source does not add up rounding errors.
    const int32_t w = TenthMmToDesign(work.Width);
    const int32_t h = TenthMmToDesign(work.Height);
    work.Count1 = source.Count1;
    work.Count2 = source.Count2;
    RescaleSet(source.Rects1, work.Rects1, source.Count1, BarcodeRectIndex(source, 1), sx, sy, w, h);
    RescaleSet(source.Rects2, work.Rects2, source.Count2, BarcodeRectIndex(source, 2), sx, sy, w, h);
}

AnsiString CustomPaperName(const QString& text)
{
    // The limit counts CP932 bytes, so the text is converted before it is cut; 15 two-byte
    // characters fill it.
    return TruncateMbcs(Cp932::fromUnicode(TrimBlanks(text)), PaperNameLimit);
}

bool PaperBarcodeFits(int available, int& sizeIndex)
{
    return FitBarcodeSize(available, &sizeIndex);
}

int LabelBarcodeLength(const TPaperFormat& label, bool custom)
{
    // A custom label of 900 × 500 gives 900 upright and 500 turned, while a shipped one of that
    // size gives 900 whatever its direction.
    if (custom)
        return label.Direction != 0 ? label.Height : label.Width;
    return std::max(label.Width, label.Height);
}
