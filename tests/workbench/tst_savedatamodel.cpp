// The measurement model: its tree under QAbstractItemModelTester through
// every point operation, the texts, icons and tables it shows, and storing.
#include "measurementfixtures.h"
#include "savedatamodel.h"
#include "sharedresources.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QIcon>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The kinds of point the data() rows are built from; each one changes only what it needs in a
// measured point, so a row fails only because of that change.
enum class SectorKind { Measured, Empty, UnequalSpectrum, Image640x480 };

// Every kind starts from measuredSector(2) and then alters one thing. Empty replaces everything
// with a default sector. UnequalSpectrum drops the last raw y value so x and y differ in length,
// and it clears the search-result image. Image640x480 replaces the laser photo with one of a known
// size.
SaveDataSector sectorOfKind(SectorKind kind)
{
    SaveDataSector sector = measuredSector(2);
    switch (kind) {
    case SectorKind::Empty:
        sector = SaveDataSector();
        break;
    case SectorKind::UnequalSpectrum:
        // With y one value shorter than x, the rows expect a point count of -1, an empty preview
        // text and the attention icon.
        sector.exposure_data.rawSpectrum.y.removeLast();
        // The point's own PreviewRole is this image, so the "point preview of null result" row
        // expects a null QImage.
        sector.identification_data.searchresult = QImage();
        break;
    case SectorKind::Image640x480:
        sector.with_laser = QImage(640, 480, QImage::Format_RGB32);
        // A QImage built from a size has uninitialised pixels, so it is filled to give the photo
        // defined contents.
        sector.with_laser.fill(Qt::gray);
        break;
    case SectorKind::Measured:
        break;
    }
    return sector;
}

QImage iconImage(const QString &resource)
{
    // Scales the resource icon to 16 pixels wide, the width iconName renders the decoration at, so
    // the two images can be compared directly.
    return QPixmap(resource).scaledToWidth(16, Qt::SmoothTransformation).toImage();
}

QString iconName(const QVariant &decoration)
{
    // Renders the decoration at 16x16 and compares it with the two known icons. An unexpected icon
    // gives "other", so the QCOMPARE failure prints a name rather than image data. An invalid
    // variant yields an empty QIcon and also gives "other".
    const QImage shown = decoration.value<QIcon>().pixmap(QSize(16, 16)).toImage();
    if (shown == iconImage(QStringLiteral(":/icons/task-complete.png")))
        return QStringLiteral("complete");
    if (shown == iconImage(QStringLiteral(":/icons/task-attention.png")))
        return QStringLiteral("attention");
    return QStringLiteral("other");
}

// The row counts of the model match the points of its measurement.
bool treeMatchesData(SaveDataModel &model)
{
    // The top level has one row for each sector of the measurement.
    if (model.rowCount() != model.saveData().sectors().size())
        return false;
    for (int row = 0; row < model.rowCount(); ++row) {
        // Every point must have exactly itemsPerSector children, also after rows were added,
        // replaced or removed.
        if (model.rowCount(model.index(row, 0)) != SaveDataModel::itemsPerSector)
            return false;
    }
    return true;
}

int boldRow(const SaveDataModel &model)
{
    // The model marks the current point with a bold font, so this finds the current row. It gives
    // -1 when no row is bold, and the last bold row if several are.
    int bold = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, 0), Qt::FontRole).value<QFont>().bold())
            bold = row;
    }
    return bold;
}

SaveDataMetadata someMetadata()
{
    // A fixed unique_ident gives the "no date" row a known ID-Nummer to look for.
    SaveDataMetadata metadata = measurement(0, 1).metadata();
    metadata.unique_ident = QStringLiteral("0123-id");
    return metadata;
}

// Collects the model tester's complaints. Its check that the row after a
// removed one keeps its data does not fit this model: point names carry
// their row number, so those complaints are left out.
QStringList testerComplaints;
// The handler that was active before collectComplaints. Messages from other categories go on to
// it, and the scope guard in the tree test installs it again.
QtMessageHandler previousHandler = nullptr;

