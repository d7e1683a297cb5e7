// The backup and restore wizards driven page by page, and their list commands.
#include "maintenance/BkupDat.h"

#include "addressbook/AdrsListServices.h"
#include "maintenance/DataFolderFixture.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/BackupRun.h"
#include "maintenance/RestDat.h"
#include "maintenance/RestoreRun.h"
#include "support/MessageRecorder.h"
#include "support/SmallDisk.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Drives the backup and restore wizards on the fixture's data folder. Widgets are found by object
// name, so a renamed widget breaks a test at run time, not at build time. Buttons are pressed
// through child() or by calling the click handler directly. Questions are answered from a
// MessageRecorder queue that must be filled before the click that raises them.
class WizardTest : public DataFolderFixture
{
protected:
    // The lookup reports with EXPECT and not ASSERT because gtest's ASSERT macros need a function
    // returning void. A missing widget is therefore reported by name while the null pointer still
    // goes back to the caller.
    template <class T> static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Index 0 is the page where folders are entered, 1 the confirmation page and 2 the result
    // page. A refused step is recognised by the index staying where it was.
    static int page(QWidget* w) { return child<QStackedWidget>(w, "pgcMain")->currentIndex(); }
    // Flattens the result list to one string a row, label, mark and cause joined by a bar. A
    // copied book gives "アドレス帳： アドレス|○|" with nothing after the last bar, while a failed line ends
    // with its cause, which is why tests can match on the end of a row.
    static QStringList resultRows(QWidget* w)
    {
        QStringList rows;
        auto* list = child<QTreeWidget>(w, "lvResult");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
        }
        return rows;
    }
    // Keeps a picture of the window when TOVAREL_SHOT_DIR names a folder.
    static void shot(QWidget* w, const char* name)
    {
        const QString folder = qEnvironmentVariable("TOVAREL_SHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
    static QStringList keywords() { return QStringList(8, QStringLiteral("キーワード")); }
};

// Walks one wizard forward and back through its refusals before letting it run, so every step
// below depends on the page and the text the step before it left.
TEST_F(WizardTest, BackupRunsThroughItsThreePages)
{
    MessageRecorder messages;
    TBackupData wizard(nullptr, keywords());
    // The window has to be shown: isVisible() is false for children of a window that was never
    // shown, and the check that Close is hidden would then prove nothing.
    wizard.show();
    auto* edit = child<QLineEdit>(&wizard, "edtDest");
    // The proposed folder is the data folder plus eight digits, a space, six digits and a slash.
    // The path is escaped because it may hold characters that mean something in a regular
    // expression.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(DataFolder) + QStringLiteral("\\d{8} \\d{6}/$"))
                    .match(edit->text())
                    .hasMatch())
        << edit->text().toStdString();
    EXPECT_FALSE(child<QPushButton>(&wizard, "btnPrior")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&wizard, "btnBackup")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&wizard, "btnClose")->isVisible());
    shot(&wizard, "backup-1");

    // The data folder in use, reached through a link, is refused; a folder inside it is taken.
    ASSERT_TRUE(QFile::link(DataFolder, m_root + QStringLiteral("link")));
    // The path goes in through the link and without a closing slash, so comparing it with
    // DataFolder as plain text would not find the match.
    edit->setText(m_root + QStringLiteral("link"));
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    wizard.btnNextClick();
    EXPECT_EQ(messages.last().text, QStringLiteral("現在使用しているデータ保存フォルダーを指定しています  "));
    EXPECT_EQ(page(&wizard), 0);

    // No folder at all is told as such on the first page, not later as a disc without room.
    for (const QString& blank : {QString(), QStringLiteral("　 ")}) {
        // The two values are a null string and a full-width space followed by an ordinary one. The
        // second counts as no folder just like the first, so blanks of both widths have to be
        // dropped before the test for empty.
        edit->setText(blank);
        messages.answer(MsgSeam::IdOk);
        WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
        EXPECT_EQ(messages.last().text, QStringLiteral("保存先のフォルダーを指定してください  "));
        // The mask keeps the bits that code the icon, so the check does not depend on which
        // buttons the message has.
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconInformation));
        EXPECT_EQ(page(&wizard), 0);
        // The focus is back in the field that has to be filled, although the click had just moved
        // through the Next button.
        EXPECT_EQ(wizard.focusWidget(), edit);
    }

    // A folder that is not absolute has no known free space.
    edit->setText(QStringLiteral("save"));
    wizard.btnNextClick();
    EXPECT_EQ(page(&wizard), 1);
    // Unknown space does not hold up the first page: it is shown as dashes, and the start is then
    // refused as if the room were too small.
    EXPECT_EQ(child<QLabel>(&wizard, "pnlFreeSize")->text(), QStringLiteral("--- "));
    wizard.btnBackupClick();
    EXPECT_EQ(messages.last().text, QStringLiteral("空き容量が足りません  "));
    wizard.btnPriorClick();
    EXPECT_EQ(page(&wizard), 0);

    // The folder does not exist yet and is written without a closing slash. The confirmation page
    // shows it with one, and the wizard has to ask before making it.
    const QString dest = DataFolder + QStringLiteral("save/here");
    edit->setText(dest);
    // 5 << 30 is 5,368,709,120 bytes, which the page shows divided by 1024 as 5,242,880. The shift
    // is done in qint64 because the value does not fit a 32-bit int.
    SetDiskSpaceOverride([](const QString&) { return TDiskSpace{1024, qint64(5) << 30}; });
    wizard.btnNextClick();
    EXPECT_EQ(child<QLabel>(&wizard, "pnlConfirmationDest")->text(), dest + u'/');
    EXPECT_EQ(child<QLabel>(&wizard, "pnlFreeSize")->text(), QStringLiteral("5,242,880 "));
    EXPECT_EQ(child<QLabel>(&wizard, "pnlNeedSize")->text(), KilobyteText(wizard.NeedSize()));
    shot(&wizard, "backup-2");
    // The first try is answered with No, so the destination must still not exist after it. That
    // also leaves the folder to be made for the second try.
    messages.answer(MsgSeam::IdNo);
    wizard.btnBackupClick();
    // The second button, No, is the default, so pressing Enter without reading does not start a
    // backup.
    EXPECT_EQ(messages.last().flags,
              unsigned(MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2));
    EXPECT_FALSE(QFileInfo::exists(dest));
    // The first Yes starts the backup and the second agrees to make the missing folder. The folder
    // question comes last, which is why last() holds its text afterwards.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes);
    wizard.btnBackupClick();
    EXPECT_EQ(messages.last().text,
              QStringLiteral("保存先フォルダーが見つかりません  \r\n作成してもよろしいですか？  "));
    EXPECT_EQ(page(&wizard), 2);
    const QStringList rows = resultRows(&wizard);
    // The exact count covers the whole report for the fixture's data, so a kind of file added to
    // the backup or dropped from it has to change this number too.
    EXPECT_EQ(rows.size(), 19);
    EXPECT_EQ(rows.first(), QStringLiteral("アドレス帳： アドレス|○|"));
    EXPECT_TRUE(rows.contains(QStringLiteral("キーワードファイル|○|")));
    // On the result page Close takes the place of Cancel: there is nothing left to call off, and
    // closing ends the dialog as accepted.
    EXPECT_TRUE(child<QPushButton>(&wizard, "btnClose")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&wizard, "btnCancel")->isVisible());
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/Adrs/アドレス/Adrs.DB")));
    shot(&wizard, "backup-3");
    child<QPushButton>(&wizard, "btnClose")->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// A backup onto a real small disc that fills after the size check: the page says the backup failed, the lines
