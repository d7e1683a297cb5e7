// Tests of the record card window: modes, navigation, saving, deleting, protection and item behaviour.
#include "addressbook/DtInqiry.h"

#include "addressbook/GrpEdt.h"
#include "addressbook/InputLst.h"
#include "core/AppSub.h"
#include "core/CategoryNames.h"
#include "core/MainSettings.h"
#include "core/NMDEdit.h"
#include "core/TntNMDEdit.h"
#include "platform/IniFile.h"
#include "support/AnsiText.h"
#include "core/TableDefs.h"
#include "support/CardFixtures.h"
#include "support/HolderProcess.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace {

// Helper mode of this executable: another login on the same data folder saving one field of a row and ending.
// Environment: CARD_OTHER_FOLDER (the data folder), CARD_OTHER_RECNO, CARD_OTHER_FIELD, CARD_OTHER_VALUE (the
// stored bytes). Prints "saved".
const int g_otherLogin = [] {
    // This initializer runs before main, so a process started with CARD_OTHER_FOLDER set does its
    // one save here and never reaches the test runner. Without the variable it yields 0 and the
    // tests run as usual.
    const QByteArray folder = qgetenv("CARD_OTHER_FOLDER");
    if (folder.isEmpty())
        return 0;
    TableSession session;
    session.addPassword(TablePassword);
    Table t(session);
    t.setDatabaseName(QString::fromLocal8Bit(folder));
    t.setTableName(QStringLiteral("Adrs.DB"));
    t.open();
    // A row that is not found ends the process with code 1 and prints nothing, so the parent,
    // which waits for "saved", sees the failure.
    if (!t.findKey({qgetenv("CARD_OTHER_RECNO").toInt()}))
        std::_Exit(1);
    t.edit();
    t.fieldByName(QString::fromLatin1(qgetenv("CARD_OTHER_FIELD"))).setAnsi(qgetenv("CARD_OTHER_VALUE"));
    t.post();
    // std::_Exit below runs no destructors, so the table is closed by hand first.
    t.close();
    // std::endl flushes the line. std::_Exit need not flush streams, so a plain newline could
    // leave the parent without its answer.
    std::cout << "saved" << std::endl;
    std::_Exit(0);
}();

// Builds a directory hit from a number and a name. The whole record is zeroed first because the
// copies below bring no terminator along. Each text has to be shorter than its field, as the
// copied length comes from the argument and not from the field.
TDirDetailRec Hit(const char* tel, const QString& name)
{
    TDirDetailRec d;
    std::memset(&d, 0, sizeof d);
    std::memcpy(d.Tel, tel, std::strlen(tel));
    const AnsiString n = ToAnsi(name);
    std::memcpy(d.Name, n.constData(), size_t(n.size()));
    return d;
}

} // namespace

// Fixture with one card window on top of CardFixture's book and data. The tests drive the card
// through its controls, answer its questions through messages and read the rows back from data.
class DtInqiryTest : public CardFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the card is built on its book and data. Group names
        // and senders are filled before the card is constructed, so that its boxes can already
        // offer them when the first test looks.
        CardFixture::SetUp();
        GroupNames =
            QStringList{QStringLiteral("指定なし"), QStringLiteral("得意先"), QStringLiteral("仕入先")};
        book.senders = {{QStringLiteral("本社"), 5}, {QStringLiteral("支店"), 9}};
        card = new TDataInquiry(&book, data);
        DataInquiry = card;
        // The lambda reads the member each time it is called, so the saved times can be compared
        // exactly with clock.
        card->SetClock([this] { return clock; });
    }
    void TearDown() override
    {
        // The fake lists are locals of the test bodies and have ended by now. Both registrations
        // are cleared before the base tear-down, so nothing running there can reach a list through
        // them.
        SetCardListWindow(lsNameAdrsSearch, nullptr);
        SetCardListWindow(lsCategorySearch, nullptr);
        CardFixture::TearDown();
    }

    // Shortens the fixture's addPerson for rows that need only a name and a telephone number.
    // Tests that need other fields call the CardFixture version by its full name.
    qint32 addPerson(const QString& name, const char* tel)
    {
        return CardFixture::addPerson(name, {{"Tel", QByteArray(tel)}});
    }

    // Answers are queued before the action that raises the question, and they are used in the
    // order given. count() runs over the whole test, so later checks include the earlier messages.
    MessageRecorder messages;
    // The 321 milliseconds are there on purpose: they show which stored times keep fractions and
    // which are cut to whole seconds.
    QDateTime clock{QDate(2026, 5, 6), QTime(7, 8, 9, 321)};
};

TEST_F(DtInqiryTest, CreatedEmptyWithNavigationOff)
{
    // -1 stands for "none" in the list source, in the shown item and in the loaded record number.
    EXPECT_EQ(card->ListSource(), -1);
    EXPECT_EQ(card->ShowingItem(), -1);
    EXPECT_FALSE(card->btnUpdate->isEnabled());
    EXPECT_FALSE(card->btnDelete->isEnabled());
    EXPECT_FALSE(card->sbtnNext->isEnabled());
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("---"));
    // Entries carry the group number padded to two places. The fixture gives names for 0 to 2
    // only, so entry 10 has its number and no name.
    EXPECT_EQ(card->cbxGroup->itemText(1), QStringLiteral(" 1： 得意先"));
    EXPECT_EQ(card->cbxGroup->itemText(10), QStringLiteral("10： "));
    // Two senders were set up. The third entry is the standard one at index 0.
    EXPECT_EQ(card->cbxSender->count(), 3);
    EXPECT_TRUE(card->sbtnPriv->isChecked());
    EXPECT_TRUE(card->sbtnJointPrintM->isChecked());
    EXPECT_FALSE(card->HasUnsavedInput());
    EXPECT_EQ(card->GetLoadedRecNo(), -1);
    // Windows of other parts of the program are not there yet: their buttons stay disabled.
    for (QToolButton* b : {card->bbtnTelSch, card->bbtnMap, card->bbtnWebSearch})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QToolButton* b :
         {card->bbtnSymbolColor, card->bbtnCopySetting, card->bbtnOpenExtLink, card->bbtnAddExtLink})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // The shortened lookup buttons say in full what they do.
    EXPECT_EQ(card->bbtnTelSch->toolTip(), QStringLiteral("電話番号検索"));
    EXPECT_EQ(card->bbtnPosSch->toolTip(), QStringLiteral("郵便番号検索"));
    EXPECT_EQ(card->bbtnGetJisCode->toolTip(), QStringLiteral("市町村コード取得"));
    EXPECT_EQ(card->bbtnWebSearch->toolTip(), QStringLiteral("Web検索"));
    // The item is named as the list and the narrowing name it.
    QStringList captions;
    for (const QLabel* label : card->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("従業員番号")));
    EXPECT_FALSE(captions.contains(QStringLiteral("社員番号")));
}

