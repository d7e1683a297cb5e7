// "Dlzs.dll": the address dictionary. The address text names municipalities by its head (prefecture and
// municipality, or municipality alone); the rest of the text narrows their towns and large offices.
#include "AddressMaster.h"

#include <algorithm>
#include <cstring>

using namespace AddressMaster;

namespace {

// What one call works on. The rest of the text is handed around as a view into this string, so the
// Query must outlive that view and its text must stay unchanged.
struct Query
{
    std::shared_ptr<const Dictionary> dic;
    std::u32string text;
};

// Common start of the exports. The dictionary is loaded before the text is examined, so when both
// are bad the caller gets the load error.
int32_t prepare(const char* address, const char* folder, Query& q)
{
    if (!address || !folder)
        return DIC_BAD_ARGUMENT;
    if (const int32_t rc = Load(folder, q.dic); rc != DIC_OK)
        return rc;
    return NormalisedInput(address, q.text) ? DIC_OK : DIC_BAD_INPUT;
}

// The query, the chosen municipality and the rest of the text after its name.
int32_t chosen(const char* address, const TAdrsCityRec* city, const char* folder, Query& q, int& c,
               std::u32string_view& rest)
{
    if (!city)
        return DIC_BAD_ARGUMENT;
    if (const int32_t rc = prepare(address, folder, q); rc != DIC_OK)
        return rc;
    // The municipality is taken from the JisCode in the caller's record, not searched for in the
    // address; the address only supplies the text that follows the name.
    c = q.dic->findCity(FieldText(city->JisCode, sizeof city->JisCode));
    if (c < 0)
        return DIC_NOT_FOUND;
    // The cut is capped at the text's length because substr throws when it starts beyond the end;
    // at the cap the rest is simply empty. The text is turned into a view first, since substr on
    // the string itself would return a temporary that rest would outlive.
    rest = std::u32string_view(q.text).substr(std::min(CityHead(*q.dic, c, q.text), q.text.size()));
    return DIC_OK;
}

// Offices are chosen by the name of the town they lie in, not by their own name. The result holds
// indexes into the dictionary's offices, in the municipality's order.
std::vector<int> matchOffices(const Dictionary& dic, int c, std::u32string_view rest)
{
    std::vector<int> out;
    for (int o : dic.cities[size_t(c)].offices) {
        std::u32string name;
        Decode(dic.offices[size_t(o)].townName, name);
        // The name gets the same normal form as the query, otherwise differences of width or
        // dashes would hide a match.
        name = Normalise(name);
        // An empty rest takes every office. Otherwise the shorter of the two must begin the
        // longer: with a name of 3 characters, a rest of 5 is compared by its first 3, and a rest
        // of 1 with the name's first character. An empty name is excluded because it would begin
        // any text.
        if (rest.empty() ||
            (!name.empty() && (rest.substr(0, name.size()) == name || name.substr(0, rest.size()) == rest)))
            out.push_back(o);
    }
    return out;
}

// Counts towns or, with offices true, large offices. The count is cleared before the query is
// prepared, so it stays 0 on any later failure.
int32_t townCount(const char* address, const TAdrsCityRec* city, int32_t* n, const char* folder, bool offices)
{
    if (!n)
        return DIC_BAD_ARGUMENT;
    *n = 0;
    Query q;
    int c = 0;
    std::u32string_view rest;
    if (const int32_t rc = chosen(address, city, folder, q, c, rest); rc != DIC_OK)
        return rc;
    // The list exports use the same two match functions, so for the same address, municipality and
    // folder this count is the number of records they have to give.
    const size_t count = offices ? matchOffices(*q.dic, c, rest).size() : MatchTowns(*q.dic, c, rest).size();
    *n = int32_t(count);
    // No match is reported as DIC_NOT_FOUND with a count of 0, not as success.
    return count ? DIC_OK : DIC_NOT_FOUND;
}

} // namespace

// Gives the array size for DLZsJisList, which runs the same match again; nothing is kept between
// the two calls.
DIC_EXPORT int32_t DLZsJisCount(const char* address, int32_t* n, const char* folder)
{
    return Guard([&] {
        if (!n)
            return DIC_BAD_ARGUMENT;
        *n = 0;
        Query q;
        if (const int32_t rc = prepare(address, folder, q); rc != DIC_OK)
            return rc;
        *n = int32_t(MatchCities(*q.dic, q.text).size());
        return *n ? DIC_OK : DIC_NOT_FOUND;
    });
}

