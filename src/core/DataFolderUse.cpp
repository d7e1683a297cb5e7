// The data folders' use locks of the running copy and the scope that has them to itself.
#include "core/DataFolderUse.h"

#include "platform/FolderLock.h"

#include <QFileInfo>
#include <QMap>

namespace {

// The same folder by whatever path it is named: links resolved.
QString keyOf(const QString& folder)
{
    // The canonical path is empty for a folder that does not exist, so such a folder is keyed by
    // its absolute path instead.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
}

// The locks of this process by folder key, used by both DataFolderUse and TDataFoldersAlone.
// Shared ownership keeps a lock alive for a running scope even if Drop removes it from the map
// meanwhile.
QMap<QString, std::shared_ptr<TFolderLock>>& heldLocks()
{
    static QMap<QString, std::shared_ptr<TFolderLock>> locks;
    return locks;
}

} // namespace

bool DataFolderUse::Hold(const QString& folder)
{
    const QString key = keyOf(folder);
    // Holds are not counted: after two calls for the same folder, a single Drop removes its lock.
    if (heldLocks().contains(key))
        return true;
    auto lock = std::make_shared<TFolderLock>();
    bool busy = false;
    // Only a busy folder is refused. When the lock fails for another reason the answer is true,
    // but nothing is recorded.
    if (!lock->Acquire(key, TFolderLock::TMode::Shared, &busy))
        return !busy;
    heldLocks().insert(key, lock);
    return true;
}

void DataFolderUse::Drop(const QString& folder)
{
    heldLocks().remove(keyOf(folder));
}

void DataFolderUse::DropAll()
{
    heldLocks().clear();
}

QString DataFolderUse::InUseText(const QString& what)
{
    return QStringLiteral("ほかに起動している Tovarel（同じユーザーの別のログインなど）が  \r\n"
                          "このデータ保存フォルダーを使用しているため%1できません  \r\n\r\n"
                          "ほかの Tovarel を終了してから、もう一度行ってください  ")
        .arg(what);
}

QString DataFolderUse::BusyText()
{
    return QStringLiteral("ほかに起動している Tovarel がこのデータ保存フォルダーで  \r\n"
                          "復元または最適化を行っているため使用できません  \r\n\r\n"
                          "終わってから、もう一度行ってください  ");
}

struct TDataFoldersAlone::TTaken
{
    std::shared_ptr<TFolderLock> lock;
    bool converted = false; // the running copy's own lock, turned exclusive
};

// Takes the folders one by one, all or nothing: the first refusal gives back those already taken
// and leaves Held() false.
TDataFoldersAlone::TDataFoldersAlone(const QStringList& folders)
{
    QStringList keys;
    for (const QString& folder : folders) {
        const QString key = keyOf(folder);
        // A folder named twice, say directly and through a link, has one key and is locked only
        // once.
        if (!QFileInfo(folder).isDir() || keys.contains(key))
            continue;
        keys.append(key);
        auto taken = std::make_shared<TTaken>();
        if (const auto held = heldLocks().value(key)) {
            if (!held->Convert(TFolderLock::TMode::Exclusive)) {
                giveBack();
                return;
            }
            taken->lock = held;
            taken->converted = true;
        } else {
            taken->lock = std::make_shared<TFolderLock>();
            bool busy = false;
            // Only another holder refuses: a folder whose lock the system cannot take is used by none.
            if (!taken->lock->Acquire(key, TFolderLock::TMode::Exclusive, &busy) && busy) {
                giveBack();
                return;
            }
        }
        m_taken.append(taken);
    }
    // Also reached when the list is empty or names only missing folders, so Held() is then true
    // without a lock.
    m_held = true;
}

TDataFoldersAlone::~TDataFoldersAlone()
{
    giveBack();
}

void TDataFoldersAlone::giveBack()
{
    for (const auto& taken : m_taken) {
        // A converted lock goes back to shared and is not released, because the running copy goes
        // on using that folder.
        if (taken->converted)
            taken->lock->Convert(TFolderLock::TMode::Shared);
        else
            taken->lock->Release();
    }
    // With the list emptied, the destructor's call does nothing after a constructor that already
    // gave back.
    m_taken.clear();
    m_held = false;
}
