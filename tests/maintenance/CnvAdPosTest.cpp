// The address and postal-code conversion: the record rule over scripted libraries, the conversion libraries
// and their wrappers over the built data, the protection of large-office codes, and runs of the dialog.
#include "maintenance/CnvAdPos.h"
#include "core/DBInfo.h"
#include "maintenance/DataFolderFixture.h"
#include "maintenance/Dladcvor.h"
#include "maintenance/Dlzpcvor.h"
#include "search/DicFixture.h"
#include "search/DicWrapper.h"
#include "search/PosDicClass.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/AnsiText.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProgressBar>

namespace {

// Libraries that answer with fixed parts; a null prefecture makes CvtAdrs answer false.
TAdrsPosCalls scripted(const char* pref, const char* city, const char* rest, const char* postal,
                       std::function<bool(const AnsiString&)> keep = {})
{
    // The closures copy the pointers and not the text behind them, so the strings passed in must
    // outlive the returned calls. The literals used in this file do.
    TAdrsPosCalls calls;
    calls.cvtAdrs = [=](const TCvtAdrsRequest&, TCvtAdrsResult& r) {
        // The false answer leaves the result unwritten, so a caller may read it only after true.
        if (!pref)
            return false;
        SetField(r.Address, A(pref) + A(city) + A(rest));
        SetField(r.Prefecture, A(pref));
        SetField(r.City, A(city));
        SetField(r.Rest, A(rest));
        return true;
    };
    calls.yAdrsTo = [=](const TYAdrsToRequest&, TYAdrsToResult& r) {
        // A null postal code works like the null prefecture above: the reading and code library
        // answers false.
        if (!postal)
            return false;
        // The JIS code and the readings are the same whatever address is asked about. A case that
        // expects no change must therefore hold exactly these values in its record, even for an
        // address in Tokyo.
        SetField(r.JisCode, "11107");
        SetField(r.PrefReading, A("ｻｲﾀﾏｹﾝ"));
        SetField(r.CityReading, A("ｻｲﾀﾏｼｳﾗﾜｸ"));
        SetField(r.RestReading, A("ｺﾏﾊﾞ"));
        SetField(r.PostalCode, postal);
        return true;
    };
    // By default this is an empty function, and then no code is protected: the first case below
    // replaces 3300000 with 3300051.
    calls.keepPostalCode = std::move(keep);
    return calls;
}

TAdrsPosFields fields(const char* tdfkn, const char* adrs1, const char* adrs2, const char* adrs3,
                      const char* pos, const char* jis = "", const char* kana = "")
{
    // The values are matched to members by position alone, so this order has to follow the
    // declaration of TAdrsPosFields. The JIS code and the reading default to empty, which makes
    // them values that a conversion fills.
    return {A(tdfkn), A(adrs1), A(adrs2), A(adrs3), A(pos), A(jis), A(kana)};
}

TEST(CnvAdPos, RecordRule)
{
    // A merged municipality: today's parts, Adrs3 kept because the rest still ends with it.
    TAdrsPosFields r = fields("埼玉県", "浦和市", "駒場１－２", "コーポＡ", "3300000");
    // The rest 駒場１－２コーポＡ ends with the record's Adrs3, コーポＡ. That tail is taken off and 駒場１－２ is
    // left for Adrs2.
    EXPECT_TRUE(ConvertRecord(r, scripted("埼玉県", "さいたま市浦和区", "駒場１－２コーポＡ", "3300051")));
    EXPECT_EQ(r, fields("埼玉県", "さいたま市浦和区", "駒場１－２", "コーポＡ", "3300051", "11107",
                        "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ"));

    // A half-width, differently cased Adrs3 is found in the full-width rest and kept as written.
    r = fields("埼玉県", "浦和市", "駒場１－２", "Corp 2", "");
    ConvertRecord(r, scripted("埼玉県", "さいたま市浦和区", "駒場１－２ＣＯＲＰ　２", "3300051"));
    EXPECT_EQ(r.Adrs2, A("駒場１－２"));
    EXPECT_EQ(r.Adrs3, A("Corp 2"));

    // Not converted: only the postal code; JisCode and AdrsKana stay.
    r = fields("埼玉県", "浦和市", "駒場", "", "3300000", "99999", "ｶﾅ");
    // The second library still offers 11107 and a reading here. Only its postal code is taken,
    // because the address itself was not converted.
    EXPECT_TRUE(ConvertRecord(r, scripted(nullptr, "", "", "3300051")));
    EXPECT_EQ(r, fields("埼玉県", "浦和市", "駒場", "", "3300051", "99999", "ｶﾅ"));

    // Nothing differs: no change, whatever the libraries answered.
    r = fields("東京都", "千代田区", "千代田１", "", "1000001", "11107", "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ");
    // All seven fields already equal what the script answers, including its fixed JIS code and
    // reading, so true here would mean that a change was reported without any difference.
    EXPECT_FALSE(ConvertRecord(r, scripted("東京都", "千代田区", "千代田１", "1000001")));

    // An empty address asks nothing.
    bool asked = false;
    TAdrsPosCalls spy = scripted("東京都", "千代田区", "", "1000001");
    // The assignment is also the return value: the spy notes the call and answers true. Had it
    // been asked, the blank record would also have been offered a result.
    spy.yAdrsTo = [&](const TYAdrsToRequest&, TYAdrsToResult&) { return asked = true; };
    r = fields("", "", "", "", "1234567");
    EXPECT_FALSE(ConvertRecord(r, spy));
    EXPECT_FALSE(asked);

    // A protected code stays; the code is asked about as the record holds it.
    QList<AnsiString> askedAbout;
    r = fields("東京都", "千代田区", "霞が関１", "", "1008901");
    // The script offers 1000013 while the record holds 1008901. The list with exactly one entry
    // shows that the guard is asked once, about the code that would be lost and not about the new
    // one.
    ConvertRecord(r, scripted(nullptr, "", "", "1000013", [&](const AnsiString& pos) {
                      askedAbout.append(pos);
                      return true;
                  }));
    EXPECT_EQ(r.Pos, A("1008901"));
    EXPECT_EQ(askedAbout, QList<AnsiString>{A("1008901")});
}

// Libraries that give the address back as the record has it, made full-width, with its reading.
TAdrsPosCalls unmoved(const char* rest, const char* restReading)
{
    TAdrsPosCalls calls = scripted("北海道", "札幌市中央区", rest, "0600015");
    // The scripted function is copied out before the member is replaced, since the new closure
    // calls it. Of its answer only the postal code survives; the four other fields are overwritten
    // below.
    const auto y = calls.yAdrsTo;
    calls.yAdrsTo = [=](const TYAdrsToRequest& q, TYAdrsToResult& r) {
        y(q, r);
        SetField(r.JisCode, "01101");
        SetField(r.PrefReading, A("ﾎｯｶｲﾄﾞｳ"));
        SetField(r.CityReading, A("ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ"));
        SetField(r.RestReading, A(restReading));
        return true;
    };
    return calls;
}

TEST(CnvAdPos, AnAddressNoMergerMovedKeepsItsPartsAndReadingAsWritten)
{
    // Half-width numbers and a reading of the user's own (big ﾖ) stay byte for byte: nothing changed.
    const TAdrsPosFields sapporo = fields("北海道", "札幌市中央区", "北15条西1丁目", "23番地", "0600015",
                                          "01101", "ﾎｯｶｲﾄﾞｳｻｯﾎﾟﾛｼﾁｭｳｵｳｸｷﾀ15ｼﾞﾖｳﾆｼ1ﾁｮｳﾒ23ﾊﾞﾝﾁ");
    // Adrs2 and Adrs3 joined and made full-width give exactly this rest, 北１５条西１丁目２３番地. That
    // equality is what marks the address as unmoved. The readings differ only in ﾖ against ｮ.
    const TAdrsPosCalls calls = unmoved("北１５条西１丁目２３番地", "ｷﾀ15ｼﾞｮｳﾆｼ1ﾁｮｳﾒ23ﾊﾞﾝﾁ");
    TAdrsPosFields r = sapporo;
    EXPECT_FALSE(ConvertRecord(r, calls));
    EXPECT_EQ(r, sapporo);

    // An empty reading is filled, a new postal code taken: those are changes.
    r = sapporo;
    r.AdrsKana.clear();
    r.Pos = "0600000";
    EXPECT_TRUE(ConvertRecord(r, calls));
    // A change elsewhere in the record does not bring in the library's spelling: Adrs2 keeps its
    // half-width digits.
    EXPECT_EQ(r.Adrs2, sapporo.Adrs2);
    // The empty field takes the library's reading with its small ｮ; there was no reading of the
    // user's to prefer.
    EXPECT_EQ(r.AdrsKana, A("ﾎｯｶｲﾄﾞｳｻｯﾎﾟﾛｼﾁｭｳｵｳｸｷﾀ15ｼﾞｮｳﾆｼ1ﾁｮｳﾒ23ﾊﾞﾝﾁ"));
    EXPECT_EQ(r.Pos, AnsiString("0600015"));
}

TEST(CnvAdPos, AMovedAddressKeepsTheRecordsReadingOfWhatTheLibraryCannotRead)
{
    // The rest contains 山田ビル, but the reading handed in stops before it, as the library's does at
    // a name in kanji. What the record's old reading has after that point is the only source for
    // the building's name.
    const auto calls = [](const char* restReading) {
        TAdrsPosCalls c = scripted("埼玉県", "さいたま市浦和区", "駒場１－２－３山田ビル", "3300051");
        const auto y = c.yAdrsTo;
        c.yAdrsTo = [=](const TYAdrsToRequest& q, TYAdrsToResult& r) {
            y(q, r);
            SetField(r.RestReading, A(restReading));
            return true;
        };
        return c;
    };
    const struct
    {
        // The record's reading before the conversion. The library's reading of the rest is looked
        // for in it, and what follows the match is added to the new one: after ｺﾏﾊﾞ1-2-3 comes
        // ﾔﾏﾀﾞﾋﾞﾙ, which is kept, while the old ｳﾗﾜｼ before the match gives way to ｻｲﾀﾏｼｳﾗﾜｸ. In
        // the second case the match would end inside 34, so nothing is carried over.
        const char* had;
        const char* library; // the library's reading of the rest
        const char* reading;
    } cases[] = {
        {"ｻｲﾀﾏｹﾝｳﾗﾜｼｺﾏﾊﾞ1-2-3ﾔﾏﾀﾞﾋﾞﾙ", "ｺﾏﾊﾞ1-2-3", "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ1-2-3ﾔﾏﾀﾞﾋﾞﾙ"},
        {"ｻｲﾀﾏｹﾝｳﾗﾜｼｺﾏﾊﾞ1-2-34", "ｺﾏﾊﾞ1-2-3", "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ1-2-3"}, // a number is not cut
        {"ｻｲﾀﾏｹﾝｳﾗﾜｼｺﾏﾊﾞ", "ｺﾏﾊﾞ1-2-3", "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ1-2-3"},       // shorter than the library's
        {"ｺﾏﾊﾞｺﾏﾊﾞ", "ｺﾏﾊﾞ", "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ"},                       // held twice: where is unknown
        {"", "ｺﾏﾊﾞ1-2-3", "ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ1-2-3"},
    };
    for (const auto& c : cases) {
        TAdrsPosFields r =
            fields("埼玉県", "浦和市", "駒場１－２－３山田ビル", "", "3300051", "11201", c.had);
        EXPECT_TRUE(ConvertRecord(r, calls(c.library))) << c.had;
        EXPECT_EQ(r.Adrs1, A("さいたま市浦和区"));
        EXPECT_EQ(r.AdrsKana, A(c.reading)) << c.had;
    }
}

TEST(CnvAdPos, AHouseNumberAndTheBuildingInTheNextFieldStayApart)
{
    // The library returns one joined rest, so the place where the record broke it has to be found
    // again. The break is kept when the text before it ends in a complete house number. The text
    // behind it then goes to Adrs3 if that is free; if Adrs3 is in use, a full-width blank in
    // Adrs2 marks the break instead.
    const struct
    {
        const char* tdfkn;
        const char* adrs1;
        const char* adrs2;
        const char* adrs3;
        const char* pref;
        const char* city;
        const char* rest; // the library's rest: the record's text after the municipality, joined
        // The texts come out in the library's full-width form: 45-6 in the record matches ４５－６ in
        // the rest, and the break is placed behind it.
        const char* newAdrs2;
        const char* newAdrs3;
    } cases[] = {
        // Only the prefecture was missing; 住所1 is full to its width.
        {"", "吹田市千里山西三丁目１２番３４号", "千里山グリーンハイツ　Ｂ棟　１０５号室", "", "大阪府", "吹田市",
         "千里山西三丁目１２番３４号千里山グリーンハイツ　Ｂ棟　１０５号室", "千里山西三丁目１２番３４号",
         "千里山グリーンハイツ　Ｂ棟　１０５号室"},
        {"大阪府", "南河内郡美原町黒山45-6", "コーポ美原 203号室", "", "大阪府", "堺市美原区",
         "黒山４５－６コーポ美原　２０３号室", "黒山４５－６", "コーポ美原　２０３号室"},
        // Two breaks: Adrs3 keeps its text, and a blank keeps the other apart.
        {"大阪府", "南河内郡美原町黒山４５－６", "コーポ美原", "２０３号室", "大阪府", "堺市美原区",
         "黒山４５－６コーポ美原２０３号室", "黒山４５－６　コーポ美原", "２０３号室"},
        // No house number before the break, or a number running on across it: joined as they were.
        {"埼玉県", "浦和市駒場", "１－２－３", "", "埼玉県", "さいたま市浦和区", "駒場１－２－３", "駒場１－２－３",
         ""},
        {"埼玉県", "浦和市駒場１－２", "－３コーポ", "", "埼玉県", "さいたま市浦和区", "駒場１－２－３コーポ",
         "駒場１－２－３コーポ", ""},
        {"埼玉県", "浦和市駒場１２", "番地", "", "埼玉県", "さいたま市浦和区", "駒場１２番地", "駒場１２番地", ""},
        {"埼玉県", "浦和市駒場１", "　コーポ", "", "埼玉県", "さいたま市浦和区", "駒場１　コーポ", "駒場１　コーポ", ""},
    };
    for (const auto& c : cases) {
        TAdrsPosFields r = fields(c.tdfkn, c.adrs1, c.adrs2, c.adrs3, "");
        // Each case also fills an empty Pos, so true alone says nothing about the break. The
        // comparisons of Adrs2 and Adrs3 below decide that.
        EXPECT_TRUE(ConvertRecord(r, scripted(c.pref, c.city, c.rest, "5650873"))) << c.adrs1;
        EXPECT_EQ(r.Tdfkn, A(c.pref));
        EXPECT_EQ(r.Adrs1, A(c.city));
        EXPECT_EQ(ToWide(r.Adrs2), QString::fromUtf8(c.newAdrs2)) << c.adrs1;
        EXPECT_EQ(ToWide(r.Adrs3), QString::fromUtf8(c.newAdrs3)) << c.adrs1;
    }
}

TEST(CnvAdPos, LongTextsAreCutOnCharacterBoundariesToTheirFields)
{
    // 206 bytes of address: 184 go to CvtAdrs, the last 22 ride behind the converted rest.
    const QString kanji(95, QChar(0x4E9C)); // 亜
    const QString other(75, QChar(0x4F0A)); // 伊
    // In Shift-JIS the prefecture and city take 6 + 8 bytes, the 50 kanji of Adrs2 take 100, and
    // the 45 kanji with ａ in Adrs3 take 92, which makes 206.
    TAdrsPosFields r{
        A("東京都"), A("千代田区"), ToAnsi(kanji.left(50)), ToAnsi(kanji.left(45)) + A("ａ"), {}, {}, {}};
    AnsiString sent;
    TAdrsPosCalls calls = scripted("東京都", "千代田区", "", "1000001");
    const auto cvt = calls.cvtAdrs;
    // This closure holds references to locals of the test, which is sound only because calls is
    // used nowhere beyond it.
    calls.cvtAdrs = [&](const TCvtAdrsRequest& q, TCvtAdrsResult& res) {
        sent = FieldText(q.Address);
        cvt(q, res);
        // The single-byte ｱ shifts the two-byte characters by one: 1 + 75 × 2 = 151. Without it
        // the cut at byte 100 would fall between two characters and test nothing.
        SetField(res.Rest, A("ｱ") + ToAnsi(other)); // 151 bytes, the field's limit
        return true;
    };
    ConvertRecord(r, calls);
    // 14 bytes of prefecture and city plus 85 kanji make the 184 bytes. The remaining 10 kanji and
    // ａ are the 22 bytes that the library does not see.
    EXPECT_EQ(sent, A("東京都千代田区") + ToAnsi(kanji.left(85)));
    // The character across the 100th byte goes whole to Adrs3.
    EXPECT_EQ(r.Adrs2, A("ｱ") + ToAnsi(other.left(49)));
    // Adrs2 took 1 + 49 × 2 = 99 bytes, as a 50th character would end at byte 101. The other 26
    // characters start Adrs3, and the 22 bytes held back follow them.
    EXPECT_EQ(r.Adrs3, ToAnsi(other.left(26)) + ToAnsi(kanji.left(10)) + A("ａ"));

    // A wide answer is cut to JisCode's 5 and AdrsKana's 100 bytes; a postal code wider than Pos is ignored.
    calls.yAdrsTo = [&](const TYAdrsToRequest&, TYAdrsToResult& res) {
        SetField(res.JisCode, "131010");
        SetField(res.PrefReading, AnsiString(9, 'x'));
        SetField(res.CityReading, AnsiString(24, 'y'));
        SetField(res.RestReading, ToAnsi(kanji.left(40)));
        std::memcpy(res.PostalCode, "100-0001", 8); // fills the field: no terminating zero
        return true;
    };
    r.Pos = "1000001";
    ConvertRecord(r, calls);
    EXPECT_EQ(r.JisCode, AnsiString("13101"));
    // The first two readings take 9 + 24 = 33 bytes. 33 kanji bring that to 99, and a 34th would
    // end at 101, so the field stays one byte short of its limit instead of holding half a
    // character.
    EXPECT_EQ(r.AdrsKana, AnsiString(9, 'x') + AnsiString(24, 'y') + ToAnsi(kanji.left(33)));
    EXPECT_EQ(r.Pos, AnsiString("1000001"));
}

// Runs tests against the real conversion libraries and the built dictionaries. SetUp points the
// global ProgramFolder at them and loads both libraries; TearDown frees them and puts the folder
// back, even when an ASSERT in SetUp has skipped the test body. A test may free a library itself,
// so the free functions are also called for libraries that are no longer loaded.
class ConversionLibraries : public DicTest
{
protected:
    void SetUp() override
    {
        // The old value has to be saved before the next line overwrites the global, or later tests
        // would run with this fixture's folder.
        m_program = ProgramFolder;
        ProgramFolder = ShortFolderLink(DicLibraryFolder);
        ASSERT_EQ(LoadDladcvor(), ConvLibOk);
        ASSERT_EQ(LoadDlzpcvor(), ConvLibOk);
    }
    void TearDown() override
    {
        FreeDladcvor();
        FreeDlzpcvor();
        ProgramFolder = m_program;
        DicTest::TearDown();
    }
    QString m_program;
};

// Chains the two libraries as a conversion does: the address that the first one gives back is the
// question to the second. An address without a prefecture is completed when its municipality is
// unique, as 庵原郡由比町 is, and refused when it is not.
TEST_F(ConversionLibraries, FormerMunicipalitiesBecomeTodaysAndGetTheirCodes)
{
    const struct
    {
        const char* address;
        const char* pref; // nullptr: no conversion
        const char* city;
        const char* rest;
        const char* postal;
    } cases[] = {
        {"埼玉県浦和市駒場１－２－３", "埼玉県", "さいたま市浦和区", "駒場１－２－３", "3300051"},
        {"埼玉県浦和市大道５", "埼玉県", "さいたま市緑区", "大道５", "3360905"}, // the ward of the town
        {"庵原郡由比町由比北田１２", "静岡県", "静岡市清水区", "由比北田１２", "4213104"},
        {"大阪府堺市深井沢町３２９０", "大阪府", "堺市中区", "深井沢町３２９０", "5998236"},
        {"東京都千代田区千代田１－１", "東京都", "千代田区", "千代田１－１", "1000001"}, // today's already
        {"府中市宮西町１", nullptr, "", "", nullptr}, // two prefectures have a 府中市
        {"どこにもない町", nullptr, "", "", nullptr},
    };
    for (const auto& c : cases) {
        TCvtAdrsRequest q{};
        SetField(q.Address, A(c.address));
        SetField(q.Folder, ConvDicFolder());
        TCvtAdrsResult r;
        // Starts at a value set here, so the failure message shows whether the call stored a code
        // of its own.
        int rc = -1;
        ASSERT_EQ(CallCvtAdrs(q, r, rc), c.pref != nullptr) << c.address << " rc " << rc;
        if (!c.pref)
            continue;
        EXPECT_EQ(Text(r.Prefecture), QString::fromUtf8(c.pref)) << c.address;
        EXPECT_EQ(Text(r.City), QString::fromUtf8(c.city)) << c.address;
        EXPECT_EQ(Text(r.Rest), QString::fromUtf8(c.rest)) << c.address;
        EXPECT_EQ(Text(r.Address),
                  QString::fromUtf8(c.pref) + QString::fromUtf8(c.city) + QString::fromUtf8(c.rest));
        TYAdrsToRequest yq{};
        // Copies the whole fixed-size field, terminator and filling included. It reads as many
        // bytes as the request's field has, so the result's Address must not be the smaller of the
        // two.
        memcpy(yq.Address, r.Address, sizeof yq.Address);
        SetField(yq.Folder, FieldText(q.Folder));
        TYAdrsToResult y;
        ASSERT_TRUE(CallYAdrsTo(yq, y, rc)) << c.address;
        EXPECT_EQ(Text(y.PostalCode), QString::fromUtf8(c.postal)) << c.address;
    }
}

// Repeats two breaks of the scripted table with the real libraries, which shows that their actual
// rest has the form the scripts assume.
TEST_F(ConversionLibraries, RecordsConvertedThroughTheLibrariesKeepTheBreakAfterTheirHouseNumber)
{
    const TAdrsPosCalls calls = LibraryAdrsPosCalls({});
    TAdrsPosFields r = fields("", "吹田市千里山西三丁目１２番３４号", "千里山グリーンハイツ　Ｂ棟　１０５号室", "", "");
    EXPECT_TRUE(ConvertRecord(r, calls));
    // A slash occurs in none of the fields, so one comparison of the joined text checks all four
    // parts and the places where they break.
    EXPECT_EQ(ToWide(r.Tdfkn + '/' + r.Adrs1 + '/' + r.Adrs2 + '/' + r.Adrs3),
              QStringLiteral("大阪府/吹田市/千里山西三丁目１２番３４号/千里山グリーンハイツ　Ｂ棟　１０５号室"));
    r = fields("大阪府", "南河内郡美原町黒山45-6", "コーポ美原 203号室", "", "");
    EXPECT_TRUE(ConvertRecord(r, calls));
    EXPECT_EQ(ToWide(r.Adrs1), QStringLiteral("堺市美原区"));
    EXPECT_EQ(ToWide(r.Adrs2 + '/' + r.Adrs3), QStringLiteral("黒山４５－６/コーポ美原　２０３号室"));
}

// The reading of 北海道札幌市中央区北十五条西一丁目23番地 as the library gives it whole.
const char* const SapporoReading = "ﾎﾂｶｲﾄﾞｳｻﾂﾎﾟﾛｼﾁﾕｳｵｳｸｷﾀ15ｼﾞﾖｳﾆｼ1ﾁｮｳﾒ23ﾊﾞﾝﾁ";

// Numbers in kanji are read as digits (二十三番地の四 gives 23ﾊﾞﾝﾁﾉ4), and kana and letters are read as
// they stand. Reading stops at the first name in kanji: in 三井ビル the 三 is part of a name and does
// not become 3, and before 下野田 the 字 is dropped as well.
TEST_F(ConversionLibraries, TheReadingOfTheRestReadsAllThatFollowsTheTownUpToANameInKanji)
{
    const struct
    {
        const char* address;
        const char* rest; // reading
        const char* postal;
    } cases[] = {
        {"北海道札幌市中央区北十五条西一丁目23番地", "ｷﾀ15ｼﾞﾖｳﾆｼ1ﾁｮｳﾒ23ﾊﾞﾝﾁ", "0600015"},
        {"東京都千代田区丸の内二丁目３番５号", "ﾏﾙﾉｳﾁ2ﾁｮｳﾒ3ﾊﾞﾝ5ｺﾞｳ", "1000005"},
        {"埼玉県さいたま市浦和区駒場二十三番地の四", "ｺﾏﾊﾞ23ﾊﾞﾝﾁﾉ4", "3300051"},
        {"埼玉県さいたま市浦和区駒場１－２－３　コーポＡ　１０１号室", "ｺﾏﾊﾞ1-2-3 ｺｰﾎﾟA 101ｺﾞｳｼﾂ", "3300051"},
        {"埼玉県さいたま市浦和区駒場１－２－３ぱれすＢ棟", "ｺﾏﾊﾞ1-2-3ﾊﾟﾚｽB", "3300051"},
        // A name in kanji ends the reading: a guess at it would be read back as the address's.
        {"埼玉県さいたま市浦和区駒場１－２－３山田ビル２０１", "ｺﾏﾊﾞ1-2-3", "3300051"},
        {"埼玉県さいたま市浦和区駒場三井ビル", "ｺﾏﾊﾞ", "3300051"},
        // 大字 stands before the town's name; 字 is read with a name that can be read.
        {"埼玉県さいたま市緑区大字大門１２３４番地", "ｵｵｱｻﾞﾀﾞｲﾓﾝ1234ﾊﾞﾝﾁ", "3360963"},
        {"埼玉県さいたま市緑区大字大門字さくら５", "ｵｵｱｻﾞﾀﾞｲﾓﾝｱｻﾞｻｸﾗ5", "3360963"},
        {"埼玉県さいたま市緑区大字大門字下野田５", "ｵｵｱｻﾞﾀﾞｲﾓﾝ", "3360963"},
    };
    for (const auto& c : cases) {
        TYAdrsToRequest q{};
        SetField(q.Address, A(c.address));
        SetField(q.Folder, ConvDicFolder());
        TYAdrsToResult r;
        int rc = -1;
        ASSERT_TRUE(CallYAdrsTo(q, r, rc)) << c.address << " rc " << rc;
        EXPECT_EQ(Text(r.RestReading), QString::fromUtf8(c.rest)) << c.address;
        EXPECT_EQ(Text(r.PostalCode), QString::fromUtf8(c.postal)) << c.address;
        // The loop variable is a reference, so comparing addresses picks out the first case. It
        // ties SapporoReading to what the library really answers; the dialog test below relies on
        // that text for a record that must not change.
        if (&c == &cases[0])
            EXPECT_EQ(Text(r.PrefReading) + Text(r.CityReading) + Text(r.RestReading),
                      QString::fromUtf8(SapporoReading));
    }
}

// Asks the same questions twice through one set of calls and compares each answer with a direct
// call to the library. The second round repeats requests already answered, refused addresses among
// them, so a remembered false must come back as false too.
TEST_F(ConversionLibraries, RememberedAnswersAreTheLibrariesAnswersToTheSameRequest)
{
    const TAdrsPosCalls calls = LibraryAdrsPosCalls({});
    const char* const addresses[] = {"埼玉県浦和市駒場１－２－３", "埼玉県浦和市大道５", "府中市宮西町１",
                                     "どこにもない町", "大阪府堺市深井沢町３２９０"};
    for (int round = 0; round < 2; ++round)
        for (const char* address : addresses) {
            TCvtAdrsRequest q{};
            SetField(q.Address, A(address));
            SetField(q.Folder, calls.folder);
            // Both results start zeroed. The comparison covers every byte, so bytes that an answer
            // does not write must be equal beforehand.
            TCvtAdrsResult direct{}, remembered{};
            int rc = 0;
            EXPECT_EQ(calls.cvtAdrs(q, remembered), CallCvtAdrs(q, direct, rc)) << address;
            EXPECT_EQ(memcmp(&direct, &remembered, sizeof direct), 0) << address << " round " << round;
            TYAdrsToRequest yq{};
            SetField(yq.Address, A(address));
            SetField(yq.Folder, calls.folder);
            TYAdrsToResult yDirect{}, yRemembered{};
            EXPECT_EQ(calls.yAdrsTo(yq, yRemembered), CallYAdrsTo(yq, yDirect, rc)) << address;
            EXPECT_EQ(memcmp(&yDirect, &yRemembered, sizeof yDirect), 0) << address << " round " << round;
        }
}

TEST_F(ConversionLibraries, WrapperCodesAndTheLibrariesBoundary)
{
    TYAdrsToRequest q{};
    SetField(q.Address, A("東京都千代田区千代田１"));
    // With a folder that holds no data the call itself works but answers false with its own code.
    // The same request succeeds below once the folder is right, so the failure does not stick to
    // the loaded library.
    SetField(q.Folder, "/nonexistent/");
    TYAdrsToResult r;
    int rc = 0;
    EXPECT_FALSE(CallYAdrsTo(q, r, rc));
    EXPECT_EQ(rc, AdrsConvNoData);
    SetField(q.Folder, ConvDicFolder());
    ASSERT_TRUE(CallYAdrsTo(q, r, rc));
    EXPECT_EQ(Text(r.JisCode), QStringLiteral("13101"));
    EXPECT_EQ(Text(r.PrefReading) + Text(r.CityReading) + Text(r.RestReading),
              QStringLiteral("ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ1"));

    // An unused entry point answers false.
    auto h = LibraryLoader::Load(ProgramFolder, QStringLiteral("Dlzpcvor.dll"));
    const auto other = reinterpret_cast<YOtherProc>(LibraryLoader::Symbol(h, "YJgZipToEx"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other(&q, &r, &rc), 0);
    EXPECT_EQ(rc, AdrsConvNotSupported);
    LibraryLoader::Free(h);

    // After the library is freed the wrapper must answer with a code instead of calling through a
    // stale entry point.
    FreeDlzpcvor();
    EXPECT_FALSE(CallYAdrsTo(q, r, rc));
    EXPECT_EQ(rc, ConvLibNotLoaded);

    MessageRecorder messages;
    // Each of the two failing loads shows one message, so two answers are queued.
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    LibraryLoader::SetFailingLoad(QStringLiteral("Dladcvor.dll"));
    // SetUp left this library loaded, so it is freed before the failing load is tried.
    FreeDladcvor();
    EXPECT_EQ(LoadDladcvor(), ConvLibLoadError);
    // Here the library itself loads and one function is missing from it, which gives a different
    // code and names the function, not the file, in the text.
    LibraryLoader::SetFailingSymbol(QStringLiteral("Dlzpcvor.dll"), QStringLiteral("YJgNameTo"));
    EXPECT_EQ(LoadDlzpcvor(), ConvLibEntryPointError);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Dladcvor.dll\r\nDLLのロードに失敗しました"));
    EXPECT_EQ(messages.messages()[0].caption, QStringLiteral("Dladcvor.dll LoadLibrary Error"));
    EXPECT_EQ(messages.messages()[1].text, QStringLiteral("YJgNameTo\r\n関数の割り当てに失敗しました"));
    EXPECT_EQ(messages.messages()[1].caption, QStringLiteral("Dlzpcvor.dll GetProcAddress Error"));
    // A load that failed leaves the wrapper in the not-loaded state. The request and the result
    // are temporaries that live until the end of the full expression, and so past the call.
    EXPECT_FALSE(CallCvtAdrs(TCvtAdrsRequest{}, *std::make_unique<TCvtAdrsResult>(), rc));
    EXPECT_EQ(rc, ConvLibNotLoaded);
}

TEST_F(ConversionLibraries, TheProgramFolderGoesToTheLibrariesInShiftJisOrIsRefusedWithTheReason)
{
    // A folder of Japanese names that fits the records in Shift-JIS, not in UTF-8.
    const QString segment = QStringLiteral("ずっと長い名前の置き場 with blanks/");
    QString folder = TempFolder() + QStringLiteral("利用者 の フォルダー/");
    // The length is tested with the next segment already added, so the loop ends with the longest
    // folder that still fits. One segment more would be over the limit, and the first refused case
    // below uses that.
    while (Cp932::byteLength(folder + segment + QStringLiteral("AddConv/")) <= ConvDicFolderMax)
        folder += segment;
    // Makes sure that the case tells the encodings apart: the same path that fits in Shift-JIS is
    // too long in the file system's encoding.
    ASSERT_GT(QFile::encodeName(folder + QStringLiteral("AddConv/")).size(), 256);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::link(DicLibraryFolder + QStringLiteral("AddConv"), folder + QStringLiteral("AddConv")));
    // The libraries stay loaded from SetUp. Only the dictionary folder handed to them with each
    // request changes.
    ProgramFolder = folder;
    QString problem;
    EXPECT_EQ(ConvDicFolder(&problem), ToAnsi(folder + QStringLiteral("AddConv/")));
    EXPECT_TRUE(problem.isEmpty());
    TAdrsPosFields record = fields("埼玉県", "浦和市", "駒場１－２－３", "", "");
    ASSERT_TRUE(ConvertRecord(record, LibraryAdrsPosCalls({})));
    EXPECT_EQ(ToWide(record.Adrs1), QStringLiteral("さいたま市浦和区"));
    EXPECT_EQ(record.Pos, "3300051");

    const struct
    {
        QString folder;
        QString reason;
    } refused[] = {
        {folder + segment + segment, QStringLiteral("住所変換辞書のフォルダー名が長すぎます  \r\n")},
        // Shift-JIS reads 〜 (U+301C) back as ～ (U+FF5E): the libraries would look in another folder.
        {TempFolder() + QStringLiteral("波〜線/"),
         QStringLiteral("住所変換辞書のフォルダー名にShift-JISで表せない文字があります  \r\n")},
        {TempFolder() + QStringLiteral("한국/"),
         QStringLiteral("住所変換辞書のフォルダー名にShift-JISで表せない文字があります  \r\n")},
    };
    // None of these folders is created: the refusal depends on the name alone. The text must give
    // the reason first and then the full folder, so the user can see which one is meant.
    for (const auto& r : refused) {
        ProgramFolder = r.folder;
        problem.clear();
        EXPECT_TRUE(ConvDicFolder(&problem).isEmpty()) << r.folder.toStdString();
        EXPECT_TRUE(problem.startsWith(r.reason + r.folder + QStringLiteral("AddConv/")))
            << problem.toStdString();
    }
}

TEST_F(ConversionLibraries, LargeOfficeCodesAreProtected)
{
    TPosSearch search(DicLibraryFolder, FixtureDicFolder);
    EXPECT_TRUE(KeepPostalCode(search, "1008901"));  // an office's own code
    EXPECT_FALSE(KeepPostalCode(search, "1000001")); // a town's
    EXPECT_FALSE(KeepPostalCode(search, "100890"));  // six characters
    EXPECT_FALSE(KeepPostalCode(search, "abcdefg")); // no code at all
    TPosSearch broken(DicLibraryFolder, TempFolder());
    WriteFileBytes(TempFolder() + QStringLiteral("Adrs.dic"), "TOVAREL ADRS 1\nP\t01\n");
    // A lookup that fails counts as protected. Keeping a code leaves the record as it was, while
    // replacing an office's own code would lose it.
    EXPECT_TRUE(KeepPostalCode(broken, "1008901")); // a failing dictionary keeps the code
}

// Gives each test an open address book in a data folder of its own, with ProgramFolder pointing at
// the real libraries. The dialog works on the same tables, and the tests look at them again
// through dm.
class CnvAdPosTest : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        ProgramFolder = ShortFolderLink(DicLibraryFolder);
        dm = std::make_unique<TDMQuenrid215>();
        dm->CreateAdrsTable(QStringLiteral("アドレス"));
        ASSERT_TRUE(dm->OpenAdrs());
    }

    void TearDown() override
    {
        // Failures set for the loader are global and would reach the next test. The data module is
        // released before the base class takes down the folder its tables lie in.
        LibraryLoader::ClearFailures();
        dm.reset();
        DataFolderFixture::TearDown();
    }

    // Overwrites the current record, so the caller has to move to it first. The fixed time stamp
    // is written in the same edit; a record that still carries it afterwards was not saved by the
    // conversion.
    void setAddress(Table& t, const TAdrsPosFields& f)
    {
        t.edit();
        // The names and values are paired by index, so both lists must keep the same order. The
        // values are stored as raw Shift-JIS text.
        const char* names[] = {"Tdfkn", "Adrs1", "Adrs2", "Adrs3", "Pos", "JisCode", "AdrsKana"};
        const AnsiString values[] = {f.Tdfkn, f.Adrs1, f.Adrs2, f.Adrs3, f.Pos, f.JisCode, f.AdrsKana};
        for (int i = 0; i < 7; ++i)
            t.fieldByName(QLatin1String(names[i])).setAnsi(values[i]);
        t.fieldByName(QStringLiteral("UpdDateTime")).setDateTime(stamp);
        t.post();
    }

    std::unique_ptr<TDMQuenrid215> dm;
    const QDateTime stamp{QDate(2020, 1, 1), QTime(0, 0)};
};

