// File groups copied whole and checked: staged beside their targets, renamed into place, put back on failure.
#include "maintenance/BackupCopy.h"

#include "core/AdrsFolderList.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "core/PrintFileSave.h"
#include "core/TableDefs.h"
#include "maintenance/FilePlacement.h"
#include "platform/FileSync.h"
#include "platform/IniFile.h"
#include "platform/KillPoint.h"
#include "platform/RegularFile.h"
#include "platform/TableEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TCopyFaultHook& faultHook()
{
    static TCopyFaultHook hook;
    return hook;
}

std::function<std::optional<TDiskSpace>(const QString&)>& diskSpaceHook()
{
    static std::function<std::optional<TDiskSpace>(const QString&)> hook;
    return hook;
}

bool injectedFault(TCopyStep step, const QString& target)
{
    return CopyFaultInjected(step, target);
}

const QString JournalSuffix = QStringLiteral("-journal");

bool isJournal(const QString& name)
{
    return name.endsWith(JournalSuffix, Qt::CaseInsensitive);
}

// A table file of the data module: copied through the engine, never as bytes.
bool isTableFile(const QString& name)
{
    return !isJournal(name) && !TableFileFamily(name).isEmpty();
}

QStringList familyOf(const char* tableFile)
{
    return TableFileFamily(QLatin1String(tableFile));
}

QByteArray hashOf(QFile& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

// Why path cannot be read as a file: "Adrs.DB-journal：名前付きパイプです"; empty for a regular file or none.
QString irregularCause(const QString& path)
{
    const RegularFile::TKind kind = RegularFile::KindOf(path);
    if (kind == RegularFile::TKind::Regular || kind == RegularFile::TKind::Missing)
        return QString();
    return QFileInfo(path).fileName() + QStringLiteral("：") + RegularFile::KindText(kind);
}

// Why making staged and its journal, each with a page written and synced as a table copy does, fails for
// want of room: no space, or no free file left; empty when they can be made. Nothing is left.
QString discFullCause(const QString& staged)
{
    const QByteArray page(4096, '\0');
    QList<QByteArray> made;
    QString cause;
    for (const QString& path : {staged, staged + JournalSuffix}) {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0) {
            made.append(name);
            if (!FileSync::WriteAll(fd, page.constData(), page.size()) || ::fsync(fd) != 0)
                error = errno;
            ::close(fd);
        }
        // Told while what was made still holds its files and bytes.
        if (error == ENOSPC || error == EDQUOT)
            cause = FileSync::CauseTextAt(error, path);
        if (error)
            break;
    }
    for (const QByteArray& name : made)
        ::unlink(name.constData());
    return cause;
}

// Why a table could not be copied to staged, in the user's words. The engine tells a journal it could not
// make (a disc without a free file) as a table it cannot open: the disc is asked before the table is
// blamed.
QString tableCause(const TableError& e, const QString& staged)
{
    if (e.errorNumber())
        return FileSync::CauseTextAt(e.errorNumber(), staged);
    if (e.code() == TableErrorCode::Locked)
        return QStringLiteral("テーブルが使用中です");
    if (const QString full = discFullCause(staged); !full.isEmpty())
        return full;
    return QStringLiteral("テーブルが壊れているか、このプログラムのテーブルではありません");
}

// Writes source's bytes to the new file staged, synced and read back; false (nothing left, the cause in
// *cause) on any failure.
bool copyBytes(const QString& source, const QString& staged, QString* cause)
{
    // Only a regular file is read: a FIFO would hold the copy for good, a device has no end.
    QFile in;
    if (!RegularFile::OpenFile(source, in)) {
        const int error = errno;
        *cause = irregularCause(source);
        if (cause->isEmpty())
            *cause = FileSync::CauseText(error);
        return false;
    }
    const QByteArray path = QFile::encodeName(staged);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *cause = FileSync::CauseTextAt(errno, staged);
        return false;
    }
    bool ok = true;
    int error = 0;
    QCryptographicHash written(QCryptographicHash::Sha256);
    // One buffer for the whole copy, no larger than the file: read(maxSize) would allocate a megabyte for
    // every chunk, and once more to find the end.
    QByteArray buffer(qsizetype(qBound<qint64>(1, in.size(), qint64(1) << 20)), Qt::Uninitialized);
    qint64 length = 0;
    while (ok && (length = in.read(buffer.data(), buffer.size())) > 0) {
        written.addData(QByteArrayView(buffer.constData(), length));
        ok = FileSync::WriteAll(fd, buffer.constData(), length);
        if (!ok)
            error = errno;
    }
    if (ok && in.error() != QFile::NoError) {
        ok = false;
        *cause = FileSync::CauseText(in);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        QFile back(staged);
        ok = back.open(QIODevice::ReadOnly) && hashOf(back) == written.result();
    }
    if (!ok) {
        if (cause->isEmpty())
            *cause = FileSync::CauseTextAt(error, staged);
        ::unlink(path.constData());
    }
    return ok;
}

