// Printer information: ".pi" blocks, the remembered printer, metrics and the paper of the current printer.
#include "layoutobjects/PrinterInfo.h"

#include "core/AppSub.h"
#include "platform/Cp932.h"
#include "platform/Printers.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// Packs a printer's settings into a little-endian block and unpacks them, so that they can be kept
// in a file, held in TPrinterInfo or put back on a printer. The block has a fixed public part,
// then a private part that starts with a magic and ends with the full device name. Loading or
// selecting first sets the current printer in the shared TPrinterList, then copies its metrics, so
// that order matters. The free functions at the end change or report the current printer through
// the same block and do not update an existing TPrinterInfo.
const QByteArray PrivateMagic = QByteArrayLiteral("TVPI");
// The magic and seven 32-bit values; the device name follows with no terminator, its length being
// the last of the seven.
constexpr int PrivateFixedSize = 4 + 7 * 4;

// Does no bounds check: the caller must have made sure that the offset plus the size of T lies
// inside the bytes.
template <class T> T readAt(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}
template <class T> void writeAt(QByteArray& bytes, int offset, T value)
{
    qToLittleEndian<T>(value, bytes.data() + offset);
}

TPrinter* printerAt(int index)
{
    TPrinterList& list = TPrinterList::Instance();
    return index < 0 ? list.At(list.DefaultIndex()) : list.At(index);
}

// Whole tenths of a millimetre let sizes be compared exactly: 215.9 mm becomes 2159.
qint32 tenths(double mm)
{
    return qint32(RoundHalfAway(mm * 10));
}

} // namespace

// Returns the first match, or an invalid size. Qt gives sizes without a Windows number the number
// 0, so 0 must not be used to look up a paper.
QPageSize PaperOfNumber(qint16 number)
{
    for (int id = 0; id < int(QPageSize::LastPageSize); ++id) {
        const auto pageId = QPageSize::PageSizeId(id);
        if (pageId != QPageSize::Custom && QPageSize::windowsId(pageId) == number)
            return QPageSize(pageId);
    }
    return {};
}

QByteArray EncodePrinterSettings(const TPrinterSettings& s)
{
    QByteArray block(PrinterSettingsPublicSize, '\0');
    // At most 31 bytes go into the 32-byte field, so it stays zero-terminated. The uncut name goes
    // into the private part, and that is the one read back.
    const AnsiString name = ToAnsi(s.DeviceName).left(31);
    std::memcpy(block.data(), name.constData(), size_t(name.size()));
    const QByteArray fullName = s.DeviceName.toUtf8();
    writeAt<quint16>(block, 32, 0x0401);
    writeAt<quint16>(block, 34, s.DriverVersion);
    writeAt<quint16>(block, 36, PrinterSettingsPublicSize);
    // The length of what follows the public part: a 10-byte name gives 32 + 10 = 42.
    writeAt<quint16>(block, 38, quint16(PrivateFixedSize + fullName.size()));
    writeAt<quint32>(block, 40, 0x1 | 0x2 | 0x100 | 0x10); // orientation, paper, copies, scale
    writeAt<qint16>(block, 44, s.Orientation);
    writeAt<qint16>(block, 46, s.PaperNumber);
    const QSizeF mm = s.Paper.isValid() ? s.Paper.size(QPageSize::Millimeter) : QSizeF();
    // Height comes before width here, but after it in the private part. Upright A4 gives 2970,
    // then 2100.
    writeAt<qint16>(block, 48, qint16(tenths(mm.height())));
    writeAt<qint16>(block, 50, qint16(tenths(mm.width())));
    writeAt<qint16>(block, 52, 100);
    writeAt<qint16>(block, 54, s.Copies);

    QByteArray own(PrivateFixedSize, '\0');
    std::memcpy(own.data(), PrivateMagic.constData(), 4);
    writeAt<qint32>(own, 4, 1);
    // An invalid paper is stored as -1 with a negative size, which DecodePrinterSettings refuses.
    writeAt<qint32>(own, 8, s.Paper.isValid() ? qint32(s.Paper.id()) : -1);
    writeAt<qint32>(own, 12, tenths(mm.width()));
    writeAt<qint32>(own, 16, tenths(mm.height()));
    writeAt<qint32>(own, 20, s.Dpi);
    writeAt<qint32>(own, 24, s.Copies);
    writeAt<qint32>(own, 28, qint32(fullName.size()));
    return block + own + fullName;
}

