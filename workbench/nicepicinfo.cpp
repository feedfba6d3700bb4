/*
 * Converts one picture record to and from a flat JSON object and writes it to disk as indented
 * JSON.
 */
#include "nicepicinfo.h"

#include "logcategories.h"

#include <QJsonDocument>
#include <QSaveFile>

void NicePicInfo::readJson(const QJsonObject &object)
{
    version = object.value(QStringLiteral("version")).toString();
    mineral_name = object.value(QStringLiteral("mineral_name")).toString();
    // A missing or non-numeric value gives 0.
    mineral_pic_number = object.value(QStringLiteral("mineral_pic_number")).toInt(0);
    author = object.value(QStringLiteral("author")).toString();
    remark = object.value(QStringLiteral("remark")).toString();
    filename = object.value(QStringLiteral("filename")).toString();
    collection = object.value(QStringLiteral("collection")).toString();
    pic_owner = object.value(QStringLiteral("pic_owner")).toString();
    pic_copyright = object.value(QStringLiteral("pic_copyright")).toString();
    locality = object.value(QStringLiteral("locality")).toString();
}

QJsonObject NicePicInfo::toJson() const
{
    // The keys match those read by readJson; their order here does not matter because QJsonObject
    // keeps its keys sorted.
    return {
        {QStringLiteral("version"), version},
        {QStringLiteral("mineral_name"), mineral_name},
        {QStringLiteral("author"), author},
        {QStringLiteral("collection"), collection},
        {QStringLiteral("pic_owner"), pic_owner},
        {QStringLiteral("pic_copyright"), pic_copyright},
        {QStringLiteral("locality"), locality},
        {QStringLiteral("remark"), remark},
        {QStringLiteral("filename"), filename},
        {QStringLiteral("mineral_pic_number"), mineral_pic_number},
    };
}

bool NicePicInfo::writeJsonFile(const QString &path, const NicePicInfo &record)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDataIoNicepics) << "could not write" << path;
        return false;
    }
    qCDebug(lcDataIoNicepics) << "writing QJson object to disc" << path;
    const QByteArray content = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    // A short write or a failed commit returns false; the uncommitted temporary file is discarded
    // when file goes out of scope.
    if (file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcDataIoNicepics) << "could not write" << path << file.errorString();
        return false;
    }
    return true;
}
