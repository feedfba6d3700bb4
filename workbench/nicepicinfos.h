#pragma once

#include "nicepicinfo.h"

#include <QString>

class NewMineralPicDialog;

// The stored pictures of one mineral: "<name>_<n>.jpg" in the path manager's
// JPEG folder and "<name>_<n>.json" in its JSON folder, n counted from 0.
// Nothing is kept in memory; every answer is read from the folders.
class NicePicInfos
{
public:
    explicit NicePicInfos(const QString &mineralName = QString());

    QString mineralName() const;

    // Whether pictures can be filed under the name: not empty, not "." or
    // "..", no path separators.
    static bool isValidMineralName(const QString &mineralName);
    // Empty for a name that is not valid.
    static QString jsonFilePath(const QString &mineralName, uint index);
    static QString jpgFilePath(const QString &mineralName, uint index);

    // Highest picture number among the mineral's own files, -1 for none.
    int highestJpgNumber() const;
    int highestJsonNumber() const;
    // Pictures with both files, assuming consecutive numbers.
    int count() const;
    bool hasPictures() const;

    // The record of picture index, or a default record when it cannot be read.
    NicePicInfo info(uint index) const;
    static bool loadFromFolder(NicePicInfo &record, const QString &jsonPath);

    // Deletes picture index (record first, then image) and renumbers the
    // pictures after it; stops at the first failure. Refuses a record filed
    // under another mineral.
    bool removePicture(int index);

    // Runs the dialog for adding a picture of this mineral; returns exec()'s result.
    int addMineralPicture(NewMineralPicDialog *dialog);

private:
    int highestNumber(const QString &folder, const QString &extension) const;

    QString name;
};
