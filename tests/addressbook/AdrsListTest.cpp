// The address list window over the real start: the start-up messages and book choice, opening and switching
// books, deleting rows, item names, the settings written at close, refused child closes and stored orders.
#include "support/SessionFixture.h"

#include "addressbook/AdrsCopy.h"
#include "addressbook/AdrsList.h"
#include "addressbook/DtInqiry.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/KeywdEdt.h"
#include "core/AdrsFolderList.h"
#include "core/DBInfo.h"
#include "core/Main.h"
#include "core/MainServices.h"
#include "support/TestFiles.h"
#include "core/PDFHelp.h"
#include "support/AdrsBookGenerator.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TableFaults.h"
#include "support/LoopbackServer.h"
#include "maintenance/Info.h"
#include "maintenance/UpdDlg.h"
#include "maintenance/UpdInfo.h"
#include <qpa/qwindowsysteminterface.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <set>

namespace {

// Puts the address list through the program's own start against a data folder written to disk,
// then checks windows, tables and the files left behind. Books and settings go in first, then the
// run hands its body a live list, and closing that list writes the settings that later
// expectations read. Dialog handlers and message answers must be queued before the action that
// needs them, because a modal dialog holds the caller until it ends. Registered commands, child
// windows and several settings are process-wide, so the tests that change them put them back by
// hand. Some tests build the list directly, with no book open.
class AdrsListTest : public SessionFixture
{
protected:
    // The administrator password and mode are globals that outlive a test. They are cleared after
    // the base set-up so that a value left by an earlier test cannot enable the administrator
    // action here.
    void SetUp() override
    {
        SessionFixture::SetUp();
        AdminPassword.clear();
        AdminMode = false;
    }

    QString data() const { return DataRootFolder + "Data/"; }
    QString adrs() const { return data() + "Adrs/"; }

    // A later start: the settings name the data folder and the book to open; each book gets its rows.
    void prepare(const QList<std::pair<QString, int>>& books, const QString& open)
    {
        QDir().mkpath(adrs());
        // DataPath has to be written together with the book name: settings that name a book but no
        // data folder make the start report a switched data folder and ask for a book instead of
        // opening one.
        writeSettings({{"BASE", "DataPath", data()}, {"BASE", "AdrsName", open}});
        for (const auto& [folder, rows] : books)
            AdrsBookGenerator::WriteBook(adrs(), folder, rows);
    }

    // Runs the program's start; before queues what the start shows ahead of the list.
    void run(const std::function<void(TAddressList&)>& body, const std::function<void()>& before = {})
    {
        if (before)
            before();
        runSession(body);
    }

    // Clicks OK in the book choice once the book named name is selected (empty: as offered).
    void chooseBook(const QString& name)
    {
        // This only registers the handler; it runs later, when the dialog appears. Rows are
        // matched by their shown text, and a name that matches nothing leaves the offered row
        // selected, so OK then takes that one.
        m_driver.on("AddressSelect", [name](QWidget* w) {
            if (!name.isEmpty()) {
                auto* list = w->findChild<QListWidget*>("lvAdrs");
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->text() == name)
                        list->setCurrentRow(i);
            }
            w->findChild<QPushButton*>("btnOk")->click();
        });
    }

    static QAction* action(TAddressList& list, const char* name)
    {
        return list.Action(QString::fromLatin1(name));
    }
};

// A follower that counts what the list tells it.
struct CountingFollower : TAddressListFollower
{
    // Exact counts let a test catch a notification sent twice as well as one that never came.
    int refreshed = 0, deleted = 0, keywords = 0, ranges = 0;
    void RefreshData() override { ++refreshed; }
    void RefreshDataAfterDelete() override { ++deleted; }
    void UpdateKeywordNames() override { ++keywords; }
    void UpdateDataRange() override { ++ranges; }
};

