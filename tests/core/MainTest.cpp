// Start-up and shut-down: the install state, the order of the start, the password gate and a second start.
#include "support/StartupFixture.h"

#include "core/AdrsFolderList.h"
#include "core/Main.h"
#include "core/MsgBoxPos.h"
#include "core/Splash.h"
#include "core/StartupServices.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/KeywdEdt.h"
#include "core/MainSettings.h"
#include "maintenance/HdiRW.h"
#include "platform/RegularFile.h"
#include "support/ChildDeadline.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFiles.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// Drives the start of the program with services that only log their calls, so that order and
// conditions can be checked without a database or an address list. The fixture puts the logging
// services in for each test and the former ones back afterwards. A run goes through the main form:
// FormCreate does the first part and posts the rest, which the test delivers with
// sendPostedEvents. Cases that could hang or that need a second instance use a child process or
// the built program. Others call the install state, the instance lock and the message box
// directly.
class FakeServices : public TStartupServices
{
public:
    // The log is borrowed, not owned, and has to outlive the services. It belongs to the fixture,
    // which therefore can read it after the run.
    explicit FakeServices(QStringList* log) : m_log(log) {}
    void LoadHyphenLibrary() override { m_log->append("hyphen"); }
    void CreateDataModule(QWidget*) override { m_log->append("datamodule"); }
    void CopyCategoryTables() override { m_log->append("categorytables"); }
    void LoadCategoryNames() override { m_log->append("categorynames"); }
    void CopyDefaultHistories() override { m_log->append("histories"); }
    // The book's name is logged with the call, which shows what book the session would open.
    void RunAddressList(QWidget*) override { m_log->append("session:" + CurrentAdrsName); }
    void FreeAll() override { m_log->append("free"); }

private:
    QStringList* m_log;
};

// Fixture whose members are shared by the tests: the log, the logging services and the real ones
// they replace.
class MainTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        auto fake = std::make_unique<FakeServices>(&m_log);
        // Ownership moves away in the next line, so a plain pointer is kept. It is good only until
        // TearDown puts the former services back.
        m_fake = fake.get();
        m_previous = SetStartupServices(std::move(fake));
        // A password left over from another test would stop the start at the prompt.
        StartupPassword.clear();
    }
    void TearDown() override
    {
        // The former services return before the base fixture is torn down, so no later test meets
        // services that log into a dead list.
        SetStartupServices(std::move(m_previous));
        StartupFixture::TearDown();
    }

    // An ASSERT in this helper leaves only the helper, so after a failed write the test still goes
    // on.
    void writeRecord(const QByteArray& bytes)
    {
        QFile f(DataRootFolder + "Quenrid215.hdi");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds an install record: one byte for the tag's length, the scrambled tag, the bytes 1 and
    // 0, the path's length in two bytes with the low one first, then the scrambled path. For
    // "Quenrid215" and "/gone/abc" the first byte is 10 and the path's length is stored as 9, 0.
    // The length is a parameter of its own and is not taken from the path.
    static QByteArray record(const QByteArray& tag, int length, const QByteArray& path = {})
    {
        QByteArray b = char(tag.size()) + ScrambleInstallText(tag) + char(1) + char(0);
        b += char(length & 0xFF);
        b += char((length >> 8) & 0xFF);
        return b + ScrambleInstallText(path);
    }

    // Runs the start from the main form's create step to the end of the session.
    void runStart()
    {
        TMainForm form;
        // Nothing after the posted point has run when this returns; the next call delivers the
        // form's events at once, without an event loop.
        form.FormCreate();
        QCoreApplication::sendPostedEvents(&form);
    }

    QStringList m_log;
    FakeServices* m_fake = nullptr;
    std::unique_ptr<TStartupServices> m_previous;
};

