/*
 * Starts the program under test with its own data folders and X screen, and gives the tests their
 * steps for driving it by keys, clicks and window titles. SetUp writes the settings and
 * environment before the launch, then answers the first dialogs until the address list is open and
 * its window id is in list. The waiting helpers poll the desk, record a screen through Shot
 * whether or not the wait succeeded, and report a timeout as a test failure. TearDown ends the
 * process first, then writes the collected screens and the end of the program's log if they are
 * wanted.
 */
#include "e2e/ProgramDesk.h"

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <iostream>

// The order matters: the folders must exist before the settings file is saved, and settings and
// environment must be complete before the process starts, as it gets them only at launch. A failed
// ASSERT leaves SetUp at once; googletest then skips the test body but still runs TearDown.
void ProgramDesk::SetUp()
{
    ASSERT_TRUE(m_root.isValid());
    const QString started = desk.Start(ScreenSize());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    for (const QString& folder :
         {CommonFolder(), UserFolder(), PdfFolder(), PictureFolder(), Root() + QStringLiteral("run")})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The XDG rules require the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(Root() + QStringLiteral("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMemIniFile ini(CommonFolder() + QStringLiteral("Quenrid215.ini"));
    ini.WriteString(QStringLiteral("OPERATION"), QStringLiteral("ViewSplash"), QStringLiteral("0"));
    PrepareSettings(ini);
    ASSERT_TRUE(ini.UpdateFile());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desk.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // libxkbcommon-x11 hands strndup names that end at the buffer's end without a terminator.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("intercept_strndup=0"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root() + QStringLiteral("run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Root() + QStringLiteral("config"));
    env.insert(QStringLiteral("TOVAREL_COMMON_APPDATA"), Root() + QStringLiteral("common"));
    env.insert(QStringLiteral("TOVAREL_USER_APPDATA"), Root() + QStringLiteral("user"));
    env.insert(QStringLiteral("TOVAREL_REGISTRY"), Root() + QStringLiteral("registry.ini"));
    env.insert(QStringLiteral("TOVAREL_DRIVES"), QStringLiteral(TOVAREL_E2E_DISC));
    env.insert(QStringLiteral("TOVAREL_PDF_PRINTER"), PdfFolder());
    // The picture picker takes the first picture of the run's own folder.
    env.insert(QStringLiteral("TOVAREL_IMGVIEW_FOLDER"), PictureFolder());
    env.insert(QStringLiteral("TOVAREL_IMGVIEW_AUTOCHOOSE"), QStringLiteral("1"));
    // Called after the defaults, so a test's insert replaces a value set above, as SmallScreenTest
    // does with TOVAREL_DRIVES.
    PrepareEnvironment(env);
    m_program.setProcessEnvironment(env);
    // Merging sends standard error into program.log along with standard output, so TearDown has
    // one file to read.
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setStandardOutputFile(Root() + QStringLiteral("program.log"));
    QString program = QStringLiteral(TOVAREL_PROGRAM_DIR) + QStringLiteral("quenrid215");
    QStringList arguments;
    Wrap(program, arguments);
    m_program.start(program, arguments);
    ASSERT_TRUE(m_program.waitForStarted(10000));
    // A fresh data folder: the notice that the folder changed, then the new address book's name.
    const QString notice =
        WaitWindow(QStringLiteral("^Tovarel$"), QStringLiteral("start: the folder notice"));
    ASSERT_FALSE(notice.isEmpty());
    QString book;
    // Return is sent on every poll that still sees more than one window titled exactly "Tovarel"
    // and no book dialog, so one lost key press does not stall the start. A single such window
    // gets no key.
    WaitUntil([&] {
        book = desk.Windows(QStringLiteral("^アドレス帳の作成")).value(0);
        if (book.isEmpty() && desk.Windows(QStringLiteral("^Tovarel$")).size() > 1)
            desk.Keys({QStringLiteral("Return")});
        return !book.isEmpty();
    });
    ASSERT_FALSE(book.isEmpty()) << "no dialog to create the first address book";
    const QRect dialog = desk.Geometry(book);
    // The button is found from the bottom right corner, so the dialog's size does not matter. For
    // a dialog at (100, 100) of 400×300, bottomRight is (499, 399) and the click lands on (361,
    // 377).
    ASSERT_TRUE(desk.ClickScreen(dialog.bottomRight() - QPoint(138, 22))) << "OK of the first address book";
    list = WaitWindow(QStringLiteral("^Tovarel - "), QStringLiteral("start: the address list"));
    ASSERT_FALSE(list.isEmpty());
}

void ProgramDesk::TearDown()
{
    // Also reached when SetUp failed before the launch, when there is no process to end. Waiting
    // after the kill means the log has stopped growing before it is read below.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(10000);
    }
    // TOVAREL_E2E_KEEP_SHOTS=1 keeps the pictures of passing tests too.
    if (!HasFailure() && qEnvironmentVariableIntValue("TOVAREL_E2E_KEEP_SHOTS") == 0)
        return;
    Shot(HasFailure() ? QStringLiteral("failure") : QStringLiteral("end"));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-shots/") +
                           QString::fromLatin1(info->test_suite_name()) + u'.' +
                           QString::fromLatin1(info->name()) + u'/';
    // Pictures of an earlier run of the same test would otherwise mix with the new ones, as the
    // number of steps can differ.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The two-digit index keeps the files in step order: the fourth shot, named hits, becomes
    // 03-hits.png.
    for (int i = 0; i < m_shots.size(); ++i)
        m_shots[i].second.save(folder +
                               QStringLiteral("%1-%2.png").arg(i, 2, 10, QChar(u'0')).arg(m_shots[i].first));
    QFile log(Root() + QStringLiteral("program.log"));
    if (log.open(QIODevice::ReadOnly))
        std::cerr << "program output:\n" << log.readAll().right(4000).toStdString() << '\n';
    std::cerr << "screens kept in " << folder.toStdString() << '\n';
}

// With several matches the last one listed is returned. A timeout is a non-fatal failure, so the
// caller goes on and must check for an empty result itself.
QString ProgramDesk::WaitWindow(const QString& titlePattern, const QString& step, int timeoutMs)
{
    QString found;
    WaitUntil(
        [&] {
            const QStringList windows = desk.Windows(titlePattern);
            found = windows.isEmpty() ? QString() : windows.last();
            return !found.isEmpty();
        },
        timeoutMs);
    Shot(step);
    QStringList shown;
    if (found.isEmpty()) {
        // The pattern "." matches any title that is not empty, which lists the open windows for
        // the message.
        for (const QString& w : desk.Windows(QStringLiteral(".")))
            shown << desk.Title(w);
    }
    EXPECT_FALSE(found.isEmpty()) << "no window \"" << titlePattern.toStdString() << "\" at "
                                  << step.toStdString()
                                  << "; shown: " << shown.join(QStringLiteral(" | ")).toStdString();
    return found;
}

bool ProgramDesk::WaitGone(const QString& titlePattern, const QString& step)
{
    // Succeeds at once if no window matches, so first make sure the window had opened.
    const bool gone = WaitUntil([&] { return desk.Windows(titlePattern).isEmpty(); });
    Shot(step);
    EXPECT_TRUE(gone) << "window \"" << titlePattern.toStdString() << "\" still open at "
                      << step.toStdString();
    return gone;
}

QImage ProgramDesk::WindowPicture(const QString& window) const
{
    // Cut out of the whole screen, so whatever covers the window is in the picture too. A window
    // without geometry gives a null image.
    const QRect where = desk.Geometry(window);
    return where.isNull() ? QImage() : desk.Screen().copy(where);
}

bool ProgramDesk::WaitChanged(const QString& window, const QImage& before, const QString& step, QRect part)
{
    auto picture = [&] {
        const QImage now = WindowPicture(window);
        return part.isNull() ? now : now.copy(part);
    };
    // Both sides are cut to the same part, given relative to the window's top left, since images
    // of different sizes never compare equal.
    const QImage was = part.isNull() ? before : before.copy(part);
    const bool changed = WaitUntil([&] {
        const QImage now = picture();
        // A null picture means the window has no geometry, which must not pass as a change.
        return !now.isNull() && now != was;
    });
    Shot(step);
    EXPECT_TRUE(changed) << "window " << desk.Title(window).toStdString() << " shows no change at "
                         << step.toStdString();
    return changed;
}

QString ProgramDesk::OpenNewDesigner(const QString& key, const QString& caption, const QString& paperTitle)
{
    FocusList();
    EXPECT_TRUE(desk.Keys({QStringLiteral("alt+p"), key}));
    const QString menu =
        WaitWindow(u'^' + caption + QStringLiteral("　メニュー"), caption + QStringLiteral(" start menu"));
    if (menu.isEmpty())
        return QString();
    EXPECT_TRUE(desk.ClickScreen(desk.Geometry(menu).bottomRight() - QPoint(140, 25)));
    const QString paper = WaitWindow(u'^' + paperTitle, caption + QStringLiteral(" new paper"));
    if (paper.isEmpty())
        return QString();
    EXPECT_TRUE(desk.ClickScreen(desk.Geometry(paper).bottomRight() - QPoint(138, 22)));
    return WaitWindow(u'^' + caption + QStringLiteral(" - 新規"), caption + QStringLiteral(" new layout"));
}

QString ProgramDesk::FocusList()
{
    EXPECT_TRUE(desk.Activate(list)) << "the address list cannot be activated";
    return list;
}

void ProgramDesk::Shot(const QString& step)
{
    QString name = step;
    // A run of other characters becomes one dash, so "宛名印刷 new paper" is stored as "-new-paper"
    // and the name is usable as a file name.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    m_shots.append({name.left(60), desk.Screen()});
}

void ProgramDesk::Paste(const QString& text)
{
    // A failed ASSERT returns from Paste only; the calling test carries on.
    ASSERT_TRUE(desk.SetClipboard(text)) << "the clipboard does not take " << text.toStdString();
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+v")}));
}

void ProgramDesk::ExpectTypingArrives(const QString& window, QPoint field, const QString& step)
{
    // QPoint(0, 0) counts as null, so that exact point cannot be clicked through here.
    if (!field.isNull())
        ASSERT_TRUE(desk.Click(window, field));
    const QString typed = QStringLiteral("e2e417");
    ASSERT_TRUE(desk.Type(typed));
    // Selecting everything copies the field's earlier content too, hence the check with contains
    // instead of equality.
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
    QString copied;
    const bool arrived = WaitUntil([&] {
        // A failed xclip run reads as empty text, and the polling goes on until the timeout.
        copied = desk.Run(QStringLiteral("xclip"),
                          {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")})
                     .value_or(QString());
        return copied.contains(typed);
    });
    Shot(step + QStringLiteral(" typed"));
    EXPECT_TRUE(arrived) << step.toStdString() << ": the typing did not reach a field of "
                         << desk.Title(window).toStdString() << " (clipboard: \"" << copied.toStdString()
                         << "\")";
}
