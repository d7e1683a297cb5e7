// Reader, name normalisation and builder of the directory data.
#include "KelvorData.h"

#include "AddressMaster.h"
#include "DirRecords.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>

namespace Kelvor {

namespace {

constexpr size_t HeaderSize = sizeof(FileHeader);

// Cuts a fixed field at its first zero byte. A field with no zero byte is taken whole, so the
// result never reaches past n.
std::string_view trimZero(const char* p, size_t n)
{
    return std::string_view(p, strnlen(p, n));
}

} // namespace

// Copies through memcpy because the sections follow one another without padding, so a number may
// lie at any address. The bytes are taken in the machine's own order, as appendU32 writes them.
uint32_t View::u32(const char* p) const
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Does the bounds work for the whole class: the accessors index without checks of their own, so
// they may be called only after this returned true, and with indexes inside the counts it
// accepted.
bool View::open(const char* data, size_t size)
{
    *this = View();
    if (!data || size < HeaderSize)
        return false;
    FileHeader h;
    std::memcpy(&h, data, HeaderSize);
    if (std::memcmp(h.magic, Magic, sizeof Magic) != 0 || h.version != FormatVersion)
        return false;
    // Section sizes in 64 bits so that no count can wrap.
    const uint64_t n = h.entryCount;
    // The order here is the order of the sections in the file and must match the one in which
    // BuildDataFile appends them. One entry without category, with 2 name bytes and 20 heap bytes,
    // gives offsets 64, 122, 130, 132, 152, 152, 152 and a total of 156.
    const uint64_t sizes[] = {n * sizeof(Entry),
                              (n + 1) * 4,
                              h.namesSize,
                              h.heapSize,
                              uint64_t(h.postingCount) * sizeof(Posting),
                              uint64_t(h.postingTotal) * 4,
                              n * 4};
    uint64_t offsets[std::size(sizes)];
    uint64_t at = HeaderSize;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        offsets[i] = at;
        at += sizes[i];
    }
    // The sections must fill the data exactly, so both a cut file and one with extra bytes at the
    // end are refused. This has to pass before the reads below, which rely on each section lying
    // inside data.
    if (at != size || n >= 0x7FFFFFFF)
        return false;
    m_count = uint32_t(n);
    m_entries = data + offsets[0];
    m_nameStarts = data + offsets[1];
    m_names = std::string_view(data + offsets[2], h.namesSize);
    m_heap = std::string_view(data + offsets[3], h.heapSize);
    m_postingTable = data + offsets[4];
    m_postingCount = h.postingCount;
    m_postings = data + offsets[5];
    m_telIndex = data + offsets[6];

    // Names: ascending starts, each name ended by its own '\n'.
    if (u32(m_nameStarts) != 0 || u32(m_nameStarts + 4 * n) != h.namesSize)
        return false;
    for (uint32_t i = 0; i < m_count; ++i) {
        // Even an empty name takes one byte for its '\n', so two equal starts are an error. The
        // test of b against namesSize comes before m_names[b - 1] is read.
        const uint32_t a = nameStart(i), b = nameStart(i + 1);
        if (b <= a || b > h.namesSize || m_names[b - 1] != '\n')
            return false;
    }
    // Entries: sorted areas, known kinds and forms, texts inside the heap.
    for (uint32_t i = 0; i < m_count; ++i) {
        const Entry e = entry(i);
        // Equal neighbouring area codes are allowed; only a descending pair fails, since areaRange
        // needs nothing more than sorted order.
        if (e.kind > 3 || e.legalForm > 7 ||
            (i > 0 && std::memcmp(m_entries + (i - 1) * sizeof(Entry), e.area, sizeof e.area) > 0))
            return false;
        // Walks the length bytes just as texts() does later. Each length byte must lie inside the
        // heap, while the last text may end exactly at its end: 13 empty texts in a 13-byte heap
        // leave p at 13 and pass.
        uint64_t p = e.heap;
        for (int t = 0; t < HeapTextCount; ++t) {
            if (p >= m_heap.size())
                return false;
            p += 1 + uint8_t(m_heap[p]);
        }
        if (p > m_heap.size())
            return false;
    }
    // Postings: ascending codes, lists inside the index array, ascending valid entries.
    for (uint32_t k = 0; k < m_postingCount; ++k) {
        Posting ps;
        std::memcpy(&ps, m_postingTable + k * sizeof(Posting), sizeof ps);
        // Codes must rise strictly, so a code has at most one list and the binary search in
        // postings() can't land on the wrong one of two.
        if (k > 0 && u32(m_postingTable + (k - 1) * sizeof(Posting)) >= ps.code)
            return false;
        // The sum is formed in 64 bits, as first + count could wrap in 32 bits and look small
        // enough.
        if (uint64_t(ps.first) + ps.count > h.postingTotal)
            return false;
        for (uint32_t j = 0; j < ps.count; ++j) {
            const uint32_t e = u32(m_postings + 4 * (uint64_t(ps.first) + j));
            if (e >= m_count || (j > 0 && u32(m_postings + 4 * (uint64_t(ps.first) + j - 1)) >= e))
                return false;
        }
    }
    // Telephone index: valid entries in digit order.
    for (uint32_t k = 0; k < m_count; ++k) {
        // The range test must come first, because digitsOf below uses the result as an entry
        // index. The entry for k - 1 was tested one round earlier.
        if (telEntry(k) >= m_count)
            return false;
        if (k > 0 && digitsOf(telEntry(k - 1)) > digitsOf(telEntry(k)))
            return false;
    }
    return true;
}

