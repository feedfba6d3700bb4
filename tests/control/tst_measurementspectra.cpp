#include "autocalibration.h"
#include "backups.h"
#include "simulatedframes.h"
#include "calibration.h"
#include "cameraimages.h"
#include "controlfixtures.h"
#include "dialogdisplaysavedata.h"
#include "fixtures.h"
#include "framespectrum.h"
#include "linearmotor.h"
#include "mainwindow.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "poolblockers.h"
#include "ramanspectrometerdevice.h"
#include "rlibrary.h"
#include "sampledatadialog.h"
#include "savedata.h"
#include "savedatadisplaywidget.h"
#include "savedatamodel.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumfiles.h"
#include "spectrumprocessingwidget.h"
#include "syntheticminerals.h"
#include "testenvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QScopeGuard>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int waitMs = 30000;

// The simulated sensor's column spectrum of the calibration lamp.
RamanData<RawPixels> lampSpectrum()
{
    AsiSimulation::Scene lamp;
    lamp.lampSlideIn = true;
    lamp.calibrationLampOn = true;
    const QVector<float> rates = AsiSimulation::spectralColumnRates(lamp);
    RamanData<RawPixels> spectrum;
    for (int column = 0; column < rates.size(); ++column) {
        spectrum.x.append(column);
        spectrum.y.append(rates[column]);
    }
    return spectrum;
}

RamanData<RawPixels> flatSpectrum(int points, double level)
{
    RamanData<RawPixels> spectrum;
    for (int i = 0; i < points; ++i) {
        spectrum.x.append(i);
        spectrum.y.append(level);
    }
    return spectrum;
}

// A frame of size whose pixels rise with the seed, so that frames differ.
QVector<quint16> frameOf(QSize size, int seed)
{
    QVector<quint16> frame(size.width() * size.height());
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = quint16((i * 7 + seed * 131) % 4000);
    return frame;
}

// A frame whose columns, read as wavenumbers, show the mineral's spectrum.
QVector<quint16> mineralFrame(const SyntheticMineral &mineral, int index, QSize size)
{
    const RamanData<Wavenumbers> spectrum = measuredSpectrum({{mineral, 1.0}}, exampleConditions(index));
    QVector<quint16> frame(size.width() * size.height());
    for (int column = 0; column < size.width(); ++column) {
        const auto next = std::lower_bound(spectrum.x.begin(), spectrum.x.end(), double(column));
        double value = 0.0;
        if (next != spectrum.x.begin() && next != spectrum.x.end()) {
            const int i = int(next - spectrum.x.begin());
            const double t = (column - spectrum.x[i - 1]) / (spectrum.x[i] - spectrum.x[i - 1]);
            value = spectrum.y[i - 1] + t * (spectrum.y[i] - spectrum.y[i - 1]);
        }
        for (int row = 0; row < size.height(); ++row)
            frame[row * size.width() + column] = quint16(std::clamp(value, 0.0, 60000.0));
    }
    return frame;
}

const SyntheticMineral &mineralNamed(const QString &name)
{
    const QVector<SyntheticMineral> &minerals = syntheticMinerals();
    return *std::find_if(minerals.begin(), minerals.end(),
                         [&](const SyntheticMineral &mineral) { return mineral.name == name; });
}

// A second reference of quartz, its bands shifted and one of calcite's
// added: a quartz spectrum scores it lower than the first.
bool writeSecondQuartzReference(const QString &folder)
{
    SyntheticMineral variant = mineralNamed(QStringLiteral("Quartz"));
    for (RamanBand &band : variant.bands)
        band.position += 6;
    variant.bands.append({1086, 0.8, 4});
    const QString name = syntheticLibraryFileName(variant, int(syntheticMinerals().size()));
    return writeSpectrumText(referenceSpectrum(variant), QDir(folder).filePath(name), QString());
}

// Wide enough for the spectrum of every synthetic mineral.
const QSize mineralFrameSize(1801, 32);

// A frame of a narrow line where no synthetic mineral has one, on a flat
// ground: it matches no library entry.
QVector<quint16> unmatchedFrame()
{
    QVector<quint16> frame(mineralFrameSize.width() * mineralFrameSize.height(), 200);
    for (int column = 0; column < mineralFrameSize.width(); ++column) {
        const double line = 3000.0 * std::exp(-std::pow((column - 1620) / 3.0, 2));
        for (int row = 0; row < mineralFrameSize.height(); ++row)
            frame[row * mineralFrameSize.width() + column] += quint16(line);
    }
    return frame;
}

// The text of a stored location's summary, ligatures spelled out; empty
// when pdftotext cannot read it.
QString summaryTextOf(const QString &locationFolder)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {locationFolder + QStringLiteral("summary.pdf"), QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return QString();
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    const char *const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    for (int i = 0; i < 5; ++i)
        text.replace(QChar(0xfb00 + i), QLatin1String(ligatures[i]));
    return text;
}

// Files written by this process fail while it lives (no signal, EFBIG).
class FileWritesFail
{
public:
    FileWritesFail()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit none = saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FileWritesFail() { setrlimit(RLIMIT_FSIZE, &saved); }

private:
    rlimit saved{};
};

} // namespace

