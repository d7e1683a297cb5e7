// Frame record fields and the inverted text forms.
#include "layoutobjects/FrameStream.h"

#include <QtEndian>

#include <cstring>

// A position equal to the size is accepted and leaves nothing remaining; the first read then
// throws.
TFrameReader::TFrameReader(const QByteArray& bytes, qsizetype position) : m_bytes(bytes), m_position(position)
{
    if (position < 0 || position > bytes.size())
        throw EFrameStreamError("frame record position outside the data");
}

// The read methods check here before they touch the data or advance, so a short record throws with
// m_position where it was.
void TFrameReader::require(qint64 count) const
{
    if (count < 0 || count > Remaining())
        throw EFrameStreamError("frame record is short");
}

qint32 TFrameReader::ReadInt32()
{
    return qint32(ReadUInt32());
}

quint32 TFrameReader::ReadUInt32()
{
    require(4);
    const quint32 value = qFromLittleEndian<quint32>(m_bytes.constData() + m_position);
    m_position += 4;
    return value;
}

// The range test comes after the four bytes are consumed, so the position has already moved when
// this throws.
qint32 TFrameReader::ReadInt32In(qint32 low, qint32 high)
{
    const qint32 value = ReadInt32();
    if (value < low || value > high)
        throw EFrameStreamError("frame record value out of range");
    return value;
}

quint8 TFrameReader::ReadByteIn(quint8 high)
{
    const quint8 value = ReadByte();
    if (value > high)
        throw EFrameStreamError("frame record value out of range");
    return value;
}

quint8 TFrameReader::ReadByte()
{
    require(1);
    return quint8(m_bytes[m_position++]);
}

// The bytes pass through an integer so that their order is corrected first; memcpy then carries
// the bits over without breaking the aliasing rules.
double TFrameReader::ReadDouble()
{
    require(8);
    const quint64 bits = qFromLittleEndian<quint64>(m_bytes.constData() + m_position);
    m_position += 8;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray TFrameReader::ReadBytes(qint64 count)
{
    require(count);
    QByteArray bytes = m_bytes.mid(m_position, qsizetype(count));
    m_position += qsizetype(count);
    return bytes;
}

void TFrameWriter::WriteInt32(qint32 value)
{
    WriteUInt32(quint32(value));
}

void TFrameWriter::WriteUInt32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_bytes.append(bytes, 4);
}

void TFrameWriter::WriteByte(quint8 value)
{
    m_bytes.append(char(value));
}

void TFrameWriter::WriteDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    m_bytes.append(bytes, 8);
}

void TFrameWriter::WriteBytes(const QByteArray& bytes)
{
    m_bytes.append(bytes);
}

AnsiString ReadInvertedString(TFrameReader& stream)
{
    // A negative count needs no test here, since ReadBytes rejects it through require.
    AnsiString text = stream.ReadBytes(stream.ReadInt32());
    // Complementing undoes itself: 0x41 is stored as 0xBE and comes back as 0x41.
    for (char& c : text)
        c = char(~c);
    return text;
}

void WriteInvertedString(const AnsiString& text, TFrameWriter& stream)
{
    stream.WriteInt32(qint32(text.size()));
    AnsiString inverted = text;
    for (char& c : inverted)
        c = char(~c);
    stream.WriteBytes(inverted);
}

QString ReadInvertedWideString(TFrameReader& stream)
{
    const qint32 units = stream.ReadInt32();
    if (units < 0)
        throw EFrameStreamError("negative text length");
    // The count is widened before doubling, as 0x40000000 units would overflow 32 bits. ReadBytes
    // throws before the QString is allocated, so a false length costs no memory.
    const QByteArray bytes = stream.ReadBytes(qint64(units) * 2);
    QString text(units, Qt::Uninitialized);
    for (qint32 i = 0; i < units; ++i)
        text[i] = QChar(char16_t(~qFromLittleEndian<quint16>(bytes.constData() + 2 * i)));
    return text;
}

void WriteInvertedWideString(const QString& text, TFrameWriter& stream)
{
    stream.WriteInt32(qint32(text.size()));
    for (const QChar c : text) {
        char bytes[2];
        // The complement is computed as int, and the cast drops its upper bits: 0x3042 becomes
        // 0xCFBD, written as BD CF.
        qToLittleEndian(quint16(~c.unicode()), bytes);
        stream.WriteBytes(QByteArray(bytes, 2));
    }
}
