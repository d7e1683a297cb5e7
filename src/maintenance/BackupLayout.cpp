// The parts of a data folder in a backup folder, their sizes and their copy group by group.
#include "maintenance/BackupLayout.h"

#include "core/AdrsFolderList.h"
#include "core/TableDefs.h"
#include "platform/FileSync.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

// Copies the parts of a data folder into a backup folder or back again, and answers one result
// line per group of files. A TDataParts names the folders on either side, so CopyData runs much
// the same sequence both ways while TCopier picks the backup or the restore routine. MeasureData
// and CheckBackupTables work from the same table groups and name lists, before or apart from a
// copy. Folder spellings of a backup are read from the disk when its TDataParts is built, so build
// it once the folder is in the state the copy is to see.
const QString GroupFileName = QStringLiteral("Group.dat");

// Paths here are built as folder + name with no separator between, so a folder must end in "/";
// one already there is not doubled.
QString slash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

struct TTableGroup
{
    // A function, not a list: the table below then holds just addresses and literals and needs no
    // strings set up before it. The first name answered must be the table itself, as
    // CheckBackupTables verifies that one.
    QStringList (*names)();
    bool inCategory; // the category folder, else "Other/"
    const char* label;
};

// The order here is the order of the lines in the report and in the list of refused tables.
const TTableGroup TableGroups[] = {
    {SenderTableFiles, false, "差出人ファイル"},
    {CategoryTableFiles, true, "カテゴリファイル"},
    {TargetTableFiles, true, "対象ファイル"},
    {ExceptionTableFiles, true, "除外ファイル"},
    {OriginalTableFiles, false, "対象除外用追加項目ファイル"},
};

// Matches the rollback journal SQLite keeps beside a table, such as "x-journal" or "x-JOURNAL";
// TSizeSum leaves these out of the size.
bool isJournalName(const QString& name)
{
    return name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive);
}

// The copy routines of one direction; a backup keeps the paths it placed.
struct TCopier
{
    TCopyDirection direction;
    // May be null, and is handed to the backup routines alone.
    QStringList* placed;
    // This and placing are references, so a TCopier must not outlive the functions it was built
    // from; in CopyData they are its parameters.
    const TCopiedGroup& copied;
    const TPlacingGroup& placing;

    // Binds the label to placing, giving the restore routine a callback that takes the files
    // alone. The result holds this, so it may be used only while the copier lives. Without placing
    // an empty function goes out, not one that would call an empty placing.
    TBeforePlacing beforePlacing(const QString& label) const
    {
        if (!placing)
            return {};
        return [this, label](const QList<TStagedFile>& files) { return placing(label, files); };
    }

    // Passes the line on and hands it back, so the caller can return it directly. A group that
    // turned out to have no files is told too, even where CopyData then leaves it out of the
    // report.
    TCopyLine told(const TCopyLine& line) const
    {
        if (copied)
            copied(line);
        return line;
    }

    TCopyLine files(const QString& label, const QString& from, const QString& to,
                    const QStringList& names) const
    {
        // The routines take the last index, not the count: one name gives 0, an empty list gives
        // -1.
        const int last = int(names.size()) - 1;
        TCopyLine line{label};
        line.code = direction == TCopyDirection::Backup
                        ? CopyFiles(from, to, last, names, placed, &line.cause)
                        : RestoreFiles(from, to, last, names, &line.cause, beforePlacing(label));
        return told(line);
    }
    TCopyLine matching(const QString& label, const QString& from, const QString& to,
                       const QString& pattern) const
    {
        TCopyLine line{label};
        line.code = direction == TCopyDirection::Backup
                        ? CopyMatchingFiles(from, to, pattern, placed, &line.cause)
                        : RestoreMatchingFiles(from, to, pattern, &line.cause, beforePlacing(label));
        return told(line);
    }
    // One file known to be there: 0 or 8 (9 when its folder cannot be made).
    TCopyLine single(const QString& label, const QString& from, const QString& to, const QString& name) const
    {
        return files(label, from, to, {name});
    }
    // A restore lists only what the backup held.
    bool listed(int code) const { return direction == TCopyDirection::Backup || code != crNoFiles; }
};

