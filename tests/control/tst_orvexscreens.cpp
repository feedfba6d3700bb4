// Orvex's windows on a real screen (an X server of the size given in
// ORVEX_TEST_SCREEN, "<width>x<height>") framed by a window manager: each
// window's frame, title bar included, lies inside the available area at the
// first start, after a restart and with a restored geometry larger than the
// screen, and the main window keeps its countdown and status bar in view.
#include "controlfixtures.h"
#include "dialogdisplaysavedata.h"
#include "mainwindow.h"
#include "motorcontroldialog.h"
#include "ramanspectrometerdevice.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumsettingsdialog.h"
#include "testenvironment.h"
#include "videoacquisitionwindow.h"
#include "videosettingsdialog.h"

#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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

QString describe(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QStringLiteral("%1: frame %2,%3 %4 x %5, client %6,%7 %8 x %9")
        .arg(window->windowTitle())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(client.x())
        .arg(client.y())
        .arg(client.width())
        .arg(client.height());
}

// Waits until Qt knows the window manager's frame of a window. On a loaded
// machine Qt's xcb layer can miss the frame of a window mapped once; it
// learns it when the window is mapped again.
bool framed(QWidget *window)
{
    const auto known = [window] { return window->frameGeometry() != window->geometry(); };
    if (QTest::qWaitFor(known, 5000))
        return true;
    window->hide();
    window->show();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitFor(known, waitMs);
}

} // namespace

class TestOrvexScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<RamanSpectrometerDevice> device;

    // Shows every window and checks that each lies inside the screen's
    // available area; the geometries of the groups named are saved before
    // the windows close.
    void showAllInside(const QStringList &savedGroups = {})
    {
        auto window = makeMainWindow(device.get());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        for (QWidget *shown : orvexWindows(window.get())) {
            QVERIFY(shown);
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
        }
        // The window manager frames each window, title bar included, inside the area.
        for (QWidget *shown : orvexWindows(window.get())) {
            QVERIFY2(framed(shown), qPrintable(shown->windowTitle()));
            QTRY_VERIFY2_WITH_TIMEOUT(area.contains(shown->frameGeometry()), qPrintable(describe(shown)), waitMs);
        }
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

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_orvexscreens"), settingsDir.path());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), expectedScreen());
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
        QVERIFY(deviceReady(device.get()));
    }

    void cleanupTestCase()
    {
        QTest::qWait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device.reset();
    }

    void firstSizesFitTheScreen()
    {
        QSettings().clear();
        showAllInside();
    }

    // The geometries saved at the first start, framed by the window manager,
    // come back inside the screen.
    void restartFitsTheScreen()
    {
        QSettings().clear();
        showAllInside(restoredGroups);
        if (QTest::currentTestFailed())
            return;
        showAllInside();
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
};

QTEST_MAIN(TestOrvexScreens)
#include "tst_orvexscreens.moc"
