// Tests of the dictionary built from the nationwide data in ProgramFolder/Dic, and of concurrent use.
#include "search/AdrsDicClass.h"
#include "search/ConAdrsDicClass.h"
#include "search/Dlmtad.h"
#include "search/KanaAdrsDic.h"
#include "search/KykbnDicClass.h"
#include "search/PosDicClass.h"

#include "search/DicFixture.h"

#include <QSet>

#include <thread>
#include <vector>

namespace {

// Queries the postal code, telephone, conversion and kana area searches for known places and
// compares the answers as text. A search runs in a fixed order: Search finds the cities, ListTowns
// fills the towns of one of them, and GetTown or GetResult then reads a town by its index in that
// list. The area code test instead takes codes from ListOazas and sends them back through
// MtAdrsLookup. The last test leaves the nationwide data and runs the same queries on the fixture
// folder from several threads. Libraries are held once for the whole suite.
class NationwideDicTest : public DicTest
{
protected:
    static void SetUpTestSuite() { HeldDictionaryLibraries::Hold(); }
    static void TearDownTestSuite() { HeldDictionaryLibraries::Release(); }
};

} // namespace

TEST_F(NationwideDicTest, PostalCodeTelephoneAndConversion)
{
    TPosSearch pos(DicLibraryFolder, NationwideDicFolder);
    // Every step up to the town list is asserted, not just expected, because GetResult(0, ...)
    // below reads index 0 of a list that a failed step would leave unfilled.
    ASSERT_EQ(pos.Search("100-0001"), 0);
    ASSERT_EQ(pos.CityCount(), 1);
    ASSERT_EQ(pos.ListTowns(0, 0), 0);
    // The false leaves out the coordinate lookup, so these texts come from the postal search
    // alone.
    const TDicAdrsResultRec& r = pos.GetResult(0, false);
    EXPECT_EQ(Text(r.PrefName) + Text(r.CityName) + Text(r.TownName), QStringLiteral("東京都千代田区千代田"));
    EXPECT_EQ(Text(r.JisCode), QStringLiteral("13101"));

    TKykbnSearch tel(DicLibraryFolder, NationwideDicFolder);
    ASSERT_EQ(tel.Search("0466-22-1234"), 0);
    QStringList areas;
    // A telephone area can span several municipalities in no promised order, so the names are
    // collected and only membership is checked.
    for (int i = 0; i < tel.CityCount(); ++i)
        areas << Text(tel.GetCity(i).Name);
    EXPECT_TRUE(areas.contains(QStringLiteral("神奈川県藤沢市"))) << qPrintable(areas.join(u' '));

    TContinualAdrsSearch conv(DicLibraryFolder, NationwideDicFolder);
    ASSERT_EQ(conv.Search(A("東京都千代田区千代田１－１")), 0);
    const TAdrsConvResultRec& c = conv.GetResult(true);
    EXPECT_EQ(Text(c.PostalCode), QStringLiteral("100-0001"));
    EXPECT_EQ(Text(c.JisCode), QStringLiteral("13101"));
    // The Tokyo office lies at 35.6863 N, 139.6949 E on the Tokyo datum.
    EXPECT_NEAR(c.Latitude / 3600000.0, 35.6863, 0.2);
    // Positions are stored in thousandths of an arc second: 139.6949 degrees is 502901640, and
    // dividing by 3600000 gives degrees again. The tolerance of 0.2 degrees, some 20 km, checks
    // unit and axis rather than the exact spot.
    EXPECT_NEAR(c.Longitude / 3600000.0, 139.6949, 0.2);
}

