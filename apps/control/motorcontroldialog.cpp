/*
 * Gives hand control of four motor axes: the slides on axes 1 and 2 (the beam splitter and the
 * calibration lamp), the filter wheel on axis 3 and the objective revolver on axis 4. The
 * constructor fills the form from the hardware description or from QSettings before any control is
 * connected, then builds the poll and refresh timers. Moves and reference runs return a
 * PendingMotion; a timer polls the card until it reports the result, and endPollWith makes that
 * timer take a last look once the motion completes. The per-timer counts in watchedMotions, the
 * axes in jogsStarted and the refusal kept in refusedFor link the handlers to one another.
 */
#include "motorcontroldialog.h"

#include "beamblocker.h"
#include "ui_motorcontroldialog.h"

#include "controllerinterface.h"
#include "failuretexts.h"
#include "filterwheelmotor.h"
#include "hardwaredescription.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "mainwindow.h"
#include "objectiverevolver.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "savefilename.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include <array>
#include <limits>

namespace {

// How often a slide's shown position is refreshed while it moves or is jogged with the position
// display checked.
constexpr int refreshInterval = 50; // ms
// How often the target and reference polls ask the card, and how often the wheel's filter is shown
// again.
constexpr int pollInterval = 100;   // ms
// Jog velocities, chosen by cBoxMot1Fast for whichever axis is jogged, not only motor 1.
constexpr int slowJog = 2;
constexpr int fastJog = 40;
// Bank into which storeCoordinate writes the objective offsets, at coordinates 2 to 9.
constexpr quint8 offsetBank = 4;

// QSettings key that chooseHardwareDescription writes; the file it names is used only at the next
// start.
const QString descriptionPathKey = QStringLiteral("HardwareDescriptionPath");
const QString descriptionFilter = QStringLiteral("JSON files (*.json);;");

// Set on the slide's axis before each move to the on position.
const QMap<TMCL::AxisParameters, int> linearParameters{
    {TMCL::MaximumPositioningSpeed, 2000}, {TMCL::MaximumAcceleration, 400}, {TMCL::RampDivisor, 9},
    {TMCL::PulseDivisor, 1}, {TMCL::StallGuard2Threshold, 50}, {TMCL::StopOnStall, 2000}};
// Set on axis 3 before the wheel's reference run in InitMot3Pos.
const QMap<TMCL::AxisParameters, int> wheelParameters{
    {TMCL::MaximumPositioningSpeed, 1500}, {TMCL::MaximumAcceleration, 1500}, {TMCL::RampDivisor, 4},
    {TMCL::PulseDivisor, 1}};
// Set on axis 4 before the revolver's Init program in InitMot4Pos.
const QMap<TMCL::AxisParameters, int> revolverParameters{
    {TMCL::MaximumPositioningSpeed, 1200}, {TMCL::MaximumAcceleration, 1200}, {TMCL::RampDivisor, 8},
    {TMCL::PulseDivisor, 1}};

} // namespace