TEST_F(DtInqiryTest, NavigationWalksTheListWithItsCounters)
{
    FakeCardList list;
    for (const char* tel : {"0311110000", "0322220000", "0333330000"}) {
        TCardItem item;
        item.isDirectory = true;
        item.directory = Hit(tel, QStringLiteral("株式会社テスト"));
        list.items.push_back(item);
    }
    SetCardListWindow(lsCategorySearch, &list);
    // The list keeps the position. The card shows it counted from 1, so current 0 reads as "1" of
    // "3" and turns off the two backward buttons.
    list.current = 0;
    card->SetListSource(lsCategorySearch);
    EXPECT_GT(list.colorUpdates, 0);
    card->ShowDirectoryRecord(list.items[0].directory);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("アドレス帳情報登録"));
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("1"));
    EXPECT_EQ(card->lblTotalRec->text(), QStringLiteral("3"));
    EXPECT_FALSE(card->sbtnFirst->isEnabled());
    EXPECT_FALSE(card->sbtnPrior->isEnabled());
    EXPECT_TRUE(card->sbtnNext->isEnabled());
    EXPECT_FALSE(card->HasUnsavedInput()) << "a fresh hit is not offered for saving";

    // The step goes through the list to its second hit, which is why both the number and the
    // counter change.
    card->sbtnNext->click();
    EXPECT_EQ(card->edtTel->text(), QStringLiteral("0322220000"));
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("2"));
    EXPECT_TRUE(card->sbtnPrior->isEnabled());
    card->sbtnLast->click();
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("3"));
    EXPECT_FALSE(card->sbtnNext->isEnabled());
    EXPECT_FALSE(card->sbtnLast->isEnabled());

    // Typed input: Cancel stays, with the typed text.
    card->edtAdrs3->setText(QStringLiteral("３階"));
    messages.answer(MsgSeam::IdCancel);
    card->sbtnPrior->click();
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("入力途中のデータがあります  \r\n")));
    // 0x23 is Yes/No/Cancel (0x03) with the question icon (0x20).
    EXPECT_EQ(messages.last().flags, 0x23u);
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("3"));
    EXPECT_EQ(card->edtAdrs3->text(), QStringLiteral("３階"));
    // ChangeData off: replaced without asking or saving.
    MainSettings.ChangeData = false;
    card->sbtnPrior->click();
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("2"));
    EXPECT_TRUE(card->edtAdrs3->text().isEmpty());
    // No row was written on the way, and the count of 1 below is still the question that was
    // cancelled.
    EXPECT_EQ(data.table->recordCount(), 0);
    EXPECT_EQ(messages.count(), 1);

    // The list window goes away: navigation off.
    SetCardListWindow(lsCategorySearch, nullptr);
    // The card is told to look again after the list is unregistered. It then shows dashes in both
    // counters instead of the old position.
    card->UpdateNavigation();
    EXPECT_EQ(card->lblNowRec->text(), QStringLiteral("---"));
    EXPECT_EQ(card->lblTotalRec->text(), QStringLiteral("---"));
    EXPECT_FALSE(card->sbtnFirst->isEnabled());
}

TEST_F(DtInqiryTest, HitWithoutSnapshotCountsAsInput)
{
    // With OutOfTarget off the card takes no snapshot of the hit. There is then nothing to compare
    // with, so the filled card counts as unsaved input, unlike the hit in the navigation test.
    MainSettings.OutOfTarget = false;
    card->ShowDirectoryRecord(Hit("0311110000", QStringLiteral("山田商店")));
    EXPECT_FALSE(card->SnapshotRecord().has_value());
    EXPECT_TRUE(card->HasUnsavedInput());
}

TEST_F(DtInqiryTest, UpdateWritesTheRowAndShowsItAgain)
{
    const qint32 recNo = addPerson(QStringLiteral("山田太郎"), "0311112222");
    showRow(0);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("アドレス帳情報照会"));
    EXPECT_EQ(card->nmedtNameKanji->text(), QStringLiteral("山田太郎"));
    EXPECT_EQ(card->GetLoadedRecNo(), recNo);
    EXPECT_TRUE(card->btnUpdate->isEnabled());
    EXPECT_FALSE(card->HasUnsavedInput());

    // Unchanged: nothing happens, not even the input check.
    card->edtPos->setText(QStringLiteral("12")); // would fail the check, but the digits differ
    card->edtPos->clear();
    card->btnUpdate->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(book.edited.isEmpty());

    card->edtAdrs1->setText(QStringLiteral("港区"));
    card->cbxHonor->setEditText(QStringLiteral("様"));
    card->btnUpdate->click();
    EXPECT_EQ(messages.count(), 0);
    // The record number is reported once, for the save that really wrote something. The press
    // before it left the list empty.
    EXPECT_EQ(book.edited, QList<qint32>{recNo});
    TAdrsDataRec rec;
    ASSERT_TRUE(data.readRow(recNo, rec));
    EXPECT_EQ(rec.Adrs1.wide(), QStringLiteral("港区"));
    // An update sets the update time to the clock with its milliseconds and leaves the creation
    // time as the fixture stored it.
    EXPECT_EQ(FromTDateTime(rec.UpdDateTime), clock);
    EXPECT_EQ(FromTDateTime(rec.AddDateTime), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(card->edtUpdDateTime->text(), QStringLiteral(" 2026/05/06 07:08:09"));
    EXPECT_FALSE(card->HasUnsavedInput());
    // A typed honorific goes into the history list as part of the save, and the box is filled
    // again from that list.
    EXPECT_EQ(data.histories[ilHonor]->GetText(0), ToAnsi(QStringLiteral("様")));
    EXPECT_EQ(card->cbxHonor->count(), 1) << "the honorific list was refilled";
}

