// Tests of the dictionary stand-in libraries at their boundary: bad arguments, damaged dictionaries,
// handles, block fetches and buffers they must not overrun.
#include "DicRecords.h"
#include "platform/LibraryLoader.h"
#include "support/AnsiText.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstring>

namespace {

// Loads the six dictionary libraries from the program folder, binds their exports by name and
// checks answer codes, output values and buffer edges. Most calls take the dictionary folder as
// their last argument and return a code. The First calls return a handle instead, with 0 for
// failure and the reason in an output parameter; later fetches need only that handle, until it is
// closed. GoogleTest builds a new fixture for each test, so the libraries are loaded and freed
// around every one. Tests that need special data write their own Adrs.dic into a temporary folder.
const QString LibraryFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
// Must end with a separator, because the file name is appended to it directly; the temporary
// folders below add theirs for the same reason.
const QByteArray Fixture = TOVAREL_ADDRESS_FIXTURE_DIR;

// The cast is unchecked: F has to match the export's real signature and calling convention.
template <typename F> F Bind(LibraryLoader::Handle h, const char* name)
{
    return reinterpret_cast<F>(LibraryLoader::Symbol(h, name));
}

// The order of members matters: they are initialised as declared, so the library handles must
// stand above the function pointers that are bound from them.
struct AddressDicApi
{
    LibraryLoader::Handle zplst = LibraryLoader::Load(LibraryFolder, QStringLiteral("Dlzplst.dll"));
    LibraryLoader::Handle zs = LibraryLoader::Load(LibraryFolder, QStringLiteral("Dlzs.dll"));
    LibraryLoader::Handle mtad = LibraryLoader::Load(LibraryFolder, QStringLiteral("Dlmtad.dll"));
    LibraryLoader::Handle k1ad = LibraryLoader::Load(LibraryFolder, QStringLiteral("Dlk1ad.dll"));
    LibraryLoader::Handle cnv = LibraryLoader::Load(LibraryFolder, QStringLiteral("DLZsCnv.dll"));
    LibraryLoader::Handle tel = LibraryLoader::Load(LibraryFolder, QStringLiteral("Dltel.dll"));
    TDLZPLSTFirst first = Bind<TDLZPLSTFirst>(zplst, "DLZPLSTFirst");
    TDLZPLSTCityList cityList = Bind<TDLZPLSTCityList>(zplst, "DLZPLSTCityList");
    TDLZPLSTTownList townList = Bind<TDLZPLSTTownList>(zplst, "DLZPLSTTownList");
    TDLZPLSTClose close = Bind<TDLZPLSTClose>(zplst, "DLZPLSTClose");
    TDLZPLSTPost post = Bind<TDLZPLSTPost>(zplst, "DLZPLSTPost");
    TDLZsJisCount jisCount = Bind<TDLZsJisCount>(zs, "DLZsJisCount");
    TDLZsJisList jisList = Bind<TDLZsJisList>(zs, "DLZsJisList");
    TDLZsTownList zsTownList = Bind<TDLZsTownList>(zs, "DLZsTownList");
    TDLMTAdrs mtAdrs = Bind<TDLMTAdrs>(mtad, "DLMTAdrs");
    TDLK1ADTdfknPart tdfknPart = Bind<TDLK1ADTdfknPart>(k1ad, "DLK1ADTdfknPart");
    TDLK1ADCityAll cityAll = Bind<TDLK1ADCityAll>(k1ad, "DLK1ADCityAll");
    TDLK1ADAzaAll azaAll = Bind<TDLK1ADAzaAll>(k1ad, "DLK1ADAzaAll");
    TDLZSCAdrs convert = Bind<TDLZSCAdrs>(cnv, "DLZSCAdrs");
    TDLTLPrefix prefix = Bind<TDLTLPrefix>(tel, "DLTLPrefix");
    TDLTLCity2 city2 = Bind<TDLTLCity2>(tel, "DLTLCity2");
    TDLTLTown2First townFirst = Bind<TDLTLTown2First>(tel, "DLTLTown2First");
    TDLTLTown2Next townNext = Bind<TDLTLTown2Next>(tel, "DLTLTown2Next");
    TDLTLTown2Close townClose = Bind<TDLTLTown2Close>(tel, "DLTLTown2Close");
    TDLTLTown2Prev townPrev = Bind<TDLTLTown2Prev>(tel, "DLTLTown2Prev");

