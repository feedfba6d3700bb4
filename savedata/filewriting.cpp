/*
 * Writes files so that a failure leaves the old content, takes write permission off stored files,
 * and encodes images into memory. writeFileContent goes through QSaveFile and turns to
 * replaceReadOnlyFile when the existing file is not writable; that helper calls writeFileContent
 * again on a name that does not exist yet, so the two never recurse further.
 */
#include "filewriting.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// QSaveFile refuses to replace a file that its user may not write; this
// writes a new file beside it under a fresh name (which QSaveFile accepts)
// and renames that over it.
bool replaceReadOnlyFile(const QString &path, const QByteArray &content, QString *error)
{
    const QFileInfo info(path);
    QString fresh;
    do {
        // The fresh name is hidden and random, e.g. "dir/.data.replacing-123" for "dir/data"; the
        // loop draws again while that name is taken.
        fresh = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".replacing-")
                + QString::number(QRandomGenerator::global()->generate());
    } while (QFileInfo::exists(fresh));
    // The steps stop at the first failure; permissions are set before the rename, and rename
    // replaces path in one step, so readers see the old file or the complete new one.
    const bool written = writeFileContent(fresh, content, error) && QFile::setPermissions(fresh, info.permissions())
                         && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
    if (!written) {
        // A reason already set by writeFileContent is kept; only a failed permission or rename
        // step falls back to errno.
        if (error && error->isEmpty())
            *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(fresh);
    }
    return written;
}

} // namespace

bool writeFileContent(const QString &path, const QByteArray &content, QString *error)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable())
        return replaceReadOnlyFile(path, content, error);
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

bool makeFilesReadOnly(const QString &folder)
{
    constexpr mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    bool readOnly = true;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            readOnly = false;
        else if (S_ISREG(status.st_mode) && (status.st_mode & writeBits) != 0)
            readOnly = ::chmod(path.constData(), status.st_mode & 07777 & ~writeBits) == 0 && readOnly;
    }
    return readOnly;
}

QByteArray encodedImage(const QImage &image, const char *format, int quality, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return QByteArray();
    }
    return bytes;
}
