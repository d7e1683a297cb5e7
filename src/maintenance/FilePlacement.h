// Crash-safe placement of staged file groups: the journal a group keeps while it replaces files, the
// recovery that rolls an interrupted group fully back or fully forward, and the sweep of left-over copies.
#pragma once

#include "platform/FileSync.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace FilePlacement {

// One file of a group: its staged copy beside it, the name its old version is kept under while the group
// is placed, and (for a table) the table's journal with its own aside name.
struct TItem
{
    QString target;
    QString staged;
    QString aside;   // empty when the old version is replaced outright
    QString journal; // the journal a table may have beside it; empty for other files
    QString journalAside;
    bool existed = false; // the target was there when the group began
    bool operator==(const TItem&) const = default;
};

enum class TState { Staging, Placing, RollingBack };

struct TJournalData
{
    TState state = TState::Staging;
    QList<TItem> items;
    bool operator==(const TJournalData&) const = default;
};

QByteArray EncodeJournal(const TJournalData& data);
// Nothing for bytes that are not a sound journal: every copy must lie beside its target under the name
// made for it.
std::optional<TJournalData> DecodeJournal(const QByteArray& bytes);

// ".NAME.stage-XXXXXX" and ".NAME.aside-XXXXXX" (a table copy's own journal may follow as "-journal").
enum class TCopyKind { None, Stage, Aside };
struct TCopyName
{
    TCopyKind kind = TCopyKind::None;
    QString targetName; // NAME
};
TCopyName ParseCopyName(const QString& fileName);
// A new hidden name of that kind beside target that no file has.
QString NewCopyName(const QString& target, TCopyKind kind);

// The folder of the journals (DataRootFolder + "placing/"), shared with the records of the "$$" saves.
QString JournalFolder();

// The journal of one living group, held locked so that no recovery touches the group.
class TJournal
{
public:
    TJournal() = default;
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;
    // Replaces the journal whole, synced to the disc before it answers.
    bool Write(const TJournalData& data);
    // The group is over: the journal goes.
    void Remove();

private:
    FileSync::LockedFile m_file;
};

// Rolls every group whose journal no living process holds: one still staging back, one placing forward,
// one putting back back. A group whose files could not all be moved (a folder that cannot be written) keeps
// its journal for the next start. held receives the files of the groups still alive and of those kept.
// Answers the groups recovered.
int RecoverAll(QSet<QString>* held = nullptr);
// Removes the stage and aside copies left in folder that no file of held names; an old version kept aside
// whose file is missing goes back under its name. Answers the copies dealt with.
int SweepFolder(const QString& folder, const QSet<QString>& held);
// What the start runs before any table is opened or created: the recovery, the settling of the designers'
// "$$" saves cut short, then the sweep of the data folder (three levels deep) and of the category folder.
void RecoverAtStart();
// True when a stage or aside copy of path lies beside it.
bool HasCopiesBeside(const QString& path);

} // namespace FilePlacement
