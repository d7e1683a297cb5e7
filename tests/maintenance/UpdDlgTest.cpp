// The update check against a loopback server: answer codes, request failures, the bad-answer record, newer
// files, downloads with their refusals, the hand-over file and the updater's start.
#include "maintenance/UpdDlg.h"

#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "maintenance/UpdInfo.h"
#include "platform/IniFile.h"
#include "support/LoopbackServer.h"
#include "support/RecordingOpener.h"
#include "support/TestFiles.h"
#include "support/UpdateSigning.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Builds a server answer around the given file elements. "%n" in head becomes their number, so two
// files give <count>2</count>; a head without it can give a wrong count, a text that is no number,
// or none at all.
QByteArray answerWith(const QList<QByteArray>& files, const QByteArray& head = "<count>%n</count>")
{
    // The declared encoding matters for a <jpname>, whose bytes are read by it.
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<update>\r\n<app>Quenrid215</app>\r\n";
    xml += QByteArray(head).replace("%n", QByteArray::number(files.size())) + "\r\n";
    for (const QByteArray& f : files)
        xml += "<file>" + f + "</file>\r\n";
    xml += "<dlpath>/dl/</dlpath>\r\n</update>\r\n";
    return xml;
}

// A complete file element with a fixed date. The first element of a kind is the one read, so more
// can add elements such as <path> or <version> but cannot override those set here.
QByteArray fileElement(const QByteArray& name, const QByteArray& size, const QByteArray& more = {})
{
    return "<name>" + name + "</name><size>" + size +
           "</size><datetime>2030/01/02 03:04:05</datetime><dlfile>" + name + ".new</dlfile><dlparam>" +
           name + "</dlparam>" + more;
}

// Turns the program's folders and the update address to a temporary folder and a loopback server,
// so that a check runs through its real requests and files without leaving the machine.
class UpdDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + "/";
        ProgramFolder = m_root + "program/";
        DataRootFolder = m_root + "dataroot/";
        QDir().mkpath(ProgramFolder);
        // The check does not make this folder itself, and without it a bad answer leaves no
        // record.
        QDir().mkpath(DataRootFolder + "update");
        UpdateDomain = m_server.host();
        UpdatePath = DefaultUpdatePath;
        UpdateAppPath = DefaultUpdateAppPath;
        // Answers yes for the network test, so the results do not depend on the machine's own
        // connection.
        SetNetworkCheck([] { return true; });
    }
    void TearDown() override
    {
        SetNetworkCheck({});
        UpdateDomain = DefaultUpdateDomain;
        // Drops any opener a test has installed. A RecordingOpener is given the address of a list
        // local to the test, which is gone by now.
        SetShellOpener(nullptr);
    }

    QString updateFolder() const { return DataRootFolder + "update/"; }
    // Every file below the temporary root, relative to it.
    QStringList allFiles() const
    {
        QStringList files;
        QDirIterator it(m_root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(m_root.size()));
        // QDirIterator promises no order; two listings can be compared only once they are sorted.
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    QString m_root;
    LoopbackServer m_server;
};

