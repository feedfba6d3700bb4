// Reading measurement folders of every format version (0 to 11).
#include "savedata.h"

#include "foldermanifest.h"
#include "foldernames.h"
#include "folderswap.h"
#include "logcategories.h"
#include "regularfile.h"
#include "sectorjson.h"
#include "spectrumfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// Limits far above any real picture or sensor frame of a location.
constexpr qint64 maxPictureFileBytes = qint64(256) << 20;
constexpr qint64 maxRawFrameFileBytes = qint64(1) << 30;

// Only regular files of bounded size are opened: a FIFO would block the
// reader, a device or a huge file would keep it reading.
bool isReadablePart(const QString &path, qint64 maxBytes)
{
    if (isBoundedRegularFile(path, maxBytes))
        return true;
    if (QFileInfo::exists(path))
        qCWarning(lcDataIo) << "not reading" << path << ": not a regular file of at most" << maxBytes << "bytes";
    return false;
}

QImage readPicture(const QString &path)
{
    return isReadablePart(path, maxPictureFileBytes) ? QImage(path) : QImage();
}

// n of a name "Location<n>" with n written plainly (no sign, blanks or
// leading zeros), -1 for any other name.
int locationNumber(const char *name)
{
    if (std::strncmp(name, "Location", 8) != 0)
        return -1;
    const QByteArray digits(name + 8);
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok && number >= 0 && QByteArray::number(number) == digits ? number : -1;
}

// Whether a folder entry is a directory or a link to one.
bool isDirectoryEntry(const QByteArray &folder, const dirent &entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    return ::stat((folder + '/' + entry.d_name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder's "Location<n>" subfolders, from one listing of the folder
// instead of a look at each location's path. Read with readdir: QDir's file
// information per entry cost as much as the rest of a large folder's load.
class LocationFolders
{
public:
    // Notes which of the numbers 1 to listed have a folder, and the highest
    // number of any.
    LocationFolders(const QString &folder, int listed)
        : m_present(listed + 1, false)
    {
        const QByteArray path = QFile::encodeName(folder);
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            const int number = locationNumber(entry->d_name);
            if (number < 0 || !isDirectoryEntry(path, *entry))
                continue;
            m_highest = std::max(m_highest, number);
            if (number <= listed)
                m_present[number] = true;
        }
        ::closedir(dir);
    }

    int highest() const { return m_highest; }
    bool contains(int number) const { return number >= 0 && number < m_present.size() && m_present[number]; }

private:
    QVector<bool> m_present;
    int m_highest = 0;
};

// The format version of a metadata object; false when the value is not a
// version this reader knows (a missing key counts as version 0).
bool readVersion(const QJsonObject &root, int *version)
{
    const QJsonValue value = root.value(QStringLiteral("save_data_version"));
    if (value.isUndefined()) {
        *version = 0;
        return true;
    }
    const double number = value.toDouble(-1.0);
    if (!value.isDouble() || number != std::floor(number) || number < 0 || number > currentSaveDataVersion)
        return false;
    *version = int(number);
    return true;
}

bool isListOfObjects(const QJsonValue &value)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &element) { return element.isObject(); });
}

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

QDateTime isoDateTime(const QJsonObject &object, const char *key)
{
    return QDateTime::fromString(text(object, key), Qt::ISODate);
}