// One group of files: each staged beside its target, then all renamed into place. With keepReplaced the
// files replaced are kept aside until the whole group is in place, so that a failure puts them all back.
// A journal of the group, synced before the first copy is made, lets the next start finish or undo a
// group that a crash interrupted.
class TStagedGroup
{
public:
    // A restore's group (keepReplaced) reads its tables from a backup: each from its file alone.
    explicit TStagedGroup(bool keepReplaced, TBeforePlacing beforePlacing = {})
        : m_keepReplaced(keepReplaced), m_beforePlacing(std::move(beforePlacing))
    {
    }
    ~TStagedGroup()
    {
        for (const Item& item : m_items)
            if (!item.placed)
                QFile::remove(item.file.staged);
    }
    TStagedGroup(const TStagedGroup&) = delete;
    TStagedGroup& operator=(const TStagedGroup&) = delete;

    // Tables copied as the bytes they are, not through the engine (which refuses a damaged one).
    void copyTablesAsBytes() { m_tablesAsBytes = true; }

    void add(const QString& source, const QString& target)
    {
        Item item;
        item.source = source;
        item.file.target = target;
        item.file.staged = FilePlacement::NewCopyName(target, FilePlacement::TCopyKind::Stage);
        item.file.existed = FileSync::Exists(target);
        if (isTableFile(QFileInfo(target).fileName()))
            item.file.journal = target + JournalSuffix;
        if (m_keepReplaced) {
            item.file.aside = FilePlacement::NewCopyName(target, FilePlacement::TCopyKind::Aside);
            if (!item.file.journal.isEmpty())
                item.file.journalAside =
                    FilePlacement::NewCopyName(item.file.journal, FilePlacement::TCopyKind::Aside);
        }
        m_items.append(item);
    }

    // Why the group failed, in the user's words.
    const QString& cause() const { return m_cause; }

    bool run()
    {
        if (!m_journal.Write({FilePlacement::TState::Staging, files()}))
            return fail(errno, FilePlacement::JournalFolder());
        for (Item& item : m_items) {
            if (!stage(item))
                return false;
            KillPoint::Reached("stage");
        }
        syncFolders();
        if (m_beforePlacing) {
            QList<TStagedFile> staged;
            for (const Item& item : m_items)
                staged.append({item.file.target, FileHash(item.file.staged)});
            if (!m_beforePlacing(staged)) {
                m_cause = QStringLiteral("復元の記録を書き込めませんでした");
                return false;
            }
        }
        if (!m_journal.Write({FilePlacement::TState::Placing, files()}))
            return fail(errno, FilePlacement::JournalFolder());
        bool ok = true;
        for (Item& item : m_items) {
            if (!place(item)) {
                fail(errno, item.file.target);
                ok = false;
                break;
            }
        }
        if (!ok) {
            m_journal.Write({FilePlacement::TState::RollingBack, files()});
            putBack();
            syncFolders();
            return false;
        }
        syncFolders();
        for (const Item& item : m_items) {
            for (const QString& aside : {item.file.aside, item.file.journalAside})
                if (!aside.isEmpty())
                    QFile::remove(aside);
        }
        syncFolders();
        return true;
    }

private:
    struct Item
    {
        QString source;
        FilePlacement::TItem file;
        bool journalMoved = false;
        bool asideMoved = false;
        bool placed = false;
    };

    QList<FilePlacement::TItem> files() const
    {
        QList<FilePlacement::TItem> list;
        for (const Item& item : m_items)
            list.append(item.file);
        return list;
    }