// A note ending in blank lines and a protected memo with blanks at its ends come back exactly, save after
// save, and do not count as changed input.
TEST_F(DtInqiryTest, NotesAndProtectedMemosRoundTripExactly)
{
    const qint32 recNo = addPerson(QStringLiteral("山田太郎"), "0311112222");
    showRow(0);
    const QString note = QStringLiteral("一行目\n\n二行目\n\n\n");
    const QString memo = QStringLiteral("  秘密 メモ　 ");
    card->mmoNote->setPlainText(note);
    card->edtProtectMemo[0]->setText(memo);
    // Two rounds are needed, because a break or blank added or lost on each save could go
    // unnoticed after just one.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        // The address differs in each round ("港区0", then "港区1"). Without a change the button would
        // not save, and the note would not pass through the table again.
        card->edtAdrs1->setText(QStringLiteral("港区") + QString::number(save));
        card->btnUpdate->click();
        EXPECT_EQ(messages.count(), 0);
        EXPECT_EQ(card->mmoNote->toPlainText(), note);
        EXPECT_EQ(card->edtProtectMemo[0]->text(), memo);
        EXPECT_FALSE(card->HasUnsavedInput());
    }
    TAdrsDataRec rec;
    ASSERT_TRUE(data.readRow(recNo, rec));
    // The note has five line breaks, two after the first text and three after the second. Each
    // break ends one line, which gives five stored lines, the last two of them empty.
    EXPECT_EQ(*rec.Note, (QByteArrayList{A("一行目"), "", A("二行目"), "", ""}));
}

// Multi-line fields as an import wrote them (LF or CR alone, with or without a final break) are unchanged
// input, and a save of another field keeps their bytes.
TEST_F(DtInqiryTest, UntouchedMemosKeepTheirBytesWhenAnotherFieldIsSaved)
{
    // One way of storing the three multi-line fields. The texts are the raw bytes of the row, so
    // the comparison after the save sees every CR and LF.
    struct Case
    {
        const char* what;
        AnsiString note, protectNote, links;
    };
    const Case cases[] = {
        {"LF, no final break", A("一行目\n二行目"), A("秘密\n二行"), "a.txt\nhttps://x.example.jp/"},
        {"final LF", A("一行目\n"), A("秘密\n"), "a.txt\n"},
        {"CR LF, no final break", A("一行目\r\n\r\n三行目"), A("秘密\r\n二行"), "a.txt\r\nb.txt"},
        {"CR alone", A("一行目\r二行目\r"), A("\r秘密\r"), "a.txt\r"},
    };
    // Rows are added in the order of the cases, so showRow(i) and recNos[i] refer to the same
    // case.
    std::vector<qint32> recNos;
    for (const Case& k : cases)
        recNos.push_back(CardFixture::addPerson(
            QStringLiteral("山田太郎"), {{"Note", k.note}, {"ProtectNote", k.protectNote}, {"ExtLink", k.links}}));
    // Reads the stored bytes of one field without going through the card. The range and the index
    // are reset first, because findKey searches the index in use and the record number is the key
    // only of the primary one.
    const auto raw = [this](qint32 recNo, const char* field) {
        data.table->cancelRange();
        data.table->setIndexName(QString());
        EXPECT_TRUE(data.table->findKey({recNo}));
        return data.table->fieldByName(QLatin1String(field)).asAnsi();
    };
    card->show();
    // Keyboard input goes to the active window, so the typing below depends on this step.
    ASSERT_TRUE(WindowInput::Activate(card));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        showRow(i);
        EXPECT_FALSE(card->HasUnsavedInput());
        // Through the memo and out again, then another field edited and saved.
        card->pgctlData->setCurrentIndex(2);
        // Giving the note the focus and then changing the page makes it lose the focus again. That
        // runs whatever the card does on leaving a memo, which must not count as an edit.
        card->mmoNote->setFocus();
        card->pgctlData->setCurrentIndex(0);
        WindowInput::Click(card->edtAdrs1);
        WindowInput::Type(QStringLiteral("港区") + QString::number(i));
        WindowInput::Click(card->btnUpdate);
        EXPECT_EQ(messages.count(), 0);
        EXPECT_EQ(raw(recNos[size_t(i)], "Adrs1"), A("港区") + QByteArray::number(i));
        EXPECT_EQ(raw(recNos[size_t(i)], "Note"), k.note);
        EXPECT_EQ(raw(recNos[size_t(i)], "ProtectNote"), k.protectNote);
        EXPECT_EQ(raw(recNos[size_t(i)], "ExtLink"), k.links);
    }

    // A memo the person did change is written in the card's own form, ended on leaving it.
    showRow(0);
    card->pgctlData->setCurrentIndex(2);
    card->mmoNote->setFocus();
    // The stored note has no final break, yet the text typed at the end lands on a third line.
    // After the save all three lines end in CR LF, so the LF of the import is gone as well.
    card->mmoNote->moveCursor(QTextCursor::End);
    WindowInput::Type(QStringLiteral("追記"));
    WindowInput::Click(card->btnUpdate);
    EXPECT_EQ(raw(recNos[0], "Note"), A("一行目\r\n二行目\r\n追記\r\n"));
}

