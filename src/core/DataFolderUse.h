// The locks by which running copies of the program say which data folders they use. The single-copy lock
// lives in the session's runtime folder, which a second login of the same user does not share; these live
// on the data folders themselves, so that a copy never replaces tables another copy has open.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace DataFolderUse {

// The running copy uses folder (its data folder, its data root with the category tables): a shared lock,
// held until Drop. False when another copy has the folder to itself (a restore or a pack running there);
// a folder that is not there (yet) holds nothing and answers true.
bool Hold(const QString& folder);
void Drop(const QString& folder);
// Drops every folder held (the end of the run, and tests).
void DropAll();

// The message of a refusal while another copy uses a folder: what could not be done ("復元", "最適化").
QString InUseText(const QString& what);
// The message of a start or a switch refused while another copy works on the folder alone.
QString BusyText();

} // namespace DataFolderUse

// The folders to this process alone for the scope: a folder the running copy holds has its lock turned
// exclusive, any other gets an exclusive lock of its own; a missing folder needs none. Afterwards every
// lock is as it was. Held() is false, and nothing is held, when another copy uses one of them.
class TDataFoldersAlone
{
public:
    explicit TDataFoldersAlone(const QStringList& folders);
    ~TDataFoldersAlone();
    TDataFoldersAlone(const TDataFoldersAlone&) = delete;
    TDataFoldersAlone& operator=(const TDataFoldersAlone&) = delete;
    bool Held() const { return m_held; }

private:
    void giveBack();

    struct TTaken;
    QList<std::shared_ptr<TTaken>> m_taken;
    bool m_held = false;
};
