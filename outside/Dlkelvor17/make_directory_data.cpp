// Builds the directory data files (DirDataFiles): from a hand-made fixture table, or synthesised from a seed
// over the address dictionary, the name list and the trade-word table. Synthetic data, not a directory.
//
//   make_directory_data fixture TABLE.tsv OUTDIR
//   make_directory_data generate COUNT SEED DICFOLDER NAMES.tsv TRADEWORDS.tsv OUTDIR
//
// The fixture table is UTF-8, one entry a line after a header line, TAB-separated: area code, phone kind,
// legal form, person (0/1), not shown (0/1), category (major * 100 + minor), first listing (yyyymm or 0),
// number, then the texts in heap order (name, name reading, prefecture, city, address parts 3 to 5, their
// readings, postal code), latitude, longitude.
#include "KelvorData.h"

#include "AddressMaster.h"
#include "AddressReading.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace Kelvor;

namespace {

// Decodes UTF-8 by its lead byte, which gives the length and the first payload bits; each further
// byte adds six bits. The bytes E3 81 82 give 3, then 0xC1, then 0x3042. Malformed input is not
// reported.
std::u32string FromUtf8(std::string_view s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = uint8_t(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        // The bound on i + k matters for a sequence cut off by the end of the text: the character
        // is built from the bytes that are there, and the loop then ends.
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
            c = (c << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        out += c;
        i += size_t(n);
    }
    return out;
}

// Encodes to CP932 and throws when a non-empty text comes back empty, which is taken as the sign
// of a character CP932 lacks. An empty text stays empty, so blank address cells pass.
std::string Sj(std::string_view utf8)
{
    const std::u32string wide = FromUtf8(utf8);
    std::string out = AddressMaster::Encode(wide);
    if (out.empty() && !wide.empty())
        throw std::runtime_error("not CP932 text: " + std::string(utf8));
    return out;
}

// Katakana in half-width forms, as the dictionaries keep readings.
std::string SjKana(std::string_view utf8)
{
    // Narrowing comes before encoding, as half-width katakana take one byte each in CP932 where
    // the full-width forms take two.
    return AddressMaster::Encode(AddressMaster::HalfWidthKana(FromUtf8(utf8)));
}

// Returns the cells of each data line in file order; blank lines and those starting with '#' are
// dropped. The header must be the very first line, because a blank or comment line above it
// already clears the first flag.
std::vector<std::vector<std::string>> ReadTsv(const std::string& path, bool skipHeader)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF file, which would otherwise become part of
        // the last cell.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || (first && skipHeader)) {
            first = false;
            continue;
        }
        first = false;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            f.push_back(cell);
        // getline yields no cell after a final TAB, so "a, TAB, b, TAB" would give two cells. The
        // empty third is added here, because FixtureEntries counts fields exactly.
        if (!line.empty() && line.back() == '\t')
            f.emplace_back();
        rows.push_back(std::move(f));
    }
    return rows;
}

// Converts the rows one by one and gives up at the first bad one. A numeric cell that does not
// start with a number makes std::stoi throw, which main reports like the other failures.
std::vector<SourceEntry> FixtureEntries(const std::string& path)
{
    std::vector<SourceEntry> out;
    for (const auto& f : ReadTsv(path, true)) {
        // Eight leading fields, the texts, then latitude and longitude: 10 + HeapTextCount in all.
        // The indexing below relies on this check.
        if (f.size() != 8 + HeapTextCount + 2)
            throw std::runtime_error(path + ": a row without " + std::to_string(10 + HeapTextCount) +
                                     " fields");
        SourceEntry e;
        e.area = f[0];
        e.kind = std::stoi(f[1]);
        e.legalForm = std::stoi(f[2]);
        e.person = f[3] == "1";
        e.notShown = f[4] == "1";
        e.category = std::stoi(f[5]);
        e.firstListing = uint32_t(std::stoul(f[6]));
        e.tel = f[7];
        std::string texts[HeapTextCount];
        // Text k comes from column 8 + k, so the column order of the table has to stay the index
        // order of the texts.
        for (int k = 0; k < HeapTextCount; ++k)
            texts[k] = Sj(f[size_t(8 + k)]);
        if (!SetTexts(e, texts))
            throw std::runtime_error(path + ": a text over 255 bytes");
        e.lat = std::stoi(f[8 + HeapTextCount]);
        e.lon = std::stoi(f[9 + HeapTextCount]);
        out.push_back(std::move(e));
    }
    return out;
}

