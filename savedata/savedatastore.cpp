// Writing a measurement folder (format version 11).
#include "savedata.h"

#include "backups.h"
#include "encodedimages.h"
#include "filewriting.h"
#include "foldermanifest.h"
#include "folderlock.h"
#include "foldernames.h"
#include "folderswap.h"
#include "logcategories.h"
#include "pdfexport.h"
#include "replacedfolders.h"
#include "sectorjson.h"
#include "spectrumfiles.h"
#include "storedfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

// Collects the outcome of the components of one store.
class ComponentResults
{
public:
    // A false written logs the component and marks the store failed, but the caller goes on with
    // the later components, so one store logs every part that failed rather than only the first.
    void check(bool written, const QString &component)
    {
        if (written)
            return;
        qCWarning(lcDataIo) << "Save unsuccessful: component" << component << "has failed";
        m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

// The folders a store takes unchanged files from, the first that holds one.
using Sources = QVector<const PreviousFolder *>;

// Puts a file of the sources with the content hash at path; false when none holds one.
bool shareContent(const QByteArray &hash, const QString &path, const Sources &sources)
{
    // any_of stops at the first source that shares a file, so the sources are tried in their
    // order: the replaced folder, then the folder last stored to, then the unsaved backup, as
    // storeToFolder() lists them.
    return std::any_of(sources.begin(), sources.end(),
                       [&](const PreviousFolder *source) { return source->shareContent(hash, path); });
}

// Puts content at path: a file of the sources with the same content where
// one holds it, otherwise written.
bool putContent(const QByteArray &content, const QString &path, const Sources &sources)
{
    // Sharing is tried first, so an unchanged file is taken from a source rather than written
    // again; the hash is taken over exactly the bytes that would be written.
    if (shareContent(contentHash(content), path, sources))
        return true;
    QString error;
    if (writeFileContent(path, content, &error))
        return true;
    qCWarning(lcDataIo) << "failed to write" << path << ":" << error;
    return false;
}

bool writeImage(const QImage &image, const QString &path, const char *format, int quality, const Sources &sources)
{
    // The hash is asked for before encoding, so the image is encoded here only when no source
    // shares a file with that hash.
    if (shareContent(encodedImageHash(image, format, quality), path, sources))
        return true;
    QString error;
    const QByteArray bytes = encodedImage(image, format, quality, &error);
    // An empty result means encoding failed; error then holds the reason given by encodedImage().
    if (bytes.isEmpty()) {
        qCWarning(lcDataIo) << "failed to encode" << path << ":" << error;
        return false;
    }
    // The hash of the bytes just encoded is noted together with the image, format and quality that
    // produced them, before they are put at path.
    noteEncodedImageHash(image, format, quality, contentHash(bytes));
    return putContent(bytes, path, sources);
}

// The 16-bit values, least significant byte first, no header.
bool writeRawFrame(const QVector<quint16> &frame, const QString &path, const Sources &sources)
{
    // Two bytes per value: a frame of 1000 values becomes 2000 bytes. An empty frame still goes
    // through putContent(), with no bytes.
    QByteArray bytes(frame.size() * 2, Qt::Uninitialized);
    // This writes the 16-bit values least significant byte first, the order in which
    // readRawFrame() reads them back with qFromLittleEndian.
    qToLittleEndian<quint16>(frame.constData(), frame.size(), bytes.data());
    const bool written = putContent(bytes, path, sources);
    // On failure the log shows 0 of the frame's size as written.
    qCDebug(lcDataIo) << "write raw data:" << (written ? frame.size() : 0) << "/" << frame.size();
    return written;
}

bool writeCalibrationFile(const CalibrationLines &lines, const QString &path, const Sources &sources)
{
    QByteArray bytes;
    QTextStream stream(&bytes);
    writeCalibrationLines(lines, stream);
    // QTextStream buffers its output; without the flush, bytes could still be incomplete when
    // putContent() hashes and writes it.
    stream.flush();
    return putContent(bytes, path, sources);
}

// The spectrum as writeSpectrumText() writes it, put as putContent() puts it.
bool writeSpectrum(const RamanData<Wavenumbers> &spectrum, const QString &path, const Sources &sources)
{
    // No text comes back when x and y differ in length, as the warning below reports; nothing is
    // then put at path.
    const std::optional<QByteArray> text = spectrumText(spectrum, QString());
    if (!text) {
        qCWarning(lcDataIo) << "refusing to write" << path << ": x and y differ in length" << spectrum.x.size()
                            << spectrum.y.size();
        return false;
    }
    return putContent(*text, path, sources);
}

bool writeJson(const QJsonObject &object, const QString &path)
{
    // The metadata is written directly and never taken from a source, so every store writes a
    // fresh metadata.json.
    return writeFileContent(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString isoDateTime(const QDateTime &dateTime)
{
    // An invalid date is written as an empty string; the reader's isoDateTime() parses an empty
    // string back into an invalid QDateTime.
    return dateTime.isValid() ? dateTime.toString(Qt::ISODate) : QString();
}

} // namespace

// The keys are the ones readSectorJson() reads. Spectra, the raw frame, calibration lines and
// pictures are not part of the JSON; writeSector() writes them as files of the location folder.
QJsonObject sectorToJson(const SaveDataSector &sector)
{
    const ExposureData &exposure = sector.exposure_data;
    const IdentificationData &identification = sector.identification_data;
    const QJsonObject exposureObject{
        {QStringLiteral("exp_time"), exposure.exp_time},
        {QStringLiteral("gain"), exposure.gain},
        {QStringLiteral("cam_temp"), exposure.cam_temp},
        {QStringLiteral("ND_filter_used"), exposure.ND_filter_used},
        {QStringLiteral("exposure_objective"), exposure.exposure_objective},
        {QStringLiteral("objective_focal_length_camera"), exposure.objective_focal_length_camera},
        {QStringLiteral("slitwidth"), exposure.slitwidth},
        {QStringLiteral("laser_wavelength"), exposure.laser_wavelength},
    };
    const QJsonObject identificationObject{
        {QStringLiteral("mineral_suggested_auto"), identification.mineral_suggested_auto},
        {QStringLiteral("mineral_suggested_manual"), identification.mineral_suggested_manual},
        {QStringLiteral("mineral_final_identification"), identification.mineral_final_identification},
        {QStringLiteral("auto_korrelation"), identification.auto_korrelation},
        {QStringLiteral("manual_korrelation"), identification.manual_korrelation},
        {QStringLiteral("raman_library_ident_no"), identification.raman_library_ident_no},
        {QStringLiteral("objective_focal_length_camera"), identification.objective_focal_length_camera},
    };
    return {
        {QStringLiteral("exposure_objective"), sector.exposure_objective},
        {QStringLiteral("image_width"), sector.image_width},
        {QStringLiteral("exposure_data"), exposureObject},
        {QStringLiteral("identification_data"), identificationObject},
    };
}

namespace {

QJsonObject metadataToJson(const SaveDataMetadata &metadata, const QJsonArray &sectors)
{
    // save_data_version is always the current version, whatever the metadata holds. The collection
    // fields are written under the keys that the reader uses from version 8 on, so a folder read
    // with the older owner_ident keys is stored with the new ones. The overview picture is written
    // as Overview.jpg, not stored in the JSON.
    return {
        {QStringLiteral("owner"), metadata.owner},
        {QStringLiteral("collection_name"), metadata.collection_name},
        {QStringLiteral("collection_id"), metadata.collection_id},
        {QStringLiteral("unique_ident"), metadata.unique_ident},
        {QStringLiteral("location"), metadata.location},
        {QStringLiteral("found_date"), metadata.found_date.toString(Qt::ISODate)},
        {QStringLiteral("found_date_year_only"), metadata.found_date_year_only},
        {QStringLiteral("nodate"), metadata.nodate},
        {QStringLiteral("saved_date"), isoDateTime(metadata.saved_date)},
        {QStringLiteral("mineral_comment"), metadata.mineral_comment},
        {QStringLiteral("save_data_version"), currentSaveDataVersion},
        {QStringLiteral("created_as_version"), metadata.created_as_version},
        {QStringLiteral("created_date"), isoDateTime(metadata.created_date)},
        {QStringLiteral("rating"), metadata.rating},
        {QStringLiteral("sectors"), sectors},
    };
}

void writeSummary(const SaveData &data, int index, const QString &folder, ComponentResults &results)
{
    // The location number in the component name is one-based, like the Location folder names.
    results.check(PDFExport(&data).writeSummary(folder + QStringLiteral("/summary.pdf"), index),
                  QStringLiteral("summary for sector %1").arg(index + 1));
}

// Writes the files of the location at position index into folder, taking
// those with the content of a file of sources from there.
void writeSector(const SaveData &data, int index, const QString &folder, const Sources &sources,
                 ComponentResults &results)
{
    // number is the position plus one, used only in component names; the folder itself is passed
    // in by the caller.
    const SaveDataSector &sector = data.sectors().at(index);
    const int number = index + 1;
    const struct
    {
        const QImage &image;
        const char *name;
        const char *format;
        int quality;
    } pictures[] = {
        {sector.with_laser, "with_laser.jpg", "jpg", 95},
        {sector.without_laser, "without_laser.jpg", "jpg", 95},
        {sector.raw_spectrum, "raw_spectrum.png", "png", 95},
        {sector.ccd_raw, "ccd_raw.png", "png", -1},
        {sector.identification_data.searchresult, "searchresult.png", "png", -1},
        {sector.identification_data.searchresultTable, "searchresult table.png", "png", -1},
    };
    for (const auto &picture : pictures) {
        // A null picture leaves no file; on reading, the missing file gives a null QImage again.
        if (picture.image.isNull())
            continue;
        const QString path = folder + QLatin1Char('/') + QLatin1String(picture.name);
        results.check(writeImage(picture.image, path, picture.format, picture.quality, sources),
                      QStringLiteral("write image %1 for sector %2").arg(path).arg(number));
    }

    const ExposureData &exposure = sector.exposure_data;
    // Unlike the pictures, the spectra, raw frame and calibration lines are written even when
    // empty.
    results.check(writeSpectrum(exposure.processedSpectrum, folder + QStringLiteral("/data.csv"), sources),
                  QStringLiteral("processed spectrum for sector %1").arg(number));
    results.check(writeSpectrum(exposure.rawSpectrum, folder + QStringLiteral("/data_raw.csv"), sources),
                  QStringLiteral("unprocessed spectrum for sector %1").arg(number));
    results.check(writeRawFrame(exposure.ccdRaw, folder + QStringLiteral("/data_ccd_raw.raw"), sources),
                  QStringLiteral("raw data for sector %1").arg(number));
    results.check(writeCalibrationFile(exposure.calibrationLines, folder + QStringLiteral("/calibration_lines.txt"),
                                       sources),
                  QStringLiteral("calibration data for sector %1").arg(number));
    // writeSector() always writes the summary anew, never taking one from a source.
    writeSummary(data, index, folder, results);
}

// Puts the files of the location at index into folder: those of a source
// that holds the location unchanged, otherwise written.
void provideSector(const SaveData &data, int index, const QString &folder, const Sources &sources,
                   ComponentResults &results)
{
    for (const PreviousFolder *source : sources) {
        // locationFor() gives the number of the location folder in that source that holds this
        // location's revision; zero or less means the source does not hold it, and the next source
        // is tried.
        const int previousNumber = source->locationFor(data.sectorRevision(index));
        if (previousNumber <= 0)
            continue;
        // A summary made for other metadata or another day is written anew.
        const bool summaryShared = source->holdsSummariesFor(data.metadata());
        // The whole location folder is taken from the source, its summary too only when
        // summaryShared is true; a summary not taken is written here.
        if (source->shareLocation(previousNumber, folder, summaryShared)) {
            if (!summaryShared)
                writeSummary(data, index, folder, results);
            return;
        }
        // What was taken before the failure goes.
        if (!QDir(folder).removeRecursively() || !QDir().mkdir(folder)) {
            results.check(false, QStringLiteral("location folder %1").arg(folder));
            return;
        }
    }
    // Reached when no source holds the location or none could share it.
    writeSector(data, index, folder, sources, results);
}

// Writes the whole measurement folder into folder, taking what did not
// change from sources; true when every component was written.
// sectorFolders gets, per location, n of its "Location<n>", 0 for one not
// written.
bool writeFolder(const SaveData &data, const QString &folder, unsigned int sectorIndex, const Sources &sources,
                 QVector<int> *sectorFolders)
{
    ComponentResults results;
    const SaveDataMetadata &metadata = data.metadata();
    const QString overview = folder + QStringLiteral("/Overview.jpg");
    // Because of the && the file is shared only from a source whose overview is this same picture;
    // the first source that shares it ends the search.
    const bool overviewShared = std::any_of(sources.begin(), sources.end(), [&](const PreviousFolder *source) {
        return source->holdsOverview(metadata.overview) && source->shareFile(QStringLiteral("Overview.jpg"), overview);
    });
    // A null overview leaves no Overview.jpg, the same as a picture with nothing to show.
    if (!metadata.overview.isNull() && !overviewShared)
        results.check(writeImage(metadata.overview, overview, "jpg", 95, sources), QStringLiteral("overview image"));

    QJsonArray sectorsJson;
    // Every location starts at 0, so those not requested or empty report 0 to the caller.
    sectorFolders->fill(0, data.sectors().size());
    for (int index = 0; index < data.sectors().size(); ++index) {
        const SaveDataSector &sector = data.sectors().at(index);
        // allSectors selects every location; any other value selects the single location at that
        // position.
        const bool requested = sectorIndex == SaveData::allSectors || sectorIndex == unsigned(index);
        // Skipped locations take no number, so the numbers stay dense. Example: with three
        // locations where index 0 is empty, index 1 goes to Location1 and index 2 to Location2,
        // and sectorFolders ends as {0, 1, 2}.
        if (!requested || sector.isEmpty())
            continue;
        const int number = sectorsJson.size() + 1;
        const QString location = QStringLiteral("Location%1").arg(number);
        // A folder that cannot be created ends the whole write at once, without metadata.json;
        // storeToFolder() then removes the staging folder.
        if (!QDir(folder).mkdir(location)) {
            qCWarning(lcDataIo) << "Failed to create destination direcotry" << folder + QLatin1Char('/') + location;
            return false;
        }
        provideSector(data, index, folder + QLatin1Char('/') + location, sources, results);
        // The JSON entries are appended in folder order, so entry k - 1 describes Location<k>, as
        // read() expects.
        sectorsJson.append(sectorToJson(sector));
        (*sectorFolders)[index] = number;
    }

    // metadata.json is written after all the locations; its failure also makes the store fail.
    results.check(writeJson(metadataToJson(metadata, sectorsJson), folder + QStringLiteral("/metadata.json")),
                  QStringLiteral("main metadata"));
    return !results.failed();
}

// What writeFolder() wrote, for the next store of the same folder.
StoredFolder storedContent(const SaveData &data, const QVector<int> &sectorFolders, const QDate &summaryDay)
{
    StoredFolder stored;
    for (int index = 0; index < sectorFolders.size(); ++index) {
        // Only locations that were written are recorded, keyed by their revision, with the folder
        // number each got.
        if (sectorFolders.at(index) > 0)
            stored.locations.insert(data.sectorRevision(index), sectorFolders.at(index));
    }
    stored.summaryDay = summaryDay;
    stored.metadata = data.metadata();
    // The copy keeps no picture; the overview is recognised by its cacheKey instead, 0 when there
    // is none.
    stored.metadata.overview = QImage();
    stored.overviewKey = data.metadata().overview.isNull() ? 0 : data.metadata().overview.cacheKey();
    return stored;
}

// The store's manifest in folder, with the hashes the sources know; a folder
// without one is only shared by this process.
void writeManifest(const QString &folder, StoredFolder &stored, const Sources &sources)
{
    QVector<const StoredFolder *> known;
    for (const PreviousFolder *source : sources) {
        // Only sources that carry a stored description contribute the hashes they know.
        if (source->stored())
            known.append(source->stored());
    }
    if (writeStoreManifest(folder, stored, known))
        return;
    qCWarning(lcDataIo) << "failed to write the store manifest of" << folder;
    // Without a manifest the file list is cleared, so what recordStoredFolder() later records
    // claims no files of this folder.
    stored.files.clear();
}

} // namespace

bool SaveData::storeToFolder(const QString &parentFolder, const QString &name, unsigned int sectorIndex,
                             StoreNotice *notice)
{
    qCDebug(lcDataIo) << "storing to folder:" << parentFolder << name;
    // The saved date and version are set before any check, so they change even when the store is
    // refused or fails.
    m_metadata.saved_date = QDateTime::currentDateTime();
    m_metadata.save_data_version = currentSaveDataVersion;

    // The name must be a single folder name, so the target cannot lead out of parentFolder.
    if (!staysInFolder(name)) {
        qCWarning(lcDataIo) << "refusing to store under a name that is not a single folder name:" << name;
        return false;
    }
    if (!QDir().mkpath(parentFolder)) {
        qCWarning(lcDataIo) << "Failed to create destination direcotry" << parentFolder;
        return false;
    }
    // The path is cleaned like m_path in read(), so the comparison with m_path below matches the
    // same folder written in another way.
    const QString target = QDir::cleanPath(parentFolder + QLatin1Char('/') + name);
    // Stores interrupted earlier are finished first, at the target and in its parent, before a new
    // staging folder is made beside them.
    finishInterruptedStores(target);
    finishInterruptedStoresIn(parentFolder);
    std::optional<FolderLock> stagingLock;
    // stagingLock holds the lock on the new folder for the rest of this store; an empty path means
    // it could not be made.
    const QString staging = createStagingFolder(target, stagingLock);
    if (staging.isEmpty()) {
        qCWarning(lcDataIo) << "Failed to create destination direcotry" << target;
        return false;
    }
    // The folder replaced, and the one this value was last stored to (the
    // measurement of an unsaved backup).
    const PreviousFolder replaced(target);
    // When this value was read from the target itself, the replaced folder already covers it, so
    // lastStored gets no folder.
    const PreviousFolder lastStored(m_path == target ? QString() : m_path);
    const PreviousFolder unsavedBackup(unsavedBackupToShare(*this, target));
    // The order decides which source is tried first, both for single files and for whole
    // locations.
    const Sources sources{&replaced, &lastStored, &unsavedBackup};
    // The day is taken once and recorded in the manifest with the store.
    const QDate summaryDay = QDate::currentDate();
    ReplacedFolders replacedFolders(*this, m_folderVersion, target, sectorIndex == allSectors);
    QVector<int> sectorFolders;
    if (!writeFolder(*this, staging, sectorIndex, sources, &sectorFolders)) {
        // The target has not been touched yet, so a failed write only costs the staging folder.
        if (!QDir(staging).removeRecursively())
            qCWarning(lcDataIo) << "failed to remove incomplete save data" << staging;
        return false;
    }
    StoredFolder stored = storedContent(*this, sectorFolders, summaryDay);
    // The manifest is written after writeFolder(), since it describes the files just written.
    writeManifest(staging, stored, sources);
    // The read-only marking is only attempted; failing it does not stop the store.
    if (!makeFilesReadOnly(staging))
        qCInfo(lcDataIo) << "the files of" << target << "keep their write permission";
    // The user's files keep theirs.
    replacedFolders.carryUserFiles(staging, sectorFolders);
    // The inode and version are taken while staging still names the new folder, before it is moved
    // to the target.
    const quint64 stagingInode = inodeOf(staging);
    const FolderVersion written(staging);
    replacedFolders.markRetirement(staging);
    QString backup;
    // The counter is checked before and after the replacement, so the notice names the backup
    // place only on the first copy across file systems.
    const bool firstCopyAcross = backupCopiesAcrossFileSystems() == 0;
    // On failure the object keeps its old path, folder numbers and modified state.
    if (!replaceKeepingBackup(staging, target, &backup))
        return false;
    recordStoredFolder(target, stagingInode, stored);
    StoreNotice told = replacedFolders.finish(backup);
    if (firstCopyAcross && backupCopiesAcrossFileSystems() > 0)
        told.backupsOnOtherFileSystem = backupBasePath();
    if (notice)
        *notice = told;
    // The object's state is changed only after the replacement succeeded; m_sectorFolders now
    // gives the new Location numbers, with 0 for locations not written.
    m_folderVersion = written;
    m_modified = false;
    m_path = target;
    m_sectorFolders = sectorFolders;
    return true;
}