    void syncFolders() const
    {
        QSet<QString> done;
        for (const Item& item : m_items) {
            const QString folder = QFileInfo(item.file.target).absolutePath();
            if (!done.contains(folder)) {
                done.insert(folder);
                FileSync::SyncFolder(folder);
            }
        }
    }

    // at: where the failure happened, asked at once whether its disc ran out of files.
    bool fail(int error, const QString& at = QString())
    {
        if (m_cause.isEmpty())
            m_cause = at.isEmpty() ? FileSync::CauseText(error) : FileSync::CauseTextAt(error, at);
        return false;
    }

    bool stage(const Item& item)
    {
        if (injectedFault(TCopyStep::Stage, item.file.target))
            return fail(0);
        if (!item.file.journal.isEmpty() && !m_tablesAsBytes) {
            // A live table's companions are opened with it: each must be a regular file or missing. A
            // backup's table is read alone, so what lies beside it never matters.
            QStringList checked = {item.source};
            if (!m_keepReplaced)
                checked += Table::companionFiles(item.source);
            for (const QString& file : checked) {
                m_cause = irregularCause(file);
                if (!m_cause.isEmpty())
                    return false;
            }
            // Only what proves to be the table of its name, by the program's own definition, is copied.
            const std::optional<TableDef> def = TableDefByFileName(QFileInfo(item.file.target).fileName());
            try {
                Table::copyTableFile(item.source, item.file.staged, def ? &*def : nullptr,
                                     m_keepReplaced ? Table::Source::Detached : Table::Source::Live);
            } catch (const TableError& e) {
                m_cause = tableCause(e, item.file.staged);
                return false;
            } catch (const std::exception&) {
                return fail(0);
            }
            return true;
        }
        return copyBytes(item.source, item.file.staged, &m_cause);
    }

    bool place(Item& item)
    {
        if (injectedFault(TCopyStep::Replace, item.file.target))
            return false;
        const FilePlacement::TItem& f = item.file;
        // A journal left beside the old table would be played onto the new one: it goes first.
        if (!f.journal.isEmpty() && FileSync::Exists(f.journal)) {
            KillPoint::Reached("rename");
            if (m_keepReplaced) {
                if (!FileSync::RenameOver(f.journal, f.journalAside))
                    return false;
                item.journalMoved = true;
            } else if (!QFile::remove(f.journal)) {
                return false;
            }
        }
        if (m_keepReplaced && FileSync::Exists(f.target)) {
            KillPoint::Reached("rename");
            if (!FileSync::RenameOver(f.target, f.aside))
                return false;
            item.asideMoved = true;
        }
        KillPoint::Reached("rename");
        if (!FileSync::RenameOver(f.staged, f.target))
            return false;
        item.placed = true;
        return true;
    }

    // Every replaced file back where it was; what this group put in place and had no predecessor goes.
    void putBack()
    {
        for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
            Item& item = m_items[i];
            if (item.asideMoved) {
                FileSync::RenameOver(item.file.aside, item.file.target);
                item.asideMoved = false;
            } else if (item.placed) {
                QFile::remove(item.file.target);
            }
            item.placed = false;
            if (item.journalMoved) {
                FileSync::RenameOver(item.file.journalAside, item.file.journal);
                item.journalMoved = false;
            }
        }
    }

    bool m_keepReplaced;
    bool m_tablesAsBytes = false;
    TBeforePlacing m_beforePlacing;
    QString m_cause;
    QList<Item> m_items;
    FilePlacement::TJournal m_journal;
};

// The names of the list that are there in the folder, as whatever they are (what is no regular file fails
// its copy, named); journals never count: the engine's copy holds their committed state.
QStringList presentNames(const QString& folder, const QStringList& names)
{
    QStringList present;
    for (const QString& name : names)
        if (!isJournal(name) && FileSync::Exists(folder + name))
            present.append(name);
    return present;
}

QStringList matchingNames(const QString& folder, const QString& pattern)
{
    QStringList names =
        QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // "$$" names belong to the designers' saves in progress: never a print file of their own.
    names.removeIf([](const QString& name) { return PrintFileSave::IsCopyName(name); });
    return names;
}

