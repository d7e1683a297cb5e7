// The notices window against a loopback server: the cache, the start-up flow, the notice command and the
// update offer.
#include "maintenance/Info.h"

#include "addressbook/AdrsListServices.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "maintenance/UpdInfo.h"
#include "platform/Cp932.h"
#include "support/LoopbackServer.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/RecordingOpener.h"
#include "support/TestFiles.h"
#include "support/UpdateSigning.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

namespace {

const QString Check = QStringLiteral("/check/quenrid215/");
const QString Notice = QStringLiteral("/info/quenrid215/");

// An answer with a notice date (none when empty) and, when asked, one file that is not installed.
QByteArray answer(const QByteArray& date, bool withFile = false, bool restart = false)
{
    // A minimal answer of the update server. The optional parts are left out entirely and not sent
    // empty, so a missing date and a missing file list can be tested.
    QByteArray xml = "<?xml version=\"1.0\"?>\r\n<update><app>Quenrid215</app>";
    if (!date.isEmpty())
        xml += "<info><date>" + date + "</date></info>";
    // The file is dated 2030 and exists in no program folder here, so it counts as an update. Its
    // path, "/dl/" plus the parameter "n" plus a slash, is the route "/dl/n/", whose body "new"
    // has the announced size of 3.
    if (withFile)
        xml += QByteArray(
                   "<count>1</count><dlpath>/dl/</dlpath><file><name>new.dat</name><size>3</size>"
                   "<datetime>2030/01/01 00:00:00</datetime><dlfile>new.dat</dlfile><dlparam>n</dlparam>") +
               (restart ? "<restart>1</restart>" : "") + "</file>";
    return xml + "</update>\r\n";
}

// Points the update domain at a local server and the program and data folders at a temporary
// directory. Routes can be replaced during a test, and the server's request list shows what the
// code under test really asked for.
class InfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ProgramFolder = m_dir.path() + "/program/";
        DataRootFolder = m_dir.path() + "/dataroot/";
        QDir().mkpath(ProgramFolder);
        QDir().mkpath(DataRootFolder);
        // These are globals shared by the whole test program. They are set before each test and
        // put back in TearDown, so one test's settings do not reach the next.
        UpdateDomain = m_server.host();
        SetNetworkCheck([] { return true; });
        FirstRun = false;
        MainSettings.Info = true;
        MainSettings.UpdateCheck = true;
        m_server.route("/dl/n/", "new");
        m_server.route("/app/", "#!/bin/sh\n");
        // The signer's key is installed before its signed list is served, so that the update check
        // accepts the list; tests that need a refusal replace the list or the signature.
        m_signer.install();
        m_signer.serve(m_server, manifest());
    }

    // Must agree with the served data: the file line repeats the name, content and date that
    // answer() announces, and the updater line repeats the body of "/app/". Changing one side
    // alone makes the update fail its check.
    static QByteArray manifest()
    {
        return UpdateSigner::manifest(UpdateSigner::fileLine("new.dat", "new", "2030/01/01 00:00:00") +
                                      UpdateSigner::updaterLine("#!/bin/sh\n"));
    }
    void TearDown() override
    {
        // Clears the hooks and global settings, which would otherwise stay in force after this
        // fixture's server and folder are gone.
        SetNetworkCheck({});
        SetShellOpener(nullptr);
        UpdateDomain = DefaultUpdateDomain;
        FirstRun = false;
        MainSettings = TMainSettings();
    }

    QByteArray cache() const { return ReadFileBytes(NoticeCachePath()); }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
    UpdateSigner m_signer;
    QWidget m_list;
};

