#include "dataexchange/ImportReader.h"

#include "core/AppSub.h"

#include <QBuffer>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

// UTF-8 validity over a stream: overlong forms, surrogates and code points above U+10FFFF are invalid.
class TUtf8Check
{
public:
    bool Feed(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size && m_valid; ++i) {
            const uchar b = uchar(data[i]);
            if (m_need > 0) {
                if (b < m_lo || b > m_hi)
                    m_valid = false;
                m_lo = 0x80;
                m_hi = 0xBF;
                --m_need;
                continue;
            }
            if (b < 0x80)
                continue;
            m_lo = 0x80;
            m_hi = 0xBF;
            if (b >= 0xC2 && b <= 0xDF)
                m_need = 1;
            else if (b == 0xE0)
                m_need = 2, m_lo = 0xA0;
            else if (b == 0xED)
                m_need = 2, m_hi = 0x9F;
            else if (b >= 0xE1 && b <= 0xEF)
                m_need = 2;
            else if (b == 0xF0)
                m_need = 3, m_lo = 0x90;
            else if (b >= 0xF1 && b <= 0xF3)
                m_need = 3;
            else if (b == 0xF4)
                m_need = 3, m_hi = 0x8F;
            else
                m_valid = false;
        }
        return m_valid;
    }
    bool Valid() const { return m_valid; }
    bool Complete() const { return m_valid && m_need == 0; }

private:
    bool m_valid = true;
    int m_need = 0;
    uchar m_lo = 0x80;
    uchar m_hi = 0xBF;
};

// CP932 validity over a stream: the byte structure, and every double-byte code one the code page defines.
class TCp932Check
{
public:
    bool Feed(const QByteArray& chunk)
    {
        if (!m_valid)
            return false;
        m_carry += chunk;
        qsizetype i = 0;
        const qsizetype n = m_carry.size();
        while (i < n) {
            const uchar b = uchar(m_carry[i]);
            if (Cp932::isLeadByteValue(b)) {
                if (i + 1 >= n)
                    break; // its trail byte comes with the next chunk
                const uchar t = uchar(m_carry[i + 1]);
                if (t < 0x40 || t == 0x7F || t > 0xFC)
                    return m_valid = false;
                i += 2;
            } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
                return m_valid = false;
            } else {
                ++i;
            }
        }
        if (Cp932::toUnicode(m_carry.left(i)).contains(QChar::ReplacementCharacter))
            return m_valid = false;
        m_carry.remove(0, i);
        return true;
    }
    bool Complete() const { return m_valid && m_carry.isEmpty(); }

private:
    bool m_valid = true;
    QByteArray m_carry;
};

bool isUtf8(TImportEncoding e)
{
    return e != TImportEncoding::Cp932;
}

} // namespace

TImportEncoding DetectImportEncoding(QIODevice& device)
{
    TUtf8Check utf8;
    TCp932Check cp932;
    bool cp932Valid = true;
    bool first = true;
    TImportEncoding result = TImportEncoding::Cp932;
    QByteArray chunk;
    for (;;) {
        chunk.resize(ChunkSize);
        const qint64 got = device.read(chunk.data(), ChunkSize);
        if (got < 0)
            throw EImportReadError(device.errorString().toStdString());
        chunk.resize(got);
        if (first && chunk.startsWith("\xEF\xBB\xBF")) {
            result = TImportEncoding::Utf8Bom;
            break;
        }
        first = false;
        if (got == 0) {
            if (utf8.Complete() && !(cp932Valid && cp932.Complete()))
                result = TImportEncoding::Utf8;
            break;
        }
        if (!utf8.Feed(chunk.constData(), chunk.size()))
            break; // surely not UTF-8: the default holds
        if (cp932Valid)
            cp932Valid = cp932.Feed(chunk);
    }
    if (!device.seek(0))
        throw EImportReadError(device.errorString().toStdString());
    return result;
}