// Needs the private part; a block with only public fields is refused. A failure in the first two
// checks leaves s untouched, while one in the paper check comes after the other fields have been
// overwritten.
bool DecodePrinterSettings(const QByteArray& block, TPrinterSettings& s)
{
    constexpr int ownAt = PrinterSettingsPublicSize;
    if (block.size() < ownAt + PrivateFixedSize || block.mid(ownAt, 4) != PrivateMagic)
        return false;
    const qint32 nameLength = readAt<qint32>(block, ownAt + 28);
    // The length is checked against what remains after the fixed part. Bytes beyond the name are
    // tolerated.
    if (nameLength < 0 || nameLength > block.size() - ownAt - PrivateFixedSize)
        return false;
    s.DeviceName = QString::fromUtf8(block.mid(ownAt + PrivateFixedSize, nameLength));
    s.DriverVersion = readAt<quint16>(block, 34);
    // Every value other than 2 is taken as upright.
    s.Orientation = readAt<qint16>(block, 44) == 2 ? 2 : 1;
    s.PaperNumber = readAt<qint16>(block, 46);
    s.Copies = qint16(qBound(1, int(readAt<qint16>(block, 54)), 9999));
    const qint32 id = readAt<qint32>(block, ownAt + 8);
    const qint32 width = readAt<qint32>(block, ownAt + 12);
    const qint32 height = readAt<qint32>(block, ownAt + 16);
    s.Dpi = readAt<qint32>(block, ownAt + 20);
    // A known page id wins over the stored size. Custom or unknown ids fall back to the private
    // 32-bit size, accepted up to 100000 tenths, which is 10 m.
    if (id >= 0 && id < int(QPageSize::LastPageSize) && QPageSize::PageSizeId(id) != QPageSize::Custom)
        s.Paper = QPageSize(QPageSize::PageSizeId(id));
    else if (width > 0 && height > 0 && width <= 100000 && height <= 100000)
        s.Paper = QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter, QString(),
                            QPageSize::ExactMatch);
    else
        return false;
    return true;
}

// A negative index means the default printer. Without a printer the result keeps its initial
// values; the copies are not taken from the printer in either case.
TPrinterSettings CurrentPrinterSettings(int index)
{
    TPrinterSettings s;
    const TPrinter* printer = printerAt(index);
    if (!printer)
        return s;
    s.DeviceName = printer->Name();
    s.DriverVersion = PrinterDriverVersion;
    s.Orientation = printer->Orientation() == QPageLayout::Landscape ? 2 : 1;
    s.Paper = printer->Paper();
    s.PaperNumber =
        printer->Paper().id() == QPageSize::Custom ? UserPaperNumber : qint16(printer->Paper().windowsId());
    s.Dpi = printer->DpiX();
    return s;
}

TPrinterInfo::TPrinterInfo(QString fileName) : FileName(std::move(fileName))
{
    LoadFromFile();
}

// ReadMetrics looks at the current printer of the list, not at these settings, so the caller must
// make the printer current and set its paper first.
void TPrinterInfo::takeSettings(const TPrinterSettings& settings, const QByteArray& block)
{
    DeviceName = settings.DeviceName;
    DriverName = QStringLiteral("tovarel");
    PortName = QString();
    DevModeCopy = block;
    ReadMetrics();
}

// The file is a 4-byte length and the block. Anything unreadable, a printer no longer listed or
// another driver version ends in selecting the default printer.
void TPrinterInfo::LoadFromFile()
{
    QFile file;
    if (!RegularFile::OpenWhole(FileName, file)) {
        SelectPrinter(-1);
        return;
    }
    const QByteArray head = file.read(4);
    const qint64 n = head.size() == 4 ? readAt<qint32>(head, 0) : 0;
    TPrinterSettings saved;
    // The size is checked against the file before anything of that size is read.
    const QByteArray block = n > 0 && n <= file.size() - 4 ? file.read(n) : QByteArray();
    if (block.isEmpty() || !DecodePrinterSettings(block, saved)) {
        SelectPrinter(-1);
        return;
    }
    TPrinterList& list = TPrinterList::Instance();
    const int index = list.IndexOf(saved.DeviceName);
    if (index < 0 || saved.DriverVersion != PrinterDriverVersion) {
        SelectPrinter(-1);
        return;
    }
    // The saved paper and orientation go to the printer before takeSettings, so the metrics are
    // read with them in force. The block is kept as it was read.
    list.SetCurrentIndex(index);
    list.At(index)->SetPaper(saved.Paper, saved.PageOrientation());
    takeSettings(saved, block);
}