void collectComplaints(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the tester's own category is collected. It reports as warnings because it runs in
    // Warning mode.
    if (context.category && QByteArray(context.category) == "qt.modeltest") {
        if (!message.contains(QStringLiteral("c.next")))
            testerComplaints << message;
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

// Lets SectorKind be a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(SectorKind)

class TestSaveDataModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // The model shows sector as its one point: as given, or as read back
    // from the folder it was stored to.
    bool showPoint(SaveDataModel &model, const SaveDataSector &sector, bool readBack)
    {
        // The point added here is current, so updateCurrentSector fills it with sector.
        model.addSector();
        model.updateCurrentSector(sector);
        if (!readBack)
            return true;
        const QString parent = m_home.filePath(QStringLiteral("stored"));
        // The folder is removed first so that each read-back starts from nothing. The test rows
        // call this twice for each row, and rows share one home.
        QDir(parent).removeRecursively();
        // Loads only if storing succeeded, from the path the store recorded. A single row
        // afterwards shows the point survived the round trip whole.
        return model.store(parent, -1) && model.load(model.saveData().path()) && model.rowCount() == 1;
    }

    static QString preview(const SaveDataModel &model, int item)
    {
        // The PreviewRole text of an item row under the first point; items 6 and 8 are the
        // identification and exposure tables.
        return model.data(model.index(item, 0, model.index(0, 0)), SaveDataModel::PreviewRole).toString();
    }

    // The value in the row of label of an HTML table.
    static QString tableValue(const QString &table, const QString &label)
    {
        // The label is escaped so that it is matched literally. The lazy (.*?) stops at the first
        // </td>, so "<b>Gain</b></td><td>151 e-/count</td>" yields "151 e-/count", and an empty
        // cell yields "".
        const QRegularExpression row(QStringLiteral("<b>%1</b></td><td>(.*?)</td>")
                                         .arg(QRegularExpression::escape(label)));
        const QRegularExpressionMatch match = row.match(table);
        // A missing row gives a text naming the label and the whole table. This cannot be mistaken
        // for an empty cell, and a failing QCOMPARE shows the table.
        return match.hasMatch() ? match.captured(1) : QStringLiteral("(no row %1 in %2)").arg(label, table);
    }

private slots:
    void initTestCase()
    {
        // The temporary home must exist before the environment is pointed at it.
        QVERIFY(m_home.isValid());
        // Isolation is done once, before any slot runs, so stored folders land under m_home.
        isolateTestEnvironment(QStringLiteral("tst_savedatamodel"), m_home.path());
        initSharedResources();
    }

    void pointOperationsKeepTheTreeConsistent()
    {
        testerComplaints.clear();
        // The handler is installed before the tester is built, so complaints from the tester's
        // first checks are caught as well.
        previousHandler = qInstallMessageHandler(collectComplaints);
        // The guard restores the handler even when a failing QCOMPARE returns early from this
        // slot.
        auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        SaveDataModel model;
        // In Warning mode the tester logs its complaints instead of failing at once. The check at
        // the end sees them after the row-number complaints have been filtered out.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        QCOMPARE(model.rowCount(), 0);

        model.addSector();
        model.addSector(); // the current point is still empty
        // The second addSector left the row count at 1 because the current point was still empty.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(boldRow(model), 0);
        model.updateCurrentSector(measuredSector(1));
        model.addSector();
        model.updateCurrentSector(measuredSector(2));
        // Rows now hold two measured points and an empty current third one.
        model.addSector(); // empty third point
        QCOMPARE(model.rowCount(), 3);

        // Replacement: the empty last point is dropped by the next addition.
        model.setCurrentSectorIndex(0);
        // Selecting point 0 makes it current, while the empty point 2 stays in place.
        QCOMPARE(boldRow(model), 0);
        // A persistent index stays equal only if its row is not removed; the comparison below
        // shows that the replacement left row 1 alone.
        const QPersistentModelIndex second = model.index(1, 0);
        // The current point 0 is measured, so a new point is appended and the empty last one is
        // dropped. The count stays 3 and the new point, row 2, becomes current.
        model.addSector();
        QVERIFY(treeMatchesData(model));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(boldRow(model), 2);
        // The points kept keep their identity.
        QCOMPARE(second, model.index(1, 0));

        model.updateCurrentSector(measuredSector(3));
        model.setCurrentSectorIndex(1);
        // Indexes 7 and -1 are out of range and are ignored; the count check that follows shows
        // nothing was removed.
        model.removeSector(7);
        model.removeSector(-1);
        QCOMPARE(model.rowCount(), 3);
        // Removing row 0 while row 1 is current moves the current mark with its point to row 0.
        model.removeSector(0);
        QVERIFY(treeMatchesData(model));
        QCOMPARE(boldRow(model), 0);
        // Names carry the row number, so the former second point is now "Nr. 1", while its mineral
        // name (Görgeyit 2) shows it is the same point.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Messpunkt Nr. 1 (Görgeyit 2)"));
        model.removeSector(0); // the current first point: the next one becomes current
        QCOMPARE(boldRow(model), 0);
        // The point that followed, filled with measuredSector(3), became first and current.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Messpunkt Nr. 1 (Görgeyit 3)"));

        model.clear();
        QCOMPARE(model.rowCount(), 0);
        // After clear, one addition gives a single empty point with its full set of children.
        model.addSector();
        QVERIFY(treeMatchesData(model));
        // An empty current point that is kept (its frame is awaited) gets a new point after it.
        model.addSector({0});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(boldRow(model), 1);
        model.addSector({0});
        QCOMPARE(model.rowCount(), 2); // the new point is empty and not kept
        // Selecting point 0 again makes the kept empty point current.
        model.setCurrentSectorIndex(0);
        // Both empty points are kept, so a third is appended and becomes current.
        model.addSector({0, 1});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(boldRow(model), 2);
        QVERIFY(treeMatchesData(model));
        // Any complaint that was not filtered out fails here, with all complaints printed one per
        // line.
        QVERIFY2(testerComplaints.isEmpty(), qPrintable(testerComplaints.join(QLatin1Char('\n'))));
    }

    void updateRefreshesTheCurrentPointsItems()
    {
        SaveDataModel model;
        for (int i = 0; i < 2; ++i) {
            model.addSector();
            model.updateCurrentSector(measuredSector(i));
        }
        // Point 0 of two is made current, so the update must touch it and not the last point.
        model.setCurrentSectorIndex(0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.updateCurrentSector(measuredSector(5));
        // One signal must cover the whole update of the point.
        QCOMPARE(changed.size(), 1);
        const QModelIndex first = changed.at(0).at(0).toModelIndex();
        const QModelIndex last = changed.at(0).at(1).toModelIndex();
        QCOMPARE(first, model.index(0, 0, model.index(0, 0)));
        // The range runs from item 0, column 0 to item 8, column 1: all nine children of point 0
        // in both columns.
        QCOMPARE(last, model.index(8, 1, model.index(0, 0)));
        // The changed exposure time is found in sector 0, so the data went to the current point.
        QCOMPARE(model.saveData().sectors().at(0).exposure_data.exp_time, 15);
    }

    void data_data()
    {
        QTest::addColumn<SectorKind>("kind");
        // Item is a child row under point 0; -1 selects the top-level point row in the given
        // column.
        QTest::addColumn<int>("item"); // -1: the point itself
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");

        const int display = Qt::DisplayRole;
        const int decoration = Qt::DecorationRole;
        const QStringList names{"Foto der Probe (mit Laser)", "Spektrum (Graph)", "Spektrum (Rohdaten)",
                                "Spektrum (Prozessierte Daten)", "Spektrum (Graph Rohdaten)",
                                "Spektrum (CCD-Rohbild)", "Bibliotheks-Suchergebnis",
                                "Bibliotheks-Suchergebnis (Tabelle)", "Spektrum Aufnahmedaten"};
        // The nine items, in row order; the row under a point equals its position in this list.
        for (int item = 0; item < names.size(); ++item)
            QTest::addRow("name %d", item) << SectorKind::Measured << item << 0 << display << QVariant(names.at(item));
        QTest::newRow("point name") << SectorKind::Measured << -1 << 0 << display
                                    << QVariant(QStringLiteral("Messpunkt Nr. 1 (Görgeyit 2)"));
        QTest::newRow("unidentified point") << SectorKind::Empty << -1 << 0 << display
                                            << QVariant(QStringLiteral("Messpunkt Nr. 1 (nicht identifiziert)"));
        QTest::newRow("point column 1") << SectorKind::Measured << -1 << 1 << display << QVariant();
        // Column 1 of an image item shows its size as width x height; a null image shows an empty
        // string.
        QTest::newRow("size text") << SectorKind::Image640x480 << 0 << 1 << display << QVariant(QStringLiteral("640x480"));
        QTest::newRow("size of a null image") << SectorKind::Empty << 0 << 1 << display << QVariant(QString());
        QTest::newRow("graph size") << SectorKind::Measured << 1 << 1 << display << QVariant(QStringLiteral("60x40"));
        QTest::newRow("table size") << SectorKind::Measured << 7 << 1 << display << QVariant(QStringLiteral("20x40"));
        // For spectrum items, column 1 holds the number of points as an int, not as text.
        QTest::newRow("point count") << SectorKind::Measured << 2 << 1 << display << QVariant(40);
        QTest::newRow("processed point count") << SectorKind::Measured << 3 << 1 << display << QVariant(30);
        // When x and y have different lengths, the count is -1 rather than either length.
        QTest::newRow("unequal x and y") << SectorKind::UnequalSpectrum << 2 << 1 << display << QVariant(-1);
        QTest::newRow("empty spectrum count") << SectorKind::Empty << 2 << 1 << display << QVariant(0);
        QTest::newRow("identification has no value") << SectorKind::Measured << 6 << 1 << display << QVariant();
        QTest::newRow("unequal spectrum text") << SectorKind::UnequalSpectrum << 2 << 0 << int(SaveDataModel::PreviewRole)
                                               << QVariant(QString());
        QTest::newRow("point preview of null result") << SectorKind::UnequalSpectrum << -1 << 0
                                                      << int(SaveDataModel::PreviewRole) << QVariant(QImage());
        QTest::newRow("photo icon") << SectorKind::Measured << 0 << 0 << decoration << QVariant(QStringLiteral("complete"));
        QTest::newRow("missing photo icon") << SectorKind::Empty << 0 << 0 << decoration << QVariant(QStringLiteral("attention"));
        QTest::newRow("unequal spectrum icon") << SectorKind::UnequalSpectrum << 2 << 0 << decoration
                                               << QVariant(QStringLiteral("attention"));
        QTest::newRow("raw spectrum icon") << SectorKind::Measured << 2 << 0 << decoration
                                           << QVariant(QStringLiteral("complete"));
        QTest::newRow("processed spectrum icon") << SectorKind::Measured << 3 << 0 << decoration
                                                 << QVariant(QStringLiteral("complete"));
        QTest::newRow("empty spectrum icon") << SectorKind::Empty << 3 << 0 << decoration
                                             << QVariant(QStringLiteral("attention"));
        QTest::newRow("empty identification icon") << SectorKind::Empty << 6 << 0 << decoration
                                                   << QVariant(QStringLiteral("complete"));
        QTest::newRow("empty exposure icon") << SectorKind::Empty << 8 << 0 << decoration
                                             << QVariant(QStringLiteral("attention"));
        QTest::newRow("exposure icon") << SectorKind::Measured << 8 << 0 << decoration
                                       << QVariant(QStringLiteral("complete"));
        QTest::newRow("no icon in column 1") << SectorKind::Measured << 0 << 1 << decoration << QVariant();
        QTest::newRow("no icon on a point") << SectorKind::Measured << -1 << 0 << decoration << QVariant();
    }

    void data()
    {
        QFETCH(SectorKind, kind);
        QFETCH(int, item);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);

        SaveDataModel model;
        model.addSector();
        model.updateCurrentSector(sectorOfKind(kind));
        const QModelIndex point = model.index(0, 0);
        // For item -1 the index is the point row itself, so column 1 of a point can be checked
        // too.
        const QModelIndex index = item < 0 ? model.index(0, column) : model.index(item, column, point);
        QVariant value = model.data(index, role);
        // Decorations are turned into names so QCOMPARE compares strings. An invalid value is left
        // as it is, for the rows that expect no icon.
        if (role == Qt::DecorationRole && value.isValid())
            value = iconName(value);
        QCOMPARE(value, expected);
    }

    void previewContents()
    {
        SaveDataModel model;
        model.addSector();
        SaveDataSector sector = measuredSector(1);
        // Values chosen to show the text format of the raw spectrum: 100.123456 gives "100.1",
        // 2000.4 gives "2000", 1.0 gives "1", and 12345.678 gives "1.235e+04". Pairs are separated
        // by a tab and each pair ends with a newline.
        sector.exposure_data.rawSpectrum.x = {100.123456, 2000.4};
        sector.exposure_data.rawSpectrum.y = {1.0, 12345.678};
        // Markup in a mineral name must be escaped in the table: "<b>A & B</b>" must appear as
        // "&lt;b&gt;A &amp; B&lt;/b&gt;".
        sector.identification_data.mineral_suggested_auto = QStringLiteral("<b>A & B</b>");
        sector.identification_data.mineral_final_identification = QStringLiteral("<b>A & B</b>");
        model.updateCurrentSector(sector);
        const QModelIndex point = model.index(0, 0);
        auto preview = [&](int item) { return model.data(model.index(item, 0, point), SaveDataModel::PreviewRole); };
        // The photo item previews the laser image itself.
        QCOMPARE(preview(0).value<QImage>(), sector.with_laser);
        QCOMPARE(preview(2).toString(), QStringLiteral("100.1\t1\n2000\t1.235e+04\n"));
        const QString identification = preview(6).toString();
        QVERIFY(identification.startsWith(QStringLiteral("<html><body><table><tr><td style=\"white-space:nowrap\"><b>Automatisch identifiziert</b></td>")));
        QVERIFY(identification.contains(QStringLiteral("<td>&lt;b&gt;A &amp; B&lt;/b&gt;</td>")));
        QVERIFY(identification.contains(QStringLiteral("<b>Match-Qualität</b></td><td>1.87654</td>")));
        const QString exposure = preview(8).toString();
        QVERIFY(exposure.contains(QStringLiteral("<b>Belichtungszeit</b></td><td>11 s</td>")));
        QVERIFY(exposure.contains(QStringLiteral("<b>Gain</b></td><td>151 e-/count</td>")));
        QVERIFY(exposure.contains(QStringLiteral("<b>Temperatur Kamera</b></td><td>-8.87654 °C</td>")));
        // The point's own preview is the library search-result image.
        QCOMPARE(model.data(point, SaveDataModel::PreviewRole).value<QImage>(), sector.identification_data.searchresult);
    }

    // The score beside a result is that result's own, as the summary prints
    // it; the stored fields keep their meaning (auto_korrelation stays the
    // best row's score), also when read back from the folder.
    void scoreBesideTheResult_data()
    {
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<double>("automaticScore");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<double>("pickedScore");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("shown");
        // An automatic suggestion with no row picked shows the automatic score beside the result.
        QTest::newRow("automatic suggestion") << "Calcit" << 8.95 << "" << -1.0 << "Calcit" << "8.95";
        QTest::newRow("row picked by hand") << "" << 8.95 << "Quarz" << 2.28 << "Quarz" << "2.28";
        // 0 is also what folders hold that were written before the picked
        // row's score was kept: the summary prints none.
        QTest::newRow("row of score 0 picked by hand") << "" << 8.95 << "Albit" << 0.0 << "Albit" << "";
        // A result typed by hand matches neither suggestion, so no score is printed.
        QTest::newRow("name typed by hand") << "Calcit" << 8.95 << "Quarz" << 2.28 << "Bergkristall" << "";
        QTest::newRow("not identified") << "" << 8.95 << "" << -1.0 << "" << "";
    }

    void scoreBesideTheResult()
    {
        QFETCH(QString, automatic);
        QFETCH(double, automaticScore);
        QFETCH(QString, picked);
        QFETCH(double, pickedScore);
        QFETCH(QString, result);
        QFETCH(QString, shown);
        SaveDataSector sector = measuredSector(1);
        IdentificationData &identification = sector.identification_data;
        identification.mineral_suggested_auto = automatic;
        identification.auto_korrelation = automaticScore;
        identification.mineral_suggested_manual = picked;
        identification.manual_korrelation = pickedScore;
        identification.mineral_final_identification = result;
        // Each row runs twice, once as given and once after a store and load, so the score shown
        // must not depend on where the data came from.
        for (const bool readBack : {false, true}) {
            SaveDataModel model;
            QVERIFY(showPoint(model, sector, readBack));
            const QString table = preview(model, 6);
            QCOMPARE(tableValue(table, QStringLiteral("Match-Qualität")), shown);
            QCOMPARE(tableValue(table, QStringLiteral("Automatisch identifiziert")), automatic);
            QCOMPARE(tableValue(table, QStringLiteral("Manuell ausgewählt")), picked);
            // Showing the picked row's score must leave auto_korrelation as set.
            QCOMPARE(model.saveData().sectors().at(0).identification_data.auto_korrelation, automaticScore);
        }
    }

    // A point holding only a picture leaves what an exposure measures empty,
    // without a tick; an exposure's own zeros are shown.
    void valuesNotMeasuredStayEmpty_data()
    {
        QTest::addColumn<bool>("exposed");
        QTest::addColumn<QStringList>("values"); // time, gain, temperature
        QTest::addColumn<QString>("icon");
        QTest::newRow("picture alone") << false << QStringList{"", "", ""} << "attention";
        QTest::newRow("exposure at 0 °C and gain 0") << true << QStringList{"1 s", "0 e-/count", "0 °C"} << "complete";
    }

    void valuesNotMeasuredStayEmpty()
    {
        QFETCH(bool, exposed);
        QFETCH(QStringList, values);
        QFETCH(QString, icon);
        for (const bool readBack : {false, true}) {
            SaveDataModel model;
            // pictureSector(exposed) gives a point holding a picture, with or without exposure
            // values.
            QVERIFY(showPoint(model, pictureSector(exposed), readBack));
            const QString table = preview(model, 8);
            QCOMPARE(tableValue(table, QStringLiteral("Belichtungszeit")), values.at(0));
            QCOMPARE(tableValue(table, QStringLiteral("Gain")), values.at(1));
            QCOMPARE(tableValue(table, QStringLiteral("Temperatur Kamera")), values.at(2));
            // The exposure item's icon must match whether the values are absent or real zeros.
            QCOMPARE(iconName(model.data(model.index(8, 0, model.index(0, 0)), Qt::DecorationRole)), icon);
        }
    }

    void metadataTable_data()
    {
        QTest::addColumn<bool>("yearOnly");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<int>("createdAs");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // The version row shows the current version followed by the version the folder was created
        // as.
        QTest::newRow("year only") << true << false << 10
                                   << QStringList{"<b>Fundjahr</b></td><td>1987</td>", "<td>11 (erstellt: 10)</td>"}
                                   << QStringList{"Funddatum"};
        QTest::newRow("full date") << false << false << 10
                                   << QStringList{"<b>Funddatum</b></td><td>"
                                                  + QLocale::system().toString(QDate(1987, 6, 5), QLocale::ShortFormat)}
                                   << QStringList{"Fundjahr"};
        // With no date, neither date row appears, so the ID-Nummer row is checked instead.
        QTest::newRow("no date") << false << true << 10 << QStringList{"<b>ID-Nummer</b></td><td>0123-id</td>"}
                                 << QStringList{"Fundjahr", "Funddatum"};
        // A created_as_version of 0 is shown as "8 oder früher" instead of a number.
        QTest::newRow("8 or earlier") << true << false << 0 << QStringList{"<td>11 (erstellt: 8 oder früher)</td>"}
                                      << QStringList{};
        QTest::newRow("escaped owner") << true << false << 10
                                       << QStringList{"<b>Besitzer</b></td><td>&lt;b&gt;A &amp; B&lt;/b&gt;</td>"}
                                       << QStringList{"<b>A & B</b>"};
    }

    void metadataTable()
    {
        QFETCH(bool, yearOnly);
        QFETCH(bool, noDate);
        QFETCH(int, createdAs);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        SaveDataModel model;
        SaveDataMetadata metadata = someMetadata();
        metadata.owner = QStringLiteral("<b>A & B</b>");
        metadata.found_date_year_only = yearOnly;
        metadata.nodate = noDate;
        metadata.created_as_version = createdAs;
        QSignalSpy changed(&model, &SaveDataModel::metadataChanged);
        model.setMetadata(metadata);
        // setMetadata emits metadataChanged once and marks the save data as modified.
        QCOMPARE(changed.size(), 1);
        QVERIFY(model.saveData().isModified());

        model.addSector();
        // While the model holds only empty points, MetadataRole gives nothing.
        QVERIFY(!model.data(model.index(0, 0), SaveDataModel::MetadataRole).isValid()); // only empty points
        model.updateCurrentSector(measuredSector(1));
        // Any index may be asked; item 3, column 1 of the first point is used to show that the
        // position does not matter.
        const QString table = model.data(model.index(3, 1, model.index(0, 0)), SaveDataModel::MetadataRole).toString();
        QVERIFY(table.startsWith(QStringLiteral("<html><body><table><tr><td style=\"white-space:nowrap\"><b>Sammlung</b></td>")));
        // An invalid index gives the same table, so the role does not depend on the index.
        QCOMPARE(model.data(QModelIndex(), SaveDataModel::MetadataRole).toString(), table);
        for (const QString &text : present)
            QVERIFY2(table.contains(text), qPrintable(table));
        for (const QString &text : absent)
            QVERIFY2(!table.contains(text), qPrintable(table));
    }

    void outOfRangeIndexesGiveNothing()
    {
        SaveDataModel model;
        model.addSector();
        // Row 1 does not exist in a one-point model, and neither do children of it; both give an
        // invalid variant.
        QVERIFY(!model.data(model.index(1, 0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(0, 0, model.index(1, 0)), Qt::DisplayRole).isValid());
        // An out-of-range current index is ignored, so point 0 stays bold.
        model.setCurrentSectorIndex(5);
        QCOMPARE(boldRow(model), 0);
    }

    void storeWritesEveryPoint()
    {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        SaveDataModel model;
        for (int i = 0; i < 2; ++i) {
            model.addSector();
            model.updateCurrentSector(measuredSector(i));
        }
        QVERIFY(model.store(parent.path(), -1));
        // Storing clears the modified flag.
        QVERIFY(!model.saveData().isModified());
        SaveData back;
        // Loading only the metadata part still reports both sectors, so every point was written.
        QVERIFY(back.load(model.saveData().path(), SaveData::PartMetadata));
        QCOMPARE(back.sectors().size(), 2);
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestSaveDataModel)
#include "tst_savedatamodel.moc"