TEST_F(MainTest, InstallStateFromTheRecord)
{
    const QString elsewhere = m_root + "hdd/";
    // The Dt00 folder is what makes a place count as holding the installed data.
    QDir().mkpath(elsewhere + "Dt00");
    struct Case
    {
        const char* name;
        // No value means that no record is written, which differs from a record that is damaged.
        std::optional<QByteArray> file;
        // Tells whether the data root gets its own Dt00, the place to fall back on when the
        // recorded folder is of no use.
        bool makeDt00;
        bool installed;
        // The folder can be set although the data does not count as installed: in the row with the
        // data gone it still names the data root.
        QString folder;
        QString message; // start of the message, empty for none
    } cases[] = {
        {"no record", std::nullopt, false, false, "", ""},
        {"in the data root", record("Quenrid215", 0), true, true, DataRootFolder, ""},
        {"in its own folder", record("Quenrid215", int(elsewhere.size()), elsewhere.toUtf8()), false, true,
         elsewhere, ""},
        {"folder gone, root has the data", record("Quenrid215", 9, "/gone/abc"), true, true, DataRootFolder,
         ""},
        {"a resource path, no folder of the disc", record("Quenrid215", 2, ":/"), true, true, DataRootFolder,
         ""},
        {"data gone", record("Quenrid215", 0), false, false, DataRootFolder,
         "HDDインストールしたSelvane Specialの電話帳データが"},
        {"another program", record("Quenrid999", 0), false, false, "",
         "別のソフトウェアのHDDインストール情報"},
        {"damaged", record("Quenrid215", 0).left(4), false, false, "",
         "HDDインストール情報が正しくありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record and the Dt00 of the row before must both go, as either would change the
        // result of the next row.
        QFile::remove(DataRootFolder + "Quenrid215.hdi");
        QDir(DataRootFolder + "Dt00").removeRecursively();
        if (c.file)
            writeRecord(*c.file);
        if (c.makeDt00)
            QDir().mkpath(DataRootFolder + "Dt00");
        MessageRecorder rec;
        // An answer is queued only where the row expects a message; the other rows must pass in
        // silence.
        if (!c.message.isEmpty())
            rec.answer(MsgSeam::IdOk);
        LoadInstallState();
        EXPECT_EQ(HddInstalled, c.installed);
        EXPECT_EQ(HddInstallFolder, c.folder);
        if (!c.message.isEmpty()) {
            ASSERT_EQ(rec.count(), 1);
            EXPECT_TRUE(rec.last().text.startsWith(c.message)) << rec.last().text.toStdString();
            EXPECT_EQ(rec.last().source, MsgSeam::Source::Application);
            EXPECT_EQ(rec.last().flags, 64u);
        }
    }
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    // The first byte promises a tag of ten characters, but only three follow, so the record ends
    // inside the tag. The message closes with the code for this case.
    writeRecord(record("Quenrid215", 0).left(4));
    LoadInstallState();
    EXPECT_TRUE(rec.last().text.endsWith(QStringLiteral("RC = 3  ")));
}

TEST_F(MainTest, StartRunsInOrderAndCarriesOutPendingOperations)
{
    // No data path is stored with the name, so the path is reset and the name dropped with it.
    // That is why the session below opens the default book and not "Other".
    writeSettings({{"BASE", "AdrsName", "Other"}});
    QDir().mkpath(DataRootFolder + "Data/Adrs/old");
    QFile table(DataRootFolder + "Data/Adrs/old/Adrs.DB");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.close();
    TMemIniFile op(DataRootFolder + "Data/Adrs/AdrsOp.ini");
    // One pending rename, written as the old and the new name with a slash between them; the start
    // has to carry it out.
    op.WriteString("RENAME", "Count", "1");
    op.WriteString("RENAME", "1", "old/new");
    ASSERT_TRUE(op.UpdateFile());

    MessageRecorder rec;
    runStart();
    // The category tables are copied before the names are loaded, the session comes after all the
    // preparations, and the freeing comes last.
    EXPECT_EQ(m_log, QStringList({"hyphen", "datamodule", "categorytables", "categorynames", "histories",
                                  "session:アドレス", "free"}));
    EXPECT_TRUE(DataPathReset);
    EXPECT_TRUE(AdrsNameDefaulted);
    ASSERT_EQ(AdrsFolderList.size(), 0); // cleared at the end
    // The list of books is already empty, so the rename is checked on the disc.
    EXPECT_TRUE(QFileInfo(DataRootFolder + "Data/Adrs/new/Adrs.DB").isFile());
    // The reset data path was written back.
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_EQ(ini.ReadString("BASE", "DataPath", ""), DataRootFolder + "Data/");
}

TEST_F(MainTest, SplashHoldsTheStartUntilItCloses)
{
    MessageRecorder rec;
    // The test never deletes the splash: it goes away by itself when its time is up, and the
    // global SplashForm then turns null.
    auto* splash = new TSplashForm;
    splash->show();
    EXPECT_FALSE(splash->windowFlags() & Qt::WindowStaysOnTopHint) << "other programs may cover it";
    EXPECT_TRUE(splash->tmrSplash()->isActive());
    EXPECT_EQ(splash->tmrSplash()->interval(), 2500);
    {
        TMainForm form;
        form.FormCreate();
        QCoreApplication::sendPostedEvents(&form);
        // The posted part has been delivered, but the start stops before this step while the
        // splash is still there.
        EXPECT_FALSE(m_log.contains("histories"));
        // The splash's timer ends it; only then does the start go on.
        splash->tmrSplash()->start(1);
        // Runs the event loop, without which the timer could not fire, and gives up after five
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([] { return SplashForm.isNull(); }, 5000));
        // The end of the splash lets the start go on through an event to the form, which is
        // delivered here.
        QCoreApplication::sendPostedEvents(&form);
        EXPECT_TRUE(m_log.contains("histories"));
    }
}