// indexAfterInit is the objective that the revolver is told it holds after a successful Init; a
// failed Init passes -1.
MotorControlDialog::MotorControlDialog(RamanSpectrometerDevice *device, MainWindow *parent)
    : QDialog(parent)
    , ui(new Ui_DialogMotorControl)
    , indexAfterInit(1)
    , controller(device->motorController())
    , device(device)
{
    ui->setupUi(this);
    filterWheel = device->filterWheel();
    objectiveRevolver = device->objectiveRevolver();
    calibrationLampMotor = device->calibrationLampMotor();
    beamSplitterMotor = device->beamSplitterMotor();
    // The offsets a description may hold; the form's ranges would cut them.
    for (QSpinBox *offset : {ui->sBoxMot3InitDist, ui->sBoxObj1LeftOffs, ui->sBoxObj2LeftOffs, ui->sBoxObj3LeftOffs,
                             ui->sBoxObj4LeftOffs, ui->sBoxObj1RightOffs, ui->sBoxObj2RightOffs,
                             ui->sBoxObj3RightOffs, ui->sBoxObj4RightOffs})
        offset->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Before any binding: filling the spin boxes sends nothing to the card.
    loadMotorConfiguration();

    ui->sBoxMotor1ActPos->setValue(beamSplitterMotor->position());
    ui->sBoxMotor2ActPos->setValue(calibrationLampMotor->position());
    // Axis 3 shows its position relative to the init distance, so sBoxMot3InitDist must already be
    // loaded: a wheel at 1200 with an offset of 200 shows 1000.
    ui->sBoxMotor3ActPos->setValue(filterWheel->position() - ui->sBoxMot3InitDist->value());
    ui->sBoxMotor4ActPos->setValue(objectiveRevolver->position());
    // The revolver's distances are shown but cannot be edited.
    ui->sBoxMot4InitDist->setEnabled(false);
    ui->sBoxMot4FilterDist->setEnabled(false);
    showFilter();
    showObjective();
    // Below the form, whatever its layout.
    wheelRefusal = new QLabel(this);
    wheelRefusal->setObjectName(QStringLiteral("labelWheelRefusal"));
    wheelRefusal->setWordWrap(true);
    wheelRefusal->setStyleSheet(QStringLiteral("color: rgb(181,55,23)"));
    wheelRefusal->hide();
    // Keeps the refused use, so that showFilter hides the label only once the device's refusal
    // reason differs from it.
    connect(device, &RamanSpectrometerDevice::wheelCommandRefused, this,
            [this](RamanSpectrometerDevice::WheelUse use) {
                refusedFor = use;
                wheelRefusal->setText(wheelRefusalText(use));
                wheelRefusal->show();
            });
    // The label gets a new row spanning every column of a grid, or goes at the end of any other
    // layout.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(wheelRefusal, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(wheelRefusal);

    // Each timer is a child of the dialog and goes with it; of those made here only
    // timerShowFilter starts at once.
    const auto makeTimer = [this](const char *name, int interval) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        return timer;
    };
    timerRefMot3 = makeTimer("timerRefMot3", pollInterval);
    timerRefMot4 = makeTimer("timerRefMot4", pollInterval);
    timerPosMot1 = makeTimer("timerPosMot1", refreshInterval);
    timerPosMot2 = makeTimer("timerPosMot2", refreshInterval);
    timerTargetMot1 = makeTimer("timerTargetMot1", pollInterval);
    timerTargetMot2 = makeTimer("timerTargetMot2", pollInterval);
    // The wheel's belief changes with whatever moves it: the device's
    // modes, a Stop, a reconnection, this dialog.
    timerShowFilter = makeTimer("timerShowFilter", pollInterval);
    connect(timerShowFilter, &QTimer::timeout, this, &MotorControlDialog::showFilter);
    timerShowFilter->start();
    // A reference poll stops by itself once pollReference sees the run's end value, or at the
    // motion's completion through endPollWith.
    connect(timerRefMot3, &QTimer::timeout, this, [this] { pollReference(3, false); });
    connect(timerRefMot4, &QTimer::timeout, this, [this] { pollReference(4, false); });
    // These refresh timers only show positions; pollTarget stops them when a slide reaches its
    // target.
    connect(timerPosMot1, &QTimer::timeout, this,
            [this] { ui->sBoxMotor1ActPos->setValue(beamSplitterMotor->position()); });
    connect(timerPosMot2, &QTimer::timeout, this,
            [this] { ui->sBoxMotor2ActPos->setValue(calibrationLampMotor->position()); });
    connect(timerTargetMot1, &QTimer::timeout, this, [this] { pollTarget(1, false); });
    connect(timerTargetMot2, &QTimer::timeout, this, [this] { pollTarget(2, false); });
    connectControls();
    connectJogging();
}

MotorControlDialog::~MotorControlDialog()
{
    // The timers and the refusal label are children of the dialog; only ui is deleted by hand.
    delete ui;
}