// that failed name the cause, and nothing of the backup is left to pass for a whole one.
TEST_F(WizardTest, ABackupOntoADiscThatFillsSaysItFailedAndLeavesNothing)
{
    // Without a small disc's folder the body does not run in this call: RunInner is started
    // instead and its end is the end of the test. The lines below can therefore count on Folder()
    // naming a disc.
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(8192);
    MessageRecorder messages;
    TBackupData wizard(nullptr, keywords());
    wizard.show();
    const QString dest = SmallDisk::Folder() + QStringLiteral("/backup/");
    child<QLineEdit>(&wizard, "edtDest")->setText(dest);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    ASSERT_EQ(page(&wizard), 1);
    // The need must be more than twice the 8192 bytes left below. With less data in the fixture
    // the copy might fit, and the test would no longer meet a full disc.
    ASSERT_GT(wizard.NeedSize(), 16384);
    // The disc is filled after the confirmation page was reached. Filled before the wizard
    // measured the room, the start would be refused for lack of space and no copy would be cut
    // short.
    ASSERT_TRUE(SmallDisk::Leave(SmallDisk::Folder(), 8192));
    // Two answers, as the destination is not there yet: one for the start and one for making the
    // folder.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes);
    WindowInput::Click(child<QPushButton>(&wizard, "btnBackup"));
    ASSERT_EQ(page(&wizard), 2);
    EXPECT_EQ(child<QLabel>(&wizard, "lblResult")->text(), QStringLiteral("バックアップに失敗しました"));
    EXPECT_TRUE(child<QLabel>(&wizard, "lblRemoved")->isVisible());
    const QStringList rows = resultRows(&wizard);
    EXPECT_TRUE(
        rows.contains(QStringLiteral("アドレス帳： アドレス|×|コピー失敗：ディスクの空き容量が足りません")))
        << rows.join(u'\n').toStdString();
    // Nothing of the run was kept: no line says ○, the groups copied before the disc filled say they went.
    EXPECT_TRUE(
        rows.join(u'\n').contains(QStringLiteral("|－|保存せず：ほかのファイルが保存できなかったため")))
        << rows.join(u'\n').toStdString();
    // A row may either say that its file was not kept or name the full disc as its cause. A ○ here
    // would promise a file that is no longer in the destination.
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(QStringLiteral("|－|")) ||
                    row.endsWith(QStringLiteral("ディスクの空き容量が足りません")))
            << row.toStdString();
    // The destination folder was made by this run, so it has to go along with the copied files. On
    // a failure the message lists what was left in it.
    EXPECT_FALSE(QFileInfo::exists(dest)) << tree(dest).keys().join(u' ').toStdString();
    shot(&wizard, "backup-failed");
}

