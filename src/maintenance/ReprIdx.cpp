// The index repair of one address book and the sender table.
#include "maintenance/ReprIdx.h"

#include "core/AdrsFolderList.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "maintenance/TableTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>

namespace {

const QString RepairFailure = QStringLiteral("インデックスの修復ができませんでした");

// The records of a table cannot all be read: no index can be made from them.
struct TRecordsUnreadable
{
};

// Works in two stages: the indexes are regenerated in place and checked, and only if that throws
// damage or the check still finds something is the table rebuilt and checked again. A rebuild
// stopped by damage leaves as TRecordsUnreadable, so that RepairTables can tell lost records from
// other failures.
void repairIndexes(Table& table)
{
    RunTableToolHook(QStringLiteral("reindex"), table.filePath());
    try {
        table.regenerateIndexes();
        // An empty list means a sound table and ends the work. A list with entries falls through
        // to the rebuild, just as the caught damage does.
        if (table.integrityCheck().isEmpty())
            return;
    } catch (const TableDamagedError&) {
        // An index too damaged to regenerate in place is made anew from the records below.
    }
    try {
        table.rebuild();
    } catch (const TableDamagedError&) {
        throw TRecordsUnreadable{};
    }
    // The rebuilt table has to pass the same check; two remaining problems become one error text
    // of two lines.
    const QStringList problems = table.integrityCheck();
    if (!problems.isEmpty())
        throw TableDamagedError(problems.join(QLatin1Char('\n')));
}

// The index is not checked here: callers must pass a book inside AdrsFolderList, as RepairTables
// does by testing withBook first.
QString bookLabel(int book)
{
    return QStringLiteral("アドレス帳： ") + AdrsFolderList[book].Name;
}

const QString SenderLabel = QStringLiteral("差出人データ");

} // namespace

TRepairResult RepairTables(QWidget* owner, int book, bool sender)
{
    TRepairResult result;
    TDMQuenrid215* dm = DMQuenrid215;
    if (!dm)
        return {true, {}, {}};
    // Both -1 and an index past the end mean that no book is wanted: it is neither opened nor
    // listed as skipped.
    const bool withBook = book >= 0 && book < AdrsFolderList.size();
    // The shared references go for the run and come back after the exclusive objects are closed.
    std::optional<TSharedTableClosed> adrsClosed;
    // Both optionals stand before the scope guard on purpose. Locals end in reverse order, so on
    // each way out the guard closes the exclusive tables first and only then do the shared ones
    // return.
    std::optional<TSharedTableClosed> senderClosed;
    bool adrsOpen = false;
    bool senderOpen = false;
    if (withBook) {
        // Only the current book's shared table has to give way; for another book it stays open
        // during the run.
        if (book == CurrentAdrsIndex)
            adrsClosed.emplace(TDMQuenrid215::tkAdrs);
        // A refused open tells its own message; the book is skipped and the sender table still repaired.
        adrsOpen = dm->OpenAdrsExclusive(AdrsFolderList[book].Folder);
        if (!adrsOpen)
            result.skipped.append(bookLabel(book));
    }
    if (sender) {
        senderClosed.emplace(TDMQuenrid215::tkSender);
        senderOpen = dm->OpenSenderExclusive();
        if (!senderOpen)
            result.skipped.append(SenderLabel);
    }
    // Closes only what was really opened, on the early returns and on an exception as well.
    const auto closeExclusive = qScopeGuard([&] {
        if (adrsOpen)
            dm->CloseAdrsExclusive();
        if (senderOpen)
            dm->CloseSenderExclusive();
    });
    // The safety copy is made while nobody can write the tables, and before anything changes.
    if (!MakeSafetyCopy(owner, TBackupWork::RepairIndex, adrsOpen ? QList<int>{book} : QList<int>{},
                        senderOpen)) {
        // The tables are still untouched here, and the guard closes them on the way out.
        result.failed = true;
        return result;
    }
    // A table is asked for only when its open succeeded; otherwise the entry holds a null pointer
    // that the loop's open test keeps from being used.
    const struct
    {
        bool open;
        Table* table;
        QString label;
    } tables[] = {
        {adrsOpen, adrsOpen ? dm->AdrsExclusiveTable() : nullptr, withBook ? bookLabel(book) : QString()},
        {senderOpen, senderOpen ? dm->SenderExclusiveTable() : nullptr, SenderLabel},
    };
    // The book goes before the sender table. A failure on the book returns with the sender table
    // untried, while a failure on the sender table leaves the book repaired and listed in the
    // result.
    for (const auto& t : tables) {
        if (!t.open)
            continue;
        try {
            repairIndexes(*t.table);
            // Reached only when repairIndexes returned normally, so a table that threw is never
            // listed as repaired.
            result.repaired.append(t.label);
        } catch (const TRecordsUnreadable&) {
            MessageBoxPos(owner,
                          RepairFailure + QStringLiteral("  \r\n\r\n  ") + t.label +
                              QStringLiteral("  \r\n  データそのものが壊れていて、読み出せないデータがあります  "
                                             "\r\n  このデータは変更していません  \r\n\r\n"
                                             "最後にとったバックアップから「復元」で元に戻してください  "),
                          ProductTitle, MsgSeam::MbIconStop);
            result.failed = true;
            return result;
        } catch (const TableError& e) {
            ShowToolError(owner, RepairFailure, e.message());
            result.failed = true;
            return result;
        }
    }
    return result;
}

