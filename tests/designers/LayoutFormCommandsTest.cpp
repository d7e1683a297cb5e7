// The address printing window's document, record and view commands: the recent-file menu, close, the
// paper change's question, record navigation and the record card, the details, the sender follow-up,
// window switching and hints.
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "designers/DesignerCommandStates.h"
#include "designers/PrintDataFile.h"
#include "layoutobjects/SenderForm.h"
#include "designers/LayoutForm.h"
#include "layoutobjects/NewLayout.h"
#include "layoutobjects/WordRect.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"
#include "support/DesignerFolders.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/XvfbShot.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the window asked of the address list.
struct FakeList
{
    // Row indexes run from 0 to count - 1. Tests change this field directly, and the link's
    // lambdas read the new value on their next call.
    int count = 5;
    // The selected row; -1 stands for no selection.
    int first = 0;
    // Rows passed to SelectIndex, in call order, so a test can compare a whole series of moves at
    // once.
    std::vector<int> selected;
    int inquiries = 0;
    int senderLists = 0;
    // Pairs of record number and sender number, one for each SetRecordSender call.
    std::vector<std::pair<qint32, qint32>> senders;
    QWidget listWindow;
    // Null until a test supplies a card; while it is null the window keeps actAdrsView disabled.
    QWidget* card = nullptr;

    // The lambdas capture this, so the fake must stay at its address and outlive the window that
    // holds the link. They read the fields at call time, so a test can change count, first or card
    // without setting the link again.
    TLayoutForm::TListLink Link()
    {
        TLayoutForm::TListLink link;
        link.RecordCount = [this] { return count; };
        link.FirstSelectedIndex = [this] { return first; };
        // Record numbers differ from row indexes on purpose of checking: row 1 gives 101, so a
        // caller that passes the index where the record number belongs shows up. A row outside 0
        // to count - 1 gives -1.
        link.RecNo = [this](int index) { return index >= 0 && index < count ? qint32(100 + index) : -1; };
        link.SelectIndex = [this](int index) {
            selected.push_back(index);
            // Moving the selection as well as recording it lets the next command start from the
            // new row, as a run of several moves needs.
            first = index;
        };
        link.Inquiry = [this] { ++inquiries; };
        link.LoadSenderList = [this] { ++senderLists; };
        link.SetRecordSender = [this](qint32 recNo, qint32 sender) { senders.emplace_back(recNo, sender); };
        link.ListWindow = [this] { return &listWindow; };
        link.CardWindow = [this] { return card; };
        return link;
    }
};

class LayoutFormCommandsTest : public ::testing::Test, protected TDesignerFolders
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(FoldersMade());
        m_window = new TLayoutForm();
        m_window->SetListLink(m_list.Link());
    }
    // The window goes while m_list is still alive, because its link points into that member. If
    // SetUp stopped before making the window, the QPointer is null and the delete does nothing.
    void TearDown() override { delete m_window.data(); }
    // A saved postcard layout in the layout folder.
    QString SavedLayout(const QString& title)
    {
        // The file comes from a separate document, so the window under test knows nothing of it
        // until LoadFromFile is called with the returned path.
        TLayoutDocument document;
        document.PaperIndex = 0;
        // EXPECT is used in this helper because the ASSERT macros return without a value and so do
        // not compile in a function that returns a QString.
        EXPECT_TRUE(document.LoadPaperFormat());
        document.SetIndividualLayout(false, true);
        document.NewLayout();
        const QString path = LayoutFolder + title + QStringLiteral(".gpl");
        EXPECT_TRUE(document.SaveToFile(path));
        return path;
    }
    TLayoutForm& Window() { return *m_window; }
    // An unknown name gives a null pointer, and callers use the result directly, so the names must
    // match the object names in the window exactly.
    QAction* Action(const char* name) { return m_window->findChild<QAction*>(QString::fromLatin1(name)); }
    QStringList RecentItems()
    {
        // The menu is rebuilt first, so the texts reflect the files as they are on disk now. A
        // disabled item is marked with " (off)", which lets one list comparison cover text, order
        // and state.
        m_window->actRecentUpdate();
        QStringList items;
        for (QAction* a : m_window->Recent().Menu()->actions())
            items << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return items;
    }
    std::vector<bool> MoveStates()
    {
        // The action states are only as fresh as the last update, so each reading begins with one.
        // The four results are in the order first, prior, next, last.
        m_window->updateCommandActions();
        std::vector<bool> states;
        for (const char* name : {"actFirst", "actPrior", "actNext", "actLast"})
            states.push_back(Action(name)->isEnabled());
        return states;
    }

    FakeList m_list;
    // A QPointer becomes null by itself if the window is destroyed early, which keeps TearDown
    // from deleting it twice.
    QPointer<TLayoutForm> m_window;
    MessageRecorder m_messages;
};

