// The restore's choice of folders, its pending renames and its run with the data module's tables closed.
#include "maintenance/RestoreRun.h"

#include "core/DBInfo.h"
#include "core/DataFolderUse.h"
#include "core/MainSettings.h"
#include "core/PrintFileSave.h"
#include "platform/Cp932.h"
#include "maintenance/BackupRun.h"
#include "maintenance/FilePlacement.h"
#include "platform/FileSync.h"
#include "platform/KillPoint.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"
#include "platform/TableEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString RenameSection = QStringLiteral("RENAME");
const QString DeleteSection = QStringLiteral("DELETE");
const QString CountKey = QStringLiteral("Count");

bool same(const QString& a, const QString& b)
{
    return TMemIniFile::SameName(a, b);
}

bool contains(const QStringList& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(), [&](const QString& s) { return same(s, name); });
}

QStringList sectionValues(const TMemIniFile& ini, const QString& section)
{
    QStringList values;
    // A count is believed only as far as the section has keys.
    const int count = std::min(ini.ReadInteger(section, CountKey, 0), int(ini.ReadSection(section).size()));
    for (int i = 1; i <= count; ++i) {
        const QString value = ini.ReadString(section, QString::number(i), QString());
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

// Every table object of the data module closed while its files are replaced, and opened again after.
class TTablesClosed
{
public:
    TTablesClosed()
    {
        if (!DMQuenrid215)
            return;
        for (int kind = 0; kind < TDMQuenrid215::TableKindCount; ++kind)
            closeTable(DMQuenrid215->SharedTable(TDMQuenrid215::TTableKind(kind)));
        closeTable(DMQuenrid215->AdrsExclusiveTable());
        closeTable(DMQuenrid215->SenderExclusiveTable());
    }
    ~TTablesClosed()
    {
        for (Table* table : m_closed) {
            try {
                table->setIndexName(QString());
                table->open();
            } catch (const std::exception&) {
                // The caller reconnects and reports a table it cannot open.
            }
        }
    }
    TTablesClosed(const TTablesClosed&) = delete;
    TTablesClosed& operator=(const TTablesClosed&) = delete;

private:
    void closeTable(Table* table)
    {
        if (table && table->active()) {
            table->close();
            m_closed.append(table);
        }
    }
    QList<Table*> m_closed;
};

} // namespace

TPendingOps ReadPendingOps(const QString& adrsFolder)
{
    const TMemIniFile ini(adrsFolder + AdrsOpFileName);
    TPendingOps ops;
    for (const QString& value : sectionValues(ini, RenameSection)) {
        const qsizetype at = value.indexOf(u'/');
        // A rename that names anything but one folder under "Adrs/" is never followed (nor carried out).
        const TPendingRename rename{value.left(at), value.mid(at + 1)};
        if (at >= 0 && IsPlainFolderName(rename.oldName) && IsPlainFolderName(rename.newName))
            ops.fileRenames.append(rename);
    }
    for (const QString& value : sectionValues(ini, DeleteSection))
        if (IsPlainFolderName(value) && QFileInfo(adrsFolder + value).isDir())
            ops.deletions.append(value);
    return ops;
}

bool WritePendingRenames(const QString& adrsFolder, const TPendingOps& ops, QString* error)
{
    TMemIniFile ini(adrsFolder + AdrsOpFileName);
    ini.EraseSection(RenameSection);
    const QList<TPendingRename> renames = ops.fileRenames + ops.addedRenames;
    ini.WriteInteger(RenameSection, CountKey, int(renames.size()));
    for (int i = 0; i < renames.size(); ++i)
        ini.WriteString(RenameSection, QString::number(i + 1),
                        renames[i].oldName + u'/' + renames[i].newName);
    return ini.UpdateFile(error);
}

QString ChooseRestoreFolder(const QString& name, const TRestoreTargetContext& context, TPendingOps& ops)
{
    const auto exists = [&](const QString& folder) {
        return context.folderExists && context.folderExists(folder);
    };
    QString target = name;
    if (context.currentAffected) {
        for (const TAdrsFolderInfo& book : context.books)
            if (book.State != 1 && same(book.Name, name))
                return book.Folder;
        const bool folderTaken = std::any_of(context.books.begin(), context.books.end(),
                                             [&](const TAdrsFolderInfo& b) { return same(b.Folder, name); });
        if (!folderTaken)
            return name;
    } else {
        // Which folder will carry the name once the pending renames are done: the latest rename first.
        QList<TPendingRename> latestFirst = ops.addedRenames;
        std::reverse(latestFirst.begin(), latestFirst.end());
        for (qsizetype i = ops.fileRenames.size() - 1; i >= 0; --i)
            latestFirst.append(ops.fileRenames[i]);
        bool renamed = false;
        for (const TPendingRename& r : latestFirst) {
            if (same(r.newName, target)) {
                target = r.oldName;
                renamed = true;
            }
        }
        if (renamed) {
            if (!contains(ops.deletions, target))
                return target;
            target = name;
            if (!exists(target))
                return target;
        } else if (exists(target)) {
            // Where the folder's name ends once the renames are carried out in their order.
            QString reached = target;
            for (const TPendingRename& r : ops.fileRenames + ops.addedRenames)
                if (same(r.oldName, reached))
                    reached = r.newName;
            if (!contains(ops.deletions, target) && same(reached, target))
                return target;
        } else {
            return target;
        }
    }
    const QList<TPendingRename> renames = ops.fileRenames + ops.addedRenames;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1（%2）").arg(target).arg(n);
        const bool named = std::any_of(renames.begin(), renames.end(),
                                       [&](const TPendingRename& r) { return same(r.newName, candidate); });
        if (!exists(candidate) && !named) {
            ops.addedRenames.append({candidate, target});
            return candidate;
        }
    }
}

