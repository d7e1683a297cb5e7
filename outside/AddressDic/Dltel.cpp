// "Dltel.dll": the exchange-code dictionary. The digits of a telephone number select the exchange prefix
// they start with (or, when they are too few, every prefix they begin); its municipalities and ward areas,
// in the table's order, are the exchange areas, whose named towns are fetched in blocks of 20. The towns of
// a ward area are its wards' towns, ward by ward, each led by its ward's name ("北区梅田").
#include "AddressMaster.h"

#include <algorithm>
#include <cstring>

using namespace AddressMaster;

namespace {

struct Fetch
{
    std::shared_ptr<const Dictionary> dic;
    std::vector<int> towns;
    const WardArea* wards = nullptr; // the ward area fetched, if any
    size_t next = 0;
};

HandleTable<Fetch>& fetches()
{
    static HandleTable<Fetch> table;
    return table;
}

// The exchange areas of the digits (Exchange::areas).
int32_t areas(const char* digits, const char* folder, std::shared_ptr<const Dictionary>& dic,
              std::vector<int>& out)
{
    if (!digits || !folder)
        return DIC_BAD_ARGUMENT;
    const std::string_view text = FieldText(digits, 32);
    if (text.size() < 2 || text[0] != '0' || text.find_first_not_of("0123456789") != std::string_view::npos)
        return DIC_BAD_INPUT;
    if (const int32_t rc = Load(folder, dic); rc != DIC_OK)
        return rc;
    const std::string_view key = text.substr(1, 5);
    const auto& ex = dic->exchanges;
    auto add = [&out](const Exchange& e) {
        for (int a : e.areas)
            if (std::find(out.begin(), out.end(), a) == out.end())
                out.push_back(a);
    };
    // The prefix the digits start with, else (a number too short to tell) every prefix they begin.
    const auto byPrefix = [](const Exchange& e, std::string_view k) { return e.prefix < k; };
    for (size_t n = 1; n <= key.size(); ++n) {
        auto it = std::lower_bound(ex.begin(), ex.end(), key.substr(0, n), byPrefix);
        if (it != ex.end() && it->prefix == key.substr(0, n))
            add(*it);
    }
    if (out.empty())
        for (auto it = std::lower_bound(ex.begin(), ex.end(), key, byPrefix);
             it != ex.end() && it->prefix.substr(0, key.size()) == key; ++it)
            add(*it);
    return out.empty() ? DIC_NOT_FOUND : DIC_OK;
}

std::vector<int> namedTowns(const Dictionary& dic, int city)
{
    std::vector<int> out;
    for (int t : dic.cities[size_t(city)].towns)
        if (!dic.towns[size_t(t)].name.empty())
            out.push_back(t);
    return out;
}

// The named towns of an area (an entry of Exchange::areas).
std::vector<int> areaTowns(const Dictionary& dic, int area)
{
    if (area >= 0)
        return namedTowns(dic, area);
    std::vector<int> out;
    for (int c : dic.wardAreas[size_t(-1 - area)].members) {
        const std::vector<int> towns = namedTowns(dic, c);
        out.insert(out.end(), towns.begin(), towns.end());
    }
    return out;
}

// Fills the next block; the status says whether more follow.
int32_t fillBlock(Fetch& f, TKykbnTownRec* block)
{
    std::memset(block, 0, sizeof(TKykbnTownRec) * KykbnBlockSize);
    if (f.next >= f.towns.size())
        return DIC_NOT_FOUND;
    for (int i = 0; i < KykbnBlockSize && f.next < f.towns.size(); ++i, ++f.next) {
        const Town& t = f.dic->towns[size_t(f.towns[f.next])];
        const City& c = f.dic->cities[size_t(t.city)];
        // In a ward area the ward leads the name, and so its reading the head.
        const std::string_view ward = f.wards ? c.name.substr(f.wards->name.size()) : std::string_view();
        const std::string_view reading = f.wards ? c.reading.substr(f.wards->reading.size()) : t.reading;
        TKykbnTownRec r;
        std::memset(&r, 0, sizeof r);
        Put(r.Head, Head(reading).substr(0, 1));
        Put(r.PostalCode, t.postal);
        Put(r.AreaCode, std::string(c.jis) + BlockCode(t));
        Put(r.Name, std::string(ward) + std::string(t.name));
        std::memcpy(&block[i], &r, sizeof r);
    }
    return f.next < f.towns.size() ? DLTL_MORE_BLOCKS : DLTL_LAST_BLOCK;
}

} // namespace

