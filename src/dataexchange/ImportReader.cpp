/*
 * Finds out the encoding of an import file, cuts the file into records and joins their fields into
 * the texts of the mapped items. CheckImportFile reads the device through and rewinds it, after
 * which TImportRecordReader pulls it chunk by chunk into m_buffer. Each record is scanned as
 * quoted CSV by scanRfc; if that fails, the reader goes back to the record's start and readOldLine
 * takes its first line alone. The scanners see bytes only, as UTF-16 becomes UTF-8 on entry, and
 * finish then turns UTF-8 into CP932 with the wide texts beside it. PrepareImportLine applies the
 * mapping.
 */
#include "dataexchange/ImportReader.h"

#include "core/AppSub.h"

#include <QBuffer>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;
constexpr char EndOfFileMark = 0x1A;

bool isUtf8(TImportEncoding e)
{
    // True for UTF-16 as well, because appendChunk has already turned it into UTF-8 by the time
    // the buffer is scanned.
    return e != TImportEncoding::Cp932;
}

bool isUtf16(TImportEncoding e)
{
    return e == TImportEncoding::Utf16Le || e == TImportEncoding::Utf16Be;
}

// Characters no text file holds: C0 controls but tab, line ends, form feed and the old end-of-file mark.
bool isStrayControl(char16_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) || c == 0x7F;
}

// Counts what a decoded piece of the file holds: characters, and those no text has.
class TTextTally
{
public:
    void Add(QStringView text)
    {
        m_characters += text.size();
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            const bool low = QChar::isLowSurrogate(c);
            // After a high surrogate a low one must follow, and a low one may stand nowhere else,
            // so the two flags have to agree. m_afterHigh outlives the call, so a pair split
            // between two chunks is not counted as bad.
            if (m_afterHigh != low) // a surrogate without its other half
                ++m_bad;
            if (c == QChar::ReplacementCharacter || c == 0 || isStrayControl(c))
                ++m_bad;
            m_afterHigh = QChar::isHighSurrogate(c);
        }
    }
    qint64 characters() const { return m_characters; }
    // A high surrogate still waiting for its partner when the text ends counts as one more.
    qint64 bad() const { return m_bad + (m_afterHigh ? 1 : 0); }

private:
    qint64 m_characters = 0;
    qint64 m_bad = 0;
    bool m_afterHigh = false;
};

