// Text, number and date routines, the field cipher and the scrambles.
#include "core/AppSub.h"

#include "core/AES.h"
#include "support/AnsiText.h"

#include <gtest/gtest.h>

namespace {

// The expected texts show that the flags combine with OR and that kept characters stay in source
// order. The full-width ６ and ａ at the end of the sample drop out under each set of flags, so only
// single-byte digits count as digits.
TEST(AppSub, KeepNumberCharsByFlags)
{
    struct Case
    {
        int flags;
        const char* expected;
    };
    const Case cases[] = {{KeepDigits, "012"},
                          {KeepDigits | KeepHyphens, "0-12"},
                          {KeepPeriods, "."},
                          {KeepDigits | KeepHyphens | KeepPeriods, "0-1.2"},
                          {0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(KeepNumberChars(A("0-1.2６ａ"), c.flags), QByteArray(c.expected));
    }
}

TEST(AppSub, StripSpacesAndReverse)
{
    // Blanks go from inside the text as well as from its ends, and the full-width space counts as
    // a blank too.
    EXPECT_EQ(StripSpaces(QString::fromUtf8(" 山田　太郎 様 ")), A("山田太郎様"));
    // The reversal goes by character, not by byte: 亜 is 88 9F and must come out as 88 9F. Swapping
    // its two bytes would make another character or a broken one.
    EXPECT_EQ(ReverseMbcsText(A("a亜bア")), A("アb亜a"));
    EXPECT_EQ(ReverseMbcsText(""), QByteArray());
}

TEST(AppSub, RoundHalfAwayAndScaleByDpi)
{
    // Exact halves move away from zero on both sides, so 2.5 gives 3 where rounding half to even
    // would give 2, and -0.5 gives -1 where rounding half up would give 0.
    const std::pair<double, qint64> rounds[] = {{2.5, 3},  {-2.5, -3}, {-2.4, -2},
                                                {2.49, 2}, {0.0, 0},   {-0.5, -1}};
    for (auto [x, expected] : rounds) {
        SCOPED_TRACE(x);
        EXPECT_EQ(RoundHalfAway(x), expected);
    }
    struct Case
    {
        int length, direction;
        double dpi;
        int expected;
    };
    // Direction 1 multiplies by dpi / 96: 100 * 120 / 96 = 125. Directions 0 and 2 both go back:
    // 125 * 96 / 120 = 100. The odd lengths pin the rounding: 7 * 144 / 96 = 10.5 gives 11, and 6
    // * 120 / 96 = 7.5 gives 8.
    const Case scales[] = {{100, 1, 120, 125}, {125, 0, 120, 100}, {125, 2, 120, 100},
                           {7, 1, 144, 11},    {100, 1, 96, 100},  {6, 1, 120, 8}};
    for (const Case& c : scales) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.direction << " " << c.dpi);
        EXPECT_EQ(ScaleByDpi(c.length, c.direction, c.dpi), c.expected);
    }
}

TEST(AppSub, TruncateMbcsCutsOnlyAtCharacterBoundaries)
{
    // 21 letters, then 亜 as bytes 22 and 23, then 7 digits make 30 bytes. The cases below rely on
    // these positions, so the size is asserted first.
    const AnsiString thirty = QByteArray("ABCDEFGHIJKLMNOPQRSTU") + A("亜") + "1234567";
    ASSERT_EQ(thirty.size(), 30);
    struct Case
    {
        AnsiString text;
        int n;
        AnsiString expected;
    };
    // The limit n counts bytes, and the result may be shorter but not longer. For 亜亜亜 (88 9F three
    // times) a limit of 3 ends on the second character's lead byte, so only the first 2 bytes
    // remain. Whether a byte is a lead or a trail byte depends on the bytes before it, not on its
    // value alone.
    const Case cases[] = {
        {thirty, 22, thirty.left(21)}, // byte 22 is the lead byte of 亜
        {thirty, 23, thirty.left(23)},
        {A("亜亜亜"), 2, A("亜")}, // byte 2 is 9F: a trail byte that looks like a lead byte
        {A("亜亜亜"), 3, A("亜")},
        {A("亜亜亜"), 4, A("亜亜")},
        {A("ア"), 1, ""},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        // The text is traced as hex because its bytes are CP932 and may not print readably in the
        // test log.
        SCOPED_TRACE(testing::Message() << c.text.toHex().constData() << " " << c.n);
        EXPECT_EQ(TruncateMbcs(c.text, c.n), c.expected);
    }
}

