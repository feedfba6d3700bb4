/*
 * Holds an exclusive flock on a folder's open descriptor for the object's lifetime; a failed open
 * or lock leaves m_fd at -1, so isLocked() is false.
 */
#include "folderlock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const QString &folder, Mode mode)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int result;
    // A signal interrupting the call gives EINTR; the lock is then requested again instead of
    // reported as failed.
    do {
        result = ::flock(fd, mode == Wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        m_fd = fd;
    else
        ::close(fd);
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