// Adds up what files take on a disk that hands out whole clusters: with clusters of 4096, files of
// 1 and 5000 bytes count 4096 + 8192 = 12288.
class TSizeSum
{
public:
    explicit TSizeSum(qint64 clusterSize) : m_cluster(clusterSize) {}
    void add(const QString& folder, const QStringList& names)
    {
        for (const QString& name : names) {
            // A backup's files in whatever letter case they came.
            const QString present = isJournalName(name) ? QString() : NameInFolder(folder, name);
            // With present empty this path is the folder itself, hence the test for empty before
            // isFile. A folder that bears the name of a file is not counted either.
            const QFileInfo info(folder + present);
            if (!present.isEmpty() && info.isFile())
                m_total += RoundToCluster(info.size(), m_cluster);
        }
    }
    void addMatching(const QString& folder, const QString& pattern)
    {
        // Hidden and System must be asked for, or such entries would be missing from the list; add
        // then drops what is not a file.
        add(folder, QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System));
    }
    qint64 total() const { return m_total; }

private:
    qint64 m_cluster;
    qint64 m_total = 0;
};

} // namespace

TDataParts TDataParts::OfDataFolder(const QString& dataFolder, const QString& categoryFolder)
{
    const QString root = slash(dataFolder);
    return {root, root + QLatin1String("Adrs/"), root + QLatin1String("Other/"),
            root + QLatin1String("History/"), slash(categoryFolder)};
}

// Looks up how the backup spells its part folders: one that holds "ADRS" gives root + "ADRS/".
// Where nothing is found, as in a folder just made for a new backup, the usual name is used.
TDataParts TDataParts::OfBackup(const QString& folder)
{
    const QString root = slash(folder);
    const auto part = [&](const char* name) {
        return root + PartFolderName(root, QLatin1String(name)) + QLatin1Char('/');
    };
    TDataParts parts{root, part("Adrs"), part("Other"), part("History"), part("Category")};
    parts.anyCase = true;
    return parts;
}

QString TDataParts::printFolder(const QString& folder) const
{
    // The pattern's folder ends in "/", which no directory entry does, so it comes off for the
    // lookup and goes back on: "Layout/" is sought as "Layout" and may come back as "LAYOUT/".
    return anyCase ? root + PartFolderName(root, folder.chopped(1)) + QLatin1Char('/') : root + folder;
}

QString PartFolderName(const QString& root, const QString& name)
{
    const QString found = NameInFolder(slash(root), name);
    // A plain file of that name does not count as the part folder; the caller then gets name as it
    // was given.
    return found.isEmpty() || !QFileInfo(slash(root) + found).isDir() ? name : found;
}

QStringList AmbiguousPartFolders(const QString& backupFolder)
{
    // These must stay the same names that OfBackup looks up, or a doubled folder would go
    // unnoticed.
    QStringList parts = {QStringLiteral("Adrs"), QStringLiteral("Other"), QStringLiteral("Category"),
                         QStringLiteral("History")};
    for (const TPrintFilePattern& p : PrintFilePatterns())
        parts.append(p.folder.chopped(1));
    QStringList ambiguous;
    for (const QString& part : parts) {
        bool twice = false;
        // Just the flag matters here; the name found is dropped.
        NameInFolder(slash(backupFolder), part, &twice);
        if (twice)
            ambiguous.append(part);
    }
    return ambiguous;
}

QList<TBookCopy> BackupBooks()
{
    QList<TBookCopy> books;
    // The folder name is the source, while the book's name serves as both label and target: a book
    // "Friends" kept in "A1" goes to "Adrs/Friends/".
    for (const TAdrsFolderInfo& info : AdrsFolderList)
        if (info.State != 1)
            books.append({info.Name, info.Folder, info.Name});
    return books;
}

QStringList HistoryLabels(const QStringList& keywordNames)
{
    QStringList labels = {QStringLiteral("部署ファイル"), QStringLiteral("役職ファイル"),
                          QStringLiteral("敬称ファイル")};
    // Items 5, 6 and 7 of the keyword names, counted from 0, follow the three fixed labels.
    // CopyData pairs these labels with BackupHistoryFileNames by index, so the two orders must
    // agree. A list too short gives an empty name, not a failure.
    for (int i = 5; i < 8; ++i)
        labels.append(keywordNames.value(i) + QStringLiteral("ファイル"));
    return labels;
}

