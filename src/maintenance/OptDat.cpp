// The pack of the current book's table and the sender table.
#include "maintenance/OptDat.h"

#include "core/AdrsFolderList.h"
#include "core/MainSettings.h"
#include "core/DataFolderUse.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "maintenance/TableTools.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString PackFailure = QStringLiteral("データの最適化ができませんでした");

// The work handed to WorkOnExclusiveTable for both tables. The hook comes first, so it meets the
// file before the pack changes it.
void pack(Table& table)
{
    RunTableToolHook(QStringLiteral("pack"), table.filePath());
    table.pack();
}

} // namespace

// Works on the book first, then on the sender table. A failure on the book leaves the sender table
// untouched; a failure on the sender table leaves the book packed.
bool PackTables(QWidget* owner)
{
    // Checked before the index is used below; with no current book neither table is packed.
    if (CurrentAdrsIndex < 0 || CurrentAdrsIndex >= AdrsFolderList.size())
        return false;
    const QString folder = AdrsFolderList[CurrentAdrsIndex].Folder;
    // Kept outside the block so that the book's shared table is open again before the sender table
    // is closed.
    bool ok = false;
    {
        const TSharedTableClosed closed(TDMQuenrid215::tkAdrs);
        ok = WorkOnExclusiveTable(owner, folder, PackFailure, pack);
    }
    if (!ok)
        return false;
    const TSharedTableClosed closed(TDMQuenrid215::tkSender);
    return WorkOnExclusiveTable(owner, QString(), PackFailure, pack);
}

TOptimizeData::TOptimizeData(QWidget* owner, std::function<bool()> closeChildren)
    : QDialog(owner), m_closeChildren(std::move(closeChildren))
{
    setObjectName(QStringLiteral("OptimizeData"));
    setWindowTitle(QStringLiteral("データの最適化"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, 143);
    btnOptimize = MakeButton(this, "btnOptimize", QStringLiteral("最適化"), true);
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    connect(btnOptimize, &QPushButton::clicked, this, &TOptimizeData::btnOptimizeClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("データの最適化を行います")));
    layout->addWidget(new QLabel(QStringLiteral("開かれている画面はすべて閉じて作業を行います")));
    layout->addWidget(new QLabel(
        QStringLiteral("最適化前データは 「backup.opt」 というフォルダー下にバックアップが作成されます")));
    layout->addLayout(ButtonRow({btnOptimize, btnClose}));
}

void TOptimizeData::btnOptimizeClick()
{
    // A false answer ends the run before the folder is claimed or any copy is made.
    if (!ConfirmToolRun(this, QStringLiteral("データの最適化を行います  \r\nよろしいですか？  "),
                        m_closeChildren))
        return;
    // Outlives the block, so the folder claim and the hourglass have ended before the closing
    // message waits for the user.
    bool packed = false;
    {
        // Another copy of the program (a second login) may have these tables open.
        const TDataFoldersAlone alone({DataFolder});
        if (!alone.Held()) {
            MessageBoxPos(this, DataFolderUse::InUseText(QStringLiteral("最適化")), ProductTitle,
                          MsgSeam::MbIconStop);
            return;
        }
        const TBusyCursor busy;
        // The order of the && matters: the tables are packed only after their safety copy has
        // succeeded.
        packed = MakeSafetyCopy(this, TBackupWork::Optimize, {CurrentAdrsIndex}, true) && PackTables(this);
    }
    // The dialog stays open after a failure, so the user can try again or close it.
    if (!packed)
        return;
    MessageBoxPos(this, QStringLiteral("最適化が完了しました  "), ProductTitle, MsgSeam::MbIconInformation);
    accept();
}
