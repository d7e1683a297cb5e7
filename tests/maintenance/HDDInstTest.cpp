// The hard-disk install: the space estimate, the disc test and choice, the copy with its cancel, the record
// written and the uninstall.
#include "maintenance/HDDInst.h"

#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "maintenance/ChgDisc.h"
#include "maintenance/HdiRW.h"
#include "platform/DiskSpace.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/StartupFixture.h"
#include "support/TestFiles.h"

#include "search/DicWrapper.h"
#include "search/Dlkelvor17.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <cstring>

namespace {

// Both closing messages end in two spaces, and the tests compare the whole text, so the spaces
// belong to the expected value.
const QString Done = QStringLiteral("電話帳データのインストールが完了しました  ");
const QString Stopped = QStringLiteral("電話帳データのインストールを中止しました  ");

// Stands up a drive list of two folders: one without the product label and, second, a small
// product disc. Drives, free space and the copy observer are replaced through process-wide hooks,
// so no real drive is read and TearDown has to clear what a test sets.
class HDDInstTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        m_other = m_root + QStringLiteral("cd");
        m_disc = m_root + QStringLiteral("VK318D01");
        // Gives the data files different lengths and letters, so a swapped or truncated copy shows
        // up: file 0 is 100 bytes of 'a', file 3 is 103 bytes of 'd'.
        for (size_t i = 0; i < HddDataFiles.size(); ++i)
            WriteFileBytes(m_disc + QStringLiteral("/Quenrid215/") + QLatin1String(HddDataFiles[i].name),
                           QByteArray(int(100 + i), char('a' + i)));
        // One source file is made read-only, as files on a real disc are. The install test then
        // demands a writable copy, which fails if the copy simply takes over the source's
        // permissions.
        QFile::setPermissions(m_disc + QStringLiteral("/Quenrid215/drup17am"), QFileDevice::ReadOwner);
        setDrives({m_other, m_disc});
        // The smallest amount that passes, because the space must exceed the need plus the margin
        // and not merely equal it. The 4096 has to match the cluster size that setFree reports.
        setFree(NeededInstallBytes(4096) + InstallSpareBytes + 1);
    }
    void TearDown() override
    {
        // The space source and the copy observer are static hooks that would outlive the test, so
        // they are emptied before the base fixture is taken down.
        DiskSpace::SetSpaceSource({});
        THDDInstall::SetCopyObserver({});
        StartupFixture::TearDown();
    }
    void setDrives(const QStringList& drives)
    {
        // The variable holds the drive folders joined by colons. Setting it changes nothing by
        // itself; CollectDrives has to run afterwards to rebuild the drive list from it.
        setEnv("TOVAREL_DRIVES", drives.join(u':'));
        CollectDrives(dfCdRom);
    }
    void setFree(qint64 bytes)
    {
        // The path is ignored, so disc and data folder alike report 4096-byte clusters and the
        // given free bytes.
        DiskSpace::SetSpaceSource([bytes](const QString&) { return DiskSpace::TVolumeSpace{4096, bytes}; });
    }
    QString dt00() const { return DataRootFolder + QStringLiteral("Dt00/"); }

    QString m_other;
    QString m_disc;
};

TEST_F(HDDInstTest, SpaceEstimateAndTheTenMegabyteMargin)
{
    EXPECT_EQ(NeededInstallBytes(0), 425565084);
    // Clusters of 4096 raise the estimate by 17508 bytes to exactly 103902 clusters. That is more
    // than one cluster, so rounding up the total alone could not explain it; the rounding has to
    // happen in smaller pieces.
    EXPECT_EQ(NeededInstallBytes(4096), 425582592);
    // The comparison is strict: a need of 1000 plus the margin is refused when exactly that much
    // is free and accepted with one byte more.
    EXPECT_FALSE(InstallSpaceSuffices(1000 + InstallSpareBytes, 1000));
    EXPECT_TRUE(InstallSpaceSuffices(1000 + InstallSpareBytes + 1, 1000));
    // 1234567890 / 1048576 is 1177.3756, so a megabyte is 1024 * 1024 bytes here, rounded to two
    // decimals with a comma between thousands.
    EXPECT_EQ(FormatMegabytes(1234567890), QStringLiteral("1,177.38"));

    // One byte less than the fixture grants, which puts the free space exactly on the refused side
    // of the limit.
    setFree(NeededInstallBytes(4096) + InstallSpareBytes);
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk);
    THDDInstall dialog(nullptr);
    dialog.bbtnInstallClick();
    // A single message means the shortage is reported before the question that the other install
    // tests answer with Yes, and nothing has been created by then.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("空き容量が足りません")));
    EXPECT_FALSE(QFileInfo::exists(dt00()));
    // Zero free bytes appear as dashes and not as a number, once the update button has read the
    // space again.
    setFree(0);
    dialog.bbtnUpdateClick();
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("edtFreeSize"))->text(), QStringLiteral("--- "));
}

