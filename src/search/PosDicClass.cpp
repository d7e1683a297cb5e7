// Postal-code dictionary wrapper.
#include "search/PosDicClass.h"

#include "core/AppSub.h"
#include "search/Dlmtad.h"

#include <QFile>

#include <cstring>

namespace {

// Looks up addresses by the leading digits of a postal code through functions loaded from a
// library. Search() opens a search handle and lists the municipalities, ListTowns() uses that
// handle to load the towns or large offices of one of them, and GetResult() joins the chosen
// records into one address. The handle stays open between these calls and is closed by the next
// search or the destructor. Library codes 4 and 8 are returned as answers from opening a search,
// while unexpected codes become exceptions.
const QString LibraryFile = QStringLiteral("Dlzplst.dll");
// The municipality records carry int16 counts; no answer lists more.
constexpr int MaxListed = 32767;

} // namespace

void BuildDicAdrsResult(TDicAdrsResultRec& r, const AnsiString* town, const AnsiString* city,
                        const AnsiString* office, int kind, bool withCoordinates, TMtAdrsHold* mtAdrs,
                        const QString& dicFolder)
{
    // A part passed as null leaves its texts empty, and the position stays 0 when no lookup
    // succeeds.
    std::memset(&r, 0, sizeof r);
    if (const AnsiString* t = town) {
        SetField(r.PostalCode, FormatPostalCode(t[0]));
        SetField(r.TownKana, t[1]);
        SetField(r.TownName, t[2]);
        SetField(r.BlockCode, t[3]);
    }
    if (const AnsiString* c = city) {
        SetField(r.PrefKana, c[0]);
        SetField(r.PrefName, c[1]);
        SetField(r.CityKana, c[2]);
        SetField(r.CityName, c[3]);
        SetField(r.JisCode, c[4]);
    }
    if (const AnsiString* o = office) {
        SetField(r.OfficeKana, o[0]);
        SetField(r.OfficeName, o[1]);
    }
    TMtAdrsFields f;
    // The lookup reads the JIS and block codes back out of r, so it has to follow the copying
    // above. Without a town there is no block code to look up.
    if (town && withCoordinates && mtAdrs &&
        mtAdrs->Fields(FieldText(r.JisCode), FieldText(r.BlockCode), dicFolder, f))
        ApplyMtAdrsFields(r, r.TownKana, r.TownName, f, kind == 0);
}

// m_mtAdrs is initialised from m_dllFolder in the header, so the folder must stay declared before
// it.
TPosSearch::TPosSearch(const QString& dllFolder, const QString& dicFolder)
    : m_dllFolder(DicFolder(dllFolder)), m_dicFolder(DicFolder(dicFolder))
{
    const QString error = m_library.Open(m_dllFolder, LibraryFile,
                                         {{"DLZPLSTFirst", reinterpret_cast<void**>(&m_first)},
                                          {"DLZPLSTCityList", reinterpret_cast<void**>(&m_cityList)},
                                          {"DLZPLSTTownList", reinterpret_cast<void**>(&m_townList)},
                                          {"DLZPLSTLgTownList", reinterpret_cast<void**>(&m_lgTownList)},
                                          {"DLZPLSTClose", reinterpret_cast<void**>(&m_close)},
                                          {"DLZPLSTPost", reinterpret_cast<void**>(&m_post)}});
    if (!error.isEmpty())
        throw EDlzplstError(error);
}

TPosSearch::~TPosSearch()
{
    // The body of the destructor runs before m_library is destroyed, so m_close can still be
    // called here.
    CloseSearch();
}

void TPosSearch::CloseSearch()
{
    if (m_handle != 0)
        m_close(m_handle);
    // Zero means no open search; setting it keeps a second call from closing the same handle
    // twice.
    m_handle = 0;
}

