// "Dlk1ad.dll": the area lists, top-down: prefectures (all or one region), the municipalities of a
// prefecture in reading order, the oazas of a municipality (optionally split into their 丁目).
#include "AddressMaster.h"

#include <algorithm>
#include <cstring>

using namespace AddressMaster;

namespace {

// First and last prefecture code of each region: 北海道・東北, 関東, 中部, 近畿, 中国・四国, 九州・沖縄.
constexpr int RegionRange[6][2] = {{1, 7}, {8, 14}, {15, 23}, {24, 30}, {31, 39}, {40, 47}};

// The record is built in a zeroed local and then copied as bytes, so the caller's slot is
// overwritten whole and whatever is not set here reads as zero.
void putPref(const Prefecture& p, TKanaPrefRec* out)
{
    TKanaPrefRec r;
    std::memset(&r, 0, sizeof r);
    r.Code = int16_t(p.code);
    Put(r.Name, p.name);
    // The count is capped at 65535 because the cast alone would wrap: 65536 municipalities would
    // be reported as 0.
    r.CityCount = uint16_t(std::min<size_t>(p.cities.size(), UINT16_MAX));
    std::memcpy(out, &r, sizeof r);
}

// Takes prefecture codes first to last, both included. There is no capacity argument, so out must
// have room for last - first + 1 records: 47 for the whole country, 9 for the region 15 to 23.
int32_t prefectures(int first, int last, TKanaPrefRec* out, const char* folder)
{
    if (!out || !folder)
        return DIC_BAD_ARGUMENT;
    std::shared_ptr<const Dictionary> dic;
    if (const int32_t rc = Load(folder, dic); rc != DIC_OK)
        return rc;
    int slot = 0;
    // Codes count from 1 and the vector from 0, so code 13 is read at index 12. A code beyond the
    // loaded list is skipped without using a slot, which keeps the output free of gaps.
    for (int code = first; code <= last; ++code)
        if (code <= int(dic->prefectures.size()))
            putPref(dic->prefectures[size_t(code - 1)], &out[slot++]);
    return slot ? DIC_OK : DIC_NOT_FOUND;
}

// Serves both oaza lists. With chome false each oaza gives one record; with chome true an oaza of
// three 丁目 gives three records, and one without 丁目 still gives one.
int32_t oazas(const char* cityCode, TKanaOazaRec* out, int32_t n, const char* folder, bool chome)
{
    if (!cityCode || !out || !folder || n < 0)
        return DIC_BAD_ARGUMENT;
    // The limit is one more than the five digits wanted, so that a longer code fails the length
    // test below instead of being cut to a valid-looking one.
    const std::string_view code = FieldText(cityCode, 6);
    if (code.size() != 5 || code.find_first_not_of("0123456789") != std::string_view::npos)
        return DIC_BAD_INPUT;
    std::shared_ptr<const Dictionary> dic;
    if (const int32_t rc = Load(folder, dic); rc != DIC_OK)
        return rc;
    const int c = dic->findCity(code);
    // A municipality that has no oazas gets the same answer as an unknown code.
    if (c < 0 || dic->cities[size_t(c)].oazas.empty())
        return DIC_NOT_FOUND;
    const City& city = dic->cities[size_t(c)];
    int32_t slot = 0;
    // The capacity check sits here, so both loops below can run on without counting. Records past
    // n are dropped and the result is still DIC_OK; with n = 0 nothing is written.
    auto put = [&](const Town& t, int sub, std::string_view name) {
        if (slot >= n)
            return;
        TKanaOazaRec r;
        std::memset(&r, 0, sizeof r);
        // The 8-character code of the oaza, or of the 丁目's own unit.
        const std::string block = std::string(city.jis) + BlockCode(t, sub);
        // Copies the full size of the field and adds no terminator, so the joined code must be at
        // least as long as the field.
        std::memcpy(r.AreaCode, block.data(), sizeof r.AreaCode);
        Put(r.Head, Head(t.reading));
        Put(r.Name, name);
        // Only the unsplit list reports how many 丁目 an oaza has; in the split list they are
        // records of their own and the count is 0.
        r.AreaCount = sub || chome ? 0 : uint16_t(t.chome);
        std::memcpy(&out[slot++], &r, sizeof r);
    };
    for (int o : city.oazas) {
        const Town& t = dic->towns[size_t(o)];
        if (!chome || t.chome == 0) {
            put(t, 0, t.name);
            continue;
        }
        // 丁目 are numbered from 1, and sub = 0 is kept for the oaza itself, as in the call above.
        for (int sub = 1; sub <= t.chome; ++sub)
            put(t, sub, std::string(t.name) + ChomeText(sub));
    }
    return DIC_OK;
}

} // namespace