QStringList RestoreBookNames(const QString& backupFolder)
{
    const QString adrs = TDataParts::OfBackup(backupFolder).adrs;
    QStringList books;
    for (const QString& entry : QDir(adrs).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QStringList files = QDir(adrs + entry).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (contains(files, QStringLiteral("Adrs.db")))
            books.append(entry);
    }
    std::sort(books.begin(), books.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return books;
}

QString RestoreBookNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("空白だけの名前です");
    if (name.startsWith(u'.'))
        return QStringLiteral("' . ' で始まる名前です");
    static const QString forbidden = QStringLiteral("\\/:;*?\"<>|");
    const bool forbiddenChar =
        std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
    if (forbiddenChar || !IsPlainFolderName(name) || !Cp932::canEncode(name))
        return QStringLiteral("アドレス帳の名前に使えない文字が含まれています");
    return QString();
}

QStringList FindBackupLinks(const QString& backupFolder)
{
    const QString root = backupFolder.endsWith(u'/') ? backupFolder : backupFolder + u'/';
    QStringList links;
    const auto isLink = [](const QString& path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    // Every entry of a real folder; the real sub-folders are looked into up to depth more levels.
    std::function<void(const QString&, int)> walk = [&](const QString& relative, int depth) {
        const QStringList entries =
            QDir(root + relative)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) {
            const QString path = relative + entry;
            if (isLink(root + path))
                links.append(path);
            else if (depth > 0 && QFileInfo(root + path).isDir())
                walk(path + u'/', depth - 1);
        }
    };
    QStringList parts = {QStringLiteral("Adrs"), QStringLiteral("Other"), QStringLiteral("Category"),
                         QStringLiteral("History")};
    for (const TPrintFilePattern& p : PrintFilePatterns())
        parts.append(p.folder.chopped(1));
    parts += DataFolderFiles();
    for (const QString& name : parts) {
        const QString part = PartFolderName(root, name);
        if (isLink(root + part))
            links.append(part);
        else if (QFileInfo(root + part).isDir())
            walk(part + u'/', name == QLatin1String("Adrs") ? 1 : 0);
    }
    return links;
}

