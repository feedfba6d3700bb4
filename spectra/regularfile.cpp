#include "regularfile.h"

#include "logcategories.h"

#include <QFile>
#include <QFileInfo>

bool isBoundedRegularFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= maxBytes;
}

bool readBoundedRegularFile(const QString &path, qint64 maxBytes, QByteArray *content, QString *problem)
{
    content->clear();
    const auto refuse = [&](const QString &what, const QString &reason) {
        qCWarning(lcDataIo).noquote() << what << path << ":" << reason;
        if (problem)
            *problem = reason;
        content->clear();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) {
        if (problem)
            *problem = QStringLiteral("no such file");
        return false;
    }
    if (!info.isFile())
        return refuse(QStringLiteral("not reading"), QStringLiteral("not a regular file"));
    if (info.size() > maxBytes) {
        return refuse(QStringLiteral("not reading"),
                      QStringLiteral("%1 bytes, more than the limit of %2").arg(info.size()).arg(maxBytes));
    }
    QFile file(path);
    // Unbuffered: the whole file is read at once, a buffer would only be copied.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return refuse(QStringLiteral("failed to open"), file.errorString());
    // The file may have grown since it was measured: read on up to one byte
    // past the limit. The first read asks for the measured size only, as a
    // read allocates all it asks for.
    *content = file.read(info.size() + 1);
    if (content->size() > info.size() && file.error() == QFileDevice::NoError)
        content->append(file.read(maxBytes + 1 - content->size()));
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("failed to read"), file.errorString());
    if (content->size() > maxBytes)
        return refuse(QStringLiteral("failed to read"), QStringLiteral("grew past the size limit"));
    return true;
}
