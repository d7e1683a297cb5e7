// Converting import item texts into record values, for new records and for updates.
#include "dataexchange/ImportConvert.h"
#include "support/AnsiText.h"

#include <gtest/gtest.h>

namespace {

// Fixed so that no result depends on the clock. The date also decides whether the 0720 prefix is
// changed, so moving it back as far as 1999 would alter the phone results.
const QDate Today(2024, 5, 1);
// The 456 milliseconds are deliberate: an appended record's AddDateTime is expected cut to whole
// seconds, while an update's UpdDateTime is expected to equal this value with its milliseconds.
const QDateTime Now(Today, QTime(10, 20, 30, 456));

// Each call builds a fresh set, so a test can change its copy freely. The callbacks complete,
// postalFit and validPhone stay unset here; a test that needs one assigns it itself, and the
// others show how the converter behaves without it.
TImportLookups Lookups()
{
    TImportLookups l;
    // A record stores the index into this list, so the order matters: 仕事 is 2. Index 0 is the
    // empty name, which is also what a new record gets when nothing matches.
    l.groupNames = {"", "友人", "仕事"};
    l.senders = {{A("本社"), 7}};
    l.isMajorCode = [](int code) { return code == 3; };
    // Only the pair 3 and 305 is accepted. The append test writes 5 in item 81 below major code 3
    // and expects CodeSub to be 5, so the short form must pass with this lookup.
    l.isMinorCode = [](int major, int code) { return major == 3 && code == 305; };
    l.today = Today;
    l.now = Now;
    return l;
}

// Keeps an input line's texts and its mapping in step. BuildAppendRecord is given the texts alone,
// while ApplyUpdateFields also needs the mapping to tell an item set to an empty text from one
// that was not set at all.
struct Line
{
    TImportTexts texts;
    TImportMapping mapping;
    // Setting an empty text still marks the item, which is how the update tests ask for a field to
    // be cleared. Returning the line itself allows the calls to be chained.
    Line& set(int item, const AnsiString& text)
    {
        // Items are numbered from 1 and the array from 0, so item 1 lies at index 0. An item
        // number of 0 would wrap to a huge index.
        texts[std::size_t(item - 1)] = text;
        mapping.AddConstant(item, "x"); // marks the item as set
        return *this;
    }
};

} // namespace

// The rules insert a digit and are chosen by prefix and length. 010 1234567 becomes 090 1 1234567,
// and 050 1234567 becomes 070 5 1234567. 06 followed by six or seven digits gains a 6, while
// 0612345678 already has ten digits and stays. 02012345678 has eleven digits and stays too.
TEST(ImportConvertTest, PhoneRenumberingAndPrefix)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The rules alone, on numbers that may be no valid ones.
    for (const Case& c : {Case{"0101234567", "09011234567"}, Case{"02012345678", "02012345678"},
                          Case{"0201234567", "09021234567"}, Case{"0501234567", "07051234567"},
                          Case{"061234567", "0661234567"}, Case{"06123456", "066123456"},
                          Case{"0612345678", "0612345678"}, Case{"0720", "0720"}})
        EXPECT_EQ(RenumberPhone(c.in), c.out) << c.in;
    // The fourth digit changes from 0 to 8, 0720 12345 to 0728 12345, but only when the date
    // passed in is late enough: the same number with the last day of 1999 comes back unchanged.
    EXPECT_EQ(Convert0720Prefix("072012345", Today), "072812345");
    EXPECT_EQ(Convert0720Prefix("072012345", QDate(1999, 12, 31)), "072012345");
    // A cell's number after the rules.
    for (const Case& c : {Case{"0101234567", "09011234567"}, Case{"0501234567", "07051234567"},
                          Case{"061234567", "0661234567"}, Case{"0612345678", "0612345678"},
                          Case{"(03) 1234-5678", "0312345678"}, Case{"", ""},
                          // International form: the domestic number, then the same rules.
                          Case{"+81-3-1234-5678", "0312345678"}, Case{" +81 90 1234 5678", "09012345678"},
                          Case{"+81(0)3-1234-5678", "0312345678"}, Case{"+81-10-123-4567", "09011234567"}})
        EXPECT_EQ(ImportPhone(c.in, 3, Lookups()), c.out) << c.in;
    // Only the country code is turned into the leading 0 at this stage: +81 90 1234 5678 gives 0
    // and 9012345678, eleven digits.
    EXPECT_EQ(ImportPhoneDigits("+81-90-1234-5678"), "09012345678");
    // A foreign number is no Japanese number, with or without a 0 put in front.
    for (const char* foreign : {"+1-212-555-0100", "81312345678"})
        EXPECT_THROW(ImportPhone(foreign, 3, Lookups()), EImportValueError) << foreign;
}

