// The copy service of the backup and the restore: file groups copied whole and checked, the fixed lists of a
// data folder's parts, the safety-copy folders of the tools, and the free space of a destination.
#pragma once

#include "platform/DiskSpace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The outcome of one file group.
enum TCopyCode {
    crOk = 0,       // everything found was copied
    crNoFiles = 1,  // nothing to copy: the group gets no result line
    crPartial = 2,  // some copied, some not
    crFailed = 8,   // nothing could be copied
    crNoFolder = 9, // the destination folder could not be created
    crNotKept = 10, // copied, then removed again with the rest of a backup that failed
};

// The mark and the reason shown for a result code ("○"/"△"/"×" and the text of the column "要因").
QString CopyResultMark(int code);
QString CopyResultReason(int code);

// One line of a result list: the group's label, its code and, for a failure, why
// ("ディスクの空き容量が足りません", "ディスクにこれ以上ファイルを作成できません").
struct TCopyLine
{
    QString label;
    int code = crOk;
    QString cause;
    bool operator==(const TCopyLine&) const = default;
};
// The text of the column "要因": the code's reason, followed by the cause where one is known.
QString CopyResultText(const TCopyLine& line);

// The result lines of one backup or restore, in their three lists.
struct TCopyReport
{
    QList<TCopyLine> tables;
    QList<TCopyLine> printFiles;
    QList<TCopyLine> others;
    QList<TCopyLine> all() const { return tables + printFiles + others; }
    // True when a line says that something was not copied.
    bool failed() const;
};

// The table file families of the copies: each table's file and its journal.
QStringList AdrsTableFiles();
QStringList SenderTableFiles();
QStringList CategoryTableFiles();
QStringList TargetTableFiles();
QStringList ExceptionTableFiles();
QStringList OriginalTableFiles();

// The print files of the four designers: pattern and folder.
struct TPrintFilePattern
{
    QString pattern;
    QString folder; // "Layout/"
    QString label;
};
const QList<TPrintFilePattern>& PrintFilePatterns();
// The six input-history files of "History/" and the four single files directly in the data folder.
const QStringList& BackupHistoryFileNames();
const QStringList& DataFolderFiles();
const QStringList& DataFolderFileLabels();

// Copies names[0..lastIndex] from sourceFolder to destFolder (both with a final "/"), creating destFolder
// with its parents when missing (crNoFolder when that fails). Names missing in the source are passed over.
// Each file is written under a temporary name, checked and renamed over its target: a table through the
// engine's consistent copy, kept only when it proves to be the table of its name by the program's own
// definition (Table::verifyTableFile), any other file as bytes, read only from a regular file. crOk when
// every file found was copied (also when none was found), crPartial when some were, crFailed when none were.
// A failed copy leaves no file behind. placed, when given, receives the path of every file put in place;
// cause, the cause of the first failure. A table is copied only while nothing beside it (its journal,
// write-ahead log or index) is there as anything but a regular file.
int CopyFiles(const QString& sourceFolder, const QString& destFolder, int lastIndex, const QStringList& names,
              QStringList* placed = nullptr, QString* cause = nullptr);
// Copies the files of sourceFolder that match pattern the same way ("$$" names left out: PrintFileSave);
// crNoFiles when none matches.
int CopyMatchingFiles(const QString& sourceFolder, const QString& destFolder, const QString& pattern,
                      QStringList* placed = nullptr, QString* cause = nullptr);
// A file of a restore's group once it is staged: where it goes and the SHA-256 of its bytes there.
struct TStagedFile
{
    QString target;
    QByteArray hash;
};
// Asked once a restore's group is staged and before anything of it is placed; false keeps the whole group
// out (crFailed).
using TBeforePlacing = std::function<bool(const QList<TStagedFile>& files)>;
// The SHA-256 of a regular file's bytes; empty when it is missing or cannot be read.
QByteArray FileHash(const QString& path);

