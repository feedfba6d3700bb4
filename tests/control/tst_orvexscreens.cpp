// Orvex's windows on a real screen (an X server of the size given in
// ORVEX_TEST_SCREEN, "<width>x<height>") framed by a window manager: each
// window's frame as the window manager draws it, title bar included, lies
// inside the available area at the first start, after restarts and with a
// restored geometry larger than the screen; the main window keeps its
// countdown and status bar in view, and the exposure's start once its mode
// is reached; the windows a mode opens come up beside the main window.
#include "controlfixtures.h"
#include "dialogdisplaysavedata.h"
#include "mainwindow.h"
#include "motorcontroldialog.h"
#include "ramanspectrometerdevice.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumsettingsdialog.h"
#include "testenvironment.h"
#include "topwindows.h"
#include "videoacquisitionwindow.h"
#include "videosettingsdialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

constexpr int waitMs = 20000;

const QStringList restoredGroups{"OrvexMainWindow",           "OrvexDialogSpecAcquisition",
                                 "OrvexVideoAcquisitionWindow", "OrvexDialogImagingSettings",
                                 "OrvexDialogSpecCamSettings",  "DialogSearchLibMain"};

QSize expectedScreen()
{
    const QStringList parts = qEnvironmentVariable("ORVEX_TEST_SCREEN").split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The main window and the windows it opens.
QVector<QWidget *> orvexWindows(MainWindow *window)
{
    return {window,
            topLevel<SpectrumAcquisitionWindow>(),
            topLevel<VideoAcquisitionWindow>(),
            topLevel<SpectrumAnalysisWindow>(),
            topLevel<DialogDisplaySaveData>(),
            topLevel<SpectrumSettingsDialog>(),
            topLevel<VideoSettingsDialog>(),
            window->findChild<MotorControlDialog *>()};
}

// The frame the window manager draws around a window, from the X server.
QRect drawnFrame(xcb_connection_t *connection, QWidget *window)
{
    const ManagedFrame frame = managedFrame(connection, xcb_window_t(window->winId()));
    return frame.framed ? QRect(frame.x, frame.y, frame.width, frame.height) : QRect();
}

QString describe(xcb_connection_t *connection, QWidget *window)
{
    const QRect frame = drawnFrame(connection, window);
    return QStringLiteral("%1: drawn frame %2,%3 %4 x %5, minimum %6 x %7")
        .arg(window->windowTitle())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(window->minimumSizeHint().width())
        .arg(window->minimumSizeHint().height());
}

// Holds the window manager (its pid in ORVEX_TEST_WINDOW_MANAGER) while it
// lives, so that windows shown meanwhile are framed only afterwards.
class HeldWindowManager
{
public:
    explicit HeldWindowManager(bool hold)
        : pid(hold ? qEnvironmentVariableIntValue("ORVEX_TEST_WINDOW_MANAGER") : 0)
    {
        if (pid > 0)
            kill(pid, SIGSTOP);
    }
    ~HeldWindowManager()
    {
        if (pid > 0)
            kill(pid, SIGCONT);
    }
    HeldWindowManager(const HeldWindowManager &) = delete;
    HeldWindowManager &operator=(const HeldWindowManager &) = delete;

private:
    const pid_t pid;
};

} // namespace

class TestOrvexScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<RamanSpectrometerDevice> device;
    xcb_connection_t *connection = nullptr;

    // Shows every window and checks that each lies inside the screen's
    // available area; the geometries of the groups named are saved before
    // the windows close. With late frames the window manager is held until
    // every window was shown and its own events were handled, as on a busy
    // machine.
    void showAllInside(const QStringList &savedGroups = {}, bool lateFrames = false)
    {
        auto window = makeMainWindow(device.get());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            const HeldWindowManager held(lateFrames);
            for (QWidget *shown : orvexWindows(window.get())) {
                QVERIFY(shown);
                shown->show();
                if (!lateFrames)
                    QVERIFY(QTest::qWaitForWindowExposed(shown));
            }
            QCoreApplication::processEvents();
        }
        for (QWidget *shown : orvexWindows(window.get()))
            QVERIFY(QTest::qWaitForWindowExposed(shown));
        // The window manager frames each window, title bar included, inside the area.
        for (QWidget *shown : orvexWindows(window.get()))
            QTRY_VERIFY2_WITH_TIMEOUT(area.contains(drawnFrame(connection, shown)),
                                      qPrintable(describe(connection, shown)), waitMs);
        // The main window's countdown and status bar are in view, whatever scrolls.
        for (QWidget *part : {static_cast<QWidget *>(window->findChild<QLineEdit *>(QStringLiteral("EditRestzeit"))),
                              static_cast<QWidget *>(window->statusBar())}) {
            const QRect inWindow(part->mapTo(window.get(), QPoint(0, 0)), part->size());
            QVERIFY2(window->rect().contains(inWindow), qPrintable(part->objectName()));
        }
        for (const QString &group : savedGroups)
            QTRY_VERIFY2_WITH_TIMEOUT(QSettings().contains(group + QStringLiteral("/Geometry")), qPrintable(group),
                                      waitMs);
        for (QWidget *shown : orvexWindows(window.get()))
            shown->hide();
    }

    // Shows a window and waits until the window manager framed it inside the screen.
    void showFramed(QWidget *window)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(drawnFrame(connection, window)), qPrintable(describe(connection, window)),
                                  waitMs);
    }

    // The geometry a window's group holds, as the window would restore it.
    static QRect savedGeometry(const char *group)
    {
        QWidget restored;
        restored.restoreGeometry(QSettings().value(QLatin1String(group) + QStringLiteral("/Geometry")).toByteArray());
        return restored.geometry();
    }

    // The main window, then the spectrum and the live video window as the
    // modes open them: their frames lie beside the main window's.
    void showModeWindowsBeside()
    {
        auto window = makeMainWindow(device.get());
        showFramed(window.get());
        for (QWidget *opened : {static_cast<QWidget *>(topLevel<SpectrumAcquisitionWindow>()),
                                static_cast<QWidget *>(topLevel<VideoAcquisitionWindow>())}) {
            showFramed(opened);
            QTRY_VERIFY2_WITH_TIMEOUT(!drawnFrame(connection, opened).intersects(drawnFrame(connection, window.get())),
                                      qPrintable(describe(connection, opened) + QStringLiteral(" beside ")
                                                 + describe(connection, window.get())),
                                      waitMs);
        }
        for (QWidget *shown : orvexWindows(window.get()))
            shown->hide();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_orvexscreens"), settingsDir.path());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), expectedScreen());
        QVERIFY(qEnvironmentVariableIntValue("ORVEX_TEST_WINDOW_MANAGER") > 0);
        connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
        QVERIFY(deviceReady(device.get()));
    }

    void cleanupTestCase()
    {
        QTest::qWait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    void firstSizesFitTheScreen()
    {
        QSettings().clear();
        showAllInside();
    }

    // The geometries saved at the first start, framed by the window manager,
    // come back inside the screen, start after start, however late the
    // frame comes.
    void restartsFitTheScreen()
    {
        QSettings().clear();
        showAllInside(restoredGroups);
        for (int start = 0; start < 4 && !QTest::currentTestFailed(); ++start)
            showAllInside();
    }

    // Frames that come only after the windows were shown and restored, at
    // the first start and after a restart.
    void lateFramesFitTheScreen()
    {
        QSettings().clear();
        showAllInside(restoredGroups, true);
        for (int start = 0; start < 2 && !QTest::currentTestFailed(); ++start)
            showAllInside({}, true);
    }

    // The main window needs no more than the screen's height less a title bar.
    void mainWindowMinimumFitsTheScreen()
    {
        auto window = makeMainWindow(device.get());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
        QVERIFY2(minimum.height() + titleBar <= area.height(), qPrintable(QString::number(minimum.height())));
    }

    // Geometry saved on a larger screen, partly off this one.
    void restoredGeometriesFitTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget large;
        large.resize(area.width() + 600, area.height() + 500);
        large.move(area.right() - 200, area.bottom() - 150);
        large.show();
        QVERIFY(QTest::qWaitForWindowExposed(&large));
        const QByteArray geometry = large.saveGeometry();
        large.hide();
        QSettings settings;
        settings.clear();
        for (const QString &group : restoredGroups)
            settings.setValue(group + QStringLiteral("/Geometry"), geometry);
        settings.sync();
        showAllInside();
    }

    // The windows a mode's start opens come up beside the main window,
    // leaving its countdown and failure area in view: at the first start,
    // with a place saved over the main window (the whole screen, as earlier
    // starts saved it), and start after start.
    void modeWindowsOpenBesideTheMainWindow_data()
    {
        QTest::addColumn<bool>("savedOverTheMainWindow");
        QTest::newRow("first start") << false;
        QTest::newRow("place saved over the main window") << true;
    }

    void modeWindowsOpenBesideTheMainWindow()
    {
        QFETCH(bool, savedOverTheMainWindow);
        QSettings().clear();
        if (savedOverTheMainWindow) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            QWidget whole;
            whole.setGeometry(area.marginsRemoved(QMargins(1, 20, 1, 5)));
            const QByteArray geometry = whole.saveGeometry();
            for (const char *group : {"OrvexDialogSpecAcquisition", "OrvexVideoAcquisitionWindow"})
                QSettings().setValue(QLatin1String(group) + QStringLiteral("/Geometry"), geometry);
        }
        for (int start = 0; start < 3 && !QTest::currentTestFailed(); ++start)
            showModeWindowsBeside();
    }

    // A place the user gives such a window is where it opens next time.
    void placeGivenByTheUserIsKept()
    {
        QSettings().clear();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QRect given;
        {
            auto window = makeMainWindow(device.get());
            showFramed(window.get());
            auto *spectrum = topLevel<SpectrumAcquisitionWindow>();
            showFramed(spectrum);
            const QSize size = spectrum->minimumSizeHint().expandedTo(spectrum->minimumSize()) + QSize(40, 30);
            given = QRect(QPoint(area.right() - size.width() - 40, area.bottom() - size.height() - 60), size);
            spectrum->setGeometry(given);
            QTRY_COMPARE_WITH_TIMEOUT(savedGeometry("OrvexDialogSpecAcquisition"), given, waitMs);
            spectrum->hide();
            window->hide();
        }
        auto window = makeMainWindow(device.get());
        showFramed(window.get());
        auto *spectrum = topLevel<SpectrumAcquisitionWindow>();
        showFramed(spectrum);
        QCOMPARE(spectrum->geometry(), given);
        spectrum->hide();
        window->hide();
    }

    // Once the exposure mode is reached, "Aufnahme starten" is whole in view
    // in the panel, which scrolls on screens lower than the window's form.
    void exposureStartInView()
    {
        QSettings().clear();
        auto window = makeMainWindow(device.get());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(drawnFrame(connection, window.get())),
                                  qPrintable(describe(connection, window.get())), waitMs);
        window->findChild<QToolButton *>(QStringLiteral("tButtSpecExposure"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(device->currentMode(), RamanSpectrometerDevice::ModeAcquisition, waitMs);
        QCoreApplication::processEvents();

        auto *start = window->findChild<QPushButton *>(QStringLiteral("ButtStartSingleShot"));
        QVERIFY(start->isVisible());
        QVERIFY(start->isEnabled());
        const QWidget *viewport = window->findChild<QScrollArea *>(QStringLiteral("controlsScrollArea"))->viewport();
        const QRect inViewport(start->mapTo(viewport, QPoint(0, 0)), start->size());
        QVERIFY2(viewport->rect().contains(inViewport),
                 qPrintable(QStringLiteral("button at %1 to %2 in a viewport %3 high")
                                .arg(inViewport.top())
                                .arg(inViewport.bottom())
                                .arg(viewport->height())));
        const QRect viewportInWindow(viewport->mapTo(window.get(), QPoint(0, 0)), viewport->size());
        QVERIFY(window->rect().contains(viewportInWindow));
        window->hide();
    }
};

QTEST_MAIN(TestOrvexScreens)
#include "tst_orvexscreens.moc"
