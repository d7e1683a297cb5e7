// The backup and restore commands of the address list in the running program: enabled, opening their wizards,
// the list reconnected to the restored book, and all of it with the data folder and the backup behind links.
#include "maintenance/BkupDat.h"

#include "core/AdrsFolderList.h"
#include "maintenance/BackupCopy.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/RestDat.h"
#include "maintenance/TableTools.h"
#include "support/MessageRecorder.h"
#include "support/SessionFixture.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class BackupSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        RegisterMaintenanceCommands();
        SetDiskSpaceOverride([](const QString&) { return TDiskSpace{4096, qint64(1) << 40}; });
    }
    void TearDown() override
    {
        SetDiskSpaceOverride({});
        for (TListCommand c : {TListCommand::Backup, TListCommand::Restore, TListCommand::Optimize,
                               TListCommand::Info, TListCommand::StartupNotices, TListCommand::Version})
            RegisterListCommand(c, {});
        SessionFixture::TearDown();
    }
    static void click(QWidget* w, const char* name)
    {
        w->findChild<QPushButton*>(QLatin1String(name))->click();
    }
    static void setText(QWidget* w, const char* name, const QString& text)
    {
        w->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
    }
    static void emptyTable(const QString& path)
    {
        Table t;
        t.setTableName(path);
        t.open();
        while (!t.isEmpty()) {
            t.first();
            t.deleteRecord();
        }
    }
};

TEST_F(BackupSessionTest, BackUpEmptyTheBookAndRestoreIt)
{
    const QString data = writeWorkBook(12);
    const QString backup = m_root + "backup/";
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        ASSERT_EQ(list.GetRecordCount(), 12);
        QAction* backupAction = list.Action("actBackup");
        QAction* restoreAction = list.Action("actRestore");
        list.UpdateActions();
        ASSERT_TRUE(backupAction->isEnabled());
        ASSERT_TRUE(restoreAction->isEnabled());

        m_driver.on("BackupData", [&](QWidget* w) {
            setText(w, "edtDest", backup);
            click(w, "btnNext");
            messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes);
            click(w, "btnBackup");
            click(w, "btnClose");
        });
        backupAction->trigger();
        ASSERT_TRUE(QFileInfo::exists(backup + "Adrs/Work/Adrs.DB"));

        // The book emptied behind the list's back.
        emptyTable(data + "Adrs/Work/Adrs.DB");
        m_driver.on("RestoreData", [&](QWidget* w) {
            setText(w, "edtSrc", backup);
            click(w, "btnNext");
            messages.answer(MsgSeam::IdYes);
            click(w, "btnRestore");
            click(w, "btnClose");
        });
        restoreAction->trigger();
        EXPECT_EQ(TableRowCount(data + "Adrs/Work/Adrs.DB"), 12);
        EXPECT_EQ(list.GetRecordCount(), 12);
        EXPECT_EQ(DataFolder, data);
    });
}

// Clicks a button of a wizard through its window, as a person does.
void press(QWidget* w, const char* name)
{
    WindowInput::Click(w->findChild<QPushButton*>(QLatin1String(name)));
}

// The result lines of a wizard that failed ("×").
QStringList failedLines(QWidget* w)
{
    QStringList failed;
    for (QTreeWidget* list : w->findChildren<QTreeWidget*>(QStringLiteral("lvResult")))
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            for (int c = 0; c < item->columnCount(); ++c)
                if (item->text(c).contains(u'×'))
                    failed.append(item->text(0));
        }
    return failed;
}

// A data folder and a backup reached through symbolic links: the book opens, the backup and the restore go
// through their wizards, and the tools' safety copies are made.
TEST_F(BackupSessionTest, BackupRestoreAndSafetyCopiesWorkThroughLinks)
{
    // The home folder on another disk behind a link, and a USB stick in a folder reached through another.
    ASSERT_TRUE(QDir().mkpath(m_root + "disk2/home"));
    ASSERT_TRUE(QFile::link(m_root + "disk2/home", m_root + "home"));
    ASSERT_TRUE(QDir().mkpath(m_root + "media/stick"));
    ASSERT_TRUE(QFile::link(m_root + "media", m_root + "run-media"));
    const QString data = m_root + "home/Data/";
    ASSERT_TRUE(QDir().mkpath(data + "Adrs/"));
    AdrsBookGenerator::WriteBook(data + "Adrs/", "Work", 12);
    writeSettings({{"BASE", "DataPath", data}, {"BASE", "AdrsName", "Work"}});
    const QString backup = m_root + "run-media/stick/backup/";

    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        ASSERT_EQ(list.GetRecordCount(), 12);
        EXPECT_EQ(DataFolder, data);

        // Runs a wizard on the backup folder through its pages; the result lines that failed.
        const auto runWizard = [&](const char* window, const char* field, const char* run,
                                   const char* command, int questions) {
            QStringList failed;
            m_driver.on(window, [&](QWidget* w) {
                setText(w, field, backup);
                press(w, "btnNext");
                for (int i = 0; i < questions; ++i)
                    messages.answer(MsgSeam::IdYes);
                press(w, run);
                failed = failedLines(w);
                press(w, "btnClose");
            });
            list.Action(command)->trigger();
            return failed;
        };
        EXPECT_EQ(runWizard("BackupData", "edtDest", "btnBackup", "actBackup", 2), QStringList());
        ASSERT_EQ(TableRowCount(backup + "Adrs/Work/Adrs.DB"), 12);

        emptyTable(data + "Adrs/Work/Adrs.DB");
        EXPECT_EQ(runWizard("RestoreData", "edtSrc", "btnRestore", "actRestore", 1), QStringList());
        EXPECT_EQ(TableRowCount(data + "Adrs/Work/Adrs.DB"), 12);
        EXPECT_EQ(list.GetRecordCount(), 12);

        // The safety copies of the pack and of the import.
        m_driver.on("OptimizeData", [&](QWidget* w) {
            messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
            press(w, "btnOptimize");
        });
        list.Action("actOptimize")->trigger();
        EXPECT_EQ(TableRowCount(BackupWorkFolder(TBackupWork::Optimize) + "Adrs/Work/Adrs.DB"), 12);
        EXPECT_TRUE(MakeSafetyCopy(&list, TBackupWork::Import, {CurrentAdrsIndex}, false));
        EXPECT_EQ(TableRowCount(BackupWorkFolder(TBackupWork::Import) + "Adrs/Work/Adrs.DB"), 12);
    });
    for (const MsgSeam::Request& m : messages.messages())
        EXPECT_FALSE(m.flags & MsgSeam::MbIconStop) << m.text.toStdString();
}

} // namespace
