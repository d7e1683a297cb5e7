// Input history lists: entry editing, the history file reader and writer, and the handling of damaged files.
#include "core/HisInfo.h"

#include "core/AppSub.h"

#include "platform/MessageSeam.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

// The length byte and the date that stand before each text. This is also the least an entry can
// take, which Decode's size checks rest on.
constexpr int EntryHeaderSize = 1 + 8;

QString WithFile(const QString& fileName, const QString& text)
{
    return fileName + QStringLiteral("\r\n") + text;
}

// Complementing twice gives the bytes back, so Encode and Decode share this: 0x41 becomes 0xBE and
// 0xBE becomes 0x41 again.
AnsiString Complemented(const char* data, int size)
{
    AnsiString text(data, size);
    for (char& c : text)
        c = char(~uchar(c));
    return text;
}

void ShowDamaged(const QString& text)
{
    MsgSeam::Request request;
    request.source = MsgSeam::Source::Application;
    request.text = text;
    request.caption = QStringLiteral("Tovarel");
    request.flags = MsgSeam::MbIconExclamation;
    MsgSeam::Show(request);
}

} // namespace

// The UTF-8 form is kept as a member because what() hands out a pointer into it, which must live
// as long as the exception.
EHistoryDataError::EHistoryDataError(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}

// Whole days since the epoch plus the elapsed fraction of the day: 1 January 1900 at 06:00 gives
// 2.25.
double HistoryNow()
{
    // The clock is read once, so that date and time belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

namespace MtdHistoryFile {

QByteArray Encode(const std::vector<THistoryStruct>& entries)
{
    QByteArray data;
    const qint32 count = qToLittleEndian(qint32(entries.size()));
    data.append(reinterpret_cast<const char*>(&count), 4);
    for (const THistoryStruct& entry : entries) {
        // A text of 250 bytes is stored as 258 % 256 = 2. One byte can tell lengths up to 255
        // apart, hence the constructor's limit on the item size.
        data.append(char((entry.Text.size() + 8) % 256));
        quint64 bits;
        std::memcpy(&bits, &entry.Date, 8);
        bits = qToLittleEndian(bits);
        data.append(reinterpret_cast<const char*>(&bits), 8);
        data.append(Complemented(entry.Text.constData(), int(entry.Text.size())));
    }
    return data;
}

// On false, the entries read before the break stay in the list, so Load decodes into a local list
// first. Bytes after the last counted entry are ignored.
bool Decode(const QByteArray& data, std::vector<THistoryStruct>* entries)
{
    entries->clear();
    // A file of zero bytes counts as an empty list, not as damage, although Encode writes a count
    // even for no entries.
    if (data.isEmpty())
        return true;
    const int size = int(data.size());
    if (size < 4)
        return false;
    const qint32 count = qFromLittleEndian<qint32>(data.constData());
    int pos = 4;
    // Every entry takes at least its header, so a count the remaining bytes cannot hold is refused up front.
    if (count < 0 || qint64(count) * EntryHeaderSize > size - pos)
        return false;
    // The check above bounds this reservation by the real data size: 22 bytes leave 18 after the
    // count, room for two entries at most.
    entries->reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        // Checked again for each entry, since the check up front counted headers only and the
        // texts use up bytes too.
        if (size - pos < EntryHeaderSize)
            return false;
        // Undoes Encode's shift; adding 256 first keeps the value from going negative. A stored 2
        // gives 250, a stored 8 an empty text.
        const int textSize = (uchar(data.at(pos)) + 256 - 8) % 256;
        quint64 bits = qFromLittleEndian<quint64>(data.constData() + pos + 1);
        pos += EntryHeaderSize;
        if (size - pos < textSize)
            return false;
        THistoryStruct entry;
        std::memcpy(&entry.Date, &bits, 8);
        entry.Text = Complemented(data.constData() + pos, textSize);
        pos += textSize;
        entries->push_back(std::move(entry));
    }
    return true;
}

} // namespace MtdHistoryFile

// Only checks its arguments. The list does not exist until Load, and until then the methods that
// work on entries throw.
THistoryData::THistoryData(const QString& fileName, bool allowMissing, int itemSize)
    : m_fileName(fileName), m_itemSize(itemSize)
{
    if (!allowMissing && !QFileInfo::exists(fileName))
        throw EHistoryDataError(WithFile(fileName, QStringLiteral("ファイルが見つかりません")));
    if (itemSize < 1 || itemSize > 255)
        throw EHistoryDataError(
            WithFile(fileName, QStringLiteral("項目サイズには1～255の値を指定してください")));
}

THistoryData::~THistoryData()
{
    Unload();
}

