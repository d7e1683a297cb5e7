// Free routines on CP932 text, numbers and date-times, the field cipher and the scrambles.
#include "core/AppSub.h"

#include "core/AES.h"
#include "core/FontSub.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Helpers for CP932 byte text: trimming, cutting and splitting, prefecture prefixes, check digits
// of My Number values, the AES field cipher and the scrambles. Positions are byte offsets, so code
// that cuts or searches steps by Cp932::charLengthAt to keep a double-byte character whole. The
// address functions first turn a line into a list of classified characters and choose the cut on
// that list. An enciphered field is a length byte and AES blocks written as hex text, and
// deciphering uses that byte to check the result. Data kept between calls is limited to lists
// built once on first use.
const char16_t* const PrefectureKanjiTable[PrefectureCount] = {
    u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県",   u"福島県", u"茨城県",
    u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県", u"新潟県", u"富山県",
    u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県", u"静岡県",   u"愛知県", u"三重県",
    u"滋賀県", u"京都府", u"大阪府", u"兵庫県", u"奈良県", u"和歌山県", u"鳥取県", u"島根県",
    u"岡山県", u"広島県", u"山口県", u"徳島県", u"香川県", u"愛媛県",   u"高知県", u"福岡県",
    u"佐賀県", u"長崎県", u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県",
};

// Same order as the kanji table, so one index names the same prefecture in both. The readings are
// half-width and write small kana large, as in ﾄｳｷﾖｳﾄ; a reading spelt with small kana does not
// match.
const char16_t* const PrefectureKanaTable[PrefectureCount] = {
    u"ﾎﾂｶｲﾄﾞｳ", u"ｱｵﾓﾘｹﾝ",  u"ｲﾜﾃｹﾝ",   u"ﾐﾔｷﾞｹﾝ",  u"ｱｷﾀｹﾝ",   u"ﾔﾏｶﾞﾀｹﾝ", u"ﾌｸｼﾏｹﾝ",  u"ｲﾊﾞﾗｷｹﾝ",
    u"ﾄﾁｷﾞｹﾝ",  u"ｸﾞﾝﾏｹﾝ",  u"ｻｲﾀﾏｹﾝ",  u"ﾁﾊﾞｹﾝ",   u"ﾄｳｷﾖｳﾄ",  u"ｶﾅｶﾞﾜｹﾝ", u"ﾆｲｶﾞﾀｹﾝ", u"ﾄﾔﾏｹﾝ",
    u"ｲｼｶﾜｹﾝ",  u"ﾌｸｲｹﾝ",   u"ﾔﾏﾅｼｹﾝ",  u"ﾅｶﾞﾉｹﾝ",  u"ｷﾞﾌｹﾝ",   u"ｼｽﾞｵｶｹﾝ", u"ｱｲﾁｹﾝ",   u"ﾐｴｹﾝ",
    u"ｼｶﾞｹﾝ",   u"ｷﾖｳﾄﾌ",   u"ｵｵｻｶﾌ",   u"ﾋﾖｳｺﾞｹﾝ", u"ﾅﾗｹﾝ",    u"ﾜｶﾔﾏｹﾝ",  u"ﾄﾂﾄﾘｹﾝ",  u"ｼﾏﾈｹﾝ",
    u"ｵｶﾔﾏｹﾝ",  u"ﾋﾛｼﾏｹﾝ",  u"ﾔﾏｸﾞﾁｹﾝ", u"ﾄｸｼﾏｹﾝ",  u"ｶｶﾞﾜｹﾝ",  u"ｴﾋﾒｹﾝ",   u"ｺｳﾁｹﾝ",   u"ﾌｸｵｶｹﾝ",
    u"ｻｶﾞｹﾝ",   u"ﾅｶﾞｻｷｹﾝ", u"ｸﾏﾓﾄｹﾝ",  u"ｵｵｲﾀｹﾝ",  u"ﾐﾔｻﾞｷｹﾝ", u"ｶｺﾞｼﾏｹﾝ", u"ｵｷﾅﾜｹﾝ",
};

