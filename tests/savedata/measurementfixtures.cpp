/*
 * Builds deterministic measurement fixtures for the save-data tests, and the checks that go with
 * them. patternImage, noiseImage and spectrum make reproducible images and spectra from a seed;
 * measuredSector and measurement put them together into a full SaveData. measurementDifference
 * compares two SaveData objects field by field and returns the first difference as text, or an
 * empty string when they match. folderSnapshot records a folder tree so that tests can see whether
 * it changed, and setImmutable sets or clears the Linux immutable flag on a file. The last two
 * helpers pin the backup date and the pdflatex time limit for tests.
 */
#include "measurementfixtures.h"

#include "backups.h"
#include "reportgenerator.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <cmath>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Renders doubles to six significant digits so that comparisons ignore rounding past that point.
// For example, 100 + 1/3 becomes "100.333". An empty vector gives an empty string.
QString sixDigits(const QVector<double> &values)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'g', 6);
    return texts.join(QLatin1Char(' '));
}

// Returns an empty string when the images match. Two null images count as equal. Both are
// converted to RGB32 first, so a difference only in pixel format is not reported.
QString differenceOfImages(const QString &what, const QImage &expected, const QImage &actual, bool lossy)
{
    if (expected.isNull() != actual.isNull() || expected.size() != actual.size())
        return what + QStringLiteral(": null or size differs");
    if (expected.isNull())
        return QString();
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    if (!lossy)
        return a == b ? QString() : what + QStringLiteral(": pixels differ");
    // Lossy mode accepts a mean absolute error per colour channel below 4.0. For a 64x48 image
    // that is 9216 channel values, so the summed error must stay under 36864.
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    const double meanError = sum / (3.0 * a.width() * a.height());
    return meanError < 4.0 ? QString() : what + QStringLiteral(": JPEG error %1 too large").arg(meanError);
}

// Works for any T that has operator==. The name is used only in the message.
template <typename T>
QString differenceOf(const QString &what, const T &expected, const T &actual)
{
    return expected == actual ? QString() : what + QStringLiteral(" differs");
}

