// "Dladcvor.dll": turns an address written before a municipal merger into today's address, split into
// prefecture, municipality and the rest. The municipality is the longest name that starts the address, of
// today's municipalities ("Adrs.dic") or of the former ones ("Merger.dic"); a former one that went to
// several of today's takes the one of which a town starts the rest.
#include "AdrsConvApi.h"
#include "AddressMaster.h"
#include "AddressReading.h"
#include "MergerTable.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace AddressMaster;
using namespace AdrsConv;

namespace {

// One former municipality in a form ready for matching. An entry is kept only when `today` holds
// at least one index, which chooseToday relies on when it takes the front one.
struct FormerKeys
{
    // Zero-based index, shared by the dictionary's `prefNames` and `prefectures`.
    int pref = 0;
    std::vector<std::u32string> keys; // normalised, longest first
    std::vector<int> today;           // municipalities of the dictionary
};

// The mergers resolved against one dictionary.
struct Context
{
    // Keeps the dictionary alive for as long as the context is in use, since the numbers in
    // `formers` are indexes into it.
    std::shared_ptr<const Dictionary> dic;
    std::shared_ptr<const MergerTable> table;
    std::vector<FormerKeys> formers;
};

std::u32string normalised(std::string_view cp932)
{
    std::u32string wide;
    Decode(cp932, wide);
    return Normalise(wide);
}

std::shared_ptr<const Context> build(std::shared_ptr<const Dictionary> dic,
                                     std::shared_ptr<const MergerTable> table)
{
    auto ctx = std::make_shared<Context>();
    const MatchKeys& keys = dic->keys();
    for (const Merger& m : table->mergers) {
        FormerKeys f;
        const std::u32string pref = normalised(m.pref);
        const auto p = std::find(keys.prefNames.begin(), keys.prefNames.end(), pref);
        if (p == keys.prefNames.end())
            continue;
        f.pref = int(p - keys.prefNames.begin());
        for (std::string_view name : m.today) {
            const std::u32string wanted = normalised(name);
            // Only this prefecture's municipalities are compared, so a namesake elsewhere cannot
            // slip in. The merger's own order is kept, and it decides the fallback in chooseToday.
            for (int c : dic->prefectures[size_t(f.pref)].cities)
                if (keys.cityNames[size_t(c)] == wanted)
                    f.today.push_back(c);
        }
        if (f.today.empty())
            continue;
        const std::u32string former = normalised(m.former);
        f.keys = {pref + former, former};
        // The county is often left out: 庵原郡蒲原町 is also 蒲原町.
        const size_t gun = former.find(U'郡');
        // A leading 郡, as in 郡山市, marks no county. A trailing one would leave the prefecture alone
        // as a key, which would match every address in it. For 庵原郡蒲原町, `gun` is 2 and the short
        // key starts at index 3.
        if (gun != std::u32string::npos && gun >= 1 && gun + 1 < former.size()) {
            f.keys.push_back(pref + former.substr(gun + 1));
            f.keys.push_back(former.substr(gun + 1));
        }
        // convert stops at the first key that fits, so the longest must come first.
        std::stable_sort(f.keys.begin(), f.keys.end(), [](const std::u32string& a, const std::u32string& b) {
            return a.size() > b.size();
        });
        ctx->formers.push_back(std::move(f));
    }
    ctx->dic = std::move(dic);
    ctx->table = std::move(table);
    return ctx;
}

// Keeps one context for the process and rebuilds it only when the dictionary or merger table is a
// different object from the cached one. A request still holding the previous context keeps it
// alive through its own pointer.
int32_t load(const char* folder, std::shared_ptr<const Context>& out)
{
    std::shared_ptr<const Dictionary> dic;
    std::shared_ptr<const MergerTable> table;
    if (Load(folder, dic) != DIC_OK || !LoadMergers(folder, table))
        return AdrsConvNoData;
    static std::mutex mutex;
    static std::shared_ptr<const Context> cached;
    std::lock_guard lock(mutex);
    if (!cached || cached->dic != dic || cached->table != table)
        cached = build(std::move(dic), std::move(table));
    out = cached;
    return AdrsConvOk;
}

std::u32string_view trimmed(std::u32string_view s)
{
    auto blank = [](char32_t c) { return c == U' ' || c == 0x3000 || c == U'\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Of several of today's municipalities, the one with the longest town name starting the rest; else the
// first.
int chooseToday(const Dictionary& dic, const std::vector<int>& today, std::u32string_view rest)
{
    if (rest.substr(0, 2) == U"大字")
        rest.remove_prefix(2);
    int best = today.front();
    size_t longest = 0;
    for (int c : today)
        if (const int t = BestTown(dic, c, rest);
            t >= 0 && dic.keys().townNames[size_t(t)].size() > longest) {
            longest = dic.keys().townNames[size_t(t)].size();
            best = c;
        }
    return best;
}

// Matches on the normalised text but cuts the rest from the original. The result is written only
// on success; every error return leaves it untouched.
int32_t convert(const TCvtAdrsRequest* request, TCvtAdrsResult* result)
{
    if (!request || !result)
        return AdrsConvBadArgument;
    std::string folder;
    if (!FolderFieldPath(FieldText(request->Folder, sizeof request->Folder), folder))
        return AdrsConvNoData;
    std::shared_ptr<const Context> ctx;
    if (const int32_t rc = load(folder.c_str(), ctx); rc != AdrsConvOk)
        return rc;
    const Dictionary& dic = *ctx->dic;
    std::u32string text;
    if (!Decode(FieldText(request->Address, CvtAdrsMaxAddress), text))
        return AdrsConvNotFound;
    // The copy is needed because the trimmed view points into `text` itself.
    text = std::u32string(trimmed(text));
    const std::u32string norm = Normalise(text);

    // Counts characters of `norm` taken up by the municipality, not characters of `text`.
    size_t head = 0;
    int city = BestCity(dic, norm, &head);
    // The same name in two prefectures without a prefecture to tell them apart.
    bool ambiguous = false;
    if (city >= 0)
        for (int other : CitiesStartingLike(dic, norm))
            ambiguous = ambiguous || (dic.cities[size_t(other)].pref != dic.cities[size_t(city)].pref &&
                                      CityHead(dic, other, norm) == head);
    for (const FormerKeys& f : ctx->formers)
        for (const std::u32string& key : f.keys)
            if (key.size() > head && std::u32string_view(norm).substr(0, key.size()) == key) {
                head = key.size();
                city = chooseToday(dic, f.today, std::u32string_view(norm).substr(head));
                ambiguous = false;
                // Leaves only this entry's keys; a later entry may still win with a longer one.
                break;
            }
    if (city < 0 || ambiguous)
        return AdrsConvNotFound;

    const City& c = dic.cities[size_t(city)];
    const std::string pref(dic.prefectures[size_t(c.pref)].name);
    // Normalising can change the length, so `head` is converted back before cutting. The rest thus
    // keeps the spelling the caller gave.
    const std::string rest =
        Encode(std::u32string(trimmed(std::u32string_view(text).substr(OriginalLength(text, head)))));
    // An exact fit is refused too, leaving at least one byte for the terminator.
    if (pref.size() >= sizeof result->Prefecture || c.name.size() >= sizeof result->City ||
        rest.size() >= sizeof result->Rest)
        return AdrsConvTooLong;
    TCvtAdrsResult r;
    std::memset(&r, 0, sizeof r);
    Put(r.Address, pref + std::string(c.name) + rest);
    Put(r.Prefecture, pref);
    Put(r.City, c.name);
    Put(r.Rest, rest);
    std::memcpy(result, &r, sizeof r);
    return AdrsConvOk;
}

} // namespace

// Returns 1 only on success. `rc` may be null, in which case the reason for a failure is lost.
DIC_EXPORT uint8_t CvtAdrs(const TCvtAdrsRequest* request, TCvtAdrsResult* result, int32_t* rc)
{
    const int32_t code = Guard([&] { return convert(request, result); });
    if (rc)
        *rc = code == DIC_INTERNAL ? AdrsConvInternal : code;
    return code == AdrsConvOk;
}

// Stops the build if the export and the function pointer type callers use drift apart.
static_assert(std::is_same_v<decltype(&CvtAdrs), CvtAdrsProc>);
