// Tests of the record card's look-ups: what the card takes over from a lookup answer, the directory and
// address-book answers on the card, and the municipality codes of the typed address.
#include "search/DtInqiryLookups.h"

#include "search/DicSch.h"
#include "search/DirSearchFixture.h"
#include "support/CardFixtures.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// A text matches only from its first character and with case counted, and one shorter than the
// wanted start never matches. The blank text with an empty start is the special case: it gives
// false, where QString::startsWith would give true.
TEST(DtInqiryLookupsLogicTest, StartsWithText)
{
    EXPECT_TRUE(StartsWithText(QStringLiteral("東京都千代田区丸の内１"), QStringLiteral("東京都千代田区")));
    EXPECT_FALSE(StartsWithText(QStringLiteral("  "), QString()));
    EXPECT_FALSE(StartsWithText(QStringLiteral("abc"), QStringLiteral("ABC")));
    EXPECT_FALSE(StartsWithText(QStringLiteral("東京都"), QStringLiteral("東京都千代田区")));
}

// The card's address counts as going on from the answer when its joined fields begin with the
// answer's prefecture and municipality. Row one, 東京都千代田区丸の内１－１, begins with 東京都千代田区 and stays
// whole. Row four shares only the prefecture, so 東京都中央区 is replaced, as are the Osaka address and
// the empty one.
TEST(DtInqiryLookupsLogicTest, AddressIsKeptOnlyWhereItGoesOnFromTheAnswer)
{
    TDicResultRec r;
    r.Prefecture = A("東京都");
    r.Address1 = A("千代田区");
    r.AddressKana = A("ﾄｳｷｮｳﾄﾁﾖﾀﾞｸ");
    r.PostalCode = "100-0000";
    r.JisCode = "13101";
    const struct
    {
        const char* tdfkn;
        const char* adrs1;
        const char* adrs2;
        bool kept;
    } cases[] = {{"東京都", "千代田区", "丸の内１－１", true},
                 {"大阪府", "大阪市北区", "梅田", false},
                 {"", "", "", false},
                 {"東京都", "中央区", "", false}};
    for (const auto& c : cases) {
        TCardValues v;
        v.Tdfkn = QString::fromUtf8(c.tdfkn);
        v.Adrs1 = QString::fromUtf8(c.adrs1);
        v.Adrs2 = QString::fromUtf8(c.adrs2);
        // These three values are put on the card beforehand so that the checks below can tell an
        // item left alone from one that was cleared.
        v.Tel = QStringLiteral("keep");
        v.MainNumber = true;
        v.CodeMain = 3;
        ApplyDicResult(v, r, 1);
        // The address fields are compared joined, so this check fixes the whole text but not where
        // it is divided between the fields.
        EXPECT_EQ(v.Tdfkn + v.Adrs1 + v.Adrs2,
                  c.kept ? QStringLiteral("東京都千代田区丸の内１－１") : QStringLiteral("東京都千代田区"))
            << c.adrs1;
        EXPECT_EQ(v.Pos, QStringLiteral("100-0000"))
            << "the postal code is set also where the address is kept";
        EXPECT_EQ(v.JisCode, QStringLiteral("13101"));
        // A postal answer leaves the telephone and category items alone.
        EXPECT_EQ(v.Tel, QStringLiteral("keep"));
        EXPECT_TRUE(v.MainNumber);
        EXPECT_EQ(v.CodeMain, 3);
    }
}