// The same folder backed up to every week, on a real small disc: the week the disc fills part way, the page
// says the backup failed and that last week's backup is still there, and it is, byte for byte; once there is
// room again the backup replaces it whole.
TEST_F(WizardTest, TheWeeklyBackupOnAFullDiscKeepsLastWeeksByteForByte)
{
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(8192);
    MessageRecorder messages;
    const QString dest = SmallDisk::Folder() + QStringLiteral("/USB/バックアップ/");
    // The picture does two jobs: it is a file the backup must not touch, and writing it makes the
    // destination folder, so the wizard has no folder to ask about.
    WriteFileBytes(SmallDisk::Folder() + QStringLiteral("/USB/バックアップ/写真.jpg"), "the user's own");
    struct Page
    {
        QString heading;
        QString note; // empty when hidden
        QStringList rows;
    };
    // fill: the disc is left with half the room the backup needs once its size was measured.
    const auto backUp = [&](bool fill) {
        // Each week gets a wizard of its own, as a person would open it, so nothing measured or
        // shown in the week before carries over.
        TBackupData wizard(nullptr, keywords());
        wizard.show();
        child<QLineEdit>(&wizard, "edtDest")->setText(dest);
        WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
        EXPECT_EQ(page(&wizard), 1);
        if (fill)
            EXPECT_TRUE(SmallDisk::Leave(SmallDisk::Folder(), wizard.NeedSize() / 2));
        // One Yes is enough because the destination already exists, so the question about making
        // it does not come.
        messages.answer(MsgSeam::IdYes);
        WindowInput::Click(child<QPushButton>(&wizard, "btnBackup"));
        EXPECT_EQ(page(&wizard), 2);
        auto* note = child<QLabel>(&wizard, "lblRemoved");
        shot(&wizard, fill ? "weekly-full" : "weekly");
        return Page{child<QLabel>(&wizard, "lblResult")->text(), note->isVisible() ? note->text() : QString(),
                    resultRows(&wizard)};
    };
    Page week = backUp(false);
    EXPECT_EQ(week.heading, QStringLiteral("バックアップが完了しました"));
    // The snapshot is taken of the whole destination, the user's picture included, so the
    // comparison after the failed week covers both the backup and the picture.
    const QMap<QString, QByteArray> lastWeek = tree(dest);
    ASSERT_TRUE(lastWeek.contains(QStringLiteral("Adrs/アドレス/Adrs.DB")));

    // A week later: a book gone, new layouts; the disc fills half way through.
    ASSERT_TRUE(QDir(AdrsFolder + QStringLiteral("仕事")).removeRecursively());
    // The book list in memory still names the deleted book. It is read again so that BackupBooks()
    // gives the next wizard the books that are really there.
    LoadAddressBookList(false);
    // 64 << 10 is 65,536 bytes of new layout. It makes this week's data differ from last week's,
    // so a file replaced too early would show in the comparison.
    WriteFileBytes(LayoutFolder + QStringLiteral("新しい.gpl"), QByteArray(64 << 10, 'n'));
    week = backUp(true);
    EXPECT_EQ(week.heading, QStringLiteral("バックアップに失敗しました"));
    // The note has to say both things: this run was not saved, and the earlier backup is still
    // there. In the failed run on an empty disc there was no earlier backup to speak of.
    EXPECT_EQ(
        week.note,
        QStringLiteral("今回のバックアップは保存されず、保存先にあった以前のバックアップはそのままです"));
    EXPECT_TRUE(week.rows.join(u'\n').contains(QStringLiteral("ディスクの空き容量が足りません")))
        << week.rows.join(u'\n').toStdString();
    EXPECT_EQ(tree(dest), lastWeek);

    // Removing the ballast gives the disc its room back, so the third run differs from the failed
    // one in the free space alone.
    ASSERT_TRUE(QFile::remove(SmallDisk::Folder() + QStringLiteral("/ballast.bin")));
    week = backUp(false);
    EXPECT_EQ(week.heading, QStringLiteral("バックアップが完了しました"));
    // A finished run replaces the backup as a whole: the new layout is in, the deleted book's
    // table from last week is out, and the picture that was never the backup's stays.
    const QMap<QString, QByteArray> now = tree(dest);
    EXPECT_TRUE(now.contains(QStringLiteral("Layout/新しい.gpl")));
    EXPECT_FALSE(now.contains(QStringLiteral("Adrs/仕事/Adrs.DB")));
    EXPECT_EQ(now.value(QStringLiteral("写真.jpg")), "the user's own");
}

// A destination that cannot be made says why: here a read-only disc.
// A read-only disc as the destination has one wording, whether the folder was to be made (the message) or
// is there already (every line of the result).
TEST_F(WizardTest, AReadOnlyDestinationIsToldInOneWording)
{
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(1024);
    const QString notAllowed = QStringLiteral("書き込みが許可されていません");
    const QString there = SmallDisk::Folder() + QStringLiteral("/there");
    // The folder has to be made before the remount, since nothing can be created on the disc
    // afterwards.
    ASSERT_TRUE(QDir().mkpath(there));
    // MS_REMOUNT changes the flags of the disc already mounted at this path, so no source and no
    // file system type are passed. The process needs the right to mount for this.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(SmallDisk::Folder()).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0)
        << std::strerror(errno);
    const struct
    {
        const char* what;
        QString dest;
    } cases[] = {
        {"a folder to be made", SmallDisk::Folder() + QStringLiteral("/backup")},
        {"a folder already there", there},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder messages;
        TBackupData wizard(nullptr, keywords());
        wizard.show();
        child<QLineEdit>(&wizard, "edtDest")->setText(c.dest);
        WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
        ASSERT_EQ(page(&wizard), 1);
        // Asked before the click, because it decides which answers are queued. A missing folder
        // takes three: Yes to start, Yes to make it, and OK to the message that it could not be
        // made. An existing one takes just the first.
        const bool made = !QFileInfo(c.dest).isDir();
        messages.answer(MsgSeam::IdYes);
        if (made)
            messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        WindowInput::Click(child<QPushButton>(&wizard, "btnBackup"));
        if (made) {
            EXPECT_EQ(messages.last().text, QStringLiteral("保存先フォルダーが作成できませんでした  \r\n") +
                                                notAllowed + QStringLiteral("  "));
            // The failure came before the copying, so there is no result to show and the wizard
            // stays on the confirmation page, where another folder can still be chosen by going
            // back.
            EXPECT_EQ(page(&wizard), 1);
            continue;
        }
        ASSERT_EQ(page(&wizard), 2);
        const QStringList rows = resultRows(&wizard);
        ASSERT_FALSE(rows.isEmpty());
        // With the folder there the run does start, and each file group fails by itself. The cause
        // follows a full-width colon and has the same words as the message in the other case.
        for (const QString& row : rows)
            EXPECT_TRUE(row.endsWith(u'：' + notAllowed)) << row.toStdString();
    }
}

