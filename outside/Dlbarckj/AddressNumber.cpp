// Address numbers: where the number starts, and the folding of its characters.
#include "AddressNumber.h"

#include "AddressReading.h"

#include <algorithm>

namespace Barcode {

namespace {

bool isDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
}

// The end of the run of digits (numerals when kanji) starting at i.
size_t runEnd(const std::u32string& text, size_t i, bool kanji)
{
    while (i < text.size() && (kanji ? AddressMaster::IsKanjiNumeral(text[i]) : isDigit(text[i])))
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
        const bool kanji = AddressMaster::IsKanjiNumeral(text[i]);
        if (!kanji && !isDigit(text[i])) {
            ++i;
            continue;
        }
        const size_t end = runEnd(text, i, kanji);
        if (AddressMaster::BlockSuffixAt(text, end) > 0)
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
    const std::u32string folded = AddressMaster::FoldNumerals(text);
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