// Reads what the address list reads when it opens the book: "AdrsList.ini" and the book's "Group.dat".
class OpeningServices : public FakeServices
{
public:
    using FakeServices::FakeServices;
    void RunAddressList(QWidget* owner) override
    {
        // The logging comes first, so that the log shows the session even if one of the reads
        // below should wait.
        FakeServices::RunAddressList(owner);
        ReadItemNameSettings(TMemIniFile(AdrsListIniPath()));
        // Set before the group file is read, because its path depends on the current book. With no
        // book in the list the index is -1.
        CurrentAdrsIndex = AdrsFolderList.isEmpty() ? -1 : 0;
        LoadGroupFile(CurrentGroupFilePath());
    }
};

TEST_F(MainTest, AFileThatIsNoRegularFileIsToldByNameAndNeverWaitedOn)
{
    const QString data = DataRootFolder + "Data/";
    const QString book = data + "Adrs/" + DefaultAdrsName + "/";
    // Each path is turned into a named pipe in its own round, with the other files missing, so a
    // wait or a message can be traced to that one file.
    const QList<std::pair<const char*, QString>> files = {
        {"main settings", DataRootFolder + MainSettingsFileName},
        {"registry", m_root + "registry.ini"},
        {"book order", data + "Adrs/" + AdrsMngFileName},
        {"pending operations", data + "Adrs/" + AdrsOpFileName},
        {"list settings", data + "AdrsList.ini"},
        {"group names", book + GroupFileName},
    };
    for (const auto& [what, path] : files) {
        SCOPED_TRACE(what);
        // The whole data root goes, which removes the pipe of the round before. The registry file
        // lies outside it and needs its own removal.
        QDir(DataRootFolder).removeRecursively();
        QFile::remove(m_root + "registry.ini");
        ASSERT_TRUE(QDir().mkpath(book));
        // The book needs a table file to be found as a book; its content does not matter, since
        // the logging services do not open it.
        WriteFileBytes(book + "Adrs.DB", "x");
        // Nobody ever writes to this pipe, so a plain open for reading would never return.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The start runs in a child: a read that waits on the pipe is killed at the deadline and fails.
        const std::optional<QByteArray> told = ChildDeadline::Run(60000, [&] {
            // Changes made in the child, such as to the log, are not seen by the test itself,
            // which is why the child returns everything as text.
            SetStartupServices(std::make_unique<OpeningServices>(&m_log));
            const auto previous = RegularFile::SetRefusalNotice(TellUnreadableFile);
            MessageRecorder rec;
            rec.allowUnexpected();
            LoadInstallState();
            // The settings file is read here and once more in the start, yet the user may be told
            // about it only once.
            ReadViewSplash();
            runStart();
            RegularFile::SetRefusalNotice(previous);
            QStringList texts;
            for (const MsgSeam::Request& m : rec.messages())
                texts.append(m.text);
            // The log goes on the first line, separated by commas, and the message texts follow,
            // one after the other.
            return (m_log.join(u',') + u'\n' + texts.join(u'\n')).toUtf8();
        });
        ASSERT_TRUE(told.has_value()) << "the start waited on the named pipe";
        const QString answer = QString::fromUtf8(*told);
        // The log opens with the first step of the start, so the unreadable file did not stop the
        // run before that.
        EXPECT_TRUE(answer.startsWith(QStringLiteral("hyphen,"))) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QStringLiteral("session:"))) << "the start went on";
        // Exactly one message names both the path and the kind of thing found there, even where
        // several steps read the same file.
        EXPECT_EQ(answer.count(UnreadableFileText(path, QStringLiteral("名前付きパイプです"))), 1)
            << answer.toStdString();
        // The pipe stays: the program never replaces what it could not read.
        EXPECT_EQ(RegularFile::KindOf(path), RegularFile::TKind::Fifo);
    }
}

