// Reader and writer of the hard-disk install record; every count and length read is checked against the bytes
// that remain.
#include "maintenance/HdiRW.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Turns the install record into bytes and back. The layout is a length byte and the scrambled tag,
// a count byte, then for each entry its number, a two-byte length with the low byte first and the
// scrambled path. ReadInstallRecord walks through it with one position and stops at the first
// damage, while InstallRecordBytes builds the same layout for WriteInstallRecord to save. Both
// directions share this function, since applying it twice gives back the input.
QByteArray ScrambleInstallText(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // 0x41 with its halves swapped is 0x14, whose complement is 0xEB; 0xEB in turn becomes
        // 0xBE and then 0x41 again.
        out[i] = static_cast<char>(static_cast<uint8_t>(~((b << 4) | (b >> 4))));
    }
    return out;
}

// Entries read before a failure stay filled, so the record may be used only after irOk.
int ReadInstallRecord(TInstallRecord& record)
{
    for (TInstallEntry& entry : record.Entries) {
        entry.Length = -1;
        entry.Path.clear();
    }
    const QFileInfo info(record.FilePath);
    if (!info.exists() || !info.isFile())
        return irNoFile;
    QFile file;
    if (!RegularFile::OpenWhole(record.FilePath, file))
        return irTagLength;
    // The largest well-formed record: a 255-byte tag and 255 entries of the longest path. Bytes beyond the
    // last entry are ignored.
    const QByteArray data = file.read(1 + 255 + 1 + 255 * (1 + 2 + InstallPathMax));
    qsizetype pos = 0;
    auto remaining = [&] { return data.size() - pos; };

    if (remaining() < 1)
        return irTagLength;
    const int tagLength = static_cast<uint8_t>(data[pos++]);
    if (remaining() < tagLength)
        return irTagShort;
    const QByteArray tag = UnscrambleInstallText(data.mid(pos, tagLength));
    pos += tagLength;
    if (tag != record.Tag)
        return irOtherProgram;

    if (remaining() < 1)
        return irCount;
    record.Count = static_cast<uint8_t>(data[pos++]);
    for (int i = 0; i < record.Count; ++i) {
        if (remaining() < 1)
            return irEntryNumber;
        const int number = static_cast<uint8_t>(data[pos++]);
        // Checked before the number serves as an index.
        if (number >= InstallEntryCount)
            return irOutOfRange;
        if (remaining() < 2)
            return irPathLength;
        // The value is signed: the bytes 04 01 give 260, and FF FF give -1, an unused entry
        // without path bytes.
        const auto length = static_cast<int16_t>(static_cast<uint8_t>(data[pos]) |
                                                 (static_cast<uint8_t>(data[pos + 1]) << 8));
        pos += 2;
        if (length < -1 || length > InstallPathMax)
            return irOutOfRange;
        TInstallEntry& entry = record.Entries[number];
        entry.Length = length;
        entry.Path.clear();
        if (length > 0) {
            if (remaining() < length)
                return irPathShort;
            entry.Path = UnscrambleInstallText(data.mid(pos, length));
            pos += length;
        }
    }
    return irOk;
}

QByteArray InstallRecordBytes(const TInstallRecord& record)
{
    const QByteArray tag = record.Tag.left(255);
    QByteArray out;
    out += char(tag.size());
    out += ScrambleInstallText(tag);
    QByteArray entries;
    int count = 0;
    for (int i = 0; i < InstallEntryCount; ++i) {
        const TInstallEntry& entry = record.Entries[i];
        // Entries not in use are left out, which is why each one written carries its number.
        if (entry.Length < 0)
            continue;
        const int length = std::min<int>(entry.Length, InstallPathMax);
        entries += char(i);
        entries += char(length & 0xFF);
        entries += char((length >> 8) & 0xFF);
        if (length > 0) {
            QByteArray path = entry.Path.left(length);
            // A path shorter than its Length is filled up with zero bytes, so the reader finds as
            // many as the length announces.
            path.append(length - path.size(), '\0');
            entries += ScrambleInstallText(path);
        }
        ++count;
    }
    out += char(count);
    out += entries;
    return out;
}

int WriteInstallRecord(const TInstallRecord& record, bool mustExist)
{
    if (mustExist && !QFileInfo(record.FilePath).isFile())
        return iwNoFile;
    const QByteArray bytes = InstallRecordBytes(record);
    if (!FileSync::SaveWhole(record.FilePath, bytes))
        return iwTagLength;
    return iwOk;
}
