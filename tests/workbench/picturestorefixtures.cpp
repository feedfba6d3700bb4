/*
 * Sets up a picture store for tests: points the settings at a folder, empties it, and writes small
 * JPEGs and JSON records at the paths NicePicInfos gives for a mineral name and picture number.
 * MessageCollector installs a handler that records warnings in a file-level list and passes every
 * message except debug ones on to the handler it replaced, which it reinstalls when destroyed.
 */
#include "picturestorefixtures.h"

#include "nicepicinfos.h"
#include "pathmanager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

namespace {

// One list and one saved handler serve all collectors; a collector created while another lives
// clears the list and overwrites the saved handler.
QStringList collected;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        collected.append(message);
    // Debug messages go no further; all other types reach the previous handler when there was one.
    if (type != QtDebugMsg && previous)
        previous(type, context, message);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

} // namespace

void usePictureStore(const QString &folder)
{
    // Written to the default QSettings, where the path manager looks up the store's folder.
    QSettings().setValue(QStringLiteral("Paths/NicePicPath"), folder);
}

QString jpgFolder()
{
    return PathManager::instance()->nicePicJpgPath();
}

QString jsonFolder()
{
    return PathManager::instance()->nicePicJsonPath();
}

void clearPictureStore()
{
    // Removing and then recreating leaves each folder present and empty, even when it did not
    // exist before.
    for (const QString &folder : {jpgFolder(), jsonFolder()}) {
        QDir dir(folder);
        dir.removeRecursively();
        QDir().mkpath(folder);
    }
}

QByteArray jpegBytes(int seed)
{
    QImage image(64, 48, QImage::Format_RGB32);
    // The hue moves 47 degrees per seed, so neighbouring seeds give visibly different colours.
    image.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

void writeStoredJpg(const QString &name, int n)
{
    writeBytes(NicePicInfos::jpgFilePath(name, uint(n)), jpegBytes(n));
}

NicePicInfo storedRecord(const QString &name, int n)
{
    NicePicInfo record;
    record.mineral_name = name;
    record.mineral_pic_number = n;
    // The filename is the name, an underscore and the number, e.g. "Quartz_3".
    record.filename = name + QLatin1Char('_') + QString::number(n);
    record.remark = QStringLiteral("picture %1").arg(n);
    record.pic_copyright = QStringLiteral("Sammlung Beispiel");
    return record;
}

void writeStoredRecord(const QString &name, int n)
{
    if (!NicePicInfo::writeJsonFile(NicePicInfos::jsonFilePath(name, uint(n)), storedRecord(name, n)))
        qFatal("cannot write record fixture");
}

void writeStoredPicture(const QString &name, int n)
{
    writeStoredJpg(name, n);
    writeStoredRecord(name, n);
}

MessageCollector::MessageCollector()
{
    collected.clear();
    previous = qInstallMessageHandler(collect);
}

MessageCollector::~MessageCollector()
{
    qInstallMessageHandler(previous);
}

QStringList MessageCollector::warnings() const
{
    return collected;
}
