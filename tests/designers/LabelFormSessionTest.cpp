// The label and card window in the running program: the address list's label command opens it in label
// mode and its card command, which first closes the label window, in card mode. With TOVAREL_XVFB_FBDIR
// set, the screens are kept there.
#include "designers/LabelForm.h"

#include "designers/PaperView.h"
#include "support/MessageRecorder.h"
#include "support/DesignerSession.h"
#include "support/FakeImageToolLink.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"
#include "support/XvfbShot.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture hands its base the label window's registration, the two list commands that open it
// and the two child window kinds it can be filed under. Each test writes a work book, then does
// its work inside the function given to runSession, which receives the address list. Both modes
// are reached through the one LabelForm pointer, so a test waits for that pointer and its open
// document before using the window.
class LabelFormSessionTest : public WindowSessionFixture
{
protected:
    LabelFormSessionTest()
        : WindowSessionFixture(RegisterLabelForm, {TListCommand::LabelPrint, TListCommand::CardPrint},
                               {TListChild::LabelForm, TListChild::CardForm})
    {
    }
};

TEST_F(LabelFormSessionTest, EachCommandOpensTheWindowInItsMode)
{
    writeWorkBook(5);
    MessageRecorder messages;
    runSession([&](TAddressList& list) {
        // The states are brought up to date before the commands are triggered, because Qt ignores
        // a trigger on a disabled action.
        list.UpdateActions();
        QAction* label = list.Action("actLabelPrint");
        QAction* card = list.Action("actCardPrint");
        ASSERT_TRUE(label->isEnabled());
        ASSERT_TRUE(card->isEnabled());
        // The record of the address list on both: the recipient side chosen in the paper dialog.
        auto open = [this](QAction* command, const char* shot) {
            // Both handlers are set before the command is triggered, because the dialogs are modal
            // and would hold the test up with nobody to answer them.
            m_driver.on("PrintMenuDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
            m_driver.on("NewLabelDialog", [](QWidget* w) {
                // Clicking the recipient button of both kinds lets one handler serve the label and
                // the card call; both names must exist in the dialog, since the result of
                // findChild is used directly.
                for (const char* side : {"rbLabelRecipient", "rbCardRecipient"})
                    w->findChild<QRadioButton*>(side)->click();
                static_cast<QDialog*>(w)->accept();
            });
            command->trigger();
            // On the second call LabelForm may still point to the label window that was just
            // closed, whose document was open. The IsClosed test keeps the wait from ending on
            // that old window.
            ASSERT_TRUE(QTest::qWaitFor(
                [] { return LabelForm && !LabelForm->IsClosed() && LabelForm->Document().DocumentOpen; }));
            KeepXvfbScreen(QString::fromLatin1(shot));
        };

        open(label, "label-window.xwd");
        // Kept so that the card command can be shown to bring a different window. After that
        // command the pointer is only compared, not followed, as its window may be gone.
        TLabelForm* labelWindow = LabelForm;
        EXPECT_EQ(labelWindow->windowTitle(), "ラベル印刷 - 新規");
        EXPECT_EQ(labelWindow->Document().Paper.Kind, PaperLabel);
        // Each mode has its own child slot in the list. Only the slot of the open mode is filled,
        // and the checks after the card command expect the reverse.
        EXPECT_EQ(ListChildWindow(TListChild::LabelForm), labelWindow);
        EXPECT_EQ(ListChildWindow(TListChild::CardForm), nullptr);
        // The new record merged: the first row's name in the name frame.
        EXPECT_FALSE(labelWindow->Document().Simple().Name->Name().isEmpty());

        // The card command closes the unsaved label first (No, then Yes to discard).
        messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
        // The two answers must be queued before this call, because the questions about the label
        // come up while the card command runs.
        open(card, "card-window.xwd");
        EXPECT_NE(LabelForm.data(), labelWindow);
        TLabelForm& cardWindow = *LabelForm;
        EXPECT_TRUE(cardWindow.IsCardMode());
        EXPECT_EQ(cardWindow.windowTitle(), "名刺印刷 - 新規");
        EXPECT_EQ(cardWindow.Document().Paper.Kind, PaperCard);
        EXPECT_EQ(ListChildWindow(TListChild::CardForm), &cardWindow);
        EXPECT_EQ(ListChildWindow(TListChild::LabelForm), nullptr);
        // A card's name never gets an honorific.
        EXPECT_FALSE(cardWindow.Document().Simple().Name->Name().isEmpty());
        EXPECT_TRUE(cardWindow.Document().Simple().Name->Honorific().isEmpty());

        messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
        cardWindow.close();
        // The wait runs the event loop until the window is gone and LabelForm is null; cardWindow
        // must not be used after it.
        EXPECT_TRUE(QTest::qWaitFor([] { return !LabelForm; }));
    });
    // Two windows closed with two questions each make four messages: 0 and 2 ask about saving, 1
    // and 3 confirm the discard. The assertion also guards the indexing below.
    ASSERT_EQ(messages.count(), 4);
    EXPECT_EQ(messages.messages()[0].text, "ラベル印刷のレイアウトの変更を保存しますか？  ");
    EXPECT_EQ(messages.messages()[2].text, "名刺印刷のレイアウトの変更を保存しますか？  ");
}

// The record commands move the address list's selection, whose refresh hook merges the row into the label.
TEST_F(LabelFormSessionTest, RecordCommandsMoveTheListSelection)
{
    // Five records give the indexes 0 to 4, which the expected positions below depend on.
    writeWorkBook(5);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        list.UpdateActions();
        m_driver.on("PrintMenuDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        m_driver.on("NewLabelDialog", [](QWidget* w) {
            w->findChild<QRadioButton*>("rbLabelRecipient")->click();
            static_cast<QDialog*>(w)->accept();
        });
        list.Action("actLabelPrint")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([] { return LabelForm && LabelForm->Document().DocumentOpen; }));
        TLabelForm& window = *LabelForm;
        if (auto* settings = window.findChild<QMenu*>("mniSetting")) {
            // popup() returns at once, unlike exec(), so the picture can be taken while the menu
            // is showing. The menu serves only the picture and is skipped when it is not found.
            settings->popup(window.mapToGlobal(QPoint(120, 30)));
            KeepXvfbScreen(QStringLiteral("label-settings-menu.xwd"));
            settings->hide();
        }
        TNameRect* name = window.Document().Simple().Name;
        // Starting from the first record gives a known name to compare with after the moves.
        list.SelectIndex(0, true, true);
        const QString first = name->Name();
        auto run = [&](const char* command) {
            // The states are renewed before each trigger, since the row reached by the previous
            // command can change which commands are enabled.
            window.UpdateCommandStates();
            window.findChild<QAction*>(command)->trigger();
        };
        run("actLast");
        EXPECT_EQ(list.GetFirstSelectedIndex(), 4);
        EXPECT_NE(name->Name(), first);
        // At the last record there is nothing further, so the selection stays at 4; actPrior then
        // leads to 3 and actFirst back to 0.
        run("actNext");
        EXPECT_EQ(list.GetFirstSelectedIndex(), 4);
        run("actPrior");
        EXPECT_EQ(list.GetFirstSelectedIndex(), 3);
        run("actFirst");
        EXPECT_EQ(list.GetFirstSelectedIndex(), 0);
        EXPECT_EQ(name->Name(), first);
        // Clearing the flag lets the window close without the question about unsaved changes.
        window.Document().Modified = false;
        window.close();
        EXPECT_TRUE(QTest::qWaitFor([] { return !LabelForm; }));
    });
}