// ApplyDicResult gets false as its last argument here, for an answer without a chosen row. Such an
// answer may fill blanks on the card but must not overwrite or clear what is already there,
// whichever kind of lookup gave it.
TEST(DtInqiryLookupsLogicTest, AnAnswerWithNoRowChosenNeverEmptiesWhatTheCardHolds)
{
    // What a lookup decided with no town row gives: the municipality only.
    TDicResultRec r;
    r.Prefecture = A("宮城県");
    r.Address1 = A("仙台市青葉区");
    r.AddressKana = A("ﾐﾔｷﾞｹﾝｾﾝﾀﾞｲｼｱｵﾊﾞｸ");
    r.JisCode = "04101";
    // The answer's number stops short of the subscriber digits. Taking it over would cut the
    // card's 022-222-1234 down to 022-222.
    r.Tel = "022-222";
    TCardValues held;
    held.Pos = QStringLiteral("980-0845");
    held.Tdfkn = QStringLiteral("宮城県");
    held.Adrs1 = QStringLiteral("仙台市青葉区");
    held.Adrs2 = QStringLiteral("荒巻３－５－２");
    held.AdrsKana = QStringLiteral("ﾐﾔｷﾞｹﾝｾﾝﾀﾞｲｼｱｵﾊﾞｸｱﾗﾏｷ");
    held.JisCode = QStringLiteral("04101");
    held.KajoCode = QStringLiteral("123000");
    held.Latitude = 138000000;
    held.Longitude = 504000000;
    held.Tel = QStringLiteral("022-222-1234");
    held.MainNumber = true;
    held.PubDate = QStringLiteral(" 2001年04月");
    // A second card whose address does not begin with the answer's. The test above replaces such
    // an address; without a chosen row it has to stay.
    TCardValues elsewhere = held;
    elsewhere.Tdfkn = QStringLiteral("大阪府");
    elsewhere.Adrs1 = QStringLiteral("大阪市北区");
    elsewhere.Adrs2 = QStringLiteral("梅田");
    for (int kind : {0, 1, 2}) {
        // Both cards go through each of the three kinds, six runs in all. Each run works on a
        // copy, so a change made by one run cannot hide in the next, and card remains the expected
        // state.
        for (const TCardValues& card : {held, elsewhere}) {
            TCardValues v = card;
            ApplyDicResult(v, r, kind, false);
            const std::string what = "kind " + std::to_string(kind) + ", " + card.Tdfkn.toStdString();
            EXPECT_EQ(v.Pos, card.Pos) << what;
            EXPECT_EQ(v.Tdfkn + v.Adrs1 + v.Adrs2 + v.Adrs3, card.Tdfkn + card.Adrs1 + card.Adrs2) << what;
            EXPECT_EQ(v.AdrsKana, card.AdrsKana) << what;
            EXPECT_EQ(v.KajoCode, card.KajoCode) << what;
            EXPECT_EQ(v.Latitude, card.Latitude) << what;
            EXPECT_EQ(v.Longitude, card.Longitude) << what;
            EXPECT_EQ(v.Tel, card.Tel) << what;
            EXPECT_EQ(v.MainNumber, card.MainNumber) << what;
            EXPECT_EQ(v.PubDate, card.PubDate) << what;
        }
    }
    // An empty card is filled with what the answer has.
    TCardValues empty;
    ApplyDicResult(empty, r, 2, false);
    EXPECT_EQ(empty.Tdfkn + empty.Adrs1, QStringLiteral("宮城県仙台市青葉区"));
    EXPECT_EQ(empty.JisCode, QStringLiteral("04101"));
    // The answer has no postal code at this point, so the empty card has nothing to take over and
    // its code stays empty.
    EXPECT_EQ(empty.Pos, QString());
    // A row chosen puts the whole answer on the card, as before.
    TCardValues chosen = elsewhere;
    r.PostalCode = "981-0945";
    r.Address2 = A("荒巻");
    // The same kind of answer on the same Osaka card as in the loop, now with true for a chosen
    // row. The address that was kept there is replaced here, together with the postal code.
    ApplyDicResult(chosen, r, 2, true);
    EXPECT_EQ(chosen.Pos, QStringLiteral("981-0945"));
    EXPECT_EQ(chosen.Tdfkn + chosen.Adrs1 + chosen.Adrs2, QStringLiteral("宮城県仙台市青葉区荒巻"));
    // The card held 123000 and r was given no such code. With a row chosen the blank is taken over
    // too, so that no code of the old address stays beside the new one.
    EXPECT_EQ(chosen.KajoCode, QString());
}