void keepCause(QString* cause, const QString& found)
{
    if (cause && cause->isEmpty())
        *cause = found;
}

// Backup: each file on its own, counted.
int copyEach(const QString& sourceFolder, const QString& destFolder, const QStringList& names,
             QStringList* placed, QString* cause, bool tablesAsBytes = false)
{
    int copied = 0;
    for (const QString& name : names) {
        TStagedGroup one(false);
        if (tablesAsBytes)
            one.copyTablesAsBytes();
        one.add(sourceFolder + name, destFolder + name);
        if (one.run()) {
            ++copied;
            if (placed)
                placed->append(destFolder + name);
        } else {
            keepCause(cause, one.cause());
        }
    }
    if (copied == names.size())
        return crOk;
    return copied > 0 ? crPartial : crFailed;
}

// One file of a restore: its name in the backup and the name it is placed under.
struct TRestoreName
{
    QString source;
    QString target;
};

// The names of the list that the backup holds, each in whatever case it spells it; false (the cause kept)
// when it holds one of them twice.
bool restoreNames(const QString& folder, const QStringList& names, QList<TRestoreName>* found, QString* cause)
{
    for (const QString& name : names) {
        if (isJournal(name))
            continue;
        bool ambiguous = false;
        const QString present = NameInFolder(folder, name, &ambiguous);
        if (ambiguous) {
            keepCause(cause,
                      name + QStringLiteral("：大文字と小文字だけが違う同じ名前のファイルが複数あります"));
            return false;
        }
        if (!present.isEmpty())
            found->append({present, name});
    }
    return true;
}

// Restore: all files or none.
int restoreAll(const QString& sourceFolder, const QString& destFolder, const QList<TRestoreName>& names,
               QString* cause, const TBeforePlacing& beforePlacing)
{
    TStagedGroup group(true, beforePlacing);
    for (const TRestoreName& name : names)
        group.add(sourceFolder + name.source, destFolder + name.target);
    if (group.run())
        return crOk;
    keepCause(cause, group.cause());
    return crFailed;
}

bool makeFolder(const QString& folder, QString* cause)
{
    return MakeFolderPath(folder, cause);
}

QStringList firstNames(const QStringList& names, int lastIndex)
{
    return names.mid(0, std::max(0, std::min(lastIndex + 1, int(names.size()))));
}

int worse(int a, int b)
{
    return std::max(a, b);
}

} // namespace

QString CopyResultMark(int code)
{
    switch (code) {
    case crOk:
        return QStringLiteral("○");
    case crPartial:
        return QStringLiteral("△");
    case crNotKept:
        return QStringLiteral("－");
    default:
        return QStringLiteral("×");
    }
}

QString CopyResultText(const TCopyLine& line)
{
    const QString reason = CopyResultReason(line.code);
    if (reason.isEmpty() || line.cause.isEmpty())
        return reason;
    return reason + QStringLiteral("：") + line.cause;
}

bool TCopyReport::failed() const
{
    const QList<TCopyLine> lines = all();
    return std::any_of(lines.begin(), lines.end(),
                       [](const TCopyLine& line) { return line.code != crOk && line.code != crNoFiles; });
}

QString CopyResultReason(int code)
{
    switch (code) {
    case crPartial:
        return QStringLiteral("一部失敗");
    case crFailed:
        return QStringLiteral("コピー失敗");
    case crNoFolder:
        return QStringLiteral("フォルダーの作成に失敗");
    case crNotKept:
        return QStringLiteral("保存せず");
    default:
        return QString();
    }
}

QStringList AdrsTableFiles()
{
    return familyOf("Adrs.DB");
}
QStringList SenderTableFiles()
{
    return familyOf("Sender.DB");
}
QStringList CategoryTableFiles()
{
    return familyOf("Category.DB");
}
QStringList TargetTableFiles()
{
    return familyOf("Target.DB");
}
QStringList ExceptionTableFiles()
{
    return familyOf("Exception.DB");
}
QStringList OriginalTableFiles()
{
    return familyOf("Original.DB");
}