// A modeless child that may refuse to close (a search running).
struct RefusingChild : QWidget
{
    // Read again at every close attempt, so a test can let the same window go halfway through a
    // run.
    bool refuse = true;
    void closeEvent(QCloseEvent* e) override
    {
        // An ignored close event leaves the widget visible and makes close() return false; an
        // accepted one hides it. The tests tell refusal from success by that visibility.
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

} // namespace

// Each case builds one state of the data folder, accepts the book the dialog offers and checks
// that exactly one message came before it. The three states differ in whether settings exist and
// whether they name the data folder, and each has its own text.
TEST_F(AdrsListTest, StartShowsOneMessageThenTheBookChoice)
{
    struct Case
    {
        const char* name;
        bool settings;    // a main settings file exists
        bool dataPath;    // it names the data folder
        QString adrsName; // the saved book name
        QString message;  // the one message shown
        QString caption;
    } cases[] = {
        {"first run", false, false, "",
         "使用するアドレス帳を指定するために  \r\nアドレス帳の作成画面に入ります  ", "Tovarel - アドレス"},
        {"book gone", true, true, "Gone", "開くアドレス帳を指定してください  ", "Tovarel - Work"},
        {"data folder reset", true, false, "Work",
         "データ保存フォルダーが切り替わりました  \r\n新しく開くアドレス帳を指定してください  ",
         "Tovarel - Work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder goes between cases, because the settings and book saved by one case
        // would turn the next into an ordinary start with no message.
        QDir(DataRootFolder).removeRecursively();
        QDir().mkpath(DataRootFolder);
        if (c.settings) {
            QDir().mkpath(adrs());
            AdrsBookGenerator::WriteBook(adrs(), "Work", 3);
            // Written apart from DataPath so that the third case can leave that key out. Its book
            // name is valid, which shows that the missing folder alone brings up the choice.
            writeSettings({{"BASE", "AdrsName", c.adrsName}});
            if (c.dataPath)
                writeSettings({{"BASE", "DataPath", data()}});
        }
        MessageRecorder rec;
        rec.answer(MsgSeam::IdOk);
        chooseBook({});
        run([&](TAddressList& list) {
            EXPECT_EQ(list.windowTitle(), c.caption);
            EXPECT_TRUE(list.AdrsOpen());
            // A first run creates an empty book, hence 0 rows; the other two cases open the
            // generated one with 3.
            EXPECT_EQ(list.GetRecordCount(), c.settings ? 3 : 0);
        });
        // Must hold before last() is used, since with no recorded message there would be nothing
        // to read.
        ASSERT_EQ(rec.count(), 1);
        EXPECT_EQ(rec.last().text, c.message);
        EXPECT_EQ(rec.last().flags, unsigned(MsgSeam::MbIconInformation));
        // "Tovarel - " is ten characters long, so mid(10) leaves the bare book name: "Tovarel -
        // Work" gives "Work". The chosen book must replace the saved one, "Gone" included.
        EXPECT_EQ(TMemIniFile(DataRootFolder + MainSettingsFileName).ReadString("BASE", "AdrsName", ""),
                  c.caption.mid(10));
    }
}

TEST_F(AdrsListTest, CancellingTheStartChoiceEndsTheProgram)
{
    MessageRecorder rec;
    // Answers are used in the order they are queued, so swapping these two would give Yes to the
    // plain notice and OK to the question.
    rec.answer(MsgSeam::IdOk).answer(MsgSeam::IdYes); // the first-run message, then "end the start?"
    bool asked = false;
    m_driver.on("AddressSelect", [&](QWidget* w) {
        asked = true;
        w->findChild<QPushButton*>("btnCancel")->click();
    });
    {
        // No list survives this start, so there is none to hand to a body and the main form is
        // built directly. The inner block destroys it before the checks below look at what
        // remains.
        TMainForm form;
        form.FormCreate();
        // Delivers whatever has been posted to the form, without needing an event loop.
        QCoreApplication::sendPostedEvents(&form);
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(rec.count(), 2);
    EXPECT_FALSE(StartupServices().AddressListExists());
    EXPECT_TRUE(AdrsFolderList.isEmpty());
}

// The test has two halves. In the first the notices finish and the book opens; in the second the
// result says an updater was started, and the program must end without touching the settings file.
TEST_F(AdrsListTest, StartNoticesComeBeforeTheBookAndAStartedUpdaterEndsTheProgram)
{
    prepare({{"Work", 2}}, "Work");
    int notices = 0;
    RegisterListCommand(TListCommand::StartupNotices, [&](TAddressList& list) {
        ++notices;
        // The handler runs before any book is open, so code called at this point cannot rely on
        // the address table.
        EXPECT_FALSE(list.AdrsOpen());
        // Changed in memory only. The file read after the run shows that the start itself writes
        // both options once the notices have finished.
        MainSettings.Info = false;
        MainSettings.UpdateCheck = true;
        return TListCommandResult{true};
    });
    run([&](TAddressList& list) { EXPECT_TRUE(list.AdrsOpen()); });
    EXPECT_EQ(notices, 1);
    // A new TMemIniFile is built on each call because it holds the contents read when it was
    // created; one shared object would still show the first half's values in the second.
    const auto option = [](const char* section, const char* key) {
        return TMemIniFile(DataRootFolder + MainSettingsFileName).ReadString(section, key, "");
    };
    EXPECT_EQ(option("BASE", "Info"), "0");
    EXPECT_EQ(option("UPDATE", "UpdateCheck"), "1");

    // The updater runs: the list closes at once, without the book and without writing the options.
    RegisterListCommand(TListCommand::StartupNotices, [](TAddressList&) {
        // Set to the opposite of the "0" now in the file, so that an unwanted write would show up
        // as "1" in the last check.
        MainSettings.Info = true;
        TListCommandResult result{true};
        result.updaterStarted = true;
        return result;
    });
    {
        TMainForm form;
        form.FormCreate();
        QCoreApplication::sendPostedEvents(&form);
    }
    EXPECT_FALSE(StartupServices().AddressListExists());
    EXPECT_EQ(option("BASE", "Info"), "0");
    // An empty handler clears the slot. Left in place, this one would report a started updater to
    // the next test and end its start at once.
    RegisterListCommand(TListCommand::StartupNotices, {});
}

// The start check runs against a local server that answers far too slowly, and it is ended in
// three ways: by Esc, by the close box and by its own deadline. The first and last go on to open
// the book; the close box ends the program. None may show a message.
TEST_F(AdrsListTest, TheStartUpCheckOfASlowServerLeavesTheListUsable)
{
    // One byte every 20 ms: the answer would take over two minutes.
    LoopbackServer server;
    LoopbackServer::Route slow;
    // The padding sets the length of the wait: 8000 bytes at 20 ms each come to 160 seconds, so a
    // start that waited for the full answer would break the 60 second limit below.
    slow.body =
        "<?xml version=\"1.0\"?>\r\n<update><app>Quenrid215</app>" + QByteArray(8000, ' ') + "</update>";
    slow.trickleMs = 20;
    server.route("/check/quenrid215/", slow);
    // Replaces the network test with a fixed yes, so the check goes ahead even on a machine that
    // is offline.
    SetNetworkCheck([] { return true; });
    RegisterListCommand(TListCommand::StartupNotices,
                        [](TAddressList& list) { return RunStartupNotices(&list); });
    // The cancel command is registered along with the notices because the Esc and close box cases
    // must stop a request that is already under way.
    RegisterListCommand(TListCommand::CancelStartupNotices, [](TAddressList&) {
        CancelStartupNotices();
        return TListCommandResult{true};
    });
    struct Case
    {
        const char* what;
        std::function<void(QWindow*)> input; // given while the check waits (none: the deadline ends it)
        bool bookOpened;
    };
    const QList<Case> cases = {
        {"Esc cancels the check",
         [](QWindow* w) {
             // Asynchronous delivery queues the key as the window system would. It is handled
             // after the timer slot below has returned, by the event loop that is running during
             // the check.
             QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                 w, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         },
         true},
        {"the close box ends the program",
         [](QWindow* w) {
             QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(w);
         },
         false},
        {"the deadline ends the check", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(DataRootFolder).removeRecursively();
        QDir().mkpath(DataRootFolder);
        prepare({{"Work", 2}}, "Work");
        // These keys are added to the ones prepare wrote, so the book and data folder stay in
        // force. Domain points the check at the local server.
        writeSettings({{"BASE", "Info", "1"},
                       {"UPDATE", "UpdateCheck", "1"},
                       {"UPDATE PARAMETER", "Domain", server.host()}});
        // The answer limit is cut to 300 ms only for the case without input. The others keep the
        // defaults, so that the input and not the deadline is what ends them.
        TUpdateTimeouts timeouts;
        if (!c.input)
            timeouts.answerMs = 300;
        SetDefaultUpdateTimeouts(timeouts);
        MessageRecorder rec; // nothing may be shown
        // Makes the slot act once although the timer fires every 10 ms, and afterwards proves that
        // the check really was caught waiting. Without that proof a start that skipped the check
        // would pass.
        bool waited = false;
        // The body given to run is not reached until the check is over, so the waiting state can
        // be seen only from inside, by a timer that fires in the event loop running at that
        // moment.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TAddressList* list = AddressList;
            // The timer may fire before the list exists, so the pointer is tested before it is
            // used.
            if (!list || !list->StartupChecking() || waited)
                return;
            waited = true;
            // The list waits with its commands off and says why.
            EXPECT_FALSE(list->Action("actOpen")->isEnabled());
            EXPECT_TRUE(list->Action("actExit")->isEnabled());
            EXPECT_TRUE(list->findChild<QLabel*>("pnlHint")->text().startsWith(
                QStringLiteral("お知らせ情報を確認しています")));
            if (c.input)
                c.input(list->windowHandle());
        });
        poll.start(10);
        QElapsedTimer clock;
        clock.start();
        bool opened = false;
        // When the close box ends the program no list is left for a body, so that case drives the
        // main form itself. Here opened stays false, which is the value the case expects.
        if (c.bookOpened) {
            run([&](TAddressList& list) {
                opened = list.AdrsOpen();
                EXPECT_FALSE(list.StartupChecking());
            });
        } else {
            TMainForm form;
            form.FormCreate();
            QCoreApplication::sendPostedEvents(&form);
        }
        EXPECT_TRUE(waited);
        EXPECT_EQ(opened, c.bookOpened);
        EXPECT_FALSE(StartupServices().AddressListExists());
        EXPECT_LT(clock.elapsed(), 60000) << "well before the answer's end";
        EXPECT_EQ(rec.count(), 0);
    }
    // Timeouts, the network check, the update domain and both commands outlive the test. Later
    // starts would otherwise look for a local server that has gone.
    SetDefaultUpdateTimeouts({});
    SetNetworkCheck({});
    UpdateDomain = DefaultUpdateDomain;
    RegisterListCommand(TListCommand::StartupNotices, {});
    RegisterListCommand(TListCommand::CancelStartupNotices, {});
}

// Follows one switch through everything tied to the open book: the caption, row count, table file,
// group names and the copy window. Then it narrows the new book to one group.
TEST_F(AdrsListTest, SwitchingBooksOpensTheOtherBookWithItsGroups)
{
    prepare({{"Home", 3}, {"Work", 5}}, "Home");
    QFile group(adrs() + "Work/Group.dat");
    ASSERT_TRUE(group.open(QIODevice::WriteOnly));
    // The file is CP932 with CRLF line ends and names only group 1, so the other groups must fall
    // back to their default names, as the check on the last entry shows.
    group.write(Cp932::fromUnicode(QStringLiteral("[GROUP]\r\nGroup1=取引先\r\n")));
    group.close();

    MessageRecorder rec;
    run([&](TAddressList& list) {
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Tovarel - Home"));
        EXPECT_EQ(list.GetRecordCount(), 3);
        EXPECT_EQ(list.findChild<QLabel*>("pnlShownCount")->text(), QStringLiteral("表示件数： 3"));
        // The copy window follows the open book's list; switching books closes it first.
        action(list, "actAdrsCopy")->trigger();
        ASSERT_TRUE(AddressCopy);
        EXPECT_EQ(AddressCopy->parentWidget(), &list);
        // Queued before the trigger, because the trigger does not return until the book dialog has
        // closed.
        chooseBook("Work");
        action(list, "actOpen")->trigger();
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Tovarel - Work"));
        EXPECT_EQ(list.GetRecordCount(), 5);
        // deleteLater takes effect only when deferred deletions are delivered. A null receiver
        // delivers them for all objects, so the guarded AddressCopy pointer can be seen to clear
        // without returning to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(AddressCopy.isNull());
        // The table is counted per opening. A switch that opened the new book without releasing
        // the old one would leave 2 here.
        EXPECT_EQ(DMQuenrid215->OpenCount(TDMQuenrid215::tkAdrs), 1);
        EXPECT_EQ(DMQuenrid215->AdrsTable()->filePath(), adrs() + "Work/Adrs.DB");
        EXPECT_EQ(AdrsFolderList[CurrentAdrsIndex].Folder, QStringLiteral("Work"));
        auto* cbxGroup = list.findChild<QComboBox*>("cbxGroup");
        // Twelve entries are two leading ones followed by the ten groups, so group n stands at
        // index n + 1: group 1 at index 2 and group 10 at index 11.
        ASSERT_EQ(cbxGroup->count(), 12);
        EXPECT_EQ(cbxGroup->itemText(2), QStringLiteral(" 1： 取引先"));
        EXPECT_EQ(cbxGroup->itemText(11), QStringLiteral("10： グループ１０"));
        EXPECT_EQ(list.findChild<QLabel*>("pnlShownCount")->text(), QStringLiteral("表示件数： 5"));

        // Choosing a group reloads the list: rows of group 1 only.
        cbxGroup->setCurrentIndex(2);
        // Changing the index from code does not emit activated, which Qt sends for a user's
        // choice, so the signal is raised by hand to start the reload.
        emit cbxGroup->activated(2);
        // The engine keeps the combo index, not the group number, so group 1 reads as 2.
        EXPECT_EQ(list.Engine().ViewGroup(), 2);
        // Record numbers run one ahead of the generator's rows: row 1 has RecNo 2, and 2 % 4 is 2.
        for (int i = 0; i < list.GetRecordCount(); ++i)
            EXPECT_EQ(list.GetRecNo(i) % 4, 2) << "RecNo " << list.GetRecNo(i); // rows i % 4 == 1
    });
    EXPECT_EQ(rec.count(), 0);
    EXPECT_EQ(TMemIniFile(DataRootFolder + MainSettingsFileName).ReadString("BASE", "AdrsName", ""), "Work");
}

// The book dialog reorders the list at once; cancelling it must not leave the group names pointing at
// another book's "Group.dat".
TEST_F(AdrsListTest, GroupNamesGoToTheOpenBookAfterACancelledReorder)
{
    prepare({{"Home", 1}, {"Work", 1}}, "Home");
    MessageRecorder rec;
    run([&](TAddressList& list) {
        ASSERT_EQ(AdrsFolderList[CurrentAdrsIndex].Folder, QStringLiteral("Home"));
        m_driver.on("AddressSelect", [](QWidget* w) {
            auto* books = w->findChild<QListWidget*>("lvAdrs");
            // Home is moved from place 0 to place 1 and Work takes place 0. Cancel then closes the
            // dialog but leaves this new order in the folder list.
            books->setCurrentRow(0); // Home
            w->findChild<QAction*>("actDown")->trigger();
            w->findChild<QPushButton*>("btnCancel")->click();
        });
        action(list, "actOpen")->trigger();
        EXPECT_EQ(AdrsFolderList[1].Folder, QStringLiteral("Home"));
        // The current index has to follow its book from 0 to 1. Left at 0 it would point at Work,
        // and the group names entered next would be written into that book's folder.
        EXPECT_EQ(AdrsFolderList[CurrentAdrsIndex].Folder, QStringLiteral("Home"));

        m_driver.on("GruopEdit", [](QWidget* w) {
            w->findChild<QLineEdit*>("edtGroup1")->setText(QStringLiteral("家族"));
            w->findChild<QPushButton*>("btnOk")->click();
        });
        action(list, "actEditGroup")->trigger();
    });
    EXPECT_EQ(TMemIniFile(adrs() + "Home/Group.dat").ReadString("GROUP", "Group1", ""),
              QStringLiteral("家族"));
    EXPECT_FALSE(QFile::exists(adrs() + "Work/Group.dat"));
}

// Goes from a selection through a refused and then a confirmed deletion while a card is open on
// one of the rows. It checks list, table, follower and card together, since all four have to agree
// afterwards.
TEST_F(AdrsListTest, DeletingRowsAsksFirstAndClosesTheCardOfADeletedRow)
{
    prepare({{"Book", 6}}, "Book");
    MessageRecorder rec;
    CountingFollower follower;
    run([&](TAddressList& list) {
        // The follower is declared outside the run, so it outlives the list, and it is taken off
        // again before the body ends.
        list.AddFollower(&follower);
        ASSERT_EQ(list.GetRecordCount(), 6);
        EXPECT_TRUE(action(list, "actDelete")->isEnabled());

        // The card on row 1: three rows selected, only the focused one stays.
        list.SelectIndex(0, true, false);
        list.SelectIndex(3, false, false);
        list.SelectIndex(1, false, false);
        action(list, "actInquiry")->trigger();
        ASSERT_TRUE(DataInquiry);
        EXPECT_EQ(list.GetSelectedCount(), 1);
        EXPECT_TRUE(list.IsSelected(1));
        EXPECT_EQ(DataInquiry->GetLoadedRecNo(), list.GetRecNo(1));
        EXPECT_EQ(list.GetCurrentIndex(), 1);

        list.SelectIndex(1, true, false);
        list.SelectIndex(4, false, false);
        // Indexes 1 and 4 are about to go. The survivors are the old 0, 2, 3 and 5, so the record
        // now at index 2 must turn up at index 1.
        const qint32 kept = list.GetRecNo(2);
        rec.answer(MsgSeam::IdNo);
        action(list, "actDelete")->trigger();
        EXPECT_EQ(list.GetRecordCount(), 6);
        EXPECT_EQ(rec.last().text, QStringLiteral("選択したデータを削除します  \r\nよろしいですか？  "));
        // The second button is the default, so pressing Enter without reading answers No and keeps
        // the rows.
        EXPECT_EQ(rec.last().flags,
                  unsigned(MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2));

        rec.answer(MsgSeam::IdYes);
        action(list, "actDelete")->trigger();
        EXPECT_EQ(list.GetRecordCount(), 4);
        // The table is counted as well as the list, because a list that only dropped its own
        // entries would look right on screen while the records stayed in the file.
        EXPECT_EQ(DMQuenrid215->AdrsTable()->recordCount(), 4);
        EXPECT_EQ(follower.deleted, 1);
        EXPECT_EQ(list.GetRecNo(1), kept);
        EXPECT_TRUE(list.IsSelected(1)) << "the first selected index stays selected";
        // The card's row went: the card closed without its save question.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(DataInquiry.isNull());
        // This index belongs to the open card: it was 1 while the card showed that row and is -1
        // once the card has gone.
        EXPECT_EQ(list.GetCurrentIndex(), -1);
        list.RemoveFollower(&follower);
    });
    // Only the two deletion questions were asked. A save question from the closing card would have
    // made a third.
    EXPECT_EQ(rec.count(), 2);
}

TEST_F(AdrsListTest, DeletingRowsReportsTheRowsThatCouldNotBeDeleted)
{
    prepare({{"Book", 5}}, "Book");
    // Prepared before the start, so that the table the list opens already refuses records 2 and 4.
    RefuseDeleting(adrs() + "Book/Adrs.DB", {2, 4});
    MessageRecorder rec;
    CountingFollower follower;
    run([&](TAddressList& list) {
        list.AddFollower(&follower);
        ASSERT_EQ(list.GetRecordCount(), 5);
        for (int i = 0; i < 5; ++i)
            list.SelectIndex(i, false, false);
        // Yes answers the deletion question and OK closes the report about the refused rows, in
        // that order.
        rec.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        action(list, "actDelete")->trigger();
        EXPECT_EQ(rec.last().text, QStringLiteral("2件のデータを削除できませんでした  "));
        EXPECT_EQ(list.GetRecordCount(), 2);
        // Compared as sets, because what matters is which records are left and not the order in
        // which the list shows them.
        EXPECT_EQ(std::set<qint32>({list.GetRecNo(0), list.GetRecNo(1)}), (std::set<qint32>{2, 4}));
        // One notification covers the whole batch of five, even though two of its rows failed.
        EXPECT_EQ(follower.deleted, 1);
        list.RemoveFollower(&follower);
    });
    EXPECT_EQ(rec.count(), 2);
}

// A renamed keyword has to show up in four places: the sort choice, the column header, the
// followers and the file in the data folder.
TEST_F(AdrsListTest, KeywordNamesReachTheSortChoiceAndTheColumns)
{
    prepare({{"Book", 2}}, "Book");
    MessageRecorder rec;
    CountingFollower follower;
    run([&](TAddressList& list) {
        list.AddFollower(&follower);
        // The columns are edited in a copy and take effect only through SetColumns. Item 34 is
        // switched on because the header check below can find only a visible column.
        TAddressColumns columns = list.Engine().Columns();
        for (TAddressColumnRec& c : columns)
            if (c.item == 34)
                c.shown = true;
        list.Engine().SetColumns(columns);
        list.RefreshList(true, false, false);

        m_driver.on("KeywordEdit", [](QWidget* w) {
            w->findChild<QLineEdit*>("edtKeyword1")->setText(QStringLiteral("担当者"));
            w->findChild<QPushButton*>("btnOk")->click();
        });
        action(list, "actKeywordEdit")->trigger();
        EXPECT_EQ(list.findChild<QComboBox*>("cbxSort")->itemText(8), QStringLiteral("担当者順"));
        // A visible position is not an item number, as hidden and moved columns shift it, so the
        // position is looked up by item.
        int column = -1;
        for (int c = 0; c < list.GetVisibleColumnCount(); ++c)
            if (list.GetVisibleColumnItem(c) == 34)
                column = c;
        ASSERT_GE(column, 0);
        EXPECT_EQ(list.ListView()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("担当者"));
        EXPECT_EQ(follower.keywords, 1);
        list.RemoveFollower(&follower);
    });
    // The name is stored in the data folder and not in the book's own folder.
    EXPECT_EQ(TMemIniFile(data() + "AdrsList.ini").ReadString("KEYWORD", "Name1", ""),
              QStringLiteral("担当者"));
}

// The first run changes the window place, sorting, narrowing and column order; the files are then
// read directly, and a second run must restore the same state. Checking the files in between tells
// a fault in writing from one in reading.
TEST_F(AdrsListTest, ClosingWritesTheViewSettingsAndTheNextStartReadsThem)
{
    prepare({{"Book", 8}}, "Book");
    MessageRecorder rec;
    int textRow = -1;
    // Takes the first row whose kind is a text test, so the condition stays valid if the item
    // table is rearranged. The kind stored in a condition has to match its row.
    for (int row = 0; row < int(NarrowDownItemTable.size()) && textRow < 0; ++row)
        if (NarrowDownKindOfRow(row) == TNarrowDownItem::TextTest)
            textRow = row;
    ASSERT_GE(textRow, 0);
    TNarrowDownCondition condition;
    condition.items.append(
        {textRow, TNarrowDownItem::TextTest, "abc", 0, 0, TNarrowDownItem::Contains, false});
    QRect bounds;
    run([&](TAddressList& list) {
        list.setGeometry(60, 40, 820, 530);
        // Read back from the window instead of reusing the numbers just set, since a window may
        // not take a requested size exactly.
        bounds = list.geometry();
        list.Engine().ChooseSortType(5);
        // Flipping turns the initial ascending value 1 into the 0 expected in the file, so the
        // check cannot pass on a default.
        list.Engine().FlipSortDir();
        list.Engine().SetNarrowCondition(condition);
        TAddressColumns columns = list.Engine().Columns();
        // Swapping places 0 and 3 must produce a stored order that begins 3,1,2,0,4.
        std::swap(columns[0], columns[3]);
        list.Engine().SetColumns(columns);
    });
    const TMemIniFile main(DataRootFolder + MainSettingsFileName);
    // The file holds the bounds after ScaleByDpi, not raw pixels, so the expected values go
    // through the same call and hold at other screen resolutions too.
    EXPECT_EQ(main.ReadInteger("ADRS LIST", "Left", -1), ScaleByDpi(bounds.x(), 0));
    EXPECT_EQ(main.ReadInteger("ADRS LIST", "Top", -1), ScaleByDpi(bounds.y(), 0));
    EXPECT_EQ(main.ReadInteger("ADRS LIST", "Width", -1), ScaleByDpi(bounds.width(), 0));
    EXPECT_EQ(main.ReadInteger("ADRS LIST", "Height", -1), ScaleByDpi(bounds.height(), 0));
    EXPECT_EQ(main.ReadString("DUPLI SEARCH", "Item1", ""), "0");
    const TMemIniFile ini(data() + "AdrsList.ini");
    EXPECT_EQ(ini.ReadString("SORT", "SortType", ""), "5");
    EXPECT_EQ(ini.ReadString("SORT", "SortDir", ""), "0");
    EXPECT_EQ(ini.ReadString("GROUP", "ViewGroup", ""), "0");
    EXPECT_TRUE(ini.ReadString("HEADER", "HeaderIndex", "").startsWith("3,1,2,0,4,"));
    EXPECT_EQ(ini.ReadString("HEADER", "HeaderView", "").split(',').size(), 52);
    TNarrowDownCondition saved;
    // Loaded with the program's own reader and compared as a whole, so each field of the condition
    // has to survive the round trip.
    EXPECT_TRUE(LoadNarrowDownFile(data() + "Search.lst", saved));
    EXPECT_EQ(saved, condition);
    EXPECT_EQ(TMemIniFile(adrs() + "AdrsMng.ini").ReadString("SORT", "1", ""), "Book");

    run([&](TAddressList& list) {
        // The place comes back as saved, moved left as far as the test screen, narrower than the list, asks.
        const QRect area = list.screen()->availableGeometry();
        EXPECT_EQ(list.geometry().top(), bounds.top());
        EXPECT_EQ(list.geometry().height(), bounds.height());
        EXPECT_LT(list.geometry().left(), bounds.left()) << "moved towards the screen's left edge";
        EXPECT_GE(list.geometry().left(), area.left());
        EXPECT_EQ(list.findChild<QComboBox*>("cbxSort")->currentIndex(), 5);
        EXPECT_FALSE(list.Engine().SortDir());
        EXPECT_EQ(list.GetVisibleColumnItem(0), 3);
        EXPECT_EQ(list.findChild<QLabel*>("pnlNarrowState")->text(), QStringLiteral("絞り込み中"));
        EXPECT_TRUE(action(list, "actCancelSearch")->isEnabled());
        EXPECT_EQ(list.GetRecordCount(), 0) << "no row holds the text";
        action(list, "actCancelSearch")->trigger();
        EXPECT_EQ(list.GetRecordCount(), 8);
        EXPECT_EQ(list.findChild<QLabel*>("pnlNarrowState")->text(), QString());
        EXPECT_FALSE(action(list, "actCancelSearch")->isEnabled());
    });
    // Cancelling the narrowing must also remove the file at close. A file left behind would bring
    // the narrowing back at the next start.
    EXPECT_FALSE(QFileInfo::exists(data() + "Search.lst")) << "no narrowing left to keep";
    EXPECT_EQ(rec.count(), 0);
}

// Moves one list through its viewing states: narrowed to 2 rows, duplicates with 10, suspended
// with all 15, and cancelled. The word search then runs on the full list.
TEST_F(AdrsListTest, DuplicateViewDropsTheNarrowingAndSuspendingShowsEverything)
{
    prepare({{"Book", 15}}, "Book"); // names repeat from row 10: rows 0-4 and 10-14 have partners
    TNarrowDownCondition condition;
    // The search text is held as CP932 bytes, so the literal is converted before it goes into the
    // condition.
    condition.items.append({11, TNarrowDownItem::TextTest, Cp932::fromUnicode(QStringLiteral("東都")), 0, 0,
                            TNarrowDownItem::Contains, false});
    ASSERT_TRUE(SaveNarrowDownFile(data() + "Search.lst", condition, nullptr));
    MessageRecorder rec;
    run([&](TAddressList& list) {
        auto* panel = list.findChild<QLabel*>("pnlNarrowState");
        auto* cbxSort = list.findChild<QComboBox*>("cbxSort");
        EXPECT_EQ(list.GetRecordCount(), 2);
        EXPECT_EQ(panel->text(), QStringLiteral("絞り込み中"));

        m_driver.on("DuplicateSearch", [](QWidget* w) {
            // The combo counts from 0 while the engine counts items from 1 and keeps 0 for none.
            // Index 3 is therefore item 4, and the pair below reads {4, 0}.
            w->findChild<QComboBox*>("cbxItem1")->setCurrentIndex(3); // name
            w->findChild<QPushButton*>("btnView")->click();
        });
        action(list, "actDuplicateSearch")->trigger();
        EXPECT_TRUE(list.Engine().NarrowCondition().items.isEmpty());
        EXPECT_EQ(list.Engine().DuplicateItems(), (std::array<int, 2>{4, 0}));
        // Had the narrowing stayed in force, no more than its 2 rows could appear here.
        EXPECT_EQ(list.GetRecordCount(), 10);
        EXPECT_EQ(panel->text(), QStringLiteral("重複表示中"));
        EXPECT_FALSE(cbxSort->isEnabled());

        action(list, "actDisableSearch")->trigger();
        EXPECT_TRUE(action(list, "actDisableSearch")->isChecked());
        // Suspending shows all rows but keeps the duplicate choice, which is why the panel reads
        // as disabled and not empty.
        EXPECT_EQ(list.GetRecordCount(), 15);
        EXPECT_EQ(panel->text(), QStringLiteral("重複表示無効"));
        EXPECT_TRUE(cbxSort->isEnabled());

        // Cancelling while suspended leaves the rows and clears the check and the panel.
        action(list, "actCancelSearch")->trigger();
        EXPECT_FALSE(action(list, "actDisableSearch")->isChecked());
        EXPECT_FALSE(action(list, "actDisableSearch")->isEnabled());
        EXPECT_EQ(list.GetRecordCount(), 15);
        EXPECT_EQ(panel->text(), QString());

        // The word search: a miss is told, a hit selects its row alone.
        m_driver.on("WordSearch", [](QWidget* w) {
            w->findChild<QLineEdit*>("edtWord")->setText(QStringLiteral("見当たらない"));
            w->findChild<QPushButton*>("btnSearch")->click();
        });
        rec.answer(MsgSeam::IdOk);
        action(list, "actWordSearch")->trigger();
        ASSERT_EQ(rec.count(), 1);
        EXPECT_EQ(rec.last().text, QStringLiteral("指定した文字列は見つかりませんでした  "));
        EXPECT_TRUE(action(list, "actWordNext")->isEnabled());
        m_driver.on("WordSearch", [](QWidget* w) {
            w->findChild<QLineEdit*>("edtWord")->setText(QStringLiteral("北斗精機"));
            w->findChild<QPushButton*>("btnSearch")->click();
        });
        action(list, "actWordSearch")->trigger();
        EXPECT_EQ(list.GetSelectedCount(), 1);
        EXPECT_TRUE(list.IsSelected(1));
        action(list, "actWordNext")->trigger();
        // Names repeat after ten rows with a number added, so the row that matches next after
        // index 1 is index 11.
        EXPECT_TRUE(list.IsSelected(11)) << "北斗精機1 holds the word too";
        EXPECT_EQ(list.SearchWord(), QStringLiteral("北斗精機"));
    });
    EXPECT_EQ(rec.count(), 1);
}

TEST_F(AdrsListTest, AdministratorModeEndsAtOnceAndItsPanelGoes)
{
    prepare({{"Book", 1}}, "Book");
    MessageRecorder rec;
    run([&](TAddressList& list) {
        auto* panel = list.findChild<QLabel*>("pnlAdminMode");
        QAction* admin = action(list, "actSwitchAdminMode");
        EXPECT_FALSE(admin->isEnabled()) << "no administrator password";
        // Assigning these globals tells the list nothing, so its actions and panels have to be
        // refreshed explicitly before they can be checked.
        AdminPassword = QStringLiteral("stored");
        AdminMode = true;
        list.UpdateActions();
        list.UpdateStatusPanels();
        EXPECT_EQ(panel->text(), QStringLiteral("管理者モード"));
        ASSERT_TRUE(admin->isEnabled());
        // Leaving the mode works with no command registered, because only switching on needs one.
        admin->trigger();
        EXPECT_FALSE(AdminMode);
        EXPECT_EQ(admin->text(), QStringLiteral("管理者モードへの移行(&A)..."));
        EXPECT_EQ(panel->text(), QString());
        list.UpdateActions();
        EXPECT_FALSE(admin->isEnabled()) << "switching on needs the password prompt, not built here";

        // With the prompt registered, a right password switches it on again.
        RegisterListCommand(TListCommand::SwitchAdminMode, [](TAddressList&) {
            TListCommandResult r;
            r.ok = true;
            return r;
        });
        list.UpdateActions();
        admin->trigger();
        EXPECT_TRUE(AdminMode);
        EXPECT_EQ(admin->text(), QStringLiteral("管理者モードを終了(&A)"));
        // The cell context carries its own copy of the mode and must follow the global.
        EXPECT_TRUE(list.Engine().CellContext().AdminMode);
        RegisterListCommand(TListCommand::SwitchAdminMode, {});
    });
    AdminPassword.clear();
    AdminMode = false;
}

TEST_F(AdrsListTest, ANewDataFolderFromTheSettingsIsOpenedAfresh)
{
    prepare({{"Book", 4}}, "Book");
    const QString other = m_root + "other/";
    QDir().mkpath(other + "Adrs/");
    AdrsBookGenerator::WriteBook(other + "Adrs/", "Elsewhere", 7);
    MessageRecorder rec;
    run([&](TAddressList& list) {
        ASSERT_EQ(list.GetRecordCount(), 4);
        // What the settings dialog does before it changes the data folder.
        RegisterListCommand(TListCommand::Environment, [&](TAddressList& l) {
            // Saving and closing come before the folder changes, because the paths are taken from
            // the data folder. Done later, the old view settings would land in the new folder.
            l.SaveNarrowDown();
            EXPECT_TRUE(l.CloseChildWindows());
            l.SaveViewSettings();
            CurrentAdrsName = DefaultAdrsName;
            DataFolder = other;
            // Has to follow the assignment above, so that the subfolders are derived from the new
            // data folder.
            SetDataSubFolders();
            TListCommandResult r;
            r.ok = true;
            // Tells the list to open a book afresh. The choice was queued beforehand, since the
            // current name has been put back to the default and a dialog must ask.
            r.dataPathChanged = true;
            return r;
        });
        list.UpdateActions();
        chooseBook("Elsewhere");
        action(list, "actEnvironment")->trigger();
        RegisterListCommand(TListCommand::Environment, {});
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Tovarel - Elsewhere"));
        EXPECT_EQ(list.GetRecordCount(), 7);
        EXPECT_EQ(DMQuenrid215->AdrsTable()->filePath(), other + "Adrs/Elsewhere/Adrs.DB");
        // One opening means that the old folder's book was released during the change.
        EXPECT_EQ(DMQuenrid215->OpenCount(TDMQuenrid215::tkAdrs), 1);
        EXPECT_TRUE(DMQuenrid215->PostHistory()->IsLoaded());
    });
    EXPECT_EQ(rec.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(data() + "AdrsList.ini")) << "the old folder's settings were kept";
    EXPECT_TRUE(QFileInfo::exists(other + "AdrsList.ini"));
}

// Tries the exit action, a window close, the main form's close and a direct request to close the
// children. One refusing child must stop all four before anything is saved, and the list closes
// once the child gives way.
TEST_F(AdrsListTest, AChildThatRefusesToCloseKeepsTheProgramRunning)
{
    prepare({{"Book", 1}}, "Book");
    MessageRecorder rec;
    RefusingChild child;
    child.show();
    RegisterListChild(TListChild::CategorySearch, [&child] { return &child; });
    run([&](TAddressList& list) {
        action(list, "actExit")->trigger();
        EXPECT_TRUE(list.isVisible());
        list.close();
        EXPECT_TRUE(list.isVisible());
        // Ending the run asks the session to end first; it stays while the child refuses.
        EXPECT_FALSE(MainForm->CloseMainForm());
        EXPECT_TRUE(list.isVisible());
        EXPECT_TRUE(StartupServices().AddressListExists());
        EXPECT_FALSE(list.CloseChildWindows());
        EXPECT_FALSE(QFileInfo::exists(data() + "AdrsList.ini")) << "nothing is saved yet";
        child.refuse = false;
        QTest::keyClick(list.ListView(), Qt::Key_Escape); // Escape runs actExit

        EXPECT_FALSE(list.isVisible());
        EXPECT_FALSE(child.isVisible());
    });
    // The registered getter holds a reference to a local widget, so it has to be cleared before
    // the test returns.
    RegisterListChild(TListChild::CategorySearch, {});
    EXPECT_TRUE(QFileInfo::exists(data() + "AdrsList.ini"));
}

TEST_F(AdrsListTest, EndingTheDesktopSessionClosesAsTheUserWouldAndAsksAboutUnsavedInput)
{
    prepare({{"Book", 2}}, "Book");
    MessageRecorder rec;
    run([&](TAddressList& list) {
        list.SelectIndex(0, true, false);
        action(list, "actInquiry")->trigger();
        ASSERT_TRUE(DataInquiry);
        // Makes the card differ from its stored record, which is what brings up the save question.
        DataInquiry->edtTel->setText(QStringLiteral("0312345678"));

        // SIGTERM (a logout or shutdown) reaches the card's question; Cancel keeps everything open.
        rec.answer(MsgSeam::IdCancel);
        ::raise(SIGTERM);
        // A signal is dealt with from the event loop and not inside raise(), so the test keeps
        // events running until the question has been recorded, for at most five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rec.count() == 1; }, 5000));
        EXPECT_EQ(rec.last().flags, unsigned(MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion));
        ASSERT_TRUE(DataInquiry);
        EXPECT_TRUE(DataInquiry->isVisible());
        EXPECT_TRUE(list.isVisible());
        EXPECT_FALSE(QFileInfo::exists(data() + "AdrsList.ini"));

        // SIGHUP the same way; No discards the input and the session ends.
        rec.answer(MsgSeam::IdNo);
        ::raise(SIGHUP);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, 5000));
        EXPECT_EQ(rec.count(), 2);
    });
    EXPECT_TRUE(QFileInfo::exists(data() + "AdrsList.ini")) << "the list saved its settings on the way out";
}