// A backup onto a disc with bytes to spare but few or no free files (inodes) left: wherever the run runs out
// of them (a folder, a table's file, its journal, a print file), each line that failed blames the disc,
// never a table, and nothing of the run is left.
TEST_F(WizardTest, ABackupOntoADiscWithoutFreeFilesBlamesTheDisc)
{
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(64);
    // A second tmpfs is mounted inside the small disc because the number of inodes is limited by a
    // mount option. With 16 MB and 64 inodes, files run out long before bytes do.
    const QString disc = SmallDisk::Folder() + QStringLiteral("/inodes");
    ASSERT_TRUE(QDir().mkpath(disc));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disc).constData(), "tmpfs", 0, "size=16m,nr_inodes=64"), 0)
        << std::strerror(errno);
    const QString dest = disc + QStringLiteral("/backup/");
    // Made before the fillers take the inodes, so the folder itself does not fail and the wizard
    // further down does not ask about making it.
    ASSERT_TRUE(QDir().mkpath(dest));
    // Empty files take the free inodes but those each run is given.
    QStringList fillers;
    // Brings the count of free inodes to the wanted number from either side and measures again
    // after every step. With 5 free and 3 wanted it creates two files; with 3 free and 4 wanted it
    // removes one. It returns false when a file cannot be made or there is none left to remove.
    const auto leaveFree = [&](qint64 free) {
        struct statvfs fs
        {
        };
        while (::statvfs(QFile::encodeName(disc).constData(), &fs) == 0 && qint64(fs.f_favail) != free) {
            if (qint64(fs.f_favail) < free) {
                if (fillers.isEmpty() || !QFile::remove(fillers.takeLast()))
                    return false;
                continue;
            }
            // Fillers are numbered by the length of the list and removed from its end. After f4 is
            // removed the length is 4, so the next one is f4 again and O_EXCL meets no old file.
            const QString path = disc + QStringLiteral("/f%1").arg(fillers.size());
            // An empty file takes an inode but no room for data, so the disc keeps its free bytes
            // and the failure can have no other cause than the inodes.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                return false;
            ::close(fd);
            fillers.append(path);
        }
        return qint64(fs.f_favail) == free;
    };
    const QString full = QStringLiteral("ディスクにこれ以上ファイルを作成できません");
    int tableLines = 0;
    // Each count lets the run get a little further before it fails, so the shortage hits folders,
    // tables, journals and plain files in turn. Even 12 free inodes are too few for a whole
    // backup, which is why no run here may be placed.
    for (int free = 0; free <= 12; ++free) {
        SCOPED_TRACE(free);
        ASSERT_TRUE(leaveFree(free));
        const TBackupOutcome outcome = RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), dest,
                                                 BackupBooks(), HistoryLabels(keywords()));
        EXPECT_FALSE(outcome.placed);
        bool failed = false;
        for (const TCopyLine& line : outcome.report.all()) {
            // Lines that were copied, or copied and then dropped because another file failed, have
            // no cause of their own. The remaining ones must all name the disc.
            if (line.code == crOk || line.code == crNotKept)
                continue;
            failed = true;
            EXPECT_EQ(line.cause, full)
                << line.label.toStdString() << "|" << CopyResultText(line).toStdString();
            if (outcome.report.tables.contains(line))
                ++tableLines;
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(BackupFolderFiles(dest), QStringList());
    }
    // Guards the loop against proving nothing: at least one table has to have failed, otherwise
    // the rule that a table is not blamed was never put to the test.
    EXPECT_GT(tableLines, 0);

    // As the person meets it: the page shows the bytes free, the result blames the files.
    ASSERT_TRUE(leaveFree(0));
    MessageRecorder messages;
    TBackupData wizard(nullptr, keywords());
    wizard.show();
    child<QLineEdit>(&wizard, "edtDest")->setText(dest);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    ASSERT_EQ(page(&wizard), 1);
    // The free bytes are known and shown, so the confirmation page gives no hint of the shortage.
    // It comes to light when files are created.
    EXPECT_NE(child<QLabel>(&wizard, "pnlFreeSize")->text(), QStringLiteral("--- "));
    messages.answer(MsgSeam::IdYes);
    WindowInput::Click(child<QPushButton>(&wizard, "btnBackup"));
    ASSERT_EQ(page(&wizard), 2);
    const QStringList rows = resultRows(&wizard);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& row) { return row.endsWith(full); }))
        << rows.join(u'\n').toStdString();
    // The words for missing room must not appear, because a person who reads them would look for
    // large files to delete, and the disc has bytes to spare.
    for (const QString& row : rows)
        EXPECT_FALSE(row.contains(QStringLiteral("空き容量"))) << row.toStdString();
}

