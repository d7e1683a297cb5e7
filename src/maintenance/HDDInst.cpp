// The hard-disk install: estimate, disc test, copy loop, record and dialog.
#include "maintenance/HDDInst.h"

#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "maintenance/ChgDisc.h"
#include "maintenance/HdiRW.h"
#include "platform/Cp932.h"
#include "platform/DiskSpace.h"
#include "platform/RegularFile.h"
#include "platform/SystemPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

// Copies the directory data from the product disc into the data folder, removes it again and
// records which of the two states holds. The globals HddInstalled and HddInstallFolder carry that
// state: install() sets them only after a complete copy, the uninstall clears them only after the
// data are gone, and SaveInstallState then brings the record into line. This table gives the copy
// order and the space estimate, while the progress is measured on the disc's real sizes. The
// dialog refreshes its buttons and figures after each change of the globals.
const std::array<THddDataFile, 14> HddDataFiles = {{
    {"drup17ai1", 1024},
    {"drup17ai2", 8192},
    {"drup17ai3", 974848},
    {"drup17am", 249350144},
    {"drup17tbi1", 1024},
    {"drup17tbi2", 4096},
    {"drup17tbm", 1798144},
    {"drup17tci1", 1024},
    {"drup17tci2", 80896},
    {"drup17tcm", 82485248},
    {"drup17tkm", 1414044},
    {"drup17tti1", 2048},
    {"drup17tti2", 176128},
    {"drup17ttm", 89268224},
}};

namespace {

// Held inside a function so that it exists from its first use. One observer serves every dialog.
THDDInstall::TCopyObserver& copyObserver()
{
    static THDDInstall::TCopyObserver observer;
    return observer;
}

int instInfo(QWidget* owner, const QString& text, unsigned flags = MsgSeam::MbIconInformation)
{
    return MessageBoxPos(owner, text, ProductTitle, flags);
}

QString recordPath()
{
    return DataRootFolder + InstallRecordFileName;
}

// Compares the spelling only: "/a/b/" equals "/a/b", but a link and the folder it leads to count
// as different.
bool sameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Copies one file through a temporary name; false on any failure or when progress cancels.
bool copyOne(int index, const QString& source, const QString& target, qint64& done, qint64 total,
             const TInstallCopyProgress& progress, bool& cancelled)
{
    // Only a regular file of the disc is read: a FIFO would hold the install for good.
    QFile in;
    if (!RegularFile::OpenFile(source, in))
        return false;
    // The target's own name appears only once the copy is complete, so a half-written file cannot
    // pass for a data file. The temporary file lies in the same folder, which keeps the last step
    // a plain rename.
    const QString temporary = target + QStringLiteral(".part");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 Chunk = 1 << 20;
    qint64 copied = 0;
    while (true) {
        // An empty block comes at the end of the file and on a read error alike; the check after
        // the loop tells the two apart.
        const QByteArray block = in.read(Chunk);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size())
            return false;
        copied += block.size();
        // done runs on across all the files, whereas copied starts at 0 for each one.
        done += block.size();
        if (progress && !progress(index, done, total)) {
            // A cancel and a failure both answer false; this flag is how the caller tells them
            // apart.
            cancelled = true;
            return false;
        }
    }
    // The flush comes before the sizes are compared, because a full disc may show only when the
    // buffered bytes are written out. Comparing with both files also catches a source that ended
    // early.
    if (in.error() != QFileDevice::NoError || !out.flush() || copied != in.size() || out.size() != copied)
        return false;
    out.close();
    // The disc's files are read-only; the copies are the user's.
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // QFile::rename does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    return QFile::rename(temporary, target);
}

} // namespace

// Files occupy whole clusters, so each size is rounded up before it is added. With clusters of
// 4096 bytes a file of 1024 counts as 4096, and one of 1414044 counts as 346 clusters, or 1417216.
qint64 NeededInstallBytes(qint64 clusterSize)
{
    qint64 sum = 0;
    for (const THddDataFile& file : HddDataFiles)
        sum += clusterSize > 0 ? (file.size + clusterSize - 1) / clusterSize * clusterSize : file.size;
    return sum;
}

// The spare room must be exceeded, not just met: when 100000000 bytes are needed, 110485760 free
// bytes are refused and 110485761 are enough.
bool InstallSpaceSuffices(qint64 freeBytes, qint64 needed)
{
    return freeBytes - needed > InstallSpareBytes;
}