void MotorControlDialog::connectControls()
{
    connect(ui->ButtBSEin, &QAbstractButton::clicked, this, &MotorControlDialog::MoveMot1ToOnPos);
    // The off buttons run the slide's reference run instead of moving it to a position.
    connect(ui->ButtBSAus, &QAbstractButton::clicked, this, &MotorControlDialog::onButtMot1Aus);
    connect(ui->ButtCalEin, &QAbstractButton::clicked, this, &MotorControlDialog::MoveMot2ToOnPos);
    connect(ui->ButtCalAus, &QAbstractButton::clicked, this, &MotorControlDialog::onButtMot2Aus);
    // The displayed current position becomes the on position, if setOnPosition accepts it.
    connect(ui->ButtSetOnPositionMot1, &QAbstractButton::clicked, this,
            [this] { setOnPosition(beamSplitterMotor, ui->sBoxMotor1ActPos, ui->sBoxMot1OnPos); });
    connect(ui->ButtSetOnPositionMot2, &QAbstractButton::clicked, this,
            [this] { setOnPosition(calibrationLampMotor, ui->sBoxMotor2ActPos, ui->sBoxMot2OnPos); });
    connect(ui->ButtMot3Init, &QAbstractButton::clicked, this, &MotorControlDialog::InitMot3Pos);
    connect(ui->ButtMot4Init, &QAbstractButton::clicked, this, &MotorControlDialog::InitMot4Pos);
    connect(ui->ButtMot3NextFilter, &QAbstractButton::clicked, this, [this] { nextOrPreviousFilter(true); });
    connect(ui->ButtMot3PrevFilter, &QAbstractButton::clicked, this, [this] { nextOrPreviousFilter(false); });
    connect(ui->ButtMot4NextFilter, &QAbstractButton::clicked, this, [this] { nextOrPreviousObjective(true); });
    connect(ui->ButtMot4PrevFilter, &QAbstractButton::clicked, this, [this] { nextOrPreviousObjective(false); });
    // Memory only: the card keeps the offset stored when it connected.
    connect(ui->ButtSetMot3InitAndFilter, &QAbstractButton::clicked, this, [this] {
        filterWheel->setOffset(ui->sBoxMot3InitDist->value());
        filterWheel->setStep(ui->sBoxMot3FilterDist->value());
    });

    // These buttons tell the revolver which objective is in the beam, without moving it.
    const struct
    {
        QAbstractButton *button;
        int objective;
        const char *line;
    } synchronisations[] = {
        {ui->ButtInitObjective, 0, "Aktuelles Objektiv set to RAMAN"},
        {ui->ButtInitLuminar, 1, "Aktuelles Objektiv set to Luminar 25mm"},
        {ui->ButtInitPhotar40, 2, "Aktuelles Objektiv set to Photar 40mm"},
        {ui->ButtInitFree, 3, "Aktuelles Objektiv set free"},
    };
    for (const auto &sync : synchronisations) {
        const int objective = sync.objective;
        const char *line = sync.line;
        // Captures copies of the values, since sync refers to an element of a local array that
        // ends with this method.
        connect(sync.button, &QAbstractButton::clicked, this, [this, objective, line] {
            qCDebug(lcUiOptions) << line;
            objectiveRevolver->setCurrentObjective(objective);
        });
    }

    // Coordinates 2 to 5 hold the left offsets, 6 to 9 the right ones.
    const std::array<QSpinBox *, 8> offsetBoxes{ui->sBoxObj1LeftOffs,  ui->sBoxObj2LeftOffs,  ui->sBoxObj3LeftOffs,
                                                ui->sBoxObj4LeftOffs,  ui->sBoxObj1RightOffs, ui->sBoxObj2RightOffs,
                                                ui->sBoxObj3RightOffs, ui->sBoxObj4RightOffs};
    // The box at index i writes coordinate i + 2: sBoxObj3LeftOffs (i = 2) goes to coordinate 4,
    // sBoxObj1RightOffs (i = 4) to 6. Every change, typed or arrowed, is written to the card at
    // once.
    for (int i = 0; i < int(offsetBoxes.size()); ++i) {
        const quint8 coordinate = quint8(i + 2);
        connect(offsetBoxes[i], QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, coordinate](int value) { controller->storeCoordinate(coordinate, offsetBank, value); });
    }
    // Shown once now, then whenever the device reports a lamp switched.
    showLamps();
    connect(device, &RamanSpectrometerDevice::lampSwitched, this, &MotorControlDialog::showLamps);
    // Reached only by user clicks, since showLamps blocks these signals while it sets the boxes.
    connect(ui->cBoxSpecimenLamp, &QAbstractButton::toggled, this, [this](bool on) { device->setSpecimenLamp(on); });
    connect(ui->cBoxCalibrationLamp, &QAbstractButton::toggled, this,
            [this](bool on) { device->setCalibrationLamp(on); });
    connect(ui->buttonExport, &QAbstractButton::clicked, this, &MotorControlDialog::exportHardwareDescription);
    connect(ui->buttonImport, &QAbstractButton::clicked, this, &MotorControlDialog::chooseHardwareDescription);
}

