#pragma once

#include "measurementfiles.h"
#include "storedfolders.h"

#include <QString>

#include <optional>

// The entries a store wrote into a measurement folder: those that the
// manifest of the store that wrote the folder lists, in a folder without
// such a manifest those with the store's names. Any other file is the
// user's, whatever its name.
class StoreEntries
{
public:
    explicit StoreEntries(const QString &folder);

    // True for the path below the folder ("Overview.jpg",
    // "Location1/data.csv") of a file a store wrote.
    bool wrote(const QString &path) const;

private:
    MeasurementFiles m_names;
    std::optional<StoredFolder> m_manifest;
};
