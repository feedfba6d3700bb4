/*
 * Maps a mineral name to its numbered picture pairs, "<name>_<n>.jpg" and "<name>_<n>.json", kept
 * in two store folders given by PathManager and numbered from 0 without gaps. count takes the
 * number of pairs from the highest number found in both folders. info reads one record.
 * removePicture deletes one pair and renames each later pair down by one number. addMineralPicture
 * opens the dialog on the last stored picture. An invalid name yields empty paths, so callers get
 * an empty string instead of a file outside the folders.
 */
#include "nicepicinfos.h"

#include "logcategories.h"
#include "newmineralpicdialog.h"
#include "nicepicwidget.h"
#include "pathmanager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString picturePath(const QString &folder, const QString &mineralName, uint index, const QString &extension)
{
    if (!NicePicInfos::isValidMineralName(mineralName))
        return QString();
    // For example, "Quartz" with index 2 and ".jpg" gives folder + "/Quartz_2.jpg".
    return folder + QLatin1Char('/') + mineralName + QLatin1Char('_') + QString::number(index) + extension;
}

const QString jpgExtension = QStringLiteral(".jpg");
const QString jsonExtension = QStringLiteral(".json");

} // namespace

NicePicInfos::NicePicInfos(const QString &mineralName)
    : name(mineralName)
{
}

QString NicePicInfos::mineralName() const
{
    return name;
}

bool NicePicInfos::isValidMineralName(const QString &mineralName)
{
    // Excluding ".", "..", and both separators keeps a built path inside its store folder.
    return !mineralName.isEmpty() && mineralName != QLatin1String(".") && mineralName != QLatin1String("..")
           && !mineralName.contains(QLatin1Char('/')) && !mineralName.contains(QLatin1Char('\\'));
}

QString NicePicInfos::jsonFilePath(const QString &mineralName, uint index)
{
    return picturePath(PathManager::instance()->nicePicJsonPath(), mineralName, index, jsonExtension);
}

QString NicePicInfos::jpgFilePath(const QString &mineralName, uint index)
{
    return picturePath(PathManager::instance()->nicePicJpgPath(), mineralName, index, jpgExtension);
}

int NicePicInfos::highestNumber(const QString &folder, const QString &extension) const
{
    if (!isValidMineralName(name))
        return -1;
    // Only files named exactly "<name>_<n><extension>" belong to the mineral.
    const QRegularExpression ownName(QLatin1Char('^') + QRegularExpression::escape(name) + QStringLiteral("_([0-9]+)")
                                     + QRegularExpression::escape(extension) + QLatin1Char('$'));
    int entries = 0;
    int highest = -1;
    for (const QString &entry : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = ownName.match(entry);
        bool ok = false;
        // A number too large for int fails toInt, so that file is skipped.
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
        if (!ok)
            continue;
        ++entries;
        highest = std::max(highest, number);
    }
    // For files 0, 1 and 3, entries is 3 and highest is 3, so this warns. The result stays 3
    // regardless, and count then assumes four pairs.
    if (entries != highest + 1)
        qCWarning(lcUiGeneral) << "numbering of pictures seems odd, counts:" << entries << highest;
    return highest;
}

int NicePicInfos::highestJpgNumber() const
{
    return highestNumber(PathManager::instance()->nicePicJpgPath(), jpgExtension);
}

int NicePicInfos::highestJsonNumber() const
{
    return highestNumber(PathManager::instance()->nicePicJsonPath(), jsonExtension);
}

int NicePicInfos::count() const
{
    // The lower of the two highest numbers ensures that both files exist. With JPEGs up to 4 and
    // JSON files up to 3, the count is 4; with no files it is -1 + 1 = 0.
    return std::min(highestJpgNumber(), highestJsonNumber()) + 1;
}

bool NicePicInfos::hasPictures() const
{
    // Only the JSON folder is consulted, unlike count.
    return highestJsonNumber() != -1;
}

