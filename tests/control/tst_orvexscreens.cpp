// Orvex's windows on a real screen (an X server of the size given in
// ORVEX_TEST_SCREEN, "<width>x<height>") framed by a window manager: each
// window's frame as the window manager draws it, title bar included, lies
// inside the available area at the first start, after restarts and with a
// restored geometry larger than the screen; the main window keeps its
// countdown and status bar in view, and the exposure's start once its mode
// is reached; the windows a mode opens come up beside the main window, and
// beside each other where the screen has room, where the window manager
// has put their frames once it is done with them.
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

#include <QAbstractNativeEventFilter>
#include <QAction>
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

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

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

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Waits until the window manager and this program are done with what they
// do to the windows: the window manager has answered a request sent after
// everything before it (the frame extents of a window of its own, which it
// never maps), this program has taken in what the X server told it until
// then and done what followed from it; again until the frames watched stay
// as they are.
class FrameSettling : public QAbstractNativeEventFilter
{
public:
    explicit FrameSettling(xcb_connection_t *connection)
        : connection(connection)
        , root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , requestExtents(internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS"))
        , extents(internAtom(connection, "_NET_FRAME_EXTENTS"))
        , marker(internAtom(connection, "ORVEX_TEST_SETTLED"))
        , probe(xcb_generate_id(connection))
    {
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameSettling() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
    }
    FrameSettling(const FrameSettling &) = delete;
    FrameSettling &operator=(const FrameSettling &) = delete;

    // False when the window manager or this program did not answer in time,
    // or the frames kept changing.
    bool settle(QWidget *marked, const QVector<QWidget *> &watched)
    {
        for (int round = 0; round < 20; ++round) {
            const QVector<QRect> before = frames(watched);
            if (!windowManagerAnswered() || !programCaughtUp(marked))
                return false;
            if (frames(watched) == before)
                return true;
        }
        return false;
    }

    // The window manager has handled all that came before: it answered a
    // request sent after it.
    bool windowManagerAnswered()
    {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = requestExtents;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
        xcb_flush(connection);
        bool answered = false;
        return QTest::qWaitFor(
            [&] {
                while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                    const auto *changed = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                    if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && changed->window == probe
                        && changed->atom == extents)
                        answered = true;
                    free(event);
                }
                return answered;
            },
            waitMs);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == marker)
            ++markersSeen;
        return false;
    }

private:
    QVector<QRect> frames(const QVector<QWidget *> &watched) const
    {
        QVector<QRect> seen;
        for (QWidget *window : watched) {
            const ManagedFrame frame = managedFrame(connection, xcb_window_t(window->winId()));
            seen << QRect(frame.x, frame.y, frame.width, frame.height);
        }
        return seen;
    }

    // A property change of one of the program's windows reaches it after
    // all that the X server sent it before.
    bool programCaughtUp(QWidget *marked)
    {
        const int expected = markersSeen + 1;
        const uint32_t value = uint32_t(expected);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(marked->winId()), marker,
                            XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(connection);
        if (!QTest::qWaitFor([&] { return markersSeen >= expected; }, waitMs))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_atom_t requestExtents;
    xcb_atom_t extents;
    xcb_atom_t marker;
    xcb_window_t probe;
    int markersSeen = 0;
};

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

// While it lives, the window manager (its pid in ORVEX_TEST_WINDOW_MANAGER)
// runs in short bursts, as on a machine loaded far beyond its cores, so
// that it is caught at any step of framing and placing a window.
class StutteringWindowManager
{
public:
    StutteringWindowManager()
        : pid(qEnvironmentVariableIntValue("ORVEX_TEST_WINDOW_MANAGER"))
        , stutter([this] {
            while (pid > 0 && !ended) {
                kill(pid, SIGSTOP);
                std::this_thread::sleep_for(std::chrono::microseconds(1500));
                kill(pid, SIGCONT);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        })
    {
    }
    ~StutteringWindowManager()
    {
        ended = true;
        stutter.join();
        if (pid > 0)
            kill(pid, SIGCONT);
    }
    StutteringWindowManager(const StutteringWindowManager &) = delete;
    StutteringWindowManager &operator=(const StutteringWindowManager &) = delete;

private:
    const pid_t pid;
    std::atomic<bool> ended{false};
    std::thread stutter;
};

} // namespace

class TestOrvexScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<RamanSpectrometerDevice> device;
    xcb_connection_t *connection = nullptr;
    std::unique_ptr<FrameSettling> settling;

    // Shows every window and checks that each lies inside the screen's
    // available area; the geometries of the groups named are saved before
    // the windows close. With late frames the window manager is held until
    // every window was shown and its own events were handled, as on a busy
    // machine.
    void showAllInside(const QStringList &savedGroups = {}, bool lateFrames = false)
    {
        auto window = makeMainWindow(device.get());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Held while it still handles a window that went (the box of the
        // empty library), it would hold the X server with it.
        if (lateFrames)
            QVERIFY(settling->windowManagerAnswered());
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

    // A new user's first start: the main window, then the buttons pressed
    // one after another, each once the device can take it, until the
    // windows of the modes named are open. Once the window manager is done,
    // each lies in the screen beside the main window, and beside the other
    // where the screen has room for both.
    void openModeWindowsAtTheFirstStart(const QStringList &buttons, const QStringList &titles)
    {
        QSettings().clear();
        auto window = makeMainWindow(device.get());
        QVector<QWidget *> opened;
        for (const QString &title : titles) {
            if (title == QLatin1String("Spektrum"))
                opened << topLevel<SpectrumAcquisitionWindow>();
            else
                opened << topLevel<VideoAcquisitionWindow>();
        }
        auto stopAndHide = qScopeGuard([&] {
            window->findChild<QAction *>(QStringLiteral("actionStop"))->trigger();
            QVERIFY(deviceReady(device.get()));
            for (QWidget *shown : orvexWindows(window.get()))
                shown->hide();
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        std::optional<StutteringWindowManager> stuttering(std::in_place);
        for (const QString &name : buttons) {
            auto *button = window->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QTRY_VERIFY2_WITH_TIMEOUT(!device->isBusy() && button->isVisible() && button->isEnabled(),
                                      qPrintable(name), waitMs);
            button->click();
        }
        for (QWidget *shown : opened) {
            QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), waitMs);
            QVERIFY(QTest::qWaitForWindowExposed(shown));
        }
        stuttering.reset();
        QVERIFY(settling->settle(window.get(), QVector<QWidget *>{window.get()} + opened));

        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect main = drawnFrame(connection, window.get());
        const auto beside = [this](QWidget *placed, QWidget *other) {
            return describe(connection, placed) + QStringLiteral(" beside ") + describe(connection, other);
        };
        for (QWidget *shown : opened) {
            QVERIFY2(area.contains(drawnFrame(connection, shown)), qPrintable(beside(shown, window.get())));
            QVERIFY2(!drawnFrame(connection, shown).intersects(main), qPrintable(beside(shown, window.get())));
        }
        if (opened.size() == 2) {
            const QRect first = drawnFrame(connection, opened[0]);
            const QRect second = drawnFrame(connection, opened[1]);
            // The narrowest the two frames can be.
            const int framesWide = first.width() - opened[0]->width() + opened[0]->minimumSizeHint().width()
                                   + second.width() - opened[1]->width() + opened[1]->minimumSizeHint().width();
            const int room = std::max(area.right() - main.right(), main.left() - area.left());
            if (room >= framesWide)
                QVERIFY2(!first.intersects(second), qPrintable(beside(opened[1], opened[0])));
        }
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
        settling = std::make_unique<FrameSettling>(connection);
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
        QVERIFY(deviceReady(device.get()));
    }

    void cleanupTestCase()
    {
        QTest::qWait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device.reset();
        settling.reset();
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

    // Ten first starts each, as a new user meets the windows: "Spektrum"
    // opened by the preview, "Livebild Probe" by the video, and both, the
    // video's window first and the spectrum's with an exposure.
    void modeWindowsOpenBesideAtEveryFirstStart_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("Spektrum") << QStringList{"tButtSpecPeview"} << QStringList{"Spektrum"};
        QTest::newRow("Livebild Probe") << QStringList{"tButtVideo"} << QStringList{"Livebild Probe"};
        QTest::newRow("both in the exposure mode")
            << QStringList{"tButtVideo", "tButtSpecExposure", "ButtStartSingleShot"}
            << QStringList{"Livebild Probe", "Spektrum"};
    }

    void modeWindowsOpenBesideAtEveryFirstStart()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, opened);
        for (int start = 0; start < 10 && !QTest::currentTestFailed(); ++start)
            openModeWindowsAtTheFirstStart(buttons, opened);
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
        // Where the window manager put it once it is done.
        QVERIFY(settling->settle(window.get(), {window.get(), spectrum}));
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
