// Exchange-code dictionary wrapper.
#include "search/KykbnDicClass.h"

#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "search/Dlmtad.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// More towns than any municipality has; a count past it is the library's fault.
constexpr int MaxTowns = 100000;

} // namespace

// Finds the exchange areas of a telephone number, then the towns of one area, and builds a result
// from the chosen pair. Search must come first: it stores the digits that the later calls pass to
// the library again and lists the areas. ListTowns then remembers the area it was given and reads
// its towns block by block. GetResult combines that remembered area with a town index, and can
// replace the address by the one the coordinate lookup gives.
TKykbnSearch::TKykbnSearch(const QString& dllFolder, const QString& dicFolder)
    : m_dllFolder(DicFolder(dllFolder)), m_dicFolder(DicFolder(dicFolder)),
      m_dicFolderBytes(QFile::encodeName(m_dicFolder))
{
    const QString error = m_library.Open(m_dllFolder, QStringLiteral("Dltel.dll"),
                                         {{"DLTLPrefix", reinterpret_cast<void**>(&m_prefix)},
                                          {"DLTLCity2", reinterpret_cast<void**>(&m_city2)},
                                          {"DLTLTown2First", reinterpret_cast<void**>(&m_townFirst)},
                                          {"DLTLTown2Close", reinterpret_cast<void**>(&m_townClose)},
                                          {"DLTLTown2Next", reinterpret_cast<void**>(&m_townNext)},
                                          {"DLTLTown2Prev", reinterpret_cast<void**>(&m_townPrev)}});
    if (!error.isEmpty())
        throw EDLTelError(error);
}

// Works on the digits stored by Search and holds the hyphen library only for this one call.
AnsiString TKykbnSearch::Hyphenated() const
{
    LoadHyphenLibrary(m_dllFolder, m_dicFolder);
    const AnsiString tel = HyphenatePhoneText(m_digits, m_dicFolder);
    FreeHyphenLibrary();
    return tel;
}

int TKykbnSearch::Search(const AnsiString& tel, AnsiString* hyphenated)
{
    m_digits = KeepNumberChars(tel, KeepDigits);
    if (m_digits.isEmpty())
        throw EKykbnSearchError(QStringLiteral("検索電話番号が未入力です"));
    std::array<char, 14> areaCode{};
    qint16 count = 0;
    int rc = m_prefix(m_digits.constData(), areaCode.data(), &count, m_dicFolderBytes.constData());
    if (rc == 4 || rc == 8)
        return rc;
    if (rc != 0)
        throw EDLTelError(m_library.CallError("DLTLPrefix", rc));
    if (hyphenated)
        *hyphenated = Hyphenated();
    // The index belonged to the former list of areas. Left in place, it would make ListTowns take
    // the same index in the new list as already listed.
    m_cityIndex = -1;
    m_towns.clear();
    // The call below is given no array size, so the array always has the full block size and is
    // cut to the real count afterwards.
    m_cities = ZeroedRecords<TKykbnCityRec>(KykbnBlockSize);
    rc = m_city2(m_digits.constData(), m_cities.data(), m_dicFolderBytes.constData());
    if (rc != 0)
        throw EDLTelError(m_library.CallError("DLTLCity2", rc));
    // The areas past the 20 records of the answer cannot be shown; a negative count is none.
    const int n = ClampCount(count, KykbnBlockSize);
    // A count of 3 keeps three records, while 25 is held to the 20 of one block.
    m_cities.resize(n);
    return n == 0 ? 8 : 0;
}

