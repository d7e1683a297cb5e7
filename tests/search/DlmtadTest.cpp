// Tests of the coordinate lookup unit and the shared field helpers of the dictionary wrappers.
#include "search/Dlmtad.h"

#include "search/DicFixture.h"
#include "search/DicWrapper.h"
#include "support/MessageRecorder.h"

namespace {

// Adds nothing to DicTest; it only gives these tests a suite name of their own.
class DlmtadTest : public DicTest
{
};

} // namespace

// The code is the two parts joined, filled with zeros and cut to 11 characters: 13101 and 048001
// fit exactly, 131010 and 0480012 make 13 and lose the last two, and two empty parts give 11
// zeros.
TEST_F(DlmtadTest, CodeIsJisThenBlockThenZerosCutToEleven)
{
    const struct
    {
        const char *jis, *block, *code;
    } cases[] = {
        {"13101", "048001", "13101048001"},
        {"131010", "0480012", "13101004800"}, // 6-character JIS: the first five of the block follow
        {"13101", "", "13101000000"},
        {"", "", "00000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MtAdrsCode(c.jis, c.block), AnsiString(c.code)) << c.jis << " " << c.block;
}

// The raw value counts 1/256 seconds, so the result is value x 1000 / 256, rounded to the nearest
// whole number.
TEST_F(DlmtadTest, CoordinatesAreUnsignedAndRoundHalfAway)
{
    EXPECT_EQ(ToMilliseconds(0), 0);
    EXPECT_EQ(ToMilliseconds(256), 1000);
    EXPECT_EQ(ToMilliseconds(1), 4); // 3.906
    EXPECT_EQ(ToMilliseconds(128), 500);
    EXPECT_EQ(ToMilliseconds(32957093), 128738645); // 128738644.53
    // The top bit set is a large positive value, never a negative one; past the int32 range it saturates.
    EXPECT_EQ(ToMilliseconds(0x80000000u), INT32_MAX);
    // 0x20000000 gives 2097152000, just inside the int32 range, but the product with 1000 before
    // the division needs more than 32 bits.
    EXPECT_GT(ToMilliseconds(0x20000000u), 0);
}

// Only lengths of 7 and 5 get a hyphen, after the third digit. Any other length comes back
// unchanged, including 6 and the empty string.
TEST_F(DlmtadTest, PostalCodeHyphenRule)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"1000001", "100-0001"}, {"10000", "100-00"}, {"100", "100"}, {"100000", "100000"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatPostalCode(c.in), AnsiString(c.out)) << c.in;
}

TEST_F(DlmtadTest, FieldsCutOnCharacterBoundaries)
{
    char field[6];
    // Each of these characters takes two bytes, so a cut at byte 5 would leave half of the third
    // one. The field keeps two characters, or 4 bytes.
    SetField(field, A("あいう")); // 6 bytes into room for 5
    EXPECT_EQ(Text(field), QStringLiteral("あい"));
    // One single-byte and two double-byte characters fill the 5 bytes exactly, so nothing more
    // than the third kana is lost.
    SetField(field, A("aあいう"));
    EXPECT_EQ(Text(field), QStringLiteral("aあい"));
    // The reader has to stop at the size of the array when there is no closing zero, and a blank
    // inside the text must not end it.
    const char full[4] = {'1', '2', ' ', '4'};
    EXPECT_EQ(FieldText(full), AnsiString("12 4")); // a full field has no zero
}

