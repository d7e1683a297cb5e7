// Tests of the record card's logic: transfers, change test, input check, writer, histories, unsaved input.
#include "addressbook/DtInqiryLogic.h"

#include "support/CardFixtures.h"
#include "support/MessageRecorder.h"
#include "core/AppSub.h"
#include "core/TableDefs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the ANSI bytes of the text into a fixed-size record field, at most as many as the field
// holds. No terminator is written: a shorter text ends at the zero bytes already there, and a text
// that fills the field has none after it.
void SetText(char* field, size_t size, const QString& text)
{
    const AnsiString bytes = ToAnsi(text);
    std::memcpy(field, bytes.constData(), std::min(size, size_t(bytes.size())));
}

// Gives a record with all its bytes zero, so the fields a test does not set read as empty text or
// 0. SetText relies on this for the end of each text. Clearing by memset requires that the record
// stays a plain structure without members such as QString.
TDirDetailRec Detail()
{
    TDirDetailRec d;
    std::memset(&d, 0, sizeof d);
    return d;
}

// Writes four bytes at a byte offset, in the byte order of the machine. Copying bytes avoids any
// demand on the alignment or declared type of the member, but nothing checks the offset: pass
// offsetof of a field at least four bytes wide.
void SetInt(TDirDetailRec& d, size_t offset, qint32 value)
{
    std::memcpy(reinterpret_cast<char*>(&d) + offset, &value, sizeof value);
}

// A full record as the card would show it.
TCardValues FullValues()
{
    TCardValues v;
    v.Group = 3;
    v.CustomCode = QStringLiteral("K-001");
    v.Tel = QStringLiteral("03-1234-5678");
    v.MainNumber = true;
    v.Fax = QStringLiteral("03-1234-5679");
    v.Pos = QStringLiteral("100-0001");
    v.Tdfkn = QStringLiteral("東京都");
    v.Adrs1 = QStringLiteral("千代田区");
    v.Adrs2 = QStringLiteral("千代田１－１");
    v.Priv = false;
    v.MyNumber = QStringLiteral("1234567890123");
    v.CorpKanji = QStringLiteral("株式会社テスト");
    v.NameKanji = QStringLiteral("髙橋 一郎");
    v.NameKana = QStringLiteral("ﾀｶﾊｼ ｲﾁﾛｳ");
    v.Honor = QStringLiteral("様");
    v.CodeMain = 4;
    v.CodeSub = 2;
    v.Joint[0] = QStringLiteral("花子");
    v.JointHonor[0] = QStringLiteral("様");
    // The card's arrays count from 0 and the table's field names from 1: index 1 here is the
    // column JointMyNumber2, and ProtectMemo[9] below is ProtectMemo10.
    v.JointMyNumber[1] = QStringLiteral("123456789012");
    v.JointOwner = 1;
    v.JointPrint[0] = true;
    v.PrintException = true;
    v.Sender = 4;
    v.Keyword[7] = QStringLiteral("年賀");
    // The break at the end is deliberate. The change test below removes it, adds another and adds
    // text after it, with a different result expected from each.
    v.Note = QStringLiteral("一行目\n二行目\n");
    v.ProtectMemo[9] = QStringLiteral("秘密");
    v.ProtectNote = QStringLiteral("保護\nメモ");
    // The capital in the host name shows that the writer stores a link as typed, while the change
    // test compares links without regard to letter case.
    v.ExtLink = {QStringLiteral("https://Example.jp/"), QStringLiteral("/home/a.txt")};
    v.SymbolIndex = 6;
    v.SymbolColor = 0x123456;
    return v;
}

} // namespace

TEST(DtInqiryLogic, DirectoryEntryPutOnTheCard)
{
    TDirDetailRec d = Detail();
    SetText(d.Tel, sizeof d.Tel, QStringLiteral("0312345678"));
    // Kind 2 puts the one number into both Tel and Fax. Kind 1, set further down, makes it a fax
    // number only and leaves Tel empty.
    SetInt(d, offsetof(TDirDetailRec, PhoneKind), 2);
    // Five digits are enough for the card's hyphen, which goes in after the third: 10000 becomes
    // 100-00.
    SetText(d.PostalCode, sizeof d.PostalCode, QStringLiteral("10000"));
    // The abbreviation in brackets is written out as 株式会社 when the entry is a company. For a
    // person the same text goes to NameKanji as it stands.
    SetText(d.Name, sizeof d.Name, QStringLiteral("（株）山田商店"));
    SetText(d.NameKana, sizeof d.NameKana, QStringLiteral("ﾔﾏﾀﾞｼｮｳﾃﾝ"));
    SetText(d.Tdfkn, sizeof d.Tdfkn, QStringLiteral("東京都"));
    SetText(d.City, sizeof d.City, QStringLiteral("港区"));
    SetText(d.Address3, sizeof d.Address3, QStringLiteral("芝"));
    SetText(d.Address4, sizeof d.Address4, QStringLiteral("１丁目"));
    // Address3 to Address5 are joined into Adrs2 without separators, and the blank at the end of
    // this last part must not reach the card.
    SetText(d.Address5, sizeof d.Address5, QStringLiteral("２－３ "));
    SetText(d.TdfknKana, sizeof d.TdfknKana, QStringLiteral("ﾄｳｷｮｳﾄ"));
    SetText(d.CityKana, sizeof d.CityKana, QStringLiteral("ﾐﾅﾄｸ"));
    // One code is split in two: the first five digits, 13103, become JisCode and the remaining
    // six, 012345, become KajoCode.
    SetText(d.AreaCode, sizeof d.AreaCode, QStringLiteral("13103012345"));
    SetText(d.FirstListing, sizeof d.FirstListing, QStringLiteral("201504"));
    // Coordinates are scaled by 1000 / 256: 9000000 * 1000 / 256 = 35156250. The product
    // 9000000000 is already too large for 32 bits, so the scaling has to be done in a wider type.
    SetInt(d, offsetof(TDirDetailRec, Latitude), 9000000);
    SetInt(d, offsetof(TDirDetailRec, Longitude), -1); // taken unsigned
    // The four digits are read as two pairs: 04 gives CodeMain 4 and 12 gives CodeSub 12.
    SetText(d.Category, sizeof d.Category, QStringLiteral("0412"));

    // Both conversions in this test start from empty card values, so a field expected to be empty
    // cannot hold a leftover from the earlier one.
    const TCardValues v = DirectoryToValues(d, TCardValues());
    EXPECT_EQ(v.Tel, QStringLiteral("0312345678"));
    EXPECT_EQ(v.Fax, QStringLiteral("0312345678")); // shared phone and fax
    EXPECT_FALSE(v.MainNumber);
    EXPECT_EQ(v.PubDate, QStringLiteral(" 2015年04月"));
    EXPECT_EQ(v.Pos, QStringLiteral("100-00"));
    EXPECT_EQ(v.Adrs2, QStringLiteral("芝１丁目２－３"));
    EXPECT_TRUE(v.Adrs3.isEmpty());
    EXPECT_EQ(v.AdrsKana, QStringLiteral("ﾄｳｷｮｳﾄﾐﾅﾄｸ"));
    EXPECT_EQ(v.JisCode, QStringLiteral("13103"));
    EXPECT_EQ(v.KajoCode, QStringLiteral("012345"));
    EXPECT_EQ(v.Latitude, 35156250);
    // All bits set reads as 4294967295 when unsigned. Scaled, that is about 16777215996, which
    // does not fit a qint32, so the expected value is narrowed with a cast instead of being
    // written as a plain number.
    EXPECT_EQ(v.Longitude, qint32(RoundHalfAway(4294967295.0 * 1000 / 256)));
    EXPECT_FALSE(v.Priv);
    EXPECT_EQ(v.CorpKanji, QStringLiteral("株式会社山田商店"));
    EXPECT_EQ(v.CorpKana, QStringLiteral("ﾔﾏﾀﾞｼｮｳﾃﾝ"));
    EXPECT_EQ(v.CodeMain, 4);
    EXPECT_EQ(v.CodeSub, 12);
    EXPECT_TRUE(v.NameKanji.isEmpty());

    // A person: the name goes to the name edits and the category is not taken.
    SetInt(d, offsetof(TDirDetailRec, PersonFlag), 99);
    // The rest of the record is kept from the company case, so the different results come from
    // these two fields alone.
    SetInt(d, offsetof(TDirDetailRec, PhoneKind), 1);
    const TCardValues p = DirectoryToValues(d, TCardValues());
    EXPECT_TRUE(p.Priv);
    EXPECT_TRUE(p.Tel.isEmpty()) << "a fax-only number is not the telephone";
    EXPECT_EQ(p.NameKanji, QStringLiteral("（株）山田商店"));
    EXPECT_EQ(p.CodeMain, 0);
    EXPECT_TRUE(p.CorpKanji.isEmpty());
}