QString differenceOfSectors(const SaveDataSector &e, const SaveDataSector &a)
{
    const ExposureData &ee = e.exposure_data;
    const ExposureData &ae = a.exposure_data;
    const IdentificationData &ei = e.identification_data;
    const IdentificationData &ai = a.identification_data;
    // Every comparison is evaluated, and the loop below reports the first non-empty one. The field
    // named in a failure is therefore the earliest differing one in this list's order. Photos use
    // the lossy image check, while the CCD, spectrum and search-result images must match pixel for
    // pixel.
    const QStringList differences{
        differenceOfImages(QStringLiteral("with_laser"), e.with_laser, a.with_laser, true),
        differenceOfImages(QStringLiteral("without_laser"), e.without_laser, a.without_laser, true),
        differenceOfImages(QStringLiteral("ccd_raw"), e.ccd_raw, a.ccd_raw, false),
        differenceOfImages(QStringLiteral("raw_spectrum"), e.raw_spectrum, a.raw_spectrum, false),
        differenceOf(QStringLiteral("exposure_objective"), e.exposure_objective, a.exposure_objective),
        differenceOf(QStringLiteral("image_width"), e.image_width, a.image_width),
        differenceOf(QStringLiteral("exp_time"), ee.exp_time, ae.exp_time),
        differenceOf(QStringLiteral("gain"), ee.gain, ae.gain),
        differenceOf(QStringLiteral("cam_temp"), ee.cam_temp, ae.cam_temp),
        differenceOf(QStringLiteral("ND_filter_used"), ee.ND_filter_used, ae.ND_filter_used),
        differenceOf(QStringLiteral("exposure objective"), ee.exposure_objective, ae.exposure_objective),
        differenceOf(QStringLiteral("exposure focal length"), ee.objective_focal_length_camera,
                     ae.objective_focal_length_camera),
        differenceOf(QStringLiteral("laser_wavelength"), ee.laser_wavelength, ae.laser_wavelength),
        differenceOf(QStringLiteral("slitwidth"), ee.slitwidth, ae.slitwidth),
        differenceOf(QStringLiteral("rawSpectrum x"), sixDigits(ee.rawSpectrum.x), sixDigits(ae.rawSpectrum.x)),
        differenceOf(QStringLiteral("rawSpectrum y"), sixDigits(ee.rawSpectrum.y), sixDigits(ae.rawSpectrum.y)),
        differenceOf(QStringLiteral("processedSpectrum x"), sixDigits(ee.processedSpectrum.x),
                     sixDigits(ae.processedSpectrum.x)),
        differenceOf(QStringLiteral("processedSpectrum y"), sixDigits(ee.processedSpectrum.y),
                     sixDigits(ae.processedSpectrum.y)),
        differenceOf(QStringLiteral("ccdRaw"), ee.ccdRaw, ae.ccdRaw),
        differenceOf(QStringLiteral("calibration x"), sixDigits(ee.calibrationLines.x),
                     sixDigits(ae.calibrationLines.x)),
        differenceOf(QStringLiteral("calibration y"), sixDigits(ee.calibrationLines.y),
                     sixDigits(ae.calibrationLines.y)),
        differenceOf(QStringLiteral("mineral_suggested_auto"), ei.mineral_suggested_auto, ai.mineral_suggested_auto),
        differenceOf(QStringLiteral("mineral_suggested_manual"), ei.mineral_suggested_manual,
                     ai.mineral_suggested_manual),
        differenceOf(QStringLiteral("mineral_final_identification"), ei.mineral_final_identification,
                     ai.mineral_final_identification),
        differenceOf(QStringLiteral("auto_korrelation"), ei.auto_korrelation, ai.auto_korrelation),
        differenceOf(QStringLiteral("manual_korrelation"), ei.manual_korrelation, ai.manual_korrelation),
        differenceOf(QStringLiteral("raman_library_ident_no"), ei.raman_library_ident_no, ai.raman_library_ident_no),
        differenceOf(QStringLiteral("identification focal length"), ei.objective_focal_length_camera,
                     ai.objective_focal_length_camera),
        differenceOfImages(QStringLiteral("searchresult"), ei.searchresult, ai.searchresult, false),
        differenceOfImages(QStringLiteral("searchresultTable"), ei.searchresultTable, ai.searchresultTable, false),
    };
    for (const QString &difference : differences) {
        if (!difference.isEmpty())
            return difference;
    }
    return QString();
}

} // namespace

// Makes a gradient: red rises with x and green with y, using integer division. Blue is constant
// and set by the seed, for example seed 1 gives 37 and seed 7 gives 259 % 256 = 3. So images with
// different seeds differ in every pixel.
QImage patternImage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (seed * 37) % 256));
    }
    return image;
}

// Each pixel takes 32 random bits with alpha forced to 0xff, so the image is fully opaque. The
// same seed always yields the same image.
QImage noiseImage(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator generator(seed);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = generator.generate() | 0xff000000u;
    }
    return image;
}

// x starts at 100 + seed*0.01 and steps by 1/3. y is a Gaussian with a peak of 1000 at points/2
// and a width of 7, plus an offset of seed/7 and a tiny term of i*1e-7. For points 40 and i 20, y
// is 1000 + seed/7 + 2e-6.
RamanData<Wavenumbers> spectrum(int points, int seed)
{
    RamanData<Wavenumbers> data;
    for (int i = 0; i < points; ++i) {
        data.x.append(100.0 + i * 1.0 / 3.0 + seed * 0.01);
        data.y.append(1000.0 * std::exp(-std::pow((i - points / 2.0) / 7.0, 2)) + seed / 7.0 + i * 1e-7);
    }
    return data;
}

// Holds only picture fields and no second image, measurement data or identification. With exposed
// set, it adds an exposure time, a laser wavelength and the raw spectrum of measuredSector(1).
// Everything else keeps its default.
SaveDataSector pictureSector(bool exposed)
{
    SaveDataSector sector;
    sector.with_laser = patternImage(64, 48, 1);
    sector.image_width = QStringLiteral("1200 µm");
    sector.exposure_objective = QStringLiteral("Objektiv 10x");
    if (exposed) {
        sector.exposure_data.exp_time = 1;
        sector.exposure_data.laser_wavelength = 532.123456789;
        sector.exposure_data.rawSpectrum = measuredSector(1).exposure_data.rawSpectrum;
    }
    return sector;
}

