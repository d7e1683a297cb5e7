// Text maps for characters beyond the BMP in PDF files written by Qt.
#include "platform/PdfTextMap.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <optional>

#include <unistd.h>

namespace {

// The bytes of a PDF, held in memory or read from its file through one window: a long print run's file is
// never held whole.
class Bytes
{
public:
    // The array is shared, not copied, and m_file stays null; that null is what the methods go by
    // to choose memory over file.
    explicit Bytes(const QByteArray& data) : m_data(data), m_size(data.size()) {}
    // The file is neither opened nor owned here and must outlive the object. Its size is taken
    // once: after an append, a new Bytes is needed to see the added part.
    explicit Bytes(QFile& file) : m_file(&file), m_size(file.size()) {}
    qsizetype size() const { return m_size; }
    char at(qsizetype pos) const
    {
        // There is no range check for a file, so callers compare pos with size() first.
        if (!m_file)
            return m_data.at(pos);
        if (pos < m_windowAt || pos >= m_windowAt + m_window.size())
            load(pos);
        return m_window.at(pos - m_windowAt);
    }
    QByteArray mid(qsizetype pos, qsizetype length) const
    {
        if (pos < 0 || pos >= m_size || length <= 0)
            return {};
        // A range that runs past the end is cut to what is there, so the result can be shorter
        // than asked.
        length = std::min(length, m_size - pos);
        if (!m_file)
            return m_data.mid(pos, length);
        if (pos >= m_windowAt && pos + length <= m_windowAt + m_window.size())
            return m_window.mid(pos - m_windowAt, length);
        // A short read moves the window, as the next reads are likely to follow it. A longer one
        // goes past the window, which then keeps its place.
        if (length <= WindowSize / 2) {
            load(pos);
            return m_window.left(length);
        }
        return read(pos, length);
    }
    // The first match at or after from; a file is searched no further than to (-1: its end).
    qsizetype indexOf(const QByteArray& needle, qsizetype from, qsizetype to = -1) const
    {
        if (!m_file)
            return m_data.indexOf(needle, from);
        // The bound limits where a window may begin, not where a match may lie: the window is
        // searched whole, and in memory the bound is ignored. A result beyond to is possible, and
        // the caller has to compare.
        const qsizetype end = to < 0 ? m_size : std::min(to + 1, m_size);
        for (qsizetype at = std::max<qsizetype>(from, 0); at < end;) {
            if (at < m_windowAt || at >= m_windowAt + m_window.size())
                load(at);
            const qsizetype found = m_window.indexOf(needle, at - m_windowAt);
            if (found >= 0)
                return m_windowAt + found;
            const qsizetype windowEnd = m_windowAt + m_window.size();
            if (windowEnd >= m_size)
                break;
            // The next window starts early enough to hold a match across this one's end.
            at = windowEnd - needle.size() + 1;
            // The new position still lies in the old window, so the check at the loop's head would
            // not load, and the same tail would be searched for ever. With a needle of 6 bytes and
            // a window ending at 65536, the next one starts at 65531.
            load(at);
        }
        return -1;
    }
    // The last match that starts at or before from (-1: anywhere).
    qsizetype lastIndexOf(const QByteArray& needle, qsizetype from = -1) const
    {
        if (!m_file)
            return m_data.lastIndexOf(needle, from);
        // A match needs room for the whole needle, so the last possible start is its length before
        // the end; a needle longer than the file gives a negative start and no match.
        qsizetype last = from < 0 ? m_size - needle.size() : std::min(from, m_size - needle.size());
        while (last >= 0) {
            const qsizetype begin = std::max<qsizetype>(0, last - WindowSize + 1);
            // The block covers the starts from begin to last; the needle's length on top lets a
            // match that starts exactly at last be seen whole. The next block ends at begin - 1,
            // so no start is skipped or tried twice.
            const qsizetype found = mid(begin, last - begin + needle.size()).lastIndexOf(needle);
            if (found >= 0)
                return begin + found;
            last = begin - 1;
        }
        return -1;
    }

private:
    static constexpr qsizetype WindowSize = 64 * 1024;
    QByteArray read(qsizetype pos, qsizetype length) const
    {
        QByteArray bytes(length, Qt::Uninitialized);
        const qint64 got = m_file->seek(pos) ? m_file->read(bytes.data(), length) : -1;
        bytes.resize(std::max<qint64>(got, 0));
        return bytes;
    }
    void load(qsizetype pos) const
    {
        m_window = read(pos, std::min(WindowSize, m_size - pos));
        m_windowAt = pos;
        // A file that shrank under the reader reads as spaces, which no parse takes for a token.
        if (m_window.size() < std::min(WindowSize, m_size - pos))
            m_window.resize(std::min(WindowSize, m_size - pos), ' ');
    }