TEST_F(LayoutFormCommandsTest, TheFirstRecentItemIsTheOpenFile)
{
    const QString a = SavedLayout(QStringLiteral("a")), b = SavedLayout(QStringLiteral("b"));
    TLayoutForm& window = Window();
    // This fails only if the command is enabled while the list has entries; an enabled command
    // over an empty list passes.
    EXPECT_FALSE(Action("actRecent")->isEnabled() && !window.RecentFiles().isEmpty());
    // Loading puts a file at the front of the list, so b is loaded first and a last to make a item
    // 1.
    ASSERT_TRUE(window.LoadFromFile(b));
    ASSERT_TRUE(window.LoadFromFile(a));
    EXPECT_EQ(RecentItems(), (QStringList{QStringLiteral("&1 a"), QStringLiteral("&2 b")}));
    EXPECT_TRUE(Action("actRecent")->isEnabled());

    // Item 0 is the file already open. Choosing it must neither ask about the changes nor reload,
    // so no answer is queued and the message count stays at 0.
    window.Document().Modified = true;
    window.Recent().Click(0);
    EXPECT_EQ(m_messages.count(), 0);
    EXPECT_EQ(window.Document().FileName, a);

    // The second item asks about the changes first; No, then Yes to dropping them, opens it.
    m_messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    window.Recent().Click(1);
    EXPECT_EQ(m_messages.count(), 2);
    EXPECT_EQ(window.Document().FileName, b);
    EXPECT_FALSE(window.Document().Modified);

    // Cancel keeps the layout.
    window.Document().Modified = true;
    m_messages.answer(MsgSeam::IdCancel);
    // Opening b moved it to the front, which makes a the second entry. The single Cancel must stop
    // the command before b is replaced or its changes are dropped.
    window.Recent().Click(1);
    EXPECT_EQ(window.Document().FileName, b);
    EXPECT_TRUE(window.Document().Modified);
}

TEST_F(LayoutFormCommandsTest, RecentItemsShowADuplicateOnceAndNoSixth)
{
    TLayoutForm& window = Window();
    // The list grows to "b a", then "A" replaces "a" and gives "A b". After c, d and e it is "e d
    // c A b", which is five entries, so f pushes b off the end.
    for (const char* title : {"a", "b", "A", "c", "d", "e", "f"})
        ASSERT_TRUE(window.LoadFromFile(SavedLayout(QString::fromLatin1(title))));
    // "A" and "a" are one file name to the list; "e" disappears before the menu is built.
    QFile::remove(LayoutFolder + QStringLiteral("e.gpl"));
    // The missing e keeps its place and number but is disabled; the entries after it do not move
    // up.
    EXPECT_EQ(RecentItems(),
              (QStringList{QStringLiteral("&1 f"), QStringLiteral("&2 e (off)"), QStringLiteral("&3 d"),
                           QStringLiteral("&4 c"), QStringLiteral("&5 A")}));
    EXPECT_EQ(window.RecentFiles().size(), 5);
    EXPECT_EQ(window.Recent().Menu()->actions().first()->statusTip(),
              QStringLiteral("最近開いた宛名レイアウトを開きます"));
}

TEST_F(LayoutFormCommandsTest, CloseEmptiesTheWindowAfterTheQuestion)
{
    TLayoutForm& window = Window();
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("closing"))));
    window.updateCommandActions();
    EXPECT_TRUE(Action("actClose")->isEnabled());
    window.Document().Modified = true;
    // Cancel at the first question must leave the document open.
    m_messages.answer(MsgSeam::IdCancel);
    Action("actClose")->trigger();
    EXPECT_TRUE(window.Document().DocumentOpen);

    // No declines saving and Yes confirms dropping the changes, so both answers are needed before
    // the window empties.
    m_messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    Action("actClose")->trigger();
    EXPECT_FALSE(window.Document().DocumentOpen);
    EXPECT_TRUE(window.Document().FileName.isEmpty());
    EXPECT_TRUE(window.Document().Stacking.empty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("宛名印刷"));
    // No updateCommandActions call comes before these checks, so the close itself must leave the
    // command states current.
    EXPECT_FALSE(Action("actClose")->isEnabled());
    EXPECT_FALSE(Action("actDetail")->isEnabled());
}

