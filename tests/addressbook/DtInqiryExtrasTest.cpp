// Tests of the record card's joint print flags, external links, symbol colour, web search, item copy, Enter
// order, page turning, memo fix-ups and name-reading popup.
#include "addressbook/DtInqiry.h"

#include "addressbook/CpItmSet.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/KeywdEdt.h"
#include "addressbook/TntNMDic.h"
#include "core/AppSub.h"
#include "core/CategoryNames.h"
#include "core/CstmClr.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "core/TntNMDEdit.h"
#include "platform/IniFile.h"
#include "support/CardFixtures.h"
#include "support/InputMethodEvents.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/RecordingOpener.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QWindow>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sends the key straight to the widget, without going through the window system as
// WindowInput::Key does.
void PressEnter(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

// Fixture for one record card. It swaps process-wide state (program folder, keyword names,
// registered card services) before each test and puts it back afterwards. Tests first prepare
// settings, then call makeCard(), then showActive() if they depend on the focus.
class DtInqiryExtrasTest : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // These variables are shared by the whole test program, so their values are kept for
        // TearDown before anything replaces them.
        m_savedProgram = ProgramFolder;
        m_savedKeywords = KeywordNames;
        // The name dictionary and the category names used below are loaded from this folder.
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        GroupNames = QStringList{QStringLiteral("指定なし"), QStringLiteral("得意先")};
        // The telephone lookup and the URL entry exist in these tests; they only count their calls.
        RegisterCardService(TCardService::TelLookup, [this](TDataInquiry&, int) { ++telLookups; });
        // Does nothing when called: the Enter test merely needs the focus to reach the postal code
        // button.
        RegisterCardService(TCardService::PosLookup, [](TDataInquiry&, int) {});
        RegisterCardService(TCardService::AddExtLink, [this](TDataInquiry& c, int) {
            // Adds a fixed link to the card that asked, so a test can check both the call count
            // and the new list entry.
            c.AddExtLink(QStringLiteral("https://entered.example.jp/"));
            ++urlEntries;
        });
    }
    void TearDown() override
    {
        // The popup is a child of the card, so it is closed while its parent still exists.
        if (NameDicPopup)
            NameDicPopup->close();
        delete card.data();
        // Runs what is still queued before the services and the fixture go away.
        DeliverPosted();
        // The registry outlives the fixture, and two of the functions registered in SetUp capture
        // it. Left in place, they would refer to a destroyed object in the next test.
        RegisterCardService(TCardService::TelLookup, {});
        RegisterCardService(TCardService::PosLookup, {});
        RegisterCardService(TCardService::AddExtLink, {});
        RegisterCardService(TCardService::WebSearch, {});
        ProgramFolder = m_savedProgram;
        KeywordNames = m_savedKeywords;
        CardFixture::TearDown();
    }

    // Settings files, services and category names that a test wants to differ must be in place
    // before this call. The pointer is held by the fixture, and TearDown deletes the card.
    TDataInquiry* makeCard()
    {
        card = new TDataInquiry(&book, data);
        return card;
    }

    // Focus checks need an active window, because QApplication::focusWidget() reports nothing
    // without one. The ASSERT leaves just this helper, so a test continues after a failure here.
    void showActive()
    {
        card->show();
        card->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(card));
    }

    // Adds a fixed update time, which the item copy test expects to find in the copied line.
    qint32 addPerson(const QString& name)
    {
        return CardFixture::addPerson(name, {{"UpdDateTime", QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10))}});
    }

    // TMemIniFile keeps changes in memory, so without UpdateFile() the card would not see the
    // value.
    void writeSetting(const QString& key, const QString& value)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        ini.WriteString(QStringLiteral("DATA INQUIRY"), key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }

    // Joins the number and address columns, so that one comparison covers the content, order and
    // numbering of the list.
    QStringList links() const
    {
        QStringList out;
        for (int i = 0; i < card->lvExtLink->topLevelItemCount(); ++i)
            out << card->lvExtLink->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                       card->lvExtLink->topLevelItem(i)->text(1);
        return out;
    }

    int telLookups = 0;
    int urlEntries = 0;

private:
    QString m_savedProgram;
    QStringList m_savedKeywords;
};

// ---------------------------------------------------------------------------------------------------------
// Joint owner and print flags

TEST_F(DtInqiryExtrasTest, JointOwnerAndPrintButtons)
{
    makeCard();
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is emitted by hand.
    const auto chooseOwner = [this](int index) {
        card->cbxJointOwner->setCurrentIndex(index);
        emit card->cbxJointOwner->activated(index);
    };
    card->nmedtJoint[0]->setText(QStringLiteral("花子"));
    // setText() does not emit editingFinished(). The owner list takes in a new name on that
    // signal, which gives three entries here: "本人" and the two names.
    emit card->nmedtJoint[0]->editingFinished();
    card->nmedtJoint[1]->setText(QStringLiteral("次郎"));
    emit card->nmedtJoint[1]->editingFinished();
    ASSERT_EQ(card->cbxJointOwner->count(), 3);

    // Choosing joint 2 as owner presses its print button.
    EXPECT_FALSE(card->sbtnJointPrint[1]->isChecked());
    // List index 0 is "本人", so index 2 is the second joint name, whose button has array index 1.
    chooseOwner(2);
    EXPECT_EQ(card->FormValues().JointOwner, 2);
    EXPECT_TRUE(card->sbtnJointPrint[1]->isChecked());
    EXPECT_EQ(card->sbtnJointPrint[1]->property("picture").toString(), QStringLiteral("PRINTER"));
    // The owner's button cannot be released; another one can.
    card->sbtnJointPrint[1]->click();
    EXPECT_TRUE(card->sbtnJointPrint[1]->isChecked());
    card->sbtnJointPrint[0]->click();
    EXPECT_TRUE(card->sbtnJointPrint[0]->isChecked());
    card->sbtnJointPrint[0]->click();
    EXPECT_FALSE(card->sbtnJointPrint[0]->isChecked());
    EXPECT_EQ(card->sbtnJointPrint[0]->property("picture").toString(), QStringLiteral("NOPRINT"));
    // "本" may be released while it is not the owner's.
    card->sbtnJointPrintM->click();
    EXPECT_FALSE(card->sbtnJointPrintM->isChecked());

    // A renamed owner keeps its entry; an emptied owner hands the place back to "本人".
    card->nmedtJoint[1]->setText(QStringLiteral("次郎丸"));
    // The entry follows the text at once, without editingFinished().
    EXPECT_EQ(card->cbxJointOwner->currentText(), QStringLiteral("次郎丸"));
    card->cbxJointHonor[1]->setEditText(QStringLiteral("様"));
    // Clearing the text resets owner, honorific and print button immediately. The name's list
    // entry goes only with editingFinished() below, leaving "本人" and "花子".
    card->nmedtJoint[1]->clear();
    EXPECT_EQ(card->FormValues().JointOwner, 0);
    EXPECT_EQ(card->cbxJointOwner->currentIndex(), 0);
    EXPECT_FALSE(card->cbxJointHonor[1]->isEnabled());
    EXPECT_TRUE(card->cbxJointHonor[1]->currentText().isEmpty());
    EXPECT_FALSE(card->sbtnJointPrint[1]->isChecked());
    emit card->nmedtJoint[1]->editingFinished();
    EXPECT_EQ(card->cbxJointOwner->count(), 2);

    // "本" as owner again stays down.
    chooseOwner(1);
    // The button was released earlier in this test and the owner was already "本人", so the choice
    // goes to joint 1 and back to show that it is pressed again.
    chooseOwner(0);
    EXPECT_TRUE(card->sbtnJointPrintM->isChecked());
    card->sbtnJointPrintM->click();
    EXPECT_TRUE(card->sbtnJointPrintM->isChecked());
}

