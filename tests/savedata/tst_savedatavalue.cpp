/*
 * Checks SaveData in memory: the defaults of a new measurement, which single fields make a
 * location non-empty, and how addSector, removeSector and setCurrentSectorIndex move the current
 * index. It also covers when the modified flags are set, how defaultName turns metadata into one
 * safe folder name, and that copies share no data. sectorWith builds a default location with one
 * field set, and withLocations builds a measurement from measured or empty flags. Some tests store
 * to a temporary directory, to check paths and to clear the modified flag before the step under
 * test.
 */
#include "measurementfixtures.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fields that may be set on an otherwise default location.
enum SectorField { NoField, WithLaser, RawSpectrum, RawSpectrumXOnly, SearchResult, FinalIdentification,
                   ProcessedSpectrum, WithoutLaser, Picture };

// Each case sets exactly one field on an otherwise default location; the pictures are 4 by 4
// patterns.
SaveDataSector sectorWith(SectorField field)
{
    SaveDataSector sector;
    switch (field) {
    case WithLaser: sector.with_laser = patternImage(4, 4, 1); break;
    case RawSpectrum: sector.exposure_data.rawSpectrum = spectrum(3, 1); break;
    case RawSpectrumXOnly: sector.exposure_data.rawSpectrum.x = {1, 2, 3}; break;
    case SearchResult: sector.identification_data.searchresult = patternImage(4, 4, 1); break;
    case FinalIdentification: sector.identification_data.mineral_final_identification = QStringLiteral("Quarz"); break;
    case ProcessedSpectrum: sector.exposure_data.processedSpectrum = spectrum(3, 1); break;
    case WithoutLaser: sector.without_laser = patternImage(4, 4, 1); break;
    case Picture: sector.ccd_raw = patternImage(4, 4, 1); break;
    case NoField: break;
    }
    return sector;
}

// A measurement whose locations are measured (true) or empty (false).
SaveData withLocations(const QVector<bool> &measured)
{
    SaveData data;
    for (int i = 0; i < measured.size(); ++i) {
        data.addSector();
        // Passing i gives each measured location a different exposure_objective, which the tests
        // use to tell locations apart. An empty flag only lasts in the last place, because the
        // next addSector drops empty locations.
        data.updateCurrentSector(measured[i] ? measuredSector(i) : SaveDataSector());
    }
    return data;
}

} // namespace

// Registering the enum lets it travel through QTest data columns.
Q_DECLARE_METATYPE(SectorField)