TEST_F(HDDInstTest, ProductDiscIsFoundByItsLabel)
{
    // Three outcomes are kept apart: 0 for the product disc, -1 for a drive that is not it, and -2
    // for a path that does not exist.
    EXPECT_EQ(CheckProductDisc(m_disc), 0);
    EXPECT_EQ(CheckProductDisc(m_other), -1);
    EXPECT_EQ(CheckProductDisc(m_root + QStringLiteral("no-disc")), -2);
    // The product disc wins even from second place. Without one the search falls back to the drive
    // it was given, so a non-empty result does not prove that the disc was found; only an empty
    // list gives an empty string.
    EXPECT_EQ(FindProductDisc({m_other, m_disc}), m_disc);
    EXPECT_EQ(FindProductDisc({m_other}), m_other);
    EXPECT_EQ(FindProductDisc({}), QString());
}

TEST_F(HDDInstTest, InstallCopiesTheFilesAndWritesTheRecord)
{
    MessageRecorder messages;
    // Answers are used up in order: Yes to the install question, then OK to the completion
    // message.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    THDDInstall dialog(nullptr);
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("bbtnUninstall"))->isEnabled());
    dialog.bbtnInstallClick();
    ASSERT_EQ(messages.count(), 2);
    // The question makes its second button the default, so a stray Enter does not start the
    // install.
    EXPECT_EQ(messages.messages()[0].flags & MsgSeam::MbDefButton2, MsgSeam::MbDefButton2);
    EXPECT_EQ(messages.last().text, Done);
    EXPECT_TRUE(HddInstalled);
    EXPECT_EQ(HddInstallFolder, DataRootFolder);
    for (size_t i = 0; i < HddDataFiles.size(); ++i) {
        const QString copy = dt00() + QLatin1String(HddDataFiles[i].name);
        EXPECT_EQ(ReadFileBytes(copy), QByteArray(int(100 + i), char('a' + i))) << HddDataFiles[i].name;
        EXPECT_TRUE(QFileInfo(copy).isWritable());
    }
    // Counting the files as well catches extras, such as a temporary file left in the folder,
    // which the loop over the known names would miss.
    EXPECT_EQ(QDir(dt00()).entryList(QDir::Files).size(), 14);
    // The record byte for byte: 0A is the tag length 10, then the scrambled tag, then 01 for one
    // entry, 00 for entry number 0 and 00 00 for a path length of zero. Length zero stands for an
    // install in the data root, so no path follows.
    EXPECT_EQ(ReadFileBytes(DataRootFolder + InstallRecordFileName),
              QByteArray::fromHex("0A") + ScrambleInstallText("Quenrid215") + QByteArray::fromHex("01000000"));
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("bbtnUninstall"))->isEnabled());

    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    dialog.bbtnUninstallClick();
    EXPECT_EQ(messages.last().text, QStringLiteral("電話帳データのアンインストールが完了しました  "));
    EXPECT_FALSE(HddInstalled);
    EXPECT_FALSE(QFileInfo::exists(dt00()));
    EXPECT_FALSE(QFileInfo::exists(DataRootFolder + InstallRecordFileName));
    // Uninstalling removes the copy and its record but must leave the source disc alone.
    EXPECT_TRUE(QFileInfo::exists(m_disc + QStringLiteral("/Quenrid215/drup17am")));
}

TEST_F(HDDInstTest, CancelledCopyLeavesNoData)
{
    // The observer is called during the copy with the progress dialog and a file number.
    // Cancelling at file 3 and not at the start lets earlier files be copied first, so the checks
    // below also cover the removal of a partial copy.
    THDDInstall::SetCopyObserver([](QProgressDialog& progress, int file) {
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Tovarelの電話帳データをインストール中．．．"));
        if (file == 3)
            progress.cancel();
    });
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    THDDInstall dialog(nullptr);
    dialog.bbtnInstallClick();
    EXPECT_EQ(messages.last().text, Stopped);
    EXPECT_FALSE(HddInstalled);
    EXPECT_FALSE(QFileInfo::exists(dt00()));
    EXPECT_FALSE(QFileInfo::exists(DataRootFolder + InstallRecordFileName));
}

