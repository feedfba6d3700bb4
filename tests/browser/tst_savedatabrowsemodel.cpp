// The scanning model: the breadth-first walk in chunks with its progress,
// restarts, links, and the columns and roles of a row.
#include "browsefixtures.h"
#include "fixtures.h"
#include "ratinglabel.h"
#include "savedatabrowsemodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>

using Progress = QPair<int, int>;

namespace {

// Turns each recorded progress emission into a pair of (rows done, rows in total), taken from its
// first two arguments.
QList<Progress> progressOf(const QSignalSpy &spy)
{
    QList<Progress> steps;
    for (const QList<QVariant> &arguments : spy)
        steps.append({arguments.at(0).toInt(), arguments.at(1).toInt()});
    return steps;
}

// The star text the rating column is expected to display for a rating of count.
QString star(int count)
{
    return RatingLabel::starText().repeated(count);
}

} // namespace

class TestSaveDataBrowseModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatabrowsemodel"), m_home.path());
        // Switches off debug and warning output for every category, so scans over damaged or
        // missing folders do not flood the test log.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    }

    // 25 measurements at the top level are expected to load in chunks of ten. Progress first
    // reports 0 of 25, then each finished chunk.
    void twentyFiveFoldersInChunksOfTen()
    {
        QTemporaryDir root;
        for (int i = 0; i < 25; ++i)
            storeMeasurement(root.path(), QStringLiteral("m%1").arg(i));
        SaveDataBrowseModel model;
        QSignalSpy progress(&model, &SaveDataBrowseModel::progress);
        QSignalSpy finished(&model, &SaveDataBrowseModel::loadingFinished);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setSourceDirectory(root.path());
        QVERIFY(finished.wait(60000));
        // Steps: 0 before any row, 10 and 20 after the full chunks, and 25 after the last chunk of
        // five.
        QCOMPARE(progressOf(progress), (QList<Progress>{{0, 25}, {10, 25}, {20, 25}, {25, 25}}));
        // The rows of one step arrive with one insertion.
        QList<QPair<int, int>> insertions;
        for (const QList<QVariant> &arguments : inserted)
            insertions.append({arguments.at(1).toInt(), arguments.at(2).toInt()});
        QCOMPARE(insertions, (QList<QPair<int, int>>{{0, 9}, {10, 19}, {20, 24}}));
        QCOMPARE(model.rowCount(), 25);
        // Waits briefly so that a second loadingFinished emission would still be caught.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
    }

    // When the chosen folder is itself a measurement, it becomes the only row, and the measurement
    // stored inside it is not listed.
    void rootThatIsAMeasurement()
    {
        QTemporaryDir root;
        const QString measurement = storeMeasurement(root.path(), QStringLiteral("m"));
        storeMeasurement(measurement, QStringLiteral("inner"));
        SaveDataBrowseModel model;
        QSignalSpy progress(&model, &SaveDataBrowseModel::progress);
        model.setSourceDirectory(measurement);
        QVERIFY(waitForScan(model));
        // rowPaths gives paths relative to the root, so the root itself shows as ".".
        QCOMPARE(rowPaths(model, measurement), QStringList{QStringLiteral(".")});
        QCOMPARE(progressOf(progress), (QList<Progress>{{1, 1}}));
    }

    // The expected order puts "a" at depth 1 before "2019/b" at depth 2 and the depth-4 "c" last,
    // which is the breadth-first order. "nested" under b is missing because the walk does not
    // enter a measurement.
    void shallowerMeasurementsFirstAndNoneInsideAnother()
    {
        QTemporaryDir root;
        storeMeasurement(root.path() + QStringLiteral("/2019/deep/deeper"), QStringLiteral("c"));
        const QString outer = storeMeasurement(root.path() + QStringLiteral("/2019"), QStringLiteral("b"));
        storeMeasurement(outer + QStringLiteral("/sub"), QStringLiteral("nested"));
        storeMeasurement(root.path(), QStringLiteral("a"));
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QCOMPARE(rowPaths(model, root.path()),
                 (QStringList{QStringLiteral("a"), QStringLiteral("2019/b"), QStringLiteral("2019/deep/deeper/c")}));
    }

    // Folders on one level are expected newest first, with names breaking ties.
    void newestFolderFirstAndByNameAmongEquals()
    {
        QTemporaryDir root;
        const QDateTime base(QDate(2022, 5, 1), QTime(12, 0), Qt::UTC);
        const QList<QPair<QString, int>> folders{{"b", 0}, {"a", 0}, {"new", 60}, {"old", -60}, {"c", 0}};
        for (const auto &folder : folders)
            storeMeasurement(root.path() + QLatin1Char('/') + folder.first, QStringLiteral("m"));
        // The times are set only after every measurement is stored, because writing a measurement
        // into a folder changes that folder's modification time.
        for (const auto &folder : folders) {
            const timeval time{base.addSecs(folder.second).toSecsSinceEpoch(), 0};
            // utimes takes the access time first and the modification time second; both get the
            // same value.
            const timeval times[2] = {time, time};
            QVERIFY(::utimes(QFile::encodeName(root.path() + QLatin1Char('/') + folder.first).constData(), times) == 0);
        }
        // This checks that the file system reports the intended order, so a failure here points at
        // the fixture and not at the model.
        QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time),
                 (QStringList{"new", "a", "b", "c", "old"}));
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QCOMPARE(rowPaths(model, root.path()), (QStringList{"new/m", "a/m", "b/m", "c/m", "old/m"}));
    }

    // Three cases with nothing to load: a path that does not exist, a folder holding only a plain
    // file, and an empty path.
    void nothingToScan_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::newRow("missing") << QStringLiteral("/missing");
        QTest::newRow("empty folder") << QString();
        QTest::newRow("empty path") << QStringLiteral("<empty>");
    }

    void nothingToScan()
    {
        QFETCH(QString, directory);
        QTemporaryDir root;
        // An empty column value is appended to the root and so gives the root folder itself. The
        // "<empty>" marker is therefore needed to ask for a truly empty path.
        if (directory == QLatin1String("<empty>"))
            directory.clear();
        else
            directory = root.path() + directory;
        // A plain file is not a folder and yields no row.
        writeFixture(root, QStringLiteral("plain.txt"), "not a folder");
        SaveDataBrowseModel model;
        QSignalSpy progress(&model, &SaveDataBrowseModel::progress);
        model.setSourceDirectory(directory);
        QVERIFY(waitForScan(model));
        // Even an empty scan reports progress once, as 0 of 0.
        QCOMPARE(progressOf(progress), (QList<Progress>{{0, 0}}));
        QCOMPARE(model.rowCount(), 0);
    }

    // Starting a scan again while one runs drops the old scan entirely. Only the last scan
    // finishes, and only its rows are kept.
    void restartsLeaveOneChain()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        for (int i = 0; i < 30; ++i)
            storeMeasurement(first.path(), QStringLiteral("f%1").arg(i));
        for (int i = 0; i < 12; ++i)
            storeMeasurement(second.path(), QStringLiteral("s%1").arg(i));
        SaveDataBrowseModel model;
        model.setSourceDirectory(first.path());
        QCoreApplication::processEvents(); // the first chunk runs
        // The spy is created after the first chunk, so it counts only finishes from the later
        // scans.
        QSignalSpy finished(&model, &SaveDataBrowseModel::loadingFinished);
        model.setSourceDirectory(first.path());
        // Restarting clears the rows at once, even for the same folder.
        QCOMPARE(model.rowCount(), 0);
        model.setSourceDirectory(second.path());
        QVERIFY(finished.wait(60000));
        QTest::qWait(100);
        // A second loadingFinished would mean a dropped scan still ran to its end.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(model.rowCount(), 12);
        // All twelve rows must come from the second folder, whose measurements are named s0 to
        // s11.
        for (const QString &path : rowPaths(model, second.path()))
            QVERIFY2(path.startsWith(QLatin1Char('s')), qPrintable(path));
    }

    // Two links loop back to root, one reaches b a second time, and one leads outside root. Each
    // measurement is still expected exactly once, including the one reached only through a link.
    void linksVisitEachFolderOnce()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        storeMeasurement(root.path() + QStringLiteral("/a"), QStringLiteral("m1"));
        storeMeasurement(root.path() + QStringLiteral("/b"), QStringLiteral("m2"));
        storeMeasurement(outside.path(), QStringLiteral("out"));
        QVERIFY(QFile::link(root.path(), root.path() + QStringLiteral("/a/loop")));
        QVERIFY(QFile::link(root.path(), root.path() + QStringLiteral("/b/loop")));
        QVERIFY(QFile::link(root.path() + QStringLiteral("/b"), root.path() + QStringLiteral("/a/sibling")));
        QVERIFY(QFile::link(outside.path(), root.path() + QStringLiteral("/elsewhere")));
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QStringList names;
        for (const QString &path : rowPaths(model, root.path()))
            names << QFileInfo(path).fileName();
        // The names are sorted before comparing, because the order in which linked folders are
        // reached is not fixed.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("out")}));
    }

    void modelTesterDuringScan()
    {
        QTemporaryDir root;
        for (int i = 0; i < 15; ++i)
            storeMeasurement(root.path() + QStringLiteral("/d%1").arg(i % 3), QStringLiteral("m%1").arg(i));
        SaveDataBrowseModel model;
        // The tester checks the model's invariants on every signal during the scan, the reload and
        // the restarted scan, and fails the test through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        model.reloadEntry(3);
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QCOMPARE(model.rowCount(), 15);
    }

    // Each row stores one measurement and reads one column in one role.
    void columnsAndRoles_data()
    {
        QTest::addColumn<StoredMeasurement>("stored");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");

        StoredMeasurement five;
        // There are five identifications with Quarz twice. The count column counts all five, while
        // the contents column and the results role drop the repeat.
        five.identifications = QStringList{QStringLiteral("Quarz"), QStringLiteral("Calcit"), QStringLiteral("Quarz"),
                                           QStringLiteral("Gips"), QStringLiteral("Dolomit")};
        five.rating = 3;
        five.collectionId = QStringLiteral("ID-7");
        const int display = Qt::DisplayRole;
        const int sort = SaveDataBrowseModel::SortRole;
        QTest::newRow("count") << five << 0 << display << QVariant(5);
        QTest::newRow("count sort") << five << 0 << sort << QVariant(5);
        QTest::newRow("stars") << five << 1 << display << QVariant(star(3));
        QTest::newRow("stars sort") << five << 1 << sort << QVariant(3);
        QTest::newRow("collection") << five << 2 << display << QVariant(QStringLiteral("Nord"));
        QTest::newRow("collection id") << five << 3 << display << QVariant(QStringLiteral("ID-7"));
        QTest::newRow("contents: first three") << five << 4 << display
                                               << QVariant(QStringLiteral("Quarz, Calcit, Gips"));
        QTest::newRow("contents sort") << five << 4 << sort << QVariant(QStringLiteral("Quarz, Calcit, Gips"));
        // The results role lists every distinct identification, unlike column 4, which stops after
        // three.
        QTest::newRow("results: all") << five << 0 << int(SaveDataBrowseModel::ResultsRole)
                                      << QVariant(QStringLiteral("Quarz, Calcit, Gips, Dolomit"));
        QTest::newRow("created") << five << 5 << display
                                 << QVariant(QLocale().toString(five.created, QLocale::ShortFormat));
        QTest::newRow("created sort") << five << 5 << sort << QVariant(five.created.toMSecsSinceEpoch());
        // The owner, rating and id roles are read here from several different columns and give the
        // same values, so these roles do not depend on the column.
        QTest::newRow("owner") << five << 3 << int(SaveDataBrowseModel::OwnerRole)
                               << QVariant(QStringLiteral("Sammlung Nord"));
        QTest::newRow("rating role") << five << 7 << int(SaveDataBrowseModel::RatingRole) << QVariant(3);
        QTest::newRow("id role") << five << 2 << int(SaveDataBrowseModel::CollectionIdRole)
                                 << QVariant(QStringLiteral("ID-7"));
        QTest::newRow("no column 8") << five << 8 << display << QVariant();
        QTest::newRow("other role") << five << 2 << int(Qt::ToolTipRole) << QVariant();

        StoredMeasurement unrated;
        QTest::newRow("unrated: no stars") << unrated << 1 << display << QVariant(QString());
        // -1 as the sort key places unrated rows before any rating of 0 or more.
        QTest::newRow("unrated sorts first") << unrated << 1 << sort << QVariant(-1);
        QTest::newRow("unrated role") << unrated << 1 << int(SaveDataBrowseModel::RatingRole) << QVariant(-1);

        StoredMeasurement damaged;
        // Far beyond any real rating: the display stops at 100 stars, while the sort key keeps the
        // stored value.
        damaged.rating = 2000000000;
        QTest::newRow("damaged rating: stars capped") << damaged << 1 << display << QVariant(star(100));
        QTest::newRow("damaged rating: sort key kept") << damaged << 1 << sort << QVariant(2000000000);

        // Unidentified locations before the last are dropped when loading.
        StoredMeasurement unidentifiedFirst;
        unidentifiedFirst.identifications = QStringList{QString(), QStringLiteral("Quarz")};
        QTest::newRow("unidentified first") << unidentifiedFirst << 4 << display << QVariant(QStringLiteral("Quarz"));
        StoredMeasurement unidentifiedLast;
        unidentifiedLast.identifications = QStringList{QStringLiteral("Quarz"), QString()};
        // The kept empty identification still adds an empty entry after the comma, yet the count
        // shown is 1.
        QTest::newRow("unidentified last") << unidentifiedLast << 4 << display << QVariant(QStringLiteral("Quarz, "));
        QTest::newRow("unidentified last count") << unidentifiedLast << 0 << display << QVariant(1);
    }

    void columnsAndRoles()
    {
        QFETCH(StoredMeasurement, stored);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        QTemporaryDir root;
        storeMeasurement(root.path(), QStringLiteral("m"), stored);
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QCOMPARE(model.rowCount(), 1);
        const QVariant actual = model.data(model.index(0, column), role);
        QCOMPARE(actual, expected);
    }

    // The root is given with a trailing "/./". The path role must still equal the folder that
    // storeMeasurement returned, so paths are expected in clean form.
    void savedDateAndPath()
    {
        QTemporaryDir root;
        const QString path = storeMeasurement(root.path(), QStringLiteral("m"));
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path() + QStringLiteral("/./"));
        QVERIFY(waitForScan(model));
        // Column 6 holds the saved date. Its sort role carries milliseconds since the epoch.
        const QModelIndex saved = model.index(0, 6);
        const QDateTime savedDate = QDateTime::fromMSecsSinceEpoch(saved.data(SaveDataBrowseModel::SortRole).toLongLong());
        // The measurement was written moments ago, so the date must lie within ten minutes of now.
        QVERIFY(savedDate.isValid() && qAbs(savedDate.secsTo(QDateTime::currentDateTime())) < 600);
        QCOMPARE(saved.data().toString(), QLocale().toString(savedDate, QLocale::ShortFormat));
        QCOMPARE(saved.data(SaveDataBrowseModel::PathRole).toString(), path);
        // rowOfPath accepts a trailing slash, and it returns -1 for the root, which is not a
        // measurement.
        QCOMPARE(model.rowOfPath(path + QStringLiteral("/")), 0);
        QCOMPARE(model.rowOfPath(root.path()), -1);
    }

    void headers()
    {
        SaveDataBrowseModel model;
        QStringList titles;
        for (int section = 0; section < model.columnCount(); ++section)
            titles << model.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"#", "Bewertung", "Sammlung", "Bezeichnung", "Inhalte", "Erstellt",
                                      "Geändert", "Eindeutige ID"}));
        // Section 8, vertical headers and roles other than display give an invalid QVariant.
        QCOMPARE(model.headerData(8, Qt::Horizontal), QVariant());
        QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    }

    // Unparsable metadata.json drops that folder silently, while its sibling still loads.
    void damagedMetadataGivesNoRow()
    {
        QTemporaryDir root;
        storeMeasurement(root.path(), QStringLiteral("good"));
        makeFolder(root.path() + QStringLiteral("/bad"));
        writeFixture(root, QStringLiteral("bad/metadata.json"), "{ not json");
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QCOMPARE(rowPaths(model, root.path()), QStringList{QStringLiteral("good")});
    }

    void reloadEntry()
    {
        QTemporaryDir root;
        const QString path = storeMeasurement(root.path(), QStringLiteral("m"));
        SaveDataBrowseModel model;
        model.setSourceDirectory(root.path());
        QVERIFY(waitForScan(model));
        QSignalSpy changed(&model, &SaveDataBrowseModel::dataChanged);
        // -1 and 1 lie outside the single row, so both calls must change nothing and emit nothing.
        model.reloadEntry(-1);
        model.reloadEntry(1);
        QCOMPARE(changed.count(), 0);

        SaveData edited;
        QVERIFY(edited.load(path, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
        edited.mutableMetadata()->owner = QStringLiteral("Süd");
        // Stores the edited measurement back into the same folder "m", so the row's path stays the
        // same.
        QVERIFY(edited.storeToFolder(root.path(), QStringLiteral("m"), SaveData::allSectors));
        model.reloadEntry(0);
        // A reload emits one dataChanged that spans the whole row, from column 0 to column 7.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, 7));
        QCOMPARE(model.index(0, 0).data(SaveDataBrowseModel::OwnerRole).toString(), QStringLiteral("Süd"));

        // Once its folder is deleted, a reload keeps the row and its path but empties its values:
        // count 0 and no owner. That is the state the filter treats as empty.
        QVERIFY(QDir(path).removeRecursively());
        model.reloadEntry(0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data(SaveDataBrowseModel::PathRole).toString(), path);
        QCOMPARE(model.index(0, 0).data().toInt(), 0);
        QCOMPARE(model.index(0, 0).data(SaveDataBrowseModel::OwnerRole).toString(), QString());
    }
};

QTEST_MAIN(TestSaveDataBrowseModel)
#include "tst_savedatabrowsemodel.moc"