// Buttons named ...Left send ROR, ...Right send ROL, whatever arrow they show.
void MotorControlDialog::connectJogging()
{
    const struct
    {
        QAbstractButton *button;
        quint8 axis;
        bool rotateRight;
        const char *pressLine;
        const char *releaseLine;
    } jogs[] = {
        {ui->tButtMot1Left, 1, true, "Mot 1 Moving Left while Button < pressed", "Mot 1 Stop Moving Left < released"},
        {ui->tButtMot1Right, 1, false, "Mot 1 Moving Right while Button < pressed",
         "Mot 1 Stop Moving Right < released"},
        {ui->tButtMot2Left, 2, true, "Mot 2 Moving Left while Button < pressed", "Mot 2 Stop Moving Left < released"},
        {ui->tButtMot2Right, 2, false, "Moving Right while Button < pressed", "Stop Moving Right < released"},
        {ui->tButtMot3Left, 3, true, "Mot 3 Moving Left while Button < pressed", "Mot 3 Stop Moving Left < released"},
        {ui->tButtMot3Right, 3, false, "Mot3 Moving Right while Button < pressed",
         "Mot 3 Stop Moving Right < released"},
        {ui->tButtMot4Left, 4, true, "Mot 4 Moving Left while Button < pressed", "Mot 4 Stop Moving Left < released"},
        {ui->tButtMot4Right, 4, false, "Mot 4 Moving Right while Button < pressed",
         "Mot 4 Stop Moving Right < released"},
    };
    for (const auto &jog : jogs) {
        const quint8 axis = jog.axis;
        const bool rotateRight = jog.rotateRight;
        const char *pressLine = jog.pressLine;
        const char *releaseLine = jog.releaseLine;
        // A press on the wheel's axis first asks the device. A jogged slide forgets its position,
        // and its display refreshes live only while the position display is checked.
        connect(jog.button, &QAbstractButton::pressed, this, [this, axis, rotateRight, pressLine] {
            qCDebug(lcHwMotors) << pressLine;
            if (axis == filterWheel->axis() && refuseWheelCommand())
                return;
            if (LinearMotor *slide = slideOnAxis(axis))
                slide->forgetPosition();
            showPosition(axis);
            if (QTimer *refresh = refreshTimer(axis); refresh && ui->cBoxShowPosMot->isChecked())
                refresh->start();
            const int velocity = ui->cBoxMot1Fast->isChecked() ? fastJog : slowJog;
            if (rotateRight)
                controller->rotateRight(velocity, axis);
            else
                controller->rotateLeft(velocity, axis);
            // The axis counts as jogged only if the card reports it rotating after the command, so
            // a refused command leaves nothing for the release to stop.
            if (controller->isAxisRotating(axis))
                jogsStarted.insert(axis);
        });
        // Only the rotation that the press started: a refused press, or one
        // stopped meanwhile (by Stop), leaves whatever moves the axis now.
        connect(jog.button, &QAbstractButton::released, this, [this, axis, releaseLine] {
            qCDebug(lcHwMotors) << releaseLine;
            if (QTimer *refresh = refreshTimer(axis))
                refresh->stop();
            // remove is true only for an axis that its own press recorded.
            if (jogsStarted.remove(axis) && controller->isAxisRotating(axis))
                controller->stopMotor(axis);
            showPosition(axis);
            // After the revolver has been jogged, it checks again which objective is in the beam.
            if (axis == objectiveRevolver->axis())
                objectiveRevolver->recheckObjective();
        });
    }
}