TEST(ImportConvertTest, CoordinatesSymbolsAndLines)
{
    // The largest signed 32-bit value is the upper limit. One more gives 0 instead of wrapping
    // round or stopping at the limit, and so does the eleven-digit text below.
    EXPECT_EQ(ImportCoordinate("2147483647"), 2147483647);
    EXPECT_EQ(ImportCoordinate("2147483648"), 0);
    EXPECT_EQ(ImportCoordinate(" -5 "), -5);
    EXPECT_EQ(ImportCoordinate("12345678901"), 0);
    EXPECT_EQ(ImportCoordinate(""), 0);
    // Text that is no number throws, unlike a number out of range or an empty text, which both
    // give 0. A caller must be ready for both outcomes.
    EXPECT_THROW(ImportCoordinate("12a"), EConvertError);

    // The text is read as hexadecimal, so FF in the last two places is 255. Empty or unreadable
    // text falls back to the fixed value 8380223 without an exception.
    EXPECT_EQ(ImportSymbolColor("0000FF"), 255);
    EXPECT_EQ(ImportSymbolColor(""), 8380223);
    EXPECT_EQ(ImportSymbolColor("GG"), 8380223);
    // Eight hex digits fill all 32 bits, which a signed integer holds as -1.
    EXPECT_EQ(ImportSymbolColor("FFFFFFFF"), -1);
    // Blanks around the mark are dropped before it is compared. A mark that is not accepted, such
    // as ☆, gives an empty text and no error.
    EXPECT_EQ(ImportSymbolMark(A(" ★ ")), A("★"));
    EXPECT_EQ(ImportSymbolMark(A("☆")), "");

    // A memo comes back as the export wrote it: leading blanks, empty lines and a final line break kept.
    EXPECT_EQ(ImportLines("a\t\tb"), QByteArrayList({"a", "", "b"}));
    // A tab separates lines, so a tab at the end yields one more, empty, line. Dropping it would
    // lose the memo's final line break.
    EXPECT_EQ(ImportLines("  a\t"), QByteArrayList({"  a", ""}));
    EXPECT_EQ(ImportLines("\ta "), QByteArrayList({"", "a "}));
    // An empty text gives no list at all, which differs from a list holding one empty line.
    EXPECT_EQ(ImportLines(""), std::nullopt);
    // The note stays one text: each tab becomes a carriage return and line feed, and the blanks at
    // the start are kept.
    EXPECT_EQ(ImportProtectNote(" a\tb\t"), " a\r\nb\r\n");
}

TEST(ImportConvertTest, AddressSplitsAtCharacterBoundaries)
{
    const AnsiString rest40 = A("千代田区丸の内一丁目二番三号ビル") + "12345678"; // 32 + 8 bytes
    // The prefecture is taken off first and has a field of its own. The remaining 40 bytes exceed
    // the 32 of the first address field, so the last 8 move to the front of the second, ahead of
    // the text already meant for it, and overflow1 reports the move.
    TImportAddress a = SplitImportAddress(A("東京都") + rest40, A("別館"), "");
    EXPECT_EQ(a.tdfkn, A("東京都"));
    EXPECT_EQ(a.adrs1, A("千代田区丸の内一丁目二番三号ビル"));
    EXPECT_EQ(a.adrs2, "12345678" + A("別館"));
    EXPECT_TRUE(a.overflow1);

    // An address that is only a prefecture leaves nothing for the first address field.
    a = SplitImportAddress(A("北海道"), "", "");
    EXPECT_EQ(a.tdfkn, A("北海道"));
    EXPECT_EQ(a.adrs1, "");

    // Byte 32 is a lead byte: 31 bytes, the character moves on.
    a = SplitImportAddress("x" + A("あいうえおかきくけこさしすせそた"), "", "");
    // The x and fifteen two-byte characters make 31 bytes. た would take bytes 32 and 33, and
    // cutting at 32 would leave half a character in each field.
    EXPECT_EQ(a.adrs1, "x" + A("あいうえおかきくけこさしすせそ"));
    EXPECT_EQ(a.adrs2, A("た"));

    // 漢 would take bytes 100 and 101 of the second field, so the field ends after 99 bytes and 漢
    // moves on whole with the tail.
    const AnsiString long2 = QByteArray(99, 'b') + A("漢") + "tail";
    a = SplitImportAddress("", long2, QByteArray(120, 'c'));
    EXPECT_EQ(a.adrs2, QByteArray(99, 'b'));
    EXPECT_TRUE(a.overflow2);
    // The 6 bytes of 漢 and tail go ahead of the 120 given for the third field. That makes 126, of
    // which 116 are kept, so the cut falls on the third field's own text.
    EXPECT_EQ(a.adrs3.size(), 116);
    EXPECT_TRUE(a.adrs3.startsWith(A("漢") + "tail"));
    EXPECT_EQ(a.tdfkn, "");
}

TEST(ImportConvertTest, JointOwnerAndTimestamps)
{
    // Joints are counted from 1, and the third and fourth have no name. The result is 0 for the
    // main person, 1 to 5 for a joint and -1 when the text points at nobody.
    const std::array<QString, 5> joints{"花子", "次郎", "", "", "五郎"};
    EXPECT_EQ(ImportJointOwner("", "太郎", joints), 0);
    EXPECT_EQ(ImportJointOwner("太郎", "太郎", joints), 0);
    EXPECT_EQ(ImportJointOwner("本人", "太郎", joints), 0);
    EXPECT_EQ(ImportJointOwner("花子", "太郎", joints), 1);
    // Besides a name, a joint can be given by its label with a full-width digit or by the bare
    // number, as in the next line.
    EXPECT_EQ(ImportJointOwner("連名２", "太郎", joints), 2);
    EXPECT_EQ(ImportJointOwner("5", "太郎", joints), 5);
    EXPECT_EQ(ImportJointOwner("誰か", "太郎", joints), -1);
    EXPECT_EQ(ImportJointOwner("連名３", "太郎", joints), -1); // joint 3 has no name

    // With the last argument false, a time that cannot be read counts as midnight and the date is
    // still used.
    EXPECT_EQ(ImportTimestamp("2023/04/05", "123", false), QDateTime(QDate(2023, 4, 5), QTime(0, 0)));
    EXPECT_EQ(ImportTimestamp("20230405", "12:34:56", false),
              QDateTime(QDate(2023, 4, 5), QTime(12, 34, 56)));
    // Month 13 gives no timestamp, and neither does a date of seven digits. The caller then
    // chooses what to store instead.
    EXPECT_EQ(ImportTimestamp("20231305", "", false), std::nullopt);
    EXPECT_EQ(ImportTimestamp("2023045", "", false), std::nullopt);
    // With the last argument true, an incomplete time voids the whole timestamp, even though the
    // date is valid.
    EXPECT_EQ(ImportTimestamp("20230405", "1234", true), std::nullopt);
}