// Name and reading are held as CP932 bytes, ready to be joined. The category carries meaning for
// trade words; family and given names store 0.
struct Word
{
    std::string name, reading;
    int category = 0;
};

// Synthesises entries from a seed. Call readNames, readWords and prepare before the first next,
// which indexes the lists they fill. Every random choice draws from m_rng, so the same seed and
// input files repeat the same entries, and adding, dropping or moving a pick changes those that
// follow.
class Generator
{
public:
    Generator(uint64_t seed, const AddressMaster::Dictionary& dic) : m_rng(seed), m_dic(dic) {}

    // Columns are kind, reading, name. Kind "sei" goes to the family names and whatever else
    // stands there to the given names; rows under three cells are skipped. Both lists must be
    // filled, since next indexes them without asking.
    void readNames(const std::string& path)
    {
        for (const auto& f : ReadTsv(path, false)) {
            if (f.size() < 3)
                continue;
            (f[0] == "sei" ? m_sei : m_mei).push_back({Sj(f[2]), SjKana(f[1]), 0});
        }
        if (m_sei.empty() || m_mei.empty())
            throw std::runtime_error(path + ": no family or given names");
    }

    // The columns run name, reading, category here, so the text comes before its reading, the
    // reverse of the names file.
    void readWords(const std::string& path)
    {
        for (const auto& f : ReadTsv(path, false))
            if (f.size() >= 3)
                m_words.push_back({Sj(f[0]), SjKana(f[1]), std::stoi(f[2])});
        if (m_words.empty())
            throw std::runtime_error(path + ": no trade words");
    }

    // Municipalities weighted by their town count; only those an exchange serves get entries.
    void prepare()
    {
        // One slot per municipality, in dictionary order. A municipality served by several
        // exchanges collects several prefixes, and number picks among them.
        m_prefixes.assign(m_dic.cities.size(), {});
        for (const auto& x : m_dic.exchanges)
            for (int c : x.cities)
                m_prefixes[size_t(c)].push_back(std::string(x.prefix));
        uint64_t total = 0;
        for (size_t c = 0; c < m_dic.cities.size(); ++c) {
            if (m_prefixes[c].empty())
                continue;
            for (int t : m_dic.cities[c].towns)
                if (!m_dic.towns[size_t(t)].name.empty())
                    m_named[c].push_back(t);
            // m_cumulative holds running totals. Three served municipalities with 3, 0 and 2 named
            // towns give 3, 4 and 6: one without named towns still weighs 1, and a draw of 0 to 5
            // falls to them as 0-2, 3 and 4-5.
            total += std::max<size_t>(1, m_named[c].size());
            m_cumulative.emplace_back(total, int(c));
        }
        if (m_cumulative.empty())
            throw std::runtime_error("the address dictionary has no exchange areas");
    }

