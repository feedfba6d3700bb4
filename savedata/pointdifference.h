#pragma once

#include "savedatasector.h"

#include <QString>
#include <QVector>

class SaveData;

// A point of one version of a measurement, as a question about versions
// names it.
struct PointOfVersion
{
    int number = 0; // of its "Location<n>" in that version
    SaveDataSector record; // of a folder's point, what "metadata.json" keeps of it
};

// How the points of the measurement folder on disk differ from those of a
// value that a store would put in its place. A point is in both when its
// content is the same: by the number of its content (SaveData::sectorRevision())
// where the folder's manifest gives one for its files as they are, else by
// what "metadata.json" keeps of it.
struct PointDifference
{
    int pointsOnDisk = 0;
    int pointsStored = 0;
    QVector<PointOfVersion> onlyOnDisk; // what the store would take out of the folder
    QVector<PointOfVersion> onlyStored; // what it would put in, numbered as it would
};

// The difference between folder and what a store of every location of data
// would write there.
PointDifference pointDifference(const QString &folder, const SaveData &data);