TEST_F(DtInqiryTest, RegisterAppendsWithWholeSecondsAndCloses)
{
    // This row takes record number 1, so the new one is number 2 and stands at index 1 of the
    // list.
    addPerson(QStringLiteral("既存"), "0300000000");
    card->NewRecord();
    EXPECT_EQ(card->ShowingItem(), 0);
    card->edtTel->setText(QStringLiteral("03-5555-6666"));
    card->nmedtNameKanji->setText(QStringLiteral("鈴木花子"));
    card->btnAdd->click();
    EXPECT_EQ(messages.count(), 0);
    // If a message did appear, its text is added to the failure output, as the count alone would
    // not tell which one it was.
    for (const auto& m : messages.messages())
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_EQ(book.IndexOfRecNo(2), 1);
    EXPECT_EQ(book.selections, QList<int>{1}) << "the list selects the new row";
    TAdrsDataRec rec;
    ASSERT_TRUE(data.readRow(2, rec));
    // The hyphens are for display and input only. "03-5555-6666" is stored as its ten digits.
    EXPECT_EQ(rec.Tel.text(), "0355556666");
    // The creation time drops the milliseconds of the clock (07:08:09.321 becomes 07:08:09), while
    // the update time keeps them.
    EXPECT_EQ(FromTDateTime(rec.AddDateTime), QDateTime(clock.date(), QTime(7, 8, 9)));
    EXPECT_EQ(FromTDateTime(rec.UpdDateTime), clock);
    // Pending deletions are carried out here, so that the card pointer can show whether the closed
    // window is gone.
    FlushDeletes();
    EXPECT_TRUE(card.isNull()) << "nothing else to show: the card closes without asking";
}

TEST_F(DtInqiryTest, ContinualRegistrationStartsAnEmptyCard)
{
    card->chkContinualAdd->setChecked(true);
    card->sbtnCorp->click();
    card->cbxGroup->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user. It is emitted by hand so that the card reacts as it would to one.
    emit card->cbxGroup->activated(2);
    card->nmedtCorpKanji->setText(QStringLiteral("有限会社アオバ"));
    card->btnAdd->click();
    EXPECT_EQ(data.table->recordCount(), 1);
    // In continual mode the card has to survive the registration. The checks that follow use it,
    // hence the ASSERT.
    ASSERT_FALSE(card.isNull());
    EXPECT_TRUE(card->nmedtCorpKanji->text().isEmpty());
    EXPECT_TRUE(card->sbtnCorp->isChecked()) << "a new record keeps the company switch";
    EXPECT_EQ(card->cbxGroup->currentIndex(), 2) << "and the group";
}

TEST_F(DtInqiryTest, FailedSaveKeepsTheTypedInput)
{
    addPerson(QStringLiteral("山田太郎"), "0311112222");
    showRow(0);
    card->edtAdrs2->setText(QStringLiteral("１－２－３"));
    card->cbxPost->setEditText(QStringLiteral("課長"));
    // Writing to a closed table fails, which is how this test makes each save go wrong.
    data.table->close();

    // The save the question led to fails: asked whether to discard, No stays and keeps the input.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk).answer(MsgSeam::IdNo);
    // 9 tells the caller to stay on the record. 0, as in the test of a confirmed save, lets it go
    // on.
    EXPECT_EQ(card->ConfirmPendingChanges(0, 1), 9);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.messages()[1].text, QStringLiteral("update error"));
    EXPECT_EQ(messages.messages()[1].source, MsgSeam::Source::Application);
    EXPECT_EQ(messages.last().text, DiscardAfterFailureQuestion());
    EXPECT_EQ(messages.last().flags,
              unsigned(MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2));
    EXPECT_EQ(card->edtAdrs2->text(), QStringLiteral("１－２－３"));
    // The history takes the typed post only after the row is written, so a failed save leaves no
    // entry behind.
    EXPECT_EQ(data.histories[ilPost]->Count(), 0) << "no history entry for a row that was not written";
    EXPECT_TRUE(book.edited.isEmpty());

    // "登録" that fails shows its own words and keeps the card.
    messages.answer(MsgSeam::IdOk);
    card->btnAdd->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("add error"));
    EXPECT_FALSE(card.isNull());
    EXPECT_EQ(data.histories[ilPost]->Count(), 0);

    // A failing input check stays too.
    card->edtTel->setText(QStringLiteral("03 1111"));
    // Two answers are enough here. Input refused by the check keeps the card at once, without the
    // question about discarding that follows a failed write.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    EXPECT_EQ(card->ConfirmPendingChanges(0, 0), 9);
    EXPECT_EQ(messages.last().text, QStringLiteral("電話番号は半角数字かハイフンのみが有効です  "));
    EXPECT_TRUE(card->edtTel->hasSelectedText() || !card->isVisible());

    // Without the question every close saves; a save that keeps failing must not hold the card forever.
    card->edtTel->setText(QStringLiteral("03-1111-2222"));
    MainSettings.Confirmation = false;
    card->show();
    // With Confirmation off there is no question about saving, so the error comes first. No to
    // discarding then refuses the close, and Yes in the next round lets it through.
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdNo);
    EXPECT_FALSE(card->close());
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdYes);
    EXPECT_TRUE(card->close());
    EXPECT_EQ(messages.last().text, DiscardAfterFailureQuestion());
    FlushDeletes();
    EXPECT_TRUE(card.isNull());
}

// Numbers and readings longer than their fields are refused by the input check instead of being cut.
TEST_F(DtInqiryTest, OverlongNumbersAndReadingsAreRefusedNotCut)
{
    card->NewRecord();
    // 13 digits against a limit of 11.
    card->edtTel->setText(QStringLiteral("0312345678901"));
    messages.answer(MsgSeam::IdOk);
    card->btnAdd->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("電話番号は11桁以内で入力してください  "));
    EXPECT_EQ(data.table->recordCount(), 0);

    // Input-method text can run past the reading's 25 bytes; typing stops at them.
    card->edtTel->setText(QStringLiteral("03-1234-5678"));
    // Thirteen full-width characters take 26 bytes, one more than the field holds. setText does
    // not go through the typing limit, so the overlong text reaches the check in btnAdd.
    card->nmedtNameKana->setText(QString(13, QChar(0x30A2)));
    messages.answer(MsgSeam::IdOk);
    card->btnAdd->click();
    EXPECT_EQ(messages.last().text,
              QStringLiteral("フリガナは半角25文字（全角12文字）以内で入力してください  "));
    EXPECT_EQ(data.table->recordCount(), 0);
    card->nmedtNameKana->clear();
    for (int i = 0; i < 13; ++i) {
        // Real key events are sent because the limit works on typing. Twelve characters make 24
        // bytes, and the thirteenth would need 26, so it is not taken.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x30A2)));
        QApplication::sendEvent(card->nmedtNameKana, &key);
    }
    EXPECT_EQ(card->nmedtNameKana->text(), QString(12, QChar(0x30A2)));
    card->btnAdd->click();
    EXPECT_EQ(data.table->recordCount(), 1);
    TAdrsDataRec rec;
    // The row has record number 1, so the two refused attempts used up no number.
    ASSERT_TRUE(data.readRow(1, rec));
    EXPECT_EQ(rec.NameKana.wide(), QString(12, QChar(0x30A2)));
}