    // Draws the place first, since the business name may borrow the town's name and the telephone
    // number needs the municipality; then the person or business, then the remaining fields.
    SourceEntry next()
    {
        // The draw lies below the last running total, so the search always finds an element.
        // INT32_MAX as the second half makes a total equal to the draw count as passed: with
        // totals 3, 4 and 6, a draw of 3 gives the second.
        const uint64_t at = pick(m_cumulative.back().first);
        const int city =
            std::upper_bound(m_cumulative.begin(), m_cumulative.end(), std::make_pair(at, INT32_MAX))->second;
        const AddressMaster::City& c = m_dic.cities[size_t(city)];
        const AddressMaster::Prefecture& p = m_dic.prefectures[size_t(c.pref)];
        std::string t[HeapTextCount];
        SourceEntry e;
        t[TxtPref] = std::string(p.name);
        t[TxtPrefKana] = std::string(p.reading);
        t[TxtCity] = std::string(c.name);
        t[TxtCityKana] = std::string(c.reading);
        // The municipality's own position, postal code and a "000" block stand unless a named town
        // replaces them below.
        std::string block = AddressMaster::BlockCode("000");
        uint32_t lat = c.lat, lon = c.lon;
        t[TxtPostal] = std::string(c.postal);
        const auto& named = m_named[size_t(city)];
        if (!named.empty()) {
            const AddressMaster::Town& town = m_dic.towns[size_t(named[pick(named.size())])];
            block = AddressMaster::BlockCode(town);
            t[TxtAddr3] = std::string(town.name);
            t[TxtAddr3Kana] = std::string(town.reading);
            t[TxtPostal] = std::string(town.postal);
            lat = town.lat;
            lon = town.lon;
            // A town with numbered chome gets one from 1 to its count, and the block code is made
            // anew to include it.
            if (town.chome > 0) {
                const int chome = 1 + int(pick(uint64_t(town.chome)));
                block = AddressMaster::BlockCode(town, chome);
                t[TxtAddr4] = encoded(m_chomeTexts, chome, [&] { return AddressMaster::ChomeText(chome); });
                t[TxtAddr4Kana] = AddressMaster::ChomeReading(chome);
            }
        }
        const int ban = 1 + int(pick(40));
        // Half the entries get a lot number with m_banchi behind it, whose reading is derived from
        // the decoded text.
        if (pick(2)) {
            t[TxtAddr5] = fullWidth(std::to_string(ban)) + m_banchi;
            std::u32string text;
            AddressMaster::Decode(t[TxtAddr5], text);
            t[TxtAddr5Kana] = AddressMaster::RestReading(text);
        } else {
            const int go = 1 + int(pick(20));
            // The plain form, such as "12-5", serves as the reading and must be set first, because
            // the full-width text is made from it.
            t[TxtAddr5Kana] = std::to_string(ban) + "-" + std::to_string(go);
            t[TxtAddr5] = fullWidth(t[TxtAddr5Kana]);
        }
        e.area = std::string(c.jis) + block;
        // Shifts the position by -256 to 255 units so that entries of one town do not share a
        // point. The sum is unsigned and wraps, so the order of adding and subtracting does not
        // matter.
        e.lat = int32_t(lat + uint32_t(pick(512)) - 256);
        e.lon = int32_t(lon + uint32_t(pick(512)) - 256);

        // About 15 in 100 entries are persons. They receive neither a category nor a legal form
        // here.
        if (pick(100) < 15) {
            const Word& sei = m_sei[pick(m_sei.size())];
            const Word& mei = m_mei[pick(m_mei.size())];
            e.person = true;
            t[TxtName] = sei.name + m_blank + mei.name;
            t[TxtNameKana] = sei.reading + " " + mei.reading;
        } else {
            const Word& w = m_words[pick(m_words.size())];
            std::string base, baseReading;
            // Seven in ten businesses take a family name, the others the town's name. The pick
            // stands before the empty test so that it is drawn either way; without a town name the
            // family name is used.
            if (pick(10) < 7 || t[TxtAddr3].empty()) {
                const Word& sei = m_sei[pick(m_sei.size())];
                base = sei.name;
                baseReading = sei.reading;
            } else {
                base = t[TxtAddr3];
                baseReading = t[TxtAddr3Kana];
            }
            t[TxtName] = base + w.name;
            t[TxtNameKana] = baseReading + w.reading;
            e.category = w.category;
            e.legalForm = legalForm();
            // Changes only the written name. The reading was set before and stays without the
            // legal form.
            addLegalForm(e.legalForm, t[TxtName]);
        }
        const uint64_t k = pick(10);
        // Draws 0 to 6 give kind 0; 7, 8 and 9 give kinds 1, 2 and 3.
        e.kind = k < 7 ? 0 : int(k) - 6;
        // One of 264 months from January 1995: 0 gives 199501 and 263 gives 201612.
        const uint64_t month = pick(22 * 12);
        e.firstListing = uint32_t((1995 + month / 12) * 100 + month % 12 + 1);
        e.tel = number(city);
        e.notShown = pick(1000) < 5;
        if (!SetTexts(e, t))
            throw std::runtime_error("a generated text over 255 bytes");
        return e;
    }

private:
    // An n of 0 returns 0 without advancing the generator. The remainder is used because the
    // results of the standard distributions differ between libraries, which would tie the output
    // to the one in use.
    uint64_t pick(uint64_t n) { return n ? m_rng() % n : 0; }