// The answers get coarser step by step, and each fallback still returns 0. The caller can tell the
// level reached only from which name fields are empty.
TEST_F(DlmtadTest, LookupFallsBackFromChomeToOazaToMunicipality)
{
    ASSERT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsOk);
    TMtAdrsAnswerRec a;
    ASSERT_EQ(MtAdrsLookup("13101152000", a, FixtureDicFolder), 0);
    EXPECT_EQ(Text(a.OazaName), QStringLiteral("千代田"));
    EXPECT_EQ(Text(a.AzaName), QStringLiteral("１丁目"));
    EXPECT_EQ(Text(a.PostalCode), QStringLiteral("1000001"));
    const quint32 chomeLatitude = a.Latitude;
    ASSERT_EQ(MtAdrsLookup("13101151099", a, FixtureDicFolder), 0); // no 99th 丁目: the oaza
    EXPECT_EQ(Text(a.OazaName), QStringLiteral("千代田"));
    EXPECT_EQ(Text(a.AzaName), QString());
    // The same record is used for every lookup, so a different latitude shows that the position
    // was replaced along with the names.
    EXPECT_NE(a.Latitude, chomeLatitude);
    ASSERT_EQ(MtAdrsLookup("13101999000", a, FixtureDicFolder), 0); // no such oaza: the municipality
    EXPECT_EQ(Text(a.CityName), QStringLiteral("千代田区"));
    EXPECT_EQ(Text(a.OazaName), QString());
    EXPECT_EQ(Text(a.PostalCode), QStringLiteral("1000000"));
    // When even the municipality is unknown there is nothing left to fall back to, and the lookup
    // answers 8.
    EXPECT_EQ(MtAdrsLookup("99999000000", a, FixtureDicFolder), 8);
    FreeMtAdrsLibrary();
    EXPECT_EQ(MtAdrsLookup("13101152000", a, FixtureDicFolder), MtAdrsNotLoaded);
}

TEST_F(DlmtadTest, ReferencesCountAndFreesBeyondThemDoNothing)
{
    ASSERT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsOk);
    ASSERT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsOk);
    TMtAdrsAnswerRec a;
    FreeMtAdrsLibrary();
    // One of the two references is still held, so the lookup must work; only the next free unloads
    // the library.
    EXPECT_EQ(MtAdrsLookup("13101152000", a, FixtureDicFolder), 0);
    FreeMtAdrsLibrary();
    FreeMtAdrsLibrary(); // nothing held: nothing happens
    EXPECT_EQ(MtAdrsLookup("13101152000", a, FixtureDicFolder), MtAdrsNotLoaded);
}

TEST_F(DlmtadTest, LoadFailuresShowTheirBoxes)
{
    MessageRecorder recorder;
    // No answers are queued for the boxes here, so the recorder has to accept them without one;
    // their number and text are checked afterwards.
    recorder.allowUnexpected();
    LibraryLoader::SetFailingLoad(QStringLiteral("Dlmtad.dll"));
    EXPECT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsLoadError);
    FreeMtAdrsLibrary(); // the failed load's reference
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.last().caption, QStringLiteral("Dlmtad.dll LoadLibrary Error"));
    EXPECT_EQ(recorder.last().text, QStringLiteral("Dlmtad.dll\r\nDLLのロードに失敗しました"));

    LibraryLoader::ClearFailures();
    LibraryLoader::SetFailingSymbol(QStringLiteral("Dlmtad.dll"), QStringLiteral("DLMTAdrs"));
    // As with the directory library, this failure gives its reference back itself, while the
    // failed load above had to be freed by the caller.
    EXPECT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsEntryPointError);
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.last().caption, QStringLiteral("Dlmtad.dll GetProcAddress Error"));
    EXPECT_EQ(recorder.last().text, QStringLiteral("DLMTAdrs\r\n関数の割り当てに失敗しました"));
    TMtAdrsAnswerRec a;
    EXPECT_EQ(MtAdrsLookup("13101152000", a, FixtureDicFolder), MtAdrsNotLoaded);
    FreeMtAdrsLibrary(); // the reference was dropped already: nothing happens

    LibraryLoader::ClearFailures();
    // A load that works after both failures shows that neither left a half-bound library or a
    // stray reference behind.
    ASSERT_EQ(LoadMtAdrsLibrary(DicLibraryFolder), MtAdrsOk);
    EXPECT_EQ(MtAdrsLookup("13101152000", a, FixtureDicFolder), 0);
    FreeMtAdrsLibrary();
}