void MotorControlDialog::loadMotorConfiguration()
{
    const std::array<QSpinBox *, 4> left{ui->sBoxObj1LeftOffs, ui->sBoxObj2LeftOffs, ui->sBoxObj3LeftOffs,
                                         ui->sBoxObj4LeftOffs};
    const std::array<QSpinBox *, 4> right{ui->sBoxObj1RightOffs, ui->sBoxObj2RightOffs, ui->sBoxObj3RightOffs,
                                          ui->sBoxObj4RightOffs};
    // Without a description file, the values come from QSettings, with 252375 steps for either
    // slide and 0 for the rest when a key is missing.
    if (device->hardwareDescriptionPath().isEmpty()) {
        const QSettings settings;
        const auto load = [&settings](QSpinBox *box, const QString &key, int fallback) {
            box->setValue(settings.value(key, fallback).toInt());
        };
        load(ui->sBoxMot1OnPos, QStringLiteral("mot_lin_1/m_steps_to_on_position"), 252375);
        load(ui->sBoxMot2OnPos, QStringLiteral("mot_lin_2/m_steps_to_on_position"), 252375);
        load(ui->sBoxMot3InitDist, QStringLiteral("FilterWheelMotor/mot3_fw1/m_steps_init_to_filter1_position"), 0);
        load(ui->sBoxMot3FilterDist, QStringLiteral("FilterWheelMotor/mot3_fw1/m_next_pos_rel_steps"), 0);
        for (int i = 0; i < 4; ++i)
            load(left[i], QStringLiteral("DialogMotorControl/Obj%1LeftOffset").arg(i + 1), 0);
        for (int i = 0; i < 4; ++i)
            load(right[i], QStringLiteral("DialogMotorControl/Obj%1RightOffset").arg(i + 1), 0);
        return;
    }
    // With a description, the values come from the device's motor objects and the description's
    // first four objectives.
    ui->sBoxMot1OnPos->setValue(beamSplitterMotor->steps);
    ui->sBoxMot2OnPos->setValue(calibrationLampMotor->steps);
    ui->sBoxMot3InitDist->setValue(filterWheel->offset());
    ui->sBoxMot3FilterDist->setValue(filterWheel->step());
    const HardwareDescription &description = device->hardwareDescription();
    for (int i = 0; i < 4; ++i) {
        const ObjectiveInfo objective = description.objective(i);
        left[i]->setValue(objective.offsetLeft());
        right[i]->setValue(objective.offsetRight());
    }
}

// Edits a copy: neither a cancelled nor a failed export changes the running
// device, which keeps its description until the program starts again.
void MotorControlDialog::exportHardwareDescription()
{
    HardwareDescription description = device->hardwareDescription();
    // An invalid description is replaced by the built-in default file before the form's values go
    // in.
    if (!description.isValid())
        description.loadFromFile(QStringLiteral(":/hardware-default-config.json"));
    description.m_filterWheelOffset = ui->sBoxMot3InitDist->value();
    description.m_filterWheelStep = ui->sBoxMot3FilterDist->value();
    description.m_beamSplitterSteps = ui->sBoxMot1OnPos->value();
    description.m_calibrationLampSteps = ui->sBoxMot2OnPos->value();
    // Resized to the maximum so that indices 0 to 3 exist before the offsets are written.
    description.m_objectives.resize(HardwareDescription::maximumObjectives);
    const std::array<QSpinBox *, 4> left{ui->sBoxObj1LeftOffs, ui->sBoxObj2LeftOffs, ui->sBoxObj3LeftOffs,
                                         ui->sBoxObj4LeftOffs};
    const std::array<QSpinBox *, 4> right{ui->sBoxObj1RightOffs, ui->sBoxObj2RightOffs, ui->sBoxObj3RightOffs,
                                          ui->sBoxObj4RightOffs};
    for (int i = 0; i < 4; ++i)
        description.m_objectives[i].m_offsetLeft = left[i]->value();
    for (int i = 0; i < 4; ++i)
        description.m_objectives[i].m_offsetRight = right[i]->value();
    // What the next start would refuse is not written.
    QStringList problems;
    // The description is serialised and parsed back into a fresh one, as the next start would do.
    // The problems are HTML-escaped because the message joins them with <br>.
    if (!HardwareDescription().fromJson(description.toJson(), &problems)) {
        QMessageBox::warning(this, tr("Hardware-Konfiguration speichern"),
                             tr("Die Hardware-Konfiguration wird nicht gespeichert, sie wäre beim nächsten Start "
                                "ungültig:<br><br>%1")
                                 .arg(problems.join(QStringLiteral("<br>")).toHtmlEscaped()));
        return;
    }

    const QString name = askSaveFileName(this, tr("Hardware-Konfiguration speichern"),
                                         device->hardwareDescriptionPath(), descriptionFilter);
    // An empty name means the file dialog was cancelled.
    if (name.isEmpty())
        return;
    if (!description.saveToFile(name)) {
        QMessageBox::warning(this, tr("Hardware-Konfiguration speichern"),
                             tr("Die Hardware-Konfiguration konnte nicht in %1 geschrieben werden.")
                                 .arg(QDir::toNativeSeparators(name)));
    }
}

