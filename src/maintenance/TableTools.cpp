// What the table tools share.
#include "maintenance/TableTools.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "platform/KillPoint.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TTableToolHook& toolHook()
{
    static TTableToolHook hook;
    return hook;
}

} // namespace

bool MakeSafetyCopy(QWidget* owner, TBackupWork work, const QList<int>& books, bool withSender)
{
    QStringList placed;
    const int result = BackupWorkFolders(work, books, withSender, &placed);
    if (result == crOk || result == crNoFiles)
        return true;
    // A partial copy is no safety copy: what this run put in place goes again.
    for (const QString& path : placed)
        QFile::remove(path);
    MessageBoxPos(owner,
                  QStringLiteral("作業前のバックアップが作成できませんでした  \r\n\r\n  ") +
                      BackupWorkFolder(work) + QStringLiteral("  \r\n\r\nデータは変更していません  "),
                  ProductTitle, MsgSeam::MbIconStop);
    return false;
}

TSharedTableClosed::TSharedTableClosed(TDMQuenrid215::TTableKind kind) : m_kind(kind)
{
    if (DMQuenrid215 && DMQuenrid215->OpenCount(kind) > 0) {
        // Close by the shared path so the count stays right; the reference comes back in the destructor.
        if (kind == TDMQuenrid215::tkAdrs)
            DMQuenrid215->CloseAdrs();
        else if (kind == TDMQuenrid215::tkSender)
            DMQuenrid215->CloseSender();
        m_reopen = true;
    }
}

TSharedTableClosed::~TSharedTableClosed()
{
    if (!m_reopen || !DMQuenrid215)
        return;
    if (m_kind == TDMQuenrid215::tkAdrs)
        DMQuenrid215->OpenAdrs();
    else if (m_kind == TDMQuenrid215::tkSender)
        DMQuenrid215->OpenSender();
}

namespace {

// A record of the batch that the rule changed: its key, the values it had and the values it gets.
struct TPendingChange
{
    qint64 key = -1;
    QList<AnsiString> before;
    QList<AnsiString> after;
};

QList<AnsiString> readValues(Table& table, const std::vector<int>& columns)
{
    QList<AnsiString> values;
    values.reserve(qsizetype(columns.size()));
    for (const int c : columns)
        values.append(table.field(c).asAnsi());
    return values;
}

// Edits the record of change and posts it; false when the record is gone, no longer changes, or cannot take
// its new values (then it keeps its old ones).
bool postChange(Table& table, const std::vector<int>& columns, int stamp, const QDateTime& now,
                const TRecordRule& rule, TPendingChange& change)
{
    if (!table.findKey({change.key}))
        return false;
    table.edit();
    try {
        const QList<AnsiString> stored = readValues(table, columns);
        if (stored != change.before) {
            // Changed since the batch was read: convert what is stored now.
            change.after = stored;
            if (!rule(change.after)) {
                table.cancel();
                return false;
            }
        }
        for (size_t i = 0; i < columns.size(); ++i)
            if (change.after[qsizetype(i)] != stored[qsizetype(i)])
                table.field(columns[i]).setAnsi(change.after[qsizetype(i)]);
        if (stamp >= 0)
            table.field(stamp).setDateTime(now);
        table.post();
        return true;
    } catch (const FieldTooLongError&) {
    } catch (const KeyViolationError&) {
    }
    table.cancel();
    return false;
}

} // namespace

