/*
 * Drives the spectrometer program's measuring workflow on simulated cameras and a simulated motor
 * card, using the main window's keys, buttons, actions and modal dialogs. One simulated device,
 * started in initTestCase, serves every test function. Each test builds its own MainWindow on that
 * device, waits for the status text and an idle mode before acting, and triggers Stop before it
 * ends. The helpers in the anonymous namespace read what the windows show: the plotted curve, the
 * picture levels and the status labels. The tests compare that with what the camera signals
 * delivered and what a save folder loads back. Settings and the save path are shared state, so
 * tests that change the save path restore it with a scope guard.
 */
#include "asi1600mmc.h"
#include "asi185cam.h"
#include "asicamerasimulation.h"
#include "calibration.h"
#include "controlfixtures.h"
#include "filterwheelmotor.h"
#include "framespectrum.h"
#include "mainwindow.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "ramanspectrometerdevice.h"
#include "sampledatadialog.h"
#include "savedata.h"
#include "savedatamodel.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "syntheticminerals.h"
#include "testenvironment.h"
#include "videoacquisitionwindow.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

using Mode = RamanSpectrometerDevice::OperationMode;

namespace {

// Upper bound in milliseconds for every conditional wait below. QTest::qWaitFor returns false when
// it runs out, and the QVERIFY around it then fails the test instead of hanging it.
constexpr int waitMs = 60000;

// The spectrum that the live spectrum window draws.
RamanData<Wavenumbers> shownSpectrum(SpectrumAcquisitionWindow *window)
{
    // Stays empty when the plot has no curve yet, which lets callers poll on an empty x vector
    // until a spectrum arrives.
    RamanData<Wavenumbers> shown;
    // Only plot curves are collected, so markers or grids on the same plot are skipped; only the
    // first curve is read.
    const QList<QwtPlotItem *> curves = child<QwtPlot>(window, "qwtPlot")->itemList(QwtPlotItem::Rtti_PlotCurve);
    if (curves.isEmpty())
        return shown;
    // The Rtti_PlotCurve filter above ensures that this item really is a QwtPlotCurve, so the
    // static cast cannot mistype it.
    const auto *curve = static_cast<QwtPlotCurve *>(curves.first());
    // Each sample is copied point by point, so the result keeps the plot's order and count and can
    // be compared exactly with a spectrum computed independently.
    for (size_t index = 0; index < curve->dataSize(); ++index) {
        shown.x.append(curve->sample(int(index)).x());
        shown.y.append(curve->sample(int(index)).y());
    }
    return shown;
}

// Equal to the six significant digits that a spectrum file keeps.
bool equalAsWritten(const QVector<double> &read, const QVector<double> &written)
{
    // A different length always fails, even when the shared points agree.
    if (read.size() != written.size())
        return false;
    for (int index = 0; index < read.size(); ++index) {
        // The tolerance is relative above magnitude 1 and absolute below it. For written 1234.5
        // the limit is 1e-5 * 1234.5 = 0.012345. For written 0.3 the max clamps the scale to 1, so
        // the limit is 1e-5.
        if (std::abs(read[index] - written[index]) > 1e-5 * std::max(1.0, std::abs(written[index])))
            return false;
    }
    // Empty vectors of equal size count as equal.
    return true;
}

// The calibration lamp lit and its slide in the beam, or neither.
bool lampInBeam(bool in)
{
    // Reads the simulated scene directly, so the test checks the hardware's state rather than what
    // any window displays.
    const AsiSimulation::Scene scene = AsiSimulation::scene();
    // Both flags must match: for in == false, a lamp that is off but still slid into the beam
    // fails the check.
    return scene.lampSlideIn == in && scene.calibrationLampOn == in;
}

// Mean levels of a picture's channels and the share of its pixels with a
// channel at either end of the scale.
struct PictureLevels
{
    // Mean channel values on the 0 to 255 scale of an 8-bit RGB picture.
    double red = 0;
    double green = 0;
    double blue = 0;
    // Starts at 1 rather than 0, so that levels of a null image, where every mean stays 0, can
    // never pass showsTheSpecimen.
    double clipped = 1;

    // Used as the failure message of QVERIFY2, so a failed picture check reports the measured
    // levels. The clipped share is printed as a percentage.
    QString text() const
    {
        return QStringLiteral("mean red %1, green %2, blue %3, clipped %4 %")
            .arg(red, 0, 'f', 1)
            .arg(green, 0, 'f', 1)
            .arg(blue, 0, 'f', 1)
            .arg(clipped * 100, 0, 'f', 2);
    }

