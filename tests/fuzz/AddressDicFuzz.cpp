// Fuzz target: the reader of the dictionary file "Adrs.dic" and the address matching over what it read.
#include "AddressMaster.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AddressMaster;
    Dictionary dic;
    dic.bytes.assign(reinterpret_cast<const char*>(data), size);
    // The text as an address too: decoding and normalising arbitrary bytes.
    std::u32string text;
    if (Decode(std::string_view(dic.bytes).substr(0, 256), text))
        text = Normalise(text);
    if (!dic.parse())
        return 0;
    for (const City& c : dic.cities) {
        dic.findCity(c.jis);
        const int city = int(&c - dic.cities.data());
        for (int t : c.towns) {
            const Town& town = dic.towns[size_t(t)];
            dic.findOaza(city, town.unit);
            dic.findVariant(city, town.unit, town.variant);
            // The block codes of the town and its 丁目 lead back to it.
            int chome = 0;
            for (int n = 0; n <= town.chome; ++n)
                dic.findChome(city, BlockCode(town, n).substr(0, 3), &chome);
        }
    }
    for (const WardArea& a : dic.wardAreas) {
        dic.findWardArea(a.code);
        // A ward's name goes on from its area's.
        for (int c : a.members)
            if (dic.cities[size_t(c)].name.substr(0, a.name.size()) != a.name)
                __builtin_trap();
    }
    for (const Exchange& x : dic.exchanges)
        for (int a : x.areas)
            if (a < -int(dic.wardAreas.size()) || a >= int(dic.cities.size()))
                __builtin_trap();
    const std::vector<CityMatch> matches = MatchCities(dic, text);
    for (const CityMatch& m : matches)
        MatchTowns(dic, m.city, std::u32string_view(text).substr(std::min(m.head, text.size())));
    char field[8];
    for (const Town& t : dic.towns) {
        Put(field, t.name);
        Head(t.reading);
    }
    return 0;
}
