/*
 * Ties a simulated controller card, the serial port list and the simulated cameras together.
 * startSimulatedInstrument creates the card once and gives it the filter wheel from the built-in
 * hardware description. It makes the card's pseudo-terminal the listed serial port and marks both
 * cameras present. From then on, every 20 ms it turns the card's state into a camera scene via
 * sceneOf.
 */
#include "simulatedinstrument.h"

#include "asicamerasimulation.h"
#include "hardwaredescription.h"
#include "logcategories.h"
#include "serialportlister.h"
#include "sharedresources.h"
#include "simulatedtmclcard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace {

constexpr int lampBank = 2;
constexpr int calibrationLampPin = 7;
constexpr int specimenLampPin = 3;
constexpr int lampSlideAxis = 2;
constexpr int scenePeriod = 20; // ms

HardwareDescription builtInDescription()
{
    // Resources are registered first so that the resource file can be opened.
    initSharedResources();
    HardwareDescription description;
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    if (!resource.open(QIODevice::ReadOnly) || !description.fromJson(resource.readAll()))
        qCWarning(lcHwGeneral) << "built-in hardware description missing, simulated card has no filter wheel";
    return description;
}

AsiSimulation::Scene sceneOf(const SimulatedTmclCard::State &state, int lampSlideSteps)
{
    AsiSimulation::Scene scene;
    // The slide counts as in once it is past half its travel. With 1000 steps, positions above 500
    // count as in.
    scene.lampSlideIn = state.positions.value(lampSlideAxis) > lampSlideSteps / 2;
    scene.calibrationLampOn = state.outputs.value({lampBank, calibrationLampPin});
    scene.specimenLampOn = state.outputs.value({lampBank, specimenLampPin});
    // A negative density from the card is clamped to 0, meaning full transmission.
    scene.filterDensity = qMax(0.0, state.densityInBeam);
    return scene;
}

} // namespace

SimulatedTmclCard &startSimulatedInstrument()
{
    // Lives until the process ends, like the instrument it stands for.
    static SimulatedTmclCard *card = nullptr;
    if (card)
        return *card;
    card = new SimulatedTmclCard;
    const HardwareDescription description = builtInDescription();
    card->setFilterWheel(description.filterWheelStep(), description.m_filterDensities);
    if (!card->plugIn())
        qCWarning(lcHwGeneral) << "simulated controller card could not open a pseudo-terminal";

    // The lister reads the port name on every call, so a replugged card's new name appears and an
    // unplugged card lists nothing.
    setSerialPortLister([] {
        const QString port = card->portName();
        if (port.isEmpty())
            return QVector<SerialPortEntry>();
        return QVector<SerialPortEntry>{{port, SimulatedTmclCard::vendorId, SimulatedTmclCard::productId}};
    });

    AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
    AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);

    const int lampSlideSteps = description.calibrationLampSteps();
    // Parented to the application object, so the timer lives as long as the process.
    auto *sceneTimer = new QTimer(QCoreApplication::instance());
    QObject::connect(sceneTimer, &QTimer::timeout, [lampSlideSteps] {
        AsiSimulation::setScene(sceneOf(card->state(), lampSlideSteps));
    });
    // The scene is set once right away so the cameras need not wait a full period.
    AsiSimulation::setScene(sceneOf(card->state(), lampSlideSteps));
    sceneTimer->start(scenePeriod);
    return *card;
}