// Goes through the same groups as CopyData; a group added there must be added here as well, or the
// size comes out too small. Files that are not there add nothing.
qint64 MeasureData(const TDataParts& from, const QList<TBookCopy>& books, qint64 clusterSize)
{
    TSizeSum sum(clusterSize);
    for (const TBookCopy& book : books) {
        const QString folder = from.adrs + book.source + QLatin1Char('/');
        sum.add(folder, AdrsTableFiles());
        sum.add(folder, {GroupFileName});
    }
    sum.add(from.adrs, {AdrsMngFileName});
    for (const TTableGroup& group : TableGroups)
        sum.add(group.inCategory ? from.category : from.other, group.names());
    for (const TPrintFilePattern& p : PrintFilePatterns())
        sum.addMatching(from.printFolder(p.folder), p.pattern);
    sum.add(from.history, BackupHistoryFileNames());
    sum.add(from.root, DataFolderFiles());
    return sum.total();
}

namespace {

const QString SortSection = QStringLiteral("SORT");

// The bytes of a small file of a data folder: a regular file of at most BackupFileMaxBytes; nothing, with
// why in *cause ("AdrsMng.ini：名前付きパイプです"), otherwise.
std::optional<QByteArray> readSmallFile(const QString& path, QString* cause)
{
    const QString name = QFileInfo(path).fileName() + QStringLiteral("：");
    // Starts as Regular so that a failure with no odd kind behind it is explained by errno, which
    // is read before another call can change it.
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    const int fd = RegularFile::OpenForRead(path, &kind);
    if (fd < 0) {
        *cause = kind == RegularFile::TKind::Regular ? FileSync::CauseText(errno)
                                                     : name + RegularFile::KindText(kind);
        return std::nullopt;
    }
    const QByteArray bytes = FileSync::ReadRest(fd, BackupFileMaxBytes);
    ::close(fd);
    // No bytes are a good answer for an empty file. If the file has a size, the read did not
    // succeed, and the size tells a file over the limit from a read error.
    if (bytes.isEmpty() && QFileInfo(path).size() != 0) {
        *cause = QFileInfo(path).size() > BackupFileMaxBytes ? name + QStringLiteral("大きすぎるファイルです")
                                                             : FileSync::CauseText(EIO);
        return std::nullopt;
    }
    return bytes;
}

// The backup's "AdrsMng.ini": the data folder's, its order listing the books under the names the backup
// stores them by, so that a restore knows every book the backup must hold.
TCopyLine writeBookList(const TDataParts& from, const TDataParts& to, const QList<TBookCopy>& books,
                        QStringList* placed)
{
    TCopyLine line{QStringLiteral("アドレス帳管理ファイル")};
    // The folder may not exist yet, for instance when there was no book to copy.
    if (!MakeFolderPath(to.adrs, &line.cause)) {
        line.code = crNoFolder;
        return line;
    }
    TMemIniFile list{QString()};
    // With no list in the data folder the backup still gets one, holding just the order written
    // below.
    if (FileSync::Exists(from.adrs + AdrsMngFileName)) {
        const std::optional<QByteArray> bytes = readSmallFile(from.adrs + AdrsMngFileName, &line.cause);
        if (!bytes) {
            line.code = crFailed;
            return line;
        }
        list.SetBytes(*bytes);
    }
    // The old order goes first: with five old entries and three books, entries 4 and 5 would
    // otherwise remain and name books the backup does not hold.
    list.EraseSection(SortSection);
    // Keys count from 1, so books[0] is stored under "1".
    for (int i = 0; i < books.size(); ++i)
        list.WriteString(SortSection, QString::number(i + 1), books[i].target);
    const QString target = to.adrs + AdrsMngFileName;
    if (CopyFaultInjected(TCopyStep::Stage, target)) {
        line.code = crFailed;
        line.cause = FileSync::CauseText(0);
        return line;
    }
    if (!FileSync::SaveWhole(target, list.ToBytes(), &line.cause)) {
        line.code = crFailed;
        return line;
    }
    line.cause.clear();
    if (placed)
        placed->append(target);
    return line;
}

} // namespace

