// The data module: counted shared opens, exclusive opens, table file creation and the history lists.
#include "core/DBInfo.h"

#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/TableDefs.h"
#include "maintenance/FilePlacement.h"
#include "platform/FileSync.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

// Gives the program one data module through which it reaches its tables and input histories.
// Building it registers the table password with the engine session; its destructor closes what is
// open before taking the password out again. A shared table is first described by a Create call,
// then opened and closed by counted calls, where the first open also makes a missing file, and
// finally freed. The histories take a separate path: InitDatabase builds the objects, Connect
// checks the data folder and loads the lists, and Disconnect and FreeDatabase undo this.
TDMQuenrid215* DMQuenrid215 = nullptr;

namespace {

struct TTableInfo
{
    const char* fileName;
    // A function pointer, so the definition is built when a table file is to be created and not
    // while this array is initialised.
    TableDef (*definition)();
    const char* failureText;
};

// Indexed by TDMQuenrid215::TTableKind.
const TTableInfo TableInfos[] = {
    {"Adrs.DB", AdrsTableDef, "アドレス帳ファイルがオープンできませんでした  "},
    {"Sender.DB", SenderTableDef, "差出人ファイルがオープンできませんでした  "},
    {"Category.DB", CategoryTableDef, "カテゴリファイルがオープンできませんでした  "},
    {"Target.DB", TargetTableDef, "対象ファイルがオープンできませんでした  "},
    {"Exception.DB", ExceptionTableDef, "除外ファイルがオープンできませんでした  "},
    {"Original.DB", OriginalTableDef, "オリジナルファイルがオープンできませんでした  "},
};

const char* const AdrsExclusiveFailure = "アドレス帳ファイルがオープンできませんでした（サブ）  ";
const char* const SenderExclusiveFailure = "差出人ファイルがオープンできませんでした（サブ）  ";

// The engine's own texts are never shown; only the table's fixed message is.
void showOpenFailure(const QString& text)
{
    ApplicationMessageBox(text, MsgSeam::MbIconStop);
}

QString bookFolderPath(const QString& bookFolder)
{
    // The closing slash matters: CreateBookTableFile appends the table's file name directly to
    // this path.
    return AdrsFolder + bookFolder + QLatin1Char('/');
}

} // namespace

bool CreateBookTableFile(const QString& bookFolder, QString* cause)
{
    try {
        Table::createTable(bookFolderPath(bookFolder) +
                               QLatin1String(TableInfos[TDMQuenrid215::tkAdrs].fileName),
                           TableInfos[TDMQuenrid215::tkAdrs].definition(), TablePassword);
        return true;
    } catch (const TableError& e) {
        // A table that is already there counts as success, and *cause is left untouched.
        if (e.code() == TableErrorCode::Exists)
            return true;
        // An error number of 0 means the engine gave no system error; EIO then supplies a general
        // input/output text.
        if (cause)
            *cause = FileSync::CauseText(e.errorNumber() ? e.errorNumber() : EIO);
    } catch (const std::exception&) {
        if (cause)
            *cause = FileSync::CauseText(EIO);
    }
    return false;
}

const QList<QStringList>& TableFileFamilies()
{
    // Built on the first call and kept for the run, so the returned reference stays valid.
    // "Adrs.DB" becomes the family "Adrs.DB", "Adrs.DB-journal".
    static const QList<QStringList> families = [] {
        QList<QStringList> list;
        for (const TTableInfo& info : TableInfos) {
            const QString name = QLatin1String(info.fileName);
            list.append({name, name + QStringLiteral("-journal")});
        }
        return list;
    }();
    return families;
}

QStringList TableFileFamily(const QString& tableFileName)
{
    for (const QStringList& family : TableFileFamilies()) {
        // Only the table file itself is compared, so asking for "Sender.DB-journal" finds no
        // family.
        if (family.first().compare(tableFileName, Qt::CaseInsensitive) == 0)
            return family;
    }
    return {};
}

void TDatabase::Connect()
{
    // Being connected means no more than that the folder was there at this moment; no table is
    // opened here.
    if (!QFileInfo(m_databaseName).isDir())
        throw TableMissingError(QStringLiteral("%1: the data folder does not exist").arg(m_databaseName));
    m_connected = true;
}

TDMQuenrid215::TDMQuenrid215(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DMQuenrid215"));
    DMQuenrid215 = this;
    DataModuleCreate();
}

TDMQuenrid215::~TDMQuenrid215()
{
    // Whatever the run left open goes before the password leaves the session.
    m_adrsExclusive.reset();
    m_senderExclusive.reset();
    for (int kind = 0; kind < TableKindCount; ++kind)
        FreeShared(TTableKind(kind));
    FreeDatabase();
    DataModuleDestroy();
    // Another module built later may have taken over the pointer, so it is cleared only while it
    // still refers to this one.
    if (DMQuenrid215 == this)
        DMQuenrid215 = nullptr;
}