// A UTF-8 byte sequence that a cut left incomplete at its end is dropped.
qsizetype utf8Boundary(const QByteArray& bytes)
{
    qsizetype n = bytes.size();
    // Walks back over continuation bytes to the last lead byte and compares the length it
    // announces with the bytes present. Ending in E3 81, the lead is 2 back but needs 3, so both
    // bytes go; ending in E3 81 82, it needs 3 and has 3, so nothing is cut.
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const uchar b = uchar(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        const int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

} // namespace

bool IsBlankImportRecord(const TImportRecord& record)
{
    // Fields are compared as CP932 bytes, which is why finish must have converted the record
    // first. The index moves over whole characters and the scan stops at the first other one, so
    // the pair 81 40 is not mistaken for halves of two characters. A record without fields counts
    // as blank.
    const AnsiString fullWidthBlank("\x81\x40");
    for (const AnsiString& field : record.fields) {
        for (qsizetype i = 0; i < field.size();) {
            if (field[i] == ' ' || field[i] == '\t' || field[i] == EndOfFileMark)
                ++i;
            else if (QByteArrayView(field).sliced(i).startsWith(fullWidthBlank))
                i += 2;
            else
                return false;
        }
    }
    return true;
}

TImportFileCheck CheckImportFile(QIODevice& device)
{
    TImportFileCheck check;
    QByteArray chunk;
    // Leaves the chunk at the size really read, and returns false with an empty chunk at the end
    // of the file.
    const auto readChunk = [&] {
        chunk.resize(ChunkSize);
        const qint64 got = device.read(chunk.data(), ChunkSize);
        if (got < 0)
            throw EImportReadError(device.errorString().toStdString());
        chunk.resize(got);
        return got > 0;
    };
    // The first chunk is read before the loops because its opening bytes choose the branch; that
    // is why both loops below test at the end. An empty file runs through once with an empty chunk
    // and comes out as CP932 without a problem.
    readChunk();
    if (chunk.startsWith("\xEF\xBB\xBF"))
        check.encoding = TImportEncoding::Utf8Bom;
    else if (chunk.startsWith("\xFF\xFE"))
        check.encoding = TImportEncoding::Utf16Le;
    else if (chunk.startsWith("\xFE\xFF"))
        check.encoding = TImportEncoding::Utf16Be;

    if (check.encoding != TImportEncoding::Cp932) {
        // The mark decides; only the share of what decodes to nothing is left to count.
        QStringDecoder decoder(check.encoding == TImportEncoding::Utf16Le   ? QStringConverter::Utf16LE
                               : check.encoding == TImportEncoding::Utf16Be ? QStringConverter::Utf16BE
                                                                            : QStringConverter::Utf8);
        TTextTally tally;
        do {
            tally.Add(QString(decoder.decode(chunk)));
        } while (readChunk());
        // A character cut off at the end shows once something follows it.
        const QString tail =
            decoder.decode(isUtf16(check.encoding) ? QByteArray("\n\0", 2) : QByteArray("\n"));
        // The line feed was added just to push out an unfinished character, so it is taken off
        // again before counting.
        tally.Add(QStringView(tail).chopped(std::min<qsizetype>(1, tail.size())));
        check.characters = tally.characters();
        check.undecodable = tally.bad();
    } else {
        // Without a mark both readings are tallied side by side in one pass, and the choice falls
        // after the last chunk.
        QStringDecoder utf8(QStringConverter::Utf8);
        TTextTally utf8Tally, cp932Tally;
        bool nonAscii = false;
        qint64 nul = 0;
        QByteArray carry; // a CP932 lead byte whose trail byte comes with the next chunk
        do {
            nul += chunk.count('\0');
            nonAscii = nonAscii || std::any_of(chunk.cbegin(), chunk.cend(), [](char c) { return c & 0x80; });
            // One invalid sequence rules UTF-8 out for the whole file, so decoding further would
            // be wasted.
            if (!utf8.hasError())
                utf8Tally.Add(QString(utf8.decode(chunk)));
            carry += chunk;
            // A double-byte character may straddle two chunks. Only whole characters are
            // converted; the rest waits in carry and is put before the next chunk.
            const QByteArray whole = Cp932::cutAtBoundary(carry, int(carry.size()));
            cp932Tally.Add(Cp932::toUnicode(whole));
            carry.remove(0, whole.size());
        } while (readChunk());
        cp932Tally.Add(Cp932::toUnicode(carry));
        // A sequence cut off by the end of the file becomes an error only when another byte
        // follows, so this has to come before hasError is asked.
        const QString tail = utf8.decode(QByteArrayView("\n")); // converts only when taken
        Q_UNUSED(tail);
        const bool utf8Valid = !utf8.hasError();
        // A file of plain ASCII reads the same either way and is reported as CP932; UTF-8 needs at
        // least one byte above 7F and no error anywhere.
        check.encoding = utf8Valid && nonAscii ? TImportEncoding::Utf8 : TImportEncoding::Cp932;
        const TTextTally& tally = check.encoding == TImportEncoding::Utf8 ? utf8Tally : cp932Tally;
        check.characters = tally.characters();
        check.undecodable = tally.bad();
        // Tested only without a mark: in UTF-16 text zero bytes are ordinary halves of characters.
        if (nul > 0)
            check.problem = TImportFileCheck::NulBytes;
    }
    // The limit is one in twenty: among 100 characters 5 bad ones pass (100 > 100 is false) and 6
    // do not (120 > 100). A problem already found is kept.
    if (check.problem == TImportFileCheck::Fine && check.undecodable * 20 > check.characters)
        check.problem = TImportFileCheck::Undecodable;
    // The check has used up the device, and a reader created next starts from the current
    // position.
    if (!device.seek(0))
        throw EImportReadError(device.errorString().toStdString());
    return check;
}

QString ImportEncodingName(TImportEncoding encoding)
{
    switch (encoding) {
    case TImportEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TImportEncoding::Utf8Bom:
        return QStringLiteral("UTF-8（BOM付き）");
    case TImportEncoding::Utf16Le:
        return QStringLiteral("UTF-16LE（BOM付き）");
    case TImportEncoding::Utf16Be:
        return QStringLiteral("UTF-16BE（BOM付き）");
    default:
        return QStringLiteral("Shift-JIS");
    }
}

TImportRecordReader::TImportRecordReader(QIODevice& device, TImportEncoding encoding, bool keepRaw)
    : m_device(device), m_encoding(encoding), m_keepRaw(keepRaw)
{
    // The decoder lives as long as the reader since it carries a character split between two
    // chunks over to the next read.
    if (isUtf16(encoding))
        m_utf16 = std::make_unique<QStringDecoder>(
            encoding == TImportEncoding::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
}

TImportRecordReader::~TImportRecordReader() = default;

bool TImportRecordReader::fill()
{
    if (m_end)
        return false;
    // Bytes before m_keep, the start of the current record, are no longer needed; those after it
    // stay so that readOne can go back. With m_pos 70000 and m_keep 65000, 65000 bytes go and the
    // two become 5000 and 0. m_dropped sums up what went, so m_dropped plus an index is a position
    // in the whole stream. Indexes and data pointers taken before the call are stale after it.
    const qsizetype drop = std::min(m_pos, m_keep);
    m_buffer.remove(0, drop);
    m_pos -= drop;
    m_keep -= drop;
    m_dropped += drop;
    const qsizetype old = m_buffer.size();
    appendChunk();
    return m_buffer.size() > old;
}

void TImportRecordReader::appendChunk()
{
    // Only adds at the end and removes nothing, so indexes into the buffer stay valid, which
    // markEndsFile relies on; a pointer to the data does not.
    qint64 got = 0;
    const qsizetype old = m_buffer.size();
    if (m_utf16) {
        QByteArray raw(ChunkSize, Qt::Uninitialized);
        got = m_device.read(raw.data(), ChunkSize);
        // In UTF-8 commas, quotes, line ends and the end mark are single bytes that occur in no
        // other character, so one scanner serves every encoding.
        if (got > 0)
            m_buffer += QString(m_utf16->decode(QByteArrayView(raw).first(got))).toUtf8();
    } else {
        m_buffer.resize(old + ChunkSize);
        got = m_device.read(m_buffer.data() + old, ChunkSize);
        m_buffer.resize(old + std::max<qint64>(got, 0));
    }
    if (got < 0)
        throw EImportReadError(m_device.errorString().toStdString());
    if (got == 0)
        m_end = true;
}

namespace {

// What may follow the end-of-file mark of older tools: line ends and further marks.
bool isTail(char16_t c)
{
    return c == '\r' || c == '\n' || c == EndOfFileMark;
}

} // namespace

// Decides whether the mark at this index closes the file, which is so when only line ends and
// further marks follow. If it does, the buffer is cut at the mark and m_end is set, so callers
// must ask for the buffer's size again. If not, the position of the text found is remembered in
// m_textAfter.
bool TImportRecordReader::markEndsFile(qsizetype at)
{
    // A known character further on: no mark before it ends the file. Each stretch of the file is looked
    // through once, however many marks stand in it.
    if (m_textAfter > m_dropped + at)
        return false;
    for (qsizetype i = at + 1;; ++i) {
        if (i == m_buffer.size()) {
            if (m_end)
                break;
            // A sequential device cannot be rewound, so the look ahead has to grow the buffer.
            // Stepping i back makes the loop visit the same index again, which now holds the first
            // new byte or, at the end, meets m_end.
            if (m_device.isSequential()) {
                appendChunk();
                --i;
                continue;
            }
            const std::optional<qint64> tail = tailAhead();
            if (tail) {
                // The tail is counted in characters, and each of them takes one byte in the buffer
                // even when the file is UTF-16, so the count adds directly to a buffer position.
                m_textAfter = m_dropped + m_buffer.size() + *tail;
                return false;
            }
            break;
        }
        if (!isTail(uchar(m_buffer.at(i)))) {
            m_textAfter = m_dropped + i;
            return false;
        }
    }
    // No CP932 or UTF-8 byte sequence of another character holds this byte.
    m_buffer.truncate(at);
    m_end = true;
    return true;
}

std::optional<qint64> TImportRecordReader::tailAhead()
{
    // Read ahead and back again: the buffer keeps one record, not the stretch of line ends before the text.
    const qint64 start = m_device.pos();
    const qint64 unit = m_utf16 ? 2 : 1;
    const bool bigEndian = m_encoding == TImportEncoding::Utf16Be;
    QByteArray raw;
    qint64 tail = 0;
    std::optional<qint64> text;
    while (!text) {
        const qsizetype kept = raw.size();
        raw.resize(kept + ChunkSize);
        const qint64 got = m_device.read(raw.data() + kept, ChunkSize);
        if (got < 0)
            throw EImportReadError(m_device.errorString().toStdString());
        raw.resize(kept + got);
        if (got == 0) {
            // In UTF-16 a single leftover byte is no tail character, so it counts as text and the
            // mark does not end the file.
            if (!raw.isEmpty()) // half a character at the end
                text = tail;
            break;
        }
        qsizetype k = 0;
        for (; k + unit <= raw.size(); k += unit) {
            const char16_t c = unit == 1   ? uchar(raw[k])
                               : bigEndian ? char16_t(uchar(raw[k]) << 8 | uchar(raw[k + 1]))
                                           : char16_t(uchar(raw[k + 1]) << 8 | uchar(raw[k]));
            if (!isTail(c)) {
                text = tail;
                break;
            }
            ++tail;
        }
        // Keeps an odd last byte so that it pairs with the first byte of the next chunk.
        raw.remove(0, k);
    }
    // appendChunk goes on reading from the device's position, so it must be back where it was.
    if (!m_device.seek(start))
        throw EImportReadError(m_device.errorString().toStdString());
    return text;
}

bool TImportRecordReader::ReadRecord(TImportRecord& r)
{
    while (readOne(r)) {
        // The problem is tested first because a refused record has its field lists emptied and
        // would pass for blank; it must reach the caller with its error.
        if (r.problem != TImportRecord::Fine || !IsBlankImportRecord(r))
            return true;
        ++m_blankLines;
    }
    return false;
}

bool TImportRecordReader::readOne(TImportRecord& r)
{
    if (!m_started) {
        m_started = true;
        if (isUtf8(m_encoding)) {
            // A read may bring fewer than three bytes, so the buffer is filled until the mark can
            // be compared whole or the input ends.
            while (m_buffer.size() - m_pos < 3 && fill()) {
            }
            if (QByteArrayView(m_buffer).sliced(m_pos).startsWith("\xEF\xBB\xBF"))
                m_pos += 3;
        }
    }
    // From here on fill keeps everything from the start of this record, which the second reading
    // needs.
    m_keep = m_pos;
    if (m_pos >= m_buffer.size() && !fill())
        return false;
    if (m_skipLf) {
        // The last record ended at a carriage return, and its line feed may have come only with a
        // later chunk, so it is skipped here. m_keep moves along; otherwise a second reading would
        // start on the line feed and see an empty line.
        m_skipLf = false;
        if (m_buffer[m_pos] == '\n') {
            ++m_pos;
            m_keep = m_pos;
            if (m_pos >= m_buffer.size() && !fill())
                return false;
        }
    }

    // The end-of-file mark where a record would start: no record, not even a blank one.
    if (m_buffer.at(m_pos) == EndOfFileMark && markEndsFile(m_pos))
        return false;
    r.line = m_line;
    TImportRecord::Problem refusal = TImportRecord::Fine;
    const Scan scan = scanRfc(r, refusal);
    if (scan != Scan::Record) {
        // Read the record's first line again, alone.
        m_pos = m_keep;
        // The failed scan may have run over several lines, so the line counter goes back to the
        // record's first line as well.
        m_line = r.line;
        m_skipLf = false;
        readOldLine(r, refusal);
    }
    m_keep = m_pos;
    // Conversion comes before the blank test below, which looks for the CP932 form of the
    // full-width blank.
    finish(r);
    // A mark inside the file refuses its record, every line of it, unless the record holds nothing but
    // marks and blanks: that is a blank line.
    if (m_marked && r.problem == TImportRecord::Fine && !IsBlankImportRecord(r)) {
        r.problem = TImportRecord::EndMark;
        r.fields.clear();
        r.rawFields.clear();
        r.wideFields.clear();
        r.lostFields.clear();
    }
    return true;
}

TImportRecordReader::Scan TImportRecordReader::scanRfc(TImportRecord& r, TImportRecord::Problem& refusal)
{
    // Runs a state machine over the bytes of one record, where line breaks inside quotes belong to
    // the field. Record means it was read whole; OldLine means the quoting does not fit these
    // rules or the first line is too long; Refuse also sets the reason in refusal. For a,"b,c" it
    // yields the fields a and b,c with one separator.
    r.text.clear();
    r.fields.clear();
    r.rawFields.clear();
    r.wideFields.clear();
    r.lostFields.clear();
    r.separators = 0;
    r.problem = TImportRecord::Fine;
    m_marked = false;

    enum State { Start, Unquoted, Quoted, QuoteSeen };
    State state = Start;
    AnsiString field;
    qsizetype fieldStart = 0;
    bool prevCr = false;
    bool blanksOnly = false; // the unquoted field so far holds blanks only
    bool crossedLine = false;
    const auto endField = [&] {
        // Fields beyond the limit are dropped while separators goes on counting, so the column
        // check in PrepareImportLine still sees the true number.
        if (r.fields.size() <= ImportMaxColumns) {
            r.fields.append(field);
            if (m_keepRaw)
                r.rawFields.append(r.text.mid(fieldStart));
        }
        field.clear();
        // endField runs before the comma is added to the record's text, so the raw field ends
        // before it and the next one starts one byte further.
        fieldStart = r.text.size() + 1;
    };
    const auto separator = [&] {
        endField();
        ++r.separators;
    };
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            break; // the end of the file ends the record
        // Taken anew on each pass, as fill may have moved the bytes.
        const char* data = m_buffer.constData();
        qsizetype size = m_buffer.size();
        qsizetype i = m_pos;
        for (; i < size; ++i) {
            const char c = data[i];
            if (c == EndOfFileMark) {
                if (markEndsFile(i))
                    break; // the buffer ends here now
                // The record is read to its end all the same, so that it is refused whole: a line of a
                // quoted field never starts a record.
                m_marked = true;
                data = m_buffer.constData(); // the look past the mark may have read on
                size = m_buffer.size();
            }
            const bool lineEnd = c == '\r' || c == '\n';
            // The line feed of a CR LF pair inside a quoted field is not counted again.
            if (lineEnd && (c == '\r' || !prevCr))
                ++m_line;
            if (lineEnd && state != Quoted) {
                m_skipLf = c == '\r';
                m_pos = i + 1;
                endField();
                return Scan::Record;
            }
            if (r.text.size() >= ImportRecordMaxBytes) {
                // Too long: the first line is read again alone, and refused when it is the long one or
                // when a quote opened on it ran on past the bound.
                m_pos = i;
                if (crossedLine)
                    refusal = state == Quoted ? TImportRecord::OpenQuote : TImportRecord::TooLong;
                // While still on the first line no refusal is needed: readOldLine measures that
                // line itself and reports it as too long.
                return crossedLine ? Scan::Refuse : Scan::OldLine;
            }
            prevCr = c == '\r';
            // Line ends outside quotes have returned above, so this one belongs to the quoted
            // field and is kept in it.
            if (lineEnd) {
                crossedLine = true;
                field += c;
                r.text += c;
                continue;
            }
            switch (state) {
            case Start:
                if (c == '"') {
                    state = Quoted;
                } else if (c == ',') {
                    separator();
                } else {
                    field += c;
                    blanksOnly = c == ' ' || c == '\t';
                    state = Unquoted;
                }
                break;
            case Unquoted:
                if (c == ',') {
                    separator();
                    state = Start;
                } else if (c == '"' && blanksOnly) {
                    // A quote after leading blanks is left to the old rules, while one after other
                    // text, as in ab"c, is kept as an ordinary character.
                    m_pos = i;
                    return Scan::OldLine;
                } else {
                    field += c;
                    blanksOnly = blanksOnly && (c == ' ' || c == '\t');
                }
                break;
            case Quoted:
                if (c == '"')
                    state = QuoteSeen;
                else
                    field += c;
                break;
            case QuoteSeen:
                // A doubled quote stands for one: "a""b" gives a"b. Anything other than a quote, a
                // comma or a line end after the closing quote, as in "a"b, leaves the record to
                // the old rules.
                if (c == '"') {
                    field += c;
                    state = Quoted;
                } else if (c == ',') {
                    separator();
                    state = Start;
                } else {
                    m_pos = i;
                    return Scan::OldLine;
                }
                break;
            }
            r.text += c;
        }
        m_pos = i;
    }
    // The file ended inside an open quote; the first line alone is then refused, and the lines
    // after it are read as records of their own.
    if (state == Quoted) {
        refusal = TImportRecord::OpenQuote;
        return Scan::Refuse;
    }
    endField();
    return Scan::Record;
}

void TImportRecordReader::readOldLine(TImportRecord& r, TImportRecord::Problem refusal)
{
    // Takes one line of the file, with quotes unable to carry it past the line end. The scan has
    // already emptied the wide lists.
    r.text.clear();
    r.fields.clear();
    r.rawFields.clear();
    r.separators = 0;
    r.problem = TImportRecord::Fine;
    bool tooLong = false;
    bool marked = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            break;
        qsizetype i = m_pos;
        while (i < m_buffer.size() && m_buffer.at(i) != '\r' && m_buffer.at(i) != '\n') {
            if (m_buffer.at(i) == EndOfFileMark && !markEndsFile(i))
                marked = true;
            ++i; // past the buffer's end when the mark ended it
        }
        i = std::min(i, m_buffer.size());
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        // Only what fits is stored, but reading goes on to the line end so that the next record
        // starts in the right place.
        const qsizetype room = ImportRecordMaxBytes - r.text.size();
        if (i - m_pos > room)
            tooLong = true;
        r.text.append(data + m_pos, std::min(i - m_pos, room));
        if (i < size) {
            m_skipLf = data[i] == '\r';
            ++m_line;
            m_pos = i + 1;
            break;
        }
        m_pos = i;
        m_keep = m_pos; // the line is in the record's text: the buffer need not keep it
    }
    m_marked = marked;
    if (tooLong) {
        // Cut at a character boundary so the error file holds whole characters.
        if (isUtf8(m_encoding))
            r.text.truncate(utf8Boundary(r.text));
        else if (!r.text.isEmpty() && Cp932::charStart(r.text, int(r.text.size() - 1)) == r.text.size() - 1 &&
                 Cp932::isLeadByteValue(uchar(r.text.back())))
            r.text.chop(1); // a lead byte whose trail byte was cut off
        r.problem = TImportRecord::TooLong;
        return;
    }
    if (refusal != TImportRecord::Fine) {
        // A refused line is not split, since finish would drop its fields; an end mark inside it
        // takes precedence as the reason.
        r.problem = marked ? TImportRecord::EndMark : refusal;
        return;
    }
    // Split at the separators outside quotes, each quote turning quoting on or off.
    bool quoted = false;
    qsizetype from = 0;
    const qsizetype n = r.text.size();
    // One step past the end acts as a closing separator, which ends the last field even when a
    // quote is still open. The line a"b,c" is thus one field, because its comma stands between
    // quotes.
    for (qsizetype i = 0; i <= n; ++i) {
        const char c = i < n ? r.text[i] : ',';
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c != ',' || (quoted && i < n))
            continue;
        if (r.fields.size() <= ImportMaxColumns) {
            const AnsiString raw = r.text.mid(from, i - from);
            // Only an enclosing pair is removed; quotes further inside stay. The size test keeps a
            // lone quote from counting as both ends.
            const bool enclosed = raw.size() > 1 && raw.startsWith('"') && raw.endsWith('"');
            r.fields.append(enclosed ? raw.mid(1, raw.size() - 2) : raw);
            if (m_keepRaw)
                r.rawFields.append(raw);
        }
        if (i < n)
            ++r.separators;
        from = i + 1;
    }
}

