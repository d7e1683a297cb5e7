// Address numbers: where the number starts, and the folding of its characters.
#include "AddressNumber.h"

#include <algorithm>

namespace Barcode {

namespace {

int kanjiDigit(char32_t c)
{
    static const std::u32string digits = U"〇一二三四五六七八九";
    const size_t i = digits.find(c);
    return i == std::u32string::npos ? -1 : int(i);
}

// 十, 百 and 千 as the value they multiply by, 0 for any other character; 万 is a place of its own.
int kanjiUnit(char32_t c)
{
    return c == U'十' ? 10 : c == U'百' ? 100 : c == U'千' ? 1000 : 0;
}

bool isKanjiNumeral(char32_t c)
{
    return kanjiDigit(c) >= 0 || kanjiUnit(c) > 0 || c == U'万';
}

bool isDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
}

// The length of the block suffix at text[i], 0 when none starts there.
size_t suffixAt(const std::u32string& text, size_t i)
{
    static const std::u32string suffixes[] = {U"丁目", U"番地", U"地割", U"丁", U"番",
                                              U"号",   U"線",   U"の",   U"ノ"};
    for (const std::u32string& s : suffixes)
        if (text.compare(i, s.size(), s) == 0)
            return s.size();
    return 0;
}

// Kanji and kana: the letters a place name goes on with.
bool isWordLetter(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == U'々' || c == U'〆' || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0xFF66 && c <= 0xFF9D);
}

// Whether kanji numerals ending at i are a number rather than the start of a name (三本木, 千代田, 九十九谷):
// a block suffix, a floor (三階, not 二階堂), or anything but a letter of a word follows them.
bool numeralsEndNumber(const std::u32string& text, size_t i)
{
    if (i == text.size() || suffixAt(text, i) > 0)
        return true;
    if (text[i] == U'階')
        return i + 1 == text.size() || !isWordLetter(text[i + 1]);
    return !isWordLetter(text[i]);
}

// The end of the run of digits (numerals when kanji) starting at i.
size_t runEnd(const std::u32string& text, size_t i, bool kanji)
{
    while (i < text.size() && (kanji ? isKanjiNumeral(text[i]) : isDigit(text[i])))
        ++i;
    return i;
}

using PostalRange = std::pair<std::vector<AddressMaster::PostalEntry>::const_iterator,
                              std::vector<AddressMaster::PostalEntry>::const_iterator>;

PostalRange postalEntries(const AddressMaster::Dictionary& dic, std::string_view postal)
{
    return std::equal_range(dic.postals.begin(), dic.postals.end(),
                            AddressMaster::PostalEntry{postal, 0, 0, false},
                            [](const AddressMaster::PostalEntry& a, const AddressMaster::PostalEntry& b) {
                                return a.postal < b.postal;
                            });
}

// Where the number starts: after the town of the postal code, else at the first numeral run followed by a
// block suffix, else at the start.
size_t numberStart(const AddressMaster::Dictionary* dic, std::string_view postal, const std::u32string& text)
{
    if (dic) {
        const PostalRange range = postalEntries(*dic, postal);
        size_t best = std::u32string::npos;
        size_t bestEnd = 0;
        for (auto it = range.first; it != range.second; ++it) {
            const std::string_view name =
                it->office ? dic->offices[size_t(it->index)].townName : dic->towns[size_t(it->index)].name;
            std::u32string wide, city;
            if (name.empty() || !AddressMaster::Decode(name, wide) || wide.empty())
                continue;
            // After the municipality when the text names it ("中央区中央" holds the town twice).
            size_t from = 0;
            if (AddressMaster::Decode(dic->cities[size_t(it->city)].name, city) && !city.empty()) {
                const size_t c = text.find(city);
                if (c != std::u32string::npos)
                    from = c + city.size();
            }
            const size_t at = text.find(wide, from);
            // The earliest, then the longest name wins.
            if (at != std::u32string::npos && (at < best || (at == best && at + wide.size() > bestEnd))) {
                best = at;
                bestEnd = at + wide.size();
            }
        }
        if (best != std::u32string::npos)
            return bestEnd;
    }
    for (size_t i = 0; i < text.size();) {
        const bool kanji = isKanjiNumeral(text[i]);
        if (!kanji && !isDigit(text[i])) {
            ++i;
            continue;
        }
        const size_t end = runEnd(text, i, kanji);
        if (suffixAt(text, end) > 0)
            return i;
        i = end;
    }
    return 0;
}

char32_t halfWidth(char32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    else if (c == 0x3000)
        c = U' ';
    else if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0x30FC || c == 0xFF70)
        c = U'-';
    if (c >= U'a' && c <= U'z')
        c -= 0x20;
    return c;
}