SaveDataMetadata metadataFromJson(const QJsonObject &root, int version)
{
    SaveDataMetadata metadata;
    metadata.save_data_version = version;
    metadata.owner = text(root, "owner");
    if (version >= 8) {
        metadata.collection_name = text(root, "collection_name");
        metadata.collection_id = text(root, "collection_id");
    } else {
        const QString label = text(root, "owner_ident_label");
        const QString number = text(root, "owner_ident_no");
        if (!label.isEmpty() && !number.isEmpty())
            metadata.collection_id = label + QLatin1Char('_') + number;
        else
            metadata.collection_id = label.isEmpty() ? number : label;
    }
    metadata.unique_ident = text(root, "unique_ident");
    metadata.location = text(root, "location");
    metadata.mineral_comment = text(root, "mineral_comment");
    metadata.found_date = QDate::fromString(text(root, "found_date"), Qt::ISODate);
    metadata.found_date_year_only = root.value(QStringLiteral("found_date_year_only")).toBool();
    metadata.nodate = root.value(QStringLiteral("nodate")).toBool();
    metadata.saved_date = isoDateTime(root, "saved_date");
    metadata.created_date = version < 9 ? metadata.saved_date : isoDateTime(root, "created_date");
    metadata.created_as_version = root.value(QStringLiteral("created_as_version")).toInt();
    const QJsonValue rating = root.value(QStringLiteral("rating"));
    metadata.rating = rating.isDouble() ? rating.toInt() : -1;
    return metadata;
}

} // namespace

void readSectorJson(const QJsonObject &object, SaveDataSector &sector)
{
    sector.exposure_objective = text(object, "exposure_objective");
    sector.image_width = text(object, "image_width");

    const QJsonObject exposureObject = object.value(QStringLiteral("exposure_data")).toObject();
    ExposureData &exposure = sector.exposure_data;
    exposure.exp_time = exposureObject.value(QStringLiteral("exp_time")).toInt();
    exposure.gain = exposureObject.value(QStringLiteral("gain")).toInt();
    exposure.cam_temp = exposureObject.value(QStringLiteral("cam_temp")).toDouble();
    exposure.objective_focal_length_camera =
        exposureObject.value(QStringLiteral("objective_focal_length_camera")).toDouble();
    exposure.slitwidth = exposureObject.value(QStringLiteral("slitwidth")).toDouble();
    exposure.laser_wavelength = exposureObject.value(QStringLiteral("laser_wavelength")).toDouble();
    exposure.ND_filter_used = text(exposureObject, "ND_filter_used");
    exposure.exposure_objective = text(exposureObject, "exposure_objective");

    const QJsonObject identificationObject = object.value(QStringLiteral("identification_data")).toObject();
    IdentificationData &identification = sector.identification_data;
    identification.mineral_suggested_auto = text(identificationObject, "mineral_suggested_auto");
    identification.mineral_suggested_manual = text(identificationObject, "mineral_suggested_manual");
    identification.mineral_final_identification = text(identificationObject, "mineral_final_identification");
    identification.raman_library_ident_no = text(identificationObject, "raman_library_ident_no");
    identification.auto_korrelation = identificationObject.value(QStringLiteral("auto_korrelation")).toDouble();
    identification.manual_korrelation = identificationObject.value(QStringLiteral("manual_korrelation")).toDouble();
    identification.objective_focal_length_camera =
        identificationObject.value(QStringLiteral("objective_focal_length_camera")).toDouble();
}