NicePicInfo NicePicInfos::info(uint index) const
{
    NicePicInfo record;
    const QString path = jsonFilePath(name, index);
    qCDebug(lcDataIoNicepics) << "loading infos from folder" << name << path;
    // If loading fails, the record keeps its defaults, with an empty name.
    loadFromFolder(record, path);
    return record;
}

bool NicePicInfos::loadFromFolder(NicePicInfo &record, const QString &jsonPath)
{
    QFile file(jsonPath);
    if (jsonPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDataIoNicepics) << "no metadata.json file for NicePicInfo:" << jsonPath;
        return false;
    }
    qCDebug(lcDataIoNicepics) << "NicePicInfos::loadFromFolder - json file for NicePicInfo:" << jsonPath;
    record.readJson(QJsonDocument::fromJson(file.readAll()).object());
    return true;
}

bool NicePicInfos::removePicture(int index)
{
    if (index < 0 || index >= count()) {
        qCWarning(lcDataIoNicepics) << "no such index:" << index;
        return false;
    }
    const NicePicInfo record = info(uint(index));
    // This is the highest pair number before removal; pairs above index are moved down.
    const int last = std::min(highestJpgNumber(), highestJsonNumber());
    qCDebug(lcDataIoNicepics) << "available pictures count:" << last + 1;

    const QString json = jsonFilePath(name, uint(index));
    // The record must be this mineral's own: another name could reach other files.
    if (record.mineral_name != name) {
        qCWarning(lcDataIoNicepics) << "could not remove qjson" << json << "- record names" << record.mineral_name;
        return false;
    }
    if (!QFile::remove(json)) {
        qCWarning(lcDataIoNicepics) << "could not remove qjson" << json;
        return false;
    }
    qCDebug(lcDataIoNicepics) << "removed" << json;
    const QString jpg = jpgFilePath(name, uint(index));
    if (!QFile::remove(jpg)) {
        qCWarning(lcDataIoNicepics) << "could not remove jpg " << jpg;
        return false;
    }
    qCDebug(lcDataIoNicepics) << "jpg removed" << jpg;

    // With pairs 0 to 3, removing 1 renames 2 to 1 and 3 to 2. The loop stops with false at the
    // first rename that fails.
    for (int k = index; k < last; ++k) {
        const QString jsonSource = jsonFilePath(name, uint(k + 1));
        const QString jsonTarget = jsonFilePath(name, uint(k));
        if (!QFile::rename(jsonSource, jsonTarget)) {
            qCWarning(lcDataIoNicepics) << "could not rename json " << jsonSource;
            return false;
        }
        qCDebug(lcDataIoNicepics) << "qjson renamed from" << jsonSource << "to" << jsonTarget;
        const QString jpgSource = jpgFilePath(name, uint(k + 1));
        const QString jpgTarget = jpgFilePath(name, uint(k));
        if (!QFile::rename(jpgSource, jpgTarget)) {
            qCWarning(lcDataIoNicepics) << "could not rename jpg " << jpgSource;
            return false;
        }
        qCDebug(lcDataIoNicepics) << "jpg renamed from" << jpgSource << "to" << jpgTarget;
        qCDebug(lcDataIoNicepics) << "number of images" << std::min(highestJpgNumber(), highestJsonNumber());
    }
    return true;
}

int NicePicInfos::addMineralPicture(NewMineralPicDialog *dialog)
{
    dialog->setMineralName(name);
    const int c = count();
    qCDebug(lcUiGeneral) << "addMineralPicture Mineralname and spinBoxNumber  " << name << c;
    // The widget numbers from 1, so c selects the last stored picture; with nothing stored, both
    // values are 0.
    dialog->nicePicWidget()->setMaximumNumber(c);
    dialog->nicePicWidget()->setCurrentNumber(c);
    // The dialog's exec result is returned.
    return dialog->exec();
}
