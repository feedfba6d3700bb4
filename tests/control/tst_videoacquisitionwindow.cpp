/*
 * Drives VideoAcquisitionWindow against a simulated spectrometer whose motors run on a simulated
 * TMCL card. It covers overlay settings in QSettings, how saved pictures carry the crosshair and
 * micron scale, the objective buttons that turn the revolver, the laser filter requests, and when
 * closing is refused. The device and card are started once and shared by all tests. Each test gets
 * a cleared settings store, an idle connected device and the revolver at objective 0, so a test
 * may move the revolver or drop the card connection without affecting the next. Overlay checks
 * compare a saved picture with a synthetic frame pixel by pixel inside fixed regions.
 */
#include "controlfixtures.h"
#include "modaldialogs.h"
#include "objectiverevolver.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"
#include "testenvironment.h"
#include "tmcl.h"
#include "videoacquisitionwindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Bound for each poll on motor or device state; every wait ends as soon as its condition holds.
constexpr int waitMs = 15000;
// Key under which the revolver's current objective is stored; it is read to see that a failed move
// stores -1.
const QString objectiveKey = QStringLiteral("DialogMotorControl/Mot4/m_act_filter_no");

// A frame with a smooth pattern, so that any overlay changes its pixels.
QImage syntheticFrame(int width, int height)
{
    // Each of the three bytes per pixel depends on x or y, with uchar wrapping values past 255, so
    // nearly any stroke of an overlay changes some pixel.
    QImage frame(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *line = frame.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = uchar(x * 7 + y);
            line[3 * x + 1] = uchar(y * 3);
            line[3 * x + 2] = uchar(128 + (x ^ y) % 64);
        }
    }
    return frame;
}