TEST_F(LayoutFormCommandsTest, AWiderPaperAsksWhetherToScaleTheFreeFrames)
{
    TLayoutForm& window = Window();
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("wide"))));
    TLayoutDocument& d = window.Document();
    TDrawRect* text = d.AddFreeFrame(FreeText, std::make_unique<TWordRect>());
    // The left and right edges are round numbers so the scaling can be read off: at 1070 to 1000,
    // 100 becomes 107 and 200 becomes 214.
    text->SetDesignRect({100, 40, 200, 90});
    d.InsertIntoStacking(text, false);
    // The dialog chooses a postcard 1070 wide as another format.
    ModalDriver driver;
    driver.on(QStringLiteral("NewLayoutDialog"), [](QWidget* w) {
        auto* dialog = static_cast<TNewLayoutDialog*>(w);
        // The values are written after accept() so that nothing accept() does can overwrite them.
        // The modal loop returns to the command only when this callback has ended, so the command
        // still sees them.
        dialog->accept();
        dialog->Paper.Width = 1070;
        dialog->FormatIndex = 1;
    });
    m_messages.answer(MsgSeam::IdYes);
    window.actFormatExecute();
    // A fatal check, because the lines below read the last message and need one to exist.
    ASSERT_EQ(m_messages.count(), 1);
    EXPECT_EQ(m_messages.last().text,
              QStringLiteral("配置されている枠を、新しい用紙にあわせて拡大/縮小しますか？　"));
    EXPECT_EQ(m_messages.last().flags, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion);
    EXPECT_EQ(text->GetDesignRect().left, 107);
    EXPECT_EQ(text->GetDesignRect().right, 214);
    // The paper change leaves no undo step, although it marks the document as modified.
    EXPECT_EQ(d.Undo.Count(), 0);
    EXPECT_TRUE(d.Modified);
}

TEST_F(LayoutFormCommandsTest, NavigationFollowsTheListAndTheMode)
{
    TLayoutForm& window = Window();
    // No layout: nothing moves.
    EXPECT_EQ(MoveStates(), (std::vector<bool>{false, false, false, false}));
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("moves"))));
    // The cases below hold for a layout that merges records; mode 2, at the end of the test,
    // switches the moves off.
    ASSERT_EQ(window.Document().SenderDisplayMode, 0);
    struct Case
    {
        // The number of rows, the selected row, and the expected states in the order MoveStates
        // returns them.
        int count, first;
        std::vector<bool> states;
    } cases[] = {
        {5, 0, {false, false, true, true}},
        {5, 2, {true, true, true, true}},
        {5, 4, {true, true, false, false}},
        {1, 0, {false, false, false, false}},
        {0, -1, {false, false, false, false}},
        {5, -1, {false, false, true, true}}, // nothing selected: the start lies before the first
    };
    // First and prior need a row above 0; next and last need a row below count - 1. With 5 rows,
    // row 2 passes both tests and row 4 only the first. Row -1 of 5 is below 4, so next and last
    // are on, while -1 of 0 rows is not below -1, so all are off.
    for (const Case& c : cases) {
        m_list.count = c.count;
        m_list.first = c.first;
        EXPECT_EQ(MoveStates(), c.states) << c.count << " " << c.first;
    }
    // The moves select their rows.
    m_list.count = 5;
    m_list.first = 2;
    // QAction ignores trigger() while disabled, and the last case left first and prior off. This
    // refresh at row 2 turns all four on before they are triggered.
    MoveStates();
    for (const char* name : {"actPrior", "actNext", "actLast", "actFirst"})
        Action(name)->trigger();
    // Starting at row 2, prior goes to 1, next back to 2, last to 4 and first to 0.
    EXPECT_EQ(m_list.selected, (std::vector<int>{1, 2, 4, 0}));
    EXPECT_EQ(MoveStates(), (std::vector<bool>{false, false, true, true}));

    // The sender side alone merges no record.
    window.Document().SenderDisplayMode = 2;
    // Row 2 of 5 enabled all four moves above, so here only the display mode can be what turns
    // them off.
    m_list.first = 2;
    EXPECT_EQ(MoveStates(), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(Action("actEditData")->isEnabled());
}