// The code picked in the list is the code of the result, also after the coordinate lookup: a name under
// several codes and the floors of a building keep theirs.
TEST_F(NationwideDicTest, ThePickedPostalCodeReachesTheResult)
{
    // The first three codes share one town name, so a result found again by name alone could carry
    // the wrong code. The building rows do the same for a tower and one of its floors.
    struct Case
    {
        const char* code;
        const char* town;
    } const cases[] = {
        {"771-1220", "東中富"},
        {"771-1221", "東中富"},
        {"771-1224", "東中富"},
        {"163-1531", "西新宿新宿エルタワー３１階"},
        {"163-1590", "西新宿新宿エルタワー"},
        {"100-6001", "霞が関霞が関ビル１階"},
        {"100-0001", "千代田"},
    };
    TPosSearch pos(DicLibraryFolder, NationwideDicFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(pos.Search(c.code), 0);
        ASSERT_EQ(pos.CityCount(), 1);
        ASSERT_EQ(pos.ListTowns(0, 0), 0);
        // Stays -1 when no town has the wanted name, which the assertion below turns into a
        // failure before the value is used as an index.
        int picked = -1;
        for (int i = 0; i < pos.TownCount(); ++i)
            if (Text(pos.GetTown(i).Name) == QString::fromUtf8(c.town))
                picked = i;
        ASSERT_GE(picked, 0);
        const TDicAdrsResultRec& r = pos.GetResult(picked, true);
        EXPECT_EQ(Text(r.PostalCode), QString::fromUtf8(c.code));
        EXPECT_EQ(Text(r.TownName), QString::fromUtf8(c.town));
        // No place in Japan lies at latitude 0, so any other value shows that the lookup filled
        // the position in.
        EXPECT_NE(r.Latitude, 0);
    }
}

// Each entry of the list split into 丁目 has a code of its own, and the code leads back to that 丁目.
TEST_F(NationwideDicTest, EveryOazaAndChomeHasItsOwnAreaCode)
{
    TKanaAdrsSearch areas(DicLibraryFolder, NationwideDicFolder);
    // MtAdrsLookup in the loop works on this library; the load is paired with the free at the end
    // of the test.
    ASSERT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsOk);
    for (const char* city : {"13101", "13104", "16201", "36403"}) {
        SCOPED_TRACE(city);
        ASSERT_EQ(areas.ListOazas(city, 8000, true), 0);
        QSet<QString> codes;
        int chome = 0;
        for (int i = 0; i < areas.OazaCount(); ++i) {
            const TKanaOazaRec& o = areas.GetOaza(i);
            const QString name = Text(o.Name);
            if (name.isEmpty())
                continue;
            const AnsiString code = FieldText(o.AreaCode);
            // Expected rather than asserted, so one run reports every duplicate code of the city.
            EXPECT_FALSE(codes.contains(ToWide(code))) << qPrintable(ToWide(code) + u' ' + name);
            codes.insert(ToWide(code));
            TMtAdrsAnswerRec a;
            ASSERT_EQ(MtAdrsLookup(code + "000", a, NationwideDicFolder), 0);
            // The answer's oaza field holds 19 characters, the list's name field 20.
            const QString aza = Text(a.AzaName);
            // Without an aza part the oaza may be cut short, so it need only begin the listed
            // name; it must also be non-empty, since every text starts with the empty one. With an
            // aza part the two must join to exactly the listed name.
            EXPECT_TRUE(aza.isEmpty() ? name.startsWith(Text(a.OazaName)) && !Text(a.OazaName).isEmpty()
                                      : Text(a.OazaName) + aza == name)
                << qPrintable(ToWide(code) + u' ' + name);
            chome += aza.isEmpty() ? 0 : 1;
        }
        EXPECT_GT(codes.size(), 1);
        // The QByteArray makes this a comparison of text; comparing the two char pointers would
        // compare addresses.
        if (QByteArray(city) != "36403")
            EXPECT_GT(chome, 0) << "the urban lists hold 丁目";
    }
    FreeMtAdrsLibrary();
}