void TDMQuenrid215::DataModuleCreate()
{
    TableSession& session = TableSession::global();
    session.setNetFileDir(DataRootFolder);
    session.addPassword(TablePassword);
    m_sessionPrepared = true;
    for (TSharedTable& shared : m_shared)
        shared.openCount = 0;
}

void TDMQuenrid215::DataModuleDestroy()
{
    if (m_sessionPrepared)
        TableSession::global().removePassword(TablePassword);
    // With the flag down, a second call does not remove the password again; the destructor runs
    // this step even if it was called before.
    m_sessionPrepared = false;
}

void TDMQuenrid215::InitDatabase()
{
    // If one object cannot be built, all of them are dropped. No exception leaves this method; the
    // failure shows later, when Connect finds no database and answers false.
    try {
        m_database = std::make_unique<TDatabase>(DataFolder);
        m_dptmntHistory =
            std::make_unique<THistoryData>(HistoryFolder + QStringLiteral("Dptmnt.mtd"), true, 100);
        m_postHistory = std::make_unique<THistoryData>(HistoryFolder + QStringLiteral("Post.mtd"), true, 50);
        m_honorHistory =
            std::make_unique<THistoryData>(HistoryFolder + QStringLiteral("Honor.mtd"), true, 10);
        for (int i = 0; i < 3; ++i)
            m_keywordHistories[i] =
                std::make_unique<THistoryData>(HistoryFolder + HistoryFileNames[i], true, 100);
    } catch (...) {
        FreeDatabase();
    }
}

void TDMQuenrid215::FreeDatabase()
{
    // Entries can be null here, either because InitDatabase never ran or because it stopped
    // halfway.
    for (THistoryData* history : Histories()) {
        if (history)
            history->Unload();
    }
    m_dptmntHistory.reset();
    m_postHistory.reset();
    m_honorHistory.reset();
    for (auto& history : m_keywordHistories)
        history.reset();
    if (m_database && m_database->Connected())
        m_database->Disconnect();
    m_database.reset();
}

std::array<THistoryData*, 6> TDMQuenrid215::Histories() const
{
    return {m_dptmntHistory.get(),       m_postHistory.get(),         m_honorHistory.get(),
            m_keywordHistories[0].get(), m_keywordHistories[1].get(), m_keywordHistories[2].get()};
}

bool TDMQuenrid215::Connect()
{
    try {
        if (!m_database)
            return false;
        // Throws when the data folder is missing; the catch below turns that into false.
        m_database->Connect();
        for (THistoryData* history : Histories()) {
            // One list that fails to load undoes the whole connection. If the third fails,
            // Disconnect unloads the first two, so the caller gets all lists or none.
            if (!history || !history->Load()) {
                Disconnect();
                return false;
            }
        }
        return true;
    } catch (...) {
        Disconnect();
        return false;
    }
}

void TDMQuenrid215::Disconnect()
{
    for (THistoryData* history : Histories()) {
        if (history && history->IsLoaded())
            history->Unload();
    }
    if (m_database && m_database->Connected())
        m_database->Disconnect();
}

void TDMQuenrid215::CreateShared(TTableKind kind, const QString& folder)
{
    // A table object made afresh starts uncounted; an old one of the same kind goes first.
    FreeShared(kind);
    auto table = std::make_unique<Table>();
    table->setDatabaseName(folder);
    table->setTableName(QLatin1String(TableInfos[kind].fileName));
    table->setExclusive(false);
    // The table is only described so far; OpenShared makes its file if needed and opens it.
    m_shared[kind].table = std::move(table);
}

void TDMQuenrid215::FreeShared(TTableKind kind)
{
    TSharedTable& shared = m_shared[kind];
    // Closes whatever the count says, so code that still counts on an open table loses it here.
    if (shared.table && shared.table->active())
        shared.table->close();
    shared.table.reset();
    // No reference can outlive the object it counted.
    shared.openCount = 0;
}

void TDMQuenrid215::CreateAdrsTable(const QString& bookFolder)
{
    CreateShared(tkAdrs, bookFolderPath(bookFolder));
}

void TDMQuenrid215::CreateSenderTable()
{
    CreateShared(tkSender, OtherFolder);
}

void TDMQuenrid215::CreateCategoryTables()
{
    CreateShared(tkCategory, CategoryFolder);
    CreateShared(tkTarget, CategoryFolder);
    CreateShared(tkException, CategoryFolder);
    CreateShared(tkOriginal, OtherFolder);
}

void TDMQuenrid215::FreeAdrsTable()
{
    FreeShared(tkAdrs);
}

void TDMQuenrid215::FreeSenderTable()
{
    FreeShared(tkSender);
}

