// Tests of the address conversion wrapper over the fixture dictionary.
#include "search/ConAdrsDicClass.h"

#include "search/DicFixture.h"
#include "support/MessageRecorder.h"

namespace {

// Converts written addresses to postal, JIS and block codes, with Search returning a code and
// GetResult giving the record for the last search. The flag of GetResult asks for coordinates as
// well, which come from a separate lookup that can change other fields or fail on its own. The
// fixture holds the search object as a member, so every test starts with a fresh one and no
// earlier result.
class ConAdrsDicClassTest : public DicTest
{
protected:
    TContinualAdrsSearch search{DicLibraryFolder, FixtureDicFolder};
};

} // namespace

TEST_F(ConAdrsDicClassTest, WrittenVariantsConvertAlike)
{
    // Code 0 goes with a full conversion, 1 with a match that ends at the municipality, which
    // still has a JIS code and the general postal code 100-0000, and 8 with no match, where every
    // field must be empty.
    const struct
    {
        const char* input;
        int code;
        const char *postal, *jis, *block, *rest;
    } cases[] = {
        {"東京都千代田区千代田１－１", 0, "100-0001", "13101", "152000", "千代田１丁目１"},
        {"千代田区千代田1-1", 0, "100-0001", "13101", "152000", "千代田１丁目１"},
        {"東京都 千代田区 千代田一丁目1番地", 0, "100-0001", "13101", "152000", "千代田１丁目１"},
        {"東京都千代田区千代田３丁目２番５号", 0, "100-0001", "13101", "154000", "千代田３丁目２－５"},
        {"東京都千代田区千代田9-1", 0, "100-0001", "13101", "151000", "千代田９－１"}, // no 9th 丁目
        {"東京都千代田区", 1, "100-0000", "13101", "", ""},
        {"東京都ほげ市", 8, "", "", "", ""},
    };
    for (const auto& c : cases) {
        // The code is asserted first, since the fields checked below depend on how far the address
        // was matched.
        ASSERT_EQ(search.Search(A(c.input)), c.code) << c.input;
        const TAdrsConvResultRec& r = search.GetResult(false);
        EXPECT_EQ(Text(r.PostalCode), QString::fromUtf8(c.postal)) << c.input;
        EXPECT_EQ(Text(r.JisCode), QString::fromUtf8(c.jis)) << c.input;
        EXPECT_EQ(Text(r.BlockCode), QString::fromUtf8(c.block)) << c.input;
        EXPECT_EQ(Text(r.Rest), QString::fromUtf8(c.rest)) << c.input;
    }
    // 一ツ橋 stands under two codes, and nothing says which part each serves: no code rather than a guess.
    ASSERT_EQ(search.Search(A("東京都千代田区一ツ橋２－１")), 0);
    EXPECT_EQ(Text(search.GetResult(false).PostalCode), QString());
    EXPECT_EQ(Text(search.GetResult(false).JisCode), QStringLiteral("13101"));
    EXPECT_TRUE(Text(search.GetResult(false).Rest).startsWith(QStringLiteral("一ツ橋")));
    EXPECT_EQ(Text(search.GetResult(true).PostalCode), QString()) << "nor from the coordinates' lookup";
    EXPECT_NE(search.GetResult(true).Latitude, 0);
    try {
        search.Search("  ");
        ADD_FAILURE();
    } catch (const EContinualAdrsSearchError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("検索住所が未入力です"));
    }
}

TEST_F(ConAdrsDicClassTest, ResultIsRebuiltOnlyForCoordinatesOrANewSearch)
{
    ASSERT_EQ(search.Search(A("東京都千代田区千代田１－１")), 0);
    const TAdrsConvResultRec& first = search.GetResult(false);
    // Zero stands for coordinates that have not been looked up.
    EXPECT_EQ(first.Latitude, 0);
    EXPECT_EQ(Text(first.Rest), QStringLiteral("千代田１丁目１"));
    const TAdrsConvResultRec& placed = search.GetResult(true);
    EXPECT_NE(placed.Latitude, 0);
    // The lookup also replaces Rest, so the trailing block number １ seen in the first result is
    // gone.
    EXPECT_EQ(Text(placed.Rest), QStringLiteral("千代田１丁目")); // oaza and aza of the lookup
    // The value is copied out so that the next check compares against a number and not against a
    // record that the call may have changed.
    const qint32 latitude = placed.Latitude;
    EXPECT_EQ(search.GetResult(false).Latitude, latitude); // the same record, not rebuilt
    ASSERT_EQ(search.Search(A("東京都千代田区千代田２－１")), 0);
    // A new search drops the coordinates of the old one. The block code moves on as well, from
    // 152000 for １丁目 to 153000 for ２丁目.
    EXPECT_EQ(search.GetResult(false).Latitude, 0);
    EXPECT_EQ(Text(search.GetResult(false).BlockCode), QStringLiteral("153000"));
}

TEST_F(ConAdrsDicClassTest, WithoutTheCoordinateLibraryTheAddressStillConverts)
{
    MessageRecorder recorder;
    // The failed load reports a message, which the recorder has to accept here; the count below
    // checks that there is exactly one.
    recorder.allowUnexpected();
    // The search object already exists at this point, so the forced failure works only because the
    // library is loaded later than construction.
    LibraryLoader::SetFailingLoad(QStringLiteral("Dlmtad.dll"));
    ASSERT_EQ(search.Search(A("東京都千代田区千代田１－１")), 0);
    const TAdrsConvResultRec& r = search.GetResult(true);
    EXPECT_EQ(Text(r.PostalCode), QStringLiteral("100-0001"));
    EXPECT_EQ(Text(r.JisCode), QStringLiteral("13101"));
    EXPECT_EQ(r.Latitude, 0);
    EXPECT_EQ(r.Longitude, 0);
    EXPECT_EQ(recorder.count(), 1);
    // The next request tries the library again.
    LibraryLoader::ClearFailures();
    // Searching again makes GetResult build a new record, so the zero coordinates of the failed
    // attempt cannot be handed back.
    ASSERT_EQ(search.Search(A("東京都千代田区千代田１－１")), 0);
    EXPECT_NE(search.GetResult(true).Latitude, 0);
}
