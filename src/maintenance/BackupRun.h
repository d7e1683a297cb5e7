// The backup without its window: written whole into a folder of its own inside the destination, then swapped
// in for the earlier backup there with its book list last, so that a failure leaves the earlier one as it
// was.
#pragma once

#include "maintenance/BackupLayout.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The folders of a backup's run inside its destination: this run's backup while it is written, and the
// earlier backup's files while the swap moves them out.
inline const QString BackupNewFolderName = QStringLiteral(".Quenrid215.backup-new");
inline const QString BackupOldFolderName = QStringLiteral(".Quenrid215.backup-old");
// Beside a backup: what the last recovery of the folder did (TBackupCutNote).
inline const QString BackupCutNoteName = QStringLiteral(".Quenrid215.backup-cut");

// The files of this program's backup in folder, as paths relative to it, whatever their letter case: the
// book list first, each book's table before its other files, then the tables of "Other/" and "Category/",
// the history files, the print files and the four single files. Nothing else of the folder is named, and
// nothing behind a symbolic link.
QStringList BackupFolderFiles(const QString& folder);

struct TBackupOutcome
{
    TCopyReport report;
    bool earlier = false; // the destination held a backup when the run began
    bool placed = false;  // this run's backup is the one in the destination now
};

// Backs up the parts of from into dest (with a final "/"). The backup is written whole into dest's
// BackupNewFolderName first; only when every line is ○ are the earlier backup's files moved aside and this
// run's moved in, the book list last, and the earlier ones removed. Otherwise (a line not ○, or a move
// that fails, which adds the line "バックアップの入れ替え") the new folder goes and every file of the
// earlier backup is where and as it was. Files of dest that are not a backup's stay untouched. The run
// holds dest to itself (a lock on the folder) and first puts right what a cut run left there; while another
// process's run holds it, nothing is written and the line "バックアップの入れ替え" says so.
TBackupOutcome RunBackup(const TDataParts& from, const QString& dest, const QList<TBookCopy>& books,
                         const QStringList& historyLabels);

// What the recovery of a backup folder did.
enum class TBackupRecovery {
    None,           // nothing of a cut run was there
    StagingRemoved, // a run cut before its swap: its staged files went, the earlier backup is untouched
    Completed,      // a swap cut once the earlier backup was all out: the new one was moved in whole
    Restored,       // a swap cut before that: the earlier backup's files went back
    Busy,           // another process's backup is writing there: nothing was touched
    Failed,         // a move failed (the cause told): the next recovery takes up from there
};

// Puts dest right after a backup into it was cut short (a kill, a power cut, a stick pulled), from the mark
// its swap leaves: where the new backup is whole it is completed, else the earlier backup's files go back;
// the staged files of a run cut before its swap go. Only the backup's own files and the run's folders are
// moved or removed, nothing behind a link; no file is read. A recovery that is cut in turn leaves what the
// next one completes. The next backup into dest, the restore wizard and the next start run it.
TBackupRecovery RecoverBackupFolder(const QString& dest, QString* cause = nullptr);

// What the last recovery of a backup folder did, kept in the folder until a backup is placed there: the
// restore wizard and the start tell it whoever ran the recovery. cut: when the backup that was cut began.
struct TBackupCutNote
{
    TBackupRecovery recovery = TBackupRecovery::None;
    QDateTime cut;
};
TBackupCutNote ReadBackupCutNote(const QString& dest);
// The message of the start that put dest right (recovery, as RecoverBackupFolder answered); empty when there
// was nothing to put right.
QString BackupRecoveryText(const QString& dest, TBackupRecovery recovery);

// The destination of the last backup, which the next start puts right: kept in the data root.
void RememberBackupFolder(const QString& dest);
QString LastBackupFolder();