bool THistoryData::Load()
{
    // Made before the file is touched, so that every return below leaves a loaded list, empty if
    // need be.
    m_items = std::make_unique<std::vector<THistoryStruct>>();
    m_saveBlocked = false;
    QFile file;
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    // Only a regular file is read: a named pipe would hold the program for good.
    bool ok = RegularFile::OpenFollowing(m_fileName, file, &kind);
    if (!ok && kind == RegularFile::TKind::Missing)
        return true;

    std::vector<THistoryStruct> entries;
    if (ok) {
        const QByteArray data = file.readAll();
        // readAll returns whatever it got even after a read error, so the error state is checked
        // before the bytes are decoded.
        ok = file.error() == QFileDevice::NoError && MtdHistoryFile::Decode(data, &entries);
        file.close();
    }
    if (ok) {
        for (THistoryStruct& entry : entries)
            entry.Text = TrimAnsiText(entry.Text);
        *m_items = std::move(entries);
        return true;
    }

    // The program goes on with an empty list; the old file is kept aside, never overwritten.
    QString movedTo;
    QString text = WithFile(m_fileName, QStringLiteral("データが読み込めませんでした"));
    if (kind != RegularFile::TKind::Regular)
        text += QStringLiteral("\r\n") + RegularFile::KindText(kind);
    if (MoveAside(&movedTo)) {
        text += QStringLiteral("\r\nこのファイルを %1 に移し、空の履歴で続けます").arg(movedTo);
    } else {
        // Holds until the next Load; meanwhile Save returns false and the unreadable file stays in
        // place.
        m_saveBlocked = true;
        text += QStringLiteral("\r\nこのファイルを移せないため、この履歴は保存されません");
    }
    ShowDamaged(text);
    return true;
}

// Tries ".bad", then ".bad.1", ".bad.2" and so on, so files set aside earlier are kept.
// QFile::rename also refuses an existing target. movedTo is set only on success.
bool THistoryData::MoveAside(QString* movedTo)
{
    QString target = m_fileName + QStringLiteral(".bad");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = m_fileName + QStringLiteral(".bad.%1").arg(n);
    if (!QFile::rename(m_fileName, target))
        return false;
    *movedTo = target;
    return true;
}

bool THistoryData::Save()
{
    // Without a loaded list this throws rather than replacing the file with an empty one.
    CheckLoaded();
    if (m_saveBlocked)
        return false;
    const QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    FileSync::WholeFile file(m_fileName);
    if (!file.Open())
        return false;
    if (!file.Write(MtdHistoryFile::Encode(*m_items)) || !file.Commit())
        throw EHistoryDataError(WithFile(m_fileName, QStringLiteral("データが書き込めませんでした")));
    return true;
}

// Changes not yet saved are dropped; the destructor does the same.
void THistoryData::Unload()
{
    m_items.reset();
}

int THistoryData::Add(const AnsiString& text, double date)
{
    const int index = Count();
    Insert(index, text, date);
    return index;
}

void THistoryData::Insert(int index, const AnsiString& text, double date)
{
    // An index equal to the count is allowed here and appends. Count() also makes sure the list is
    // loaded.
    CheckIndex(index, Count() + 1);
    THistoryStruct entry;
    entry.Date = date == 0 ? HistoryNow() : date;
    entry.Text = Cp932::cutAtBoundary(text, m_itemSize);
    m_items->insert(m_items->begin() + index, std::move(entry));
}

void THistoryData::Delete(int index)
{
    CheckIndex(index, Count());
    m_items->erase(m_items->begin() + index);
}

void THistoryData::Clear()
{
    CheckLoaded();
    while (!m_items->empty())
        m_items->pop_back();
}

// Compares bytes exactly and returns the first match, or -1 when there is none.
int THistoryData::IndexOf(const AnsiString& text) const
{
    CheckLoaded();
    for (size_t i = 0; i < m_items->size(); ++i)
        if ((*m_items)[i].Text == text)
            return int(i);
    return -1;
}

AnsiString THistoryData::GetText(int index) const
{
    CheckIndex(index, Count());
    return (*m_items)[size_t(index)].Text;
}

double THistoryData::GetDate(int index) const
{
    CheckIndex(index, Count());
    return (*m_items)[size_t(index)].Date;
}

int THistoryData::Count() const
{
    CheckLoaded();
    return int(m_items->size());
}

// With A, B, C and a maximum of 3, putting B gives B, A, C, while putting D gives D, A, B.
void THistoryData::PutFirst(const AnsiString& text, int maxCount)
{
    // Compared as it will be stored, so a text longer than the item size does not pile up copies.
    const AnsiString stored = Cp932::cutAtBoundary(text, m_itemSize);
    const int found = IndexOf(stored);
    if (found >= 0)
        Delete(found);
    Insert(0, stored, 0);
    // The second condition ends the loop on an empty list when maxCount is negative.
    while (Count() > maxCount && Count() > 0)
        Delete(Count() - 1);
}

void THistoryData::CheckLoaded() const
{
    if (!m_items)
        throw EHistoryDataError(WithFile(m_fileName, QStringLiteral("履歴が読み込まれていません")));
}

// Valid indexes run from 0 to count - 1. Negative ones must be refused here, before callers
// convert the index to size_t.
void THistoryData::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EHistoryDataError(QStringLiteral("Indexが範囲外です"));
}
