#include "regularfile.h"

#include "logcategories.h"

#include <QFile>
#include <QFileInfo>

bool isBoundedRegularFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= maxBytes;
}

bool readBoundedRegularFile(const QString &path, qint64 maxBytes, QByteArray *content)
{
    content->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!info.isFile()) {
        qCWarning(lcDataIo) << "not reading" << path << ": not a regular file";
        return false;
    }
    if (info.size() > maxBytes) {
        qCWarning(lcDataIo) << "not reading" << path << ":" << info.size() << "bytes, more than the limit of"
                            << maxBytes;
        return false;
    }
    QFile file(path);
    // Unbuffered: the whole file is read at once, a buffer would only be copied.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCWarning(lcDataIo) << "failed to open" << path << ":" << file.errorString();
        return false;
    }
    // The file may have grown since it was measured: read on up to one byte
    // past the limit. The first read asks for the measured size only, as a
    // read allocates all it asks for.
    *content = file.read(info.size() + 1);
    if (content->size() > info.size() && file.error() == QFileDevice::NoError)
        content->append(file.read(maxBytes + 1 - content->size()));
    if (file.error() != QFileDevice::NoError || content->size() > maxBytes) {
        qCWarning(lcDataIo) << "failed to read" << path << ":"
                            << (content->size() > maxBytes ? QStringLiteral("grew past the size limit")
                                                           : file.errorString());
        content->clear();
        return false;
    }
    return true;
}
