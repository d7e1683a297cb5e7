// Fuzz target: the conversion library's reading of what follows an address's town, and the measure of an
// address's head in written characters, over any address text.
#include "AddressMaster.h"
#include "AddressReading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AddressMaster;
    std::u32string text;
    if (size > 186 || !Decode(std::string_view(reinterpret_cast<const char*>(data), size), text))
        return 0;
    // Only half-width kana, printable ASCII and single blanks inside: a reading, never a name's letters.
    const std::string reading = RestReading(text);
    for (size_t i = 0; i < reading.size(); ++i) {
        const auto b = static_cast<unsigned char>(reading[i]);
        if (!((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)))
            std::abort();
        if (b == 0x20 && (i == 0 || i + 1 == reading.size() || reading[i + 1] == ' '))
            std::abort();
    }
    // The normalised length never shrinks as the text grows: the head is found by halving.
    const std::u32string whole = Normalise(text);
    size_t before = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        const size_t n = Normalise(text.substr(0, i)).size();
        if (n < before)
            std::abort();
        before = n;
    }
    for (size_t n = 0; n <= whole.size(); ++n) {
        const size_t length = OriginalLength(text, n);
        if (length > text.size() || Normalise(text.substr(0, length)).size() < n)
            std::abort();
    }
    return 0;
}