TEST_F(InfoTest, CachedAndFetchedNotices)
{
    // The window shows plain line feeds while the cache stores CRLF, so the expected text and the
    // cached bytes are written separately.
    const QString oldText = QStringLiteral("前回のお知らせ\n二行目");
    struct Case
    {
        const char* what;
        QByteArray cached; // info.dat before (none when empty)
        QByteArray serverDate;
        QByteArray notice; // the server's notice text (UTF-8)
        QString shown;
        bool fetched;
        QByteArray cachedAfter; // info.dat afterwards (none when empty)
    };
    // The cache starts with the ten-character date and CRLF, followed by the notice in CP932.
    const QByteArray oldCache =
        "2026/05/01\r\n" + Cp932::fromUnicode(QStringLiteral("前回のお知らせ\r\n二行目"));
    // A notice is fetched only if the server's date is later than the cached one; an equal or
    // older date uses the cache. The text "unused" would show up in the window if a fetch happened
    // by mistake. An empty notice still leaves its date line, so it is not fetched again.
    const QList<Case> cases = {
        {"equal date: the cache without a fetch", oldCache, "2026/05/01", "unused", oldText, false, oldCache},
        {"older server date", oldCache, "2026/04/30", "unused", oldText, false, oldCache},
        {"newer date: fetched and cached", oldCache, "2026/06/01", QStringLiteral("新着\n").toUtf8(),
         QStringLiteral("新着"), true, "2026/06/01\r\n" + Cp932::fromUnicode(QStringLiteral("新着"))},
        {"an empty notice shows the greeting and caches the date line",
         {},
         "2026/06/01",
         "",
         NoticeGreeting,
         true,
         "2026/06/01\r\n"},
        {"nothing cached, no date: the greeting, no cache", {}, "", "unused", NoticeGreeting, false, {}},
        {"a cached empty notice shows the greeting", "2026/06/01\r\n", "2026/06/01", "unused", NoticeGreeting,
         false, "2026/06/01\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared on each turn, since the previous case may have written a cache.
        QFile::remove(NoticeCachePath());
        if (!c.cached.isEmpty())
            WriteFileBytes(NoticeCachePath(), c.cached);
        m_server.route(Check, answer(c.serverDate));
        m_server.route(Notice, c.notice);
        // The server keeps its requests across the cases, so the count so far marks where this
        // case's own begin.
        const qsizetype before = m_server.requests().size();
        {
            TInfoDialog dialog(&m_list);
            // Has to come before ShowNotice, which needs the server's date to choose between the
            // cache, a fetch and the greeting.
            ASSERT_TRUE(dialog.FetchUpdateInfo(true));
            dialog.ShowNotice(false);
            EXPECT_EQ(dialog.NoticeText(), c.shown);
        }
        // Looks only at requests made since the mark, so an earlier case's fetch cannot satisfy
        // this one.
        EXPECT_EQ(m_server.paths().mid(before).contains(Notice), c.fetched);
        EXPECT_EQ(cache(), c.cachedAfter);
    }
}

TEST_F(InfoTest, FirstRunShowsTheGreetingOnlyThenOffersTheUpdate)
{
    FirstRun = true;
    m_server.route(Check, answer("2026/06/01", true));
    MessageRecorder messages;
    messages.answer(7); // no update now
    ModalDriver driver;
    // The handler runs inside the blocked RunStartupNotices call; it must close the window or the
    // test would hang.
    driver.on("InfoDialog", [](QWidget* w) {
        auto* dialog = static_cast<TInfoDialog*>(w);
        EXPECT_EQ(dialog->NoticeText(), NoticeGreeting);
        dialog->accept();
    });
    const TListCommandResult result = RunStartupNotices(&m_list);
    EXPECT_EQ(driver.handled(), 1) << "the notice is not shown again at the first start";
    EXPECT_FALSE(result.updaterStarted);
    EXPECT_EQ(result.noticeAtStart, true);
    // The signed list is fetched and proven before the offer.
    EXPECT_EQ(m_server.paths(), (QStringList{Check, "/dl/manifest/", "/dl/manifest.sig/"}));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().flags, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion);
    EXPECT_EQ(messages.last().owner, &m_list);
    // The announced file asks for no restart, so the question must not mention one.
    EXPECT_FALSE(messages.last().text.contains(QStringLiteral("再起動")));
    // Showing the greeting writes no cache, so the announced notice still counts as new at a later
    // start.
    EXPECT_FALSE(QFile::exists(NoticeCachePath()));
}

