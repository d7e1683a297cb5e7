// The backup written whole beside the earlier one and swapped in, and the repair of a swap cut short.
#include "maintenance/BackupRun.h"

#include "core/AdrsFolderList.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "core/PrintFileSave.h"
#include "maintenance/RestoreRun.h"
#include "platform/FileSync.h"
#include "platform/FolderLock.h"
#include "platform/IniFile.h"
#include "platform/KillPoint.h"
#include "platform/RegularFile.h"
#include "platform/TableEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace {

// Written into the earlier backup's folder once all of its files are out: from then on, what lies in the
// destination's backup places is this run's.
const QString MovedOutMark = QStringLiteral(".moved-out");
// In the run's own folder: when the run began.
const QString StartedMark = QStringLiteral(".started");
const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
const QString BookList = QStringLiteral("Adrs/") + AdrsMngFileName;

QString runFolder(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A real folder: a link to one, also named with a final "/", is none.
bool isFolder(const QString& path)
{
    return RegularFile::KindOf(path.endsWith(u'/') ? path.chopped(1) : path) == RegularFile::TKind::Folder;
}

// The files of a backup in folder (BackupFolderFiles); with partBooks also those of a book folder whose
// table is elsewhere, as a move cut short leaves them.
QStringList backupFiles(const QString& folder, bool partBooks);

// A table's file with everything SQLite keeps beside it.
QStringList withCompanions(const QStringList& family)
{
    QStringList names = family;
    for (const QString& companion : Table::companionFiles(family.first()))
        if (!names.contains(companion, Qt::CaseInsensitive))
            names.append(companion);
    return names;
}

// The entries of folder (no folders among them) named like one of names, in the order of names.
QStringList entriesNamed(const QString& folder, const QStringList& names)
{
    if (!isFolder(folder))
        return {};
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList found;
    for (const QString& name : names)
        for (const QString& entry : entries)
            if (TMemIniFile::SameName(entry, name) && !isFolder(folder + entry))
                found.append(entry);
    return found;
}

// Moves the files rel of one folder into another, making folders on the way; the files moved, in order, in
// *moved. A folder on the way that is there as anything but a folder (a link that would lead the file
// elsewhere) stops the move.
class TMover
{
public:
    TMover(QString from, QString to) : m_from(std::move(from)), m_to(std::move(to)) {}

    bool move(const QString& rel, QString* cause)
    {
        const QString target = m_to + rel;
        const QString folder = QFileInfo(target).path();
        // Every folder below m_to on the way must be a real one.
        QString path = m_to;
        for (const QString& part : QFileInfo(rel).path().split(u'/', Qt::SkipEmptyParts)) {
            if (part == QLatin1String("."))
                continue;
            path += part + u'/';
            const RegularFile::TKind kind = RegularFile::KindOf(path.chopped(1));
            if (kind != RegularFile::TKind::Folder && kind != RegularFile::TKind::Missing) {
                *cause =
                    path.mid(m_to.size()).chopped(1) + QStringLiteral("：") + RegularFile::KindText(kind);
                return false;
            }
        }
        if (!MakeFolderPath(folder, cause))
            return false;
        if (CopyFaultInjected(TCopyStep::Swap, target)) {
            *cause = FileSync::CauseText(0);
            return false;
        }
        KillPoint::Reached("swap");
        if (!FileSync::RenameOver(m_from + rel, target)) {
            *cause = FolderCauseText(errno, target);
            return false;
        }
        m_folders.insert(folder);
        m_moved.append(rel);
        return true;
    }
    // Every file moved goes back, the last first.
    void undo()
    {
        for (qsizetype i = m_moved.size() - 1; i >= 0; --i) {
            QDir().mkpath(QFileInfo(m_from + m_moved[i]).path());
            FileSync::RenameOver(m_to + m_moved[i], m_from + m_moved[i]);
        }
        m_moved.clear();
        sync();
    }
    void sync() const
    {
        for (const QString& folder : m_folders)
            FileSync::SyncFolder(folder);
    }
    const QStringList& moved() const { return m_moved; }

private:
    QString m_from;
    QString m_to;
    QStringList m_moved;
    QSet<QString> m_folders;
};

// The folders that held files of rels in root, the deepest first, removed where nothing else is in them.
void removeEmptiedFolders(const QString& root, const QStringList& rels)
{
    QStringList folders;
    for (const QString& rel : rels)
        for (QString folder = QFileInfo(rel).path(); folder != QLatin1String(".");
             folder = QFileInfo(folder).path())
            if (!folders.contains(folder))
                folders.append(folder);
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    for (const QString& folder : folders)
        QDir(root).rmdir(folder);
}

// The book list moves last into a folder and first out of it: a destination never shows a list above a
// backup that is not whole.
QStringList listLast(QStringList files)
{
    const auto list = std::stable_partition(
        files.begin(), files.end(), [](const QString& rel) { return !TMemIniFile::SameName(rel, BookList); });
    Q_UNUSED(list);
    return files;
}

bool holdsBookList(const QString& folder)
{
    return !entriesNamed(folder + QStringLiteral("Adrs/"), {AdrsMngFileName}).isEmpty();
}

// Moves the earlier backup's files aside and the new one's in; on failure everything goes back where it was.
bool swapIn(const QString& dest, QString* cause)
{
    const QString stage = dest + BackupNewFolderName + u'/';
    const QString aside = dest + BackupOldFolderName + u'/';
    const QStringList oldFiles = BackupFolderFiles(dest);
    const QStringList newFiles = listLast(BackupFolderFiles(stage));
    if (!MakeFolderPath(aside, cause))
        return false;
    TMover out(dest, aside);
    TMover in(stage, dest);
    bool ok = true;
    for (const QString& rel : oldFiles)
        if (ok && !out.move(rel, cause))
            ok = false;
    out.sync();
    if (ok) {
        FileSync::SyncFolder(dest);
        ok = FileSync::SaveWhole(aside + MovedOutMark, QByteArray(), cause);
    }
    for (const QString& rel : newFiles)
        if (ok && !in.move(rel, cause))
            ok = false;
    if (!ok) {
        in.undo();
        FileSync::Remove(aside + MovedOutMark);
        // The list went out first, so it comes back last.
        out.undo();
        QDir(aside).removeRecursively();
        return false;
    }
    in.sync();
    FileSync::SyncFolder(dest);
    FileSync::SyncFolder(dest + QStringLiteral("Adrs"));
    QDir(aside).removeRecursively();
    removeEmptiedFolders(dest, oldFiles);
    return true;
}

} // namespace

