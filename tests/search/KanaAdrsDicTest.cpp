// Tests of the area-list wrapper over the fixture dictionary.
#include "search/KanaAdrsDic.h"

#include "search/DicFixture.h"

#include <algorithm>

namespace {

// Fixture with one area search over the fixture dictionary. GoogleTest builds it anew for each
// test, so the lists that one test loads do not reach the next. Within a test the lists depend on
// each other: prefectures, then municipalities, then oazas.
class KanaAdrsDicTest : public DicTest
{
protected:
    TKanaAdrsSearch search{DicLibraryFolder, FixtureDicFolder};
};

// Returns the message of the search error that the call raises, or an empty text if it raises
// none, so a call that wrongly succeeds fails the comparison. Exceptions of other types pass
// through and fail the test.
QString ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EKanaAdrsSearchError& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST_F(KanaAdrsDicTest, PrefecturesOfTheCountryAndOfRegions)
{
    ASSERT_EQ(search.ListPrefectures(AllRegions), 0);
    ASSERT_EQ(search.PrefectureCount(), 47);
    EXPECT_EQ(Text(search.GetPrefecture(0).Name), QStringLiteral("北海道"));
    // Positions count from 0 and prefecture codes from 1, so code 47 is at position 46.
    EXPECT_EQ(search.GetPrefecture(46).Code, 47);
    const struct
    {
        int region, count;
        const char *first, *last;
    } regions[] = {{0, 7, "北海道", "福島県"},   {1, 7, "茨城県", "神奈川県"}, {2, 9, "新潟県", "愛知県"},
                   {3, 7, "三重県", "和歌山県"}, {4, 9, "鳥取県", "高知県"},   {5, 8, "福岡県", "沖縄県"}};
    // The six regions divide the country without overlap: 7 + 7 + 9 + 7 + 9 + 8 gives the 47
    // prefectures listed above.
    for (const auto& r : regions) {
        ASSERT_EQ(search.ListPrefectures(r.region), 0);
        ASSERT_EQ(search.PrefectureCount(), r.count) << r.region;
        EXPECT_EQ(Text(search.GetPrefecture(0).Name), QString::fromUtf8(r.first));
        EXPECT_EQ(Text(search.GetPrefecture(r.count - 1).Name), QString::fromUtf8(r.last));
    }
}

TEST_F(KanaAdrsDicTest, OutOfRangeArgumentsRaiseAndLeaveTheLists)
{
    ASSERT_EQ(search.ListPrefectures(AllRegions), 0);
    // Prefecture 13 is at position 12, and its own CityCount says how many municipalities to ask
    // for.
    ASSERT_EQ(search.ListCities(13, search.GetPrefecture(12).CityCount), 0);
    const int cities = search.CityCount();
    // Regions run from 0 to 5, so 6 and -1 lie just outside. The arguments are checked before the
    // lists are touched, which the two counts below confirm.
    for (int region : {6, -1, 98})
        EXPECT_EQ(ErrorOf([&] { search.ListPrefectures(region); }), QStringLiteral("検索地域が範囲外です"));
    EXPECT_EQ(search.PrefectureCount(), 47);
    EXPECT_EQ(search.CityCount(), cities);
    for (int pref : {0, 48})
        EXPECT_EQ(ErrorOf([&] { search.ListCities(pref, 10); }), QStringLiteral("検索都道府県が範囲外です"));
    EXPECT_EQ(ErrorOf([&] { search.ListOazas("1310", 10, true); }),
              QStringLiteral("検索住所コードの桁数が違います"));
    // The refused call before this one built no oaza list, so even position 0 has nothing to
    // return.
    EXPECT_EQ(ErrorOf([&] { search.GetOaza(0); }), QStringLiteral("大字検索の結果がありません"));
}

TEST_F(KanaAdrsDicTest, MunicipalitiesAndOazasTopDown)
{
    ASSERT_EQ(search.ListPrefectures(AllRegions), 0);
    ASSERT_EQ(search.ListCities(13, search.GetPrefecture(12).CityCount), 0);
    int chiyoda = -1;
    for (int i = 0; i < search.CityCount(); ++i)
        if (Text(search.GetCity(i).Name) == QStringLiteral("千代田区"))
            chiyoda = i;
    ASSERT_GE(chiyoda, 0);
    const TKanaCityRec city = search.GetCity(chiyoda);
    EXPECT_EQ(Text(city.Code), QStringLiteral("13101"));
    EXPECT_EQ(Text(city.Head), QStringLiteral("ﾁ"));

    ASSERT_EQ(search.ListOazas("13101", city.OazaCount, false), 0);
    EXPECT_EQ(search.OazaCount(), city.OazaCount);
    // Noted now because the split list below replaces the plain one.
    const int plain = search.OazaCount();
    ASSERT_EQ(search.ListOazas("13101", 500, true), 0);
    QStringList names;
    for (int i = 0; i < search.OazaCount(); ++i)
        names << Text(search.GetOaza(i).Name);
    EXPECT_TRUE(names.contains(QStringLiteral("千代田１丁目")));
    EXPECT_TRUE(names.contains(QStringLiteral("千代田３丁目")));
    EXPECT_FALSE(names.contains(QStringLiteral("千代田")));
    // Slots that were asked for but not filled have empty names. The first of them stands right
    // after the last real name, so its position is the number of names; were all 500 filled,
    // indexOf would give -1 and the check would fail.
    EXPECT_GT(names.indexOf(QString()), plain); // the split list needs more slots than the plain one

    // A new list empties the lists below it.
    ASSERT_EQ(search.ListCities(16, 20), 0);
    EXPECT_EQ(search.OazaCount(), 0);
    ASSERT_EQ(search.ListOazas("13101", 5, false), 0);
    ASSERT_EQ(search.ListPrefectures(1), 0);
    EXPECT_EQ(search.CityCount(), 0);
    EXPECT_EQ(search.OazaCount(), 0);
}

TEST_F(KanaAdrsDicTest, OazaCodesContinueWithLettersPast999)
{
    // 001 to 999, then A00 to Z99, then a00 to z99: in list order, one code per oaza and per 丁目.
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split into 丁目" : "oazas");
        ASSERT_EQ(search.ListOazas("16201", 4000, split), 0);
        QStringList codes;
        for (int i = 0; i < search.OazaCount(); ++i)
            if (!Text(search.GetOaza(i).Name).isEmpty())
                codes << ToWide(FieldText(search.GetOaza(i).AreaCode));
        // Three digits end at 999, so only a list longer than that is sure to reach the codes with
        // letters.
        ASSERT_GT(codes.size(), 999);
        // Latin-1 bytes are compared because digits come before capitals and capitals before small
        // letters there, the order in which the codes continue.
        for (qsizetype i = 1; i < codes.size(); ++i)
            ASSERT_LT(codes[i - 1].toLatin1(), codes[i].toLatin1()) << i;
        // The first five characters are the municipality, so position 5 is the first character of
        // the oaza's own part, as the A in 16201A00.
        EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](const QString& c) { return c[5].isUpper(); }));
    }
}