    // The bound pointers are dead once their libraries are freed, so nothing may call through them
    // after this.
    ~AddressDicApi()
    {
        for (auto h : {zplst, zs, mtad, k1ad, cnv, tel})
            LibraryLoader::Free(h);
    }
};

class AddressDicTest : public ::testing::Test
{
protected:
    AddressDicApi api;
};

} // namespace

TEST_F(AddressDicTest, NullPointersAndNegativeCountsAreRefused)
{
    TPosCityRec city{};
    TAdrsCityRec adrsCity{};
    TAdrsTownRec adrsTown{};
    TMtAdrsAnswerRec answer{};
    TKanaCityRec kanaCity{};
    TAdrsConvAnswerRec conv{};
    std::array<char, 14> area{};
    int16_t n16 = 0;
    int32_t n = 0;
    const char* dic = Fixture.constData();
    // Each call has one bad argument among usable ones. Text such as "a" need not exist in the
    // dictionary: the argument check has to answer before a lookup could.
    const int32_t codes[] = {
        api.jisCount(nullptr, &n, dic),
        api.jisCount("a", nullptr, dic),
        api.jisCount("a", &n, nullptr),
        api.jisList(A("東京都").constData(), &adrsCity, -1, dic),
        api.zsTownList("a", nullptr, &adrsTown, 1, dic),
        api.mtAdrs(nullptr, &answer, dic),
        api.mtAdrs("13101048001", nullptr, dic),
        api.cityAll(13, nullptr, 5, dic),
        api.cityAll(13, &kanaCity, -5, dic),
        api.tdfknPart(1, nullptr, dic),
        api.convert(nullptr, &conv, dic),
        api.convert("a", &conv, nullptr),
        api.prefix(nullptr, area.data(), &n16, dic),
        api.prefix("0466", area.data(), nullptr, dic),
        api.city2("0466", nullptr, dic),
    };
    // The index in the message identifies the call: 4, for example, is zsTownList with its null
    // second argument.
    for (size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(codes[i], DIC_BAD_ARGUMENT) << i;
    // A return of 0 means no handle, so the reason is read from code. Null text counts here as bad
    // input, not as a bad argument.
    int16_t code = 0;
    EXPECT_EQ(api.first(nullptr, &n, &code, dic), 0);
    EXPECT_EQ(code, DIC_BAD_INPUT);
    EXPECT_EQ(api.first("1000001", nullptr, &code, dic), 0);
    // A real handle is needed now; otherwise the calls below would be refused for the handle and
    // not for their buffers and counts.
    const int32_t h = api.first("1000001", &n, &code, dic);
    ASSERT_NE(h, 0);
    EXPECT_EQ(api.cityList(h, nullptr, 0, 1), DIC_BAD_ARGUMENT);
    EXPECT_EQ(api.cityList(h, &city, 0, -1), DIC_BAD_ARGUMENT);
    EXPECT_EQ(api.townList(h, nullptr, nullptr, 0, 1), DIC_BAD_ARGUMENT);
    EXPECT_EQ(api.close(h), DIC_OK);
    // townFirst also returns 0 on failure and gives its reason through status.
    int32_t status = 0;
    EXPECT_EQ(api.townFirst("0466", nullptr, nullptr, &status, dic), 0);
    EXPECT_EQ(status, DIC_BAD_ARGUMENT);
}

TEST_F(AddressDicTest, HandlesAndBindOnlyEntryPoints)
{
    TPosCityRec city{};
    // The town fetches take no count, so the caller must always supply a whole block.
    std::array<TKykbnTownRec, KykbnBlockSize> block{};
    EXPECT_EQ(api.cityList(12345, &city, 0, 1), DIC_BAD_HANDLE);
    EXPECT_EQ(api.close(0), DIC_BAD_HANDLE);
    EXPECT_EQ(api.townNext(999, block.data()), DIC_BAD_HANDLE);
    EXPECT_EQ(api.townClose(999), DIC_BAD_HANDLE);
    // These entry points exist so that they can be bound; they answer that they are not supported,
    // even with a handle that was never opened or a null buffer.
    EXPECT_EQ(api.post(1), DIC_NOT_SUPPORTED);
    EXPECT_EQ(api.townPrev(1, block.data()), DIC_NOT_SUPPORTED);
    EXPECT_EQ(api.azaAll("13101048", nullptr, 0, Fixture.constData()), DIC_NOT_SUPPORTED);
}

TEST_F(AddressDicTest, MissingAndDamagedDictionaries)
{
    QTemporaryDir temp;
    const QByteArray folder = QFile::encodeName(temp.path() + u'/');
    int32_t n = 0;
    TMtAdrsAnswerRec answer{};
    // The folder is still empty: a missing file has its own code, distinct from that of a damaged
    // one.
    EXPECT_EQ(api.jisCount(A("東京都").constData(), &n, folder.constData()), DIC_NO_DICTIONARY);
    const QByteArray good = ReadFileBytes(QString::fromUtf8(Fixture) + QStringLiteral("Adrs.dic"));
    // The first two fail at the head line: nothing at all, then format 2 in place of 1. The number
    // in the fifth is above 4294967295, the uint32 limit. In the ward area rows the ward is "xw",
    // so an area named "x" fits it and one named "z" does not.
    const QByteArray damaged[] = {
        "",
        "TOVAREL ADRS 2\n",
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t1",                       // no final LF
        "TOVAREL ADRS 1\nP\t02\tx\ty\t1\t1\n",                     // prefectures out of order
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t99999999999\n",           // past uint32
        "TOVAREL ADRS 1\nT\t01101\t001\t0600000\tx\ty\t0\t1\t1\n", // a town before its municipality
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t1\nC\t01101\tx\ty\t1\t1\t\nX\t123\t02101\n", // unknown municipality
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t1\nC\t01101\tx\ty\t1\t1\t\nX\t123\t01100\n", // unknown ward area
        // Ward areas: a ward whose name does not go on from the area's, an area with a municipality's code,
        // a municipality after the areas.
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t1\nC\t01101\txw\tyw\t1\t1\t\nA\t01100\tz\ty\t01101\n",
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t1\nC\t01101\txw\tyw\t1\t1\t\nA\t01101\tx\ty\t01101\n",
        "TOVAREL ADRS 1\nP\t01\tx\ty\t1\t1\nC\t01101\txw\tyw\t1\t1\t\nA\t01100\tx\ty\t01101\n"
        "C\t01102\txv\tyv\t1\t1\t\n",
        "TOVAREL ADRS 1\nQ\n",
        good.left(good.size() / 2),
    };
    // Each pass overwrites the same path, and two different libraries must both refuse what they
    // find there.
    for (const QByteArray& bytes : damaged) {
        WriteFileBytes(temp.path() + QStringLiteral("/Adrs.dic"), bytes);
        // The message shows 60 bytes at most, because the last entry is half of a whole
        // dictionary.
        EXPECT_EQ(api.jisCount(A("東京都").constData(), &n, folder.constData()), DIC_BAD_DICTIONARY)
            << bytes.left(60).constData();
        EXPECT_EQ(api.mtAdrs("13101048001", &answer, folder.constData()), DIC_BAD_DICTIONARY);
    }
    // A repaired file is read again.
    WriteFileBytes(temp.path() + QStringLiteral("/Adrs.dic"), good);
    // The path is the one refused just before, so an earlier refusal must not be remembered for
    // it.
    EXPECT_EQ(api.jisCount(A("東京都").constData(), &n, folder.constData()), DIC_OK);
}

TEST_F(AddressDicTest, ListsFillNoMoreThanTheBufferHolds)
{
    int32_t n = 0;
    ASSERT_EQ(api.jisCount(A("東京都").constData(), &n, Fixture.constData()), DIC_OK);
    // More than three municipalities must exist, or asking for three would not cut the list short.
    ASSERT_GT(n, 3);
    std::array<TAdrsCityRec, 4> cities;
    // The fourth record is a guard: the call is told of three, so this filler must survive in it.
    // 0x7F compares equal whether char is signed or not.
    std::memset(cities.data(), 0x7F, sizeof cities);
    ASSERT_EQ(api.jisList(A("東京都").constData(), cities.data(), 3, Fixture.constData()), DIC_OK);
    EXPECT_EQ(cities[3].JisCode[0], 0x7F);
    // Exactly five characters are compared, so the check does not depend on a terminator after the
    // code.
    EXPECT_EQ(std::string(cities[0].JisCode, 5), "13101");

    std::array<TKanaPrefRec, KanaRegionSlots> prefs{};
    // Out-of-range numbers get different codes from the two calls: bad input for the region, bad
    // argument for prefecture 48, one past Japan's 47.
    EXPECT_EQ(api.tdfknPart(6, prefs.data(), Fixture.constData()), DIC_BAD_INPUT);
    EXPECT_EQ(api.cityAll(48, nullptr, 0, Fixture.constData()), DIC_BAD_ARGUMENT);
}

TEST_F(AddressDicTest, TownFetchReportsBlocksThenTheEnd)
{
    std::array<TKykbnCityRec, KykbnBlockSize> areas{};
    // The towns are fetched for a record that city2 filled, so this call has to come first.
    ASSERT_EQ(api.city2("0459710000", areas.data(), Fixture.constData()), DIC_OK);
    const TKykbnCityRec* aoba = nullptr;
    // Found by its code, so the test does not depend on the order of the areas. The pointer leads
    // into the array, which must outlive its use.
    for (const TKykbnCityRec& a : areas)
        if (std::string(a.JisCode, 5) == "14117")
            aoba = &a;
    ASSERT_TRUE(aoba);
    std::array<TKykbnTownRec, KykbnBlockSize> block{};
    int32_t status = -1;
    // The first block arrives with the handle. With the two fetches that follow, this area takes
    // three blocks.
    const int32_t h = api.townFirst("0459710000", aoba, block.data(), &status, Fixture.constData());
    ASSERT_NE(h, 0);
    EXPECT_EQ(status, DLTL_MORE_BLOCKS);
    EXPECT_EQ(api.townNext(h, block.data()), DLTL_MORE_BLOCKS);
    EXPECT_EQ(api.townNext(h, block.data()), DLTL_LAST_BLOCK);
    // Entry 4 is filled and entry 5 is not, so the last block holds five towns.
    EXPECT_NE(block[4].Name[0], 0);
    EXPECT_EQ(block[5].Name[0], 0); // the rest of the last block is zeroed
    // Running past the end does not close the handle: the first close still succeeds, and only the
    // second finds it gone.
    EXPECT_EQ(api.townNext(h, block.data()), DIC_NOT_FOUND);
    EXPECT_EQ(api.townClose(h), DIC_OK);
    EXPECT_EQ(api.townClose(h), DIC_BAD_HANDLE);
}

// A ward area is fetched by its code; an unknown code finds nothing.
TEST_F(AddressDicTest, WardAreaTownsComeFromEveryWard)
{
    QTemporaryDir temp;
    const QByteArray folder = QFile::encodeName(temp.path() + u'/');
    // The area lists ward 01102 before 01101, against the order of the C rows, so the results show
    // which order is followed. Town 000 of ward 01102 has no name, to show that such a row is left
    // out. The X row writes the dialling code as 11, without the leading zero of the "011" asked
    // for.
    WriteFileBytes(temp.path() + QStringLiteral("/Adrs.dic"),
                   A("TOVAREL ADRS 1\nP\t01\t北海道\tﾎｯｶｲﾄﾞｳ\t1\t1\n"
                     "C\t01101\t札幌市中央区\tｻｯﾎﾟﾛｼﾁｭｳｵｳｸ\t1\t1\t\n"
                     "T\t01101\t001\t0600001\t北一条西\tｷﾀ1ｼﾞｮｳﾆｼ\t0\t1\t1\n"
                     "C\t01102\t札幌市北区\tｻｯﾎﾟﾛｼｷﾀｸ\t1\t1\t\n"
                     "T\t01102\t000\t0010000\t\t\t0\t1\t1\n"
                     "T\t01102\t001\t0010010\t北十条西\tｷﾀ10ｼﾞｮｳﾆｼ\t0\t1\t1\n"
                     "T\t01102\t002\t0010045\t麻生町\tｱｻﾌﾞﾁｮｳ\t0\t1\t1\n"
                     "C\t01202\t函館市\tﾊｺﾀﾞﾃｼ\t1\t1\t\n"
                     "A\t01100\t札幌市\tｻｯﾎﾟﾛｼ\t01102,01101\n"
                     "X\t11\t01100,01202\n"));
    std::array<TKykbnCityRec, KykbnBlockSize> areas{};
    int16_t count = 0;
    char areaCode[14] = {};
    ASSERT_EQ(api.prefix("011", areaCode, &count, folder.constData()), DIC_OK);
    // Two areas: the ward area 01100 as one, and the ordinary municipality 01202.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(api.city2("011", areas.data(), folder.constData()), DIC_OK);
    EXPECT_EQ(std::string(areas[0].JisCode), "01100");
    // The name is the prefecture's followed by the area's.
    EXPECT_EQ(ToWide(AnsiString(areas[0].Name)), QStringLiteral("北海道札幌市"));
    // Two named towns in ward 01102 and one in 01101; the nameless row is not counted.
    EXPECT_EQ(areas[0].TownCount, 3);
    EXPECT_EQ(std::string(areas[1].JisCode), "01202");

    std::array<TKykbnTownRec, KykbnBlockSize> block{};
    int32_t status = -1;
    const int32_t h = api.townFirst("011", &areas[0], block.data(), &status, folder.constData());
    ASSERT_NE(h, 0);
    EXPECT_EQ(status, DLTL_LAST_BLOCK);
    // The town name is preceded by the ward's name without the area's: 札幌市北区 less 札幌市 leaves 北区.
    // The head is the first kana of the ward's remaining reading, so 麻生町 stands under ｷ although
    // its own reading begins with ｱ. The area code joins municipality, town and three zeros:
    // 01102, 001 and 000 give 01102001000.
    const struct
    {
        const char* name;
        const char* head;
        const char* areaCode;
    } expected[] = {{"北区北十条西", "ｷ", "01102001000"}, {"北区麻生町", "ｷ", "01102002000"},
                    {"中央区北一条西", "ﾁ", "01101001000"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ToWide(AnsiString(block[i].Name)), QString::fromUtf8(expected[i].name));
        // One byte is enough for the head, since a half-width kana takes a single byte in the
        // Japanese ANSI code page.
        EXPECT_EQ(AnsiString(block[i].Head, 1), A(expected[i].head));
        EXPECT_EQ(AnsiString(block[i].AreaCode, 11), AnsiString(expected[i].areaCode));
    }
    // The entry after the three towns is empty, which confirms that the nameless row was not
    // fetched.
    EXPECT_EQ(block[3].Name[0], 0);
    EXPECT_EQ(api.townClose(h), DIC_OK);

    TKykbnCityRec unknown{};
    // Only the code is filled in; the rest of the record stays zero.
    std::memcpy(unknown.JisCode, "01199", 5);
    // Reset so that the value checked below must come from this call and not from the earlier
    // fetch.
    status = -1;
    EXPECT_EQ(api.townFirst("011", &unknown, block.data(), &status, folder.constData()), 0);
    EXPECT_EQ(status, DIC_NOT_FOUND);
}