QStringList FindIrregularBackupFiles(const QString& backupFolder, QStringList* tooLarge)
{
    using RegularFile::TKind;
    const QString root = backupFolder.endsWith(u'/') ? backupFolder : backupFolder + u'/';
    QStringList found;
    // True when relative is there as what it should be; anything else there is named. A file larger than
    // limit is named too: no backup holds one, and reading it would take without end.
    const auto check = [&](const QString& relative, bool folder, qint64 limit = BackupFileMaxBytes) {
        const TKind kind = RegularFile::KindOf(root + relative);
        if (kind == TKind::Missing)
            return false;
        if (kind == (folder ? TKind::Folder : TKind::Regular)) {
            if (folder || QFileInfo(root + relative).size() <= limit)
                return true;
            (tooLarge ? *tooLarge : found).append(relative + QStringLiteral("：大きすぎるファイルです"));
            return false;
        }
        const QString why = folder && kind == TKind::Regular ? QStringLiteral("フォルダーではありません")
                                                             : RegularFile::KindText(kind);
        found.append(relative + QStringLiteral("：") + why);
        return false;
    };
    const auto entries = [&](const QString& relative) {
        return QDir(root + relative)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    // A table, the files SQLite would open beside it and the other named files of a folder, in whatever
    // case the backup spells them.
    const auto checkFolder = [&](const QString& folder, const QStringList& tables,
                                 const QStringList& others) {
        QStringList tableFiles;
        for (const QString& table : tables)
            tableFiles += QStringList{table} + Table::companionFiles(table);
        for (const QString& name : entries(folder)) {
            if (contains(tableFiles, name))
                check(folder + u'/' + name, false, BackupTableMaxBytes);
            else if (contains(others, name))
                check(folder + u'/' + name, false);
        }
    };
    const QString adrsTable = AdrsTableFiles().first();
    // Each part folder as the backup spells it.
    const auto part = [&](const char* name) { return PartFolderName(root, QLatin1String(name)); };
    const QString adrs = part("Adrs");
    if (check(adrs, true)) {
        checkFolder(adrs, {}, {AdrsMngFileName});
        for (const QString& entry : entries(adrs)) {
            const QString book = adrs + u'/' + entry;
            const TKind kind = RegularFile::KindOf(root + book);
            if (kind == TKind::Link)
                check(book, true);
            else if (kind == TKind::Folder)
                checkFolder(book, {adrsTable}, {QStringLiteral("Group.dat")});
        }
    }
    if (const QString other = part("Other"); check(other, true))
        checkFolder(other, {SenderTableFiles().first(), OriginalTableFiles().first()}, {});
    if (const QString category = part("Category"); check(category, true))
        checkFolder(category,
                    {CategoryTableFiles().first(), TargetTableFiles().first(), ExceptionTableFiles().first()},
                    {});
    if (const QString history = part("History"); check(history, true))
        checkFolder(history, {}, BackupHistoryFileNames());
    for (const TPrintFilePattern& p : PrintFilePatterns()) {
        const QString folder = PartFolderName(root, p.folder.chopped(1));
        if (!check(folder, true))
            continue;
        const QStringList names =
            QDir(root + folder)
                .entryList({p.pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
        for (const QString& name : names)
            if (!PrintFileSave::IsCopyName(name))
                check(folder + u'/' + name, false);
    }
    for (const QString& name : entries(QString()))
        if (contains(DataFolderFiles(), name))
            check(name, false);
    return found;
}

namespace {

// The backup's book list in whatever letter case it spells it; empty when there is none.
QString bookListPath(const QString& backupFolder)
{
    const QString adrs = TDataParts::OfBackup(backupFolder).adrs;
    const QString name = NameInFolder(adrs, AdrsMngFileName);
    return name.isEmpty() ? QString() : adrs + name;
}

// Names listed in a message: the first few, the rest counted.
QString listedLines(const QStringList& lines)
{
    const int shown = 10;
    QString text = lines.mid(0, shown).join(QStringLiteral("  \r\n"));
    if (lines.size() > shown)
        text += QStringLiteral("  \r\n…ほか %1 件").arg(lines.size() - shown);
    return text + QStringLiteral("  ");
}

} // namespace

QDateTime BackupTime(const QString& backupFolder)
{
    const QString path = bookListPath(backupFolder);
    if (path.isEmpty() || RegularFile::KindOf(path) != RegularFile::TKind::Regular)
        return QDateTime();
    return QFileInfo(path).lastModified();
}

bool BackupHasBookList(const QString& backupFolder)
{
    return !bookListPath(backupFolder).isEmpty();
}

QStringList BackupListedBooks(const QString& backupFolder)
{
    const QString path = bookListPath(backupFolder);
    QStringList listed;
    if (path.isEmpty())
        return listed;
    const int fd = RegularFile::OpenForRead(path);
    if (fd < 0)
        return listed;
    const QByteArray bytes = FileSync::ReadRest(fd, BackupFileMaxBytes);
    ::close(fd);
    TMemIniFile list{QString()};
    list.SetBytes(bytes);
    const QString sort = QStringLiteral("SORT");
    for (const QString& key : list.ReadSection(sort)) {
        const QString name = list.ReadString(sort, key, QString());
        if (!name.isEmpty() && !contains(listed, name))
            listed.append(name);
    }
    return listed;
}

QStringList MissingListedBooks(const QString& backupFolder)
{
    const QStringList books = RestoreBookNames(backupFolder);
    QStringList missing;
    for (const QString& name : BackupListedBooks(backupFolder))
        if (!contains(books, name))
            missing.append(name);
    return missing;
}

QString IrregularPendingOpsFile(const QString& dest)
{
    const QString relative = QStringLiteral("Adrs/") + AdrsOpFileName;
    const RegularFile::TKind kind =
        RegularFile::KindOf((dest.endsWith(u'/') ? dest : dest + u'/') + relative);
    if (kind == RegularFile::TKind::Regular || kind == RegularFile::TKind::Missing)
        return QString();
    return relative + QStringLiteral("：") + RegularFile::KindText(kind);
}

bool RestoreAffectsCurrentBook(const QString& dest, const QStringList& books)
{
    return SameFolder(dest, DataFolder) && contains(books, CurrentAdrsName);
}

TRestoreRefusal RestoreRefusal(const QString& source, const QString& dest, const QStringList& books)
{
    const QString links = QStringLiteral("復元元フォルダーにシンボリックリンクがあるため復元できません  ");
    if (const QStringList found = FindBackupLinks(source); !found.isEmpty())
        return {links + QStringLiteral("\r\n\r\n") + listedLines(found)};
    QStringList tooLarge;
    const QStringList irregular = FindIrregularBackupFiles(source, &tooLarge);
    if (!irregular.isEmpty() || !tooLarge.isEmpty()) {
        // Each kind under its own heading: a file too large is a regular file.
        QString text;
        if (!irregular.isEmpty())
            text = QStringLiteral(
                       "復元元フォルダーに通常のファイルでないものがあるため復元できません  \r\n\r\n") +
                   listedLines(irregular);
        if (!tooLarge.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                    QStringLiteral("復元元フォルダーに大きすぎるファイルがあるため復元できません  \r\n\r\n") +
                    listedLines(tooLarge);
        return {text};
    }
    if (const QStringList twice = AmbiguousPartFolders(source); !twice.isEmpty())
        return {QStringLiteral("復元元フォルダーに大文字と小文字だけが違う同じ名前のフォルダーがあるため復元"
                               "できません  \r\n\r\n") +
                listedLines(twice)};
    // A backup writes its book list last: without it, it was cut short.
    if (!BackupHasBookList(source))
        return {QStringLiteral("復元元フォルダーのバックアップは最後まで終わっていないため復元できません  "
                               "\r\n\r\nアドレス帳管理ファイル（Adrs/") +
                AdrsMngFileName + QStringLiteral("）がありません  ")};
    // One written before the list came last lacks the table of a book it lists.
    if (QStringList missing = MissingListedBooks(source); !missing.isEmpty()) {
        for (QString& name : missing)
            name = QStringLiteral("「%1」").arg(name);
        return {QStringLiteral("復元元フォルダーにアドレス帳のテーブルがないため復元できません  \r\n\r\n") +
                listedLines(missing)};
    }
    QStringList badBooks;
    for (const QString& name : books)
        if (const QString problem = RestoreBookNameProblem(name); !problem.isEmpty())
            badBooks.append(QStringLiteral("「%1」：%2").arg(name, problem));
    if (!badBooks.isEmpty())
        return {QStringLiteral("復元元フォルダーに復元できないアドレス帳があります  \r\n\r\n") +
                listedLines(badBooks)};
    // Every table proven before anything is placed: a restore never leaves a mix of the two.
    if (const QList<TRefusedTable> refused = CheckBackupTables(source, books); !refused.isEmpty())
        return {QStringLiteral("次のファイルはこのプログラムのテーブルとして開けないため復元できません  \r\n"
                               "復元先のデータはそのままです  \r\n\r\n") +
                listedLines(RefusedTableLines(refused))};
    if (const QString irregular = IrregularPendingOpsFile(dest); !irregular.isEmpty())
        return {
            QStringLiteral("復元先フォルダーに通常のファイルでないものがあるため復元できません  \r\n\r\n") +
                listedLines({irregular}),
            true};
    return {};
}

namespace {

QJsonArray jsonList(const QStringList& values)
{
    return QJsonArray::fromStringList(values);
}

QStringList stringList(const QJsonValue& value)
{
    QStringList values;
    for (const QJsonValue& v : value.toArray())
        values.append(v.toString());
    return values;
}

QString markPath(const QString& dest)
{
    return (dest.endsWith(u'/') ? dest : dest + u'/') + RestoreMarkName;
}

QByteArray encodeMark(const TRestoreMark& mark)
{
    QJsonArray books;
    for (const TBookCopy& book : mark.books)
        books.append(jsonList({book.label, book.source, book.target}));
    QJsonArray renames;
    for (const TPendingRename& r : mark.addedRenames)
        renames.append(jsonList({r.oldName, r.newName}));
    QJsonArray staged;
    for (const TStagedGroupMark& group : mark.staged) {
        QJsonArray files;
        for (const TStagedFile& file : group.files)
            files.append(jsonList({file.target, QString::fromLatin1(file.hash.toHex())}));
        staged.append(QJsonObject{{QStringLiteral("label"), group.label}, {QStringLiteral("files"), files}});
    }
    const QJsonObject object{{QStringLiteral("source"), mark.source},
                             {QStringLiteral("category"), mark.category},
                             {QStringLiteral("books"), books},
                             {QStringLiteral("renames"), renames},
                             {QStringLiteral("histories"), jsonList(mark.historyLabels)},
                             {QStringLiteral("staged"), staged}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The first write must succeed, or nothing is placed; a group is placed only once the mark names what its
// files are to be.
bool writeMark(const QString& dest, const TRestoreMark& mark, bool first)
{
    QString cause;
    const bool written = FileSync::SaveWhole(markPath(dest), encodeMark(mark), &cause);
    if (!written && first)
        throw ERestoreRefused(QStringLiteral("復元先フォルダーに書き込めないため復元できません  \r\n\r\n") +
                              cause + QStringLiteral("  "));
    KillPoint::Reached("restore-mark");
    return written;
}

// The restore of copies with the tables closed, its start and every group placed written into the mark
// before the next begins; the mark goes once the renames are written back.
TCopyReport restoreMarked(TRestoreMark mark, const QString& dest)
{
    const TDataParts to = TDataParts::OfDataFolder(dest, mark.category);
    // No other copy of the program may have these tables open while they are replaced.
    MakeFolderPath(to.root);
    const TDataFoldersAlone alone({to.root, DataRootFolder});
    if (!alone.Held())
        throw ERestoreRefused(DataFolderUse::InUseText(QStringLiteral("復元")));

    TTablesClosed closed;
    TPendingOps ops = ReadPendingOps(to.adrs);
    for (const TPendingRename& rename : mark.addedRenames)
        if (!ops.fileRenames.contains(rename) && !ops.addedRenames.contains(rename))
            ops.addedRenames.append(rename);
    // The renames go back to the file also when the copy is interrupted; a destination whose "Adrs/" could
    // not be made has nothing pending.
    struct TWriteBack
    {
        const QString& folder;
        const TPendingOps& ops;
        ~TWriteBack()
        {
            if (QFileInfo(folder).isDir())
                WritePendingRenames(folder, ops);
        }
    };
    TCopyReport report;
    // The start looks for the mark in the data folder, and in the folders recorded here. Nothing is written
    // back into a folder that does not take the mark.
    MakeFolderPath(to.adrs);
    if (!SameFolder(dest, DataFolder))
        RememberRestoreFolder(dest);
    writeMark(dest, mark, true);
    {
        const TWriteBack writeBack{to.adrs, ops};
        report = CopyData(TDataParts::OfBackup(mark.source), to, mark.books, mark.historyLabels,
                          TCopyDirection::Restore, nullptr, {},
                          [&](const QString& label, const QList<TStagedFile>& files) {
                              mark.staged.append({label, files});
                              return writeMark(dest, mark, false);
                          });
    }
    FileSync::Remove(markPath(dest));
    FileSync::SyncFolder(dest);
    ForgetRestoreFolder(dest);
    return report;
}

} // namespace

std::optional<TRestoreMark> ReadRestoreMark(const QString& dest)
{
    const int fd = RegularFile::OpenForRead(markPath(dest));
    if (fd < 0)
        return std::nullopt;
    const QByteArray bytes = FileSync::ReadRest(fd, 1 << 20);
    ::close(fd);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    TRestoreMark mark;
    mark.source = object.value(QStringLiteral("source")).toString();
    mark.category = object.value(QStringLiteral("category")).toString();
    for (const QJsonValue& book : object.value(QStringLiteral("books")).toArray()) {
        const QStringList parts = stringList(book);
        if (parts.size() == 3)
            mark.books.append({parts[0], parts[1], parts[2]});
    }
    for (const QJsonValue& rename : object.value(QStringLiteral("renames")).toArray()) {
        const QStringList parts = stringList(rename);
        if (parts.size() == 2 && IsPlainFolderName(parts[0]) && IsPlainFolderName(parts[1]))
            mark.addedRenames.append({parts[0], parts[1]});
    }
    mark.historyLabels = stringList(object.value(QStringLiteral("histories")));
    for (const QJsonValue& group : object.value(QStringLiteral("staged")).toArray()) {
        TStagedGroupMark staged{group.toObject().value(QStringLiteral("label")).toString(), {}};
        for (const QJsonValue& file : group.toObject().value(QStringLiteral("files")).toArray()) {
            const QStringList parts = stringList(file);
            if (parts.size() == 2 && QFileInfo(parts[0]).isAbsolute())
                staged.files.append({parts[0], QByteArray::fromHex(parts[1].toLatin1())});
        }
        if (!staged.label.isEmpty() && !staged.files.isEmpty())
            mark.staged.append(staged);
    }
    // Whatever the file holds, it still says a restore was cut.
    return mark;
}

void RemoveRestoreMark(const QString& dest)
{
    FileSync::Remove(markPath(dest));
}

TCopyReport RunRestore(const QString& source, const QString& dest, const QStringList& books,
                       const QStringList& historyLabels)
{
    if (const TRestoreRefusal refusal = RestoreRefusal(source, dest, books); refusal.refused())
        throw ERestoreRefused(refusal.text);
    const TDataParts to = TDataParts::OfDataFolder(dest, CategoryFolder);
    TRestoreTargetContext context;
    context.currentAffected = RestoreAffectsCurrentBook(dest, books);
    context.books = AdrsFolderList;
    context.folderExists = [&to](const QString& folder) {
        const QFileInfo info(to.adrs + folder);
        return info.exists() || info.isSymLink();
    };
    TPendingOps ops = ReadPendingOps(to.adrs);
    TRestoreMark mark;
    mark.source = source;
    mark.category = CategoryFolder;
    mark.historyLabels = historyLabels;
    for (const QString& name : books)
        mark.books.append({name, name, ChooseRestoreFolder(name, context, ops)});
    mark.addedRenames = ops.addedRenames;
    return restoreMarked(mark, dest);
}

TCutRestore SettleCutRestore(const QString& dest)
{
    TCutRestore cut;
    const std::optional<TRestoreMark> mark = ReadRestoreMark(dest);
    if (!mark)
        return cut;
    cut.found = true;
    cut.mark = *mark;
    QString why;
    const QString source = mark->source.endsWith(u'/') ? mark->source : mark->source + u'/';
    QStringList books;
    for (const TBookCopy& book : mark->books)
        books.append(book.source);
    if (mark->source.isEmpty() || !QFileInfo(source).isAbsolute() || !QFileInfo(source).isDir()) {
        why = QStringLiteral("復元元フォルダーが見つかりません");
    } else if (const TBackupRecovery recovery = RecoverBackupFolder(source);
               recovery == TBackupRecovery::Busy || recovery == TBackupRecovery::Failed) {
        why = QStringLiteral("復元元フォルダーにバックアップが書き込まれています");
    } else if (const TRestoreRefusal refusal = RestoreRefusal(source, dest, books); refusal.refused()) {
        why = refusal.text.trimmed();
    } else if (mark->category.isEmpty() || !mark->category.startsWith(u'/')) {
        why = QStringLiteral("復元の記録が読めません");
    }
    if (why.isEmpty()) {
        try {
            // What the first run staged stays in the mark: its files may be the ones in place.
            TRestoreMark again = *mark;
            again.source = source;
            cut.report = restoreMarked(again, dest);
            cut.finished = !cut.report.failed();
        } catch (const ERestoreRefused& e) {
            why = e.text().trimmed();
        } catch (const std::exception&) {
            why = QStringLiteral("復元を続けられませんでした");
        }
    }
    if (!cut.finished) {
        // The user is told of the files as they are now; once, unless the mark cannot go with it.
        cut.mark = ReadRestoreMark(dest).value_or(*mark);
        cut.fromBackup = GroupsFromBackup(cut.mark);
        RemoveRestoreMark(dest);
        cut.markKept = FileSync::Exists(markPath(dest));
    }
    if (!cut.markKept)
        ForgetRestoreFolder(dest);
    else if (!SameFolder(dest, DataFolder))
        RememberRestoreFolder(dest);
    cut.text = CutRestoreText(cut, dest, why);
    return cut;
}

QStringList GroupsFromBackup(const TRestoreMark& mark)
{
    QStringList labels;
    QHash<QString, QByteArray> hashes;
    const auto hashOf = [&](const QString& path) {
        if (!hashes.contains(path))
            hashes.insert(path, FileHash(path));
        return hashes.value(path);
    };
    for (const TStagedGroupMark& group : mark.staged) {
        if (labels.contains(group.label))
            continue;
        const bool placed = std::all_of(group.files.begin(), group.files.end(), [&](const TStagedFile& file) {
            return !file.hash.isEmpty() && hashOf(file.target) == file.hash;
        });
        if (placed)
            labels.append(group.label);
    }
    return labels;
}

namespace {

// What lies of target half replaced, as the folder holds it now: "Adrs.DB：復元先になく、復元前のものが
// 「.Adrs.DB.aside-AbCdEf」として残っています"; empty when no set-aside or staged copy lies beside it.
QString halfReplacedText(const QString& target)
{
    const QFileInfo info(target);
    QStringList copies;
    const QStringList names =
        QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const FilePlacement::TCopyName copy = FilePlacement::ParseCopyName(name);
        if (copy.kind == FilePlacement::TCopyKind::None || copy.targetName != info.fileName() ||
            name.endsWith(QLatin1String("-journal")))
            continue;
        copies.append((copy.kind == FilePlacement::TCopyKind::Aside
                           ? QStringLiteral("復元前のものが「%1」")
                           : QStringLiteral("バックアップのものが「%1」"))
                          .arg(name));
    }
    if (copies.isEmpty())
        return QString();
    return info.fileName() + QStringLiteral("：") +
           (FileSync::Exists(target) ? QString() : QStringLiteral("復元先になく、")) +
           copies.join(QStringLiteral("、")) + QStringLiteral("として残っています");
}

} // namespace

QString CutRestoreText(const TCutRestore& cut, const QString& dest, const QString& why)
{
    const QString source = QDir::toNativeSeparators(cut.mark.source);
    // A restore into another folder names it: it is not the data folder in use.
    const bool otherFolder = !SameFolder(dest, DataFolder);
    const QString folders =
        QStringLiteral("復元元：") + source + QStringLiteral("  \r\n") +
        (otherFolder ? QStringLiteral("復元先：") + QDir::toNativeSeparators(dest) + QStringLiteral("  \r\n")
                     : QString());
    if (cut.finished)
        return QStringLiteral("前回の復元は途中で中断されていたため、続きを行いました  \r\n"
                              "復元が完了しました  \r\n\r\n") +
               folders +
               (otherFolder ? QStringLiteral("\r\nデータ保存フォルダーは変更されていません  ") : QString());
    // Only a group the backup's files now stand in makes the data a mix.
    QString text = QStringLiteral("前回の復元は途中で中断されました  \r\n");
    if (cut.fromBackup.isEmpty())
        text += QStringLiteral("バックアップから復元されたファイルはありません  \r\n");
    else
        text += QStringLiteral("データはバックアップのものと復元前のものが混ざっています  \r\n\r\n"
                               "バックアップから復元されたファイル：  \r\n") +
                listedLines(cut.fromBackup) + QStringLiteral("\r\n");
    // A file a swap left set aside (a folder the start could not put right) is named by its group, with
    // its copies as they lie.
    const QString adrs = TDataParts::OfDataFolder(dest, QString()).adrs;
    QList<QPair<QString, QString>> files; // label, target
    for (const TStagedGroupMark& group : cut.mark.staged)
        for (const TStagedFile& file : group.files)
            files.append({group.label, file.target});
    for (const TBookCopy& book : cut.mark.books)
        files.append({QStringLiteral("アドレス帳： ") + book.label,
                      adrs + book.target + u'/' + AdrsTableFiles().first()});
    QStringList halfReplaced, halfReplacedLabels, seen;
    for (const auto& [label, target] : files) {
        if (cut.fromBackup.contains(label) || seen.contains(QDir::cleanPath(target)))
            continue;
        seen.append(QDir::cleanPath(target));
        if (const QString lies = halfReplacedText(target); !lies.isEmpty()) {
            halfReplaced.append(label + QStringLiteral("　") + lies);
            halfReplacedLabels.append(label);
        }
    }
    if (!halfReplaced.isEmpty())
        text += QStringLiteral("\r\n置き換えの途中で止まっているファイル：  \r\n") +
                listedLines(halfReplaced) + QStringLiteral("\r\n");
    // Book by book: each book the restore was to bring back that is not the backup's is as it was.
    QStringList asBefore;
    for (const TBookCopy& book : cut.mark.books) {
        const QString label = QStringLiteral("アドレス帳： ") + book.label;
        if (cut.fromBackup.contains(label) || halfReplacedLabels.contains(label))
            continue;
        // A book the folder did not hold before is still not there.
        const bool there = QFileInfo::exists(adrs + book.target + u'/' + AdrsTableFiles().first());
        asBefore.append(there ? label : label + QStringLiteral("（復元先にありません）"));
    }
    if (!asBefore.isEmpty())
        text += QStringLiteral("\r\n復元前のままのアドレス帳：  \r\n") + listedLines(asBefore) +
                QStringLiteral("\r\n");
    // Nothing of the backup and nothing half replaced: every file is as it was.
    text += cut.fromBackup.isEmpty() && halfReplaced.isEmpty()
                ? QStringLiteral("\r\nデータは復元前のままです  \r\n\r\n") + folders
                : QStringLiteral("\r\nそれ以外のファイルは復元前のままです  \r\n\r\n") + folders;
    if (!why.isEmpty())
        text += QStringLiteral("続きを行えなかった理由：") + why + QStringLiteral("  \r\n");
    // The mark stays: the start that can write the folder puts the set-aside files right and goes on.
    if (cut.markKept)
        return text +
               QStringLiteral("\r\n復元先フォルダーに書き込めるようにしてから、もう一度起動してください  \r\n"
                              "それまで起動のたびにお知らせします  ");
    return text + QStringLiteral("\r\n同じバックアップから、もう一度復元を行ってください  ");
}

namespace {

QString restoreFoldersRecord()
{
    return DataRootFolder + QStringLiteral("RestoreFolders.dat");
}

void writeRestoreFolders(const QStringList& folders)
{
    if (folders.isEmpty())
        FileSync::Remove(restoreFoldersRecord());
    else
        FileSync::SaveWhole(restoreFoldersRecord(), folders.join(u'\n').toUtf8());
}

} // namespace

QStringList RestoreFolders()
{
    QByteArray bytes;
    if (DataRootFolder.isEmpty() || !RegularFile::ReadAll(restoreFoldersRecord(), bytes) ||
        bytes.size() > 64 * 1024)
        return {};
    QStringList folders;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
        if (QFileInfo(line).isAbsolute() && !folders.contains(line))
            folders.append(line);
    return folders;
}

void RememberRestoreFolder(const QString& dest)
{
    QStringList folders = RestoreFolders();
    if (DataRootFolder.isEmpty() || folders.contains(dest))
        return;
    folders.append(dest);
    writeRestoreFolders(folders);
}

void ForgetRestoreFolder(const QString& dest)
{
    QStringList folders = RestoreFolders();
    if (folders.removeAll(dest) > 0)
        writeRestoreFolders(folders);
}
