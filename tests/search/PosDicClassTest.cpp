// Tests of the postal-code dictionary wrapper over the fixture dictionary.
#include "search/PosDicClass.h"

#include "search/DicFixture.h"
#include "search/Dlmtad.h"
#include "support/MessageRecorder.h"

namespace {

// Holds a TPosSearch that is built over the fixture dictionary before each test body runs. The
// tests follow one order: Search fills the municipality list, ListTowns fills the town or office
// list of one municipality, and GetResult reads a row of that list. Anything a test arms in
// LibraryLoader therefore comes after this object's construction.
class PosDicClassTest : public DicTest
{
protected:
    TPosSearch search{DicLibraryFolder, FixtureDicFolder};
};

} // namespace

TEST_F(PosDicClassTest, InputIsItsSingleByteDigitsWrittenBackWithTheHyphen)
{
    // The hyphen goes in after the third digit, so "10000" comes back as "100-00", while "100" has
    // nothing to put behind a hyphen. Failing searches return a code and leave the formatted text
    // empty: 4 for too few digits, 8 for no match.
    const struct
    {
        const char* input;
        int code;
        const char* formatted;
    } cases[] = {
        {"100-0001", 0, "100-0001"},
        {"〒 100-0001", 0, "100-0001"},
        {"10000", 0, "100-00"},
        {"100", 0, "100"},
        {"10", 4, ""},      // fewer than 3 digits
        {"9999999", 8, ""}, // no such code
    };
    for (const auto& c : cases) {
        AnsiString formatted;
        EXPECT_EQ(search.Search(A(c.input), &formatted), c.code) << c.input;
        EXPECT_EQ(formatted, AnsiString(c.formatted)) << c.input;
    }
    // None of these inputs holds a single-byte digit; the full-width ones are double-byte
    // characters. Such input raises an exception, unlike "10" above, which returns 4.
    for (const char* empty : {"---", "１００－０００１", ""}) {
        try {
            search.Search(A(empty));
            ADD_FAILURE() << empty;
        } catch (const EDlzplstError&) {
            // Handlers are tried in order, so the library error is caught first. Behind the
            // EPosSearchError handler it could pass for the missing-input error if it derives from
            // that class.
            ADD_FAILURE() << "a library error for " << empty;
        } catch (const EPosSearchError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("検索郵便番号が未入力です"));
        }
    }
}

TEST_F(PosDicClassTest, MunicipalityTownAndResult)
{
    ASSERT_EQ(search.Search("1000001"), 0);
    ASSERT_EQ(search.CityCount(), 1);
    EXPECT_EQ(Text(search.GetCity(0).Name), QStringLiteral("東京都千代田区"));
    // The first argument is the municipality's index, the second picks the list: 0 for towns, 1
    // for large offices.
    ASSERT_EQ(search.ListTowns(0, 0), 0);
    ASSERT_EQ(search.TownCount(), 1);

    // -1: the municipality alone, no lookup.
    const TDicAdrsResultRec& city = search.GetResult(-1, true);
    EXPECT_EQ(Text(city.PrefName), QStringLiteral("東京都"));
    EXPECT_EQ(Text(city.PrefKana), QStringLiteral("ﾄｳｷﾖｳﾄ"));
    EXPECT_EQ(Text(city.CityName), QStringLiteral("千代田区"));
    EXPECT_EQ(Text(city.CityKana), QStringLiteral("ﾁﾖﾀﾞｸ"));
    EXPECT_EQ(Text(city.JisCode), QStringLiteral("13101"));
    // Index -1 leaves the postal code empty and the coordinates at 0, even though coordinates are
    // asked for.
    EXPECT_EQ(Text(city.PostalCode), QString());
    EXPECT_EQ(city.Latitude, 0);

    // With false the row is filled but its latitude stays 0, which shows that the coordinates come
    // from a separate step.
    const TDicAdrsResultRec& plain = search.GetResult(0, false);
    EXPECT_EQ(Text(plain.PostalCode), QStringLiteral("100-0001"));
    EXPECT_EQ(Text(plain.TownName), QStringLiteral("千代田"));
    EXPECT_EQ(Text(plain.BlockCode), QStringLiteral("151000"));
    EXPECT_EQ(plain.Latitude, 0);

    const TDicAdrsResultRec& placed = search.GetResult(0, true);
    EXPECT_EQ(Text(placed.TownName), QStringLiteral("千代田"));
    EXPECT_EQ(placed.Latitude, ToMilliseconds(32957093));
    EXPECT_EQ(placed.Longitude, ToMilliseconds(128707694));
}

// Every postal code keeps its own block code, so the coordinate lookup answers with the code picked: a
// floor of a building and the second code of one town name.
TEST_F(PosDicClassTest, EachCodeKeepsItsBlockThroughTheCoordinateLookup)
{
    // The rows' order matters: the checks after the loop use positions 0 and 2 for the building
    // and 3 and 4 for the two codes of one town name.
    const struct
    {
        const char *code, *town;
    } cases[] = {
        {"100-6001", "霞が関霞が関ビル１階"},
        {"100-6036", "霞が関霞が関ビル３６階"},
        {"100-6090", "霞が関霞が関ビル"},
        {"100-0003", "一ツ橋"},
        {"101-0003", "一ツ橋"},
    };
    QStringList blocks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A failing ASSERT leaves the whole test, so the indexing after the loop is reached only
        // with all five blocks collected.
        ASSERT_EQ(search.Search(c.code), 0);
        ASSERT_EQ(search.CityCount(), 1);
        ASSERT_EQ(search.ListTowns(0, 0), 0);
        ASSERT_EQ(search.TownCount(), 1);
        const TDicAdrsResultRec& r = search.GetResult(0, true);
        EXPECT_EQ(Text(r.PostalCode), QString::fromUtf8(c.code));
        EXPECT_EQ(Text(r.TownName), QString::fromUtf8(c.town));
        EXPECT_NE(r.Latitude, 0);
        // Checked before the block is added, so each code is compared with all earlier ones and
        // not with itself.
        EXPECT_FALSE(blocks.contains(Text(r.BlockCode)));
        blocks << Text(r.BlockCode);
    }
    // The floors share the building's oaza (the first three characters of the block).
    EXPECT_EQ(blocks[0].left(3), blocks[2].left(3));
    EXPECT_EQ(blocks[3].left(3), blocks[4].left(3));
}

