// The address master: parsing and caching "Adrs.dic", the record helpers and the address normalisation.
#include "AddressMaster.h"

#include "DictionaryFileCache.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace AddressMaster {

namespace {

constexpr std::string_view Header = "TOVAREL ADRS 1";

// The length must be exactly n. An empty view with n = 0 passes, so a caller with a variable
// length has to rule out the empty field itself, as the X lines do.
bool isDigits(std::string_view s, size_t n)
{
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parseNumber(std::string_view s, uint32_t& out)
{
    // Ten digits are enough for the largest 32-bit value, 4294967295, and keep the 64-bit sum from
    // overflowing. 4294967296 also has ten digits and is turned down by the check after the loop.
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    out = uint32_t(v);
    return true;
}

bool validUnit(std::string_view s)
{
    return UnitIndex(s) >= 0;
}

// Into fields, whose storage the lines of a file share.
void split(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (;;) {
        const size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return;
        line.remove_prefix(tab + 1);
    }
}

// True for the first byte of a two-byte CP932 character. The gap between the ranges, 0xA0 to 0xDF,
// holds the half-width katakana, which are single bytes.
bool isLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Owns one iconv descriptor. The descriptor carries conversion state, so one object must not be
// used by two threads at once. If opening fails, the object still exists and run returns false.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    // A copy would hold the same descriptor and close it a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in into out; false on an invalid or incomplete sequence.
    bool run(const char* in, size_t inLength, std::string& out)
    {
        out.clear();
        if (m_cd == iconv_t(-1))
            return false;
        // Puts the descriptor back into its initial state, since an earlier run may have stopped
        // in the middle of a sequence.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        size_t left = inLength;
        char buffer[1024];
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            const size_t rc = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buffer, size_t(dst - buffer));
            // E2BIG only says that the 1024-byte buffer is full. Its content has already been
            // appended and src and left have moved on, so the loop continues with the rest.
            // Another error ends the run, with the part converted so far left in out.
            if (rc == size_t(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

bool decodeWith(Converter& conv, std::string_view cp932, std::u32string& out)
{
    std::string bytes;
    out.clear();
    if (!conv.run(cp932.data(), cp932.size(), bytes))
        return false;
    // UTF-32 takes four bytes a character. The bytes are copied as they are, so the LE in the
    // encoding name has to agree with the byte order of the machine.
    out.resize(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return true;
}

int kanjiDigit(char32_t c)
{
    switch (c) {
    case U'〇':
        return 0;
    case U'一':
        return 1;
    case U'二':
        return 2;
    case U'三':
        return 3;
    case U'四':
        return 4;
    case U'五':
        return 5;
    case U'六':
        return 6;
    case U'七':
        return 7;
    case U'八':
        return 8;
    case U'九':
        return 9;
    default:
        return -1;
    }
}

int kanjiUnit(char32_t c)
{
    return c == U'十' ? 10 : c == U'百' ? 100 : c == U'千' ? 1000 : 0;
}

// The long vowel mark ー is left out on purpose: it is a letter in katakana names, and Normalise
// takes it for a dash only after a digit.
bool isDash(char32_t c)
{
    return (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == U'-';
}

} // namespace

// Reads the lines in one pass, checking each against those before it, then derives the per-city
// tables and the postal index. The lookups rely on the orders enforced here. On false the tables
// are left partly filled, and the object must not be used.
bool Dictionary::parse()
{
    std::string_view rest(bytes);
    const size_t first = rest.find('\n');
    // The first line has to equal the header exactly; even a CR before the line feed makes it
    // differ.
    if (first == std::string_view::npos || rest.substr(0, first) != Header)
        return false;
    rest.remove_prefix(first + 1);
    // Room for every town and office at once: grown line by line, the tables are copied again and again.
    size_t townLines = 0, officeLines = 0;
    // Looks only at the letter after each line feed, without checking the line. A wrong count does
    // no harm, as it only sets the reserved room.
    for (size_t at = bytes.find('\n'); at != std::string::npos && at + 1 < bytes.size();
         at = bytes.find('\n', at + 1)) {
        townLines += bytes[at + 1] == 'T' ? 1 : 0;
        officeLines += bytes[at + 1] == 'O' ? 1 : 0;
    }
    towns.reserve(townLines);
    offices.reserve(officeLines);
    postals.reserve(townLines + officeLines);
    int currentCity = -1;
    std::vector<std::string_view> f;
    while (!rest.empty()) {
        const size_t eol = rest.find('\n');
        // The last line needs its line feed too, so a file cut off within a line is refused.
        if (eol == std::string_view::npos)
            return false;
        split(rest.substr(0, eol), f);
        rest.remove_prefix(eol + 1);
        // split gives at least one field even for an empty line, so f[0] exists. An empty line has
        // no known kind and is refused below.
        const std::string_view kind = f[0];
        if (kind == "P") {
            Prefecture p;
            if (f.size() != 6 || !isDigits(f[1], 2) || !parseNumber(f[4], p.lat) ||
                !parseNumber(f[5], p.lon) || !cities.empty())
                return false;
            p.code = (f[1][0] - '0') * 10 + (f[1][1] - '0');
            // Codes must run 01, 02, 03 without a gap, so that code minus one is the index into
            // prefectures. The city and ward area lines count on this.
            if (p.code != int(prefectures.size()) + 1 || p.code > 47)
                return false;
            p.name = f[2];
            p.reading = f[3];
            prefectures.push_back(p);
        } else if (kind == "C") {
            City c;
            // Codes must rise strictly, which rules out duplicates and lets findCity use a binary
            // search. No city may follow an A line, so an area code checked against the cities
            // cannot clash with a later one.
            if (f.size() != 7 || !isDigits(f[1], 5) || !parseNumber(f[4], c.lat) ||
                !parseNumber(f[5], c.lon) || !(f[6].empty() || isDigits(f[6], 7)) ||
                (!cities.empty() && cities.back().jis >= f[1]) || !wardAreas.empty())
                return false;
            c.jis = f[1];
            // The first two digits name the prefecture: 13101 gives 13 - 1 = index 12. A code
            // starting with 00 gives -1 and is refused.
            c.pref = (f[1][0] - '0') * 10 + (f[1][1] - '0') - 1;
            if (c.pref < 0 || c.pref >= int(prefectures.size()))
                return false;
            c.name = f[2];
            c.reading = f[3];
            c.postal = f[6];
            currentCity = int(cities.size());
            prefectures[size_t(c.pref)].cities.push_back(currentCity);
            cities.push_back(std::move(c));
        } else if (kind == "T") {
            Town t;
            uint32_t chome = 0;
            // A town repeats the code of the city line it stands under, so a line that has slipped
            // under another city is caught.
            if (f.size() != 9 || currentCity < 0 || f[1] != cities[size_t(currentCity)].jis ||
                !validUnit(f[2]) || !isDigits(f[3], 7) || !parseNumber(f[6], chome) || chome > 99 ||
                !parseNumber(f[7], t.lat) || !parseNumber(f[8], t.lon))
                return false;
            t.city = currentCity;
            t.unit = f[2];
            t.postal = f[3];
            t.name = f[4];
            t.reading = f[5];
            t.chome = int(chome);
            cities[size_t(currentCity)].towns.push_back(int(towns.size()));
            towns.push_back(t);
        } else if (kind == "O") {
            Office o;
            if (f.size() != 10 || currentCity < 0 || f[1] != cities[size_t(currentCity)].jis ||
                !validUnit(f[2]) || !isDigits(f[3], 7) || !parseNumber(f[8], o.lat) ||
                !parseNumber(f[9], o.lon))
                return false;
            o.city = currentCity;
            o.unit = f[2];
            o.postal = f[3];
            o.townName = f[4];
            o.townReading = f[5];
            o.name = f[6];
            o.reading = f[7];
            cities[size_t(currentCity)].offices.push_back(int(offices.size()));
            offices.push_back(o);
        } else if (kind == "A") {
            WardArea a;
            // Area codes rise strictly for findWardArea and must not be a city's code, because the
            // exchange lines look up both kinds by the same five digits.
            if (f.size() != 5 || !isDigits(f[1], 5) || cities.empty() || !exchanges.empty() ||
                findCity(f[1]) >= 0 || (!wardAreas.empty() && wardAreas.back().code >= f[1]))
                return false;
            a.code = f[1];
            // The range is not tested here. Each member must have the same prefecture, and at
            // least one member is needed, since an empty list yields an empty code that fails the
            // lookup.
            a.pref = (f[1][0] - '0') * 10 + (f[1][1] - '0') - 1;
            a.name = f[2];
            a.reading = f[3];
            for (std::string_view list = f[4];;) {
                const size_t comma = list.find(',');
                const std::string_view code = list.substr(0, comma);
                // findCity cuts a longer code to five characters, so the length is tested first;
                // otherwise 131019 would pass for 13101.
                const int city = code.size() == 5 ? findCity(code) : -1;
                if (city < 0 || std::find(a.members.begin(), a.members.end(), city) != a.members.end())
                    return false;
                const City& c = cities[size_t(city)];
                // A ward's name and reading go on from the area's.
                if (c.pref != a.pref || c.name.size() <= a.name.size() ||
                    c.name.substr(0, a.name.size()) != a.name ||
                    c.reading.substr(0, a.reading.size()) != a.reading)
                    return false;
                a.members.push_back(city);
                if (comma == std::string_view::npos)
                    break;
                list.remove_prefix(comma + 1);
            }
            // Closes the current city: a T or O line after a ward area is refused.
            currentCity = -1;
            wardAreas.push_back(std::move(a));
        } else if (kind == "X") {
            Exchange x;
            // The prefix has one to nine digits and rises strictly in text order, not by number:
            // 11 comes before 3.
            if (f.size() != 3 || f[1].empty() || f[1].size() > 9 || !isDigits(f[1], f[1].size()) ||
                (!exchanges.empty() && exchanges.back().prefix >= f[1]))
                return false;
            x.prefix = f[1];
            std::string_view list = f[2];
            while (!list.empty()) {
                const size_t comma = list.find(',');
                const std::string_view code = list.substr(0, comma);
                const int city = code.size() == 5 ? findCity(code) : -1;
                const int area = city < 0 && code.size() == 5 ? findWardArea(code) : -1;
                if (city < 0 && area < 0)
                    return false;
                // One list holds both kinds. A city keeps its index, 0 or more, and area k is
                // stored as -1 - k, so area 0 becomes -1 and area 2 becomes -3. The same formula
                // turns it back.
                x.areas.push_back(city >= 0 ? city : -1 - area);
                // An area stands for its member cities, sorted on a copy so that the area keeps
                // its own order. A city listed both alone and through its area is entered once.
                std::vector<int> served =
                    city >= 0 ? std::vector<int>{city} : wardAreas[size_t(area)].members;
                std::sort(served.begin(), served.end());
                for (int c : served)
                    if (std::find(x.cities.begin(), x.cities.end(), c) == x.cities.end())
                        x.cities.push_back(c);
                if (comma == std::string_view::npos)
                    break;
                list.remove_prefix(comma + 1);
            }
            // An empty list skips the loop above and ends here.
            if (x.cities.empty())
                return false;
            exchanges.push_back(std::move(x));
        } else {
            return false;
        }
    }
    std::unordered_map<std::string_view, std::vector<std::string_view>> codesOf;
    std::unordered_map<std::string_view, std::string_view> codeOfName;
    std::unordered_set<std::string_view> shared;
    for (size_t c = 0; c < cities.size(); ++c) {
        City& city = cities[c];
        for (int t : city.towns) {
            const Town& town = towns[size_t(t)];
            // The last value tells which table the index belongs to: false for towns, true for
            // offices. Unit 000 gets a postal entry but is kept out of the oaza list.
            postals.push_back({town.postal, int(c), t, false});
            if (town.unit != "000")
                city.oazas.push_back(t);
        }
        // One entry per oaza unit (its first town), in unit order, which is reading order.
        std::stable_sort(city.oazas.begin(), city.oazas.end(),
                         [this](int a, int b) { return towns[size_t(a)].unit < towns[size_t(b)].unit; });
        // unique drops only neighbours, so it needs the sort. Because that sort is stable, towns
        // of one unit stay in file order and the one kept is the first.
        city.oazas.erase(
            std::unique(city.oazas.begin(), city.oazas.end(),
                        [this](int a, int b) { return towns[size_t(a)].unit == towns[size_t(b)].unit; }),
            city.oazas.end());
        // Further postal codes of a unit, in file order. (Looked up by key only: hashed, which halves the
        // time of reading the nationwide file.)
        codesOf.clear();
        for (int t : city.towns) {
            Town& town = towns[size_t(t)];
            if (town.unit == "000")
                continue;
            std::vector<std::string_view>& codes = codesOf[town.unit];
            const auto at = std::find(codes.begin(), codes.end(), town.postal);
            // The first code of a unit gives 0, also when it comes again; a new code takes the
            // next place in the list. Codes a, b, a, c give 0, VariantBase + 1, 0 and VariantBase
            // + 2.
            town.variant = at == codes.begin() ? 0 : VariantBase + int(at - codes.begin());
            if (at == codes.end()) {
                // Keeps the variant at 999 or below: the code about to be added would get
                // VariantBase + codes.size().
                if (codes.size() > size_t(999 - VariantBase))
                    return false;
                codes.push_back(town.postal);
            }
        }
        codeOfName.clear();
        shared.clear();
        for (int t : city.towns) {
            const Town& town = towns[size_t(t)];
            // emplace keeps the first postal code of a name. Comparing later towns with that one
            // is enough, for if two codes of a name differ, at least one differs from the first.
            const auto [at, added] = codeOfName.emplace(town.name, town.postal);
            if (!added && at->second != town.postal && !town.name.empty())
                shared.insert(town.name);
        }
        // Needs a pass of its own: the first town of a shared name is met before the second one
        // shows that it is shared.
        for (int t : city.towns)
            towns[size_t(t)].sharedName = shared.count(towns[size_t(t)].name) > 0;
        for (int o : city.offices)
            postals.push_back({offices[size_t(o)].postal, int(c), o, true});
    }
    // Stable, so entries with the same postal code stay in city order, with a city's towns ahead
    // of its offices.
    std::stable_sort(postals.begin(), postals.end(),
                     [](const PostalEntry& a, const PostalEntry& b) { return a.postal < b.postal; });
    return true;
}

// Works on the areas read so far as well, since they are appended in rising order; parse uses it
// that way for the exchange lines.
int Dictionary::findWardArea(std::string_view code) const
{
    auto it = std::lower_bound(wardAreas.begin(), wardAreas.end(), code,
                               [](const WardArea& a, std::string_view c) { return a.code < c; });
    return it != wardAreas.end() && it->code == code ? int(it - wardAreas.begin()) : -1;
}

int Dictionary::findCity(std::string_view jis) const
{
    // Longer codes are accepted and only their first five characters count.
    jis = jis.substr(0, 5);
    auto it = std::lower_bound(cities.begin(), cities.end(), jis,
                               [](const City& c, std::string_view j) { return c.jis < j; });
    return it != cities.end() && it->jis == jis ? int(it - cities.begin()) : -1;
}

// Returns an index into towns, not into the city's oaza list, or -1. The search needs the list in
// unit order, which parse sets up last.
int Dictionary::findOaza(int city, std::string_view unit) const
{
    if (city < 0 || city >= int(cities.size()))
        return -1;
    const std::vector<int>& oazas = cities[size_t(city)].oazas;
    auto it = std::lower_bound(oazas.begin(), oazas.end(), unit,
                               [this](int t, std::string_view u) { return towns[size_t(t)].unit < u; });
    return it != oazas.end() && towns[size_t(*it)].unit == unit ? *it : -1;
}

// Goes through the towns one by one, because the oaza list holds only the first town of each unit.
// If several towns share unit and variant, the first in the file is returned.
int Dictionary::findVariant(int city, std::string_view unit, int variant) const
{
    if (city < 0 || city >= int(cities.size()))
        return -1;
    for (int t : cities[size_t(city)].towns)
        if (towns[size_t(t)].unit == unit && towns[size_t(t)].variant == variant)
            return t;
    return -1;
}

int Dictionary::findChome(int city, std::string_view unit, int* chome) const
{
    const int index = UnitIndex(unit);
    if (city < 0 || city >= int(cities.size()) || index < 0)
        return -1;
    const std::vector<int>& oazas = cities[size_t(city)].oazas;
    // The last oaza before the unit; the unit is one of its 丁目 when it lies within their count.
    auto it = std::lower_bound(oazas.begin(), oazas.end(), index,
                               [this](int t, int i) { return UnitIndex(towns[size_t(t)].unit) < i; });
    if (it == oazas.begin())
        return -1;
    const Town& oaza = towns[size_t(*std::prev(it))];
    // With an oaza at index 40 that counts 5 丁目, index 43 gives n = 3 and is accepted, while index
    // 46 gives 6 and is refused. The unit of an oaza itself is measured from the oaza before it.
    // *chome is written only on success.
    const int n = index - UnitIndex(oaza.unit);
    if (n < 1 || n > oaza.chome)
        return -1;
    *chome = n;
    return *std::prev(it);
}

// Builds the match keys on the first call. call_once makes threads that come in meanwhile wait,
// and afterwards the keys are only read.
const MatchKeys& Dictionary::keys() const
{
    std::call_once(m_keysOnce, [this] {
        Converter conv("UTF-32LE", "CP932");
        // Names go through the same Normalise as the input, so both sides are written alike: 三番町
        // is held as 3番町 and also matches an address written with a digit.
        auto norm = [&conv](std::string_view text) {
            std::u32string wide;
            decodeWith(conv, text, wide);
            return Normalise(wide);
        };
        // Has to run before the cities, whose keys begin with the prefecture name.
        for (const Prefecture& p : prefectures)
            m_keys.prefNames.push_back(norm(p.name));
        for (const City& c : cities) {
            const std::u32string pref = m_keys.prefNames[size_t(c.pref)];
            const std::u32string name = norm(c.name);
            std::vector<std::u32string> keys{pref + name, name};
            // Addresses often leave out the county: 北群馬郡榛東村 is also 榛東村 (郡山市 has none).
            const size_t gun = name.find(U'郡');
            if (gun != std::u32string::npos && gun >= 1 && gun + 1 < name.size() &&
                (name.back() == U'町' || name.back() == U'村')) {
                keys.push_back(pref + name.substr(gun + 1));
                keys.push_back(name.substr(gun + 1));
            }
            // Longest first, so that CityHead may stop at its first hit. For 群馬県 and 北群馬郡榛東村 the
            // keys have 10, 7, 6 and 3 characters.
            std::stable_sort(keys.begin(), keys.end(), [](const std::u32string& a, const std::u32string& b) {
                return a.size() > b.size();
            });
            for (const std::u32string& key : keys) {
                if (key.empty())
                    continue;
                std::vector<int>& list = m_keys.citiesByFirst[key.front()];
                // The size of cityKeys is the index of this city, whose keys are added only after
                // the loop. Cities come in rising order, so a look at the last entry is enough to
                // avoid listing one twice.
                if (list.empty() || list.back() != int(m_keys.cityKeys.size()))
                    list.push_back(int(m_keys.cityKeys.size()));
            }
            m_keys.cityKeys.push_back(std::move(keys));
            m_keys.cityNames.push_back(name);
        }
        // Adds an entry for each town, even an empty one, so that townNames and towns share their
        // indexes.
        for (const Town& t : towns)
            m_keys.townNames.push_back(norm(t.name));
    });
    return m_keys;
}

int32_t Load(const char* folder, std::shared_ptr<const Dictionary>& out)
{
    if (!folder)
        return DIC_BAD_ARGUMENT;
    std::string path(folder);
    // An empty folder stays empty and the file is looked up in the working directory; a slash
    // added here would point to the root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += AddressDicFile;
    switch (LoadDictionaryFile(path, out, [](Dictionary& dic) { return dic.parse(); })) {
    case DictionaryFileState::Loaded:
        return DIC_OK;
    case DictionaryFileState::Missing:
        return DIC_NO_DICTIONARY;
    default:
        return DIC_BAD_DICTIONARY;
    }
}

// A field filled to its full width has no terminating zero, so the search for one stops at n. The
// view points into the field and must not outlive it.
std::string_view FieldText(const char* field, size_t n)
{
    return std::string_view(field, strnlen(field, n));
}

// Copies what fits without cutting a two-byte character and fills the rest with zeros. Three such
// characters in a field of 5 bytes leave 4 bytes of text and one zero. A text of exactly the
// field's width gets no terminating zero.
void Put(char* field, size_t width, std::string_view text)
{
    std::memset(field, 0, width);
    if (width == 0)
        return;
    size_t end = 0;
    while (end < text.size()) {
        const size_t step = isLead(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + step > width)
            break;
        end += step;
    }
    if (end > 0) // an empty view may have no data at all
        std::memcpy(field, text.data(), end);
}

// Writes the number in full-width digits, counted from 0xFF10: 12 becomes １２丁目, in CP932.
std::string ChomeText(int n)
{
    std::u32string text;
    for (char c : std::to_string(n))
        text += char32_t(0xFF10 + (c - '0'));
    return Encode(text + U"丁目");
}

std::string FullWidth(const std::u32string& text)
{
    // The printable ASCII characters 0x21 to 0x7E move to 0xFF01 to 0xFF5E: A, 0x41, becomes
    // 0xFF21. The space stays as it is.
    std::u32string wide;
    for (char32_t c : text)
        wide += c > 0x20 && c < 0x7F ? c + 0xFEE0 : c;
    return Encode(wide);
}

void PutOffice(TLargeOfficeRec* out, const Office& office)
{
    TLargeOfficeRec r;
    // Clears the padding along with the fields, so the bytes copied out are all defined. The final
    // memcpy asks no alignment of out.
    std::memset(&r, 0, sizeof r);
    Put(r.Reading, office.reading);
    Put(r.Name, office.name);
    std::memcpy(out, &r, sizeof r);
}

// Gives the first character, one or two bytes long. A lone lead byte at the end counts as one.
std::string_view Head(std::string_view reading)
{
    if (reading.empty())
        return reading;
    return reading.substr(0, isLead(static_cast<unsigned char>(reading[0])) && reading.size() > 1 ? 2 : 1);
}

bool Decode(std::string_view cp932, std::u32string& out)
{
    Converter conv("UTF-32LE", "CP932");
    return decodeWith(conv, cp932, out);
}

std::string Encode(const std::u32string& text)
{
    Converter conv("CP932", "UTF-32LE");
    std::string out;
    // A failed conversion gives an empty string instead of the part converted so far, so a caller
    // cannot take a cut text for a whole one.
    if (!conv.run(reinterpret_cast<const char*>(text.data()), text.size() * 4, out))
        out.clear();
    return out;
}

std::string EncodeUtf8(const std::u32string& text)
{
    Converter conv("UTF-8", "UTF-32LE");
    std::string out;
    if (!conv.run(reinterpret_cast<const char*>(text.data()), text.size() * 4, out))
        out.clear();
    return out;
}

// Turns a CP932 folder field into a UTF-8 path. An empty field decodes without error but still
// gives false.
bool FolderFieldPath(std::string_view field, std::string& out)
{
    std::u32string wide;
    if (!Decode(field, wide))
        return false;
    out = EncodeUtf8(wide);
    return !out.empty();
}

// Brings addresses into one spelling for comparison: numerals as ASCII digits, full-width ASCII as
// plain, no blanks, one kind of dash. Names and input must both pass through it before they are
// compared.
std::u32string Normalise(const std::u32string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        if (kanjiDigit(c) >= 0 || kanjiUnit(c)) {
            // A run of kanji numerals becomes its value: 二十九 29, 百二 102, 一〇 10.
            uint64_t total = 0, current = 0;
            for (; i < text.size() && (kanjiDigit(text[i]) >= 0 || kanjiUnit(text[i])); ++i) {
                if (const int unit = kanjiUnit(text[i])) {
                    // A unit without a digit before it counts once: 千二百 adds 1000, then 2 times
                    // 100, and gives 1200. Digits after the last unit stay in current and are
                    // added at the end.
                    total += (current ? current : 1) * uint64_t(unit);
                    current = 0;
                } else {
                    current = current * 10 + uint64_t(kanjiDigit(text[i]));
                }
                if (total + current > 99999999)
                    break;
            }
            for (char ch : std::to_string(total + current))
                out += char32_t(ch);
            continue;
        }
        ++i;
        // Comes before the tests below, so that a full-width hyphen is seen as a dash and a
        // full-width digit as a digit.
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;
        if (c == U' ' || c == 0x3000 || c == U'\t')
            continue;
        // Small and large kana are both in use in place names: 霞ヶ関 and 霞ケ関 become the same text.
        if (c == U'ヶ' || c == U'ヵ')
            c = c == U'ヶ' ? U'ケ' : U'カ';
        // Looks at the output, where numerals are already digits and blanks are gone: 一ー二 becomes
        // 1-2, while the mark in コーポ stays.
        const bool afterDigit = !out.empty() && out.back() >= U'0' && out.back() <= U'9';
        if (isDash(c) || ((c == U'ー' || c == 0xFF70) && afterDigit))
            c = U'-';
        out += c;
    }
    return out;
}

// The view returned points into text and must not outlive it. Without a prefecture at the start
// the text comes back whole and *pref is -1; pref may be null.
std::u32string_view StripPrefecture(const Dictionary& dic, std::u32string_view text, int* pref)
{
    const MatchKeys& keys = dic.keys();
    for (size_t p = 0; p < keys.prefNames.size(); ++p) {
        const std::u32string& name = keys.prefNames[p];
        if (!name.empty() && text.substr(0, name.size()) == name) {
            if (pref)
                *pref = int(p);
            return text.substr(name.size());
        }
    }
    if (pref)
        *pref = -1;
    return text;
}

bool NormalisedInput(const char* text, std::u32string& out)
{
    out.clear();
    if (!text)
        return false;
    std::u32string wide;
    // Reads at most 1024 bytes, fewer if a zero comes first. Text of nothing but blanks is empty
    // after Normalise and gives false, like text that cannot be decoded.
    if (!Decode(FieldText(text, 1024), wide))
        return false;
    out = Normalise(wide);
    return !out.empty();
}

// Returns how many characters of text the city takes up, or 0 if it does not start with one of the
// keys. As these run from long to short, the first hit is the longest. The city index is not
// checked.
size_t CityHead(const Dictionary& dic, int city, std::u32string_view text)
{
    for (const std::u32string& key : dic.keys().cityKeys[size_t(city)])
        if (!key.empty() && text.substr(0, key.size()) == key)
            return key.size();
    return 0;
}

const std::vector<int>& CitiesStartingLike(const Dictionary& dic, std::u32string_view text)
{
    static const std::vector<int> none;
    if (text.empty())
        return none;
    const auto& index = dic.keys().citiesByFirst;
    const auto it = index.find(text.front());
    return it == index.end() ? none : it->second;
}

int BestCity(const Dictionary& dic, std::u32string_view text, size_t* head)
{
    int best = -1;
    *head = 0;
    for (int c : CitiesStartingLike(dic, text)) {
        // Only a longer head replaces the best one, so on a tie the city that comes first in the
        // file stays.
        const size_t h = CityHead(dic, c, text);
        if (h > *head) {
            *head = h;
            best = c;
        }
    }
    return best;
}

int BestTown(const Dictionary& dic, int city, std::u32string_view rest)
{
    const MatchKeys& keys = dic.keys();
    int town = -1;
    for (int t : dic.cities[size_t(city)].towns) {
        const std::u32string& name = keys.townNames[size_t(t)];
        // The longest name wins: with towns 本町 and 本町東, the rest 本町東3 gives 本町東.
        if (!name.empty() && rest.substr(0, name.size()) == name &&
            (town < 0 || name.size() > keys.townNames[size_t(town)].size()))
            town = t;
    }
    return town;
}

std::vector<CityMatch> MatchCities(const Dictionary& dic, std::u32string_view text)
{
    std::vector<CityMatch> out;
    for (size_t c = 0; c < dic.cities.size(); ++c)
        if (const size_t head = CityHead(dic, int(c), text))
            out.push_back({int(c), head});
    // A text that starts with a complete city name is settled here. Only without such a hit is it
    // taken as the unfinished beginning of a name.
    if (!out.empty())
        return out;
    int pref = -1;
    const std::u32string_view rest = StripPrefecture(dic, text, &pref);
    const MatchKeys& keys = dic.keys();
    for (size_t c = 0; c < dic.cities.size(); ++c) {
        // Without a prefecture pref is -1 and the cities of the whole country are tried.
        if (pref >= 0 && dic.cities[c].pref != pref)
            continue;
        const std::u32string& name = keys.cityNames[c];
        const size_t gun = name.find(U'郡');
        const bool county =
            gun != std::u32string::npos && gun >= 1 && (name.back() == U'町' || name.back() == U'村');
        const std::u32string_view plain =
            county ? std::u32string_view(name).substr(gun + 1) : std::u32string_view(name);
        // After 群馬県北 the rest is 北, which begins 北群馬郡榛東村; a rest of 榛 finds it through the name
        // without the county. An empty rest takes each city not skipped above. The whole text
        // counts as used, so nothing is left for a town.
        if (rest.empty() || name.substr(0, rest.size()) == rest || plain.substr(0, rest.size()) == rest)
            out.push_back({int(c), text.size()});
    }
    return out;
}

std::vector<int> MatchTowns(const Dictionary& dic, int city, std::u32string_view rest)
{
    std::vector<int> out;
    const MatchKeys& keys = dic.keys();
    for (int t : dic.cities[size_t(city)].towns) {
        const std::u32string& name = keys.townNames[size_t(t)];
        if (name.empty())
            continue;
        // Matches both ways: 本町3 goes on past the name 本町, while 本 is still short of it. An empty
        // rest lists each town that has a name, in file order.
        if (rest.empty() || rest.substr(0, name.size()) == name || name.substr(0, rest.size()) == rest)
            out.push_back(t);
    }
    return out;
}

} // namespace AddressMaster