namespace {

// Fixture for the tests that work on a visible card. It points the global folders at the fixture
// dictionary, loads what the look-ups need, registers them and opens a card over the book and data
// of the base fixture. TearDown undoes this in reverse, because the folders, the services and the
// hyphen library are shared by the whole test program.
class DtInqiryLookupsTest : public CardFixture
{
protected:
    // GoogleTest calls this once before the first test of the suite and the release once after the
    // last, so the hold spans all the tests instead of being renewed for each.
    static void SetUpTestSuite() { HeldDictionaryLibraries::Hold(); }
    static void TearDownTestSuite() { HeldDictionaryLibraries::Release(); }
    void SetUp() override
    {
        CardFixture::SetUp();
        // The globals have to be saved before the lines below overwrite them; TearDown puts these
        // values back.
        m_savedProgram = ProgramFolder;
        m_savedDisc = DiscFolder;
        m_savedHdd = HddInstalled;
        ProgramFolder = DicLibraryFolder;
        // Removes the last 11 characters, the length of Quenrid215/, and so gives the parent
        // folder with its slash: x/Quenrid215/ becomes x/. chopped goes by length alone, so
        // DirFixtureFolder must end in that folder name.
        DiscFolder = DirFixtureFolder.chopped(QStringLiteral("Quenrid215/").size());
        HddInstalled = false;
        MainSettings.OutOfTarget = true;
        // A failed ASSERT leaves SetUp before the card is built. GoogleTest then skips the test
        // body but still runs TearDown, which therefore has to cope with a card that was never
        // created.
        ASSERT_EQ(LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/")), 0);
        ASSERT_TRUE(LoadCategoryNames(ProgramFolder + QStringLiteral("Dic/dbctgry.dat")));
        // The look-ups are registered before the card is built, and the first card test expects
        // their four buttons to be enabled.
        RegisterCardLookups();
        card = new TDataInquiry(&book, data);
        card->show();
    }
    void TearDown() override
    {
        // The card goes first, while the services, the library and the folders it works with are
        // still in place. Deleting a null pointer does nothing, so this also holds when SetUp
        // stopped early.
        delete card.data();
        // An empty handler takes the place of each of the four look-ups, so none of them stays
        // registered for the tests of other fixtures.
        for (TCardService s : {TCardService::TelLookup, TCardService::PosLookup, TCardService::AdrsLookup,
                               TCardService::JisCodeLookup})
            RegisterCardService(s, {});
        FreeHyphenLibrary();
        ProgramFolder = m_savedProgram;
        DiscFolder = m_savedDisc;
        HddInstalled = m_savedHdd;
        CardFixture::TearDown();
    }

    // The tests queue their answers before the click that raises the questions, in the order in
    // which the questions come. Afterwards count() and last() tell how many messages were shown
    // and what the latest one said.
    MessageRecorder messages;

private:
    QString m_savedProgram, m_savedDisc;
    bool m_savedHdd = false;
};

} // namespace

// Only the fax field is filled, so the lookup has to work from that number. The answer must then
// fill the company name and address while the telephone field stays empty, and the cursor has to
// end behind the fax number.
TEST_F(DtInqiryLookupsTest, ButtonsAreEnabledAndAFaxOnlyNumberLandsInFax)
{
    for (QToolButton* b : {card->bbtnTelSch, card->bbtnPosSch, card->bbtnAdrsSearch, card->bbtnGetJisCode})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    card->edtFax->setText(QStringLiteral("06-6123-0002"));
    card->bbtnTelSch->click();
    EXPECT_EQ(card->edtTel->text(), QString());
    EXPECT_EQ(card->edtFax->text(), QStringLiteral("06-6123-0002"));
    EXPECT_EQ(card->edtFax->cursorPosition(), int(card->edtFax->text().size()));
    EXPECT_EQ(card->focusWidget(), card->edtFax);
    EXPECT_TRUE(card->sbtnCorp->isChecked());
    EXPECT_EQ(card->nmedtCorpKanji->text(), QStringLiteral("梅田ファクス株式会社"));
    EXPECT_EQ(card->edtPubDate->text(), QStringLiteral(" 2010年01月"));
    EXPECT_EQ(card->edtTdfkn->text() + card->edtAdrs1->text() + card->edtAdrs2->text(),
              QStringLiteral("大阪府大阪市北区梅田２丁目"));
    EXPECT_EQ(card->edtJisCode->text(), QStringLiteral("27127"));
    EXPECT_TRUE(card->SnapshotRecord().has_value()) << "OutOfTarget: a fresh snapshot";
    EXPECT_EQ(messages.count(), 0);
}

// The stored number has no hyphens and the typed one has, yet they must match. The row is missing
// from the narrowed list, so it can only be loaded by its record number, not by a position in the
// list.
TEST_F(DtInqiryLookupsTest, RowHiddenByTheNarrowingIsReadByRecNo)
{
    const qint32 recNo = addPerson(QStringLiteral("山田太郎"), {{"Tel", QByteArray("0312345678")}});
    addPerson(QStringLiteral("鈴木一郎"), {});
    book.hidden = {recNo};
    // The hidden row leaves the list only with this refresh, so it has to come after the row is
    // marked and before the lookup.
    book.RefreshList(false, true, false);
    card->edtTel->setText(QStringLiteral("03-1234-5678"));
    // Show the row found; the typed number is input as any other, and goes.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo);
    card->bbtnTelSch->click();
    ASSERT_TRUE(card->LoadedRecord().has_value());
    EXPECT_EQ(card->LoadedRecord()->RecNo, recNo);
    EXPECT_EQ(card->ListSource(), lsAddressList);
}

// A row of the address book that the telephone lookup found replaces a card with typed input only after the
// question the arrows ask: Cancel keeps the card and its input, No drops the input, Yes saves it first.
TEST_F(DtInqiryLookupsTest, FoundRowAsksBeforeItReplacesTypedInput)
{
    // The shown row has no telephone number, so the typed one can only lead to the second row.
    const qint32 shown = addPerson(QStringLiteral("山田太郎"), {});
    const qint32 found = addPerson(QStringLiteral("鈴木一郎"), {{"Tel", QByteArray("0312345678")}});
    // Reads the row from the table again instead of from the card, which shows whether the input
    // was really saved. The check inside is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    const auto storedAdrs3 = [&] {
        TAdrsDataRec r;
        EXPECT_TRUE(data.readRow(shown, r));
        return r.Adrs3.wide();
    };
    // The input below is given by clicks and typed keys, so the test stops here if the card does
    // not become the active window.
    ASSERT_TRUE(WindowInput::Activate(card));
    // The order matters: Yes comes last because it stores ビル in the shown row. The No pass expects
    // that row's field to be still empty and would fail after it.
    for (const int answer : {int(MsgSeam::IdCancel), int(MsgSeam::IdNo), int(MsgSeam::IdYes)}) {
        SCOPED_TRACE(answer);
        showRow(0);
        for (const auto& [edit, text] : {std::pair(card->edtTel, QStringLiteral("0312345678")),
                                         std::pair(card->edtAdrs3, QStringLiteral("ビル"))}) {
            WindowInput::Click(edit);
            WindowInput::Type(text);
        }
        const int before = messages.count();
        messages.answer(MsgSeam::IdYes).answer(answer); // show the row found; then the card's question
        WindowInput::Click(card->bbtnTelSch);
        // The recorder is not emptied between the passes, so the two questions are counted from
        // the number noted before the click.
        ASSERT_EQ(messages.count(), before + 2);
        EXPECT_EQ(messages.last().text, PendingChangesQuestion(true));
        EXPECT_EQ(messages.last().flags, 0x23u);
        if (answer == MsgSeam::IdCancel) {
            EXPECT_EQ(card->GetLoadedRecNo(), shown);
            EXPECT_EQ(card->edtTel->text(), QStringLiteral("0312345678"));
            EXPECT_EQ(card->edtAdrs3->text(), QStringLiteral("ビル"));
            EXPECT_TRUE(card->HasUnsavedInput());
            // After Cancel the card still shows the first row with its input; the checks below
            // hold only when the found row has replaced it.
            continue;
        }
        EXPECT_EQ(card->GetLoadedRecNo(), found);
        // The loaded record gives its name as hex text, so the expected name is converted before
        // the comparison.
        EXPECT_EQ(card->LoadedRecord()->NameKanji.text(), WideToHexText(QStringLiteral("鈴木一郎")));
        EXPECT_FALSE(card->HasUnsavedInput());
        EXPECT_EQ(storedAdrs3(), answer == MsgSeam::IdYes ? QStringLiteral("ビル") : QString());
    }
}