// 十一 -> 11, 二十一 -> 21, 一〇 -> 10, 二千三百四十五 -> 2345, 千二百 -> 1200, 二千〇三 -> 2003,
// 一万二千三百四十五 -> 12345, 三万五百 -> 30500.
std::u32string kanjiNumber(std::u32string_view run)
{
    std::u32string out;
    if (std::none_of(run.begin(), run.end(), [](char32_t c) { return kanjiDigit(c) < 0; })) {
        for (char32_t c : run)
            out += char32_t(U'0' + kanjiDigit(c));
        return out;
    }
    // Digits between units read in place ("〇三" is 3); a unit without a digit before it counts once. 万
    // multiplies all that stands before it since the last 万.
    constexpr long long Most = 1'000'000'000;
    long long myriads = 0;
    long long total = 0;
    long long digits = -1;
    for (char32_t c : run) {
        if (c == U'万') {
            const long long below = total + std::max(digits, 0LL);
            myriads = std::min(Most, myriads + (total == 0 && digits < 0 ? 1 : below) * 10'000);
            total = 0;
            digits = -1;
        } else if (const int unit = kanjiUnit(c)) {
            total = std::min(Most, total + (digits < 0 ? 1 : digits) * unit);
            digits = -1;
        } else {
            digits = std::min(Most, (digits < 0 ? 0 : digits) * 10 + kanjiDigit(c));
        }
    }
    const long long value = std::min(Most, myriads + total + std::max(digits, 0LL));
    for (char c : std::to_string(value))
        out += char32_t(c);
    return out;
}

bool isLetter(char32_t c)
{
    return c >= U'A' && c <= U'Z';
}

} // namespace

bool RepresentativeCode(const AddressMaster::Dictionary* dic, std::string_view postal)
{
    if (!dic)
        return false;
    const PostalRange range = postalEntries(*dic, postal);
    return range.first != range.second &&
           std::all_of(range.first, range.second, [&](const AddressMaster::PostalEntry& e) {
               return !e.office && dic->towns[size_t(e.index)].name.empty();
           });
}

std::string AddressNumber(const AddressMaster::Dictionary* dic, std::string_view postal,
                          const std::u32string& address)
{
    std::u32string text;
    for (char32_t c : address.substr(numberStart(dic, postal, address))) {
        c = halfWidth(c);
        if (c != U'&' && c != U'/' && c != U'・' && c != 0xFF65 && c != U'.')
            text += c;
    }
    // Kanji numerals that are a number become digits; those that begin a name stay and go with the name.
    std::u32string folded;
    for (size_t i = 0; i < text.size();) {
        if (!isKanjiNumeral(text[i])) {
            folded += text[i++];
            continue;
        }
        const size_t end = runEnd(text, i, true);
        const std::u32string_view run = std::u32string_view(text).substr(i, end - i);
        if (numeralsEndNumber(text, end))
            folded += kanjiNumber(run);
        else
            folded += run;
        i = end;
    }
    // Digits, "-" and single letters stay; every other run is one "-".
    std::string raw;
    for (size_t i = 0; i < folded.size();) {
        const char32_t c = folded[i];
        if (isDigit(c) || c == U'-') {
            raw += char(c);
            ++i;
        } else if (isLetter(c)) {
            size_t end = i;
            while (end < folded.size() && isLetter(folded[end]))
                ++end;
            // 3F is a floor, F棟 (F館) a building named by its letter even right after a number.
            const bool building = end < folded.size() && (folded[end] == U'棟' || folded[end] == U'館');
            const bool floor = c == U'F' && i > 0 && isDigit(folded[i - 1]) && !building;
            raw += end - i == 1 && !floor ? char(c) : '-';
            i = end;
        } else {
            raw += '-';
            ++i;
        }
    }
    std::string merged;
    for (char c : raw)
        if (c != '-' || merged.empty() || merged.back() != '-')
            merged += c;
    std::string out;
    for (size_t i = 0; i < merged.size(); ++i) {
        const bool dropped =
            merged[i] == '-' && (i == 0 || i + 1 == merged.size() || isLetter(char32_t(merged[i - 1])) ||
                                 isLetter(char32_t(merged[i + 1])));
        if (!dropped)
            out += merged[i];
    }
    return out;
}

std::array<int, SymbolPlaces> SymbolValues(std::string_view postal, std::string_view number)
{
    std::array<int, SymbolPlaces> values;
    values.fill(SymbolPadding);
    size_t place = 0;
    for (char c : std::string(postal) + std::string(number)) {
        if (place == values.size())
            break;
        if (c >= '0' && c <= '9') {
            values[place++] = c - '0';
        } else if (c == '-') {
            values[place++] = SymbolHyphen;
        } else if (isLetter(char32_t(c))) {
            // A-J: CC1 and 0-9; K-T: CC2 and 0-9; U-Z: CC3 and 0-5.
            const int index = c - 'A';
            values[place++] = SymbolCC1 + index / 10;
            if (place < values.size())
                values[place++] = index % 10;
        }
    }
    return values;
}

} // namespace Barcode