TEST_F(AdrsListTest, F1InTheListOpensItsHelpPage)
{
    prepare({{"Book", 1}}, "Book");
    const QString guide = m_root + "guide.pdf";
    // A header line is enough: the launcher is replaced below, so no viewer ever reads the file.
    WriteFileBytes(guide, "%PDF-1.4\n");
    MessageRecorder rec;
    run([&](TAddressList& list) {
        TPDFHelp* help = MainForm->Help();
        ASSERT_TRUE(help);
        QStringList launched;
        // The first argument list is for opening at a page, with %p for the page and %f for the
        // file; the second names the file alone. F1 uses the first, hence a page number before the
        // path.
        help->SetViewer({"viewer", {"%p", "%f"}, {"%f"}});
        // Records the arguments instead of starting a program, and returns true to report a
        // successful start.
        help->SetLauncher([&](const QString&, const QStringList& arguments) {
            launched = arguments;
            return true;
        });
        help->SetDocument(guide);
        list.ListView()->setFocus();
        QTest::keyClick(list.ListView(), Qt::Key_F1);
        // Context 39, shifted by the guide's three front pages, counted from 1.
        EXPECT_EQ(launched, QStringList({"43", guide}));

        // Without a viewer the advice is about installing one.
        const QByteArray path = qgetenv("PATH");
        // The folder does not exist, so no viewer can be found through it. PATH is restored
        // straight after the search, before any check can leave the test early.
        qputenv("PATH", QFile::encodeName(m_root + "no-programs"));
        help->LocateReader();
        qputenv("PATH", path);
        ASSERT_TRUE(help->NotAvailable());
        rec.answer(MsgSeam::IdOk);
        QTest::keyClick(list.ListView(), Qt::Key_F1);
        ASSERT_EQ(rec.count(), 1);
        EXPECT_FALSE(rec.last().text.contains(QStringLiteral("スタートメニュー")));
        EXPECT_TRUE(
            rec.last().text.contains(QStringLiteral("PDF ビューアー（Evince、Okular など）をインストール")));
    });
}