TEST_F(UpdDlgTest, BadAnswersAreRecordedAndRefused)
{
    const QByteArray good = fileElement("a.dll", "3");
    const QByteArray decl = "<?xml version=\"1.0\"?>\r\n";
    struct Case
    {
        QByteArray answer;
        int code; // what the reader found; 1000 and 0 leave no record
    };
    // Two good codes, 0 for files listed and 1000 for none, stand beside the refusals. Names
    // compare without regard to case: quenrid215 and <FILE> are accepted, so that answer gets as
    // far as its missing <dlpath> and 2007, while an empty <dlpath/> gives 2008. A date that does
    // not exist, 2030/02/30, is 2105 and not the 2104 of a missing one.
    const QList<Case> cases = {
        {answerWith({good}), 0},
        {answerWith({}, "<count>0</count>"), 1000},
        {answerWith({}, ""), 1000},
        {"<html><body>Server Error</body></html>", 2000},
        {decl + "<other><app>Quenrid215</app></other>", 2001},
        {decl + "<update><count>1</count></update>", 2002},
        {decl + "<update><app>Another99</app></update>", 2003},
        {answerWith({good}, "<count>one</count>"), 2005},
        {answerWith({good}, "<count>2</count>"), 2006},
        {decl + "<update><app>quenrid215</app><count>1</count><FILE>" + good + "</FILE></update>", 2007},
        {decl + "<update><app>QUENRID215</app><count>1</count><file>" + good + "</file><dlpath/></update>",
         2008},
        {answerWith({"<size>1</size><datetime>2030/01/02 "
                     "03:04:05</datetime><dlfile>a</dlfile><dlparam>a</dlparam>"}),
         2101},
        {answerWith({"<name>a</name><datetime>2030/01/02 "
                     "03:04:05</datetime><dlfile>a</dlfile><dlparam>a</dlparam>"}),
         2102},
        {answerWith({fileElement("a", "12x")}), 2103},
        {answerWith({"<name>a</name><size>1</size><dlfile>a</dlfile><dlparam>a</dlparam>"}), 2104},
        {answerWith({"<name>a</name><size>1</size><datetime>2030/02/30 03:04:05</datetime><dlfile>a</dlfile>"
                     "<dlparam>a</dlparam>"}),
         2105},
        {answerWith(
             {"<name>a</name><size>1</size><datetime>2030/01/02 03:04:05</datetime><dlparam>a</dlparam>"}),
         2106},
        {answerWith(
             {"<name>a</name><size>1</size><datetime>2030/01/02 03:04:05</datetime><dlfile>a</dlfile>"}),
         2107},
        {decl + "<update><app>Quenrid215</app>", 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Takes away the record of the case before, so that a good answer can be seen to leave
        // none.
        QFile::remove(updateFolder() + "upderr.dat");
        m_server.route("/check/quenrid215/", c.answer);
        TUpdateInfo info;
        // The answer is read twice, by the parser alone and then through a whole check, and both
        // must give the same code.
        EXPECT_EQ(ParseUpdateInfo(c.answer, info), c.code);

        TUpdateDialog update;
        const bool good = c.code == 0 || c.code == 1000;
        EXPECT_EQ(update.ConnectAndCheck(), good);
        EXPECT_EQ(update.LastCode(), c.code);
        const QByteArray record = ReadFileBytes(updateFolder() + "upderr.dat");
        if (good) {
            EXPECT_TRUE(record.isEmpty());
        } else {
            // The record is the code between two rules, an empty line, and then the answer as it
            // came.
            EXPECT_EQ(record,
                      "----------\r\n" + QByteArray::number(c.code) + "\r\n----------\r\n\r\n" + c.answer);
            // Not "nothing to update", and not blamed on the connection.
            EXPECT_EQ(update.LastMessage(),
                      QStringLiteral("サーバーの応答が正しくないため受け付けませんでした  "));
            EXPECT_TRUE(update.Files().isEmpty());
        }
    }
    EXPECT_EQ(m_server.requests().last().userAgent, "Quenrid215");
}

TEST_F(UpdDlgTest, AnswerFieldsAreRead)
{
    TUpdateInfo info;
    const QByteArray answer = answerWith(
        {fileElement("a.dll", "3", "<path>sub\\</path><version>3.2.0.3</version><restart>1</restart>"),
         fileElement("b.dat", "2",
                     "<restart>yes</restart><jpname>" + QByteArray("\x83\x66\x81\x5B\x83\x5E") +
                         "</jpname>")},
        "<count>%n</count><info><date>2026/04/01 extra</date></info>");
    ASSERT_EQ(ParseUpdateInfo(answer, info), 0);
    // The notice date ends after the date itself: " extra" is cut off.
    EXPECT_EQ(info.noticeDate, "2026/04/01");
    EXPECT_EQ(info.downloadPath, "/dl/");
    ASSERT_EQ(info.files.size(), 2);
    const TUpdateFileRec& a = info.files[0];
    EXPECT_EQ(a.path, "sub\\");
    EXPECT_EQ(a.version, "3.2.0.3");
    EXPECT_EQ(a.size, 3);
    EXPECT_EQ(a.datetime, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(a.restart);
    EXPECT_EQ(a.dlfile, "a.dll.new");
    EXPECT_FALSE(info.files[1].restart) << "only \"1\" asks for a restart";
    // The name's bytes are read by the Shift_JIS encoding that answerWith declares.
    EXPECT_EQ(info.files[1].jpname, QStringLiteral("データ"));
    EXPECT_EQ(info.files[1].size, 2);
    // A negative size would switch the download's bound off.
    const QByteArray negative = answerWith({fileElement("a.dll", "-2", {})}, "<count>%n</count>");
    EXPECT_EQ(ParseUpdateInfo(negative, info), urBadSize);
}

TEST_F(UpdDlgTest, ABadAnswerWithoutTheUpdateFolderFailsTheCheck)
{
    QDir(updateFolder()).removeRecursively();
    // 100 KB of one letter is no XML, and it is longer than the part of an answer that the record
    // keeps.
    const QByteArray page(100 * 1024, 'x');
    m_server.route("/check/quenrid215/", page);
    TUpdateDialog update;
    EXPECT_FALSE(update.ConnectAndCheck());
    EXPECT_EQ(update.LastCode(), 2000);
    // The check fails with its proper code, but the missing folder is not made for the sake of the
    // record.
    EXPECT_FALSE(QFileInfo::exists(updateFolder()));

    // With the folder the record keeps the first 64 KB.
    QDir().mkpath(updateFolder());
    EXPECT_FALSE(update.ConnectAndCheck());
    EXPECT_EQ(update.LastCode(), 2000);
    // 32 bytes come before the answer: two rules of 12 bytes with their line ends, the code line
    // "2000" with 6, and the empty line with 2. Then 65536 of the 102400 bytes follow.
    EXPECT_EQ(ReadFileBytes(updateFolder() + "upderr.dat").size(), 32 + 64 * 1024);
}

TEST_F(UpdDlgTest, RequestFailuresMapToTheirCodes)
{
    LoopbackServer::Route slow;
    slow.delayMs = 5000;
    slow.body = answerWith({});
    m_server.route("/check/quenrid215/", slow);
    LoopbackServer::Route dropped;
    dropped.drop = true;
    m_server.route("/drop/quenrid215/", dropped);
    LoopbackServer::Route trickle; // one byte every 50 ms: never idle, never done in time
    trickle.body = answerWith({});
    trickle.trickleMs = 50;
    m_server.route("/slow/quenrid215/", trickle);
    // Its body is well-formed XML for the right application, so only the status can lead to code
    // 404.
    LoopbackServer::Route missing;
    missing.status = 404;
    missing.body = "<?xml version=\"1.0\"?><update><app>Quenrid215</app></update>";
    m_server.route("/gone/quenrid215/", missing);
    struct Case
    {
        QString domain;
        QString path;
        int code;
        TUpdateTimeouts timeouts = {}; // short only where the wait is the point
    };
    // The first limit is on waiting without data and the second on the whole request. A server
    // silent for 5000 ms runs into the limit of 200. The trickle, with a byte every 50 ms, stays
    // far below 15000 but does not finish within 300. Both give 1501.
    const QList<Case> cases = {
        {m_server.host(), "/check/", 1501, {200, 30000}},
        {m_server.host(), "/slow/", 1501, {15000, 300}},
        {"update.invalid", "/check/", 1502},
        {QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::closedPort()), "/check/", 1503},
        {m_server.host(), "/gone/", 404},
        {m_server.host(), "/drop/", ueConnectionAborted},
        {"bad host/name", "/check/", ueInvalidUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain.toStdString() + c.path.toStdString());
        UpdateDomain = c.domain;
        UpdatePath = c.path;
        TUpdateDialog update;
        update.SetTimeouts(c.timeouts);
        EXPECT_FALSE(update.ConnectAndCheck());
        EXPECT_EQ(update.LastCode(), c.code);
        // With 404 the server was reached and answered, so the message speaks of the answer and
        // not of the connection.
        EXPECT_EQ(update.LastMessage(),
                  c.code == 404 ? QStringLiteral("サーバーの応答が正しくないため受け付けませんでした  ")
                                : QStringLiteral("接続できませんでした  "));
        EXPECT_FALSE(update.Connected());
        EXPECT_FALSE(update.FetchNotice()) << "nothing goes on without a check";
    }
    EXPECT_FALSE(QFileInfo::exists(updateFolder() + "upderr.dat")) << "an error page is not an answer";
}

TEST_F(UpdDlgTest, NoNetworkIsToldBeforeAnyRequest)
{
    SetNetworkCheck([] { return false; });
    TUpdateDialog update;
    EXPECT_FALSE(update.CheckInternet());
    EXPECT_EQ(update.LastMessage(), QStringLiteral("インターネットに接続できない環境です  "));
    // The network test comes first and sends nothing to the server.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(UpdDlgTest, TheEnvironmentsProxyCarriesTheRequests)
{
    LoopbackServer proxy;
    // A proxy is asked with the full address and not just a path, so the route is set up under
    // that address.
    proxy.route("http://update.invalid/check/quenrid215/", answerWith({}, ""));
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toLatin1());
    // A name under .invalid does not resolve, so an answer can only have come by way of the proxy.
    UpdateDomain = "update.invalid";
    TUpdateDialog update;
    const bool ok = update.ConnectAndCheck();
    // The environment belongs to the whole process; the variable is removed as soon as the check
    // is done, before the results are tested.
    qunsetenv("http_proxy");
    EXPECT_TRUE(ok);
    EXPECT_EQ(update.LastCode(), 1000);
    EXPECT_EQ(proxy.paths(), QStringList{"http://update.invalid/check/quenrid215/"});
}

TEST(UpdDlgVersions, PartsCompareAsNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool greater;
    };
    for (const Case& c : std::initializer_list<Case>{{"3.2.0.10", "3.2.0.3", true},
                                                     {"3.2.0.3", "3.2.0.10", false},
                                                     {"3.2", "3.2.0.0", false},
                                                     {"3.2.0.0.9", "3.2", false},
                                                     {"3.10", "3.9.9.9", true},
                                                     {"1", "", true},
                                                     {"x.1", "0.1", false},
                                                     {"", "", false}})
        EXPECT_EQ(VersionGreater(c.a, c.b), c.greater) << c.a << " > " << c.b;
}