// The locale is fixed so that the figure does not change with the user's settings: 249350144 bytes
// give "237.80".
QString FormatMegabytes(qint64 bytes)
{
    return QLocale(QLocale::English).toString(double(bytes) / 1024.0 / 1024.0, 'f', 2);
}

int CheckProductDisc(const QString& drive)
{
    const std::optional<QString> label = SystemPaths::DriveVolumeLabel(drive);
    if (!label)
        return -2;
    // Only the beginning is compared, so a label that goes on after the prefix passes too.
    return label->trimmed().toLower().startsWith(QStringLiteral("vk318d")) ? 0 : -1;
}

// The fallback to the first drive is not a find. A caller has to check the answer again, as
// install() does, which then offers that drive in the disc dialog.
QString FindProductDisc(const QStringList& drives)
{
    for (const QString& drive : drives)
        if (CheckProductDisc(drive) == 0)
            return drive;
    return drives.isEmpty() ? QString() : drives.first();
}

bool SaveInstallState()
{
    if (!HddInstalled) {
        QFile::remove(recordPath());
        // Judged by the file's absence and not by the answer of remove, so a record that never
        // existed counts as success.
        return !QFileInfo::exists(recordPath());
    }
    TInstallRecord record;
    record.FilePath = recordPath();
    record.Tag = InstallRecordTag;
    record.Count = 1;
    TInstallEntry& entry = record.Entries[0];
    // Length 0 stands for DataRootFolder itself, and no path is stored for it.
    if (sameFolder(HddInstallFolder, DataRootFolder)) {
        entry.Length = 0;
    } else {
        // The length is counted in CP932 bytes, not in characters, so a kanji counts as two.
        entry.Path = ToAnsi(HddInstallFolder);
        entry.Length = int32_t(entry.Path.size());
    }
    return SaveInstallRecord(record) == iwOk;
}

bool RemoveInstalledData(const QString& folder)
{
    const QFileInfo base(folder);
    if (!SystemPaths::IsAbsolutePath(folder) || !base.isDir())
        return false;
    // Links are resolved before the comparison, so a link leading to the root or the home folder
    // is refused as well.
    const QString canonical = base.canonicalFilePath();
    if (canonical == QStringLiteral("/") || canonical == QDir(QDir::homePath()).canonicalPath())
        return false;
    const QString data = SystemPaths::WithSlash(canonical) + InstallDataFolderName;
    // Data that are already gone count as removed, so the uninstall can still finish when the
    // folder was deleted by other means.
    if (!QFileInfo::exists(data))
        return true;
    return DeleteFolderTree(data);
}

// Leaves either the full set or nothing: after any failure the target folder goes as a whole,
// including the files already copied and any temporary one.
TInstallCopyResult CopyInstallFiles(const QString& sourceFolder, const QString& targetFolder,
                                    const TInstallCopyProgress& progress)
{
    // Summed from the disc and not from the table, so that done meets total at the last block. A
    // missing file adds 0 here and fails when it is opened.
    qint64 total = 0;
    for (const THddDataFile& file : HddDataFiles)
        total += QFileInfo(sourceFolder + QLatin1String(file.name)).size();
    qint64 done = 0;
    bool cancelled = false;
    bool ok = QDir().mkpath(targetFolder);
    for (int i = 0; ok && i < int(HddDataFiles.size()); ++i) {
        // Asked before the file is opened, so the caller learns the new index in time and a cancel
        // here leaves that file uncopied.
        if (progress && !progress(i, done, total)) {
            cancelled = true;
            ok = false;
            break;
        }
        const QString name = QLatin1String(HddDataFiles[size_t(i)].name);
        ok = copyOne(i, sourceFolder + name, targetFolder + name, done, total, progress, cancelled);
    }
    if (ok)
        return TInstallCopyResult::Done;
    DeleteFolderTree(targetFolder);
    return cancelled ? TInstallCopyResult::Cancelled : TInstallCopyResult::Failed;
}

// ---- THDDInstall ----

void THDDInstall::SetCopyObserver(TCopyObserver observer)
{
    // Setting an empty function ends the watching, since install() tests the observer before each
    // call.
    copyObserver() = std::move(observer);
}