TEST(DtInqiryLogic, SnapshotOfTheCardIsUnchangedAndEachItemCounts)
{
    const TCardValues v = FullValues();
    // The record serves as the card's saved state: the same values compared with it must count as
    // unchanged, although the record holds them in stored form, with the number enciphered and the
    // postal code without its hyphen.
    const TAdrsDataRec rec = ValuesToRecord(v);
    EXPECT_FALSE(IsModified(v, rec));
    EXPECT_EQ(DecryptFieldText(rec.MyNumber.text(), FieldCipherKey), "1234567890123");
    EXPECT_EQ(rec.Pos.text(), "1000001");
    // The record shown again gives the same values.
    const TCardValues back = RecordToValues(rec);
    EXPECT_FALSE(IsModified(back, rec));
    EXPECT_EQ(back.NameKanji, v.NameKanji);
    EXPECT_EQ(back.ProtectMemo[9], v.ProtectMemo[9]);
    EXPECT_EQ(back.Note, v.Note);

    // One edit of the full card and whether it must count as a change.
    struct Case
    {
        const char* what;
        std::function<void(TCardValues&)> change;
        bool modified;
    };
    // The rows set out what the comparison ignores: outer half-width blanks, hyphens in numbers,
    // the case of links and one line break at the end of the note. The note ends with a single
    // break, so removing it changes nothing, while a second break makes a blank line and counts.
    const Case cases[] = {
        {"blanks round a text", [](TCardValues& c) { c.Adrs1 = QStringLiteral("  千代田区 "); }, false},
        {"hyphens of a number", [](TCardValues& c) { c.Tel = QStringLiteral("0312345678"); }, false},
        {"telephone digits", [](TCardValues& c) { c.Tel = QStringLiteral("03-1234-5670"); }, true},
        {"main number", [](TCardValues& c) { c.MainNumber = false; }, true},
        {"full-width blank is text", [](TCardValues& c) { c.Adrs1 += QStringLiteral("　"); }, true},
        {"my number", [](TCardValues& c) { c.MyNumber.chop(1); }, true},
        {"protected memo", [](TCardValues& c) { c.ProtectMemo[9] = QStringLiteral("秘密2"); }, true},
        {"protected note", [](TCardValues& c) { c.ProtectNote += QStringLiteral("!"); }, true},
        {"minor category", [](TCardValues& c) { c.CodeSub = 3; }, true},
        {"note without its last line break", [](TCardValues& c) { c.Note.chop(1); }, false},
        {"note with a blank line more", [](TCardValues& c) { c.Note += QStringLiteral("\n"); }, true},
        {"note text", [](TCardValues& c) { c.Note += QStringLiteral("x"); }, true},
        {"link letter case", [](TCardValues& c) { c.ExtLink[0] = QStringLiteral("https://example.JP/"); },
         false},
        {"link count", [](TCardValues& c) { c.ExtLink.removeLast(); }, true},
        {"print target", [](TCardValues& c) { c.PrintException = false; }, true},
        {"symbol", [](TCardValues& c) { c.SymbolIndex = 0; }, true},
        {"symbol colour", [](TCardValues& c) { c.SymbolColor = 0; }, true},
        {"joint owner", [](TCardValues& c) { c.JointOwner = 0; }, true},
        {"sender", [](TCardValues& c) { c.Sender = 0; }, true},
        {"dates are not compared",
         [](TCardValues& c) { c.AddDateTime = QStringLiteral(" 2020/01/01 00:00:00"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits a fresh copy. Edits made to a shared one would add up, and after the
        // first real change every later case would look modified.
        TCardValues changed = v;
        c.change(changed);
        EXPECT_EQ(IsModified(changed, rec), c.modified);
    }

    // The empty card against its blank template.
    TCardValues empty;
    // Fresh card values match the template for a private person. With Priv cleared they match only
    // the other template, so the kind of card counts as a change even when nothing has been typed.
    EXPECT_FALSE(IsModified(empty, BlankTemplate(true)));
    empty.Priv = false;
    EXPECT_FALSE(IsModified(empty, BlankTemplate(false)));
    EXPECT_TRUE(IsModified(empty, BlankTemplate(true)));
}

TEST(DtInqiryLogic, ValidationTable)
{
    TAdrsDataRec loaded;
    loaded.CustomCode = AnsiString("abc");
    // The list holds ABC in capitals while the loaded record has abc. This separates a code left
    // alone from one changed only in letter case, which is looked up and found in use.
    const QList<AnsiString> used{"ABC", "X-1"};
    // An input made on an otherwise empty card, and the field and message expected from the check.
    // With isNew set, no loaded record is passed.
    struct Case
    {
        const char* what;
        std::function<void(TCardValues&)> set;
        bool isNew;
        TCardField field; // None: passes
        const char* message;
    };
    // Postal codes are counted without hyphens: 100-01 has five digits and passes, 100-0 has four
    // and fails. Readings are counted in bytes, where a full-width character takes two: 13 of them
    // make 26, over the limit of 25, and 40 plus one Latin letter make the 81 that the company
    // reading refuses.
    const Case cases[] = {
        {"empty card", [](TCardValues&) {}, true, TCardField::None, ""},
        {"code with blank, hyphen, slash", [](TCardValues& v) { v.CustomCode = QStringLiteral(" A 1-2/b "); },
         true, TCardField::None, ""},
        {"code with underscore", [](TCardValues& v) { v.CustomCode = QStringLiteral("A_1"); }, true,
         TCardField::CustomCode, "顧客コードは、以下の半角文字で入力してください"},
        {"code with full-width letter", [](TCardValues& v) { v.CustomCode = QStringLiteral("Ａ1"); }, true,
         TCardField::CustomCode, "顧客コードは、以下の半角文字で入力してください"},
        {"code in use", [](TCardValues& v) { v.CustomCode = QStringLiteral("X-1"); }, true,
         TCardField::CustomCode, "入力した顧客コードは既に使われています"},
        {"loaded code kept", [](TCardValues& v) { v.CustomCode = QStringLiteral("abc"); }, false,
         TCardField::None, ""},
        {"loaded code in other case held by another row",
         [](TCardValues& v) { v.CustomCode = QStringLiteral("ABC"); }, false, TCardField::CustomCode,
         "入力した顧客コードは既に使われています"},
        {"loaded code registered as new", [](TCardValues& v) { v.CustomCode = QStringLiteral("ABC"); }, true,
         TCardField::CustomCode, "入力した顧客コードは既に使われています"},
        {"telephone with blanks around", [](TCardValues& v) { v.Tel = QStringLiteral(" 03-1234-5678 "); },
         true, TCardField::None, ""},
        {"telephone with blank inside", [](TCardValues& v) { v.Tel = QStringLiteral("03 1234"); }, true,
         TCardField::Tel, "電話番号は半角数字かハイフンのみが有効です"},
        {"telephone full-width", [](TCardValues& v) { v.Tel = QStringLiteral("０３"); }, true,
         TCardField::Tel, "電話番号は半角数字かハイフンのみが有効です"},
        {"fax", [](TCardValues& v) { v.Fax = QStringLiteral("03(1234)"); }, true, TCardField::Fax,
         "FAX番号は半角数字かハイフンのみが有効です"},
        {"mobile 1", [](TCardValues& v) { v.Portable1 = QStringLiteral("090.1"); }, true,
         TCardField::Portable1, "携帯番号は半角数字かハイフンのみが有効です"},
        {"mobile 2", [](TCardValues& v) { v.Portable2 = QStringLiteral("a"); }, true, TCardField::Portable2,
         "携帯番号は半角数字かハイフンのみが有効です"},
        {"postal 3", [](TCardValues& v) { v.Pos = QStringLiteral("100"); }, true, TCardField::None, ""},
        {"postal 5 with hyphen", [](TCardValues& v) { v.Pos = QStringLiteral("100-01"); }, true,
         TCardField::None, ""},
        {"postal 7", [](TCardValues& v) { v.Pos = QStringLiteral("1000001"); }, true, TCardField::None, ""},
        {"postal 4", [](TCardValues& v) { v.Pos = QStringLiteral("100-0"); }, true, TCardField::Pos,
         "正しい桁数の郵便番号を入力してください"},
        {"postal 6", [](TCardValues& v) { v.Pos = QStringLiteral("100000"); }, true, TCardField::Pos,
         "正しい桁数の郵便番号を入力してください"},
        {"postal letters", [](TCardValues& v) { v.Pos = QStringLiteral("〒1000001"); }, true, TCardField::Pos,
         "正しい郵便番号を入力してください"},
        {"11 digits with hyphens", [](TCardValues& v) { v.Portable1 = QStringLiteral(" 090-1234-5678 "); },
         true, TCardField::None, ""},
        {"telephone of 12 digits", [](TCardValues& v) { v.Tel = QStringLiteral("031234567890"); }, true,
         TCardField::Tel, "電話番号は11桁以内で入力してください"},
        {"fax of 13 digits", [](TCardValues& v) { v.Fax = QStringLiteral("0312345678901"); }, true,
         TCardField::Fax, "FAX番号は11桁以内で入力してください"},
        {"mobile 2 of 12 digits", [](TCardValues& v) { v.Portable2 = QStringLiteral("090-1234-567890"); },
         true, TCardField::Portable2, "携帯番号２は11桁以内で入力してください"},
        {"reading of 25 bytes", [](TCardValues& v) { v.NameKana = QString(25, QChar(0xFF71)); }, true,
         TCardField::None, ""},
        {"reading of 13 full-width characters",
         [](TCardValues& v) { v.NameKana = QString(13, QChar(0x30A2)); }, true, TCardField::NameKana,
         "フリガナは半角25文字（全角12文字）以内で入力してください"},
        {"company reading of 81 bytes",
         [](TCardValues& v) { v.CorpKana = QString(40, QChar(0x30A2)) + QLatin1Char('A'); }, true,
         TCardField::CorpKana, "会社名カナは"},
        {"address reading of 101 bytes", [](TCardValues& v) { v.AdrsKana = QString(101, QChar(0xFF71)); },
         true, TCardField::AdrsKana, "住所カナは"},
        {"first failure wins",
         [](TCardValues& v) {
             // Both the telephone and the postal code are wrong here. Only the telephone may be
             // reported, which fixes the order of the checks as well as the stop at the first
             // failure.
             v.Tel = QStringLiteral("x");
             v.Pos = QStringLiteral("1");
         },
         true, TCardField::Tel, "電話番号は半角数字かハイフンのみが有効です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCardValues v;
        c.set(v);
        QList<AnsiString> looked;
        // Stands in for the search in the table. It compares codes exactly, letter case included,
        // and notes each code it is asked for, so the test can also tell when no search was made.
        const auto inUse = [&](const AnsiString& code) {
            looked.append(code);
            return used.contains(code);
        };
        const TValidationResult r = ValidateValues(v, c.isNew, c.isNew ? nullptr : &loaded, inUse);
        EXPECT_EQ(r.ok, c.field == TCardField::None);
        EXPECT_EQ(r.field, c.field);
        // Messages are compared by their beginning, so a row may give just the opening words, as
        // the rows for the company and address readings do.
        if (*c.message)
            EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << r.message.toStdString();
        else
            EXPECT_TRUE(r.message.isEmpty());
        // The case is picked out by its label. The text here and the one in the table have to stay
        // the same, or this expectation no longer runs.
        if (QString::fromUtf8(c.what) == QStringLiteral("loaded code kept")) {
            EXPECT_TRUE(looked.isEmpty()) << "an unchanged code is not looked up";
        }
    }
}

TEST(DtInqiryLogic, UnsavedInputPolicyPerSetting)
{
    // The settings and answers fed to the policy, followed by what it must do. In answer and
    // discard 0 means that the question must not appear, and in write -1 means that no save may be
    // tried.
    struct Case
    {
        const char* what;
        bool skip, onClose, changeData, formClose, confirmation, unsaved;
        int answer; // 0: no question expected
        bool valid;
        int write; // -1: no write expected
        int expected;
        bool failureReported;
        int discard = 0; // the answer to the question after a failed save; 0: not asked
    };
    // The expected results are 0 after a write, whether saved or declined, 1 when the program goes
    // on without the input, and 9 when the person stays on the card. FormClose matters only while
    // closing: with the same setting off, the row that is not closing still gets the question.
    const Case cases[] = {
        {"skip flag", true, false, true, true, true, true, 0, true, -1, 1, false},
        {"ChangeData off", false, false, false, true, true, true, 0, true, -1, 1, false},
        {"FormClose off on close", false, true, true, false, true, true, 0, true, -1, 1, false},
        {"FormClose off, not closing", false, false, true, false, true, true, MsgSeam::IdNo, true, -1, 1,
         false},
        {"nothing changed", false, false, true, true, true, false, 0, true, -1, 1, false},
        {"cancel", false, false, true, true, true, true, MsgSeam::IdCancel, true, -1, 9, false},
        {"no", false, false, true, true, true, true, MsgSeam::IdNo, true, -1, 1, false},
        {"yes, check fails", false, false, true, true, true, true, MsgSeam::IdYes, false, -1, 9, false},
        {"yes, written", false, false, true, true, true, true, MsgSeam::IdYes, true, wrWritten, 0, false},
        {"yes, declined", false, false, true, true, true, true, MsgSeam::IdYes, true, wrDeclined, 0, false},
        // Another user saved the row meanwhile: the person kept that row, or went back to the card.
        {"yes, stored row kept", false, false, true, true, true, true, MsgSeam::IdYes, true, wrKeptStored, 1,
         false},
        {"yes, back to the card", false, false, true, true, true, true, MsgSeam::IdYes, true, wrStay, 9,
         false},
        {"yes, save failed, input kept", false, false, true, true, true, true, MsgSeam::IdYes, true, wrFailed,
         9, true, MsgSeam::IdNo},
        {"yes, save failed, input discarded", false, false, true, true, true, true, MsgSeam::IdYes, true,
         wrFailed, 1, true, MsgSeam::IdYes},
        {"no confirmation saves at once", false, false, true, true, false, true, 0, true, wrWritten, 0,
         false},
        // Without the question the save is tried on every close; a failure must still let the card go.
        {"no confirmation, save failed, discarded", false, true, true, true, false, true, 0, true, wrFailed,
         1, true, MsgSeam::IdYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The policy takes the flag by reference and must leave it at 0 in every case. A flag that
        // was set therefore lets just one call pass without a question, and the next call behaves
        // normally again.
        quint8 skip = c.skip ? 1 : 0;
        bool asked = false, wrote = false, after = false, reported = false;
        TConfirmRequest r;
        r.onClose = c.onClose;
        r.changeData = c.changeData;
        r.formClose = c.formClose;
        r.confirmation = c.confirmation;
        // The callbacks capture this round's variables and the case by reference, so the request
        // must not be used after the round ends.
        r.hasUnsavedInput = [&] { return c.unsaved; };
        r.ask = [&](const QString& text) {
            asked = true;
            EXPECT_TRUE(text.startsWith(QStringLiteral("入力途中のデータがあります  \r\n\r\n")));
            return c.answer;
        };
        r.validate = [&] { return c.valid; };
        r.write = [&] {
            wrote = true;
            return c.write;
        };
        r.afterWritten = [&] { after = true; };
        r.reportFailure = [&] { reported = true; };
        bool discardAsked = false;
        r.askDiscard = [&] {
            discardAsked = true;
            return c.discard == MsgSeam::IdYes;
        };
        // The policy must run before the flags are examined, since they are set by the callbacks
        // it calls.
        EXPECT_EQ(ConfirmPendingChangesPolicy(r, skip), c.expected);
        EXPECT_EQ(discardAsked, c.discard != 0);
        EXPECT_EQ(skip, 0);
        EXPECT_EQ(asked, c.answer != 0);
        EXPECT_EQ(wrote, c.write != -1);
        // Returning 0 is not enough for the follow-up step: a declined write also returns 0, yet
        // afterWritten must not run for it.
        EXPECT_EQ(after, c.write == wrWritten);
        EXPECT_EQ(reported, c.failureReported);
    }
    EXPECT_TRUE(
        PendingChangesQuestion(true).startsWith(QStringLiteral("照会中のデータが変更されています  ")));
    EXPECT_TRUE(PendingChangesQuestion(true).endsWith(QStringLiteral("を押してください  ")));
}

// GoogleTest builds a new fixture for each test, so rows, histories and recorded messages do not
// carry over from one test to the next.
class CardWriterTest : public ::testing::Test
{
protected:
    FakeCardData data;
    MessageRecorder messages;
    // A fixed time keeps the expected values exact. The 890 milliseconds are there to show the
    // difference between AddDateTime, which is cut to whole seconds, and UpdDateTime, which keeps
    // them.
    const QDateTime now{QDate(2026, 3, 4), QTime(5, 6, 7, 890)};
};

TEST_F(CardWriterTest, NewRowEnciphersProtectedFieldsAndKeepsWholeSeconds)
{
    TCardRecordWriter writer(*data.table, nullptr);
    qint32 recNo = -1;
    // This row takes number 1, so the number 2 expected below is known to come from the new row
    // and not from a default.
    data.addRow({{"Tel", QByteArray("0999")}}); // RecNo 1
    TCardValues v = FullValues();
    v.Tel = QStringLiteral(" 03-1234-5678 ");
    ASSERT_EQ(writer.WriteRecord(v, false, nullptr, &recNo, now), wrWritten)
        << writer.LastError().toStdString();
    EXPECT_EQ(recNo, 2);

    Table& t = *data.table;
    // findKey searches the index in use, so the index name is cleared before the row is looked up
    // by its RecNo.
    t.setIndexName(QString());
    ASSERT_TRUE(t.findKey({recNo}));
    const auto bytes = [&t](const char* name) { return t.fieldByName(QLatin1String(name)).asAnsi(); };
    EXPECT_EQ(bytes("Tel"), "0312345678");
    EXPECT_EQ(bytes("Pos"), "1000001");
    EXPECT_EQ(t.fieldByName(QStringLiteral("TelDiv")).asInteger(), 3);
    EXPECT_EQ(t.fieldByName(QStringLiteral("AddDateTime")).asDateTime(),
              QDateTime(now.date(), QTime(5, 6, 7)));
    EXPECT_EQ(t.fieldByName(QStringLiteral("UpdDateTime")).asDateTime(), now);
    EXPECT_EQ(t.fieldByName(QStringLiteral("CodeGenre")).asInteger(), 0);
    EXPECT_EQ(t.fieldByName(QStringLiteral("CodeSub")).asInteger(), 2);
    EXPECT_EQ(t.fieldByName(QStringLiteral("PrintTarget")).asInteger(), 2);
    // Protected fields leave the card enciphered; the free protected note stays plain.
    for (const char* name : {"MyNumber", "JointMyNumber2", "ProtectMemo10"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bytes(name).isEmpty());
        // Decoding the text and encoding it again must give the same bytes. That fails for plain
        // text, and also for lower-case digits, since BytesToHex writes capitals.
        EXPECT_EQ(bytes(name), BytesToHex(HexToBytes(bytes(name)))) << "upper-case hexadecimal";
    }
    EXPECT_EQ(DecryptFieldText(bytes("MyNumber"), FieldCipherKey), "1234567890123");
    EXPECT_EQ(DecryptFieldText(bytes("ProtectMemo10"), FieldCipherKey), ToAnsi(QStringLiteral("秘密")));
    EXPECT_EQ(bytes("ProtectNote"), ToAnsi(QStringLiteral("保護\r\nメモ")));
    EXPECT_EQ(bytes("NameKanji"), WideToHexText(QStringLiteral("髙橋 一郎")));
    EXPECT_EQ(bytes("Note"), ToAnsi(QStringLiteral("一行目\r\n二行目\r\n")));
    // Each link ends with a line break, the last one included.
    EXPECT_EQ(bytes("ExtLink"), "https://Example.jp/\r\n/home/a.txt\r\n");

    // The row read back equals what the card held.
    TAdrsDataRec rec;
    ASSERT_TRUE(data.readRow(recNo, rec));
    // The card still holds blanks and hyphens in Tel and plain text in the protected fields, while
    // the row holds digits and ciphertext. The change test has to see through both, or a card just
    // saved would ask to be saved again.
    EXPECT_FALSE(IsModified(v, rec));

    // An update keeps AddDateTime and CodeGenre, and rewrites UpdDateTime.
    rec.CodeGenre = 7;
    v.Adrs3 = QStringLiteral("ビル");
    const QDateTime later = now.addSecs(3600);
    ASSERT_EQ(writer.WriteRecord(v, true, &rec, nullptr, later), wrWritten);
    ASSERT_TRUE(t.findKey({recNo}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("AddDateTime")).asDateTime(),
              QDateTime(now.date(), QTime(5, 6, 7)));
    EXPECT_EQ(t.fieldByName(QStringLiteral("UpdDateTime")).asDateTime(), later);
    EXPECT_EQ(t.fieldByName(QStringLiteral("CodeGenre")).asInteger(), 7);
    EXPECT_EQ(bytes("Adrs3"), ToAnsi(QStringLiteral("ビル")));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CardWriterTest, DuplicateNumberAskedOnceForTheFirstRegistered)
{
    // One row matches both numbers of the card. The question must still come once, with the
    // telephone's label, because that number is checked before the fax.
    data.addRow({{"Tel", QByteArray("0311112222")}, {"Fax", QByteArray("0333334444")}});
    TCardRecordWriter writer(*data.table, nullptr);
    QStringList asked;
    bool answer = false;
    writer.ConfirmDuplicate = [&](const QString& label) {
        asked.append(label);
        return answer;
    };
    TCardValues v;
    v.Tel = QStringLiteral("03-1111-2222");
    v.Fax = QStringLiteral("03-3333-4444");
    EXPECT_EQ(writer.WriteRecord(v, false, nullptr, nullptr, now), wrDeclined);
    EXPECT_EQ(asked, QStringList{QStringLiteral("電話番号")});
    // Declining must leave the table as it was, with the first row only.
    EXPECT_EQ(data.table->recordCount(), 1);

    asked.clear();
    answer = true;
    EXPECT_EQ(writer.WriteRecord(v, false, nullptr, nullptr, now), wrWritten);
    EXPECT_EQ(asked, QStringList{QStringLiteral("電話番号")}) << "Yes registers at once";

    // Only the fax registered: its label; with the check off no question at all.
    asked.clear();
    v.Tel.clear();
    // A mobile number that is registered nowhere must not add a question of its own or change the
    // label.
    v.Portable2 = QStringLiteral("090-0000-0000");
    EXPECT_EQ(writer.WriteRecord(v, false, nullptr, nullptr, now), wrWritten);
    EXPECT_EQ(asked, QStringList{QStringLiteral("FAX番号")});
    asked.clear();
    writer.CheckSameNumbers = false;
    EXPECT_EQ(writer.WriteRecord(v, false, nullptr, nullptr, now), wrWritten);
    EXPECT_TRUE(asked.isEmpty());

    // Through the message box when no callback is set.
    writer.CheckSameNumbers = true;
    writer.ConfirmDuplicate = nullptr;
    messages.answer(MsgSeam::IdNo);
    EXPECT_EQ(writer.WriteRecord(v, false, nullptr, nullptr, now), wrDeclined);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("既に同一のFAX番号のデータが登録されています  \r\n登録しますか？  "));
    EXPECT_EQ(messages.last().flags, 0x24u);
}

TEST_F(CardWriterTest, RecordLimitCountsEveryRowOfTheBook)
{
    Table& t = *data.table;
    // A single transaction around the loop spares a commit for each of the many rows.
    t.startTransaction();
    // Stops one short of the limit, so the next write must still succeed and fill the book, and
    // the one after it must be refused. This pins the limit to the exact row.
    for (int i = 0; i < AdrsRecordLimit - 1; ++i) {
        t.append();
        t.post();
    }
    t.commit();
    // A range on the shared table object does not hide rows from the count.
    t.setRange({1}, {10});
    TCardRecordWriter writer(t, nullptr);
    qint32 recNo = 0;
    EXPECT_EQ(writer.WriteRecord(TCardValues(), false, nullptr, &recNo, now), wrWritten);
    EXPECT_EQ(recNo, AdrsRecordLimit);
    messages.answer(MsgSeam::IdOk);
    EXPECT_EQ(writer.WriteRecord(TCardValues(), false, nullptr, &recNo, now), wrDeclined);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("最大登録件数10万件に達しました  \r\nこれ以上登録できません  "));
    EXPECT_EQ(messages.last().flags, 0x40u);
    // The range is lifted before the final count, which is meant to cover the whole table and show
    // that the refused write added nothing.
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), AdrsRecordLimit);
}

TEST_F(CardWriterTest, FailedWriteAndMissingRow)
{
    TCardRecordWriter writer(*data.table, nullptr);
    TAdrsDataRec gone;
    // No row 42 exists in the empty table. Since Shown is not set on this writer, the missing row
    // gives a plain message and a declined write, not the question about a deleted row that a
    // later test expects.
    gone.RecNo = 42;
    messages.answer(MsgSeam::IdOk);
    EXPECT_EQ(writer.WriteRecord(TCardValues(), true, &gone, nullptr, now), wrDeclined);
    EXPECT_EQ(messages.last().text, QStringLiteral("変更データを参照できませんでした  "));
    EXPECT_EQ(messages.last().flags, 0x10u);

    // A closed table makes the write itself fail. The writer must answer with wrFailed and a text
    // in LastError, and leave the caller's number untouched.
    data.table->close();
    qint32 recNo = -5;
    EXPECT_EQ(writer.WriteRecord(TCardValues(), false, nullptr, &recNo, now), wrFailed);
    EXPECT_EQ(recNo, -5) << "no RecNo for a row that was not written";
    EXPECT_FALSE(writer.LastError().isEmpty());
    EXPECT_EQ(messages.count(), 1) << "the caller reports the failure";
}

TEST_F(CardWriterTest, HistoriesTakeTheTypedTextsFirst)
{
    THistoryData& honor = *data.histories[ilHonor];
    honor.Add(ToAnsi(QStringLiteral("殿")), 1);
    // This text starts behind the other one, so using it on the card has to move it to the front,
    // which is why the honor list is reported as changed.
    honor.Add(ToAnsi(QStringLiteral("様")), 2);
    honor.Save();
    THistoryData& post = *data.histories[ilPost];
    post.Add(ToAnsi(QStringLiteral("部長")), 1);
    post.Save();
    const QDateTime postSaved = QFileInfo(data.path(QStringLiteral("Post.mtd"))).lastModified();

    TCardValues v;
    v.Honor = QStringLiteral("様");
    // The same text comes from two fields that share one list. It must move to the front once and
    // not be added again, so the count stays at 2.
    v.JointHonor[1] = QStringLiteral("様");
    v.Post = QStringLiteral("部長"); // already first: the file stays as it is
    // Keyword index 6 belongs to the second keyword list, ilKeyword2.
    v.Keyword[6] = QStringLiteral("取引先");
    const unsigned changed =
        UpdateInputHistories(v, [this](TInputListKind k) { return data.histories[size_t(k)].get(); });
    // The result has one bit for each list kind that was changed. The bit for ilPost is missing
    // because its text was already first.
    EXPECT_EQ(changed, (1u << ilHonor) | (1u << ilKeyword2));
    ASSERT_EQ(honor.Count(), 2);
    EXPECT_EQ(honor.GetText(0), ToAnsi(QStringLiteral("様")));
    EXPECT_EQ(honor.GetText(1), ToAnsi(QStringLiteral("殿")));
    EXPECT_EQ(data.histories[ilKeyword2]->GetText(0), ToAnsi(QStringLiteral("取引先")));
    EXPECT_EQ(QFileInfo(data.path(QStringLiteral("Post.mtd"))).lastModified(), postSaved);
    // A second object loads the file from disk, which shows that the new order was saved and not
    // only changed in memory.
    THistoryData reread(data.path(QStringLiteral("Honor.mtd")), false, 10);
    reread.Load();
    EXPECT_EQ(reread.GetText(0), ToAnsi(QStringLiteral("様")));
}

namespace {

// Another login on the same data folder: a table session and a table object of its own.
class OtherLogin
{
public:
    explicit OtherLogin(const QString& folder) : table(m_session)
    {
        // The password has to be known to the session before the table is opened.
        m_session.addPassword(TablePassword);
        table.setDatabaseName(folder);
        table.setTableName(QStringLiteral("Adrs.DB"));
        table.open();
    }
    // Saves one field of the row (a null value empties it).
    void save(qint32 recNo, const QString& field, const QVariant& value)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, and it compiles
        // only in functions that return void.
        ASSERT_TRUE(table.findKey({recNo}));
        table.edit();
        if (value.isValid())
            table.fieldByName(field).setValue(value);
        else
            table.fieldByName(field).clear();
        table.post();
    }
    void remove(qint32 recNo)
    {
        ASSERT_TRUE(table.findKey({recNo}));
        table.deleteRecord();
    }

private:
    // Declared before the table, which is constructed from it. Members are built in the order of
    // declaration and destroyed in reverse, so the session also outlives the table.
    TableSession m_session;

public:
    Table table;
};

} // namespace