// One card goes through four cases in turn, each starting from what the last one left: a known
// address sets both codes, an unknown one keeps them, a blank one clears them, and a failed load
// leaves them as they are.
TEST_F(DtInqiryLookupsTest, MunicipalityCodes)
{
    card->edtTdfkn->setText(QStringLiteral("東京都"));
    card->edtAdrs1->setText(QStringLiteral("千代田区"));
    card->edtAdrs2->setText(QStringLiteral("千代田１－１"));
    card->bbtnGetJisCode->click();
    EXPECT_EQ(card->edtJisCode->text(), QStringLiteral("13101"));
    EXPECT_FALSE(card->lblKajoCode->text().isEmpty());

    card->edtTdfkn->setText(QStringLiteral("ほげ"));
    card->edtAdrs1->clear();
    card->edtAdrs2->clear();
    card->bbtnGetJisCode->click();
    EXPECT_EQ(card->edtJisCode->text(), QStringLiteral("13101")) << "an unknown address changes nothing";

    // Blanks count as no address at all. Unlike the unknown text above, which left 13101 standing,
    // they clear both codes.
    card->edtTdfkn->setText(QStringLiteral("  "));
    card->bbtnGetJisCode->click();
    EXPECT_EQ(card->edtJisCode->text(), QString());
    EXPECT_EQ(card->lblKajoCode->text(), QString());

    // A converter that cannot be loaded: its message, the card unchanged.
    ProgramFolder = data.folder();
    card->edtTdfkn->setText(QStringLiteral("東京都"));
    messages.answer(MsgSeam::IdOk);
    card->bbtnGetJisCode->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("DLZsCnv.dll")))
        << messages.last().text.toStdString();
    // The code was already cleared by the blank address, so unchanged means still empty here,
    // although the prefecture is filled in again.
    EXPECT_EQ(card->edtJisCode->text(), QString());
}