// One line with many items checks how each raw text reaches its field: blanks trimmed, hyphens
// removed, words turned into numbers, and some fields stored in a coded form that the test has to
// turn back before comparing.
TEST(ImportConvertTest, AppendRecordFromItemTexts)
{
    Line line;
    line.set(1, A("仕事")).set(2, " AB-1 ").set(4, A("代表")).set(9, "100-0001");
    line.set(10, A("東京都千代田区")).set(24, A(" 山田太郎 ")).set(32, A("花子")).set(37, A("様"));
    line.set(46, A("連名２")).set(47, "0").set(53, "2").set(54, A("本社")).set(77, "0000FF");
    line.set(78, "20231305").set(80, "3").set(81, "5").set(18, "1234-5678-9012");
    const TAdrsDataRec rec = BuildAppendRecord(line.texts, {}, Lookups());
    EXPECT_EQ(rec.Group, 2);
    EXPECT_EQ(rec.CustomCode.text(), "AB-1");
    // The word 代表 from item 4 is stored as the number 3.
    EXPECT_EQ(rec.TelDiv, 3);
    EXPECT_EQ(rec.Pos.text(), "1000001");
    EXPECT_EQ(rec.Tdfkn.text(), A("東京都"));
    EXPECT_EQ(rec.Adrs1.text(), A("千代田区"));
    // Names are kept as hexadecimal text of their wide characters, so the field cannot be compared
    // with the name directly.
    EXPECT_EQ(HexTextToWide(rec.NameKanji.text()), "山田太郎");
    // The label 連名２ counts here because item 32 names the second joint. The owner line below gives
    // the same label without that name and gets 0.
    EXPECT_EQ(rec.JointOwner, 2);
    EXPECT_TRUE(rec.JointPrint2);
    EXPECT_FALSE(rec.JointPrint);
    EXPECT_EQ(rec.JointHonor2.text(), A("様"));
    EXPECT_EQ(rec.PrintTarget, 2);
    EXPECT_EQ(rec.Sender, 7);
    EXPECT_EQ(rec.SymbolColor, 255);
    EXPECT_EQ(rec.CodeMain, 3);
    EXPECT_EQ(rec.CodeSub, 5);
    // The number is stored encrypted, so the test decrypts it first. The hyphens of item 18 are
    // gone by then.
    EXPECT_EQ(DecryptFieldText(rec.MyNumber.text(), FieldCipherKey), "123456789012");
    // Item 78 holds month 13 and gives no date, so the record takes the current time, cut from
    // 10:20:30.456 to 10:20:30.
    EXPECT_EQ(FromTDateTime(rec.AddDateTime), TruncateToSeconds(Now));
    EXPECT_TRUE(rec.PrivCorp); // empty item 17: a person

    Line owner;
    owner.set(46, A("連名２"));
    const TAdrsDataRec noJoint = BuildAppendRecord(owner.texts, {}, Lookups());
    // ImportJointOwner answers -1 for a label without a joint, but a new record stores 0, the main
    // person.
    EXPECT_EQ(noJoint.JointOwner, 0);
    EXPECT_TRUE(noJoint.JointPrint);

    Line bad;
    // A text that is no number is not replaced by a default here: the exception leaves
    // BuildAppendRecord and no record results.
    bad.set(15, "north");
    EXPECT_THROW(BuildAppendRecord(bad.texts, {}, Lookups()), EConvertError);
}

