#pragma once

#include <QJsonObject>
#include <QString>

// The record of one mineral picture, stored as a JSON file beside the JPEG;
// the JSON keys equal the field names.
struct NicePicInfo
{
    QString version = QStringLiteral("version 1.0");
    QString mineral_name;
    QString author;
    QString collection;
    QString pic_owner;
    QString pic_copyright;
    QString locality;
    QString remark;
    QString filename;
    qint32 mineral_pic_number = 0;

    // Missing members read as empty strings (also "version") or 0.
    void readJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // Writes the record as indented JSON through a temporary file; on failure
    // the old file stays as it was and false comes back.
    static bool writeJsonFile(const QString &path, const NicePicInfo &record);
};
