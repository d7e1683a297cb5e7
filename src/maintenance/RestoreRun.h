// The restore without its window: the books of a backup folder, the pending operations of the destination's
// "AdrsOp.ini", the choice of each book's folder, and the run with the tables closed.
#pragma once

#include "core/AdrsFolderList.h"
#include "maintenance/BackupLayout.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

struct TPendingRename
{
    QString oldName;
    QString newName;
    bool operator==(const TPendingRename&) const = default;
};

// The pending operations of a destination's address books.
struct TPendingOps
{
    QList<TPendingRename> fileRenames;  // read from the file, in its order
    QList<TPendingRename> addedRenames; // made by this restore, in the order they were made
    QStringList deletions;              // those naming an existing folder
};

// Reads adrsFolder + "AdrsOp.ini" (adrsFolder with a final "/"); entries that name anything but a folder
// directly under it are dropped.
TPendingOps ReadPendingOps(const QString& adrsFolder);
// Writes [RENAME] back (the file's pairs, then the added ones; "Count" 0 when there are none); [DELETE]
// stays.
bool WritePendingRenames(const QString& adrsFolder, const TPendingOps& ops, QString* error = nullptr);

// What the choice of a book's folder looks at.
struct TRestoreTargetContext
{
    bool currentAffected = false; // restoring into the data folder in use over the open book
    QList<TAdrsFolderInfo> books; // the books of the data folder in use
    std::function<bool(const QString& folderName)> folderExists; // under the destination's "Adrs/"
};

// The folder under the destination's "Adrs/" that the backup's book name goes into. A spare folder
// ("name（n）") gets a pending rename to its name, added to ops.
QString ChooseRestoreFolder(const QString& name, const TRestoreTargetContext& context, TPendingOps& ops);

// When the backup in backupFolder was made: the time its book list, written last, was written; invalid
// when it has none.
QDateTime BackupTime(const QString& backupFolder);

// The books of a backup folder: the sub-folders of its "Adrs/" that hold "Adrs.db", sorted without regard to
// case.
QStringList RestoreBookNames(const QString& backupFolder);

// Why a book folder of a backup cannot be restored as a book (a blank name, a name beginning with ".",
// characters a book's name may not hold); empty when it can.
QString RestoreBookNameProblem(const QString& name);
// The symbolic links among what a restore of backupFolder would read (its part folders, the book folders
// and the files in them), as paths relative to the backup folder. A restore copies only real files and
// folders.
QStringList FindBackupLinks(const QString& backupFolder);

// What a restore of backupFolder would read, or what SQLite would open beside a table of it, that is not
// what it should be, as "relative path：why" lines: a part folder that is no folder, and a file of a part (a
// book's table and group file, the tables and their journals, write-ahead logs and indexes, the history and
// single files, the print files) that is not a regular file (a FIFO, a device, a socket, a folder, a
// symbolic link) or is larger than any backup holds. Nothing of these is ever opened. With tooLarge, the
// files larger than any backup holds go there instead.
QStringList FindIrregularBackupFiles(const QString& backupFolder, QStringList* tooLarge = nullptr);
// The books a backup lists in its "Adrs/AdrsMng.ini" (its order, the file in any letter case), none when it
// has no such file.
QStringList BackupListedBooks(const QString& backupFolder);
// True when the backup holds its book list, which a backup writes last: without it the backup was cut short.
bool BackupHasBookList(const QString& backupFolder);
// The books the backup lists whose table it lacks (a backup cut short).
QStringList MissingListedBooks(const QString& backupFolder);

// "Adrs/AdrsOp.ini：why" when the destination's pending operations are there as anything but a regular file
// (which a restore reads and writes back); empty otherwise.
QString IrregularPendingOpsFile(const QString& dest);

// True when restoring books into dest replaces the open book's tables.
bool RestoreAffectsCurrentBook(const QString& dest, const QStringList& books);

// Why a restore of the books of backup folder source into data folder dest cannot begin, as the message that
// says so; empty when it can. In this order: symbolic links in the backup, files that are not regular, a
// backup cut short (no book list, or a listed book without its table), book names that cannot be books,
// tables that do not prove to be the program's own (CheckBackupTables), and the destination's pending
// operations there as anything but a regular file (then destination is set).
struct TRestoreRefusal
{
    QString text;
    bool destination = false;
    bool refused() const { return !text.isEmpty(); }
};
TRestoreRefusal RestoreRefusal(const QString& source, const QString& dest, const QStringList& books);

// A restore that could not begin: nothing was placed.
class ERestoreRefused : public std::runtime_error
{
public:
    explicit ERestoreRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The restore of backup folder source into data folder dest: every table of the data module closed, the
// pending operations read, each book's folder chosen, the parts copied group by group, the renames written
// back and the tables opened again, whatever happens on the way. Everything is checked before anything is
// placed: a backup that RestoreRefusal refuses raises ERestoreRefused. Every book of books has its line.
// The run keeps its mark in dest while it goes (RestoreMarkName); it refuses (ERestoreRefused) while
// another copy of the program uses dest or the data root.
TCopyReport RunRestore(const QString& source, const QString& dest, const QStringList& books,
                       const QStringList& historyLabels);

// The mark of a restore in the data folder it restores into, written before anything is placed and after
// each group, removed once the run is over: what a next start needs to finish a restore that was cut.
inline const QString RestoreMarkName = QStringLiteral(".Quenrid215.restore");
// A group the restore staged: its result line and what its files are to be once placed.
struct TStagedGroupMark
{
    QString label;
    QList<TStagedFile> files;
};
struct TRestoreMark
{
    QString source;   // the backup folder
    QString category; // the category folder restored into
    QList<TBookCopy> books;
    QList<TPendingRename> addedRenames;
    QStringList historyLabels;
    QList<TStagedGroupMark> staged; // written before each group's first file is placed
};
std::optional<TRestoreMark> ReadRestoreMark(const QString& dest);
void RemoveRestoreMark(const QString& dest);

// What the start makes of a restore into dest that was cut.
struct TCutRestore
{
    bool found = false;    // a restore was cut
    bool finished = false; // and was run again to its end from the same backup
    bool markKept = false; // its mark could not be removed (a folder that cannot be written): told again
    TRestoreMark mark;
    QStringList fromBackup; // the groups whose files are the backup's now (GroupsFromBackup)
    TCopyReport report;
    QString text; // the message that tells the user
};
// Finishes a cut restore from its backup when that is still there, whole, and no other copy uses the
// folders; otherwise the message says which files are the backup's, which are left set aside half replaced,
// that the others are as before and that the restore should be run again. The mark goes either way, unless
// the folder cannot be written: then it stays, with the folder in RestoreFolders, so that every start tells
// it until one finishes it. Runs with the tables closed.
TCutRestore SettleCutRestore(const QString& dest);
QString CutRestoreText(const TCutRestore& cut, const QString& dest, const QString& why);
// The result lines of the groups whose files, every one of them, now hold the bytes the restore staged for
// them: what came from the backup, as the files on disk are.
QStringList GroupsFromBackup(const TRestoreMark& mark);

// The folders other than the data folder that a restore has been run into, which the next start looks at
// for a restore that was cut (kept in the data root).
void RememberRestoreFolder(const QString& dest);
void ForgetRestoreFolder(const QString& dest);
QStringList RestoreFolders();