TEST_F(PosDicClassTest, LargeOfficesKeepTheirNamesAndGetOnlyCoordinates)
{
    ASSERT_EQ(search.Search("10089"), 0); // offices of the ministries' own codes only
    ASSERT_EQ(search.CityCount(), 1);
    EXPECT_EQ(search.GetCity(0).TownCount, 0);
    // A municipality with offices only has no towns to list: the call answers 8, the same code
    // Search gives for no match, and the town count stays 0.
    EXPECT_EQ(search.ListTowns(0, 0), 8);
    EXPECT_EQ(search.TownCount(), 0);
    ASSERT_EQ(search.ListTowns(0, 1), 0);
    ASSERT_EQ(search.OfficeCount(), search.GetCity(0).OfficeCount);
    // After ListTowns(0, 1) the index counts in the office list, so GetResult(0, ...) answers an
    // office and not a town.
    const TDicAdrsResultRec& r = search.GetResult(0, true);
    EXPECT_EQ(Text(r.OfficeName), QStringLiteral("経済産業省"));
    EXPECT_EQ(Text(r.PostalCode), QStringLiteral("100-8901"));
    EXPECT_EQ(Text(r.TownName), QStringLiteral("霞が関"));
    EXPECT_NE(r.Latitude, 0);
}

TEST_F(PosDicClassTest, AccessorsOfEmptyListsRaise)
{
    const struct
    {
        // Each accessor is wrapped in a function so that it runs inside the try block below and
        // not while the table is built. No search has run yet, so all three lists are empty.
        std::function<void()> call;
        QString text;
    } cases[] = {
        {[&] { search.GetCity(0); }, QStringLiteral("市区郡町村検索の結果がありません")},
        {[&] { search.GetTown(0); }, QStringLiteral("町大字検索の結果がありません")},
        {[&] { search.GetOffice(0); }, QStringLiteral("大口事業所検索の結果がありません")},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << qPrintable(c.text);
        } catch (const EPosSearchError& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
    }
    // This search finds one municipality, so index 1 is the first one past the end.
    ASSERT_EQ(search.Search("1000001"), 0);
    EXPECT_THROW(search.GetCity(1), EPosSearchError); // past the end
}

TEST_F(PosDicClassTest, LibraryFailuresRaiseTheDerivedError)
{
    // The fixture's own search object is already built, so the failure hits the second TPosSearch,
    // whose constructor has to raise it.
    LibraryLoader::SetFailingLoad(QStringLiteral("Dlzplst.dll"));
    try {
        TPosSearch s(DicLibraryFolder, FixtureDicFolder);
        ADD_FAILURE();
    } catch (const EDlzplstError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dlzplst.dll LoadLibrary Error\r\nDLLのロードに失敗しました"));
    }
    // The load failure is cleared first; otherwise the constructor would stop at loading and never
    // get to the missing function.
    LibraryLoader::ClearFailures();
    LibraryLoader::SetFailingSymbol(QStringLiteral("Dlzplst.dll"), QStringLiteral("DLZPLSTPost"));
    try {
        TPosSearch s(DicLibraryFolder, FixtureDicFolder);
        ADD_FAILURE();
    } catch (const EDlzplstError& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("DLZPLSTPost (Dlzplst.dll) GetProcAddress Error\r\n関数の割り当てに失敗しました"));
    }
    LibraryLoader::ClearFailures();
    // Construction succeeds although the dictionary file is written only afterwards; the damage
    // shows at the first search. The library's code 14 is raised as an exception with its number
    // in the text, unlike 4 and 8, which Search returns.
    TPosSearch damaged(DicLibraryFolder, TempFolder());
    WriteFileBytes(TempFolder() + QStringLiteral("Adrs.dic"), "TOVAREL ADRS 1\nP\t01\n");
    try {
        damaged.Search("1000001");
        ADD_FAILURE();
    } catch (const EDlzplstError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DLZPLSTFirst (Dlzplst.dll) Call Error\r\nRC = 14"));
    }
}

TEST_F(PosDicClassTest, WithoutTheCoordinateLibraryCoordinatesStayZero)
{
    MessageRecorder recorder;
    recorder.allowUnexpected();
    // Armed after the search object exists, so the test relies on the coordinate library being
    // loaded later than the constructor. The failure costs one message and the coordinates; the
    // address itself is still answered.
    LibraryLoader::SetFailingLoad(QStringLiteral("Dlmtad.dll"));
    ASSERT_EQ(search.Search("1000001"), 0);
    ASSERT_EQ(search.ListTowns(0, 0), 0);
    const TDicAdrsResultRec& r = search.GetResult(0, true);
    EXPECT_EQ(Text(r.PostalCode), QStringLiteral("100-0001"));
    EXPECT_EQ(r.Latitude, 0);
    EXPECT_EQ(r.Longitude, 0);
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.last().caption, QStringLiteral("Dlmtad.dll LoadLibrary Error"));
}