int TPosSearch::Search(const AnsiString& postalCode, AnsiString* formatted)
{
    const AnsiString digits = KeepNumberChars(postalCode, KeepDigits);
    if (digits.isEmpty())
        throw EPosSearchError(QStringLiteral("検索郵便番号が未入力です"));
    m_digits = digits;
    CloseSearch();
    qint32 count = 0;
    qint16 code = 0;
    // The encoded folder name is a temporary that lives until the call returns; its pointer is
    // good for this call only.
    m_handle = m_first(digits.constData(), &count, &code, QFile::encodeName(m_dicFolder).constData());
    if (code == 4 || code == 8)
        return code;
    if (code != 0)
        throw EDlzplstError(m_library.CallError("DLZPLSTFirst", code));
    if (formatted)
        *formatted = FormatPostalCode(digits);
    // Without this reset, asking for municipality 0 and kind 0 again after a new search would
    // match the remembered pair in ListTowns() and load nothing.
    m_cityIndex = m_kind = -1;
    m_towns.clear();
    m_offices.clear();
    const int n = ClampCount(count, MaxListed);
    m_cities = ZeroedRecords<TPosCityRec>(n);
    if (n == 0)
        return 8;
    const int rc = m_cityList(m_handle, m_cities.data(), 0, n);
    if (rc != 0)
        throw EDlzplstError(m_library.CallError("DLZPLSTCityList", rc));
    return 0;
}

int TPosSearch::ListTowns(int cityIndex, int kind)
{
    if (cityIndex == m_cityIndex && kind == m_kind)
        return 0;
    // An index outside the list throws here, before anything is changed, so the lists loaded
    // earlier remain.
    const TPosCityRec city = RecordAt<EPosSearchError>(m_cities, cityIndex, NoCityResultText);
    m_cityIndex = cityIndex;
    m_kind = kind;
    m_towns.clear();
    m_offices.clear();
    const int n = ClampCount(kind == 0 ? city.TownCount : city.OfficeCount, MaxListed);
    if (n == 0)
        return 8;
    m_towns = ZeroedRecords<TPosTownRec>(n);
    int rc = 0;
    if (kind == 0) {
        rc = m_townList(m_handle, &city, m_towns.data(), 0, n);
    } else {
        // Offices and towns are filled by one call as parallel lists: entry i of both describes
        // the same hit, and GetResult() reads them with one index.
        m_offices = ZeroedRecords<TLargeOfficeRec>(n);
        rc = m_lgTownList(m_handle, &city, m_towns.data(), m_offices.data(), 0, n);
    }
    if (rc == 0 || rc == 8)
        return rc;
    throw EDlzplstError(m_library.CallError(kind == 0 ? "DLZPLSTTownList" : "DLZPLSTLgTownList", rc));
}

TPosCityRec TPosSearch::GetCity(int index) const
{
    return RecordAt<EPosSearchError>(m_cities, index, NoCityResultText);
}

TPosTownRec TPosSearch::GetTown(int index) const
{
    return RecordAt<EPosSearchError>(m_towns, index, NoTownResultText);
}

TLargeOfficeRec TPosSearch::GetOffice(int index) const
{
    return RecordAt<EPosSearchError>(m_offices, index, NoOfficeResultText);
}

const TDicAdrsResultRec& TPosSearch::GetResult(int townIndex, bool withCoordinates)
{
    // Bad indexes throw on these two lines, before m_result is overwritten, so the previous result
    // survives.
    const TPosTownRec town = townIndex >= 0 ? GetTown(townIndex) : TPosTownRec{};
    const TLargeOfficeRec office = m_kind == 1 && townIndex >= 0 ? GetOffice(townIndex) : TLargeOfficeRec{};
    AnsiString city[5];
    // No municipality is chosen until ListTowns() has run; the prefecture and city fields then
    // stay empty.
    const bool hasCity = m_cityIndex >= 0 && m_cityIndex < m_cities.size();
    if (hasCity) {
        const TPosCityRec& c = m_cities[m_cityIndex];
        // Each split fills two slots that are not neighbours: readings go to 0 and 2, names to 1
        // and 3. BuildDicAdrsResult() expects this order.
        SplitPrefectureKana(FieldText(c.Reading), city[0], city[2]);
        SplitPrefecture(FieldText(c.Name), city[1], city[3]);
        city[4] = FieldText(c.JisCode);
    }
    BuildDicAdrsResult(m_result, townIndex >= 0 ? &town : nullptr, hasCity ? city : nullptr,
                       m_kind == 1 && townIndex >= 0 ? &office : nullptr, m_kind, withCoordinates, &m_mtAdrs,
                       m_dicFolder);
    return m_result;
}