// A negative index selects the default printer. The block is built afresh, so copies set earlier
// with SetCopies are lost; without a printer it is empty.
void TPrinterInfo::SelectPrinter(int index)
{
    TPrinterList& list = TPrinterList::Instance();
    const int chosen = index < 0 ? list.DefaultIndex() : index;
    if (chosen >= 0)
        list.SetCurrentIndex(chosen);
    const TPrinterSettings settings = CurrentPrinterSettings(chosen);
    takeSettings(settings, list.At(chosen) ? EncodePrinterSettings(settings) : QByteArray());
}

void TPrinterInfo::TakeCurrentPrinter()
{
    SelectPrinter(TPrinterList::Instance().CurrentIndex());
}

void TPrinterInfo::ReadMetrics()
{
    const TPrinter* printer = TPrinterList::Instance().Current();
    if (!printer) {
        DpiX = DpiY = PhysicalWidth = PhysicalHeight = OffsetX = OffsetY = RightMargin = BottomMargin = 0;
        ScaleX = ScaleY = 0;
        return;
    }
    DpiX = printer->DpiX();
    DpiY = printer->DpiY();
    const QSize physical = printer->PhysicalSize();
    PhysicalWidth = physical.width();
    PhysicalHeight = physical.height();
    OffsetX = printer->PhysicalOffset().x();
    OffsetY = printer->PhysicalOffset().y();
    const QSize page = printer->PageSize();
    // What is left of the sheet beyond the offset and the printable width: 4960 - 4760 - 100 = 100
    // pixels.
    RightMargin = PhysicalWidth - page.width() - OffsetX;
    BottomMargin = PhysicalHeight - page.height() - OffsetY;
    // Device pixels per 1/96 inch: 600 dpi gives 6.25.
    ScaleX = DpiX / 96.0;
    ScaleY = DpiY / 96.0;
}

// An empty block is written as a length of 0, which LoadFromFile answers by selecting the default
// printer.
bool TPrinterInfo::Save(QString* error) const
{
    QByteArray bytes(4, '\0');
    writeAt<qint32>(bytes, 0, qint32(DevModeCopy.size()));
    bytes += DevModeCopy;
    return FileSync::SaveWhole(FileName, bytes, error);
}

// Sets error to 2 and leaves the name empty when the block cannot be decoded, otherwise sets it to
// 0. It can also change the block.
void TPrinterInfo::GetPaperName(qint32& error, QString& name)
{
    name.clear();
    TPrinterSettings s;
    if (!DecodePrinterSettings(DevModeCopy, s)) {
        error = 2;
        return;
    }
    error = 0;
    if (s.PaperNumber == UserPaperNumber) {
        name = s.Paper.name();
        return;
    }
    QPageSize paper = PaperOfNumber(s.PaperNumber);
    // An unknown number is replaced by paper 1 in the block itself, so a later Save stores the
    // replacement. The printer is not touched.
    if (!paper.isValid()) {
        paper = PaperOfNumber(1);
        s.PaperNumber = 1;
        s.Paper = paper;
        DevModeCopy = EncodePrinterSettings(s);
    }
    name = paper.name();
}

TRect TPrinterInfo::GetPrintableBounds(int x, int y) const
{
    // Device pixels become 1/96 inch: an offset of 100 at 600 dpi gives 100 / 6.25 = 16.
    const qint32 left = x + qint32(RoundHalfAway(OffsetX / ScaleX));
    const qint32 top = y + qint32(RoundHalfAway(OffsetY / ScaleY));
    const qint32 width = qint32(RoundHalfAway((PhysicalWidth - RightMargin) / ScaleX)) - x;
    const qint32 height = qint32(RoundHalfAway((PhysicalHeight - BottomMargin) / ScaleY)) - y;
    return TRect{left, top, left + width, top + height};
}

// The whole sheet, margins included: 4960 pixels at 600 dpi are 793.6, rounded to 794.
QSize TPrinterInfo::GetPageSize96() const
{
    return QSize(int(RoundHalfAway(PhysicalWidth / ScaleX)), int(RoundHalfAway(PhysicalHeight / ScaleY)));
}

// An inch has 254 tenths of a millimetre: 100 tenths at 600 dpi are 236.2, rounded to 236.
QPoint TPrinterInfo::TenthMmToDevice(QPoint t) const
{
    return QPoint(int(RoundHalfAway(t.x() / 254.0 * DpiX)), int(RoundHalfAway(t.y() / 254.0 * DpiY)));
}

// Uses the vertical resolution: 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels.
qint32 TPrinterInfo::PointsToDevice(int points) const
{
    return qint32(RoundHalfAway(double(points) * DpiY / 72.0));
}

// Read straight from the block; 0 means that there is no block.
qint32 TPrinterInfo::GetOrientation() const
{
    return DevModeCopy.size() >= PrinterSettingsPublicSize ? readAt<qint16>(DevModeCopy, 44) : 0;
}

