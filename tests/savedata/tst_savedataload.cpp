/*
 * Checks how SaveData::load and SaveData::loadLocation read a measurement folder in each file
 * layout that save_data_version selects. Some tests write metadata.json and the location files by
 * hand. Others store a measurement built by the shared fixtures and then remove, damage or replace
 * single parts. Every picture gets its own colour and every spectrum and raw frame its own values,
 * so the loaded data shows which file name was read. initTestCase isolates the environment once
 * under m_home, and init() gives each test a fresh temporary folder; warnings are either declared
 * with QTest::ignoreMessage before the load or collected by WarningRecorder and filtered by text.
 */
#include "measurementfixtures.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Every picture name any version reads, each in its own colour.
const QMap<QString, QRgb> &pictureColours()
{
    // Any two colours here differ by a summed channel distance of at least 200, for example
    // Overview.png against without_laser.png (200 in blue). That is far more than twice the
    // tolerance of 30 in pictureSource, so lossy JPEG saving can shift a pixel a little without it
    // ever matching two names.
    static const QMap<QString, QRgb> colours{
        {"Overview.png", qRgb(200, 0, 0)},          {"Overview.jpg", qRgb(0, 200, 0)},
        {"AB_with_laser.png", qRgb(0, 0, 200)},     {"AB_with_laser.jpg", qRgb(200, 200, 0)},
        {"with_laser.jpg", qRgb(0, 200, 200)},      {"without_laser.png", qRgb(200, 0, 200)},
        {"without_laser.jpg", qRgb(100, 100, 100)}, {"searchresult.png", qRgb(250, 250, 250)},
    };
    return colours;
}

// The name of the picture file an image was read from, "" for a null image.
QString pictureSource(const QImage &image)
{
    if (image.isNull())
        return QString();
    // Samples a pixel well inside the 16x16 image, away from its edges. The first colour within
    // summed distance 30 wins: a JPEG pixel of (198, 2, 1) is 2+2+1 = 5 from Overview.png's red
    // and so names it.
    const QRgb pixel = image.pixel(4, 4);
    for (auto it = pictureColours().cbegin(); it != pictureColours().cend(); ++it) {
        if (std::abs(qRed(pixel) - qRed(*it)) + std::abs(qGreen(pixel) - qGreen(*it))
                + std::abs(qBlue(pixel) - qBlue(*it)) < 30)
            return it.key();
    }
    // A non-null picture that matches no colour yields "unknown", which no expected value equals,
    // so a picture from some other source fails the comparison instead of passing.
    return QStringLiteral("unknown");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failed open or a short write stops the whole run through qFatal, so no test goes on with a
    // partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

void writeJson(const QString &folder, const QJsonObject &root)
{
    writeFile(folder + QStringLiteral("/metadata.json"), QJsonDocument(root).toJson());
}

QJsonObject sectorJson(const QString &finalIdentification)
{
    // One location entry with a fixed objective and the given final identification;
    // readsEveryVersion expects that identification back unchanged.
    return {{"exposure_objective", "10x"},
            {"identification_data", QJsonObject{{"mineral_final_identification", finalIdentification}}}};
}

// A folder holding the files of every version at once, so that the loaded
// values tell which names were read; spectra are marked by their y value and
// raw frames by their values.
void writeAllVersionsFolder(const QString &folder, const QJsonObject &root)
{
    // Location1 is the only location folder made. Names starting with Overview go into the
    // measurement folder itself and every other picture goes into Location1.
    const QString location = folder + QStringLiteral("/Location1");
    QDir().mkpath(location);
    writeJson(folder, root);
    for (auto it = pictureColours().cbegin(); it != pictureColours().cend(); ++it) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(*it);
        const QString dir = it.key().startsWith(QLatin1String("Overview")) ? folder : location;
        // Passing nullptr as the format lets the suffix choose PNG or JPEG; the quality of 95 only
        // matters for the JPEG files.
        if (!image.save(dir + QLatin1Char('/') + it.key(), nullptr, 95))
            qFatal("cannot write picture fixture");
    }
    // The second column marks each spectrum file: 1 for AB.csv, 2 for AB_raw.csv, 3 for data.csv,
    // 4 for data_raw.csv. marker() reads the first y value, so a row that expects processed 1.0
    // and raw 2.0 means the AB-prefixed names were read.
    writeFile(location + "/AB.csv", "1 1\n2 1\n");
    writeFile(location + "/AB_raw.csv", "1 2\n2 2\n");
    writeFile(location + "/data.csv", "1 3\n2 3\n");
    writeFile(location + "/data_raw.csv", "1 4\n2 4\n");
    // The test rows expect {5, 5, 5} when the AB-prefixed frame is read and {6, 6} when
    // data_ccd_raw.raw is read, which tells the two file names apart.
    writeFile(location + "/AB_ccd_raw.raw", QByteArray::fromHex("05000500050009")); // 7 bytes: 3 values
    writeFile(location + "/data_ccd_raw.raw", QByteArray::fromHex("06000600"));
    // readsEveryVersion expects calibrationLines.x to be {1000}, the second column, for versions
    // that read this file, and empty for the others.
    writeFile(location + "/calibration_lines.txt", "546.075 1000\n");
}