TEST_F(InfoTest, UntickingTheUpdateBoxSkipsThatStartsCheck)
{
    // The answer does offer a file, so the silence checked below comes from the unticked box and
    // not from a lack of updates.
    m_server.route(Check, answer("2026/06/01", true));
    m_server.route(Notice, QStringLiteral("お知らせ").toUtf8());
    MessageRecorder messages; // no update question may come
    ModalDriver driver;
    driver.on("InfoDialog", [](QWidget* w) {
        auto* dialog = static_cast<TInfoDialog*>(w);
        EXPECT_EQ(dialog->NoticeText(), QStringLiteral("お知らせ"));
        // The box is read when the window is accepted, and it applies to the start under way: the
        // update step that follows already sees the option switched off.
        dialog->findChild<QCheckBox*>("chkUpdate")->setChecked(false);
        dialog->accept();
    });
    const TListCommandResult result = RunStartupNotices(&m_list);
    EXPECT_EQ(driver.handled(), 1);
    EXPECT_FALSE(MainSettings.UpdateCheck);
    EXPECT_EQ(result.updateCheckAtStart, false);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(m_server.paths().contains("/app/"));
}

TEST_F(InfoTest, BothOptionsOffOrAQuietFailureOpenNothing)
{
    MessageRecorder messages;
    MainSettings.Info = false;
    MainSettings.UpdateCheck = false;
    RunStartupNotices(&m_list);
    // With both options off not even the check request goes out.
    EXPECT_TRUE(m_server.requests().isEmpty());
    MainSettings.Info = true;
    // Nothing listens on this port, so the connection is refused at once and no timeout has to
    // pass.
    UpdateDomain = QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::closedPort());
    const TListCommandResult result = RunStartupNotices(&m_list);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(messages.count(), 0) << "the start-up fails silently";
}

TEST_F(InfoTest, NoticeCommandTellsWhyItCannotOpen)
{
    MessageRecorder messages;
    messages.answer(1).answer(1);
    ModalDriver driver; // no notices window may come up
    // Without a network the command stops with its own text and an exclamation icon, before any
    // connection is tried.
    SetNetworkCheck([] { return false; });
    EXPECT_FALSE(RunInfoCommand(&m_list).ok);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("インターネットに接続できない環境です  "));
    EXPECT_EQ(messages.last().flags, unsigned(MsgSeam::MbIconExclamation));

    SetNetworkCheck([] { return true; });
    // Now the network counts as present but the server cannot be reached. The message adds the
    // reason and its code, and it carries the information icon.
    UpdateDomain = QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::closedPort());
    EXPECT_FALSE(RunInfoCommand(&m_list).ok);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral(
        "お知らせ情報の取得がおこなえません  \r\n\r\n接続できませんでした  (1503)  \r\n\r\n")));
    EXPECT_EQ(messages.last().flags, unsigned(MsgSeam::MbIconInformation));

    // An answer that came but was refused says so, with its code, and sends no one to check the line.
    UpdateDomain = m_server.host();
    // Two kinds of refused answer: an HTTP error, whose status 500 is shown as the code, and a 200
    // whose file count is the letter x, which is reported as 2005.
    for (const auto& [route, code] :
         {std::pair{LoopbackServer::Route{500, "<html>Internal Server Error</html>"}, 500},
          std::pair{LoopbackServer::Route{200, answer("").replace("<app>", "<count>x</count><app>")},
                    2005}}) {
        m_server.route(Check, route);
        messages.answer(1);
        EXPECT_FALSE(RunInfoCommand(&m_list).ok);
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("お知らせ情報の取得がおこなえません  \r\n\r\n"
                                 "サーバーの応答が正しくないため受け付けませんでした  (%1)  ")
                      .arg(code));
    }
    // Checked once at the end: none of the failures above opened the notices window.
    EXPECT_EQ(driver.handled(), 0);
}

