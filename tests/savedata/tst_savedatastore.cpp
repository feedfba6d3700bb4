/*
 * Stores SaveData measurements to disk and checks the result: round trips through load, the exact
 * JSON layout of metadata.json, which files each location folder gets, backups kept when a folder
 * is overwritten, and failing stores that leave the disk as it was. initTestCase isolates the
 * environment and fixes the backup date once. init then gives every test a new parent directory
 * and deletes the backup tree, so backup counts start at zero. The helpers read files leniently,
 * returning empty results on failure, and overwrittenBackups lists the fixed day's overwritten
 * backups.
 */
#include "backups.h"
#include "fixtures.h"
#include "measurementfixtures.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An unopenable file gives an empty object, and so does content that is not a JSON object, because
// object() of an invalid document is empty.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A missing file and an empty file both give an empty array; the tests only ever check isEmpty or
// the leading bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed load only warns and still returns the object. The caller's comparison then reports what
// is missing, instead of the test stopping here.
SaveData loaded(const QString &folder, unsigned int parts = 7)
{
    SaveData data;
    if (!data.load(folder, parts))
        qWarning("cannot load %s", qPrintable(folder));
    return data;
}

// The folders in the backup day's overwritten backups.
QStringList overwrittenBackups()
{
    // backupBasePath ends in a slash, so the segments join directly. The date is the one fixed in
    // initTestCase, written as yyyy-MM-dd.
    const QString day = backupBasePath() + QStringLiteral("overwritten/") + backupDate().toString(Qt::ISODate);
    QStringList result;
    for (const QString &name : folderEntries(day))
        result << day + QLatin1Char('/') + name;
    return result;
}

} // namespace

class TestSaveDataStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // The unique_ptr lets init swap in a new directory for each test; resetting it deletes the
    // previous directory and its contents.
    std::unique_ptr<QTemporaryDir> m_parent;

    // Valid only after init has run for the current test.
    QString parent() const { return m_parent->path(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatastore"), m_home.path());
        // The date is fixed before any store, so the backups land in the same day folder that
        // overwrittenBackups reads.
        fixBackupDate();
        // Warnings stay on here, unlike debug and info, because several tests expect specific
        // warnings through QTest::ignoreMessage and would fail if they never arrived.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void init()
    {
        m_parent = std::make_unique<QTemporaryDir>();
        QVERIFY(m_parent->isValid());
        // Clearing the backup tree keeps earlier tests' backups out of the counts in
        // overwrittenBackups.
        QDir(backupBasePath()).removeRecursively();
    }

    void roundTripGivesEqualValues()
    {
        SaveData data = measurement(3, 1);
        QVERIFY(data.store(parent(), SaveData::allSectors));
        QVERIFY(!data.isModified());
        // store names the folder with defaultName under the given parent and clears the modified
        // flag.
        QCOMPARE(data.path(), parent() + QLatin1Char('/') + data.defaultName());
        // saved_date is set at store time, so it must lie within the last minute.
        QVERIFY(data.metadata().saved_date.secsTo(QDateTime::currentDateTime()) < 60);

        const SaveData back = loaded(data.path());
        const QString difference = measurementDifference(data, back);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // measurement(3, 1) has three locations, and the loaded copy is expected to make the last
        // one, index 2, current.
        QCOMPARE(back.currentSectorIndex(), 2);
        QVERIFY(!back.isModified());
        QCOMPARE(back.loadedParts(), 7u);
        QCOMPARE(back.path(), data.path());
    }

    void roundTripOfFullPrecisionNumbersAndTexts()
    {
        SaveData data = measurement(1, 2);
        SaveDataMetadata *metadata = data.mutableMetadata();
        // Edge values: an invalid date, rating -1, a text with CRLF, backslash, quote, non-ASCII
        // letters and trailing newlines, and numbers (1/3 and 1e-300) that only survive at full
        // precision.
        metadata->found_date = QDate();
        metadata->found_date_year_only = false;
        metadata->nodate = true;
        metadata->created_date = QDateTime();
        metadata->rating = -1;
        metadata->mineral_comment = QStringLiteral("Zeile 1\r\nZeile 2 mit \\ und \" und ünïcödé\n\n");
        data.currentSector().exposure_data.cam_temp = 1.0 / 3.0;
        data.currentSector().identification_data.auto_korrelation = 1e-300;
        QVERIFY(data.store(parent(), SaveData::allSectors));

        const SaveData back = loaded(data.path());
        const QString difference = measurementDifference(data, back);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(!back.metadata().found_date.isValid());
        QCOMPARE(back.metadata().rating, -1);
    }

    void metadataFileHoldsTheFormat()
    {
        SaveData data = measurement(1, 3);
        data.mutableMetadata()->found_date = QDate();
        data.mutableMetadata()->rating = -1;
        QVERIFY(data.store(parent(), SaveData::allSectors));
        const QJsonObject root = readJson(data.path() + QStringLiteral("/metadata.json"));

        QStringList keys = root.keys();
        keys.sort();
        // The sorted key list must match exactly, so any added or dropped key fails the test.
        QCOMPARE(keys, (QStringList{"collection_id", "collection_name", "created_as_version", "created_date",
                                    "found_date", "found_date_year_only", "location", "mineral_comment", "nodate",
                                    "owner", "rating", "save_data_version", "saved_date", "sectors", "unique_ident"}));
        QCOMPARE(root.value("save_data_version"), QJsonValue(11));
        // An invalid found_date is written as an empty string, not omitted.
        QCOMPARE(root.value("found_date"), QJsonValue(""));
        QCOMPARE(root.value("rating"), QJsonValue(-1));
        QCOMPARE(root.value("created_as_version"), QJsonValue(10));
        // created_date is written in whole seconds with no time zone suffix. saved_date is only
        // checked for that shape, because its value is the store time.
        QCOMPARE(root.value("created_date"), QJsonValue("2024-02-29T13:14:15"));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                    .match(root.value("saved_date").toString())
                    .hasMatch());
        QVERIFY(root.value("found_date_year_only").isBool());

        // Only the first location's object is inspected.
        const QJsonObject sector = root.value("sectors").toArray().at(0).toObject();
        QStringList sectorKeys = sector.keys();
        sectorKeys.sort();
        QCOMPARE(sectorKeys, (QStringList{"exposure_data", "exposure_objective", "identification_data", "image_width"}));
        QStringList exposureKeys = sector.value("exposure_data").toObject().keys();
        exposureKeys.sort();
        QCOMPARE(exposureKeys, (QStringList{"ND_filter_used", "cam_temp", "exp_time", "exposure_objective", "gain",
                                            "laser_wavelength", "objective_focal_length_camera", "slitwidth"}));
        QStringList identificationKeys = sector.value("identification_data").toObject().keys();
        identificationKeys.sort();
        QCOMPARE(identificationKeys,
                 (QStringList{"auto_korrelation", "manual_korrelation", "mineral_final_identification",
                              "mineral_suggested_auto", "mineral_suggested_manual", "objective_focal_length_camera",
                              "raman_library_ident_no"}));
        QCOMPARE(sector.value("exposure_data").toObject().value("exp_time"), QJsonValue(40));
    }

    void emptyLocationsGetNoFolder()
    {
        SaveData data = measurement(3, 1);
        data.setCurrentSectorIndex(1);
        // Location index 1 becomes empty before storing.
        data.updateCurrentSector(SaveDataSector());
        QVERIFY(data.store(parent(), SaveData::allSectors));

        // Only two location folders are written, numbered without a gap: the third location lands
        // in Location2.
        QCOMPARE(folderEntries(data.path()), (QStringList{"Location1", "Location2", "Overview.jpg", "metadata.json"}));
        const QJsonArray sectors = readJson(data.path() + QStringLiteral("/metadata.json")).value("sectors").toArray();
        QCOMPARE(sectors.size(), 2);
        QCOMPARE(sectors.at(1).toObject().value("exposure_objective").toString(),
                 data.sectors().at(2).exposure_objective);
        // Worked through: the file's sectors[1] and the loaded location 1 both match the original
        // location 2, because the empty location was skipped.
        QCOMPARE(loaded(data.path()).sectors().at(1).exposure_data.ccdRaw, data.sectors().at(2).exposure_data.ccdRaw);
    }

    void locationFiles_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QStringList>("files");
        const QStringList dataFiles{"calibration_lines.txt", "data.csv", "data_ccd_raw.raw", "data_raw.csv",
                                    "summary.pdf"};
        // The picture row adds six image files to the five data files; the other row has the data
        // files only.
        QTest::newRow("with pictures") << true
                                       << (dataFiles + QStringList{"ccd_raw.png", "raw_spectrum.png", "searchresult.png",
                                                                   "searchresult table.png", "with_laser.jpg",
                                                                   "without_laser.jpg"});
        QTest::newRow("without pictures") << false << dataFiles;
    }

    void locationFiles()
    {
        QFETCH(bool, pictures);
        QFETCH(QStringList, files);
        SaveData data;
        data.addSector();
        // Without pictures, the location holds only a final identification. The value tests count
        // that as non-empty, so it still gets Location1.
        SaveDataSector sector = pictures ? measuredSector(1) : SaveDataSector();
        sector.identification_data.mineral_final_identification = QStringLiteral("Quarz");
        data.updateCurrentSector(sector);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));

        // The expected list is sorted to match the name order that the folderEntries comparisons
        // rely on.
        files.sort();
        QCOMPARE(folderEntries(parent() + QStringLiteral("/M/Location1")), files);
        QCOMPARE(folderEntries(parent() + QStringLiteral("/M")), (QStringList{"Location1", "metadata.json"}));
        const QByteArray frame = readFile(parent() + QStringLiteral("/M/Location1/data_ccd_raw.raw"));
        if (pictures) // the 2 x 3 frame of the fixture, least significant byte first
            QCOMPARE(frame.toHex(), QByteArray("01003412feffff0000ff61ea"));
        else
            QVERIFY(frame.isEmpty());
        const QByteArray spectrumText = readFile(parent() + QStringLiteral("/M/Location1/data_raw.csv"));
        if (pictures)
            QVERIFY(spectrumText.startsWith("100.01 "));
        // Neither variant starts the raw spectrum text with a '#' header line.
        QVERIFY(!spectrumText.startsWith('#'));
    }

    void measurementWithoutLocations()
    {
        SaveData data;
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        // A measurement without locations still gets a folder holding just metadata.json, with an
        // empty sectors array.
        QCOMPARE(folderEntries(data.path()), QStringList{"metadata.json"});
        QCOMPARE(readJson(data.path() + QStringLiteral("/metadata.json")).value("sectors"), QJsonValue(QJsonArray()));

        data.mutableMetadata()->overview = patternImage(10, 10, 1);
        // Storing again under the same name after setting an overview adds Overview.jpg.
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        QCOMPARE(folderEntries(data.path()), (QStringList{"Overview.jpg", "metadata.json"}));
    }

    void singleLocationStore()
    {
        SaveData data = measurement(3, 1);
        // Passing 2 instead of SaveData::allSectors stores only the location at index 2, which
        // comes back as the sole location in Location1.
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), 2));
        QCOMPARE(folderEntries(data.path()), (QStringList{"Location1", "Overview.jpg", "metadata.json"}));
        const SaveData back = loaded(data.path());
        QCOMPARE(back.sectors().size(), 1);
        QCOMPARE(back.sectors().at(0).exposure_data.ccdRaw, data.sectors().at(2).exposure_data.ccdRaw);
    }

    // Storing over a folder keeps the old version in the backups and leaves
    // nothing of it in the new one.
    void storingOverAFolderKeepsTheOldOne()
    {
        SaveData first = measurement(2, 1);
        QVERIFY(first.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QMap<QString, QByteArray> firstFiles = folderSnapshot(first.path());

        SaveData second = measurement(1, 2);
        // The second version has neither a laser picture nor an overview. A leftover
        // with_laser.jpg or Overview.jpg from the first version would therefore show up in the
        // checks below.
        second.currentSector().with_laser = QImage();
        second.mutableMetadata()->overview = QImage();
        QVERIFY(second.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));

        QCOMPARE(folderEntries(parent()), QStringList{"M"});
        QCOMPARE(folderEntries(second.path()), (QStringList{"Location1", "metadata.json"}));
        QVERIFY(!QFileInfo::exists(second.path() + QStringLiteral("/Location1/with_laser.jpg")));
        const QString difference = measurementDifference(second, loaded(second.path()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        const QStringList backups = overwrittenBackups();
        QCOMPARE(backups.size(), 1);
        // The backup folder is named after the stored folder plus "-backup" and digits, and its
        // content equals the first version byte for byte.
        QVERIFY(QRegularExpression("/M-backup\\d+$").match(backups.first()).hasMatch());
        QCOMPARE(folderSnapshot(backups.first()), firstFiles);

        SaveData third = measurement(1, 3);
        QVERIFY(third.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        // Each further overwrite adds one more backup for the day.
        QCOMPARE(overwrittenBackups().size(), 2);
    }

    void failedComponentKeepsEverythingAsItWas()
    {
        SaveData old = measurement(1, 1);
        QVERIFY(old.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QMap<QString, QByteArray> oldFiles = folderSnapshot(old.path());

        SaveData data = loaded(old.path());
        data.mutableMetadata()->owner = QStringLiteral("geändert");
        data.addSector();
        SaveDataSector broken = measuredSector(5);
        // The broken location is the second one, which is why the expected message names sector 2.
        broken.exposure_data.processedSpectrum.y.removeLast(); // x and y differ: refused by the writer
        data.updateCurrentSector(broken);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to write .*data.csv"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Save unsuccessful: component \"processed spectrum for sector 2\""));
        QVERIFY(!data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));

        // After the refusal, the object keeps its unsaved state and old path; the old folder is
        // unchanged and no backup was made.
        QVERIFY(data.isModified());
        QCOMPARE(data.path(), old.path());
        // save_data_version is still 11.
        QCOMPARE(data.metadata().save_data_version, 11);
        QCOMPARE(folderEntries(parent()), QStringList{"M"});
        QCOMPARE(folderSnapshot(old.path()), oldFiles);
        QVERIFY(overwrittenBackups().isEmpty());
    }

    void unencodablePictureFailsTheStore()
    {
        SaveData data = measurement(1, 1);
        data.currentSector().with_laser = QImage(70000, 1, QImage::Format_RGB32); // too wide for JPEG
        data.currentSector().with_laser.fill(Qt::red);
        QTest::ignoreMessage(QtWarningMsg, "Maximum supported image dimension is 65500 pixels"); // file
        QTest::ignoreMessage(QtWarningMsg, "Maximum supported image dimension is 65500 pixels"); // summary
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to encode .*with_laser.jpg"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Save unsuccessful: component \"write image .*/"
                                                              "with_laser.jpg for sector 1\" has failed"));
        // The failed store leaves no folder behind and sets no path.
        QVERIFY(!data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        QVERIFY(folderEntries(parent()).isEmpty());
        QVERIFY(data.path().isEmpty());
    }

    void uncreatableParentFolder()
    {
        // A plain file where a folder should be makes it impossible to create blocker/sub.
        QFile blocker(parent() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SaveData data = measurement(1, 1);
        // The one-second margin keeps the check valid even if saved_date drops sub-second parts.
        // saved_date is expected to be set although the store failed.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to create destination direcotry"));
        QVERIFY(!data.storeToFolder(blocker.fileName() + QStringLiteral("/sub"), QStringLiteral("M"),
                                    SaveData::allSectors));
        QVERIFY(data.isModified());
        QVERIFY(data.path().isEmpty());
        QVERIFY(data.metadata().saved_date >= before);
    }

    void unusableBackupFolderKeepsTheOldFolder()
    {
        SaveData old = measurement(1, 1);
        QVERIFY(old.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QMap<QString, QByteArray> oldFiles = folderSnapshot(old.path());
        // cleanPath removes the trailing slash of backupBasePath, so QFile creates a file at the
        // folder's own path.
        const QString backupFolder = QDir::cleanPath(backupBasePath());
        QVERIFY(QDir().mkpath(QFileInfo(backupFolder).path()));
        QFile blocker(backupFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the backup folder belongs
        blocker.close();

        SaveData data = measurement(1, 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to create backup path:"));
        QVERIFY(!data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        QCOMPARE(folderEntries(parent()), QStringList{"M"});
        QCOMPARE(folderSnapshot(old.path()), oldFiles);
        // The blocker is removed so the next init can clear the backup path again.
        QVERIFY(blocker.remove());
    }

    void nameMustBeOneFolder_data()
    {
        // Each row is a name that is not exactly one folder: empty, a dot entry, a climb out, a
        // nested path, a backslash or a drive prefix.
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("parent") << "..";
        QTest::newRow("climbing") << "../escaped";
        QTest::newRow("subfolder") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("drive") << "C:x";
    }

    void nameMustBeOneFolder()
    {
        QFETCH(QString, name);
        const QString inner = parent() + QStringLiteral("/inner");
        QVERIFY(QDir().mkpath(inner));
        SaveData data = measurement(1, 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to store under a name"));
        QVERIFY(!data.storeToFolder(inner, name, SaveData::allSectors));
        // inner sits one level down, so an escaping name such as "../escaped" would show up beside
        // it in parent; both checks prove nothing was created.
        QCOMPARE(folderEntries(parent()), QStringList{"inner"});
        QVERIFY(folderEntries(inner).isEmpty());
    }
};

QTEST_MAIN(TestSaveDataStore)
#include "tst_savedatastore.moc"