    // The CP932 forms of the few texts every entry repeats are converted once.
    template <typename Key, typename Make>
    static const std::string& encoded(std::map<Key, std::string>& cache, const Key& key, Make make)
    {
        // Map elements stay where they are when others are added, so a returned reference remains
        // valid after later calls.
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, make()).first;
        return it->second;
    }

    const std::string& fullWidth(const std::string& ascii)
    {
        return encoded(m_fullWidth, ascii, [&] { return AddressMaster::FullWidth(FromUtf8(ascii)); });
    }

    // The bounds are running totals per thousand: 0-349 give form 1, 350-499 form 2, 500-509 form
    // 3, and so on. From 545 up, 455 in a thousand, there is no legal form.
    int legalForm()
    {
        const uint64_t r = pick(1000);
        const std::pair<uint64_t, int> table[] = {{350, 1}, {500, 2}, {510, 3}, {515, 4},
                                                  {518, 5}, {530, 6}, {545, 7}};
        for (const auto& [bound, form] : table)
            if (r < bound)
                return form;
        return 0;
    }

    // Form 1 gets the abbreviation in front three times in ten. Otherwise forms 1 and 2 go before
    // or after the name with equal chance, and the higher forms always before it.
    void addLegalForm(int form, std::string& name)
    {
        if (form == 0)
            return;
        if (form == 1 && pick(10) < 3)
            name = m_kabu + name;
        else if (form <= 2 && pick(2))
            name += m_legalForms[size_t(form)];
        else
            name = m_legalForms[size_t(form)] + name;
    }

    // A number of one of the municipality's exchanges, hyphenated; the digits when it will not hyphenate.
    std::string number(int city)
    {
        using namespace i18n::phonenumbers;
        const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
        const auto& prefixes = m_prefixes[size_t(city)];
        std::string digits;
        // Tries up to eight numbers until the library accepts one as valid. If none passes, the
        // last digits are returned without hyphens.
        for (int attempt = 0; attempt < 8; ++attempt) {
            digits = "0" + prefixes[pick(prefixes.size())];
            // Fills up to ten digits including the leading 0. The seventh digit, drawn when six
            // are there, is 2 to 9; the others may be any digit.
            while (digits.size() < 10)
                digits += char('0' + (digits.size() == 6 ? 2 + pick(8) : pick(10)));
            PhoneNumber n;
            if (util->Parse(digits, "JP", &n) != PhoneNumberUtil::NO_PARSING_ERROR || !util->IsValidNumber(n))
                continue;
            std::string formatted;
            util->Format(n, PhoneNumberUtil::NATIONAL, &formatted);
            // Ten digits with two hyphens take 12 characters; a formatted text over 13 is dropped
            // for the bare digits.
            if (formatted.size() <= 13)
                return formatted;
            return digits;
        }
        return digits;
    }

    std::mt19937_64 m_rng;
    // Held by reference, so the dictionary has to outlive the generator.
    const AddressMaster::Dictionary& m_dic;
    std::vector<Word> m_sei, m_mei, m_words;
    std::vector<std::vector<std::string>> m_prefixes;
    // Indexes of the towns with a name, by municipality; prepare adds a key, if only with an empty
    // list, for each one that is served.
    std::map<size_t, std::vector<int>> m_named;
    std::vector<std::pair<uint64_t, int>> m_cumulative;
    const std::string m_banchi = Sj("番地");
    const std::string m_blank = Sj("　"), m_kabu = Sj("（株）");
    // The position is the legal form code stored in the entry, with 0 for none, so the order must
    // not change.
    const std::vector<std::string> m_legalForms{"",
                                                Sj("株式会社"),
                                                Sj("有限会社"),
                                                Sj("合資会社"),
                                                Sj("合名会社"),
                                                Sj("相互会社"),
                                                Sj("財団法人"),
                                                Sj("社団法人")};
    std::map<int, std::string> m_chomeTexts;
    std::map<std::string, std::string> m_fullWidth;
};

// Returns 2, which sets a wrong command line apart from the 1 of a failed run.
int Usage()
{
    std::cerr << "usage: make_directory_data fixture TABLE.tsv OUTDIR\n"
                 "       make_directory_data generate COUNT SEED DICFOLDER NAMES.tsv TRADEWORDS.tsv OUTDIR\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "fixture") {
            WriteDataFiles(args[2], BuildDataFile(FixtureEntries(args[1])));
            return 0;
        }
        if (args.size() != 7 || args[0] != "generate")
            return Usage();
        const uint64_t count = std::stoull(args[1]);
        std::shared_ptr<const AddressMaster::Dictionary> dic;
        // dic is declared before the generator and so destroyed after it, which keeps the
        // reference inside the generator valid.
        if (AddressMaster::Load(args[3].c_str(), dic) != DIC_OK)
            throw std::runtime_error("cannot read the address dictionary in " + args[3]);
        Generator g(std::stoull(args[2]), *dic);
        g.readNames(args[4]);
        g.readWords(args[5]);
        g.prepare();
        std::vector<SourceEntry> entries;
        entries.reserve(count);
        for (uint64_t i = 0; i < count; ++i)
            entries.push_back(g.next());
        WriteDataFiles(args[6], BuildDataFile(std::move(entries)));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_directory_data: " << e.what() << '\n';
        return 1;
    }
}