TEST(UpdDlgDateTime, FixedCharacterPositions)
{
    // The digits are taken by position and the separators are not looked at, so dashes and a T are
    // accepted. Text that is too short, a letter among the digits, hour 24, month 13 and year 0
    // are refused.
    EXPECT_EQ(ParseUpdateDateTime("2030-01-02T03:04:05"), QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    for (const char* bad : {"2030/01/02 03:04", "2030/13/02 03:04:05", "2030/01/02 24:00:00",
                            "2030/0a/02 03:04:05", "0000/01/01 00:00:00"})
        EXPECT_FALSE(ParseUpdateDateTime(bad).isValid()) << bad;
}

// Adds an installed program, the downloads and a signed list to the loopback server, so that a
// test can go from the check to the start of the updater and change one part of the way.
class UpdDlgDownloadTest : public UpdDlgTest
{
protected:
    void SetUp() override
    {
        UpdDlgTest::SetUp();
        // Installed: sub/a.dll at 3.2.0.10, two days before the listed date; b.dat newer than its listing.
        WriteFileBytes(ProgramFolder + "Versions.ini", "[FILES]\r\nsub/a.dll=3.2.0.10\r\nb.dat=1.0\r\n");
        install("sub/a.dll", QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        install("b.dat", QDateTime(QDate(2031, 1, 1), QTime(0, 0)));
        // The updater is a real program from the build, because one of the tests runs it.
        m_updater = ReadFileBytes(TOVAREL_PROGRAM_DIR "updateapp.exe");
        ASSERT_FALSE(m_updater.isEmpty());
        m_server.route("/app/", m_updater);
        // A download is asked for at the answer's <dlpath> followed by the file's <dlparam>:
        // "/dl/" and "pa" give "/dl/pa/".
        m_server.route("/dl/pa/", "AAA");
        m_server.route("/dl/pc/", "CCCCC");
        m_signer.install();
        // Comes after the updater has been read, since manifest() puts the updater's bytes into
        // the list.
        m_signer.serve(m_server, manifest());
    }

    // The signed list of what answer() offers.
    QByteArray manifest() const
    {
        // The list names a.dll by its whole path with a forward slash, while the answer gives name
        // and path apart and with a backslash. The lines are made from the contents served above,
        // so changing a route without the list makes the two disagree.
        return UpdateSigner::manifest(
            UpdateSigner::fileLine("sub/a.dll", "AAA", "2030/01/03 00:00:00", "3.2.0.3") +
            UpdateSigner::fileLine("b.dat", "BB", "2030/06/01 00:00:00", "1.0") +
            UpdateSigner::fileLine("c.exe", "CCCCC", "2020/01/01 00:00:00") +
            UpdateSigner::updaterLine(m_updater));
    }

    void install(const QString& relative, const QDateTime& time)
    {
        const QString path = ProgramFolder + relative;
        WriteFileBytes(path, "old");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification time is set by hand because it is compared with the listed date; a file
        // just written would carry the present time.
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // a.dll (older version listed, later date), b.dat (installed is newer), c.exe (not installed).
    QByteArray answer(const QByteArray& cRestart = "0", const QByteArray& aExtra = {})
    {
        // All three outcomes are in one listing. The argument cRestart belongs to c.exe alone, so
        // that one file decides for the whole set, and aExtra is added to a.dll.
        return answerWith(
            {"<name>a.dll</name><path>sub\\</path><version>3.2.0.3</version><size>3</size>"
             "<datetime>2030/01/03 00:00:00</datetime><dlfile>a.dll</dlfile><dlparam>pa</dlparam>" +
                 aExtra,
             "<name>b.dat</name><version>1.0</version><size>2</size>"
             "<datetime>2030/06/01 00:00:00</datetime><dlfile>b.dat</dlfile><dlparam>pb</dlparam>",
             "<name>c.exe</name><size>5</size><datetime>2020/01/01 00:00:00</datetime>"
             "<restart>" +
                 cRestart + "</restart><dlfile>c.exe</dlfile><dlparam>pc</dlparam>"});
    }

    bool check(TUpdateDialog& update, const QByteArray& body)
    {
        m_server.route("/check/quenrid215/", body);
        // ConnectAndCheck also returns true for 1000, when no files are listed; the tests using
        // this need a listing, hence the test for 0.
        return update.ConnectAndCheck() && update.LastCode() == 0;
    }

    QByteArray m_updater;
    UpdateSigner m_signer;
};

TEST_F(UpdDlgDownloadTest, NewerFilesAreDownloadedAndHandedOver)
{
    TUpdateDialog update;
    ASSERT_TRUE(check(update, answer("1")));
    ASSERT_TRUE(update.FindUpdates());
    QList<bool> marked;
    for (const TUpdateFileRec& f : update.Files())
        marked.append(f.toUpdate);
    EXPECT_EQ(marked, (QList<bool>{true, false, true}))
        << "3.2.0.3 is not newer than 3.2.0.10, but its later date marks it";
    EXPECT_TRUE(update.RestartNeeded());

    // The offer's verified list is the one the downloads are checked against.
    ASSERT_TRUE(update.VerifyUpdates());
    ASSERT_TRUE(update.DownloadUpdates());
    EXPECT_EQ(ReadFileBytes(updateFolder() + "a.dll"), "AAA");
    EXPECT_EQ(ReadFileBytes(updateFolder() + "c.exe"), "CCCCC");
    EXPECT_EQ(ReadFileBytes(updateFolder() + "updateapp.exe"), m_updater);
    // b.dat was not marked, so it is not asked for.
    EXPECT_FALSE(m_server.paths().contains("/dl/pb/"));

    TMemIniFile info(updateFolder() + "updateinfo.dat");
    // The sections are numbered over the marked files only: c.exe is third in the listing and
    // becomes FILE2.
    EXPECT_EQ(info.ReadSections(), (QStringList{"APP", "FILE1", "FILE2"}));
    EXPECT_EQ(info.ReadString("APP", "Name", ""), "Tovarel");
    EXPECT_EQ(info.ReadString("APP", "Ident", ""), "quenrid215");
    EXPECT_EQ(info.ReadString("APP", "Exe", ""),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // Run tells the updater whether a restart is wanted; the test after this one gets "0".
    EXPECT_EQ(info.ReadString("APP", "Run", ""), "1");
    EXPECT_EQ(info.ReadSectionValues("FILE1"),
              (QStringList{"Name=a.dll", "Size=3", "DateTime=2030/01/03 00:00:00", "DLFile=a.dll"}));
    EXPECT_EQ(info.ReadString("FILE2", "Name", ""), "c.exe");

    // A restart is needed: the updater is started and not waited for.
    QList<TShellOpenRequest> starts;
    SetShellOpener(std::make_unique<RecordingOpener>(&starts));
    EXPECT_EQ(update.RunUpdater(), 0);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].file, updateFolder() + "updateapp.exe");
    EXPECT_EQ(starts[0].parameters, "-auto");
    EXPECT_EQ(starts[0].folder, updateFolder());
    EXPECT_TRUE(starts[0].noWait);
    // In Qt's permission bits, 0x7077 takes owner, group and others and leaves out those of the
    // current user. The owner may read, write and run the file, and nobody else has any right to
    // it.
    EXPECT_EQ(QFile::permissions(updateFolder() + "updateapp.exe") & QFile::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The log is written only when a start is refused.
    EXPECT_FALSE(QFileInfo::exists(updateFolder() + "runapp.log"));
}

TEST_F(UpdDlgDownloadTest, WithoutRestartTheUpdaterRunsToItsEnd)
{
    const QString log = m_root + "updater.log";
    // The updater program writes the folder it runs in and its arguments to the file named here.
    qputenv("TOVAREL_STANDIN_LOG", QFile::encodeName(log));
    TUpdateDialog update;
    ASSERT_TRUE(check(update, answer()));
    ASSERT_TRUE(update.FindUpdates());
    EXPECT_FALSE(update.RestartNeeded());
    ASSERT_TRUE(update.DownloadUpdates());
    EXPECT_EQ(TMemIniFile(updateFolder() + "updateinfo.dat").ReadString("APP", "Run", ""), "0");
    EXPECT_EQ(update.RunUpdater(), 0);
    qunsetenv("TOVAREL_STANDIN_LOG");
    // It has already ended, started in its own folder with "-auto".
    QString folder = updateFolder();
    // The program reports its folder without the slash at the end.
    folder.chop(1);
    // Read directly after RunUpdater returns: the line is there only because the updater was
    // waited for.
    EXPECT_EQ(ReadFileBytes(log), QFile::encodeName(folder) + "\t-auto\n");
}

TEST_F(UpdDlgDownloadTest, RefusedStartsAreLogged)
{
    // An opener that starts nothing and returns a fixed error code.
    class Refusing : public TShellOpener
    {
    public:
        explicit Refusing(int code) : m_code(code) {}
        int Open(const TShellOpenRequest&) override { return m_code; }
        int m_code;
    };
    // UpdaterStartRefused has a result of its own, 9; another error, here 2, becomes 1.
    for (const auto& [error, result] : {std::pair{UpdaterStartRefused, 9}, std::pair{2, 1}}) {
        SetShellOpener(std::make_unique<Refusing>(error));
        TUpdateDialog update;
        ASSERT_TRUE(check(update, answer()));
        update.FindUpdates();
        ASSERT_TRUE(update.DownloadUpdates());
        EXPECT_EQ(update.RunUpdater(), result);
        // The log holds the opener's code and not the result of RunUpdater. The second round finds
        // one line only, so the log is written anew each time.
        EXPECT_EQ(ReadFileBytes(updateFolder() + "runapp.log"), QByteArray::number(error) + "\r\n");
    }
}

TEST_F(UpdDlgDownloadTest, BadDownloadsAndUnsafeNamesAreRefused)
{
    LoopbackServer::Route notFound;
    notFound.status = 404;
    notFound.body = "AAA";
    LoopbackServer::Route shortBody;
    shortBody.body = "AAA";
    // Two of the three bytes are sent and then the body stops.
    shortBody.sendOnly = 2;
    LoopbackServer::Route longBody;
    longBody.body = "AAAA";
    LoopbackServer::Route endless;
    endless.body = "AA";
    // Two bytes without a stated length: the transfer itself looks complete, so only the listed
    // size of 3 can show that one is missing.
    endless.noLength = true;
    struct Case
    {
        const char* what;
        LoopbackServer::Route route; // of /dl/pa/
        QByteArray aExtra;           // overriding elements of a.dll
        bool fetched;                // whether any download was asked for
    };
    const QList<Case> cases = {
        {"error page", notFound, {}, true},
        {"body cut short", shortBody, {}, true},
        {"longer than listed", longBody, {}, true},
        {"shorter than listed", endless, {}, true},
        {"separator in dlfile", {}, "<dlfile>sub/a.dll</dlfile>", false},
        {"backslash in dlfile", {}, "<dlfile>..\\a.dll</dlfile>", false},
        {"dot-dot dlfile", {}, "<dlfile>..</dlfile>", false},
        {"drive in dlfile", {}, "<dlfile>C:a.dll</dlfile>", false},
        {"dot-dot path", {}, "<path>..\\..\\</path>", false},
        {"absolute path", {}, "<path>/etc/</path>", false},
        {"drive path", {}, "<path>C:\\Windows\\</path>", false},
    };
    // The state every case must leave behind. It covers the whole temporary root, so a file
    // written outside the update folder would show up too.
    const QStringList before = allFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first element of a kind is the one read: overrides go in front.
        QByteArray body = answer();
        if (!c.aExtra.isEmpty())
            body.replace("<name>a.dll</name>", "<name>a.dll</name>" + c.aExtra);
        if (c.fetched)
            m_server.route("/dl/pa/", c.route);
        // Lets requests still under way arrive before they are counted, so that they are not taken
        // for requests of this case.
        m_server.settle();
        const qsizetype requests = m_server.requests().size();
        TUpdateDialog update;
        // The check itself accepts the listing; a bad name is refused in DownloadUpdates, before
        // any request for a file.
        ASSERT_TRUE(check(update, body));
        update.FindUpdates();
        EXPECT_FALSE(update.DownloadUpdates());
        EXPECT_EQ(allFiles(), before) << "no download, no hand-over file, nothing outside the update folder";
        // Paths, not counts: the network layer may send a request again on a fresh connection.
        const QStringList asked = m_server.paths().mid(requests);
        EXPECT_FALSE(asked.isEmpty()) << "the check itself";
        EXPECT_EQ(asked.contains("/dl/pa/"), c.fetched);
        // The updater is not asked for when a listed file has failed.
        EXPECT_FALSE(m_server.paths().contains("/app/"));
    }
}

TEST_F(UpdDlgDownloadTest, RedirectsSizesAndEndlessBodiesAreBounded)
{
    // A second server with good answers: had a redirect to it been followed, the check would
    // succeed and its request list would not be empty.
    LoopbackServer other;
    other.route("/check/quenrid215/", answer());
    other.route("/app/", m_updater);
    const auto redirect = [](const QString& location) {
        LoopbackServer::Route r;
        r.status = 302;
        r.headers = {{"Location", location.toLatin1()}};
        return r;
    };
    m_server.route("/moved/", answer());

    // The check: a redirect within the server is followed, one to another server is not.
    struct CheckCase
    {
        const char* what;
        LoopbackServer::Route route;
        bool connected;
        int code;
    };
    // The last case leads to the same machine and port under the name localhost. It is refused all
    // the same, because the host names are compared and not the addresses behind them.
    const QList<CheckCase> checks = {
        {"same server", redirect(QStringLiteral("/moved/")), true, 0},
        {"another server",
         redirect(QStringLiteral("http://127.0.0.1:%1/check/quenrid215/").arg(other.port())), false,
         ueRedirected},
        {"another host name", redirect(QStringLiteral("http://localhost:%1/moved/").arg(m_server.port())),
         false, ueRedirected},
    };
    for (const CheckCase& c : checks) {
        SCOPED_TRACE(c.what);
        m_server.route("/check/quenrid215/", c.route);
        TUpdateDialog update;
        EXPECT_EQ(update.ConnectAndCheck(), c.connected);
        EXPECT_EQ(update.LastCode(), c.code);
        // Waits for requests on their way, so that an empty list really means no contact.
        other.settle();
        EXPECT_TRUE(other.requests().isEmpty());
    }

    // Sizes a listing may not give: recorded and refused.
    for (const char* size : {"-5", "-2147483648", "2147483647", "268435457"}) {
        SCOPED_TRACE(size);
        QByteArray body = answer();
        // Changes the size of a.dll only. Besides negative sizes the list has 268435457, which is
        // one byte more than 256 MB.
        body.replace("<size>3</size>", QByteArray("<size>") + size + "</size>");
        m_server.route("/check/quenrid215/", body);
        TUpdateDialog update;
        EXPECT_FALSE(update.ConnectAndCheck());
        EXPECT_EQ(update.LastCode(), urBadSize);
        // urBadSize is recorded under its number, 2103.
        EXPECT_TRUE(ReadFileBytes(TUpdateDialog::UpdateFolder() + "upderr.dat").contains("\r\n2103\r\n"));
    }

    // The updater, which has no listed size (its signed one bounds it), and an updater sent elsewhere.
    LoopbackServer::Route endless;
    // Starts with the genuine updater, so the first bytes are right and only the extra 64 KB give
    // it away. No length is stated, so the surplus shows only while reading.
    endless.body = m_updater + QByteArray(64 * 1024, 'A');
    endless.noLength = true;
    const QList<std::pair<const char*, LoopbackServer::Route>> updaters = {
        {"endless body", endless},
        {"redirect", redirect(QStringLiteral("http://127.0.0.1:%1/app/").arg(other.port()))},
    };
    for (const auto& [what, route] : updaters) {
        SCOPED_TRACE(what);
        m_server.route("/app/", route);
        TUpdateDialog update;
        ASSERT_TRUE(check(update, answer()));
        update.FindUpdates();
        EXPECT_FALSE(update.DownloadUpdates());
        EXPECT_FALSE(QFileInfo::exists(TUpdateDialog::UpdateFolder() + "updateapp.exe"));
        // The hand-over file is not written for a set without its updater.
        EXPECT_FALSE(QFileInfo::exists(TUpdateDialog::UpdateFolder() + "updateinfo.dat"));
        other.settle();
        EXPECT_TRUE(other.requests().isEmpty());
    }
}

TEST_F(UpdDlgDownloadTest, OnlyASetTheSignedListVouchesForIsKeptAndRun)
{
    // Has a key of its own, other than the one installed with the program.
    const UpdateSigner stranger;
    struct Case
    {
        const char* what;
        std::function<void()> serve; // changes the server's set
        int code;                    // 0: the set is kept and its updater runs
        bool anyDownload;            // a listed file was fetched before the set was refused
    };
    // The cases fall into two groups. A missing, foreign or broken list and a listing that
    // disagrees with it are found before any file is fetched. Changed contents can be found only
    // after the download, hence anyDownload.
    const QList<Case> cases = {
        {"signed", [] {}, 0, true},
        {"unsigned",
         [&] {
             m_server.route("/dl/manifest/", LoopbackServer::Route{404});
             m_server.route("/dl/manifest.sig/", LoopbackServer::Route{404});
         },
         ueUnsigned, false},
        {"no signature", [&] { m_server.route("/dl/manifest.sig/", LoopbackServer::Route{404}); }, ueUnsigned,
         false},
        {"signed by another key", [&] { stranger.serve(m_server, manifest()); }, ueBadSignature, false},
        {"signature of another list",
         [&] { m_server.route("/dl/manifest.sig/", m_signer.sign(manifest() + "updater\t00\t1\n")); },
         ueBadSignature, false},
        {"a file's bytes differ", [&] { m_server.route("/dl/pc/", "CCCCX"); }, ueBadSignature, true},
        {"the updater's bytes differ",
         [&] {
             QByteArray changed = m_updater;
             // One bit of the last byte is turned over. The length stays the same, so only the
             // contents can tell.
             changed[changed.size() - 1] = char(changed.back() ^ 1);
             m_server.route("/app/", changed);
         },
         ueBadSignature, true},
        {"an older signed file listed as newer",
         [&] {
             QByteArray old = manifest();
             // The signed date of a.dll is a year older than the one in the answer, as when an old
             // file is offered as new.
             old.replace("2030/01/03 00:00:00", "2029/01/03 00:00:00");
             m_signer.serve(m_server, old);
         },
         ueBadSignature, false},
        {"a signed list without the updater",
         [&] { m_signer.serve(m_server, manifest().replace(UpdateSigner::updaterLine(m_updater), "")); },
         ueBadSignature, false},
        {"a malformed signed list", [&] { m_signer.serve(m_server, manifest() + "file\tzz\n"); },
         ueBadSignature, false},
        {"no key installed", [&] { QFile::remove(ProgramFolder + UpdateKeyFileName); }, ueNoUpdateKey, false},
    };
    const QStringList before = allFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases have replaced or removed the key, the list and these routes, so all are
        // set again before the case makes its own change.
        m_signer.install();
        m_signer.serve(m_server, manifest());
        m_server.route("/app/", m_updater);
        m_server.route("/dl/pc/", "CCCCC");
        c.serve();
        m_server.settle();
        const qsizetype requests = m_server.requests().size();
        QList<TShellOpenRequest> starts;
        SetShellOpener(std::make_unique<RecordingOpener>(&starts));
        // What can be known before anything is offered: the signature and the listing against the list.
        {
            TUpdateDialog offer;
            ASSERT_TRUE(check(offer, answer("1")));
            ASSERT_TRUE(offer.FindUpdates());
            // True where the signature and the listing are in order, which includes the cases
            // whose downloaded bytes will turn out wrong.
            const bool vouched = c.code == 0 || c.anyDownload;
            EXPECT_EQ(offer.VerifyUpdates(), vouched);
            if (!vouched) {
                EXPECT_EQ(offer.LastCode(), c.code);
                EXPECT_FALSE(offer.LastMessage().isEmpty());
            }
            EXPECT_FALSE(m_server.paths().mid(requests).contains("/dl/pa/")) << "nothing is downloaded";
        }
        // A fresh dialog that goes to the download without VerifyUpdates: the download has to do
        // the verification itself.
        TUpdateDialog update;
        ASSERT_TRUE(check(update, answer("1")));
        ASSERT_TRUE(update.FindUpdates());
        EXPECT_EQ(update.DownloadUpdates(), c.code == 0);
        if (c.code == 0) {
            EXPECT_EQ(ReadFileBytes(updateFolder() + "c.exe"), "CCCCC");
            EXPECT_EQ(update.RunUpdater(), 0);
            EXPECT_EQ(starts.size(), 1);
            // Clears away the set that was kept, or the comparison with the file list taken before
            // the loop would fail in the next case.
            for (const QString& name : {"a.dll", "c.exe", "updateapp.exe", "updateinfo.dat", "runapp.log"})
                QFile::remove(updateFolder() + name);
            continue;
        }
        EXPECT_EQ(update.LastCode(), c.code);
        // Deleted whole, and nothing started even when asked.
        m_signer.install();
        // The key is put back just above because one case removed its file, which would otherwise
        // be missing from the listing.
        EXPECT_EQ(allFiles(), before);
        EXPECT_EQ(m_server.paths().mid(requests).contains("/dl/pa/"), c.anyDownload);
        // With nothing verified the updater is not started, and the result is 1.
        EXPECT_EQ(update.RunUpdater(), 1);
        EXPECT_TRUE(starts.isEmpty());
        // The refused start has left its log, which must not stay for the next case's comparison.
        QFile::remove(updateFolder() + "runapp.log");
    }

    // An updater changed after it was verified is not run.
    TUpdateDialog update;
    m_signer.install();
    m_signer.serve(m_server, manifest());
    ASSERT_TRUE(check(update, answer()));
    update.FindUpdates();
    ASSERT_TRUE(update.DownloadUpdates());
    // Replaced after DownloadUpdates had accepted the set: RunUpdater looks at the file again
    // before it starts it, and deletes it when it no longer fits.
    WriteFileBytes(updateFolder() + "updateapp.exe", "#!/bin/sh\n");
    QList<TShellOpenRequest> starts;
    SetShellOpener(std::make_unique<RecordingOpener>(&starts));
    EXPECT_EQ(update.RunUpdater(), 1);
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(updateFolder() + "updateapp.exe"));
}