TEST_F(DtInqiryTest, ConfirmedSaveReloadsTheListAndTellsTheDesigners)
{
    const qint32 recNo = addPerson(QStringLiteral("山田太郎"), "0311112222");
    showRow(0);
    card->edtAdrs2->setText(QStringLiteral("１－２－３"));
    MainSettings.Confirmation = false;
    // The count is taken after the row is shown, so that only reloads caused by the save are
    // measured.
    const int refreshes = book.refreshes;
    // With Confirmation off the pending change is saved without a question, and the result 0 lets
    // the caller go on.
    EXPECT_EQ(card->ConfirmPendingChanges(0, 1), 0);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_GT(book.refreshes, refreshes);
    EXPECT_EQ(book.edited, QList<qint32>{recNo});
    TAdrsDataRec rec;
    ASSERT_TRUE(data.readRow(recNo, rec));
    EXPECT_EQ(rec.Adrs2.wide(), QStringLiteral("１－２－３"));
}

TEST_F(DtInqiryTest, DeleteRemovesTheRowOrKeepsTheCardOnFailure)
{
    const qint32 first = addPerson(QStringLiteral("一"), "0311110000");
    addPerson(QStringLiteral("二"), "0322220000");
    showRow(0);

    messages.answer(MsgSeam::IdNo);
    card->btnDelete->click();
    // 0x124 is Yes/No (0x04) with the question icon (0x20) and the second button as default
    // (0x100), so pressing Enter alone does not delete.
    EXPECT_EQ(messages.last().flags, 0x124u);
    EXPECT_EQ(data.table->recordCount(), 2);

    // The closed table makes the deletion fail after the question was answered with Yes.
    data.table->close();
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    card->btnDelete->click();
    EXPECT_EQ(messages.last().flags, unsigned(MsgSeam::MbIconStop));
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("このデータを削除できませんでした")));
    // Pending deletions are run before the check. A card that had wrongly closed itself would
    // otherwise still seem to be there.
    FlushDeletes();
    ASSERT_FALSE(card.isNull()) << "the card stays on the row that is still there";
    EXPECT_TRUE(book.deleted.isEmpty());
    EXPECT_EQ(card->GetLoadedRecNo(), first);

    // The card still holds the first row, so the same button can delete it once the table is open
    // again.
    data.table->open();
    messages.answer(MsgSeam::IdYes);
    card->btnDelete->click();
    EXPECT_EQ(book.deleted, QList<qint32>{first});
    EXPECT_EQ(data.table->recordCount(), 1);
    FlushDeletes();
    EXPECT_TRUE(card.isNull());
}

TEST_F(DtInqiryTest, ProtectedItemsMaskedOutsideAdministratorMode)
{
    TAdrsDataRec rec;
    rec.RecNo = 1;
    // These items are filled in because the record also becomes the state that HasUnsavedInput
    // compares the card with further down.
    rec.PrivCorp = true;
    rec.JointPrint = true;
    rec.SymbolColor = DefaultSymbolColor;
    // The number and the memo are encrypted in the record, while the note is given as plain text.
    // The card decrypts the first two when it shows them.
    rec.MyNumber = EncryptFieldText("123456789012", FieldCipherKey);
    rec.ProtectMemo1 = EncryptFieldText(ToAnsi(QStringLiteral("暗証")), FieldCipherKey);
    rec.ProtectNote = ToAnsi(QStringLiteral("見せない"));
    card->ShowAddressRecord(rec);
    EXPECT_EQ(card->edtProtectMemo[0]->text(), QStringLiteral("暗証"));
    EXPECT_EQ(card->edtProtectMemo[0]->displayText(), QStringLiteral("暗証"));

    AdminPassword = QStringLiteral("stored");
    // A password is set and administrator mode is off, so the items get masked. displayText is
    // what the person sees, one asterisk for each character, while text() keeps the real value.
    card->ApplyProtection();
    EXPECT_EQ(card->edtProtectMemo[0]->displayText(), QStringLiteral("**"));
    EXPECT_EQ(card->edtMyNumber->displayText(), QString(12, QLatin1Char('*')));
    EXPECT_TRUE(card->edtProtectMemo[0]->isReadOnly());
    EXPECT_TRUE(card->edtJointMyNumber[0]->isReadOnly());
    EXPECT_FALSE(card->mmoProtectNote->isEnabled());
    // isHidden is used because the card itself is never shown here: isVisible would be false for
    // every child, masked or not.
    EXPECT_FALSE(card->pnlProtectNoteMask->isHidden());
    EXPECT_FALSE(card->HasUnsavedInput()) << "masked values are still compared as they are";

    AdminMode = true;
    card->ApplyProtection();
    EXPECT_EQ(card->edtProtectMemo[0]->displayText(), QStringLiteral("暗証"));
    EXPECT_FALSE(card->edtProtectMemo[0]->isReadOnly());
    EXPECT_TRUE(card->mmoProtectNote->isEnabled());
    EXPECT_TRUE(card->pnlProtectNoteMask->isHidden());
}