TEST_F(LayoutFormCommandsTest, TheRecordCardOpensOnTheSelectedRecord)
{
    TLayoutForm& window = Window();
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("card"))));
    m_list.first = 3;
    window.updateCommandActions();
    ASSERT_TRUE(Action("actEditData")->isEnabled());
    Action("actEditData")->trigger();
    // The command selects row 3 again, although it is already current, as well as asking for the
    // card.
    EXPECT_EQ(m_list.selected, std::vector<int>{3});
    EXPECT_EQ(m_list.inquiries, 1);
}

TEST_F(LayoutFormCommandsTest, TheSenderChoiceGoesToTheCurrentRecord)
{
    TLayoutForm& window = Window();
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("sender"))));
    window.Document().SenderRecNo = 2;
    m_list.first = 1;
    // The first argument is the dialog result, 2 for Cancel and 1 for OK; the second is the chosen
    // sender. Even a cancelled editor reloads the sender list, since its table may have been
    // edited meanwhile.
    window.SenderEditorClosed(2, 9); // cancelled
    EXPECT_EQ(m_list.senderLists, 1);
    EXPECT_TRUE(m_list.senders.empty());
    EXPECT_EQ(window.Document().SenderRecNo, 2);
    // Sender 2 is already the document's sender, so the record is not written.
    window.SenderEditorClosed(1, 2); // the same sender
    EXPECT_TRUE(m_list.senders.empty());
    window.SenderEditorClosed(1, 9);
    // Three closings give three reloads, whatever the result or the choice.
    EXPECT_EQ(m_list.senderLists, 3);
    // Row 1 has record number 101, so the pair shows that the record number, not the row, is
    // passed on.
    EXPECT_EQ(m_list.senders, (std::vector<std::pair<qint32, qint32>>{{101, 9}}));
    EXPECT_EQ(window.Document().SenderRecNo, 9);
}