Entry View::entry(uint32_t i) const
{
    Entry e;
    std::memcpy(&e, m_entries + uint64_t(i) * sizeof(Entry), sizeof e);
    return e;
}

std::string_view View::area(uint32_t i) const
{
    return std::string_view(m_entries + uint64_t(i) * sizeof(Entry) + offsetof(Entry, area),
                            sizeof(Entry::area));
}

std::string_view View::digitsOf(uint32_t i) const
{
    return trimZero(m_entries + uint64_t(i) * sizeof(Entry) + offsetof(Entry, digits), sizeof(Entry::digits));
}

// Valid for i up to and including m_count: the table has one start more than there are entries, so
// name() can read the end of the last name the same way.
uint32_t View::nameStart(uint32_t i) const
{
    return u32(m_nameStarts + 4 * uint64_t(i));
}

std::string_view View::name(uint32_t i) const
{
    const uint32_t a = nameStart(i);
    return m_names.substr(a, nameStart(i + 1) - a - 1);
}

// Finds the last entry whose name starts at or before pos, keeping the answer in [lo, hi). With
// the names "AB\n" and "C\n" the starts are 0, 3 and 5: pos 2, the first '\n', gives entry 0 and
// pos 3 gives entry 1. An offset past the end gives the last entry, and a view without entries
// gives 0.
uint32_t View::entryAtNameOffset(uint32_t pos) const
{
    uint32_t lo = 0, hi = m_count;
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nameStart(mid) <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The results point into the heap and copy nothing, so they last only as long as the opened bytes.
void View::texts(uint32_t i, std::string_view (&out)[HeapTextCount]) const
{
    size_t p = entry(i).heap;
    for (auto& t : out) {
        const size_t len = uint8_t(m_heap[p]);
        t = m_heap.substr(p + 1, len);
        p += 1 + len;
    }
}

// Two binary searches on the first n characters: the first finds where the prefix begins, the
// second goes on from there to where it ends. For areas starting 13101, 13101 and 13102, the
// prefix "13101" gives [0, 2) and "13" gives [0, 3). An empty prefix covers all entries, no match
// gives first == last, and characters beyond the 11th are ignored.
void View::areaRange(std::string_view prefix, uint32_t& first, uint32_t& last) const
{
    const size_t n = std::min(prefix.size(), sizeof(Entry::area));
    auto cmp = [&](uint32_t i) { return area(i).substr(0, n).compare(prefix.substr(0, n)); };
    uint32_t lo = 0, hi = m_count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (cmp(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    first = lo;
    hi = m_count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (cmp(mid) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    last = lo;
}

// Lower-bound search over the ascending codes. When the code has no list, first and n are left
// untouched, so the caller must look at the result before using them.
bool View::postings(uint32_t code, uint32_t& first, uint32_t& n) const
{
    uint32_t lo = 0, hi = m_postingCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (u32(m_postingTable + uint64_t(mid) * sizeof(Posting)) < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m_postingCount)
        return false;
    Posting ps;
    std::memcpy(&ps, m_postingTable + uint64_t(lo) * sizeof(Posting), sizeof ps);
    if (ps.code != code)
        return false;
    first = ps.first;
    n = ps.count;
    return true;
}

// k counts through the lists of all categories together, so item j of a list is posting(first +
// j).
uint32_t View::posting(uint32_t k) const
{
    return u32(m_postings + 4 * uint64_t(k));
}

// Matches whole numbers, not prefixes. The start is found by binary search and the end by stepping
// over the equal numbers, which takes longer the more entries share one number. The range holds
// positions for telEntry, not entry indexes.
void View::telRange(std::string_view digits, uint32_t& first, uint32_t& last) const
{
    uint32_t lo = 0, hi = m_count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (digitsOf(telEntry(mid)) < digits)
            lo = mid + 1;
        else
            hi = mid;
    }
    first = lo;
    while (lo < m_count && digitsOf(telEntry(lo)) == digits)
        ++lo;
    last = lo;
}

uint32_t View::telEntry(uint32_t k) const
{
    return u32(m_telIndex + 4 * uint64_t(k));
}

bool DecodeCp932(std::string_view cp932, std::u32string& out)
{
    return AddressMaster::Decode(cp932, out);
}

std::string ToUtf8(const std::u32string& text)
{
    return AddressMaster::EncodeUtf8(text);
}

namespace {

// Full-width forms of U+FF61..U+FF9F.
constexpr char32_t HalfKana[] = U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナ"
                                U"ニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// Maps character by character, except that a half-width kana and a following sound mark can merge
// into one character.
std::u32string unifyWidths(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= 0xFF01 && c <= 0xFF5E) {
            // Full-width ASCII lies at a fixed distance from ASCII: U+FF21 minus 0xFEE0 is 0x41,
            // 'A'.
            out += char32_t(c - 0xFEE0);
        } else if (c == 0x3000) {
            out += U' ';
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            char32_t f = HalfKana[c - 0xFF61];
            const char32_t next = i + 1 < text.size() ? text[i + 1] : 0;
            // From ハ to ホ each kana is followed by its voiced and semi-voiced forms, so the plain
            // ones are three apart, and adding 1 or 2 gives the marked form.
            const bool ha = f >= U'ハ' && f <= U'ホ' && (f - U'ハ') % 3 == 0;
            const bool voiceable = (f >= U'カ' && f <= U'ト' && (f - U'カ') % 2 == 0) ||
                                   (f >= U'ツ' && f <= U'ト' && (f - U'ツ') % 2 == 0) || ha || f == U'ウ';
            if (next == 0xFF9E && voiceable) {
                // ヴ does not follow ウ in Unicode as the other voiced kana follow their plain ones,
                // so it is named outright. The extra ++i uses up the mark; a mark that is not
                // merged is converted through the table like any other character.
                f = f == U'ウ' ? U'ヴ' : f + 1;
                ++i;
            } else if (next == 0xFF9F && ha) {
                f += 2;
                ++i;
            }
            out += f;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Turns "（株）ｶﾞ ｽ" into "ガス": the widths are unified first, then "(株)" is found and erased, then
// the blank goes. Legal forms are dropped wherever they stand, so a text made up of nothing else
// becomes empty. Letter case is kept.
std::u32string NormaliseName(const std::u32string& text)
{
    // Longer forms must stand before those they contain: with 社団法人 first, 一般社団法人 would leave 一般
    // behind. The bracketed forms use ASCII brackets because unifyWidths has run by then, while
    // signs such as ㈱ pass through it unchanged and need their own items.
    static const std::u32string forms[] = {
        U"一般社団法人", U"一般財団法人", U"公益社団法人", U"公益財団法人", U"株式会社",
        U"有限会社",     U"合資会社",     U"合名会社",     U"合同会社",     U"相互会社",
        U"財団法人",     U"社団法人",     U"(株)",         U"(有)",         U"(資)",
        U"(名)",         U"(同)",         U"(財)",         U"(社)",         U"㈱",
        U"㈲",           U"㈾",           U"㈴",           U"㈶",           U"㈳"};
    std::u32string s = unifyWidths(text);
    for (const auto& f : forms)
        for (size_t p; (p = s.find(f)) != std::u32string::npos;)
            s.erase(p, f.size());
    std::erase_if(s, [](char32_t c) { return c == U' ' || c == U'\t'; });
    return s;
}

// An empty result can also mean that the name held only legal forms and blanks, so it does not
// prove a decoding failure.
std::string MatchForm(std::string_view cp932)
{
    std::u32string wide;
    if (!DecodeCp932(cp932, wide))
        return {};
    return ToUtf8(NormaliseName(wide));
}

namespace {

void append(std::string& out, const void* p, size_t n)
{
    out.append(static_cast<const char*>(p), n);
}

void appendU32(std::string& out, uint32_t v)
{
    append(out, &v, 4);
}

} // namespace

// The limit of 255 comes from the single length byte; an empty text still takes that one byte.
// After a false result entry.texts holds only the texts before the one that was too long.
bool SetTexts(SourceEntry& entry, const std::string (&texts)[HeapTextCount])
{
    entry.texts.clear();
    for (const std::string& t : texts) {
        if (t.size() > 255)
            return false;
        entry.texts += char(uint8_t(t.size()));
        entry.texts += t;
    }
    return true;
}

// Builds each section in its own string during one pass over the sorted entries, then joins them
// in layout order. The entry index used throughout is the position after sorting.
std::string BuildDataFile(std::vector<SourceEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SourceEntry& a, const SourceEntry& b) { return a.area < b.area; });
    const uint32_t n = uint32_t(entries.size());
    std::string entryBytes, nameStarts, names, heap;
    std::vector<std::vector<uint32_t>> lists(1800); // codes up to 17 * 100 + 99
    std::vector<std::string> digits(n);
    for (uint32_t i = 0; i < n; ++i) {
        const SourceEntry& s = entries[i];
        auto fail = [&](const char* why) {
            // The number in the message is the position after sorting, not the one in the caller's
            // input; the area code helps to find the entry there.
            throw std::runtime_error("entry " + std::to_string(i) + " (" + s.area + "): " + why);
        };
        if (s.area.size() != sizeof(Entry::area))
            fail("area code not 11 characters");
        if (s.kind < 0 || s.kind > 3 || s.legalForm < 0 || s.legalForm > 7)
            fail("kind or legal form out of range");
        // Codes 1 to 100 are refused because the low list numbers belong to the major categories:
        // a category of 5 would land in the list of major 5. Zero means no category and puts the
        // entry in no list.
        if (s.category < 0 || s.category >= int(lists.size()) || (s.category && s.category < 101))
            fail("category out of range");
        if (s.tel.size() >= sizeof(Entry::tel))
            fail("number too long");
        Entry e;
        // Zeroing the record supplies the padding behind tel and digits. The length checks keep at
        // least one zero byte in each, so up to 13 characters and 11 digits fit.
        std::memset(&e, 0, sizeof e);
        std::memcpy(e.area, s.area.data(), sizeof e.area);
        e.kind = uint8_t(s.kind);
        e.legalForm = uint8_t(s.legalForm);
        e.flags = uint8_t((s.person ? FlagPerson : 0) | (s.notShown ? FlagNotShown : 0));
        e.category = uint16_t(s.category);
        e.firstListing = s.firstListing;
        std::memcpy(e.tel, s.tel.data(), s.tel.size());
        // Only ASCII digits are kept, so "03-1234-5678" is indexed as "0312345678".
        for (char c : s.tel)
            if (c >= '0' && c <= '9')
                digits[i] += c;
        if (digits[i].size() >= sizeof(e.digits))
            fail("number too long");
        std::memcpy(e.digits, digits[i].data(), digits[i].size());
        e.heap = uint32_t(heap.size());
        e.lat = s.lat;
        e.lon = s.lon;
        // Makes sure the first text is complete, as the name is cut from it below. The remaining
        // texts are taken over as they are, so they must come from SetTexts.
        if (s.texts.empty() || uint8_t(s.texts[0]) + 1u > s.texts.size())
            fail("texts missing");
        heap += s.texts;
        append(entryBytes, &e, sizeof e);
        appendU32(nameStarts, uint32_t(names.size()));
        names += MatchForm(std::string_view(s.texts).substr(1, uint8_t(s.texts[0])));
        names += '\n';
        if (s.category) {
            // An entry of category 305 goes into list 3 and list 305, so a search by major
            // category needs no merging. As i only grows, each list comes out ascending, which
            // open() demands.
            lists[size_t(s.category / 100)].push_back(i);
            lists[size_t(s.category)].push_back(i);
        }
    }
    // The closing start equals namesSize and gives the last name its end.
    appendU32(nameStarts, uint32_t(names.size()));
    // The offsets were narrowed to 32 bits in the loop; this throws before a wrapped one can reach
    // the output.
    if (names.size() > 0xFFFFFFFFu || heap.size() > 0xFFFFFFFFu)
        throw std::runtime_error("more text than one data file holds");

    std::string postingTable, postingBytes;
    uint32_t postingCount = 0, postingTotal = 0;
    for (size_t code = 0; code < lists.size(); ++code) {
        if (lists[code].empty())
            continue;
        // first is the running total before this list is added. If entry 0 has category 305 and
        // entry 1 has 301, the records are (3, 0, 2), (301, 2, 1) and (305, 3, 1), with a total of
        // 4.
        const Posting p{uint32_t(code), postingTotal, uint32_t(lists[code].size())};
        append(postingTable, &p, sizeof p);
        for (uint32_t e : lists[code])
            appendU32(postingBytes, e);
        postingTotal += p.count;
        ++postingCount;
    }
    std::vector<uint32_t> tel(n);
    std::iota(tel.begin(), tel.end(), 0u);
    // The stable sort starts from ascending indexes, so entries with the same digits stay in entry
    // order.
    std::stable_sort(tel.begin(), tel.end(), [&](uint32_t a, uint32_t b) { return digits[a] < digits[b]; });

    FileHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.magic, Magic, sizeof Magic);
    h.version = FormatVersion;
    h.entryCount = n;
    h.namesSize = uint32_t(names.size());
    h.heapSize = uint32_t(heap.size());
    h.postingCount = postingCount;
    h.postingTotal = postingTotal;
    std::string out;
    append(out, &h, sizeof h);
    out += entryBytes;
    out += nameStarts;
    out += names;
    out += heap;
    out += postingTable;
    out += postingBytes;
    for (uint32_t e : tel)
        appendU32(out, e);
    return out;
}

void WriteDataFiles(const std::string& folder, const std::string& bytes)
{
    std::filesystem::create_directories(folder);
    for (size_t k = 0; k < DirDataFileCount; ++k) {
        // Each piece ends where the next begins, and the last ends at bytes.size(). With 100 bytes
        // and 14 pieces the cuts fall at 0, 7, 14, 21, 28, 35 and so on. Very short data gives
        // some empty pieces, which are still written as files.
        const size_t from = bytes.size() * k / DirDataFileCount, to = bytes.size() * (k + 1) / DirDataFileCount;
        const std::filesystem::path target = std::filesystem::path(folder) / DirDataFiles[k];
        const std::filesystem::path temp = target.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(bytes.data() + from, std::streamsize(to - from));
            // Flushing brings out errors of buffered writes before the rename, and a file that
            // could not be opened fails here too. The old target is then still untouched.
            if (!out.flush())
                throw std::runtime_error("cannot write " + temp.string());
        }
        // The stream was closed at the end of the block above, as Windows may refuse to rename an
        // open file. Pieces are replaced one by one, so an error midway leaves the earlier ones
        // new and the later ones as they were.
        std::filesystem::rename(temp, target);
    }
}

} // namespace Kelvor