// Each record's JisCode is what the town and office exports read to know which municipality was
// chosen.
DIC_EXPORT int32_t DLZsJisList(const char* address, TAdrsCityRec* cities, int32_t n, const char* folder)
{
    return Guard([&] {
        if (!cities || n < 0)
            return DIC_BAD_ARGUMENT;
        Query q;
        if (const int32_t rc = prepare(address, folder, q); rc != DIC_OK)
            return rc;
        const std::vector<CityMatch> matches = MatchCities(*q.dic, q.text);
        if (matches.empty())
            return DIC_NOT_FOUND;
        // Writes at most n records and answers DIC_OK even if more matched; a caller that wants
        // them all takes n from DLZsJisCount.
        for (size_t i = 0; i < matches.size() && i < size_t(n); ++i) {
            const City& c = q.dic->cities[size_t(matches[i].city)];
            const Prefecture& p = q.dic->prefectures[size_t(c.pref)];
            TAdrsCityRec r;
            std::memset(&r, 0, sizeof r);
            Put(r.JisCode, c.jis);
            PutCityParts(r, p, c);
            std::memcpy(&cities[i], &r, sizeof r);
        }
        return DIC_OK;
    });
}

DIC_EXPORT int32_t DLZsTownCount(const char* address, const TAdrsCityRec* city, int32_t* n,
                                 const char* folder)
{
    return Guard([&] { return townCount(address, city, n, folder, false); });
}

DIC_EXPORT int32_t DLZsLargeCount(const char* address, const TAdrsCityRec* city, int32_t* n,
                                  const char* folder)
{
    return Guard([&] { return townCount(address, city, n, folder, true); });
}

// The address must be passed again along with the chosen municipality, because the text after the
// municipality's name is what narrows the towns.
DIC_EXPORT int32_t DLZsTownList(const char* address, const TAdrsCityRec* city, TAdrsTownRec* towns, int32_t n,
                                const char* folder)
{
    return Guard([&] {
        if (!towns || n < 0)
            return DIC_BAD_ARGUMENT;
        Query q;
        int c = 0;
        std::u32string_view rest;
        // From here on rest looks into q.text, which is why q is declared in this scope and not
        // inside chosen().
        if (const int32_t rc = chosen(address, city, folder, q, c, rest); rc != DIC_OK)
            return rc;
        const std::vector<int> matches = MatchTowns(*q.dic, c, rest);
        if (matches.empty())
            return DIC_NOT_FOUND;
        // matches holds indexes into the dictionary's towns, and output slot i belongs to match i.
        // Matches beyond n are left out without an error.
        for (size_t i = 0; i < matches.size() && i < size_t(n); ++i) {
            const Town& t = q.dic->towns[size_t(matches[i])];
            PutTown(&towns[i], t.postal, t.reading, t.name, BlockCode(t));
        }
        return DIC_OK;
    });
}

// The two arrays run in parallel, slot i of each describing one office, so n is the capacity of
// both. DLZsLargeCount gives the number needed.
DIC_EXPORT int32_t DLZsLargeList(const char* address, const TAdrsCityRec* city, TAdrsTownRec* towns,
                                 TLargeOfficeRec* offices, int32_t n, const char* folder)
{
    return Guard([&] {
        if (!towns || !offices || n < 0)
            return DIC_BAD_ARGUMENT;
        Query q;
        int c = 0;
        std::u32string_view rest;
        if (const int32_t rc = chosen(address, city, folder, q, c, rest); rc != DIC_OK)
            return rc;
        const std::vector<int> matches = matchOffices(*q.dic, c, rest);
        if (matches.empty())
            return DIC_NOT_FOUND;
        for (size_t i = 0; i < matches.size() && i < size_t(n); ++i) {
            const Office& o = q.dic->offices[size_t(matches[i])];
            // Postal code and town name are the office's own, while the block code is worked out
            // from its unit.
            PutTown(&towns[i], o.postal, o.townReading, o.townName, BlockCode(o.unit));
            PutOffice(&offices[i], o);
        }
        return DIC_OK;
    });
}

// Each export must match its declared function type exactly or the build stops; the two count
// functions share one type.
static_assert(std::is_same_v<decltype(&DLZsJisCount), TDLZsJisCount>);
static_assert(std::is_same_v<decltype(&DLZsJisList), TDLZsJisList>);
static_assert(std::is_same_v<decltype(&DLZsTownCount), TDLZsTownCount>);
static_assert(std::is_same_v<decltype(&DLZsLargeCount), TDLZsTownCount>);
static_assert(std::is_same_v<decltype(&DLZsTownList), TDLZsTownList>);
static_assert(std::is_same_v<decltype(&DLZsLargeList), TDLZsLargeList>);