TEST_F(InfoTest, NoticeCommandShowsTheNoticeAndAnswersTheBoxes)
{
    m_server.route(Check, answer("2026/06/01"));
    m_server.route(Notice, QStringLiteral("お知らせ").toUtf8());
    ModalDriver driver;
    driver.on("InfoDialog", [](QWidget* w) {
        auto* dialog = static_cast<TInfoDialog*>(w);
        EXPECT_EQ(dialog->NoticeText(), QStringLiteral("お知らせ"));
        // Only the notice box is unticked, so the result has to carry false for it and true for
        // the untouched update box.
        dialog->findChild<QCheckBox*>("chkInfo")->setChecked(false);
        dialog->accept();
    });
    const TListCommandResult result = RunInfoCommand(&m_list);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.noticeAtStart, false);
    EXPECT_EQ(result.updateCheckAtStart, true);
    EXPECT_FALSE(m_server.paths().contains("/app/")) << "the command offers no update";
}

TEST_F(InfoTest, UpdateOfferOutcomes)
{
    // Stands for a system that will not start the updater, so the step after a successful download
    // can fail by itself.
    class Refusing : public TShellOpener
    {
    public:
        int Open(const TShellOpenRequest&) override { return UpdaterStartRefused; }
    };
    struct Case
    {
        const char* what;
        bool restart;
        bool updaterMissing;
        bool refuse;
        QString message; // the last message's start after the question (empty: none)
        bool restartRequested;
        bool badSignature = false;
    };
    const QList<Case> cases = {
        {"restart: the program ends", true, false, false, {}, true},
        {"no restart: the program goes on", false, false, false, {}, false},
        {"download fails", true, true, false,
         QStringLiteral(
             "サーバーの応答が正しくないため  \r\nアップデートファイルを受け付けませんでした(404)"),
         false},
        {"start refused", true, false, true, QStringLiteral("アップデートを中止しました  "), false},
        {"the updater's bytes differ from the signed ones", true, false, false,
         QStringLiteral("アップデートファイルの署名が確認できないため  "
                        "\r\nダウンロードしたファイルを削除しました(3008)"),
         false, true},
    };
    // Switches the notice off so that no window opens and only the update question remains.
    MainSettings.Info = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.route(Check, answer("", true, c.restart));
        LoopbackServer::Route updater;
        updater.status = c.updaterMissing ? 404 : 200;
        // Both bodies are ten bytes long and differ in one letter, so a comparison of sizes would
        // not notice; only a check of the content can refuse the second.
        updater.body = c.badSignature ? "#!/bin/sx\n" : "#!/bin/sh\n";
        m_server.route("/app/", updater);
        // The opener writes into this list through its pointer, so a new opener is set with each
        // new list.
        QList<TShellOpenRequest> starts;
        if (c.refuse)
            SetShellOpener(std::make_unique<Refusing>());
        else
            SetShellOpener(std::make_unique<RecordingOpener>(&starts));
        MessageRecorder messages;
        // In the Win32 numbering of answers 6 is Yes and 1 is OK. The second answer is queued only
        // if the case expects a message after the question.
        messages.answer(6);
        if (!c.message.isEmpty())
            messages.answer(1);
        const TListCommandResult result = RunStartupNotices(&m_list);
        // The flag tells the caller to end the program, not merely that the updater ran: without a
        // restart the updater is started too, as the count below shows, but the flag stays false.
        EXPECT_EQ(result.updaterStarted, c.restartRequested);
        ASSERT_EQ(messages.count(), c.message.isEmpty() ? 1 : 2);
        EXPECT_EQ(
            messages.messages()[0].text.contains(QStringLiteral("※自動的にアプリケーションが再起動されます")),
            c.restart);
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(messages.last().text.startsWith(c.message));
        }
        // The condition covers the three joined flags: a failed download, a failed signature check
        // or a refused start leaves the list empty, and otherwise exactly one start is recorded.
        EXPECT_EQ(starts.size(), c.refuse || c.updaterMissing || c.badSignature ? 0 : 1);
        // The owner window must be usable again after each outcome, including the failures.
        EXPECT_TRUE(m_list.isEnabled());
    }
}