TCopyReport CopyData(const TDataParts& from, const TDataParts& to, const QList<TBookCopy>& books,
                     const QStringList& historyLabels, TCopyDirection direction, QStringList* placed,
                     const TCopiedGroup& copied, const TPlacingGroup& placing)
{
    const TCopier copier{direction, placed, copied, placing};
    const bool backup = direction == TCopyDirection::Backup;
    // What the source holds: a backup reads the data folder by its own names, a restore finds the backup's
    // files in whatever letter case they came.
    const auto holds = [backup](const QString& folder, const QString& name) {
        return backup ? FileSync::Exists(folder + name) : !NameInFolder(folder, name).isEmpty();
    };
    TCopyReport report;

    // Tables, with each book's group file.
    for (const TBookCopy& book : books) {
        const QString tableLabel = QStringLiteral("アドレス帳： ") + book.label;
        const QString groupLabel = QStringLiteral("グループ名： ") + book.label;
        // Both names become part of a path below "Adrs/", so they are checked before any path is
        // built. The book gets a failed line and the others go on.
        if (!IsPlainFolderName(book.source) || !IsPlainFolderName(book.target)) {
            report.tables.append({tableLabel, crFailed});
            continue;
        }
        const QString source = from.adrs + book.source + QLatin1Char('/');
        const QString target = to.adrs + book.target + QLatin1Char('/');
        const bool hasGroups = holds(source, GroupFileName);
        if (!backup) {
            // A book's table and its groups come back together or not at all.
            TCopyLine table{tableLabel};
            // Must be noted before the copy, which may make the folder; a folder that was there
            // before is never removed below.
            const bool newFolder = !QFileInfo(target).isDir();
            // Asked here because the table and Group.dat are restored as one list: a backup
            // holding just the group file must count as a failure of the book.
            if (!holds(source, AdrsTableFiles().first())) {
                table.code = crFailed;
                table.cause = AdrsTableFiles().first() + QStringLiteral("がありません");
            } else {
                table =
                    copier.files(tableLabel, source, target, AdrsTableFiles() + QStringList{GroupFileName});
            }
            // rmdir removes an empty folder only, so nothing placed in it can be lost.
            if (table.code != crOk && newFolder)
                QDir().rmdir(target);
            report.tables.append(table);
            // The group file shared the table's fate, so its line repeats the same code and cause.
            if (hasGroups)
                report.others.append({groupLabel, table.code, table.cause});
            continue;
        }
        const TCopyLine table = copier.files(tableLabel, source, target, AdrsTableFiles());
        report.tables.append(table);
        // The group file would go into the same folder that could not be made, so it is reported
        // without a try, whether or not the source has one.
        if (table.code == crNoFolder)
            report.others.append({groupLabel, crNoFolder, table.cause});
        else if (hasGroups)
            report.others.append(copier.single(groupLabel, source, target, GroupFileName));
    }
    const QString mngLabel = QStringLiteral("アドレス帳管理ファイル");
    // A backup writes its book list last, once everything else is there: the list is its mark of a whole
    // backup. Its line keeps its place.
    const qsizetype bookListLine = report.others.size();
    if (!backup) {
        QString cause;
        if (!MakeFolderPath(to.adrs, &cause))
            report.others.append({mngLabel, crNoFolder, cause});
        else if (holds(from.adrs, AdrsMngFileName))
            report.others.append(copier.single(mngLabel, from.adrs, to.adrs, AdrsMngFileName));
    }
    for (const TTableGroup& group : TableGroups) {
        const QString label = QString::fromUtf8(group.label);
        const TCopyLine line = group.inCategory
                                   ? copier.files(label, from.category, to.category, group.names())
                                   : copier.files(label, from.other, to.other, group.names());
        // A backup keeps a line for a group with no files, so that the user sees it was not saved.
        if (copier.listed(line.code))
            report.tables.append(line);
    }

    // Print files: a pattern nothing matches gets no line.
    for (const TPrintFilePattern& p : PrintFilePatterns()) {
        const TCopyLine line =
            copier.matching(p.label, from.printFolder(p.folder), to.printFolder(p.folder), p.pattern);
        if (line.code != crNoFiles)
            report.printFiles.append(line);
    }

    // History files and the single files of the data folder.
    QString historyCause;
    // Made once for all the history files; if that fails, each one the source holds gets a line
    // with this cause.
    const bool historyFolder = MakeFolderPath(to.history, &historyCause);
    const QStringList& histories = BackupHistoryFileNames();
    for (int i = 0; i < histories.size(); ++i) {
        if (!holds(from.history, histories[i]))
            continue;
        report.others.append(
            historyFolder ? copier.single(historyLabels.value(i), from.history, to.history, histories[i])
                          : TCopyLine{historyLabels.value(i), crNoFolder, historyCause});
    }
    // DataFolderFiles and DataFolderFileLabels are read by the same index and must keep the same
    // order and length.
    for (int i = 0; i < DataFolderFiles().size(); ++i) {
        const QString& name = DataFolderFiles()[i];
        if (holds(from.root, name))
            report.others.append(copier.single(DataFolderFileLabels()[i], from.root, to.root, name));
    }
    // The index was taken after the books: with two books that both have a group file it is 2,
    // right below their lines. A failed group does not stop the run before this point, so the
    // caller must judge by the report, as RunBackup does before its swap.
    if (backup)
        report.others.insert(bookListLine, writeBookList(from, to, books, placed));
    return report;
}