TEST(AppSub, TruncateToSecondsDropsOnlyTheFraction)
{
    const QDateTime value(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    const QDateTime cut = TruncateToSeconds(value);
    EXPECT_EQ(cut, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    // QDateTime's == compares moments, so on a machine running on UTC a result turned from local
    // time to UTC would still pass the check above. The time spec is therefore compared by itself.
    EXPECT_EQ(cut.timeSpec(), value.timeSpec());
}

TEST(AppSub, SplitTextModes)
{
    struct Case
    {
        const char* name;
        AnsiString source;
        // lastIndex is the highest element filled, so a split yields lastIndex + 1 elements. Mode
        // 0 cuts by fixedLength in bytes, 1 at each delimiter, 2 and 3 at delimiters outside
        // quotes; 2 takes the enclosing quotes off and 3 leaves them.
        int lastIndex, mode, fixedLength;
        AnsiString delimiter;
        QList<AnsiString> expected;
    };
    // A fixed cut that would halve a character pads instead: AB亜C at width 3 gives "AB" plus a
    // blank, and 亜 opens the next element whole, so only 2 source bytes were used. In the quoted
    // modes a field that opens with a quote runs on over delimiters until a piece ends with one;
    // if none does, the whole rest stays in that field with its quote.
    const Case cases[] = {
        {"fixed", "ABCDEF", 1, 0, 3, "", {"ABC", "DEF"}},
        {"fixed, fits", "ABC", 1, 0, 3, "", {"ABC", ""}},
        {"fixed, lead byte at the cut", "AB" + A("亜") + "C", 1, 0, 3, "", {"AB ", A("亜") + "C"}},
        {"fixed, trail byte like a lead byte at the cut", A("亜亜"), 1, 0, 2, "", {A("亜"), A("亜")}},
        {"fixed, lead byte after a double-byte character", A("亜亜"), 1, 0, 3, "", {A("亜") + " ", A("亜")}},
        {"plain, rest in the last element", "a,b,c,d", 1, 1, 0, ",", {"a", "b,c,d"}},
        {"plain, all cut", "a,b,c,d", 3, 1, 0, ",", {"a", "b", "c", "d"}},
        {"plain, fewer fields", "a,b", 3, 1, 0, ",", {"a", "b", "", ""}},
        {"plain, cuts inside quotes", "x,\"y,z\",w", 2, 1, 0, ",", {"x", "\"y", "z\",w"}},
        {"plain, long delimiter", "a<>b<>c", 2, 1, 0, "<>", {"a", "b", "c"}},
        {"plain, delimiter like a trail byte", A("－") + "|x", 1, 1, 0, "|", {A("－"), "x"}}, // － = 81 7C
        {"quoted, unquoted", "x,\"y,z\",w", 2, 2, 0, ",", {"x", "y,z", "w"}},
        {"quoted, kept", "x,\"y,z\",w", 2, 3, 0, ",", {"x", "\"y,z\"", "w"}},
        {"quoted, doubled quotes stay", "\"a\"\"b\",c", 1, 2, 0, ",", {"a\"\"b", "c"}},
        {"quoted, lone quote kept", "\",x", 1, 2, 0, ",", {"\",x", ""}},
        {"quoted, never closed", "\"a,b,c", 2, 3, 0, ",", {"\"a,b,c", "", ""}},
        {"quoted, tab", "1\t\"2\t3\"\t4", 2, 2, 0, "\t", {"1", "2\t3", "4"}},
        {"quoted, closed by a piece of three", "\",\"\"\",b", 1, 3, 0, ",", {"\",\"\"\"", "b"}},
        {"quoted, one-character field keeps its quote", "a,\"", 1, 2, 0, ",", {"a", "\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Element 0 is both the source and the first result. The "old" entries show that elements
        // up to lastIndex without a field of their own are emptied rather than left as they were.
        QList<AnsiString> parts{c.source, "old", "old", "old", "old", "old"};
        SplitText(parts, c.lastIndex, c.mode, c.fixedLength, c.delimiter);
        // Only elements 0 to lastIndex are compared; what happens to those after them is not fixed
        // here.
        EXPECT_EQ(parts.mid(0, c.expected.size()), c.expected);
    }
}

TEST(AppSub, SplitTextGrowsAShortList)
{
    // The list starts with the source alone, so the split itself must extend it to lastIndex + 1 =
    // 3 elements.
    QList<AnsiString> parts{"a,b,c"};
    SplitText(parts, 2, SplitDelimiter, 0, ",");
    EXPECT_EQ(parts, (QList<AnsiString>{"a", "b", "c"}));
}

TEST(AppSub, AddressLinesCutAtTheirWidthRunOnInPrint)
{
    struct Case
    {
        const char* adrs1;
        const char* adrs2;
        const char* line1; // as printed
        const char* line2;
        bool runsOn;
    };
    // The width is 32 bytes, with full-width characters counting 2. The text up to ハイツ takes 29,
    // so " 10" fills the line and １ brings it to 31, where another 2-byte digit would need 33.
    // After " 1", also 31 bytes, the single-byte 0 would still have fitted, so that line counts as
    // ended on purpose. When a run moves, the blank before it is not printed.
    const Case cases[] = {
        // Full to 32 bytes inside a number: the number moves whole.
        {"新宿区西新宿2-5-12 旭町ハイツ 10", "5号室", "新宿区西新宿2-5-12 旭町ハイツ", "105号室", true},
        {"新宿区西新宿2-5-12 旭町ハイツB10", "5", "新宿区西新宿2-5-12 旭町ハイツ", "B105", true},
        // 31 bytes where the next full-width digit could not fit.
        {"新宿区西新宿2-5-12 旭町ハイツ１", "０５号室", "新宿区西新宿2-5-12 旭町ハイツ", "１０５号室", true},
        {"新宿区西新宿2-5-12 旭町ハイツ 1", "05号室", "新宿区西新宿2-5-12 旭町ハイツ 1", "05号室", false},
        // Full, but cut between words: nothing moves.
        {"新宿区西新宿2-5-12 旭町ハイツ 10", "号室", "新宿区西新宿2-5-12 旭町ハイツ 10", "号室", true},
        // A line of one run has nothing to keep apart from.
        {"12345678901234567890123456789012", "3", "12345678901234567890123456789012", "3", true},
        // Shorter lines the person ended.
        {"新宿区西新宿2-5-1", "301", "新宿区西新宿2-5-1", "301", false},
        {"新宿区西新宿2-5-12 旭町ハイツ 10", "", "新宿区西新宿2-5-12 旭町ハイツ 10", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adrs1 + std::string(" / ") + c.adrs2);
        // Running on and moving text are separate answers: the line before 号室 runs on, yet both
        // lines print unchanged.
        EXPECT_EQ(AddressLineRunsOn(A(c.adrs1), 32, A(c.adrs2)), c.runsOn);
        const std::array<AnsiString, 3> lines = AddressLinesForPrint(A(c.adrs1), A(c.adrs2), "x");
        EXPECT_EQ(lines[0], A(c.line1));
        EXPECT_EQ(lines[1], A(c.line2));
        EXPECT_EQ(lines[2], "x");
    }
    // 住所2 full to its 100 bytes goes on into 住所3 the same way.
    const AnsiString adrs2 = QByteArray(95, 'a') + " 1234";
    const std::array<AnsiString, 3> lines = AddressLinesForPrint("", adrs2, "5F");
    EXPECT_EQ(lines[1], QByteArray(95, 'a'));
    EXPECT_EQ(lines[2], "12345F");
}

TEST(AppSub, CountSubstring)
{
    struct Case
    {
        AnsiString text, pattern;
        int expected;
    };
    // Matches may overlap: "aa" is found in "aaaa" at 0, 1 and 2. They must also start on a
    // character boundary, so the 41 that is the trail byte of ア is not an "A". An empty pattern
    // counts as 0.
    const Case cases[] = {
        {"aaaa", "aa", 3},
        {"abcabc", "bc", 2},
        {"abc", "", 0},
        {"", "a", 0},
        {A("アア"), "A", 0}, // ア = 83 41
        {"A" + A("ア") + "A", "A", 2},
        {A("亜亜"), A("亜"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.text.toHex().constData() << " / " << c.pattern.toHex().constData());
        EXPECT_EQ(CountSubstring(c.text, c.pattern), c.expected);
    }
}

TEST(AppSub, PrefectureTables)
{
    // The sizes are asserted, not just expected, because the indexing and first() and last() below
    // need filled lists.
    ASSERT_EQ(PrefectureNames().size(), PrefectureCount);
    ASSERT_EQ(PrefectureKanaNames().size(), PrefectureCount);
    EXPECT_EQ(PrefectureNames().first(), QString::fromUtf8("北海道"));
    // Indexes run one below the JIS prefecture numbers: 東京都 is number 13, and 兵庫県, read below in
    // kana, is 28.
    EXPECT_EQ(PrefectureNames()[12], QString::fromUtf8("東京都"));
    EXPECT_EQ(PrefectureNames().last(), QString::fromUtf8("沖縄県"));
    EXPECT_EQ(PrefectureKanaNames()[27], QString::fromUtf8("ﾋﾖｳｺﾞｹﾝ"));
    // A half-width kana takes one byte in CP932 and a full-width one takes two, so equal byte and
    // character counts rule out full-width characters. The voicing mark in ｺﾞ is a character of
    // its own.
    for (const QString& kana : PrefectureKanaNames())
        EXPECT_EQ(Cp932::byteLength(kana), kana.size()) << "half-width only: " << kana.toStdString();
}

TEST(AppSub, SplitPrefecture)
{
    struct Case
    {
        const char* address;
        bool found;
        const char* prefecture;
        const char* rest;
        bool kana;
    };
    // The name must stand at the very start. 東京都 contains 京都 and its kana contains ｷﾖｳﾄ, so a
    // search anywhere in the text could pick the wrong prefecture. Without a match the whole
    // address comes back as the rest.
    const Case cases[] = {
        {"京都府京都市", true, "京都府", "京都市", false},
        {"東京都千代田区", true, "東京都", "千代田区", false},
        {"神奈川県横浜市", true, "神奈川県", "横浜市", false},
        {"沖縄県", true, "沖縄県", "", false},
        {"千代田区東京都", false, "", "千代田区東京都", false},
        {"", false, "", "", false},
        {"ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸ", true, "ﾄｳｷﾖｳﾄ", "ﾁﾖﾀﾞｸ", true},
        {"ｷﾖｳﾄﾌｷﾖｳﾄｼ", true, "ｷﾖｳﾄﾌ", "ｷﾖｳﾄｼ", true},
        {"ﾁﾖﾀﾞｸ", false, "", "ﾁﾖﾀﾞｸ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Both outputs start as "x" so that a call that finds nothing must still overwrite them.
        AnsiString prefecture = "x", rest = "x";
        const bool found = c.kana ? SplitPrefectureKana(A(c.address), prefecture, rest)
                                  : SplitPrefecture(A(c.address), prefecture, rest);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(prefecture, A(c.prefecture));
        EXPECT_EQ(rest, A(c.rest));
    }
}

TEST(AppSub, CheckMyNumber)
{
    struct Case
    {
        const char* text;
        int kind;
        int expected;
    };
    // For 123456789018 the first eleven digits times 6 5 4 3 2 7 6 5 4 3 2 sum to 212; 212 mod 11
    // is 3, and 11 - 3 gives the last digit, 8. A corporate number has its check digit in front:
    // 000012050002 weighted 1 and 2 alternately from the right sums to 11, and 9 - 11 mod 9 = 7.
    // That formula yields 1 to 9, so a leading 0 cannot be right. Non-digits are reported ahead of
    // a wrong length, as with the 14-character hyphenated number.
    const Case cases[] = {
        {"123456789018", MyNumberIndividual, MyNumberOk},
        {" 123456789018 ", MyNumberIndividual, MyNumberOk},
        {"123456789017", MyNumberIndividual, MyNumberBadCheckDigit},
        {"000000000000", MyNumberIndividual, MyNumberOk}, // remainder 0
        {"000000000060", MyNumberIndividual, MyNumberOk}, // remainder 1 also gives 0
        {"000000000061", MyNumberIndividual, MyNumberBadCheckDigit},
        {"12345678901", MyNumberIndividual, MyNumberBadLength},
        {"7000012050002", MyNumberIndividual, MyNumberBadLength},
        {"", MyNumberIndividual, MyNumberBadLength},
        {"12345678901１", MyNumberIndividual, MyNumberNotDigits},
        {"1234-5678-9018", MyNumberIndividual, MyNumberNotDigits},
        {"7000012050002", MyNumberCorporate, MyNumberOk},
        {"9000000000000", MyNumberCorporate, MyNumberOk},
        {"8000012050002", MyNumberCorporate, MyNumberBadCheckDigit},
        {"0000000000000", MyNumberCorporate, MyNumberBadCheckDigit},
        {"123456789018", MyNumberCorporate, MyNumberBadLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " kind " << c.kind);
        EXPECT_EQ(CheckMyNumber(A(c.text), c.kind), c.expected);
    }
}

TEST(AppSub, HexConversions)
{
    EXPECT_EQ(BytesToHex(QByteArray::fromHex("00ff7a")), QByteArray("00FF7A"));
    EXPECT_EQ(HexToBytes("4142"), QByteArray("AB"));
    EXPECT_EQ(HexToBytes("4a"), QByteArray("J"));
    EXPECT_EQ(HexToBytes("414"), QByteArray("A\x04", 2)); // odd last digit is a byte of its own
    EXPECT_THROW(HexToBytes("4G"), EConvertError);
}

TEST(AppSub, FieldCipherLengths)
{
    struct Case
    {
        int length;
        int digits;
    };
    // Two digits hold the length and each 16-byte block adds 32: 17 bytes need two blocks, 2 + 64
    // = 66. A text of exactly 16 bytes gets no extra block.
    const Case cases[] = {{1, 34}, {12, 34}, {16, 34}, {17, 66}, {32, 66}, {33, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const AnsiString text(c.length, '7');
        const AnsiString cipher = EncryptFieldText(text, FieldCipherKey);
        EXPECT_EQ(cipher.size(), c.digits);
        EXPECT_EQ(cipher.left(2), BytesToHex(QByteArray(1, char(c.length))));
        EXPECT_EQ(cipher, cipher.toUpper());
        EXPECT_EQ(DecryptFieldText(cipher, FieldCipherKey), text);
    }
}

TEST(AppSub, FieldCipherMatchesThePublishedBlockCipher)
{
    // FIPS-197 C.1 through the field format: length byte 10, then the one enciphered block.
    const AnsiString key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const AnsiString plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // The text fills its block exactly, so no padding enters the result, and the key's 16 bytes
    // serve unchanged as the AES key.
    EXPECT_EQ(EncryptFieldText(plain, key), QByteArray("1069C4E0D86A7B0430D8CDB78070B4C55A"));
}

TEST(AppSub, FieldCipherRoundTrips)
{
    struct Case
    {
        AnsiString plain;
        AnsiString expected;
    };
    // Blanks are enciphered and only dropped on reading, which is why a leading blank can cost a
    // second block. For 300 bytes the length byte is 44, but the 19 blocks can hold only 289 to
    // 304 bytes, and within that span just 300 leaves 44.
    const Case cases[] = {
        {"123456789012", "123456789012"},
        {A("秘密のメモ"), A("秘密のメモ")},
        {"  abc  ", "abc"}, // blanks at both ends are read back, trimmed
        {"\tx\t", "x"},
        {" 1234567890123456", "1234567890123456"},    // blank pushes the text into a second block
        {AnsiString(300, 'z'), AnsiString(300, 'z')}, // length byte 300 mod 256
        {AnsiString(256, 'y'), AnsiString(256, 'y')}, // length byte 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain.toStdString());
        const AnsiString cipher = EncryptFieldText(c.plain, FieldCipherKey);
        EXPECT_EQ(DecryptFieldText(cipher, FieldCipherKey), c.expected);
        EXPECT_EQ(DecryptFieldText(" " + cipher + " ", FieldCipherKey), c.expected);
    }
    // The exact form keeps what the trimmed form drops.
    EXPECT_EQ(DecryptFieldTextExact(EncryptFieldText("  abc\t", FieldCipherKey), FieldCipherKey), "  abc\t");
    // A text of blanks alone is stored as an empty field, not as a cipher, and an empty or blank
    // field reads back as empty without an exception.
    EXPECT_EQ(EncryptFieldText("   ", FieldCipherKey), QByteArray());
    EXPECT_EQ(EncryptFieldText("", FieldCipherKey), QByteArray());
    EXPECT_EQ(DecryptFieldText("", FieldCipherKey), QByteArray());
    EXPECT_EQ(DecryptFieldText("  ", FieldCipherKey), QByteArray());
    EXPECT_EQ(DecryptFieldText(EncryptFieldText("admin", AdminPasswordKey), AdminPasswordKey),
              QByteArray("admin"));
}

TEST(AppSub, FieldCipherRefusesWhatDoesNotDecode)
{
    const AnsiString cipher = EncryptFieldText("abc", FieldCipherKey);
    // A length of 4 would still fit the single block, so refusing it takes a look at the bytes
    // after the text, not just at the block count.
    const AnsiString wrongLength = "04" + cipher.mid(2);
    const AnsiString cases[] = {
        EncryptFieldText("abc", AdminPasswordKey), // read with the other key below
        wrongLength,
        cipher.left(cipher.size() - 2), // not whole blocks
        "03",                           // no cipher blocks
        "ZZ" + cipher.mid(2),           // not hexadecimal
        cipher + "0",
    };
    for (const AnsiString& c : cases) {
        SCOPED_TRACE(c.toStdString());
        // Text that is not hexadecimal raises the same exception type as a wrong key or length, so
        // a caller has one type to catch.
        EXPECT_THROW(DecryptFieldText(c, FieldCipherKey), EFieldCipherError);
    }
}

TEST(AppSub, UnicodeNameForm)
{
    EXPECT_EQ(WideToHexText(QStringLiteral("abc")), QByteArray("@0061@0062@0063"));
    EXPECT_EQ(HexTextToWide("@0041@30A2"), QString::fromUtf8("Aア"));
    // A group is @ and four hex digits in either case. A short group at the end is skipped,
    // whereas a wrong digit in a full group throws, as the last check shows.
    EXPECT_EQ(HexTextToWide("@0041@30a2@30"), QString::fromUtf8("Aア")); // incomplete group ignored
    EXPECT_EQ(HexTextToWide("ABC"), QStringLiteral("ABC"));
    // Text without groups is read as CP932, so names stored plainly and names stored in the @ form
    // both load.
    EXPECT_EQ(HexTextToWide(A("髙橋")), QString::fromUtf8("髙橋"));
    EXPECT_EQ(HexTextToWide(""), QString());
    // 𠮷 lies outside the 16-bit range and becomes two groups, @D842@DFB7, which must be joined
    // again on reading.
    const QString rare = QString::fromUtf8("𠮷野家 ©");
    EXPECT_EQ(HexTextToWide(WideToHexText(rare)), rare);
    EXPECT_THROW(HexTextToWide("@00G1"), EConvertError);
}

TEST(AppSub, ScrambleAllByteValues)
{
    AnsiString all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const AnsiString scrambled = ScrambleText(all);
    ASSERT_EQ(scrambled.size(), 256);
    EXPECT_EQ(UnscrambleText(scrambled), all);
    for (int i = 0; i < 256; ++i) {
        // Each byte has its two halves swapped and is then inverted: 'a' is 61, swapped 16,
        // inverted E9. The cast back to uchar cuts off the high bits that ~ sets after promotion
        // to int.
        const uchar expected = uchar(~(((i & 0x0F) << 4) | (i >> 4)));
        EXPECT_EQ(uchar(scrambled[i]), expected) << i;
    }
    EXPECT_EQ(ScrambleText("abc").toHex(), QByteArray("e9d9c9"));
}

// The stored start-up password as the administrator tool writes it: 16 slots of 4 hex digits, slot i at
// (i mod 8) * 8 + (i div 8) * 4, the character's second byte first; unused slots hold a filler.
AnsiString storePassword(const QList<AnsiString>& characters, const AnsiString& filler = A("＋"))
{
    // The slots cover all 64 positions: slot 0 starts at 0, slot 8 at 4, slot 1 at 8 and slot 15
    // at 60. No '?' is left over.
    AnsiString stored(64, '?');
    for (int i = 0; i < 16; ++i) {
        AnsiString c = i < characters.size() ? characters[i] : filler;
        // A single-byte character gets a zero second byte, so "a" is stored as 0061, while ａ (82
        // 81) is stored as 8182.
        c.resize(2, '\0');
        const AnsiString slot = BytesToHex(c.mid(1, 1)) + BytesToHex(c.left(1));
        stored.replace((i % 8) * 8 + (i / 8) * 4, 4, slot);
    }
    return stored;
}

TEST(AppSub, DescrambleStartupPassword)
{
    ASSERT_EQ(storePassword({A("ａ")}).left(4), QByteArray("8182"));
    struct Case
    {
        const char* name;
        AnsiString stored;
        std::optional<AnsiString> expected;
    };
    // Full-width characters come back half-width, and fillers are dropped wherever they stand, so
    // the signs used as fillers cannot be part of a password. Text too short for one slot gives an
    // empty password; malformed text gives no value. "82818282" has room for two slots, but slot 1
    // starts at position 8, past its end. "0082" decodes to the lead byte 82 without a trail byte.
    const Case cases[] = {
        {"full-width letters", storePassword({A("ｐ"), A("Ａ"), A("ｓ"), A("１")}), AnsiString("pAs1")},
        {"single bytes", storePassword({"a", "B", "9"}), AnsiString("aB9")},
        {"katakana", storePassword({A("ア"), A("ｶ")}), A("ｱｶ")},
        {"all sixteen slots", storePassword(QList<AnsiString>(16, A("ｘ"))), AnsiString(16, 'x')},
        {"every filler", storePassword({A("ａ"), A("－"), A("＊"), A("／"), "+", A("ｂ")}), AnsiString("ab")},
        {"fillers only", storePassword({}), AnsiString()},
        {"one slot", "8182", AnsiString("a")},
        {"empty", "", AnsiString()},
        {"three characters", "818", AnsiString()},
        {"second slot outside the text", "82818282", std::nullopt},
        {"not hexadecimal", "8X82" + storePassword({"a"}).mid(4), std::nullopt},
        {"more than sixteen slots", storePassword({"a"}) + "8182", std::nullopt},
        {"blank", "    ", std::nullopt},
        {"half a double-byte character", "0082", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps an empty password distinct from no value at all.
        EXPECT_EQ(DescrambleStartupPassword(c.stored), c.expected);
    }
}

} // namespace