TEST(ImportConvertTest, CompanyRuleAndCompletion)
{
    struct Case
    {
        bool allCompany, privCorpFirst;
        const char* name;
        const char* privCorp;
        bool person;
    };
    // PrivCorp is true for a person. With a company name in item 19, a personal name still makes
    // the record a person's. allCompany overrides that name, and privCorpFirst lets the word 個人 in
    // item 17 decide even when no personal name is given.
    for (const Case& c : {Case{false, false, "", "", false}, Case{false, false, "太郎", "", true},
                          Case{true, false, "太郎", "", false}, Case{false, true, "", "個人", true},
                          Case{true, true, "", "", false}}) {
        Line line;
        line.set(19, A("株式会社")).set(24, A(c.name)).set(17, A(c.privCorp));
        const TImportOptions options{true, true, c.allCompany, c.privCorpFirst};
        EXPECT_EQ(BuildAppendRecord(line.texts, options, Lookups()).PrivCorp, c.person)
            << c.name << c.privCorp;
    }

    TImportLookups lookups = Lookups();
    int calls = 0;
    // The callback captures calls and is reached through lookups, so both must live until the last
    // conversion. It also checks that it receives the address whole, prefecture included, although
    // the record stores it split.
    lookups.complete = [&](const AnsiString& address) -> std::optional<TImportCompletion> {
        ++calls;
        EXPECT_EQ(address, A("大阪府大阪市北区"));
        // The hyphen and trailing blanks are there on purpose: the record must hold 5300001, 27127
        // and 123456 without them.
        return TImportCompletion{"530-0001", "27127 ", "123456 ", 1000, 2000};
    };
    Line line;
    // Item 15 already gives a 5, yet the coordinates expected afterwards are 1000 and 2000, so
    // those from the completion win.
    line.set(10, A("大阪府大阪市北区")).set(15, "5");
    TAdrsDataRec rec = BuildAppendRecord(line.texts, {}, lookups);
    EXPECT_EQ(rec.Pos.text(), "5300001");
    EXPECT_EQ(rec.JisCode.text(), "27127");
    EXPECT_EQ(rec.KajoCode.text(), "123456");
    EXPECT_EQ(rec.Latitude, 1000);
    EXPECT_EQ(rec.Longitude, 2000);
    // The first option switches completion off. The postal code stays empty, and the count still
    // being 1 shows that the callback was not asked again.
    rec = BuildAppendRecord(line.texts, {true}, lookups);
    EXPECT_EQ(rec.Pos.text(), "");
    EXPECT_EQ(calls, 1);
}

TEST(ImportConvertTest, UpdateWritesOnlySetItemsThatDiffer)
{
    TAdrsDataRec stored;
    stored.PrivCorp = true;
    stored.Joint2 = WideToHexText("次郎");
    stored.JointHonor2 = A("様");
    stored.JointPrint2 = true;
    stored.AddDateTime = 1.0;
    stored.Tel = "0312345678";

    Line same;
    // None of the three items may change the record. The phone equals the stored one once its
    // hyphens are gone, an empty item 17 leaves the stored person flag, and a date in item 78
    // without a time in item 79 leaves AddDateTime alone.
    same.set(3, "03-1234-5678").set(17, "").set(78, "20230101");
    TAdrsDataRec rec = stored;
    EXPECT_FALSE(ApplyUpdateFields(same.texts, same.mapping, Lookups(), rec));
    // Compares the whole record, so a stray change to any compared field, such as a new update
    // time, would fail here.
    EXPECT_EQ(rec, stored);

    Line clear;
    // Only the second joint's name is set, to empty. Its honorific and print flag must go with it,
    // since they have no meaning without the joint.
    clear.set(32, "");
    EXPECT_TRUE(ApplyUpdateFields(clear.texts, clear.mapping, Lookups(), rec));
    EXPECT_TRUE(rec.Joint2.isEmpty());
    EXPECT_TRUE(rec.JointHonor2.isEmpty());
    EXPECT_FALSE(rec.JointPrint2);
    // The update time is written because something changed, and it keeps its milliseconds.
    EXPECT_EQ(FromTDateTime(rec.UpdDateTime), Now);

    Line words;
    words.set(1, A("無い")).set(27, A("何か")).set(53, "0").set(78, "20230405").set(79, "010203");
    rec = stored;
    // Starts from 2 so that the 0 of item 53 is a real change and not just the default.
    rec.PrintTarget = 2;
    EXPECT_TRUE(ApplyUpdateFields(words.texts, words.mapping, Lookups(), rec));
    EXPECT_EQ(rec.PrintTarget, 0);
    // Date and time come from items 78 and 79 together, with 010203 read as 01:02:03. The group
    // name 無い matches nothing and leaves the stored 0.
    EXPECT_EQ(FromTDateTime(rec.AddDateTime), QDateTime(QDate(2023, 4, 5), QTime(1, 2, 3)));
    EXPECT_EQ(rec.Group, 0);
}