TEST_F(LayoutFormCommandsTest, SenderEditorAndDataFormRunOnTheOpenLayout)
{
    TLayoutForm& window = Window();
    window.updateCommandActions();
    EXPECT_FALSE(Action("actSenderEdit")->isEnabled());
    EXPECT_FALSE(Action("actDataForm")->isEnabled());
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("forms"))));
    window.updateCommandActions();
    ASSERT_TRUE(Action("actSenderEdit")->isEnabled());
    ASSERT_TRUE(Action("actDataForm")->isEnabled());

    // Cancel keeps the settings; OK takes the dialog's choices.
    const QByteArray before = window.Document().Settings.Bytes();
    // Cancel runs first, and each round clicks the check box once. Had Cancel kept its change, the
    // OK round would toggle the box back to off, so the one check for 1 after the loop covers both
    // buttons.
    for (const char* button : {"btnCancel", "btnOK"}) {
        // The driver lives for one round only, so the next round's handler, with its own button,
        // does not meet the old one.
        ModalDriver driver;
        driver.on("DataFormDialog", [button](QWidget* w) {
            w->findChild<QCheckBox*>(QStringLiteral("ckbChineseNumeral"))->click();
            w->findChild<QPushButton*>(QLatin1String(button))->click();
        });
        Action("actDataForm")->trigger();
    }
    EXPECT_NE(window.Document().Settings.Bytes(), before);
    EXPECT_EQ(window.Document().Settings.Byte(LayoutSettingsField::KanjiNumerals), 1);

    // On an empty sender table the editor makes "差出人1" the default, and the list's senders are reloaded.
    SetDataSubFolders();
    QDir().mkpath(HistoryFolder);
    QDir().mkpath(OtherFolder);
    TDMQuenrid215 dm;
    // The global pointer refers to a local object, so it is cleared again before dm goes out of
    // scope.
    DMQuenrid215 = &dm;
    dm.DataModuleCreate();
    dm.InitDatabase();
    ASSERT_TRUE(dm.Connect());
    dm.CreateSenderTable();
    // Starting with no default sender means that the 1 read from Sender.ini below must come from
    // the editor.
    DefaultSenderNo = 0;
    {
        ModalDriver driver;
        driver.on("SenderForm", [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnClose"))->click(); });
        Action("actSenderEdit")->trigger();
    }
    dm.Disconnect();
    DMQuenrid215 = nullptr;
    EXPECT_EQ(m_list.senderLists, 1);
    TMemIniFile ini(DataFolder + QStringLiteral("Sender.ini"));
    // The fallback is 0, so a missing file or key cannot pass for the expected 1.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SENDER"), QStringLiteral("Default"), 0), 1);
    EXPECT_EQ(m_messages.count(), 0);
}

TEST_F(LayoutFormCommandsTest, ManualLayoutFromTheDetailsSwitchesToTheDetailedSet)
{
    TLayoutForm& window = Window();
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("detail"))));
    // Cleared so that the check for Modified below can only be met by the dialog's change.
    window.Document().Modified = false;
    {
        ModalDriver driver;
        driver.on(QStringLiteral("LayoutDetailDialog"), [](QWidget* w) {
            w->findChild<QCheckBox*>(QStringLiteral("ckbAuto"))->setChecked(false);
            w->findChild<QCheckBox*>(QStringLiteral("ckbCorp"))->setChecked(false);
            auto* pages = w->findChild<QTabWidget*>(QStringLiteral("pgcDetail"));
            // Each page is brought to the front in turn because a screen picture holds only the
            // visible one.
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                KeepXvfbScreen(QStringLiteral("layout-detail-%1.xwd").arg(page));
            }
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        Action("actDetail")->trigger();
    }
    TLayoutDocument& d = window.Document();
    EXPECT_TRUE(d.DetailedSet);
    EXPECT_TRUE(d.Modified);
    // A negative index means the frame is not in the stacking. Switching off the company box takes
    // its frame out, while the second address line is in.
    EXPECT_LT(d.StackingIndex(d.Detailed().Corp[0]), 0);
    EXPECT_GE(d.StackingIndex(d.Detailed().Address[1]), 0);
    auto* combo = window.findChild<QComboBox*>(QStringLiteral("cbxViewRect"));
    // findText gives -1 for a missing entry, so the frame box must follow the stacking: it offers
    // the second address line and no longer the company.
    EXPECT_GE(combo->findText(QStringLiteral("住所２")), 0);
    EXPECT_LT(combo->findText(QStringLiteral("会社")), 0);

    // Cancel changes nothing.
    d.Modified = false;
    // The first driver ended with its block, so only this handler answers the second opening of
    // the same dialog.
    ModalDriver driver;
    driver.on(QStringLiteral("LayoutDetailDialog"), [](QWidget* w) {
        w->findChild<QCheckBox*>(QStringLiteral("ckbAuto"))->setChecked(true);
        static_cast<QDialog*>(w)->reject();
    });
    Action("actDetail")->trigger();
    // The handler ticked the automatic box before rejecting; the detailed set staying on shows
    // that the tick was dropped.
    EXPECT_TRUE(d.DetailedSet);
    EXPECT_FALSE(d.Modified);
}

