/*
 * Drives the motor service dialog against a simulated spectrometer device and a simulated TMCL
 * card, then checks the widgets, the dialog's named poll timers, the motor log and the frames the
 * card logged. All test functions share one device and one card. initTestCase starts them once.
 * Before each function, init clears the settings, un-stalls all four axes, restores the supply,
 * replugs the card and waits for the wheel to rest, so every function starts from the same state.
 * Most functions clear the card's frame log, click a widget, and compare what was sent and shown.
 * A function that changes the hardware description, a slide's on distance or the wheel's settings
 * puts them back itself, because the device outlives each function.
 */
#include "asi1600mmc.h"
#include "cardrig.h"
#include "controlfixtures.h"
#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "hardwaredescription.h"
#include "linearmotor.h"
#include "logcapture.h"
#include "modaldialogs.h"
#include "motorcontroldialog.h"
#include "objectiverevolver.h"
#include "ramanspectrometerdevice.h"
#include "shorttimeouts.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"
#include "testenvironment.h"
#include "videoacquisitionwindow.h"
#include "ui_motorcontroldialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Upper bound in milliseconds for each wait on the card, the device or a widget. The qWaitFor and
// QTRY waits return as soon as their condition holds, so a passing run is not slowed by this
// value.
constexpr int waitMs = 20000;

// Reads bytes 4 to 7 of a card frame as one big-endian 32-bit value, signed through the quint32 to
// qint32 cast. For example, bytes 00 00 01 00 give 256, and four 0xFF bytes give -1. The frame
// must hold at least eight bytes.
qint32 valueOf(const QByteArray &frame)
{
    return qint32(quint32(quint8(frame[4])) << 24 | quint32(quint8(frame[5])) << 16 | quint32(quint8(frame[6])) << 8
                  | quint8(frame[7]));
}

// Type, motor and value of each frame of one command the card received.
QList<QVector<int>> sent(const SimulatedTmclCard &card, TMCL::CommandCode command)
{
    // Each entry is {type byte, motor byte, value}. The command byte is left out because the
    // filter already fixed it. Entries keep the order the card logged them, so a comparison checks
    // order as well as content.
    QList<QVector<int>> frames;
    for (const QByteArray &frame : received(card, command))
        frames.append({quint8(frame[2]), quint8(frame[3]), valueOf(frame)});
    return frames;
}

// The card's commands apart from the supply reads that guard every motion.
QList<QVector<int>> commandsBesideSupplyReads(const SimulatedTmclCard &card)
{
    // Entries here keep the command byte first, as {command, type, motor, value}, because frames
    // of different commands are mixed in one list.
    QList<QVector<int>> frames;
    for (const QByteArray &frame : card.commandsReceived()) {
        // Only GIO frames are dropped. Every other frame stays in logged order, so construction
        // and motion checks see everything except the supply reads.
        if (quint8(frame[1]) != TMCL::GIO)
            frames.append({quint8(frame[1]), quint8(frame[2]), quint8(frame[3]), valueOf(frame)});
    }
    return frames;
}

// Finds one of the dialog's poll timers by object name. A wrong name stops the whole run through
// qFatal; without that, every caller would go on to dereference a null pointer.
QTimer *timer(QWidget *dialog, const char *name)
{
    auto *found = dialog->findChild<QTimer *>(QLatin1String(name));
    if (!found)
        qFatal("no timer %s", name);
    return found;
}

// Warnings of the motor category (the device without hardware warns of its own).
int motorWarnings(const LogCapture &log, const QString &fragment = QString())
{
    // Counts lines that are QtWarningMsg, belong to the hw.motors category and contain the
    // fragment. Debug lines and other categories never count.
    int count = 0;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.type == QtWarningMsg && line.category == QLatin1String("hw.motors") && line.text.contains(fragment))
            ++count;
    }
    return count;
}

// Gives a slide its on distance back when the test function ends, also
// after a failed check.
auto restoreStepsOf(LinearMotor *slide)
{
    // The guard captures slide->steps when it is made, so it must be created before the test
    // changes the distance. It writes the captured value back when it is destroyed. Callers keep
    // it in a named local; an unnamed guard would be destroyed at once and restore immediately.
    return qScopeGuard([slide, steps = slide->steps] { slide->steps = steps; });
}

QString fieldText(QWidget *dialog, const char *name)
{
    // Current text of one of the dialog's line edits. The filter and objective index fields are
    // read this way; a field shows "unbekannt" while its index is unknown.
    return child<QLineEdit>(dialog, name)->text();
}

} // namespace

