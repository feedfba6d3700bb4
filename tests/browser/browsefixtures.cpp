/*
 * Test helpers for the browser tests. storeMeasurement turns a StoredMeasurement into a SaveData,
 * with one sector per identification, and writes it through SaveData itself into a folder it makes
 * on demand. waitForScan and rowPaths then read back what a SaveDataBrowseModel found. A failure
 * to make or store a folder ends the whole program through qFatal rather than failing a single
 * test.
 */
#include "browsefixtures.h"

#include "savedatabrowsemodel.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

QString storeMeasurement(const QString &parentFolder, const QString &name, const StoredMeasurement &content)
{
    SaveData data;
    SaveDataMetadata *metadata = data.mutableMetadata();
    metadata->owner = content.owner;
    metadata->collection_name = content.collectionName;
    metadata->collection_id = content.collectionId;
    metadata->rating = content.rating;
    metadata->created_date = content.created;
    for (const QString &identification : content.identifications) {
        data.addSector();
        SaveDataSector sector;
        sector.identification_data.mineral_final_identification = identification;
        // An unidentified location is stored only when something was measured.
        if (identification.isEmpty())
            sector.exposure_data.rawSpectrum = RamanData<Wavenumbers>{{100.0, 200.0}, {1.0, 2.0}};
        data.updateCurrentSector(sector);
    }
    makeFolder(parentFolder);
    if (!data.storeToFolder(parentFolder, name, SaveData::allSectors))
        qFatal("cannot store a measurement in %s", qPrintable(parentFolder));
    // The returned path is cleaned, so a parentFolder ending in a slash still gives a path that
    // equals the model's PathRole.
    return QDir::cleanPath(parentFolder + QLatin1Char('/') + name);
}

QString makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

bool waitForScan(SaveDataBrowseModel &model)
{
    QSignalSpy finished(&model, &SaveDataBrowseModel::loadingFinished);
    // Returns false when loadingFinished does not come within 60 seconds.
    return finished.wait(60000);
}

QStringList rowPaths(const SaveDataBrowseModel &model, const QString &root)
{
    QStringList paths;
    const QDir rootDir(root);
    for (int row = 0; row < model.rowCount(); ++row)
        paths << rootDir.relativeFilePath(model.index(row, 0).data(SaveDataBrowseModel::PathRole).toString());
    return paths;
}
