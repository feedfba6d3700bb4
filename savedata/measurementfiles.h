#pragma once

#include <QString>

// Which entries of a measurement folder a store writes, in the current format
// and the older ones; every other entry (a user's notes, photos, a report
// saved into the folder) is the user's.
class MeasurementFiles
{
public:
    // Reads the label that folders before version 8 name files by from the
    // folder's "metadata.json".
    explicit MeasurementFiles(const QString &folder);

    // n of the folder name "Location<n>", 0 for any other name.
    static int locationNumber(const QString &name);

    // True for the names a store gives the entries of the measurement folder
    // itself: "metadata.json", the overview and the location folders.
    bool isStoreEntry(const QString &name) const;
    // True for the names a store gives the files of a location folder.
    bool isLocationFile(const QString &name) const;
    // True for the paths below the folder ("metadata.json",
    // "Location1/data.csv") of the files a store writes today.
    static bool isCurrentStoreFile(const QString &path);

private:
    QString m_label;
};