// The exchange table keeps the granularity of the area descriptions. Where one description names more
// municipalities than an answer holds (03: Tokyo's 23 wards, 06: 大阪市's 24), the wards are one area whose
// towns are every ward's, led by their ward, wards in reading order.
TEST_F(NationwideDicTest, ExchangeAreasFitTheAnswerBlock)
{
    QFile dic(NationwideDicFolder + QStringLiteral("Adrs.dic"));
    ASSERT_TRUE(dic.open(QIODevice::ReadOnly));
    QStringList oversized;
    int prefixes = 0;
    while (!dic.atEnd()) {
        // Trimming removes the line end, and a trailing tab too, so a line whose last field is
        // empty has fewer than three fields and is passed over.
        const QList<QByteArray> f = dic.readLine().trimmed().split('\t');
        if (f.size() != 3 || f[0] != "X")
            continue;
        ++prefixes;
        // The items are separated by commas, so "a,b,c" has two commas and three items.
        if (f[2].count(',') + 1 > KykbnBlockSize)
            oversized << QString::fromLatin1(f[1]);
    }
    // Guards the next check: if no line were recognised, the list of oversized prefixes would be
    // empty and pass.
    EXPECT_GT(prefixes, 1000);
    EXPECT_EQ(oversized, QStringList());

    const struct
    {
        const char* tel;
        const char* area;
        const char* jis;
        int wards;
        const char* firstWard;
        std::vector<const char*> someWards;
    } cases[] = {
        {"0312345678",
         "東京都",
         "13100",
         23,
         "足立区",
         {"足立区", "葛飾区", "江戸川区", "千代田区", "練馬区"}},
        {"0661234567", "大阪府大阪市", "27100", 24, "旭区", {"北区", "中央区", "住之江区", "平野区"}},
    };
    TKykbnSearch tel(DicLibraryFolder, NationwideDicFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tel);
        ASSERT_EQ(tel.Search(c.tel), 0);
        ASSERT_EQ(tel.CityCount(), 1);
        EXPECT_EQ(Text(tel.GetCity(0).Name), QString::fromUtf8(c.area));
        EXPECT_EQ(Text(tel.GetCity(0).JisCode), QString::fromUtf8(c.jis));
        ASSERT_EQ(tel.ListTowns(0), 0);
        EXPECT_EQ(tel.TownCount(), tel.GetCity(0).TownCount);
        // Each ward's towns in one run.
        QStringList wards;
        for (int i = 0; i < tel.TownCount(); ++i) {
            const QString name = Text(tel.GetTown(i).Name);
            // The ward is the text up to and including the first 区: 足立区千住 gives 足立区. A name
            // without 区 gives index -1, hence length 0 and an empty ward, which the assertion
            // catches.
            const QString ward = name.left(name.indexOf(u'区') + 1);
            ASSERT_FALSE(ward.isEmpty()) << qPrintable(name);
            ASSERT_GT(name.size(), ward.size()) << qPrintable(name);
            // Only a change of ward adds to the list. Towns of A, A, B give two wards; A, B, A
            // fails at the third, because A already had its run.
            if (wards.isEmpty() || wards.last() != ward) {
                EXPECT_FALSE(wards.contains(ward)) << qPrintable(name);
                wards << ward;
            }
        }
        EXPECT_EQ(wards.size(), c.wards) << qPrintable(wards.join(u' '));
        EXPECT_EQ(wards.value(0), QString::fromUtf8(c.firstWard));
        for (const char* ward : c.someWards)
            EXPECT_TRUE(wards.contains(QString::fromUtf8(ward))) << ward;
        // 足立区 and 旭区 both read from ア, so one letter serves both cases.
        EXPECT_EQ(tel.GetTown(0).Head[0], A("ｱ")[0]) << "the head is the ward's";
    }
    // Searching again with the same object shows that an ordinary area is still answered after the
    // ward areas.
    ASSERT_EQ(tel.Search("0466-22-1234"), 0);
    EXPECT_EQ(Text(tel.GetCity(0).Name), QStringLiteral("神奈川県藤沢市"));
}