TRepairIndex::TRepairIndex(QWidget* owner, std::function<bool()> closeChildren)
    : QDialog(owner), m_closeChildren(std::move(closeChildren))
{
    setObjectName(QStringLiteral("RepairIndex"));
    setWindowTitle(QStringLiteral("インデックス修復"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, 144);
    chkAdrs = Named<QCheckBox>(this, "chkAdrs", QStringLiteral("アドレス帳データ："));
    lvAdrs = Named<QListWidget>(this, "lvAdrs");
    lvAdrs->setSelectionMode(QAbstractItemView::SingleSelection);
    chkSender = Named<QCheckBox>(this, "chkSender", QStringLiteral("差出人データ"));
    btnRepair = MakeButton(this, "btnRepair", QStringLiteral("修復"), true);
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    connect(btnRepair, &QPushButton::clicked, this, &TRepairIndex::btnRepairClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkAdrs, &QCheckBox::clicked, this, &TRepairIndex::chkAdrsClick);
    connect(chkSender, &QCheckBox::clicked, this, &TRepairIndex::chkSenderClick);
    auto* enter = new TEnterMovesFocus(this);
    for (QWidget* control :
         {static_cast<QWidget*>(lvAdrs), static_cast<QWidget*>(chkAdrs), static_cast<QWidget*>(chkSender)})
        enter->addNext(control);

    auto* note = new QLabel(QStringLiteral("※問題のないデータに対しては処理しないでください"));
    note->setStyleSheet(QStringLiteral("color: red"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("インデックスが破損したり古くなったりしたデータの修復を行います")), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral(
                          "修復対象データは 「backup.rep」 というフォルダー下にバックアップが作成されます")),
                      1, 0);
    layout->addWidget(note, 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("開かれている画面はすべて閉じて作業を行います")), 3, 0);
    layout->addWidget(chkAdrs, 4, 0);
    layout->addWidget(lvAdrs, 5, 0);
    layout->addWidget(chkSender, 6, 0);
    layout->addLayout(ButtonRow({btnRepair, btnClose}), 7, 0);
    // Comes last because it fills and sets the controls made above.
    FormCreate();
}

