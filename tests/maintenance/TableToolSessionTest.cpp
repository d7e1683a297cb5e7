// The four table tools in the running program: enabled with rows, each opening its dialog, and the address
// conversion run from the menu with the list reloaded after it.
#include "maintenance/MaintenanceCommands.h"
#include "support/MessageRecorder.h"
#include "support/SessionFixture.h"
#include "support/WindowInput.h"

#include <QAction>
#include <QPushButton>

namespace {

// Puts the maintenance commands into a running session, so that the tests reach the tools through
// the list's own actions and menu and not by building the dialogs themselves.
class TableToolSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        RegisterMaintenanceCommands();
    }
    void TearDown() override
    {
        // An empty handler replaces each of these commands, so that later tests do not find the
        // tools registered. It is done before the base takes the session down.
        for (TListCommand c :
             {TListCommand::Backup, TListCommand::Restore, TListCommand::Info, TListCommand::StartupNotices,
              TListCommand::Version, TListCommand::Optimize, TListCommand::RepairIndex,
              TListCommand::ConvertKykbn, TListCommand::ConvertAdrsPos})
            RegisterListCommand(c, {});
        SessionFixture::TearDown();
    }
    // Finds the button by its object name below w. The result is used without a null check, so
    // name has to belong to an existing button.
    static void click(QWidget* w, const char* name)
    {
        w->findChild<QPushButton*>(QLatin1String(name))->click();
    }
};

TEST_F(TableToolSessionTest, TheToolsOpenFromTheMenuAndTheConversionReloadsTheList)
{
    // The returned folder ends in a slash: the path of the safety copy is appended to it directly
    // further down.
    const QString data = writeWorkBook(6);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        // Brings the actions' enabled state up to date with the six loaded rows before it is
        // tested.
        list.UpdateActions();
        const struct
        {
            const char* action;
            const char* dialog;
        } tools[] = {{"actOptimize", "OptimizeData"},
                     {"actConvertKykbn", "ConvertKykbn"},
                     {"actRepairIndex", "RepairIndex"}};
        for (const auto& tool : tools) {
            QAction* action = list.Action(tool.action);
            ASSERT_TRUE(action->isEnabled()) << tool.action;
            // Set from inside the dialog's handler. The handler also closes the dialog, which lets
            // trigger() return so that the flag can be tested on the next line.
            bool opened = false;
            m_driver.on(tool.dialog, [&](QWidget* w) {
                opened = true;
                click(w, "btnClose");
            });
            action->trigger();
            EXPECT_TRUE(opened) << tool.action;
        }

        QAction* convert = list.Action("actConvertAdrsPos");
        ASSERT_TRUE(convert->isEnabled());
        m_driver.on("ConvertAdrsPos", [&](QWidget* w) {
            // Answers are queued before the click: Yes for the question, OK for the completion
            // message.
            messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
            click(w, "btnConvert");
        });
        convert->trigger();
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("住所・郵便番号変換が完了しました")));
        // The count in the message is the number of records written by writeWorkBook(6).
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("処理件数 = 6 件")));
        EXPECT_TRUE(QFileInfo::exists(data + "backup.cap/Adrs/Work/Adrs.DB"));
        EXPECT_EQ(list.GetRecordCount(), 6);
    });
}

// The list has the keyboard again once a conversion has reloaded it: a key pressed next moves its selection.
TEST_F(TableToolSessionTest, TheListHasTheKeyboardAfterAConversion)
{
    writeWorkBook(6);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        const struct
        {
            const char* tool;
            Qt::Key key; // of its item in the オプション menu
        } tools[] = {{"ConvertAdrsPos", Qt::Key_A}, {"ConvertKykbn", Qt::Key_K}};
        for (const auto& [tool, key] : tools) {
            SCOPED_TRACE(tool);
            bool opened = false;
            m_driver.on(tool, [&](QWidget* w) {
                opened = true;
                messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
                // The button is pressed through the window and not with click(), so the conversion
                // starts from real input, as the keyboard test around it needs.
                WindowInput::ClickThroughWindow(w->findChild<QPushButton*>(QStringLiteral("btnConvert")));
            });
            // Alt+O opens the menu and the next key picks the item in it, so the tool is started
            // without the mouse.
            WindowInput::Key(Qt::Key_O, Qt::AltModifier, list.windowHandle());
            WindowInput::Key(key);
            ASSERT_TRUE(opened);
            EXPECT_TRUE(messages.last().text.contains(QStringLiteral("が完了しました")));
            EXPECT_EQ(QApplication::focusWidget(), list.ListView());
            // The second round expects index 0 again although the first ended on 1: the reload
            // puts the selection back on the first row. The Down key then has to move it to 1,
            // which it does only if the list has the focus.
            ASSERT_EQ(list.GetFirstSelectedIndex(), 0);
            WindowInput::Key(Qt::Key_Down);
            EXPECT_EQ(list.GetFirstSelectedIndex(), 1);
        }
    });
}

} // namespace