// Restores names[0..lastIndex] from sourceFolder into destFolder as one group, each found in the source in
// any letter case (NameInFolder) and placed under its name in the list: crNoFiles when the source holds none
// of them, crNoFolder as above; a name the source holds twice in different cases fails the group (crFailed).
// Otherwise every file is staged beside its target and checked
// first, then renamed over it, each replaced file kept aside until the group is complete. Any failure puts
// back every replaced file and removes what was staged (crFailed). Restored files are plain writable files.
// A table is read from its file alone, as it lies: nothing beside it in the source is ever opened.
int RestoreFiles(const QString& sourceFolder, const QString& destFolder, int lastIndex,
                 const QStringList& names, QString* cause = nullptr,
                 const TBeforePlacing& beforePlacing = {});
// The same for the files matching pattern (crNoFiles when none matches).
int RestoreMatchingFiles(const QString& sourceFolder, const QString& destFolder, const QString& pattern,
                         QString* cause = nullptr, const TBeforePlacing& beforePlacing = {});

// The name under which folder holds name, ASCII letters compared without regard to case: name itself when an
// entry of that name is there, else the one entry that matches. Empty when none matches, and when several
// do (then *ambiguous is set).
QString NameInFolder(const QString& folder, const QString& name, bool* ambiguous = nullptr);
// Makes folder with its parents; false with the cause in *cause ("書き込みが許可されていません") when that
// fails.
bool MakeFolderPath(const QString& folder, QString* cause = nullptr);
// The cause of a failed folder or file operation in the user's words; with path (asked at once), a disc out
// of free files is told as such.
QString FolderCauseText(int errorNumber, const QString& path = QString());

// Test hook: asked before each step of a single file; true makes the step fail. Staging writes the file
// beside its target; replacing renames it over the target; swapping moves a file of a finished backup in
// or an earlier backup's file out (target: the path it is moved to).
enum class TCopyStep { Stage, Replace, Swap };
// True when the test hook makes that step fail.
bool CopyFaultInjected(TCopyStep step, const QString& target);
using TCopyFaultHook = std::function<bool(TCopyStep step, const QString& target)>;
void SetCopyFaultHook(TCopyFaultHook hook);

// The safety-copy folders of the tools that change tables, each directly in the data folder.
enum class TBackupWork { Import, Optimize, ConvertKykbn, ConvertAdrsPos, RepairIndex };
// DataFolder + "backup.imp/" and so on.
QString BackupWorkFolder(TBackupWork work);
// Copies the tables a tool is about to change into its folder: the Adrs tables of the given books
// (indexes of AdrsFolderList) into "Adrs/" + the book's name + "/", and with withSender the sender table into
// "Other/". Files of the same names from an earlier run are overwritten, other files stay. Answers the worst
// group result (callers may ignore it); placed, when given, receives every file put in place. The index
// repair's copy takes the tables as the bytes they are (its caller holds them exclusively meanwhile), since
// the engine's checked copy refuses the damaged table the repair is for.
int BackupWorkFolders(TBackupWork work, const QList<int>& books, bool withSender,
                      QStringList* placed = nullptr);
// The tool's usual copy: the current book, and the sender table for the pack and the prefix conversion.
int BackupWorkFolders(TBackupWork work);

// The file system of a destination: its allocation unit and the bytes free to the user.
using TDiskSpace = DiskSpace::TVolumeSpace;
// Asked of the nearest existing folder of path; nothing for a path that is not absolute or when the file
// system cannot be asked.
std::optional<TDiskSpace> DiskSpaceOf(const QString& path);
// Test hook: answers in place of the file system (empty restores it).
void SetDiskSpaceOverride(std::function<std::optional<TDiskSpace>(const QString& path)> hook);

// size rounded up to whole clusters (the size itself when the cluster size is 0).
qint64 RoundToCluster(qint64 size, qint64 clusterSize);
// A size in kilobytes, rounded up, with thousands separators and one blank after it ("1,234 ").
QString KilobyteText(qint64 bytes);

// True when both name the same folder: symbolic links resolved, a missing folder compared by its clean path.
bool SameFolder(const QString& a, const QString& b);