QStringList tableToList(const char16_t* const (&table)[PrefectureCount])
{
    QStringList list;
    for (const char16_t* name : table)
        list << QString::fromUtf16(name);
    return list;
}

QList<AnsiString> toAnsiList(const QStringList& list)
{
    QList<AnsiString> out;
    for (const QString& s : list)
        out << ToAnsi(s);
    return out;
}

// Tests only the start of the text, and the order of names does not matter because no prefecture
// name begins another. Without a match the prefix comes back empty and the rest is the whole text.
// The text must not be the same object as prefix, which is written before the rest is cut.
bool splitAtPrefix(const QList<AnsiString>& names, const AnsiString& text, AnsiString& prefix,
                   AnsiString& rest)
{
    // A table name is whole characters, so a match at the start also ends on a character boundary.
    for (const AnsiString& name : names) {
        if (text.startsWith(name)) {
            prefix = name;
            rest = text.mid(name.size());
            return true;
        }
    }
    prefix.clear();
    rest = text;
    return false;
}

bool matchesAt(const AnsiString& text, qsizetype pos, const AnsiString& pattern)
{
    // The length test comes first, so memcmp never reads past the end of the text.
    return pos + pattern.size() <= text.size() &&
           std::memcmp(text.constData() + pos, pattern.constData(), size_t(pattern.size())) == 0;
}