const QList<TPrintFilePattern>& PrintFilePatterns()
{
    static const QList<TPrintFilePattern> patterns = {
        {QStringLiteral("*.gpl"), QStringLiteral("Layout/"), QStringLiteral("宛名ファイル")},
        {QStringLiteral("*.gpa"), QStringLiteral("Label/"), QStringLiteral("ラベルファイル")},
        {QStringLiteral("*.gpc"), QStringLiteral("Card/"), QStringLiteral("名刺ファイル")},
        {QStringLiteral("*.gpd"), QStringLiteral("Design/"), QStringLiteral("文面ファイル")},
    };
    return patterns;
}

const QStringList& BackupHistoryFileNames()
{
    static const QStringList names = {QStringLiteral("Dptmnt.mtd"),   QStringLiteral("Post.mtd"),
                                      QStringLiteral("Honor.mtd"),    QStringLiteral("Keyword1.mtd"),
                                      QStringLiteral("Keyword2.mtd"), QStringLiteral("Keyword3.mtd")};
    return names;
}

const QStringList& DataFolderFiles()
{
    static const QStringList names = {QStringLiteral("Search.ptn"), QStringLiteral("LPCustom.tpl"),
                                      QStringLiteral("CstmL.fmt"), QStringLiteral("Sender.ini")};
    return names;
}

const QStringList& DataFolderFileLabels()
{
    static const QStringList labels = {
        QStringLiteral("絞り込み条件パターンファイル"), QStringLiteral("一覧表カスタムテンプレートファイル"),
        QStringLiteral("印刷系カスタム用紙ファイル"), QStringLiteral("差出人情報ファイル")};
    return labels;
}

int CopyFiles(const QString& sourceFolder, const QString& destFolder, int lastIndex, const QStringList& names,
              QStringList* placed, QString* cause)
{
    if (!makeFolder(destFolder, cause))
        return crNoFolder;
    return copyEach(sourceFolder, destFolder, presentNames(sourceFolder, firstNames(names, lastIndex)),
                    placed, cause);
}

int CopyMatchingFiles(const QString& sourceFolder, const QString& destFolder, const QString& pattern,
                      QStringList* placed, QString* cause)
{
    const QStringList names = matchingNames(sourceFolder, pattern);
    if (names.isEmpty())
        return crNoFiles;
    if (!makeFolder(destFolder, cause))
        return crNoFolder;
    return copyEach(sourceFolder, destFolder, names, placed, cause);
}

QByteArray FileHash(const QString& path)
{
    QFile file;
    if (!RegularFile::OpenFile(path, file))
        return QByteArray();
    return hashOf(file);
}

int RestoreFiles(const QString& sourceFolder, const QString& destFolder, int lastIndex,
                 const QStringList& names, QString* cause, const TBeforePlacing& beforePlacing)
{
    QList<TRestoreName> present;
    if (!restoreNames(sourceFolder, firstNames(names, lastIndex), &present, cause))
        return crFailed;
    if (present.isEmpty())
        return crNoFiles;
    if (!makeFolder(destFolder, cause))
        return crNoFolder;
    return restoreAll(sourceFolder, destFolder, present, cause, beforePlacing);
}

int RestoreMatchingFiles(const QString& sourceFolder, const QString& destFolder, const QString& pattern,
                         QString* cause, const TBeforePlacing& beforePlacing)
{
    QList<TRestoreName> names;
    for (const QString& name : matchingNames(sourceFolder, pattern))
        names.append({name, name});
    if (names.isEmpty())
        return crNoFiles;
    if (!makeFolder(destFolder, cause))
        return crNoFolder;
    return restoreAll(sourceFolder, destFolder, names, cause, beforePlacing);
}

QString NameInFolder(const QString& folder, const QString& name, bool* ambiguous)
{
    if (ambiguous)
        *ambiguous = false;
    if (FileSync::Exists(folder + name))
        return name;
    QString found;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!TMemIniFile::SameName(entry, name))
            continue;
        if (!found.isEmpty()) {
            if (ambiguous)
                *ambiguous = true;
            return QString();
        }
        found = entry;
    }
    return found;
}

QString FolderCauseText(int errorNumber, const QString& path)
{
    if (errorNumber == ENOTDIR || errorNumber == EEXIST)
        return QStringLiteral("同じ名前のファイルがあります");
    return path.isEmpty() ? FileSync::CauseText(errorNumber) : FileSync::CauseTextAt(errorNumber, path);
}

