// The address printing window in the running program: the address list's command opens it, the start menu
// leads to a new postcard, the name frame is moved with the keys and saved under a name. With
// TOVAREL_XVFB_FBDIR set, the screens are kept there.
#include "designers/LayoutForm.h"

#include "designers/PaperView.h"
#include "support/MessageRecorder.h"
#include "support/DesignerSession.h"
#include "support/FakeImageToolLink.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"
#include "support/XvfbShot.h"

#include <QAction>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The base fixture gets the window's registration, the list command that opens it and the child
// slot it fills, so the tests can reach the window through the address list as a user would.
class LayoutFormSessionTest : public WindowSessionFixture
{
protected:
    LayoutFormSessionTest()
        : WindowSessionFixture(RegisterLayoutForm, {TListCommand::LayoutPrint}, {TListChild::LayoutForm})
    {
    }
};

TEST_F(LayoutFormSessionTest, NameFrameMovedWithTheKeysIsSavedUnderAName)
{
    writeWorkBook(5);
    MessageRecorder messages;
    // Declared outside the session because it is compared with the saved file after the window is
    // gone.
    TRect before;
    // The steps run inside this function while the list is alive. A failed ASSERT leaves the
    // function but not the test, so the checks after runSession still run.
    runSession([&](TAddressList& list) {
        QAction* action = list.Action("actLayoutPrint");
        // Brings the actions' enabled state up to date before it is checked.
        list.UpdateActions();
        ASSERT_TRUE(action->isEnabled());
        // Accepting the start menu leads on to the new layout dialog, so both handlers are
        // registered before the command is triggered.
        m_driver.on("PrintMenuDialog", [](QWidget* w) {
            KeepXvfbScreen("layout-menu.xwd");
            static_cast<QDialog*>(w)->accept();
        });
        m_driver.on("NewLayoutDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        action->trigger();
        // The global pointer is set before the dialogs have finished, so the wait also asks for an
        // open document.
        ASSERT_TRUE(QTest::qWaitFor([] { return LayoutForm && LayoutForm->Document().DocumentOpen; }));
        TLayoutForm& window = *LayoutForm;
        EXPECT_EQ(window.windowTitle(), "宛名印刷 - 新規");
        EXPECT_EQ(ListChildWindow(TListChild::LayoutForm), &window);

        TLayoutDocument& document = window.Document();
        TDrawRect* name = document.Simple().Name;
        before = name->GetDesignRect();
        const TRect screen = name->GetScreenRect();
        QWidget* panel = window.PaperView()->Panel();
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          QPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
        ASSERT_EQ(document.Selection, std::vector<TDrawRect*>{name});
        // Each Shift+Right moves the frame by 10 design units, so three presses add 30 to its left
        // edge.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(panel, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(name->GetDesignRect().left, before.left + 30);
        KeepXvfbScreen("layout-window.xwd");

        m_driver.on("PrintDataSaveDialog", [](QWidget* w) {
            // The title typed here becomes both the file name, session.gpl, and the name in the
            // window's title.
            w->findChild<QLineEdit*>("edTitle")->setText("session");
            KeepXvfbScreen("layout-save.xwd");
            w->findChild<QPushButton*>("btnOK")->click();
        });
        // The save shortcut needs an active window, and the dialogs before it may have taken the
        // activation away.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(panel, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window.windowTitle(), "宛名印刷 - session");

        // Cancelling the open dialog must leave the saved layout alone, so the close that follows
        // has nothing to ask.
        m_driver.on("PrintDataOpenDialog", [](QWidget* w) {
            KeepXvfbScreen("layout-open.xwd");
            static_cast<QDialog*>(w)->reject();
        });
        window.findChild<QAction*>("actOpen")->trigger();
        window.close();
        // The global pointer turns null when the window is gone, which may take a turn of the
        // event loop.
        EXPECT_TRUE(QTest::qWaitFor([] { return !LayoutForm; }));
    });
    EXPECT_EQ(messages.count(), 0);

    TLayoutDocument saved;
    ASSERT_TRUE(saved.LoadFromFile(LayoutFolder + "session.gpl"));
    // The file is read after the session has ended. Moved(30, 0) shifts the whole rectangle, so
    // this also checks that the size and the vertical position stayed the same.
    EXPECT_EQ(saved.Simple().Name->GetDesignRect(), before.Moved(30, 0));
}

// Over the running list, the picker's answer lands on the paper of the activated address window, unless one of
// the window's own modal dialogs is open.
TEST_F(LayoutFormSessionTest, PickersAnswerLandsOnThePaperOverTheRunningList)
{
    writeWorkBook(5);
    MessageRecorder messages;
    // Messages aren't the subject here, so one that comes up without a prepared answer doesn't
    // fail the test.
    messages.allowUnexpected();
    // Declared outside the session so that the picture exists until the window has closed.
    QTemporaryDir pictures;
    const QString picture = pictures.filePath("a.bmp");
    QImage image(96, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture, "BMP"));
    runSession([&](TAddressList& list) {
        list.UpdateActions();
        m_driver.on("PrintMenuDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        m_driver.on("NewLayoutDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        list.Action("actLayoutPrint")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([] { return LayoutForm && LayoutForm->Document().DocumentOpen; }));
        TLayoutForm& window = *LayoutForm;
        TLayoutDocument& document = window.Document();
        // The list is activated first so that the address window really has to come in front of
        // it, as it must for the picker's answer to reach its paper.
        ASSERT_TRUE(WindowInput::Activate(&list));
        ASSERT_TRUE(WindowInput::Activate(&window)) << "the list came in front of the address window";

        auto* tool = new FakeImageToolLink;
        window.SetImageToolLink(tool);
        QAction* illust = window.findChild<QAction*>("actIllust");
        ASSERT_TRUE(illust && illust->isEnabled());
        illust->trigger();
        ASSERT_EQ(tool->Requests, 1);
        // A reference, not a copy, so the helper sees the frames that are added after this line.
        const auto& illustrations = document.FreeFrames(FreeIllustration);
        // An ASSERT inside the helper returns from the helper alone; this wrapper passes the
        // failure on and ends the steps here.
        ASSERT_NO_FATAL_FAILURE(ExpectPickerAnswerAfterOwnDialogs(window, *tool, picture, illustrations));

        // Cleared so that closing doesn't stop to ask about the added illustration.
        document.Modified = false;
        window.close();
        EXPECT_TRUE(QTest::qWaitFor([] { return !LayoutForm; }));
    });
}

} // namespace