TEST_F(CardWriterTest, RowSavedByAnotherLoginIsAskedAboutInsideTheWrite)
{
    const qint32 recNo = qint32(data.addRow({{"NameKanji", WideToHexText(QStringLiteral("山田太郎"))},
                                             {"AdrsKana", ToAnsi(QStringLiteral("ﾔﾏﾀﾞ"))},
                                             {"Tel", QByteArray("0312345678")}}));
    TAdrsDataRec shown;
    ASSERT_TRUE(data.readRow(recNo, shown));
    // The row stores digits only. The hyphens must not be taken for a change by the other login,
    // and so the questions below name just the kanji name.
    shown.Tel = QByteArray("03-1234-5678"); // as the list shows it
    const auto stored = [&] {
        TAdrsDataRec r;
        // EXPECT is used because a lambda that returns a record cannot contain an ASSERT.
        EXPECT_TRUE(data.readRow(recNo, r));
        return r;
    };
    OtherLogin other(data.folder());
    other.save(recNo, QStringLiteral("NameKanji"), WideToHexText(QStringLiteral("山田花子")));

    TCardValues v = RecordToValues(shown);
    v.AdrsKana = QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ");
    TCardRecordWriter writer(*data.table, nullptr);
    // The writer keeps a pointer, not a copy. The later assignments to shown therefore give it a
    // new state to compare with, and shown has to live as long as the writer uses it.
    writer.Shown = &shown;
    QList<QStringList> asked;
    std::function<int()> answer;
    writer.AskStoredChanged = [&](const QStringList& items) {
        asked.append(items);
        return answer();
    };
    // Cancel and keeping the stored row write nothing; the question names what the other login changed.
    for (const int choice : {int(MsgSeam::IdCancel), int(MsgSeam::IdNo)}) {
        answer = [choice] { return choice; };
        EXPECT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now),
                  choice == MsgSeam::IdNo ? wrKeptStored : wrStay);
        EXPECT_EQ(stored().NameKanji.text(), WideToHexText(QStringLiteral("山田花子")));
        EXPECT_EQ(stored().AdrsKana.wide(), QStringLiteral("ﾔﾏﾀﾞ"));
    }
    EXPECT_EQ(asked, QList<QStringList>(2, QStringList{QStringLiteral("名前漢字")}));
    EXPECT_FALSE(data.table->inTransaction()) << "no lock is held while the person decides";

    // Overwriting; another save while the question is open is asked about again.
    asked.clear();
    // During the first question the other login saves another field. The second question must name
    // only that field, so the row as seen at the first question has become the new basis for
    // comparison.
    answer = [&] {
        if (asked.size() == 1)
            other.save(recNo, QStringLiteral("Post"), ToAnsi(QStringLiteral("部長")));
        return int(MsgSeam::IdYes);
    };
    ASSERT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrWritten)
        << writer.LastError().toStdString();
    EXPECT_EQ(asked, (QList<QStringList>{{QStringLiteral("名前漢字")}, {QStringLiteral("役職")}}));
    EXPECT_EQ(stored().NameKanji.text(), WideToHexText(QStringLiteral("山田太郎")));
    EXPECT_EQ(stored().AdrsKana.wide(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));
    // Overwriting writes the whole card, not just the edited fields: the post saved by the other
    // login during the question is replaced by the card's empty one.
    EXPECT_TRUE(stored().Post.isEmpty());

    // A save of the same contents (only its time differs) is no change; the message box asks by default.
    shown = stored();
    // Only the time is moved, by a day. If it were compared, every save by another login would
    // raise the question even with equal contents.
    other.save(recNo, QStringLiteral("UpdDateTime"), now.addDays(1));
    writer.AskStoredChanged = nullptr;
    v.Adrs3 = QStringLiteral("ビル");
    EXPECT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrWritten);
    EXPECT_EQ(messages.count(), 0);
    shown = stored();
    other.save(recNo, QStringLiteral("Keyword2"), ToAnsi(QStringLiteral("年賀")));
    messages.answer(MsgSeam::IdCancel);
    EXPECT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrStay);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, StoredChangedQuestion({QStringLiteral("キーワード２")}));
    EXPECT_EQ(messages.last().flags, 0x233u) << "Yes, No, Cancel; Cancel the default";

    // Deleted by the other login: back to the card, or registered as a new row.
    other.remove(recNo);
    messages.answer(MsgSeam::IdNo);
    qint32 newRecNo = -1;
    EXPECT_EQ(writer.WriteRecord(v, true, &shown, &newRecNo, now), wrStay);
    EXPECT_EQ(messages.last().text, StoredDeletedQuestion());
    EXPECT_EQ(data.table->recordCount(), 0);
    messages.answer(MsgSeam::IdYes);
    EXPECT_EQ(writer.WriteRecord(v, true, &shown, &newRecNo, now), wrWritten);
    EXPECT_TRUE(writer.SavedAsNew());
    // The new row gets a higher number, so the number of the deleted row is not used again.
    EXPECT_GT(newRecNo, recNo);
    TAdrsDataRec again;
    ASSERT_TRUE(data.readRow(newRecNo, again));
    EXPECT_FALSE(IsModified(v, again));
}