void MotorControlDialog::chooseHardwareDescription()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Hardware-Konfiguration laden"),
                                                      device->hardwareDescriptionPath(), descriptionFilter);
    if (name.isEmpty())
        return;
    // Only the setting changes; the running device keeps the description it loaded.
    QSettings().setValue(descriptionPathKey, name);
    QMessageBox::information(this, QStringLiteral("Apply configuration"),
                             QStringLiteral("Restart the application to use the new configuration file."));
}

void MotorControlDialog::MoveMot1ToOnPos()
{
    qCDebug(lcHwMotors) << "MoveMot1ToOnPos";
    moveToOnPosition(beamSplitterMotor);
}

void MotorControlDialog::MoveMot2ToOnPos()
{
    qCDebug(lcHwMotors) << "MoveMot2ToOnPos";
    moveToOnPosition(calibrationLampMotor);
}

void MotorControlDialog::onButtMot1Aus()
{
    qCDebug(lcHwMotors) << "onButtMot1Aus";
    beamSplitterMotor->runReference();
}

void MotorControlDialog::onButtMot2Aus()
{
    qCDebug(lcHwMotors) << "onButtMot2Aus";
    calibrationLampMotor->runReference();
}

void MotorControlDialog::moveToOnPosition(LinearMotor *slide)
{
    const quint8 axis = slide->axis();
    // In 64 bits: a position near the card's limit must not wrap below the guard.
    const qint64 target = qint64(slide->position()) + slide->steps;
    // A slide at 10 with 252375 steps targets 252385; any target beyond maxPosition is refused
    // before anything moves.
    if (target > slide->maxPosition) {
        qCWarning(lcHwMotors) << "can't move because target position > max position" << target
                              << slide->maxPosition;
        return;
    }
    showPosition(axis);
    if (ui->cBoxShowPosMot->isChecked())
        refreshTimer(axis)->start();
    controller->setAxisParameters(linearParameters, axis);
    PendingMotion *motion = slide->moveOn();
    if (axis == 2)
        qCDebug(lcHwMotors) << "Starting reply timer";
    // Axis 1 polls with timerTargetMot1 and any other with timerTargetMot2. endPollWith ends the
    // poll even if the card never raises its reached flag.
    QTimer *poll = axis == 1 ? timerTargetMot1 : timerTargetMot2;
    poll->start();
    endPollWith(motion, poll);
}

// The shown position becomes the on-distance when the slide may drive it
// from off: behind the reference switch or beyond the travel it may not.
void MotorControlDialog::setOnPosition(LinearMotor *slide, QSpinBox *position, QSpinBox *onPosition)
{
    const int distance = position->value();
    // A distance outside the slide's travel is logged and leaves both the slide and the form
    // unchanged.
    if (!slide->withinTravel(distance)) {
        qCWarning(lcHwMotors) << "on position" << distance << "outside the travel 0 to" << slide->maxPosition
                              << "of motor" << int(slide->axis()) << "- not taken";
        return;
    }
    // The slide takes the distance first; the box then shows the value the slide holds.
    slide->steps = distance;
    onPosition->setValue(slide->steps);
}

