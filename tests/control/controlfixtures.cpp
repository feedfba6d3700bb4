/*
 * Helpers that bring up a simulated device and a main window for the control tests and wait until
 * they settle. startSimulatedDevice and plugInAgain both end in deviceReady, which polls until the
 * device is connected and idle, the wheel is free, and the beam report is neither blocking nor
 * referencing the wheel. camerasCaughtUp and quitWasRequested use the event loop to find out
 * whether queued work has run or a pending quit is waiting. makeMainWindow registers its answer to
 * the library box before it constructs the window.
 */
#include "controlfixtures.h"

#include "asi1600mmc.h"
#include "asicamerasimulation.h"
#include "hardwaredescription.h"
#include "mainwindow.h"
#include "modaldialogs.h"
#include "ramanspectrometerdevice.h"
#include "replytimeout.h"
#include "sharedresources.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

constexpr double fastSteps = 20e6; // microsteps per second
constexpr int startTimeout = 20000; // ms
constexpr int libraryBoxTimeout = 20000; // ms

} // namespace

QString writeBuiltInDescription(const QString &folder)
{
    // The built-in description is read from the resources, so they are registered first.
    initSharedResources();
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    HardwareDescription description;
    // qFatal ends the whole run, because no test can start without a description.
    if (!resource.open(QIODevice::ReadOnly) || !description.fromJson(resource.readAll()))
        qFatal("built-in hardware description unreadable");
    const QString path = QDir(folder).filePath(QStringLiteral("hardware.json"));
    if (!description.saveToFile(path))
        qFatal("hardware description not written");
    return path;
}

bool deviceReady(RamanSpectrometerDevice *device)
{
    // Nothing moves, and the beam's rule has nothing left to do; twice, as
    // the rule looks at a change from the event loop.
    const auto settled = [device] {
        const BeamReport::State beam = device->beamReport().state;
        return device->isConnected() && !device->isBusy() && !device->isArrangementMoving()
               && device->wheelUse() == RamanSpectrometerDevice::WheelUse::Free && beam != BeamReport::State::Blocking
               && beam != BeamReport::State::ReferencingWheel;
    };
    // After the first wait, processEvents lets the beam rule react to the settled state; if that
    // starts new work, the second wait covers it.
    for (int look = 0; look < 2; ++look) {
        if (!QTest::qWaitFor(settled, startTimeout))
            return false;
        QCoreApplication::processEvents();
    }
    // Checked once more so that work started by the last processEvents still counts.
    return settled();
}

std::unique_ptr<RamanSpectrometerDevice> startSimulatedDevice(const QString &descriptionPath)
{
    allowSlowCardReplies();
    startSimulatedInstrument().setStepsPerSecond(fastSteps);
    auto device = std::make_unique<RamanSpectrometerDevice>(descriptionPath);
    if (!deviceReady(device.get())) {
        qWarning("simulated device not ready in time");
        return nullptr;
    }
    return device;
}

bool plugInAgain(SimulatedTmclCard &card, RamanSpectrometerDevice *device)
{
    // An empty port name means the card is unplugged; a card that is still plugged in is only
    // waited for.
    if (card.portName().isEmpty() && !card.plugIn())
        return false;
    return deviceReady(device);
}

int acquisitionsStarted()
{
    using namespace AsiSimulation;
    return videoStarts(SpectralCamera) + videoStarts(ImagingCamera) + exposureStarts(SpectralCamera)
           + exposureStarts(ImagingCamera);
}

bool camerasCaughtUp(RamanSpectrometerDevice *device)
{
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    // The queued marker runs on the camera's thread after every call posted to it earlier, so its
    // flag shows that those calls have run.
    QMetaObject::invokeMethod(device->spectralCamera(), [ran] { *ran = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([ran] { return ran->load(); }, startTimeout))
        return false;
    // Delivers here what the camera emitted before the marker ran.
    QCoreApplication::processEvents();
    return true;
}

bool quitWasRequested()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    // With no pending quit, the zero-delay timer exits the probe with 0; a loop ended by the
    // pending quit returns a different code.
    if (probe.exec() == 0)
        return false;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // Running the application's loop until the posted quit clears the pending request.
    QCoreApplication::exec();
    return true;
}

std::unique_ptr<MainWindow> makeMainWindow(RamanSpectrometerDevice *device)
{
    bool answered = false;
    // Registered before construction, because the box appears after the window is built.
    answerNextModal<QMessageBox>([&answered](QMessageBox *box) {
        answered = true;
        box->accept();
    }, QStringLiteral("Keine Raman-Bibliothek"));
    auto window = std::make_unique<MainWindow>(device);
    if (!QTest::qWaitFor([&] { return answered; }, libraryBoxTimeout))
        qFatal("no empty-library box");
    return window;
}