// First occurrence at or after `from` (a character boundary) that starts on a character boundary, so a
// delimiter never matches the trail byte of a double-byte character.
qsizetype findMbcs(const AnsiString& text, const AnsiString& pattern, qsizetype from)
{
    // An empty pattern would match at every position. Reported as not found, an empty delimiter
    // makes SplitText leave the whole text in its first part.
    if (pattern.isEmpty())
        return -1;
    for (qsizetype i = from; i + pattern.size() <= text.size(); i += Cp932::charLengthAt(text, int(i))) {
        if (matchesAt(text, i, pattern))
            return i;
    }
    return -1;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Value of the hexadecimal digits text[pos..pos+count), or -1 when one is not a digit.
int hexValue(const AnsiString& text, qsizetype pos, int count)
{
    // The caller must make sure that the digits lie inside the text; only their values are checked
    // here. The callers ask for at most four digits, so the value cannot overflow.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexDigitValue(text[pos + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

int screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the answer is 96, which makes ScaleByDpi a factor of 1.
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

} // namespace

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Tabs, line ends and other control characters go along with the space. The ideographic space
    // U+3000 lies above the limit and stays.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

AnsiString TrimAnsiText(const AnsiString& text)
{
    // Bytes up to the blank never occur inside a double-byte character.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && uchar(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && uchar(text[end - 1]) <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

const QStringList& PrefectureNames()
{
    static const QStringList names = tableToList(PrefectureKanjiTable);
    return names;
}

const QStringList& PrefectureKanaNames()
{
    static const QStringList names = tableToList(PrefectureKanaTable);
    return names;
}

AnsiString KeepNumberChars(const AnsiString& text, int flags)
{
    AnsiString out;
    for (int i = 0; i < text.size();) {
        const int n = Cp932::charLengthAt(text, i);
        // Only single-byte characters can pass, so full-width digits are dropped and not
        // converted: "12-３4" with KeepDigits alone gives "124".
        if (n == 1) {
            const char c = text[i];
            if (((flags & KeepDigits) && c >= '0' && c <= '9') || ((flags & KeepHyphens) && c == '-') ||
                ((flags & KeepPeriods) && c == '.'))
                out += c;
        }
        i += n;
    }
    return out;
}

AnsiString StripSpaces(const QString& text)
{
    QString out = text;
    // Spaces go from the whole text, not only from its ends. Removing them before the conversion
    // lets the ideographic space be matched as one character.
    out.remove(u' ');
    out.remove(QChar(0x3000));
    return ToAnsi(out);
}

AnsiString ReverseMbcsText(const AnsiString& text)
{
    AnsiString out(text.size(), Qt::Uninitialized);
    // The output is filled from its end while the input is read forwards, and the bytes inside a
    // character keep their order: "Aあ", bytes 41 82 A0, becomes 82 A0 41.
    qsizetype dst = text.size();
    for (int i = 0; i < text.size();) {
        const int n = Cp932::charLengthAt(text, i);
        dst -= n;
        std::memcpy(out.data() + dst, text.constData() + i, size_t(n));
        i += n;
    }
    return out;
}

qint64 RoundHalfAway(double x)
{
    // The cast cuts towards zero, so the half is added on the side of the sign: 2.5 gives 3 and
    // -2.5 gives -3.
    return x >= 0 ? qint64(x + 0.5) : qint64(x - 0.5);
}

int ScaleByDpi(int length, int direction, double screenDpi)
{
    // Direction 1 goes from 96 dpi to the screen, any other value back: at 144 dpi a length of 100
    // becomes 150, and 150 becomes 100 again.
    if (direction == 1)
        return int(length * screenDpi / 96.0 + 0.5);
    return int(length * 96.0 / screenDpi + 0.5);
}

int ScaleByDpi(int length, int direction)
{
    return ScaleByDpi(length, direction, screenDpi());
}

AnsiString TruncateMbcs(const AnsiString& text, int n)
{
    if (n >= text.size())
        return text;
    if (n <= 0)
        return {};
    // A lead byte in the last place would lose its trail byte, so it is left out and the result is
    // one byte shorter than n. "aあ" cut to 2 bytes gives "a".
    return Cp932::isLeadByteAt(text, n - 1) ? text.left(n - 1) : text.left(n);
}

QDateTime TruncateToSeconds(const QDateTime& value)
{
    if (!value.isValid())
        return value;
    QDateTime out = value;
    const QTime t = value.time();
    // Building the time from three parts sets the milliseconds to zero, while the date stays.
    out.setTime(QTime(t.hour(), t.minute(), t.second()));
    return out;
}

namespace {

// The kinds of character an address line is cut by, read from the CP932 bytes of one character.
enum class AddressChar { Other, Blank, Alnum };

// Half-width and full-width digits and letters share one kind, so a number mixing both widths
// counts as one run. A hyphen is Other, which makes "12-34" two runs that may be parted. For
// length 2 the byte after pos must exist.
AddressChar addressCharAt(const AnsiString& text, int pos, int length)
{
    const auto b0 = uchar(text[pos]);
    if (length == 1) {
        if (b0 == ' ')
            return AddressChar::Blank;
        const bool alnum = (b0 >= '0' && b0 <= '9') || (b0 >= 'A' && b0 <= 'Z') || (b0 >= 'a' && b0 <= 'z');
        return alnum ? AddressChar::Alnum : AddressChar::Other;
    }
    const auto b1 = uchar(text[pos + 1]);
    if (b0 == 0x81 && b1 == 0x40)
        return AddressChar::Blank; // the ideographic space
    // Full-width digits, capitals and small letters.
    const bool alnum = b0 == 0x82 && ((b1 >= 0x4F && b1 <= 0x58) || (b1 >= 0x60 && b1 <= 0x79) ||
                                      (b1 >= 0x81 && b1 <= 0x9A));
    return alnum ? AddressChar::Alnum : AddressChar::Other;
}

// Keeping the byte position of each character lets the cutters walk backwards. CP932 bytes alone
// do not allow that, since a trail byte can have the value of a letter or of a lead byte.
struct AddressCharAt
{
    int pos;
    int length;
    AddressChar kind;
};

std::vector<AddressCharAt> addressChars(const AnsiString& text)
{
    std::vector<AddressCharAt> chars;
    for (int pos = 0; pos < text.size();) {
        const int length = Cp932::charLengthAt(text, pos);
        chars.push_back({pos, length, addressCharAt(text, pos, length)});
        pos += length;
    }
    return chars;
}

// Works on characters because the last bytes can mislead: "メ@" is 83 81 40 and ends in the two
// bytes of the ideographic space.
AnsiString trimBlanksRight(const AnsiString& text)
{
    const std::vector<AddressCharAt> chars = addressChars(text);
    int end = int(text.size());
    for (auto c = chars.rbegin(); c != chars.rend() && c->kind == AddressChar::Blank; ++c)
        end = c->pos;
    return text.left(end);
}

AnsiString trimBlanksLeft(const AnsiString& text)
{
    // Moves past each leading blank, so a text of blanks only ends up empty.
    int start = 0;
    for (const AddressCharAt& c : addressChars(text)) {
        if (c.kind != AddressChar::Blank)
            break;
        start = c.pos + c.length;
    }
    return text.mid(start);
}

// Index of the first character of the run of digits and letters that ends with character i.
size_t alnumRunStart(const std::vector<AddressCharAt>& chars, size_t i)
{
    while (i > 0 && chars[i - 1].kind == AddressChar::Alnum)
        --i;
    return i;
}

} // namespace

// Parts a line into a head of at most n bytes and the rest. A blank is the preferred place, then
// the start of the number or word that crosses the limit, and last the limit itself, moved back to
// a whole character. Blanks at the start of the rest are dropped. "ABC DEF GHI" with n = 8 gives
// "ABC DEF" and "GHI".
std::pair<AnsiString, AnsiString> CutAddressLine(const AnsiString& text, int n)
{
    if (text.size() <= n)
        return {text, {}};
    const std::vector<AddressCharAt> chars = addressChars(text);
    const auto kindAt = [](const AnsiString& t, qsizetype at) {
        return addressCharAt(t, int(at), Cp932::charLengthAt(t, int(at)));
    };
    // A head that fills the field is read as running on into the rest: it must not end inside a number
    // that the rest goes on with.
    const auto joinsNumbers = [&](const AnsiString& head, const AnsiString& rest) {
        // AddressLineRunsOn is false for an empty rest, so the first character of the rest is read
        // only when there is one.
        return AddressLineRunsOn(head, n, rest) &&
               kindAt(head, Cp932::charStart(head, int(head.size()) - 1)) == AddressChar::Alnum &&
               kindAt(rest, 0) == AddressChar::Alnum;
    };
    // The characters that fit whole: chars[0 .. fit).
    size_t fit = 0;
    // The loop stops before the end of the list: the text is longer than n, so some character ends
    // past the limit. This is why chars[fit] can be read below without a test.
    while (fit < chars.size() && chars[fit].pos + chars[fit].length <= n)
        ++fit;
    // A blank that fits, or the one right after the characters that do: the last with text before it.
    for (size_t i = fit + 1; i-- > 0;) {
        if (chars[i].kind != AddressChar::Blank)
            continue;
        const AnsiString head = trimBlanksRight(text.left(chars[i].pos));
        const AnsiString rest = trimBlanksLeft(text.mid(chars[i].pos));
        // An empty head means only blanks stood before this place, and cutting there would produce
        // a blank line.
        if (!head.isEmpty() && !joinsNumbers(head, rest))
            return {head, rest};
    }
    int cut = chars[fit].pos;
    // The second case covers a blank that was refused above. "町12 34" with n = 4 would give a full
    // "町12" followed by "34", which reads as 1234, so the cut moves before the 12 and gives "町"
    // and "12 34".
    if (fit > 0 && chars[fit - 1].kind == AddressChar::Alnum &&
        (chars[fit].kind == AddressChar::Alnum || joinsNumbers(text.left(cut), trimBlanksLeft(text.mid(cut))))) {
        const size_t start = alnumRunStart(chars, fit - 1);
        // A run that begins the line cannot move whole, as nothing would stay before it. It is cut
        // at the limit instead: "1234567" with n = 5 gives "12345" and "67".
        if (start > 0)
            cut = chars[start].pos;
    }
    return {text.left(cut), trimBlanksLeft(text.mid(cut))};
}

bool AddressLineRunsOn(const AnsiString& line, int width, const AnsiString& next)
{
    if (next.isEmpty())
        return false;
    // One byte short also counts as full when the next line begins with a double-byte character,
    // which could not have fitted into the single byte left.
    return line.size() == width || (line.size() == width - 1 && Cp932::charLengthAt(next, 0) == 2);
}

// Joins a number that was broken where a stored line was full. If the first line ends in "町12"
// exactly at its width and the second is "34番", they become "町" and "1234番".
std::array<AnsiString, 3> AddressLinesForPrint(const AnsiString& adrs1, const AnsiString& adrs2,
                                               const AnsiString& adrs3)
{
    std::array<AnsiString, 3> lines{adrs1, adrs2, adrs3};
    for (size_t k = 0; k < 2; ++k) {
        // Judged on the line as stored: the run moved onto it does not make it full.
        const AnsiString stored = k == 0 ? adrs1 : adrs2;
        AnsiString& line = lines[k];
        AnsiString& next = lines[k + 1];
        if (!AddressLineRunsOn(stored, AddressLineWidths[k], k == 0 ? adrs2 : adrs3))
            continue;
        const std::vector<AddressCharAt> chars = addressChars(line);
        // The next line is not empty here, because AddressLineRunsOn has already ruled that out,
        // and its first character can be read.
        if (chars.empty() || chars.back().kind != AddressChar::Alnum ||
            addressCharAt(next, 0, Cp932::charLengthAt(next, 0)) != AddressChar::Alnum)
            continue;
        const size_t start = alnumRunStart(chars, chars.size() - 1);
        if (start == 0)
            continue; // a line of one run: nothing to keep it apart from
        // The run is copied to the next line before the current one is shortened; the other order
        // would lose it.
        next = line.mid(chars[start].pos) + next;
        line = trimBlanksRight(line.left(chars[start].pos));
    }
    return lines;
}

// The first element of parts brings the text in and takes the first piece out. Elements up to the
// last index are cleared, so unused ones come back empty, and elements beyond it keep their
// content. A negative last index changes nothing.
void SplitText(QList<AnsiString>& parts, int lastIndex, int mode, int fixedLength,
               const AnsiString& delimiter)
{
    if (lastIndex < 0)
        return;
    // The fixed-length split always writes two elements.
    const int highest = mode == SplitFixedLength ? qMax(lastIndex, 1) : lastIndex;
    if (parts.size() <= highest)
        parts.resize(highest + 1);
    // This copy must come before the clearing loop, which empties parts[0] as well.
    const AnsiString source = parts[0];
    for (int i = 0; i <= highest; ++i)
        parts[i].clear();

    if (mode == SplitFixedLength) {
        if (fixedLength >= source.size()) {
            parts[0] = source;
            return;
        }
        const int cut = qMax(fixedLength, 0);
        // Cutting "aあ" at 2 bytes would split the second character, so the parts become "a " and
        // "あ".
        if (cut > 0 && Cp932::isLeadByteAt(source, cut - 1)) {
            // Keep the column width: the half character becomes a blank and moves whole to the next part.
            parts[0] = source.left(cut - 1) + ' ';
            parts[1] = source.mid(cut - 1);
        } else {
            parts[0] = source.left(cut);
            parts[1] = source.mid(cut);
        }
        return;
    }
    // An unknown mode returns the text unsplit in the first part.
    if (mode != SplitDelimiter && mode != SplitCsvUnquoted && mode != SplitCsvQuoted) {
        parts[0] = source;
        return;
    }

    const bool quoteAware = mode != SplitDelimiter;
    int element = 0;
    qsizetype pos = 0;
    // Stopping at lastIndex leaves the remainder to the last element, delimiters included: "a,b,c"
    // with lastIndex 1 gives "a" and "b,c".
    while (element < lastIndex) {
        qsizetype end = findMbcs(source, delimiter, pos);
        if (end < 0)
            break;
        if (quoteAware) {
            // A field holding an odd number of quotes is still open: its delimiters belong to it.
            qsizetype quotes = std::count(source.begin() + pos, source.begin() + end, '"');
            // In "x,y",z the first comma has one quote before it and is skipped; the second has
            // two and ends the field. If a quote is never closed, the search runs out and the
            // remainder stays in one piece. Counting single bytes works because the quote is never
            // a trail byte in CP932.
            while (end >= 0 && quotes % 2 == 1) {
                const qsizetype next = findMbcs(source, delimiter, end + delimiter.size());
                if (next >= 0)
                    quotes += std::count(source.begin() + end, source.begin() + next, '"');
                end = next;
            }
            if (end < 0)
                break;
        }
        parts[element++] = source.mid(pos, end - pos);
        pos = end + delimiter.size();
    }
    parts[element] = source.mid(pos);

    if (mode == SplitCsvUnquoted) {
        for (int i = 0; i <= lastIndex; ++i) {
            AnsiString& p = parts[i];
            // The size test keeps a lone quote from counting as both opening and closing. Only the
            // outer pair goes; doubled quotes inside the field stay doubled.
            if (p.size() > 1 && p.startsWith('"') && p.endsWith('"'))
                p = p.mid(1, p.size() - 2);
        }
    }
}

int CountSubstring(const AnsiString& text, const AnsiString& pattern)
{
    if (pattern.isEmpty())
        return 0;
    int count = 0;
    // The search resumes one character after each hit, not after the whole pattern, so overlapping
    // hits count: "aa" occurs twice in "aaa".
    for (qsizetype i = findMbcs(text, pattern, 0); i >= 0;
         i = findMbcs(text, pattern, i + Cp932::charLengthAt(text, int(i))))
        ++count;
    return count;
}

bool SplitPrefecture(const AnsiString& address, AnsiString& prefecture, AnsiString& rest)
{
    // Converted to CP932 once, on the first call, because the prefixes are compared as bytes.
    static const QList<AnsiString> names = toAnsiList(PrefectureNames());
    return splitAtPrefix(names, address, prefecture, rest);
}

bool SplitPrefectureKana(const AnsiString& reading, AnsiString& prefecture, AnsiString& rest)
{
    static const QList<AnsiString> names = toAnsiList(PrefectureKanaNames());
    return splitAtPrefix(names, reading, prefecture, rest);
}

int CheckMyNumber(const AnsiString& text, int kind)
{
    const AnsiString digits = TrimAnsiText(text);
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return MyNumberNotDigits;
    }
    auto digit = [&](qsizetype i) { return digits[i] - '0'; };
    if (kind == MyNumberIndividual) {
        // An empty text passes the digit loop and is rejected here by its length.
        if (digits.size() != 12)
            return MyNumberBadLength;
        int sum = 0;
        // Position n counts leftwards from the digit before the check digit, with weights 2 to 7
        // and then 2 to 6. For 12345678901 the sum is 212.
        for (int n = 1; n <= 11; ++n)
            sum += digit(11 - n) * (n <= 6 ? n + 1 : n - 5);
        const int r = sum % 11;
        // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both stand for
        // 0. The sum 212 leaves 3, and the check digit is 8.
        const int check = r <= 1 ? 0 : 11 - r;
        return digit(11) == check ? MyNumberOk : MyNumberBadCheckDigit;
    }
    // Any other kind is handled as a 13-digit number whose check digit comes first.
    if (digits.size() != 13)
        return MyNumberBadLength;
    int sum = 0;
    // Weights 1 and 2 alternate from the right. For 123456789012 the sum is 74, which leaves 2 on
    // division by 9, so the leading check digit is 7. The result lies between 1 and 9, so a
    // leading 0 never passes.
    for (int n = 1; n <= 12; ++n)
        sum += digit(13 - n) * (n % 2 == 1 ? 1 : 2);
    return digit(0) == 9 - sum % 9 ? MyNumberOk : MyNumberBadCheckDigit;
}

AnsiString BytesToHex(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

QByteArray HexToBytes(const AnsiString& hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2 + 1);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        // A last digit without a partner becomes a byte of its own: "ABC" gives AB and 0C.
        const int count = i + 1 < hex.size() ? 2 : 1;
        const int value = hexValue(hex, i, count);
        if (value < 0)
            throw EConvertError("'" + hex.mid(i, count).toStdString() + "' is not a valid hexadecimal value");
        out += char(value);
    }
    return out;
}