namespace {

QString refusalReason(const TableError& e)
{
    // Failures other than these two are all told as a foreign or damaged table.
    switch (e.code()) {
    case TableErrorCode::Missing:
        return QStringLiteral("ファイルがありません");
    case TableErrorCode::NoPassword:
        return QStringLiteral("パスワードが一致しません");
    default:
        return QStringLiteral("このプログラムのテーブルではないか、壊れています");
    }
}

} // namespace

QList<TRefusedTable> CheckBackupTables(const QString& backupFolder, const QStringList& books)
{
    const TDataParts from = TDataParts::OfBackup(slash(backupFolder));
    QList<TRefusedTable> refused;
    const auto check = [&](const QString& label, const QString& folder, const QString& fileName) {
        // The table in whatever letter case the backup spells it, as the restore finds it.
        bool ambiguous = false;
        const QString present = NameInFolder(folder, fileName, &ambiguous);
        if (ambiguous)
            refused.append({label, QDir(from.root).relativeFilePath(folder + fileName),
                            QStringLiteral("大文字と小文字だけが違う同じ名前のファイルが複数あります")});
        // A table that is absent is not refused here; for a book, CopyData reports it as a
        // failure.
        if (present.isEmpty())
            return;
        const QString path = folder + present;
        // Looked up by the program's own file name, as the backup's spelling may differ. A table
        // added to TableGroups needs a definition too, since *def is used directly.
        const std::optional<TableDef> def = TableDefByFileName(fileName);
        // verifyTableFile reports by throwing; catching it here lets the remaining tables be
        // checked as well.
        try {
            Table::verifyTableFile(path, *def);
        } catch (const TableError& e) {
            refused.append({label, QDir(from.root).relativeFilePath(path), refusalReason(e)});
        }
    };
    // Names that are not plain folder names are passed over, as CopyData gives them a failed line
    // and copies nothing.
    for (const QString& book : books)
        if (IsPlainFolderName(book))
            check(QStringLiteral("アドレス帳： ") + book, from.adrs + book + QLatin1Char('/'),
                  AdrsTableFiles().first());
    for (const TTableGroup& group : TableGroups)
        check(QString::fromUtf8(group.label), group.inCategory ? from.category : from.other,
              group.names().first());
    return refused;
}

QStringList RefusedTableLines(const QList<TRefusedTable>& refused)
{
    QStringList lines;
    // The three texts go in with a single arg call, so a "%2" inside a book's name stays as it is
    // and is not replaced by the file.
    for (const TRefusedTable& r : refused)
        lines.append(QStringLiteral("%1：%2（%3）").arg(r.label, r.file, r.reason));
    return lines;
}