// Names stored in plain CP932 (as imported) and the same names in the "@" form another login's save writes
// are one name: the card's save does not ask about them, and writes a name the person left alone as it is
// stored, a joint name's leading blank included.
TEST_F(CardWriterTest, NamesCompareByWhatTheySayAndUntouchedNamesKeepTheirBytes)
{
    const AnsiString plainName = ToAnsi(QStringLiteral("山田太郎"));
    // The leading blank is the point of this value: reading trims it, so only a writer that keeps
    // the stored bytes can put it back unchanged.
    const AnsiString plainJoint = ToAnsi(QStringLiteral(" 花子"));
    const qint32 recNo = qint32(data.addRow({{"NameKanji", plainName},
                                             {"Joint1", plainJoint},
                                             {"Joint2", WideToHexText(QStringLiteral("一郎"))}}));
    const auto stored = [&] {
        TAdrsDataRec r;
        EXPECT_TRUE(data.readRow(recNo, r));
        return r;
    };
    OtherLogin other(data.folder());
    // The bytes as the table holds them: the card reads every field trimmed.
    const auto raw = [&](const char* field) {
        EXPECT_TRUE(other.table.findKey({recNo}));
        return other.table.fieldByName(QLatin1String(field)).asAnsi();
    };
    TAdrsDataRec shown = stored();
    TCardValues v = RecordToValues(shown);
    TCardRecordWriter writer(*data.table, nullptr);
    writer.Shown = &shown;
    QList<QStringList> asked;
    writer.AskStoredChanged = [&](const QStringList& items) {
        asked.append(items);
        // With No as the fixed answer, an unwanted question would turn the write into
        // wrKeptStored, and the expectations of wrWritten below would fail.
        return int(MsgSeam::IdNo);
    };

    // Alone on the row: the untouched names keep their bytes exactly.
    v.Adrs3 = QStringLiteral("ビル");
    ASSERT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrWritten)
        << writer.LastError().toStdString();
    EXPECT_EQ(raw("NameKanji"), plainName);
    EXPECT_EQ(raw("Joint1"), plainJoint);
    // This name was stored in the "@" form from the start and stays in it: an untouched name is
    // not converted in either direction.
    EXPECT_EQ(raw("Joint2"), WideToHexText(QStringLiteral("一郎")));

    // The other login's save rewrote both in the "@" form: nothing to ask, and the names say what they said.
    shown = stored();
    other.save(recNo, QStringLiteral("NameKanji"), WideToHexText(QStringLiteral("山田太郎")));
    other.save(recNo, QStringLiteral("Joint1"), WideToHexText(QStringLiteral(" 花子")));
    EXPECT_EQ(ChangedStoredItems(stored(), shown, {}, {}), QStringList());
    v.Adrs3 = QStringLiteral("ビル２階");
    ASSERT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrWritten);
    EXPECT_EQ(asked, QList<QStringList>());
    EXPECT_EQ(stored().Adrs3.wide(), QStringLiteral("ビル２階"));
    // The text is decoded before it is compared, because what the name says is what matters here,
    // not which of the two forms holds it.
    EXPECT_EQ(HexTextToWide(raw("NameKanji")), QStringLiteral("山田太郎"));
    EXPECT_EQ(HexTextToWide(raw("Joint1")), QStringLiteral(" 花子"));

    // A real change among rewritten ones is asked about, naming only what changed.
    shown = stored();
    // Three names are saved, but two of them only change form: NameKanji and Joint2 go to plain
    // bytes with the same text. Only Joint1 gets a new text, and only its label may be asked
    // about.
    other.save(recNo, QStringLiteral("NameKanji"), plainName);
    other.save(recNo, QStringLiteral("Joint1"), WideToHexText(QStringLiteral("花代")));
    other.save(recNo, QStringLiteral("Joint2"), ToAnsi(QStringLiteral("一郎")));
    v.Adrs3 = QStringLiteral("ビル３階");
    EXPECT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrKeptStored);
    EXPECT_EQ(asked, QList<QStringList>(1, QStringList{QStringLiteral("連名１")}));

    // A name the person edited is written trimmed in the "@" form, as before.
    shown = stored();
    // The card is filled again from the row as it is now. Otherwise its older joint name would
    // count as an edit of what the other login saved.
    v = RecordToValues(shown);
    v.Joint[0] = QStringLiteral(" 花江 ");
    ASSERT_EQ(writer.WriteRecord(v, true, &shown, nullptr, now), wrWritten);
    EXPECT_EQ(raw("Joint1"), WideToHexText(QStringLiteral("花江")));
    EXPECT_EQ(raw("NameKanji"), plainName);
    EXPECT_EQ(raw("Joint2"), ToAnsi(QStringLiteral("一郎")));
}