TEST(InitApplication, JapaneseStandardButtonsTheProgramsFontAndName)
{
    InitApplication(); // the test main has run it; once more changes nothing
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Tovarel"));
    // QFontInfo gives the font really in use, so a missing font that Qt replaced by another would
    // be noticed.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("IPAPGothic"));

    // A real question box: Qt's standard buttons speak Japanese whatever the locale.
    QStringList buttons;
    // The box blocks in Show, so the driver has to be ready beforehand to read the buttons and
    // close it.
    ModalDriver driver;
    driver.on<QMessageBox>([&](QMessageBox* box) {
        // The ampersand only marks the shortcut letter and would spoil the comparison.
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(u'&');
        box->button(QMessageBox::Cancel)->click();
    });
    MsgSeam::Request question;
    question.text = QStringLiteral("保存しますか？  ");
    question.caption = ProductTitle;
    question.flags = MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion;
    EXPECT_EQ(MsgSeam::Show(question), MsgSeam::IdCancel);
    // The order of the buttons depends on the style in use, so both lists are sorted and only the
    // texts count.
    buttons.sort();
    QStringList expected{QStringLiteral("はい(Y)"), QStringLiteral("いいえ(N)"),
                         QStringLiteral("キャンセル")};
    expected.sort();
    EXPECT_EQ(buttons, expected);
}

// Answers the password prompt with text, clicking OK; a wrong text is followed by the cancel and Yes.
void drivePrompt(ModalDriver& driver, const QString& text, bool* seen)
{
    // The lambda copies the text and the pointer, so the flag it points to must live as long as
    // the driver may call it.
    driver.on("InputPassword", [=](QWidget* dlg) {
        *seen = true;
        dlg->findChild<QLineEdit*>("medtPassword")->setText(text);
        dlg->findChild<QPushButton*>("btnOk")->click();
        // A dialog that is still visible after OK has refused the password. It must then be
        // cancelled, or the modal loop would not end.
        if (dlg->isVisible())
            dlg->findChild<QPushButton*>("btnCancel")->click();
    });
}

TEST_F(MainTest, StartupPasswordGatesTheSession)
{
    // "8182" is one slot holding the full-width "ａ", which stands for "a".
    struct Case
    {
        const char* name;
        QString stored;
        QString typed;
        bool prompt;
        bool session;
        // Two messages mean the refusal and then the question about giving up; a right password or
        // no prompt gives none.
        int messages;
    } cases[] = {
        {"right password", "8182", "a", true, true, 0},
        {"wrong password, given up", "8182", "A", true, false, 2},
        {"too short to hold one", "818", "", false, true, 0},
        // A value that does not decode keeps the gate shut: no typed text is right.
        {"malformed, given up", "    ", "a", true, false, 2},
        {"malformed, blank typed", "0082", " ", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the session logged by an earlier row would count for this one.
        m_log.clear();
        MessageRecorder rec;
        rec.allowUnexpected();
        bool seen = false;
        ModalDriver driver;
        // Only rows that expect the prompt get a handler for it.
        if (c.prompt)
            drivePrompt(driver, c.typed, &seen);
        // The registry file is empty here; the stored value comes from the test.
        TMainForm form;
        form.FormCreate();
        // Set after FormCreate and before the posted part of the start, which is where the
        // password is checked. A read of the settings would empty a value set earlier, as no
        // registry file holds one.
        StartupPassword = c.stored;
        QCoreApplication::sendPostedEvents(&form);
        EXPECT_EQ(seen, c.prompt);
        EXPECT_EQ(m_log.contains("session:アドレス"), c.session);
        EXPECT_EQ(rec.count(), c.messages);
        if (c.messages == 2) {
            EXPECT_TRUE(rec.messages()[0].text.startsWith(QStringLiteral("パスワードが違います")));
            EXPECT_TRUE(rec.messages()[1].text.startsWith(QStringLiteral("Tovarel の起動を中止します")));
        }
    }
}

TEST_F(MainTest, SingleInstanceLockAndActivation)
{
    const QString folder = m_root;
    TSingleInstance first(InstanceIdentity, folder);
    ASSERT_EQ(first.Acquire(), TSingleInstance::siStarted);
    // The first instance must listen before the second one can reach it.
    ASSERT_TRUE(first.Listen());
    // The spy is in place before the second instance calls, so the signal cannot be missed.
    QSignalSpy activated(&first, &TSingleInstance::ActivateRequested);

    TSingleInstance second(InstanceIdentity, folder);
    // The same identity and folder lead to the same lock, which the first instance holds as long
    // as the object lives.
    EXPECT_EQ(second.Acquire(), TSingleInstance::siRunning);
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(activated.wait(5000));

    // A lock that cannot be taken for another reason is no running instance.
    QFile file(m_root + "afile");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // This folder would lie below a regular file, so the lock cannot be created. The result is a
    // failure with a text, not the claim that another instance runs.
    TSingleInstance broken(InstanceIdentity, m_root + "afile/");
    QString error;
    EXPECT_EQ(broken.Acquire(&error), TSingleInstance::siFailed);
    EXPECT_FALSE(error.isEmpty());

    // The administrator tool announces itself with its own lock.
    EXPECT_FALSE(IsAdminToolRunning(folder));
    QLockFile tool(folder + AdminToolIdentity + ".lock");
    // A waiting time of 0 makes the attempt return at once if the lock is taken.
    ASSERT_TRUE(tool.tryLock(0));
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    EXPECT_TRUE(IsAdminToolRunning(folder));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().flags, 48u);
    EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("「管理者モード設定ツール」が動作中です")));
}