QString ImportEncodingName(TImportEncoding encoding)
{
    switch (encoding) {
    case TImportEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TImportEncoding::Utf8Bom:
        return QStringLiteral("UTF-8（BOM付き）");
    default:
        return QStringLiteral("Shift-JIS");
    }
}

bool TImportRecordReader::fill()
{
    if (m_end)
        return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + ChunkSize);
    const qint64 got = m_device.read(m_buffer.data() + old, ChunkSize);
    if (got < 0) {
        m_buffer.resize(old);
        throw EImportReadError(m_device.errorString().toStdString());
    }
    m_buffer.resize(old + got);
    if (got == 0)
        m_end = true;
    return got > 0;
}

bool TImportRecordReader::ReadRecord(TImportRecord& r)
{
    if (!m_started) {
        m_started = true;
        if (isUtf8(m_encoding)) {
            while (m_buffer.size() - m_pos < 3 && fill()) {
            }
            if (QByteArrayView(m_buffer).sliced(m_pos).startsWith("\xEF\xBB\xBF"))
                m_pos += 3;
        }
    }
    if (m_pos >= m_buffer.size() && !fill())
        return false;
    if (m_skipLf) {
        m_skipLf = false;
        if (m_buffer[m_pos] == '\n') {
            ++m_pos;
            if (m_pos >= m_buffer.size() && !fill())
                return false;
        }
    }

    r.line = m_line;
    r.text.clear();
    r.fields.clear();
    r.rawFields.clear();
    r.wideFields.clear();
    r.lostFields.clear();
    r.separators = 0;
    r.problem = TImportRecord::Fine;

    enum State { Start, Unquoted, Quoted, QuoteSeen, Skipping };
    State state = Start;
    AnsiString field;
    qsizetype fieldStart = 0;
    bool prevCr = false;
    const auto endField = [&] {
        if (r.fields.size() <= ImportMaxColumns) {
            r.fields.append(field);
            if (m_keepRaw)
                r.rawFields.append(r.text.mid(fieldStart));
        }
        field.clear();
    };
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            break; // the end of the file ends the record
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        bool recordEnd = false;
        qsizetype i = m_pos;
        for (; i < size; ++i) {
            const char c = data[i];
            if (c == '\r' || c == '\n') {
                if (c == '\r' || !prevCr)
                    ++m_line;
                prevCr = c == '\r';
                if (state == Quoted) {
                    if (r.text.size() < ImportRecordMaxBytes) {
                        field += c;
                        r.text += c;
                        continue;
                    }
                    r.problem = TImportRecord::TooLong;
                    state = Skipping;
                }
                recordEnd = true;
                m_skipLf = c == '\r';
                ++i;
                break;
            }
            prevCr = false;
            if (state == Skipping)
                continue;
            if (r.text.size() >= ImportRecordMaxBytes) {
                // Too long: keep what was read and pass over the rest of the line, quotes or not.
                r.problem = TImportRecord::TooLong;
                state = Skipping;
                continue;
            }
            switch (state) {
            case Start:
                if (c == '"') {
                    state = Quoted;
                } else if (c == ',') {
                    endField();
                    ++r.separators;
                    fieldStart = r.text.size() + 1;
                } else {
                    field += c;
                    state = Unquoted;
                }
                break;
            case Unquoted:
                if (c == ',') {
                    endField();
                    ++r.separators;
                    fieldStart = r.text.size() + 1;
                    state = Start;
                } else {
                    field += c;
                }
                break;
            case Quoted:
                if (c == '"')
                    state = QuoteSeen;
                else
                    field += c;
                break;
            case QuoteSeen:
                if (c == '"') {
                    field += c;
                    state = Quoted;
                } else if (c == ',') {
                    endField();
                    ++r.separators;
                    fieldStart = r.text.size() + 1;
                    state = Start;
                } else {
                    // Text after the closing quote stays with the field, as it is.
                    field += c;
                    state = Unquoted;
                }
                break;
            case Skipping:
                break;
            }
            r.text += c;
        }
        m_pos = i;
        if (recordEnd)
            break;
    }
    if (state == Quoted)
        r.problem = TImportRecord::OpenQuote;
    if (r.problem != TImportRecord::Fine) {
        r.fields.clear();
        r.rawFields.clear();
    } else {
        endField();
    }
    finish(r);
    return true;
}