// The record's switches are reached by Tab and pressed by Space, so a joint name is marked for printing
// from the keyboard; Enter passes over them as it did and moves on from a focused one.
TEST_F(DtInqiryExtrasTest, SwitchesTakeTabAndSpaceAndEnterMovesOn)
{
    makeCard();
    showActive();
    TDataInquiry* c = card;
    // Returns the object name instead of a pointer, so a failed comparison shows readable names.
    const auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("none");
    };
    // The names Tab visits from `from` until it reaches `until`.
    const auto tabs = [&focused](QWidget* from, QWidget* until) {
        from->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // The limit of 20 steps turns a broken tab chain into a failed comparison instead of an
        // endless loop. The start widget is not in the result, but the end widget is.
        for (int i = 0; i < 20 && QApplication::focusWidget() != until; ++i) {
            WindowInput::Key(Qt::Key_Tab);
            visited << focused();
        }
        return visited;
    };

    // 個人/会社 is one stop, at the one that is down; an arrow key moves to the other and presses it.
    EXPECT_EQ(tabs(c->edtAdrsKana, c->edtMyNumber), (QStringList{"sbtnPriv", "edtMyNumber"}));
    // The focus is on edtMyNumber, so one step back lands on the pressed button of the pair.
    WindowInput::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    WindowInput::Key(Qt::Key_Right);
    EXPECT_TRUE(c->sbtnCorp->isChecked());
    EXPECT_TRUE(c->nmedtCorpKanji->isEnabled());
    // The focus has to move together with the pressed state, or the next arrow key would start
    // from the wrong button.
    EXPECT_EQ(focused(), QStringLiteral("sbtnCorp"));
    WindowInput::Key(Qt::Key_Left);
    EXPECT_TRUE(c->sbtnPriv->isChecked());
    // Widgets on a hidden page cannot take the focus, so the page is turned before each group of
    // checks that needs it.
    c->pgctlData->setCurrentIndex(1);
    // No joint name is filled in yet, but the five joint buttons are still tab stops.
    EXPECT_EQ(tabs(c->cbxJointOwner, c->sbtnPrintException),
              (QStringList{"sbtnJointPrintM", "sbtnJointPrint1", "sbtnJointPrint2", "sbtnJointPrint3",
                           "sbtnJointPrint4", "sbtnJointPrint5", "cbxSender", "sbtnPrintTarget",
                           "sbtnPrintException"}));
    // Backtab walks the same way back.
    WindowInput::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("sbtnPrintTarget"));

    // Space presses the focused switch, under the rules of its group.
    const auto space = [](QWidget* b) {
        b->setFocus(Qt::TabFocusReason);
        WindowInput::Key(Qt::Key_Space);
    };
    space(c->sbtnPrintTarget);
    EXPECT_TRUE(c->sbtnPrintTarget->isChecked());
    // Target and exception exclude each other, so pressing the second must release the first.
    space(c->sbtnPrintException);
    EXPECT_TRUE(c->sbtnPrintException->isChecked());
    EXPECT_FALSE(c->sbtnPrintTarget->isChecked());
    // A joint print button needs a name beside it. The same key press is repeated after a name is
    // entered and then works.
    space(c->sbtnJointPrint[0]);
    EXPECT_FALSE(c->sbtnJointPrint[0]->isChecked()) << "no joint name 1";
    c->nmedtJoint[0]->setText(QStringLiteral("花子"));
    space(c->sbtnJointPrint[0]);
    EXPECT_TRUE(c->sbtnJointPrint[0]->isChecked());
    EXPECT_EQ(c->sbtnJointPrint[0]->property("picture").toString(), QStringLiteral("PRINTER"));
    space(c->sbtnJointPrint[0]);
    EXPECT_FALSE(c->sbtnJointPrint[0]->isChecked());
    c->pgctlData->setCurrentIndex(0);
    space(c->sbtnCorp);
    EXPECT_TRUE(c->sbtnCorp->isChecked());
    EXPECT_EQ(focused(), QStringLiteral("nmedtCorpKanji")) << "as a click on 会社";
    EXPECT_TRUE(c->cbxDptmnt->isEnabled());

    // Enter: the joint owner list still goes on to the sender; a focused switch moves to the field after.
    c->pgctlData->setCurrentIndex(1);
    // Starting from the first and the last print button shows that Enter leaves the whole strip at
    // once instead of going to the next button.
    const struct
    {
        QWidget* from;
        QWidget* to;
    } enters[] = {
        {c->cbxJointOwner, c->cbxSender},
        {c->sbtnJointPrintM, c->cbxSender},
        {c->sbtnJointPrint[4], c->cbxSender},
    };
    for (const auto& k : enters) {
        SCOPED_TRACE(k.from->objectName().toStdString());
        k.from->setFocus(Qt::TabFocusReason);
        WindowInput::Key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), k.to) << focused().toStdString();
    }
    c->sbtnPrintTarget->setFocus(Qt::TabFocusReason);
    // Compared after Enter, because a push button with the focus could also react to that key.
    const bool wasDown = c->sbtnPrintTarget->isChecked();
    WindowInput::Key(Qt::Key_Return);
    EXPECT_EQ(c->sbtnPrintTarget->isChecked(), wasDown) << "Enter moves on, it does not press";
    EXPECT_NE(QApplication::focusWidget(), c->sbtnPrintTarget);
    EXPECT_NE(QApplication::focusWidget(), c->sbtnPrintException);

    // The record navigation buttons stay out of the tab order, and a click leaves the focus where it was.
    EXPECT_EQ(c->sbtnNext->focusPolicy(), Qt::NoFocus);
    // edtURL is on the page now shown, so it can hold the focus that the mouse click must not take
    // away.
    c->edtURL->setFocus();
    WindowInput::Click(c->sbtnJointPrintM);
    EXPECT_EQ(focused(), QStringLiteral("edtURL"));
}

// ---------------------------------------------------------------------------------------------------------
// External links