qint32 TPrinterInfo::GetCopies() const
{
    return DevModeCopy.size() >= PrinterSettingsPublicSize ? readAt<qint16>(DevModeCopy, 54) : 0;
}

// Changes only the block in memory; Save makes it last. Without a block the call does nothing.
void TPrinterInfo::SetCopies(int copies)
{
    if (DevModeCopy.size() < PrinterSettingsPublicSize || GetCopies() == copies)
        return;
    writeAt<qint16>(DevModeCopy, 54, qint16(copies));
    // The copies are kept in our own part as well.
    if (DevModeCopy.size() >= PrinterSettingsPublicSize + PrivateFixedSize)
        writeAt<qint32>(DevModeCopy, PrinterSettingsPublicSize + 24, copies);
}

// Takes a snapshot of the current printer and its index; edits to DevMode reach the printer only
// through UnlockPrinterDevMode with apply set.
void LockPrinterDevMode(PrinterDevModeLock& lock)
{
    TPrinterList& list = TPrinterList::Instance();
    lock.Index = list.CurrentIndex();
    const TPrinterSettings settings = CurrentPrinterSettings(lock.Index);
    lock.DeviceName = settings.DeviceName;
    lock.DriverName = QStringLiteral("tovarel");
    lock.PortName = QString();
    lock.DevMode = lock.Index >= 0 ? EncodePrinterSettings(settings) : QByteArray();
}

// Applies paper and orientation only, to the printer remembered by index even if another has
// become current. The block is then cleared, so a second call applies nothing.
void UnlockPrinterDevMode(PrinterDevModeLock& lock, bool apply)
{
    TPrinterSettings settings;
    TPrinter* printer = TPrinterList::Instance().At(lock.Index);
    if (apply && printer && DecodePrinterSettings(lock.DevMode, settings))
        printer->SetPaper(settings.Paper, settings.PageOrientation());
    lock.DevMode.clear();
}

// A known paper number wins and the size is ignored. With neither a known number nor a positive
// size, only the orientation changes.
void SetPrinterPaper(qint16 paperId, qint16 orientation, qint32 width, qint32 length)
{
    PrinterDevModeLock lock;
    LockPrinterDevMode(lock);
    TPrinterSettings s;
    if (!DecodePrinterSettings(lock.DevMode, s))
        return;
    s.Orientation = orientation == 2 ? 2 : 1;
    const QPageSize byNumber = paperId != 0 ? PaperOfNumber(paperId) : QPageSize();
    if (byNumber.isValid()) {
        s.Paper = byNumber;
        s.PaperNumber = paperId;
    } else if (width > 0 && length > 0) {
        // Page sizes are defined upright; the orientation turns them.
        if (width > length)
            std::swap(width, length);
        // Only a page size of exactly this size in 0.1 mm; else the size itself.
        QPageSize exact;
        for (int id = 0; id < int(QPageSize::LastPageSize) && !exact.isValid(); ++id) {
            const auto pageId = QPageSize::PageSizeId(id);
            // Sizes without a Windows number are skipped, as their PaperNumber would be 0. For
            // example, 2970 x 2100 is turned to 2100 x 2970 and finds A4, number 9.
            if (pageId == QPageSize::Custom || QPageSize::windowsId(pageId) == 0)
                continue;
            const QSizeF inMm = QPageSize(pageId).size(QPageSize::Millimeter);
            if (tenths(inMm.width()) == width && tenths(inMm.height()) == length)
                exact = QPageSize(pageId);
        }
        if (exact.isValid()) {
            s.Paper = exact;
            s.PaperNumber = qint16(exact.windowsId());
        } else {
            // ExactMatch keeps Qt from replacing the size with a standard one that is merely
            // close.
            s.Paper = QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                                QPageSize::ExactMatch);
            s.PaperNumber = UserPaperNumber;
        }
    }
    lock.DevMode = EncodePrinterSettings(s);
    UnlockPrinterDevMode(lock, true);
}

// The three results keep the caller's values when the current printer's settings cannot be
// decoded.
void GetPrinterPaperInfo(QString& printerName, QString& paperName, qint32& orientation)
{
    PrinterDevModeLock lock;
    LockPrinterDevMode(lock);
    TPrinterSettings s;
    if (DecodePrinterSettings(lock.DevMode, s)) {
        printerName = s.DeviceName.trimmed();
        paperName = s.Paper.name().trimmed();
        orientation = s.Orientation;
    }
    UnlockPrinterDevMode(lock, false);
}