DIC_EXPORT int32_t DLK1ADTdfkn(TKanaPrefRec* out, const char* folder)
{
    return Guard([&] { return prefectures(1, 47, out, folder); });
}

// The region is an index from 0 into RegionRange: region 1 gives the codes 8 to 14, so out needs
// room for seven records.
DIC_EXPORT int32_t DLK1ADTdfknPart(int32_t region, TKanaPrefRec* out, const char* folder)
{
    return Guard([&] {
        // The range is tested before the table is indexed. Null pointers still win over a bad
        // region, so they give DIC_BAD_ARGUMENT here just as they do in prefectures().
        if (region < 0 || region > 5)
            return out && folder ? DIC_BAD_INPUT : DIC_BAD_ARGUMENT;
        return prefectures(RegionRange[region][0], RegionRange[region][1], out, folder);
    });
}

DIC_EXPORT int32_t DLK1ADCityAll(int32_t prefecture, TKanaCityRec* out, int32_t n, const char* folder)
{
    return Guard([&] {
        if (!out || !folder || n < 0)
            return DIC_BAD_ARGUMENT;
        if (prefecture < 1 || prefecture > 47)
            return DIC_BAD_INPUT;
        std::shared_ptr<const Dictionary> dic;
        if (const int32_t rc = Load(folder, dic); rc != DIC_OK)
            return rc;
        if (prefecture > int(dic->prefectures.size()))
            return DIC_NOT_FOUND;
        // A copy, because the dictionary is shared and const and the sort below reorders the list.
        std::vector<int> cities = dic->prefectures[size_t(prefecture - 1)].cities;
        if (cities.empty())
            return DIC_NOT_FOUND;
        // The sort is stable, so municipalities with equal readings stay in the dictionary's
        // order.
        std::stable_sort(cities.begin(), cities.end(), [&](int a, int b) {
            return dic->cities[size_t(a)].reading < dic->cities[size_t(b)].reading;
        });
        // A list longer than n is cut off and still answers DIC_OK. The CityCount of the
        // prefecture's record is taken from the same list and tells the caller how many records to
        // provide.
        for (size_t i = 0; i < cities.size() && i < size_t(n); ++i) {
            const City& c = dic->cities[size_t(cities[i])];
            TKanaCityRec r;
            std::memset(&r, 0, sizeof r);
            Put(r.Code, c.jis);
            Put(r.Head, Head(c.reading));
            Put(r.Name, c.name);
            // This is the number of records DLK1ADOhazaAll has for the municipality, up to the cap
            // of 65535.
            r.OazaCount = uint16_t(std::min<size_t>(c.oazas.size(), UINT16_MAX));
            std::memcpy(&out[i], &r, sizeof r);
        }
        return DIC_OK;
    });
}

DIC_EXPORT int32_t DLK1ADOhazaAll(const char* cityCode, TKanaOazaRec* out, int32_t n, const char* folder)
{
    return Guard([&] { return oazas(cityCode, out, n, folder, false); });
}

// Needs more room than OazaCount when oazas have 丁目: add up each oaza's AreaCount from the unsplit
// list, counting 1 where it is 0.
DIC_EXPORT int32_t DLK1ADOhazaAll_Chome(const char* cityCode, TKanaOazaRec* out, int32_t n,
                                        const char* folder)
{
    return Guard([&] { return oazas(cityCode, out, n, folder, true); });
}

// Bound by the callers, never called; answers that it is not supported.
DIC_EXPORT int32_t DLK1ADAzaAll(const char* oazaCode, TKanaOazaRec* out, int32_t n, const char* folder)
{
    return DIC_NOT_SUPPORTED;
}

// These checks tie each export to the function type declared for it, so a changed parameter or
// return type stops the build.
static_assert(std::is_same_v<decltype(&DLK1ADTdfkn), TDLK1ADTdfkn>);
static_assert(std::is_same_v<decltype(&DLK1ADTdfknPart), TDLK1ADTdfknPart>);
static_assert(std::is_same_v<decltype(&DLK1ADCityAll), TDLK1ADCityAll>);
static_assert(std::is_same_v<decltype(&DLK1ADOhazaAll), TDLK1ADOhazaAll>);
static_assert(std::is_same_v<decltype(&DLK1ADOhazaAll_Chome), TDLK1ADOhazaAll>);
static_assert(std::is_same_v<decltype(&DLK1ADAzaAll), TDLK1ADAzaAll>);
