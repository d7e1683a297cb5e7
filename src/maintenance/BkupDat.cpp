// The backup wizard and the page parts it shares with the restore wizard.
#include "maintenance/BkupDat.h"

#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "maintenance/BackupRun.h"
#include "platform/PathBoxes.h"
#include "platform/SystemPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace CopyWizard {

// The stack numbers its pages in the order of these calls, and later code goes by that number:
// TBackupData makes the path page (0), the confirmation page (1) and then the result page (2), and
// ShowResult switches straight to 2. A page added in between would shift them. The layout must
// stay a QVBoxLayout, because TBackupData casts it back to one to append its own rows below the
// headings.
QWidget* MakePage(QStackedWidget* pages, const char* name, const QStringList& headings)
{
    auto* page = Named<QWidget>(pages, name);
    auto* layout = new QVBoxLayout(page);
    for (int i = 0; i < headings.size(); ++i) {
        auto* heading = new QLabel(headings[i], page);
        if (i == 0) {
            QFont font = heading->font();
            font.setBold(true);
            heading->setFont(font);
        }
        layout->addWidget(heading);
    }
    pages->addWidget(page);
    return page;
}

TPathLabel* MakePanel(QWidget* parent, const char* name)
{
    auto* panel = Named<TPathLabel>(parent, name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(80);
    return panel;
}

// The caller makes both panels and keeps the pointers to set their text later. Adding the row to
// the box's layout turns them into children of the box, whatever parent they were made with.
QWidget* MakeSizeRow(QWidget* parent, QLabel* needSize, QLabel* freeSize)
{
    auto* box = new QWidget(parent);
    auto* grid = new QVBoxLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("必要なサイズ："), box));
    needSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(needSize);
    row->addWidget(new QLabel(QStringLiteral("KB ／ 現在の空き容量："), box));
    freeSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(freeSize);
    row->addWidget(new QLabel(QStringLiteral("KB"), box));
    row->addStretch();
    grid->addLayout(row);
    auto* note = new QLabel(
        QStringLiteral("※必要サイズは環境によって誤差がでますので、目安として参考にしてください"), box);
    note->setStyleSheet(QStringLiteral("color: red"));
    note->setWordWrap(true);
    grid->addWidget(note);
    return box;
}

QTreeWidget* MakeResultList(QWidget* parent)
{
    auto* list = Named<QTreeWidget>(parent, "lvResult");
    list->setHeaderLabels({QStringLiteral("ファイル"), QStringLiteral("成否"), QStringLiteral("要因")});
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setColumnWidth(0, 200);
    list->setColumnWidth(1, 48);
    // The cause gets whatever width the two fixed columns leave.
    list->header()->setStretchLastSection(true);
    return list;
}

void FillResultList(QTreeWidget* list, const TCopyReport& report)
{
    list->clear();
    for (const TCopyLine& line : report.all()) {
        auto* item = new QTreeWidgetItem(list, {line.label, CopyResultMark(line.code), CopyResultText(line)});
        // A long cause can be cut off in its column, so the tooltip carries the full text.
        item->setToolTip(2, CopyResultText(line));
        item->setTextAlignment(1, Qt::AlignCenter);
    }
}

QString FreeSizeText(const std::optional<TDiskSpace>& space)
{
    return space ? KilobyteText(space->freeBytes) : QStringLiteral("--- ");
}