// Goes through the refusals of the first page, a restore stopped by an open window, and a restore
// into another folder that then becomes the data folder. One wizard serves for all of it, so a
// refusal must leave it usable.
TEST_F(WizardTest, RestoreChecksItsFoldersAndSwitchesTheDataFolder)
{
    MessageRecorder messages;
    // A terabyte of free space is reported for any folder, so a lack of room on the machine
    // running the tests cannot get in the way of the checks below.
    SetDiskSpaceOverride([](const QString&) { return TDiskSpace{4096, qint64(1) << 40}; });
    const QString backup = m_root + QStringLiteral("backup/");
    CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup),
             BackupBooks(), HistoryLabels(keywords()), TCopyDirection::Backup);
    // The callback stands for the program closing its child windows before a restore. Returning
    // false means that one stayed open, and the counter shows whether the wizard asked at all.
    int closeCalls = 0;
    bool childrenClose = false;
    TRestoreData wizard(nullptr, keywords(), [&] {
        ++closeCalls;
        return childrenClose;
    });
    wizard.show();
    auto* src = child<QLineEdit>(&wizard, "edtSrc");
    auto* dest = child<QLineEdit>(&wizard, "edtDest");
    // The source starts out as the folder in use, which is itself refused below, so the user has
    // to choose one. The destination field is locked until a folder other than the current one is
    // selected.
    EXPECT_EQ(src->text(), DataFolder);
    EXPECT_FALSE(dest->isEnabled());
    shot(&wizard, "restore-1");

    struct Refusal
    {
        QString source;
        bool selectDest;
        QString dest;
        const char* message;
    };
    // Each row gets past the checks that would hide its own. The last one, for example, names an
    // existing source and a different destination, so what remains to object to is that the source
    // holds no backup.
    const QList<Refusal> refusals = {
        {m_root + QStringLiteral("nowhere"), false, {}, "復元元フォルダーが見つかりません  "},
        {DataFolder, false, {}, "復元元に現在使用しているデータ保存フォルダーを指定しています  "},
        {backup, true, backup, "復元元と復元先で同じフォルダーを指定しています  "},
        {m_root, true, m_root + QStringLiteral("x"), "復元元フォルダーには復元するデータがありません  "},
    };
    for (const Refusal& r : refusals) {
        src->setText(r.source);
        child<QRadioButton>(&wizard, r.selectDest ? "rbSelectDataPath" : "rbNowDataPath")->setChecked(true);
        dest->setText(r.dest);
        messages.answer(MsgSeam::IdOk);
        wizard.btnNextClick();
        EXPECT_EQ(messages.last().text, QString::fromUtf8(r.message));
        EXPECT_EQ(page(&wizard), 0) << r.message;
    }

    // The choice of another destination is still set from the last refusal, so the new text in the
    // field is what the wizard uses.
    const QString other = m_root + QStringLiteral("other");
    src->setText(backup);
    dest->setText(other);
    wizard.btnNextClick();
    ASSERT_EQ(page(&wizard), 1);
    EXPECT_EQ(wizard.Books(), QStringList({QStringLiteral("アドレス"), QStringLiteral("仕事")}));
    shot(&wizard, "restore-2");

    // A child window that stays open stops the restore before anything is touched.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes);
    wizard.btnRestoreClick();
    EXPECT_EQ(closeCalls, 1);
    EXPECT_EQ(page(&wizard), 1);
    // Looks for the copied data and not for the destination folder itself, as the user had agreed
    // to the making of that folder.
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/Adrs")));

    childrenClose = true;
    messages.answer(MsgSeam::IdYes);
    wizard.btnRestoreClick();
    ASSERT_EQ(page(&wizard), 2);
    EXPECT_EQ(resultRows(&wizard).first(), QStringLiteral("アドレス帳： アドレス|○|"));
    auto* change = child<QCheckBox>(&wizard, "chkChangeDataPath");
    // After a full restore into another folder the switch is already ticked, and it takes effect
    // on Close. It has to reach the folders in memory and the settings file, or the next start
    // would open the old data.
    EXPECT_TRUE(change->isChecked());
    shot(&wizard, "restore-3");
    child<QPushButton>(&wizard, "btnClose")->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(DataFolder, other + u'/');
    EXPECT_EQ(AdrsFolder, other + QStringLiteral("/Adrs/"));
    // The path is stored in an encoded form, so it is read back through DecodeDataPath before it
    // is compared.
    const TMemIniFile settings(DataRootFolder + MainSettingsFileName);
    EXPECT_EQ(
        DecodeDataPath(settings.ReadString(QStringLiteral("BASE"), QStringLiteral("DataPath"), QString())),
        other + u'/');
}