AnsiString EncryptFieldText(const AnsiString& text, const AnsiString& key)
{
    // Blank text is stored as an empty field, and an empty field deciphers to empty text again.
    if (TrimAnsiText(text).isEmpty())
        return {};
    QByteArray plain = text;
    QBuffer source(&plain);
    source.open(QIODevice::ReadOnly);
    QByteArray cipher;
    QBuffer target(&cipher);
    target.open(QIODevice::WriteOnly);
    EncryptStreamECB(source, 0, AESKeyFromText(key), target);
    // The length byte stays outside the cipher. "abc" becomes one byte 03 and one 16-byte block,
    // 34 hex digits in all.
    return BytesToHex(char(text.size() & 0xFF) + cipher);
}

AnsiString DecryptFieldText(const AnsiString& cipherText, const AnsiString& key)
{
    // Blanks at either end that were enciphered with the text are lost here; DecryptFieldTextExact
    // keeps them.
    return TrimAnsiText(DecryptFieldTextExact(cipherText, key));
}

AnsiString DecryptFieldTextExact(const AnsiString& cipherText, const AnsiString& key)
{
    const AnsiString hex = TrimAnsiText(cipherText);
    if (hex.isEmpty())
        return {};
    QByteArray bytes;
    try {
        bytes = HexToBytes(hex);
    } catch (const EConvertError& e) {
        throw EFieldCipherError(e.what());
    }
    // At least one byte exists, because hex text that is not empty yields one even from a single
    // digit.
    const int lengthByte = uchar(bytes[0]);
    QByteArray body = bytes.mid(1);
    // Checked here so that the caller gets EFieldCipherError and not the EAESError of the stream
    // layer.
    if (body.size() % 16 != 0)
        throw EFieldCipherError("Field cipher text is not whole blocks");
    QBuffer source(&body);
    source.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer target(&plain);
    target.open(QIODevice::WriteOnly);
    DecryptStreamECB(source, 0, AESKeyFromText(key), target);

    // The length byte is the length mod 256 and the text fills the last block: that fixes the length.
    // Taking exactly that many bytes keeps blanks at either end from spoiling the check.
    const qsizetype blocks = plain.size() / 16;
    qsizetype length = 0;
    if (blocks > 0) {
        const qsizetype lowest = (blocks - 1) * 16 + 1;
        // The second modulo is needed because a C++ remainder can be negative. With 17 blocks and
        // a length byte of 4, lowest is 257, the remainder -253 becomes 3 and the length is 260.
        length = lowest + ((lengthByte - lowest) % 256 + 256) % 256;
    } else if (lengthByte != 0) {
        // A length of -1 fails the range test, which stands first so that the text is not read
        // past its end. One block with a length byte of 200 fails there too, as 200 exceeds 16.
        length = -1;
    }
    // Text never holds a NUL, so a length byte reaching into the padding does not decode either.
    const bool padded = length >= 0 && length <= plain.size() && !plain.left(length).contains('\0') &&
                        std::all_of(plain.cbegin() + length, plain.cend(), [](char c) { return c == 0; });
    if (!padded)
        throw EFieldCipherError("Field cipher text does not match its length");
    return plain.left(length);
}