    QByteArray m_data;
    QFile* m_file = nullptr;
    qsizetype m_size;
    // Mutable because reading moves the window even in const methods; two threads therefore cannot
    // read through one object at the same time.
    mutable QByteArray m_window;
    mutable qsizetype m_windowAt = 0;
};

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A template so that the same parsing serves a whole PDF (Bytes) and a piece already cut out of it
// (QByteArray).
template <class Source> void skipWhite(const Source& s, qsizetype& pos)
{
    while (pos < s.size() && isWhite(s.at(pos)))
        ++pos;
}

// Reads unsigned digits after any white space and leaves pos behind them. pos may have moved even
// when no number is returned.
template <class Source> std::optional<qint64> readNumber(const Source& s, qsizetype& pos)
{
    skipWhite(s, pos);
    const qsizetype begin = pos;
    while (pos < s.size() && s.at(pos) >= '0' && s.at(pos) <= '9' && pos - begin < 12)
        ++pos;
    // A run of 13 digits or more is refused, not split in two; 12 digits fit a qint64 with room to
    // spare for the sums made later.
    if (pos == begin || (pos < s.size() && s.at(pos) >= '0' && s.at(pos) <= '9'))
        return std::nullopt;
    return s.mid(begin, pos - begin).toLongLong();
}

// Object offsets by object number (-1: none). Numbers run densely from 0 in the files the writer makes, so
// a vector holds them in 8 bytes each; a number beyond what the file's size allows is not taken.
struct Xref
{
    std::vector<qint64> offsets;
    // Where the newest section begins; an update names it as its /Prev.
    qint64 start = 0;
    QByteArray trailer; // the trailer dictionary's contents, without << >>
};

// Every object takes more than 16 bytes of its file.
qint64 maxObjects(const Bytes& pdf)
{
    // Keeps a section header with a huge count from allocating a huge vector: a file of 1,048,576
    // bytes gets at most 65,537 slots, and no file more than ten million.
    return std::min<qint64>(10'000'000, pdf.size() / 16 + 1);
}

// One cross-reference section at start into xref (entries already there are newer); the trailer's /Prev
// offset, 0 when there is none.
std::optional<qint64> readSection(const Bytes& pdf, qint64 start, Xref& xref, bool newest)
{
    if (start < 0 || start >= pdf.size())
        return std::nullopt;
    qsizetype pos = qsizetype(start);
    // The keyword must stand exactly at start. A file whose cross-reference is kept in a stream
    // object fails here, and its font maps are then not read at all.
    if (pdf.mid(pos, 4) != "xref")
        return std::nullopt;
    pos += 4;
    for (;;) {
        skipWhite(pdf, pos);
        if (pdf.mid(pos, 7) == "trailer")
            break;
        const auto first = readNumber(pdf, pos);
        const auto count = readNumber(pdf, pos);
        if (!first || !count || *count > 10'000'000)
            return std::nullopt;
        // Entries from end on are still parsed below, to bring pos to the next subsection, but are
        // not stored.
        const qint64 end = std::min(*first + *count, maxObjects(pdf));
        if (end > qint64(xref.offsets.size()))
            xref.offsets.resize(size_t(end), -1);
        for (qint64 i = 0; i < *count; ++i) {
            const auto offset = readNumber(pdf, pos);
            const auto generation = readNumber(pdf, pos);
            skipWhite(pdf, pos);
            if (!offset || !generation || pos >= pdf.size())
                return std::nullopt;
            const char kind = pdf.at(pos++);
            if (kind != 'f' && kind != 'n')
                return std::nullopt;
            const qint64 number = *first + i;
            // readXref walks from the newest section back, so a slot already filled keeps its
            // offset. This is how a map rewritten by textUpdate is found in place of the first one
            // when the file is read again.
            if (kind == 'n' && *offset < pdf.size() && number < end && xref.offsets[size_t(number)] < 0)
                xref.offsets[size_t(number)] = *offset;
        }
    }
    const qsizetype open = pdf.indexOf("<<", pos);
    const qsizetype startxref = pdf.indexOf("startxref", pos);
    // Searching back from startxref takes the outermost ">>", so a dictionary nested in the
    // trailer does not end it early.
    const qsizetype close = startxref < 0 ? -1 : pdf.lastIndexOf(">>", startxref);
    if (open < 0 || close < open + 2)
        return std::nullopt;
    const QByteArray trailer = pdf.mid(open + 2, close - open - 2);
    if (newest)
        xref.trailer = trailer;
    const qsizetype prev = trailer.indexOf("/Prev");
    if (prev < 0)
        return 0;
    qsizetype at = prev + 5;
    return readNumber(trailer, at);
}

std::optional<Xref> readXref(const Bytes& pdf)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    qsizetype pos = startxref + 9;
    const auto start = readNumber(pdf, pos);
    if (!start)
        return std::nullopt;
    Xref xref;
    xref.start = *start;
    qint64 section = *start;
    QList<qint64> seen;
    // The first section is read whatever its offset; after that a /Prev of 0, or none, ends the
    // walk.
    while (section > 0 || seen.isEmpty()) {
        // A /Prev that leads back to a section already read would never end; a chain that needs a
        // 66th section is given up too.
        if (seen.contains(section) || seen.size() > 64)
            return std::nullopt;
        seen << section;
        const auto prev = readSection(pdf, section, xref, seen.size() == 1);
        if (!prev)
            return std::nullopt;
        section = *prev;
    }
    // The update's trailer names the section before it anew.
    const qsizetype prev = xref.trailer.indexOf("/Prev");
    if (prev >= 0) {
        // readNumber moves end past the digits, so "/Prev 4711" goes as a whole, key and value.
        qsizetype end = prev + 5;
        (void)readNumber(xref.trailer, end);
        xref.trailer.remove(prev, end - prev);
    }
    return xref;
}