TEST_F(DtInqiryExtrasTest, LinksAddedOnceRenumberedAndCappedAtTen)
{
    makeCard();
    MessageRecorder messages;
    EXPECT_TRUE(card->bbtnAddExtLink->isEnabled());
    EXPECT_FALSE(card->bbtnDelExtLink->isEnabled());

    // Four calls give two entries: the second differs from the first just in ASCII letter case,
    // and the empty text is ignored.
    card->AddExtLink(QStringLiteral("https://Example.jp/Page"));
    card->AddExtLink(QStringLiteral("HTTPS://EXAMPLE.JP/page"));     // the same, ignoring letter case
    card->AddExtLink(QStringLiteral("https://example.jp/ｐａｇｅ")); // full-width letters are not folded
    card->AddExtLink(QString());
    EXPECT_EQ(links(), (QStringList{"1 https://Example.jp/Page", "2 https://example.jp/ｐａｇｅ"}));
    // The link added last becomes the current row.
    EXPECT_EQ(card->lvExtLink->currentItem()->text(0), QStringLiteral("2"));
    EXPECT_TRUE(card->bbtnDelExtLink->isEnabled());

    // A link the book cannot store is refused with a message.
    messages.answer(MsgSeam::IdOk);
    // The emoji has no code in code page 932.
    card->AddExtLink(QStringLiteral("/home/user/😀.txt"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(card->lvExtLink->topLevelItemCount(), 2);

    // Two links are present, so numbers 3 to 10 fill the list and the last two of these ten calls
    // are dropped.
    for (int i = 3; i <= 12; ++i)
        card->AddExtLink(QStringLiteral("/srv/link%1").arg(i));
    EXPECT_EQ(card->lvExtLink->topLevelItemCount(), MaxExtLinks);
    EXPECT_EQ(links().last(), QStringLiteral("10 /srv/link10"));
    EXPECT_FALSE(card->bbtnAddExtLink->isEnabled());

    // Deleting renumbers and keeps the selection at the deleted place, or on the new last row.
    card->lvExtLink->setCurrentItem(card->lvExtLink->topLevelItem(1));
    // Removing the second of ten moves link3 up to number 2, and the selection stays on that
    // place.
    card->bbtnDelExtLink->click();
    EXPECT_EQ(card->lvExtLink->topLevelItemCount(), 9);
    EXPECT_EQ(links().at(1), QStringLiteral("2 /srv/link3"));
    EXPECT_EQ(links().last(), QStringLiteral("9 /srv/link10"));
    EXPECT_EQ(card->lvExtLink->currentItem()->text(1), QStringLiteral("/srv/link3"));
    EXPECT_TRUE(card->bbtnAddExtLink->isEnabled());
    // Index 8 is the last of the nine rows, so after the deletion there is no row at that place
    // and the new last one, number 8, is selected.
    card->lvExtLink->setCurrentItem(card->lvExtLink->topLevelItem(8));
    card->bbtnDelExtLink->click();
    EXPECT_EQ(card->lvExtLink->currentItem()->text(0), QStringLiteral("8"));
    // Depends on each deletion leaving another row selected; otherwise the loop would not end.
    while (card->lvExtLink->topLevelItemCount() > 0)
        card->bbtnDelExtLink->click();
    EXPECT_FALSE(card->bbtnDelExtLink->isEnabled());
    EXPECT_EQ(card->FormValues().ExtLink, QStringList());

    // "URLを登録" goes to the URL entry window; "ファイルを登録" to the open dialog.
    card->pmiExtURLClick();
    EXPECT_EQ(urlEntries, 1);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/見積書.pdf");
    QFile f(file);
    // The dialog accepts existing files, so an empty one is created first.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A known place away from the screen corner makes the dialog's offset from the card
    // measurable.
    card->move(20, 30);
    QPoint placed;
    bool seen = false;
    ModalDriver driver;
    // The handler runs while the dialog is open and pmiExtFileClick() is still waiting for it, so
    // the flags it sets are checked after the call returns.
    driver.on<QFileDialog>([&](QFileDialog* d) {
        seen = true;
        placed = d->pos();
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        // The name box has the focus by now, and selectFile() leaves a focused box as typed.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(file);
        // QFileDialog::accept() is protected, so it is called by name through the meta object.
        QMetaObject::invokeMethod(d, "accept");
    });
    card->pmiExtFileClick();
    EXPECT_TRUE(seen);
    EXPECT_EQ(links(), (QStringList{"1 https://entered.example.jp/", QStringLiteral("2 ") + file}));
    EXPECT_EQ(placed, card->frameGeometry().topLeft() + QPoint(15, 15));
}

TEST_F(DtInqiryExtrasTest, LinkButtonsCarryTheirHints)
{
    makeCard();
    // Pairs each button with its exact text; the object name in the message tells which pair
    // failed.
    const struct
    {
        QToolButton* button;
        QString hint;
    } cases[] = {
        {card->bbtnQRMap, QStringLiteral("iMapFan/ケータイ地図MapFanにリンク")},
        {card->bbtnGetURL, QStringLiteral("URL取り込み")},
        {card->bbtnOpenURL, QStringLiteral("ブラウザー起動")},
        {card->bbtnEMail1, QStringLiteral("メーラー起動")},
        {card->bbtnEMail2, QStringLiteral("メーラー起動")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.button->toolTip(), c.hint) << c.button->objectName().toStdString();
}

TEST_F(DtInqiryExtrasTest, UrlItemWaitsForTheUrlWindow)
{
    // Removed before the card is built, so the card starts without a URL entry window. The add
    // button must stay usable, since files can still be registered.
    RegisterCardService(TCardService::AddExtLink, {});
    makeCard();
    EXPECT_TRUE(card->bbtnAddExtLink->isEnabled());
    EXPECT_FALSE(card->pmiExtURL->isEnabled());
    EXPECT_TRUE(card->pmiExtFile->isEnabled());
    // The first link switches the delete button on. That refresh must not switch the add button
    // off because of the absent service.
    card->AddExtLink(QStringLiteral("/srv/a"));
    EXPECT_TRUE(card->bbtnAddExtLink->isEnabled());
    EXPECT_TRUE(card->bbtnDelExtLink->isEnabled());
    EXPECT_TRUE(card->bbtnOpenExtLink->isEnabled());
}

TEST_F(DtInqiryExtrasTest, OpeningHandsTheLinkItselfToTheShell)
{
    makeCard();
    QList<TShellOpenRequest> opened;
    // The opener is process-wide, so the previous one is kept and put back before the test ends.
    auto previous = SetShellOpener(std::make_unique<RecordingOpener>(&opened));
    // Both texts hold characters that a command shell would interpret: blanks, quotes, a semicolon
    // and substitutions. They have to arrive unchanged as the file, with parameters and folder
    // empty.
    const QStringList hostile{QStringLiteral("/tmp/a b\"; rm -rf ~ #"),
                              QStringLiteral("https://example.jp/?q=`id`&x=$(reboot)")};
    // Starts from the card's current values, so nothing but the links is changed.
    card->SetFormValues([&] {
        TCardValues v = card->FormValues();
        v.ExtLink = hostile;
        return v;
    }());
    card->bbtnOpenExtLinkClick(); // nothing selected
    EXPECT_TRUE(opened.isEmpty());
    for (int i = 0; i < hostile.size(); ++i) {
        card->lvExtLink->setCurrentItem(card->lvExtLink->topLevelItem(i));
        // Takes a different route for each link: the open button for the first, a double click for
        // the second.
        if (i == 0)
            card->bbtnOpenExtLink->click();
        else
            emit card->lvExtLink->itemDoubleClicked(card->lvExtLink->topLevelItem(i), 1);
    }
    // Restored before the ASSERT below, which could leave the test while the opener still points
    // to a local list.
    SetShellOpener(std::move(previous));
    ASSERT_EQ(opened.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(opened[i].file, hostile[i]);
        EXPECT_TRUE(opened[i].parameters.isEmpty());
        EXPECT_TRUE(opened[i].folder.isEmpty());
    }
}

TEST_F(DtInqiryExtrasTest, AProgramLinkAsksFirstAndAFailedOpenIsReported)
{
    // Answers ENOEXEC for documents nothing can open.
    struct Opener : TShellOpener
    {
        // Ownership of the opener passes to SetShellOpener, so the record of opened files lives
        // outside it.
        QStringList* opened;
        int Open(const TShellOpenRequest& r) override
        {
            opened->append(r.file);
            return r.file.endsWith(QLatin1String(".xyz")) ? ENOEXEC : 0;
        }
    };
    const QString folder = DataRootFolder;
    const QString program = folder + "run-me";
    WriteFileBytes(program, "#!/bin/sh\n");
    // Adds the execute permission to those the file already has. The launcher file gets no such
    // permission and must be recognised as a program without it.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    WriteFileBytes(folder + "launcher.desktop", "[Desktop Entry]\n");
    WriteFileBytes(folder + "notes.txt", "text");
    WriteFileBytes(folder + "odd.xyz", "?");

    makeCard();
    QStringList opened;
    auto opener = std::make_unique<Opener>();
    opener->opened = &opened;
    auto previous = SetShellOpener(std::move(opener));
    card->SetFormValues([&] {
        TCardValues v = card->FormValues();
        v.ExtLink =
            QStringList{program, folder + "launcher.desktop", folder + "notes.txt", folder + "odd.xyz"};
        return v;
    }());
    const auto open = [this](int row) {
        card->lvExtLink->setCurrentItem(card->lvExtLink->topLevelItem(row));
        card->bbtnOpenExtLink->click();
    };

    MessageRecorder rec;
    // Two refusals are queued, one for each of the two programs opened next.
    rec.answer(MsgSeam::IdNo).answer(MsgSeam::IdNo);
    open(0);
    open(1);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.messages()[0].text,
              QStringLiteral("「") + program +
                  QStringLiteral("」はプログラムです  \r\n起動してもよろしいですか？  "));
    // The second button, No, is the default, so pressing Enter without reading does not start a
    // program.
    EXPECT_EQ(rec.last().flags, unsigned(MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2));

    rec.answer(MsgSeam::IdYes);
    open(0);
    EXPECT_EQ(opened, QStringList{program});
    open(2); // a document opens without a question
    // Two refusals and one consent make three messages; opening the text file must not add
    // another.
    EXPECT_EQ(rec.count(), 3);
    rec.answer(MsgSeam::IdOk);
    open(3);
    // The opener was called for the failing document too: program, notes and this one. Its nonzero
    // result is what leads to the fourth message.
    EXPECT_EQ(opened.size(), 3);
    ASSERT_EQ(rec.count(), 4);
    EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("リンク先を開くことができませんでした  \r\n")));
    EXPECT_TRUE(rec.last().text.endsWith(QStringLiteral("RC = ") + QString::number(ENOEXEC) + "  "));
    SetShellOpener(std::move(previous));
}