// The warnings logged while it lives.
class WarningRecorder
{
public:
    // The list and the previous handler are static, so recorders must not overlap. A second one
    // would clear the first one's warnings and take the first one's record function as its
    // previous handler.
    WarningRecorder()
    {
        s_warnings.clear();
        s_previous = qInstallMessageHandler(record);
    }
    // Restores the handler that was active before but leaves s_warnings as it is; the tests copy
    // the filtered warnings inside the recorder's scope.
    ~WarningRecorder() { qInstallMessageHandler(s_previous); }
    QStringList warnings() const { return s_warnings; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Only warnings are kept, but every message is handed on, so the test framework's own
        // handler still receives and reports it.
        if (type == QtWarningMsg)
            s_warnings.append(message);
        s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_warnings;
};

// The first y value of a spectrum, or 0.0 when it has none. Each fixture file has a constant y, so
// this value names the file that was read, and 0.0 means none was.
double marker(const RamanData<Wavenumbers> &data)
{
    return data.y.isEmpty() ? 0.0 : data.y.first();
}

} // namespace

// Each test function works in a fresh temporary directory whose "M" subfolder is the measurement
// folder; m_home stays for the whole run.
class TestSaveDataLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Replaced in init() before every test; replacing it deletes the previous test's directory
    // together with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;

    // The measurement folder; storeToFolder calls pass m_dir's path with the name "M", so they
    // write to this same place.
    QString folder() const { return m_dir->filePath(QStringLiteral("M")); }