// A town picked in a ward area gives its own ward, postal code, code and position; without the position the
// texts still join to the full address.
TEST_F(NationwideDicTest, ATownOfAWardAreaGivesItsOwnWard)
{
    const struct
    {
        const char* tel;
        const char* town;
        const char* postal;
        const char* jis;
        const char* city;
        const char* rest;
    } cases[] = {
        {"03-3880-1234", "足立区千住", "120-0034", "13121", "足立区", "千住"},
        {"03-3651-1234", "江戸川区西葛西", "134-0088", "13123", "江戸川区", "西葛西"},
        {"06-6345-1234", "北区梅田", "530-0001", "27127", "大阪市北区", "梅田"},
        {"06-6241-1234", "中央区難波", "542-0076", "27128", "大阪市中央区", "難波"},
    };
    TKykbnSearch tel(DicLibraryFolder, NationwideDicFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.town);
        ASSERT_EQ(tel.Search(c.tel), 0);
        ASSERT_EQ(tel.ListTowns(0), 0);
        int picked = -1;
        for (int i = 0; i < tel.TownCount() && picked < 0; ++i)
            if (Text(tel.GetTown(i).Name) == QString::fromUtf8(c.town))
                picked = i;
        ASSERT_GE(picked, 0);
        // Held as a copy, so the second GetResult below cannot alter it.
        const TKykbnResultRec plain = tel.GetResult(picked, false);
        EXPECT_EQ(Text(plain.PostalCode), QString::fromUtf8(c.postal));
        EXPECT_EQ(Text(plain.PrefName) + Text(plain.CityName) + Text(plain.TownName),
                  Text(tel.GetCity(0).Name) + QString::fromUtf8(c.town));
        EXPECT_EQ(Text(plain.JisCode), QString::fromUtf8(c.jis));
        // The block code is the six characters that follow the first five of the town's area code.
        EXPECT_EQ(Text(plain.BlockCode), Text(tel.GetTown(picked).AreaCode).mid(5, 6));
        const TKykbnResultRec& r = tel.GetResult(picked, true);
        EXPECT_EQ(Text(r.PostalCode), QString::fromUtf8(c.postal));
        // With the position the ward moves from the town to the city: 足立区千住 becomes 足立区 and 千住.
        EXPECT_EQ(Text(r.CityName), QString::fromUtf8(c.city));
        EXPECT_EQ(Text(r.TownName), QString::fromUtf8(c.rest));
        EXPECT_EQ(Text(r.JisCode), QString::fromUtf8(c.jis));
        EXPECT_NE(r.Latitude, 0);
    }
}

// Each thread builds its own search objects, so only what lies beneath them is shared. The test
// passes when every thread returns the texts of a run made alone.
TEST_F(NationwideDicTest, ConcurrentSearchesAnswerAlike)
{
    auto run = [] {
        QStringList out;
        TAdrsSearch adrs(DicLibraryFolder, FixtureDicFolder);
        TPosSearch pos(DicLibraryFolder, FixtureDicFolder);
        TKykbnSearch tel(DicLibraryFolder, FixtureDicFolder);
        for (int round = 0; round < 5; ++round) {
            adrs.Search(A("東京都千代田区千代田"));
            adrs.ListTowns(0, 0);
            out << Text(adrs.GetResult(0, true).TownName);
            pos.Search("1000001");
            pos.ListTowns(0, 0);
            out << QString::number(pos.GetResult(0, true).Latitude);
            tel.Search("0459710000");
            tel.ListTowns(16);
            out << QString::number(tel.TownCount());
        }
        return out;
    };
    const QStringList expected = run();
    // Sized before the threads start, since each keeps a reference to its element and growth would
    // move the elements. No two threads write the same one, so no lock is needed.
    std::vector<QStringList> results(6);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r, &run] { r = run(); });
    // All threads must have ended before the results are read.
    for (auto& t : threads)
        t.join();
    for (const QStringList& r : results)
        EXPECT_EQ(r, expected);
}