struct PdfObject
{
    // The raw text between "obj" and the stream or "endobj". For an object that is a bare number,
    // such as an indirect /Length, it holds that number.
    QByteArray dict;
    QByteArray stream;
    bool hasStream = false;
};

QRegularExpressionMatch match(const QByteArray& dict, const QString& pattern)
{
    // A long run's file has hundreds of thousands of objects, all asked the same few questions.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern, QRegularExpression(pattern));
    // Latin-1 turns each byte into one character, so binary bytes in a dictionary cannot upset the
    // decoding.
    return it->match(QString::fromLatin1(dict));
}

std::optional<qint64> reference(const QByteArray& dict, const QString& key)
{
    // Finds "12 0 R" as well as "[12 0 R]", and of an array just the first reference. The key goes
    // into the pattern unescaped, so it must hold no special characters. Nine digits at most keep
    // the number within an int.
    const QRegularExpressionMatch m =
        match(dict, key + QStringLiteral("\\s*\\[?\\s*(\\d{1,9})\\s+\\d+\\s+R"));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

std::optional<PdfObject> readObject(const Bytes& pdf, const Xref& xref, qint64 number, int depth = 0)
{
    const qsizetype offset =
        number >= 0 && size_t(number) < xref.offsets.size() ? qsizetype(xref.offsets[size_t(number)]) : -1;
    // The depth bound ends a chain of /Length references that lead from stream to stream, or back
    // to the same one.
    if (offset < 0 || depth > 2)
        return std::nullopt;
    qsizetype pos = offset;
    const auto n = readNumber(pdf, pos);
    const auto g = readNumber(pdf, pos);
    skipWhite(pdf, pos);
    // The offset has to lead to the header of this very object; a table that points elsewhere
    // yields nothing rather than another object's contents.
    if (!n || !g || *n != number || pdf.mid(pos, 3) != "obj")
        return std::nullopt;
    pos += 3;
    // This end just tells whether a stream begins within the object. The data's own end comes from
    // /Length, so stream bytes that happen to spell "endobj" do not cut it short.
    const qsizetype end = pdf.indexOf("endobj", pos);
    const qsizetype streamAt = end < 0 ? -1 : pdf.indexOf("stream", pos, end);
    if (end < 0)
        return std::nullopt;
    PdfObject object;
    // The search can run on into a later object, whose "stream" must not be taken for this one's.
    if (streamAt < 0 || streamAt > end) {
        object.dict = pdf.mid(pos, end - pos);
        return object;
    }
    object.dict = pdf.mid(pos, streamAt - pos);
    object.hasStream = true;
    qsizetype data = streamAt + 6;
    // The line end after the keyword, CR LF or LF, is not part of the data.
    if (data < pdf.size() && pdf.at(data) == '\r')
        ++data;
    if (data < pdf.size() && pdf.at(data) == '\n')
        ++data;
    qint64 length = -1;
    // The reference has to be tried first: the pattern for a direct length also matches "/Length
    // 12 0 R" and would take object number 12 for a length of 12 bytes.
    if (const auto ref = reference(object.dict, QStringLiteral("/Length"))) {
        const auto lengthObject = readObject(pdf, xref, *ref, depth + 1);
        if (!lengthObject)
            return std::nullopt;
        qsizetype at = 0;
        length = readNumber(lengthObject->dict, at).value_or(-1);
    } else {
        const QRegularExpressionMatch m = match(object.dict, QStringLiteral("/Length\\s+(\\d{1,12})"));
        if (m.hasMatch())
            length = m.captured(1).toLongLong();
    }
    // mid() would quietly shorten such a stream, so a length that reaches beyond the file is
    // refused before it.
    if (length < 0 || length > pdf.size() - data)
        return std::nullopt;
    object.stream = pdf.mid(data, qsizetype(length));
    return object;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The tokens of a text map: hex strings as their bytes (marked by a leading '<'), brackets and words.
QList<QByteArray> tokens(const QByteArray& s)
{
    QList<QByteArray> out;
    qsizetype pos = 0;
    while (pos < s.size()) {
        const char c = s[pos];
        if (isWhite(c)) {
            ++pos;
        } else if (c == '<' && (pos + 1 >= s.size() || s[pos + 1] != '<')) {
            const qsizetype close = s.indexOf('>', pos);
            // A string left open ends the list; the tokens before it are kept.
            if (close < 0)
                break;
            QByteArray bytes("<");
            int high = -1;
            for (qsizetype i = pos + 1; i < close; ++i) {
                const int v = hexDigitValue(s[i]);
                if (v < 0)
                    continue;
                if (high < 0) {
                    high = v;
                } else {
                    // Two digits make a byte: "<0041>" becomes '<', 0x00, 0x41. The mark in front
                    // is why code() and utf16() start at index 1.
                    bytes += char(high * 16 + v);
                    high = -1;
                }
            }
            out << bytes;
            pos = close + 1;
        } else if (c == '[' || c == ']') {
            out << QByteArray(1, c);
            ++pos;
        } else {
            const qsizetype begin = pos;
            while (pos < s.size() && !isWhite(s[pos]) && s[pos] != '<' && s[pos] != '[' && s[pos] != ']')
                ++pos;
            // The first '<' of "<<" stops the loop above before it has moved; without this step
            // pos would stand still for ever.
            if (pos == begin)
                ++pos;
            out << s.mid(begin, pos - begin);
        }
    }
    return out;
}

bool isHex(const QByteArray& token)
{
    return token.startsWith('<');
}

// Big-endian, from the first four bytes at most: "<0102>" gives 258.
quint32 code(const QByteArray& hex)
{
    quint32 value = 0;
    for (qsizetype i = 1; i < hex.size() && i <= 4; ++i)
        value = value << 8 | quint8(hex[i]);
    return value;
}

QString utf16(const QByteArray& hex)
{
    QString text;
    // Two bytes make one UTF-16 unit, so a character beyond the BMP takes four: D835 DC00 becomes
    // the surrogate pair of U+1D400.
    for (qsizetype i = 1; i + 1 < hex.size(); i += 2)
        text += QChar(char16_t(quint8(hex[i]) << 8 | quint8(hex[i + 1])));
    return text;
}

// Null when the map is malformed: a font whose map cannot be read is not completed.
std::optional<QHash<quint32, QString>> readTextMap(const QByteArray& cmap)
{
    QHash<quint32, QString> map;
    const QList<QByteArray> t = tokens(cmap);
    // Pairs of hex strings also occur outside the two kinds of mapping section, as in a code space
    // range; with the mode at None they are passed over.
    enum { None, Range, Char } mode = None;
    for (qsizetype i = 0; i < t.size();) {
        if (t[i] == "beginbfrange") {
            mode = Range;
            ++i;
        } else if (t[i] == "beginbfchar") {
            mode = Char;
            ++i;
        } else if (t[i] == "endbfrange" || t[i] == "endbfchar") {
            mode = None;
            ++i;
        } else if (mode == Char && i + 1 < t.size() && isHex(t[i]) && isHex(t[i + 1])) {
            // A code mapped twice keeps the later text. textUpdate relies on this: its entries
            // follow the writer's and replace the U+0000 given there.
            map.insert(code(t[i]), utf16(t[i + 1]));
            i += 2;
        } else if (mode == Range && i + 2 < t.size() && isHex(t[i]) && isHex(t[i + 1])) {
            const quint32 low = code(t[i]);
            const quint32 high = code(t[i + 1]);
            // Bounds the work one range can cause to 65,536 codes.
            if (high < low || high - low > 0xFFFF)
                return std::nullopt;
            if (isHex(t[i + 2])) {
                const QString first = utf16(t[i + 2]);
                for (quint32 c = low; c <= high && !first.isEmpty(); ++c) {
                    QString text = first;
                    // Along a range just the last UTF-16 unit counts up: 5 to 7 with the text "A"
                    // gives 5 A, 6 B and 7 C. For a surrogate pair that is the low half.
                    text.back() = QChar(char16_t(first.back().unicode() + (c - low)));
                    map.insert(c, text);
                }
                i += 3;
            } else if (t[i + 2] == "[") {
                i += 3;
                // The array form names a text for each code from low on. An element that is no hex
                // string still uses up its code, and elements past high are dropped.
                for (quint32 c = low; i < t.size() && t[i] != "]"; ++i, ++c)
                    if (isHex(t[i]) && c <= high)
                        map.insert(c, utf16(t[i]));
                ++i;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return map;
}

QByteArray hex4(quint32 value)
{
    // Pads to the four digits of a two-byte code: 31 becomes "001F".
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

QByteArray utf16Hex(const QString& text)
{
    QByteArray out;
    // Goes by UTF-16 units, the inverse of utf16(): U+1D400 is written "D835DC00".
    for (const QChar c : text)
        out += hex4(c.unicode());
    return out;
}

struct FontEntry
{
    TPdfFontMap map;
    // The map's stream as it stands in the file; textUpdate inserts its entries into this text and
    // leaves the rest alone.
    QByteArray cmap;
};

std::vector<FontEntry> readFonts(const Bytes& pdf, const Xref& xref)
{
    std::vector<FontEntry> fonts;
    for (qint64 number = 0; number < qint64(xref.offsets.size()); ++number) {
        if (xref.offsets[size_t(number)] < 0)
            continue;
        const auto object = readObject(pdf, xref, number);
        // The plain search comes first because it is much cheaper than the pattern, and this test
        // runs for each object in the file.
        if (!object || object->hasStream || !object->dict.contains("/Type0") ||
            !match(object->dict, QStringLiteral("/Subtype\\s*/Type0")).hasMatch())
            continue;
        FontEntry entry;
        entry.map.baseFont =
            match(object->dict, QStringLiteral("/BaseFont\\s*/([^\\s/\\[\\]<>()]+)")).captured(1).toLatin1();
        const auto toUnicode = reference(object->dict, QStringLiteral("/ToUnicode"));
        const auto descendant = reference(object->dict, QStringLiteral("/DescendantFonts"));
        if (!toUnicode || !descendant)
            continue;
        const auto cmap = readObject(pdf, xref, *toUnicode);
        // Streams are not decompressed here, so a font whose map carries a filter is left out.
        if (!cmap || !cmap->hasStream || cmap->dict.contains("/Filter"))
            continue;
        entry.map.toUnicodeObject = int(*toUnicode);
        entry.cmap = cmap->stream;
        const auto mapped = readTextMap(cmap->stream);
        if (!mapped)
            continue;
        entry.map.mapped = *mapped;
        // The subset's glyph count: one bit per glyph in its CID set.
        const auto cidFont = readObject(pdf, xref, *descendant);
        // The way leads from the descendant font to its descriptor and on to the CID set. Where a
        // link is missing, glyphCount is not set and the font is still listed.
        const auto descriptor =
            cidFont ? reference(cidFont->dict, QStringLiteral("/FontDescriptor")) : std::nullopt;
        const auto descriptorObject = descriptor ? readObject(pdf, xref, *descriptor) : std::nullopt;
        const auto cidSet =
            descriptorObject ? reference(descriptorObject->dict, QStringLiteral("/CIDSet")) : std::nullopt;
        const auto cidSetObject = cidSet ? readObject(pdf, xref, *cidSet) : std::nullopt;
        if (cidSetObject && cidSetObject->hasStream && !cidSetObject->dict.contains("/Filter")) {
            int count = 0;
            // The bytes FF C0, for example, have ten bits set and so count ten glyphs.
            for (const char byte : cidSetObject->stream)
                count += std::popcount(quint8(byte));
            entry.map.glyphCount = count;
        }
        fonts.push_back(std::move(entry));
    }
    return fonts;
}

quint16 be16(const QByteArray& data, qsizetype at)
{
    // No range check: the caller sees to it that at + 1 lies within data.
    return quint16(quint8(data[at]) << 8 | quint8(data[at + 1]));
}

// Whether the glyph order of the face agrees with every glyph the writer's map names.
bool agrees(const TGlyphUse::Face& face, const TPdfFontMap& map)
{
    // A glyph's position in face.glyphs is compared with its number in the subset, which makes
    // sense just when both have the same count.
    if (map.glyphCount != face.glyphs.size())
        return false;
    for (auto it = map.mapped.cbegin(); it != map.mapped.cend(); ++it) {
        // Glyph 0 and a U+0000 text say nothing about which face it is.
        if (it.key() == 0 || it.value() == QString(QChar(0)))
            continue;
        if (it.key() >= quint32(face.glyphs.size()))
            return false;
        const QList<quint32> glyphs = face.font.glyphIndexesForString(it.value());
        // The text must lead to exactly one glyph, the one noted at this position; a glyph mapped
        // to a text of several glyphs rules the face out.
        if (glyphs.size() != 1 || glyphs[0] != face.glyphs[it.key()])
            return false;
    }
    // A map with nothing but gaps agrees with any face of the right count, which is why textUpdate
    // also compares the name and wants a single candidate.
    return true;
}

} // namespace

void TGlyphUse::Note(const QRawFont& font, quint32 glyph, const QString& text)
{
    // Glyphs come one by one, run after run in a few faces: the last one's face is found again without its
    // key.
    if (!m_last || !(font == m_lastFont)) {
        // The size is not part of the key, so one face used at 10 and at 12 pixels shares one
        // glyph list.
        const QString key = font.familyName() + u'/' + font.styleName() + u'/' +
                            QString::number(font.weight()) + u'/' + QString::number(int(font.style()));
        auto it = m_byKey.find(key);
        if (it == m_byKey.end()) {
            m_faces.push_back({font});
            it = m_byKey.insert(key, m_faces.size() - 1);
        }
        m_lastFont = font;
        // An index rather than a pointer, so it still holds when m_faces grows.
        m_last = *it;
    }
    Face& face = m_faces[*m_last];
    // The first use decides: a glyph keeps its place and its first text, and later texts for it
    // are ignored.
    if (face.order.contains(glyph))
        return;
    // The size before the append is the new glyph's index, so this has to come before the append.
    // With 3 glyphs there, the new one gets 3. texts grows in step, so one index serves both
    // lists.
    face.order.insert(glyph, face.glyphs.size());
    face.glyphs << glyph;
    face.texts << text;
}

QString PostScriptName(const QRawFont& font)
{
    const QByteArray name = font.fontTable("name");
    if (name.size() < 6)
        return {};
    const int count = be16(name, 2);
    const qsizetype storage = be16(name, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        // Each record takes 12 bytes after a header of 6; a table cut short ends the search.
        if (record + 12 > name.size())
            break;
        const int platform = be16(name, record);
        const int nameId = be16(name, record + 6);
        const qsizetype length = be16(name, record + 8);
        const qsizetype offset = storage + be16(name, record + 10);
        // Name 6 is the PostScript name. A record whose string reaches beyond the table is passed
        // over, and a later one may still serve.
        if (nameId != 6 || offset + length > name.size())
            continue;
        const QByteArray bytes = name.mid(offset, length);
        // Platform 1 stores one byte for a character, platforms 3 and 0 store big-endian UTF-16.
        if (platform == 1)
            return QString::fromLatin1(bytes);
        if (platform == 3 || platform == 0) {
            QString text;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                text += QChar(be16(bytes, k));
            return text;
        }
    }
    return {};
}

std::vector<TPdfFontMap> ReadPdfFontMaps(const QByteArray& pdf)
{
    std::vector<TPdfFontMap> maps;
    const Bytes bytes(pdf);
    const auto xref = readXref(bytes);
    if (!xref)
        return maps;
    for (FontEntry& entry : readFonts(bytes, *xref))
        maps.push_back(std::move(entry.map));
    return maps;
}

namespace {

// The writer may leave a glyph out of its map or give it U+0000; both count as no text.
bool isGap(const QString& text)
{
    return text.isEmpty() || text == QString(QChar(0));
}

// The update that completes the maps of the PDF (empty when none), with the number of glyphs it gives a text.
QByteArray textUpdate(const Bytes& pdf, const TGlyphUse& use, int& added)
{
    added = 0;
    const auto xref = readXref(pdf);
    if (!xref)
        return {};
    QByteArray update;
    QByteArray sections;
    QList<int> written;
    for (const FontEntry& entry : readFonts(pdf, *xref)) {
        const TPdfFontMap& map = entry.map;
        // Fonts that share one map get it once.
        if (map.glyphCount <= 1 || written.contains(map.toUnicodeObject))
            continue;
        QList<quint32> gaps;
        // Starts at 1 because glyph 0 stands for a missing character and has no text to give.
        for (quint32 g = 1; g < quint32(map.glyphCount); ++g)
            if (isGap(map.mapped.value(g)))
                gaps << g;
        if (gaps.isEmpty())
            continue;
        // The face whose glyph order the subset keeps: the same name, the same glyphs in the same order.
        const TGlyphUse::Face* face = nullptr;
        int candidates = 0;
        for (const TGlyphUse::Face& f : use.Faces()) {
            // The name in the PDF has underscores where the font's own has spaces. The glyph
            // comparison comes first and mostly settles it by the count, before the name table is
            // read.
            if (agrees(f, map) && PostScriptName(f.font).replace(u' ', u'_').toLatin1() == map.baseFont) {
                face = &f;
                ++candidates;
            }
        }
        // With two faces that fit, nothing tells which one was printed, and a wrong text would be
        // worse than none.
        if (candidates != 1)
            continue;
        QList<QByteArray> entries;
        QList<quint32> given;
        for (const quint32 g : gaps) {
            // The index is in range: agrees() has made sure that the face has as many glyphs as
            // the subset.
            const QString& text = face->texts[qsizetype(g)];
            if (!isGap(text)) {
                // Glyph 5 with U+1D400 becomes "<0005> <D835DC00>".
                entries << '<' + hex4(g) + "> <" + utf16Hex(text) + ">\n";
                given << g;
            }
        }
        if (entries.isEmpty())
            continue;
        QByteArray chars;
        // A mapping section may hold 100 entries at most, so 250 of them go out as 100, 100 and
        // 50.
        for (qsizetype i = 0; i < entries.size(); i += 100) {
            const QList<QByteArray> part = entries.mid(i, 100);
            chars += QByteArray::number(part.size()) + " beginbfchar\n" + part.join() + "endbfchar\n";
        }
        QByteArray cmap = entry.cmap;
        const qsizetype end = cmap.lastIndexOf("endcmap");
        if (end < 0)
            continue;
        cmap.insert(end, chars);
        // A damaged map (an open bracket, a string left open) can swallow what is inserted: such a map is
        // left as it is rather than completed anew on every run.
        const auto reread = readTextMap(cmap);
        if (!reread || std::any_of(given.cbegin(), given.cend(),
                                   [&](quint32 g) { return reread->value(g) != face->texts[qsizetype(g)]; }))
            continue;
        written << map.toUnicodeObject;
        // Must be taken before the object is appended. The 1 skips the line feed in front: after a
        // PDF of 5000 bytes the first object starts at 5001.
        const qsizetype at = pdf.size() + update.size() + 1;
        // The object keeps its number, so the fonts' /ToUnicode references lead to the new version
        // without being touched.
        update += '\n' + QByteArray::number(map.toUnicodeObject) + " 0 obj\n<< /Length " +
                  QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream\nendobj\n";
        // A subsection for this one object; its entry has to be exactly 20 bytes long, hence the
        // padded offset and the space before the line feed.
        sections += QByteArray::number(map.toUnicodeObject) + " 1\n" +
                    QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
        added += int(entries.size());
    }
    if (update.isEmpty())
        return {};
    const qsizetype xrefAt = pdf.size() + update.size();
    // No object number is new, so the /Size in the copied trailer still holds. /Prev links to the
    // former newest section, where all other objects are found.
    update += "xref\n" + sections + "trailer\n<<" + xref->trailer + "/Prev " +
              QByteArray::number(xref->start) + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
              "\n%%EOF\n";
    return update;
}

} // namespace

int AddTextBeyondBmp(QByteArray& pdf, const TGlyphUse& use)
{
    if (use.IsEmpty())
        return 0;
    int added = 0;
    const QByteArray update = textUpdate(Bytes(pdf), use, added);
    if (update.isEmpty())
        return 0;
    // The completed file must read back as complete; one that would take yet another update is left alone.
    int again = 0;
    if (!textUpdate(Bytes(pdf + update), use, again).isEmpty())
        return 0;
    // pdf changes here and nowhere earlier, so a return of 0 means it is as it was.
    pdf += update;
    return added;
}

int AddTextBeyondBmpToFile(const QString& path, const TGlyphUse& use)
{
    if (use.IsEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    int added = 0;
    const QByteArray update = textUpdate(Bytes(file), use, added);
    if (update.isEmpty())
        return 0;
    // Taken before the write: this is the length the file is cut back to if the update fails.
    const qint64 size = file.size();
    int again = 0;
    // Reading has moved the file position, hence the seek. flush() has to come before fsync(),
    // which sees just what has left Qt's buffer.
    const bool appended =
        file.seek(size) && file.write(update) == update.size() && file.flush() && ::fsync(file.handle()) == 0;
    // A new Bytes takes the file's size anew and so reads the update as well.
    if (appended && textUpdate(Bytes(file), use, again).isEmpty())
        return added;
    // An update cut short or one that would take another is taken back: the file stays as written.
    file.resize(size);
    ::fsync(file.handle());
    return 0;
}
