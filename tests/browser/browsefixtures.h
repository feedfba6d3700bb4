#pragma once

#include "savedata.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

class SaveDataBrowseModel;

// What a stored test measurement holds: one location per identification
// (an empty one holds a spectrum).
struct StoredMeasurement
{
    QString owner = QStringLiteral("Sammlung Nord");
    QString collectionName = QStringLiteral("Nord");
    QString collectionId = QStringLiteral("N-1");
    int rating = -1;
    QStringList identifications = {QStringLiteral("Quarz")};
    QDateTime created = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7));
};
Q_DECLARE_METATYPE(StoredMeasurement)

// Stores the measurement through SaveData as parentFolder/name and returns
// its path; aborts the test program when that fails.
QString storeMeasurement(const QString &parentFolder, const QString &name,
                         const StoredMeasurement &content = StoredMeasurement());
// Makes the folder and its parents; aborts when that fails.
QString makeFolder(const QString &path);
// Runs the event loop until the model's scan has ended (generous limit).
bool waitForScan(SaveDataBrowseModel &model);
// The paths of the model's rows, relative to root.
QStringList rowPaths(const SaveDataBrowseModel &model, const QString &root);
