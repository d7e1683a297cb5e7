// The layout of a backup folder: which parts of a data folder go where, their result lines, the needed size,
// and the copy of the whole in either direction.
#pragma once

#include "maintenance/BackupCopy.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where the parts of one data folder lie, each with a final "/": a data folder in use (its category tables
// in the machine's category folder) or a backup folder (all inside it).
struct TDataParts
{
    QString root; // the four single files; the print folders lie below it
    QString adrs;
    QString other;
    QString history;
    QString category;
    bool anyCase = false; // a backup's folders are found in whatever letter case they came

    static TDataParts OfDataFolder(const QString& dataFolder, const QString& categoryFolder);
    static TDataParts OfBackup(const QString& folder);
    // The folder of a print-file pattern ("Layout/").
    QString printFolder(const QString& folder) const;
};

// The part folder name (no "/") under root as root spells it, ASCII letters compared without regard to case:
// name itself when root holds no single folder of that name in another case.
QString PartFolderName(const QString& root, const QString& name);
// The part folders of a backup that it holds more than once in different letter cases.
QStringList AmbiguousPartFolders(const QString& backupFolder);

// One address book to copy: the label of its result lines and its folder names under the two "Adrs/".
struct TBookCopy
{
    QString label;
    QString source;
    QString target;
};

// The books a backup copies: those of AdrsFolderList not pending deletion, each stored under its name.
QList<TBookCopy> BackupBooks();
// The labels of the six history files; keywordNames are the user's names of the eight keyword items.
QStringList HistoryLabels(const QStringList& keywordNames);

// The bytes the copy of these parts takes, each file rounded up to whole clusters.
qint64 MeasureData(const TDataParts& from, const QList<TBookCopy>& books, qint64 clusterSize);

// The largest file of a backup other than a table that a backup or restore reads, and the largest table (or
// file beside one) a restore accepts.
inline constexpr qint64 BackupFileMaxBytes = qint64(64) << 20;
inline constexpr qint64 BackupTableMaxBytes = qint64(4) << 30;

enum class TCopyDirection { Backup, Restore };
// Copies the parts group by group and answers the result lines, each failure with its cause. A backup
// writes its "AdrsMng.ini" last, as the mark of a whole backup: the data folder's, its order listing the
// books by the names the backup stores them under; placed receives every file it puts in place. A restore
// finds the backup's files in any letter case, stages each group and leaves out the groups the source does
// not hold; a book whose target is no plain folder name is not copied, and a book's table and its group
// file are one group: both come back or neither. copied, when given, follows each group once it is over;
// placing, each group of a restore once it is staged, before anything of it is placed (false keeps it out).
using TCopiedGroup = std::function<void(const TCopyLine& line)>;
using TPlacingGroup = std::function<bool(const QString& label, const QList<TStagedFile>& files)>;
TCopyReport CopyData(const TDataParts& from, const TDataParts& to, const QList<TBookCopy>& books,
                     const QStringList& historyLabels, TCopyDirection direction,
                     QStringList* placed = nullptr, const TCopiedGroup& copied = {},
                     const TPlacingGroup& placing = {});

// A table of a backup that does not prove to be the program's own.
struct TRefusedTable
{
    QString label;  // the result line it belongs to ("アドレス帳： name", "差出人ファイル")
    QString file;   // relative to the backup folder
    QString reason; // why, in the user's words
    bool operator==(const TRefusedTable&) const = default;
};
// Opens every table a restore of the books (their folder names under "Adrs/") from backupFolder would place,
// with the engine and the program's own definition of it, and walks it (Table::verifyTableFile): those
// refused, in the order of the result lines.
QList<TRefusedTable> CheckBackupTables(const QString& backupFolder, const QStringList& books);
// The lines of a message naming each refused table: "label：file（reason）".
QStringList RefusedTableLines(const QList<TRefusedTable>& refused);