TEST_F(DtInqiryExtrasTest, EscapeClosesAnOpenDropDownBeforeTheCard)
{
    makeCard();
    card->show();
    // Activates the card directly, because a popup and its shortcuts depend on the active window.
    QApplication::setActiveWindow(card);
    card->cbxGroup->setFocus();
    card->cbxGroup->showPopup();
    ASSERT_TRUE(QApplication::activePopupWidget());
    // Through the window system, as a key press arrives: shortcuts are matched on that path.
    const auto escape = [this] {
        // While the list is open, its own window receives the key; afterwards the card's window
        // does.
        QWindow* target = card->windowHandle();
        if (QWidget* popup = QApplication::activePopupWidget())
            target = popup->window()->windowHandle();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key_Escape);
    };
    escape();
    // The first Escape must be used up by the list. If it also reached the card, unsaved input
    // would be lost.
    EXPECT_FALSE(QApplication::activePopupWidget());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    // The card is activated again after the popup has gone, so that the second Escape finds it.
    // Closing may also delete the card, so the last check accepts a null pointer.
    QApplication::setActiveWindow(card);
    escape();
    EXPECT_TRUE(card.isNull() || !card->isVisible());
}

// ---------------------------------------------------------------------------------------------------------
// Symbol colour and web search

TEST_F(DtInqiryExtrasTest, ColourDialogSharesTheCustomColours)
{
    {
        // The block ends the writer's life before the card opens the same file.
        TMemIniFile ini(DataRootFolder + QStringLiteral("CstmClr.ini"));
        ini.WriteString(QStringLiteral("COMMON"), QStringLiteral("0"), QStringLiteral("0000FF"));
        // An unreadable entry is read as black and is written back as "000000".
        ini.WriteString(QStringLiteral("COMMON"), QStringLiteral("1"), QStringLiteral("not a colour"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    makeCard();
    EXPECT_EQ(ColorFromValue(card->FormValues().SymbolColor), ColorFromValue(DefaultSymbolColor));

    QColor initial, custom0, custom1;
    bool seen = false;
    ModalDriver driver;
    // Reads what the card put into the dialog before changing anything, then sets a custom colour
    // and a chosen colour.
    driver.on<QColorDialog>([&](QColorDialog* d) {
        seen = true;
        initial = d->currentColor();
        custom0 = QColorDialog::customColor(0);
        custom1 = QColorDialog::customColor(1);
        QColorDialog::setCustomColor(5, QColor(0x12, 0x34, 0x56));
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        d->accept();
    });
    card->bbtnSymbolColor->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(initial, ColorFromValue(DefaultSymbolColor));
    EXPECT_EQ(custom0, QColor(0xFF, 0, 0)) << "red is the low byte";
    EXPECT_EQ(custom1, QColor(0, 0, 0));
    // Red is the low byte, so red 0x10, green 0x20 and blue 0x30 become 0x302010. Custom colour 5
    // is stored in the same order, as "563412".
    EXPECT_EQ(card->FormValues().SymbolColor, 0x302010);
    EXPECT_EQ(card->pnlSymbolColor->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    const TMemIniFile ini(DataRootFolder + QStringLiteral("CstmClr.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("0"), {}), QStringLiteral("0000FF"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("1"), {}), QStringLiteral("000000"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("5"), {}), QStringLiteral("563412"));
    // Slot 15 was not set in this test, yet it is written as well.
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("15"), {}), QStringLiteral("000000"));

    // Cancel changes nothing.
    driver.on<QColorDialog>([](QColorDialog* d) {
        // The colour is changed before rejecting, so a card that followed the dialog's current
        // colour would fail.
        d->setCurrentColor(Qt::white);
        d->reject();
    });
    card->bbtnSymbolColor->click();
    EXPECT_EQ(card->FormValues().SymbolColor, 0x302010);
}

TEST_F(DtInqiryExtrasTest, WebSearchStartsWithTheCompanyName)
{
    QStringList words;
    // Asks the card for its search word at the moment of the click, which is what changes between
    // the two clicks.
    RegisterCardService(TCardService::WebSearch,
                        [&words](TDataInquiry& c, int) { words << c.WebSearchWord(); });
    makeCard();
    ASSERT_TRUE(card->bbtnWebSearch->isEnabled());
    card->nmedtCorpKanji->setText(QStringLiteral("株式会社トヴァレル"));
    card->bbtnWebSearch->click(); // private person: the company name does not apply
    card->sbtnCorp->click();
    card->bbtnWebSearch->click();
    EXPECT_EQ(words, (QStringList{QString(), QStringLiteral("株式会社トヴァレル")}));
}

// ---------------------------------------------------------------------------------------------------------
// Item copy

TEST_F(DtInqiryExtrasTest, CopiedLineFollowsTheChosenItems)
{
    addPerson(QStringLiteral("山田太郎"));
    // Chosen: name, telephone, note, print choice, joint owner, links, mark, dates, group; in that order.
    const QList<int> chosen{23, 3, 55, 45, 44, 67, 68, 69, 70, 71, 72, 0, 17};
    QStringList order, flags;
    for (int n : chosen)
        order << QString::number(n), flags << QStringLiteral("1");
    // The remaining items follow with flag 0. The stored order must name each item exactly once,
    // or the setting falls back to the defaults, as the setting tests show.
    for (int n = 0; n < CopyItemCount; ++n)
        if (!chosen.contains(n))
            order << QString::number(n), flags << QStringLiteral("0");
    writeSetting(QStringLiteral("CopyItemIndex"), order.join(u','));
    writeSetting(QStringLiteral("CopyItemCopy"), flags.join(u','));
    makeCard();
    showRow(0);

    // The telephone number has blanks around it, which are trimmed, and the note has a line break,
    // which becomes a tab. Links are joined by a tab too, so that a comma separates items and not
    // parts of one item.
    TCardValues v = card->FormValues();
    v.Group = 1;
    v.Tel = QStringLiteral(" 03-1111-2222 ");
    v.Note = QStringLiteral("一行目\n二行目");
    v.PrintException = true;
    v.Joint[0] = QStringLiteral("花子");
    v.JointOwner = 1;
    v.ExtLink = {QStringLiteral("https://a.example/"), QStringLiteral("/srv/b")};
    v.SymbolIndex = 6;
    v.MyNumber = QStringLiteral("123456789012");
    card->SetFormValues(v);
    card->btnCopyClick();
    // Item 17, chosen last, is the number at the end of the line. The dates come from the stored
    // record, each split into a date item and a time item.
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QStringLiteral("山田太郎,03-1111-2222,一行目\t二行目,印刷除外,花子,https://a.example/\t/srv/b,★,"
                       "2020/01/02,03:04:05,2021/06/07,08:09:10,得意先,123456789012\r\n"));

    // In the protected state the number is one "*" per byte.
    AdminPassword = QStringLiteral("secret");
    // The twelve digits become twelve stars; the other items are copied as before.
    EXPECT_TRUE(card->CopyText().endsWith(QStringLiteral(",得意先,************\r\n")));
    // The password is a global variable, so it is cleared before the next part.
    AdminPassword.clear();

    // A directory hit has no dates.
    TDirDetailRec hit;
    // Zeroed first, so that Tel, filled in the next step, is the one field with content.
    std::memset(&hit, 0, sizeof hit);
    std::memcpy(hit.Tel, "0311112222", 10);
    card->ShowDirectoryRecord(hit);
    // Five commas in a row stand for four empty date and time items before the group. The group is
    // still filled, while the number after it is empty.
    EXPECT_TRUE(card->CopyText().endsWith(QStringLiteral(",,,,,得意先,\r\n")))
        << card->CopyText().toStdString();
}

TEST_F(DtInqiryExtrasTest, DefaultCopyHoldsEveryItemAndEndsWithALineBreak)
{
    makeCard();
    const QString text = card->CopyText();
    // An empty card has no commas of its own, so 75 items give 74 separators.
    EXPECT_EQ(text.count(u','), CopyItemCount - 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("指定なし"))); // the print choice of an empty card
}

TEST(CopyItemSettingTest, StoredTextsFallBackToTheDefaults)
{
    QStringList order, flags;
    // The order runs from 74 down to 0, so a first item of 74 proves that the stored text was
    // used, while the default order begins with 0. The flags alternate, so they cannot be mistaken
    // for the default of all ones.
    for (int n = CopyItemCount - 1; n >= 0; --n)
        order << QString::number(n), flags << QString::number(n % 2);
    QStringList duplicate = order;
    // Item 70 now appears twice and 71 is absent, though the count is still right.
    duplicate[3] = duplicate[4];
    QStringList foreign = order;
    // Item numbers run from 0 to 74, so 75 is the first one out of range.
    foreign[0] = QStringLiteral("75");
    struct Case
    {
        const char* what;
        QString index, copy;
        int firstItem;
        bool allCopied;
    };
    // A bad order discards both texts. A flag text of the wrong length discards the flags alone
    // and keeps the order, as the second case shows.
    const Case cases[] = {
        {"reversed, flags kept", order.join(u','), flags.join(u','), 74, false},
        {"flags of another count", order.join(u','), QStringLiteral("1,0"), 74, true},
        {"missing", QString(), QString(), 0, true},
        {"74 entries", order.mid(1).join(u','), flags.join(u','), 0, true},
        {"an item twice", duplicate.join(u','), flags.join(u','), 0, true},
        {"no such item", foreign.join(u','), flags.join(u','), 0, true},
        {"not a number", QString(order.join(u',')).replace(QStringLiteral("12"), QStringLiteral("x")),
         flags.join(u','), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TCopyItemEntries e = ParseCopyItems(c.index, c.copy);
        EXPECT_EQ(e[0].ItemNo, c.firstItem);
        EXPECT_EQ(e[0].ItemIndex, c.firstItem);
        const bool all = std::all_of(e.begin(), e.end(), [](const TCopyItemEntry& x) { return x.Copy == 1; });
        EXPECT_EQ(all, c.allCopied);
        // Just the fully accepted setting can be written back to the same texts; in the other
        // cases at least one text was replaced by defaults.
        if (!c.allCopied) {
            EXPECT_EQ(CopyItemIndexText(e), c.index);
            EXPECT_EQ(CopyItemCopyText(e), c.copy);
        }
    }
}

TEST(CopyItemSettingTest, NothingChosenGivesOnlyTheLineBreak)
{
    TCopyItemEntries none = DefaultCopyItems();
    for (TCopyItemEntry& e : none)
        e.Copy = 0;
    QStringList texts;
    for (int i = 0; i < CopyItemCount; ++i)
        texts << QStringLiteral("a,b");
    // With nothing chosen there are no separators either, so the final line break depends on the
    // last argument alone.
    EXPECT_EQ(CopyItemsText(texts, none, true), QStringLiteral("\r\n"));
    EXPECT_EQ(CopyItemsText(texts, none, false), QString());
    // Commas inside a text are copied as they are.
    none[4].Copy = 1;
    EXPECT_EQ(CopyItemsText(texts, none, false), QStringLiteral("a,b"));
}

TEST_F(DtInqiryExtrasTest, SettingDialogChangesAndStoresTheOrder)
{
    makeCard();
    bool seen = false;
    ModalDriver driver;
    driver.on<TCopyItemSet>([&](TCopyItemSet* d) {
        seen = true;
        // Moving item 23 to the top pushes item 0 to the second row, so the uncheck that follows
        // hits item 0. The order of these steps matters.
        d->lvCopyItem->setCurrentRow(23);
        d->bbtnTop->click();
        d->lvCopyItem->item(1)->setCheckState(Qt::Unchecked);
        d->chkLastReturn->setChecked(false);
        d->btnOk->click();
    });
    card->bbtnCopySetting->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(card->CopyItems()[0].ItemNo, 23);
    EXPECT_EQ(card->CopyItems()[1].ItemNo, 0);
    EXPECT_EQ(card->CopyItems()[1].Copy, 0);
    EXPECT_FALSE(card->CopyLastReturn());
    // Opened after the dialog closed, so it shows what was stored and not merely what the card
    // remembers.
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_TRUE(ini.ReadString(QStringLiteral("DATA INQUIRY"), QStringLiteral("CopyItemIndex"), {})
                    .startsWith(QStringLiteral("23,0,1,2,")));
    EXPECT_TRUE(ini.ReadString(QStringLiteral("DATA INQUIRY"), QStringLiteral("CopyItemCopy"), {})
                    .startsWith(QStringLiteral("1,0,1,")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATA INQUIRY"), QStringLiteral("LastReturn"), {}),
              QStringLiteral("0"));

    // Cancel keeps the setting.
    driver.on<TCopyItemSet>([](TCopyItemSet* d) {
        // Re-sorting would put item 0 first, so finding 23 there afterwards shows that Cancel
        // dropped the change.
        d->bbtnReSort->click();
        d->btnCancel->click();
    });
    card->bbtnCopySetting->click();
    EXPECT_EQ(card->CopyItems()[0].ItemNo, 23);
}

// ---------------------------------------------------------------------------------------------------------
// Enter order

TEST_F(DtInqiryExtrasTest, EnterMovesThroughTheFieldsAndSkipsLockedOnes)
{
    // Loaded before the card is built; the case with a major category needs a real list of minor
    // ones.
    LoadCategoryNames(QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/dbctgry.dat"));
    makeCard();
    showActive();
    // One step of the Enter order: prepare the card, press Enter in "from", expect the focus in
    // "to". A false caretAtEnd means that the caret is not checked.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        QWidget* from;
        QWidget* to;
        bool caretAtEnd;
    };
    TDataInquiry* c = card;
    const auto corp = [c] { c->sbtnCorp->click(); };
    const auto priv = [c] { c->sbtnPriv->click(); };
    // Protection is in force when a password is set and admin mode is off. This sets just the
    // variables; the card takes them up through ApplyProtection().
    const auto lock = [] {
        AdminPassword = QStringLiteral("secret");
        AdminMode = false;
    };
    // The cases share one card and build on each other, so their order matters. The postal code
    // case with a prefecture relies on "東京都" entered two cases earlier, and a page turned by one
    // case stays open for those after it.
    const Case cases[] = {
        {"group", {}, c->cbxGroup, c->edtCustomCode, true},
        {"next tab stop", {}, c->edtCustomCode, c->edtEnvMyNumber, true},
        {"telephone without prefecture", [c] { c->edtTdfkn->clear(); }, c->edtTel, c->bbtnTelSch, false},
        {"telephone with prefecture", [c] { c->edtTdfkn->setText(QStringLiteral("東京都")); }, c->edtTel,
         c->chkMainNumber, false},
        {"check box", {}, c->chkMainNumber, c->edtFax, true},
        {"postal code with prefecture", {}, c->edtPos, c->edtTdfkn, true},
        {"postal code without", [c] { c->edtTdfkn->setText(QStringLiteral("  ")); }, c->edtPos, c->bbtnPosSch,
         false},
        {"municipality code", {}, c->edtJisCode, c->edtTdfkn, true},
        {"address 3", {}, c->edtAdrs3, c->edtAdrsKana, true},
        {"kana address, unlocked", priv, c->edtAdrsKana, c->edtMyNumber, true},
        {"kana address, locked person", [lock, priv] { lock(), priv(); }, c->edtAdrsKana, c->nmedtNameKanji,
         true},
        {"kana address, locked company", [lock, corp] { lock(), corp(); }, c->edtAdrsKana, c->nmedtCorpKanji,
         true},
        {"company name", corp, c->nmedtCorpKanji, c->edtCorpKana, true},
        {"department", corp, c->cbxDptmnt, c->cbxPost, false},
        {"employee number", corp, c->edtEmployeeNo, c->nmedtNameKanji, false},
        {"honorific, company", corp, c->cbxHonor, c->chkIgnoreName, false},
        {"honorific, person", priv, c->cbxHonor, c->cbxCatMain, false},
        {"no major category", [c] { c->FillCategoryMainList(0); }, c->cbxCatMain, c->btnAdd, false},
        {"major category", [c] { c->FillCategoryMainList(1), c->FillCategorySubList(1); }, c->cbxCatMain,
         c->cbxCatSub, false},
        {"minor category", {}, c->cbxCatSub, c->btnAdd, false},
        {"mail 2", [c] { c->pgctlData->setCurrentIndex(1); }, c->edtEMail2, c->nmedtJoint[0], true},
        {"empty joint name", {}, c->nmedtJoint[0], c->edtJointMyNumber[0], true},
        {"joint name", [c] { c->nmedtJoint[0]->setText(QStringLiteral("花子")); }, c->nmedtJoint[0],
         c->cbxJointHonor[0], false},
        {"joint honorific 1", {}, c->cbxJointHonor[0], c->edtJointMyNumber[0], true},
        {"joint number 1", {}, c->edtJointMyNumber[0], c->nmedtJoint[1], false},
        {"sender", {}, c->cbxSender, c->btnAdd, false},
        {"keyword 8", [c] { c->pgctlData->setCurrentIndex(2); }, c->cbxKeyword[2], c->mmoNote, false},
        {"keyword 5", {}, c->edtKeyword[4], c->cbxKeyword[0], false},
        {"protected memo 10, locked", [lock, c] { lock(), c->pgctlData->setCurrentIndex(3); },
         c->edtProtectMemo[9], c->bbtnNew, false},
        {"links", [c] { c->pgctlData->setCurrentIndex(4); }, c->lvExtLink, c->cbxSymbolMark, false},
        {"symbol", {}, c->cbxSymbolMark, c->btnAdd, false},
        {"registered date", {}, c->edtAddDateTime, c->edtUpdDateTime, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Lifts a lock left by the previous case, so protection holds just where a case asks for
        // it.
        AdminPassword.clear();
        if (k.arrange)
            k.arrange();
        // Comes after the preparation, which may have changed the lock.
        card->ApplyProtection();
        k.from->setFocus();
        // A hidden or disabled start field would not take the focus, and the result would then
        // describe some other field.
        ASSERT_EQ(QApplication::focusWidget(), k.from);
        PressEnter(k.from);
        EXPECT_EQ(QApplication::focusWidget(), k.to)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
        // Arriving in an edit must put the caret behind the text without selecting it, so the next
        // key adds to the text instead of replacing it.
        if (auto* edit = qobject_cast<QLineEdit*>(k.to); edit && k.caretAtEnd) {
            EXPECT_FALSE(edit->hasSelectedText());
            EXPECT_EQ(edit->cursorPosition(), edit->text().size());
        }
    }
    AdminPassword.clear();
    card->ApplyProtection();
    // The joint name left by Enter is in the owner list.
    EXPECT_GT(card->cbxJointOwner->findText(QStringLiteral("花子")), 0);

    // The second Enter on the lookup button starts the lookup.
    card->pgctlData->setCurrentIndex(0);
    // Without a prefecture, Enter in the telephone field goes to the lookup button. A count of 1
    // after two presses shows that the first one just moved the focus.
    card->edtTdfkn->clear();
    card->edtTel->setFocus();
    PressEnter(card->edtTel);
    PressEnter(QApplication::focusWidget());
    EXPECT_EQ(telLookups, 1);

    // A loaded record ends on "変更".
    addPerson(QStringLiteral("山田太郎"));
    showRow(0);
    // With no major category an empty card went on to btnAdd in the cases above. A loaded record
    // must lead to btnUpdate from the same field.
    card->cbxCatMain->setFocus();
    PressEnter(card->cbxCatMain);
    EXPECT_EQ(QApplication::focusWidget(), card->btnUpdate);
}

TEST_F(DtInqiryExtrasTest, EnterDuringACompositionIsLeftToTheInputMethod)
{
    makeCard();
    showActive();
    card->nmedtNameKanji->setFocus();
    TestIme::Preedit(card->nmedtNameKanji, QStringLiteral("やま"));
    // Without an open composition the next check would prove nothing.
    ASSERT_TRUE(card->nmedtNameKanji->Composing());
    PressEnter(card->nmedtNameKanji);
    EXPECT_EQ(QApplication::focusWidget(), card->nmedtNameKanji);
    // Committing ends the composition, so the same key now moves on to the reading.
    TestIme::Commit(card->nmedtNameKanji, QStringLiteral("山"));
    PressEnter(card->nmedtNameKanji);
    EXPECT_EQ(QApplication::focusWidget(), card->nmedtNameKana);
}

// ---------------------------------------------------------------------------------------------------------
// Pages, wheel, memo fix-ups

TEST_F(DtInqiryExtrasTest, PagesTurnByTabAndWheel)
{
    makeCard();
    showActive();
    QTabBar* bar = card->pgctlData->tabBar();
    // Sends a wheel turn straight to the widget. A positive delta is a turn away from the user,
    // and 120 is one notch.
    const auto wheel = [bar](QWidget* target, QPoint at, int delta) {
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // A page the user chooses takes the focus to its first field and sets the help topic.
    card->edtURL->setText(QStringLiteral("https://x.example/"));
    // A real click on the tab, since a page chosen by the user moves the focus while
    // setCurrentIndex() from the program is not meant to.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(card->pgctlData->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), card->edtURL);
    EXPECT_EQ(card->edtURL->cursorPosition(), card->edtURL->text().size());
    EXPECT_EQ(card->property("helpContext").toInt(), 55);

    struct Step
    {
        int from, delta, to;
    };
    // Turning up goes to the previous page and turning down to the next, and both wrap around:
    // from 0 up to 4 and from 4 down to 0.
    const Step steps[] = {{0, 120, 4}, {4, -120, 0}, {0, -120, 1}, {3, 120, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        card->pgctlData->setCurrentIndex(s.from);
        // The pointer is over tab 2 in each step, so the target must follow from the current page
        // and not from the tab under the pointer.
        wheel(bar, bar->tabRect(2).topLeft(), s.delta);
        EXPECT_EQ(card->pgctlData->currentIndex(), s.to);
    }
    // The last step ended on page 2, so its help topic and first field are expected.
    EXPECT_EQ(card->property("helpContext").toInt(), 56);
    EXPECT_EQ(QApplication::focusWidget(), card->edtKeyword[0]);
    wheel(card->tabstMemo, QPoint(5, 5), -120); // over a page: left alone
    EXPECT_EQ(card->pgctlData->currentIndex(), 2);

    // The card's own page changes leave the focus alone.
    card->pgctlData->setCurrentIndex(4);
    card->cbxSymbolMark->setFocus();
    card->ClearForm();
    EXPECT_EQ(card->pgctlData->currentIndex(), 0);
    EXPECT_EQ(card->property("helpContext").toInt(), 58);
}

TEST_F(DtInqiryExtrasTest, MemoFixupsAndBlueCaptions)
{
    makeCard();
    struct Case
    {
        QString text, left;
    };
    // Text that does not end with a line break gets one. Text that already has one, blank text and
    // empty text stay as they are.
    const Case notes[] = {
        {QStringLiteral("一行目\n二行目"), QStringLiteral("一行目\n二行目\n")},
        {QStringLiteral("済み\n"), QStringLiteral("済み\n")},
        {QStringLiteral("  \n "), QStringLiteral("  \n ")},
        {QString(), QString()},
    };
    for (const Case& c : notes) {
        card->mmoNote->setPlainText(c.text);
        Leave(card->mmoNote);
        EXPECT_EQ(card->mmoNote->toPlainText(), c.left);
    }
    // At 1000 bytes the note is full: it stays whole and gets no line break.
    const QString full(1000, QLatin1Char('a'));
    card->mmoProtectNote->setPlainText(full);
    Leave(card->mmoProtectNote);
    EXPECT_EQ(card->mmoProtectNote->toPlainText(), full);
    // "あ" takes two bytes in code page 932, so 999 + 2 = 1001 is one byte too many. The character
    // is dropped whole, because half of it would be unreadable.
    card->mmoProtectNote->setPlainText(QString(999, QLatin1Char('a')) + QStringLiteral("あ"));
    Leave(card->mmoProtectNote);
    EXPECT_EQ(card->mmoProtectNote->toPlainText(), QString(999, QLatin1Char('a')));

    for (QCheckBox* box : {card->chkMainNumber, card->chkContinualAdd}) {
        // A known start makes the first click check the box and the second one clear it.
        box->setChecked(false);
        box->click();
        EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::blue));
        box->click();
        EXPECT_NE(box->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Name-reading popup

TEST_F(DtInqiryExtrasTest, CompositionShowsThePopupAndAPickFillsNameAndReading)
{
    makeCard();
    showActive();
    TTntNMDEdit* edit = card->nmedtNameKanji;
    edit->setFocus();
    // Grows the composition one character at a time, as typing does. Posted events are delivered
    // after each step, so that a queued lookup can run before the next.
    for (const QString& typed : {QStringLiteral("さ"), QStringLiteral("さと"), QStringLiteral("さとう")}) {
        TestIme::Preedit(edit, typed);
        DeliverPosted();
    }
    // A QPointer turns null when the popup is deleted, which the end of the test checks.
    QPointer<TTntNameDic> popup = NameDicPopup;
    ASSERT_TRUE(popup) << "the program folder's name dictionary knows さとう";
    EXPECT_EQ(popup->parentWidget(), card.data());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Tag(), 0);
    EXPECT_EQ(popup->NameKind(), nkLineage);
    EXPECT_EQ(popup->HighlightColor(), QColor(Qt::blue));
    // The popup opens directly below the edit, with their left sides in line.
    EXPECT_EQ(popup->pos(), edit->mapToGlobal(QPoint(0, edit->height())));

    // The popup follows the card.
    card->move(card->pos() + QPoint(30, 20));
    // Lets the card's move event arrive before the popup's place is compared.
    QApplication::processEvents();
    EXPECT_EQ(popup->pos(), edit->mapToGlobal(QPoint(0, edit->height())));

    // A double click on a written form puts it and its reading into the two edits.
    const QString word = popup->Grid().Cell(1, 0);
    // Column 0 holds the reading and column 1 the written form. Both are copied before the pick,
    // because the pick destroys the popup.
    const QString reading = popup->Grid().Cell(0, 0);
    ASSERT_FALSE(word.isEmpty());
    auto* grid = popup->findChild<QTableView*>(QStringLiteral("sgNameList"));
    // The model takes row before column, unlike Cell(), so (0, 1) here is the same cell as Cell(1,
    // 0). The rectangle is in viewport coordinates, so the click goes to the viewport.
    const QPoint cell = grid->visualRect(grid->model()->index(0, 1)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    DeliverPosted();
    // A surname is followed by a separator, ready for the given name: a full-width space in the
    // name and a half-width one in the reading.
    EXPECT_EQ(edit->text(), word + QChar(0x3000));
    EXPECT_EQ(card->nmedtNameKana->text(), reading + QLatin1Char(' '));
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // The pick must end the composition too, or the typed reading would still be pending in the
    // edit.
    EXPECT_FALSE(edit->Composing());
}

TEST_F(DtInqiryExtrasTest, JointNamesLookUpGivenNamesAndPickByKey)
{
    makeCard();
    showActive();
    card->pgctlData->setCurrentIndex(1);
    TTntNMDEdit* edit = card->nmedtJoint[1];
    edit->setFocus();
    TestIme::Preedit(edit, QStringLiteral("ひ"));
    TestIme::Preedit(edit, QStringLiteral("ひろ"));
    DeliverPosted();
    QPointer<TTntNameDic> popup = NameDicPopup;
    ASSERT_TRUE(popup);
    // The tag tells which edit asked for the lookup; the second joint name reports 3. Joint names
    // look up given names, not surnames.
    EXPECT_EQ(popup->Tag(), 3);
    EXPECT_EQ(popup->NameKind(), nkFirst);
    const QString word = popup->Grid().Cell(1, 0);
    // The keys go to the edit, which keeps the focus while the popup is open. Enter then takes the
    // selected row instead of moving to the next field.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    DeliverPosted();
    // A given name gets no space behind it, unlike the surname in the previous test.
    EXPECT_EQ(edit->text(), word);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(DtInqiryExtrasTest, SurnameLeavesATypedReadingAlone)
{
    makeCard();
    struct Case
    {
        const char* what;
        QString kana;
        int tag;
        TNameDicKind kind;
        bool copies;
    };
    // A surname may fill the reading just when the lookup comes from the name edit and the reading
    // is empty or blank. A given name may do so even when a reading has been typed.
    const Case cases[] = {
        {"surname, reading empty", QString(), 0, nkLineage, true},
        {"surname, reading typed", QStringLiteral("ﾔﾏﾀﾞ"), 0, nkLineage, false},
        {"given name, reading typed", QStringLiteral("ﾔﾏﾀﾞ"), 0, nkFirst, true},
        {"surname in the reading edit", QStringLiteral("ﾔﾏﾀﾞ"), 1, nkLineage, false},
        {"blank reading", QStringLiteral("  "), 0, nkLineage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the opposite of the expected state, so a call that changes nothing fails in
        // each case.
        card->nmedtNameKanji->SetAssociate(c.copies ? nullptr : card->nmedtNameKana);
        card->nmedtNameKana->setText(c.kana);
        // A reading without candidates: the popup stays closed, so the rule runs every time.
        card->nmedtNameConvertNeed(c.tag, c.kind, true, QStringLiteral("ﾝﾝﾝﾝ"));
        EXPECT_EQ(NameDicPopup, nullptr);
        EXPECT_EQ(card->nmedtNameKanji->Associate(), c.copies ? card->nmedtNameKana : nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Screenshot of the item choice dialog

TEST_F(DtInqiryExtrasTest, ItemChoiceDialogScreenshot)
{
    // Names two keywords out of the list. Items 47 and 48 show them, and item 49 falls back to its
    // standard caption.
    KeywordNames = QStringList{QStringLiteral("趣味"), QStringLiteral("出身校")};
    MainSettings.MyNumberLabel = QStringLiteral("法人番号");
    TCopyItemSet dialog(nullptr);
    TCopyItemEntries entries = DefaultCopyItems();
    // Captions must follow the entries: item 47 is now shown first and item 0 stands in row 47.
    std::swap(entries[0], entries[47]); // a user-named item first, the group in its place
    entries[3].Copy = 0;
    dialog.SetItems(entries, true);
    const QStringList captions = dialog.Captions();
    EXPECT_EQ(captions[0], QStringLiteral("趣味"));
    // The caption of item 2 comes from the user's label in the settings, not from the fixed table.
    EXPECT_EQ(captions[2], QStringLiteral("法人番号"));
    EXPECT_EQ(captions[47], QStringLiteral("グループ"));
    EXPECT_EQ(captions[48], QStringLiteral("出身校"));
    EXPECT_EQ(captions[49], QStringLiteral("キーワード３"));
    dialog.resize(dialog.sizeHint());
    dialog.show();
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is saved just when this environment variable names a folder; a normal run checks
    // merely that the dialog can be drawn.
    const QString folder = qEnvironmentVariable("TOVAREL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(folder + QStringLiteral("/CopyItemSet.png"));
    dialog.hide();
}

TEST(CopyItemSetTest, MovesResortDoubleClickAndRefusedEmptyChoice)
{
    TCopyItemSet dialog(nullptr);
    dialog.SetItems(DefaultCopyItems(), false);
    EXPECT_FALSE(dialog.chkLastReturn->isChecked());
    // The captions in default order, used below to recognise rows after they have moved.
    const QStringList table = dialog.Captions();
    // First up and last down change nothing.
    dialog.lvCopyItem->setCurrentRow(0);
    dialog.bbtnUp->click();
    dialog.lvCopyItem->setCurrentRow(CopyItemCount - 1);
    dialog.bbtnDown->click();
    EXPECT_EQ(dialog.Captions(), table);
    // Moves carry caption, check and entry.
    dialog.lvCopyItem->item(10)->setCheckState(Qt::Unchecked);
    dialog.lvCopyItem->setCurrentRow(10);
    dialog.bbtnBottom->click();
    EXPECT_EQ(dialog.lvCopyItem->currentRow(), CopyItemCount - 1);
    // Item 10 was moved to the last row and now goes up by one, so it ends next to last and item
    // 74 is last again.
    dialog.bbtnUp->click();
    dialog.lvCopyItem->setCurrentRow(2);
    // Row 2 was not touched by the moves above, so this swaps items 2 and 3.
    dialog.bbtnDown->click();
    TCopyItemEntries got;
    bool lastReturn = true;
    dialog.GetItems(got, lastReturn);
    EXPECT_FALSE(lastReturn);
    EXPECT_EQ(got[2].ItemNo, 3);
    EXPECT_EQ(got[3].ItemNo, 2);
    EXPECT_EQ(got[CopyItemCount - 2].ItemNo, 10);
    // The unchecked state has to travel with the item through both moves.
    EXPECT_EQ(got[CopyItemCount - 2].Copy, 0);
    EXPECT_EQ(got[CopyItemCount - 1].ItemNo, 74);
    EXPECT_EQ(dialog.Captions()[CopyItemCount - 2], table[10]);

    // Back to table order with the checks kept.
    dialog.bbtnReSort->click();
    EXPECT_EQ(dialog.Captions(), table);
    // Re-sorting restores the order and not the checks, so item 10 is back in row 10 and still
    // unchecked.
    EXPECT_EQ(dialog.lvCopyItem->item(10)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.lvCopyItem->currentRow(), 0);

    // Enter goes from the list to the final line break and on to OK.
    dialog.show();
    dialog.activateWindow();
    // hasFocus() is true only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.lvCopyItem->setFocus();
    QTest::keyClick(dialog.lvCopyItem, Qt::Key_Return);
    EXPECT_TRUE(dialog.chkLastReturn->hasFocus());
    QTest::keyClick(dialog.chkLastReturn, Qt::Key_Return);
    EXPECT_TRUE(dialog.btnOk->hasFocus());
    // Enter must move the focus without accepting the dialog, even from the last field before OK.
    EXPECT_TRUE(dialog.isVisible());

    // A double click toggles the focused row.
    dialog.lvCopyItem->setCurrentRow(10);
    // Item 10 is still unchecked from the earlier step, so one toggle checks it.
    emit dialog.lvCopyItem->itemDoubleClicked(dialog.lvCopyItem->item(10));
    EXPECT_EQ(dialog.lvCopyItem->item(10)->checkState(), Qt::Checked);

    // Nothing checked: OK is refused; "すべてコピー" checks everything.
    for (int i = 0; i < CopyItemCount; ++i)
        dialog.lvCopyItem->item(i)->setCheckState(Qt::Unchecked);
    MessageRecorder messages;
    // The refusal shows a message, which needs an answer queued before OK is clicked.
    messages.answer(MsgSeam::IdOk);
    dialog.show();
    dialog.btnOk->click();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("コピーする項目は１つ以上選択してください  "));
    EXPECT_TRUE(dialog.isVisible());
    // Still 0: the refused click neither accepted nor rejected the dialog, so the same dialog can
    // be corrected and confirmed.
    EXPECT_EQ(dialog.result(), 0);
    dialog.bbtnAll->click();
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    dialog.GetItems(got, lastReturn);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](const TCopyItemEntry& e) { return e.Copy == 1; }));
}
