#pragma once

#include "nicepicinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Points the path manager's picture store at folder; call before anything
// asks the path manager.
void usePictureStore(const QString &folder);
// Empties both folders of the picture store.
void clearPictureStore();
QString jpgFolder();
QString jsonFolder();

// A small real JPEG whose colour depends on seed.
QByteArray jpegBytes(int seed);
// Writes "<name>_<n>.jpg" and/or its record (remark "picture <n>").
void writeStoredJpg(const QString &name, int n);
void writeStoredRecord(const QString &name, int n);
void writeStoredPicture(const QString &name, int n);
NicePicInfo storedRecord(const QString &name, int n);

// Collects the warnings logged while it lives.
class MessageCollector
{
public:
    MessageCollector();
    ~MessageCollector();
    QStringList warnings() const;
};
