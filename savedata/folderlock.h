#pragma once

#include <QString>

// An advisory lock on a folder, held while the object lives (and released by
// the system when the process ends). Stores lock the folders they are
// working on, so that another store of the same path leaves them alone.
class FolderLock
{
public:
    enum Mode { Wait, TryOnly };

    FolderLock(const QString &folder, Mode mode);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
