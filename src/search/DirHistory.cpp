// History file pieces shared by the directory search windows.
#include "search/DirHistory.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

// A code kind's number is its own byte count, so it is returned as it stands. ReadAreaCodes and
// WriteAreaCodes take 0 to mean that the kind has no slots in the file.
int AreaCodeBytes(int kind)
{
    switch (kind) {
    case AreaKindPrefecture:
    case AreaKindCity:
    case AreaKindOaza:
        return kind;
    default:
        return 0;
    }
}

bool THistoryReader::ReadInt(qint32& value)
{
    if (Remaining() < 4)
        return false;
    value = qFromLittleEndian<qint32>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return true;
}

bool THistoryReader::ReadShortString(int capacity, AnsiString& text)
{
    // The whole slot must be there, however short its text: capacity 8 needs 9 bytes.
    if (Remaining() < 1 + capacity)
        return false;
    const char* p = m_bytes.constData() + m_pos;
    // Without the unsigned cast a length byte above 127 would turn negative and escape the clamp.
    text = AnsiString(p + 1, std::min<int>(static_cast<unsigned char>(p[0]), capacity));
    m_pos += 1 + capacity;
    return true;
}

bool THistoryReader::ReadAreaCodes(qint32 count, qint32 kind, TAreaCodeList& codes)
{
    codes.clear();
    if (kind == AreaKindCountry) {
        codes << TAreaCode{};
        return true;
    }
    const int bytes = AreaCodeBytes(kind);
    if (bytes == 0)
        return true;
    // All slots are checked at once, in 64 bits so that the product cannot overflow: 3 codes of
    // kind 5 need 18 bytes. This keeps a damaged count from reserving huge memory and means the
    // reads in the loop cannot run short.
    if (count < 0 || qint64(count) * (1 + bytes) > Remaining())
        return false;
    codes.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        TAreaCode code{{}, kind};
        ReadShortString(bytes, code.code);
        codes << code;
    }
    return true;
}

void THistoryWriter::WriteInt(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    m_bytes.append(bytes, 4);
}

void THistoryWriter::WriteShortString(const AnsiString& text, int capacity)
{
    const AnsiString cut = text.size() <= capacity ? text : Cp932::cutAtBoundary(text, capacity);
    m_bytes.append(char(cut.size()));
    m_bytes.append(cut);
    // The padding keeps the slot width fixed; the reader advances by the capacity, not by the text
    // length.
    m_bytes.append(QByteArray(capacity - cut.size(), '\0'));
}

void THistoryWriter::WriteAreaCodes(const TAreaCodeList& codes, int kind)
{
    const int bytes = AreaCodeBytes(kind);
    if (bytes == 0)
        return;
    for (const TAreaCode& code : codes)
        WriteShortString(code.code, bytes);
}

bool SameAnsiTextIgnoringCase(const AnsiString& a, const AnsiString& b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (int i = 0; i < a.size();) {
        // The walk goes by whole characters, since the second byte of a double-byte character can
        // have the value of an ASCII letter and must match exactly.
        const int length = Cp932::charLengthAt(a, i);
        if (length == 1 ? fold(a[i]) != fold(b[i]) : a.mid(i, length) != b.mid(i, length))
            return false;
        i += length;
    }
    return true;
}

// Order counts: the same codes chosen in another order are a different condition.
bool SameAreaCodes(const TAreaCodeList& a, const TAreaCodeList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || !SameAnsiTextIgnoringCase(a[i].code, b[i].code))
            return false;
    return true;
}

QByteArray ReadHistoryFile(const QString& path)
{
    QFile file;
    // The size is checked before anything is read into memory. The empty result makes
    // DecodeHistoryEntries return a history without entries.
    if (!RegularFile::OpenWhole(path, file) || file.size() > HistoryFileMaxBytes)
        return {};
    return file.readAll();
}

bool WriteHistoryFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return FileSync::SaveWhole(path, bytes, error);
}

QString HistoryWriteFailureText(const QString& path, const QString& reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral("  \r\n履歴ファイルに書き込めませんでした  \r\n") +
           reason + QStringLiteral("  ");
}