private slots:
    void initTestCase()
    {
        // m_home lives as long as the test object, so the home passed on below stays valid for
        // every test function.
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedataload"), m_home.path());
    }

    void init()
    {
        // Every test starts from an empty folder and never sees files left by an earlier test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(folder()));
    }

    void readsEveryVersion_data()
    {
        // -1 stands for a metadata file with no save_data_version key; the test expects that to
        // load as version 0, which is what qMax below maps it to.
        QTest::addColumn<int>("version"); // -1: no version key
        QTest::addColumn<QString>("overview");
        QTest::addColumn<QString>("withLaser");
        QTest::addColumn<QString>("withoutLaser");
        QTest::addColumn<double>("processed");
        QTest::addColumn<double>("raw");
        QTest::addColumn<QVector<quint16>>("frame");
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<QString>("collectionName");
        QTest::addColumn<QString>("collectionId");
        QTest::addColumn<QString>("createdDate");

        // Expected frames: none for versions that read no raw frame, labelled for the AB-prefixed
        // file, and plain for data_ccd_raw.raw.
        const QVector<quint16> none;
        const QVector<quint16> labelled{5, 5, 5};
        const QVector<quint16> plain{6, 6};
        // These match the dates in the JSON root. Rows from version 9 on expect created_date to
        // come from its own key; earlier rows expect it to equal saved_date.
        const QString saved = "2020-01-02T03:04:05";
        const QString created = "2019-12-31T23:59:58";
        // The rows mark where the layout changes. Up to version 2, PNG pictures are read and no
        // raw spectrum. Version 3 switches to JPEG and reads AB_raw.csv, 5 adds the raw frame and
        // 7 adds calibration lines. From 8, file names lose the label prefix, and collection_name
        // and collection_id are read instead of the id being built from label and number.
        QTest::newRow("no version key") << -1 << "Overview.png" << "AB_with_laser.png" << "without_laser.png" << 1.0
                                        << 0.0 << none << false << "" << "AB_17" << saved;
        QTest::newRow("2") << 2 << "Overview.png" << "AB_with_laser.png" << "without_laser.png" << 1.0 << 0.0 << none
                           << false << "" << "AB_17" << saved;
        QTest::newRow("3") << 3 << "Overview.jpg" << "AB_with_laser.jpg" << "without_laser.jpg" << 1.0 << 2.0 << none
                           << false << "" << "AB_17" << saved;
        QTest::newRow("5") << 5 << "Overview.jpg" << "AB_with_laser.jpg" << "without_laser.jpg" << 1.0 << 2.0
                           << labelled << false << "" << "AB_17" << saved;
        QTest::newRow("7") << 7 << "Overview.jpg" << "AB_with_laser.jpg" << "without_laser.jpg" << 1.0 << 2.0
                           << labelled << true << "" << "AB_17" << saved;
        QTest::newRow("8") << 8 << "Overview.jpg" << "with_laser.jpg" << "without_laser.jpg" << 3.0 << 4.0 << plain
                           << true << "Neu" << "N-1" << saved;
        QTest::newRow("9") << 9 << "Overview.jpg" << "with_laser.jpg" << "without_laser.jpg" << 3.0 << 4.0 << plain
                           << true << "Neu" << "N-1" << created;
        QTest::newRow("11") << 11 << "Overview.jpg" << "with_laser.jpg" << "without_laser.jpg" << 3.0 << 4.0 << plain
                            << true << "Neu" << "N-1" << created;
    }

    void readsEveryVersion()
    {
        QFETCH(int, version);
        QFETCH(QString, overview);
        QFETCH(QString, withLaser);
        QFETCH(QString, withoutLaser);
        QFETCH(double, processed);
        QFETCH(double, raw);
        QFETCH(QVector<quint16>, frame);
        QFETCH(bool, calibration);
        QFETCH(QString, collectionName);
        QFETCH(QString, collectionId);
        QFETCH(QString, createdDate);

        // The root carries both the old owner_ident fields and the newer collection fields, so
        // each row's expected values show which of them that version reads.
        QJsonObject root{{"owner_ident_label", "AB"},
                         {"owner_ident_no", "17"},
                         {"collection_name", "Neu"},
                         {"collection_id", "N-1"},
                         {"saved_date", "2020-01-02T03:04:05"},
                         {"created_date", "2019-12-31T23:59:58"},
                         {"sectors", QJsonArray{sectorJson("Quarz")}}};
        if (version >= 0)
            root.insert("save_data_version", version);
        writeAllVersionsFolder(folder(), root);

        SaveData data;
        // With 7 as the parts value, pictures, spectra and raw frames are expected to be read; the
        // metadata-only tests pass 1 instead.
        QVERIFY(data.load(folder(), 7));
        // A missing key reads as version 0, so qMax turns the -1 row's expectation into 0.
        QCOMPARE(data.metadata().save_data_version, qMax(version, 0));
        QCOMPARE(pictureSource(data.metadata().overview), overview);
        QCOMPARE(data.sectors().size(), 1);
        const SaveDataSector &sector = data.sectors().first();
        QCOMPARE(pictureSource(sector.with_laser), withLaser);
        QCOMPARE(pictureSource(sector.without_laser), withoutLaser);
        // searchresult.png is the only name for that picture in every row, so it needs no column.
        QCOMPARE(pictureSource(sector.identification_data.searchresult), QStringLiteral("searchresult.png"));
        QCOMPARE(marker(sector.exposure_data.processedSpectrum), processed);
        QCOMPARE(marker(sector.exposure_data.rawSpectrum), raw);
        QCOMPARE(sector.exposure_data.ccdRaw, frame);
        // Calibration lines are compared as a whole vector: {1000} when read, empty otherwise.
        QCOMPARE(sector.exposure_data.calibrationLines.x, calibration ? QVector<double>{1000} : QVector<double>());
        QCOMPARE(data.metadata().collection_name, collectionName);
        QCOMPARE(data.metadata().collection_id, collectionId);
        // saved_date is read in every version, so its expected value is fixed rather than taken
        // from a column.
        QCOMPARE(data.metadata().saved_date, QDateTime::fromString("2020-01-02T03:04:05", Qt::ISODate));
        QCOMPARE(data.metadata().created_date, QDateTime::fromString(createdDate, Qt::ISODate));
        QCOMPARE(sector.identification_data.mineral_final_identification, QStringLiteral("Quarz"));
        // After a load, the current location is the last one kept; with a single sector that is
        // index 0.
        QCOMPARE(data.currentSectorIndex(), 0);
    }

    void collectionIdOfOldVersions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        // Before version 8, the id is the label and the number joined by an underscore. If one of
        // them is empty, the id is the other alone, and an empty pair gives an empty id.
        QTest::newRow("both") << "AB" << "17" << "AB_17";
        QTest::newRow("label only") << "AB" << "" << "AB";
        QTest::newRow("number only") << "" << "17" << "17";
        QTest::newRow("neither") << "" << "" << "";
    }

    void collectionIdOfOldVersions()
    {
        QFETCH(QString, label);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        // There is no sectors key and no location folder, yet the load with parts 1 is expected to
        // succeed.
        writeJson(folder(), {{"save_data_version", 7}, {"owner_ident_label", label}, {"owner_ident_no", number}});
        SaveData data;
        QVERIFY(data.load(folder(), 1));
        QCOMPARE(data.metadata().collection_id, expected);
        QVERIFY(data.metadata().collection_name.isEmpty());
    }

    void missingMetadataFile()
    {
        SaveData data;
        // unique_ident is captured before the failed load to show that the load leaves the default
        // metadata untouched.
        const QString ident = data.metadata().unique_ident;
        // The trailing "/./" is normalised away: even though the load fails, path() must equal the
        // plain folder.
        QVERIFY(!data.load(folder() + QStringLiteral("/./"), 7));
        QCOMPARE(data.path(), folder());
        QVERIFY(data.sectors().isEmpty());
        QCOMPARE(data.metadata().unique_ident, ident);
    }

    // A damaged metadata file makes the folder unreadable instead of empty,
    // so that it is never overwritten by an empty measurement.
    void damagedMetadataIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        const QString damaged = "damaged metadata.json";
        // The first rows are content that is not a JSON object. The next rows have a
        // save_data_version that is text, null, negative, fractional or above 11. The last rows
        // have a sectors value that is not an array of objects.
        QTest::newRow("empty file") << QByteArray() << damaged;
        QTest::newRow("truncated") << QByteArray("{\"owner\": \"A\", \"sectors\": [{\"image_") << damaged;
        QTest::newRow("array") << QByteArray("[{\"owner\": \"A\"}]") << damaged;
        QTest::newRow("number") << QByteArray("11") << damaged;
        // The length of 4 is given explicitly because the data starts with a zero byte, which
        // would otherwise end the literal.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe{", 4) << damaged;
        QTest::newRow("version as text") << QByteArray("{\"save_data_version\": \"11\"}") << "unknown save data version";
        QTest::newRow("version null") << QByteArray("{\"save_data_version\": null}") << "unknown save data version";
        QTest::newRow("version 12") << QByteArray("{\"save_data_version\": 12}") << "unknown save data version";
        QTest::newRow("negative version") << QByteArray("{\"save_data_version\": -1}") << "unknown save data version";
        QTest::newRow("fractional version") << QByteArray("{\"save_data_version\": 7.5}")
                                            << "unknown save data version";
        QTest::newRow("sectors an object") << QByteArray("{\"save_data_version\": 11, \"sectors\": {}}")
                                           << "damaged list of locations";
        QTest::newRow("sector a number") << QByteArray("{\"save_data_version\": 11, \"sectors\": [{}, 3]}")
                                         << "damaged list of locations";
        // Qt's parser leaks the containers of a repeated key (suppressed for
        // the leak checker); the reader still refuses the result.
        QTest::newRow("repeated key holding containers")
            << QByteArray("{\"save_data_version\": 11, \"sectors\": {\"a\": [{}]}, \"sectors\": {\"b\": [{}]}}")
            << "damaged list of locations";
    }

    void damagedMetadataIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        writeFile(folder() + QStringLiteral("/metadata.json"), content);
        // A location folder is present, so the refusal comes from the JSON alone.
        QDir().mkpath(folder() + QStringLiteral("/Location1"));
        SaveData data;
        const SaveDataMetadata before = data.metadata();
        // The warning text is escaped so it matches literally; ignoreMessage also fails the test
        // if that warning is never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        QVERIFY(!data.load(folder(), 7));
        QVERIFY(data.sectors().isEmpty());
        QCOMPARE(data.metadata().unique_ident, before.unique_ident);
        // A refused load leaves the metadata at its defaults, which the test expects to be version
        // 11, rating -1 and no loaded parts.
        QCOMPARE(data.metadata().save_data_version, 11);
        QCOMPARE(data.metadata().rating, -1);
        QCOMPARE(data.loadedParts(), 0u);
        QCOMPARE(data.path(), folder());
    }

    void wrongFieldTypesReadAsMissing()
    {
        // Each field holds a JSON type its reader does not take: a number where text is read, text
        // where a number or a bool is read, an array where an object is read.
        const QJsonObject sector{{"image_width", 5},
                                 {"exposure_data", QJsonArray{1, 2}},
                                 {"identification_data", QJsonObject{{"mineral_final_identification", "Quarz"},
                                                                     {"auto_korrelation", "hoch"}}}};
        writeJson(folder(), {{"save_data_version", 11},
                             {"owner", 5},
                             {"rating", "gut"},
                             {"nodate", "ja"},
                             {"found_date", 1987},
                             {"sectors", QJsonArray{sector}}});
        QDir().mkpath(folder() + QStringLiteral("/Location1"));
        SaveData data;
        // The load still succeeds. Each wrongly typed field reads as if it were absent, while a
        // correctly typed neighbour in the same object, such as mineral_final_identification, is
        // kept.
        QVERIFY(data.load(folder(), 1));
        QVERIFY(data.metadata().owner.isEmpty());
        QCOMPARE(data.metadata().rating, -1);
        QVERIFY(!data.metadata().nodate);
        QVERIFY(!data.metadata().found_date.isValid());
        QCOMPARE(data.sectors().size(), 1);
        QVERIFY(data.sectors().first().image_width.isEmpty());
        QCOMPARE(data.sectors().first().exposure_data.exp_time, 0);
        QCOMPARE(data.sectors().first().identification_data.auto_korrelation, 0.0);
        QCOMPARE(data.sectors().first().identification_data.mineral_final_identification, QStringLiteral("Quarz"));
    }

    void rating_data()
    {
        QTest::addColumn<QJsonValue>("rating");
        QTest::addColumn<int>("expected");
        // Undefined marks the row that writes no rating key. An absent rating reads as -1, which
        // keeps it apart from an explicit 0.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("zero") << QJsonValue(0) << 0;
        QTest::newRow("five") << QJsonValue(5) << 5;
    }

    void rating()
    {
        QFETCH(QJsonValue, rating);
        QFETCH(int, expected);
        QJsonObject root{{"save_data_version", 11}};
        if (!rating.isUndefined())
            root.insert("rating", rating);
        writeJson(folder(), root);
        SaveData data;
        QVERIFY(data.load(folder(), 1));
        QCOMPARE(data.metadata().rating, expected);
    }

    // Parts 1: only the JSON and the calibration lines; empty locations are
    // dropped as the next one is read, the last one stays.
    void metadataOnly()
    {
        // Clearing the identification of locations 0 and 2 is meant to leave them empty when only
        // parts 1 are read. Of the three, location 0 is dropped once location 1 is read, and
        // location 2 stays because it is last, so stored locations 1 and 2 end up at indices 0 and
        // 1.
        SaveData stored = measurement(3, 1);
        stored.sector(0)->identification_data.mineral_final_identification.clear();
        stored.sector(2)->identification_data.mineral_final_identification.clear();
        // allSectors writes every location into m_dir/M.
        QVERIFY(stored.storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));

        SaveData data;
        QVERIFY(data.load(folder(), 1));
        QCOMPARE(data.loadedParts(), 1u);
        QCOMPARE(data.sectors().size(), 2);
        QCOMPARE(data.sectors().at(0).exposure_objective, stored.sectors().at(1).exposure_objective);
        QCOMPARE(data.sectors().at(1).exposure_objective, stored.sectors().at(2).exposure_objective);
        QCOMPARE(data.currentSectorIndex(), 1);
        QVERIFY(data.metadata().overview.isNull());
        QVERIFY(data.sectors().at(0).identification_data.searchresult.isNull());
        QVERIFY(data.sectors().at(0).exposure_data.rawSpectrum.x.isEmpty());
        QVERIFY(data.sectors().at(0).exposure_data.ccdRaw.isEmpty());
        // Calibration lines are still read with parts 1; each location in this measurement has
        // three lines.
        QCOMPARE(data.sectors().at(0).exposure_data.calibrationLines.x.size(), 3);
    }

    // One location's files read: that location whole, the others as the
    // JSON has them, none dropped (a location read from the JSON alone would
    // look empty), so that the location of "Location<n>" is at index n - 1.
    void oneLocation_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("read");
        QTest::newRow("first") << 1 << true;
        QTest::newRow("last") << 3 << true;
        QTest::newRow("none listed") << 4 << false;
        QTest::newRow("zero") << 0 << false;
    }

    void oneLocation()
    {
        QFETCH(int, number);
        QFETCH(bool, read);
        SaveData stored = measurement(3, 1);
        // A location that only the picture keeps from being empty.
        *stored.sector(0) = pictureSector(false);
        QVERIFY(stored.storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));

        SaveData data;
        // A number outside the listed locations (0 or 4 here) makes loadLocation return false, and
        // the rest of the test is skipped for that row.
        QCOMPARE(data.loadLocation(folder(), number, 7), read);
        if (!read)
            return;
        SaveData whole;
        QVERIFY(whole.load(folder(), 7));
        // Even location 1, which only its picture keeps from being empty, must stay when it is not
        // the one read, so each index still matches its folder number.
        QCOMPARE(data.sectors().size(), 3);
        QCOMPARE(data.metadata().unique_ident, stored.metadata().unique_ident);
        for (int index = 0; index < 3; ++index) {
            const SaveDataSector &sector = data.sectors().at(index);
            QCOMPARE(data.sectorFolderNumber(index), index + 1);
            QCOMPARE(sector.exposure_objective, stored.sectors().at(index).exposure_objective);
            if (index + 1 == number) {
                // The location that was read must equal its counterpart from a full load: putting
                // it into a copy of the full load must leave no difference.
                SaveData withIt = whole;
                withIt.updateSector(index, sector);
                QCOMPARE(measurementDifference(whole, withIt), QString());
            } else {
                QVERIFY(sector.with_laser.isNull());
                QVERIFY(sector.exposure_data.rawSpectrum.x.isEmpty());
                QVERIFY(sector.exposure_data.ccdRaw.isEmpty());
                QVERIFY(sector.exposure_data.calibrationLines.x.isEmpty());
            }
        }
    }

    // Locations without calibration lines are reported with one warning
    // for the folder, which names the first of them.
    void missingCalibrationLinesWarnOncePerFolder_data()
    {
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<QString>("expected");
        // One folder logs a single line, however many locations lack the file. The line names the
        // first missing file and, when more are missing, how many others: with all three missing
        // it names Location1 and adds "2 more locations".
        QTest::newRow("one") << QList<int>{2} << "Location2/calibration_lines.txt\" for reading";
        QTest::newRow("all") << QList<int>{1, 2, 3}
                             << "Location1/calibration_lines.txt\" for reading (nor those of 2 more locations)";
    }

    void missingCalibrationLinesWarnOncePerFolder()
    {
        QFETCH(QList<int>, missing);
        QFETCH(QString, expected);
        QVERIFY(measurement(3, 1).storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));
        for (int location : missing)
            QVERIFY(QFile::remove(folder() + QStringLiteral("/Location%1/calibration_lines.txt").arg(location)));

        SaveData data;
        QStringList warnings;
        {
            // The recorder is scoped so the previous handler is restored right after the load;
            // only the calibration-line warnings are compared.
            WarningRecorder recorder;
            QVERIFY(data.load(folder(), 1));
            warnings = recorder.warnings().filter(QStringLiteral("failed to load calibration lines"));
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith(expected), qPrintable(warnings.first()));
        QCOMPARE(data.sectors().size(), 3);
        for (int location = 1; location <= 3; ++location) {
            const int lines = data.sectors().at(location - 1).exposure_data.calibrationLines.x.size();
            // A location whose file was removed has no lines; the others keep their three.
            QCOMPARE(lines, missing.contains(location) ? 0 : 3);
        }
    }

    // A location's folder is what the folder listing shows as a directory,
    // a link to one included.
    void locationFolderKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("link to a folder") << "link" << true;
        QTest::newRow("plain file") << "file" << false;
        QTest::newRow("broken link") << "broken link" << false;
        // A folder named Location02 is not taken as Location2: that location counts as absent,
        // with one warning and an empty sector.
        QTest::newRow("leading zero") << "Location02" << false;
    }

    void locationFolderKinds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QVERIFY(measurement(3, 1).storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));
        const QString location = folder() + QStringLiteral("/Location2");
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        // Location2 is moved aside and then replaced according to the row: a link back to it, a
        // plain file, a link to a path that does not exist, or the same folder under another name.
        QVERIFY(QDir().rename(location, elsewhere));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, location));
        else if (kind == QLatin1String("file"))
            writeFile(location, "not a folder");
        else if (kind == QLatin1String("broken link"))
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nothing")), location));
        else
            QVERIFY(QDir().rename(elsewhere, folder() + QLatin1Char('/') + kind));

        SaveData data;
        QStringList warnings;
        {
            WarningRecorder recorder;
            QVERIFY(data.load(folder(), 7));
            warnings = recorder.warnings().filter(QStringLiteral("Could not descend into location directory"));
        }
        // Only the replaced location warns. When it cannot be entered, it keeps its place at index
        // 1 but has no calibration lines and no picture, and Location3 is still read in full.
        QCOMPARE(warnings.size(), read ? 0 : 1);
        QCOMPARE(data.sectors().size(), 3);
        QCOMPARE(data.sectors().at(1).exposure_data.calibrationLines.x.size(), read ? 3 : 0);
        QCOMPARE(data.sectors().at(1).with_laser.isNull(), !read);
        QCOMPARE(data.sectors().at(2).exposure_data.calibrationLines.x.size(), 3);
    }

    void missingLocationFolder()
    {
        SaveData stored = measurement(2, 1);
        stored.sector(0)->identification_data.mineral_final_identification.clear();
        QVERIFY(stored.storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));
        // Location1's JSON entry has no identification, so with its folder gone it reads back
        // empty and, not being last, is dropped.
        QVERIFY(QDir(folder() + QStringLiteral("/Location1")).removeRecursively());

        SaveData data;
        QTest::ignoreMessage(QtWarningMsg, "Could not descend into location directory \"Location1\"");
        QVERIFY(data.load(folder(), 7));
        QCOMPARE(data.sectors().size(), 1); // the first, read back empty, was dropped
        // The first mismatch reported is the number of locations. Removing the dropped location
        // from the stored copy leaves no difference at all.
        const QString difference = measurementDifference(stored, data);
        QVERIFY(difference.startsWith(QStringLiteral("number of locations")));
        SaveData second = stored;
        second.removeSector(0);
        QCOMPARE(measurementDifference(second, data), QString());
    }

    void labelCannotLeadOutOfTheFolder_data()
    {
        QTest::addColumn<QString>("label");
        // With version 5 the label prefixes file names, so "../AB" would turn Location1's labelled
        // picture into the measurement folder's AB_with_laser.jpg, which the test copies there.
        QTest::newRow("parent") << "../AB";
        QTest::newRow("backslash") << "..\\AB";
        QTest::newRow("absolute") << "/tmp/AB";
    }

    void labelCannotLeadOutOfTheFolder()
    {
        QFETCH(QString, label);
        writeAllVersionsFolder(folder(), {{"save_data_version", 5},
                                          {"owner_ident_label", label},
                                          {"sectors", QJsonArray{sectorJson("Quarz")}}});
        // What the label would reach from the location folder.
        QFile::copy(folder() + "/Location1/AB_with_laser.jpg", folder() + "/AB_with_laser.jpg");
        QFile::copy(folder() + "/Location1/AB.csv", folder() + "/AB.csv");
        SaveData data;
        // The label is refused as a file name prefix with a warning. Every prefixed part stays
        // empty, while without_laser.jpg, which takes no prefix, is still read and the label still
        // becomes the collection id.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be part of a file name"));
        QVERIFY(data.load(folder(), 7));
        const SaveDataSector &sector = data.sectors().first();
        QVERIFY(sector.with_laser.isNull());
        QVERIFY(sector.exposure_data.processedSpectrum.x.isEmpty());
        QVERIFY(sector.exposure_data.ccdRaw.isEmpty());
        QCOMPARE(pictureSource(sector.without_laser), QStringLiteral("without_laser.jpg"));
        QCOMPARE(data.metadata().collection_id, label);
    }

    void unreadableRawFrame()
    {
        writeAllVersionsFolder(folder(), {{"save_data_version", 11}, {"sectors", QJsonArray{sectorJson("Quarz")}}});
        // Version 11 reads the plain names, so removing data_ccd_raw.raw takes away only the
        // frame. The processed spectrum from data.csv, marked 3, still loads and the load
        // succeeds.
        QVERIFY(QFile::remove(folder() + "/Location1/data_ccd_raw.raw"));
        SaveData data;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load CCD raw data from .*data_ccd_raw.raw"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error message was:"));
        QVERIFY(data.load(folder(), 7));
        QVERIFY(data.sectors().first().exposure_data.ccdRaw.isEmpty());
        QCOMPARE(marker(data.sectors().first().exposure_data.processedSpectrum), 3.0);
    }

    // A part that is a device, a FIFO or far too large is never read: the
    // load returns at once, without that part.
    void partsThatAreNotBoundedRegularFiles_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("hugeSize");

        // Each huge row's size: 64 MiB plus one byte (67108865) for metadata.json and the CSV
        // spectrum, 1 GiB plus one for the raw frame, and 256 MiB plus one for the picture.
        const struct
        {
            const char *name;
            qint64 hugeSize;
        } parts[] = {{"metadata.json", (qint64(64) << 20) + 1},
                     {"Location1/data.csv", (qint64(64) << 20) + 1},
                     {"Location1/data_ccd_raw.raw", (qint64(1) << 30) + 1},
                     {"Location1/searchresult.png", (qint64(256) << 20) + 1}};
        for (const auto &part : parts) {
            // Each of the 4 parts is tried as a link to /dev/zero, as a FIFO and as a huge file,
            // giving 12 rows.
            for (const char *kind : {"link to /dev/zero", "FIFO", "huge"})
                QTest::addRow("%s %s", part.name, kind) << part.name << kind << part.hugeSize;
        }
    }

    void partsThatAreNotBoundedRegularFiles()
    {
        QFETCH(QString, part);
        QFETCH(QString, kind);
        QFETCH(qint64, hugeSize);

        // One location is stored, and its files include each of the four parts, since every part
        // must exist for the remove below to succeed.
        QVERIFY(measurement(1, 7).storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));
        const QString path = folder() + QLatin1Char('/') + part;
        QVERIFY(QFile::remove(path));
        if (kind == QLatin1String("link to /dev/zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("FIFO")) {
            // Opening a FIFO for reading with no writer blocks, so the test depends on the load
            // refusing it by its file type instead of opening it.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(hugeSize)); // sparse
        }

        const bool isMetadata = part == QLatin1String("metadata.json");
        // Every row logs one warning about the part's type or size. Some parts' readers then log
        // follow-on warnings when they get nothing, and those are declared below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a regular file|more than the limit")));
        if (isMetadata)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable metadata.json")));
        if (part.endsWith(QLatin1String(".csv")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed to open file")));
        if (part.endsWith(QLatin1String(".raw"))) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to load CCD raw data")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Error message was:")));
        }
        SaveData data;
        // Only a refused metadata.json fails the load. Any other refused part is simply left
        // empty, and the sector's identification from the JSON stays.
        QCOMPARE(data.load(folder(), 7), !isMetadata);
        if (isMetadata)
            return;
        const SaveDataSector &sector = data.sectors().first();
        QVERIFY(!sector.identification_data.mineral_final_identification.isEmpty());
        // Each check expects only the refused part to be empty and every other part to be loaded.
        QCOMPARE(sector.exposure_data.processedSpectrum.x.isEmpty(), part.endsWith(QLatin1String("data.csv")));
        QCOMPARE(sector.exposure_data.ccdRaw.isEmpty(), part.endsWith(QLatin1String(".raw")));
        QCOMPARE(sector.identification_data.searchresult.isNull(), part.endsWith(QLatin1String(".png")));
    }

    void claimsMoreLocationsThanTheFolderHolds()
    {
        // A compact sector repeated into 100000 entries, built as raw bytes, so the JSON claims
        // far more locations than the two folders present.
        const QByteArray sector = QJsonDocument(sectorJson(QStringLiteral("Quarz"))).toJson(QJsonDocument::Compact);
        QByteArray sectors = sector;
        for (int i = 1; i < 100000; ++i)
            sectors += ',' + sector;
        writeFile(folder() + QStringLiteral("/metadata.json"), "{\"save_data_version\": 11, \"sectors\": [" + sectors + "]}");
        QVERIFY(QDir().mkpath(folder() + QStringLiteral("/Location1")));
        QVERIFY(QDir().mkpath(folder() + QStringLiteral("/Location2")));
        // The sectors are capped at the folders found. With 100000 listed and two folders, two
        // sectors remain, and the current index sits on the last of them.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lists 100000 locations, the folder holds only 2")));
        SaveData data;
        QVERIFY(data.load(folder(), 1));
        QCOMPARE(data.sectors().size(), 2);
        QCOMPARE(data.currentSectorIndex(), 1);
    }

    // Storing an old folder again writes the current format.
    void upgradeByStoringAgain()
    {
        // A version 5 layout with label AB and number 17, so the location files carry the AB_
        // prefix.
        writeAllVersionsFolder(folder(), {{"save_data_version", 5},
                                          {"owner_ident_label", "AB"},
                                          {"owner_ident_no", "17"},
                                          {"sectors", QJsonArray{sectorJson("Quarz")}}});
        SaveData data;
        QVERIFY(data.load(folder(), 7));
        QCOMPARE(data.metadata().save_data_version, 5);
        // Storing into the same m_dir/M the folder was loaded from rewrites it in the current
        // layout.
        QVERIFY(data.storeToFolder(m_dir->path(), QStringLiteral("M"), SaveData::allSectors));

        SaveData upgraded;
        QVERIFY(upgraded.load(folder(), 7));
        // The stored copy is version 11 and keeps the collection id built from label and number.
        // Its picture, spectra and frame are the ones the version 5 load read, now under the new
        // names.
        QCOMPARE(upgraded.metadata().save_data_version, 11);
        QCOMPARE(upgraded.metadata().collection_id, QStringLiteral("AB_17"));
        const SaveDataSector &sector = upgraded.sectors().first();
        QCOMPARE(pictureSource(sector.with_laser), QStringLiteral("AB_with_laser.jpg"));
        QCOMPARE(marker(sector.exposure_data.processedSpectrum), 1.0);
        QCOMPARE(marker(sector.exposure_data.rawSpectrum), 2.0);
        QCOMPARE(sector.exposure_data.ccdRaw, (QVector<quint16>{5, 5, 5}));
        // Storing removes the old AB-prefixed spectrum file instead of leaving it beside the new
        // data.csv.
        QVERIFY(!QFileInfo::exists(folder() + "/Location1/AB.csv"));
    }
};

// QTEST_MAIN creates the application object and runs each private slot in order, calling init()
// before every test function.
QTEST_MAIN(TestSaveDataLoad)
#include "tst_savedataload.moc"