void TImportRecordReader::finish(TImportRecord& r)
{
    if (r.problem != TImportRecord::Fine) {
        r.fields.clear();
        r.rawFields.clear();
    }
    r.wideText.clear();
    // For CP932 files the wide lists stay empty, and PrepareImportLine tells the two cases apart
    // by that.
    if (!isUtf8(m_encoding))
        return;
    r.wideText = QString::fromUtf8(r.text);
    r.text = Cp932::fromUnicode(r.wideText);
    r.wideFields.reserve(r.fields.size());
    r.lostFields.reserve(r.fields.size());
    for (AnsiString& f : r.fields) {
        const QString wide = QString::fromUtf8(f);
        bool ok = true;
        f = Cp932::fromUnicode(wide, &ok);
        r.wideFields.append(wide);
        // Marks the fields that CP932 could not hold in full, index by index with wideFields.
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
    // A blank line still gives one empty column, and a refused one gives its whole text as a
    // single column; otherwise the fields keep their quotes.
    if (!reader.ReadRecord(record))
        return {AnsiString()};
    if (record.problem != TImportRecord::Fine)
        return {record.text};
    return record.rawFields;
}

qint64 CountImportLines(QIODevice& device, TImportEncoding encoding, bool skipFirst,
                        const std::function<void()>& step)
{
    TImportRecordReader reader(device, encoding);
    TImportRecord record;
    qint64 count = 0;
    // Counts with the same reader as the import, so blank lines are left out, refused records are
    // included and a quoted field with line breaks counts once.
    while (reader.ReadRecord(record)) {
        ++count;
        if (step)
            step();
    }
    return skipFirst ? qMax<qint64>(count - 1, 0) : count;
}

void PrepareImportLine(const TImportRecord& record, int columnCount, int matchColumn,
                       const TImportMapping& mapping, TImportLine& out)
{
    out.line = record.text;
    out.wideLine = record.wideText;
    out.fileLine = record.line;
    // The output object may be reused from line to line, so old results are cleared before the
    // early returns below.
    out.matchKey.clear();
    out.lostItems.clear();
    out.wideTexts.clear();
    for (AnsiString& text : out.itemTexts)
        text.clear();
    if (record.problem != TImportRecord::Fine) {
        out.errorCode = record.problem == TImportRecord::OpenQuote ? ImportOpenQuoteError
                        : record.problem == TImportRecord::EndMark ? ImportEndMarkError
                                                                   : ImportTooLongError;
        return;
    }
    const qint64 separators = record.separators;
    if (separators < columnCount - 1) {
        // A short line is filled up with commas: with 5 columns and 2 separators it gets 2 more.
        // The missing fields themselves read as empty through value().
        out.line.append(QByteArray(columnCount - 1 - int(separators), ','));
        if (!record.wideFields.isEmpty())
            out.wideLine.append(QString(columnCount - 1 - int(separators), QLatin1Char(',')));
    }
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
            // Parts are filled without gaps, so the first empty one ends the item.
            if (spec.kind == TImportPartSpec::Empty)
                break;
            if (spec.kind == TImportPartSpec::Constant) {
                const QString constant = mapping.CellText(item, part);
                // The CP932 and the wide text grow in step, part by part, in the order of the
                // mapping.
                text += ToAnsi(constant);
                if (wide)
                    out.wideTexts[std::size_t(item - 1)] += constant;
                continue;
            }
            text += record.fields.value(spec.column);
            if (wide) {
                out.wideTexts[std::size_t(item - 1)] += record.wideFields.value(spec.column);
                // A loss matters only for items that do not take Unicode, and each item is listed
                // once even if several of its parts lost characters.
                if (record.lostFields.value(spec.column) && !IsUnicodeImportItem(item) &&
                    !out.lostItems.contains(item))
                    out.lostItems.append(item);
            }
        }
        // A spreadsheet cell's line break (Alt+Enter) in a one-line field reads as a blank.
        if (!IsMultiLineImportItem(item) && (text.contains('\n') || text.contains('\r'))) {
            // The pair is replaced first so that CR LF becomes one blank and not two.
            text.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
            if (wide) {
                QString& w = out.wideTexts[std::size_t(item - 1)];
                w.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                    .replace(QLatin1Char('\r'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
        }
    }
}

void PrepareImportLine(const AnsiString& line, int columnCount, int matchColumn,
                       const TImportMapping& mapping, TImportLine& out)
{
    QByteArray bytes = line;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TImportRecordReader reader(device, TImportEncoding::Cp932);
    TImportRecord record;
    // A blank line yields no record, so an empty one takes its place and is still checked against
    // the column count.
    if (!reader.ReadRecord(record))
        record = TImportRecord{};
    record.line = 1;
    PrepareImportLine(record, columnCount, matchColumn, mapping, out);
}