// Fills every compared field with values derived from the seed. The values use many decimal digits
// and non-ASCII text so that they exercise precision and encoding.
SaveDataSector measuredSector(int seed)
{
    SaveDataSector sector;
    sector.with_laser = patternImage(64, 48, seed);
    sector.without_laser = patternImage(64, 48, seed + 1);
    // The seed offsets give each image of a sector a different blue channel, so two images that
    // were swapped would not compare equal.
    sector.ccd_raw = patternImage(40, 30, seed + 2);
    sector.raw_spectrum = patternImage(50, 20, seed + 3);
    sector.exposure_objective = QStringLiteral("Objektiv 10x/%1").arg(seed);
    sector.image_width = QStringLiteral("%1 µm").arg(1200 + seed);

    ExposureData &exposure = sector.exposure_data;
    exposure.exp_time = 10 + seed;
    exposure.gain = 150 + seed;
    exposure.cam_temp = -9.87654321 + seed;
    exposure.ND_filter_used = QStringLiteral("ND %1").arg(seed);
    exposure.exposure_objective = QStringLiteral("50x LWD");
    exposure.objective_focal_length_camera = 200.125 + seed;
    exposure.laser_wavelength = 532.123456789;
    exposure.slitwidth = 0.05 * seed;
    exposure.rawSpectrum = spectrum(40, seed);
    exposure.processedSpectrum = spectrum(30, seed + 5);
    // The values cover extreme bit patterns. quint16(60000 + seed) wraps around once seed exceeds
    // 5535.
    exposure.ccdRaw = {quint16(seed), 0x1234, 0xfffe, 0x00ff, 0xff00, quint16(60000 + seed)};
    exposure.calibrationLines.x = {123.456789, 1500.5, 3000.25 + seed};
    exposure.calibrationLines.y = {546.0746, 585.2488, 640.2248};

    IdentificationData &identification = sector.identification_data;
    // The automatic suggestion is the result; a row was selected too.
    identification.mineral_suggested_auto = QStringLiteral("Görgeyit %1").arg(seed);
    identification.mineral_suggested_manual = QStringLiteral("Calcit %1").arg(seed);
    // The final identification is a copy of the automatic suggestion, while the manual suggestion
    // and correlation are also set, to match the comment above.
    identification.mineral_final_identification = identification.mineral_suggested_auto;
    identification.auto_korrelation = 0.8765432 + seed;
    identification.manual_korrelation = 0.123456789;
    identification.raman_library_ident_no = QStringLiteral("R0400%1").arg(seed);
    identification.objective_focal_length_camera = 12.5 + seed;
    identification.searchresult = patternImage(60, 40, seed + 4);
    identification.searchresultTable = patternImage(20, 40, seed + 5);
    return sector;
}

SaveData measurement(int locations, int seed)
{
    SaveData data;
    // This is a local copy of the metadata. The edits take effect only through the setMetadata
    // call below.
    SaveDataMetadata metadata = data.metadata();
    metadata.owner = QStringLiteral("Museum für Naturkunde %1").arg(seed);
    metadata.collection_name = QStringLiteral("Sammlung Süd");
    metadata.collection_id = QStringLiteral("S-%1").arg(seed);
    metadata.location = QStringLiteral("Grube Clara, Schwarzwald");
    metadata.mineral_comment = QStringLiteral("erste Zeile\nzweite Zeile \"zitiert\"\n\nvierte Zeile");
    metadata.found_date = QDate(1987, 6, 5);
    metadata.found_date_year_only = true;
    metadata.created_as_version = 10;
    metadata.created_date = QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15));
    metadata.overview = patternImage(80, 60, seed + 9);
    metadata.rating = 4;
    data.setMetadata(metadata);
    // Each location adds a sector and then writes a fixture over the current sector. Seeds are
    // seed*10 + i, so seed 2 with 3 locations gives 20, 21 and 22. These stay distinct from other
    // measurement seeds only while locations is at most 10.
    for (int i = 0; i < locations; ++i) {
        data.addSector();
        data.updateCurrentSector(measuredSector(seed * 10 + i));
    }
    return data;
}