// Over the running list, the activated label window keeps the activation and the keyboard: the name frame moves
// with Shift+arrow, Ctrl+Z takes the move back, and the picker's answer lands on the paper unless one of the
// window's own modal dialogs is open.
TEST_F(LabelFormSessionTest, ActivatedWindowKeepsTheKeyboardAndTakesThePickersAnswer)
{
    writeWorkBook(5);
    MessageRecorder messages;
    messages.allowUnexpected();
    // The folder and its picture are removed when this object is destroyed, so it is declared
    // outside the session that uses the file.
    QTemporaryDir pictures;
    const QString picture = pictures.filePath("a.bmp");
    QImage image(48, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "BMP"));
    runSession([&](TAddressList& list) {
        list.UpdateActions();
        m_driver.on("PrintMenuDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        m_driver.on("NewLabelDialog", [](QWidget* w) {
            w->findChild<QRadioButton*>("rbLabelRecipient")->click();
            static_cast<QDialog*>(w)->accept();
        });
        list.Action("actLabelPrint")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([] { return LabelForm && LabelForm->Document().DocumentOpen; }));
        TLabelForm& window = *LabelForm;
        TLayoutDocument& document = window.Document();

        // The list is activated first so that the label window really has to take the activation
        // over from it.
        ASSERT_TRUE(WindowInput::Activate(&list));
        ASSERT_TRUE(WindowInput::Activate(&window)) << "the list came in front of the label window";
        QApplication::processEvents();
        EXPECT_EQ(QGuiApplication::focusWindow(), window.windowHandle());

        TDrawRect* name = document.Simple().Name;
        const TRect before = name->GetDesignRect();
        const TRect screen = name->GetScreenRect();
        QWidget* panel = window.PaperView()->Panel();
        // The click goes to the middle of the frame in screen coordinates, while the moves below
        // are measured on the design rectangle.
        WindowInput::Click(panel, QPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
        ASSERT_EQ(document.Selection, std::vector<TDrawRect*>{name});
        for (int i = 0; i < 3; ++i)
            WindowInput::Key(Qt::Key_Right, Qt::ShiftModifier);
        // Each Shift+Right moves the frame 10 design units, so three presses make 30. Every press
        // is an undo step of its own: one Ctrl+Z takes back only the last, leaving 20.
        EXPECT_EQ(name->GetDesignRect().left, before.left + 30);
        EXPECT_TRUE(document.Modified);
        WindowInput::Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(name->GetDesignRect().left, before.left + 20);
        EXPECT_EQ(QGuiApplication::focusWindow(), window.windowHandle());
        KeepXvfbScreen(QStringLiteral("label-keys.xwd"));

        auto* tool = new FakeImageToolLink;
        // The fake must be in place before actIllust is triggered, so that the request reaches it
        // and is counted.
        window.SetImageToolLink(tool);
        window.UpdateCommandStates();
        window.findChild<QAction*>("actIllust")->trigger();
        ASSERT_EQ(tool->Requests, 1);
        const auto& illustrations = document.FreeFrames(FreeIllustration);
        // A fatal failure inside the helper returns only from the helper; the macro makes it end
        // this function as well.
        ASSERT_NO_FATAL_FAILURE(ExpectPickerAnswerAfterOwnDialogs(window, *tool, picture, illustrations));

        document.Modified = false;
        window.close();
        EXPECT_TRUE(QTest::qWaitFor([] { return !LabelForm; }));
    });
}

} // namespace