// The controls are all created before the two calls at the end, which write into the label, the
// size fields and the buttons.
THDDInstall::THDDInstall(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("HDDInstall"));
    setWindowTitle(QStringLiteral("電話帳データのインストール"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, 3);

    auto* intro = new QLabel(
        QStringLiteral("電話帳データをハードディスクにインストールしたり、アンインストールしたりします"));
    intro->setWordWrap(true);
    auto* note =
        new QLabel(QStringLiteral("※容量は環境によって誤差がでますので、目安として参考にしてください"));
    note->setWordWrap(true);
    lblNeedSize = Named<QLabel>(this, "lblNeedSize");
    auto sizeEdit = [this](const char* name) {
        auto* e = Named<QLineEdit>(this, name);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(110);
        return e;
    };
    edtNeedSize = sizeEdit("edtNeedSize");
    edtFreeSize = sizeEdit("edtFreeSize");
    bbtnInstall = MakeButton(this, "bbtnInstall", QStringLiteral("インストール"));
    bbtnUninstall = MakeButton(this, "bbtnUninstall", QStringLiteral("アンインストール"));
    bbtnUpdate = MakeButton(this, "bbtnUpdate", QStringLiteral("更新"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"), true);
    connect(bbtnInstall, &QPushButton::clicked, this, &THDDInstall::bbtnInstallClick);
    connect(bbtnUninstall, &QPushButton::clicked, this, &THDDInstall::bbtnUninstallClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &THDDInstall::bbtnUpdateClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* sizes = new QGridLayout;
    sizes->addWidget(lblNeedSize, 0, 0);
    sizes->addWidget(edtNeedSize, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("／")), 0, 2);
    sizes->addWidget(new QLabel(QStringLiteral("空き容量：")), 0, 3);
    sizes->addWidget(edtFreeSize, 0, 4);
    sizes->addWidget(new QLabel(QStringLiteral("MB")), 0, 5);
    sizes->addWidget(bbtnUpdate, 0, 6);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(sizes);
    layout->addWidget(note);
    layout->addLayout(ButtonRow({bbtnInstall, bbtnUninstall, btnClose}));

    updateButtons();
    bbtnUpdateClick();
}

// The same figure has two meanings: the room an install needs, or the room an uninstall gives
// back. Exactly one of the two action buttons is enabled.
void THDDInstall::updateButtons()
{
    lblNeedSize->setText(HddInstalled ? QStringLiteral("増える空き容量：") : QStringLiteral("必要な容量："));
    bbtnInstall->setEnabled(!HddInstalled);
    bbtnUninstall->setEnabled(HddInstalled);
}

// Also called by the constructor and after a finished install or uninstall. The space check of the
// install works on the figures stored here.
void THDDInstall::bbtnUpdateClick()
{
    const DiskSpace::TVolumeSpace space = DiskSpace::Query(DataRootFolder);
    m_clusterSize = space.clusterSize;
    m_needSize = NeededInstallBytes(m_clusterSize);
    m_freeSize = space.freeBytes;
    edtNeedSize->setText(FormatMegabytes(m_needSize));
    // A free size of 0 is shown as dashes; InstallSpaceSuffices refuses the install in that case.
    edtFreeSize->setText(m_freeSize == 0 ? QStringLiteral("--- ") : FormatMegabytes(m_freeSize));
}

// Answers false for a declined disc choice, a cancelled copy and a failed copy alike, so the
// caller has one message for all three. The caller must have set one wait cursor and restores it
// afterwards.
bool THDDInstall::install()
{
    CollectDrives(dfCdRom);
    QString drive = FindProductDisc(DriveList.mid(0, DriveCount));
    while (CheckProductDisc(drive) != 0) {
        // The disc dialog needs the normal cursor. The wait cursor is set again before the answer
        // is tested, so the caller's single restore stays in balance on both paths.
        QApplication::restoreOverrideCursor();
        TChangeDisc disc(this);
        disc.SetDrive(drive);
        disc.SetMessage(QStringLiteral("Tovarelのディスクの  \r\n場所を指定してください  \r\n\r\n"
                                       "キャンセルすると、インストール処理を中止します  "));
        CenterForm(&disc, this);
        const bool chosen = disc.exec() == QDialog::Accepted;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!chosen)
            return false;
        drive = disc.Drive();
    }

    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("InstallProgress"));
    progress.setWindowTitle(QStringLiteral("Tovarelの電話帳データをインストール中．．．"));
    progress.setCancelButtonText(QStringLiteral("キャンセル"));
    progress.setWindowModality(Qt::WindowModal);
    // The window must not close or reset itself on reaching 1000, because the callback asks it
    // about a cancel right after setting the value.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setRange(0, 1000);
    progress.setMinimumWidth(360);
    progress.show();
    const QString source = SystemPaths::WithSlash(drive) + DiscDataFolderName;
    const QString target = DataRootFolder + InstallDataFolderName;
    int file = -1;
    const TInstallCopyResult result =
        CopyInstallFiles(source, target, [&](int index, qint64 done, qint64 total) {
            // The index changes with the call made before a file is opened, so the label and the
            // observer run once for each file. A cancel made by the observer reaches the return
            // below before that file is read.
            if (index != file) {
                file = index;
                progress.setLabelText(QLatin1String(HddDataFiles[size_t(file)].name));
                if (copyObserver())
                    copyObserver()(progress, file);
            }
            // Progress is counted in thousandths. With files of the table's sizes, 250334208 of
            // 425565084 bytes are done after the fourth file, which gives 588. The product is
            // formed in 64 bits, as it would overflow an int.
            progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
            // The copy runs in the thread of the user interface; handling the waiting events here
            // lets a click on the cancel button arrive before the question below.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    ForceForegroundWindow(this);
    if (result != TInstallCopyResult::Done)
        return false;
    HddInstalled = true;
    // This is the folder that holds "Dt00/", not "Dt00/" itself, as RemoveInstalledData expects.
    HddInstallFolder = DataRootFolder;
    updateButtons();
    return true;
}

void THDDInstall::bbtnInstallClick()
{
    // Decided on the figures last shown in the dialog; the volume is not asked again here.
    if (!InstallSpaceSuffices(m_freeSize, m_needSize)) {
        instInfo(this,
                 QStringLiteral("空き容量が足りません  \r\n\r\n※作業領域として10MBほど余分に必要です  "));
        return;
    }
    // The second button is the default, so pressing Enter by accident answers No.
    if (instInfo(this,
                 QStringLiteral("電話帳データをハードディスクにインストールします  \r\nよろしいですか？  "),
                 MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return;
    // Draws the dialog at once, since the work that follows holds up the event loop.
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool installed = install();
    bool recordSaved = true;
    if (installed) {
        // Must follow install(), because the record is built from the globals it sets.
        recordSaved = SaveInstallState();
        bbtnUpdateClick();
    }
    QApplication::restoreOverrideCursor();
    if (!installed) {
        instInfo(this, QStringLiteral("電話帳データのインストールを中止しました  "));
        return;
    }
    // The install stands for this run even when its record could not be kept.
    if (!recordSaved)
        instInfo(this,
                 QStringLiteral("インストール情報が保存できませんでした  \r\n"
                                "次回の起動ではディスクを検索します  "),
                 MsgSeam::MbIconExclamation);
    instInfo(this, QStringLiteral("電話帳データのインストールが完了しました  "));
    btnClose->setFocus();
}

void THDDInstall::bbtnUninstallClick()
{
    if (instInfo(this, QStringLiteral("電話帳データをアンインストールします  \r\nよろしいですか？  "),
                 MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return;
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // From here on HddInstalled tells the outcome: it is cleared only when the deletion succeeded,
    // so after a failed one the state and the record stay and the closing message says so.
    if (HddInstalled && RemoveInstalledData(HddInstallFolder)) {
        HddInstalled = false;
        HddInstallFolder.clear();
        updateButtons();
    }
    if (!HddInstalled) {
        // With HddInstalled false this deletes the record. It comes after the data, so the record
        // is kept while the data may still be there.
        SaveInstallState();
        bbtnUpdateClick();
    }
    QApplication::restoreOverrideCursor();
    if (HddInstalled) {
        instInfo(this, QStringLiteral("電話帳データのアンインストールを中止しました  "));
        return;
    }
    instInfo(this, QStringLiteral("電話帳データのアンインストールが完了しました  "));
    btnClose->setFocus();
}