// A stored order counts only if it holds each item from 0 to 51 exactly once. Otherwise widths and
// visibility are dropped with it, even when those two lists are well formed.
TEST_F(AdrsListTest, StoredColumnOrdersAreTakenOnlyAsPermutations)
{
    const TAddressColumns defaults = DefaultAddressColumns();
    QStringList reversed, widths52, views52;
    // The reversed order is a valid permutation that differs from the default at every place,
    // since i never equals 51 - i for a whole number.
    for (int i = 51; i >= 0; --i)
        reversed.append(QString::number(i));
    for (int i = 0; i < 52; ++i) {
        widths52.append(QString::number(10 + i));
        views52.append(i % 2 ? "1" : "0");
    }
    // Each bad list has a single defect. This one lacks item 51; the others keep 52 entries, so a
    // check on the length alone would let them through.
    QStringList tooShort = reversed.mid(1);
    QStringList doubled = reversed;
    doubled[0] = "0"; // item 0 twice, item 51 missing
    QStringList outside = reversed;
    outside[0] = "52";
    QStringList notNumber = reversed;
    // Replaces the 46 at place 5, which shows that a bad entry in the middle is found and not only
    // one at the front.
    notNumber[5] = "x";

    struct Case
    {
        const char* name;
        QString index, width, view;
        bool customOrder, customWidths, customViews;
    } cases[] = {
        {"51 items", tooShort.join(','), widths52.join(','), views52.join(','), false, false, false},
        {"an item twice", doubled.join(','), widths52.join(','), views52.join(','), false, false, false},
        {"an item outside", outside.join(','), widths52.join(','), views52.join(','), false, false, false},
        {"not a number", notNumber.join(','), widths52.join(','), views52.join(','), false, false, false},
        {"valid order, 50 widths", reversed.join(','), widths52.mid(2).join(','), views52.join(','), true,
         false, true},
        {"valid order, all keys", reversed.join(','), widths52.join(','), views52.join(','), true, true,
         true},
        {"missing", "", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values stay in this object, which is handed straight to the reader; UpdateFile is
        // not called, so each case starts from an empty file.
        TMemIniFile ini(m_root + "none.ini");
        if (!c.index.isEmpty()) {
            ini.WriteString("HEADER", "HeaderIndex", c.index);
            ini.WriteString("HEADER", "HeaderWidth", c.width);
            ini.WriteString("HEADER", "HeaderView", c.view);
        }
        const TAddressColumns columns = ReadHeaderSettings(ini);
        ASSERT_EQ(columns.size(), 52);
        for (int i = 0; i < 52; ++i) {
            // Place i holds item 51 - i once the reversed order has been accepted, and item i when
            // the defaults stand.
            const int item = c.customOrder ? 51 - i : i;
            ASSERT_EQ(columns[i].item, item) << i;
            EXPECT_EQ(columns[i].tableRow, item);
            // Stored widths go by place, default widths by item. At place 0 of the reversed order
            // a full list gives 10, while a list of 50 widths is ignored and the default width of
            // item 51 applies.
            EXPECT_EQ(columns[i].width, ScaleByDpi(c.customWidths ? 10 + i : defaults[item].width, 1)) << i;
            EXPECT_EQ(columns[i].shown, c.customViews ? i % 2 == 1 : defaults[item].shown) << i;
        }
    }
}

// A duplicate view kept from the last run greys the sort choice from the start, through the start's check,
// until it is suspended.
TEST_F(AdrsListTest, DuplicateViewKeptFromTheLastRunGreysTheSortChoice)
{
    prepare({{"Book", 15}}, "Book");
    // The duplicate choice is kept in the main settings and not in the data folder's AdrsList.ini.
    // Item 4 is the name, so 10 of the 15 rows have a partner.
    writeSettings({{"DUPLI SEARCH", "Item1", "4"}, {"DUPLI SEARCH", "Item2", "0"}});
    run([&](TAddressList& list) {
        auto* cbxSort = list.findChild<QComboBox*>("cbxSort");
        auto* direction = list.findChild<QToolButton*>("sbtnSortDirection");
        EXPECT_EQ(list.GetRecordCount(), 10);
        EXPECT_FALSE(cbxSort->isEnabled());
        EXPECT_FALSE(direction->isEnabled());
        // The field takes the button colour as its background, so it looks greyed as well as being
        // disabled.
        EXPECT_EQ(cbxSort->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
        action(list, "actDisableSearch")->trigger();
        EXPECT_TRUE(cbxSort->isEnabled());
        EXPECT_TRUE(direction->isEnabled());
        // The action is a toggle: the second trigger ends the suspension and locks the sorting
        // again.
        action(list, "actDisableSearch")->trigger();
        EXPECT_FALSE(direction->isEnabled());
    });
}

// Builds the list without a start and without a book, so it shows what the constructor reads from
// the files and which actions it leaves enabled.
TEST_F(AdrsListTest, StoredGroupSortAndDuplicateChoicesOutOfRangeReadAsNone)
{
    DataFolder = m_root + "data/";
    QDir().mkpath(DataFolder);
    writeSettings({{"DUPLI SEARCH", "Item1", "0"}, {"DUPLI SEARCH", "Item2", "3"}});
    {
        TMemIniFile ini(DataFolder + "AdrsList.ini");
        // The group combo has twelve entries, 0 to 11, so 12 is the first value out of range.
        ini.WriteString("GROUP", "ViewGroup", "12");
        ini.WriteString("SORT", "SortType", "17");
        // A valid value beside the bad ones. Sorting must come out as false, which proves that the
        // file was read and that the zeros above are not mere defaults.
        ini.WriteString("SORT", "SortDir", "0");
        // The list reads the file from disk, so the values must be written out before it is built.
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TAddressList list;
        EXPECT_EQ(list.Engine().ViewGroup(), 0);
        EXPECT_EQ(list.Engine().SortType(), 0);
        EXPECT_FALSE(list.Engine().SortDir());
        EXPECT_EQ(list.Engine().DuplicateItems(), (std::array<int, 2>{0, 0}));
        EXPECT_FALSE(list.Action("actDisableSearch")->isEnabled());
        // No book: the record actions and the windows of other parts stay disabled.
        for (const char* name : {"actInquiry", "actDelete", "actListPrint", "actEnvironment", "actVersion",
                                 "actNameAdrsSearch", "actLayoutPrint", "actImportFile", "actWordNext"})
            EXPECT_FALSE(list.Action(name)->isEnabled()) << name;
        for (const char* name : {"actCreate", "actOpen", "actAdrsSearch", "actWordSearch", "actExit"})
            EXPECT_TRUE(list.Action(name)->isEnabled()) << name;
        EXPECT_FALSE(list.Action("actMarkExport")->isVisible());
        EXPECT_EQ(list.Action("actInquiry")->shortcut(), QKeySequence("Ctrl+I"));
        EXPECT_EQ(list.Action("actCreate")->statusTip(), QStringLiteral("新しくアドレス帳を作成します"));
        EXPECT_EQ(list.findChild<QLabel*>("pnlSelectedCount")->text(), QStringLiteral("選択件数： 0"));

        // A registered opener enables its action and runs it.
        int opened = 0;
        RegisterListCommand(TListCommand::Version, [&](TAddressList&) {
            ++opened;
            return TListCommandResult{};
        });
        list.UpdateActions();
        EXPECT_TRUE(list.Action("actVersion")->isEnabled());
        list.Action("actVersion")->trigger();
        EXPECT_EQ(opened, 1);
        RegisterListCommand(TListCommand::Version, {});
    }
    writeSettings({{"DUPLI SEARCH", "Item1", "5"}, {"DUPLI SEARCH", "Item2", "2"}});
    {
        TAddressList list;
        // A bad first item drops the pair, although 2 would be acceptable as a second one. In the
        // opposite case below, a bad second item is dropped alone and the first stays in force.
        EXPECT_EQ(list.Engine().DuplicateItems(), (std::array<int, 2>{0, 0}));
    }
    writeSettings({{"DUPLI SEARCH", "Item1", "1"}, {"DUPLI SEARCH", "Item2", "9"}});
    {
        TAddressList list;
        EXPECT_EQ(list.Engine().DuplicateItems(), (std::array<int, 2>{1, 0}));
        EXPECT_TRUE(list.Action("actCancelSearch")->isEnabled());
    }
}

TEST(AdrsListDemo, PostalCodesFitTheFieldAtAnyRowCount)
{
    // The code has to keep its width while row numbers grow, here from one digit to seven.
    for (int row : {0, 9878, 9879, 100000, 5000000})
        EXPECT_EQ(AdrsBookGenerator::PostalCode(row).size(), 7) << row;
}

// Writes a data tree with one book of TOVAREL_DEMO_ROWS rows (default 300) under TOVAREL_DEMO_ROOT (the
// common application-data folder of a screenshot run); skipped otherwise.
TEST(AdrsListDemo, WriteDemoTree)
{
    const QString root = qEnvironmentVariable("TOVAREL_DEMO_ROOT");
    // Leaves before anything is written, so an ordinary test run creates no demo data.
    if (root.isEmpty())
        GTEST_SKIP() << "TOVAREL_DEMO_ROOT not set";
    const QString dataRoot = root + "/Morvane/Quenrid215/";
    const QString adrsFolder = dataRoot + "Data/Adrs/";
    ASSERT_TRUE(QDir().mkpath(adrsFolder));
    TMemIniFile main(dataRoot + MainSettingsFileName);
    main.WriteString("BASE", "DataPath", dataRoot + "Data/");
    main.WriteString("BASE", "AdrsName", QStringLiteral("取引先"));
    main.WriteString("OPERATION", "ViewSplash", "0");
    ASSERT_TRUE(main.UpdateFile());
    bool rowsOk = false;
    // An unset or unreadable value leaves rowsOk false, and 0 or a negative number fails the
    // second test: "50" gives 50 rows, "0" or "abc" gives 300.
    const int rows = qEnvironmentVariableIntValue("TOVAREL_DEMO_ROWS", &rowsOk);
    AdrsBookGenerator::WriteBook(adrsFolder, QStringLiteral("取引先"), rowsOk && rows > 0 ? rows : 300);
    AdrsBookGenerator::WriteBook(adrsFolder, QStringLiteral("個人"), 20, 3);
    // Written after the book, whose folder must already exist for the file to be created.
    QFile group(adrsFolder + QStringLiteral("取引先/Group.dat"));
    ASSERT_TRUE(group.open(QIODevice::WriteOnly));
    group.write(Cp932::fromUnicode(
        QStringLiteral("[GROUP]\r\nGroup1=得意先\r\nGroup2=仕入先\r\nGroup3=協力会社\r\n")));
}

// Opening one kind of print window must first close the others, and a single refusal cancels the
// command. Command handlers that only note their name show whether the opening was reached.
TEST_F(AdrsListTest, OpeningADesignerClosesTheOtherKindsFirst)
{
    DataFolder = m_root + "data/";
    QDir().mkpath(DataFolder);
    RefusingChild label, layout;
    label.show();
    layout.show();
    // A hidden window is reported as absent, so a child that has closed is not asked again on the
    // next attempt.
    RegisterListChild(TListChild::LabelForm, [&label] { return label.isVisible() ? &label : nullptr; });
    RegisterListChild(TListChild::LayoutForm, [&layout] { return layout.isVisible() ? &layout : nullptr; });
    QList<TListCommand> opened;
    for (TListCommand c : {TListCommand::CardPrint, TListCommand::LayoutPrint})
        RegisterListCommand(c, [&opened, c](TAddressList&) {
            opened.append(c);
            return TListCommandResult{};
        });
    {
        TAddressList list;
        list.UpdateActions();
        // Card printing must close the label window (and the address print window); both refuse.
        list.Action("actCardPrint")->trigger();
        EXPECT_TRUE(opened.isEmpty());
        layout.refuse = false;
        label.refuse = true;
        list.Action("actCardPrint")->trigger();
        // A refusal does not undo what came before it: this window stays closed although the
        // command was given up.
        EXPECT_FALSE(layout.isVisible());
        EXPECT_TRUE(label.isVisible());
        EXPECT_TRUE(opened.isEmpty()) << "the label window refused";
        label.refuse = false;
        list.Action("actCardPrint")->trigger();
        EXPECT_FALSE(label.isVisible());
        EXPECT_EQ(opened, QList<TListCommand>{TListCommand::CardPrint});

        // The address print window itself is not closed when address printing opens again.
        layout.refuse = true;
        layout.show();
        list.Action("actLayoutPrint")->trigger();
        EXPECT_TRUE(layout.isVisible());
        EXPECT_EQ(opened.size(), 2);
        layout.refuse = false;
    }
    // These getters and handlers refer to local variables of this test, so they are removed before
    // those go out of scope.
    for (TListChild c : {TListChild::LabelForm, TListChild::LayoutForm})
        RegisterListChild(c, {});
    for (TListCommand c : {TListCommand::CardPrint, TListCommand::LayoutPrint})
        RegisterListCommand(c, {});
}