int ConvertInBatches(Table& table, const QStringList& fields, const QString& stamp, const QDateTime& now,
                     const TRecordRule& rule, const std::function<void()>& step,
                     const std::function<void(qint64 key)>& posted)
{
    constexpr int BatchSize = 1000;
    if (!table.indexName().isEmpty())
        table.setIndexName(QString());
    std::vector<int> columns;
    for (const QString& name : fields)
        columns.push_back(table.fieldByName(name).index());
    const int stampColumn = stamp.isEmpty() ? -1 : table.fieldByName(stamp).index();
    int converted = 0;
    // One transaction over the run: a run cut short by a crash leaves the table as it was.
    const bool own = !table.inTransaction();
    if (own)
        table.startTransaction();
    try {
        table.first();
        bool more = !table.eof();
        std::vector<TPendingChange> pending;
        QList<AnsiString> values(qsizetype(columns.size()));
        while (more) {
            // Read the whole batch first: the walk reads rows in blocks, which an edit would break up.
            pending.clear();
            for (int n = 0; n < BatchSize && !table.eof(); ++n, table.next()) {
                // The lists share their values until the rule changes one.
                for (size_t i = 0; i < columns.size(); ++i)
                    values[qsizetype(i)] = table.field(columns[i]).asAnsi();
                QList<AnsiString> after = values;
                if (rule(after))
                    pending.push_back({table.currentKey(), values, std::move(after)});
                if (step)
                    step();
                KillPoint::Reached("convert-record");
            }
            more = !table.eof();
            const qint64 resume = more ? table.currentKey() : -1;
            for (TPendingChange& change : pending)
                if (postChange(table, columns, stampColumn, now, rule, change)) {
                    ++converted;
                    if (posted)
                        posted(change.key);
                }
            if (more && !pending.empty())
                table.findNearest({resume});
        }
        if (own) {
            KillPoint::Reached("convert-commit");
            table.commit();
        }
    } catch (const TableError&) {
        if (table.inTransaction())
            table.rollback();
        throw;
    }
    if (own)
        table.flushBuffers();
    return converted;
}

void ShowToolError(QWidget* owner, const QString& what, const QString& detail)
{
    MessageBoxPos(owner, what + QStringLiteral("  \r\n\r\n") + detail + QStringLiteral("  "), ProductTitle,
                  MsgSeam::MbIconStop);
}

void SetTableToolHook(TTableToolHook hook)
{
    toolHook() = std::move(hook);
}

void RunTableToolHook(const QString& step, const QString& path)
{
    if (toolHook())
        toolHook()(step, path);
}

bool WorkOnExclusiveTable(QWidget* owner, const QString& bookFolder, const QString& failureText,
                          const std::function<void(Table& table)>& work)
{
    TDMQuenrid215* dm = DMQuenrid215;
    const bool book = !bookFolder.isEmpty();
    if (!dm || !(book ? dm->OpenAdrsExclusive(bookFolder) : dm->OpenSenderExclusive()))
        return false;
    bool ok = true;
    try {
        work(book ? *dm->AdrsExclusiveTable() : *dm->SenderExclusiveTable());
    } catch (const TableError& e) {
        ShowToolError(owner, failureText, e.message());
        ok = false;
    }
    if (book)
        dm->CloseAdrsExclusive();
    else
        dm->CloseSenderExclusive();
    return ok;
}

bool ConfirmToolRun(QWidget* owner, const QString& question, const std::function<bool()>& closeChildren)
{
    if (MessageBoxPos(owner, question, ProductTitle,
                      MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return false;
    if (closeChildren && !closeChildren())
        return false;
    owner->repaint();
    return true;
}

TConvertToolDialog::TConvertToolDialog(QWidget* owner, std::function<bool()> closeChildren,
                                       const QString& name, const QString& title, int helpContext,
                                       const QStringList& lines)
    : QDialog(owner), m_closeChildren(std::move(closeChildren))
{
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, helpContext);
    pgbarConvert = Named<QProgressBar>(this, "pgbarConvert");
    pgbarConvert->setTextVisible(false);
    pgbarConvert->setValue(0);
    btnConvert = MakeButton(this, "btnConvert", QStringLiteral("変換"), true);
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvertClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    for (const QString& line : lines)
        layout->addWidget(new QLabel(line));
    layout->addWidget(pgbarConvert);
    layout->addLayout(ButtonRow({btnConvert, btnClose}));
}

void TConvertToolDialog::StartProgress(int total)
{
    pgbarConvert->setRange(0, std::max(1, total));
    pgbarConvert->setValue(0);
}

void TConvertToolDialog::StepProgress()
{
    pgbarConvert->setValue(pgbarConvert->value() + 1);
}

void TConvertToolDialog::ShowConvertDone(const QString& what, int processed, int converted)
{
    MessageBoxPos(this,
                  QStringLiteral("%1が完了しました  \r\n\r\n  処理件数 = %2 件  \r\n  変換件数 = %3 件  ")
                      .arg(what)
                      .arg(processed)
                      .arg(converted),
                  ProductTitle, MsgSeam::MbIconInformation);
    accept();
}
