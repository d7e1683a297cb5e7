// "Dlzplst.dll": the postal-code dictionary. A search takes 3 to 7 digits as a prefix of the postal codes
// and keeps, behind a handle, the municipalities they lie in with their towns and large offices.
#include "AddressMaster.h"

#include <algorithm>
#include <cstring>

using namespace AddressMaster;

namespace {

// One municipality found by a search. All its numbers are indexes into the dictionary's cities,
// towns and offices, so they mean something only together with the Search that holds that
// dictionary.
struct Hit
{
    int city = 0;
    std::vector<int> towns, offices;
};

struct Search
{
    // Shared ownership keeps this dictionary alive as long as the search, so the indexes in hits
    // go on pointing at the data they were taken from.
    std::shared_ptr<const Dictionary> dic;
    std::vector<Hit> hits; // by JIS code
};

// The table is created on the first call and shared by all the exports below, which is how a
// handle from one call is found again in the next.
HandleTable<Search>& searches()
{
    static HandleTable<Search> table;
    return table;
}

// Only the JisCode of the caller's record is compared, so a record filled by DLZPLSTCityList can
// be passed back as it is. The result points into s.hits and lasts no longer than the search; null
// means the municipality is not among the hits.
const Hit* findHit(const Search& s, const TPosCityRec* city)
{
    const std::string_view jis = FieldText(city->JisCode, sizeof city->JisCode);
    for (const Hit& h : s.hits)
        if (s.dic->cities[size_t(h.city)].jis == jis)
            return &h;
    return nullptr;
}

// Returns the handle, or 0 with the reason in *code. The count is cleared first, so the failures
// below leave it at 0.
int32_t first(const char* digits, int32_t* cityCount, int16_t* code, const char* folder)
{
    *cityCount = 0;
    // A null text becomes an empty one and fails the length test, giving DIC_BAD_INPUT. The limit
    // of 8 lets an eight-digit text fail too, instead of passing as its first seven digits.
    const std::string_view text = digits ? FieldText(digits, 8) : std::string_view();
    if (text.size() < 3 || text.size() > 7 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        *code = DIC_BAD_INPUT;
        return 0;
    }
    auto s = std::make_shared<Search>();
    if (const int32_t rc = Load(folder, s->dic); rc != DIC_OK) {
        *code = int16_t(rc);
        return 0;
    }
    const auto& postals = s->dic->postals;
    // The binary search relies on the entries being sorted by postal code, which also puts all
    // codes with the same prefix side by side. For "100" it stops at the first code not below
    // "100", and the loop takes entries until one starts differently: 1000001 and 1000005 are
    // taken, 1010021 ends it.
    auto it = std::lower_bound(postals.begin(), postals.end(), text,
                               [](const PostalEntry& e, std::string_view p) { return e.postal < p; });
    for (; it != postals.end() && it->postal.substr(0, text.size()) == text; ++it) {
        // Entries come in postal-code order, so a municipality may turn up again after others; it
        // is looked up among the hits to keep one Hit for each.
        auto hit =
            std::find_if(s->hits.begin(), s->hits.end(), [&](const Hit& h) { return h.city == it->city; });
        if (hit == s->hits.end())
            hit = s->hits.insert(s->hits.end(), Hit{it->city, {}, {}});
        (it->office ? hit->offices : hit->towns).push_back(it->index);
    }
    // An empty search is not stored, so the caller has no handle to close.
    if (s->hits.empty()) {
        *code = DIC_NOT_FOUND;
        return 0;
    }
    // Puts the municipalities in the order of the dictionary's cities. Inside each hit the towns
    // and offices stay in postal-code order.
    std::sort(s->hits.begin(), s->hits.end(), [](const Hit& a, const Hit& b) { return a.city < b.city; });
    *cityCount = int32_t(s->hits.size());
    *code = DIC_OK;
    // The search stays in the table under this handle until DLZPLSTClose removes it.
    return searches().add(std::move(s));
}

} // namespace

// Without both result pointers there is nowhere to report a reason, so the answer is just 0.
DIC_EXPORT int32_t DLZPLSTFirst(const char* digits, int32_t* cityCount, int16_t* code, const char* folder)
{
    if (!cityCount || !code)
        return 0;
    int32_t handle = 0;
    // The lambda answers DIC_OK even when first() fails, since first() has already set *code. Any
    // other value therefore comes from Guard itself and is passed on below.
    const int32_t rc = Guard([&] {
        handle = first(digits, cityCount, code, folder);
        return DIC_OK;
    });
    if (rc != DIC_OK) {
        *code = int16_t(rc);
        return 0;
    }
    return handle;
}