    // The specimen shows: neither washed out nor dark nor of one colour.
    bool showsTheSpecimen() const
    {
        // Example: red 60, green 80, blue 90 gives lowest 60 and highest 90. Then 90 <= 215, 90 <=
        // 1.6 * 60 = 96, and the picture passes if under 5 % of its pixels are clipped. With blue
        // 100 instead, 100 > 96 and the picture counts as tinted.
        const double lowest = std::min({red, green, blue});
        const double highest = std::max({red, green, blue});
        return lowest >= 40 && highest <= 215 && highest <= 1.6 * lowest && clipped < 0.05;
    }
};

// Averages every pixel of the picture and counts the pixels touching either end of the scale; a
// null image returns the failing defaults.
PictureLevels levelsOf(const QImage &image)
{
    PictureLevels levels;
    if (image.isNull())
        return levels;
    // Converting to a packed 3-byte format lets the loop index the channels as line[3 * x + k]
    // whatever the source format was.
    const QImage picture = image.convertToFormat(QImage::Format_RGB888);
    double sums[3] = {};
    qint64 clipped = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // The scan line is read row by row, so any padding at the end of a line is never counted.
        const uchar *line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            bool atAnEnd = false;
            for (int k = 0; k < 3; ++k) {
                const uchar value = line[3 * x + k];
                sums[k] += value;
                // A pixel counts as clipped once, however many of its channels are 0 or 255.
                atAnEnd = atAnEnd || value == 0 || value == 255;
            }
            clipped += atAnEnd;
        }
    }
    // Computed in double, so large frames cannot overflow an int product.
    const double pixels = double(picture.width()) * picture.height();
    levels.red = sums[0] / pixels;
    levels.green = sums[1] / pixels;
    levels.blue = sums[2] / pixels;
    levels.clipped = clipped / pixels;
    return levels;
}