TEST_F(WizardTest, RestoreIntoTheFolderInUseKeepsTheDataFolder)
{
    MessageRecorder messages;
    SetDiskSpaceOverride([](const QString&) { return TDiskSpace{4096, qint64(1) << 40}; });
    const QString backup = m_root + QStringLiteral("backup/");
    CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup),
             BackupBooks(), HistoryLabels(keywords()), TCopyDirection::Backup);
    const QString data = DataFolder;
    // Runs a restore up to its result. An empty folder name keeps the choice of the folder in use;
    // any other is entered as the destination and needs a second Yes when it does not exist yet.
    // Returns the page reached, 2 when the restore ran.
    const auto restore = [&](TRestoreData& wizard, const QString& into) {
        wizard.show();
        child<QLineEdit>(&wizard, "edtSrc")->setText(backup);
        if (!into.isEmpty()) {
            child<QRadioButton>(&wizard, "rbSelectDataPath")->setChecked(true);
            child<QLineEdit>(&wizard, "edtDest")->setText(into);
        }
        wizard.btnNextClick();
        messages.answer(MsgSeam::IdYes);
        if (!into.isEmpty() && !QFileInfo(into).isDir())
            messages.answer(MsgSeam::IdYes);
        wizard.btnRestoreClick();
        return page(&wizard);
    };
    TRestoreData wizard(nullptr, keywords(), [] { return true; });
    ASSERT_EQ(restore(wizard, QString()), 2);
    EXPECT_EQ(child<QLabel>(&wizard, "lblResult")->text(), QStringLiteral("復元が完了しました"));
    EXPECT_FALSE(child<QLabel>(&wizard, "lblKept")->isVisible());
    // Source and destination handling is the same, but there is no other folder to switch to, so
    // the box is neither ticked nor available. Close must then leave the settings file unwritten.
    auto* change = child<QCheckBox>(&wizard, "chkChangeDataPath");
    EXPECT_FALSE(change->isChecked());
    EXPECT_FALSE(change->isEnabled());
    wizard.btnCloseClick();
    EXPECT_EQ(DataFolder, data);
    EXPECT_FALSE(QFileInfo::exists(DataRootFolder + MainSettingsFileName));

    // A group that cannot be placed: the heading says the restore failed, and what a × line kept; the folder
    // it went to is not offered as the data folder.
    SetCopyFaultHook([](TCopyStep step, const QString& target) {
        // Makes a single file fail as it is put in its place while the rest go through, so the
        // result mixes ○ and × lines.
        return step == TCopyStep::Replace && target.endsWith(QLatin1String("Other/Sender.DB"));
    });
    TRestoreData again(nullptr, keywords(), [] { return true; });
    ASSERT_EQ(restore(again, m_root + QStringLiteral("elsewhere")), 2);
    // The box is left unticked because the folder holds an incomplete restore, but it stays
    // enabled, so the user can still decide to switch.
    EXPECT_FALSE(child<QCheckBox>(&again, "chkChangeDataPath")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&again, "chkChangeDataPath")->isEnabled());
    EXPECT_EQ(child<QLabel>(&again, "lblResult")->text(), QStringLiteral("復元に失敗しました"));
    EXPECT_EQ(child<QLabel>(&again, "lblKept")->text(),
              QStringLiteral("×のファイルは復元されず、復元先のものがそのまま残っています"));
    EXPECT_TRUE(child<QLabel>(&again, "lblKept")->isVisible());
    EXPECT_TRUE(resultRows(&again).filter(QStringLiteral("差出人ファイル|×|コピー失敗")).size() == 1)
        << resultRows(&again).join(u'\n').toStdString();
    shot(&again, "restore-failed");
}

// One thing is planted at a time, Next is pressed, and the thing is taken away again. A case that
// is not undone would turn up in the messages of the ones after it, as these are compared as a
// whole.
TEST_F(WizardTest, RestoreRefusesAHostileBackupNamingWhatItFound)
{
    MessageRecorder messages;
    SetDiskSpaceOverride([](const QString&) { return TDiskSpace{4096, qint64(1) << 40}; });
    const QString backup = m_root + QStringLiteral("backup/");
    CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup),
             BackupBooks(), HistoryLabels(keywords()), TCopyDirection::Backup);
    TRestoreData wizard(nullptr, keywords(), [] { return true; });
    child<QLineEdit>(&wizard, "edtSrc")->setText(backup);

    ASSERT_TRUE(QFile::remove(backup + QStringLiteral("History/Post.mtd")));
    // The link stands in for a file that belongs to a backup. Followed, it would bring a file from
    // outside the backup folder into the user's data.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), backup + QStringLiteral("History/Post.mtd")));
    messages.answer(MsgSeam::IdOk);
    wizard.btnNextClick();
    EXPECT_EQ(page(&wizard), 0);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("復元元フォルダーにシンボリックリンクがあるため復元できません  \r\n\r\n"
                             "History/Post.mtd  "));
    QFile::remove(backup + QStringLiteral("History/Post.mtd"));

    QDir().mkpath(backup + QStringLiteral("Adrs/ "));
    // The folder gets a table so that it counts as a book. Its name is a single space, which the
    // message has to put in brackets and explain to be readable.
    WriteFileBytes(backup + QStringLiteral("Adrs/ /Adrs.DB"), "x");
    messages.answer(MsgSeam::IdOk);
    wizard.btnNextClick();
    EXPECT_EQ(page(&wizard), 0);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("復元元フォルダーに復元できないアドレス帳があります  \r\n\r\n"
                             "「 」：空白だけの名前です  "));
    QDir(backup + QStringLiteral("Adrs/ ")).removeRecursively();

    // A FIFO where SQLite would find the book's journal is named, and never opened.
    wizard.show();
    const QString journal = backup + QStringLiteral("Adrs/アドレス/Adrs.DB-journal");
    // Opening a named pipe for reading waits until someone writes to it, so a wizard that opened
    // this one would hang instead of failing the check.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0644), 0);
    messages.answer(MsgSeam::IdOk);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    EXPECT_EQ(page(&wizard), 0);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("復元元フォルダーに通常のファイルでないものがあるため復元できません  \r\n\r\n"
                             "Adrs/アドレス/Adrs.DB-journal：名前付きパイプです  "));
    // A file larger than any backup holds is a regular file: it is named under a heading of its own.
    const QString large = backup + QStringLiteral("Layout/大きい.gpl");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. Resizing sets the
        // length without writing that much data.
        ASSERT_TRUE(file.resize(BackupFileMaxBytes + 1));
    }
    const QString tooLarge =
        QStringLiteral("復元元フォルダーに大きすぎるファイルがあるため復元できません  \r\n\r\n"
                       "Layout/大きい.gpl：大きすぎるファイルです  ");
    messages.answer(MsgSeam::IdOk);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    // With both things present the message has a section for each kind, divided by an empty line.
    // Once the pipe is gone the second section has to stand alone with the same words.
    EXPECT_EQ(messages.last().text,
              QStringLiteral("復元元フォルダーに通常のファイルでないものがあるため復元できません  \r\n\r\n"
                             "Adrs/アドレス/Adrs.DB-journal：名前付きパイプです  \r\n\r\n") +
                  tooLarge);
    QFile::remove(journal);
    messages.answer(MsgSeam::IdOk);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    EXPECT_EQ(page(&wizard), 0);
    EXPECT_EQ(messages.last().text, tooLarge);
    QFile::remove(large);

    // A backup cut short: its list names a book whose table it lacks.
    const QString table = backup + QStringLiteral("Adrs/仕事/Adrs.DB");
    // The table is moved away and not deleted, so that it can be put back unchanged and the next
    // case meets a complete backup again.
    ASSERT_TRUE(QFile::rename(table, m_root + QStringLiteral("saved.DB")));
    messages.answer(MsgSeam::IdOk);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    EXPECT_EQ(page(&wizard), 0);
    EXPECT_EQ(
        messages.last().text,
        QStringLiteral("復元元フォルダーにアドレス帳のテーブルがないため復元できません  \r\n\r\n「仕事」  "));
    ASSERT_TRUE(QFile::rename(m_root + QStringLiteral("saved.DB"), table));

    // A backup without its book list, which a backup writes last, was cut short.
    const QString list = backup + QStringLiteral("Adrs/") + AdrsMngFileName;
    ASSERT_TRUE(QFile::rename(list, m_root + QStringLiteral("saved.ini")));
    messages.answer(MsgSeam::IdOk);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    EXPECT_EQ(page(&wizard), 0);
    EXPECT_EQ(
        messages.last().text,
        QStringLiteral("復元元フォルダーのバックアップは最後まで終わっていないため復元できません  \r\n\r\n"
                       "アドレス帳管理ファイル（Adrs/AdrsMng.ini）がありません  "));
    ASSERT_TRUE(QFile::rename(m_root + QStringLiteral("saved.ini"), list));
    // With everything undone the same wizard goes on without a message. This shows that the
    // refusals came from what was planted and left nothing behind in the wizard or the backup.
    wizard.btnNextClick();
    EXPECT_EQ(page(&wizard), 1);
}