TEST(UpdDlgRedirects, SameServerOrUpToTlsOnTheSameHost)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    // On one scheme host and port must agree, with port 80 the same as none given for http. From
    // http to https only the host must agree, in any case of letters, and the port may change. The
    // way back to http, another host, another scheme and a user name in the address are refused.
    for (const Case& c : std::initializer_list<Case>{
             {"http://u.example/a/", "http://u.example/b/", true},
             {"http://u.example/a/", "http://u.example:80/b/", true},
             {"http://u.example/a/", "https://u.example/a/", true},
             {"http://u.example:8080/a/", "https://U.EXAMPLE:8443/a/", true},
             {"http://u.example/a/", "http://u.example:8080/a/", false},
             {"https://u.example/a/", "http://u.example/a/", false},
             {"http://u.example/a/", "https://other.example/a/", false},
             {"http://u.example/a/", "https://u.example.evil/a/", false},
             {"http://u.example/a/", "ftp://u.example/a/", false},
             {"http://u.example/a/", "https://user@u.example/a/", false},
         })
        EXPECT_EQ(UpdateRedirectAllowed(QUrl(c.from), QUrl(c.to)), c.allowed) << c.from << " -> " << c.to;
}

TEST_F(UpdDlgDownloadTest, ARedirectUpToTlsIsFollowed)
{
    // Makes both halves of the trust: certificate.server for the loopback server and
    // certificate.client for the requests that are to accept it.
    const LoopbackCertificate certificate;
    LoopbackServer tls(&certificate.server);
    tls.route("/check/quenrid215/", answer());
    LoopbackServer::Route redirect;
    redirect.status = 301;
    redirect.headers = {
        {"Location", QStringLiteral("https://127.0.0.1:%1/check/quenrid215/").arg(tls.port()).toLatin1()}};
    m_server.route("/check/quenrid215/", redirect);

    // Trusted through the requests' TLS settings, the answer comes.
    SetUpdateSslConfiguration(&certificate.client);
    TUpdateDialog update;
    const bool ok = update.ConnectAndCheck();
    // Taken back before the results are tested, so the second dialog below runs without the trust.
    SetUpdateSslConfiguration(nullptr);
    EXPECT_TRUE(ok) << update.LastCode();
    EXPECT_EQ(update.LastCode(), 0);
    EXPECT_EQ(update.Files().size(), 3);
    // The TLS server was asked once, for the address in the redirect.
    EXPECT_EQ(tls.paths(), QStringList{"/check/quenrid215/"});

    // Without that trust the certificate is refused.
    TUpdateDialog untrusted;
    EXPECT_FALSE(untrusted.ConnectAndCheck());
    EXPECT_TRUE(untrusted.Files().isEmpty());
}

TEST_F(UpdDlgDownloadTest, NoticeTextIsReadAsUtf8)
{
    // The text begins with a byte order mark, which must not end up in the first line.
    m_server.route("/info/quenrid215/",
                   "\xEF\xBB\xBF" + QStringLiteral("新製品のお知らせ\r\n\r\n第二行 ☃\n").toUtf8());
    TUpdateDialog update;
    // Without a check the notice is not fetched, even though the server has it ready.
    EXPECT_FALSE(update.FetchNotice()) << "not before a check";
    ASSERT_TRUE(check(update, answer()));
    ASSERT_TRUE(update.FetchNotice());
    // The empty line in the middle stays, and the line end after the last line makes no further
    // one. The snowman comes out as a question mark.
    EXPECT_EQ(update.NoticeLines(),
              (QStringList{QStringLiteral("新製品のお知らせ"), "", QStringLiteral("第二行 ?")}));
}

} // namespace