int TKykbnSearch::ListTowns(int cityIndex)
{
    if (cityIndex == m_cityIndex)
        return 0;
    // A bad index throws here, before m_cityIndex and the towns change, so the area listed before
    // stays usable.
    const TKykbnCityRec city = RecordAt<EKykbnSearchError>(m_cities, cityIndex, NoCityResultText);
    m_cityIndex = cityIndex;
    m_towns.clear();
    const int n = ClampCount(city.TownCount, MaxTowns);
    if (n == 0)
        return 8;
    m_towns.reserve(n);
    QList<TKykbnTownRec> block = ZeroedRecords<TKykbnTownRec>(KykbnBlockSize);
    qint32 status = 0;
    const qint32 handle =
        m_townFirst(m_digits.constData(), &city, block.data(), &status, m_dicFolderBytes.constData());
    const char* entry = "DLTLTown2First";
    int rc = 0;
    // Each pass handles the status of the call before it, first from DLTLTown2First and then from
    // DLTLTown2Next; entry follows along so that an error names the right one.
    for (bool first = true;; first = false) {
        // 8 means no towns only as the very first answer; after a block has been read it is
        // treated as an error.
        if (status == 8 && first) {
            rc = 8;
            break;
        }
        if (status != DLTL_LAST_BLOCK && status != DLTL_MORE_BLOCKS) {
            // The throw skips the close after the loop, so an open handle is closed here. Zero
            // means there is none.
            if (handle != 0)
                m_townClose(handle);
            throw EDLTelError(m_library.CallError(entry, status));
        }
        // A full block when more follow, else what remains of the count; never past the block or the count.
        const int take =
            status == DLTL_MORE_BLOCKS ? KykbnBlockSize : qBound(0, n - int(m_towns.size()), KykbnBlockSize);
        // For 45 towns the blocks give 20, 20 and 5.
        for (int i = 0; i < take && m_towns.size() < n; ++i)
            m_towns.append(block[i]);
        // Reaching the count also ends the reading, even if the library reports more blocks.
        if (status == DLTL_LAST_BLOCK || m_towns.size() >= n)
            break;
        // A fresh zeroed block keeps records of the previous one from showing through where the
        // library fills fewer.
        block = ZeroedRecords<TKykbnTownRec>(KykbnBlockSize);
        status = m_townNext(handle, block.data());
        entry = "DLTLTown2Next";
    }
    if (handle != 0)
        m_townClose(handle);
    return rc;
}

TKykbnCityRec TKykbnSearch::GetCity(int index) const
{
    return RecordAt<EKykbnSearchError>(m_cities, index, NoCityResultText);
}

TKykbnTownRec TKykbnSearch::GetTown(int index) const
{
    return RecordAt<EKykbnSearchError>(m_towns, index, NoTownResultText);
}

// The steps build on each other: the area sets the JIS code, the town's own code may replace it,
// and the coordinate lookup uses the outcome. The returned reference is to m_result, which the
// next call overwrites. A negative townIndex gives the number and area only.
const TKykbnResultRec& TKykbnSearch::GetResult(int townIndex, bool withCoordinates)
{
    std::memset(&m_result, 0, sizeof m_result);
    SetField(m_result.Tel, Hyphenated());
    if (townIndex >= 0) {
        const TKykbnTownRec town = GetTown(townIndex);
        SetField(m_result.PostalCode, FormatPostalCode(FieldText(town.PostalCode)));
        SetField(m_result.TownName, FieldText(town.Name));
        // The area code holds five characters for the municipality and then six for the block:
        // "13101001002" gives the block code "001002" here and the JIS code "13101" below.
        SetField(m_result.BlockCode, FieldText(town.AreaCode).mid(5, 6));
    }
    if (m_cityIndex >= 0 && m_cityIndex < m_cities.size()) {
        const TKykbnCityRec& city = m_cities[m_cityIndex];
        AnsiString pref, rest;
        SplitPrefecture(FieldText(city.Name), pref, rest);
        SetField(m_result.PrefName, pref);
        SetField(m_result.CityName, rest);
        SetField(m_result.JisCode, FieldText(city.JisCode));
    }
    // An area may span several municipalities (the wards of a city): a town's area code starts with the code
    // of its own, which the card and the coordinate lookup need.
    if (townIndex >= 0) {
        const AnsiString own = FieldText(GetTown(townIndex).AreaCode).left(5);
        // Anything but five digits leaves the JIS code of the area in place.
        if (own.size() == 5 &&
            std::all_of(own.begin(), own.end(), [](char c) { return c >= '0' && c <= '9'; }))
            SetField(m_result.JisCode, own);
    }
    TMtAdrsFields f;
    // The lookup is tried only for a town and when coordinates are wanted, so its library is not
    // loaded before that. If it fails, the address from the town and area records stands and the
    // position stays zero.
    if (townIndex >= 0 && withCoordinates &&
        m_mtAdrs.Fields(FieldText(m_result.JisCode), FieldText(m_result.BlockCode), m_dicFolder, f)) {
        ApplyMtAdrsFields(m_result, m_result.TownKana, m_result.TownName, f, true);
    }
    return m_result;
}