// Whatever field the other login saved, the card's save notices it; the update time alone is no change.
TEST_F(CardWriterTest, EveryStoredFieldCountsAsAChangeByAnotherLogin)
{
    TAdrsDataRec shown;
    // A row without any field set is the basis, so each row made below differs from it in the one
    // field it sets, apart from its number.
    ASSERT_TRUE(data.readRow(qint32(data.addRow({})), shown));
    // One row per field, that field alone set, in one commit of the other login.
    OtherLogin other(data.folder());
    QList<std::pair<QString, qint32>> rows;
    other.table.startTransaction();
    // The loop follows the table definition, so a column added there is tested without a change
    // here, and fails until ChangedStoredItems reports it.
    for (const FieldDef& f : AdrsTableDef().fields) {
        // The table assigns this number itself. The case in the switch below is not reached and
        // only keeps the list of types complete.
        if (f.type == FieldType::AutoInc)
            continue;
        QVariant value;
        switch (f.type) {
        case FieldType::Alpha:
        case FieldType::Memo:
            // A single character fits an Alpha column of any width.
            value = QByteArray("1");
            break;
        case FieldType::LongInt:
            value = 7;
            break;
        case FieldType::Logical:
            value = true;
            break;
        case FieldType::Timestamp:
            value = now;
            break;
        case FieldType::AutoInc:
            break;
        }
        // The Latin-1 copy of the name is a temporary that lives until the end of this statement,
        // long enough for the call that uses its pointer.
        rows.append({f.name, qint32(AppendRow(other.table, {{f.name.toLatin1().constData(), value}}))});
    }
    // The rows are read back through the fixture's own table access, so they must be committed
    // before the loop below.
    other.table.commit();
    for (const auto& [field, recNo] : rows) {
        SCOPED_TRACE(field.toStdString());
        TAdrsDataRec stored;
        ASSERT_TRUE(data.readRow(recNo, stored));
        // Exactly one item is expected: none would mean an unnoticed save, and two would name a
        // field the other login did not touch.
        EXPECT_EQ(ChangedStoredItems(stored, shown, {}, {}).size(),
                  field == QLatin1String("UpdDateTime") ? 0 : 1);
    }
}