TEST_F(InfoTest, AnUpdateItsSignedListDoesNotVouchForIsNeverOffered)
{
    // Signs correctly, but its key is not the installed one, so it shows that a well-formed
    // signature is not enough.
    const UpdateSigner stranger;
    const QString list = QStringLiteral("/dl/manifest/");
    const QString signature = QStringLiteral("/dl/manifest.sig/");
    struct Case
    {
        const char* what;
        std::function<void()> serve;
        bool offered;
    };
    // Each refused case breaks one part of an otherwise valid set. The fifth signs the list with
    // one line added while the plain list is served, and the sixth signs a list that names only
    // the updater. The last case changes nothing and proves that the set is accepted when intact.
    const QList<Case> cases = {
        {"no signature", [&] { m_server.route(signature, LoopbackServer::Route{404}); }, false},
        {"an empty signature", [&] { m_server.route(signature, QByteArray()); }, false},
        {"no signed list", [&] { m_server.route(list, LoopbackServer::Route{404}); }, false},
        {"another key's signature", [&] { stranger.serve(m_server, manifest()); }, false},
        {"a valid signature over other bytes",
         [&] { m_server.route(signature, m_signer.sign(manifest() + "updater\t00\t1\n")); }, false},
        {"a signed list that does not list the file",
         [&] { m_signer.serve(m_server, UpdateSigner::manifest(UpdateSigner::updaterLine("#!/bin/sh\n"))); },
         false},
        {"a correctly signed set", [] {}, true},
    };
    MainSettings.Info = false;
    m_server.route(Check, answer("", true, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The complete set is served again before the case damages it, because the routes changed
        // by the previous case are still in place.
        m_signer.serve(m_server, manifest());
        c.serve();
        m_server.settle();
        // Taken after settle(), so the slice below starts with this case's requests.
        const qsizetype before = m_server.requests().size();
        QList<TShellOpenRequest> starts;
        SetShellOpener(std::make_unique<RecordingOpener>(&starts));
        MessageRecorder messages;
        if (c.offered)
            messages.answer(MsgSeam::IdYes);
        const TListCommandResult result = RunStartupNotices(&m_list);
        EXPECT_TRUE(result.ok);
        const QStringList asked = m_server.paths().mid(before);
        EXPECT_TRUE(asked.contains(list)) << "the list is fetched before anything is offered";
        // A refused list ends quietly: no question, no download and no start, while the result
        // above still reports ok. A message would also fail the test, since no answer is queued
        // for it.
        if (!c.offered) {
            EXPECT_EQ(messages.count(), 0) << "neither offered nor told at start-up";
            EXPECT_FALSE(asked.contains("/dl/n/"));
            EXPECT_FALSE(asked.contains("/app/"));
            EXPECT_TRUE(starts.isEmpty());
            EXPECT_FALSE(result.updaterStarted);
            continue;
        }
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("最新のアップデートが見つかりました")));
        EXPECT_EQ(starts.size(), 1);
        // The announced file asks for a restart, so a started updater also sets the flag here.
        EXPECT_TRUE(result.updaterStarted);
    }
}

TEST(NoticeCache, ReadsDamagedFilesSafely)
{
    struct Case
    {
        QByteArray bytes;
        QString date;
        QString text;
    };
    // The first ten bytes are read as the date and the rest as text. Nine bytes give nothing;
    // "2026/5/1" and its CRLF fill the ten exactly, so the text starts at "abc". The byte 88 opens
    // a two-byte CP932 character that never ends, and it is dropped.
    for (const Case& c : std::initializer_list<Case>{
             {"2026/05/01\r\nline 1\r\nline 2\r\n", "2026/05/01", "line 1\nline 2"},
             {"2026/05/0", "", ""},
             {"2026/05/01", "2026/05/01", ""},
             {"2026/5/1\r\nabc", "2026/5/1", "abc"},
             {"2026/05/0\x88", "2026/05/0", ""},
         }) {
        const TNoticeCache cache = ReadNoticeCache(c.bytes);
        EXPECT_EQ(cache.date, c.date) << c.bytes.toStdString();
        EXPECT_EQ(cache.text, c.text) << c.bytes.toStdString();
    }
    // Writing turns line feeds into CRLF and adds none at the end, the reverse of what reading
    // does.
    EXPECT_EQ(NoticeCacheBytes("2026/05/01", QStringLiteral("a\nb")), "2026/05/01\r\na\r\nb");
}

} // namespace