class TestSaveDataValue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatavalue"), m_home.path());
    }

    void newMeasurementIsEmpty()
    {
        const SaveData data;
        const SaveData other;
        QVERIFY(data.sectors().isEmpty());
        QCOMPARE(data.currentSectorIndex(), -1);
        QVERIFY(!data.isModified());
        QVERIFY(!data.hasUnsavedChanges());
        QCOMPARE(data.nonEmptySectorCount(), 0);
        QVERIFY(data.path().isEmpty());
        QCOMPARE(data.metadata().save_data_version, 11);
        QCOMPARE(data.metadata().created_as_version, 11);
        QCOMPARE(data.metadata().rating, -1);
        // unique_ident must be a lowercase hyphenated UUID and must differ between two new
        // objects.
        const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QVERIFY(uuid.match(data.metadata().unique_ident).hasMatch());
        QVERIFY(data.metadata().unique_ident != other.metadata().unique_ident);
        // Empty collection fields become "unspecified", followed by the first 13 characters of the
        // identifier: 8 hex digits, a hyphen and 4 more.
        QCOMPARE(data.defaultName(), QStringLiteral("unspecified-unspecified-") + data.metadata().unique_ident.left(13));
    }

    void emptyLocation_data()
    {
        QTest::addColumn<SectorField>("field");
        QTest::addColumn<bool>("empty");
        QTest::newRow("default") << NoField << true;
        // The laser picture, the raw spectrum with y values, the search result picture and the
        // final identification each make a location non-empty. A processed spectrum, a picture
        // without laser, the sensor frame picture or raw x values alone do not.
        QTest::newRow("laser picture") << WithLaser << false;
        QTest::newRow("unprocessed spectrum") << RawSpectrum << false;
        QTest::newRow("unprocessed spectrum without y") << RawSpectrumXOnly << true;
        QTest::newRow("search result picture") << SearchResult << false;
        QTest::newRow("final identification only") << FinalIdentification << false;
        QTest::newRow("processed spectrum only") << ProcessedSpectrum << true;
        QTest::newRow("picture without laser only") << WithoutLaser << true;
        QTest::newRow("sensor frame picture only") << Picture << true;
    }

    void emptyLocation()
    {
        QFETCH(SectorField, field);
        QFETCH(bool, empty);
        QCOMPARE(sectorWith(field).isEmpty(), empty);
    }

    void addSectorReplacesEmptyLocations()
    {
        SaveData data = withLocations({true, true, true, false});
        QCOMPARE(data.sectors().size(), 4);
        data.setCurrentSectorIndex(1);
        // Traced: the locations are now measured, empty, measured, empty. addSector drops both
        // empty ones and appends one new empty location, so 4 becomes 3, with the new one current
        // at index 2.
        data.updateCurrentSector(SaveDataSector()); // the second location becomes empty
        data.addSector();
        QCOMPARE(data.sectors().size(), 3);
        QCOMPARE(data.currentSectorIndex(), 2);
        QVERIFY(data.sectors().at(2).isEmpty());
        QCOMPARE(data.sectors().at(0).exposure_objective, measuredSector(0).exposure_objective);
        QCOMPARE(data.sectors().at(1).exposure_objective, measuredSector(2).exposure_objective);
        // A second addSector on a trailing empty current location again gives 3 locations.
        data.addSector();
        QCOMPARE(data.sectors().size(), 3);
        QCOMPARE(data.currentSectorIndex(), 2);
    }

    void addSectorDoesNotMarkModified()
    {
        SaveData data;
        data.addSector();
        // Adding an empty location alone does not count as a change; filling it does.
        QVERIFY(!data.isModified());
        data.updateCurrentSector(measuredSector(1));
        QVERIFY(data.isModified());
        QVERIFY(data.hasUnsavedChanges());
        QCOMPARE(data.nonEmptySectorCount(), 1);
    }

    void removeSector_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("expectedCurrent");
        // Columns are count, current, removed and expected current. Removing a location before the
        // current one shifts the current down by one, for example current 2 becomes 1 after
        // removing 0. Removing the current middle location selects the one before it, and removing
        // the only location leaves -1.
        QTest::newRow("current first of three") << 3 << 0 << 0 << 0;
        QTest::newRow("only location") << 1 << 0 << 0 << -1;
        QTest::newRow("before the current") << 3 << 2 << 0 << 1;
        QTest::newRow("the current in the middle") << 3 << 1 << 1 << 0;
        QTest::newRow("after the current") << 3 << 0 << 2 << 0;
        QTest::newRow("the current last") << 3 << 2 << 2 << 1;
    }

    void removeSector()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(int, expectedCurrent);
        SaveData data = withLocations(QVector<bool>(count, true));
        // After removal, position 0 holds old location 1 if location 0 was removed, else old
        // location 0. value() returns a default for a single location, so it does not go out of
        // range.
        const QString survivor = data.sectors().value(removed == 0 ? 1 : 0).exposure_objective;
        data.setCurrentSectorIndex(current);
        QTemporaryDir parent;
        // Storing first clears the modified flag, so the check after removeSector shows that
        // removal sets it.
        QVERIFY(data.storeToFolder(parent.path(), QStringLiteral("M"), SaveData::allSectors));
        QVERIFY(!data.isModified());
        data.removeSector(removed);
        QCOMPARE(data.sectors().size(), count - 1);
        QCOMPARE(data.currentSectorIndex(), expectedCurrent);
        QVERIFY(data.isModified());
        if (count > 1) {
            QCOMPARE(data.sectors().at(0).exposure_objective, survivor);
            QCOMPARE(data.constCurrentSector().exposure_objective, data.sectors().at(expectedCurrent).exposure_objective);
        }
    }

    void indexesOutOfRangeChangeNothing()
    {
        SaveData data = withLocations({true, true});
        data.setCurrentSectorIndex(0);
        // Out-of-range indexes leave the current index, the sector lookup and the list as they
        // were.
        data.setCurrentSectorIndex(-1);
        QCOMPARE(data.currentSectorIndex(), 0);
        data.setCurrentSectorIndex(2);
        QCOMPARE(data.currentSectorIndex(), 0);
        QVERIFY(data.sector(-1) == nullptr);
        QVERIFY(data.sector(2) == nullptr);
        QCOMPARE(data.sector(1)->exposure_objective, data.sectors().at(1).exposure_objective);
        data.removeSector(2);
        data.removeSector(-1);
        QCOMPARE(data.sectors().size(), 2);
    }

    void updateWithoutLocationsWarns()
    {
        SaveData data;
        QTest::ignoreMessage(QtWarningMsg, "sectors list is empty -- not updating anything");
        data.updateCurrentSector(measuredSector(1));
        QVERIFY(data.sectors().isEmpty());
        // Updating with no locations only warns and adds nothing, yet it still sets isModified.
        // hasUnsavedChanges stays false because no location is measured.
        QVERIFY(data.isModified());
        QVERIFY(!data.hasUnsavedChanges());
    }

    void metadataChangesMarkModified()
    {
        SaveData data;
        SaveDataMetadata metadata;
        metadata.owner = QStringLiteral("Besitzer");
        metadata.save_data_version = 3;
        metadata.rating = 2;
        metadata.overview = patternImage(4, 4, 1);
        data.setMetadata(metadata);
        QVERIFY(data.isModified());
        QVERIFY(!data.hasUnsavedChanges()); // nothing measured yet
        QCOMPARE(data.metadata().save_data_version, 3);
        QCOMPARE(data.metadata().rating, 2);
        // setMetadata replaces the whole struct, so even the generated unique_ident becomes empty.
        QVERIFY(data.metadata().unique_ident.isEmpty()); // every field replaced

        SaveData other;
        other.mutableMetadata()->location = QStringLiteral("Grube");
        QVERIFY(other.isModified());
        QCOMPARE(other.metadata().location, QStringLiteral("Grube"));
    }

    void defaultNameIsOneFolderName_data()
    {
        QTest::addColumn<QString>("collectionName");
        QTest::addColumn<QString>("collectionId");
        QTest::addColumn<QString>("uniqueIdent");
        QTest::addColumn<QString>("expected");
        const QString ident = QStringLiteral("0123abcd-ef01-2345-6789-abcdef012345");
        // Slash, backslash, colon, the characters *?"<>|, tabs and a ".." sequence each become
        // '_', while single dots stay. The identifier is cut to 13 characters first:
        // "../../../etc/x" gives "../../../etc/", then "_________etc_".
        QTest::newRow("plain") << "Sammlung" << "17" << ident << "Sammlung-17-0123abcd-ef01";
        QTest::newRow("empty collection data") << "" << "" << ident << "unspecified-unspecified-0123abcd-ef01";
        QTest::newRow("slash") << "A/B" << "1/2" << ident << "A_B-1_2-0123abcd-ef01";
        QTest::newRow("backslash and colon") << "C:\\Daten" << "x" << ident << "C__Daten-x-0123abcd-ef01";
        QTest::newRow("parent folder") << ".." << "../.." << ident << "__-_____-0123abcd-ef01";
        QTest::newRow("refused characters") << "a*b?c\"d<e>f|g" << "tab\there" << ident
                                            << "a_b_c_d_e_f_g-tab_here-0123abcd-ef01";
        QTest::newRow("identifier from a file") << "S" << "1" << "../../../etc/x" << "S-1-_________etc_";
        QTest::newRow("single dots kept") << "St. Andreasberg" << "1.5" << ident << "St. Andreasberg-1.5-0123abcd-ef01";
    }

    void defaultNameIsOneFolderName()
    {
        QFETCH(QString, collectionName);
        QFETCH(QString, collectionId);
        QFETCH(QString, uniqueIdent);
        QFETCH(QString, expected);
        SaveData data;
        data.mutableMetadata()->collection_name = collectionName;
        data.mutableMetadata()->collection_id = collectionId;
        data.mutableMetadata()->unique_ident = uniqueIdent;
        QCOMPARE(data.defaultName(), expected);

        QTemporaryDir parent;
        QVERIFY(data.store(parent.path(), SaveData::allSectors));
        // The parent must hold exactly one entry, hidden ones included, so the name can be neither
        // split into subfolders nor escape the parent.
        QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{expected});
        QCOMPARE(data.path(), parent.path() + QLatin1Char('/') + expected);
    }

    void sectorFolderPathCountsFromOne()
    {
        SaveData data = measurement(1, 3);
        QTemporaryDir parent;
        QVERIFY(data.storeToFolder(parent.path(), QStringLiteral("M"), SaveData::allSectors));
        // Index 0 maps to Location1, and the returned path ends with a slash.
        QCOMPARE(data.sectorFolderPath(0), parent.path() + QStringLiteral("/M/Location1/"));
    }

    void removeFromDisk()
    {
        SaveData unsaved;
        // A measurement that was never stored has nothing to remove and returns false.
        QVERIFY(!unsaved.removeFromDisk());

        QTemporaryDir parent;
        SaveData data = withLocations({true});
        QVERIFY(data.storeToFolder(parent.path(), QStringLiteral("M"), SaveData::allSectors));
        QVERIFY(data.removeFromDisk());
        QVERIFY(!QFileInfo::exists(parent.path() + QStringLiteral("/M")));
        // The path stays set after the folder is gone.
        QCOMPARE(data.path(), parent.path() + QStringLiteral("/M"));
    }

    void copiesAreIndependent()
    {
        SaveData data = withLocations({true});
        const SaveData copy = data;
        data.currentSector().exposure_data.ccdRaw[0] = 999;
        data.mutableMetadata()->owner = QStringLiteral("neu");
        // Changing the original's ccdRaw and owner after copying leaves the copy's values
        // untouched.
        QVERIFY(copy.sectors().at(0).exposure_data.ccdRaw[0] != 999);
        QVERIFY(copy.metadata().owner != QStringLiteral("neu"));
    }
};

QTEST_MAIN(TestSaveDataValue)
#include "tst_savedatavalue.moc"