// Runs its checks from the one that changes nothing to the one that writes: space, question,
// folder. The destination is therefore made only after both questions were answered yes, and a
// refusal at an earlier step leaves the disk as it was.
bool ConfirmCopy(QWidget* owner, qint64 needSize, qint64 freeSize, const QString& question,
                 const QString& dest, const QString& folderWord, QWidget* prior)
{
    // Equal sizes pass: 5000 bytes needed with 5000 free goes on, with 4999 free it stops.
    // TBackupData hands over 0 when the free space is unknown, so the copy is then refused here as
    // soon as anything at all is needed.
    if (freeSize < needSize) {
        MessageBoxPos(owner, QStringLiteral("空き容量が足りません  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        prior->setFocus();
        return false;
    }
    // The second button, No, is the default, so a stray Enter does not start the copy. The
    // question about making the folder below has no such default.
    if (MessageBoxPos(owner, question, ProductTitle,
                      MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return false;
    if (!QFileInfo(dest).isDir()) {
        if (MessageBoxPos(owner,
                          folderWord +
                              QStringLiteral("フォルダーが見つかりません  \r\n作成してもよろしいですか？  "),
                          ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
            return false;
        QString cause;
        // The folder is looked up again even after a reported success, since the copy needs a real
        // folder there. The cause goes on a line of its own and is left out when none was given.
        if (!MakeFolderPath(dest, &cause) || !QFileInfo(dest).isDir()) {
            MessageBoxPos(
                owner,
                folderWord + QStringLiteral("フォルダーが作成できませんでした  ") +
                    (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause + QStringLiteral("  ")),
                ProductTitle, MsgSeam::MbIconInformation);
            return false;
        }
    }
    return true;
}

// MakePage returns only the page, so the two labels are fetched back from its direct children,
// which Qt lists in the order they were made: the heading first, then the empty one that becomes
// the note. Changing the headings passed here changes which label is which.
TResultPage MakeResultPage(QStackedWidget* pages, const QString& heading, const char* noteName)
{
    QWidget* page = MakePage(pages, "tabstResult", {heading, QString()});
    const QList<QLabel*> headings = page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    TResultPage result{headings.value(0), headings.value(1), MakeResultList(page)};
    result.heading->setObjectName(QStringLiteral("lblResult"));
    result.note->setObjectName(QLatin1String(noteName));
    // Hidden until ShowResult finds a failure; the text may be set before that.
    result.note->hide();
    page->layout()->addWidget(result.list);
    return result;
}

// Has to run after the copy, with the note's text already set, since only its visibility is
// decided here. The report alone chooses between done and failed, so heading, colour and note
// agree with the listed lines.
void ShowResult(QStackedWidget* pages, const TResultPage& page, const TCopyReport& report,
                const QString& done, const QString& failed, QPushButton* prior, QPushButton* run,
                QPushButton* cancel, QPushButton* close)
{
    const bool fault = report.failed();
    page.heading->setText(fault ? failed : done);
    // An empty style sheet takes the red away again, so the colour always follows the latest
    // report.
    page.heading->setStyleSheet(fault ? QStringLiteral("color: red") : QString());
    page.note->setVisible(fault);
    FillResultList(page.list, report);
    // The run is over, so neither a step back nor a second copy is offered from this page.
    prior->setEnabled(false);
    run->setEnabled(false);
    cancel->hide();
    close->show();
    pages->setCurrentIndex(2);
    close->setFocus();
}

} // namespace CopyWizard

// Builds the pages in the order their numbers depend on, then the buttons shared by all of them,
// and calls FormCreate last because it works on widgets that must exist by then. The source folder
// is taken from DataFolder once, here, and both the measuring and the copy read from that stored
// value.
TBackupData::TBackupData(QWidget* owner, const QStringList& keywordNames)
    : QDialog(owner), m_source(DataFolder), m_historyLabels(HistoryLabels(keywordNames))
{
    setObjectName(QStringLiteral("BackupData"));
    setWindowTitle(QStringLiteral("バックアップ"));
    setProperty("HelpContext", 141);

    m_pages = Named<QStackedWidget>(this, "pgcMain");
    QWidget* pathPage = CopyWizard::MakePage(m_pages, "tabstDataPath",
                                             {QStringLiteral("使用しているデータのバックアップをとります"),
                                              QStringLiteral("保存先のフォルダーを指定してください")});
    auto* pathLayout = static_cast<QVBoxLayout*>(pathPage->layout());
    pathLayout->addSpacing(12);
    pathLayout->addWidget(new QLabel(QStringLiteral("保存先："), pathPage));
    auto* destRow = new QHBoxLayout;
    edtDest = Named<TPathLineEdit>(pathPage, "edtDest");
    edtDest->setMaxLength(DataPathMax);
    SetImeMode(edtDest, imClose);
    bbtnBrowseDest = MakeButton(pathPage, "bbtnBrowseDest", QStringLiteral("参照"));
    SetButtonPicture(bbtnBrowseDest, QStringLiteral("FOLDER"));
    destRow->addWidget(edtDest, 1);
    destRow->addWidget(bbtnBrowseDest);
    pathLayout->addLayout(destRow);
    pathLayout->addStretch();

    QWidget* confirmPage =
        CopyWizard::MakePage(m_pages, "tabstConfirmation",
                             {QStringLiteral("必要なサイズと空き容量を確認してください"),
                              QStringLiteral("よろしければバックアップボタンを押してください")});
    auto* confirmLayout = static_cast<QVBoxLayout*>(confirmPage->layout());
    confirmLayout->addSpacing(12);
    confirmLayout->addWidget(new QLabel(QStringLiteral("保存先："), confirmPage));
    pnlConfirmationDest = CopyWizard::MakePanel(confirmPage, "pnlConfirmationDest");
    confirmLayout->addWidget(pnlConfirmationDest);
    pnlNeedSize = CopyWizard::MakePanel(confirmPage, "pnlNeedSize");
    pnlFreeSize = CopyWizard::MakePanel(confirmPage, "pnlFreeSize");
    confirmLayout->addWidget(CopyWizard::MakeSizeRow(confirmPage, pnlNeedSize, pnlFreeSize));
    confirmLayout->addStretch();

    m_result =
        CopyWizard::MakeResultPage(m_pages, QStringLiteral("バックアップが完了しました"), "lblRemoved");

    btnPrior = MakeButton(this, "btnPrior", QStringLiteral("< 戻る"));
    btnNext = MakeButton(this, "btnNext", QStringLiteral("次へ >"));
    btnBackup = MakeButton(this, "btnBackup", QStringLiteral("バックアップ"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(ButtonRow({btnPrior, btnNext, btnBackup, btnCancel, btnClose}));
    resize(600, 340);

    connect(btnNext, &QPushButton::clicked, this, &TBackupData::btnNextClick);
    connect(btnPrior, &QPushButton::clicked, this, &TBackupData::btnPriorClick);
    connect(btnBackup, &QPushButton::clicked, this, &TBackupData::btnBackupClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Close accepts the dialog after a failed run as well; Report() is what tells how the run
    // went.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbtnBrowseDest, &QPushButton::clicked, this, &TBackupData::bbtnBrowseDestClick);
    auto* enter = new TEnterMovesFocus(this);
    // The target is chosen when Enter is pressed, not now: an empty or blank field leads to the
    // browse button, a filled one to Next.
    enter->addTarget(edtDest, [this]() -> QWidget* {
        return edtDest->text().trimmed().isEmpty() ? static_cast<QWidget*>(bbtnBrowseDest) : btnNext;
    });
    enter->addNext(m_result.list);
    FormCreate();
}

// Proposes a folder below the data folder named after the current second, so that backups taken
// one after another get folders of their own; at 14:07:09 the name ends in "140709/". The folder
// is not made here, only once the copy is confirmed.
void TBackupData::FormCreate()
{
    SetPathText(edtDest, DataFolder +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss")) +
                             QLatin1Char('/'));
    edtDest->setCursorPosition(int(edtDest->text().size()));
    btnPrior->setEnabled(false);
    btnBackup->setEnabled(false);
    btnClose->hide();
    showPage(0);
}

void TBackupData::showPage(int page)
{
    m_pages->setCurrentIndex(page);
}

void TBackupData::focusDest()
{
    TEnterMovesFocus::focusWithCaretAtEnd(edtDest);
}

void TBackupData::bbtnBrowseDestClick()
{
    QString path = edtDest->text().trimmed();
    // The proposed folder normally does not exist yet, so browsing then starts at the data root.
    // SelectFolder also returns the choice through path, and a cancelled selection leaves the
    // field as it was.
    if (!QFileInfo(path).isDir())
        path = DataRootFolder;
    if (SelectFolder(path, this, QStringLiteral("保存先のフォルダーを指定してください"), false, true)) {
        SetPathText(edtDest, path);
        focusDest();
    }
}

// Moves on only when the folder passes both checks; otherwise the page stays and the caret returns
// to the field. Sizes are measured on each pass, so going back and choosing another folder gives
// fresh figures.
void TBackupData::btnNextClick()
{
    // No folder given is told as such, not later as a disc without room.
    if (edtDest->text().trimmed().isEmpty()) {
        MessageBoxPos(this, QStringLiteral("保存先のフォルダーを指定してください  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        focusDest();
        return;
    }
    // RunBackup expects the final "/", and the "Category/" comparison below appends to it
    // directly.
    const QString dest = SystemPaths::WithSlash(edtDest->text().trimmed());
    // A backup's category tables would land on the ones in use in a folder above the data folder.
    if (SameFolder(dest, DataFolder) || SameFolder(dest + QStringLiteral("Category/"), CategoryFolder)) {
        MessageBoxPos(this, QStringLiteral("現在使用しているデータ保存フォルダーを指定しています  "),
                      ProductTitle, MsgSeam::MbIconInformation);
        focusDest();
        return;
    }
    // Stored only after the checks, so the confirmation page and the copy use the same accepted
    // folder.
    m_dest = dest;
    pnlConfirmationDest->setPath(m_dest);
    MeasureBackup();
    btnPrior->setEnabled(true);
    btnBackup->setEnabled(true);
    btnNext->setEnabled(false);
    showPage(1);
    btnBackup->setFocus();
}

void TBackupData::MeasureBackup()
{
    // Only a typed absolute folder has a file system to ask.
    const std::optional<TDiskSpace> space = DiskSpaceOf(edtDest->text().trimmed());
    // Unknown space becomes 0 in both numbers, while the panel shows dashes instead of a zero. The
    // cluster size has to be set before MeasureData, which takes it for the needed size.
    m_clusterSize = space ? space->clusterSize : 0;
    m_freeSize = space ? space->freeBytes : 0;
    m_needSize =
        MeasureData(TDataParts::OfDataFolder(m_source, CategoryFolder), BackupBooks(), m_clusterSize);
    pnlNeedSize->setText(KilobyteText(m_needSize));
    pnlFreeSize->setText(CopyWizard::FreeSizeText(space));
}

// Undoes the button states set by btnNextClick. m_dest keeps its value until the next accepted
// folder replaces it.
void TBackupData::btnPriorClick()
{
    btnPrior->setEnabled(false);
    btnBackup->setEnabled(false);
    btnNext->setEnabled(true);
    showPage(0);
    focusDest();
}

void TBackupData::btnBackupClick()
{
    // Has to be read before ConfirmCopy, which may make the folder; afterwards a new folder could
    // not be told from one that was there before.
    const bool destExisted = QFileInfo(m_dest).isDir();
    if (!CopyWizard::ConfirmCopy(this, m_needSize, m_freeSize,
                                 QStringLiteral("データのバックアップを行います  \r\nよろしいですか？  "),
                                 m_dest, QStringLiteral("保存先"), btnPrior))
        return;
    // The copy runs in this thread and holds up the event loop, so the window is painted now to
    // clear away what the message boxes covered.
    repaint();
    TBackupOutcome outcome;
    {
        // The inner block ends the busy cursor before the result page appears.
        TBusyCursor busy;
        outcome = RunBackup(TDataParts::OfDataFolder(m_source, CategoryFolder), m_dest, BackupBooks(),
                            m_historyLabels);
        // A folder made for a backup that failed goes again when nothing else came into it.
        if (!outcome.placed && !destExisted)
            QDir().rmdir(m_dest);
    }
    m_report = outcome.report;
    // Set on success too, where ShowResult keeps it hidden.
    m_result.note->setText(
        outcome.earlier
            ? QStringLiteral("今回のバックアップは保存されず、保存先にあった以前のバックアップはそのままです")
            : QStringLiteral("保存先にコピーしたファイルは削除しました"));
    CopyWizard::ShowResult(m_pages, m_result, m_report, QStringLiteral("バックアップが完了しました"),
                           QStringLiteral("バックアップに失敗しました"), btnPrior, btnBackup, btnCancel,
                           btnClose);
}