QStringList BackupFolderFiles(const QString& folder)
{
    return backupFiles(folder, false);
}

namespace {

QStringList backupFiles(const QString& folder, bool partBooks)
{
    const QString root = runFolder(folder);
    QStringList files;
    const auto add = [&](const QString& part, const QStringList& names) {
        for (const QString& entry : entriesNamed(root + part, names))
            files.append(part + entry);
    };
    add(QStringLiteral("Adrs/"), {AdrsMngFileName});
    const QString adrs = root + QStringLiteral("Adrs/");
    if (isFolder(adrs)) {
        const QStringList books =
            QDir(adrs).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        const QStringList tableNames = withCompanions(AdrsTableFiles());
        for (const QString& book : books) {
            const QString part = QStringLiteral("Adrs/") + book + u'/';
            if (!isFolder(root + part) ||
                (!partBooks && entriesNamed(root + part, {tableNames.first()}).isEmpty()))
                continue;
            add(part, tableNames + QStringList{QStringLiteral("Group.dat")});
        }
    }
    for (const auto& family : {SenderTableFiles(), OriginalTableFiles()})
        add(QStringLiteral("Other/"), withCompanions(family));
    for (const auto& family : {CategoryTableFiles(), TargetTableFiles(), ExceptionTableFiles()})
        add(QStringLiteral("Category/"), withCompanions(family));
    add(QStringLiteral("History/"), BackupHistoryFileNames());
    for (const TPrintFilePattern& p : PrintFilePatterns()) {
        if (!isFolder(root + p.folder))
            continue;
        const QStringList names =
            QDir(root + p.folder)
                .entryList({p.pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
        for (const QString& name : names)
            if (!PrintFileSave::IsCopyName(name) && !isFolder(root + p.folder + name))
                files.append(p.folder + name);
    }
    add(QString(), DataFolderFiles());
    return files;
}

} // namespace

namespace {

TBackupRecovery recoverHeld(const QString& root, QString* cause);

QString lastBackupRecord()
{
    return DataRootFolder + QStringLiteral("LastBackup.dat");
}

} // namespace

void RememberBackupFolder(const QString& dest)
{
    if (!DataRootFolder.isEmpty() && LastBackupFolder() != dest)
        FileSync::SaveWhole(lastBackupRecord(), dest.toUtf8());
}

QString LastBackupFolder()
{
    QByteArray bytes;
    if (DataRootFolder.isEmpty() || !RegularFile::ReadAll(lastBackupRecord(), bytes) || bytes.size() > 4096)
        return QString();
    const QString folder = QString::fromUtf8(bytes);
    return QFileInfo(folder).isAbsolute() ? folder : QString();
}

TBackupOutcome RunBackup(const TDataParts& from, const QString& dest, const QList<TBookCopy>& books,
                         const QStringList& historyLabels)
{
    const QString root = runFolder(dest);
    TBackupOutcome outcome;
    RememberBackupFolder(root);
    // The destination is this run's alone: another copy's backup, the restore wizard and the next start
    // keep off it until the run is over.
    MakeFolderPath(root);
    TFolderLock lock;
    bool busy = false;
    const auto refused = [&](const QString& cause) {
        outcome.earlier = !BackupFolderFiles(root).isEmpty();
        outcome.report.others.append({QStringLiteral("バックアップの入れ替え"), crFailed, cause});
        return outcome;
    };
    if (!lock.Acquire(root, TFolderLock::TMode::Exclusive, &busy) && busy)
        return refused(QStringLiteral("ほかのバックアップが保存先に書き込んでいます"));
    QString recoveryCause;
    if (recoverHeld(root, &recoveryCause) == TBackupRecovery::Failed)
        return refused(recoveryCause);
    outcome.earlier = !BackupFolderFiles(root).isEmpty();
    const QString stage = root + BackupNewFolderName + u'/';
    if (MakeFolderPath(stage))
        FileSync::SaveWhole(stage + StartedMark, QDateTime::currentDateTime().toString(TimeFormat).toUtf8());
    outcome.report =
        CopyData(from, TDataParts::OfBackup(stage), books, historyLabels, TCopyDirection::Backup);
    if (!outcome.report.failed()) {
        QString cause;
        outcome.placed = swapIn(root, &cause);
        if (outcome.placed)
            FileSync::Remove(root + BackupCutNoteName);
        else
            outcome.report.others.append({QStringLiteral("バックアップの入れ替え"), crFailed, cause});
    }
    QDir(stage).removeRecursively();
    // Nothing of a run that was not placed is kept: what it had copied went with its folder.
    if (!outcome.placed)
        for (QList<TCopyLine>* lines :
             {&outcome.report.tables, &outcome.report.printFiles, &outcome.report.others})
            for (TCopyLine& line : *lines)
                if (line.code == crOk)
                    line = {line.label, crNotKept, QStringLiteral("ほかのファイルが保存できなかったため")};
    return outcome;
}

namespace {

// A part folder of the run, removed only as the folder it is: a link there goes, never what it leads to.
void removeRunFolder(const QString& path)
{
    const RegularFile::TKind kind = RegularFile::KindOf(path);
    if (kind == RegularFile::TKind::Folder)
        QDir(path).removeRecursively();
    else if (kind != RegularFile::TKind::Missing)
        FileSync::Remove(path);
}

bool isRegular(const QString& path)
{
    return RegularFile::KindOf(path) == RegularFile::TKind::Regular;
}

// Moves every backup file of from into to, the book list last; stops at the first move that fails, which
// leaves what a cut would, for the next recovery.
bool moveAll(const QString& from, const QString& to, QString* cause)
{
    TMover mover(from, to);
    bool ok = true;
    for (const QString& rel : listLast(backupFiles(from, true)))
        if (ok && !mover.move(rel, cause))
            ok = false;
    mover.sync();
    FileSync::SyncFolder(to);
    return ok;
}

// When the run whose folder is stage began: its own mark, else the time of its book list.
QDateTime runStarted(const QString& stage)
{
    QByteArray bytes;
    if (RegularFile::ReadAll(stage + StartedMark, bytes) && bytes.size() < 64)
        if (const QDateTime time = QDateTime::fromString(QString::fromUtf8(bytes), TimeFormat);
            time.isValid())
            return time;
    const QStringList list = entriesNamed(stage + QStringLiteral("Adrs/"), {AdrsMngFileName});
    return list.isEmpty() ? QDateTime()
                          : QFileInfo(stage + QStringLiteral("Adrs/") + list.first()).lastModified();
}

void writeCutNote(const QString& root, TBackupRecovery recovery, const QDateTime& cut)
{
    const char* names[] = {"", "removed", "completed", "restored"};
    const int index = recovery == TBackupRecovery::StagingRemoved ? 1
                      : recovery == TBackupRecovery::Completed    ? 2
                      : recovery == TBackupRecovery::Restored     ? 3
                                                                  : 0;
    if (index == 0)
        return;
    FileSync::SaveWhole(root + BackupCutNoteName,
                        QByteArray(names[index]) + '\n' + cut.toString(TimeFormat).toUtf8());
}

TBackupRecovery recoverHeld(const QString& root, QString* cause)
{
    const QString aside = root + BackupOldFolderName + u'/';
    const QString stage = root + BackupNewFolderName + u'/';
    const QDateTime started = runStarted(stage);
    TBackupRecovery done = TBackupRecovery::None;
    if (isFolder(aside)) {
        const bool movedOut = isRegular(aside + MovedOutMark);
        if (holdsBookList(root)) {
            // The new list is in, or the earlier one back: only the folders of the run are left.
            done = movedOut ? TBackupRecovery::Completed : TBackupRecovery::Restored;
        } else if (movedOut && isFolder(stage) && holdsBookList(stage)) {
            // The earlier backup is all out and the new one whole: its rest moves in, the list last.
            if (!moveAll(stage, root, cause))
                return TBackupRecovery::Failed;
            done = TBackupRecovery::Completed;
        } else {
            if (movedOut) {
                // What came in of a backup that is not whole goes; then the earlier one may come back.
                QStringList placed = backupFiles(root, true);
                std::reverse(placed.begin(), placed.end());
                for (const QString& rel : placed)
                    FileSync::Remove(root + rel);
                removeEmptiedFolders(root, placed);
                FileSync::SyncFolder(root);
                FileSync::Remove(aside + MovedOutMark);
                FileSync::SyncFolder(aside);
            }
            if (!moveAll(aside, root, cause))
                return TBackupRecovery::Failed;
            done = TBackupRecovery::Restored;
        }
        removeRunFolder(aside.chopped(1));
    } else {
        // Anything else in the run's place (a link) goes itself.
        removeRunFolder(aside.chopped(1));
    }
    if (RegularFile::KindOf(stage.chopped(1)) != RegularFile::TKind::Missing) {
        removeRunFolder(stage.chopped(1));
        if (done == TBackupRecovery::None)
            done = TBackupRecovery::StagingRemoved;
    }
    writeCutNote(root, done, started);
    FileSync::SyncFolder(root);
    return done;
}

} // namespace

TBackupRecovery RecoverBackupFolder(const QString& dest, QString* cause)
{
    const QString root = runFolder(dest);
    if (!isFolder(root.chopped(1)) && RegularFile::KindOf(root.chopped(1)) != RegularFile::TKind::Link)
        return TBackupRecovery::None;
    TFolderLock lock;
    bool busy = false;
    if (!lock.Acquire(root, TFolderLock::TMode::Exclusive, &busy) && busy)
        return TBackupRecovery::Busy;
    QString why;
    return recoverHeld(root, cause ? cause : &why);
}

TBackupCutNote ReadBackupCutNote(const QString& dest)
{
    TBackupCutNote note;
    QByteArray bytes;
    if (!RegularFile::ReadAll(runFolder(dest) + BackupCutNoteName, bytes) || bytes.size() > 256)
        return note;
    const QList<QByteArray> lines = bytes.split('\n');
    const QByteArray kind = lines.value(0);
    if (kind == "removed")
        note.recovery = TBackupRecovery::StagingRemoved;
    else if (kind == "completed")
        note.recovery = TBackupRecovery::Completed;
    else if (kind == "restored")
        note.recovery = TBackupRecovery::Restored;
    note.cut = QDateTime::fromString(QString::fromUtf8(lines.value(1)), TimeFormat);
    return note;
}

QString BackupRecoveryText(const QString& dest, TBackupRecovery recovery)
{
    if (recovery != TBackupRecovery::StagingRemoved && recovery != TBackupRecovery::Completed &&
        recovery != TBackupRecovery::Restored)
        return QString();
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm");
    const QDateTime cut = ReadBackupCutNote(dest).cut;
    const QString last = cut.isValid() ? QStringLiteral("前回のバックアップ（%1）").arg(cut.toString(format))
                                       : QStringLiteral("前回のバックアップ");
    // What the folder holds now, as its book list says.
    const QDateTime kept = BackupTime(dest);
    QString text;
    if (recovery == TBackupRecovery::Completed)
        text = last + QStringLiteral("は途中で中断されていたため、保存の続きを行いました  \r\n");
    else
        text = last + QStringLiteral("は途中で中断されたため、保存されていません  \r\n");
    if (kept.isValid())
        text += (recovery == TBackupRecovery::Completed
                     ? QStringLiteral("保存先には %1 のバックアップがあります  \r\n")
                     : QStringLiteral("保存先にあった %1 のバックアップはそのまま残っています  \r\n"))
                    .arg(kept.toString(format));
    else
        text += QStringLiteral("保存先にはバックアップがありません  \r\n");
    return text + QStringLiteral("\r\n保存先：") + QDir::toNativeSeparators(dest) + QStringLiteral("  ");
}
