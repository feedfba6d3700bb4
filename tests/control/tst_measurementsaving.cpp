/*
 * Drives the spectrometer program's main window against a simulated instrument and checks what its
 * saves, unsaved backups, replaced-folder backups and reports leave on disk. Each test builds a
 * fresh main window with makeMainWindow on the one simulated device that initTestCase starts. It
 * steers the window through actions, widgets and direct calls, and registers answers to the
 * message boxes it expects before the call that opens them, because those boxes are modal. It then
 * reads the written folder back with SaveData::load. The helpers in the anonymous namespace make
 * test frames and pictures, log message-box titles, hold the imaging camera's frame reads, run a
 * second program's session as a child process, and snapshot folders by content or inode.
 */
#include "asi1600mmc.h"
#include "asi185cam.h"
#include "asicamerasimulation.h"
#include "backups.h"
#include "calibration.h"
#include "controlfixtures.h"
#include "dialogdisplaysavedata.h"
#include "linearmotor.h"
#include "framespectrum.h"
#include "generatereportdialog.h"
#include "latexescape.h"
#include "mainwindow.h"
#include "measurementfixtures.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "ramanspectrometerdevice.h"
#include "sampledatadialog.h"
#include "savedata.h"
#include "savedatadisplaywidget.h"
#include "savedatamodel.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "storesteps.h"
#include "testenvironment.h"
#include "videoacquisitionwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QWaitCondition>
#include <QUrl>
#include <QTreeView>
#include <QScopeGuard>
#include <QtTest>

#include <cmath>

#include <sys/stat.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Upper bound in milliseconds for every wait in this test: on the window, the device, the thread
// pool, the held frame reads and the child process at its end. A condition still false after 20 s
// makes the waiting helper return false, and the check around it fails.
constexpr int waitMs = 20000;