TEST(ImportConvertTest, APostalCodeWithoutItsLeadingZeroIsCompletedOrRefusedNeverErased)
{
    // The postal data: 0600001 serves 北一条西 of 札幌市中央区; 0400011 is 函館市本町's.
    const AnsiString sapporo = A("北海道札幌市中央区北一条西２丁目");
    TImportLookups lookups = Lookups();
    // Stands in for the postal data with two codes. An empty address fits either of them.
    // Otherwise code and address must agree: 0600001 needs the Sapporo address, and 0400011 fits
    // any address but that one.
    lookups.postalFit = [&](const AnsiString& code, const AnsiString& address) {
        if (code != "0600001" && code != "0400011")
            return TPostalFit::UnknownCode;
        if (address.isEmpty() || (code == "0600001") == (address == sapporo))
            return TPostalFit::Fits;
        return TPostalFit::OtherAddress;
    };
    // The converter knows the town but not which of its codes: it answers no postal code.
    lookups.complete = [&](const AnsiString& address) -> std::optional<TImportCompletion> {
        // The postal code is left empty, so for this address the missing 0 can only be restored
        // through postalFit, and an empty postal item stays empty.
        if (address == sapporo)
            return TImportCompletion{"", "01101", "0010002", 1, 2};
        return TImportCompletion{"040-0011", "01202", "0020000", 3, 4};
    };
    struct Case
    {
        const char* postal;
        const char* address;
        bool completion;
        const char* stored;  // nullptr: refused with the fit below
        const char* updated; // what an update writes (it completes nothing)
        // Read only for rows whose stored text is null; the other rows leave it at its default.
        TPostalFit refusal;
    };
    const char* sapporoText = "北海道札幌市中央区北一条西２丁目";
    // A six-digit code gets a 0 in front and is kept only if postalFit accepts the result. For
    // 600001.0, dropping just the point would give 6000010, seven digits and a wrong code. 1000001
    // is unknown to postalFit here, yet it is stored because it was written with all seven digits.
    const Case cases[] = {
        {"600001", sapporoText, true, "0600001", "0600001", {}},
        {"600001", sapporoText, false, "0600001", "0600001", {}},
        {"600001", "", true, "0600001", "0600001", {}},
        {"400011", "北海道函館市本町", true, "0400011", "0400011", {}},
        {"〒０６０－０００１", sapporoText, true, "0600001", "0600001", {}},
        {"６００００１", sapporoText, true, "0600001", "0600001", {}},
        {"0600001", sapporoText, true, "0600001", "0600001", {}},
        {"", sapporoText, true, "", "", {}},
        {"", "北海道函館市本町", true, "0400011", "", {}},
        {"060", "北海道函館市本町", true, "0400011", nullptr, {}},
        {"600001", "北海道函館市本町", true, nullptr, nullptr, TPostalFit::OtherAddress},
        {"123456", "", true, nullptr, nullptr, TPostalFit::UnknownCode},
        // A spreadsheet's number cell written with its decimals: the digits before the point.
        {"600001.0", sapporoText, true, "0600001", "0600001", {}},
        {"６００００１．０", sapporoText, false, "0600001", "0600001", {}},
        {"600001.0", "北海道函館市本町", true, nullptr, nullptr, TPostalFit::OtherAddress},
        {"1000001.00", "", true, "1000001", "1000001", {}},
    };
    for (const Case& c : cases) {
        Line line;
        line.set(9, A(c.postal)).set(10, A(c.address));
        // The first option switches completion off, hence the negation.
        const TImportOptions options{!c.completion};
        const std::string what = std::string(c.postal) + " " + c.address;
        if (c.stored) {
            EXPECT_EQ(BuildAppendRecord(line.texts, options, lookups).Pos.text(), c.stored) << what;
            TAdrsDataRec rec;
            if (c.updated) {
                ApplyUpdateFields(line.texts, line.mapping, lookups, rec);
                EXPECT_EQ(rec.Pos.text(), c.updated) << what;
            } else { // an update completes nothing: a short code is refused
                EXPECT_THROW(ApplyUpdateFields(line.texts, line.mapping, lookups, rec), EImportValueError)
                    << what;
            }
            continue;
        }
        // An append and an update must refuse the same code for the same reason.
        for (bool update : {false, true}) {
            try {
                TAdrsDataRec rec;
                if (update)
                    ApplyUpdateFields(line.texts, line.mapping, lookups, rec);
                else
                    BuildAppendRecord(line.texts, options, lookups);
                // Reached only if nothing was thrown. An exception of another type would not be
                // caught below and would fail the test as well.
                ADD_FAILURE() << what << " was stored";
            } catch (const EImportPostalError& e) {
                EXPECT_EQ(e.Fit, c.refusal) << what;
            }
        }
    }
    // Without the postal data nothing vouches for a 6-digit code.
    Line line;
    line.set(9, "600001");
    EXPECT_THROW(BuildAppendRecord(line.texts, {}, Lookups()), EImportPostalError);
}

namespace {

// What one spreadsheet cell of an item gives: stored text (append, and an update over a stored value),
// a refusal, or a cut.
struct Cell
{
    int item;
    const char* text;
    const char* appended; // nullptr: refused
    const char* updated;  // what an update over Stored leaves; nullptr: refused
    std::optional<TImportRefusal> refusal = std::nullopt;
    bool cut = false;
};

// Differs from every number in the table below, so a kept value can be told from one that was
// written.
constexpr const char* StoredPhone = "0399999999";

// Any item other than 3, 5 and 7 reads Portable2, so callers must pass only phone items.
AnsiString PhoneField(const TAdrsDataRec& rec, int item)
{
    switch (item) {
    case 3:
        return rec.Tel.text();
    case 5:
        return rec.Fax.text();
    case 7:
        return rec.Portable1.text();
    default:
        return rec.Portable2.text();
    }
}

} // namespace