DIC_EXPORT int32_t DLTLPrefix(const char* digits, char* areaCode, int16_t* n, const char* folder)
{
    return Guard([&] {
        if (!areaCode || !n)
            return DIC_BAD_ARGUMENT;
        *n = 0;
        std::shared_ptr<const Dictionary> dic;
        std::vector<int> found;
        const int32_t rc = areas(digits, folder, dic, found);
        if (rc != DIC_OK)
            return rc;
        *n = int16_t(std::min<size_t>(found.size(), INT16_MAX));
        Put(areaCode, 14, FieldText(digits, 6));
        return DIC_OK;
    });
}

DIC_EXPORT int32_t DLTLCity2(const char* digits, TKykbnCityRec* out, const char* folder)
{
    return Guard([&] {
        if (!out)
            return DIC_BAD_ARGUMENT;
        std::memset(out, 0, sizeof(TKykbnCityRec) * KykbnBlockSize);
        std::shared_ptr<const Dictionary> dic;
        std::vector<int> found;
        if (const int32_t rc = areas(digits, folder, dic, found); rc != DIC_OK)
            return rc;
        for (size_t i = 0; i < found.size() && i < size_t(KykbnBlockSize); ++i) {
            TKykbnCityRec r;
            std::memset(&r, 0, sizeof r);
            if (found[i] >= 0) {
                const City& c = dic->cities[size_t(found[i])];
                Put(r.JisCode, c.jis);
                Put(r.Name, FullName(*dic, c));
            } else {
                const WardArea& a = dic->wardAreas[size_t(-1 - found[i])];
                Put(r.JisCode, a.code);
                Put(r.Name, std::string(dic->prefectures[size_t(a.pref)].name) + std::string(a.name));
            }
            r.TownCount = int32_t(areaTowns(*dic, found[i]).size());
            std::memcpy(&out[i], &r, sizeof r);
        }
        return DIC_OK;
    });
}

DIC_EXPORT int32_t DLTLTown2First(const char* digits, const TKykbnCityRec* area, TKykbnTownRec* block,
                                  int32_t* status, const char* folder)
{
    if (!status)
        return 0;
    int32_t handle = 0;
    *status = Guard([&] {
        if (!area || !block || !folder)
            return DIC_BAD_ARGUMENT;
        auto f = std::make_shared<Fetch>();
        if (const int32_t rc = Load(folder, f->dic); rc != DIC_OK)
            return rc;
        const std::string_view code = FieldText(area->JisCode, sizeof area->JisCode);
        const int c = f->dic->findCity(code);
        const int wards = c < 0 ? f->dic->findWardArea(code.substr(0, 5)) : -1;
        if (c < 0 && wards < 0)
            return DIC_NOT_FOUND;
        if (wards >= 0)
            f->wards = &f->dic->wardAreas[size_t(wards)];
        f->towns = areaTowns(*f->dic, c >= 0 ? c : -1 - wards);
        const int32_t st = fillBlock(*f, block);
        if (st != DIC_NOT_FOUND)
            handle = fetches().add(std::move(f));
        return st;
    });
    return handle;
}

DIC_EXPORT int32_t DLTLTown2Next(int32_t handle, TKykbnTownRec* block)
{
    return Guard([&] {
        const auto f = fetches().get(handle);
        if (!f)
            return DIC_BAD_HANDLE;
        if (!block)
            return DIC_BAD_ARGUMENT;
        return fillBlock(*f, block);
    });
}

DIC_EXPORT int32_t DLTLTown2Close(int32_t handle)
{
    return Guard([&] { return fetches().remove(handle) ? DIC_OK : DIC_BAD_HANDLE; });
}

// Bound by the callers, never called; answers that it is not supported.
DIC_EXPORT int32_t DLTLTown2Prev(int32_t handle, TKykbnTownRec* block)
{
    return DIC_NOT_SUPPORTED;
}

static_assert(std::is_same_v<decltype(&DLTLPrefix), TDLTLPrefix>);
static_assert(std::is_same_v<decltype(&DLTLCity2), TDLTLCity2>);
static_assert(std::is_same_v<decltype(&DLTLTown2First), TDLTLTown2First>);
static_assert(std::is_same_v<decltype(&DLTLTown2Next), TDLTLTown2Next>);
static_assert(std::is_same_v<decltype(&DLTLTown2Close), TDLTLTown2Close>);
static_assert(std::is_same_v<decltype(&DLTLTown2Prev), TDLTLTown2Prev>);
