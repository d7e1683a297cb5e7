// Fuzz target: the address number of the barcode library over any address text, with the input also read
// as a dictionary whose first postal code names the town.
#include "AddressMaster.h"
#include "../../outside/Dlbarckj/AddressNumber.cpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AddressMaster;
    Dictionary dic;
    dic.bytes.assign(reinterpret_cast<const char*>(data), size);
    std::u32string text;
    if (!Decode(std::string_view(dic.bytes).substr(0, 256), text))
        return 0;
    const bool parsed = dic.parse();
    const std::string postal =
        parsed && !dic.postals.empty() ? std::string(dic.postals[0].postal) : "1000013";
    const std::string number = Barcode::AddressNumber(parsed ? &dic : nullptr, postal, text);
    // Only digits, "-" and capitals, no "-" at either end or beside a letter, none doubled.
    for (size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        const bool letter = c >= 'A' && c <= 'Z';
        if (!letter && c != '-' && !(c >= '0' && c <= '9'))
            std::abort();
        if (c == '-' && (i == 0 || i + 1 == number.size() || number[i + 1] == '-' ||
                         (number[i - 1] >= 'A' && number[i - 1] <= 'Z') ||
                         (number[i + 1] >= 'A' && number[i + 1] <= 'Z')))
            std::abort();
    }
    // The symbol spells postal code and number from the start, a control code and digit per letter; the
    // last place may hold a letter's control code alone; padding only after the text ran out.
    const auto values = Barcode::SymbolValues(postal, number);
    // Characters other than digits, "-" and capitals (a postal code read from a damaged dictionary) take no
    // place.
    std::string symbolText;
    for (char c : postal + number)
        if ((c >= '0' && c <= '9') || c == '-' || (c >= 'A' && c <= 'Z'))
            symbolText += c;
    size_t at = 0;
    for (size_t place = 0; place < values.size(); ++place) {
        const int v = values[place];
        if (at == symbolText.size()) {
            if (v != Barcode::SymbolPadding)
                std::abort();
            continue;
        }
        const char c = symbolText[at++];
        if (c >= 'A' && c <= 'Z') {
            if (v != Barcode::SymbolCC1 + (c - 'A') / 10)
                std::abort();
            if (place + 1 < values.size() && values[++place] != (c - 'A') % 10)
                std::abort();
        } else if (v != (c == '-' ? Barcode::SymbolHyphen : c - '0')) {
            std::abort();
        }
    }
    return 0;
}
