// The restore wizard.
#include "maintenance/RestDat.h"

#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/DataFolderUse.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "maintenance/BackupRun.h"
#include "maintenance/BkupDat.h"
#include "maintenance/CnvKykbn.h"
#include "maintenance/RestoreRun.h"
#include "platform/PathBoxes.h"
#include "platform/SystemPaths.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void inform(QWidget* owner, const QString& text)
{
    MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbIconInformation);
}

// The row has no parent yet; the addLayout call that receives it takes over ownership.
QHBoxLayout* folderRow(QLineEdit* edit, QPushButton* browse)
{
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return row;
}

} // namespace

// Builds the folder page, the confirmation page and the result page above one row of buttons. The
// page is changed only by the button handlers, which also decide which buttons can be used, so a
// restore cannot be started before btnNextClick has checked the folders. The history labels are
// worked out once here and handed to RunRestore later.
TRestoreData::TRestoreData(QWidget* owner, const QStringList& keywordNames,
                           std::function<bool()> closeChildWindows)
    : QDialog(owner), m_closeChildWindows(std::move(closeChildWindows)),
      m_historyLabels(HistoryLabels(keywordNames))
{
    setObjectName(QStringLiteral("RestoreData"));
    setWindowTitle(QStringLiteral("復元"));
    setProperty("HelpContext", 142);

    m_pages = Named<QStackedWidget>(this, "pgcMain");
    QWidget* pathPage = CopyWizard::MakePage(
        m_pages, "tabstDataPath",
        {QStringLiteral("バックアップしたデータを使用できる状態にします"),
         QStringLiteral("復元する元のデータフォルダーと、復元する先のデータフォルダーを指定してください"),
         QStringLiteral("開かれている画面はすべて閉じて作業を行います")});
    // The cast is unchecked: it relies on MakePage giving its pages a QVBoxLayout, as does the one
    // for the confirmation page.
    auto* pathLayout = static_cast<QVBoxLayout*>(pathPage->layout());
    pathLayout->addSpacing(8);
    pathLayout->addWidget(new QLabel(QStringLiteral("復元元："), pathPage));
    edtSrc = Named<TPathLineEdit>(pathPage, "edtSrc");
    bbtnBrowseSrc = MakeButton(pathPage, "bbtnBrowseSrc", QStringLiteral("参照"));
    pathLayout->addLayout(folderRow(edtSrc, bbtnBrowseSrc));
    pathLayout->addWidget(new QLabel(QStringLiteral("復元先："), pathPage));
    rbNowDataPath = Named<QRadioButton>(pathPage, "rbNowDataPath",
                                        QStringLiteral("現在のデータ保存フォルダーに上書きする"));
    rbSelectDataPath =
        Named<QRadioButton>(pathPage, "rbSelectDataPath", QStringLiteral("フォルダーを指定する"));
    pathLayout->addWidget(rbNowDataPath);
    pathLayout->addWidget(rbSelectDataPath);
    edtDest = Named<TPathLineEdit>(pathPage, "edtDest");
    bbtnBrowseDest = MakeButton(pathPage, "bbtnBrowseDest", QStringLiteral("参照"));
    pathLayout->addLayout(folderRow(edtDest, bbtnBrowseDest));
    pathLayout->addStretch();
    for (QLineEdit* edit : {edtSrc, edtDest}) {
        edit->setMaxLength(DataPathMax);
        SetImeMode(edit, imClose);
    }
    for (QPushButton* browse : {bbtnBrowseSrc, bbtnBrowseDest})
        SetButtonPicture(browse, QStringLiteral("FOLDER"));
    PaintCheckedBlue(rbNowDataPath);
    PaintCheckedBlue(rbSelectDataPath);

    QWidget* confirmPage = CopyWizard::MakePage(m_pages, "tabstConfirmation",
                                                {QStringLiteral("必要なサイズと空き容量を確認してください"),
                                                 QStringLiteral("よろしければ復元ボタンを押してください")});
    auto* confirmLayout = static_cast<QVBoxLayout*>(confirmPage->layout());
    confirmLayout->addSpacing(8);
    confirmLayout->addWidget(new QLabel(QStringLiteral("復元元："), confirmPage));
    pnlConfirmationSrc = CopyWizard::MakePanel(confirmPage, "pnlConfirmationSrc");
    confirmLayout->addWidget(pnlConfirmationSrc);
    // Which backup the folder holds, under the folder itself.
    lblBackupFound = Named<QLabel>(confirmPage, "lblBackupFound");
    confirmLayout->addWidget(lblBackupFound);
    confirmLayout->addWidget(new QLabel(QStringLiteral("復元先："), confirmPage));
    pnlConfirmationDest = CopyWizard::MakePanel(confirmPage, "pnlConfirmationDest");
    confirmLayout->addWidget(pnlConfirmationDest);
    pnlNeedSize = CopyWizard::MakePanel(confirmPage, "pnlNeedSize");
    pnlFreeSize = CopyWizard::MakePanel(confirmPage, "pnlFreeSize");
    confirmLayout->addWidget(CopyWizard::MakeSizeRow(confirmPage, pnlNeedSize, pnlFreeSize));
    confirmLayout->addStretch();

    m_result = CopyWizard::MakeResultPage(m_pages, QStringLiteral("復元が完了しました"), "lblKept");
    m_result.note->setText(QStringLiteral("×のファイルは復元されず、復元先のものがそのまま残っています"));
    // The page is reached through the list's parent, which lets the check box go below what
    // MakeResultPage has already placed.
    QWidget* resultPage = m_result.list->parentWidget();
    chkChangeDataPath =
        Named<QCheckBox>(resultPage, "chkChangeDataPath",
                         QStringLiteral("データ保存フォルダーを復元したフォルダーに変更する"));
    PaintCheckedBlue(chkChangeDataPath);
    resultPage->layout()->addWidget(chkChangeDataPath);

    btnPrior = MakeButton(this, "btnPrior", QStringLiteral("< 戻る"));
    btnNext = MakeButton(this, "btnNext", QStringLiteral("次へ >"));
    btnRestore = MakeButton(this, "btnRestore", QStringLiteral("復元"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(ButtonRow({btnPrior, btnNext, btnRestore, btnCancel, btnClose}));
    resize(600, 380);

    connect(btnNext, &QPushButton::clicked, this, &TRestoreData::btnNextClick);
    connect(btnPrior, &QPushButton::clicked, this, &TRestoreData::btnPriorClick);
    connect(btnRestore, &QPushButton::clicked, this, &TRestoreData::btnRestoreClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &TRestoreData::btnCloseClick);
    // The number tells bbtnBrowseClick which box to serve: 0 is the source, 1 the destination.
    connect(bbtnBrowseSrc, &QPushButton::clicked, this, [this] { bbtnBrowseClick(0); });
    connect(bbtnBrowseDest, &QPushButton::clicked, this, [this] { bbtnBrowseClick(1); });
    // One connection covers both radio buttons: they share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(rbNowDataPath, &QRadioButton::toggled, this, &TRestoreData::rbDataPathClick);

    auto* enter = new TEnterMovesFocus(this);
    enter->addTarget(edtSrc, [this]() -> QWidget* {
        if (edtSrc->text().trimmed().isEmpty())
            return bbtnBrowseSrc;
        return rbNowDataPath->isChecked() ? rbNowDataPath : rbSelectDataPath;
    });
    enter->addTarget(rbNowDataPath, btnNext);
    enter->addTarget(rbSelectDataPath, edtDest);
    enter->addTarget(edtDest, [this]() -> QWidget* {
        return edtDest->text().trimmed().isEmpty() ? static_cast<QWidget*>(bbtnBrowseDest) : btnNext;
    });
    enter->addNext(m_result.list);
    enter->addNext(chkChangeDataPath);

    // Opening.
    SetPathText(edtSrc, DataFolder);
    // Both boxes start at the data folder. As a destination that matches the checked radio button;
    // as a source btnNextClick refuses it, so the user has to name another folder before going on.
    SetPathText(edtDest, DataFolder);
    rbNowDataPath->setChecked(true);
    rbDataPathClick();
    btnPrior->setEnabled(false);
    btnRestore->setEnabled(false);
    // Close takes part only once there is a result; until then the wizard is left by Cancel.
    btnClose->hide();
    showPage(0);
}

bool TRestoreData::ChangeDataPathChecked() const
{
    return chkChangeDataPath->isChecked();
}

void TRestoreData::showPage(int page)
{
    m_pages->setCurrentIndex(page);
}

void TRestoreData::rbDataPathClick()
{
    const bool select = rbSelectDataPath->isChecked();
    // The enabled state is also read by btnNextClick, which moves the focus to this box only when
    // the user can type in it.
    SetEditEnabled(edtDest, select);
    bbtnBrowseDest->setEnabled(select);
}

void TRestoreData::bbtnBrowseClick(int tag)
{
    QLineEdit* edit = tag == 0 ? edtSrc : edtDest;
    // Goes in as the folder to start from and comes back as the one chosen. Text that names no
    // existing folder is replaced by DataRootFolder, and the edit box changes only if SelectFolder
    // succeeds.
    QString path = edit->text().trimmed();
    if (!QFileInfo(path).isDir())
        path = DataRootFolder;
    const QString title =
        QString::fromUtf8(tag == 0 ? "復元する元のデータフォルダー" : "復元する先のデータフォルダー") +
        QStringLiteral("を指定してください");
    if (SelectFolder(path, this, title, false, true)) {
        SetPathText(edit, path);
        TEnterMovesFocus::focusWithCaretAtEnd(edit);
    }
}

// Takes the wizard from the folder page to the confirmation page. The checks run from cheap to
// costly: the two paths, a cut backup in the source, the amount of data, then the full check of
// what would be read. A refusal at any of them shows its reason and leaves the page and the
// buttons as they were. The folders and books stored here are what btnRestoreClick later uses
// without reading the edit boxes again.
void TRestoreData::btnNextClick()
{
    const QString source = SystemPaths::WithSlash(edtSrc->text().trimmed());
    // Emptiness is tested on the typed text, since WithSlash may already have added to the path.
    const bool missing = edtSrc->text().trimmed().isEmpty() || !QFileInfo(source).isDir();
    // The data folder in use is refused as a source even when the destination is a different
    // folder.
    if (missing || SameFolder(source, DataFolder)) {
        inform(this, missing
                         ? QStringLiteral("復元元フォルダーが見つかりません  ")
                         : QStringLiteral("復元元に現在使用しているデータ保存フォルダーを指定しています  "));
        TEnterMovesFocus::focusWithCaretAtEnd(edtSrc);
        return;
    }
    // With the overwrite option the data folder itself is taken, and whatever the disabled box
    // holds is ignored.
    const QString destText = rbNowDataPath->isChecked() ? DataFolder : edtDest->text().trimmed();
    const QString dest = SystemPaths::WithSlash(destText);
    if (SameFolder(dest, source)) {
        inform(this, QStringLiteral("復元元と復元先で同じフォルダーを指定しています  "));
        TEnterMovesFocus::focusWithCaretAtEnd(edtDest->isEnabled() ? edtDest : edtSrc);
        return;
    }
    // A backup into this folder that was cut while swapping is put right before anything of it is read.
    QString cause;
    // The lambda runs at once and exists for its scope: the hourglass ends with it, before a
    // message can wait for the user.
    const TBackupRecovery recovery = [&] {
        TBusyCursor busy;
        return RecoverBackupFolder(source, &cause);
    }();
    // The other outcomes go on, and BackupFoundText tells of a completed or undone swap on the
    // next page.
    if (recovery == TBackupRecovery::Busy || recovery == TBackupRecovery::Failed) {
        inform(this, recovery == TBackupRecovery::Busy
                         ? QStringLiteral("復元元フォルダーには、いまバックアップが書き込まれています  \r\n"
                                          "終わってから、もう一度行ってください  ")
                         : QStringLiteral("復元元フォルダーの中断されたバックアップを元に戻せませんでした  "
                                          "\r\n\r\n") +
                               cause + QStringLiteral("  "));
        TEnterMovesFocus::focusWithCaretAtEnd(edtSrc);
        return;
    }
    // These have to be set before measure, which reads the source and the books from the members.
    // A refusal further down leaves them set, but the restore button is still disabled then and
    // the next pass overwrites them.
    m_source = source;
    m_dest = dest;
    m_books = RestoreBookNames(m_source);
    lblBackupFound->setText(BackupFoundText(m_source, recovery));
    pnlConfirmationSrc->setPath(m_source);
    pnlConfirmationDest->setPath(m_dest);
    measure(DiskSpaceOf(destText));
    // Nothing to copy ends the step here, so the confirmation page never opens for an empty
    // source.
    if (m_needSize == 0) {
        inform(this, QStringLiteral("復元元フォルダーには復元するデータがありません  "));
        return;
    }
    // Everything the restore would read is checked before the way to it opens.
    const TRestoreRefusal refusal = [&] {
        TBusyCursor busy;
        return RestoreRefusal(m_source, m_dest, m_books);
    }();
    if (refusal.refused()) {
        inform(this, refusal.text);
        // The refusal says which folder is to blame. If it is the destination but the overwrite
        // option has its box disabled, the focus goes to the source, the one box that can be
        // edited.
        TEnterMovesFocus::focusWithCaretAtEnd(refusal.destination && edtDest->isEnabled() ? edtDest : edtSrc);
        return;
    }
    btnPrior->setEnabled(true);
    btnRestore->setEnabled(true);
    // With Next off, the folders can be changed only by going back, and that switches the restore
    // button off again.
    btnNext->setEnabled(false);
    showPage(1);
    btnRestore->setFocus();
}

// Sets the sizes that btnNextClick and ConfirmCopy judge by, from m_source and m_books. Without
// disk information both the free space and the cluster size count as 0; the free size panel gets
// the optional itself, so it can still tell unknown from full.
void TRestoreData::measure(const std::optional<TDiskSpace>& space)
{
    QList<TBookCopy> books;
    // A restore keeps the names of the books, so one name fills all three fields.
    for (const QString& name : m_books)
        books.append({name, name, name});
    m_freeSize = space ? space->freeBytes : 0;
    m_needSize = MeasureData(TDataParts::OfBackup(m_source), books, space ? space->clusterSize : 0);
    pnlNeedSize->setText(KilobyteText(m_needSize));
    pnlFreeSize->setText(CopyWizard::FreeSizeText(space));
}

// Reverses the button states set by btnNextClick, so that the checks run again before another
// restore can start.
void TRestoreData::btnPriorClick()
{
    btnPrior->setEnabled(false);
    btnRestore->setEnabled(false);
    btnNext->setEnabled(true);
    showPage(0);
    TEnterMovesFocus::focusWithCaretAtEnd(edtSrc);
}

// Runs the restore that btnNextClick prepared: confirmation, closing of the child windows, the
// copy, then the result page. Until the copy returns, each way out leaves the wizard on the
// confirmation page with its buttons unchanged, so the user can try again, go back or cancel.
void TRestoreData::btnRestoreClick()
{
    if (!CopyWizard::ConfirmCopy(this, m_needSize, m_freeSize,
                                 QStringLiteral("バックアップデータの復元を行います  \r\nよろしいですか？  "),
                                 m_dest, QStringLiteral("復元先"), btnPrior))
        return;
    // The windows are closed only after the user has agreed, so a refusal costs no open work. An
    // empty callback counts as consent.
    if (m_closeChildWindows && !m_closeChildWindows())
        return;
    // Draws the dialog at once, where update() would wait for the event loop; the restore starts
    // before control returns there.
    repaint();
    // The hourglass is local to the try block and so has ended before a handler shows its message.
    // The refusal is caught ahead of the general exception so that its text reaches the user.
    // m_report changes only when RunRestore returns, and a returned report can still hold
    // failures, which failed() tells.
    try {
        TBusyCursor busy;
        m_report = RunRestore(m_source, m_dest, m_books, m_historyLabels);
    } catch (const ERestoreRefused& e) {
        // The backup changed since Next: nothing was placed.
        inform(this, e.text());
        return;
    } catch (const std::exception&) {
        // The run has put its files back and reopened the tables; the wizard stays where it was.
        return;
    }
    // A restore that failed is not offered as the data folder to switch to; the user may still choose it.
    const bool otherFolder = !SameFolder(m_dest, DataFolder);
    // Three cases: another folder without failures gives a checked box that can be changed,
    // another folder with failures an unchecked one that can be changed, and the data folder
    // itself an unchecked, disabled one, so that btnCloseClick then merely closes.
    chkChangeDataPath->setChecked(otherFolder && !m_report.failed());
    chkChangeDataPath->setEnabled(otherFolder);
    CopyWizard::ShowResult(m_pages, m_result, m_report, QStringLiteral("復元が完了しました"),
                           QStringLiteral("復元に失敗しました"), btnPrior, btnRestore, btnCancel, btnClose);
}

// Builds the line under the source on the confirmation page: the time of the backup, if it has a
// valid one, then what became of a cut backup. Hours and minutes have two digits, so five past
// nine in the morning reads 09:05.
QString BackupFoundText(const QString& backupFolder, TBackupRecovery recovery)
{
    const QDateTime time = BackupTime(backupFolder);
    QString text = time.isValid() ? time.toString(QStringLiteral("yyyy/MM/dd hh:mm")) +
                                        QStringLiteral(" のバックアップを復元します")
                                  : QString();
    // A recovery the start ran before is told here as well.
    if (recovery == TBackupRecovery::None)
        recovery = ReadBackupCutNote(backupFolder).recovery;
    // The remaining values add nothing; btnNextClick has already turned back on Busy and Failed.
    if (recovery == TBackupRecovery::Completed)
        text += QStringLiteral("\n（中断されていたバックアップの入れ替えを完了しました）");
    else if (recovery == TBackupRecovery::Restored)
        text += QStringLiteral("\n（中断されたバックアップを取り消し、その前のバックアップに戻しました）");
    return text;
}

namespace {

// Ends a loop once the watched window has been painted.
class TPaintedQuits : public QObject
{
public:
    // Keeps only a reference, so the loop has to outlive the filter; runShowingNotice declares the
    // loop first for that reason.
    explicit TPaintedQuits(QEventLoop& loop) : m_loop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the paint event before the window does. Queuing the quit lets that
        // painting finish first; a direct call could end the loop with the window still blank.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Passes the event on, as the window would otherwise never draw its text.
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_loop;
};

// Runs work under the hourglass with a small window of text on screen, for long work before any other
// window shows: work begins once the window has been drawn, and the window goes when it ends.
void runShowingNotice(const QString& text, const std::function<void()>& work)
{
    // Without a parent the label is a window of its own, and as a local it disappears on return,
    // also when work throws.
    QLabel notice(text);
    notice.setObjectName(QStringLiteral("lblNotice"));
    notice.setWindowTitle(ProductTitle);
    notice.setMargin(24);
    notice.setAlignment(Qt::AlignCenter);
    QEventLoop loop;
    TPaintedQuits painted(loop);
    notice.installEventFilter(&painted);
    notice.show();
    // A platform that never paints the window does not hold the work back.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    // Keys and clicks are held back while the loop waits, so the user cannot act on the window
    // before work begins.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop has done its part; paint events arriving during work must not post further quits to
    // it.
    notice.removeEventFilter(&painted);
    TBusyCursor busy;
    // Runs on this thread and is finished on return, so callers may let it fill their own locals
    // by reference.
    work();
}

} // namespace

// Puts right what an interrupted run left behind, in a fixed order: SettleCutKykbn, the last
// backup, then the restores. Each restore is settled and reported before the next begins, and
// nothing is shown where nothing was found.
void SettleCutWorkAtStart(QWidget* owner)
{
    SettleCutKykbn(owner);
    // Only the last backup's destination is known; one on a stick that is not there waits for the next.
    const QString backup = LastBackupFolder();
    // The recovery runs as part of building the text, so it takes place even when the text comes
    // back empty and no message appears.
    if (!backup.isEmpty() && QFileInfo(backup).isDir())
        if (const QString text = BackupRecoveryText(backup, RecoverBackupFolder(backup)); !text.isEmpty())
            MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbIconExclamation);
    // A restore is looked for in the data folder and in the other folders restores were run into; one on a
    // stick that is not there waits for the next start.
    QStringList folders{DataFolder};
    for (const QString& folder : RestoreFolders()) {
        // Three cases: the data folder is already first in the list, so its entry is dropped
        // rather than settled twice; a folder that is there without a mark has no cut restore and
        // is forgotten; one that is missing matches neither branch and stays remembered.
        if (SameFolder(folder, DataFolder) || (QFileInfo(folder).isDir() && !ReadRestoreMark(folder)))
            ForgetRestoreFolder(folder);
        else if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    for (const QString& folder : folders) {
        // The data folder entered the list untested, so the mark is looked for here, before the
        // waiting window can appear needlessly.
        if (!ReadRestoreMark(folder))
            continue;
        // Finishing a cut restore copies the whole backup again before any window shows: the user sees why
        // the start takes long.
        TCutRestore cut;
        // cut is filled through the reference before this call returns, so the lines below read
        // the finished outcome.
        runShowingNotice(QStringLiteral("前回中断された復元の続きを行っています\nしばらくお待ちください"),
                         [&] { cut = SettleCutRestore(folder); });
        // The mark may turn out to need no report, and then the start goes on silently. The icon
        // separates a restore that was finished from one that was not.
        if (cut.found)
            MessageBoxPos(owner, cut.text, ProductTitle,
                          cut.finished ? MsgSeam::MbIconInformation : MsgSeam::MbIconExclamation);
    }
}

// Leaves the result page. If the box is checked, the program's data folder moves to the restored
// one first; the list then learns of it through ChangeDataPathChecked.
void TRestoreData::btnCloseClick()
{
    if (ChangeDataPathChecked()) {
        // The restored folder is this copy's from now on; another copy's restore there keeps it as it is.
        if (!DataFolderUse::Hold(m_dest)) {
            // The wizard stays open with the old folder still in use, so the user can uncheck the
            // box and close without switching.
            inform(this, DataFolderUse::BusyText());
            return;
        }
        // The old folder is given up only after the new one is held, so a failed hold leaves the
        // program with its folder. It must also come before the assignment, while DataFolder still
        // names the old one.
        DataFolderUse::Drop(DataFolder);
        DataFolder = m_dest;
        // Neither this call nor the next is given a folder, so DataFolder has to name the new one
        // by now.
        SetDataSubFolders();
        WriteBackDataPath();
    }
    accept();
}