// The handle is checked before the other arguments. The reserved parameter is not used, and at
// most n records are written; cityCount from DLZPLSTFirst is the number needed for all.
DIC_EXPORT int32_t DLZPLSTCityList(int32_t handle, TPosCityRec* cities, int32_t reserved, int32_t n)
{
    return Guard([&] {
        const auto s = searches().get(handle);
        if (!s)
            return DIC_BAD_HANDLE;
        if (!cities || n < 0)
            return DIC_BAD_ARGUMENT;
        for (size_t i = 0; i < s->hits.size() && i < size_t(n); ++i) {
            const Hit& h = s->hits[i];
            const City& c = s->dic->cities[size_t(h.city)];
            TPosCityRec r;
            std::memset(&r, 0, sizeof r);
            Put(r.JisCode, c.jis);
            Put(r.Reading, FullReading(*s->dic, c));
            Put(r.Name, FullName(*s->dic, c));
            // Capped at 32767, as a larger count could turn negative in the 16-bit field.
            r.TownCount = int16_t(std::min<size_t>(h.towns.size(), INT16_MAX));
            r.OfficeCount = int16_t(std::min<size_t>(h.offices.size(), INT16_MAX));
            std::memcpy(&cities[i], &r, sizeof r);
        }
        return DIC_OK;
    });
}

DIC_EXPORT int32_t DLZPLSTTownList(int32_t handle, const TPosCityRec* city, TPosTownRec* towns,
                                   int32_t reserved, int32_t n)
{
    return Guard([&] {
        const auto s = searches().get(handle);
        if (!s)
            return DIC_BAD_HANDLE;
        if (!city || !towns || n < 0)
            return DIC_BAD_ARGUMENT;
        const Hit* h = findHit(*s, city);
        // A municipality can be a hit through its offices alone; it then has no towns to list and
        // gets DIC_NOT_FOUND.
        if (!h || h->towns.empty())
            return DIC_NOT_FOUND;
        for (size_t i = 0; i < h->towns.size() && i < size_t(n); ++i) {
            const Town& t = s->dic->towns[size_t(h->towns[i])];
            PutTown(&towns[i], t.postal, t.reading, t.name, BlockCode(t));
        }
        return DIC_OK;
    });
}

// Fills two arrays in step: towns[i] and offices[i] describe the same office, so both need room
// for n records.
DIC_EXPORT int32_t DLZPLSTLgTownList(int32_t handle, const TPosCityRec* city, TPosTownRec* towns,
                                     TLargeOfficeRec* offices, int32_t reserved, int32_t n)
{
    return Guard([&] {
        const auto s = searches().get(handle);
        if (!s)
            return DIC_BAD_HANDLE;
        if (!city || !towns || !offices || n < 0)
            return DIC_BAD_ARGUMENT;
        const Hit* h = findHit(*s, city);
        if (!h || h->offices.empty())
            return DIC_NOT_FOUND;
        for (size_t i = 0; i < h->offices.size() && i < size_t(n); ++i) {
            const Office& o = s->dic->offices[size_t(h->offices[i])];
            // The town fields come from the office's own entry, not from the dictionary's list of
            // towns.
            PutTown(&towns[i], o.postal, o.townReading, o.townName, BlockCode(o.unit));
            PutOffice(&offices[i], o);
        }
        return DIC_OK;
    });
}

DIC_EXPORT int32_t DLZPLSTClose(int32_t handle)
{
    return Guard([&] { return searches().remove(handle) ? DIC_OK : DIC_BAD_HANDLE; });
}

// Bound by the callers, never called; answers that it is not supported.
DIC_EXPORT int32_t DLZPLSTPost(int32_t handle)
{
    return DIC_NOT_SUPPORTED;
}

// A change to an exported signature that no longer fits its declared function type fails here at
// build time.
static_assert(std::is_same_v<decltype(&DLZPLSTFirst), TDLZPLSTFirst>);
static_assert(std::is_same_v<decltype(&DLZPLSTCityList), TDLZPLSTCityList>);
static_assert(std::is_same_v<decltype(&DLZPLSTTownList), TDLZPLSTTownList>);
static_assert(std::is_same_v<decltype(&DLZPLSTLgTownList), TDLZPLSTLgTownList>);
static_assert(std::is_same_v<decltype(&DLZPLSTClose), TDLZPLSTClose>);
static_assert(std::is_same_v<decltype(&DLZPLSTPost), TDLZPLSTPost>);