// The test object run by QTEST_MAIN. Each private slot is one test function, and a slot with a
// _data twin runs once for each row of that table.
class TestMotorControlDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Path of the built-in hardware description, written into the settings directory. Device
    // restarts read it, and the export file dialog is expected to open in its folder.
    QString descriptionPath;
    // The device under test, on the simulated card. It is owned here and reset in cleanupTestCase,
    // or restarted by the functions that check a fresh device.
    std::unique_ptr<RamanSpectrometerDevice> simulated;
    // A device built with an empty description path. It is used where the dialog must run without
    // a description.
    std::unique_ptr<RamanSpectrometerDevice> noHardware;
    // The simulated card. startSimulatedInstrument returns it by reference, so this pointer does
    // not own it.
    SimulatedTmclCard *card = nullptr;

    RamanSpectrometerDevice *device() { return simulated.get(); }

    // Builds the dialog without a parent widget, on the given device or on the simulated one when
    // none is given. The unique_ptr destroys the dialog when the test function returns, so no
    // dialog's timers or connections outlive their function.
    std::unique_ptr<MotorControlDialog> makeDialog(RamanSpectrometerDevice *on = nullptr)
    {
        return std::make_unique<MotorControlDialog>(on ? on : device(), nullptr);
    }

    // True once the card's program axis is idle, the wheel is not busy and the device's wheel use
    // is Free; false after waitMs. Functions call it before touching the wheel, since commands by
    // hand are refused while the wheel is held.
    bool wheelSettled()
    {
        return QTest::qWaitFor([this] { return !device()->motorController()->isAxisBusy(ControllerInterface::programAxis)
                                               && !device()->filterWheel()->isBusy()
                                               && device()->wheelUse() == RamanSpectrometerDevice::WheelUse::Free; },
                               waitMs);
    }

    // The wheel's reference run as the dialog's Init starts it, a command by
    // hand; true when it took the wheel to filter 1 and everything rests.
    bool referenceWheelByHand()
    {
        // Both conditions must hold: the wheel must rest, and the device must accept a command by
        // hand. Otherwise no reference run starts and the caller's QVERIFY fails.
        if (!wheelSettled() || !device()->acceptHandWheelCommand())
            return false;
        // The Outcome collects the results of the reference motion. A run counts as successful
        // only if its list is exactly one true entry.
        Outcome reference(device()->filterWheel()->doReference());
        return QTest::qWaitFor([&] { return !reference.results.isEmpty(); }, waitMs)
               && reference.results == QList<bool>{true} && wheelSettled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        // Runs before any device is created, so the devices and every later QSettings use see the
        // isolated environment under the temporary directory.
        isolateTestEnvironment(QStringLiteral("tst_motorcontroldialog"), settingsDir.path());
        // Debug output stays off except for hw.motors and ui.options. The tests count lines of
        // those two categories through LogCapture, so their debug lines must get through.
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.debug=false\nhw.motors.debug=true\nui.options.debug=true"));
        // The description file is written before the simulated device starts, because the device
        // reads it from this path.
        descriptionPath = writeBuiltInDescription(settingsDir.path());
        // The empty path gives a device without a description. The configuration and export rows
        // with "no description" run their dialog on it.
        noHardware = std::make_unique<RamanSpectrometerDevice>(QString());
        simulated = startSimulatedDevice(descriptionPath);
        QVERIFY(simulated);
        // The card is taken after the device has started. init then replugs it before every
        // function.
        card = &startSimulatedInstrument();
    }

    void init()
    {
        // Settings are cleared first, so a stored objective or description path from the previous
        // function is not read by the replugged device.
        QSettings().clear();
        // All four axes are un-stalled, because the stall and unplug functions leave an axis
        // stalled if one of their checks fails early.
        for (int axis = 1; axis <= 4; ++axis)
            card->setAxisStalled(axis, false);
        // 240 tenths is 24.0 V. This puts the supply back after a row that set it to 0.
        card->setSupplyTenthsOfVolts(240);
        // Replugging makes the device read the card again after any unplug in the previous
        // function.
        QVERIFY(plugInAgain(*card, device()));
        // The replug may start wheel work, so each function waits for the wheel to rest before it
        // begins.
        QVERIFY(wheelSettled());
    }

    void cleanupTestCase()
    {
        // Flushes objects queued with deleteLater while the devices still exist, before the
        // devices are destroyed below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        simulated.reset();
        noHardware.reset();
    }

    // Form

    void formSpinBoxes_data()
    {
        // Each row names a spin box of the generated form, with its designed minimum, maximum and
        // start value.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("position 1") << "sBoxMotor1ActPos" << -999999999 << 999999999 << 0;
        QTest::newRow("position 4") << "sBoxMotor4ActPos" << -999999999 << 999999999 << 0;
        QTest::newRow("on position 2") << "sBoxMot2OnPos" << 0 << 999999 << 0;
        QTest::newRow("filter number") << "sBoxMot3FilterNo" << 1 << 5 << 1;
        QTest::newRow("eyepiece") << "sBoxMot4EyepieceNo" << 0 << 4 << 1;
        QTest::newRow("wheel offset") << "sBoxMot3InitDist" << -99999 << 99999 << 0;
        QTest::newRow("wheel step") << "sBoxMot3FilterDist" << -1000000 << 1000000 << 0;
        QTest::newRow("revolver step") << "sBoxMot4FilterDist" << -1000000 << 1000000 << 0;
        QTest::newRow("objective 1 left") << "sBoxObj1LeftOffs" << -500000 << 500000 << 10000;
        QTest::newRow("objective 2 right") << "sBoxObj2RightOffs" << -500000 << 500000 << 30000;
        QTest::newRow("objective 4 right") << "sBoxObj4RightOffs" << -500000 << 500000 << 60000;
        QTest::newRow("switch distance") << "sBoxRightBackSteps" << 0 << 99 << 0;
    }

    void formSpinBoxes()
    {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        // Checks the generated form alone. setupUi runs on a bare QDialog with no device and no
        // dialog logic, so the values are those of the form file before the dialog fills them.
        QDialog host;
        Ui_DialogMotorControl form;
        form.setupUi(&host);
        auto *box = child<QSpinBox>(&host, qPrintable(name));
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->value(), value);
    }

    void formTexts()
    {
        // Form-only check like formSpinBoxes: titles, size, button texts and default check states
        // as the form defines them.
        QDialog host;
        Ui_DialogMotorControl form;
        form.setupUi(&host);
        QCOMPARE(host.objectName(), QStringLiteral("DialogMotorControl"));
        QCOMPARE(host.windowTitle(), QStringLiteral("Motorsteuerung"));
        QCOMPARE(host.size(), QSize(916, 720));
        QCOMPARE(form.ButtInitObjective->text(), QStringLiteral("Set to Raman objective"));
        // Button texts are compared exactly, including their trailing spaces.
        QCOMPARE(form.ButtInitLuminar->text(), QStringLiteral("Set to Luminar 25 mm   "));
        QCOMPARE(form.ButtInitPhotar40->text(), QStringLiteral("Set to Photar 40 mm  "));
        QCOMPARE(form.ButtInitFree->text(), QStringLiteral("Set to free position    "));
        QCOMPARE(form.tButtMot1Left->text(), QStringLiteral(">"));
        QCOMPARE(form.tButtMot3Left->text(), QStringLiteral("<"));
        QVERIFY(form.cBoxShowPosMot->isChecked());
        QVERIFY(!form.cBoxMot1Fast->isChecked());
        QCOMPARE(form.ButtMot3NextFilter->minimumWidth(), 20);
        QCOMPARE(form.ButtMot3PrevFilter->maximumWidth(), 20);
    }

    // Construction and configuration

    void constructionReadsOnlyThePositions()
    {
        // The log is cleared before the dialog is built, so only the frames of construction are
        // counted.
        card->clearFrameLog();
        auto dialog = makeDialog();
        // Construction sends exactly four frames besides supply reads: one GAP of type 1 for each
        // of motors 1 to 4, in that order. No parameter, coordinate or motion command is sent.
        QCOMPARE(commandsBesideSupplyReads(*card),
                 (QList<QVector<int>>{{TMCL::GAP, 1, 1, 0}, {TMCL::GAP, 1, 2, 0}, {TMCL::GAP, 1, 3, 0},
                                      {TMCL::GAP, 1, 4, 0}}));
        const SimulatedTmclCard::State state = card->state();
        // Motor 3's box shows the card position minus the wheel offset, while motor 4's box shows
        // the raw position. For example, a card position of 40000 with an offset of 33000 shows
        // 7000.
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxMotor3ActPos")->value(),
                 state.positions.value(3) - device()->filterWheel()->offset());
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxMotor4ActPos")->value(), state.positions.value(4));
        QCOMPARE(fieldText(dialog.get(), "EditMot3FwActFilter"), QStringLiteral("1"));
        // The revolver's offset and step boxes are disabled, while the wheel's counterparts stay
        // editable.
        QVERIFY(!child<QSpinBox>(dialog.get(), "sBoxMot4InitDist")->isEnabled());
        QVERIFY(!child<QSpinBox>(dialog.get(), "sBoxMot4FilterDist")->isEnabled());
    }

    void configuration_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<int>("objectives"); // kept of the description, -1: all
        QTest::addColumn<QVector<int>>("expected");
        QTest::addColumn<int>("warnings");
        // on 1, on 2, wheel offset, wheel step, left 1-4, right 1-4
        QTest::newRow("default description") << true << QVariantMap() << -1
                                             << QVector<int>{252375, 252375, 33000, 51200, 50000, 30000, 40000,
                                                             60000, 0, 0, 0, 0}
                                             << 0;
        // The description is trimmed to two objectives, so objectives 3 and 4 show 0 offsets, and
        // the dialog is expected to log two "invalid objective index" warnings.
        QTest::newRow("two objectives") << true << QVariantMap() << 2
                                        << QVector<int>{252375, 252375, 33000, 51200, 50000, 30000, 0, 0, 0, 0, 0, 0}
                                        << 2;
        // On the device without a description and with no stored keys, the slides still show
        // 252375, while the wheel boxes and all offsets fall to 0.
        QTest::newRow("no path, no keys") << false << QVariantMap() << -1
                                          << QVector<int>{252375, 252375, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 0;
        // These stored keys apply on the device without a description. The value "viel" for slide
        // 2 is not a number and shows as 0. Offsets without a key stay 0, and the right offset
        // 900000 is shown although it lies beyond the box's 500000 maximum.
        const QVariantMap keys{{"mot_lin_1/m_steps_to_on_position", 1000},
                               {"mot_lin_2/m_steps_to_on_position", "viel"},
                               {"FilterWheelMotor/mot3_fw1/m_steps_init_to_filter1_position", 123456},
                               {"FilterWheelMotor/mot3_fw1/m_next_pos_rel_steps", 51200},
                               {"DialogMotorControl/Obj1LeftOffset", 11},
                               {"DialogMotorControl/Obj4LeftOffset", 44},
                               {"DialogMotorControl/Obj2RightOffset", -22},
                               {"DialogMotorControl/Obj3RightOffset", 900000}};
        // Offsets beyond the form's ranges are taken whole, as a description holds them.
        QTest::newRow("keys") << false << keys << -1
                              << QVector<int>{1000, 0, 123456, 51200, 11, 0, 0, 44, 0, -22, 900000, 0} << 0;
    }

    void configuration()
    {
        QFETCH(bool, withPath);
        QFETCH(QVariantMap, keys);
        QFETCH(int, objectives);
        QFETCH(QVector<int>, expected);
        QFETCH(int, warnings);
        // The settings are written before the dialog is built, so its constructor finds them.
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            QSettings().setValue(it.key(), it.value());
        HardwareDescription &description = device()->hardwareDescription();
        // A copy of the description is kept, and the trim is undone on the line right after the
        // dialog is built. That way no failed check later leaves the shared device with two
        // objectives.
        const HardwareDescription kept = description;
        if (objectives >= 0)
            description.m_objectives.resize(objectives);
        card->clearFrameLog();
        LogCapture log;
        auto dialog = makeDialog(withPath ? device() : noHardware.get());
        description = kept;
        // The warning count is checked for every row. Only the trimmed row expects warnings.
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("invalid objective index")), warnings);
        QVector<int> shown;
        for (const char *name : {"sBoxMot1OnPos", "sBoxMot2OnPos", "sBoxMot3InitDist", "sBoxMot3FilterDist",
                                 "sBoxObj1LeftOffs", "sBoxObj2LeftOffs", "sBoxObj3LeftOffs", "sBoxObj4LeftOffs",
                                 "sBoxObj1RightOffs", "sBoxObj2RightOffs", "sBoxObj3RightOffs", "sBoxObj4RightOffs"})
            shown << child<QSpinBox>(dialog.get(), name)->value();
        QCOMPARE(shown, expected);
        // Filling the offset boxes during construction sends no SCO frame to the card.
        QVERIFY(received(*card, TMCL::SCO).isEmpty());
    }

    // Linear slides

    void onMoveGuard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("axis");
        // beyond is added to the distance so that the target lands exactly at maxPosition (0) or
        // one step past it (1).
        QTest::addColumn<int>("beyond"); // steps past the maximum
        QTest::newRow("beam splitter to the maximum") << "ButtBSEin" << 1 << 0;
        QTest::newRow("beam splitter one step further") << "ButtBSEin" << 1 << 1;
        QTest::newRow("lamp slide to the maximum") << "ButtCalEin" << 2 << 0;
        QTest::newRow("lamp slide one step further") << "ButtCalEin" << 2 << 1;
    }

    void onMoveGuard()
    {
        QFETCH(QString, button);
        QFETCH(int, axis);
        QFETCH(int, beyond);
        // Axis 1 is the beam-splitter slide and axis 2 the calibration-lamp slide, matching the
        // buttons in the data rows.
        LinearMotor *slide = axis == 1 ? device()->beamSplitterMotor() : device()->calibrationLampMotor();
        QVERIFY(!slide->isOn());
        const int position = card->state().positions.value(axis);
        const auto restoreSteps = restoreStepsOf(slide);
        // The target is position + steps = maxPosition + beyond. For example, with the slide at 0,
        // a maxPosition of 370000 and beyond 1, steps is 370001 and the move is refused. With
        // beyond 0, steps is 370000 and the slide ends exactly at maxPosition.
        slide->steps = slide->maxPosition - position + beyond;
        auto dialog = makeDialog();
        // The log is cleared after construction, so its GAP reads are not compared.
        card->clearFrameLog();
        LogCapture log;
        child<QPushButton>(dialog.get(), qPrintable(button))->click();
        QTimer *poll = timer(dialog.get(), axis == 1 ? "timerTargetMot1" : "timerTargetMot2");
        // A refused move writes no axis parameter, sends no move and never starts the poll timer.
        if (beyond > 0) {
            QCOMPARE(motorWarnings(log, QStringLiteral("can't move because target position > max position")), 1);
            QVERIFY(received(*card, TMCL::SAP).isEmpty());
            QVERIFY(received(*card, TMCL::MVP).isEmpty());
            QVERIFY(!poll->isActive());
        } else {
            // An accepted move first writes these six axis parameters, in this order, for the
            // slide's axis.
            QCOMPARE(sent(*card, TMCL::SAP),
                     (QList<QVector<int>>{{4, axis, 2000}, {5, axis, 400}, {153, axis, 9}, {154, axis, 1},
                                          {174, axis, 50}, {181, axis, 2000}}));
            QVERIFY(poll->isActive());
            // The target poll stops once the card reports the target reached.
            QVERIFY(QTest::qWaitFor([&] { return !poll->isActive(); }, waitMs));
            // The flag can be read before the target-reached message ends the move.
            QVERIFY(QTest::qWaitFor([&] { return slide->isOn(); }, waitMs));
            // The card stands exactly at maxPosition, so the distance was driven once from the
            // start position.
            QCOMPARE(card->state().positions.value(axis), slide->maxPosition);
            QCOMPARE(motorWarnings(log), 0);
            // The position refresh timer is off after the move, so the spin box below holds the
            // final value rather than one read during the move.
            QVERIFY(!timer(dialog.get(), axis == 1 ? "timerPosMot1" : "timerPosMot2")->isActive());
            // The axis 1 text starts with a space and the axis 2 text does not. Each is compared
            // exactly and must appear once.
            const QString reached = axis == 1 ? QStringLiteral(" Mot 1 Ziel erreicht !")
                                              : QStringLiteral("Mot 2 Ziel erreicht !");
            QCOMPARE(log.texts(QStringLiteral("hw.motors")).count(reached), 1);
            QCOMPARE(child<QSpinBox>(dialog.get(), axis == 1 ? "sBoxMotor1ActPos" : "sBoxMotor2ActPos")->value(),
                     slide->maxPosition);
        }
        // An accepted row leaves the slide on, so it is driven off here. The next row or function
        // then starts with the slide off, and restoreSteps resets the distance when the function
        // returns.
        if (slide->isOn()) {
            Outcome off(slide->moveOff());
            QVERIFY(QTest::qWaitFor([&] { return !off.results.isEmpty(); }, waitMs));
        }
    }

    void slideOnAgainAndBack()
    {
        LinearMotor *slide = device()->beamSplitterMotor();
        const auto restoreSteps = restoreStepsOf(slide);
        // Twice 100000 is 200000, which stays within the slide's travel guard.
        slide->steps = 100000; // twice within the guard
        auto dialog = makeDialog();
        QTimer *poll = timer(dialog.get(), "timerTargetMot1");
        child<QPushButton>(dialog.get(), "ButtBSEin")->click();
        // The first Ein drives the slide on. The second Ein below then runs against a slide
        // already on.
        QVERIFY(QTest::qWaitFor([&] { return !poll->isActive() && slide->isOn(); }, waitMs));

        // Already on: the set goes out, nothing moves, the poll stops on the flag.
        card->clearFrameLog();
        LogCapture log;
        child<QPushButton>(dialog.get(), "ButtBSEin")->click();
        // The same six parameter writes as in onMoveGuard go out even though the slide is already
        // on.
        QCOMPARE(received(*card, TMCL::SAP).size(), 6);
        QVERIFY(QTest::qWaitFor([&] { return !poll->isActive(); }, waitMs));
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        QCOMPARE(log.texts(QStringLiteral("hw.motors")).count(QStringLiteral(" Mot 1 Ziel erreicht !")), 1);
        QCOMPARE(motorWarnings(log), 0);

        // Back by the card's reference run: the slide counts as off.
        child<QPushButton>(dialog.get(), "ButtBSAus")->click();
        // Aus brings the slide back by the card's reference program, not by an MVP.
        QVERIFY(QTest::qWaitFor([&] { return !slide->isOn(); }, waitMs));
        QCOMPARE(card->state().positions.value(1), 0);
        // The last program entry the card started is 1 here. A replug, by contrast, ends with
        // entry 15, as initObjectiveSurvivesReplugAndRestart checks.
        QCOMPARE(card->state().programEntries.last(), 1);
    }

    void setOnPositionTakesTheTypedNumber()
    {
        LinearMotor *slide = device()->calibrationLampMotor();
        const auto restoreSteps = restoreStepsOf(slide);
        auto dialog = makeDialog();
        // The dialog is shown so that the key clicks reach the spin box.
        dialog->show();
        auto *display = child<QSpinBox>(dialog.get(), "sBoxMotor2ActPos");
        // selectAll makes the typed digits replace the current value instead of being added to it.
        display->selectAll();
        QTest::keyClicks(display, QStringLiteral("123456"));
        // The button reads the spin box's value as the slide's on distance and mirrors it into
        // sBoxMot2OnPos.
        child<QPushButton>(dialog.get(), "ButtSetOnPositionMot2")->click();
        QCOMPARE(slide->steps, 123456);
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxMot2OnPos")->value(), 123456);
    }

    // "Ein" while "Aus" runs the reference run is refused: the slide ends off
    // at its switch, believed off, and the next "Ein" drives its distance once.
    void onDuringTheReferenceRunIsRefused()
    {
        LinearMotor *slide = device()->beamSplitterMotor();
        // The distance is saved by hand and written back on the function's last line.
        const int steps = slide->steps;
        slide->steps = 100000;
        auto dialog = makeDialog();
        QTimer *poll = timer(dialog.get(), "timerTargetMot1");
        child<QPushButton>(dialog.get(), "ButtBSEin")->click();
        QVERIFY(QTest::qWaitFor([&] { return !poll->isActive() && slide->isOn(); }, waitMs));

        // Aus starts the reference run. The log is cleared after that click, so only the frames of
        // the refused Ein count.
        child<QPushButton>(dialog.get(), "ButtBSAus")->click();
        card->clearFrameLog();
        child<QPushButton>(dialog.get(), "ButtBSEin")->click();
        // The refused Ein still starts the target poll, which ends with the slide off at 0.
        QVERIFY(QTest::qWaitFor([&] { return !slide->isOn() && !poll->isActive(); }, waitMs));
        QVERIFY(received(*card, TMCL::MVP).isEmpty());
        QCOMPARE(card->state().positions.value(1), 0);
        // After the reference run the slide's position counts as known, so the next Ein can drive
        // from 0.
        QVERIFY(slide->isPositionKnown());

        child<QPushButton>(dialog.get(), "ButtBSEin")->click();
        QVERIFY(QTest::qWaitFor([&] { return !poll->isActive() && slide->isOn(); }, waitMs));
        // The card stands at 100000 from 0: the distance was driven once, not added onto a target
        // left from the interrupted run.
        QCOMPARE(card->state().positions.value(1), 100000);
        Outcome off(slide->moveOff());
        QVERIFY(QTest::qWaitFor([&] { return !off.results.isEmpty(); }, waitMs));
        slide->steps = steps;
    }

    // The on position keeps within the slide's travel: behind its reference
    // switch or beyond the guard it is not taken.
    void onPositionKeepsWithinTheTravel_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("taken");
        // -60000 lies behind the reference switch, and 370001 is one step beyond 370000. Both are
        // refused, while 370000 and 0 are taken.
        QTest::newRow("behind the reference switch") << -60000 << false;
        QTest::newRow("beyond the travel") << 370001 << false;
        QTest::newRow("the whole travel") << 370000 << true;
        QTest::newRow("at the switch") << 0 << true;
    }

    void onPositionKeepsWithinTheTravel()
    {
        QFETCH(int, position);
        QFETCH(bool, taken);
        LinearMotor *slide = device()->calibrationLampMotor();
        const int steps = slide->steps;
        auto dialog = makeDialog();
        // setValue goes straight to the box without typing; the button reads the value as it
        // stands.
        child<QSpinBox>(dialog.get(), "sBoxMotor2ActPos")->setValue(position);
        child<QPushButton>(dialog.get(), "ButtSetOnPositionMot2")->click();
        // A refused value leaves the distance as it was, and the on box still mirrors
        // slide->steps. For example, with steps 252375 and 370001 entered, both stay 252375.
        QCOMPARE(slide->steps, taken ? position : steps);
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxMot2OnPos")->value(), slide->steps);
        slide->steps = steps;
    }

    // Rotation axes

    void wheelInitEndsAtFilterOne()
    {
        FilterWheelMotor *wheel = device()->filterWheel();
        // The wheel is referenced by hand first, so the card position of filter 1 is known for
        // comparison.
        QVERIFY(referenceWheelByHand());
        QVERIFY(wheelSettled());
        const int filterOne = card->state().positions.value(3);
        // The wheel is moved away from filter 1, and the next line confirms that the card position
        // changed.
        Outcome away(device()->selectFilterByHand(0.0, 0.0));
        QVERIFY(QTest::qWaitFor([&] { return !away.results.isEmpty(); }, waitMs));
        QVERIFY(card->state().positions.value(3) != filterOne);

        auto dialog = makeDialog();
        card->clearFrameLog();
        LogCapture log;
        // The program count is taken, so the check below can show that the Init started exactly
        // one card program.
        const int started = card->state().programsStarted;
        child<QPushButton>(dialog.get(), "ButtMot3Init")->click();
        // The click clears the index at once: the filter becomes -1 and the field shows
        // "unbekannt" before the run has ended.
        QCOMPARE(wheel->currentFilter(), -1);
        QCOMPARE(fieldText(dialog.get(), "EditMot3FwActFilter"), QStringLiteral("unbekannt"));
        // The Init writes four axis parameters on axis 3 before it starts the card program.
        QCOMPARE(sent(*card, TMCL::SAP),
                 (QList<QVector<int>>{{4, 3, 1500}, {5, 3, 1500}, {153, 3, 4}, {154, 3, 1}}));
        // A second Init while the first runs is refused.
        child<QPushButton>(dialog.get(), "ButtMot3Init")->click();
        QCOMPARE(motorWarnings(log, QStringLiteral("filter wheel command by hand refused")), 1);

        // The reference poll runs until the card reports its reference switch.
        QTimer *poll = timer(dialog.get(), "timerRefMot3");
        QVERIFY(QTest::qWaitFor([&] { return wheel->currentFilter() == 1 && !poll->isActive(); }, waitMs));
        QCOMPARE(card->state().programsStarted, started + 1);
        // The Init ends at the same card position as the hand reference, and it moves without any
        // MVP.
        QCOMPARE(card->state().positions.value(3), filterOne);
        QCOMPARE(received(*card, TMCL::MVP).size(), 0);
        QCOMPARE(fieldText(dialog.get(), "EditMot3FwActFilter"), QStringLiteral("1"));
        QCOMPARE(log.texts(QStringLiteral("hw.motors")).count(QStringLiteral(" Motor 3 Referenzschalter erreicht !")),
                 1);
        // The refused second Init is the only motor warning of the whole run.
        QCOMPARE(motorWarnings(log), 1);
    }

    // A request or a jog of the wheel while its Init runs is refused, so
    // the Init ends where the wheel is: filter 1, and the index says so.
    void wheelInitAgainstRequests_data()
    {
        QTest::addColumn<QString>("button"); // pressed and released during the Init
        QTest::addColumn<bool>("select");    // a wheel request during the Init
        QTest::newRow("next filter") << "ButtMot3NextFilter" << false;
        QTest::newRow("previous filter") << "ButtMot3PrevFilter" << false;
        QTest::newRow("jog left") << "tButtMot3Left" << false;
        QTest::newRow("jog right") << "tButtMot3Right" << false;
        QTest::newRow("wheel request") << "" << true;
    }

    void wheelInitAgainstRequests()
    {
        QFETCH(QString, button);
        QFETCH(bool, select);
        FilterWheelMotor *wheel = device()->filterWheel();
        QVERIFY(referenceWheelByHand());
        Outcome away(device()->selectFilterByHand(0.0, 0.0));
        QVERIFY(QTest::qWaitFor([&] { return !away.results.isEmpty(); }, waitMs));
        // A density of 0.0 shows that the wheel has left filter 1; the final check expects 100.0
        // once the Init is back at filter 1.
        QCOMPARE(card->state().densityInBeam, 0.0); // away from filter 1

        auto dialog = makeDialog();
        dialog->show();
        // The dialog must be exposed, so that the mouse press and release reach the buttons.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Stalling axis 3 keeps the Init running while the requests arrive. The log is cleared
        // after the click, so only frames caused by the requests are checked below.
        card->setAxisStalled(3, true);
        child<QPushButton>(dialog.get(), "ButtMot3Init")->click();
        card->clearFrameLog();
        std::unique_ptr<Outcome> request;
        if (select)
            request = std::make_unique<Outcome>(wheel->selectFilter(3.0, 0.0));
        if (!button.isEmpty()) {
            auto *pressed = child<QAbstractButton>(dialog.get(), qPrintable(button));
            QTest::mousePress(pressed, Qt::LeftButton);
            QTest::mouseRelease(pressed, Qt::LeftButton);
        }
        // Un-stalling lets the Init finish, and only then is the field rewritten.
        card->setAxisStalled(3, false);
        // The field is written when the Init has ended.
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(dialog.get(), "EditMot3FwActFilter"), QStringLiteral("1"), waitMs);
        QVERIFY(wheelSettled());
        if (request)
            QTRY_COMPARE(request->results, QList<bool>{false});

        // No move, jog or stop frame reached the card after the Init's click, so neither the
        // buttons nor the request touched the wheel.
        for (TMCL::CommandCode command : {TMCL::MVP, TMCL::ROR, TMCL::ROL, TMCL::MST})
            QVERIFY(received(*card, command).isEmpty());
        QCOMPARE(wheel->currentFilter(), 1);
        QCOMPARE(card->state().densityInBeam, 100.0);
    }

    // A jog outside an Init moves the wheel: its index is unknown until a
    // reference run.
    void jogLeavesTheFilterUnknown()
    {
        FilterWheelMotor *wheel = device()->filterWheel();
        QVERIFY(referenceWheelByHand());
        QCOMPARE(wheel->currentFilter(), 1);
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto *jog = child<QToolButton>(dialog.get(), "tButtMot3Left");
        QTest::mousePress(jog, Qt::LeftButton);
        QTest::mouseRelease(jog, Qt::LeftButton);
        // The index becomes unknown right after the release, without any wait.
        QCOMPARE(wheel->currentFilter(), -1);
        // While the index is unknown, a request for a filter is refused.
        Outcome refused(wheel->selectFilter(3.0, 0.0));
        QTRY_COMPARE(refused.results, QList<bool>{false});
    }

    void stalledWheelInitLeavesTheFilterUnknown()
    {
        // The shortened timeouts are held for the whole function, since the stalled Init has to
        // give up within waitMs.
        const ShortInstrumentTimeouts shortTimeouts;
        FilterWheelMotor *wheel = device()->filterWheel();
        auto dialog = makeDialog();
        LogCapture log;
        card->setAxisStalled(3, true);
        child<QPushButton>(dialog.get(), "ButtMot3Init")->click();
        QTimer *poll = timer(dialog.get(), "timerRefMot3");
        // The poll stops when the Init gives up on the stalled axis.
        QVERIFY(QTest::qWaitFor([&] { return !poll->isActive(); }, waitMs));
        QCOMPARE(wheel->currentFilter(), -1);
        QCOMPARE(fieldText(dialog.get(), "EditMot3FwActFilter"), QStringLiteral("unbekannt"));
        // One warning reports the failed Init and one the missing reference switch.
        QCOMPARE(motorWarnings(log, QStringLiteral("filter wheel Init failed")), 1);
        QCOMPARE(motorWarnings(log, QStringLiteral("never reported its reference switch")), 1);

        // After the failed Init the index stays unknown, so a request for a filter is refused.
        Outcome refused(wheel->selectFilter(1.0));
        QVERIFY(QTest::qWaitFor([&] { return !refused.results.isEmpty(); }, waitMs));
        QCOMPARE(refused.results, QList<bool>{false});

        // The Init given up was stopped on the card: nothing holds the wheel.
        QVERIFY(!card->state().programRunning);
        QVERIFY(!device()->motorController()->isAxisBusy(3));
        // Once the axis is un-stalled, a hand reference run restores filter 1, so the wheel is
        // usable again.
        card->setAxisStalled(3, false);
        QVERIFY(referenceWheelByHand());
        QCOMPARE(wheel->currentFilter(), 1);
    }

    void revolverInitSetsObjectiveOneOnSuccess()
    {
        ObjectiveRevolver *revolver = device()->objectiveRevolver();
        auto dialog = makeDialog();
        // Free sets the revolver's index to 3 first. Reaching 1 afterwards therefore shows that
        // the Init itself set the index.
        child<QToolButton>(dialog.get(), "ButtInitFree")->click();
        LogCapture log;
        card->clearFrameLog();
        child<QPushButton>(dialog.get(), "ButtMot4Init")->click();
        // The revolver Init writes four axis parameters on axis 4, with values different from the
        // wheel's.
        QCOMPARE(sent(*card, TMCL::SAP),
                 (QList<QVector<int>>{{4, 4, 1200}, {5, 4, 1200}, {153, 4, 8}, {154, 4, 1}}));
        QCOMPARE(revolver->currentObjective(), -1); // until the run has ended
        // While the run goes on, the stored index is -1, and the index is stored as 1 only once
        // the run has ended.
        QCOMPARE(QSettings().value(QStringLiteral("DialogMotorControl/Mot4/m_act_filter_no")).toInt(), -1);
        QTimer *poll = timer(dialog.get(), "timerRefMot4");
        QVERIFY(QTest::qWaitFor([&] { return revolver->currentObjective() == 1 && !poll->isActive(); }, waitMs));
        QCOMPARE(fieldText(dialog.get(), "EditMot4FwActFilter"), QStringLiteral("1"));
        QCOMPARE(card->state().revolverObjective, 1);
        QCOMPARE(QSettings().value(QStringLiteral("DialogMotorControl/Mot4/m_act_filter_no")).toInt(), 1);
        // The reference line must appear once, and no motor warning comes with a successful Init.
        QCOMPARE(log.texts(QStringLiteral("hw.motors")).count(QStringLiteral(" Motor 4 Referenzschalter erreicht !")),
                 1);
        QCOMPARE(motorWarnings(log), 0);
    }

    void unpluggedCardEndsThePolls_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("poll");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("index"); // shown after the failure
        // The slide row has no index field, so the field check is skipped for it.
        QTest::newRow("beam splitter on") << "ButtBSEin" << 1 << "timerTargetMot1" << "" << "";
        QTest::newRow("filter wheel Init") << "ButtMot3Init" << 3 << "timerRefMot3" << "EditMot3FwActFilter"
                                           << "unbekannt";
        QTest::newRow("revolver Init") << "ButtMot4Init" << 4 << "timerRefMot4" << "EditMot4FwActFilter"
                                       << "unbekannt";
    }

    void unpluggedCardEndsThePolls()
    {
        QFETCH(QString, button);
        QFETCH(int, axis);
        QFETCH(QString, poll);
        QFETCH(QString, field);
        QFETCH(QString, index);
        auto dialog = makeDialog();
        // Photar gives the revolver a known index of 2 before its row starts, so the later
        // "unbekannt" comes from the failure.
        child<QToolButton>(dialog.get(), "ButtInitPhotar40")->click();
        LogCapture log;
        card->setAxisStalled(axis, true); // the unplug comes mid-move
        child<QPushButton>(dialog.get(), qPrintable(button))->click();
        // The card is unplugged right after the click, while the stalled axis is still moving.
        card->unplug();
        QTimer *watched = timer(dialog.get(), qPrintable(poll));
        QVERIFY(QTest::qWaitFor([&] { return !watched->isActive(); }, waitMs));
        // Exactly one "never reported" warning is logged, for the run that lost its card.
        QCOMPARE(motorWarnings(log, QStringLiteral("never reported")), 1);
        // The slide's position refresh timer is off as well, whichever axis was moving.
        QVERIFY(!timer(dialog.get(), "timerPosMot1")->isActive());
        if (!field.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return fieldText(dialog.get(), qPrintable(field)) == index; }, waitMs));
        // In no row does the beam-splitter slide count as on after a lost card.
        QVERIFY(!device()->beamSplitterMotor()->isOn());
    }

    void stepsRewriteTheIndexFields_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("supply");
        QTest::addColumn<QString>("expected");
        // The wheel stands at filter 1, the revolver at objective 2.
        QTest::newRow("next filter") << "ButtMot3NextFilter" << "EditMot3FwActFilter" << true << "0";
        QTest::newRow("previous filter") << "ButtMot3PrevFilter" << "EditMot3FwActFilter" << true << "2";
        QTest::newRow("next filter without supply")
            << "ButtMot3NextFilter" << "EditMot3FwActFilter" << false << "unbekannt";
        QTest::newRow("next objective") << "ButtMot4NextFilter" << "EditMot4FwActFilter" << true << "1";
        QTest::newRow("previous objective") << "ButtMot4PrevFilter" << "EditMot4FwActFilter" << true << "3";
        QTest::newRow("previous objective without supply")
            << "ButtMot4PrevFilter" << "EditMot4FwActFilter" << false << "2";
    }

    void stepsRewriteTheIndexFields()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(bool, supply);
        QFETCH(QString, expected);
        FilterWheelMotor *wheel = device()->filterWheel();
        // The wheel is referenced only if it is not already at filter 1; a reference run takes
        // time.
        if (wheel->currentFilter() != 1) {
            QVERIFY(referenceWheelByHand());
        }
        auto dialog = makeDialog();
        // Photar sets the revolver's index to 2 without moving it.
        child<QToolButton>(dialog.get(), "ButtInitPhotar40")->click();
        auto *edit = child<QLineEdit>(dialog.get(), qPrintable(field));
        // The field is cleared, so only a rewrite after the click can match the expected text.
        edit->clear();
        if (!supply)
            card->setSupplyTenthsOfVolts(0);
        child<QPushButton>(dialog.get(), qPrintable(button))->click();
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), expected, waitMs);
    }

    void nextObjectiveAtTheFirstDoesNotMove()
    {
        auto dialog = makeDialog();
        // Raman sets the index to 0, the first objective.
        child<QToolButton>(dialog.get(), "ButtInitObjective")->click();
        auto *edit = child<QLineEdit>(dialog.get(), "EditMot4FwActFilter");
        // The field is set to "x", so only a rewrite can make it show "0".
        edit->setText(QStringLiteral("x"));
        const int started = card->state().programsStarted;
        child<QPushButton>(dialog.get(), "ButtMot4NextFilter")->click();
        QVERIFY(QTest::qWaitFor([&] { return edit->text() == QLatin1String("0"); }, waitMs));
        // The program count is unchanged: at index 0, next rewrites the field but starts no card
        // program.
        QCOMPARE(card->state().programsStarted, started);
    }

    void synchronisationSetsAndStoresTheIndex_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("objective");
        QTest::addColumn<QString>("line");
        // Each synchronisation button maps to an index from 0 to 3 and to one ui.options line.
        QTest::newRow("Raman") << "ButtInitObjective" << 0 << "Aktuelles Objektiv set to RAMAN";
        QTest::newRow("Luminar") << "ButtInitLuminar" << 1 << "Aktuelles Objektiv set to Luminar 25mm";
        QTest::newRow("Photar") << "ButtInitPhotar40" << 2 << "Aktuelles Objektiv set to Photar 40mm";
        QTest::newRow("free") << "ButtInitFree" << 3 << "Aktuelles Objektiv set free";
    }

    void synchronisationSetsAndStoresTheIndex()
    {
        QFETCH(QString, button);
        QFETCH(int, objective);
        QFETCH(QString, line);
        auto dialog = makeDialog();
        // The field keeps its previous text: the button changes the revolver's index but does not
        // rewrite the field.
        const QString shown = fieldText(dialog.get(), "EditMot4FwActFilter");
        card->clearFrameLog();
        LogCapture log;
        child<QToolButton>(dialog.get(), qPrintable(button))->click();
        QCOMPARE(device()->objectiveRevolver()->currentObjective(), objective);
        QCOMPARE(fieldText(dialog.get(), "EditMot4FwActFilter"), shown);
        // Synchronisation sends nothing at all to the card, only the index is set.
        QVERIFY(card->commandsReceived().isEmpty());
        QCOMPARE(log.texts(QStringLiteral("ui.options")), QStringList{line});
        // The index is stored under the same key the revolver Init writes.
        QCOMPARE(QSettings().value(QStringLiteral("DialogMotorControl/Mot4/m_act_filter_no")).toInt(), objective);
    }

    void setOffsetAndStepOfTheWheel()
    {
        FilterWheelMotor *wheel = device()->filterWheel();
        const int offset = wheel->offset();
        const int step = wheel->step();
        auto dialog = makeDialog();
        child<QSpinBox>(dialog.get(), "sBoxMot3InitDist")->setValue(30000);
        child<QSpinBox>(dialog.get(), "sBoxMot3FilterDist")->setValue(50000);
        card->clearFrameLog();
        child<QPushButton>(dialog.get(), "ButtSetMot3InitAndFilter")->click();
        // The button takes both boxes at once into the wheel, without any frame to the card.
        QCOMPARE(wheel->offset(), 30000);
        QCOMPARE(wheel->step(), 50000);
        QVERIFY(card->commandsReceived().isEmpty());
        // The wheel's offset and step are written back, since the wheel outlives this function.
        wheel->setOffset(offset);
        wheel->setStep(step);
    }

    // Jogging, offsets, lamps

    void jogging_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("fast");
        // Each jog button, with its axis and the rotate command it must send: left buttons send
        // ROR and right buttons send ROL on every axis.
        const struct
        {
            const char *name;
            int axis;
            int command;
        } buttons[] = {{"tButtMot1Left", 1, TMCL::ROR}, {"tButtMot1Right", 1, TMCL::ROL},
                       {"tButtMot2Left", 2, TMCL::ROR}, {"tButtMot2Right", 2, TMCL::ROL},
                       {"tButtMot3Left", 3, TMCL::ROR}, {"tButtMot3Right", 3, TMCL::ROL},
                       {"tButtMot4Left", 4, TMCL::ROR}, {"tButtMot4Right", 4, TMCL::ROL}};
        // Every button gets a slow row and a fast row, which makes 16 rows.
        for (const auto &button : buttons) {
            for (bool fast : {false, true}) {
                QTest::addRow("%s %s", button.name, fast ? "fast" : "slow")
                    << button.name << button.axis << button.command << fast;
            }
        }
    }

    void jogging()
    {
        QFETCH(QString, button);
        QFETCH(int, axis);
        QFETCH(int, command);
        QFETCH(bool, fast);
        ObjectiveRevolver *revolver = device()->objectiveRevolver();
        // The revolver is given the card's objective first. A jog of any other axis then leaves a
        // named objective for the window check below.
        revolver->setCurrentObjective(card->state().revolverObjective);
        // The window is built before the dialog; the check below reads its objective label after
        // the jog.
        VideoAcquisitionWindow window(device());
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The speed box sits on motor 1's row, yet every axis is expected to follow it: fast sends
        // 40 and slow sends 2.
        child<QCheckBox>(dialog.get(), "cBoxMot1Fast")->setChecked(fast);
        auto *jog = child<QToolButton>(dialog.get(), qPrintable(button));
        card->clearFrameLog();
        QTest::mousePress(jog, Qt::LeftButton);
        // The press sends exactly one rotate frame, with type 0, the axis and the speed.
        QCOMPARE(sent(*card, TMCL::CommandCode(command)), (QList<QVector<int>>{{0, axis, fast ? 40 : 2}}));
        // The position refresh timer runs only when slide 1 or slide 2 is jogged.
        QCOMPARE(timer(dialog.get(), "timerPosMot1")->isActive(), axis == 1);
        QCOMPARE(timer(dialog.get(), "timerPosMot2")->isActive(), axis == 2);
        // A short wait lets the axis move before the release.
        QTest::qWait(60);
        QTest::mouseRelease(jog, Qt::LeftButton);
        // The release sends exactly one MST, and every refresh timer stops.
        QCOMPARE(sent(*card, TMCL::MST), (QList<QVector<int>>{{0, axis, 0}}));
        QVERIFY(!timer(dialog.get(), "timerPosMot1")->isActive());
        QVERIFY(!timer(dialog.get(), "timerPosMot2")->isActive());
        QVERIFY(!device()->motorController()->isAxisBusy(quint8(axis)));
        // Every position read during the jog concerns the jogged axis only.
        for (const QVector<int> &read : sent(*card, TMCL::GAP))
            QVERIFY(read[1] == axis);
        const int shown =
            child<QSpinBox>(dialog.get(), qPrintable(QStringLiteral("sBoxMotor%1ActPos").arg(axis)))->value();
        // The shown position may differ from the card by one step.
        QVERIFY(qAbs(shown - card->state().positions.value(axis)) <= 1);
        // A jogged revolver names no objective.
        const QString named = child<QLabel>(&window, "tLabelDisplayObjective")->text();
        // Only a jog of the revolver makes its objective unknown; the label is then empty.
        QCOMPARE(revolver->currentObjective() < 0, axis == 4);
        if (axis == 4)
            QCOMPARE(named, QString());
        else
            QCOMPARE(named, device()->hardwareDescription().objective(revolver->currentObjective()).name());
        // Jogged axes go back where the device expects them.
        device()->motorController()->executeTMCLProgram(15);
        // The wheel must rest again before the next row begins.
        QVERIFY(wheelSettled());
    }

    void releaseOfARotationAxisLeavesTheSlideRefresh()
    {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto *slide = child<QToolButton>(dialog.get(), "tButtMot1Left");
        auto *wheel = child<QToolButton>(dialog.get(), "tButtMot3Right");
        // The slide is pressed first, then the wheel. Releasing the wheel must leave the slide's
        // refresh running until the slide itself is released.
        QTest::mousePress(slide, Qt::LeftButton);
        QTest::mousePress(wheel, Qt::LeftButton);
        QTest::mouseRelease(wheel, Qt::LeftButton);
        QVERIFY(timer(dialog.get(), "timerPosMot1")->isActive());
        QTest::mouseRelease(slide, Qt::LeftButton);
        QVERIFY(!timer(dialog.get(), "timerPosMot1")->isActive());
        // The jogged axes are put back as in jogging, and the wheel must rest before the next
        // function.
        device()->motorController()->executeTMCLProgram(15);
        QVERIFY(wheelSettled());
    }

    void typedOffsetSendsEveryValuePassed()
    {
        auto dialog = makeDialog();
        dialog->show();
        // This box maps to SCO type 8 on bank 4, while sBoxObj1LeftOffs below maps to type 2.
        auto *box = child<QSpinBox>(dialog.get(), "sBoxObj3RightOffs");
        card->clearFrameLog();
        // selectAll makes the typed digits replace the box's current value.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("12345"));
        // Each key click changes the value, and each change sends one SCO. Typing 12345 therefore
        // gives five frames: 1, 12, 123, 1234 and 12345.
        QCOMPARE(sent(*card, TMCL::SCO), (QList<QVector<int>>{{8, 4, 1}, {8, 4, 12}, {8, 4, 123}, {8, 4, 1234},
                                                              {8, 4, 12345}}));
        // The card's coordinates are keyed by {bank, type}.
        QCOMPARE(card->state().coordinates.value({4, 8}), 12345);
        card->clearFrameLog();
        child<QSpinBox>(dialog.get(), "sBoxObj1LeftOffs")->setValue(777);
        QCOMPARE(sent(*card, TMCL::SCO), (QList<QVector<int>>{{2, 4, 777}}));
    }

    void lamps_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("pin");
        // The specimen lamp is pin 3 and the calibration lamp pin 7, both on bank 2.
        QTest::newRow("specimen") << "cBoxSpecimenLamp" << 3;
        QTest::newRow("calibration") << "cBoxCalibrationLamp" << 7;
    }

    void lamps()
    {
        QFETCH(QString, box);
        QFETCH(int, pin);
        auto dialog = makeDialog();
        auto *check = child<QCheckBox>(dialog.get(), qPrintable(box));
        QVERIFY(!check->isChecked());
        check->setChecked(true);
        // setChecked switches the card's output before it returns, without any wait.
        QVERIFY(card->state().outputs.value({2, pin}));
        check->setChecked(false);
        QVERIFY(!card->state().outputs.value({2, pin}));
    }

    // Modes and the window switch the lamps too: the boxes show what the
    // device switched last, and each click switches the lamp on the card.
    void lampBoxesFollowTheDevice_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("pin");
        QTest::newRow("specimen, by the video mode and Stop") << "cBoxSpecimenLamp" << 3;
        QTest::newRow("calibration, by the window's calibration mode") << "cBoxCalibrationLamp" << 7;
    }

    void lampBoxesFollowTheDevice()
    {
        QFETCH(QString, box);
        QFETCH(int, pin);
        // True when the motion ends with exactly one true result within waitMs.
        const auto succeeds = [](PendingMotion *motion) {
            Outcome outcome(motion);
            return QTest::qWaitFor([&] { return !outcome.results.isEmpty(); }, waitMs)
                   && outcome.results == QList<bool>{true};
        };
        // The calibration lamp is switched directly. The specimen lamp is switched on by the video
        // color mode and off by Stop.
        const auto switchElsewhere = [&](bool on) {
            if (pin == 7) {
                device()->setCalibrationLamp(on);
                return true;
            }
            return succeeds(on ? device()->requestMode(RamanSpectrometerDevice::ModeVideoColor, 3.0)
                               : device()->stop(3.0));
        };
        // The video mode moves the splitter, which a jog may have left unknown.
        if (!device()->beamSplitterMotor()->isPositionKnown())
            QVERIFY(succeeds(device()->beamSplitterMotor()->runReference()));
        // The guard switches the lamp off when the function ends, also after a failed check.
        const auto lampOff = qScopeGuard([&] { switchElsewhere(false); });
        const auto lampOn = [this, pin] { return card->state().outputs.value({2, pin}); };
        auto dialog = makeDialog();
        dialog->show();
        auto *check = child<QCheckBox>(dialog.get(), qPrintable(box));
        // Clicks land near the box's left edge, halfway down, on the indicator rather than the
        // label text.
        const QPoint indicator(6, check->height() / 2);
        // Each of four rounds sets the lamp from elsewhere, on and off in turn, then clicks twice.
        // Each click must flip the card's output from whatever the device switched last, and the
        // box must show the result.
        for (int round = 0; round < 4; ++round) {
            QVERIFY(switchElsewhere(round % 2 == 0));
            QCOMPARE(lampOn(), round % 2 == 0);
            for (int click = 0; click < 2; ++click) {
                const bool before = lampOn();
                QTest::mouseClick(check, Qt::LeftButton, {}, indicator);
                QCOMPARE(lampOn(), !before);
                QCOMPARE(check->isChecked(), lampOn());
            }
        }
    }

    // Hardware-description file

    void cancelledExportChangesNothing()
    {
        // The file list is taken first, so that no new file may appear.
        const QStringList files = QDir(settingsDir.path()).entryList(QDir::Files);
        const QByteArray before = device()->hardwareDescription().toJson();
        auto dialog = makeDialog();
        // A box is changed, so a cancel that wrote anything would show in the description or in
        // the folder.
        child<QSpinBox>(dialog.get(), "sBoxMot1OnPos")->setValue(1234);
        FileDialogSeen seen;
        // The file dialog is answered without a path, which chooseStoresThePath uses for
        // cancelling.
        answerFileDialog(QString(), &seen);
        child<QPushButton>(dialog.get(), "buttonExport")->click();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Hardware-Konfiguration speichern"));
        // The file dialog opens in the folder of the description in use.
        QCOMPARE(seen.directory, QFileInfo(descriptionPath).absolutePath());
        QCOMPARE(seen.filters.value(0), QStringLiteral("JSON files (*.json)"));
        QCOMPARE(device()->hardwareDescription().toJson(), before);
        QCOMPARE(QDir(settingsDir.path()).entryList(QDir::Files), files);
    }

    void exportWritesTheDialogsValues_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<int>("objectives");
        QTest::addColumn<QStringList>("names");
        // The fourth objective has no name. In the "two objectives" row, only the first two names
        // remain.
        QTest::newRow("description") << true << -1
                                     << QStringList{"Raman 50X N.A. 0,55", "Luminar 25 mm", "Photar 40 mm", ""};
        QTest::newRow("two objectives") << true << 2 << QStringList{"Raman 50X N.A. 0,55", "Luminar 25 mm", "", ""};
        QTest::newRow("no description") << false << -1
                                        << QStringList{"Raman 50X N.A. 0,55", "Luminar 25 mm", "Photar 40 mm", ""};
    }

    void exportWritesTheDialogsValues()
    {
        QFETCH(bool, withPath);
        QFETCH(int, objectives);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        HardwareDescription &description = device()->hardwareDescription();
        const HardwareDescription kept = description;
        // The trim is undone on the line after the export, before the written file is checked.
        if (objectives >= 0)
            description.m_objectives.resize(objectives);
        RamanSpectrometerDevice *on = withPath ? device() : noHardware.get();
        // The description is captured as JSON, so the export can be shown to leave it untouched.
        const QByteArray before = on->hardwareDescription().toJson();
        auto dialog = makeDialog(on);
        // The values follow the order of the twelve boxes: on 1, on 2, wheel offset, wheel step,
        // left 1 to 4, right 1 to 4.
        const QVector<int> values{1000, 2000, 3000, 60000, 11, 12, 13, 14, 21, 22, 23, 24};
        int i = 0;
        for (const char *name : {"sBoxMot1OnPos", "sBoxMot2OnPos", "sBoxMot3InitDist", "sBoxMot3FilterDist",
                                 "sBoxObj1LeftOffs", "sBoxObj2LeftOffs", "sBoxObj3LeftOffs", "sBoxObj4LeftOffs",
                                 "sBoxObj1RightOffs", "sBoxObj2RightOffs", "sBoxObj3RightOffs", "sBoxObj4RightOffs"})
            child<QSpinBox>(dialog.get(), name)->setValue(values[i++]);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("exported.json"));
        answerFileDialog(path);
        child<QPushButton>(dialog.get(), "buttonExport")->click();
        // The export writes only the file; the device's own description stays as it was.
        QCOMPARE(on->hardwareDescription().toJson(), before);
        description = kept;

        const HardwareDescription written(path);
        QVERIFY(written.isValid());
        QCOMPARE(written.beamSplitterSteps(), 1000);
        QCOMPARE(written.calibrationLampSteps(), 2000);
        QCOMPARE(written.filterWheelOffset(), 3000);
        QCOMPARE(written.filterWheelStep(), 60000);
        // The file holds four objectives even when the description held two. Missing names come
        // out empty, and offsets come from the boxes.
        QCOMPARE(written.objectiveCount(), 4);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(written.objective(k).offsetLeft(), 11 + k);
            QCOMPARE(written.objective(k).offsetRight(), 21 + k);
            QCOMPARE(written.objective(k).name(), names[k]);
        }
        // The filter densities come out equal to the simulated device's description in every row,
        // including the one exported from the device without a description.
        QCOMPARE(written.m_filterDensities, kept.m_filterDensities);
    }

    // What the next start would refuse is not written, and the box names
    // the field and its fault in German: without a description the wheel's step is 0; a slide
    // does not drive beyond its travel.
    void exportRefusesWhatTheNextStartRefuses_data()
    {
        QTest::addColumn<bool>("withHardware");
        QTest::addColumn<QString>("spinBox"); // set to value before the export
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("field");
        // Without a description, the wheel step is 0 and the message names filterWheelStep. The
        // slide rows expect the whole German line, with the allowed range 1 to 370000.
        QTest::newRow("no description") << false << "" << 0 << "filterWheelStep";
        QTest::newRow("beam splitter beyond its travel")
            << true << "sBoxMot1OnPos" << 999999
            << "beamSplitterSteps liegt außerhalb des Bereichs: 999999 (erlaubt 1 bis 370000)";
        QTest::newRow("calibration slide one step beyond")
            << true << "sBoxMot2OnPos" << 370001
            << "calibrationLampSteps liegt außerhalb des Bereichs: 370001 (erlaubt 1 bis 370000)";
    }

    void exportRefusesWhatTheNextStartRefuses()
    {
        QFETCH(bool, withHardware);
        QFETCH(QString, spinBox);
        QFETCH(int, value);
        QFETCH(QString, field);
        const HardwareDescription kept = device()->hardwareDescription();
        auto dialog = makeDialog(withHardware ? device() : noHardware.get());
        if (!spinBox.isEmpty())
            child<QSpinBox>(dialog.get(), qPrintable(spinBox))->setValue(value);
        QString text;
        // The message box with this title is answered in advance, because the export shows it
        // modally.
        answerNextModal<QMessageBox>([&text](QMessageBox *box) {
            text = box->text();
            box->accept();
        }, QStringLiteral("Hardware-Konfiguration speichern"));
        child<QPushButton>(dialog.get(), "buttonExport")->click();
        // The test waits until the box has been answered.
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), waitMs);
        QVERIFY2(text.contains(field), qPrintable(text));
        // A refused export leaves the device's description equal to the copy taken before.
        QVERIFY(device()->hardwareDescription() == kept);
    }

    // Offsets a description may hold come into the fields whole, stay so
    // through "Set Init und Filter" and are exported as they were.
    void offsetsRoundTrip()
    {
        QTemporaryDir dir;
        FilterWheelMotor *wheel = device()->filterWheel();
        const int offset = wheel->offset();
        HardwareDescription &description = device()->hardwareDescription();
        const HardwareDescription kept = description;
        // 150000 lies beyond the offset box's 99999 maximum.
        QVERIFY(wheel->setOffset(150000));
        description.m_objectives[0].m_offsetLeft = -700000;
        // 2000000000 lies far beyond the 500000 range of the form yet within a 32-bit int.
        description.m_objectives[3].m_offsetRight = 2000000000;
        auto dialog = makeDialog();
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxMot3InitDist")->value(), 150000);
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxObj1LeftOffs")->value(), -700000);
        QCOMPARE(child<QSpinBox>(dialog.get(), "sBoxObj4RightOffs")->value(), 2000000000);
        // "Set Init und Filter" keeps 150000 whole instead of clipping it to the box's range.
        child<QPushButton>(dialog.get(), "ButtSetMot3InitAndFilter")->click();
        QCOMPARE(wheel->offset(), 150000);

        const QString path = QDir(dir.path()).filePath(QStringLiteral("exported.json"));
        answerFileDialog(path);
        child<QPushButton>(dialog.get(), "buttonExport")->click();
        // The description and the offset are restored before the file is read, so a failed read
        // does not leave them changed.
        description = kept;
        wheel->setOffset(offset);
        const HardwareDescription written(path);
        QVERIFY(written.isValid());
        QCOMPARE(written.filterWheelOffset(), 150000);
        QCOMPARE(written.objective(0).offsetLeft(), -700000);
        QCOMPARE(written.objective(3).offsetRight(), 2000000000);
    }

    // The video window names the objective the revolver has, whatever in
    // the service dialog changed it.
    void videoWindowFollowsTheRevolver()
    {
        ObjectiveRevolver *revolver = device()->objectiveRevolver();
        VideoAcquisitionWindow window(device());
        auto dialog = makeDialog();
        auto *label = child<QLabel>(&window, "tLabelDisplayObjective");
        const auto nameOf = [this](int index) { return device()->hardwareDescription().objective(index).name(); };

        // Synchronising to Photar names objective 2 in the window and checks its 40 mm button
        // without any move.
        child<QToolButton>(dialog.get(), "ButtInitPhotar40")->click();
        QCOMPARE(label->text(), nameOf(2));
        QVERIFY(child<QToolButton>(&window, "Butt40mm")->isChecked());

        // The Init takes the revolver to objective 1, and the window's label and buttons follow.
        child<QPushButton>(dialog.get(), "ButtMot4Init")->click();
        QTimer *poll = timer(dialog.get(), "timerRefMot4");
        QVERIFY(QTest::qWaitFor([&] { return revolver->currentObjective() == 1 && !poll->isActive(); }, waitMs));
        QCOMPARE(card->state().revolverObjective, 1);
        QCOMPARE(label->text(), nameOf(1));
        QVERIFY(child<QToolButton>(&window, "Butt25mm")->isChecked());
        QVERIFY(!child<QToolButton>(&window, "Butt40mm")->isChecked());

        // A step after the Init leaves the revolver's index equal to the card's, and the label
        // names it.
        child<QPushButton>(dialog.get(), "ButtMot4PrevFilter")->click();
        QVERIFY(QTest::qWaitFor([&] { return !revolver->isBusy(); }, waitMs));
        QCOMPARE(revolver->currentObjective(), card->state().revolverObjective);
        QCOMPARE(label->text(), nameOf(revolver->currentObjective()));
    }

    // The filter field shows what the wheel believes, whatever moved it:
    // the device's modes, a Stop, a jog.
    void filterFieldFollowsTheWheel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        // Exposure at ND 0.0 leaves the wheel at filter 4. A Stop then takes it to filter 0, while
        // a refused jog leaves it at 4.
        QTest::newRow("exposure at ND 0.0") << "exposure" << "4";
        QTest::newRow("exposure, then Stop") << "stop" << "0";
        // A jog by hand is refused while the preview runs.
        QTest::newRow("exposure, then a jog in a preview") << "jog" << "4";
    }

    void filterFieldFollowsTheWheel()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        FilterWheelMotor *wheel = device()->filterWheel();
        if (wheel->currentFilter() != 1) {
            QVERIFY(referenceWheelByHand());
        }
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(fieldText(dialog.get(), "EditMot3FwActFilter"), QStringLiteral("1"));
        // True when the motion ends with exactly one true result within waitMs.
        const auto succeeds = [](PendingMotion *motion) {
            Outcome outcome(motion);
            return QTest::qWaitFor([&] { return !outcome.results.isEmpty(); }, waitMs)
                   && outcome.results == QList<bool>{true};
        };
        // The exposure mode keeps the device busy: a Stop ends it.
        const auto stopped = qScopeGuard([this, succeeds] { succeeds(device()->stop(3.0)); });
        // Each acquisition's mode starts its acquisition, as Orvex's window does.
        QObject starter;
        connect(device(), &RamanSpectrometerDevice::stateReached, &starter,
                [this](RamanSpectrometerDevice::OperationMode reached) {
            if (reached == RamanSpectrometerDevice::ModeAcquisitionActive)
                device()->startExposure();
            else if (reached == RamanSpectrometerDevice::ModePreviewActive)
                device()->startPreview();
        });
        ASI1600MMC *camera = device()->spectralCamera();
        // The guard queues the old exposure time back when the function ends.
        const auto exposureBack = qScopeGuard([camera, was = camera->exposureTime()] {
            QMetaObject::invokeMethod(camera, "SetExpTime", Qt::QueuedConnection, Q_ARG(int, was));
        });
        // The exposure time is set through a queued call of the camera's SetExpTime slot.
        QMetaObject::invokeMethod(camera, "SetExpTime", Qt::QueuedConnection, Q_ARG(int, 30000000));
        // Acquisition, then acquisition active; the connection above starts the exposure.
        QVERIFY(succeeds(device()->requestMode(RamanSpectrometerDevice::ModeAcquisition, 0.0)));
        QVERIFY(succeeds(device()->requestMode(RamanSpectrometerDevice::ModeAcquisitionActive, 0.0)));
        if (action == QLatin1String("stop"))
            QVERIFY(succeeds(device()->stop(0.0)));
        if (action == QLatin1String("jog")) {
            // No command by hand turns the wheel under an exposure or a preview.
            // The switch aborts the exposure, which uses the beam until the
            // camera has ended it (or answered that it never started): the
            // jog comes once the camera has started the preview after that,
            // as the device has heard before.
            bool exposureEnded = false;
            bool previewStarted = false;
            QObject heard;
            connect(camera, &ASI1600MMC::acquisitionEnded, &heard, [&exposureEnded] { exposureEnded = true; },
                    Qt::QueuedConnection);
            connect(camera, &ASI1600MMC::acquisitionNotStarted, &heard, [&exposureEnded] { exposureEnded = true; },
                    Qt::QueuedConnection);
            connect(camera, &ASI1600MMC::acquisitionStarted, &heard,
                    [&] { previewStarted = previewStarted || exposureEnded; }, Qt::QueuedConnection);
            QVERIFY(succeeds(device()->requestMode(RamanSpectrometerDevice::ModePreviewActive, 0.0)));
            QTRY_VERIFY_WITH_TIMEOUT(previewStarted, waitMs);
            // The preview holds the beam, which is why the jog below is refused.
            QCOMPARE(device()->beamReport().state, BeamReport::State::InUse);
            auto *jog = child<QToolButton>(dialog.get(), "tButtMot3Left");
            QTest::mousePress(jog, Qt::LeftButton);
            QTest::mouseRelease(jog, Qt::LeftButton);
            // The refusal is shown on the dialog's label and names the running preview.
            QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(dialog.get(), "labelWheelRefusal")->text().contains(
                                         QStringLiteral("eine Vorschau läuft")),
                                     waitMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(dialog.get(), "EditMot3FwActFilter"), shown, waitMs);
        const int index = wheel->currentFilter();
        // The field shows "unbekannt" for -1 and the number otherwise.
        QCOMPARE(index < 0 ? QStringLiteral("unbekannt") : QString::number(index), shown);
        if (index >= 0)
            QCOMPARE(card->state().densityInBeam, device()->hardwareDescription().densityForFilter(index));
    }

    // Init stores the objective it ends at: after a replug, and in a new
    // device on the same card, the revolver and the video window name the
    // card's objective.
    void initObjectiveSurvivesReplugAndRestart()
    {
        const auto nameOf = [this](int index) { return device()->hardwareDescription().objective(index).name(); };
        {
            ObjectiveRevolver *revolver = device()->objectiveRevolver();
            auto dialog = makeDialog();
            // Raman sets index 0 first, so reaching 1 comes from the Init itself.
            child<QToolButton>(dialog.get(), "ButtInitObjective")->click();
            child<QPushButton>(dialog.get(), "ButtMot4Init")->click();
            QTimer *poll = timer(dialog.get(), "timerRefMot4");
            QVERIFY(QTest::qWaitFor([&] { return revolver->currentObjective() == 1 && !poll->isActive(); }, waitMs));
            QCOMPARE(card->state().revolverObjective, 1);

            VideoAcquisitionWindow window(device());
            auto *label = child<QLabel>(&window, "tLabelDisplayObjective");
            QCOMPARE(label->text(), nameOf(1));
            card->unplug();
            // The test waits until the device notices the unplug, before plugging in again.
            QTRY_VERIFY_WITH_TIMEOUT(!device()->isConnected(), waitMs);
            QVERIFY(plugInAgain(*card, device()));
            // The replug ends with card program entry 15 and keeps the objective at 1.
            QCOMPARE(card->state().programEntries.last(), 15);
            QCOMPARE(card->state().revolverObjective, 1);
            QCOMPARE(revolver->currentObjective(), 1);
            QCOMPARE(label->text(), nameOf(1));
            // The dialog still exists across the replug, and its field shows 1 again.
            QCOMPARE(fieldText(dialog.get(), "EditMot4FwActFilter"), QStringLiteral("1"));
        }

        // The device is rebuilt on the same card and description. The revolver and the window must
        // take objective 1 from what the Init stored.
        simulated.reset();
        simulated = startSimulatedDevice(descriptionPath);
        QVERIFY(simulated);
        VideoAcquisitionWindow window(device());
        QCOMPARE(card->state().revolverObjective, 1);
        QCOMPARE(device()->objectiveRevolver()->currentObjective(), 1);
        QCOMPARE(child<QLabel>(&window, "tLabelDisplayObjective")->text(), nameOf(1));
        QCOMPARE(nameOf(1), QStringLiteral("Luminar 25 mm"));
    }

    // A jogged revolver's objective stays unknown after a replug, whose
    // reference run keeps the objective, and in a new device on the card.
    void joggedObjectiveStaysUnknownAfterReplugAndRestart()
    {
        ObjectiveRevolver *revolver = device()->objectiveRevolver();
        // The revolver starts with the card's objective, so the jog below turns a known index into
        // -1.
        revolver->setCurrentObjective(card->state().revolverObjective);
        QVERIFY(revolver->currentObjective() >= 0);
        {
            auto dialog = makeDialog();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            auto *jog = child<QToolButton>(dialog.get(), "tButtMot4Right");
            QTest::mousePress(jog, Qt::LeftButton);
            // A short wait lets the revolver move before the release.
            QTest::qWait(60);
            QTest::mouseRelease(jog, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!device()->motorController()->isAxisBusy(4), waitMs);
            QCOMPARE(revolver->currentObjective(), -1);

            card->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!device()->isConnected(), waitMs);
            QVERIFY(plugInAgain(*card, device()));
            // The replug does not restore an index after a jog.
            QCOMPARE(revolver->currentObjective(), -1);
        }
        simulated.reset();
        simulated = startSimulatedDevice(descriptionPath);
        QVERIFY(simulated);
        // A fresh device on the same card keeps the objective unknown, and the window shows no
        // name.
        QCOMPARE(device()->objectiveRevolver()->currentObjective(), -1);
        VideoAcquisitionWindow window(device());
        QCOMPARE(child<QLabel>(&window, "tLabelDisplayObjective")->text(), QString());
    }

    void failedExportShowsTheFile()
    {
        // Not even root writes into /proc.
        const QString path = QStringLiteral("/proc/motor-dialog-export.json");
        auto dialog = makeDialog();
        // The file dialog returns a path that cannot be written, and the error box is answered in
        // advance.
        answerFileDialog(path);
        QString text;
        answerNextModal<QMessageBox>([&text](QMessageBox *box) {
            text = box->text();
            box->accept();
        }, QStringLiteral("Hardware-Konfiguration speichern"));
        child<QPushButton>(dialog.get(), "buttonExport")->click();
        // The message names the file, and no file appears.
        QVERIFY(text.contains(path));
        QVERIFY(!QFile::exists(path));
    }

    void chooseStoresThePath_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("chosen") << false;
        QTest::newRow("cancelled") << true;
    }

    void chooseStoresThePath()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("other.json"));
        // A copy of the description gives a second valid file to choose.
        QFile::copy(descriptionPath, path);
        const QByteArray before = device()->hardwareDescription().toJson();
        auto dialog = makeDialog();
        FileDialogSeen seen;
        // An empty answer cancels; otherwise the copied file's path is chosen.
        answerFileDialog(cancel ? QString() : path, &seen);
        QString title;
        QString text;
        if (!cancel) {
            // The information box is answered only in the chosen row, since a cancel shows none.
            answerNextModal<QMessageBox>([&](QMessageBox *box) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            });
        }
        child<QPushButton>(dialog.get(), "buttonImport")->click();
        QCOMPARE(seen.title, QStringLiteral("Hardware-Konfiguration laden"));
        // Only a chosen file is stored as the description path.
        QCOMPARE(QSettings().contains(QStringLiteral("HardwareDescriptionPath")), !cancel);
        if (!cancel) {
            QCOMPARE(QSettings().value(QStringLiteral("HardwareDescriptionPath")).toString(), path);
            QCOMPARE(title, QStringLiteral("Apply configuration"));
            QCOMPARE(text, QStringLiteral("Restart the application to use the new configuration file."));
        }
        // Choosing a file changes no description in memory; the box says it is used after a
        // restart.
        QCOMPARE(device()->hardwareDescription().toJson(), before);
    }
};

// QTEST_MAIN creates the application object and runs every private slot of the test object in
// order.
QTEST_MAIN(TestMotorControlDialog)
#include "tst_motorcontroldialog.moc"
