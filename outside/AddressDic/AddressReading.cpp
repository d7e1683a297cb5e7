// Address numbers and readings: numeral folding, block suffixes and the reading of an address's rest.
#include "AddressReading.h"

#include "AddressMaster.h"

#include <algorithm>

namespace AddressMaster {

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

bool isDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
}

// Kanji and kana: the letters a place name goes on with.
bool isWordLetter(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == U'々' || c == U'〆' || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0xFF66 && c <= 0xFF9D);
}

// Whether kanji numerals ending at i are a number rather than the start of a name (三本木, 千代田, 九十九谷):
// a block suffix, a floor (三階, 十二階一二〇五号室, not 二階堂), or anything but a letter of a word follows
// them.
bool numeralsEndNumber(const std::u32string& text, size_t i)
{
    if (i == text.size() || BlockSuffixAt(text, i) > 0)
        return true;
    if (text[i] == U'階')
        return i + 1 == text.size() || !isWordLetter(text[i + 1]) || IsKanjiNumeral(text[i + 1]);
    return !isWordLetter(text[i]);
}

// The end of the run of kanji numerals starting at i.
size_t numeralsEnd(const std::u32string& text, size_t i)
{
    while (i < text.size() && IsKanjiNumeral(text[i]))
        ++i;
    return i;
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

// Suffixes read after a number, the longer of two that start alike first.
struct Suffix
{
    std::u32string_view text, reading;
};
constexpr Suffix NumberSuffixes[] = {
    {U"丁目", U"ﾁｮｳﾒ"},  {U"番地", U"ﾊﾞﾝﾁ"}, {U"地割", U"ﾁﾜﾘ"}, {U"号室", U"ｺﾞｳｼﾂ"}, {U"号棟", U"ｺﾞｳﾄｳ"},
    {U"号館", U"ｺﾞｳｶﾝ"}, {U"丁", U"ﾁｮｳ"},    {U"番", U"ﾊﾞﾝ"},   {U"号", U"ｺﾞｳ"},     {U"線", U"ｾﾝ"},
    {U"条", U"ｼﾞｮｳ"},    {U"階", U"ｶｲ"},     {U"棟", U"ﾄｳ"},
};

// Marks that go before a name.
constexpr Suffix NamePrefixes[] = {{U"大字", U"ｵｵｱｻﾞ"}, {U"字", U"ｱｻﾞ"}};

// Full-width forms of U+FF61..U+FF9F.
constexpr std::u32string_view HalfKanaForms =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナ"
    U"ニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

bool isDash(char32_t c)
{
    return (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == U'-' || c == U'－';
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == 0x3000 || c == U'\t';
}

// The half-width form of a katakana (a voiced one as base and mark); empty when it has none.
std::u32string halfKana(char32_t c)
{
    switch (c) {
    case U'ヮ':
        return U"ﾜ";
    case U'ヰ':
        return U"ｲ";
    case U'ヱ':
        return U"ｴ";
    case U'ヵ':
        return U"ｶ";
    case U'ヶ':
        return U"ｹ";
    case U'ヴ':
        return U"ｳﾞ";
    default:
        break;
    }
    const auto half = [](char32_t full) -> char32_t {
        const size_t at = HalfKanaForms.find(full);
        return at == std::u32string_view::npos ? 0 : char32_t(0xFF61 + at);
    };
    if (const char32_t h = half(c))
        return std::u32string(1, h);
    if (c < 0x30A1 || c > 0x30FA)
        return {};
    constexpr std::u32string_view voiceable = U"カキクケコサシスセソタチツテトハヒフヘホ";
    if (voiceable.find(c - 1) != std::u32string_view::npos)
        return std::u32string{half(c - 1), U'ﾞ'};
    constexpr std::u32string_view semiVoiceable = U"ハヒフヘホ";
    if (semiVoiceable.find(c - 2) != std::u32string_view::npos)
        return std::u32string{half(c - 2), U'ﾟ'};
    return {};
}

// The half-width form of a kana, letter, digit or sign; empty when it has none that reads.
std::u32string halfWidth(char32_t c)
{
    if (c >= 0x21 && c <= 0x7E)
        return std::u32string(1, c);
    if (c >= 0xFF01 && c <= 0xFF5E)
        return std::u32string(1, c - 0xFEE0);
    if (c >= 0xFF61 && c <= 0xFF9F)
        return std::u32string(1, c);
    if (c >= 0x3041 && c <= 0x3096)
        c += 0x60; // hiragana as katakana
    return halfKana(c);
}

bool startsWith(std::u32string_view text, size_t i, std::u32string_view s)
{
    return text.substr(i, s.size()) == s;
}

} // namespace

bool IsKanjiNumeral(char32_t c)
{
    return kanjiDigit(c) >= 0 || kanjiUnit(c) > 0 || c == U'万';
}

size_t BlockSuffixAt(std::u32string_view text, size_t i)
{
    static constexpr std::u32string_view suffixes[] = {U"丁目", U"番地", U"地割", U"丁", U"番",
                                                       U"号",   U"線",   U"の",   U"ノ"};
    for (const std::u32string_view s : suffixes)
        if (startsWith(text, i, s))
            return s.size();
    return 0;
}

std::u32string FoldNumerals(const std::u32string& text)
{
    std::u32string folded;
    for (size_t i = 0; i < text.size();) {
        if (!IsKanjiNumeral(text[i])) {
            folded += text[i++];
            continue;
        }
        const size_t end = numeralsEnd(text, i);
        const std::u32string_view run = std::u32string_view(text).substr(i, end - i);
        if (numeralsEndNumber(text, end))
            folded += kanjiNumber(run);
        else
            folded += run;
        i = end;
    }
    return folded;
}

std::u32string HalfWidthKana(const std::u32string& text)
{
    std::u32string out;
    for (const char32_t c : text) {
        const std::u32string half = halfKana(c);
        out += !half.empty() ? half : c == 0x3000 ? std::u32string(U" ") : std::u32string(1, c);
    }
    return out;
}

std::string ChomeReading(int n)
{
    std::u32string text;
    for (char c : std::to_string(n))
        text += char32_t(c);
    return Encode(text + std::u32string(NumberSuffixes[0].reading));
}

std::string RestReading(const std::u32string& rest)
{
    const std::u32string text = FoldNumerals(rest);
    std::u32string out;
    const auto readable = [&text](size_t i) { return i < text.size() && !halfWidth(text[i]).empty(); };
    for (size_t i = 0; i < text.size();) {
        const char32_t c = text[i];
        if (isDigit(c)) {
            for (; i < text.size() && isDigit(text[i]); ++i)
                out += text[i] >= U'０' ? char32_t(U'0' + (text[i] - U'０')) : text[i];
            for (const Suffix& s : NumberSuffixes)
                if (startsWith(text, i, s.text)) {
                    out += s.reading;
                    i += s.text.size();
                    break;
                }
            continue;
        }
        if (isBlank(c)) {
            if (!out.empty() && out.back() != U' ')
                out += U' ';
            ++i;
            continue;
        }
        const bool afterDigit = !out.empty() && out.back() >= U'0' && out.back() <= U'9';
        if (isDash(c) || (afterDigit && (c == U'ー' || c == U'ｰ'))) {
            out += U'-';
            ++i;
            continue;
        }
        const Suffix* prefix = nullptr;
        for (const Suffix& p : NamePrefixes)
            if (!prefix && startsWith(text, i, p.text))
                prefix = &p;
        if (prefix) {
            // 字 before a name in kanji is part of what cannot be read.
            if (!readable(i + prefix->text.size()))
                break;
            out += prefix->reading;
            i += prefix->text.size();
            continue;
        }
        const std::u32string half = halfWidth(c);
        if (half.empty())
            break;
        out += half;
        ++i;
    }
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return Encode(out);
}

size_t OriginalLength(const std::u32string& text, size_t n)
{
    // The normalised length never shrinks as the text grows, so the shortest head that reaches n is found
    // by halving.
    size_t low = 0, high = text.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (Normalise(text.substr(0, mid)).size() >= n)
            high = mid;
        else
            low = mid + 1;
    }
    // A run of kanji numerals folds as a whole: 北十 and 北十五 are both three long.
    while (low > 0 && low < text.size() && IsKanjiNumeral(text[low - 1]) && IsKanjiNumeral(text[low]))
        ++low;
    return low;
}

} // namespace AddressMaster