namespace {

// First touching fresh memory costs a page fault per 4 KiB page, which made
// the five frames of a measurement (160 MB) most of its load time; huge pages
// take one fault per 2 MiB. Only the whole 2 MiB pages inside the range are
// marked, the allocation stays as it is.
void allowHugePages(void *data, qint64 bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr hugePage = quintptr(2) << 20;
    const quintptr begin = (quintptr(data) + hugePage - 1) & ~(hugePage - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(hugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(bytes)
#endif
}

// The 16-bit values of a raw frame file, least significant byte first; a
// trailing odd byte is ignored.
QVector<quint16> readRawFrame(const QString &path)
{
    QFile file(path);
    QVector<quint16> frame;
    bool read = isReadablePart(path, maxRawFrameFileBytes) && file.open(QIODevice::ReadOnly);
    if (read) {
        const int count = int(file.size() / 2);
        const qint64 bytes = qint64(count) * 2;
        frame.reserve(count);
        allowHugePages(frame.data(), bytes);
        frame.resize(count);
        read = file.read(reinterpret_cast<char *>(frame.data()), bytes) == bytes;
    }
    if (!read) {
        qCWarning(lcDataIo) << "Failed to load CCD raw data from" << path;
        qCWarning(lcDataIo) << "Error message was:" << file.errorString();
        return {};
    }
    qFromLittleEndian<quint16>(frame.constData(), frame.size(), frame.data());
    qCDebug(lcDataIo) << "loaded CCD raw buffer with size:" << frame.size();
    return frame;
}

// File names of a location folder; before version 8 several carry the
// folder's label, which is used only when it cannot lead out of the folder.
class LocationFiles
{
public:
    LocationFiles(int version, const QString &label)
        : m_version(version)
        , m_label(label)
        , m_labelUsable(version >= 8 || staysInFolder(label + QLatin1Char('_')))
    {
    }

    bool labelUsable() const { return m_labelUsable; }
    QString cameraExtension() const { return m_version < 3 ? QStringLiteral(".png") : QStringLiteral(".jpg"); }
    QString picturePrefix() const { return m_version >= 8 ? QString() : m_label + QLatin1Char('_'); }
    QString dataBase() const { return m_version >= 8 ? QStringLiteral("data") : m_label; }
    QString rawFrame() const
    {
        return m_version >= 8 ? QStringLiteral("data_ccd_raw.raw") : m_label + QStringLiteral("_ccd_raw.raw");
    }

private:
    int m_version;
    QString m_label;
    bool m_labelUsable;
};

void readPictures(const QDir &location, const LocationFiles &files, SaveDataSector &sector)
{
    const QString extension = files.cameraExtension();
    if (files.labelUsable())
        sector.with_laser = readPicture(location.filePath(files.picturePrefix() + QStringLiteral("with_laser") + extension));
    sector.without_laser = readPicture(location.filePath(QStringLiteral("without_laser") + extension));
    sector.raw_spectrum = readPicture(location.filePath(QStringLiteral("raw_spectrum.png")));
    sector.ccd_raw = readPicture(location.filePath(QStringLiteral("ccd_raw.png")));
    sector.identification_data.searchresult = readPicture(location.filePath(QStringLiteral("searchresult.png")));
    sector.identification_data.searchresultTable =
        readPicture(location.filePath(QStringLiteral("searchresult table.png")));
}

void readData(const QDir &location, int version, const LocationFiles &files, ExposureData &exposure)
{
    if (!files.labelUsable())
        return;
    const QString base = location.filePath(files.dataBase());
    exposure.processedSpectrum = loadSpectrumDataFromCSV(base + QStringLiteral(".csv"));
    if (version > 2)
        exposure.rawSpectrum = loadSpectrumDataFromCSV(base + QStringLiteral("_raw.csv"));
    if (version > 3)
        exposure.ccdRaw = readRawFrame(location.filePath(files.rawFrame()));
}

} // namespace

bool SaveData::load(const QString &folder, unsigned int parts)
{
    return read(folder, parts, 0);
}

bool SaveData::loadLocation(const QString &folder, int number, unsigned int parts)
{
    return number > 0 && read(folder, parts, number) && sectorFolderNumber(number - 1) == number;
}

bool SaveData::read(const QString &folder, unsigned int parts, int onlyLocation)
{
    m_path = QDir::cleanPath(folder);
    finishInterruptedSwap(m_path);
    // What a value that can be stored back was read from.
    m_folderVersion = parts & PartData ? FolderVersion(m_path) : FolderVersion();
    const QDir dir(folder);
    const QString metadataPath = dir.filePath(QStringLiteral("metadata.json"));
    if (!QFileInfo::exists(metadataPath)) {
        qCDebug(lcDataIo) << "not a Raman save data folder, no metadata.json file:" << metadataPath;
        return false;
    }
    QByteArray content;
    if (!readBoundedRegularFile(metadataPath, maxTextFileBytes, &content)) {
        qCWarning(lcDataIo) << "unreadable metadata.json, not loading" << metadataPath;
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (!document.isObject()) {
        qCWarning(lcDataIo) << "damaged metadata.json, not loading" << metadataPath << ":" << parseError.errorString();
        return false;
    }
    const QJsonObject root = document.object();
    int version = 0;
    if (!readVersion(root, &version)) {
        qCWarning(lcDataIo) << "unknown save data version" << root.value(QStringLiteral("save_data_version"))
                            << "in" << metadataPath << ", not loading";
        return false;
    }
    const QJsonValue sectorsValue = root.value(QStringLiteral("sectors"));
    if (!isListOfObjects(sectorsValue)) {
        qCWarning(lcDataIo) << "damaged list of locations in" << metadataPath << ", not loading";
        return false;
    }

    m_metadata = metadataFromJson(root, version);
    qCDebug(lcDataIo) << "loading save data with version" << version << "from" << folder;
    if (parts & PartPictures)
        m_metadata.overview = QImage(dir.filePath(version < 3 ? QStringLiteral("Overview.png") : QStringLiteral("Overview.jpg")));

    const QString label = text(root, "owner_ident_label");
    const LocationFiles files(version, label);
    if (!files.labelUsable())
        qCWarning(lcDataIo) << "label" << label << "cannot be part of a file name, not reading the files named by it";

    // A location without its folder keeps its JSON data, but the list cannot
    // claim more locations than the folder holds folders for.
    const QJsonArray sectorsArray = sectorsValue.toArray();
    int count = sectorsArray.size();
    const LocationFolders locationFolders(folder, count);
    const int highestFolder = locationFolders.highest();
    if (count > highestFolder) {
        qCWarning(lcDataIo) << metadataPath << "lists" << count << "locations, the folder holds only" << highestFolder
                            << "; skipping the rest";
        count = highestFolder;
    }
    if (count > 0)
        m_sectors.reserve(m_sectors.size() + count);
    const int firstRead = m_sectors.size();
    // Missing calibration lines are reported once for the folder.
    QString firstUnreadCalibration;
    int unreadCalibrations = 0;
    for (int k = 1; k <= count; ++k) {
        // As addSector() would, in one pass at the end: a location read
        // back empty is dropped once another one follows.
        appendSector();
        SaveDataSector &sector = m_sectors.last();
        readSectorJson(sectorsArray.at(k - 1).toObject(), sector);
        const QString locationName = QLatin1String("Location") + QString::number(k);
        if (!locationFolders.contains(k)) {
            qCWarning(lcDataIo) << "Could not descend into location directory" << locationName;
            m_sectorFolders.last() = -k;
            continue;
        }
        m_sectorFolders.last() = k;
        if (onlyLocation > 0 && k != onlyLocation)
            continue;
        const QString locationPath = dir.filePath(locationName);
        if (parts & PartPictures)
            readPictures(QDir(locationPath), files, sector);
        if (parts & PartData)
            readData(QDir(locationPath), version, files, sector.exposure_data);
        if (version > 6) {
            const QString path = locationPath + QLatin1String("/calibration_lines.txt");
            if (!readCalibrationLines(path, &sector.exposure_data.calibrationLines) && unreadCalibrations++ == 0)
                firstUnreadCalibration = path;
        }
    }
    if (unreadCalibrations > 0)
        warnUnreadCalibrationLines(firstUnreadCalibration, unreadCalibrations - 1);
    if ((parts & (PartPictures | PartData)) == (PartPictures | PartData))
        takeStoredRevisions(folder, firstRead, onlyLocation);

    // Where locations were left unread, none can tell that it is empty.
    if (count > 0 && onlyLocation == 0)
        removeEmptySectors(m_sectors.size() - 1);
    m_currentSectorIndex = m_sectors.size() - 1;
    m_loadedParts = parts;
    return true;
}

void SaveData::takeStoredRevisions(const QString &folder, int firstRead, int onlyLocation)
{
    const std::optional<StoredFolder> stored = readStoreManifest(folder);
    if (!stored)
        return;
    for (auto location = stored->locations.cbegin(); location != stored->locations.cend(); ++location) {
        const int number = location.value();
        const int index = firstRead + number - 1;
        if ((onlyLocation == 0 || number == onlyLocation) && index < m_sectors.size()
            && m_sectorFolders.at(index) == number && locationAsStored(folder, *stored, number))
            m_sectorRevisions[index] = location.key();
    }
}