void TRepairIndex::FormCreate()
{
    for (int i = 0; i < AdrsFolderList.size(); ++i) {
        // Books in this state are left out, so a row number is not an index into AdrsFolderList.
        // With three books of which the second is left out, the third sits in row 1 but has index
        // 2; btnRepairClick therefore looks the book up again.
        if (AdrsFolderList[i].State == 1)
            continue;
        auto* item = new QListWidgetItem(AdrsFolderList[i].Name, lvAdrs);
        // When the current book is left out of the list, no row is selected here and the user has
        // to choose one.
        if (i == CurrentAdrsIndex) {
            lvAdrs->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    lvAdrs->setFocus();
    chkAdrs->setChecked(true);
    chkSender->setChecked(true);
    // setChecked does not emit clicked, so both handlers are called by hand to bring the colours,
    // the list and the repair button in line with the boxes.
    chkAdrsClick();
    chkSenderClick();
}

namespace {

// The unchecked colour is taken from the application's palette, since the box's own may still hold
// the blue of an earlier call.
void showChecked(QCheckBox* box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText,
               box->isChecked() ? QColor(Qt::blue) : QApplication::palette(box).color(QPalette::WindowText));
    box->setPalette(p);
}

} // namespace

void TRepairIndex::chkAdrsClick()
{
    showChecked(chkAdrs);
    lvAdrs->setEnabled(chkAdrs->isChecked());
    QPalette p = lvAdrs->palette();
    // The colour comes from the dialog's palette, because the list's own Base is the very entry
    // being overwritten and could not give the normal colour back.
    p.setColor(QPalette::Base, palette().color(chkAdrs->isChecked() ? QPalette::Base : QPalette::Button));
    lvAdrs->setPalette(p);
    // One checked box is enough for a repair, so each handler looks at both boxes.
    btnRepair->setEnabled(chkAdrs->isChecked() || chkSender->isChecked());
}

void TRepairIndex::chkSenderClick()
{
    showChecked(chkSender);
    btnRepair->setEnabled(chkAdrs->isChecked() || chkSender->isChecked());
}

void TRepairIndex::btnRepairClick()
{
    // Stays -1 when the book's box is unchecked, which RepairTables takes as no book.
    int book = -1;
    if (chkAdrs->isChecked()) {
        const QList<QListWidgetItem*> selected = lvAdrs->selectedItems();
        if (selected.isEmpty()) {
            MessageBoxPos(this, QStringLiteral("修復するアドレス帳を選択してください  "), ProductTitle,
                          MsgSeam::MbIconInformation);
            lvAdrs->setFocus();
            return;
        }
        // Finds the index behind the selected row by its name, passing over the same state that
        // FormCreate leaves out. The test of book ends the loop at the first match.
        for (int i = 0; i < AdrsFolderList.size() && book < 0; ++i)
            if (AdrsFolderList[i].State != 1 && AdrsFolderList[i].Name == selected.first()->text())
                book = i;
    }
    if (!ConfirmToolRun(this,
                        QStringLiteral("選択したデータのインデックスを修復します  \r\nよろしいですか？  "),
                        m_closeChildren))
        return;
    // Declared outside the block so that the hourglass is gone before the summary is shown.
    TRepairResult result;
    {
        const TBusyCursor busy;
        m_repaired = book >= 0 && book == CurrentAdrsIndex;
        result = RepairTables(this, book, chkSender->isChecked());
    }
    // The dialog stays open without a summary, even if the book was repaired before the sender
    // table failed.
    if (result.failed)
        return;
    // Joins up to two parts: with the book repaired and the sender table skipped, the text is the
    // completion line, a blank line, the heading for skipped data and the sender's label. With
    // everything skipped it starts at that heading.
    QString text;
    if (!result.repaired.isEmpty())
        text = QStringLiteral("修復が完了しました  ");
    if (!result.skipped.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n\r\n");
        text += QStringLiteral("次のデータは開けなかったため修復していません  ");
        for (const QString& label : result.skipped)
            text += QStringLiteral("\r\n  ") + label + QStringLiteral("  ");
    }
    MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconInformation);
    // If everything was skipped the dialog stays open, so the repair can be tried again once the
    // tables are free.
    if (!result.repaired.isEmpty())
        accept();
}