// Joins the text of every label in the status bar with newlines. The tests wait on the joined text
// ending with the connection message, which is true only when that text comes last.
QString statusText(MainWindow &window)
{
    QStringList texts;
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// Each private slot is one test function run by QtTest. The members carry the device, the
// temporary folder and the set-up settings across all of them.
class TestMeasuringRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Created once in initTestCase and shared by every window the tests build. Each window gets
    // only the raw pointer, and the device is destroyed only in cleanupTestCase.
    std::unique_ptr<RamanSpectrometerDevice> device;
    QStringList setUpKeys; // the library and save folders

    // The settings as the set-up left them: a fresh start's.
    void forgetSettingsOfEarlierStarts()
    {
        // Every key absent after the set-up is removed, so a window built next reads the same
        // settings as on a first start. Keys the set-up wrote, such as the library and save paths,
        // stay.
        QSettings settings;
        for (const QString &key : settings.allKeys())
            if (!setUpKeys.contains(key))
                settings.remove(key);
    }

    // Both conditions are required: a device that is still busy may be about to leave the
    // requested mode. Returns false after waitMs when the device does not get there.
    bool settled(Mode mode)
    {
        return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
    }

    // Orvex's window, shown, connected and idle, saving into a new folder
    // name below the test's folder; null when any of it failed.
    std::unique_ptr<MainWindow> idleWindowSavingInto(const QString &name)
    {
        // Each caller passes a distinct name, so the folder starts empty and the counts of saved
        // folders below are exact.
        const QString saveFolder = folder.filePath(name);
        if (!QDir().mkpath(saveFolder))
            return nullptr;
        // Changes the program-wide save path. Callers restore the earlier path themselves, since
        // this helper has no way to undo it when a test fails.
        PathManager::instance()->setSavePath(saveFolder);
        // Both the window and the device must exist for the rest of the check; on any failure the
        // unique_ptr destroys the window when the null pointer is returned.
        auto window = std::make_unique<MainWindow>(device.get());
        window->show();
        // Each step is required in order: the window must be exposed, the status must report the
        // connection, and the device must be idle in ModeNone. A failure at any step yields null,
        // which the caller checks with QVERIFY.
        if (!QTest::qWaitForWindowExposed(window.get())
            || !QTest::qWaitFor([&] { return statusText(*window).endsWith(QStringLiteral("Verbunden.")); }, waitMs)
            || !settled(RamanSpectrometerDevice::ModeNone))
            return nullptr;
        return window;
    }

    // False when the window could not be made active for the key.
    static bool press(MainWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key is sent only after the window has become active, so a window left inactive by an
        // earlier test or dialog does not swallow the key silently.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QTest::keyClick(&window, key, modifiers);
        return true;
    }

private slots:
    // The order matters: the environment is isolated before any setting is written, the library
    // and save folders exist before the device starts, and setUpKeys is read last so it includes
    // every key the set-up stored.
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // Points the settings to a folder inside the temporary directory, so no run reads or
        // leaves settings outside it.
        isolateTestEnvironment(QStringLiteral("tst_measuringroad"), folder.filePath(QStringLiteral("settings")));
        // Lets QSignalSpy and queued connections carry the device's mode enum as an argument.
        qRegisterMetaType<Mode>();
        const QString library = folder.filePath(QStringLiteral("library"));
        QVERIFY(writeSyntheticLibrary(library));
        // The synthetic library is the only library path, so every identification in these tests
        // searches the synthetic minerals alone.
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(library, true, false, false, {})});
        PathManager::instance()->setSavePath(folder.filePath(QStringLiteral("save")));
        QVERIFY(QDir().mkpath(PathManager::instance()->savePath()));
        // Starts the simulated device from a built-in description written into the test folder; a
        // null result fails the whole test case.
        device = startSimulatedDevice(writeBuiltInDescription(folder.path()));
        QVERIFY(device);
        setUpKeys = QSettings().allKeys();
    }

    // Waits briefly and flushes deferred deletions before destroying the device, so objects queued
    // with deleteLater are gone before the device is reset.
    void cleanupTestCase()
    {
        QTest::qWait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device.reset();
    }

    // A first start: the live picture shows the specimen's grains within a
    // few seconds of video, whether the imaging camera connects before the
    // window is built or after, as it does when the program starts.
    void firstLivePictureShowsTheSpecimen_data()
    {
        // The column chooses whether the imaging camera is absent while the window is built.
        QTest::addColumn<bool>("cameraComesLater");
        QTest::newRow("camera connects after the window") << true;
        QTest::newRow("camera connected before the window") << false;
    }

    void firstLivePictureShowsTheSpecimen()
    {
        QFETCH(bool, cameraComesLater);
        // Restores the settings of a fresh start before each row, so a row cannot inherit what the
        // other row or an earlier test stored.
        forgetSettingsOfEarlierStarts();
        if (cameraComesLater) {
            // Removing the camera is confirmed by the device reporting disconnected before the
            // window exists; only then does the row test a late connection.
            AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, false);
            QVERIFY(QTest::qWaitFor([this] { return !device->isConnected(); }, waitMs));
        }
        auto window = std::make_unique<MainWindow>(device.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (cameraComesLater)
            AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);
        QTRY_VERIFY_WITH_TIMEOUT(statusText(*window).endsWith(QStringLiteral("Verbunden.")), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *videoWindow = topLevel<VideoAcquisitionWindow>();
        // Counts colour frames from the imaging camera, so the check below can wait for a given
        // number of new frames rather than for a fixed time.
        QSignalSpy frames(device->imagingCamera(), &ASI185Cam::aciqusitionFinishedColor);

        QVERIFY(press(*window, Qt::Key_F6));
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        PictureLevels levels;
        // The levels are assigned inside the lambda, so the failure message shows the last picture
        // tried rather than default values.
        const bool shown = QTest::qWaitFor(
            [&] {
                levels = levelsOf(videoWindow->currentImage());
                return levels.showsTheSpecimen();
            },
            waitMs);
        QVERIFY2(shown, qPrintable(levels.text()));
        // Settled, not passing by: it holds over the next frames.
        const int seen = frames.size();
        // Eight further frames must arrive after the first good picture, so a single passing frame
        // during an exposure ramp is not accepted.
        QVERIFY(QTest::qWaitFor([&] { return frames.size() >= seen + 8; }, waitMs));
        // Delivers queued frame events to the video window before its current image is read again.
        QCoreApplication::processEvents();
        levels = levelsOf(videoWindow->currentImage());
        QVERIFY2(levels.showsTheSpecimen(), qPrintable(levels.text()));

        // Stopping here leaves the shared device idle for the next test function; the wait
        // confirms that it finished.
        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !device->isBusy(); }, waitMs));
    }

    // Start, calibration, pictures, preview with its identification, a
    // final exposure, the analysis window and saving, as a user goes.
    void measuringRoad()
    {
        // Builds its own window on the shared device. The settings left by the previous test are
        // kept, since this test does not trim them.
        auto window = std::make_unique<MainWindow>(device.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(*window).endsWith(QStringLiteral("Verbunden.")), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        // Records the spectral camera's frames, so the final exposure can be compared with the
        // exact frame the camera delivered.
        QSignalSpy frames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        auto *spectrumWindow = topLevel<SpectrumAcquisitionWindow>();
        auto *videoWindow = topLevel<VideoAcquisitionWindow>();
        auto *analysisWindow = topLevel<SpectrumAnalysisWindow>();
        // The save button's text carries a count of stored points, and its style sheet turns green
        // after a save; both are checked below.
        auto *save = child<QToolButton>(window.get(), "tButtSave");

        // Calibration from a lamp preview; nothing unsaved, so nothing is asked.
        QAction *lamp = window->findChild<QAction *>(QStringLiteral("actionCalibrationLamp"));
        // The action toggles the lamp. Its checked state changes at once, while the scene is
        // polled until the simulated slide and lamp have both moved.
        lamp->trigger();
        QVERIFY(lamp->isChecked());
        QVERIFY(QTest::qWaitFor([] { return lampInBeam(true); }, waitMs));
        QVERIFY(QTest::qWaitFor([this] { return !device->isBusy(); }, waitMs));
        // The lowest sensitivity exposes 250 µs, too short for the lamp's lines.
        child<QSlider>(window.get(), "hSliderPreviewSensivity")->setValue(1);
        QVERIFY(press(*window, Qt::Key_F7));
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QVERIFY(QTest::qWaitFor([&] { return !shownSpectrum(spectrumWindow).x.isEmpty(); }, waitMs));
        // The calibration file must not exist yet, so the lines counted later come from this
        // calibration alone.
        QVERIFY(!QFile::exists(PathManager::instance()->calibrationFilePath()));
        QString question;
        // The handler is registered before the action is triggered, because the box is modal and
        // trigger() returns only after it has been answered. The handler records the box text and
        // clicks Yes.
        answerNextModal<QMessageBox>([&question](QMessageBox *box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        }, QStringLiteral("Automatische Kalibration"));
        window->findChild<QAction *>(QStringLiteral("actionPerformAutoCalibration"))->trigger();
        QVERIFY2(question.startsWith(QStringLiteral("Kalibration abgeschlossen, r=")), qPrintable(question));
        QFile calibration(PathManager::instance()->calibrationFilePath());
        QVERIFY(calibration.open(QIODevice::ReadOnly | QIODevice::Text));
        // The file is trimmed before splitting, so a trailing newline does not add an empty line
        // to the count of six.
        QCOMPARE(calibration.readAll().trimmed().split('\n').size(), 6);
        // The lamp's lines name no mineral; the preview ends before the lamp goes.
        auto *named = child<QLabel>(spectrumWindow, "analysisResultLabel");
        QTRY_COMPARE_WITH_TIMEOUT(named->text(), QStringLiteral("(unbekannt)"), waitMs);
        // Stopping the preview leaves the device in ModePreview rather than ModeNone, which the
        // settled check below relies on.
        child<QPushButton>(window.get(), "ButtStopCamSpPreview")->click();
        QVERIFY(settled(RamanSpectrometerDevice::ModePreview));
        // No preview runs: the device blocks the beam.
        QTRY_VERIFY_WITH_TIMEOUT(device->beamReport().state == BeamReport::State::Blocked && !device->isBusy(),
                                 waitMs);
        // The lamp is switched off only after the beam is blocked and the device is idle, as the
        // comment above requires.
        lamp->trigger();
        QVERIFY(!lamp->isChecked());
        QVERIFY(QTest::qWaitFor([] { return lampInBeam(false); }, waitMs));

        // Video: the specimen's overview and the location's picture.
        QVERIFY(press(*window, Qt::Key_F6));
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        QVERIFY(videoWindow->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !videoWindow->currentImage().isNull(); }, waitMs));
        // Two pictures are taken, the overview and the location picture, and the save button
        // counts one stored point afterwards.
        child<QPushButton>(videoWindow, "ButtTakeSpecimenOverviewPic")->click();
        child<QPushButton>(videoWindow, "buttonSaveSampleImage")->click();
        QTRY_COMPARE_WITH_TIMEOUT(save->text(), QStringLiteral("Speichern (1)"), waitMs);

        // Preview: the specimen is named while the user looks.
        QVERIFY(press(*window, Qt::Key_F7));
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        QVERIFY(spectrumWindow->isVisible());
        // The score part allows digits, a dot, e and plus, so both fixed and exponent notation of
        // the score match.
        const QRegularExpression calcite(QStringLiteral("^Calcite \\(Score [0-9.e+]+\\)$"));
        QVERIFY(QTest::qWaitFor([&] { return calcite.match(named->text()).hasMatch(); }, waitMs));

        // A final exposure of 2 s, the laser attenuated.
        QVERIFY(press(*window, Qt::Key_F8));
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        // The density is chosen by its visible text, so the choice does not depend on the order of
        // the combo box items.
        filters->setCurrentIndex(filters->findText(QStringLiteral("ND 3.0")));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(2);
        // Clearing the spy right before the click lets the next check demand exactly one frame for
        // the single shot.
        frames.clear();
        child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
        QVERIFY(QTest::qWaitFor([&] { return !frames.isEmpty(); }, waitMs));
        QCOMPARE(frames.size(), 1);
        // The signal's arguments are read by position: the frame size, the 16-bit pixel data, and
        // a flag that must be false for this exposure.
        const QSize size = frames.first().at(0).value<QSize>();
        const QVector<uint16_t> frame = frames.first().at(1).value<QVector<uint16_t>>();
        QCOMPARE(frames.first().at(2).toBool(), false);
        SpectrumProcessingWidget *processing = analysisWindow->processingWidget();
        QVERIFY(QTest::qWaitFor([&] { return processing->identificationResult().autoSuggestion == "Calcite"; },
                                waitMs));
        // Settled again after the identification arrived, so the plotted spectrum read next is the
        // one shown at rest.
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        const RamanData<Wavenumbers> shown = shownSpectrum(spectrumWindow);
        // Recomputes the spectrum from the delivered frame with the window's current calibration.
        // The exact comparisons that follow prove that the plot shows this frame, not an earlier
        // one.
        const RamanData<Wavenumbers> expected = window->calibratedSpectrum(computeSpectrumFromCCD(size, frame));
        QCOMPARE(shown.x, expected.x);
        QCOMPARE(shown.y, expected.y);

        // The analysis window shows the exposure identified.
        QVERIFY(press(*window, Qt::Key_F9));
        QTRY_VERIFY_WITH_TIMEOUT(analysisWindow->isVisible(), waitMs);
        QCOMPARE(processing->identificationResult().autoSuggestion, QStringLiteral("Calcite"));

        // Saving asks for the specimen's data first.
        bool filled = false;
        // The dialog fills in the collection name and number; those two values form the start of
        // the saved folder's name checked below.
        answerNextModal<SampleDataDialog>([&filled](SampleDataDialog *dialog) {
            child<QLineEdit>(dialog, "EditCollectionName")->setText(QStringLiteral("Strasse"));
            child<QLineEdit>(dialog, "EditCollectionNumber")->setText(QStringLiteral("R17"));
            filled = true;
            dialog->accept();
        });
        QVERIFY(press(*window, Qt::Key_S, Qt::ControlModifier));
        QVERIFY(filled);
        // The green colour is the save button's state after a successful save.
        QCOMPARE(save->styleSheet(), QStringLiteral("color: rgb(70,174,20)"));

        const QDir saveFolder(PathManager::instance()->savePath());
        const QStringList saved = saveFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The save folder was empty before this save, so exactly one measurement folder must
        // appear.
        QCOMPARE(saved.size(), 1);
        // The name is the collection name, then the collection number, then exactly 13 further
        // characters.
        QVERIFY2(QRegularExpression(QStringLiteral("^Strasse-R17-.{13}$")).match(saved.first()).hasMatch(),
                 qPrintable(saved.first()));
        const QDir measurement(saveFolder.filePath(saved.first()));
        QCOMPARE(measurement.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"Location1", "Overview.jpg", "metadata.json"}));
        const QStringList locationFiles = QDir(measurement.filePath(QStringLiteral("Location1")))
                                              .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        QStringList wanted{"with_laser.jpg", "raw_spectrum.png", "ccd_raw.png", "searchresult.png",
                           "searchresult table.png", "data.csv", "data_raw.csv", "data_ccd_raw.raw",
                           "calibration_lines.txt", "summary.pdf"};
        // Sorted because entryList with QDir::Name returns the names in sorted order, while the
        // wanted list is written in a different order.
        wanted.sort();
        QCOMPARE(locationFiles, wanted);
        QFile metadataFile(measurement.filePath(QStringLiteral("metadata.json")));
        QVERIFY(metadataFile.open(QIODevice::ReadOnly));
        // The metadata's version field must be 11.
        QCOMPARE(QJsonDocument::fromJson(metadataFile.readAll()).object().value("save_data_version").toInt(), 11);

        // The folder gives back the spectrum shown and the frame delivered.
        SaveData loaded;
        // Loads the metadata, the pictures and the data, so the spectrum, the raw frame and both
        // pictures can all be compared with what was measured.
        QVERIFY(loaded.load(measurement.path(), SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
        QCOMPARE(loaded.sectors().size(), 1);
        const SaveDataSector &location = loaded.sectors().first();
        // The spectrum is compared with a tolerance because the file keeps only six significant
        // digits, while the raw frame below is compared exactly.
        QVERIFY(equalAsWritten(location.exposure_data.rawSpectrum.x, shown.x));
        QVERIFY(equalAsWritten(location.exposure_data.rawSpectrum.y, shown.y));
        QCOMPARE(location.exposure_data.ccdRaw, frame);
        QCOMPARE(location.exposure_data.exp_time, 2);
        QCOMPARE(location.exposure_data.ND_filter_used, QStringLiteral("ND 3.0"));
        QCOMPARE(location.identification_data.mineral_suggested_auto, QStringLiteral("Calcite"));
        // The spectrum window named the exposure by the result and score stored.
        QCOMPARE(named->text(), QStringLiteral("Calcite (%1)")
                                    .arg(QString::number(location.identification_data.auto_korrelation, 'g', 6)));
        QVERIFY(!location.with_laser.isNull());
        QVERIFY(!loaded.metadata().overview.isNull());
        QCOMPARE(loaded.metadata().collection_name, QStringLiteral("Strasse"));
        QCOMPARE(loaded.metadata().collection_id, QStringLiteral("R17"));

        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !device->isBusy(); }, waitMs));
    }

    // A new specimen under the video: Ctrl+S and "Datei" > save store its
    // first point with the live picture, as they do for later points.
    void firstPointSavedWithTheLivePicture_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Ctrl+S") << false;
        QTest::newRow("Datei menu") << true;
    }

    void firstPointSavedWithTheLivePicture()
    {
        QFETCH(bool, fromMenu);
        // The scope guard restores the road's save path on any exit, including a failed QVERIFY
        // that returns early.
        const QString roadFolder = PathManager::instance()->savePath();
        const auto restore = qScopeGuard([roadFolder] { PathManager::instance()->setSavePath(roadFolder); });
        // The folder name ends in 0 or 1 from the row's flag, so the two rows save into different
        // empty folders.
        auto window = idleWindowSavingInto(QStringLiteral("first point %1").arg(fromMenu));
        QVERIFY(window);
        auto *videoWindow = topLevel<VideoAcquisitionWindow>();
        auto *save = child<QToolButton>(window.get(), "tButtSave");

        QVERIFY(press(*window, Qt::Key_F6));
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        QVERIFY(QTest::qWaitFor([&] { return !videoWindow->currentImage().isNull(); }, waitMs));
        // Saving is attempted only once the button is enabled, which happens after the live
        // picture has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), waitMs);

        bool asked = false;
        // The handler accepts the dialog unchanged and records that it was shown, proving that
        // both ways of saving ask for the specimen's data.
        answerNextModal<SampleDataDialog>([&asked](SampleDataDialog *dialog) {
            asked = true;
            dialog->accept();
        });
        if (fromMenu)
            window->findChild<QAction *>(QStringLiteral("actionErgebnisse_speichern_unter"))->trigger();
        else
            QVERIFY(press(*window, Qt::Key_S, Qt::ControlModifier));
        QVERIFY(asked);
        QCOMPARE(save->styleSheet(), QStringLiteral("color: rgb(70,174,20)"));
        // The counter shows one stored point, the live picture taken as the first location.
        QCOMPARE(save->text(), QStringLiteral("Speichern (1)"));

        const QDir saveFolder(PathManager::instance()->savePath());
        const QStringList saved = saveFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(saved.size(), 1);
        const QString measurement = saveFolder.filePath(saved.first());
        const QStringList locationFiles = QDir(measurement + QStringLiteral("/Location1"))
                                              .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY2(locationFiles.contains(QStringLiteral("with_laser.jpg")), qPrintable(locationFiles.join(' ')));
        QVERIFY2(locationFiles.contains(QStringLiteral("summary.pdf")), qPrintable(locationFiles.join(' ')));
        SaveData loaded;
        // Only metadata and pictures are loaded, because this point has no exposure; the location
        // picture must load as a non-null image.
        QVERIFY(loaded.load(measurement, SaveData::PartMetadata | SaveData::PartPictures));
        QCOMPARE(loaded.sectors().size(), 1);
        QVERIFY(!loaded.sectors().first().with_laser.isNull());

        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !device->isBusy(); }, waitMs));
    }

    // A row picked by hand for the first point stays with it; the next
    // point, exposed on the camera, shows and is stored with its own
    // identification.
    void pointAfterAChoiceByHandKeepsItsIdentification()
    {
        QFile calibration(PathManager::instance()->calibrationFilePath());
        const auto removeCalibration = qScopeGuard([&] { calibration.remove(); });
        // The file is written before the window is built, so the window starts with this
        // calibration. The scope guard removes it afterwards, so later tests start uncalibrated.
        QVERIFY(calibration.open(QIODevice::WriteOnly));
        const CalibrationParameters chip = AsiSimulation::dispersion();
        // Each line holds the simulated chip's dispersion, evaluated in Horner form at a column,
        // followed by the column. For column 1500 the value is c2 * 1500² + c1 * 1500 + c0,
        // written with 12 significant digits.
        for (int column : {0, 1500, 3000, 4500})
            calibration.write(QByteArray::number((chip.c2 * column + chip.c1) * column + chip.c0, 'g', 12) + ' '
                              + QByteArray::number(column) + '\n');
        calibration.close();
        auto window = std::make_unique<MainWindow>(device.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(*window).endsWith(QStringLiteral("Verbunden.")), waitMs);
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        SpectrumProcessingWidget *processing = topLevel<SpectrumAnalysisWindow>()->processingWidget();
        auto *choice = child<QComboBox>(processing, "resultSelectCombo");
        auto *result = child<QLineEdit>(processing, "EditResult");
        auto *table = child<QTableView>(processing, "TViewRaBib");
        // Shared by the expose lambda, which clears it before each shot.
        QSignalSpy frames(device->spectralCamera(), &ASI1600MMC::aciqusitionFinished);
        // Clears the spy, starts a single shot, then waits for a frame and for the device to
        // settle. It returns false on either timeout, so QVERIFY(expose()) fails cleanly.
        const auto expose = [&] {
            frames.clear();
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            return QTest::qWaitFor([&] { return !frames.isEmpty(); }, waitMs)
                   && settled(RamanSpectrometerDevice::ModeAcquisition);
        };

        QVERIFY(press(*window, Qt::Key_F8));
        QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        filters->setCurrentIndex(filters->findText(QStringLiteral("ND 3.0")));
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        QVERIFY(expose());
        QTRY_COMPARE_WITH_TIMEOUT(result->text(), QStringLiteral("Calcite"), waitMs);
        // Switching the result choice to index 1 before selecting the row makes the table
        // selection set a mineral picked by hand.
        choice->setCurrentIndex(1);
        // The row is found by its mineral name in column 1, so the test does not depend on the
        // order of the search results.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 1).data().toString() == QLatin1String("Aragonite"))
                table->selectRow(row);
        QCOMPARE(result->text(), QStringLiteral("Aragonite"));

        // Starts a second location. Its exposure must not inherit the hand choice made for the
        // first one.
        window->findChild<QAction *>(QStringLiteral("actionNewSector"))->trigger();
        QVERIFY(expose());
        // A reference into the model's data, so the checks after the save read the live state,
        // including the path that the save assigns.
        const SaveData &held = window->findChild<SaveDataModel *>()->saveData();
        // Polls the model's second sector until its raw frame is stored, which is the point where
        // the window has taken over the new exposure.
        QTRY_VERIFY_WITH_TIMEOUT(!held.sectors().at(1).exposure_data.ccdRaw.isEmpty(), waitMs);
        // Shown once its search has run.
        const QString shown = result->text();
        const int shownChoice = choice->currentIndex();
        const bool rowSelected = table->selectionModel()->hasSelection();

        answerNextModal<SampleDataDialog>([](SampleDataDialog *dialog) {
            child<QLineEdit>(dialog, "EditCollectionNumber")->setText(QStringLiteral("R18"));
            dialog->accept();
        });
        QVERIFY(press(*window, Qt::Key_S, Qt::ControlModifier));
        SaveData saved;
        // Loads only the metadata, which holds both sectors' identification data.
        QVERIFY(saved.load(held.path(), SaveData::PartMetadata));
        QCOMPARE(saved.sectors().size(), 2);
        const IdentificationData &first = saved.sectors().at(0).identification_data;
        QCOMPARE(first.mineral_final_identification, QStringLiteral("Aragonite"));
        QCOMPARE(first.mineral_suggested_manual, QStringLiteral("Aragonite"));
        const IdentificationData &second = saved.sectors().at(1).identification_data;
        QCOMPARE(second.mineral_final_identification, QStringLiteral("Calcite"));
        QCOMPARE(second.mineral_suggested_auto, QStringLiteral("Calcite"));
        QCOMPARE(second.mineral_suggested_manual, QString());
        QVERIFY(second.auto_korrelation > 0);
        // The sector folder path is joined directly with the file name, so it must already end
        // with a separator.
        QVERIFY(QFileInfo::exists(saved.sectorFolderPath(1) + QStringLiteral("searchresult.png")));
        QCOMPARE(shown, QStringLiteral("Calcite"));
        QCOMPARE(shownChoice, 0);
        QVERIFY(!rowSelected);

        window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !device->isBusy(); }, waitMs));
    }

    // Specimen A saved under the video, Stop, "Neue Probe": A's last frame is
    // not B's live picture. Saving is not offered and stores no picture for
    // B until the video, started again, delivers a frame of its own; a video
    // started again shows no picture from before it.
    void newSpecimenGetsNoFrameOfThePrevious()
    {
        const QString roadFolder = PathManager::instance()->savePath();
        const auto restore = qScopeGuard([roadFolder] { PathManager::instance()->setSavePath(roadFolder); });
        auto window = idleWindowSavingInto(QStringLiteral("two specimens"));
        QVERIFY(window);
        auto *videoWindow = topLevel<VideoAcquisitionWindow>();
        auto *save = child<QToolButton>(window.get(), "tButtSave");
        // A reference to the model's data, so data.path() tracks the current specimen's folder
        // after each save or new sample.
        const SaveData &data = window->findChild<SaveDataModel *>()->saveData();
        // Rebuilt on each call from the current path, so the same lambda checks specimen A's
        // folder and later B's.
        const auto locationPicture = [&data] {
            return QDir(data.path()).filePath(QStringLiteral("Location1/with_laser.jpg"));
        };
        // Registers an accepting handler for the next specimen data dialog; it must be called
        // before each action that opens that dialog.
        const auto acceptMetadata = [] {
            answerNextModal<SampleDataDialog>([](SampleDataDialog *dialog) { dialog->accept(); });
        };
        const auto stop = [&] {
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            return QTest::qWaitFor([this] { return !device->isBusy(); }, waitMs);
        };
        // True when the video, started, showed no picture before its first frame.
        const auto startVideo = [&] {
            bool cleared = false;
            const QMetaObject::Connection watch
                = connect(videoWindow, &VideoAcquisitionWindow::imageChanged, this, [&] {
                      if (videoWindow->currentImage().isNull())
                          cleared = true;
                  });
            const bool started = press(*window, Qt::Key_F6) && settled(RamanSpectrometerDevice::ModeVideoColorActive)
                                 && QTest::qWaitFor([&] { return !videoWindow->currentImage().isNull(); }, waitMs);
            // Disconnected before returning, because the lambda captures locals of this call by
            // reference.
            disconnect(watch);
            return started && cleared;
        };

        QVERIFY(press(*window, Qt::Key_F6));
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        QTRY_VERIFY_WITH_TIMEOUT(!videoWindow->currentImage().isNull(), waitMs);
        acceptMetadata();
        QVERIFY(press(*window, Qt::Key_S, Qt::ControlModifier));
        const QString specimenA = data.path();
        QVERIFY2(QFileInfo::exists(locationPicture()), qPrintable(specimenA));
        QVERIFY(stop());
        QVERIFY(startVideo());
        QVERIFY(stop());
        // Delivers frames queued before the stop, so the check that follows sees the window's
        // final state.
        QCoreApplication::sendPostedEvents(); // frames sent before the stop
        // After Stop the last frame stays visible, so the new sample must remove it rather than
        // find the window already empty.
        QVERIFY(!videoWindow->currentImage().isNull());

        // The video's start changed nothing that A's save stored: no question.
        window->findChild<QAction *>(QStringLiteral("actionNewSample"))->trigger();
        QVERIFY(videoWindow->currentImage().isNull());
        QVERIFY(!save->isEnabled());
        acceptMetadata();
        // Called directly rather than through the disabled button. It must store the new specimen
        // in its own folder without a location picture.
        window->saveRamanData();
        const QString specimenB = data.path();
        QVERIFY(specimenB != specimenA);
        QVERIFY2(!QFileInfo::exists(locationPicture()), qPrintable(specimenB));

        // Only after the restarted video has delivered a frame does saving become possible again
        // for B.
        QVERIFY(startVideo());
        QVERIFY(save->isEnabled());
        QVERIFY(press(*window, Qt::Key_S, Qt::ControlModifier));
        // The second save of B keeps B's folder rather than starting a third one.
        QCOMPARE(data.path(), specimenB);
        QVERIFY2(QFileInfo::exists(locationPicture()), qPrintable(specimenB));
        QVERIFY(stop());
    }

    // The road's steps (video, preview, an exposure) with Stop pressed at
    // seeded random moments, on a card slow enough for Stop to land inside
    // the moves: no move crosses a filter below the chosen density, and
    // after each Stop 3.0 or more is in the beam, the wheel believes what
    // the card holds, and no acquisition starts.
    void stopAtRandomMoments()
    {
        // Takes a reference to the simulated motor card, whose state reports which filter
        // densities the wheel crossed and what is in the beam.
        SimulatedTmclCard &card = startSimulatedInstrument();
        // The window is never shown: this test drives it by button clicks and actions alone, not
        // by keys.
        auto window = std::make_unique<MainWindow>(device.get());
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        auto *filters = child<QComboBox>(window.get(), "cBoxSensitivity");
        child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(1);
        QAction *stop = window->findChild<QAction *>(QStringLiteral("actionStop"));
        card.setStepsPerSecond(1.5e6); // a filter in about 35 ms, a slide in about 170 ms
        // A fixed seed makes every run choose the same steps, filters and delays, so a failing
        // round can be replayed; the message below names the round.
        QRandomGenerator random(43);
        for (int round = 0; round < 12; ++round) {
            const int step = random.bounded(3);
            // The chosen density is taken from the item data, and the limit checked below is that
            // same value.
            filters->setCurrentIndex(random.bounded(filters->count()));
            const double chosen = filters->currentData().toDouble();
            // Only moves recorded after this index belong to this round, so the check below
            // ignores crossings from earlier rounds.
            const int movesBefore = card.state().weakestCrossed.size();
            if (step == 0) {
                child<QToolButton>(window.get(), "tButtVideo")->click();
            } else if (step == 1) {
                child<QToolButton>(window.get(), "tButtSpecPeview")->click();
            } else {
                child<QToolButton>(window.get(), "tButtSpecExposure")->click();
                // The single shot is clicked only once acquisition mode is settled, so Stop can
                // land during the shot itself.
                QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
                child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            }
            const int delay = random.bounded(400); // ms: the Stop moment
            QTest::qWait(delay);
            stop->trigger();
            QVERIFY(camerasCaughtUp(device.get()));
            // Snapshot of the acquisitions started right after Stop; any later start during the
            // wait shows up as a difference below.
            const int acquisitionsAtStop = acquisitionsStarted();

            const QString where = QStringLiteral("round %1, step %2, ND %3, Stop after %4 ms")
                                      .arg(round).arg(step).arg(chosen).arg(delay);
            // Waits for the device to be idle and for entry 3 of the card's moving flags to be
            // cleared before the state is read.
            QVERIFY2(QTest::qWaitFor([&] { return !device->isBusy() && !card.state().moving.value(3); }, waitMs),
                     qPrintable(where));
            QVERIFY2(camerasCaughtUp(device.get()), qPrintable(where));
            QVERIFY2(acquisitionsStarted() == acquisitionsAtStop, qPrintable(where));
            const SimulatedTmclCard::State state = card.state();
            QVERIFY2(state.densityInBeam >= 3.0, qPrintable(where));
            // The filter wheel's own value must equal the card's exactly, not just approximately.
            QVERIFY2(device->filterWheel()->densityInBeam() == state.densityInBeam, qPrintable(where));
            // Each crossing recorded this round must be at the chosen density or above it, so a
            // move never passed a weaker filter than the one chosen.
            for (int i = movesBefore; i < state.weakestCrossed.size(); ++i)
                QVERIFY2(state.weakestCrossed[i] >= chosen, qPrintable(where));
            QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeNone);
        }
        // Sets the card's step rate to 20e6 steps per second once all rounds are done.
        card.setStepsPerSecond(20e6);
    }
};

// Generates main() for this class. The moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestMeasuringRoad)
#include "tst_measuringroad.moc"