TEST_F(DtInqiryTest, ItemBehaviour)
{
    // A keyword left with 101 bytes whose 100th byte starts a double-byte character keeps 99.
    card->edtKeyword[0]->setText(QString(99, QLatin1Char('a')) + QStringLiteral("あ"));
    // The cut is made on leaving the field, so it has to be left before the text is compared.
    Leave(card->edtKeyword[0]);
    EXPECT_EQ(card->edtKeyword[0]->text(), QString(99, QLatin1Char('a')));
    // 59 letters and two double-byte characters make 63 bytes. The limit of 60 would fall in the
    // middle of the first character, so the whole character goes and 59 bytes stay.
    card->edtProtectMemo[2]->setText(QString(59, QLatin1Char('b')) + QStringLiteral("漢字"));
    Leave(card->edtProtectMemo[2]);
    EXPECT_EQ(card->edtProtectMemo[2]->text(), QString(59, QLatin1Char('b')));

    // The cut walks the characters: a trail byte that looks like a lead byte at the limit is kept.
    const QString kanji = QString(50, QChar(0x4E9C)); // 亜 = 88 9F, the 100th byte is 9F
    // The text has 101 bytes and only the final letter has to go. A test of the 100th byte alone
    // would take 9F for a lead byte and drop the last character too.
    card->edtKeyword[1]->setText(kanji + QStringLiteral("a"));
    Leave(card->edtKeyword[1]);
    EXPECT_EQ(card->edtKeyword[1]->text(), kanji);

    // Number status.
    AnsiString valid;
    // The last digit is a check digit. All ten are tried with CheckMyNumber, so the test needs no
    // calculation of its own.
    for (char last = '0'; last <= '9'; ++last)
        if (CheckMyNumber(AnsiString("12345678901") + last, MyNumberIndividual) == MyNumberOk)
            valid = AnsiString("12345678901") + last;
    ASSERT_FALSE(valid.isEmpty());
    AnsiString wrong = valid;
    // Moves the check digit on by one, with 9 going to 0, so the number keeps its 12 digits and
    // fails only the check.
    wrong[11] = valid[11] == '9' ? '0' : char(valid[11] + 1);
    card->edtMyNumber->setText(QString::fromLatin1(wrong));
    EXPECT_EQ(card->edtMyNumber->palette().color(QPalette::Base), QColor(0xFF, 0xDF, 0xDF));
    EXPECT_EQ(card->lblMyNumberCount->text(), QStringLiteral("12桁"));
    // isVisibleTo(card) asks whether the label would show if the card did, which works although
    // the card is not open. The digit count is shown beside a wrong number and hidden beside a
    // valid one.
    EXPECT_TRUE(card->lblMyNumberCount->isVisibleTo(card));
    card->edtMyNumber->setText(QString::fromLatin1(valid));
    EXPECT_EQ(card->imgMyNumberStatus->property("picture").toString(), QStringLiteral("MYNUMBERPRIV"));
    EXPECT_FALSE(card->lblMyNumberCount->isVisibleTo(card));

    // Joint names: the honorific follows the name, the owner list follows the names.
    card->nmedtJoint[0]->setText(QStringLiteral("一郎"));
    card->nmedtJoint[2]->setText(QStringLiteral("三郎"));
    // setText does not emit editingFinished, so it is emitted by hand to make the card rebuild the
    // owner list.
    emit card->nmedtJoint[2]->editingFinished();
    card->nmedtJoint[1]->setText(QStringLiteral("二郎"));
    emit card->nmedtJoint[1]->editingFinished();
    ASSERT_EQ(card->cbxJointOwner->count(), 4);
    // The second name was entered last and still stands at index 2: the list follows the positions
    // of the fields, not the order of entry.
    EXPECT_EQ(card->cbxJointOwner->itemText(2), QStringLiteral("二郎"));
    EXPECT_TRUE(card->cbxJointHonor[0]->isEnabled());
    EXPECT_FALSE(card->cbxJointHonor[3]->isEnabled());
    card->sbtnJointPrint[3]->click();
    EXPECT_FALSE(card->sbtnJointPrint[3]->isChecked()) << "no print flag for an empty joint name";

    // A sender that is gone shows as the standard one and is no change.
    TAdrsDataRec rec;
    rec.RecNo = 3;
    rec.PrivCorp = true;
    rec.JointPrint = true;
    rec.SymbolColor = DefaultSymbolColor;
    // The fixture knows only senders 5 and 9, so 77 cannot be found.
    rec.Sender = 77;
    card->ShowAddressRecord(rec);
    EXPECT_EQ(card->cbxSender->currentIndex(), 0);
    // The loaded record is corrected along with the box. If it kept 77, the card would differ from
    // it and ask to save a change nobody made.
    EXPECT_EQ(card->LoadedRecord()->Sender, 0);
    EXPECT_FALSE(card->HasUnsavedInput());
    // Sets the box and the loaded record together, so a sender assigned from outside is no unsaved
    // input either.
    card->SetRecordSender(9);
    EXPECT_EQ(card->cbxSender->currentText(), QStringLiteral("支店"));
    EXPECT_FALSE(card->HasUnsavedInput());
}

