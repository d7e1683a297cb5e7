// Advisory locks on a folder itself: nothing is written into the folder, and the lock goes with its process,
// also one that was killed.
#pragma once

#include <QString>

class TFolderLock
{
public:
    enum class TMode { Shared, Exclusive };

    TFolderLock() = default;
    ~TFolderLock() { Release(); }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Takes the lock on folder (a link to a folder leads to it) without waiting, dropping any lock held
    // before. False when the folder cannot be opened or another holder's lock conflicts (then *busy is set).
    bool Acquire(const QString& folder, TMode mode, bool* busy = nullptr);
    // Turns the held lock into mode without waiting. On a conflict the lock is held as before when the
    // system allows it again (a conversion first lets the old lock go); false then.
    bool Convert(TMode mode);
    void Release();

    bool Held() const { return m_fd >= 0; }
    TMode Mode() const { return m_mode; }
    const QString& Folder() const { return m_folder; }

private:
    int m_fd = -1;
    TMode m_mode = TMode::Shared;
    QString m_folder;
};