TEST(ImportConvertTest, SpreadsheetTelephoneCellsArriveWholeOrAreRefused)
{
    struct PhoneCell
    {
        const char* text;
        const char* appended; // nullptr: refused
        const char* updated;
        // Must be set in every row whose appended text is null, since the check reads it without
        // testing it first.
        std::optional<TImportRefusal> refusal;
        bool cut;
    };
    // Full-width digits and the various dashes are reduced to plain digits first. A missing 0 is
    // then restored only where the length comes out right: 312345678 becomes ten digits and
    // 9012345678 eleven, while 12345678 would reach only nine and is refused. For なし an append
    // stores nothing and an update keeps the old number.
    const PhoneCell cells[] = {
        {"０３－１２３４－５６７８", "0312345678", "0312345678", {}, false},
        {"03ー1234ー5678", "0312345678", "0312345678", {}, false},
        {"（０３）１２３４‐５６７８", "0312345678", "0312345678", {}, false},
        {"03−1234−5678", "0312345678", "0312345678", {}, false},
        {"＋８１　９０－１２３４－５６７８", "09012345678", "09012345678", {}, false},
        // A spreadsheet dropped the leading 0.
        {"312345678", "0312345678", "0312345678", {}, false},
        {"9012345678", "09012345678", "09012345678", {}, false},
        {"５０１２３４５６７８", "05012345678", "05012345678", {}, false},
        {"12345678", nullptr, nullptr, TImportRefusal::PhoneNoZero, false},
        {"90123456789", nullptr, nullptr, TImportRefusal::PhoneNoZero, false},
        // The exponent form lost the digits.
        {"3.12346E+08", nullptr, nullptr, TImportRefusal::PhoneExponent, false},
        {"９．０１２３５Ｅ＋０９", nullptr, nullptr, TImportRefusal::PhoneExponent, false},
        {"3E+08", nullptr, nullptr, TImportRefusal::PhoneExponent, false},
        // A number too short or too long for a Japanese number, written with its 0 or inside more text, is
        // refused, never stored or written over the stored one.
        {"03-1234-567", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        {"０３－１２３４－５６７", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        {"090-1234-567", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        {"03-1234-56789", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        {"03-1234-567 内線5", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        {"TEL:03-1234-567", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        {"03 1234 567 03 1234 567", nullptr, nullptr, TImportRefusal::PhoneInvalid, false},
        // An extension written first: the number after it is not the cell's first number.
        {"内線12 03-1234-5678", nullptr, nullptr, TImportRefusal::PhoneNotFirst, false},
        // An empty cell clears; a cell without digits says nothing of the number.
        {"", "", "", {}, false},
        {"なし", "", StoredPhone, {}, false},
        {"－", "", StoredPhone, {}, false},
    };
    // The four phone items follow the same rules, so every row runs through each of them.
    for (const int item : {3, 5, 7, 8}) {
        for (const PhoneCell& c : cells) {
            const std::string what = std::to_string(item) + " " + c.text;
            Line line;
            line.set(item, A(c.text));
            TAdrsDataRec stored;
            stored.Tel = StoredPhone;
            stored.Fax = StoredPhone;
            stored.Portable1 = StoredPhone;
            stored.Portable2 = StoredPhone;
            if (!c.appended) {
                for (bool update : {false, true}) {
                    try {
                        // A fresh copy for each pass, so that one pass cannot influence the next.
                        TAdrsDataRec rec = stored;
                        if (update)
                            ApplyUpdateFields(line.texts, line.mapping, Lookups(), rec);
                        else
                            BuildAppendRecord(line.texts, {}, Lookups());
                        ADD_FAILURE() << what << " was stored";
                    } catch (const EImportValueError& e) {
                        EXPECT_EQ(e.Refusal, *c.refusal) << what;
                        // The exception carries the item number, which lets a caller name the cell
                        // that was refused.
                        EXPECT_EQ(e.Item, item) << what;
                    }
                }
                continue;
            }
            TImportNotes notes;
            EXPECT_EQ(PhoneField(BuildAppendRecord(line.texts, {}, Lookups(), {}, &notes), item), c.appended)
                << what;
            EXPECT_EQ(notes.cutItems, c.cut ? QList<int>{item} : QList<int>{}) << what;
            TAdrsDataRec rec = stored;
            TImportNotes updateNotes;
            ApplyUpdateFields(line.texts, line.mapping, Lookups(), rec, {}, &updateNotes);
            EXPECT_EQ(PhoneField(rec, item), c.updated) << what;
            EXPECT_EQ(updateNotes.cutItems, notes.cutItems) << what;
        }
    }
    // The numbering plan's own answer decides where there is one.
    TImportLookups strict = Lookups();
    // Accepts a single number. 412345678 with its 0 restored has a plausible ten digits, but the
    // answer false still refuses it. The optional result leaves room for giving no answer.
    strict.validPhone = [](const AnsiString& d) { return std::optional<bool>(d == "0312345678"); };
    EXPECT_EQ(ImportPhone("312345678", 3, strict), "0312345678");
    EXPECT_THROW(ImportPhone("412345678", 3, strict), EImportValueError);
    // The exponent is recognised with a small e and with blanks around the text.
    EXPECT_TRUE(IsExponentNumber(" 3.12346e+08 "));
    EXPECT_FALSE(IsExponentNumber("03-1234-5678"));
}

TEST(ImportConvertTest, ATelephoneCellWithMoreAfterTheNumberKeepsTheNumberAndSaysTheRest)
{
    struct Cell
    {
        const char* text;
        const char* number;
        const char* rest; // what the note holds
    };
    // The rest starts at the first character after the number that is no blank, and it is kept as
    // written, separators and full-width characters included. A label such as TEL: before the
    // number is not reported.
    const Cell cells[] = {
        {"03-1234-5678 内線12", "0312345678", "内線12"},
        {"03-1234-5679（内線3456）", "0312345679", "（内線3456）"},
        {"０３－１２３４－５６７９(内線３４５６)", "0312345679", "(内線３４５６)"},
        {"03-1234-5678 ext.12", "0312345678", "ext.12"},
        {"03-1234-5678 / 090-1111-2222", "0312345678", "/ 090-1111-2222"},
        {"03-1234-5678、03-1234-5679", "0312345678", "、03-1234-5679"},
        {"03-1234-5678・03-1234-5679", "0312345678", "・03-1234-5679"},
        {"03-1234-5678 03-1234-5679", "0312345678", "03-1234-5679"},
        // Whatever sign an input method puts between the two numbers.
        {"048-773-5566／090-2222-3333", "0487735566", "／090-2222-3333"},
        {"048-773-5566/090-2222-3333", "0487735566", "/090-2222-3333"},
        {"０４８－７７３－５５６６／０９０－２２２２－３３３３", "0487735566",
         "／０９０－２２２２－３３３３"},
        {"048-773-5566～090-2222-3333", "0487735566", "～090-2222-3333"},
        {"048-773-5566;090-2222-3333", "0487735566", ";090-2222-3333"},
        {"045-671-2121（代表）", "0456712121", "（代表）"},
        {"090-1234-5678（自宅）", "09012345678", "（自宅）"},
        {"ＴＥＬ：（０３）１２３４－５６７８　内線１２", "0312345678", "内線１２"},
        // One number alone leaves nothing to say.
        {"TEL: 0120-123-456", "0120123456", nullptr},
        {"+81 3-1234-5678", "0312345678", nullptr},
    };
    for (const int item : {3, 5, 7, 8}) {
        for (const Cell& c : cells) {
            const std::string what = std::to_string(item) + " " + c.text;
            Line line;
            line.set(item, A(c.text));
            // The note holds the item number and the rest as Unicode text, while the record fields
            // hold ANSI text.
            const QList<TImportNoteText> said =
                c.rest ? QList<TImportNoteText>{{item, QString::fromUtf8(c.rest)}} : QList<TImportNoteText>{};
            TImportNotes notes;
            EXPECT_EQ(PhoneField(BuildAppendRecord(line.texts, {}, Lookups(), {}, &notes), item), c.number)
                << what;
            EXPECT_EQ(notes.dropped, said) << what;
            EXPECT_TRUE(notes.cutItems.isEmpty()) << what;
            // An update writes the number the cell holds over a right or wrong stored one.
            for (const char* stored : {c.number, "0456712121"}) {
                TAdrsDataRec rec;
                rec.Tel = rec.Fax = rec.Portable1 = rec.Portable2 = AnsiString(stored);
                TImportNotes updateNotes;
                // The return value says whether anything changed, so it is false when the stored
                // number is already right. Turning one side into a std::string compares the
                // contents and not the two pointers, which matters for the row whose number equals
                // the second stored value.
                EXPECT_EQ(ApplyUpdateFields(line.texts, line.mapping, Lookups(), rec, {}, &updateNotes),
                          std::string(stored) != c.number)
                    << what;
                EXPECT_EQ(PhoneField(rec, item), c.number) << what;
                EXPECT_EQ(updateNotes.dropped, said) << what;
            }
        }
    }
    // A cell whose first number is no valid one is read as before: its second number does not stand in.
    Line bad;
    // 31234567 with a 0 in front has only nine digits, so the cell is refused even though a valid
    // number follows it.
    bad.set(3, A("31234567 / 03-1234-5678"));
    EXPECT_THROW(BuildAppendRecord(bad.texts, {}, Lookups()), EImportValueError);
    EXPECT_FALSE(FindImportPhone(QStringLiteral("090-1234-567 / 03-1234-5678")));
}

TEST(ImportConvertTest, SpreadsheetCellsThatDoNotFitAreCutAndSaid)
{
    // Converts the character once for each repetition, so a count of characters can be given
    // whatever their size in bytes.
    const auto fill = [](const char* utf8, int times) {
        AnsiString out;
        for (int i = 0; i < times; ++i)
            out += A(utf8);
        return out;
    };
    struct Case
    {
        int item;
        AnsiString text;
    };
    // Each text is longer than its field. Most limits count bytes: 57 times 株 is 114 bytes, and 56
    // of them, 112 bytes, still fit. The name in item 24 is limited by characters instead, 15 of
    // the 16 being kept.
    const Case cases[] = {
        {19, fill("株", 57)}, {20, fill("ｶ", 81)},     {21, fill("部", 51)},       {22, fill("役", 26)},
        {25, fill("ｱ", 26)},  {26, A("御中様殿様御")}, {28, QByteArray(129, 'u')}, {13, fill("ｼﾞ", 51)},
        {55, fill("鍵", 51)}, {24, fill("名", 16)},    {12, fill("番", 59)},       {36, A("御中様殿様御")},
    };
    for (const Case& c : cases) {
        Line line;
        line.set(c.item, c.text);
        if (c.item == 36)
            line.set(31, A("花子")); // a joint's honorific needs its joint
        TImportNotes notes;
        const TAdrsDataRec rec = BuildAppendRecord(line.texts, {}, Lookups(), {}, &notes);
        EXPECT_EQ(notes.cutItems, QList<int>{c.item}) << c.item;
        TImportNotes updateNotes;
        // Starts from an empty record, so the update really has to write the field and meets the
        // same limit as the append.
        TAdrsDataRec updated;
        ApplyUpdateFields(line.texts, line.mapping, Lookups(), updated, {}, &updateNotes);
        EXPECT_EQ(updateNotes.cutItems, QList<int>{c.item}) << c.item;
        if (c.item == 19)
            EXPECT_EQ(rec.CorpKanji.text(), fill("株", 56));
        // Checked on the updated record, through the hexadecimal form in which names are stored.
        if (c.item == 24)
            EXPECT_EQ(HexTextToWide(updated.NameKanji.text()), QString(15, QChar(u'名')));
    }
    // What fits, trailing blanks included, is no cut.
    Line fits;
    // The honorific's 4 bytes and six blanks make 10, which still fits, while the 12 bytes used
    // above were cut.
    fits.set(26, A("御中") + "      ").set(19, fill("株", 56));
    TImportNotes notes;
    BuildAppendRecord(fits.texts, {}, Lookups(), {}, &notes);
    EXPECT_TRUE(notes.Empty());
}

TEST(ImportConvertTest, GroupAndSenderNamesMatchInEitherWidthOrAreSaid)
{
    TImportLookups lookups = Lookups();
    // The last name is stored in half-width kana and is still found by グループ3, so both sides are
    // brought to one width before comparing. Upper and lower case stay distinct: abc does not
    // match ABC.
    lookups.groupNames = {"", "グループ１", "ABC", "ｸﾞﾙｰﾌﾟ3"};
    lookups.senders = {{A("ＡＢ商事"), 7}, {A("本社"), 9}};
    struct Case
    {
        const char* group;
        int index; // -1: none
        const char* sender;
        int recNo; // -1: none
    };
    for (const Case& c : {Case{"グループ１", 1, "ＡＢ商事", 7}, Case{"グループ1", 1, "AB商事", 7},
                          Case{"ｸﾞﾙｰﾌﾟ1", 1, "本社", 9}, Case{"ＡＢＣ", 2, "ab商事", -1},
                          Case{"グループ3", 3, "支社", -1}, Case{"abc", -1, "", 0}}) {
        Line line;
        line.set(1, A(c.group)).set(54, A(c.sender));
        TImportNotes notes;
        const TAdrsDataRec rec = BuildAppendRecord(line.texts, {}, lookups, {}, &notes);
        // A name without a match is -1 in the table but 0 in a new record, so only the note tells
        // it from an empty name.
        EXPECT_EQ(rec.Group, std::max(c.index, 0)) << c.group;
        EXPECT_EQ(rec.Sender, std::max(c.recNo, 0)) << c.sender;
        EXPECT_EQ(notes.groupUnmatched, c.index < 0) << c.group;
        EXPECT_EQ(notes.senderUnmatched, c.recNo < 0) << c.sender;
        // An update keeps what matches nothing.
        TAdrsDataRec stored;
        // Values other than 0, so that keeping them can be told from clearing them.
        stored.Group = 2;
        stored.Sender = 9;
        TImportNotes updateNotes;
        ApplyUpdateFields(line.texts, line.mapping, lookups, stored, {}, &updateNotes);
        EXPECT_EQ(stored.Group, c.index < 0 ? 2 : c.index) << c.group;
        // An empty sender text is not the same as an unknown one: it writes 0 over the stored 9
        // and leaves no note, while 支社 keeps the 9 and is reported.
        EXPECT_EQ(stored.Sender, c.recNo < 0 ? 9 : c.recNo) << c.sender;
        EXPECT_EQ(updateNotes.groupUnmatched, notes.groupUnmatched);
        EXPECT_EQ(updateNotes.senderUnmatched, notes.senderUnmatched);
    }
}

TEST(ImportConvertTest, PostalCodesOfOtherLengthsAreCompletedOrRefused)
{
    TImportLookups lookups = Lookups();
    // Knows a single address, so every other one leaves a short code with nothing to complete it.
    lookups.complete = [](const AnsiString& address) -> std::optional<TImportCompletion> {
        if (address == A("東京都千代田区千代田"))
            return TImportCompletion{"100-0001", "13101", "0000001", 1, 2};
        return std::nullopt;
    };
    struct Case
    {
        const char* postal;
        const char* address;
        const char* appended; // nullptr: refused
    };
    // Codes of three and five digits are replaced by the completed one when the address is known.
    // Without that they are refused, as is 1000-0011 with its eight digits.
    for (const Case& c :
         {Case{"100", "東京都千代田区千代田", "1000001"}, Case{"100-01", "東京都千代田区千代田", "1000001"},
          Case{"100", "", nullptr}, Case{"10001", "どこか", nullptr}, Case{"1000-0011", "", nullptr},
          Case{"〒100-0001", "", "1000001"}}) {
        Line line;
        line.set(9, A(c.postal)).set(10, A(c.address));
        const std::string what = std::string(c.postal) + " " + c.address;
        if (c.appended) {
            EXPECT_EQ(BuildAppendRecord(line.texts, {}, lookups).Pos.text(), c.appended) << what;
        } else {
            try {
                BuildAppendRecord(line.texts, {}, lookups);
                ADD_FAILURE() << what << " was stored";
            } catch (const EImportValueError& e) {
                // The reason is the length, not a mismatch with the address, since no postal data
                // is set in this test.
                EXPECT_EQ(e.Refusal, TImportRefusal::PostalLength) << what;
            }
        }
        // An update completes nothing: anything but 7 digits is refused.
        TAdrsDataRec rec;
        // Counts the digits the way the converter reads them, so 〒100-0001 has seven and is the
        // one row an update accepts.
        if (ImportDigits(A(c.postal)).size() == 7) {
            ApplyUpdateFields(line.texts, line.mapping, lookups, rec);
            EXPECT_EQ(rec.Pos.text(), "1000001");
        } else {
            EXPECT_THROW(ApplyUpdateFields(line.texts, line.mapping, lookups, rec), EImportValueError)
                << what;
        }
    }
    // A postal text without digits leaves the stored code.
    Line none;
    none.set(9, A("〒"));
    TAdrsDataRec rec;
    rec.Pos = "1000001";
    EXPECT_FALSE(ApplyUpdateFields(none.texts, none.mapping, lookups, rec));
}