TEST_F(DtInqiryLookupsTest, DictionaryFailureOfALookupIsShownAndChangesNothing)
{
    // The data folder takes the place of the program folder, so the dictionary cannot be loaded
    // from there. TearDown restores the global.
    ProgramFolder = data.folder();
    card->edtPos->setText(QStringLiteral("100-0001"));
    messages.answer(MsgSeam::IdOk);
    ModalDriver modal;
    // Should the search dialog open, it is closed at once; a modal dialog left open would hold the
    // click below and with it the test.
    modal.on(QStringLiteral("DicSearch"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    card->bbtnPosSch->click();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(card->edtPos->text(), QStringLiteral("100-0001"));
    EXPECT_EQ(card->edtTdfkn->text(), QString());
}

// The town has two codes and therefore two rows. Pressing the decision button without choosing one
// must leave the typed postal code and address as they are, whether the list was untouched or
// clicked below its rows.
TEST_F(DtInqiryLookupsTest, DecidingATownOfSeveralCodesWithNoRowChosenKeepsThePostalCode)
{
    card->edtPos->setText(QStringLiteral("100-0003"));
    card->edtTdfkn->setText(QStringLiteral("東京都"));
    card->edtAdrs1->setText(QStringLiteral("千代田区"));
    card->edtAdrs2->setText(QStringLiteral("一ツ橋２－１"));
    for (const bool clickUnderTheRows : {false, true}) {
        // Both start values are ones that the checks below reject, so a handler that never ran
        // cannot pass for a good result.
        int rows = -1;
        bool chosen = true;
        ModalDriver modal;
        modal.on(QStringLiteral("DicSearch"), [&](QWidget* w) {
            auto* dialog = static_cast<TDicSearch*>(w);
            rows = dialog->lvAdrsTown->topLevelItemCount();
            // Read before the click under the rows, so it tells what was selected when the dialog
            // opened. Whether that click chose a row shows only in the postal code afterwards.
            chosen = !dialog->lvAdrsTown->selectedItems().isEmpty();
            if (clickUnderTheRows)
                WindowInput::Click(dialog->lvAdrsTown->viewport(),
                                   QPoint(40, dialog->lvAdrsTown->viewport()->height() - 5));
            // The decision click is put off until the handler has returned and the dialog's event
            // loop runs again. With the dialog as context object the call is dropped if the dialog
            // is gone by then.
            QTimer::singleShot(0, dialog, [dialog] { WindowInput::Click(dialog->btnDecision); });
        });
        WindowInput::Click(card->bbtnAdrsSearch);
        EXPECT_EQ(modal.handled(), 1);
        EXPECT_EQ(rows, 2) << "the town is listed once per code";
        EXPECT_FALSE(chosen) << "no code is chosen for the user";
        EXPECT_EQ(card->edtPos->text(), QStringLiteral("100-0003"))
            << "click under the rows: " << clickUnderTheRows;
        EXPECT_EQ(card->edtTdfkn->text() + card->edtAdrs1->text() + card->edtAdrs2->text(),
                  QStringLiteral("東京都千代田区一ツ橋２－１"));
    }
}