bool MakeFolderPath(const QString& folder, QString* cause)
{
    // Folder by folder, so that the error of the step that failed is the one told.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QString path;
    for (const QString& part : clean.split(u'/')) {
        path += part.isEmpty() && path.isEmpty() ? QStringLiteral("/") : part + u'/';
        if (part.isEmpty())
            continue;
        if (QFileInfo(path).isDir())
            continue;
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST) {
            keepCause(cause, FolderCauseText(errno, path));
            return false;
        }
        if (!QFileInfo(path).isDir()) {
            keepCause(cause, FolderCauseText(ENOTDIR));
            return false;
        }
    }
    return true;
}

bool CopyFaultInjected(TCopyStep step, const QString& target)
{
    return faultHook() && faultHook()(step, target);
}

void SetCopyFaultHook(TCopyFaultHook hook)
{
    faultHook() = std::move(hook);
}

QString BackupWorkFolder(TBackupWork work)
{
    static const char* const names[] = {"backup.imp/", "backup.opt/", "backup.kyk/", "backup.cap/",
                                        "backup.rep/"};
    return DataFolder + QLatin1String(names[int(work)]);
}

int BackupWorkFolders(TBackupWork work, const QList<int>& books, bool withSender, QStringList* placed)
{
    const QString folder = BackupWorkFolder(work);
    // The repair keeps its tables as they lie: a damaged index is what it is there to mend.
    const bool asBytes = work == TBackupWork::RepairIndex;
    const auto copyFiles = [&](const QString& from, const QString& to, const QStringList& names) {
        if (!makeFolder(to, nullptr))
            return int(crNoFolder);
        return copyEach(from, to, presentNames(from, names), placed, nullptr, asBytes);
    };
    int result = crOk;
    for (const int index : books) {
        if (index < 0 || index >= AdrsFolderList.size())
            continue;
        const TAdrsFolderInfo& book = AdrsFolderList[index];
        if (!IsPlainFolderName(book.Name) || !IsPlainFolderName(book.Folder)) {
            result = worse(result, crFailed);
            continue;
        }
        result = worse(result, copyFiles(AdrsFolder + book.Folder + QLatin1Char('/'),
                                         folder + QLatin1String("Adrs/") + book.Name + QLatin1Char('/'),
                                         AdrsTableFiles()));
    }
    if (withSender)
        result = worse(result, copyFiles(OtherFolder, folder + QLatin1String("Other/"), SenderTableFiles()));
    return result;
}

int BackupWorkFolders(TBackupWork work)
{
    const bool withSender = work == TBackupWork::Optimize || work == TBackupWork::ConvertKykbn;
    return BackupWorkFolders(work, {CurrentAdrsIndex}, withSender);
}

std::optional<TDiskSpace> DiskSpaceOf(const QString& path)
{
    if (diskSpaceHook())
        return diskSpaceHook()(path);
    const QString folder = DiskSpace::NearestExistingFolder(path);
    if (folder.isEmpty())
        return std::nullopt;
    const TDiskSpace space = DiskSpace::Query(folder);
    if (space.clusterSize == 0)
        return std::nullopt;
    return space;
}

void SetDiskSpaceOverride(std::function<std::optional<TDiskSpace>(const QString& path)> hook)
{
    diskSpaceHook() = std::move(hook);
}

qint64 RoundToCluster(qint64 size, qint64 clusterSize)
{
    if (clusterSize <= 0)
        return size;
    return (size + clusterSize - 1) / clusterSize * clusterSize;
}

QString KilobyteText(qint64 bytes)
{
    return QLocale(QLocale::English).toString((bytes + 1023) / 1024) + QLatin1Char(' ');
}

namespace {

// The folder's real path: the nearest existing folder resolved, the rest cleaned.
QString realFolder(const QString& path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!QFileInfo(existing).exists()) {
        const QFileInfo info(existing);
        const QString parent = info.absolutePath();
        if (parent == existing)
            break;
        rest = info.fileName() + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest);
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    const QString base = canonical.isEmpty() ? existing : canonical;
    return QDir::cleanPath(rest.isEmpty() ? base : base + QLatin1Char('/') + rest);
}

} // namespace

bool SameFolder(const QString& a, const QString& b)
{
    return realFolder(a) == realFolder(b);
}
