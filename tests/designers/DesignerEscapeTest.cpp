// Escape in the three designer windows: an open drop-down of the tool bar takes it and the window stays; with
// no drop-down open it closes the window.
#include "designers/DesignForm.h"
#include "designers/LabelForm.h"
#include "designers/LayoutForm.h"
#include "support/DesignerFolders.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

// The windows work in the folders TDesignerFolders makes; when these cannot be made, SetUp's fatal
// assertion ends the test before any window is built.
class DesignerEscapeTest : public ::testing::Test, protected TDesignerFolders
{
protected:
    void SetUp() override { ASSERT_TRUE(FoldersMade()); }

    MessageRecorder m_messages;
};

TEST_F(DesignerEscapeTest, AnOpenDropDownTakesEscapeAndTheWindowStays)
{
    const struct
    {
        const char* name;
        // A maker rather than a window, so that each window is built only when its turn comes in
        // the loop.
        std::function<QWidget*()> make;
    } windows[] = {
        {"layout", [] { return new TLayoutForm(); }},
        {"label", [] { return new TLabelForm(TLayoutSources{}); }},
        {"design", [] { return new TDesignForm(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        QPointer<QWidget> window = w.make();
        // Closing deletes the window and the QPointer then turns null, so a null pointer below
        // means that it was closed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        {
            // The driver rejects the PrintMenuDialog that comes up with the window. A modal dialog
            // would keep input from the window, so the wait lasts until one was handled and none
            // is left.
            ModalDriver driver;
            driver.on(QStringLiteral("PrintMenuDialog"),
                      [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
            window->show();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return driver.handled() == 1 && !QApplication::activeModalWidget(); }));
        }
        ASSERT_TRUE(WindowInput::Activate(window));
        for (const char* comboName : {"cbxViewRect", "cbxRatio"}) {
            SCOPED_TRACE(comboName);
            auto* combo = window->findChild<QComboBox*>(QLatin1String(comboName));
            ASSERT_TRUE(combo);
            WindowInput::Click(combo);
            QPointer<QWidget> popup = combo->view()->window();
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
            // Under X the key comes to the window beneath the popup.
            WindowInput::Key(Qt::Key_Escape, {}, WindowInput::HandleOf(window));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !popup || !popup->isVisible(); }));
            // One more turn of the event loop, so that a close still queued by the key shows in
            // the next two checks.
            QTest::qWait(0);
            ASSERT_TRUE(window) << "the window was closed";
            EXPECT_TRUE(window->isVisible());
        }
        // Nothing open: Escape closes the window.
        ASSERT_TRUE(WindowInput::Activate(window));
        WindowInput::Key(Qt::Key_Escape, {}, WindowInput::HandleOf(window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }));
        // Does nothing once Escape has closed the window; after a failed check it frees the window
        // before the next is made.
        delete window.data();
    }
}

} // namespace