TEST_F(CnvAdPosTest, ConvertsTheBookAndCountsOnlyChangedRecords)
{
    Table& book = *dm->AdrsTable();
    book.first(); // 山田: a former municipality
    setAddress(book, fields("埼玉県", "浦和市", "駒場１－２－３", "コーポＡ１０１号室", "3300000", "11201",
                            "ｻｲﾀﾏｹﾝｳﾗﾜｼｺﾏﾊﾞ1-2-3ｺｰﾎﾟA101ｺﾞｳｼﾂ"));
    book.next(); // 佐藤: nothing of an address
    setAddress(book, fields("", "", "", "", "1234567"));
    book.append(); // a large office: its code stays, the rest is already today's
    book.post();
    // setAddress edits the current record, so the new one is posted empty first and then moved to
    // as the last.
    book.last();
    setAddress(
        book, fields("東京都", "千代田区", "霞が関１－３－１", "", "1008901", "13101", "ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸｶｽﾐｶﾞｾｷ"));
    // No merger touched it, and its reading is the one the card gives it.
    const TAdrsPosFields sapporo =
        fields("北海道", "札幌市中央区", "北十五条西一丁目23番地", "", "0600015", "01101", SapporoReading);
    book.append();
    book.post();
    book.last();
    setAddress(book, sapporo);

    MessageRecorder messages;
    // The first answer accepts the question before the run, the second closes the closing message.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    TConvertAdrsPos dialog(nullptr, [] { return true; });
    EXPECT_EQ(RunModal(dialog, [&](QDialog&) { dialog.btnConvertClick(); }), QDialog::Accepted);
    // The four records are the two that the book starts with and the two appended here. Only the
    // first differs after its conversion, so 4 are processed and 1 is counted as converted.
    EXPECT_EQ(messages.last().text,
              QStringLiteral("住所・郵便番号変換が完了しました  \r\n\r\n  処理件数 = 4 件  "
                             "\r\n  変換件数 = 1 件  "));
    EXPECT_EQ(dialog.findChild<QProgressBar*>(QStringLiteral("pgbarConvert"))->value(), 4);
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.cap/Adrs/アドレス/Adrs.DB")));
    // Only the opening from SetUp is left, so the dialog has closed what it opened.
    EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 1);

    // The dialog wrote through its own access to the table, so the book is read again before it is
    // checked.
    book.refresh();
    book.first();
    EXPECT_EQ(book.fieldByName(QStringLiteral("Adrs1")).asString(), QStringLiteral("さいたま市浦和区"));
    EXPECT_EQ(book.fieldByName(QStringLiteral("Pos")).asString(), QStringLiteral("3300051"));
    EXPECT_EQ(book.fieldByName(QStringLiteral("JisCode")).asString(), QStringLiteral("11107"));
    EXPECT_EQ(book.fieldByName(QStringLiteral("Adrs3")).asString(), QStringLiteral("コーポＡ１０１号室"));
    // Only the municipality's part of the reading changes, from ｳﾗﾜｼ to ｻｲﾀﾏｼｳﾗﾜｸ.
    EXPECT_EQ(book.fieldByName(QStringLiteral("AdrsKana")).asString(),
              QStringLiteral("ｻｲﾀﾏｹﾝｻｲﾀﾏｼｳﾗﾜｸｺﾏﾊﾞ1-2-3ｺｰﾎﾟA101ｺﾞｳｼﾂ"));
    EXPECT_NE(book.fieldByName(QStringLiteral("UpdDateTime")).asDateTime(), stamp);
    // Starts behind the converted record: the other three must not have been written at all, not
    // even with equal values.
    for (book.next(); !book.eof(); book.next())
        EXPECT_EQ(book.fieldByName(QStringLiteral("UpdDateTime")).asDateTime(), stamp);
    book.last();
    const char* names[] = {"Tdfkn", "Adrs1", "Adrs2", "Adrs3", "Pos", "JisCode", "AdrsKana"};
    const AnsiString values[] = {sapporo.Tdfkn, sapporo.Adrs1,   sapporo.Adrs2,   sapporo.Adrs3,
                                 sapporo.Pos,   sapporo.JisCode, sapporo.AdrsKana};
    // Compared as raw bytes, so a switch between half-width and full-width characters would show.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(book.fieldByName(QLatin1String(names[i])).asAnsi(), values[i]) << names[i];
    book.prior();
    EXPECT_EQ(book.fieldByName(QStringLiteral("Pos")).asString(), QStringLiteral("1008901"));
}