TEST_F(MainTest, AdminToolProbeNeverTakesOrRemovesTheToolsLock)
{
    // A tool that writes its lock without holding a flock on it, an hour ago.
    const QString lock = m_root + AdminToolIdentity + ".lock";
    struct Case
    {
        const char* name;
        // The first row uses this test's own process, which is surely alive. The number in the
        // second is far above those Linux gives out, so no process can have it.
        qint64 pid;
        bool running;
    } cases[] = {
        {"live holder, old lock", QCoreApplication::applicationPid(), true},
        {"holder gone", 2147483000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lines are laid out as QLockFile writes them: process number, program name, host
        // name. The host must be this machine, since a process number means nothing on another.
        file.write(QByteArray::number(c.pid) + "\nadmintool\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        file.close();
        // Opened again because setFileTime needs an open file, and done after the writing is
        // closed so that the write cannot renew the time.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // QLockFile treats a lock as stale after 30 seconds by default, so a probe that went by
        // age would drop the live tool's lock.
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        const QByteArray before = ReadFileBytes(lock);

        MessageRecorder rec;
        rec.answer(MsgSeam::IdOk);
        EXPECT_EQ(IsAdminToolRunning(m_root), c.running);
        // The user is told only when the tool really runs; with the holder gone the queued answer
        // stays unused.
        EXPECT_EQ(rec.count(), c.running ? 1 : 0);
        EXPECT_EQ(ReadFileBytes(lock), before) << "the tool's lock stays as the tool wrote it";
    }
    QFile::remove(lock);
    EXPECT_FALSE(IsAdminToolRunning(m_root));
    // Asking must not leave a lock behind either, or the tool could find its own place taken.
    EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST_F(MainTest, SecondStartOfTheProgramEndsWithZero)
{
    const QString runtime = m_root + "run";
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The folder for runtime files is meant to be open to its owner only, and Qt checks this.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(m_root + "common/Morvane/Quenrid215");
    TMemIniFile ini(m_root + "common/Morvane/Quenrid215/Quenrid215.ini");
    // Without the splash the program gets to its normal state without the delay.
    ini.WriteString("OPERATION", "ViewSplash", "0");
    ASSERT_TRUE(ini.UpdateFile());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    // These variables point the program to folders under the test root, so it neither reads nor
    // changes the data of the user who runs the tests.
    env.insert("TOVAREL_COMMON_APPDATA", m_root + "common");
    env.insert("TOVAREL_USER_APPDATA", m_root + "user");
    env.insert("TOVAREL_REGISTRY", m_root + "none.ini");
    env.insert("TOVAREL_DRIVES", m_root + "cd");
    // The offscreen platform lets the program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString program = QStringLiteral(TOVAREL_PROGRAM_DIR) + "quenrid215";
    const QString socket = runtime + "/" + InstanceIdentity + ".socket";

    auto startFirst = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {});
        EXPECT_TRUE(p.waitForStarted(10000));
        // The socket appears when the instance listens, which is the sign that it is far enough
        // for another one to meet it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000));
    };
    QProcess first;
    startFirst(first);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    // The exit code means something only after a normal end, so the status is checked first.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second start may not disturb the first, which keeps running.
    EXPECT_EQ(first.state(), QProcess::Running);

    // A lock left by an instance that died does not keep the next start out.
    first.kill();
    first.waitForFinished(10000);
    // The old socket has to go, or the wait in startFirst would end at once on the file the dead
    // instance left.
    QFile::remove(socket);
    QProcess third;
    startFirst(third);
    EXPECT_EQ(third.state(), QProcess::Running);
    // Ended and waited for, so that the program no longer uses the test folder when the fixture is
    // torn down.
    third.kill();
    third.waitForFinished(10000);
}

} // namespace