AnsiString WideToHexText(const QString& text)
{
    // Each UTF-16 unit becomes five characters, so "A" gives "@0041" and a surrogate pair takes
    // two groups.
    AnsiString out;
    out.reserve(text.size() * 5);
    for (const QChar ch : text)
        out += '@' + QByteArray::number(ch.unicode(), 16).toUpper().rightJustified(4, '0');
    return out;
}

QString HexTextToWide(const AnsiString& text)
{
    if (text.isEmpty())
        return {};
    if (!text.startsWith('@'))
        return ToWide(text);
    // Characters left over after the last full group are ignored: "@0041@00" holds one group and
    // gives "A".
    const qsizetype groups = text.size() / 5;
    QString out;
    out.reserve(groups);
    for (qsizetype k = 0; k < groups; ++k) {
        const int unit = hexValue(text, 5 * k + 1, 4);
        if (unit < 0)
            throw EConvertError("'" + text.mid(5 * k + 1, 4).toStdString() +
                                "' is not a valid hexadecimal value");
        out += QChar(char16_t(unit));
    }
    return out;
}

QString NameFieldText(const AnsiString& stored)
{
    try {
        // A plain name may itself begin with the marker. "@home" has no valid digits, so the
        // conversion throws and the stored text is read as CP932.
        return HexTextToWide(stored);
    } catch (const EConvertError&) {
        return ToWide(stored);
    }
}