// Last week's backup, cut as this week's was swapped in (the earlier book list already moved aside): the
// wizard puts it back before reading and restores it, naming its date.
TEST_F(WizardTest, RestoreOfABackupCutInItsSwapPutsItRightFirst)
{
    MessageRecorder messages;
    SetDiskSpaceOverride([](const QString&) { return TDiskSpace{4096, qint64(1) << 40}; });
    const QString backup = m_root + QStringLiteral("USB スティック/週ごと の バックアップ/");
    const QStringList labels = HistoryLabels(keywords());
    ASSERT_TRUE(RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), backup, BackupBooks(), labels)
                    .placed);
    const QMap<QString, QByteArray> lastWeek = tree(backup);
    // Read while the backup is still whole, since the files moved aside below take its book list
    // with them.
    const QDateTime made = BackupTime(backup);
    ASSERT_TRUE(made.isValid());
    const QString aside = backup + BackupOldFolderName + u'/';
    // The book list is the first of the backup's files and so among the three moved. Files remain
    // in place beside them, so the earlier backup is not all out and the recovery has to go back,
    // not forward.
    for (const QString& rel : BackupFolderFiles(backup).mid(0, 3)) {
        QDir().mkpath(QFileInfo(aside + rel).path());
        ASSERT_TRUE(QFile::rename(backup + rel, aside + rel));
    }
    // A staged table with content that is no table: had the recovery completed the new backup
    // instead, the comparison with last week would show it.
    WriteFileBytes(backup + BackupNewFolderName + QStringLiteral("/Adrs/アドレス/Adrs.DB"), "half");
    ASSERT_FALSE(BackupHasBookList(backup));

    TRestoreData wizard(nullptr, keywords(), [] { return true; });
    wizard.show();
    child<QLineEdit>(&wizard, "edtSrc")->setText(backup);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    ASSERT_EQ(page(&wizard), 1) << messages.last().text.toStdString();
    EXPECT_EQ(tree(backup), lastWeek);
    // The page names the time of the earlier backup and says that the cut one was undone, so the
    // user knows that what is restored is not the latest attempt.
    EXPECT_EQ(child<QLabel>(&wizard, "lblBackupFound")->text(),
              made.toString(QStringLiteral("yyyy/MM/dd hh:mm")) +
                  QStringLiteral(" のバックアップを復元します\n"
                                 "（中断されたバックアップを取り消し、その前のバックアップに戻しました）"));
    shot(&wizard, "restore-cut-swap");
    messages.answer(MsgSeam::IdYes);
    WindowInput::Click(child<QPushButton>(&wizard, "btnRestore"));
    EXPECT_EQ(page(&wizard), 2);
    EXPECT_EQ(child<QLabel>(&wizard, "lblResult")->text(), QStringLiteral("復元が完了しました"));
    // A finished restore must leave no mark in the data folder, or the next start would take it
    // for one that was cut short.
    EXPECT_FALSE(ReadRestoreMark(DataFolder).has_value());
}