TEST_F(LayoutFormCommandsTest, F6AndF7BringTheAddressWindowsForward)
{
    TLayoutForm& window = Window();
    window.updateCommandActions();
    EXPECT_EQ(Action("actAdrsList")->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(Action("actAdrsView")->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_TRUE(Action("actAdrsList")->isEnabled());
    // The list window can be brought up from the start, but the card command has no window to show
    // until the link returns one.
    EXPECT_FALSE(Action("actAdrsView")->isEnabled());
    Action("actAdrsList")->trigger();
    EXPECT_TRUE(m_list.listWindow.isVisible());
    QWidget card;
    m_list.card = &card;
    // Setting the card does not tell the window anything, so the states must be updated before the
    // action can be triggered.
    window.updateCommandActions();
    ASSERT_TRUE(Action("actAdrsView")->isEnabled());
    Action("actAdrsView")->trigger();
    EXPECT_TRUE(card.isVisible());
}

TEST_F(LayoutFormCommandsTest, HintsGoToTheFirstStatusPanel)
{
    TLayoutForm& window = Window();
    ModalDriver driver;
    // Showing the window can bring up this modal dialog, so its handler has to be in place before
    // show(). The wait below lets the dialog go before the test continues.
    driver.on(QStringLiteral("PrintMenuDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
    // The hint checks run with the cursor over the window. Where the platform ignores setPos, that
    // cannot be arranged and the test is skipped rather than failed.
    QCursor::setPos(window.frameGeometry().center());
    if (!window.frameGeometry().contains(QCursor::pos()))
        GTEST_SKIP() << "the platform keeps no cursor position";
    auto* panel = window.findChild<QLabel*>(QStringLiteral("stbarInfo"));
    // The zoom keeps its own panel whatever the hints do.
    auto* zoom = window.findChild<QLabel*>(QStringLiteral("ZoomPanel"));
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->width(), 0); // no layout yet
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("hints"))));
    // The zoom text may arrive only after events have run, so the test waits for it before keeping
    // a copy to compare.
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom->text().startsWith(QStringLiteral("  表示： ")); }));
    const QString zoomText = zoom->text();
    // A hint can hold a short and a long part divided by a bar; the panel shows the part after the
    // bar.
    QStatusTipEvent tip(QStringLiteral("短い|保存した宛名レイアウトを開きます"));
    QApplication::sendEvent(&window, &tip);
    EXPECT_EQ(panel->text(), QStringLiteral("保存した宛名レイアウトを開きます"));
    // A hint of spaces alone clears the panel, so the previous text does not stay behind.
    QStatusTipEvent blank(QStringLiteral("  "));
    QApplication::sendEvent(&window, &blank);
    EXPECT_TRUE(panel->text().isEmpty());
    // A menu item's tip comes from the menu bar that opened the menu.
    Action("actDetail")->showStatusText(window.menuBar());
    EXPECT_EQ(panel->text(), Action("actDetail")->statusTip());
    // Three hints have passed by now, and the zoom panel must still show the text kept before the
    // first of them.
    EXPECT_EQ(zoom->text(), zoomText);
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_GT(zoom->width(), 0);
}

TEST_F(LayoutFormCommandsTest, MenusCarryTheCommands)
{
    TLayoutForm& window = Window();
    ModalDriver driver;
    driver.on(QStringLiteral("PrintMenuDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(window.LoadFromFile(SavedLayout(QStringLiteral("menus"))));
    // Separators are left out, so positions in the returned list count commands only.
    auto texts = [&](const char* name) {
        QStringList list;
        auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name));
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                list << a->text();
        return list;
    };
    const QStringList file = texts("mniFile");
    // Positions are checked relative to the open command, so other entries of the file menu may
    // change without breaking this test.
    EXPECT_EQ(file.indexOf(QStringLiteral("最近開いたファイル(&R)")),
              file.indexOf(QStringLiteral("開く(&O)...")) + 1);
    EXPECT_EQ(file.indexOf(QStringLiteral("閉じる(&C)")), file.indexOf(QStringLiteral("開く(&O)...")) + 2);
    // The whole list is compared, so an added, missing or moved command in this menu fails.
    EXPECT_EQ(texts("mniData"),
              (QStringList{QStringLiteral("最初のデータ(&F)"), QStringLiteral("前のデータ(&P)"),
                           QStringLiteral("次のデータ(&N)"), QStringLiteral("最後のデータ(&L)"),
                           QStringLiteral("アドレス帳データの編集(&E)..."),
                           QStringLiteral("差出人の編集(&N)...")}));
    EXPECT_EQ(texts("mniSetting"), (QStringList{QStringLiteral("フォント・配置の詳細設定(&Y)..."),
                                                QStringLiteral("表示情報の書式設定(&F)...")}));
    EXPECT_EQ(texts("mniWindow"),
              (QStringList{QStringLiteral("アドレス帳一覧(&L)"), QStringLiteral("アドレス帳詳細(&I)")}));
    for (const char* name : {"mniFile", "mniData", "mniSetting", "mniWindow"}) {
        auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name));
        // Activating the menu's title in the bar opens the menu, which puts it on the screen for
        // the picture.
        window.menuBar()->setActiveAction(menu->menuAction());
        KeepXvfbScreen(QStringLiteral("layout-menu-%1.xwd").arg(QLatin1String(name)));
        // Closed again so that the next picture shows only its own menu.
        menu->hide();
    }
}

} // namespace