bool SameNameField(const AnsiString& a, const AnsiString& b)
{
    // Equal bytes need no decoding. The second test makes a plain "A" equal to its hex form
    // "@0041".
    return a == b || NameFieldText(a) == NameFieldText(b);
}

AnsiString ScrambleText(const AnsiString& text)
{
    AnsiString out = text;
    for (char& c : out) {
        const uchar b = uchar(c);
        // The two halves of the byte change places and all bits are inverted: 41 becomes 14 and
        // then EB. The inner cast drops the bits shifted above the byte.
        c = char(~uchar((b << 4) | (b >> 4)));
    }
    return out;
}

AnsiString UnscrambleText(const AnsiString& text)
{
    AnsiString out = text;
    for (char& c : out) {
        // The steps run in reverse order, inversion first: EB becomes 14 and then 41.
        const uchar b = uchar(~uchar(c));
        c = char(uchar((b << 4) | (b >> 4)));
    }
    return out;
}

std::optional<AnsiString> DescrambleStartupPassword(const AnsiString& stored)
{
    // Fewer than four characters hold no slot and mean an empty password, whereas nullopt reports
    // a malformed value.
    if (stored.size() <= 3)
        return AnsiString();
    constexpr int SlotCount = 16;
    const int slotsStored = int(stored.size() / 4);
    if (slotsStored > SlotCount)
        return std::nullopt;
    static const AnsiString Fillers[] = {"+", "-", "*", "/"};
    AnsiString password;
    for (int i = 0; i < slotsStored; ++i) {
        // Slots are interleaved: 0 to 7 start at 0, 8, 16 up to 56, and 8 to 15 start at 4, 12 up
        // to 60.
        const int start = (i % 8) * 8 + (i / 8) * 4;
        // With few slots stored, a start can lie past the end: 8 characters make 2 slots, and the
        // second would begin at 8.
        if (start + 4 > stored.size())
            return std::nullopt;
        // The two bytes of a slot are stored in reverse, so "A082" yields 82 A0, the character
        // "あ".
        const int first = hexValue(stored, start + 2, 2);
        const int second = hexValue(stored, start, 2);
        if (first < 0 || second < 0)
            return std::nullopt;
        AnsiString pair;
        pair += char(first);
        pair += char(second);
        // A slot may hold one byte and a NUL; the character ends at the NUL.
        pair.truncate(pair.indexOf('\0') < 0 ? pair.size() : pair.indexOf('\0'));
        if (Cp932::toUnicode(pair).contains(QChar::ReplacementCharacter))
            return std::nullopt;
        // The converted form is both compared with the fillers and added to the password; a slot
        // that holds a filler adds nothing.
        const AnsiString character = ToHalfWidth(pair);
        if (std::find(std::begin(Fillers), std::end(Fillers), character) == std::end(Fillers))
            password += character;
    }
    return password;
}