TEST_F(DtInqiryTest, BatchChangeIsNoUnsavedInput)
{
    addPerson(QStringLiteral("山田太郎"), "0311112222");
    showRow(0);
    // Works on a copy of the loaded record, so the items not touched here stay equal to what the
    // card shows.
    TAdrsDataRec changed = *card->LoadedRecord();
    changed.Keyword3 = ToAnsi(QStringLiteral("新キーワード"));
    changed.Group = 2;
    changed.UpdDateTime = ToTDateTime(clock);
    std::bitset<17> flags;
    flags[0] = flags[9] = true;
    card->ApplyBatchChange(changed, flags);
    EXPECT_EQ(card->edtKeyword[2]->text(), QStringLiteral("新キーワード"));
    EXPECT_EQ(card->cbxGroup->currentIndex(), 2);
    EXPECT_EQ(card->edtUpdDateTime->text(), QStringLiteral("2026/05/06 07:08:09"));
    EXPECT_FALSE(card->HasUnsavedInput());

    // The batch wrote those items into the row: a later save is no save over another user's change.
    Table& t = *data.table;
    // findKey looks for the record number, which is the key of the primary index, so any other
    // index is switched off first.
    t.setIndexName(QString());
    ASSERT_TRUE(t.findKey({changed.RecNo}));
    t.edit();
    t.fieldByName(QStringLiteral("Keyword3")).setAnsi(changed.Keyword3.text());
    t.fieldByName(QStringLiteral("Group")).setInteger(2);
    // The row gets the same update time as the card was given. With all three values equal on both
    // sides, the save below finds no foreign change and asks nothing.
    t.fieldByName(QStringLiteral("UpdDateTime")).setDateTime(clock);
    t.post();
    card->edtAdrs3->setText(QStringLiteral("ビル"));
    card->btnUpdateClick();
    TAdrsDataRec rec;
    ASSERT_TRUE(data.readRow(changed.RecNo, rec));
    EXPECT_EQ(rec.Adrs3.wide(), QStringLiteral("ビル"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(DtInqiryTest, ListButtonOpensTheEditorAndRefillsTheList)
{
    // The expectations in the handler count only if the dialog opens. This flag makes the test
    // fail when it never does.
    bool seen = false;
    ModalDriver driver;
    // The click on the list button does not return until the dialog closes, so the handler that
    // fills it in and presses OK has to be in place beforehand.
    driver.on<TInputList>([&](TInputList* dialog) {
        seen = true;
        EXPECT_EQ(dialog->tabctlInputList->currentIndex(), 1);
        dialog->edtName->setText(QStringLiteral("係長"));
        dialog->bbtnAdd->click();
        dialog->btnOk->click();
    });
    card->sbtnCorp->click();
    card->bbtnPost->click();
    EXPECT_TRUE(seen);
    ASSERT_EQ(card->cbxPost->count(), 1);
    EXPECT_EQ(card->cbxPost->itemText(0), QStringLiteral("係長"));
}

TEST_F(DtInqiryTest, Screenshot)
{
    LoadCategoryNames(QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/dbctgry.dat"));
    // The main categories are loaded and listed before the values are set, so that the category
    // codes below find their entries.
    card->FillCategoryMainList(0);
    TCardValues v;
    v.Group = 1;
    v.CustomCode = QStringLiteral("T-0001");
    v.Tel = QStringLiteral("03-3211-4455");
    v.MainNumber = true;
    v.Fax = QStringLiteral("03-3211-4456");
    v.PubDate = QStringLiteral(" 2015年04月");
    v.Portable1 = QStringLiteral("090-1234-5678");
    v.Pos = QStringLiteral("100-0005");
    v.JisCode = QStringLiteral("13101");
    v.Tdfkn = QStringLiteral("東京都");
    v.Adrs1 = QStringLiteral("千代田区");
    v.Adrs2 = QStringLiteral("丸の内１－２－３");
    v.Adrs3 = QStringLiteral("丸の内ビル８階");
    v.AdrsKana = QStringLiteral("ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ");
    v.Priv = false;
    // The number has 13 digits to match the company setting above. A personal number has 12.
    v.MyNumber = QStringLiteral("1234567890123");
    v.CorpKanji = QStringLiteral("株式会社トヴァレル商事");
    v.CorpKana = QStringLiteral("ﾄｳﾞｧﾚﾙｼｮｳｼﾞ");
    v.Dptmnt = QStringLiteral("営業部");
    v.Post = QStringLiteral("課長");
    v.EmployeeNo = QStringLiteral("A-1024");
    v.NameKanji = QStringLiteral("髙橋 一郎");
    v.NameKana = QStringLiteral("ﾀｶﾊｼ ｲﾁﾛｳ");
    v.Honor = QStringLiteral("様");
    v.CodeMain = 4;
    v.CodeSub = 1;
    v.URL = QStringLiteral("https://tovarel.example.jp/");
    v.EMail1 = QStringLiteral("takahashi@tovarel.example.jp");
    v.Joint[0] = QStringLiteral("髙橋 花子");
    v.JointHonor[0] = QStringLiteral("様");
    v.JointPrint[0] = true;
    v.Sender = 5;
    v.Keyword[0] = QStringLiteral("年賀状");
    v.Keyword[5] = QStringLiteral("重要");
    v.Note = QStringLiteral("2025年 訪問\n担当: 佐藤");
    v.ProtectMemo[0] = QStringLiteral("口座 1234567");
    v.ExtLink = {QStringLiteral("https://tovarel.example.jp/map"), QStringLiteral("/home/user/見積書.pdf")};
    v.SymbolIndex = 6;
    v.AddDateTime = QStringLiteral(" 2024/04/01 09:30:00");
    v.UpdDateTime = QStringLiteral(" 2026/05/06 07:08:09");
    card->SetFormValues(v);
    card->UpdateMyNumberStatus({0});
    card->resize(card->sizeHint());
    card->show();
    QApplication::processEvents();
    // Without this variable the pages are still drawn and checked for an empty image, but no file
    // is written.
    const QString folder = qEnvironmentVariable("TOVAREL_SCREENSHOT_DIR");
    for (int page = 0; page < card->pgctlData->count(); ++page) {
        card->pgctlData->setCurrentIndex(page);
        // Lets the newly chosen page be laid out and painted before it is grabbed.
        QApplication::processEvents();
        const QImage image = card->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty())
            image.save(folder + QStringLiteral("/DataInquiry%1.png").arg(page));
    }
    // The card is hidden and not closed, because closing would meet its check for unsaved input.
    card->hide();
}

TEST_F(DtInqiryTest, ClosingAsksOrDropsAndReleasesTheLists)
{
    FakeCardList search;
    TCardItem item;
    item.isDirectory = true;
    item.directory = Hit("0311110000", QStringLiteral("株式会社テスト"));
    search.items.push_back(item);
    search.current = 0;
    SetCardListWindow(lsNameAdrsSearch, &search);
    card->SetListSource(lsNameAdrsSearch);
    card->ShowDirectoryRecord(item.directory);
    card->show();

    // A registered hit stays on the card as the new baseline.
    card->btnAdd->click();
    EXPECT_EQ(data.table->recordCount(), 1);
    ASSERT_FALSE(card.isNull());
    EXPECT_FALSE(card->HasUnsavedInput());

    card->edtAdrs3->setText(QStringLiteral("別館"));
    messages.answer(MsgSeam::IdCancel);
    EXPECT_FALSE(card->close()) << "Cancel keeps the card open";
    // A refused close must not release the list, so its position is still the first hit.
    EXPECT_EQ(search.current, 0);

    // With FormClose off the card closes without a question and the typed text is dropped. The
    // record count below stays at 1.
    MainSettings.FormClose = false;
    const int colours = search.colorUpdates;
    EXPECT_TRUE(card->close());
    FlushDeletes();
    EXPECT_TRUE(card.isNull());
    EXPECT_TRUE(DataInquiry.isNull());
    // On closing, the card takes its mark off the list: the position goes to -1 and the colours
    // are updated once more.
    EXPECT_EQ(search.current, -1);
    EXPECT_GT(search.colorUpdates, colours);
    EXPECT_EQ(data.table->recordCount(), 1) << "closed without saving";
    // The file is read only after the card is gone, so it shows that closing stored the window
    // position.
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("DATA INQUIRY"), QStringLiteral("Left")));
}

// Another login, a process of its own, saves the shown row between the card's showing and its save: every
// answer to the question keeps what it says, and the arrows' save meets the same question.
TEST_F(DtInqiryTest, SaveOverAnotherLoginsChangeAsksAndLosesNothing)
{
    const qint32 recNo =
        CardFixture::addPerson(QStringLiteral("山田太郎"), {{"AdrsKana", ToAnsi(QStringLiteral("ﾔﾏﾀﾞ"))}});
    // A second row gives the "next" arrow somewhere to go. Without it the button would be disabled
    // and its click would do nothing.
    addPerson(QStringLiteral("鈴木一郎"), "0300000000");
    card->show();
    ASSERT_TRUE(WindowInput::Activate(card));
    showRow(0);
    // Starts the helper mode at the top of this file on the same data folder. The name is passed
    // as hex text, the form NameKanji is stored in, so only ASCII has to pass through the
    // environment. Waiting for the end makes sure the other process has let go of the table.
    const auto otherSaves = [&](const QString& name) {
        QProcess other;
        EXPECT_EQ(StartHolder(other, {{"CARD_OTHER_FOLDER", data.folder()},
                                      {"CARD_OTHER_RECNO", QString::number(recNo)},
                                      {"CARD_OTHER_FIELD", QStringLiteral("NameKanji")},
                                      {"CARD_OTHER_VALUE", QString::fromLatin1(WideToHexText(name))}}),
                  "saved");
        EXPECT_TRUE(other.waitForFinished(20000));
    };
    // Reads name and reading from the table, not from the card, so each step can compare what is
    // stored with what is shown.
    const auto stored = [&] {
        TAdrsDataRec r;
        EXPECT_TRUE(data.readRow(recNo, r));
        return std::make_pair(HexTextToWide(r.NameKanji.text()), r.AdrsKana.wide());
    };
    const auto typeReading = [&] {
        WindowInput::Click(card->edtAdrsKana);
        // The cursor goes to the end first, so the typed text is added to the reading instead of
        // landing inside it.
        WindowInput::Key(Qt::Key_End);
        WindowInput::Type(QStringLiteral("ﾀﾛｳ"));
        EXPECT_EQ(card->edtAdrsKana->text(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));
    };
    // The other save has to come after the card has loaded the row, as the card compares the row
    // with what it loaded.
    otherSaves(QStringLiteral("山田花子"));
    typeReading();

    // Cancel: back to the card with its input; the row as the other login saved it.
    messages.answer(MsgSeam::IdCancel);
    WindowInput::Click(card->btnUpdate);
    ASSERT_EQ(messages.count(), 1);
    // The question names only the field the other login changed. The reading typed here is the
    // person's own input and is not listed.
    EXPECT_EQ(messages.last().text, StoredChangedQuestion({QStringLiteral("名前漢字")}));
    EXPECT_EQ(card->edtAdrsKana->text(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));
    EXPECT_EQ(stored(), std::make_pair(QStringLiteral("山田花子"), QStringLiteral("ﾔﾏﾀﾞ")));
    // The arrows' "save" meets the same question; Cancel keeps the card on its record.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdCancel);
    WindowInput::Click(card->sbtnNext);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.last().text, StoredChangedQuestion({QStringLiteral("名前漢字")}));
    EXPECT_EQ(card->GetLoadedRecNo(), recNo);
    EXPECT_EQ(card->edtAdrsKana->text(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));

    // Keeping the stored row: the card shows it, the typed reading gone as the question said.
    messages.answer(MsgSeam::IdNo);
    WindowInput::Click(card->btnUpdate);
    EXPECT_EQ(card->GetLoadedRecNo(), recNo);
    EXPECT_EQ(card->nmedtNameKanji->text(), QStringLiteral("山田花子"));
    EXPECT_EQ(card->edtAdrsKana->text(), QStringLiteral("ﾔﾏﾀﾞ"));
    EXPECT_FALSE(card->HasUnsavedInput());
    EXPECT_EQ(stored(), std::make_pair(QStringLiteral("山田花子"), QStringLiteral("ﾔﾏﾀﾞ")));

    // Overwriting another save: the card's contents are written whole.
    typeReading();
    otherSaves(QStringLiteral("山田次郎"));
    messages.answer(MsgSeam::IdYes);
    WindowInput::Click(card->btnUpdate);
    EXPECT_EQ(messages.count(), 5);
    // The name goes back to the one on the card, replacing the other login's "山田次郎", although only
    // the reading was typed: Yes writes the whole card and not just the changed fields.
    EXPECT_EQ(stored(), std::make_pair(QStringLiteral("山田花子"), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ")));
    EXPECT_FALSE(card->HasUnsavedInput());
}