// A weekly backup cut as it was swapped in, put right by the next start: the start says that the backup of
// that day was not saved and which one is kept, and the restore wizard opened later still says so.
TEST_F(WizardTest, TheStartTellsOfABackupItPutRightAndTheWizardStillDoes)
{
    MessageRecorder messages;
    const QString backup = m_root + QStringLiteral("USB/週ごと/");
    const QStringList labels = HistoryLabels(keywords());
    const auto run = [&] {
        return RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), backup, BackupBooks(), labels);
    };
    ASSERT_TRUE(run().placed);
    const QDateTime made = BackupTime(backup);
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm");
    // This week's is cut at its third move, as a kill there leaves it.
    int moves = 0;
    SetCopyFaultHook([&](TCopyStep step, const QString&) {
        // Throwing leaves the folder as it is at that move. Returning true would be handled as a
        // failed move, and the run would put the earlier backup back by itself, leaving nothing
        // for the start to do.
        if (step == TCopyStep::Swap && ++moves == 3)
            throw std::runtime_error("cut");
        return false;
    });
    // Taken before the run, so the minute may turn before the run notes its own time. A run begun
    // at 10:14:59 may be reported as 10:15, which is why the text with 60 seconds added is
    // accepted as well.
    const QDateTime cutAt = QDateTime::currentDateTime();
    EXPECT_THROW(run(), std::runtime_error);
    SetCopyFaultHook({});
    ASSERT_FALSE(BackupHasBookList(backup));

    messages.answer(MsgSeam::IdOk);
    // Finds the cut backup without being given its folder, puts the earlier one back and reports
    // it in one message.
    SettleCutWorkAtStart(nullptr);
    ASSERT_EQ(messages.count(), 1);
    const QString text = messages.last().text;
    EXPECT_TRUE(
        text.contains(QStringLiteral("前回のバックアップ（%1）は途中で中断されたため、保存されていません")
                          .arg(cutAt.toString(format))) ||
        text.contains(QStringLiteral("（%1）").arg(cutAt.addSecs(60).toString(format))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("保存先にあった %1 のバックアップはそのまま残っています").arg(made.toString(format))))
        << text.toStdString();
    // The backup still carries its old time after being moved back, so the date in the message and
    // the one in the wizard agree.
    EXPECT_EQ(BackupTime(backup), made);

    // By now the folder is whole again and shows no trace of the cut in its files. The wizard can
    // still tell of it because a note was kept, which lasts until a backup is placed there.
    TRestoreData wizard(nullptr, keywords(), [] { return true; });
    wizard.show();
    child<QLineEdit>(&wizard, "edtSrc")->setText(backup);
    WindowInput::Click(child<QPushButton>(&wizard, "btnNext"));
    ASSERT_EQ(page(&wizard), 1) << messages.last().text.toStdString();
    EXPECT_TRUE(child<QLabel>(&wizard, "lblBackupFound")
                    ->text()
                    .endsWith(QStringLiteral(
                        "（中断されたバックアップを取り消し、その前のバックアップに戻しました）")));
    // A backup placed there since ends the note.
    ASSERT_TRUE(run().placed);
    EXPECT_EQ(ReadBackupCutNote(backup).recovery, TBackupRecovery::None);
}

// The start after a restore cut short copies the whole backup again before any window shows: a notice is on
// screen while it does, and the message after it says the restore was finished.
TEST_F(WizardTest, TheStartFinishingACutRestoreShowsANoticeWhileItCopies)
{
    MessageRecorder messages;
    const QString backup = m_root + QStringLiteral("外付け ドライブ/週次 バックアップ/");
    const QStringList labels = HistoryLabels(keywords());
    ASSERT_TRUE(RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), backup, BackupBooks(), labels)
                    .placed);
    // The mark a restore leaves when it is killed right after its start.
    const QJsonObject mark{{QStringLiteral("source"), backup},
                           {QStringLiteral("category"), CategoryFolder},
                           {QStringLiteral("books"),
                            QJsonArray{QJsonArray{QStringLiteral("アドレス"), QStringLiteral("アドレス"),
                                                  QStringLiteral("アドレス")}}},
                           {QStringLiteral("histories"), QJsonArray::fromStringList(labels)}};
    // Written by hand in place of a killed restore. It names the source, the books and the
    // histories, which is what the start needs to do the copying again without asking.
    WriteFileBytes(DataFolder + RestoreMarkName, QJsonDocument(mark).toJson());
    int copies = 0;
    int copiesUnderNotice = 0;
    // The hook serves as a probe here: it is called during the copying, counts the call, looks at
    // what is on screen and returns false so that no copy fails.
    SetCopyFaultHook([&](TCopyStep, const QString&) {
        ++copies;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("lblNotice") && w->isVisible() &&
                static_cast<QLabel*>(w)->text().contains(QStringLiteral("復元の続き")) &&
                QGuiApplication::overrideCursor() &&
                QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
                ++copiesUnderNotice;
        return false;
    });
    messages.answer(MsgSeam::IdOk);
    SettleCutWorkAtStart(nullptr);
    SetCopyFaultHook({});
    // Without this the next check would also hold for a start that copied nothing, since 0 equals
    // 0.
    EXPECT_GT(copies, 0);
    EXPECT_EQ(copiesUnderNotice, copies);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("続きを行いました")))
        << messages.last().text.toStdString();
    EXPECT_FALSE(ReadRestoreMark(DataFolder).has_value());
    // topLevelWidgets() lists hidden windows too, so the notice has to be destroyed by now and not
    // just out of sight.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QLatin1String("lblNotice"));
}

// The commands live in a table shared by the whole program, so they are cleared again at the end
// by registering empty handlers. Left in place, they would be seen by tests that run later in the
// same process.
TEST(MaintenanceCommands, BackupAndRestoreAreRegistered)
{
    RegisterMaintenanceCommands();
    EXPECT_TRUE(HasListCommand(TListCommand::Backup));
    EXPECT_TRUE(HasListCommand(TListCommand::Restore));
    for (TListCommand c : {TListCommand::Backup, TListCommand::Restore, TListCommand::Info,
                           TListCommand::StartupNotices, TListCommand::Version})
        RegisterListCommand(c, {});
}

} // namespace