class TestMeasurementSpectra : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    QTemporaryDir libraryDir;
    std::unique_ptr<RamanSpectrometerDevice> simulated;
    std::unique_ptr<MainWindow> window;

    RamanSpectrometerDevice *device() { return simulated.get(); }
    SaveDataModel *model() { return window->findChild<SaveDataModel *>(); }
    const SaveDataSector &location() { return model()->saveData().constCurrentSector(); }
    QString calibrationPath() { return PathManager::instance()->calibrationFilePath(); }

    bool lampSlideIn(bool in)
    {
        LinearMotor *slide = device()->calibrationLampMotor();
        in ? slide->moveOn() : slide->moveOff();
        return QTest::qWaitFor([&] { return slide->isOn() == in && !device()->isBusy(); }, waitMs);
    }

    QAction *action(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }

    static SpectrumProcessingWidget *processing() { return topLevel<SpectrumAnalysisWindow>()->processingWidget(); }
    static QComboBox *resultChoice() { return child<QComboBox>(processing(), "resultSelectCombo"); }
    static QLineEdit *resultText() { return child<QLineEdit>(processing(), "EditResult"); }
    static QTableView *resultTable() { return child<QTableView>(processing(), "TViewRaBib"); }

    // A final exposure of the frame, requested at the current location,
    // until it is stored there and its search has run.
    bool exposeFinal(const QVector<quint16> &frame)
    {
        window->storeAcquisitionParameters();
        window->processExposureData(mineralFrameSize, frame, false);
        return QTest::qWaitFor([&] { return location().exposure_data.ccdRaw == frame; }, waitMs)
               && QTest::qWaitFor([] { return scored(); }, waitMs);
    }

    // The table shows the library and the scores of a search.
    static bool scored()
    {
        return !resultTable()->model()->index(0, 0).data().toString().isEmpty()
               && processing()->identificationResult().score != -1.0;
    }

    bool exposeMineral(const QString &name, int conditions)
    {
        return exposeFinal(mineralFrame(mineralNamed(name), conditions, mineralFrameSize));
    }

    // The table row showing the mineral becomes the only one selected, as a click selects it.
    static void clickResultRow(const QString &mineral)
    {
        QAbstractItemModel *rows = resultTable()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 1).data().toString() == mineral) {
                resultTable()->selectRow(row);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no row of ") + mineral));
    }

    // The names of the selected table rows.
    static QStringList selectedRows()
    {
        QStringList names;
        for (const QModelIndex &index : resultTable()->selectionModel()->selectedRows(1))
            names << index.data().toString();
        return names;
    }

    // The user's final result for the exposure held; returns its text.
    static QString chooseByHand(const QString &choice)
    {
        if (choice == QLatin1String("picked row")) {
            resultChoice()->setCurrentIndex(1);
            clickResultRow(QStringLiteral("Albite"));
        } else if (choice == QLatin1String("typed name")) {
            resultChoice()->setCurrentIndex(2);
            resultText()->clear();
            QTest::keyClicks(resultText(), QStringLiteral("Feldspat"));
        } else {
            resultChoice()->setCurrentIndex(3);
        }
        return resultText()->text();
    }

    // What the analysis window's status bar says.
    static QString analysisNotice()
    {
        auto *bar = topLevel<SpectrumAnalysisWindow>()->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
        return bar ? bar->currentMessage() : QString();
    }

    static QString notStoredNotice(const QString &choice)
    {
        return QStringLiteral("Endergebnis „%1“ der vorigen Aufnahme wird nicht gespeichert.").arg(choice);
    }

    static QString removedNotice(const QString &identification)
    {
        return QStringLiteral("Identifikation „%1“ entfernt: Sie gehörte zur ersetzten Aufnahme.").arg(identification);
    }

    // "Als aktiv setzen" from the menu of the measurement display over a point.
    bool makeCurrent(int row)
    {
        auto *display = topLevel<DialogDisplaySaveData>();
        SaveDataDisplayWidget *widget = display->displayWidget();
        auto *tree = child<QTreeView>(widget, "treeView");
        display->show();
        if (!QTest::qWaitForWindowExposed(display))
            return false;
        qDeleteAll(widget->findChildren<QMenu *>());
        widget->doTreeContextMenu(tree->visualRect(tree->model()->index(row, 0)).center());
        QMenu *menu = widget->findChild<QMenu *>();
        if (!menu)
            return false;
        menu->hide();
        for (QAction *entry : menu->actions()) {
            if (entry->text() == QLatin1String("Als aktiv setzen")) {
                entry->trigger();
                return model()->saveData().currentSectorIndex() == row;
            }
        }
        return false;
    }

    // A final exposure with the calibration lamp's slide in, at the current
    // point; the slide is out again afterwards.
    bool exposeLamp(int seed)
    {
        const QVector<quint16> frame = frameOf(mineralFrameSize, seed);
        if (!lampSlideIn(true))
            return false;
        window->storeAcquisitionParameters();
        window->processExposureData(mineralFrameSize, frame, false);
        return QTest::qWaitFor([&] { return location().exposure_data.ccdRaw == frame; }, waitMs) && lampSlideIn(false);
    }

    // How a tree names the point: "Messpunkt Nr. 2 (Albite)".
    static QString pointText(SaveDataModel &points, int row)
    {
        return points.index(row, 0).data().toString();
    }

    static QString expectedPointText(int row, const QString &identification)
    {
        return QStringLiteral("Messpunkt Nr. %1 (%2)")
            .arg(row + 1)
            .arg(identification.isEmpty() ? QStringLiteral("nicht identifiziert") : identification);
    }

    // The saved folder, Dorrit's model of it, Orvex's tree while it shows
    // the folder, and each point's summary hold the identification expected
    // of each point.
    void verifySavedIdentifications(const SaveData &saved, const QStringList &expected, const QStringList &absent = {})
    {
        QCOMPARE(saved.sectors().size(), expected.size());
        SaveDataModel browsed;
        QVERIFY(browsed.load(saved.path()));
        for (int row = 0; row < expected.size(); ++row) {
            const QString where = QStringLiteral("point %1").arg(row + 1);
            const IdentificationData &identification = saved.sectors().at(row).identification_data;
            QVERIFY2(identification.mineral_final_identification == expected.at(row),
                     qPrintable(where + ": " + identification.mineral_final_identification));
            QCOMPARE(identification.searchresult.isNull(), expected.at(row).isEmpty());
            QCOMPARE(pointText(browsed, row), expectedPointText(row, expected.at(row)));
            if (model()->saveData().path() == saved.path())
                QCOMPARE(pointText(*model(), row), expectedPointText(row, expected.at(row)));
            const QString summary = summaryTextOf(saved.sectorFolderPath(row));
            QVERIFY2(!summary.isEmpty(), qPrintable(where));
            if (!expected.at(row).isEmpty())
                QVERIFY2(summary.contains(expected.at(row)), qPrintable(where + ": " + summary));
            for (const QString &name : absent) {
                if (name != expected.at(row))
                    QVERIFY2(!summary.contains(name), qPrintable(where + " names " + name + ": " + summary));
            }
        }
    }

    // The folders of the earlier versions that saves put into the backups.
    static QStringList overwrittenVersions()
    {
        const QString folder = backupBasePath() + QStringLiteral("/overwritten/") + backupDate().toString(Qt::ISODate);
        QStringList paths;
        for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed))
            paths << folder + QLatin1Char('/') + name;
        return paths;
    }

    // The live identifications of the spectra shown have ended, and what
    // they name is shown.
    static bool liveIdentificationsEnded()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        do {
            if (!pool->waitForDone(waitMs))
                return false;
            QCoreApplication::sendPostedEvents();
        } while (pool->activeThreadCount() > 0);
        return true;
    }

    // Saves with the specimen's data confirmed and reads the folder back.
    SaveData savedMeasurement()
    {
        window->findChild<SampleDataDialog *>()->accept();
        SaveData read;
        if (!window->saveRamanData()
            || !read.load(model()->saveData().path(), SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
            qWarning("the measurement was not saved");
        return read;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid() && libraryDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_measurementspectra"), settingsDir.path());
        QVERIFY(writeSyntheticLibrary(libraryDir.path()));
        QVERIFY(writeSecondQuartzReference(libraryDir.path()));
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(libraryDir.path(), true, false, false, {})});
        PathManager::instance()->setSavePath(settingsDir.filePath(QStringLiteral("saved")));
        simulated = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(simulated);
        window = std::make_unique<MainWindow>(device());
    }

    void init()
    {
        QFile::remove(calibrationPath());
        // The window sees the file go.
        QTRY_COMPARE_WITH_TIMEOUT(window->calibratedSpectrum(lampSpectrum()).x, lampSpectrum().x, waitMs);
        QVERIFY(window->newSample(true));
        QVERIFY(lampSlideIn(false));
        // The final exposures below are requested for the new specimen's location.
        window->storeAcquisitionParameters();
        // The analysis window shows its automatic suggestion, the status bar no message.
        resultTable()->clearSelection();
        resultChoice()->setCurrentIndex(0);
        window->statusBar()->clearMessage();
        if (auto *bar = topLevel<SpectrumAnalysisWindow>()->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
            bar->clearMessage();
    }

    void cleanupTestCase()
    {
        window.reset();
        QTest::qWait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        simulated.reset();
    }

    // Identification

    void matchText_data()
    {
        QTest::addColumn<QVector<double>>("scores");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty library") << QVector<double>{} << "(unbekannt)";
        QTest::newRow("best exactly 4") << QVector<double>{1.0, 4.0} << "(unbekannt)";
        QTest::newRow("best 4.01") << QVector<double>{4.01, 2.0} << "A (Score 4)";
        QTest::newRow("tie names the first") << QVector<double>{3.0, 7.5, 7.5} << "B (Score 7.5)";
        QTest::newRow("two digits") << QVector<double>{12.34} << "A (Score 12)";
        QTest::newRow("all low") << QVector<double>{-1.0, 0.5} << "(unbekannt)";
    }

    void matchText()
    {
        QFETCH(QVector<double>, scores);
        QFETCH(QString, text);
        const QString names = QStringLiteral("ABC");
        QCOMPARE(::matchText(scores, [&names](int index) { return QString(names.at(index)); }), text);
    }

    void identifiesAgainstTheLibrary()
    {
        const SyntheticMineral &calcite = syntheticMinerals().first();
        QCOMPARE(calcite.name, QStringLiteral("Calcite"));
        const RamanData<Wavenumbers> measured = measuredSpectrum({{calcite, 1.0}}, exampleConditions(0));
        RLibrary empty;
        QCOMPARE(identifySpectrum(measured, &empty), QStringLiteral("(unbekannt)"));
        RLibrary library;
        library.readLibraryFromDisk();
        QVERIFY(library.count() > 20);
        QVERIFY2(identifySpectrum(measured, &library).startsWith(QStringLiteral("Calcite (Score ")),
                 qPrintable(identifySpectrum(measured, &library)));
    }

    // What a completion stores of a point is what the analysis window shows
    // for its exposure: a choice made by hand for exposure A is A's; a new
    // exposure of the point (C) or of a new point (B) shows and is stored
    // with its own suggestion. A choice that went with its exposure is said.
    void eachExposureKeepsItsOwnIdentification_data()
    {
        QTest::addColumn<QString>("choice");     // made by hand for A, a Calcite
        QTest::addColumn<QStringList>("later");  // minerals of the later exposures
        QTest::addColumn<bool>("newPoints");     // each in a new location, else replacing A
        QTest::addColumn<QString>("completion"); // "save", "new location" or "analysis window's save"
        for (const char *choice : {"picked row", "typed name", "not identified"}) {
            for (const bool newPoint : {false, true}) {
                for (const char *completion : {"save", "new location", "analysis window's save"})
                    QTest::addRow("%s, then %s, %s", choice, newPoint ? "new point" : "same point", completion)
                        << choice << QStringList{QStringLiteral("Quartz")} << newPoint << completion;
            }
        }
        QTest::newRow("picked row, then a series of new points")
            << "picked row" << QStringList{"Quartz", "Baryte", "Gypsum"} << true << "save";
    }

    void eachExposureKeepsItsOwnIdentification()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, later);
        QFETCH(bool, newPoints);
        QFETCH(QString, completion);
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 0));
        QCOMPARE(resultText()->text(), QStringLiteral("Calcite"));
        const QString chosen = chooseByHand(choice);
        QVERIFY(!chosen.isEmpty() && chosen != QLatin1String("Calcite"));

        // What the window shows of each later exposure once its search has run.
        QStringList shown;
        QStringList said;
        for (int point = 0; point < later.size(); ++point) {
            if (newPoints)
                action("actionNewSector")->trigger();
            QVERIFY(exposeMineral(later.at(point), point + 1));
            shown << QStringLiteral("%1, choice %2, rows selected: %3")
                         .arg(resultText()->text())
                         .arg(resultChoice()->currentIndex())
                         .arg(selectedRows().join(QLatin1Char(' ')));
            said << analysisNotice();
        }

        if (completion == QLatin1String("new location"))
            action("actionNewSector")->trigger();
        else if (completion == QLatin1String("analysis window's save"))
            emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        const SaveData saved = savedMeasurement();
        QStringList expected = later;
        if (newPoints)
            expected.prepend(chosen);
        QVERIFY(saved.sectors().size() >= expected.size());
        for (int index = 0; index < expected.size(); ++index) {
            const IdentificationData &identification = saved.sectors().at(index).identification_data;
            const QString where = QStringLiteral("location %1").arg(index + 1);
            QVERIFY2(identification.mineral_final_identification == expected.at(index),
                     qPrintable(where + ": " + identification.mineral_final_identification));
            QVERIFY2(!identification.searchresult.isNull(), qPrintable(where));
            const bool byHand = newPoints && index == 0;
            if (!byHand) {
                QCOMPARE(identification.mineral_suggested_auto, expected.at(index));
                QCOMPARE(identification.mineral_suggested_manual, QString());
                QVERIFY(identification.auto_korrelation > 0);
            } else if (choice == QLatin1String("picked row")) {
                QCOMPARE(identification.mineral_suggested_manual, QStringLiteral("Albite"));
            }
            const QString summary = summaryTextOf(saved.sectorFolderPath(index));
            QVERIFY2(summary.contains(expected.at(index)), qPrintable(where + ": " + summary));
            QCOMPARE(summary.contains(QStringLiteral("Spektrum automatisch identifiziert")), !byHand);
        }
        // The window showed each exposure's own result; A's choice went with
        // A, which the analysis window said, or stays with A's point.
        for (int point = 0; point < later.size(); ++point) {
            QCOMPARE(shown.at(point), QStringLiteral("%1, choice 0, rows selected: ").arg(later.at(point)));
            QCOMPARE(said.at(point).contains(chosen), !newPoints);
        }
    }

    // A row picked for the new exposure is stored as its choice, also the
    // row picked for the earlier one, and also when clicked again.
    void rowPickedAgainForANewExposureIsStored()
    {
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 0));
        QCOMPARE(chooseByHand(QStringLiteral("picked row")), QStringLiteral("Albite"));
        QVERIFY(exposeMineral(QStringLiteral("Quartz"), 1));
        const QString shown = resultText()->text();

        resultChoice()->setCurrentIndex(1);
        clickResultRow(QStringLiteral("Albite"));
        clickResultRow(QStringLiteral("Albite"));
        QCOMPARE(resultText()->text(), QStringLiteral("Albite"));
        const SaveData saved = savedMeasurement();
        QCOMPARE(saved.sectors().size(), 1);
        const IdentificationData &identification = saved.sectors().first().identification_data;
        QCOMPARE(identification.mineral_final_identification, QStringLiteral("Albite"));
        QCOMPARE(identification.mineral_suggested_manual, QStringLiteral("Albite"));
        QVERIFY(!identification.searchresult.isNull());
        QCOMPARE(shown, QStringLiteral("Quartz")); // before the pick: its own suggestion
    }

    // A save stores the analysis window's result with the point whose
    // exposure the window holds, also when another point was made current.
    void resultStoredWithItsOwnPointWhicheverIsCurrent_data()
    {
        QTest::addColumn<QString>("choice"); // for the exposure of point 2, a Calcite
        QTest::newRow("suggestion kept") << "suggestion kept";
        QTest::newRow("picked row") << "picked row";
        QTest::newRow("typed name") << "typed name";
    }

    void resultStoredWithItsOwnPointWhicheverIsCurrent()
    {
        QFETCH(QString, choice);
        QVERIFY(exposeMineral(QStringLiteral("Quartz"), 0));
        action("actionNewSector")->trigger();
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 1));
        const QString shown = choice == QLatin1String("suggestion kept") ? resultText()->text() : chooseByHand(choice);
        QVERIFY(!shown.isEmpty());
        QVERIFY(makeCurrent(0));

        const SaveData saved = savedMeasurement();
        verifySavedIdentifications(saved, {QStringLiteral("Quartz"), shown});
        const IdentificationData &identification = saved.sectors().at(1).identification_data;
        // A picked row drops the suggestion.
        const bool picked = choice == QLatin1String("picked row");
        QCOMPARE(identification.mineral_suggested_auto, picked ? QString() : QStringLiteral("Calcite"));
        QCOMPARE(identification.mineral_suggested_manual, picked ? QStringLiteral("Albite") : QString());
        QCOMPARE(resultText()->text(), shown);
    }

    // A result changed for an exposure already saved is stored by the next
    // save, with its own point; the folder it replaces goes to the backups.
    // A new specimen asks to save it first.
    void resultChangedAfterASaveIsStoredByTheNext_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("otherPointCurrent");
        QTest::addColumn<bool>("newSpecimen"); // the save is asked for by a new specimen
        for (const char *choice : {"picked row", "typed name", "not identified"}) {
            QTest::addRow("%s, its point current", choice) << choice << false << false;
            QTest::addRow("%s, another point current", choice) << choice << true << false;
        }
        QTest::newRow("picked row, new specimen") << "picked row" << true << true;
    }

    void resultChangedAfterASaveIsStoredByTheNext()
    {
        QFETCH(QString, choice);
        QFETCH(bool, otherPointCurrent);
        QFETCH(bool, newSpecimen);
        QVERIFY(exposeMineral(QStringLiteral("Quartz"), 0));
        action("actionNewSector")->trigger();
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 1));
        const SaveData first = savedMeasurement();
        verifySavedIdentifications(first, {QStringLiteral("Quartz"), QStringLiteral("Calcite")});
        if (otherPointCurrent)
            QVERIFY(makeCurrent(0));
        const QStringList backupsBefore = overwrittenVersions();

        const QString changed = chooseByHand(choice);
        QVERIFY(!changed.isEmpty() && changed != QLatin1String("Calcite"));
        if (newSpecimen) {
            bool asked = false;
            answerNextModal<QMessageBox>([&asked](QMessageBox *box) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            }, QStringLiteral("Änderungen speichern"));
            action("actionNewSample")->trigger();
            QVERIFY(asked);
            SaveData read;
            QVERIFY(read.load(first.path(), SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
            verifySavedIdentifications(read, {QStringLiteral("Quartz"), changed});
            QCOMPARE(model()->rowCount(), 1);
            return;
        }
        verifySavedIdentifications(savedMeasurement(), {QStringLiteral("Quartz"), changed});
        QCOMPARE(resultText()->text(), changed);
        // The earlier version is among the backups.
        QStringList added = overwrittenVersions();
        for (const QString &path : backupsBefore)
            added.removeAll(path);
        QCOMPARE(added.size(), 1);
        SaveData earlier;
        QVERIFY(earlier.load(added.first(), SaveData::PartMetadata));
        QCOMPARE(earlier.sectors().size(), 2);
        QCOMPARE(earlier.sectors().at(1).identification_data.mineral_final_identification, QStringLiteral("Calcite"));
    }

    // An exposure with the lamp's slide in replaces the point's exposure:
    // the identification made on the one replaced goes with it, which the
    // analysis window says, and the window no longer offers it.
    void lampExposureTakesTheIdentificationAlong_data()
    {
        QTest::addColumn<QString>("storedBy");
        QTest::newRow("save") << "save";
        QTest::newRow("analysis window's save") << "analysis window's save";
    }

    void lampExposureTakesTheIdentificationAlong()
    {
        QFETCH(QString, storedBy);
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 0));
        QCOMPARE(chooseByHand(QStringLiteral("picked row")), QStringLiteral("Albite"));
        if (storedBy == QLatin1String("save"))
            verifySavedIdentifications(savedMeasurement(), {QStringLiteral("Albite")});
        else
            emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        QCOMPARE(location().identification_data.mineral_final_identification, QStringLiteral("Albite"));

        QVERIFY(exposeLamp(1));
        QCOMPARE(analysisNotice(), removedNotice(QStringLiteral("Albite")));
        QCOMPARE(resultText()->text(), QString());
        QCOMPARE(resultChoice()->currentIndex(), 0);
        QVERIFY(selectedRows().isEmpty());
        QVERIFY(processing()->currentSpectrum().y.isEmpty());
        verifySavedIdentifications(savedMeasurement(), {QString()}, {QStringLiteral("Albite")});
    }

    // What the analysis window says when a new exposure replaces the one
    // whose result it showed: in its own status bar, where it is whole,
    // only what is true, and until the next choice.
    void replacedResultIsSaid_data()
    {
        QTest::addColumn<QString>("pick");    // the row picked for the first exposure, a Calcite
        QTest::addColumn<QString>("between"); // "save", "new point" or nothing
        QTest::addColumn<QString>("notice");
        QTest::newRow("choice not stored") << "Albite" << "" << notStoredNotice(QStringLiteral("Albite"));
        QTest::newRow("choice saved with its exposure") << "Albite" << "save" << removedNotice(QStringLiteral("Albite"));
        QTest::newRow("choice kept by its point") << "Albite" << "new point" << QString();
        QTest::newRow("the new exposure's own suggestion") << "Quartz" << "" << QString();
    }

    void replacedResultIsSaid()
    {
        QFETCH(QString, pick);
        QFETCH(QString, between);
        QFETCH(QString, notice);
        topLevel<SpectrumAnalysisWindow>()->show();
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 0));
        resultChoice()->setCurrentIndex(1);
        clickResultRow(pick);
        QCOMPARE(resultText()->text(), pick);
        if (between == QLatin1String("save"))
            savedMeasurement();
        else if (between == QLatin1String("new point"))
            action("actionNewSector")->trigger();

        QVERIFY(exposeMineral(QStringLiteral("Quartz"), 1));
        QCOMPARE(resultText()->text(), QStringLiteral("Quartz"));
        QCOMPARE(analysisNotice(), notice);
        QVERIFY(!window->statusBar()->currentMessage().contains(pick));
        if (notice.isEmpty())
            return;
        auto *bar = topLevel<SpectrumAnalysisWindow>()->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->fontMetrics().horizontalAdvance(notice) < bar->width() - 20);
        // A preview does not take it back; the next choice does.
        window->setCurrentSpectrum(flatSpectrum(300, 3.0), true);
        QCOMPARE(analysisNotice(), notice);
        resultChoice()->setCurrentIndex(1);
        clickResultRow(QStringLiteral("Gypsum"));
        QCOMPARE(analysisNotice(), QString());
    }

    // A series of points, choices by hand, "Als aktiv setzen", results
    // changed after a save and lamp exposures: each save stores for every
    // point what the analysis window showed for its exposure, or the window
    // said what was not stored.
    void seriesOfPointsStoresWhatTheWindowShowed_data()
    {
        // Steps: "expose <mineral>", "lamp", "pick <row>", "type <name>",
        // "suggestion", "new point", "current <point>", "says <text in the
        // notice>" (empty: says nothing), "save <identification per point,
        // separated by |>".
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("made current before the save")
            << QStringList{"expose Quartz", "new point", "expose Calcite", "pick Albite", "current 1", "save Quartz|Albite"};
        QTest::newRow("changed after saves, another point current")
            << QStringList{"expose Quartz",     "new point",          "expose Calcite",   "save Quartz|Calcite",
                           "current 1",         "pick Microcline",    "save Quartz|Microcline",
                           "type Feldspat",     "save Quartz|Feldspat", "suggestion",      "save Quartz|Calcite"};
        QTest::newRow("changed after the new point, then the next exposure")
            << QStringList{"expose Calcite", "new point", "pick Albite", "expose Quartz", "says ", "save Albite|Quartz"};
        QTest::newRow("replaced at the same point")
            << QStringList{"expose Calcite", "pick Albite",   "expose Quartz", "says Albite",
                           "save Quartz",    "pick Gypsum",   "save Gypsum",   "expose Baryte",
                           "says Gypsum",    "save Baryte"};
        QTest::newRow("lamp exposures")
            << QStringList{"expose Calcite", "pick Albite", "save Albite", "lamp", "says Albite", "save ",
                           "expose Quartz",  "save Quartz", "new point", "expose Gypsum", "current 1", "lamp",
                           "says Quartz",    "save |Gypsum", "pick Albite", "save |Albite"};
        QTest::newRow("lamp before the save")
            << QStringList{"expose Calcite", "pick Albite", "lamp", "says Albite", "save "};
    }

    void seriesOfPointsStoresWhatTheWindowShowed()
    {
        QFETCH(QStringList, steps);
        int exposures = 0;
        for (const QString &step : qAsConst(steps)) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString argument = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("expose")) {
                QVERIFY2(exposeMineral(argument, exposures++), qPrintable(step));
            } else if (verb == QLatin1String("lamp")) {
                QVERIFY2(exposeLamp(exposures++), qPrintable(step));
            } else if (verb == QLatin1String("pick")) {
                resultChoice()->setCurrentIndex(1);
                clickResultRow(argument);
                QCOMPARE(resultText()->text(), argument);
            } else if (verb == QLatin1String("type")) {
                resultChoice()->setCurrentIndex(2);
                resultText()->clear();
                QTest::keyClicks(resultText(), argument);
            } else if (verb == QLatin1String("suggestion")) {
                resultChoice()->setCurrentIndex(0);
            } else if (verb == QLatin1String("new")) {
                action("actionNewSector")->trigger();
            } else if (verb == QLatin1String("current")) {
                QVERIFY2(makeCurrent(argument.toInt() - 1), qPrintable(step));
            } else if (verb == QLatin1String("says")) {
                QVERIFY2(argument.isEmpty() ? analysisNotice().isEmpty() : analysisNotice().contains(argument),
                         qPrintable(step + ": " + analysisNotice()));
            } else {
                QCOMPARE(verb, QStringLiteral("save"));
                verifySavedIdentifications(savedMeasurement(), argument.split(QLatin1Char('|')));
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(step));
            }
        }
    }

    // The spectrum window names a final exposure by the result that the
    // analysis window shows, with that result's own score, as the folder
    // stores it and the summary prints it; also once the user chooses
    // another result for it.
    void labelNamesTheStoredResult_data()
    {
        QTest::addColumn<QString>("choice"); // empty: the automatic suggestion
        QTest::addColumn<bool>("scored");
        QTest::newRow("automatic suggestion") << "" << true;
        QTest::newRow("picked row") << "picked row" << true;
        QTest::newRow("typed name") << "typed name" << false;
        QTest::newRow("not identified") << "not identified" << false;
    }

    void labelNamesTheStoredResult()
    {
        QFETCH(QString, choice);
        QFETCH(bool, scored);
        auto *label = topLevel<SpectrumAcquisitionWindow>()->findChild<QLabel *>(QStringLiteral("analysisResultLabel"));
        QVERIFY(exposeMineral(QStringLiteral("Calcite"), 0));
        QVERIFY(liveIdentificationsEnded());
        QString result = resultText()->text();
        // The score of the result's row, as the analysis window's table shows it.
        QString tableScore = resultTable()->model()->index(0, 0).data().toString();
        if (choice == QLatin1String("picked row")) {
            // The second best, which scores too.
            resultChoice()->setCurrentIndex(1);
            resultTable()->selectRow(1);
            result = resultTable()->model()->index(1, 1).data().toString();
            tableScore = resultTable()->model()->index(1, 0).data().toString();
            QVERIFY2(tableScore.toDouble() > 0, qPrintable(tableScore));
        } else if (!choice.isEmpty()) {
            result = chooseByHand(choice);
        }
        QVERIFY(liveIdentificationsEnded());
        const QString shown = label->text();

        const SaveData saved = savedMeasurement();
        QCOMPARE(saved.sectors().size(), 1);
        const IdentificationData &identification = saved.sectors().first().identification_data;
        QCOMPARE(identification.mineral_final_identification, result);
        QString stored = result;
        if (scored) {
            const double score = choice.isEmpty() ? identification.auto_korrelation
                                                  : identification.manual_korrelation;
            QCOMPARE(score, tableScore.toDouble());
            stored += QStringLiteral(" (%1)").arg(QString::number(score, 'g', 6));
        }
        QCOMPARE(shown, stored);
        const QString summary = summaryTextOf(saved.sectorFolderPath(0));
        QVERIFY2(summary.contains(stored), qPrintable(summary));
    }

    // The label follows every change of the analysis window's result, also
    // one that keeps the mineral's name: the library's two quartz
    // references score differently, and the label names the stored score.
    void labelFollowsAResultThatKeepsItsName_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("lowerScore"); // the result is the second quartz row's
        QTest::newRow("automatic, second row picked, then manual")
            << QStringList{"pick second", "manual"} << true;
        QTest::newRow("manual, second row picked, then automatic")
            << QStringList{"manual", "pick second", "automatic"} << false;
        QTest::newRow("manual, one quartz row, then the other")
            << QStringList{"manual", "pick first", "pick second"} << true;
    }

    void labelFollowsAResultThatKeepsItsName()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, lowerScore);
        auto *label = topLevel<SpectrumAcquisitionWindow>()->findChild<QLabel *>(QStringLiteral("analysisResultLabel"));
        QVERIFY(exposeMineral(QStringLiteral("Quartz"), 0));
        QVERIFY(liveIdentificationsEnded());
        QAbstractItemModel *rows = resultTable()->model();
        QVector<int> quartzRows;
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 1).data().toString() == QLatin1String("Quartz"))
                quartzRows << row;
        QCOMPARE(quartzRows.size(), 2);
        const QString firstScore = rows->index(quartzRows.at(0), 0).data().toString();
        const QString secondScore = rows->index(quartzRows.at(1), 0).data().toString();
        QVERIFY2(secondScore.toDouble() > 0 && secondScore.toDouble() < firstScore.toDouble(),
                 qPrintable(firstScore + QLatin1Char(' ') + secondScore));

        for (const QString &step : qAsConst(steps)) {
            if (step == QLatin1String("manual"))
                resultChoice()->setCurrentIndex(1);
            else if (step == QLatin1String("automatic"))
                resultChoice()->setCurrentIndex(0);
            else
                resultTable()->selectRow(quartzRows.at(step == QLatin1String("pick first") ? 0 : 1));
        }
        QCOMPARE(resultText()->text(), QStringLiteral("Quartz"));
        QVERIFY(liveIdentificationsEnded());
        const QString shown = label->text();

        const SaveData saved = savedMeasurement();
        QCOMPARE(saved.sectors().size(), 1);
        const IdentificationData &identification = saved.sectors().first().identification_data;
        const double score = lowerScore ? identification.manual_korrelation : identification.auto_korrelation;
        QCOMPARE(score, (lowerScore ? secondScore : firstScore).toDouble());
        const QString stored = QStringLiteral("Quartz (%1)").arg(QString::number(score, 'g', 6));
        QCOMPARE(shown, stored);
        const QString summary = summaryTextOf(saved.sectorFolderPath(0));
        QVERIFY2(summary.contains(stored), qPrintable(summary));
    }

    // A spectrum that scores 0.00 against every entry matches nothing: the
    // spectrum window, the analysis window, the folder and the summary
    // name no mineral.
    void spectrumMatchingNothingIsNotIdentified()
    {
        auto *label = topLevel<SpectrumAcquisitionWindow>()->findChild<QLabel *>(QStringLiteral("analysisResultLabel"));
        label->clear();
        QVERIFY(exposeFinal(unmatchedFrame()));
        QAbstractItemModel *rows = resultTable()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            QCOMPARE(rows->index(row, 0).data().toString(), QStringLiteral("0.00"));
        const QString shown = resultText()->text();

        const SaveData saved = savedMeasurement();
        QCOMPARE(saved.sectors().size(), 1);
        const IdentificationData &identification = saved.sectors().first().identification_data;
        QCOMPARE(identification.mineral_suggested_auto, QString());
        QCOMPARE(identification.mineral_final_identification, QString());
        QVERIFY(!identification.searchresult.isNull());
        const QString summary = summaryTextOf(saved.sectorFolderPath(0));
        QVERIFY2(summary.contains(QStringLiteral("Identifiziertes Mineral:")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("automatisch identifiziert")) && !summary.contains(QStringLiteral("(0)"))
                     && !summary.contains(rows->index(0, 1).data().toString()),
                 qPrintable(summary));
        QCOMPARE(resultChoice()->currentIndex(), 0);
        QCOMPARE(shown, QString());
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("(unbekannt)"), waitMs);
    }

    // The baseline of the simulated calcite does not converge in every fit:
    // a preview says so once, not for each of its spectra.
    void unconvergedBaselineSaidOncePerPreview()
    {
        auto *label = topLevel<SpectrumAcquisitionWindow>()->findChild<QLabel *>(QStringLiteral("analysisResultLabel"));
        const auto settled = [&](RamanSpectrometerDevice::OperationMode mode) {
            return QTest::qWaitFor([&] { return !device()->isBusy() && device()->currentMode() == mode; }, waitMs);
        };
        // 400 ms: bright enough for the fits that stop at their limit.
        auto *sensitivity = window->findChild<QSlider *>(QStringLiteral("hSliderPreviewSensivity"));
        sensitivity->setValue(2);
        const auto darkAgain = qScopeGuard([&] { sensitivity->setValue(0); });
        LogCounter unconverged(QStringLiteral("robust polynomial fit did not converge"));
        for (int preview = 1; preview <= 2; ++preview) {
            window->findChild<QToolButton *>(QStringLiteral("tButtSpecPeview"))->click();
            QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
            // Three identifications of its spectra end.
            for (int identification = 0; identification < 3; ++identification) {
                label->clear();
                QVERIFY(QTest::qWaitFor([&] { return !label->text().isEmpty(); }, waitMs));
            }
            action("actionStop")->trigger();
            QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
            QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(LogCounter::seen(), preview);
        }
    }

    // Calibration

    void withoutCalibrationColumnsStandForWavenumbers()
    {
        const RamanData<RawPixels> columns = lampSpectrum();
        const RamanData<Wavenumbers> shown = window->calibratedSpectrum(columns);
        QCOMPARE(shown.x, columns.x);
        QCOMPARE(shown.y, columns.y);
    }

    void autoCalibration_data()
    {
        QTest::addColumn<QString>("spectrum"); // "lamp", "flat" or "none"
        QTest::addColumn<QString>("answer");   // of the question, or "" when none comes
        QTest::addColumn<bool>("failingWrite");
        QTest::addColumn<QString>("boxTitle"); // of the box that ends it, or ""
        QTest::addColumn<bool>("written");
        QTest::newRow("yes") << "lamp" << "Yes" << false << "" << true;
        QTest::newRow("no") << "lamp" << "No" << false << "" << false;
        QTest::newRow("no data") << "none" << "" << false << "Keine Daten" << false;
        QTest::newRow("no lines") << "flat" << "" << false << "Kalibration fehlgeschlagen" << false;
        QTest::newRow("unwritable") << "lamp" << "Yes" << true << "Automatische Kalibration" << false;
    }

    void autoCalibration()
    {
        QFETCH(QString, spectrum);
        QFETCH(QString, answer);
        QFETCH(bool, failingWrite);
        QFETCH(QString, boxTitle);
        QFETCH(bool, written);

        // A fresh window has no spectrum yet.
        MainWindow *calibrating = window.get();
        std::unique_ptr<MainWindow> fresh;
        if (spectrum == QLatin1String("none")) {
            fresh = std::make_unique<MainWindow>(device());
            calibrating = fresh.get();
        } else {
            calibrating->setCurrentSpectrum(spectrum == QLatin1String("lamp") ? lampSpectrum() : flatSpectrum(4600, 5.0),
                                            true);
        }
        const QByteArray oldCalibration = "550 1000\n555 2000\n560 3000\n";
        QFile old(calibrationPath());
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(oldCalibration) == oldCalibration.size());
        old.close();

        QString question;
        if (!answer.isEmpty())
            answerNextModal<QMessageBox>([&](QMessageBox *box) {
                question = box->text();
                box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
            }, QStringLiteral("Automatische Kalibration"));
        QString endText;
        if (!boxTitle.isEmpty())
            answerNextModal<QMessageBox>([&](QMessageBox *box) {
                endText = box->text();
                box->accept();
            }, boxTitle);
        {
            std::unique_ptr<FileWritesFail> failing(failingWrite ? new FileWritesFail : nullptr);
            QMetaObject::invokeMethod(calibrating, "performAutoCalibration");
        }
        QTest::qWait(50);
        if (!answer.isEmpty())
            QVERIFY2(question.startsWith(QStringLiteral("Kalibration abgeschlossen, r=")), qPrintable(question));
        if (!boxTitle.isEmpty())
            QVERIFY(!endText.isEmpty());
        if (failingWrite)
            QVERIFY2(endText.contains(calibrationPath()), qPrintable(endText));

        const QByteArray now = readWholeFile(calibrationPath());
        if (!written) {
            QCOMPARE(now, oldCalibration);
            return;
        }
        const QList<QByteArray> lines = now.trimmed().split('\n');
        QCOMPARE(lines.size(), 6);
        const CalibrationLines read = loadCalibrationLines();
        QCOMPARE(read.y.size(), 6);
        for (int i = 0; i < 6; ++i)
            QVERIFY(std::abs(read.y[i] - calibrationReferenceLines()[i]) < 1e-3);
        // Later conversions use the new calibration: column 0 lies near 525 nm.
        QVERIFY(std::abs(applyCalibration(lampSpectrum(), currentCalibration()).x.first() - 525.0) < 0.1);
        QVERIFY(window->calibratedSpectrum(lampSpectrum()).x.first() != 0.0);
    }

    void calibrationModeAsksBeforeDroppingData_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("modeOn");
        QTest::newRow("cancel keeps it off") << "Cancel" << false;
        QTest::newRow("no drops the data") << "No" << true;
    }

    void calibrationModeAsksBeforeDroppingData()
    {
        QFETCH(QString, answer);
        QFETCH(bool, modeOn);
        window->setCurrentSpectrum(flatSpectrum(300, 3.0), false);
        QCOMPARE(model()->saveData().nonEmptySectorCount(), 1);

        bool asked = false;
        answerNextModal<QMessageBox>([&](QMessageBox *box) {
            asked = true;
            box->button(answer == QLatin1String("No") ? QMessageBox::No : QMessageBox::Cancel)->click();
        }, QStringLiteral("Änderungen speichern"));
        action("actionCalibrationLamp")->trigger();
        QVERIFY(asked);
        QCOMPARE(action("actionCalibrationLamp")->isChecked(), modeOn);
        QCOMPARE(model()->saveData().nonEmptySectorCount(), modeOn ? 0 : 1);
        auto *statusBar = window->findChild<QStatusBar *>();
        QCOMPARE(statusBar->currentMessage(), modeOn ? QStringLiteral("Kalibrationsmodus") : QString());
        QCOMPARE(QTest::qWaitFor([&] { return device()->calibrationLampMotor()->isOn(); }, modeOn ? waitMs : 500),
                 modeOn);
        if (!modeOn)
            return;
        // Off asks again only when something new was measured.
        action("actionCalibrationLamp")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !device()->calibrationLampMotor()->isOn(); }, waitMs));
        QVERIFY(statusBar->currentMessage().isEmpty());
    }

    // Exposures

    void lampSlideExposureIsStoredButNotAnalysed()
    {
        SpectrumProcessingWidget *processing = topLevel<SpectrumAnalysisWindow>()->processingWidget();
        processing->setSpectrum(RamanData<Wavenumbers>());
        QVERIFY(lampSlideIn(true));
        window->setCurrentSpectrum(flatSpectrum(300, 3.0), false);
        QCOMPARE(location().exposure_data.rawSpectrum.y, flatSpectrum(300, 3.0).y);
        QVERIFY(processing->processedSpectrum().x.isEmpty());

        QVERIFY(lampSlideIn(false));
        window->setCurrentSpectrum(flatSpectrum(300, 4.0), false);
        QCOMPARE(location().exposure_data.rawSpectrum.y, flatSpectrum(300, 4.0).y);
        QVERIFY(!processing->processedSpectrum().x.isEmpty());
    }

    void previewAveraging()
    {
        auto *preview = window->findChild<QToolButton *>(QStringLiteral("tButtSpecPeview"));
        const bool blocked = preview->blockSignals(true);
        preview->setChecked(true);
        preview->blockSignals(blocked);
        auto *box = topLevel<SpectrumAcquisitionWindow>()->findChild<QCheckBox *>(QStringLiteral("cBoxCumulateResults"));
        box->setChecked(false);
        box->setChecked(true); // a toggle empties the sum

        window->setCurrentSpectrum(flatSpectrum(300, 1.0), true);
        window->setCurrentSpectrum(flatSpectrum(300, 2.0), true);
        window->setCurrentSpectrum(flatSpectrum(300, 3.0), false);
        QCOMPARE(location().exposure_data.rawSpectrum.y, flatSpectrum(300, 2.0).y);
        // Another length starts the sum anew.
        window->setCurrentSpectrum(flatSpectrum(200, 7.0), false);
        QCOMPARE(location().exposure_data.rawSpectrum.y, flatSpectrum(200, 7.0).y);

        box->setChecked(false);
        preview->blockSignals(true);
        preview->setChecked(false);
        preview->blockSignals(blocked);
    }

    // Frames read no calibration file: the window reads it once per change,
    // also a change made by another program.
    void calibrationIsReadOncePerChange()
    {
        const QSize size(320, 40);
        const auto writeCalibration = [this](const QByteArray &text) {
            QSaveFile file(calibrationPath());
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
        };
        const auto columnZero = [this] { return window->calibratedSpectrum(lampSpectrum()).x.first(); };
        // A line without a pixel position is warned about on each read.
        LogCounter reads(QStringLiteral("skipping calibration line"));
        QVERIFY(writeCalibration("550 1000\nbroken\n555 2000\n560 3000\n"));
        QTRY_VERIFY_WITH_TIMEOUT(columnZero() != 0.0, waitMs);
        QCOMPARE(LogCounter::seen(), 1);
        const double first = columnZero();
        // The calibration of a final exposure is the one of its request.
        window->storeAcquisitionParameters();
        for (int frame = 0; frame < 4; ++frame) {
            const bool final = frame % 2 == 1;
            window->processExposureData(size, frameOf(size, frame), !final);
            if (final)
                QVERIFY(QTest::qWaitFor([&] { return location().exposure_data.ccdRaw == frameOf(size, frame); }, waitMs));
        }
        QCOMPARE(location().exposure_data.calibrationLines.x.size(), 3);
        QCOMPARE(LogCounter::seen(), 1);

        QVERIFY(writeCalibration("540 1000\nbroken\n545 2000\n550 3000\n"));
        QTRY_VERIFY_WITH_TIMEOUT(columnZero() != first, waitMs);
        for (int i = 0; i < 20; ++i)
            window->setCurrentSpectrum(lampSpectrum(), true);
        QCOMPARE(LogCounter::seen(), 2);
    }

    // Under load a preview frame is dropped, a final one waits its turn, and
    // each result keeps its own frame's flag and pixels.
    void finalFramesAreNeverDropped()
    {
        const QSize size(320, 40);
        const QVector<quint16> firstPreview = frameOf(size, 1);
        const QVector<quint16> final = frameOf(size, 3);
        LogCounter skipped(QStringLiteral("skipping exposure frame processing"));
        {
            PoolBlockers busy(QThreadPool::globalInstance());
            window->processExposureData(size, firstPreview, true);
            window->processExposureData(size, frameOf(size, 2), true);
            window->processExposureData(size, final, false);
            QCOMPARE(LogCounter::seen(), 1);
        }
        QVERIFY(QTest::qWaitFor([&] { return !location().exposure_data.rawSpectrum.x.isEmpty(); }, waitMs));
        QCOMPARE(location().exposure_data.ccdRaw, final);
        QCOMPARE(location().ccd_raw, monoFrameToImage(size, final));
        QCOMPARE(location().exposure_data.rawSpectrum.y, computeSpectrumFromCCD(size, final).y);
        QCOMPARE(model()->saveData().nonEmptySectorCount(), 1);
    }

    // A final frame that waited behind a preview's computation is identified
    // after the preview's identification, and the label names the spectrum
    // shown: never the preview's mineral beside the final spectrum.
    void finalFrameQueuedBehindAPreviewIsIdentified()
    {
        const QSize size(1801, 32);
        const SyntheticMineral previewMineral = syntheticMinerals().at(0);
        const SyntheticMineral finalMineral = syntheticMinerals().at(1);
        QVERIFY(previewMineral.name != finalMineral.name);
        auto *label = topLevel<SpectrumAcquisitionWindow>()->findChild<QLabel *>(QStringLiteral("analysisResultLabel"));
        label->clear(); // of earlier tests
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });

        {
            PoolBlockers busy(pool);
            window->processExposureData(size, mineralFrame(previewMineral, 0, size), true);
        }
        QVERIFY(pool->waitForDone(waitMs)); // computed, but not yet handed over
        window->processExposureData(size, mineralFrame(finalMineral, 1, size), false);
        {
            // The preview is shown; its identification and the final frame's
            // computation wait. With two threads the computation ends first,
            // as the identification's own work needs a second thread.
            PoolBlockers busy(pool);
            QCoreApplication::sendPostedEvents();
            pool->setMaxThreadCount(2);
        }
        QVERIFY(pool->waitForDone(waitMs));

        QStringList seen;
        QVERIFY(QTest::qWaitFor([&] {
            seen << label->text();
            return label->text().startsWith(finalMineral.name + QStringLiteral(" ("));
        }, waitMs));
        QVERIFY2(seen.filter(previewMineral.name).isEmpty(), qPrintable(seen.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestMeasurementSpectra)
#include "tst_measurementspectra.moc"