void TDMQuenrid215::FreeCategoryTables()
{
    FreeShared(tkCategory);
    FreeShared(tkTarget);
    FreeShared(tkException);
    FreeShared(tkOriginal);
}

// Works in a fixed order: an existing file is kept, an interrupted replacement is recovered, and
// only then is an empty table created. The path comes from the table object, so the matching
// Create call must have run before.
bool TDMQuenrid215::CreateTableFile(TTableKind kind)
{
    Table* table = m_shared[kind].table.get();
    if (!table)
        return false;
    if (table->exists())
        return true;
    // A crash in the middle of replacing the table may have left it only as a staged or aside copy: the
    // copy is put back, never an empty table made in its place.
    if (FilePlacement::HasCopiesBeside(table->filePath())) {
        QSet<QString> held;
        // Recovery runs before the sweep because SweepFolder is given the set that RecoverAll
        // fills.
        FilePlacement::RecoverAll(&held);
        FilePlacement::SweepFolder(QFileInfo(table->filePath()).absolutePath(), held);
        if (table->exists())
            return true;
        // Copies that remain may hold the only data left, so the answer is false and nothing new
        // is created.
        if (FilePlacement::HasCopiesBeside(table->filePath()))
            return false;
    }
    const QString folder = table->databaseName();
    // An address book's table goes only into a book folder that is there: a missing one is no book.
    if (kind != tkAdrs && !QDir().mkpath(folder))
        return false;
    try {
        // The engine builds the file aside and moves it into place whole, password included.
        Table::createTable(table->filePath(), TableInfos[kind].definition(), TablePassword);
        return true;
    } catch (const TableError& e) {
        // Another start may have made it meanwhile.
        return e.code() == TableErrorCode::Exists;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDMQuenrid215::OpenShared(TTableKind kind)
{
    TSharedTable& shared = m_shared[kind];
    const QString failure = QString::fromUtf8(TableInfos[kind].failureText);
    if (!shared.table) {
        showOpenFailure(failure);
        return false;
    }
    // Only the step from 0 to 1 does the work. With the count at 1, the next call makes it 2 and
    // returns at once, since the table is already open.
    if (++shared.openCount >= 2)
        return true;
    // The result is not used: open() below decides whether the table is usable, and its exception
    // leads to the message.
    CreateTableFile(kind);
    try {
        shared.table->setIndexName(QString());
        shared.table->open();
        return true;
    } catch (const std::exception&) {
        // Takes back the reference counted above; otherwise the next call would reach 2 and report
        // a table as open that is not.
        shared.openCount = 0;
        showOpenFailure(failure);
        return false;
    }
}

void TDMQuenrid215::CloseShared(TTableKind kind)
{
    TSharedTable& shared = m_shared[kind];
    // A close without a matching open is ignored, which keeps the count from going below zero.
    if (shared.openCount <= 0)
        return;
    // From a count of 2 the first close only lowers it to 1; the second reaches 0 and closes the
    // table. The object stays, so it can be opened again without another Create call.
    if (--shared.openCount == 0 && shared.table && shared.table->active())
        shared.table->close();
}

// Works on a table object of its own, apart from the shared one and its count. Unlike OpenShared
// it does not try to create a missing file.
bool TDMQuenrid215::OpenExclusive(std::unique_ptr<Table>& slot, const QString& folder,
                                  const QString& tableName, const QString& failureText)
{
    slot = std::make_unique<Table>();
    slot->setDatabaseName(folder);
    slot->setTableName(tableName);
    slot->setExclusive(true);
    try {
        slot->setIndexName(QString());
        slot->open();
        return true;
    } catch (const std::exception&) {
        // After a failure the slot still holds the unopened object, until the matching close or
        // another open replaces it.
        showOpenFailure(failureText);
        return false;
    }
}

bool TDMQuenrid215::OpenAdrsExclusive(const QString& bookFolder)
{
    return OpenExclusive(m_adrsExclusive, bookFolderPath(bookFolder), QStringLiteral("Adrs.DB"),
                         QString::fromUtf8(AdrsExclusiveFailure));
}

void TDMQuenrid215::CloseAdrsExclusive()
{
    // active() is tested because the object may be left from an open that failed; then it only has
    // to be freed.
    if (m_adrsExclusive && m_adrsExclusive->active())
        m_adrsExclusive->close();
    m_adrsExclusive.reset();
}

bool TDMQuenrid215::OpenSenderExclusive()
{
    return OpenExclusive(m_senderExclusive, OtherFolder, QStringLiteral("Sender.DB"),
                         QString::fromUtf8(SenderExclusiveFailure));
}

void TDMQuenrid215::CloseSenderExclusive()
{
    if (m_senderExclusive && m_senderExclusive->active())
        m_senderExclusive->close();
    m_senderExclusive.reset();
}