void TImportRecordReader::finish(TImportRecord& r)
{
    if (!isUtf8(m_encoding))
        return;
    r.text = Cp932::fromUnicode(QString::fromUtf8(r.text));
    r.wideFields.reserve(r.fields.size());
    r.lostFields.reserve(r.fields.size());
    for (AnsiString& f : r.fields) {
        const QString wide = QString::fromUtf8(f);
        bool ok = true;
        f = Cp932::fromUnicode(wide, &ok);
        r.wideFields.append(wide);
        r.lostFields.append(!ok);
    }
    for (AnsiString& f : r.rawFields)
        f = Cp932::fromUnicode(QString::fromUtf8(f));
}

QList<AnsiString> ImportPreviewFields(const AnsiString& firstLine)
{
    QByteArray bytes = firstLine;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TImportRecordReader reader(device, TImportEncoding::Cp932, true);
    TImportRecord record;
    if (!reader.ReadRecord(record))
        return {AnsiString()};
    if (record.problem != TImportRecord::Fine)
        return {record.text};
    return record.rawFields;
}

qint64 CountImportLines(QIODevice& device, TImportEncoding encoding, bool skipFirst)
{
    TImportRecordReader reader(device, encoding);
    TImportRecord record;
    qint64 count = 0;
    while (reader.ReadRecord(record))
        ++count;
    return skipFirst ? qMax<qint64>(count - 1, 0) : count;
}

void PrepareImportLine(const TImportRecord& record, int columnCount, int matchColumn,
                       const TImportMapping& mapping, TImportLine& out)
{
    out.line = record.text;
    out.fileLine = record.line;
    out.matchKey.clear();
    out.lost = false;
    out.wideTexts.clear();
    for (AnsiString& text : out.itemTexts)
        text.clear();
    if (record.problem != TImportRecord::Fine) {
        out.errorCode =
            record.problem == TImportRecord::OpenQuote ? ImportOpenQuoteError : ImportTooLongError;
        return;
    }
    const qint64 separators = record.separators;
    if (separators < columnCount - 1)
        out.line.append(QByteArray(columnCount - 1 - int(separators), ','));
    if (separators > columnCount - 1) {
        out.errorCode = ImportColumnCountError;
        return;
    }
    out.errorCode = 0;
    const bool wide = !record.wideFields.isEmpty();
    if (wide)
        out.wideTexts.resize(ImportItemCount);
    out.matchKey = record.fields.value(matchColumn);
    for (int item = 1; item <= ImportItemCount; ++item) {
        AnsiString& text = out.itemTexts[std::size_t(item - 1)];
        for (int part = 1; part <= ImportPartCount; ++part) {
            const TImportPartSpec& spec = mapping.Spec(item, part);
            if (spec.kind == TImportPartSpec::Empty)
                break;
            if (spec.kind == TImportPartSpec::Constant) {
                const QString constant = mapping.CellText(item, part);
                text += ToAnsi(constant);
                if (wide)
                    out.wideTexts[std::size_t(item - 1)] += constant;
                continue;
            }
            text += record.fields.value(spec.column);
            if (wide) {
                out.wideTexts[std::size_t(item - 1)] += record.wideFields.value(spec.column);
                if (record.lostFields.value(spec.column) && !IsUnicodeImportItem(item))
                    out.lost = true;
            }
        }
    }
}

void PrepareImportLine(const AnsiString& line, int columnCount, int matchColumn, const TImportMapping& mapping,
                       TImportLine& out)
{
    QByteArray bytes = line;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TImportRecordReader reader(device, TImportEncoding::Cp932);
    TImportRecord record;
    if (!reader.ReadRecord(record))
        record = TImportRecord{};
    record.line = 1;
    PrepareImportLine(record, columnCount, matchColumn, mapping, out);
}