// Maps each path, relative to folder, to the SHA-1 of its contents. Comparing two snapshots
// detects added, removed or changed files and directories.
QMap<QString, QByteArray> folderSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> snapshot;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Drops the folder prefix and the separator after it, so this assumes folder is given
        // without a trailing slash.
        const QString relative = path.mid(folder.size() + 1);
        QFile file(path);
        // Directories and unreadable files map to an empty array, so their presence still counts.
        // A readable empty file gets its non-empty hash, which keeps it distinct from a directory.
        if (it.fileInfo().isDir() || !file.open(QIODevice::ReadOnly)) {
            snapshot.insert(relative, QByteArray());
            continue;
        }
        snapshot.insert(relative, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return snapshot;
}

QString measurementDifference(const SaveData &expected, const SaveData &actual)
{
    const SaveDataMetadata &e = expected.metadata();
    const SaveDataMetadata &a = actual.metadata();
    // Metadata is checked first, then the number of locations. Because the count check comes
    // before the sector loop, the loop only indexes actual after the counts are known to match.
    // saved_date is compared as ISO text, so any part finer than whole seconds is ignored.
    const QStringList differences{
        differenceOf(QStringLiteral("owner"), e.owner, a.owner),
        differenceOf(QStringLiteral("collection_name"), e.collection_name, a.collection_name),
        differenceOf(QStringLiteral("collection_id"), e.collection_id, a.collection_id),
        differenceOf(QStringLiteral("unique_ident"), e.unique_ident, a.unique_ident),
        differenceOf(QStringLiteral("location"), e.location, a.location),
        differenceOf(QStringLiteral("mineral_comment"), e.mineral_comment, a.mineral_comment),
        differenceOf(QStringLiteral("save_data_version"), e.save_data_version, a.save_data_version),
        differenceOf(QStringLiteral("found_date"), e.found_date, a.found_date),
        differenceOf(QStringLiteral("found_date_year_only"), e.found_date_year_only, a.found_date_year_only),
        differenceOf(QStringLiteral("nodate"), e.nodate, a.nodate),
        differenceOf(QStringLiteral("saved_date"), e.saved_date.toString(Qt::ISODate),
                     a.saved_date.toString(Qt::ISODate)),
        differenceOf(QStringLiteral("created_as_version"), e.created_as_version, a.created_as_version),
        differenceOf(QStringLiteral("created_date"), e.created_date, a.created_date),
        differenceOfImages(QStringLiteral("overview"), e.overview, a.overview, true),
        differenceOf(QStringLiteral("rating"), e.rating, a.rating),
        differenceOf(QStringLiteral("number of locations"), expected.sectors().size(), actual.sectors().size()),
    };
    for (const QString &difference : differences) {
        if (!difference.isEmpty())
            return difference;
    }
    for (int i = 0; i < expected.sectors().size(); ++i) {
        const QString difference = differenceOfSectors(expected.sectors().at(i), actual.sectors().at(i));
        if (!difference.isEmpty())
            return QStringLiteral("location %1: ").arg(i) + difference;
    }
    return QString();
}

// Reads the inode flags and writes them back with only FS_IMMUTABLE_FL changed, so other flags
// survive. It returns false if the open call or either ioctl fails, and the descriptor is closed
// on every path after a successful open. Setting or clearing this flag normally needs
// CAP_LINUX_IMMUTABLE.
bool setImmutable(const QString &path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

void fixBackupDate()
{
    // Pins the date that backups see, so that paths or names depending on it are reproducible.
    setBackupDate(QDate(2024, 2, 29));
}

void allowSlowPdflatex()
{
    // Raises the pdflatex time limit to 60000, so that slow machines do not make report tests
    // fail.
    ReportGenerator::setPdflatexTimeLimit(60000);
}
