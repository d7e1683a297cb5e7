// Address numbers and readings: kanji numerals folded to digits where they are a number, the block
// suffixes (丁目, 番地, 号, ...), and the half-width katakana reading of what follows an address's town.
#pragma once

#include <string>
#include <string_view>

namespace AddressMaster {

bool IsKanjiNumeral(char32_t c);
// Kanji numerals that are a number become Arabic digits (一丁目 1丁目, 二十三番地 23番地); those that begin a
// name stay (三本木, 千代田, 九十九谷). Every other character stays.
std::u32string FoldNumerals(const std::u32string& text);
// The length of the block suffix the barcode's address number knows (丁目, 番地, 地割, 丁, 番, 号, 線, の,
// ノ) at text[i]; 0 when none starts there.
size_t BlockSuffixAt(std::u32string_view text, size_t i);

// Katakana in their half-width forms (a voiced one as base and mark), the ideographic space as a blank;
// every other character stays.
std::u32string HalfWidthKana(const std::u32string& text);
// "1ﾁｮｳﾒ" and kin, CP932.
std::string ChomeReading(int n);
// The half-width katakana reading (CP932) of the part of an address that follows its town: numbers in
// digits, 丁目, 番地, 号 and kin after a number, 大字 and 字 before a name that can be read, kana and Latin
// letters in their half-width forms, dashes as "-", blanks as one blank. It ends before the first character
// it cannot read (a name in kanji), so that it never reads a name wrongly.
std::string RestReading(const std::u32string& rest);

// The number of leading characters of text whose normalised form (Normalise) is n characters long or
// longer; text.size() when the whole text normalises shorter.
size_t OriginalLength(const std::u32string& text, size_t n);

} // namespace AddressMaster