TEST_F(CnvAdPosTest, AProgramFolderTheLibrariesCannotBeHandedStopsBeforeTheSafetyCopy)
{
    // The name takes 252 bytes, and AddConv/ behind it makes 260, over the limit of 255. The
    // characters are plain ASCII, so only the length can be the reason for the refusal.
    ProgramFolder = QStringLiteral("/") + QString(250, u'x') + QStringLiteral("/");
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    TConvertAdrsPos dialog(nullptr, [] { return true; });
    dialog.btnConvertClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // One message is the question answered with yes, the other the refusal.
    ASSERT_EQ(messages.count(), 2);
    // The mask leaves only the icon bits of the message box flags, so the buttons do not matter to
    // the check.
    EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("Shift-JISで255バイトまで")));
    EXPECT_FALSE(QFileInfo::exists(DataFolder + QStringLiteral("backup.cap")));
}

TEST_F(CnvAdPosTest, AMissingLibraryOrSafetyCopyStopsWithNothingChanged)
{
    Table& book = *dm->AdrsTable();
    book.first();
    setAddress(book, fields("埼玉県", "浦和市", "駒場１", "", ""));
    // Each round sets one fault. The last entry names no library, and its round makes the safety
    // copy fail instead.
    for (const char* library : {"Dladcvor.dll", "Dlzpcvor.dll", "Dlzplst.dll", ""}) {
        // Drops the failure of the round before, so that the message can only come from the fault
        // set now.
        LibraryLoader::ClearFailures();
        if (*library)
            LibraryLoader::SetFailingLoad(QLatin1String(library));
        else
            SetCopyFaultHook([](TCopyStep, const QString&) { return true; });
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        TConvertAdrsPos dialog(nullptr, [] { return true; });
        dialog.btnConvertClick();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << library;
        EXPECT_EQ(messages.count(), 2) << library;
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop)) << library;
        if (*library)
            EXPECT_TRUE(messages.last().text.startsWith(QLatin1String(library))) << library;
        book.refresh();
        book.first();
        // This address would become さいたま市浦和区 in a run that went through, so the old name shows
        // that no record was converted.
        EXPECT_EQ(book.fieldByName(QStringLiteral("Adrs1")).asString(), QStringLiteral("浦和市")) << library;
    }
}

} // namespace