// Stored pictures are later compared with this one by equality, by size, or by the colour of pixel
// (0,0). Only the fill colour tells two of these pictures apart, since size and format are fixed
// at 64×48 RGB32.
QImage picture(Qt::GlobalColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A small sensor frame whose spectrum has one bright column.
QVector<uint16_t> frameWithLineAt(int column, QSize size)
{
    // Every pixel starts at 100 and the chosen column is raised to 3000 in each row, so summing
    // rows gives a spectrum with a single peak at that column. With frameSize (32×8) and column 12
    // the frame has 256 values, eight of them 3000. The column must be below size.width(), or the
    // index runs into the next row or past the end.
    QVector<uint16_t> frame(size.width() * size.height(), 100);
    for (int row = 0; row < size.height(); ++row)
        frame[row * size.width() + column] = 3000;
    return frame;
}

// 256 values per frame: enough for storing and comparing raw frames where the analysis of the
// spectrum does not matter.
const QSize frameSize(32, 8);
// Wide enough for the analysis window to process its spectrum.
const QSize wideFrameSize(1600, 4);

// Titles of the message boxes shown while it lives, in order.
class BoxLog : public QObject
{
public:
    // Installed on the whole application, so boxes from any window are seen. Qt drops an event
    // filter when its object is destroyed, so the log covers exactly the scope of the BoxLog
    // variable.
    BoxLog() { qApp->installEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Show events of QMessageBox objects are recorded; other dialogs, such as the
        // sample-data or report dialog, never appear. Returning false lets every event go on to
        // its target unchanged, so logging does not affect the boxes.
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                titles << box->windowTitle();
        return false;
    }
};

// What a message box showed when it was answered.
struct BoxSeen
{
    // Set only by the handler, so a test can tell a box that never came up from one that came up
    // with empty text.
    bool shown = false;
    QString text;
    QStringList buttons; // in the order of the box's layout
    // Stays empty when the box has no default button.
    QString defaultButton;
};

// Answers the next box titled title by clicking the button with the given text.
void clickInNextBox(const QString &title, const QString &buttonText, BoxSeen *seen = nullptr)
{
    // The handler runs on the box that answerNextModal picks for the title. It gathers every
    // button's text before clicking, so that a caller passing seen can check the whole set even
    // when the wanted button is found first.
    answerNextModal<QMessageBox>([buttonText, seen](QMessageBox *box) {
        QAbstractButton *chosen = nullptr;
        QStringList texts;
        for (QAbstractButton *button : box->buttons()) {
            texts << button->text();
            if (button->text() == buttonText)
                chosen = button;
        }
        if (seen) {
            seen->shown = true;
            seen->text = box->text();
            seen->buttons = texts;
            seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        }
        // A missing button ends the whole test run through qFatal rather than returning with the
        // modal box still open and the test waiting inside its loop.
        if (!chosen)
            qFatal("no button %s", qPrintable(buttonText));
        chosen->click();
    }, title);
}

void clickInNextBox(const QString &title, QMessageBox::StandardButton button)
{
    // Finds the button by its standard role instead of its text. The box must have that button,
    // because the result of button() is clicked without a check.
    answerNextModal<QMessageBox>([button](QMessageBox *box) { box->button(button)->click(); }, title);
}

// The backups lie on another drive that is full: the old folder can be
// neither renamed into them nor copied there.
bool backupDriveFull(const char *step)
{
    // Returns false only for the step names "move to backup" and "complete backup" and true for
    // every other step. Installed as storeStepHook in failedBackupNamesTheBackupsFolder, it makes
    // just those two backup steps answer differently from the rest of the store.
    return qstrcmp(step, "move to backup") != 0 && qstrcmp(step, "complete backup") != 0;
}

// Names of the folders in folder, sorted.
QStringList folders(const QString &folder)
{
    // Only subfolders are listed, sorted by name. Files and hidden folders are left out, so a
    // plain file made where a folder belongs, or a hidden leftover, does not show up in the
    // comparisons.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString unsavedBackupOf(const SaveData &data)
{
    // Builds <backups>/unsaved/<backup date in ISO form>/<default name>. backupBasePath() ends
    // with a separator, as its other uses here append names directly to it, so cleanPath removes
    // the doubled slash and the result equals paths read back from disk.
    return QDir::cleanPath(backupBasePath() + QStringLiteral("/unsaved/") + backupDate().toString(Qt::ISODate)
                           + QLatin1Char('/') + data.defaultName());
}

// The inode numbers of the files of a location folder, by file name.
QMap<QString, quint64> inodesOf(const QString &location)
{
    // Files that stat cannot read are left out of the map. Two names with one inode number are one
    // file on disk reached twice, through a hard link or a rename, whereas a fresh copy gets a new
    // number; savesShareWhatIsOnDisk relies on that difference.
    QMap<QString, quint64> inodes;
    for (const QString &name : QDir(location).entryList(QDir::Files)) {
        struct stat status;
        if (::stat(QFile::encodeName(location + QLatin1Char('/') + name).constData(), &status) == 0)
            inodes.insert(name, quint64(status.st_ino));
    }
    return inodes;
}

QString overwrittenBackups()
{
    // The day's folder that receives replaced measurement folders, built like unsavedBackupOf.
    // Tests list its subfolders before and after a save to find the one that save added.
    return QDir::cleanPath(backupBasePath() + QStringLiteral("/overwritten/")
                           + backupDate().toString(Qt::ISODate));
}

// The x of the highest value, or NaN for an empty spectrum.
template <XAxisUnit Unit>
double peakOf(const RamanData<Unit> &spectrum)
{
    // std::max_element returns the first of equal maxima, so a flat spectrum reports its first x.
    // The x of the highest y is read at the same index, so x and y must have the same length.
    if (spectrum.y.isEmpty())
        return qQNaN();
    return spectrum.x.at(int(std::max_element(spectrum.y.begin(), spectrum.y.end()) - spectrum.y.begin()));
}

// What a saved location holds of its exposure and analysis.
struct LocationRecord
{
    QVector<uint16_t> frame;
    // NaN means no spectrum. sameRecord counts two NaNs as equal, so a location without an
    // exposure matches a default-constructed record.
    double rawPeak = qQNaN();
    double processedPeak = qQNaN();
    int processedSize = 0;
    QString identification;
    QString objective;
    QString ndFilter;
};

LocationRecord recordOf(const SaveDataSector &location)
{
    const ExposureData &exposure = location.exposure_data;
    // Reduces a location to what the tests compare: the raw frame as is, the two spectra as peak
    // positions plus the processed spectrum's length, the final identification, and the exposure's
    // objective and filter.
    return {exposure.ccdRaw, peakOf(exposure.rawSpectrum), peakOf(exposure.processedSpectrum),
            exposure.processedSpectrum.y.size(), location.identification_data.mineral_final_identification,
            exposure.exposure_objective, exposure.ND_filter_used};
}

QString describe(const LocationRecord &record)
{
    // Used only to make a failed comparison readable; a NaN peak prints as "nan", and the last
    // three fields are quoted so empty strings stay visible.
    return QStringLiteral("frame of %1 values, raw peak %2, processed peak %3 of %4, \"%5\", \"%6\", \"%7\"")
        .arg(record.frame.size())
        .arg(record.rawPeak)
        .arg(record.processedPeak)
        .arg(record.processedSize)
        .arg(record.identification, record.objective, record.ndFilter);
}

bool sameRecord(const LocationRecord &a, const LocationRecord &b)
{
    // Spectra come back from their text files.
    const auto same = [](double x, double y) {
        // Relative tolerance of one millionth with a floor at magnitude 1, because spectra are
        // read back from text files: a peak at 500 may be off by 0.0005, one at 0.2 only by
        // 0.000001. NaN matches NaN and nothing else.
        return (std::isnan(x) && std::isnan(y)) || std::abs(x - y) <= 1e-6 * std::max(1.0, std::abs(x));
    };
    // Frames must match value for value; only the two peak positions get the tolerance.
    return a.frame == b.frame && same(a.rawPeak, b.rawPeak) && same(a.processedPeak, b.processedPeak)
           && a.processedSize == b.processedSize && a.identification == b.identification
           && a.objective == b.objective && a.ndFilter == b.ndFilter;
}

// A final frame as the spectral camera delivered it.
struct MeasuredFrame
{
    // Kept beside the pixels because computeSpectrumFromCCD needs the frame's width and height to
    // recompute the spectrum later.
    QSize size;
    QVector<uint16_t> pixels;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so callers cannot tell it from an
    // empty file; tests that need the file to exist check that first or expect non-empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The inode number of the file path, 0 when it cannot be read.
ino_t inodeOf(const QString &path)
{
    struct stat status {};
    // A zero-initialised stat buffer; a failed stat gives 0, which never equals an inode number
    // recorded from an existing file.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Holds the imaging camera's frame reads while it lives: each waits in the
// simulated library, before its frame is copied out, until it is let
// through. Both cameras' thread waits with it.
class HeldFrameReads
{
public:
    // Every frame read of the imaging camera now enters the hook before its frame is copied out.
    // The hook captures the shared Hold by value, so that state lives on while a read still waits
    // in it, even after this object is gone.
    HeldFrameReads()
    {
        // Each read takes the next number under the mutex and waits while holding lasts and its
        // number exceeds the count let through. With passed at 0, read 1 waits; after
        // letOneThrough, passed is 1, read 1 goes on, and read 2, numbered 2, waits in its turn.
        AsiSimulation::setFrameReadHook(AsiSimulation::ImagingCamera, [hold = hold] {
            QMutexLocker locker(&hold->mutex);
            const int number = ++hold->reached;
            while (hold->holding && number > hold->passed)
                hold->letThrough.wait(&hold->mutex);
        });
    }
    ~HeldFrameReads()
    {
        // Releases before unhooking, so that a read already blocked in the hook wakes up instead
        // of waiting on a condition that nothing will signal again.
        releaseAll();
        AsiSimulation::setFrameReadHook(AsiSimulation::ImagingCamera, nullptr);
    }

    // The reads that have come to the hold so far.
    int reached() const
    {
        QMutexLocker locker(&hold->mutex);
        return hold->reached;
    }
    // The reads that have come within waitMs, without this thread taking
    // any queued call meanwhile.
    bool reachedWithoutEvents(int reads) const
    {
        // Spins with yieldCurrentThread instead of processing events, so frames that earlier reads
        // posted to the main thread stay queued while the next read is awaited; QTest::qWaitFor
        // would deliver them.
        const QDeadlineTimer deadline(waitMs);
        while (reached() < reads && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        return reached() >= reads;
    }
    void letOneThrough()
    {
        QMutexLocker locker(&hold->mutex);
        // Raising passed by one and waking every waiter lets through the read whose number equals
        // passed; the others find their number still above passed and wait again.
        ++hold->passed;
        hold->letThrough.wakeAll();
    }
    void releaseAll()
    {
        QMutexLocker locker(&hold->mutex);
        // Ends holding for good: every read now waiting and every later read goes straight on,
        // whatever its number.
        hold->holding = false;
        hold->letThrough.wakeAll();
    }

private:
    // Shared with the hook, which may still run when this goes.
    struct Hold
    {
        QMutex mutex;
        QWaitCondition letThrough;
        int reached = 0;
        int passed = 0;
        bool holding = true;
    };
    // Shared between this object and the hook lambda installed in the simulated library.
    std::shared_ptr<Hold> hold = std::make_shared<Hold>();
};

// Dorrit's main window as a process of its own, on this test's application
// data (and so its backups), driven line by line (tests/browser/dorritsession.cpp).
class DorritProcess
{
public:
    DorritProcess()
    {
        // The child's error output goes straight to this process's, so its messages appear in the
        // test log; standard output stays captured, as it carries the answers that command reads.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program path comes from a build-time macro. Passing this test's application name
        // gives the child the same isolated application data, and so the same backup folders that
        // the checks read.
        process.start(QStringLiteral(DORRIT_SESSION), {QCoreApplication::applicationName()});
    }
    ~DorritProcess()
    {
        // Closing standard input ends the child's command stream. A child still running after
        // waitMs is killed, so the destructor cannot hang the test.
        process.closeWriteChannel();
        if (!process.waitForFinished(waitMs))
            process.kill();
    }
    QJsonObject command(const QString &line)
    {
        // One command per line and one answer per line. Each wait allows two minutes without
        // output; a child that stays silent longer yields an object holding only an "error" key,
        // which the caller's checks then fail on.
        process.write(line.toUtf8() + '\n');
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(120000))
                return {{"error", "no answer to " + line}};
        }
        // A line that is not JSON parses to a null document whose object() is empty, so callers
        // see missing keys rather than a parse error.
        return QJsonDocument::fromJson(process.readLine()).object();
    }

private:
    QProcess process;
};

const QString otherVersionQuestion = QStringLiteral("Fassung eines anderen Programms ersetzen?");

// The boxes of a Dorrit answer: their titles, and their texts in texts.
QStringList titlesOf(const QJsonObject &answer, QStringList *texts = nullptr)
{
    // Reads the "boxes" array of an answer; an answer without it gives empty lists. Titles and
    // texts are appended together, so texts.at(i) belongs to the box titled titles.at(i).
    QStringList titles;
    for (const QJsonValue &box : answer.value(QStringLiteral("boxes")).toArray()) {
        titles << box.toObject().value(QStringLiteral("title")).toString();
        if (texts)
            *texts << box.toObject().value(QStringLiteral("text")).toString();
    }
    return titles;
}

// Every file below the measurement folder and below the backups, hashed, once
// the pool's backups are written.
QMap<QString, QByteArray> diskState(const QString &folder)
{
    // Waits for the thread pool first, so that backups still being written in the background are
    // complete and cannot show up as a change between two snapshots. Keys get a "measurement/" or
    // "backups/" prefix so both trees fit in one map and compare in one step.
    QThreadPool::globalInstance()->waitForDone(waitMs);
    QMap<QString, QByteArray> state;
    const QMap<QString, QByteArray> measurement = folderSnapshot(folder);
    for (auto file = measurement.cbegin(); file != measurement.cend(); ++file)
        state.insert(QStringLiteral("measurement/") + file.key(), file.value());
    const QMap<QString, QByteArray> backups = folderSnapshot(backupBasePath());
    for (auto file = backups.cbegin(); file != backups.cend(); ++file)
        state.insert(QStringLiteral("backups/") + file.key(), file.value());
    return state;
}

} // namespace

// One test object serves the whole run: the simulated device and the settings folder live across
// all tests, while each test makes its own main window, which is destroyed at the end of that
// test.
class TestMeasurementSaving : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Recreated in init, so every test saves into an empty folder; replacing the pointer destroys
    // the previous QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> saveDir;
    // Started once in initTestCase and handed to each test's window; it is reset only in
    // cleanupTestCase.
    std::unique_ptr<RamanSpectrometerDevice> device;
    QList<QUrl> opened; // folders handed to the desktop

    // These lookups find the window's save-data model, sample-data dialog and save button by type
    // or object name. The saved data and the current location are read through the model, so
    // checks see the state the window works on, not a copy made at save time.
    static SaveDataModel *modelOf(MainWindow &window) { return window.findChild<SaveDataModel *>(); }
    static SaveData &dataOf(MainWindow &window) { return modelOf(window)->saveData(); }
    static const SaveDataSector &currentLocation(MainWindow &window) { return dataOf(window).constCurrentSector(); }
    static VideoAcquisitionWindow *video() { return topLevel<VideoAcquisitionWindow>(); }
    static SampleDataDialog *metadataDialog(MainWindow &window) { return window.findChild<SampleDataDialog *>(); }
    static QToolButton *saveButton(MainWindow &window) { return child<QToolButton>(&window, "tButtSave"); }

    static void trigger(MainWindow &window, const char *action)
    {
        // Actions are found by object name. trigger() runs the same handler as the menu entry, and
        // a modal box that handler opens runs its loop inside this call, which is why tests
        // register their answers before triggering.
        window.findChild<QAction *>(QLatin1String(action))->trigger();
    }

    // The sample-picture button of the live video window, which stores 100 ms later.
    static void clickSamplePictureButton()
    {
        child<QPushButton>(video(), "buttonSaveSampleImage")->click();
    }

    // Typed as the user types it: with the result choice "individuelle Bezeichnung".
    static void setFinalIdentification(const QString &name)
    {
        // Index 2 of the result combo is set before the text, so the typed name is the result the
        // analysis window offers on its next saveRequested.
        child<QComboBox>(topLevel<SpectrumAnalysisWindow>(), "resultSelectCombo")->setCurrentIndex(2);
        child<QLineEdit>(topLevel<SpectrumAnalysisWindow>(), "EditResult")->setText(name);
    }

    // The picture, taken at the objective of that index, stored as the
    // current location's sample picture.
    static bool storeSamplePicture(MainWindow &window, Qt::GlobalColor colour, int objective = 0)
    {
        // Waits until the location's with_laser equals the whole picture, so a store of another
        // frame or of a changed copy times out and returns false.
        video()->setImage(picture(colour), objective);
        clickSamplePictureButton();
        return QTest::qWaitFor([&] { return currentLocation(window).with_laser == picture(colour); }, waitMs);
    }

    // A final exposure of a frame requested at the current location, through
    // the window's frame processing, until it is in that location.
    static bool exposeFinal(MainWindow &window, const QVector<uint16_t> &frame, QSize size = frameSize)
    {
        // Storing the acquisition parameters first makes the frame count as requested at the
        // current location with the objective and filter shown now. processExposureData finishes
        // in the background, so the wait polls until the raw frame is in the current location.
        window.storeAcquisitionParameters();
        window.processExposureData(size, frame, false);
        return QTest::qWaitFor([&] { return currentLocation(window).exposure_data.ccdRaw == frame; }, waitMs);
    }

    // Accepting the sample-data dialog confirms the metadata; cancelledMetadataDialogWritesNothing
    // shows that a save without this opens the dialog first.
    static void confirmMetadata(MainWindow &window) { metadataDialog(window)->accept(); }

    static QLabel *objectiveLabel() { return child<QLabel>(video(), "tLabelDisplayObjective"); }
    static QComboBox *filterBox(MainWindow &window) { return child<QComboBox>(&window, "cBoxSensitivity"); }

    // A request of an exposure reads its settings as a mode request does.
    static void requestExposure(MainWindow &window, const QString &objective, const QString &filter)
    {
        // The objective is taken from the video window's label and the filter from the sensitivity
        // combo, so both are set before storeAcquisitionParameters reads them. A filter text
        // missing from the combo gives index -1, which leaves no filter selected.
        objectiveLabel()->setText(objective);
        filterBox(window)->setCurrentIndex(filterBox(window)->findText(filter));
        window.storeAcquisitionParameters();
    }

    // Triggers the action of the measurement display's menu over a location.
    static bool triggerDisplayAction(int row, const QString &text)
    {
        auto *display = topLevel<DialogDisplaySaveData>();
        // The display dialog is shown and exposed first so the tree has laid out its rows and
        // visualRect returns real geometry for the row's centre.
        display->show();
        if (!QTest::qWaitForWindowExposed(display))
            return false;
        SaveDataDisplayWidget *widget = display->displayWidget();
        auto *tree = child<QTreeView>(widget, "treeView");
        const QPoint pos = tree->visualRect(tree->model()->index(row, 0)).center();
        // Earlier menus are deleted so that findChild afterwards finds the one this call builds;
        // doTreeContextMenu is called directly with the row's centre instead of a right click.
        qDeleteAll(widget->findChildren<QMenu *>());
        widget->doTreeContextMenu(pos);
        QMenu *menu = widget->findChild<QMenu *>();
        if (!menu)
            return false;
        // The menu is hidden before an action runs, so it does not stay open over the dialog or
        // box that the action brings up.
        menu->hide();
        // Actions are matched by their full text, including any trailing dots; no match returns
        // false, as does a menu that was never built.
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return true;
            }
        }
        return false;
    }

    // Triggers "Bericht erzeugen ..." over a location and cancels the report
    // dialog; false when the dialog did not come up.
    static bool reportCancelled(int row)
    {
        bool shown = false;
        // Registered before the menu action runs, because the report dialog is modal and the
        // action waits inside its loop; shown records that the dialog really appeared, since
        // rejecting alone cannot tell.
        answerNextModal<GenerateReportDialog>([&shown](GenerateReportDialog *dialog) {
            shown = true;
            dialog->reject();
        });
        return triggerDisplayAction(row, QStringLiteral("Bericht erzeugen ...")) && shown;
    }

    bool lampSlideIn(bool in)
    {
        // Polls both the slide's state and the device's busy flag, so a slide that reports its
        // position while the device is still busy counts as not there yet.
        LinearMotor *slide = device->calibrationLampMotor();
        return QTest::qWaitFor([&] { return slide->isOn() == in && !device->isBusy(); }, waitMs);
    }

    static SaveData loaded(const QString &folder)
    {
        SaveData data;
        // A failed load only warns; the default SaveData is returned, and the checks that follow
        // report what differs.
        if (!data.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
            qWarning("%s does not load", qPrintable(folder));
        return data;
    }

public slots:
    // Receives the URLs passed to the desktop services while exposureOrders has installed this
    // object as the file-URL handler, so no file browser starts.
    void openUrl(const QUrl &url) { opened << url; }

private slots:
    void initTestCase()
    {
        // The temporary settings folder must exist before isolateTestEnvironment points settings
        // and application data at it.
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_measurementsaving"), settingsDir.path());
        // The backup date is fixed, so unsavedBackupOf and overwrittenBackups name the same day
        // folder that the program writes into, however long the run takes.
        fixBackupDate();
        // Registered so the device's operation mode can travel in queued signal connections
        // between threads.
        qRegisterMetaType<RamanSpectrometerDevice::OperationMode>();
        // The device reads a built-in description written into the settings folder and runs on the
        // simulated cameras and motors for all tests.
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
    }

    void init()
    {
        // Every test starts from empty settings, so nothing a previous test stored carries over.
        QSettings().clear();
        saveDir = std::make_unique<QTemporaryDir>();
        QVERIFY(saveDir->isValid());
        PathManager::instance()->setSavePath(saveDir->path());
        // Background backups of the previous test may still be running; waiting first keeps them
        // from writing into the backup tree that the next line removes.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs)); // backups of the last test
        QVERIFY(QDir(backupBasePath()).removeRecursively());
    }

    void cleanupTestCase()
    {
        // Fading clear buttons of closed line edits end before the program does.
        QTest::qWait(300);
        // Posted deletions are run before the shared device is reset, so objects of the last
        // test's windows are destroyed while the device they were given still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device.reset();
    }

    // Replacing stored pictures and results

    void replaceQuestion_data()
    {
        // Nine rows: each of the three items with each of the three answers. "replaced" says
        // whether the second offer's value ends up current, "locations" how many rows the model
        // has afterwards.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<int>("locations");
        for (const char *item : {"sample picture", "analysis result", "overview"}) {
            QTest::addRow("%s, overwrite", item) << item << "Überschreiben" << true << 1;
            QTest::addRow("%s, cancel", item) << item << "Abbrechen" << false << 1;
            // The overview belongs to the specimen; the new location still
            // starts, as the first one got the picture shown when completed.
            QTest::addRow("%s, new location", item) << item << "Neue Messung" << true << 2;
        }
    }

    void replaceQuestion()
    {
        QFETCH(QString, item);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QFETCH(int, locations);
        auto window = makeMainWindow(device.get());

        // What the location or specimen holds of the item: the picture's colour or the result's name.
        const auto stored = [&](const SaveDataSector &location) -> QVariant {
            // Reduces what is stored to one comparable value: the final identification for a
            // result, the colour of pixel (0,0) for a picture, and an invalid QVariant while no
            // picture exists. For the overview the location argument is ignored, as the overview
            // is read from the specimen's metadata.
            if (item == QLatin1String("analysis result"))
                return location.identification_data.mineral_final_identification;
            const QImage &image = item == QLatin1String("sample picture") ? location.with_laser
                                                                          : dataOf(*window).metadata().overview;
            return image.isNull() ? QVariant() : QVariant(image.pixelColor(0, 0));
        };
        // Every offer sets both a picture and a typed name, then triggers only the store of the
        // item under test: the sample-picture button, the analysis window's save request, or the
        // overview button.
        const auto offer = [&](Qt::GlobalColor colour, const QString &name) {
            video()->setImage(picture(colour), 0);
            setFinalIdentification(name);
            if (item == QLatin1String("sample picture"))
                clickSamplePictureButton();
            else if (item == QLatin1String("analysis result"))
                emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
            else
                child<QPushButton>(video(), "ButtTakeSpecimenOverviewPic")->click();
        };
        // The value the first offer must leave stored; second is what a replacing answer must
        // leave.
        const QVariant first = item == QLatin1String("analysis result") ? QVariant(QStringLiteral("Quarz"))
                                                                        : QVariant(QColor(Qt::red));
        const QVariant second = item == QLatin1String("analysis result") ? QVariant(QStringLiteral("Calcit"))
                                                                         : QVariant(QColor(Qt::blue));

        BoxLog boxes;
        offer(Qt::red, QStringLiteral("Quarz"));
        QTRY_COMPARE_WITH_TIMEOUT(stored(currentLocation(*window)), first, waitMs);
        QCOMPARE(boxes.titles, QStringList()); // nothing to replace yet

        BoxSeen seen;
        // Registered before the second offer because the question is modal and the offer's click
        // runs inside its loop; seen keeps the box's text, buttons and default for the checks
        // below.
        clickInNextBox(QStringLiteral("Daten ersetzen"), answer, &seen);
        offer(Qt::blue, QStringLiteral("Calcit"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.shown, waitMs);
        QCOMPARE(boxes.titles, QStringList{"Daten ersetzen"});
        QCOMPARE(seen.text, QStringLiteral("Es sind bereits Daten vorhanden. Sollen diese überschrieben werden, "
                                           "oder soll eine neue Messung erstellt werden?"));
        // Buttons are checked as a set, not in order, because their order follows the platform's
        // button layout; the default must be the overwriting one.
        QCOMPARE(seen.buttons.size(), 3);
        for (const char *button : {"Überschreiben", "Abbrechen", "Neue Messung"})
            QVERIFY2(seen.buttons.contains(QString::fromUtf8(button)), button);
        QCOMPARE(seen.defaultButton, QStringLiteral("Überschreiben"));

        // Abbrechen leaves the first value; Überschreiben and Neue Messung both leave the second
        // value current, in the same location or in a new one.
        QCOMPARE(stored(currentLocation(*window)), replaced ? second : first);
        QCOMPARE(modelOf(*window)->rowCount(), locations);
        QCOMPARE(dataOf(*window).currentSectorIndex(), locations - 1);
        // After Neue Messung the first location must keep its own picture or result. The overview
        // is skipped because it belongs to the specimen and has no per-location copy to compare.
        if (locations == 2 && item != QLatin1String("overview"))
            QCOMPARE(stored(dataOf(*window).sectors().at(0)), first);
    }

    void overviewCandidates_data()
    {
        // Each step is a word and a colour: "candidate" emits the video window's candidate signal,
        // "button" presses the overview button, "new specimen" starts a new specimen. The rows
        // check that candidates replace each other while no overview was taken by hand, that the
        // button ends this, and that a new specimen opens the slot again.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("overview"); // Qt::GlobalColor of the stored overview
        QTest::newRow("first candidate") << QStringList{"candidate red"} << int(Qt::red);
        QTest::newRow("candidates while pending") << QStringList{"candidate red", "candidate blue"}
                                                  << int(Qt::blue);
        QTest::newRow("candidate after the button")
            << QStringList{"button red", "candidate blue"} << int(Qt::red);
        QTest::newRow("first candidate after a new specimen")
            << QStringList{"button red", "new specimen", "candidate blue"} << int(Qt::blue);
    }

    void overviewCandidates()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, overview);
        auto window = makeMainWindow(device.get());
        BoxLog boxes;
        for (const QString &step : steps) {
            // The colour comes from the step's last word; for "new specimen" it is blue but
            // unused.
            const Qt::GlobalColor colour = step.endsWith(QLatin1String("red")) ? Qt::red : Qt::blue;
            if (step.startsWith(QLatin1String("candidate"))) {
                video()->setImage(picture(colour), 0);
                emit video()->overviewImageCandidateAvailable();
            } else if (step.startsWith(QLatin1String("button"))) {
                video()->setImage(picture(colour), 0);
                child<QPushButton>(video(), "ButtTakeSpecimenOverviewPic")->click();
            } else {
                trigger(*window, "actionNewSample");
            }
        }
        QCOMPARE(boxes.titles, QStringList()); // candidates never ask
        // The stored overview is compared with the whole picture of the expected colour, so a
        // scaled or converted copy fails.
        QCOMPARE(dataOf(*window).metadata().overview, picture(Qt::GlobalColor(overview)));
    }

    // Save button and locations

    void saveButtonCountsLocationsAndShowsTheState()
    {
        auto window = makeMainWindow(device.get());
        // Style sheets are compared as literal strings, so these checks depend on the exact text
        // of the unsaved and saved styles.
        const QString unsaved = QStringLiteral("color: rgb(181,55,23)");
        QToolButton *button = saveButton(*window);
        // With nothing measured the button is disabled and its text has no count.
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Speichern"));
        QCOMPARE(button->styleSheet(), unsaved);

        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(button->isEnabled());
        // The count in parentheses follows the number of locations: one after the first picture,
        // two after the second.
        QCOMPARE(button->text(), QStringLiteral("Speichern (1)"));
        trigger(*window, "actionNewSector");
        QVERIFY(storeSamplePicture(*window, Qt::blue));
        QCOMPARE(button->text(), QStringLiteral("Speichern (2)"));
        QCOMPARE(button->styleSheet(), unsaved);

        confirmMetadata(*window);
        QVERIFY(window->saveRamanData());
        // Saving changes only the colour; the count stays.
        QCOMPARE(button->styleSheet(), QStringLiteral("color: rgb(70,174,20)"));
        QCOMPARE(button->text(), QStringLiteral("Speichern (2)"));
        // Any store in the window counts as a change, here the analysis window's save request, so
        // the unsaved style returns.
        emit topLevel<SpectrumAnalysisWindow>()->saveRequested(); // any change turns it back
        QCOMPARE(button->styleSheet(), unsaved);

        // A new specimen's first location gets the live picture on saving:
        // one that arrives for it, not the previous specimen's.
        clickInNextBox(QStringLiteral("Änderungen speichern"), QMessageBox::No);
        trigger(*window, "actionNewSample");
        QCOMPARE(button->text(), QStringLiteral("Speichern"));
        // The new specimen starts without a live picture, so the button has nothing to save and is
        // disabled.
        QVERIFY(video()->currentImage().isNull());
        QVERIFY(!button->isEnabled());
        video()->setImage(picture(Qt::green), 0);
        // A frame arriving is enough to enable the button, but no count appears while no location
        // holds data.
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Speichern"));
    }

    void newLocationWhileTheCurrentIsEmpty()
    {
        auto window = makeMainWindow(device.get());
        // On a model without rows, Neue Messung makes the first location and the status bar names
        // it number 1.
        trigger(*window, "actionNewSector");
        QCOMPARE(modelOf(*window)->rowCount(), 1);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Neue Messung Nummer 1 angelegt."));

        QVERIFY(storeSamplePicture(*window, Qt::red));
        trigger(*window, "actionNewSector");
        QCOMPARE(modelOf(*window)->rowCount(), 2);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Neue Messung Nummer 2 angelegt."));
        // Completing a location stores the live picture; with none shown, the
        // new location stays empty.
        video()->setImage(QImage(), -1);
        // The message is cleared first, so the repeated text below proves this action set it
        // again.
        window->statusBar()->clearMessage();
        trigger(*window, "actionNewSector");
        // No third row is made: the empty second location stays current and is announced once
        // more.
        QCOMPARE(modelOf(*window)->rowCount(), 2);
        QCOMPARE(dataOf(*window).currentSectorIndex(), 1);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Neue Messung Nummer 2 angelegt."));
    }

    // While the video runs, the save gives a new location the live picture
    // alone: it is stored without an exposure and without a result, which
    // its summary and report leave empty.
    void newLocationSavedWithThePictureAlone()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        // A wide frame lets the analysis window process its spectrum, so the first location gets
        // an exposure and, after the save request, a result.
        QVERIFY(exposeFinal(*window, frameWithLineAt(500, wideFrameSize), wideFrameSize));
        setFinalIdentification(QStringLiteral("Quarz"));
        emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        // The second location gets nothing but the live green frame, which the save stores as its
        // picture.
        trigger(*window, "actionNewSector");
        video()->setImage(picture(Qt::green), 0);
        QVERIFY(window->saveRamanData());

        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), 2);
        QVERIFY(hasExposure(written.sectors().at(0).exposure_data));
        const SaveDataSector &location = written.sectors().at(1);
        QVERIFY(!location.with_laser.isNull());
        QVERIFY(!hasExposure(location.exposure_data));
        QCOMPARE(location.identification_data.mineral_final_identification, QString());
        // A summary PDF is written for the second location too, although it has no exposure and no
        // result.
        QVERIFY(QFileInfo::exists(written.sectorFolderPath(1) + QStringLiteral("summary.pdf")));
    }

    // A specimen's first location is saved with the live picture alone, as
    // later ones are, from the save button and from the menu's save.
    void firstLocationSavedWithThePictureAlone_data()
    {
        QTest::addColumn<QString>("save");
        QTest::newRow("save button") << "tButtSave";
        QTest::newRow("menu") << "actionErgebnisse_speichern_unter";
    }

    void firstLocationSavedWithThePictureAlone()
    {
        QFETCH(QString, save);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        video()->setImage(picture(Qt::green), 0);
        // Both routes are checked because the button and the menu action are separate ways into
        // the save.
        if (save == QLatin1String("tButtSave"))
            saveButton(*window)->click();
        else
            trigger(*window, qPrintable(save));

        const QString folder = dataOf(*window).path();
        // metadata.json is checked first, so a missing folder fails with its path in the message.
        QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/metadata.json")), qPrintable(folder));
        const SaveData written = loaded(folder);
        QCOMPARE(written.sectors().size(), 1);
        QCOMPARE(written.sectors().at(0).with_laser.size(), picture(Qt::green).size());
        QVERIFY(!hasExposure(written.sectors().at(0).exposure_data));
        // After the save the button counts one location and shows the saved style.
        QCOMPARE(saveButton(*window)->text(), QStringLiteral("Speichern (1)"));
        QCOMPARE(saveButton(*window)->styleSheet(), QStringLiteral("color: rgb(70,174,20)"));
    }

    // The previous specimen's last frame is not the new specimen's live
    // picture: no save stores it, and the window shows none until a frame
    // arrives, which the next save stores.
    void newSpecimenGetsNoPictureOfThePrevious()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        video()->setImage(picture(Qt::red), 0);
        // The first specimen is saved with the red frame as its location's picture.
        QVERIFY(window->saveRamanData());
        const QString first = dataOf(*window).path();
        QCOMPARE(loaded(first).sectors().size(), 1);

        trigger(*window, "actionNewSample");
        // Neue Probe clears the live picture, so the red frame cannot reach the new specimen, and
        // the save button has nothing to store.
        QVERIFY(video()->currentImage().isNull());
        QVERIFY(!saveButton(*window)->isEnabled());
        confirmMetadata(*window);
        // A save with nothing but confirmed metadata; the new folder must hold no with_laser.jpg
        // for its first location.
        window->saveRamanData();
        const QString second = dataOf(*window).path();
        QVERIFY(second != first);
        QVERIFY2(!QFileInfo::exists(second + QStringLiteral("/Location1/with_laser.jpg")), qPrintable(second));
        // The first specimen's folder still holds its red picture at its original size.
        QCOMPARE(loaded(first).sectors().at(0).with_laser.size(), picture(Qt::red).size());

        video()->setImage(picture(Qt::green), 0);
        QVERIFY(saveButton(*window)->isEnabled());
        saveButton(*window)->click();
        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), 1);
        // Green must dominate at pixel (0,0) rather than match exactly, because the picture is
        // read back from a JPEG file, whose compression changes colours slightly.
        const QRgb stored = written.sectors().at(0).with_laser.pixel(0, 0);
        QVERIFY(qGreen(stored) > 200 && qRed(stored) < 50);
    }

    // Frames of specimen A's video that are still queued when "Neue Probe"
    // is handled are no picture of B, however late they arrive: after a
    // Stop, B has no picture; a video that runs on shows B frames of a run
    // of its own.
    void queuedFramesOfTheLastSpecimenAreNoPicture_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("Stop, then Neue Probe") << true;
        QTest::newRow("Neue Probe while the video runs") << false;
    }

    void queuedFramesOfTheLastSpecimenAreNoPicture()
    {
        QFETCH(bool, stop);
        using Mode = RamanSpectrometerDevice::OperationMode;
        auto window = makeMainWindow(device.get());
        // True once the device is no longer busy and is in the given mode, within waitMs.
        const auto settled = [&](Mode mode) {
            return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
        };
        // Stops the video on every way out of the test, including a failed check, so the next test
        // starts with the device idle.
        const auto stopped = qScopeGuard([&] {
            trigger(*window, "actionStop");
            settled(RamanSpectrometerDevice::ModeNone);
        });
        // True when the current specimen's folder holds a picture file for its first location.
        const auto locationPicture = [&] {
            return QFileInfo::exists(dataOf(*window).path() + QStringLiteral("/Location1/with_laser.jpg"));
        };
        // The video must run and show a frame before the first save, so that save takes a live
        // frame as specimen A's picture.
        trigger(*window, "actionVideo");
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        QTRY_VERIFY_WITH_TIMEOUT(!video()->currentImage().isNull(), waitMs);
        confirmMetadata(*window);
        QVERIFY(window->saveRamanData());
        const QString specimenA = dataOf(*window).path();
        QVERIFY(locationPicture());
        QVERIFY(!dataOf(*window).hasUnsavedChanges()); // "Neue Probe" asks nothing

        // The frames sent before the hold are shown; then one more is sent
        // and waits in the queue while this thread takes no call.
        HeldFrameReads held;
        // The first read caught by the hold waits in the simulated library; sending posted events
        // delivers the frames read before it, so what the window shows is up to date.
        QTRY_COMPARE_WITH_TIMEOUT(held.reached(), 1, waitMs);
        QCoreApplication::sendPostedEvents();
        // Read 1 goes on and posts its frame; then the test waits, without taking events, until
        // read 2 reaches the hold, so read 1's frame is still queued when Neue Probe is handled.
        held.letOneThrough();
        QVERIFY(held.reachedWithoutEvents(2));
        // The number of imaging-camera video starts, recorded to tell whether Neue Probe restarted
        // the run.
        const int videoStarts = AsiSimulation::videoStarts(AsiSimulation::ImagingCamera);
        if (stop)
            trigger(*window, "actionStop");
        trigger(*window, "actionNewSample");

        if (stop) {
            // After Stop the held reads are let go; the device must settle idle and
            // camerasCaughtUp must hold before the picture is checked.
            held.releaseAll();
            QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
            QVERIFY(camerasCaughtUp(device.get()));
        } else {
            // The held read is A's run's last; the next, of B's run, waits.
            held.letOneThrough();
            // Letting read 2 through ends A's run; read 3 reaching the hold shows that B's run has
            // started, and sending posted events delivers A's queued frames, which must not become
            // B's picture.
            QTRY_COMPARE_WITH_TIMEOUT(held.reached(), 3, waitMs);
            QCoreApplication::sendPostedEvents();
        }
        // Either way the new specimen shows no picture and cannot be saved; a running video is
        // restarted once by Neue Probe, a stopped one is not restarted.
        QVERIFY(video()->currentImage().isNull());
        QVERIFY(!saveButton(*window)->isEnabled());
        QCOMPARE(AsiSimulation::videoStarts(AsiSimulation::ImagingCamera), videoStarts + (stop ? 0 : 1));
        if (stop) {
            // After Stop the new specimen's save gets its own folder and no picture file.
            confirmMetadata(*window);
            window->saveRamanData();
            QVERIFY(dataOf(*window).path() != specimenA);
            QVERIFY2(!locationPicture(), qPrintable(dataOf(*window).path()));
            return;
        }
        // Released, B's own run delivers frames, and a save then stores one of them as B's picture
        // in B's own folder.
        held.releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!video()->currentImage().isNull(), waitMs);
        confirmMetadata(*window);
        QVERIFY(window->saveRamanData());
        QVERIFY(dataOf(*window).path() != specimenA);
        QVERIFY2(locationPicture(), qPrintable(dataOf(*window).path()));
    }

    // Starting a mode changes nothing that a save stores: a preview started
    // and stopped after a save leaves nothing unsaved to ask about.
    void previewAfterASaveLeavesNothingUnsaved()
    {
        auto window = makeMainWindow(device.get());
        const auto settled = [&](RamanSpectrometerDevice::OperationMode mode) {
            return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
        };
        // The device must be idle before the picture and save, so the preview is the only mode
        // change after the save.
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(window->saveRamanData());
        const QString saved = QStringLiteral("color: rgb(70,174,20)");
        trigger(*window, "actionVorschau");
        QVERIFY(settled(RamanSpectrometerDevice::ModePreviewActive));
        trigger(*window, "actionStop");
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        // Starting and stopping the preview leaves the saved style.
        QCOMPARE(saveButton(*window)->styleSheet(), saved);

        BoxLog boxes;
        // Answers No if Neue Probe asks after all: the zero timer fires inside the box's own event
        // loop, so the test fails on the titles instead of waiting. The timer is tied to boxes and
        // is dropped with that object.
        QTimer::singleShot(0, &boxes, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::No)->click();
        });
        trigger(*window, "actionNewSample");
        QCOMPARE(boxes.titles, QStringList());
    }

    // "Neue Messung" after a save, with nothing measured since, leaves
    // nothing unsaved: the save button stays green, "Neue Probe" asks
    // nothing.
    void newLocationAfterASaveLeavesNothingUnsaved_data()
    {
        // Three rows, each saved and then followed by Neue Messung: only a picture; a picture and
        // an exposure; and all of those plus a stored result.
        QTest::addColumn<bool>("exposed");
        QTest::addColumn<bool>("analysed"); // the analysis window's result stored
        QTest::newRow("picture") << false << false;
        QTest::newRow("picture and exposure") << true << false;
        QTest::newRow("picture, exposure and result") << true << true;
    }

    void newLocationAfterASaveLeavesNothingUnsaved()
    {
        QFETCH(bool, exposed);
        QFETCH(bool, analysed);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        if (exposed)
            QVERIFY(exposeFinal(*window, frameWithLineAt(500, wideFrameSize), wideFrameSize));
        if (analysed) {
            setFinalIdentification(QStringLiteral("Quarz"));
            emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        }
        QVERIFY(window->saveRamanData());
        trigger(*window, "actionNewSector");
        // The new empty location is no unsaved change, so the button keeps the saved style.
        QCOMPARE(saveButton(*window)->styleSheet(), QStringLiteral("color: rgb(70,174,20)"));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
        // Once background work has ended, no unsaved backup of this measurement may exist.
        QVERIFY(!QFileInfo::exists(unsavedBackupOf(dataOf(*window))));

        BoxLog boxes;
        // Same fallback as in the preview test: a box would be answered No and show up in the
        // titles.
        QTimer::singleShot(0, &boxes, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::No)->click();
        });
        trigger(*window, "actionNewSample");
        QCOMPARE(boxes.titles, QStringList());
    }

    // A save that stores no picture leaves the location's picture objective
    // and width as they were, also while a re-exposure with another
    // objective is under way; the summary prints the exposure's objective
    // alone.
    void saveWithoutAPictureKeepsThePictureObjective_data()
    {
        QTest::addColumn<bool>("pictureFirst"); // taken at "Luminar 25 mm" before the exposure
        QTest::newRow("location without a picture") << false;
        QTest::newRow("location with a picture") << true;
    }

    void saveWithoutAPictureKeepsThePictureObjective()
    {
        QFETCH(bool, pictureFirst);
        // The summary PDF is turned into text with pdftotext, which must be installed for this
        // test.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "poppler-utils (pdftotext) reads the summary");
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QString width;
        if (pictureFirst) {
            // Taken at objective index 1, the picture gets the width "1000 µm", stored with the
            // location when the picture is stored.
            QVERIFY(storeSamplePicture(*window, Qt::red, 1));
            width = currentLocation(*window).image_width;
            QCOMPARE(width, QStringLiteral("1000 µm"));
        }
        // The live picture is cleared, so neither save below can store a new one.
        video()->setImage(QImage(), -1);
        // The exposure is requested with Obj-A and delivered; the first save writes it with that
        // objective.
        requestExposure(*window, QStringLiteral("Obj-A"), QStringLiteral("ND 3.0"));
        QVERIFY(exposeFinal(*window, frameWithLineAt(12, frameSize)));
        QVERIFY(window->saveRamanData());
        // The re-exposure is requested; the save comes before its frame.
        requestExposure(*window, QStringLiteral("Obj-C"), QStringLiteral("ND 3.0"));
        // The second save comes while Obj-C is requested but before any frame for it.
        QVERIFY(window->saveRamanData());

        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), 1);
        const SaveDataSector &location = written.sectors().at(0);
        // The location's picture objective and width belong to the picture and stay empty without
        // one; the exposure keeps Obj-A in either row.
        QCOMPARE(location.with_laser.isNull(), !pictureFirst);
        QCOMPARE(location.exposure_objective, pictureFirst ? QStringLiteral("Luminar 25 mm") : QString());
        QCOMPARE(location.image_width, width);
        QCOMPARE(location.exposure_data.exposure_objective, QStringLiteral("Obj-A"));

        QProcess reader;
        // The output file "-" makes pdftotext write the text to standard output, read back below.
        reader.start(pdftotext, {written.sectorFolderPath(0) + QStringLiteral("summary.pdf"), QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(waitMs));
        const QString summary = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
        QVERIFY2(summary.contains(QStringLiteral("Obj-A")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("Obj-C")), qPrintable(summary));
        QCOMPARE(summary.contains(QStringLiteral("Luminar 25 mm")), pictureFirst);
    }

    // Video at one objective, stopped, another objective turned in, an
    // exposure and a save: the picture keeps the objective and width it was
    // taken at, in the folder and in the summary; the exposure has its own.
    void pictureKeepsTheObjectiveItWasTakenAt_data()
    {
        QTest::addColumn<bool>("button"); // stored by "Probenbild speichern" before the exposure
        QTest::newRow("stored by the save") << false;
        QTest::newRow("stored by Probenbild speichern") << true;
    }

    void pictureKeepsTheObjectiveItWasTakenAt()
    {
        QFETCH(bool, button);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "poppler-utils (pdftotext) reads the summary");
        using Mode = RamanSpectrometerDevice::OperationMode;
        auto window = makeMainWindow(device.get());
        const auto settled = [&](Mode mode) {
            return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
        };
        const auto stopped = qScopeGuard([&] {
            trigger(*window, "actionStop");
            settled(RamanSpectrometerDevice::ModeNone);
        });
        // Clicks an objective button of the video window and waits until the device is idle and
        // the label shows that objective's name.
        const auto turnTo = [&](const char *objectiveButton, const QString &name) {
            child<QToolButton>(video(), objectiveButton)->click();
            return QTest::qWaitFor([&] { return !device->isBusy() && objectiveLabel()->text() == name; }, waitMs);
        };
        const QString wide = QStringLiteral("Luminar 25 mm");
        const QString narrow = QStringLiteral("Raman 50X N.A. 0,55");
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        // The wide objective is turned in before the video starts, so the frames shown are taken
        // at it.
        QVERIFY(turnTo("Butt25mm", wide));
        trigger(*window, "actionVideo");
        QVERIFY(settled(RamanSpectrometerDevice::ModeVideoColorActive));
        QTRY_VERIFY_WITH_TIMEOUT(!video()->currentImage().isNull(), waitMs);
        // Video is stopped and camerasCaughtUp must hold before the shown frame is kept for
        // comparison.
        trigger(*window, "actionStop");
        QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
        QVERIFY(camerasCaughtUp(device.get()));
        const QImage taken = video()->currentImage();
        QVERIFY(turnTo("ButtRaman50x", narrow));
        // Turning in the narrow objective does not replace the picture shown.
        QCOMPARE(video()->currentImage(), taken);

        confirmMetadata(*window);
        // In the button rows the picture is stored while the narrow objective is in; it must still
        // carry the wide objective it was taken at.
        if (button) {
            clickSamplePictureButton();
            QTRY_VERIFY_WITH_TIMEOUT(!currentLocation(*window).with_laser.isNull(), waitMs);
        }
        // exposeFinal stores the parameters now, so the exposure takes the narrow objective from
        // the label.
        QVERIFY(exposeFinal(*window, frameWithLineAt(12, frameSize)));
        QVERIFY(window->saveRamanData());

        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), 1);
        const SaveDataSector &location = written.sectors().at(0);
        QVERIFY(!location.with_laser.isNull());
        // The picture's objective and width are the wide objective's; only the exposure carries
        // the narrow one.
        QCOMPARE(location.exposure_objective, wide);
        QCOMPARE(location.image_width, QStringLiteral("1000 µm"));
        QCOMPARE(location.exposure_data.exposure_objective, narrow);

        QProcess reader;
        reader.start(pdftotext, {written.sectorFolderPath(0) + QStringLiteral("summary.pdf"), QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(waitMs));
        // Words as they read, wherever a line breaks.
        const QString summary = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
        QVERIFY2(summary.contains(wide), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("1000 µm")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("400 µm")), qPrintable(summary));
    }

    // Exposures stay with their location and specimen

    void exposureStaysWithItsLocation_data()
    {
        // next names the action between the exposure and the save, empty for none. exposed has one
        // character per saved location: "x-" means location 1 holds the exposure and location 2
        // holds none.
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("exposed"); // per saved location: x holds the exposure, - holds none
        QTest::newRow("same location") << "" << "x";
        QTest::newRow("new location") << "actionNewSector" << "x-";
        QTest::newRow("new specimen") << "actionNewSample" << "-";
    }

    void exposureStaysWithItsLocation()
    {
        QFETCH(QString, next);
        QFETCH(QString, exposed);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        const QVector<uint16_t> frame = frameWithLineAt(12, frameSize);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(exposeFinal(*window, frame));
        // Kept so the check at the end can compare the written raw spectrum's length with it.
        const RamanData<Wavenumbers> spectrum = currentLocation(*window).exposure_data.rawSpectrum;
        QVERIFY(!spectrum.y.isEmpty());

        // For a new specimen the unsaved exposure is dropped by answering No, and the new
        // specimen's metadata is confirmed so its save needs no dialog.
        if (next == QLatin1String("actionNewSample")) {
            clickInNextBox(QStringLiteral("Änderungen speichern"), QMessageBox::No);
            trigger(*window, "actionNewSample");
            confirmMetadata(*window);
        } else if (!next.isEmpty()) {
            trigger(*window, qPrintable(next));
        }
        // After any action a blue picture goes into the now current location, so it has something
        // to save.
        if (!next.isEmpty())
            QVERIFY(storeSamplePicture(*window, Qt::blue));

        QVERIFY(window->saveRamanData());
        const SaveData saved = loaded(dataOf(*window).path());
        QCOMPARE(saved.sectors().size(), exposed.size());
        for (int index = 0; index < exposed.size(); ++index) {
            const SaveDataSector &location = saved.sectors().at(index);
            const bool holds = exposed.at(index) == QLatin1Char('x');
            // A location with the exposure has the frame, the raw spectrum, the search-result
            // picture and raw_spectrum; one without has none of them.
            QCOMPARE(location.exposure_data.ccdRaw, holds ? frame : QVector<uint16_t>());
            QCOMPARE(location.exposure_data.rawSpectrum.y.isEmpty(), !holds);
            QCOMPARE(location.identification_data.searchresult.isNull(), !holds);
            QCOMPARE(location.raw_spectrum.isNull(), !holds);
            // The model holds what was written.
            QCOMPARE(dataOf(*window).sectors().at(index).exposure_data.ccdRaw, location.exposure_data.ccdRaw);
        }
        if (exposed == QLatin1String("x"))
            QCOMPARE(saved.sectors().at(0).exposure_data.rawSpectrum.y.size(), spectrum.y.size());
    }

    void analysisSavedWhileAPreviewShowsKeepsTheFinalExposure()
    {
        auto window = makeMainWindow(device.get());
        const QVector<uint16_t> frame = frameWithLineAt(12, frameSize);
        QVERIFY(exposeFinal(*window, frame));
        // A copy of the final exposure, taken before the preview replaces what the analysis window
        // shows.
        const ExposureData exposure = currentLocation(*window).exposure_data;
        // A spectrum with its line at column 25 becomes the current spectrum, while the final
        // exposure has its line at column 12.
        window->setCurrentSpectrum(computeSpectrumFromCCD(frameSize, frameWithLineAt(25, frameSize)), true);

        setFinalIdentification(QStringLiteral("Quarz"));
        emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        // The stored result belongs to the final exposure: its frame and raw spectrum match the
        // copy taken before the preview.
        const SaveDataSector &location = currentLocation(*window);
        QCOMPARE(location.identification_data.mineral_final_identification, QStringLiteral("Quarz"));
        QVERIFY(!location.identification_data.searchresult.isNull());
        QCOMPARE(location.exposure_data.ccdRaw, frame);
        QCOMPARE(location.exposure_data.rawSpectrum.x, exposure.rawSpectrum.x);
        QCOMPARE(location.exposure_data.rawSpectrum.y, exposure.rawSpectrum.y); // not the preview's
    }

    // A new laser wavelength corrects the exposure that the analysis window
    // holds, also behind a preview: its stored spectra and wavelength agree,
    // and its typed identification stays.
    void laserWavelengthCorrectsTheExposureHeld_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("after the exposure") << false;
        QTest::newRow("after a preview") << true;
    }

    void laserWavelengthCorrectsTheExposureHeld()
    {
        QFETCH(bool, preview);
        // 540 nm at column 0, 0.02 nm more per column.
        QFile calibration(PathManager::instance()->calibrationFilePath());
        // The calibration file is written where PathManager says the program reads it, and removed
        // again by the guard on every exit.
        QVERIFY(QDir().mkpath(QFileInfo(calibration).path()));
        QVERIFY(calibration.open(QIODevice::WriteOnly));
        QVERIFY(calibration.write("540 0\n550 500\n560 1000\n570 1500\n") > 0);
        calibration.close();
        const auto removeCalibration = qScopeGuard([&] { calibration.remove(); });
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        // Under this calibration the line at column 500 lies at 550 nm.
        QVERIFY(exposeFinal(*window, frameWithLineAt(500, wideFrameSize), wideFrameSize));
        // Typed as the user types it, kept over new searches.
        child<QComboBox>(topLevel<SpectrumAnalysisWindow>(), "resultSelectCombo")->setCurrentIndex(2);
        setFinalIdentification(QStringLiteral("Quarz"));
        // In the preview row, a spectrum with its line at column 1200 is shown after the exposure,
        // so the analysis window's current spectrum is not the exposure's.
        if (preview)
            window->setCurrentSpectrum(computeSpectrumFromCCD(wideFrameSize, frameWithLineAt(1200, wideFrameSize)), true);
        auto *laser = child<QDoubleSpinBox>(window->findChild<QDialog *>(QStringLiteral("DialogSetLaserWavelength")),
                                            "laserWavelength");
        // The laser wavelength starts at 532 nm; setting 540 nm must convert the held exposure
        // again.
        QCOMPARE(laser->value(), 532.0);
        laser->setValue(540.0);

        QVERIFY(window->saveRamanData());
        const SaveDataSector location = loaded(dataOf(*window).path()).sectors().value(0);
        const ExposureData &exposure = location.exposure_data;
        // Raman shift of the 550 nm line for a 540 nm laser: 1e7/540 − 1e7/550 ≈ 18518.5 − 18181.8
        // ≈ 336.7 wavenumbers.
        const double shift = 1e7 / 540.0 - 1e7 / 550.0; // of the line at column 500
        QCOMPARE(exposure.laser_wavelength, 540.0);
        // The raw peak must lie within 2 of that shift and the processed peak within 5.
        QVERIFY2(std::abs(peakOf(exposure.rawSpectrum) - shift) < 2.0, qPrintable(QString::number(peakOf(exposure.rawSpectrum))));
        QVERIFY2(std::abs(peakOf(exposure.processedSpectrum) - shift) < 5.0,
                 qPrintable(QString::number(peakOf(exposure.processedSpectrum))));
        // The typed name survives the new conversion.
        QCOMPARE(location.identification_data.mineral_final_identification, QStringLiteral("Quarz"));
    }

    // Whatever comes between an exposure and the completion of a location,
    // also while an exposure is on its way, each saved location holds its
    // own exposure, taken with the settings of its request, and only its own
    // exposure's analysis. An exposure whose location went away is dropped
    // and reported.
    void locationsKeepTheirOwnExposure_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("completion");
        QTest::addColumn<QStringList>("saved"); // per location: exposure A, B, C (lamp), D or -, ':' identification
        // Each step lists its saved locations as a letter and an identification;
        // asksOnAnalysisSave marks the step whose analysis-window save is left out.
        const struct
        {
            const char *step;
            QStringList saved;
            bool asksOnAnalysisSave = false; // the analysis window holds the current location's stored analysis
        } steps[] = {
            {"new specimen", {"-"}},
            {"new location", {"A:Quarz", "-"}},
            {"preview", {"A:Quarz"}},
            {"display: make current", {"A:Quarz", "B:Calcit"}},
            {"display: delete", {"A:Quarz"}},
            {"lamp slide in", {"C:"}},
            {"objective and filter changed", {"A:Quarz"}},
            // B requested in a new location, A's exposure requested again.
            {"B exposing, display: make current", {"A:Quarz", "B:Calcit"}},
            {"B exposing, display: delete", {"A:Quarz"}, true},
            // D replaces A: A's identification, stored on the new location,
            // goes with A; D's is stored with its own location.
            {"A exposing again, new location", {"D:Calcit", "-"}},
            {"A exposing again, new specimen", {"-"}},
        };
        // Eleven steps times three completions, less the one left out, give 32 rows.
        for (const auto &step : steps) {
            for (const char *completion : {"save", "new location", "analysis window's save"}) {
                if (step.asksOnAnalysisSave && completion == QLatin1String("analysis window's save"))
                    continue;
                // The save completes the new location with the live picture;
                // the lamp's new specimen has none, the picture shown is the
                // previous specimen's.
                const bool livePicture = step.step != QLatin1String("lamp slide in");
                // A completion by new location adds a "-" entry: "new location, then new location"
                // expects {"A:Quarz", "-", "-"}. The lamp row gets no extra entry.
                const QStringList saved
                    = step.saved
                      + (completion == QLatin1String("new location") && livePicture ? QStringList{"-"} : QStringList());
                QTest::addRow("%s, then %s", step.step, completion) << step.step << completion << saved;
            }
        }
    }

    void locationsKeepTheirOwnExposure()
    {
        QFETCH(QString, step);
        QFETCH(QString, completion);
        QFETCH(QStringList, saved);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        SpectrumProcessingWidget *processing = topLevel<SpectrumAnalysisWindow>()->processingWidget();
        QStatusBar *statusBar = window->findChild<QStatusBar *>();
        // The status message of a dropped exposure; deliver and the checks below compare with it
        // literally.
        const QString discarded
            = QStringLiteral("Aufnahme verworfen: Die Messung, für die sie angefordert wurde, gibt es nicht mehr.");
        const QString objective = QStringLiteral("Raman 50X");
        // The combo's first filter is used for every request, so every expected record carries it.
        const QString filter = filterBox(*window)->itemText(0);
        // Expected records by exposure letter, filled only for frames that some location stored.
        QMap<QChar, LocationRecord> exposures;
        QChar requested;
        int requestedColumn = 0;
        // Stores the request with the fixed objective and filter and remembers which letter and
        // column the next delivered frame belongs to.
        const auto request = [&](QChar name, int column) {
            requestExposure(*window, objective, filter);
            requested = name;
            requestedColumn = column;
        };
        // The frame requested last arrives: stored in some location, or dropped.
        const auto deliver = [&](const QString &identification) {
            // The frame has its line at the requested column; it is processed as if the spectral
            // camera had delivered it.
            const QVector<uint16_t> frame = frameWithLineAt(requestedColumn, wideFrameSize);
            window->processExposureData(wideFrameSize, frame, false);
            const auto stored = [&] {
                const QVector<SaveDataSector> &locations = dataOf(*window).sectors();
                return std::any_of(locations.begin(), locations.end(),
                                   [&](const SaveDataSector &location) { return location.exposure_data.ccdRaw == frame; });
            };
            // Waits until the frame is in any location or the discard message shows; neither
            // within waitMs fails the step.
            if (!QTest::qWaitFor([&] { return stored() || statusBar->currentMessage() == discarded; }, waitMs))
                return false;
            // A dropped frame is a valid outcome; nothing is recorded for it.
            if (!stored())
                return true;
            const bool lamp = requested == QLatin1Char('C');
            // The expected raw peak is the column number itself, so the raw spectrum's x is taken
            // to be the pixel column here. The lamp's exposure expects no processed spectrum, so
            // its peak stays NaN and its size 0.
            const RamanData<Wavenumbers> processed = lamp ? RamanData<Wavenumbers>() : processing->processedSpectrum();
            exposures.insert(requested, {frame, double(requestedColumn), peakOf(processed), processed.y.size(),
                                         identification, objective, filter});
            // Only non-lamp exposures get a typed identification.
            if (!lamp)
                setFinalIdentification(identification);
            return true;
        };
        // Succeeds only when the frame was stored, not dropped.
        const auto expose = [&](QChar name, int column, const QString &identification) {
            request(name, column);
            return deliver(identification) && exposures.contains(name);
        };
        QAction *lamp = window->findChild<QAction *>(QStringLiteral("actionCalibrationLamp"));
        // On every exit the lamp action is unchecked with its signals blocked, so its handler does
        // not run; the lamp and slide are then switched off directly and the test waits for the
        // slide to be out.
        const auto lampOut = qScopeGuard([&] {
            const bool blocked = lamp->blockSignals(true);
            lamp->setChecked(false);
            lamp->blockSignals(blocked);
            device->setCalibrationLamp(false);
            device->calibrationLampMotor()->moveOff();
            QVERIFY(lampSlideIn(false));
        });

        // Location 1 gets a red picture and exposure A, its line at column 500, typed as Quarz; A
        // must have a processed spectrum.
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(expose('A', 500, QStringLiteral("Quarz")));
        QVERIFY(exposures['A'].processedSize > 0);
        const bool onItsWay = step.contains(QLatin1String("exposing"));
        // Steps with "exposing" keep a request pending during the action; the action is the part
        // after ", ", as "B exposing, display: delete" gives "display: delete".
        const QString action = onItsWay ? step.section(QStringLiteral(", "), 1) : step;
        // Display actions need a second location: it gets a blue picture and B's request at column
        // 900, delivered at once unless B is to arrive after the action.
        if (action.startsWith(QLatin1String("display"))) {
            trigger(*window, "actionNewSector");
            QVERIFY(storeSamplePicture(*window, Qt::blue));
            request('B', 900);
            if (!onItsWay)
                QVERIFY(deliver(QStringLiteral("Calcit")));
        } else if (onItsWay) {
            // For "A exposing again", D at column 300 is requested in location 1 and arrives after
            // the action.
            request('D', 300);
        }

        if (action == QLatin1String("new specimen")) {
            // The new specimen is started without saving, then gets its own green picture.
            clickInNextBox(QStringLiteral("Änderungen speichern"), QMessageBox::No);
            trigger(*window, "actionNewSample");
            confirmMetadata(*window);
            QVERIFY(storeSamplePicture(*window, Qt::green));
        } else if (action == QLatin1String("new location")) {
            trigger(*window, "actionNewSector");
            QVERIFY(storeSamplePicture(*window, Qt::blue));
        } else if (action == QLatin1String("preview")) {
            window->setCurrentSpectrum(computeSpectrumFromCCD(wideFrameSize, frameWithLineAt(1200, wideFrameSize)), true);
        } else if (action == QLatin1String("display: make current")) {
            QVERIFY(triggerDisplayAction(0, QStringLiteral("Als aktiv setzen")));
            QCOMPARE(dataOf(*window).currentSectorIndex(), 0);
        } else if (action == QLatin1String("display: delete")) {
            // Deleting the second location is confirmed in its question box, registered before the
            // menu action.
            clickInNextBox(QStringLiteral("Messung löschen"), QMessageBox::Yes);
            QVERIFY(triggerDisplayAction(1, QStringLiteral("Messung löschen")));
            QCOMPARE(modelOf(*window)->rowCount(), 1);
        } else if (action == QLatin1String("lamp slide in")) {
            // The lamp action first asks about unsaved changes, answered No, then slides the lamp
            // in; with metadata confirmed, lamp exposure C at column 700 must be stored.
            clickInNextBox(QStringLiteral("Änderungen speichern"), QMessageBox::No);
            lamp->trigger();
            QVERIFY(lampSlideIn(true));
            confirmMetadata(*window);
            QVERIFY(expose('C', 700, QString()));
        } else if (action == QLatin1String("objective and filter changed")) {
            // Objective and filter change after A; A's record must keep those of its request.
            objectiveLabel()->setText(QStringLiteral("Photar 40 mm"));
            filterBox(*window)->setCurrentIndex(filterBox(*window)->count() - 1);
        }
        // The pending exposure arrives now; it must be stored exactly when some saved location
        // expects its letter, and otherwise dropped with the discard message.
        if (onItsWay) {
            QVERIFY(deliver(QStringLiteral("Calcit")));
            const bool kept = std::any_of(saved.begin(), saved.end(),
                                          [&](const QString &location) { return location.at(0) == requested; });
            QCOMPARE(exposures.contains(requested), kept);
            QCOMPARE(statusBar->currentMessage() == discarded, !kept);
        }

        BoxLog boxes;
        // Whatever the completion, the save must open no box.
        if (completion == QLatin1String("new location"))
            trigger(*window, "actionNewSector");
        else if (completion == QLatin1String("analysis window's save"))
            emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        QVERIFY(window->saveRamanData());
        QCOMPARE(boxes.titles, QStringList());

        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), saved.size());
        for (int index = 0; index < saved.size(); ++index) {
            // A "-" entry expects the default record: no frame, NaN peaks, size 0, empty texts.
            // Otherwise the delivered record with the text after ':' as identification, so
            // "B:Calcit" gives B's record named Calcit.
            LocationRecord expected;
            const QChar name = saved.at(index).at(0);
            if (name != QLatin1Char('-')) {
                expected = exposures.value(name);
                expected.identification = saved.at(index).section(QLatin1Char(':'), 1);
            }
            const LocationRecord actual = recordOf(written.sectors().at(index));
            QVERIFY2(sameRecord(actual, expected), qPrintable(QStringLiteral("location %1 holds %2, not %3")
                                                                  .arg(index + 1)
                                                                  .arg(describe(actual), describe(expected))));
        }
    }

    // Orders of steps on the simulated instrument, each saved and read back:
    // every saved location holds the exposure measured there, its spectra
    // converted with the laser wavelength in force for it, and only the
    // identification made on that exposure; each row's folder action opens
    // that row's own folder, an empty row's none.
    void exposureOrders_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Per saved location: the exposure, ':' and the identification stored
        // on it (none without ':'), '@' and the laser wavelength (532 nm without).
        QTest::addColumn<QStringList>("saved");
        // Each row lists steps and the saved locations. "start" leaves a three-second exposure
        // running, "arrive" waits for it, "current N" picks location N, "laser W" sets the
        // wavelength, "lamp in" and "lamp out" move the slide.
        QTest::newRow("new location while exposing at an empty location")
            << QStringList{"start B", "new location", "arrive", "expose C"} << QStringList{"B:", "C:"};
        QTest::newRow("new location while exposing at a later location")
            << QStringList{"expose A", "new location", "start B", "new location", "arrive", "expose C"}
            << QStringList{"A:", "B:", "C:"};
        // Location 1 becomes current while B's exposure is still switching modes; B must still be
        // saved in location 2.
        QTest::newRow("new location during the switch into an exposure")
            << QStringList{"expose A", "new location", "start B in switch", "current 1", "new location", "arrive"}
            << QStringList{"A:", "B:"};
        // Lamp exposure L replaces identified A in the same location; L is saved without an
        // identification or search result.
        QTest::newRow("lamp exposure replaces an identified exposure")
            << QStringList{"expose A", "identify Quarz", "lamp in", "expose L", "lamp out"} << QStringList{"L"};
        // Location 2 is deleted and D replaces A; D is saved without A's identification.
        QTest::newRow("exposure after a delete replaces an identified exposure")
            << QStringList{"expose A", "identify Quarz", "new location", "expose B", "delete 2", "expose D"}
            << QStringList{"D:"};
        // The laser is set back to 532 while B exposes; both exposures are saved with 532 nm.
        QTest::newRow("laser corrected during an exposure")
            << QStringList{"laser 534", "expose A", "new location", "start B", "laser 532", "arrive"}
            << QStringList{"A:@532", "B:@532"};
        // Correcting the laser after the lamp exposure changes A's wavelength to 536 but not L's,
        // which keeps the default.
        QTest::newRow("laser corrected after a lamp exposure")
            << QStringList{"expose A", "new location", "lamp in", "expose L", "lamp out", "laser 536", "current 1",
                           "identify Quarz"}
            << QStringList{"A:Quarz@536", "L"};
        QTest::newRow("laser corrected after a lamp exposure, saved elsewhere")
            << QStringList{"expose A", "new location", "lamp in", "expose L", "lamp out", "laser 536"}
            << QStringList{"A:@536", "L"};
        // B's exposure is stopped and never saved; C is exposed afterwards and saved as the second
        // location.
        QTest::newRow("stopped exposure between locations")
            << QStringList{"expose A", "new location", "start B", "current 1", "new location", "stop", "expose C"}
            << QStringList{"A:", "C:"};
    }

    void exposureOrders()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, saved);
        // The chip's own dispersion as calibration; the rows of its spectral band only.
        const CalibrationParameters chip = AsiSimulation::dispersion();
        QFile calibration(PathManager::instance()->calibrationFilePath());
        QVERIFY(QDir().mkpath(QFileInfo(calibration).path()));
        QVERIFY(calibration.open(QIODevice::WriteOnly));
        // Calibration lines come from the simulation's dispersion at columns 0, 1500, 3000 and
        // 4500, each wavelength in Horner form (c2·x + c1)·x + c0 with twelve significant digits,
        // so the fitted calibration follows the simulated chip.
        for (int column : {0, 1500, 3000, 4500})
            calibration.write(QByteArray::number((chip.c2 * column + chip.c1) * column + chip.c0, 'g', 12) + ' '
                              + QByteArray::number(column) + '\n');
        calibration.close();
        const auto removeCalibration = qScopeGuard([&] { calibration.remove(); });
        ASI1600MMC *camera = device->spectralCamera();
        // The region of interest is the full sensor width and 120 rows centred on the spectral
        // band.
        camera->storeROI(QRect(0, AsiSimulation::spectralBandCentreRow() - 60, camera->sensorSize().width(), 120));
        LinearMotor *slide = device->calibrationLampMotor();
        bool slideMoved = false;
        // Moves the slide out on exit, but only when a step moved it.
        const auto slideOut = qScopeGuard([&] {
            if (!slideMoved)
                return;
            slide->moveOff();
            QVERIFY(lampSlideIn(false));
        });

        auto window = makeMainWindow(device.get());
        QVERIFY(camerasCaughtUp(device.get()));
        confirmMetadata(*window);
        SaveDataModel *model = modelOf(*window);
        auto *analysis = topLevel<SpectrumAnalysisWindow>();
        // Every exposure of this test uses the ND 3.0 filter.
        filterBox(*window)->setCurrentIndex(filterBox(*window)->findText(QStringLiteral("ND 3.0")));
        auto *exposureTime = child<QSpinBox>(window.get(), "sBoxExposureTime");
        auto *laser = child<QDoubleSpinBox>(window->findChild<QDialog *>(QStringLiteral("DialogSetLaserWavelength")),
                                            "laserWavelength");
        const QString discarded
            = QStringLiteral("Aufnahme verworfen: Die Messung, für die sie angefordert wurde, gibt es nicht mehr.");
        const auto settled = [&](RamanSpectrometerDevice::OperationMode mode) {
            return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
        };

        // The final frames as the camera delivers them, and the exposure each was measured for.
        QVector<MeasuredFrame> delivered;
        QObject receiver;
        // Records every final frame the spectral camera emits, in order, with its size; video
        // frames are skipped. The receiver object ends the connection when the test returns.
        connect(camera, &ASI1600MMC::aciqusitionFinished, &receiver,
                [&delivered](QSize size, QVector<uint16_t> pixels, bool video) {
                    if (!video)
                        delivered.append({size, pixels});
                });
        QMap<QChar, MeasuredFrame> measured;
        QChar exposing;
        int deliveredBefore = 0;
        // Switches to acquisition mode if needed and waits for it, sets the exposure time in
        // seconds, remembers which letter the next frame is for and how many frames came before,
        // then starts a single shot. It returns before the frame arrives.
        const auto startExposure = [&](QChar name, int seconds) {
            if (device->currentMode() != RamanSpectrometerDevice::ModeAcquisition)
                window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
            if (!settled(RamanSpectrometerDevice::ModeAcquisition))
                return false;
            exposureTime->setValue(seconds);
            exposing = name;
            deliveredBefore = delivered.size();
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            return true;
        };
        // The frame arrives and is stored in some location or discarded.
        const auto arrive = [&] {
            // Takes the first frame delivered after the start as that letter's measurement, then
            // waits until some location holds it or the discard message shows, and for the device
            // to be back in acquisition mode.
            if (!QTest::qWaitFor([&] { return delivered.size() > deliveredBefore; }, waitMs))
                return false;
            const MeasuredFrame frame = delivered.at(deliveredBefore);
            measured.insert(exposing, frame);
            const auto stored = [&] {
                const QVector<SaveDataSector> &locations = dataOf(*window).sectors();
                return std::any_of(locations.begin(), locations.end(), [&](const SaveDataSector &location) {
                    return location.exposure_data.ccdRaw == frame.pixels;
                });
            };
            return QTest::qWaitFor([&] { return stored() || window->statusBar()->currentMessage() == discarded; },
                                   waitMs)
                   && settled(RamanSpectrometerDevice::ModeAcquisition);
        };

        for (const QString &step : qAsConst(steps)) {
            // The text after the first space: "expose A" gives "A", "laser 534" gives "534".
            const QString argument = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("expose "))) {
                QVERIFY2(startExposure(argument.at(0), 1) && arrive(), qPrintable(step));
            } else if (step.endsWith(QLatin1String(" in switch"))) {
                QVERIFY(startExposure(argument.at(0), 1));
                QCOMPARE(device->currentMode(), RamanSpectrometerDevice::ModeInTransition);
            } else if (step.startsWith(QLatin1String("start "))) {
                // A three-second exposure is started and left running until a later "arrive".
                QVERIFY(startExposure(argument.at(0), 3));
                QTRY_COMPARE_WITH_TIMEOUT(device->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive,
                                          waitMs);
            } else if (step == QLatin1String("arrive")) {
                QVERIFY(arrive());
            } else if (step == QLatin1String("new location")) {
                // A persistent index follows the previously current row through inserts, so the
                // check below can tell that a different row became current.
                const QPersistentModelIndex before = model->index(dataOf(*window).currentSectorIndex(), 0);
                trigger(*window, "actionNewSector");
                // A new, empty location is current, and the message names it.
                const int current = dataOf(*window).currentSectorIndex();
                QVERIFY(!before.isValid() || before.row() != current);
                QCOMPARE(current, model->rowCount() - 1);
                QVERIFY(currentLocation(*window).isEmpty());
                QCOMPARE(window->statusBar()->currentMessage(),
                         QStringLiteral("Neue Messung Nummer %1 angelegt.").arg(current + 1));
            } else if (step.startsWith(QLatin1String("current "))) {
                // Sets the current location through the model directly; the step counts from 1.
                model->setCurrentSectorIndex(argument.toInt() - 1);
            } else if (step.startsWith(QLatin1String("delete "))) {
                clickInNextBox(QStringLiteral("Messung löschen"), QMessageBox::Yes);
                QVERIFY(triggerDisplayAction(argument.toInt() - 1, QStringLiteral("Messung löschen")));
            } else if (step.startsWith(QLatin1String("identify "))) {
                // A location that already has a search result asks before replacing it; that
                // question is answered Überschreiben.
                if (!currentLocation(*window).identification_data.searchresult.isNull())
                    clickInNextBox(QStringLiteral("Daten ersetzen"), QStringLiteral("Überschreiben"));
                setFinalIdentification(argument);
                emit analysis->saveRequested();
                QCOMPARE(currentLocation(*window).identification_data.mineral_final_identification, argument);
            } else if (step.startsWith(QLatin1String("lamp "))) {
                const bool in = argument == QLatin1String("in");
                // Recorded so the exit guard moves the slide back out.
                slideMoved = true;
                if (in)
                    slide->moveOn();
                else
                    slide->moveOff();
                QVERIFY(lampSlideIn(in));
            } else if (step.startsWith(QLatin1String("laser "))) {
                laser->setValue(argument.toDouble());
            } else if (step == QLatin1String("stop")) {
                trigger(*window, "actionStop");
                QVERIFY(settled(RamanSpectrometerDevice::ModeNone));
            } else {
                // An unknown step fails the row with its text.
                QFAIL(qPrintable(step));
            }
        }

        QVERIFY(window->saveRamanData());
        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), saved.size());
        for (int index = 0; index < saved.size(); ++index) {
            const QString &expected = saved.at(index);
            const QString where = QStringLiteral("location %1, %2: ").arg(index + 1).arg(expected);
            const QChar name = expected.at(0);
            // Every saved location must hold the frame delivered for the exposure its letter
            // names.
            QVERIFY2(measured.contains(name), qPrintable(where + QStringLiteral("never measured")));
            const MeasuredFrame &frame = measured[name];
            const SaveDataSector &location = written.sectors().at(index);
            const ExposureData &exposure = location.exposure_data;
            QVERIFY2(exposure.ccdRaw == frame.pixels, qPrintable(where + QStringLiteral("another exposure's frame")));

            // ':' marks an identification, which also means a search-result picture. The name lies
            // between ':' and '@': "A:Quarz@536" gives Quarz, "B:" an empty name with a picture,
            // "L" an empty name without one.
            const bool identified = expected.contains(QLatin1Char(':'));
            const IdentificationData &identification = location.identification_data;
            QVERIFY2(identification.searchresult.isNull() != identified,
                     qPrintable(where + QStringLiteral("search result picture")));
            QCOMPARE(identification.mineral_final_identification,
                     expected.section(QLatin1Char(':'), 1).section(QLatin1Char('@'), 0, 0));

            // Its spectra follow from its frame, calibration lines and laser wavelength.
            const double wavelength
                = expected.contains(QLatin1Char('@')) ? expected.section(QLatin1Char('@'), 1).toDouble() : 532.0;
            // "A:Quarz@536" expects 536; without '@' the default 532 nm is expected.
            QCOMPARE(exposure.laser_wavelength, wavelength);
            LaserWavelengthOptions fixed;
            fixed.mode = 1;
            fixed.fixedWavelength = exposure.laser_wavelength;
            // The spectrum is recomputed from the delivered frame with a quadratic fit of the
            // stored calibration lines and options carrying the stored wavelength, then compared
            // at its first and last x.
            const RamanData<Wavenumbers> recomputed
                = toRamanShift(computeSpectrumFromCCD(frame.size, frame.pixels),
                               fitQuadratic(exposure.calibrationLines.x, exposure.calibrationLines.y), fixed);
            QCOMPARE(exposure.rawSpectrum.x.size(), recomputed.x.size());
            const auto asWritten = [](double stored, double x) { // six significant digits in the text file
                // Relative tolerance 1e-5 with a floor at magnitude 1: an x of 3000 may be off by
                // 0.03.
                return std::abs(stored - x) <= 1e-5 * std::max(1.0, std::abs(x));
            };
            QVERIFY2(asWritten(exposure.rawSpectrum.x.first(), recomputed.x.first())
                         && asWritten(exposure.rawSpectrum.x.last(), recomputed.x.last()),
                     qPrintable(where + QStringLiteral("Raman-shift axis %1 to %2, not %3 to %4")
                                            .arg(exposure.rawSpectrum.x.first())
                                            .arg(exposure.rawSpectrum.x.last())
                                            .arg(recomputed.x.first())
                                            .arg(recomputed.x.last())));
            // Lamp exposures have no Raman line to check.
            if (name == QLatin1Char('L'))
                continue;
            // Calcite's strongest line, where the stored wavelength puts it.
            const double line = 1086.0 + 1e7 / wavelength - 1e7 / AsiSimulation::laserWavelength();
            // The line sits at 1086 when the stored wavelength equals the simulation's laser
            // wavelength; a longer stored wavelength lowers 1e7/wavelength and moves it to a
            // smaller shift.
            QVERIFY2(std::abs(peakOf(exposure.rawSpectrum) - line) < 3.0,
                     qPrintable(where + QStringLiteral("raw peak %1").arg(peakOf(exposure.rawSpectrum))));
            QVERIFY2(std::abs(peakOf(exposure.processedSpectrum) - line) < 5.0,
                     qPrintable(where + QStringLiteral("processed peak %1").arg(peakOf(exposure.processedSpectrum))));
        }

        // Each row's folder action and report act on the folder written from that row.
        const SaveData &held = dataOf(*window);
        // File URLs go to openUrl instead of a file browser until the guard removes the handler.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString where = QStringLiteral("row %1").arg(row + 1);
            opened.clear();
            // An empty row has no folder: the action shows "Kein Ordner", opens nothing, and
            // sectorFolderPath is empty.
            const bool empty = held.sectors().at(row).isEmpty();
            BoxLog boxes;
            if (empty)
                clickInNextBox(QStringLiteral("Kein Ordner"), QMessageBox::Ok);
            QVERIFY(triggerDisplayAction(row, QStringLiteral("Ordner im Datei-Browser anzeigen ...")));
            const QString folder = QDir::cleanPath(held.sectorFolderPath(row));
            if (empty) {
                QCOMPARE(boxes.titles, QStringList{QStringLiteral("Kein Ordner")});
                QVERIFY2(opened.isEmpty(), qPrintable(where));
                QVERIFY2(held.sectorFolderPath(row).isEmpty(), qPrintable(where));
                continue;
            }
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
            // The location number is read from the folder name after "Location": "Location2" gives
            // 2. Rows and folder numbers need not match, so the folder is checked by its frame.
            const int number = QFileInfo(folder).fileName().mid(int(strlen("Location"))).toInt();
            QVERIFY2(number >= 1 && number <= written.sectors().size(), qPrintable(where + ": " + folder));
            QVERIFY2(written.sectors().at(number - 1).exposure_data.ccdRaw
                         == held.sectors().at(row).exposure_data.ccdRaw,
                     qPrintable(where + QStringLiteral(" opens the folder of another location")));
        }
    }

    // Closing

    void closing_data()
    {
        QTest::addColumn<QString>("state");  // nothing, saved or unsaved
        QTest::addColumn<int>("answer");     // to "Änderungen speichern"
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        // Nothing measured closes silently and writes nothing. An unsaved location asks: Cancel
        // keeps the window open, No closes without writing, Yes writes; a failing save keeps the
        // window open after an error box.
        const QStringList none;
        const QStringList asked{"Änderungen speichern"};
        QTest::newRow("nothing measured") << "nothing" << 0 << false << none << true << false;
        QTest::newRow("everything saved") << "saved" << 0 << false << none << true << true;
        QTest::newRow("cancel") << "unsaved" << int(QMessageBox::Cancel) << false << asked << false << false;
        QTest::newRow("no") << "unsaved" << int(QMessageBox::No) << false << asked << true << false;
        QTest::newRow("yes") << "unsaved" << int(QMessageBox::Yes) << false << asked << true << true;
        QTest::newRow("yes, save fails") << "unsaved" << int(QMessageBox::Yes) << true
                                         << QStringList{"Änderungen speichern", "Fehler beim Speichern"} << false
                                         << false;
    }

    void closing()
    {
        QFETCH(QString, state);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(QStringList, boxes);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        auto window = makeMainWindow(device.get());
        window->show();
        confirmMetadata(*window);
        if (state != QLatin1String("nothing"))
            QVERIFY(storeSamplePicture(*window, Qt::red));
        if (state == QLatin1String("saved"))
            QVERIFY(window->saveRamanData());
        // A plain file named blocker is made and the save path set below it, so no folder can be
        // made there and the save fails.
        if (saveFails) {
            QFile blocker(saveDir->filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            PathManager::instance()->setSavePath(blocker.fileName() + QStringLiteral("/measurements"));
        }
        // Answers are registered before close(), since the boxes are modal and close() waits
        // inside their loops.
        if (!boxes.isEmpty())
            clickInNextBox(QStringLiteral("Änderungen speichern"), QMessageBox::StandardButton(answer));
        if (saveFails)
            clickInNextBox(QStringLiteral("Fehler beim Speichern"), QMessageBox::Ok);

        // A guarded pointer turns null when the video window is deleted.
        const QPointer<VideoAcquisitionWindow> videoWindow = video();
        BoxLog shown;
        QCOMPARE(window->close(), closed);
        QCOMPARE(quitWasRequested(), closed);
        QCOMPARE(shown.titles, boxes);
        // Runs posted deletions so a closed window's children are destroyed before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(videoWindow.isNull(), closed); // the child windows go with the closed window
        // Only folders count, so the blocker file does not show.
        QCOMPARE(folders(saveDir->path()), written ? QStringList{dataOf(*window).defaultName()} : QStringList());
        // Unsaved changes remain only in the unsaved rows that wrote nothing.
        QCOMPARE(dataOf(*window).hasUnsavedChanges(), state == QLatin1String("unsaved") && !written);
    }

    // Saving

    void savingTwiceBacksUpTheEarlierFolder()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(window->saveRamanData());
        const QString folder = dataOf(*window).path();
        const QByteArray first = contentOf(folder + QStringLiteral("/metadata.json"));
        QVERIFY(!first.isEmpty());
        // The first save replaced nothing, so the day's overwritten backups hold no folder.
        QCOMPARE(folders(overwrittenBackups()), QStringList());

        // The second save keeps the folder path and moves the earlier folder into the overwritten
        // backups, named after the default name with "-backup"; its metadata.json is byte for byte
        // the first save's.
        QVERIFY(window->saveRamanData());
        QCOMPARE(dataOf(*window).path(), folder);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Location1/with_laser.jpg")));
        const QStringList backups = folders(overwrittenBackups());
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().startsWith(dataOf(*window).defaultName() + QStringLiteral("-backup")));
        QCOMPARE(contentOf(overwrittenBackups() + QLatin1Char('/') + backups.first() + QStringLiteral("/metadata.json")),
                 first);
    }

    // A save that fails because the old folder cannot go to the backups
    // names the backups' folder and leaves the measurement as it was.
    void failedBackupNamesTheBackupsFolder_data()
    {
        QTest::addColumn<bool>("fullDrive"); // otherwise the day's folder cannot be made
        QTest::newRow("full drive of the backups") << true;
        QTest::newRow("no folder for the backups") << false;
    }

    void failedBackupNamesTheBackupsFolder()
    {
        QFETCH(bool, fullDrive);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(window->saveRamanData());
        const QString folder = dataOf(*window).path();
        const QByteArray first = contentOf(folder + QStringLiteral("/metadata.json"));
        // A new exposure gives the second save something to write.
        QVERIFY(exposeFinal(*window, frameWithLineAt(12, frameSize)));

        // Backups start from an empty base folder for both rows.
        QVERIFY(QDir(backupBasePath()).removeRecursively());
        QVERIFY(QDir().mkpath(backupBasePath()));
        if (fullDrive) {
            // The hook answers differently for the two backup steps, as backupDriveFull defines.
            storeStepHook = backupDriveFull;
        } else {
            QFile blocker(backupBasePath() + QStringLiteral("overwritten"));
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
        }
        // Removes the hook on every exit so later saves run without it.
        const auto noHook = qScopeGuard([] { storeStepHook = nullptr; });
        BoxSeen seen;
        clickInNextBox(QStringLiteral("Fehler beim Speichern"), QStringLiteral("OK"), &seen);
        // The save fails, its error box names the backups' folder and the hint, metadata.json
        // keeps the first save's content, and the window still has unsaved changes.
        QVERIFY(!window->saveRamanData());
        QVERIFY(seen.shown);
        QVERIFY2(seen.text.contains(QDir::toNativeSeparators(backupBasePath())), qPrintable(seen.text));
        QVERIFY2(seen.text.contains(QStringLiteral("Festplatte voll oder keine Zugriffsrechte?")), qPrintable(seen.text));
        QCOMPARE(contentOf(folder + QStringLiteral("/metadata.json")), first);
        QVERIFY(dataOf(*window).hasUnsavedChanges());
    }

    // Points measured one after another: each save takes the new point
    // from the unsaved backup written at its exposure, every file that the
    // analysis since did not change, and the earlier points' data from the
    // folder it replaces; none is written again.
    void savesShareWhatIsOnDisk()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QMap<QString, quint64> earlier; // the data files of the first point after its save
        for (int point = 1; point <= 2; ++point) {
            // The second point is started directly through newMeasurement.
            if (point > 1)
                window->newMeasurement();
            // Line at column 5 for point 1 and 6 for point 2, so the two frames differ.
            const QVector<uint16_t> frame = frameWithLineAt(4 + point, frameSize);
            QVERIFY(exposeFinal(*window, frame));
            const QString backup = unsavedBackupOf(dataOf(*window)) + QStringLiteral("/Location%1").arg(point);
            // The unsaved backup must hold the full raw frame, two bytes per value: 512 bytes for
            // a 32×8 frame.
            QTRY_VERIFY_WITH_TIMEOUT(contentOf(backup + QStringLiteral("/data_ccd_raw.raw")).size() == frame.size() * 2,
                                     waitMs);
            // The pool is drained so no background write changes the backup after its inodes are
            // read.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
            const QMap<QString, quint64> backedUp = inodesOf(backup);
            QMap<QString, QByteArray> backedUpContent;
            for (const QString &name : backedUp.keys())
                backedUpContent.insert(name, contentOf(backup + QLatin1Char('/') + name));
            // A file may also come from another one of the same content.
            QList<quint64> onDisk = backedUp.values();
            // Files of earlier points in the measurement folder and in the backup are also
            // accepted as sources.
            for (int other = 1; other < point; ++other) {
                onDisk += inodesOf(dataOf(*window).path() + QStringLiteral("/Location%1").arg(other)).values();
                onDisk += inodesOf(unsavedBackupOf(dataOf(*window)) + QStringLiteral("/Location%1").arg(other)).values();
            }

            // Each saved file whose content equals the backed-up one must be a file already on
            // disk, found by inode, not a new copy.
            QVERIFY(window->saveRamanData());
            const QString location = dataOf(*window).path() + QStringLiteral("/Location%1").arg(point);
            const QMap<QString, quint64> saved = inodesOf(location);
            QStringList shared;
            for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
                if (contentOf(location + QLatin1Char('/') + file.key()) != backedUpContent.value(file.key()))
                    continue;
                QVERIFY2(onDisk.contains(file.value()), qPrintable(file.key()));
                shared << file.key();
            }
            // The frame, its picture, the raw data and the calibration lines must be the backup's
            // own files, with the backup's inode numbers.
            for (const char *name : {"data_ccd_raw.raw", "ccd_raw.png", "data_raw.csv", "calibration_lines.txt"}) {
                QVERIFY2(shared.contains(QLatin1String(name)), name);
                QCOMPARE(saved.value(QLatin1String(name)), backedUp.value(QLatin1String(name)));
            }
            // The window stores the analysis again at "Neue Messung", so the summary is made anew.
            QMap<QString, quint64> data = inodesOf(dataOf(*window).path() + QStringLiteral("/Location1"));
            data.remove(QStringLiteral("summary.pdf"));
            // Point 1's files other than the summary must keep their inodes through the second
            // save.
            if (point == 1)
                earlier = data;
            else
                QCOMPARE(data, earlier);
        }
    }

    void unsavedBackups_data()
    {
        QTest::addColumn<bool>("namedAtSave"); // the metadata dialog comes up during the save
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("saved") << false << false;
        QTest::newRow("named while saving") << true << false;
        QTest::newRow("save fails") << false << true;
    }

    void unsavedBackups()
    {
        QFETCH(bool, namedAtSave);
        QFETCH(bool, saveFails);
        auto window = makeMainWindow(device.get());
        // In the named row the metadata is only updated, not confirmed, so the save opens the
        // sample-data dialog.
        if (namedAtSave)
            window->updateStoredMetadata(); // as a mode request does
        else
            confirmMetadata(*window);
        const QString backup = unsavedBackupOf(dataOf(*window));
        // Reads the frame of the backup's first location, empty while the backup has no
        // metadata.json.
        const auto backedUpFrame = [&] {
            if (!QFileInfo::exists(backup + QStringLiteral("/metadata.json")))
                return QVector<uint16_t>();
            return loaded(backup).sectors().value(0).exposure_data.ccdRaw;
        };

        const QVector<uint16_t> first = frameWithLineAt(5, frameSize);
        // Each final exposure rewrites the backup; the day's folder holds that one backup folder
        // only.
        QVERIFY(exposeFinal(*window, first));
        QTRY_COMPARE_WITH_TIMEOUT(backedUpFrame(), first, waitMs);
        const QVector<uint16_t> second = frameWithLineAt(20, frameSize);
        QVERIFY(exposeFinal(*window, second));
        QTRY_COMPARE_WITH_TIMEOUT(backedUpFrame(), second, waitMs); // each final exposure is backed up
        QCOMPARE(folders(QFileInfo(backup).path()), QStringList{QFileInfo(backup).fileName()});

        // For the failing row the save path is a plain file, and its error box is answered OK.
        if (saveFails) {
            QFile blocker(saveDir->filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            PathManager::instance()->setSavePath(blocker.fileName());
            clickInNextBox(QStringLiteral("Fehler beim Speichern"), QMessageBox::Ok);
        }
        if (namedAtSave) {
            // The dialog sets collection number S-17, changing the specimen's name during the
            // save, and is accepted.
            answerNextModal<SampleDataDialog>([](SampleDataDialog *dialog) {
                child<QLineEdit>(dialog, "EditCollectionNumber")->setText(QStringLiteral("S-17"));
                dialog->accept();
            });
        }
        // A successful save removes the unsaved backup, under its old and any new name, leaving
        // the day's folder empty; a failed one keeps it.
        QCOMPARE(window->saveRamanData(), !saveFails);
        QCOMPARE(QFileInfo::exists(backup), saveFails);
        // Under no other name either.
        QCOMPARE(folders(QFileInfo(backup).path()), saveFails ? QStringList{QFileInfo(backup).fileName()} : QStringList());
        QCOMPARE(saveButton(*window)->styleSheet(),
                 saveFails ? QStringLiteral("color: rgb(181,55,23)") : QStringLiteral("color: rgb(70,174,20)"));
    }

    // A backup written before midnight goes with the save after it.
    void saveRemovesTheBackupOfAnEarlierDay()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        const QString backup = unsavedBackupOf(dataOf(*window));
        QVERIFY(exposeFinal(*window, frameWithLineAt(5, frameSize)));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(backup + QStringLiteral("/metadata.json")), waitMs);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
        // The day's folder is renamed to the day before the backup date, so the backup looks
        // written the day before.
        const QString today = QFileInfo(backup).path();
        const QString yesterday
            = QFileInfo(today).path() + QLatin1Char('/') + backupDate().addDays(-1).toString(Qt::ISODate);
        QVERIFY(QDir().rename(today, yesterday));

        QVERIFY(window->saveRamanData());
        // The save removes the backup there too, leaving that day's folder without subfolders.
        QCOMPARE(folders(yesterday), QStringList());
    }

    // What a killed save left beside the measurements goes at the next
    // start, and at the next save of any measurement in that folder.
    void leftoversOfKilledSavesAreRemoved_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("next start") << true;
        QTest::newRow("next save") << false;
    }

    void leftoversOfKilledSavesAreRemoved()
    {
        QFETCH(bool, atStart);
        const QDir save(saveDir->path());
        // A hidden folder with a ".saving-" name beside the measurements.
        const QString leftover = save.filePath(QStringLiteral(".Other-7-0123456789abc.saving-42"));
        // Fills it with a location folder and a 100000-byte raw file.
        const auto leaveUnfinishedCopy = [&] {
            QFile frame(leftover + QStringLiteral("/Location1/data_ccd_raw.raw"));
            return QDir().mkpath(leftover + QStringLiteral("/Location1")) && frame.open(QIODevice::WriteOnly)
                   && frame.write(QByteArray(100000, 'x')) == 100000;
        };
        // For the start row the leftover exists before the window is made, and the window's start
        // must remove it.
        if (atStart)
            QVERIFY(leaveUnfinishedCopy());
        auto window = makeMainWindow(device.get());
        if (atStart) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftover), waitMs);
            return;
        }
        // The start's tidying must be over before the leftover is made, or it would remove it
        // before the save.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs)); // the start's tidying is over
        QVERIFY(leaveUnfinishedCopy());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(window->saveRamanData());
        // Hidden entries are listed too, so the leftover must be gone, leaving only the
        // measurement's folder.
        QCOMPARE(save.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{dataOf(*window).defaultName()});
    }

    // Files the user put into the measurement folder and its location
    // folders stay there through the next save as the same files, also when
    // their location changed; the backup of the folder replaced holds copies
    // of its own; no box.
    void userFilesStayThroughASave_data()
    {
        QTest::addColumn<bool>("locationChanged"); // else a new location is measured
        QTest::newRow("new location") << false;
        QTest::newRow("their location changed") << true;
    }

    void userFilesStayThroughASave()
    {
        QFETCH(bool, locationChanged);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(exposeFinal(*window, frameWithLineAt(5, frameSize)));
        QVERIFY(window->saveRamanData());
        const QString folder = dataOf(*window).path();
        // Two files in the measurement folder and two in its first location folder.
        const QMap<QString, QByteArray> userFiles{
            {QStringLiteral("Notizen.txt"), "Stufe aus dem Steinbruch\n"},
            {QStringLiteral("Bericht.pdf"), "%PDF-1.5 a report saved into the folder"},
            {QStringLiteral("Location1/Notizen.txt"), "Einschluss links\n"},
            {QStringLiteral("Location1/Foto.jpg"), "a photo of the point"},
        };
        // Inode numbers taken right after writing show later whether the same files stayed or
        // copies replaced them.
        QMap<QString, ino_t> inodes;
        for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file) {
            QFile out(folder + QLatin1Char('/') + file.key());
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.value()) == file.value().size());
            inodes.insert(file.key(), inodeOf(out.fileName()));
        }

        // Replacing the first location's picture changes the location that holds two of the user
        // files.
        if (locationChanged) {
            clickInNextBox(QStringLiteral("Daten ersetzen"), QStringLiteral("Überschreiben"));
            QVERIFY(storeSamplePicture(*window, Qt::blue));
        } else {
            // Otherwise a second location is measured with picture and exposure, and location 1
            // stays as it was.
            trigger(*window, "actionNewSector");
            QVERIFY(storeSamplePicture(*window, Qt::blue));
            QVERIFY(exposeFinal(*window, frameWithLineAt(20, frameSize)));
        }
        BoxLog boxes;
        QVERIFY(window->saveRamanData());

        QCOMPARE(boxes.titles, QStringList());
        QCOMPARE(dataOf(*window).path(), folder);
        // The folder replaced, beside earlier unsaved backups.
        QStringList backups;
        // Of the day's overwritten backups, only the one holding Bericht.pdf is this save's
        // replaced folder.
        for (const QString &name : folders(overwrittenBackups())) {
            if (QFileInfo::exists(overwrittenBackups() + QLatin1Char('/') + name + QStringLiteral("/Bericht.pdf")))
                backups << overwrittenBackups() + QLatin1Char('/') + name;
        }
        QCOMPARE(backups.size(), 1);
        const QString backup = backups.first();
        // In the folder the user files keep their content and inode; in the backup they are copies
        // with the same content and another inode.
        for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file) {
            const QString kept = folder + QLatin1Char('/') + file.key();
            QCOMPARE(contentOf(kept), file.value());
            QCOMPARE(inodeOf(kept), inodes.value(file.key()));
            QCOMPARE(contentOf(backup + QLatin1Char('/') + file.key()), file.value());
            QVERIFY(inodeOf(backup + QLatin1Char('/') + file.key()) != inodes.value(file.key()));
        }
        QCOMPARE(loaded(folder).sectors().size(), locationChanged ? 1 : 2);
        // Blue over red at pixel (0,0) shows whether the first location got the new blue picture.
        const QRgb first = loaded(folder).sectors().at(0).with_laser.pixel(0, 0);
        QCOMPARE(qBlue(first) > qRed(first), locationChanged);
    }

    // A save over the folder that another program (Dorrit) saved since
    // asks first, then says where that program's version went; the
    // window's own is saved.
    void saveOverAnotherProgramsVersionSaysWhereItWent()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(window->saveRamanData());
        const QString folder = dataOf(*window).path();
        BoxLog boxes;
        QVERIFY(window->saveRamanData());
        QCOMPARE(boxes.titles, QStringList()); // its own version is replaced silently

        // The other program's save is mimicked by loading the saved folder, changing its comment
        // and storing it back over the same folder with SaveData.
        SaveData dorrit;
        QVERIFY(dorrit.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
        dorrit.mutableMetadata()->mineral_comment = QStringLiteral("in Dorrit bearbeitet");
        QVERIFY(dorrit.storeToFolder(QFileInfo(folder).path(), QFileInfo(folder).fileName(), SaveData::allSectors));
        // Backups present before, so the one the next save adds can be found.
        const QStringList before = folders(overwrittenBackups());

        // A new location makes the window's version differ; the question is answered Trotzdem
        // speichern and the note that follows is recorded.
        trigger(*window, "actionNewSector");
        QVERIFY(storeSamplePicture(*window, Qt::blue));
        clickInNextBox(otherVersionQuestion, QStringLiteral("Trotzdem speichern"));
        BoxSeen seen;
        clickInNextBox(QStringLiteral("Hinweis zum Speichern"), QStringLiteral("OK"), &seen);
        QVERIFY(window->saveRamanData());

        QVERIFY(seen.shown);
        QCOMPARE(boxes.titles, (QStringList{otherVersionQuestion, "Hinweis zum Speichern"}));
        // Exactly one folder is added to the overwritten backups.
        QStringList added = folders(overwrittenBackups());
        for (const QString &name : before)
            added.removeAll(name);
        QCOMPARE(added.size(), 1);
        const QString dorritsVersion = overwrittenBackups() + QLatin1Char('/') + added.first();
        // The added backup holds the other version with its comment, and the note names its path.
        QCOMPARE(loaded(dorritsVersion).metadata().mineral_comment, QStringLiteral("in Dorrit bearbeitet"));
        QVERIFY2(seen.text.contains(QStringLiteral("anderes Programm"))
                     && seen.text.contains(QDir::toNativeSeparators(dorritsVersion)),
                 qPrintable(seen.text));
        // The folder now holds the window's two locations.
        QCOMPARE(loaded(folder).sectors().size(), 2);
    }

    // Dorrit (a process of its own) and Orvex save one measurement in turn,
    // each over the other's newer version, as users of both programs do:
    // each such save asks first and names the points that one version alone
    // has; cancelled, it changes nothing on disk; saved all the same, the
    // other version goes to the backups, and every earlier backup stays.
    void saveOverTheOtherProgramsNewerVersionAsksFirst()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        // Stores a picture, a wide frame with its line at the given column and a typed result, and
        // returns whether the result reached the current location.
        const auto measurePoint = [&](Qt::GlobalColor colour, int line, const QString &mineral) {
            if (!storeSamplePicture(*window, colour) || !exposeFinal(*window, frameWithLineAt(line, wideFrameSize), wideFrameSize))
                return false;
            setFinalIdentification(mineral);
            emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
            return currentLocation(*window).identification_data.mineral_final_identification == mineral;
        };
        QVERIFY(measurePoint(Qt::red, 400, QStringLiteral("Quarz")));
        trigger(*window, "actionNewSector");
        QVERIFY(measurePoint(Qt::blue, 600, QStringLiteral("Dolomit")));
        QVERIFY(window->saveRamanData());
        const QString folder = dataOf(*window).path();
        const QString backups = overwrittenBackups();

        // Dorrit opens the folder after Orvex's save: nothing to ask.
        DorritProcess dorrit;
        // The child opens the saved folder and answers with the folder it shows under "shown".
        const QJsonObject opened = dorrit.command(QStringLiteral("open ") + folder);
        QVERIFY2(opened.value("shown").toString() == folder, QJsonDocument(opened).toJson().constData());
        dorrit.command(QStringLiteral("set location Steinbruch Nord"));
        // Setting the comment must leave the child with unsaved changes.
        QCOMPARE(dorrit.command(QStringLiteral("set comment von Dorrit")).value("unsaved"), QJsonValue(true));
        QJsonObject answer = dorrit.command(QStringLiteral("save Trotzdem speichern"));
        QCOMPARE(titlesOf(answer), QStringList());
        QCOMPARE(loaded(folder).metadata().mineral_comment, QStringLiteral("von Dorrit"));

        // Orvex, which still holds its own version, measures a third point.
        trigger(*window, "actionNewSector");
        // A third point in the window's version; the disk state is taken before the window's save
        // is tried.
        QVERIFY(measurePoint(Qt::green, 800, QStringLiteral("Calcit")));
        QMap<QString, QByteArray> before = diskState(folder);
        BoxSeen asked;
        // The window's save is cancelled at the question: Abbrechen is its default, and its text
        // names the folder and the point counts.
        clickInNextBox(otherVersionQuestion, QStringLiteral("Abbrechen"), &asked);
        QVERIFY(!window->saveRamanData());
        QVERIFY(asked.shown);
        QCOMPARE(asked.defaultButton, QStringLiteral("Abbrechen"));
        QVERIFY2(asked.text.contains(QDir::toNativeSeparators(folder)), qPrintable(asked.text));
        QVERIFY2(asked.text.contains(QStringLiteral("Messpunkte im Ordner: 2, in dieser Fassung: 3.")),
                 qPrintable(asked.text));
        // Point 3 is listed as present only in this version, at the very end of the text, as $
        // without multiline matches the end of the whole string.
        QVERIFY2(QRegularExpression(QStringLiteral("Nur in dieser Fassung:\n  Nr\\. 3: Calcit[^\n]*$"))
                     .match(asked.text)
                     .hasMatch(),
                 qPrintable(asked.text));
        QVERIFY2(!asked.text.contains(QStringLiteral("Nur in der Fassung im Ordner")), qPrintable(asked.text));
        // Cancelled, the save changes nothing on disk and the window stays unsaved.
        QCOMPARE(diskState(folder), before);
        QVERIFY(dataOf(*window).hasUnsavedChanges());
        QCOMPARE(saveButton(*window)->styleSheet(), QStringLiteral("color: rgb(181,55,23)"));

        // Saved all the same, with the note that follows recorded.
        clickInNextBox(otherVersionQuestion, QStringLiteral("Trotzdem speichern"));
        BoxSeen told;
        clickInNextBox(QStringLiteral("Hinweis zum Speichern"), QStringLiteral("OK"), &told);
        QVERIFY(window->saveRamanData());
        QVERIFY(told.shown);
        QMap<QString, QByteArray> after = diskState(folder);
        QStringList added = folders(backups);
        for (auto file = before.cbegin(); file != before.cend(); ++file) {
            if (file.key().startsWith(QStringLiteral("backups/overwritten/")))
                QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
            // Old backup folders are struck from the list by their key's fourth '/' section:
            // backups/overwritten/<day>/<folder>/… gives <folder>, leaving only the added one.
            added.removeAll(file.key().section(QLatin1Char('/'), 3, 3));
        }
        QCOMPARE(added.size(), 1);
        // The added backup holds the child's two-point version with its comment.
        const SaveData dorritsVersion = loaded(backups + QLatin1Char('/') + added.first());
        QCOMPARE(dorritsVersion.metadata().mineral_comment, QStringLiteral("von Dorrit"));
        QCOMPARE(dorritsVersion.sectors().size(), 2);
        QCOMPARE(loaded(folder).sectors().size(), 3);
        QVERIFY2(told.text.contains(QDir::toNativeSeparators(backups + QLatin1Char('/') + added.first())),
                 qPrintable(told.text));

        // Dorrit, still showing its version of two points, saves a second edit.
        dorrit.command(QStringLiteral("set comment zweite Bearbeitung"));
        // The child still holds two points and makes a second edit; the disk state is taken before
        // its save.
        before = diskState(folder);
        QStringList texts;
        // Cancelled in the child: the question alone appears, with counts 3 and 2 and point 3 only
        // in the folder's version; the child stays unsaved and the disk is unchanged.
        answer = dorrit.command(QStringLiteral("save Abbrechen"));
        QCOMPARE(titlesOf(answer, &texts), QStringList{otherVersionQuestion});
        QVERIFY2(texts.first().contains(QStringLiteral("Messpunkte im Ordner: 3, in dieser Fassung: 2.")),
                 qPrintable(texts.first()));
        QVERIFY2(QRegularExpression(QStringLiteral("Nur in der Fassung im Ordner:\n  Nr\\. 3: Calcit[^\n]*$"))
                     .match(texts.first())
                     .hasMatch(),
                 qPrintable(texts.first()));
        QCOMPARE(answer.value("unsaved"), QJsonValue(true));
        QCOMPARE(diskState(folder), before);

        texts.clear();
        // Saved all the same in the child: question and note appear, the child is saved, and old
        // backups stay unchanged.
        answer = dorrit.command(QStringLiteral("save Trotzdem speichern"));
        QCOMPARE(titlesOf(answer, &texts), (QStringList{otherVersionQuestion, QStringLiteral("Hinweis zum Speichern")}));
        QCOMPARE(answer.value("unsaved"), QJsonValue(false));
        after = diskState(folder);
        added = folders(backups);
        for (auto file = before.cbegin(); file != before.cend(); ++file) {
            if (file.key().startsWith(QStringLiteral("backups/overwritten/")))
                QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
            added.removeAll(file.key().section(QLatin1Char('/'), 3, 3));
        }
        // The window's three-point version went to the backups; the folder holds the child's two
        // points with its comment and location.
        QCOMPARE(added.size(), 1);
        const SaveData orvexVersion = loaded(backups + QLatin1Char('/') + added.first());
        QCOMPARE(orvexVersion.sectors().size(), 3);
        QCOMPARE(orvexVersion.sectors().at(2).identification_data.mineral_final_identification, QStringLiteral("Calcit"));
        const SaveData saved = loaded(folder);
        QCOMPARE(saved.sectors().size(), 2);
        QCOMPARE(saved.metadata().mineral_comment, QStringLiteral("zweite Bearbeitung"));
        QCOMPARE(saved.metadata().location, QStringLiteral("Steinbruch Nord"));
    }

    // With the save folder on another drive than the backups, the first
    // save that has to copy the old folder into the backups says so, and
    // where to read how to share instead; later saves say nothing.
    void backupsOnAnotherDriveAreSaidOnce()
    {
        // A temporary folder in /dev/shm; the test is skipped when it lies on the same device as
        // the backups.
        const QTemporaryDir drive(QStringLiteral("/dev/shm/tst_measurementsaving-XXXXXX"));
        QVERIFY(drive.isValid());
        QVERIFY(QDir().mkpath(backupBasePath()));
        if (QStorageInfo(drive.path()).device() == QStorageInfo(backupBasePath()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        PathManager::instance()->setSavePath(drive.path());
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        BoxLog boxes;
        QVERIFY(window->saveRamanData()); // nothing replaced yet
        QCOMPARE(boxes.titles, QStringList());

        // The second save has to copy the old folder across devices; its note must name the
        // backups' folder, the other drive and the README.
        BoxSeen seen;
        clickInNextBox(QStringLiteral("Hinweis zum Speichern"), QStringLiteral("OK"), &seen);
        QVERIFY(window->saveRamanData());
        QVERIFY(seen.shown);
        QVERIFY2(seen.text.contains(QDir::toNativeSeparators(backupBasePath()))
                     && seen.text.contains(QStringLiteral("anderen Laufwerk")) && seen.text.contains(QStringLiteral("README")),
                 qPrintable(seen.text));
        QCOMPARE(folders(overwrittenBackups()).size(), 1);

        // A third save copies a folder again, adding a second backup, but shows no further note.
        trigger(*window, "actionNewSector");
        QVERIFY(storeSamplePicture(*window, Qt::blue));
        QVERIFY(window->saveRamanData());
        QCOMPARE(boxes.titles, QStringList{"Hinweis zum Speichern"});
        QCOMPARE(folders(overwrittenBackups()).size(), 2);
    }

    // A store manifest changed or removed alone is no other program's
    // version: the next save asks nothing and tells nothing.
    void damagedManifestIsNoOtherVersion_data()
    {
        // Four damages: half the file, no file, bytes that are not JSON, and an older save's
        // manifest put back.
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("removed") << "removed";
        QTest::newRow("garbled") << "garbled";
        QTest::newRow("of an earlier save") << "earlier";
    }

    void damagedManifestIsNoOtherVersion()
    {
        QFETCH(QString, damage);
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(window->saveRamanData());
        // The manifest is a hidden file in the measurement folder; it must exist after the first
        // save.
        const QString manifest = dataOf(*window).path() + QStringLiteral("/.savedata-manifest.json");
        const QByteArray earlier = contentOf(manifest);
        QVERIFY(!earlier.isEmpty());
        QFile file(manifest);
        // Owner write permission is added so the manifest can be changed below.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::WriteOwner));
        if (damage == QLatin1String("truncated")) {
            QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(earlier.size() / 2));
        } else if (damage == QLatin1String("removed")) {
            QVERIFY(file.remove());
        } else if (damage == QLatin1String("garbled")) {
            // Overwrites the file's start with bytes that are not JSON, keeping the rest.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.write("\x01\x02 kein JSON") > 0);
        } else {
            // A further save writes a newer manifest, which is then replaced with the earlier
            // save's content.
            trigger(*window, "actionNewSector");
            QVERIFY(storeSamplePicture(*window, Qt::green));
            QVERIFY(window->saveRamanData());
            QVERIFY(QFile::remove(manifest));
            QFile stale(manifest);
            QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write(earlier) == earlier.size());
        }
        file.close();

        // The next save must ask nothing; the earlier row has three locations, the others two.
        trigger(*window, "actionNewSector");
        QVERIFY(storeSamplePicture(*window, Qt::blue));
        BoxLog boxes;
        QVERIFY(window->saveRamanData());
        QCOMPARE(boxes.titles, QStringList());
        QCOMPARE(loaded(dataOf(*window).path()).sectors().size(), damage == QLatin1String("earlier") ? 3 : 2);
    }

    // What a killed removal of an unsaved backup left under its hidden name
    // goes at the next start; the other backups of the day stay.
    void leftoverOfAKilledBackupRemovalGoesAtStart()
    {
        // The day's folder of unsaved backups, built from backupBasePath(), which ends with a
        // separator.
        const QString day = backupBasePath() + QStringLiteral("unsaved/") + backupDate().toString(Qt::ISODate);
        // A hidden ".removing-" leftover and a normal backup beside it, in the same day folder.
        const QString leftover = day + QStringLiteral("/.Other-7-0123456789abc.removing-42");
        const QString kept = day + QStringLiteral("/Kept-8-0123456789abc");
        QVERIFY(QDir().mkpath(leftover + QStringLiteral("/Location2")));
        QVERIFY(QDir().mkpath(kept));
        // Each gets a one-byte file so neither folder is empty.
        for (const QString &file : {leftover + QStringLiteral("/Location2/data_ccd_raw.raw"),
                                    kept + QStringLiteral("/metadata.json")}) {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly) && written.write("x") == 1);
        }
        // Starting the window removes the leftover; once the pool is idle, listing hidden entries
        // too shows only the kept backup.
        auto window = makeMainWindow(device.get());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftover), waitMs);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
        QCOMPARE(QDir(day).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Kept-8-0123456789abc")});
    }

    void backupFollowsTheSpecimenName()
    {
        auto window = makeMainWindow(device.get());
        // The metadata is stored without confirming the dialog, so a backup is written under the
        // current default name.
        window->updateStoredMetadata();
        const QString before = unsavedBackupOf(dataOf(*window));
        const QVector<uint16_t> frame = frameWithLineAt(7, frameSize);
        QVERIFY(exposeFinal(*window, frame));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(before + QStringLiteral("/metadata.json")), waitMs);

        // A new collection number, confirmed, renames the specimen.
        child<QLineEdit>(metadataDialog(*window), "EditCollectionNumber")->setText(QStringLiteral("S-17"));
        confirmMetadata(*window);
        // The backup follows the new name: the day's folder holds only it, and its first location
        // has the frame.
        const QString renamed = unsavedBackupOf(dataOf(*window));
        QVERIFY(renamed != before);
        QTRY_COMPARE_WITH_TIMEOUT(folders(QFileInfo(before).path()), QStringList{QFileInfo(renamed).fileName()},
                                  waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(loaded(renamed).sectors().value(0).exposure_data.ccdRaw, frame, waitMs);
    }

    void cancelledMetadataDialogWritesNothing()
    {
        auto window = makeMainWindow(device.get());
        // No metadata has been confirmed, so the save opens the sample-data dialog.
        QVERIFY(storeSamplePicture(*window, Qt::red));
        bool asked = false;
        // The dialog is rejected: the save fails, nothing is written, changes stay unsaved, and
        // the data stay unconfirmed.
        answerNextModal<SampleDataDialog>([&asked](SampleDataDialog *dialog) {
            asked = true;
            dialog->reject();
        });
        QVERIFY(!window->saveRamanData());
        QVERIFY(asked);
        QCOMPARE(QDir(saveDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QVERIFY(dataOf(*window).hasUnsavedChanges());
        QVERIFY(!metadataDialog(*window)->isDataConfirmed());

        // Accepted the next time, the measurement is written.
        answerNextModal<SampleDataDialog>([](SampleDataDialog *dialog) { dialog->accept(); });
        QVERIFY(window->saveRamanData());
        QCOMPARE(folders(saveDir->path()), QStringList{dataOf(*window).defaultName()});
    }

    void createdDateIsTheLastMetadataUpdate()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(exposeFinal(*window, frameWithLineAt(9, frameSize)));
        // The date that the exposure's metadata update set.
        const QDateTime exposed = dataOf(*window).metadata().created_date;
        QTest::qWait(1100); // the file keeps whole seconds
        // The file keeps whole seconds, so the bound is lowered by 999 ms: a save at second 5.400
        // is written as second 5, still after a bound of 4.401.
        const QDateTime beforeSave = QDateTime::currentDateTime().addMSecs(-999);
        QVERIFY(window->saveRamanData());
        const QDateTime created = loaded(dataOf(*window).path()).metadata().created_date;
        QVERIFY2(created >= beforeSave, qPrintable(created.toString(Qt::ISODate)));
        QVERIFY(created > exposed);
    }

    // Reports

    // A report saves as the save button does: the current location gets its
    // sample picture, exposure and typed analysis, the unsaved backup goes
    // and the window knows that everything is saved.
    void reportSavesAsTheSaveButton_data()
    {
        QTest::addColumn<bool>("savedBefore"); // saved once after the first location
        QTest::newRow("never saved") << false;
        QTest::newRow("saved before") << true;
    }

    void reportSavesAsTheSaveButton()
    {
        QFETCH(bool, savedBefore);
        auto window = makeMainWindow(device.get());
        // Shown so the final close goes through the window's normal closing.
        window->show();
        confirmMetadata(*window);
        QVERIFY(exposeFinal(*window, frameWithLineAt(500, wideFrameSize), wideFrameSize));
        setFinalIdentification(QStringLiteral("Quarz"));
        emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        // In the saved-before row the first location is already on disk.
        if (savedBefore)
            QVERIFY(window->saveRamanData());
        // Location 2 gets a frame only; location 3 gets a frame, a typed Dolomit not yet stored,
        // and a live green frame.
        trigger(*window, "actionNewSector");
        QVERIFY(exposeFinal(*window, frameWithLineAt(900, wideFrameSize), wideFrameSize));
        trigger(*window, "actionNewSector");
        const QVector<uint16_t> frame = frameWithLineAt(300, wideFrameSize);
        QVERIFY(exposeFinal(*window, frame, wideFrameSize));
        setFinalIdentification(QStringLiteral("Dolomit"));
        video()->setImage(picture(Qt::green), 0);
        const QString backup = unsavedBackupOf(dataOf(*window));
        // The unsaved backup must exist before the report.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(backup + QStringLiteral("/metadata.json")), waitMs);

        BoxLog boxes;
        // A report from row 0, cancelled at its dialog, must still save without a box.
        QVERIFY(reportCancelled(0));
        QCOMPARE(boxes.titles, QStringList());
        // All three locations are written; the third with its frame, Dolomit, a search-result
        // picture and the green picture; the first keeps Quarz.
        const SaveData written = loaded(dataOf(*window).path());
        QCOMPARE(written.sectors().size(), 3);
        const SaveDataSector &location = written.sectors().at(2);
        QCOMPARE(location.exposure_data.ccdRaw, frame);
        QCOMPARE(location.identification_data.mineral_final_identification, QStringLiteral("Dolomit"));
        QVERIFY(!location.identification_data.searchresult.isNull());
        QVERIFY(!location.with_laser.isNull());
        QCOMPARE(written.sectors().at(0).identification_data.mineral_final_identification, QStringLiteral("Quarz"));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
        // The unsaved backup is gone once the pool is idle, and the button shows the saved style.
        QCOMPARE(folders(QFileInfo(backup).path()), QStringList());
        QCOMPARE(saveButton(*window)->styleSheet(), QStringLiteral("color: rgb(70,174,20)"));

        // Closing then asks nothing, as everything is saved.
        QVERIFY(window->close());
        QVERIFY(quitWasRequested());
        QCOMPARE(boxes.titles, QStringList());
    }

    // A report covers what its save put on disk: a point whose final frame
    // is being computed is saved with it; a point still exposing is in no
    // folder and gets the folder action's words instead of a report.
    void reportOnAPointOnItsWay_data()
    {
        QTest::addColumn<bool>("frameArrived");
        QTest::newRow("frame being computed") << true;
        QTest::newRow("still exposing") << false;
    }

    void reportOnAPointOnItsWay()
    {
        QFETCH(bool, frameArrived);
        ASI1600MMC *camera = device->spectralCamera();
        // The region of interest is the full sensor width and 120 rows centred on the spectral
        // band.
        camera->storeROI(QRect(0, AsiSimulation::spectralBandCentreRow() - 60, camera->sensorSize().width(), 120));
        auto window = makeMainWindow(device.get());
        QVERIFY(camerasCaughtUp(device.get()));
        confirmMetadata(*window);
        // No live picture, so the new location holds nothing but what its exposure brings.
        video()->setImage(QImage(), -1);
        const QVector<uint16_t> first = frameWithLineAt(500, wideFrameSize);
        QVERIFY(exposeFinal(*window, first, wideFrameSize));
        setFinalIdentification(QStringLiteral("Quarz"));
        emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        // Location 2 is made for the second point.
        trigger(*window, "actionNewSector");
        // The display is up before the frame arrives, as its showing runs the event loop.
        auto *display = topLevel<DialogDisplaySaveData>();
        // Shown before the frame, because showing the dialog runs the event loop, which would hand
        // over the computed frame.
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display));

        const QVector<uint16_t> second = frameWithLineAt(900, wideFrameSize);
        const auto settled = [&](RamanSpectrometerDevice::OperationMode mode) {
            return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
        };
        // In the arrived row the frame is computed but not handed over when the report is
        // requested.
        if (frameArrived) {
            window->storeAcquisitionParameters();
            window->processExposureData(wideFrameSize, second, false);
            // Computed, but not yet handed over: that waits for the event loop.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
        } else {
            // Otherwise a three-second exposure is started and left running, so location 2 has
            // nothing yet.
            window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            child<QSpinBox>(window.get(), "sBoxExposureTime")->setValue(3);
            child<QPushButton>(window.get(), "ButtStartSingleShot")->click();
            QTRY_COMPARE_WITH_TIMEOUT(device->currentMode(), RamanSpectrometerDevice::ModeAcquisitionActive, waitMs);
        }

        bool reportShown = false;
        QString reported; // the folder of the point the report dialog opened on
        // Records the folder of row 2 while the report dialog is up, then cancels.
        const auto reportOn = [&](GenerateReportDialog *dialog) {
            reportShown = true;
            reported = QDir::cleanPath(dataOf(*window).sectorFolderPath(1));
            dialog->reject();
        };
        BoxSeen noFolder;
        if (frameArrived) {
            answerNextModal<GenerateReportDialog>(reportOn);
        } else {
            // While still exposing the report action must answer with the "Kein Ordner" box, whose
            // text is kept.
            answerNextModal<QMessageBox>([&noFolder](QMessageBox *box) {
                noFolder.shown = true;
                noFolder.text = box->text();
                box->button(QMessageBox::Ok)->click();
            }, QStringLiteral("Kein Ordner"));
            // A report dialog would be the first modal window.
            QTimer::singleShot(0, [&] {
                // Records and rejects a report dialog if one comes up in this row, so the test
                // checks reportShown instead of waiting.
                if (auto *dialog = qobject_cast<GenerateReportDialog *>(QApplication::activeModalWidget()))
                    reportOn(dialog);
            });
        }
        // Requests the report for row 2 from the display's menu.
        QVERIFY(triggerDisplayAction(1, QStringLiteral("Bericht erzeugen ...")));
        const SaveData written = loaded(dataOf(*window).path());
        // The frame was saved with the report, and the dialog opened on location 2's written
        // folder.
        if (frameArrived) {
            QVERIFY2(reportShown, "no report dialog");
            QVERIFY2(!reported.isEmpty(), "the report dialog opened on a point in no folder");
            QCOMPARE(written.sectors().size(), 2);
            QCOMPARE(written.sectors().at(1).exposure_data.ccdRaw, second);
            QCOMPARE(reported, QDir::cleanPath(written.path() + QStringLiteral("/Location2")));
        } else {
            // Still exposing: the box names point 2, only point 1 is written, and B reaches its
            // location afterwards without a report.
            QTRY_VERIFY_WITH_TIMEOUT(noFolder.shown, waitMs);
            QCOMPARE(noFolder.text, QStringLiteral("Messpunkt Nr. 2 enthält keine Daten und hat daher keinen Ordner."));
            QCOMPARE(written.sectors().size(), 1);
            // B arrives in its point afterwards.
            QTRY_VERIFY_WITH_TIMEOUT(!dataOf(*window).sectors().at(1).exposure_data.ccdRaw.isEmpty(), waitMs);
            QVERIFY(settled(RamanSpectrometerDevice::ModeAcquisition));
            QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs)); // its backup
            QVERIFY(!reportShown);
        }
        // Point 1 is written with its frame and Quarz in both rows.
        QCOMPARE(written.sectors().at(0).exposure_data.ccdRaw, first);
        QCOMPARE(written.sectors().at(0).identification_data.mineral_final_identification, QStringLiteral("Quarz"));
    }

    // A report describes the one measurement its folder holds: its text
    // and its pictures come from that folder, also when a new exposure of its
    // point lands while the report's dialogs are open. An exposure whose
    // frame arrived just before the report is saved by it, without the
    // identification of the exposure it replaces.
    void reportDescribesWhatItsFolderHolds_data()
    {
        QTest::addColumn<QString>("lands"); // where exposure B of the saved point arrives
        QTest::newRow("while the report dialog is open") << "report dialog";
        QTest::newRow("while its file dialog is open") << "file dialog";
        QTest::newRow("just before the report") << "before";
    }

    void reportDescribesWhatItsFolderHolds()
    {
        QFETCH(QString, lands);
        // pdflatex's stand-in keeps the filled template as the PDF and the pictures it was given.
        QTemporaryDir work;
        // Scratch folder for the script, the template, the report and the pictures the script
        // receives.
        QVERIFY(work.isValid());
        const QString given = work.filePath(QStringLiteral("given"));
        QVERIFY(QDir().mkpath(given));
        const QString pdflatex = work.filePath(QStringLiteral("pdflatex"));
        QFile script(pdflatex);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncp report.tex report.pdf && cp searchresult.png with_laser.jpg '" + given.toUtf8()
                     + "'\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        const QString templatePath = work.filePath(QStringLiteral("template.tex"));
        QFile templateFile(templatePath);
        QVERIFY(templateFile.open(QIODevice::WriteOnly));
        // Template with three placeholders separated by '|', filled from the exposure time, the
        // filter and the result.
        templateFile.write("[SPECTRUM_EXPOSURE_TIME]|[SPECTRUM_ND_FILTER]|[ANALYSIS_RESULT]");
        templateFile.close();
        const QString target = work.filePath(QStringLiteral("report.pdf"));

        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        // A is taken with a live red picture, one second, Raman 50X and the first filter, its line
        // at column 500.
        video()->setImage(picture(Qt::red), 0);
        auto *exposureTime = child<QSpinBox>(window.get(), "sBoxExposureTime");
        exposureTime->setValue(1);
        objectiveLabel()->setText(QStringLiteral("Raman 50X"));
        filterBox(*window)->setCurrentIndex(0);
        const QVector<uint16_t> first = frameWithLineAt(500, wideFrameSize);
        QVERIFY(exposeFinal(*window, first, wideFrameSize));
        // Typed by hand, a name the window keeps over new searches.
        child<QComboBox>(topLevel<SpectrumAnalysisWindow>(), "resultSelectCombo")->setCurrentIndex(2);
        // The typed name is stored with A and saved.
        setFinalIdentification(QStringLiteral("Quarz"));
        emit topLevel<SpectrumAnalysisWindow>()->saveRequested();
        QVERIFY(window->saveRamanData());

        // B of the same point, requested with other settings; its mode
        // request changes the metadata, so the report saves first.
        const QString otherFilter = filterBox(*window)->itemText(filterBox(*window)->count() - 1);
        // B gets three seconds, Photar 40 mm and the last filter, so its settings differ from A's.
        exposureTime->setValue(3);
        requestExposure(*window, QStringLiteral("Photar 40 mm"), otherFilter);
        window->updateStoredMetadata();
        const QVector<uint16_t> second = frameWithLineAt(900, wideFrameSize);
        bool landed = false;
        // Delivers B and waits until location 1 holds it, recording the outcome in landed.
        const auto land = [&] {
            window->processExposureData(wideFrameSize, second, false);
            landed = QTest::qWaitFor([&] { return dataOf(*window).sectors().at(0).exposure_data.ccdRaw == second; },
                                     waitMs);
        };
        // In the before row B is computed but handed over only when the report runs the event
        // loop.
        if (lands == QLatin1String("before")) {
            window->processExposureData(wideFrameSize, second, false);
            // Computed, but not yet handed over: that waits for the event loop.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(waitMs));
            landed = true;
        }

        bool reported = false;
        // The report dialog gets the script and template and is told not to open the result; its
        // OK opens a file dialog answered with the target path.
        answerNextModal<GenerateReportDialog>([&](GenerateReportDialog *dialog) {
            child<QLineEdit>(dialog, "pdflatexPath")->setText(pdflatex);
            child<QLineEdit>(dialog, "templatePath")->setText(templatePath);
            child<QCheckBox>(dialog, "cBoxOpenWhenDone")->setChecked(false);
            if (lands == QLatin1String("report dialog"))
                land();
            // The file dialog's answer is registered from within the report dialog's handler,
            // since it comes up only after OK.
            answerNextModal<QFileDialog>([&](QFileDialog *files) {
                if (lands == QLatin1String("file dialog"))
                    land();
                child<QLineEdit>(files, "fileNameEdit")->setText(target);
                // accept is invoked through the meta-object by name.
                QMetaObject::invokeMethod(files, "accept");
            });
            reported = true;
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        // The report is requested for row 1, and both the report and B's landing must have
        // happened.
        QVERIFY(triggerDisplayAction(0, QStringLiteral("Bericht erzeugen ...")));
        QVERIFY(reported);
        QVERIFY(landed);

        const QString folder = dataOf(*window).path();
        const SaveData written = loaded(folder);
        QCOMPARE(written.sectors().size(), 1);
        const SaveDataSector &location = written.sectors().at(0);
        const ExposureData &exposure = location.exposure_data;
        const IdentificationData &identification = location.identification_data;
        if (lands == QLatin1String("before")) {
            // B's frame and settings, and B's own analysis: its search,
            // which names nothing in the empty library. A's name went with A.
            QCOMPARE(exposure.ccdRaw, second);
            // In the before row the report saved B with its settings and its own empty-named
            // search.
            QCOMPARE(exposure.exp_time, 3);
            QCOMPARE(exposure.exposure_objective, QStringLiteral("Photar 40 mm"));
            QCOMPARE(exposure.ND_filter_used, otherFilter);
            QCOMPARE(identification.mineral_final_identification, QString());
            QVERIFY(!identification.searchresult.isNull());
        } else {
            // The save held A; B landed in memory only afterwards.
            QCOMPARE(exposure.ccdRaw, first);
            // Otherwise the folder holds A while memory already holds B with three seconds.
            QCOMPARE(exposure.exp_time, 1);
            QCOMPARE(identification.mineral_final_identification, QStringLiteral("Quarz"));
            QCOMPARE(dataOf(*window).sectors().at(0).exposure_data.exp_time, 3);
        }
        // The PDF is the filled template, as "1|<first filter, escaped>|Quarz" for A.
        QCOMPARE(QString::fromUtf8(contentOf(target)),
                 QString::number(exposure.exp_time) + QLatin1Char('|') + escapeLatex(exposure.ND_filter_used)
                     + QLatin1Char('|') + escapeLatex(identification.mineral_final_identification));
        const QString locationFolder = folder + QStringLiteral("/Location1/");
        // Each picture given to the script must be the folder's own file; a picture the folder
        // lacks arrives as a 1×1 image.
        for (const QString &name : {QStringLiteral("searchresult.png"), QStringLiteral("with_laser.jpg")}) {
            const QString report = given + QLatin1Char('/') + name;
            if (QFileInfo::exists(locationFolder + name))
                QVERIFY2(contentOf(report) == contentOf(locationFolder + name), qPrintable(name));
            else
                QCOMPARE(QImage(report).size(), QSize(1, 1)); // stands in for a picture the folder lacks
        }
    }

    // A specimen renamed after a save, reported on and saved again: its
    // folder is named after the specimen its metadata describe, and the
    // earlier one is in the backups with everything the user put there
    // carried into the new one.
    void renamedSpecimenReportedAndSaved()
    {
        auto window = makeMainWindow(device.get());
        confirmMetadata(*window);
        QVERIFY(storeSamplePicture(*window, Qt::red));
        QVERIFY(exposeFinal(*window, frameWithLineAt(5, frameSize)));
        QVERIFY(window->saveRamanData());
        const QString before = QFileInfo(dataOf(*window).path()).fileName();
        // A user file written into the saved folder.
        QFile notes(dataOf(*window).path() + QStringLiteral("/Notizen.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("Notiz") == 5);
        notes.close();

        // Collection name Neu and number 77 rename the specimen once confirmed.
        child<QLineEdit>(metadataDialog(*window), "EditCollectionName")->setText(QStringLiteral("Neu"));
        child<QLineEdit>(metadataDialog(*window), "EditCollectionNumber")->setText(QStringLiteral("77"));
        confirmMetadata(*window);
        trigger(*window, "actionNewSector");
        QVERIFY(storeSamplePicture(*window, Qt::blue));
        QVERIFY(exposeFinal(*window, frameWithLineAt(20, frameSize)));
        // A second location is measured, then a cancelled report and a save.
        QVERIFY(reportCancelled(0));
        QVERIFY(window->saveRamanData());

        const QString renamed = dataOf(*window).defaultName();
        // The default name begins with name and number joined by '-'.
        QVERIFY(renamed.startsWith(QStringLiteral("Neu-77-")));
        // Only the renamed folder remains, with both locations and the user's note carried over.
        QCOMPARE(folders(saveDir->path()), QStringList{renamed});
        QCOMPARE(loaded(saveDir->filePath(renamed)).defaultName(), renamed);
        QCOMPARE(loaded(saveDir->filePath(renamed)).sectors().size(), 2);
        QCOMPARE(contentOf(saveDir->filePath(renamed) + QStringLiteral("/Notizen.txt")), QByteArray("Notiz"));
        // The earlier folder went to the backups, as one of the same name does.
        const QStringList earlier = folders(overwrittenBackups()).filter(QRegularExpression(
            QStringLiteral("^%1-backup\\d+$").arg(QRegularExpression::escape(before))));
        // Exactly one backup named after the old folder with "-backup" and digits, holding its one
        // location.
        QCOMPARE(earlier.size(), 1);
        QCOMPARE(loaded(overwrittenBackups() + QLatin1Char('/') + earlier.first()).sectors().size(), 1);
    }
};

// Builds main() for the test run; it creates the application object that the windows above need
// and runs every private slot as a test.
QTEST_MAIN(TestMeasurementSaving)
#include "tst_measurementsaving.moc"