// The card's entry 3 ends at filter 1, as the device's own reference run
// does. The filter in the beam is unknown until the run has succeeded with
// nothing else moving the wheel meanwhile.
void MotorControlDialog::InitMot3Pos()
{
    qCDebug(lcHwMotors) << "InitMot3Pos";
    // The run is a card program: it needs the program slot, which an
    // objective change holds from its first step to its last.
    if (refuseWheelCommand(true))
        return;
    showPosition(3);
    controller->setAxisParameters(wheelParameters, 3);
    // The wheel's own reference run: it counts as moving until it has taken
    // the filter the run ended on.
    PendingMotion *run = filterWheel->doReference();
    // Shown at once and again when the run completes, whatever its result.
    showFilter();
    connect(run, &PendingMotion::completed, this, [this](bool success) {
        if (!success)
            qCWarning(lcHwMotors) << "filter wheel Init failed: the filter in the beam is unknown until a reference run";
        showFilter();
    });
    timerRefMot3->start();
    endPollWith(run, timerRefMot3);
}

void MotorControlDialog::InitMot4Pos()
{
    qCDebug(lcHwMotors) << "InitMot4Pos";
    // Init runs card program 4, so it is refused while the revolver or a card program is busy.
    if (objectiveRevolver->isBusy() || controller->isAxisBusy(ControllerInterface::programAxis)) {
        qCWarning(lcHwMotors) << "objective revolver or a card program busy, Init of the revolver refused";
        return;
    }
    showPosition(4);
    controller->setAxisParameters(revolverParameters, 4);
    PendingMotion *run = controller->executeTMCLProgram(4);
    // initStarted comes before the completion handler, which passes initCompleted the new
    // objective, or -1 when the run failed.
    objectiveRevolver->initStarted();
    connect(run, &PendingMotion::completed, this, [this](bool success) {
        if (!success)
            qCWarning(lcHwMotors) << "objective revolver Init failed";
        objectiveRevolver->initCompleted(success ? indexAfterInit : -1);
        showObjective();
    });
    timerRefMot4->start();
    endPollWith(run, timerRefMot4);
}

void MotorControlDialog::nextOrPreviousFilter(bool next)
{
    qCDebug(lcHwMotors) << (next ? "Mot3 next Filter" : "Mot3 previous Filter");
    // A refusal from an earlier command no longer applies to this one.
    wheelRefusal->hide();
    PendingMotion *motion = device->stepFilterByHand(next);
    connect(motion, &PendingMotion::completed, this, &MotorControlDialog::showFilter);
    // The display shows the expected relative position: a wheel at 1200 with a step of 500 and an
    // offset of 200 shows 1500 for the next filter.
    const int step = next ? filterWheel->step() : -filterWheel->step();
    ui->sBoxMotor3ActPos->setValue(filterWheel->position() + step - filterWheel->offset());
}

void MotorControlDialog::nextOrPreviousObjective(bool next)
{
    qCDebug(lcHwMotors) << (next ? "Mot4 next Filter" : "Mot4 previous Filter");
    const int current = objectiveRevolver->currentObjective();
    PendingMotion *motion = objectiveRevolver->moveToObjective(next ? current + 1 : current - 1, !next);
    connect(motion, &PendingMotion::completed, this, &MotorControlDialog::showObjective);
    // showObjective runs again when the move completes.
    ui->sBoxMotor4ActPos->setValue(objectiveRevolver->position());
}

void MotorControlDialog::pollTarget(quint8 axis, bool last)
{
    // A reached flag of 1 ends the poll. On the last look the poll ends anyway, with a warning;
    // otherwise the timer keeps polling.
    if (controller->getAxisParameter(TMCL::PositionReachedFlag, axis) == 1)
        qCDebug(lcHwMotors) << (axis == 1 ? " Mot 1 Ziel erreicht !" : "Mot 2 Ziel erreicht !");
    else if (last)
        qCWarning(lcHwMotors) << "Mot" << int(axis) << "never reported its target reached; the move has ended";
    else
        return;
    (axis == 1 ? timerTargetMot1 : timerTargetMot2)->stop();
    // Stops the slide's live refresh too, then shows its final position once.
    refreshTimer(axis)->stop();
    showPosition(axis);
}

void MotorControlDialog::pollReference(quint8 axis, bool last)
{
    // Each axis uses variable 10 × axis, so axis 3 reads variable 30 and counts as done when it
    // holds 31.
    const quint8 variable = quint8(10 * axis);
    if (controller->getUserVariable(variable) == variable + 1)
        qCDebug(lcHwMotors) << (axis == 3 ? " Motor 3 Referenzschalter erreicht !" : " Motor 4 Referenzschalter erreicht !");
    else if (last)
        qCWarning(lcHwMotors) << "Motor" << int(axis) << "never reported its reference switch; the run has ended";
    else
        return;
    (axis == 3 ? timerRefMot3 : timerRefMot4)->stop();
    showPosition(axis);
}