TEST_F(HDDInstTest, DiscDialogPreselectsTheFirstDriveAndCancelStops)
{
    // Neither drive carries the product label, so the install cannot pick a disc by itself and has
    // to open the disc dialog.
    setDrives({m_other, m_root + QStringLiteral("other2")});
    QDir().mkpath(m_root + QStringLiteral("other2"));
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    ModalDriver driver;
    QString preselected;
    // The handler runs while bbtnInstallClick is still blocked in the modal dialog, so the
    // selection has to be noted here, before Cancel closes it.
    driver.on(QStringLiteral("ChangeDisc"), [&](QWidget* w) {
        preselected = w->findChild<QComboBox*>(QStringLiteral("cbxCD"))->currentData().toString();
        w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    THDDInstall dialog(nullptr);
    dialog.bbtnInstallClick();
    EXPECT_EQ(preselected, m_other);
    EXPECT_EQ(messages.last().text, Stopped);
    EXPECT_FALSE(QFileInfo::exists(dt00()));
}

TEST_F(HDDInstTest, DiscChosenInTheDialogIsTested)
{
    setDrives({m_other});
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    ModalDriver driver;
    driver.on(QStringLiteral("ChangeDisc"), [&](QWidget* w) {
        // The disc goes into the second drive; "更新" finds it.
        setEnv("TOVAREL_DRIVES", m_other + u':' + m_disc);
        w->findChild<QPushButton*>(QStringLiteral("bbtnUpdate"))->click();
        auto* box = w->findChild<QComboBox*>(QStringLiteral("cbxCD"));
        // Works only after the refresh: findData returns -1 for a drive that is not yet listed,
        // and index -1 would clear the selection.
        box->setCurrentIndex(box->findData(m_disc));
        w->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    THDDInstall dialog(nullptr);
    dialog.bbtnInstallClick();
    EXPECT_EQ(messages.last().text, Done);
    EXPECT_TRUE(QFileInfo(dt00() + QStringLiteral("drup17ttm")).isFile());
}

TEST_F(HDDInstTest, RecordWriterAndUninstallGuards)
{
    TInstallRecord record;
    record.FilePath = DataRootFolder + InstallRecordFileName;
    record.Tag = "Quenrid215";
    // With true as the second argument a missing file is reported and not created;
    // SaveInstallRecord below does create it.
    EXPECT_EQ(WriteInstallRecord(record, true), iwNoFile);
    EXPECT_FALSE(QFileInfo::exists(record.FilePath));
    // Only entries 0 and 3 are filled in. The count read back is 2, so unused entries are not
    // written, and entry 3 returns at index 3 because its number is stored with it.
    record.Entries[0].Length = 0;
    record.Entries[3].Length = 4;
    record.Entries[3].Path = "/abc";
    EXPECT_EQ(SaveInstallRecord(record), iwOk);
    TInstallRecord read;
    read.FilePath = record.FilePath;
    read.Tag = "Quenrid215";
    ASSERT_EQ(ReadInstallRecord(read), irOk);
    EXPECT_EQ(read.Count, 2);
    EXPECT_EQ(read.Entries[0].Length, 0);
    EXPECT_EQ(read.Entries[3].Path, QByteArray("/abc"));
    record.FilePath = m_root + QStringLiteral("missing/folder/Quenrid215.hdi");
    // The folder does not exist, so nothing can be written, and the failure carries the code of
    // the record's first field, the tag length.
    EXPECT_EQ(SaveInstallRecord(record), iwTagLength);

    // A record naming the root, the home folder or a folder that is gone deletes nothing.
    EXPECT_FALSE(RemoveInstalledData(QStringLiteral("/")));
    EXPECT_FALSE(RemoveInstalledData(QDir::homePath()));
    EXPECT_FALSE(RemoveInstalledData(m_root + QStringLiteral("gone/")));
    EXPECT_FALSE(RemoveInstalledData(QStringLiteral("relative")));
    // Qt treats paths starting with a colon as absolute, since they name its resource system, so a
    // test for relative paths alone would let this one through.
    EXPECT_FALSE(RemoveInstalledData(QStringLiteral(":/")));
    WriteFileBytes(m_root + QStringLiteral("elsewhere/Dt00/x"), "x");
    WriteFileBytes(m_root + QStringLiteral("elsewhere/keep"), "k");
    // Only the Dt00 folder below the given one is deleted; the neighbouring file has to survive.
    EXPECT_TRUE(RemoveInstalledData(m_root + QStringLiteral("elsewhere/")));
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("elsewhere/Dt00")));
    EXPECT_TRUE(QFileInfo::exists(m_root + QStringLiteral("elsewhere/keep")));
}

TEST_F(HDDInstTest, FailedRecordWriteIsReportedAndTheInstallStands)
{
    // A folder in the record's place makes its write fail.
    QDir().mkpath(DataRootFolder + InstallRecordFileName + QStringLiteral("/x"));
    MessageRecorder messages;
    // Three answers are queued: Yes to the question, OK to the warning about the record, and OK to
    // the completion message, which still comes.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    THDDInstall dialog(nullptr);
    dialog.bbtnInstallClick();
    ASSERT_EQ(messages.count(), 3);
    // The mask keeps only the icon bits of the flags, so the buttons do not affect the comparison.
    EXPECT_EQ(messages.messages()[1].flags & 0xF0, MsgSeam::MbIconExclamation);
    EXPECT_EQ(messages.last().text, Done);
    EXPECT_TRUE(HddInstalled);
}

} // namespace

// The synthetic disc the build makes (the test fixture's data in a folder named like the disc's label) is
// found, installed through the dialog's button, and searched from the installed copy alike.
TEST_F(HDDInstTest, TheSyntheticDiscInstallsAndIsSearchedFromTheCopy)
{
    const QString dataFolder = QStringLiteral(TOVAREL_DIRECTORY_FIXTURE_DIR);
    // The data folder's path must end in a slash for this to work: "/x/disc/data/" plus ".."
    // cleans up to "/x/disc", the folder named like the label.
    const QString disc = QDir::cleanPath(dataFolder + QStringLiteral(".."));
    for (const char* name : DirDataFiles)
        ASSERT_TRUE(QFileInfo::exists(dataFolder + QLatin1String(name))) << name;
    // Asserted before the loop, which indexes DirDataFiles by positions of HddDataFiles. The
    // installer and the search must agree on the names and on their order.
    ASSERT_EQ(HddDataFiles.size(), DirDataFileCount);
    for (size_t i = 0; i < HddDataFiles.size(); ++i)
        EXPECT_STREQ(HddDataFiles[i].name, DirDataFiles[i]);
    setDrives({m_other, disc});
    EXPECT_EQ(FindProductDisc(DriveList.mid(0, DriveCount)), disc);

    // Runs the same search on a given folder and returns the hit count, so the disc and the
    // installed copy can be compared by one number.
    auto count = [](const QString& folder) {
        TDirSearchCondRec c;
        // Zeroing the record first also ends AreaCode: strncpy copies at most one byte less than
        // the field holds, leaving the last byte zero.
        std::memset(&c, 0, sizeof c);
        std::strncpy(c.AreaCode, "13", sizeof c.AreaCode - 1);
        c.Fixed1 = 1;
        c.PhoneKinds = 15;
        c.Fixed2 = 1;
        c.MatchKind = 1;
        c.PageSize = 20;
        SetDirFolderField(c.DataFolder, folder);
        // Starts at -1 so that a call that never stores a count cannot pass the check for more
        // than zero hits.
        int32_t n = -1;
        EXPECT_EQ(DirSearchAreaCount(&c, &n, DirSearchInterval, nullptr), 0) << qPrintable(folder);
        return n;
    };
    ASSERT_EQ(LoadDirSearchLibrary(QStringLiteral(TOVAREL_PROGRAM_DIR)), 0);
    // Nothing is installed yet, so this count comes from the disc. It has to be taken before the
    // install, because the same call leads to the copy afterwards.
    const int onDisc = count(DirDataFolder(HddInstalled, HddInstallFolder, disc));
    EXPECT_GT(onDisc, 0);

    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    THDDInstall dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* install = dialog.findChild<QPushButton*>(QStringLiteral("bbtnInstall"));
    // A real mouse event goes to the window, with the button's centre mapped to dialog
    // coordinates, so a hidden or covered button would fail here. The window must be exposed
    // first, hence the wait above.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, install->mapTo(&dialog, install->rect().center()));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, Done);
    ASSERT_TRUE(HddInstalled);
    for (const char* name : DirDataFiles)
        EXPECT_EQ(ReadFileBytes(dt00() + QLatin1String(name)), ReadFileBytes(dataFolder + QLatin1String(name)))
            << name;
    const QString installed = DirDataFolder(HddInstalled, HddInstallFolder, disc);
    EXPECT_EQ(installed, dt00());
    EXPECT_EQ(count(installed), onDisc);
    FreeDirSearchLibrary();
}
