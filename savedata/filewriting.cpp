#include "filewriting.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

bool writeFileContent(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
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