// Once the last motion that a running poll watches has ended, the poll
// takes a last look at its value and stops.
void MotorControlDialog::endPollWith(PendingMotion *motion, QTimer *poll)
{
    // Counts the motions per poll: two moves on one slide count 2, so the first completion leaves
    // 1 and returns, and only the second takes the last look. A poll that its own check has
    // already stopped is left alone.
    ++watchedMotions[poll];
    connect(motion, &PendingMotion::completed, this, [this, poll] {
        if (--watchedMotions[poll] > 0 || !poll->isActive())
            return;
        if (poll == timerTargetMot1 || poll == timerTargetMot2)
            pollTarget(poll == timerTargetMot1 ? 1 : 2, true);
        else
            pollReference(poll == timerRefMot3 ? 3 : 4, true);
    });
}

// The commands that go to the card directly ask the device first: while it
// moves the wheel (Stop, a mode switch, the referencing after a connection),
// they would undo or spoil it. The refusal shows itself.
bool MotorControlDialog::refuseWheelCommand(bool reference)
{
    wheelRefusal->hide();
    // The refusal is shown by the wheelCommandRefused handler set up in the constructor, not here.
    return !device->acceptHandWheelCommand(reference);
}

// A refusal shows until its reason has ended.
void MotorControlDialog::showFilter()
{
    // The constructor calls showFilter before the label exists, hence the check for it.
    if (wheelRefusal && device->handCommandRefusal(true) != refusedFor)
        wheelRefusal->hide();
    showIndex(ui->EditMot3FwActFilter, filterWheel->currentFilter());
}

void MotorControlDialog::showObjective()
{
    showIndex(ui->EditMot4FwActFilter, objectiveRevolver->currentObjective());
}

void MotorControlDialog::showIndex(QLineEdit *field, int index)
{
    // A negative index means the filter or objective is not known.
    const QString text = index < 0 ? tr("unbekannt") : QString::number(index);
    // The text is set only when it changes, since the filter poll calls this every 100 ms.
    if (field->text() != text)
        field->setText(text);
}

// The lamps as the device switched them last, also by a mode or a connection:
// a click switches the lamp from what it is.
void MotorControlDialog::showLamps()
{
    // Blocks the toggled handlers, so showing the device's state does not switch a lamp back.
    const QSignalBlocker specimen(ui->cBoxSpecimenLamp);
    const QSignalBlocker calibration(ui->cBoxCalibrationLamp);
    ui->cBoxSpecimenLamp->setChecked(device->isSpecimenLampOn());
    ui->cBoxCalibrationLamp->setChecked(device->isCalibrationLampOn());
}

void MotorControlDialog::showPosition(quint8 axis)
{
    // Asks the card only while the position display is checked.
    if (ui->cBoxShowPosMot->isChecked())
        positionDisplay(axis)->setValue(controller->actualPosition(axis));
}

QSpinBox *MotorControlDialog::positionDisplay(quint8 axis) const
{
    switch (axis) {
    case 1:
        return ui->sBoxMotor1ActPos;
    case 2:
        return ui->sBoxMotor2ActPos;
    case 3:
        return ui->sBoxMotor3ActPos;
    // Any axis other than 1 to 3 gets the revolver's box.
    default:
        return ui->sBoxMotor4ActPos;
    }
}

LinearMotor *MotorControlDialog::slideOnAxis(quint8 axis) const
{
    if (axis == 1)
        return beamSplitterMotor;
    if (axis == 2)
        return calibrationLampMotor;
    // Axes 3 and 4 rotate and have no slide, so a jog there forgets no position.
    return nullptr;
}

// The live refresh of a slide's display; the rotation axes have none.
QTimer *MotorControlDialog::refreshTimer(quint8 axis) const
{
    if (axis == 1)
        return timerPosMot1;
    if (axis == 2)
        return timerPosMot2;
    // Axes 3 and 4 get null, which callers that start or stop a refresh must test for.
    return nullptr;
}
