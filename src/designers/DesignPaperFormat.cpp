// The design paper record and the "Dsn.fmt" table.
#include "designers/DesignPaperFormat.h"

#include "core/MainSettings.h"
#include "designers/PrintDataFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QtEndian>

// Keeps each paper as a raw 92-byte block, reads and writes its fields at fixed offsets, and
// converts whole tables of such blocks from and to file bytes. Both LoadDesignFormats and
// LookupDesignFormat read the file and go through DecodeDesignFormats; the first turns failure
// into an empty list, the second into a result code. DesignFormatList then reduces the records to
// the names of one kind, keeping the record numbers that a lookup needs.
AnsiString TDesignPaperFormat::NameBytes() const
{
    // The length byte is read as unsigned and capped: a stored 200 gives 31 bytes, ending at
    // offset 63, just before the direction at 64.
    const int length = qMin(int(quint8(m_bytes[32])), 31);
    return AnsiString(m_bytes.data() + 33, length);
}

void TDesignPaperFormat::SetName(const AnsiString& name)
{
    // The cut falls between characters, so a name can end at 30 bytes when a double-byte character
    // would straddle the limit.
    const AnsiString bytes = Cp932::cutAtBoundary(name, 31);
    // Clears the whole field first, so no rest of a longer old name stays in the bytes, which are
    // compared and saved as they are.
    std::fill(m_bytes.begin() + 32, m_bytes.begin() + 64, '\0');
    m_bytes[32] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + 33);
}

qint32 TDesignPaperFormat::intAt(int offset) const
{
    return qFromLittleEndian<qint32>(m_bytes.data() + offset);
}

void TDesignPaperFormat::setIntAt(int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, m_bytes.data() + offset);
}

void TDesignPaperFormat::SetBytes(const QByteArray& bytes)
{
    // The copy below reads 92 bytes whatever the argument's size, so callers must pass a full
    // record.
    Q_ASSERT(bytes.size() == DesignPaperFormatSize);
    std::copy(bytes.begin(), bytes.begin() + DesignPaperFormatSize, m_bytes.begin());
}

QString DesignFormatPath()
{
    return ProgramFolder + QStringLiteral("Common/") + DesignFormatFileName;
}

bool DecodeDesignFormats(const QByteArray& bytes, std::vector<TDesignPaperFormat>& formats)
{
    formats.clear();
    // The size is tested first so that the signature and the count behind it can be read within
    // the data. The file holds the signature complemented.
    if (bytes.size() < DesignFormatHeaderSize ||
        ComplementBytes(bytes.left(DesignFormatSignature.size())) != DesignFormatSignature)
        return false;
    const qint32 count = qFromLittleEndian<qint32>(bytes.constData() + DesignFormatSignature.size());
    const qint64 present = (bytes.size() - DesignFormatHeaderSize) / DesignPaperFormatSize;
    // With a count of 100 but 200 bytes after the header, 200 / 92 leaves 2 records; a negative
    // count gives none.
    const qint64 n = qBound(qint64(0), qint64(count), present);
    formats.resize(size_t(n));
    for (qint64 i = 0; i < n; ++i)
        formats[size_t(i)].SetBytes(bytes.mid(DesignFormatHeaderSize + i * DesignPaperFormatSize,
                                              DesignPaperFormatSize));
    return true;
}

QByteArray EncodeDesignFormats(const std::vector<TDesignPaperFormat>& formats)
{
    QByteArray bytes = ComplementBytes(DesignFormatSignature);
    char count[4];
    qToLittleEndian<qint32>(qint32(formats.size()), count);
    bytes.append(count, 4);
    // The 24 signature bytes, the 4 count bytes and these 8 zeros make up the 36 header bytes that
    // decoding skips.
    bytes.append(8, '\0');
    for (const TDesignPaperFormat& f : formats)
        bytes.append(f.Bytes());
    return bytes;
}

std::vector<TDesignPaperFormat> LoadDesignFormats(const QString& path)
{
    std::vector<TDesignPaperFormat> formats;
    QFile file;
    if (RegularFile::OpenWhole(path, file))
        DecodeDesignFormats(file.readAll(), formats);
    return formats;
}

DesignFormatLookup LookupDesignFormat(const QString& path, qint32 index, TDesignPaperFormat& out)
{
    QFile file;
    std::vector<TDesignPaperFormat> formats;
    if (!RegularFile::OpenWhole(path, file) || !DecodeDesignFormats(file.readAll(), formats))
        return DesignFormatLookup::NotATable;
    // The negative test comes first because the conversion to size_t would turn -1 into a huge
    // number.
    if (index < 0 || size_t(index) >= formats.size())
        return DesignFormatLookup::NoRecord;
    out = formats[size_t(index)];
    return DesignFormatLookup::Found;
}

std::vector<TDesignFormatEntry> DesignFormatList(const std::vector<TDesignPaperFormat>& formats, int kind)
{
    std::vector<TDesignFormatEntry> list;
    AnsiString last;
    for (size_t i = 0; i < formats.size(); ++i) {
        const TDesignPaperFormat& f = formats[i];
        // The name is compared with the last one listed, not with all: A, A, B, A of one kind give
        // A (0), B (2) and A (3). Skipped records of another kind in between don't end a run.
        if (f.Kind() != kind || f.NameBytes().isEmpty() || f.NameBytes() == last)
            continue;
        last = f.NameBytes();
        list.push_back({f.Name(), int(i)});
    }
    return list;
}