// Pixels of region (clipped to the pictures) in which two pictures differ.
int differingPixels(const QImage &a, const QImage &b, const QRect &region)
{
    // The region is clipped to a only, so b must be at least as large as that clipped area.
    const QRect area = region.intersected(a.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

QCheckBox *box(QWidget *window, const char *name)
{
    return child<QCheckBox>(window, name);
}

} // namespace

class TestVideoAcquisitionWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<RamanSpectrometerDevice> device;
    // Points to the instrument returned by startSimulatedInstrument; the tests read its motor
    // state and inject faults through it, and it is not owned here.
    SimulatedTmclCard *card = nullptr;

    ObjectiveRevolver *revolver() const { return device->objectiveRevolver(); }

    bool moveRevolverTo(int objective)
    {
        // Returns at once when the revolver is already at the target, so no motion is requested
        // for the objective in the beam.
        if (revolver()->currentObjective() == objective)
            return true;
        std::optional<bool> result;
        // The second argument is true when the target index is higher than the current one.
        PendingMotion *motion = revolver()->moveToObjective(objective, revolver()->currentObjective() < objective);
        // result is a local captured by reference; the wait below keeps this frame alive until the
        // motion reports or the wait times out.
        connect(motion, &PendingMotion::completed, this, [&result](bool success) { result = success; });
        // *result is read only after has_value, so a timeout returns false and never reads an
        // empty optional.
        return QTest::qWaitFor([&] { return result.has_value(); }, waitMs) && *result;
    }

    bool switchMode(RamanSpectrometerDevice::OperationMode mode)
    {
        device->requestMode(mode, 1.0);
        // Waits for the device to be idle as well as in the mode, so the switch has finished and
        // not just begun.
        return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_videoacquisitionwindow"), settingsDir.path());
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
        // Started after the device; only the reference is kept.
        card = &startSimulatedInstrument();
    }

    void init()
    {
        QSettings().clear();
        // An earlier test may have dropped the card, so this waits until the device has connected
        // again and is idle.
        QVERIFY(QTest::qWaitFor([this] { return device->isConnected() && !device->isBusy(); }, waitMs));
        // Every test starts with objective 0, Raman 50X, in the beam.
        QVERIFY(moveRevolverTo(0));
    }

    void cleanupTestCase() { device.reset(); }

    void firstStartShowsNoOverlays()
    {
        VideoAcquisitionWindow window(device.get());
        QCOMPARE(window.windowTitle(), QStringLiteral("Livebild Probe"));
        for (const char *name : {"cBoxCrossHair", "cBoxWithCrosshair", "cBoxMicronScale", "cBoxWithMicronScale"})
            QVERIFY2(!box(&window, name)->isChecked(), name);
        QVERIFY(box(&window, "cBoxEnableLaser")->isChecked());
        // Creating the window writes no key.
        QCOMPARE(QSettings().allKeys(), QStringList());
        QVERIFY(window.currentImage().isNull());
        // With no frame set, even a request for both overlays, bits 1 and 2 as used below, returns
        // a null image.
        QVERIFY(window.imageWithOverlays(3).isNull());
    }

    void buttonsOfTheDescribedObjectives()
    {
        VideoAcquisitionWindow window(device.get());
        QVERIFY(child<QToolButton>(&window, "ButtRaman50x")->isEnabled());
        QVERIFY(child<QToolButton>(&window, "Butt25mm")->isEnabled());
        QVERIFY(child<QToolButton>(&window, "Butt40mm")->isEnabled());
        // The built-in description's wide slot has no name.
        QVERIFY(!child<QToolButton>(&window, "ButtOverview")->isEnabled());
        QCOMPARE(window.buttonForObjective(0), child<QToolButton>(&window, "ButtRaman50x"));
        QCOMPARE(window.buttonForObjective(1), child<QToolButton>(&window, "Butt25mm"));
        QCOMPARE(window.buttonForObjective(2), child<QToolButton>(&window, "Butt40mm"));
        // Slot 3 gets no button because its description has no name.
        QCOMPARE(window.buttonForObjective(3), nullptr);
        QVERIFY(child<QToolButton>(&window, "ButtRaman50x")->isChecked());
        QCOMPARE(child<QLabel>(&window, "tLabelDisplayObjective")->text(), QStringLiteral("Raman 50X N.A. 0,55"));

        // Busy disables every button; idle enables again only the buttons of named objectives.
        window.deviceBusyChanged(true);
        for (const char *name : {"ButtRaman50x", "Butt25mm", "Butt40mm", "ButtOverview"})
            QVERIFY2(!child<QToolButton>(&window, name)->isEnabled(), name);
        window.deviceBusyChanged(false);
        for (const char *name : {"ButtRaman50x", "Butt25mm", "Butt40mm"})
            QVERIFY2(child<QToolButton>(&window, name)->isEnabled(), name);
        QVERIFY(!child<QToolButton>(&window, "ButtOverview")->isEnabled());
    }

    void overlaySettingsAreWrittenOnToggle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("crosshair") << "cBoxCrossHair" << "dialogimaging/ShowCrosshair";
        QTest::newRow("crosshair saved") << "cBoxWithCrosshair" << "dialogimaging/SaveImageWithCrosshair";
        QTest::newRow("scale") << "cBoxMicronScale" << "dialogimaging/ShowMicronscale";
        QTest::newRow("scale saved") << "cBoxWithMicronScale" << "dialogimaging/SaveImageWithMicronScale";
    }

    void overlaySettingsAreWrittenOnToggle()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        {
            VideoAcquisitionWindow window(device.get());
            box(&window, qPrintable(name))->setChecked(true);
            // Stored as the check state, 2 for checked.
            QCOMPARE(QSettings().value(key).toInt(), 2);
        }
        // Built after the first window was destroyed at the end of the inner block, so it reads
        // the stored value when it is constructed.
        VideoAcquisitionWindow restarted(device.get());
        auto *restored = box(&restarted, qPrintable(name));
        QVERIFY(restored->isChecked());
        restored->setChecked(false);
        QCOMPARE(QSettings().value(key).toInt(), 0);
    }

    void savedPictureCarriesTheShownOverlaysAskedFor_data()
    {
        QTest::addColumn<bool>("showCrosshair");
        QTest::addColumn<bool>("showScale");
        QTest::addColumn<bool>("saveCrosshair");
        QTest::addColumn<bool>("saveScale");
        // Bit 0 of each counter stands for the crosshair and bit 1 for the scale, which gives 16
        // rows; for example, shown 3, saved 1 shows both overlays but saves only the crosshair, so
        // only the crosshair region may differ.
        for (int shown = 0; shown < 4; ++shown)
            for (int saved = 0; saved < 4; ++saved)
                QTest::addRow("shown %d, saved %d", shown, saved)
                    << bool(shown & 1) << bool(shown & 2) << bool(saved & 1) << bool(saved & 2);
    }

    void savedPictureCarriesTheShownOverlaysAskedFor()
    {
        QFETCH(bool, showCrosshair);
        QFETCH(bool, showScale);
        QFETCH(bool, saveCrosshair);
        QFETCH(bool, saveScale);
        VideoAcquisitionWindow window(device.get());
        box(&window, "cBoxCrossHair")->setChecked(showCrosshair);
        box(&window, "cBoxMicronScale")->setChecked(showScale);
        box(&window, "cBoxWithCrosshair")->setChecked(saveCrosshair);
        box(&window, "cBoxWithMicronScale")->setChecked(saveScale);
        const QImage frame = syntheticFrame(1920, 1080);
        // The frame is tagged with objective 0, which sets the scale for this picture.
        window.setImage(frame, 0);
        QCOMPARE(window.currentImage(), frame);

        // The mask the main window asks for: the boxes "mit Bild speichern".
        const int mask = (box(&window, "cBoxWithCrosshair")->isChecked() ? VideoAcquisitionWindow::OverlayCrosshair : 0)
                         | (box(&window, "cBoxWithMicronScale")->isChecked() ? VideoAcquisitionWindow::OverlayMicronScale
                                                                            : 0);
        // When nothing is asked for, the plain current image is saved.
        const QImage saved = mask ? window.imageWithOverlays(mask) : window.currentImage();
        QCOMPARE(saved.size(), frame.size());
        QCOMPARE(saved.format(), frame.format());

        // A 400 by 400 square centred in the 1920 by 1080 frame: (1920 - 400) / 2 = 760 and (1080
        // - 400) / 2 = 340.
        const QRect crosshair(760, 340, 400, 400);
        // At the bottom right: x = 1920 - 430 - 70 - 20 = 1400 and y = 970, a box 470 by 50
        // pixels.
        const QRect scale(1920 - 430 - 70 - 20, 1080 - 110, 430 + 40, 50);
        // An overlay appears only when it is both shown and asked for.
        QCOMPARE(differingPixels(saved, frame, crosshair) > 0, showCrosshair && saveCrosshair);
        QCOMPARE(differingPixels(saved, frame, scale) > 0, showScale && saveScale);
        // Nothing outside the two regions changes.
        QImage outside = saved;
        QPainter painter(&outside);
        // Copying the frame's pixels back over both regions must restore the frame exactly, unless
        // something was drawn elsewhere.
        for (const QRect &region : {crosshair, scale})
            painter.drawImage(region.topLeft(), frame.copy(region));
        painter.end();
        QCOMPARE(outside, frame);
    }

    void crosshairSwitchedOffLeavesTheRegionAsTheFrame()
    {
        VideoAcquisitionWindow window(device.get());
        box(&window, "cBoxCrossHair")->setChecked(true);
        window.setImage(syntheticFrame(1920, 1080), 0);
        const QRect crosshair(760, 340, 400, 400);
        QVERIFY(differingPixels(window.imageWithOverlays(1), window.currentImage(), crosshair) > 0);
        box(&window, "cBoxCrossHair")->setChecked(false);
        // Mirrored so that the new frame differs from the first, and an overlay left from the
        // earlier picture would show.
        const QImage next = syntheticFrame(1920, 1080).mirrored(true, false);
        window.setImage(next, 0);
        // With the crosshair hidden, asking for it, or for both overlays, returns the frame
        // unchanged.
        QCOMPARE(window.imageWithOverlays(1), next);
        QCOMPARE(window.imageWithOverlays(3), next);
    }

    void frameNarrowerThanTheCrosshair()
    {
        VideoAcquisitionWindow window(device.get());
        box(&window, "cBoxCrossHair")->setChecked(true);
        box(&window, "cBoxMicronScale")->setChecked(true);
        const QImage frame = syntheticFrame(300, 200);
        window.setImage(frame, 0);
        // Both overlays are drawn even though the frame is smaller than the crosshair's 400-pixel
        // square, and the size must stay 300 by 200.
        const QImage saved = window.imageWithOverlays(3);
        QCOMPARE(saved.size(), frame.size());
        // The inner circle lies inside the frame, the outer one reaches beyond it.
        QVERIFY(differingPixels(saved, frame, QRect(75, 25, 150, 150)) > 0);
    }

    // The scale and width are those of the objective the frame was taken at,
    // whichever stands in the beam now; a frame of an unknown one has none.
    void micronScaleIsOfThePicturesObjective()
    {
        VideoAcquisitionWindow window(device.get());
        box(&window, "cBoxMicronScale")->setChecked(true);
        // The revolver stays at 0, so the frame's objective 1 differs from the one in the beam.
        QCOMPARE(revolver()->currentObjective(), 0);
        const QImage frame = syntheticFrame(1920, 1080);
        window.setImage(frame, 1); // 690 pixels for 1 mm
        const QImage saved = window.imageWithOverlays(2);
        // The same layout as the scale region above, with 690 as the bar length: x = 1920 - 690 -
        // 70 - 20 = 1140, a box 730 by 50.
        const QRect scale(1920 - 690 - 70 - 20, 1080 - 110, 690 + 40, 50);
        // More than half of the 36500 pixels in the box, that is, over 18250, must change.
        QVERIFY(differingPixels(saved, frame, scale) > scale.width() * scale.height() / 2);
        QCOMPARE(window.picture().widthText(), QStringLiteral("1000 µm"));
        QCOMPARE(window.picture().objective.name(), QStringLiteral("Luminar 25 mm"));

        // -1 marks an unknown objective: no scale is drawn, and the width text and objective name
        // are empty.
        window.setImage(frame, -1);
        QCOMPARE(window.imageWithOverlays(2), frame);
        QCOMPARE(window.picture().widthText(), QString());
        QCOMPARE(window.picture().objective.name(), QString());
    }

    void clickOnTheObjectiveInTheBeamMovesNothing()
    {
        VideoAcquisitionWindow window(device.get());
        QSignalSpy candidate(&window, &VideoAcquisitionWindow::overviewImageCandidateAvailable);
        QSignalSpy busy(revolver(), &ObjectiveRevolver::busyStateChanged);
        // The count of programs the card has started is taken first, so any motion the click
        // triggered would show.
        const int programs = card->state().programsStarted;
        child<QToolButton>(&window, "ButtRaman50x")->click();
        // A click on the objective already in the beam still emits the candidate signal once.
        QCOMPARE(candidate.size(), 1);
        // changeObjective returns false when nothing has to move.
        QVERIFY(!window.changeObjective(0));
        // Gives any motion time to reach the card before the counts are compared.
        QTest::qWait(200);
        QCOMPARE(busy.size(), 0);
        QCOMPARE(card->state().programsStarted, programs);
        QCOMPARE(revolver()->currentObjective(), 0);
    }

    void objectiveButtonTurnsTheRevolver()
    {
        VideoAcquisitionWindow window(device.get());
        QSignalSpy candidate(&window, &VideoAcquisitionWindow::overviewImageCandidateAvailable);
        auto *label = child<QLabel>(&window, "tLabelDisplayObjective");
        child<QToolButton>(&window, "Butt25mm")->click();
        // The label changes only after the move completes, hence the poll.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Luminar 25 mm"), waitMs);
        QVERIFY(child<QToolButton>(&window, "Butt25mm")->isChecked());
        QVERIFY(!child<QToolButton>(&window, "ButtRaman50x")->isChecked());
        QCOMPARE(revolver()->currentObjective(), 1);
        QCOMPARE(card->state().revolverObjective, 1);
        // Moving to objective 1 offers no overview candidate, while the click back to objective 0
        // below emits one at once, before that move finishes.
        QCOMPARE(candidate.size(), 0);

        child<QToolButton>(&window, "ButtRaman50x")->click();
        QCOMPARE(candidate.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Raman 50X N.A. 0,55"), waitMs);
        QVERIFY(child<QToolButton>(&window, "ButtRaman50x")->isChecked());
    }

    // The second step's reply reports an error, but the card ran it: the
    // window names no objective, also after the device connected the card
    // again, until the revolver is synchronised.
    void failedRevolverStepLeavesTheObjectiveUnknown()
    {
        VideoAcquisitionWindow window(device.get());
        auto *label = child<QLabel>(&window, "tLabelDisplayObjective");
        // The fault is armed before the click so that it affects this move's exchanges.
        card->injectReplyFault(SimulatedTmclCard::ReplyFault::ErrorStatus, TMCL::CTLRunApplication, 4, 1);
        auto *target = child<QToolButton>(&window, "Butt40mm");
        target->click();
        // The clicked button is checked at once, before the outcome is known.
        QVERIFY(target->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!revolver()->isBusy(), waitMs);
        // After the error the revolver reports -1, unknown; the label, the buttons and the stored
        // key follow once the update arrives.
        QCOMPARE(revolver()->currentObjective(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString(), waitMs);
        for (const char *name : {"ButtRaman50x", "Butt25mm", "Butt40mm"})
            QVERIFY2(!child<QToolButton>(&window, name)->isChecked(), name);
        QCOMPARE(QSettings().value(objectiveKey).toInt(), -1);
        // The failed exchange dropped the card; the device connects it again.
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnected() && !device->isBusy(), waitMs);
        // The card itself reached objective 2, yet the revolver keeps -1 because nothing has
        // synchronised it.
        QTRY_COMPARE_WITH_TIMEOUT(card->state().revolverObjective, 2, waitMs);
        QCOMPARE(revolver()->currentObjective(), -1);
        QCOMPARE(label->text(), QString());

        const int programs = card->state().programsStarted;
        // With the objective unknown, a click starts no program on the card.
        child<QToolButton>(&window, "ButtRaman50x")->click();
        QTest::qWait(200);
        QCOMPARE(card->state().programsStarted, programs);
        QCOMPARE(label->text(), QString());
        // Setting the objective from the card's position updates the label and button without a
        // wait.
        revolver()->setCurrentObjective(card->state().revolverObjective);
        QCOMPARE(label->text(), QStringLiteral("Photar 40 mm"));
        QVERIFY(target->isChecked());
    }

    void objectiveWithoutButtonLeavesNoneChecked()
    {
        VideoAcquisitionWindow window(device.get());
        QVERIFY(child<QToolButton>(&window, "ButtRaman50x")->isChecked());
        // Objective 3 has no button, so every button is cleared and the label is emptied rather
        // than kept.
        window.markObjectiveActive(3);
        for (const char *name : {"ButtRaman50x", "Butt25mm", "Butt40mm", "ButtOverview"})
            QVERIFY2(!child<QToolButton>(&window, name)->isChecked(), name);
        QCOMPARE(child<QLabel>(&window, "tLabelDisplayObjective")->text(), QString());
        window.markObjectiveActive(2);
        QVERIFY(child<QToolButton>(&window, "Butt40mm")->isChecked());
    }

    void laserBoxAsksForTheFilter()
    {
        VideoAcquisitionWindow window(device.get());
        QSignalSpy requests(&window, &VideoAcquisitionWindow::laserStateChangeRequested);
        box(&window, "cBoxEnableLaser")->setChecked(false);
        box(&window, "cBoxEnableLaser")->setChecked(true);
        QCOMPARE(requests.size(), 2);
        // Unchecking asks for density 100 and checking asks for 3, each with true as the second
        // argument.
        QCOMPARE(requests.at(0), (QList<QVariant>{100, true}));
        QCOMPARE(requests.at(1), (QList<QVariant>{3, true}));
    }

    // Whatever filter the wheel held before, the video arrives with the
    // laser on behind the weakest blocking filter, and the box shows it.
    void videoModeSwitchesTheLaserOn_data()
    {
        QTest::addColumn<double>("before"); // the filter in the beam
        // The wheel starts either at 100, which the row names laser off, or at 3, the density the
        // video mode ends at.
        QTest::newRow("laser off") << 100.0;
        QTest::newRow("laser on") << 3.0;
    }

    void videoModeSwitchesTheLaserOn()
    {
        QFETCH(double, before);
        // Starting from no mode makes the switch to video a real change.
        QVERIFY(switchMode(RamanSpectrometerDevice::ModeNone));
        std::optional<bool> moved;
        connect(device->selectFilterByHand(before, 3.0), &PendingMotion::completed,
                [&moved](bool success) { moved = success; });
        QTRY_VERIFY_WITH_TIMEOUT(moved.has_value(), waitMs);
        QVERIFY(*moved);
        QCOMPARE(card->state().densityInBeam, before);
        // Built after the filter move, so showLaserState is called to show the current filter: the
        // box is checked only for densities below 100.
        VideoAcquisitionWindow window(device.get());
        window.showLaserState();
        QCOMPARE(box(&window, "cBoxEnableLaser")->isChecked(), before < 100.0);
        box(&window, "cBoxHighImageQuality")->setChecked(true);
        // Switching to colour video puts density 3 in the beam, checks the laser box and clears
        // high image quality.
        QVERIFY(switchMode(RamanSpectrometerDevice::ModeVideoColor));
        QVERIFY(box(&window, "cBoxEnableLaser")->isChecked());
        QCOMPARE(card->state().densityInBeam, 3.0);
        QVERIFY(!box(&window, "cBoxHighImageQuality")->isChecked());

        box(&window, "cBoxHighImageQuality")->setChecked(true);
        // The active colour video mode keeps high image quality as it was set.
        QVERIFY(switchMode(RamanSpectrometerDevice::ModeVideoColorActive));
        QVERIFY(box(&window, "cBoxHighImageQuality")->isChecked());
    }

    void closeIsRefusedWhileTheDeviceIsBusy()
    {
        // This device is never started, and the check below confirms that it counts as busy.
        RamanSpectrometerDevice unreferenced{QString()};
        QVERIFY(unreferenced.isBusy());
        VideoAcquisitionWindow busyWindow(&unreferenced);
        busyWindow.show();
        QSignalSpy refused(&busyWindow, &VideoAcquisitionWindow::dialogClosed);
        // close returns false, the window stays visible and dialogClosed is not emitted.
        QVERIFY(!busyWindow.close());
        QVERIFY(busyWindow.isVisible());
        QCOMPARE(refused.size(), 0);

        VideoAcquisitionWindow window(device.get());
        window.show();
        QSignalSpy closed(&window, &VideoAcquisitionWindow::dialogClosed);
        // With the idle shared device the close goes through and emits dialogClosed once.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QCOMPARE(closed.size(), 1);
    }
};

QTEST_MAIN(TestVideoAcquisitionWindow)
#include "tst_videoacquisitionwindow.moc"
