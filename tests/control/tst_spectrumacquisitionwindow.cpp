/*
 * Checks the spectrum acquisition window against one simulated spectrometer that initTestCase
 * starts and every test shares. A band of sensor rows is picked either through the spin boxes or
 * by two presses on the sensor picture. The camera receives it only after a delay, so tests wait
 * for camera()->roi(). Because the device and its band persist between tests, most tests first
 * apply a known band with applyBand. Other tests cover the plotted spectrum and its exported
 * picture, the lamp slide label in German and English, the averaging group per operation mode, and
 * refusing to close while the device is busy.
 */
#include "asi1600mmc.h"
#include "controlfixtures.h"
#include "languages.h"
#include "linearmotor.h"
#include "modaldialogs.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "spectrumacquisitionwindow.h"
#include "testenvironment.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <QCheckBox>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The longest time in ms any test waits for the simulated device to reach the expected state.
constexpr int waitMs = 10000;
// The full sensor size, checked against the camera in initTestCase.
const QRect fullChip(0, 0, 4656, 3520);

// A grey frame of the given size with a bright band.
QImage sensorPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(20);
    // Ten rows around the middle, from height / 2 - 5 to height / 2 + 4, are set to 220 on a
    // background of 20.
    for (int y = height / 2 - 5; y < height / 2 + 5; ++y)
        std::fill_n(image.scanLine(y), width, uchar(220));
    return image;
}

RamanData<Wavenumbers> spectrum(double from, double to, int points)
{
    RamanData<Wavenumbers> data;
    for (int i = 0; i < points; ++i) {
        // The x values are evenly spaced from from to to, both included, so points must be at
        // least 2. When from is greater than to, x falls.
        const double x = from + (to - from) * i / (points - 1);
        data.x.append(x);
        // A peak of 1000 over a base of 100 at the range's middle. For 100 to 1800 that is 1100 at
        // 950 and about 468 at 970.
        data.y.append(100.0 + 1000.0 * std::exp(-std::pow((x - (from + to) / 2) / 20.0, 2)));
    }
    return data;
}

// A press on the sensor picture at a row of the frame shown.
void pressOnPicture(SpectrumAcquisitionWindow &window, int row)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    // The press lands at the middle of a pixel, so the scene row maps to the intended row of the
    // frame. It goes straight to the scene, so the window need not be shown.
    press.setScenePos(QPointF(100.5, row + 0.5));
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    QVERIFY(QCoreApplication::sendEvent(child<QGraphicsView>(&window, "gv_img")->scene(), &press));
}

QList<QwtPlotItem *> curves(SpectrumAcquisitionWindow &window)
{
    return child<QwtPlot>(&window, "qwtPlot")->itemList(QwtPlotItem::Rtti_PlotCurve);
}

} // namespace

class TestSpectrumAcquisitionWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    // One device for all tests. The band each test applies stays on the camera for the next.
    std::unique_ptr<RamanSpectrometerDevice> device;

    ASI1600MMC *camera() const { return device->spectralCamera(); }

    // Applies a band through the window's spin boxes and waits until the camera has it.
    bool applyBand(SpectrumAcquisitionWindow &window, int top, int height)
    {
        child<QSpinBox>(&window, "sBoxStarty")->setValue(top);
        child<QSpinBox>(&window, "sBoxROIy")->setValue(height);
        // onSetROI applies the spin-box values at once. The wait then requires a band over the
        // full chip width from top with that height.
        window.onSetROI();
        const QRect band(0, top, fullChip.width(), height);
        return QTest::qWaitFor([&] { return camera()->roi() == band; }, waitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_spectrumacquisitionwindow"), settingsDir.path());
        // The device loads the built-in description written into the settings folder, so it starts
        // with a working simulated camera.
        device = startSimulatedDevice(writeBuiltInDescription(settingsDir.path()));
        QVERIFY(device);
        QCOMPARE(camera()->sensorSize(), fullChip.size());
    }

    void cleanupTestCase() { device.reset(); }

    void startsWithTheStoredBand()
    {
        // The first window applies 1200 and 600. The second window must open with that band in its
        // spin boxes.
        SpectrumAcquisitionWindow first(device.get());
        QVERIFY(applyBand(first, 1200, 600));
        SpectrumAcquisitionWindow window(device.get());
        QCOMPARE(window.windowTitle(), QStringLiteral("Spektrum"));
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), 1200);
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), 600);
        QVERIFY(!child<QGroupBox>(&window, "roiControlsGroup")->isVisible());
        QCOMPARE(child<QLabel>(&window, "labelCalibrationInfo")->text(), QStringLiteral("Normalbetrieb"));
        QCOMPARE(child<QLabel>(&window, "analysisResultLabel")->text(), QStringLiteral("---"));
        // Setting the stored band at construction applies nothing.
        QTest::qWait(400);
        QCOMPARE(camera()->roi(), QRect(0, 1200, 4656, 600));
    }

    void twoClicksPickTheBand_data()
    {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("secondRow");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("endRow");
        QTest::addColumn<int>("height");

        // The rows are counted inclusively: 500 and 801 give 302. The table expects 400 for 500
        // and 900, which count 401, and 100 for 500 and 540, which count 41.
        QTest::newRow("downwards") << 500 << 801 << 500 << 801 << 302;
        QTest::newRow("upwards") << 801 << 500 << 500 << 801 << 302;
        QTest::newRow("even distance") << 500 << 900 << 500 << 900 << 400;
        QTest::newRow("40 rows apart") << 500 << 540 << 500 << 540 << 100;
    }

    void twoClicksPickTheBand()
    {
        QFETCH(int, firstRow);
        QFETCH(int, secondRow);
        QFETCH(int, startRow);
        QFETCH(int, endRow);
        QFETCH(int, height);

        SpectrumAcquisitionWindow window(device.get());
        QVERIFY(applyBand(window, 0, fullChip.height()));
        // The picture spans the whole chip, so picture rows equal sensor rows.
        window.showRawCCDImage(sensorPicture(4656, 3520));
        pressOnPicture(window, firstRow);
        pressOnPicture(window, secondRow);
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), startRow);
        QCOMPARE(child<QSpinBox>(&window, "sBoxEndy")->value(), endRow);
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), height);
        // Applied 250 ms after the last change, over the full width.
        QCOMPARE(camera()->roi(), fullChip);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->roi(), QRect(0, startRow, 4656, height), waitMs);
    }

    void resetBetweenClicksStartsThePickAgain()
    {
        SpectrumAcquisitionWindow window(device.get());
        QVERIFY(applyBand(window, 0, fullChip.height()));
        pressOnPicture(window, 500);
        // The reset puts the spin boxes back to the full chip, 0 and 3520, and drops the first
        // press. The next two presses then start a new pick.
        child<QPushButton>(&window, "ButtResetRegion")->click();
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), 0);
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), 3520);
        pressOnPicture(window, 700);
        pressOnPicture(window, 1000);
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), 700);
        QCOMPARE(child<QSpinBox>(&window, "sBoxEndy")->value(), 1000);
        // Rows 700 to 1000 count 301 inclusively, and the table expects 300.
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), 300);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->roi(), QRect(0, 700, 4656, 300), waitMs);
    }

    void pickedRowsCountFromTheBandShown()
    {
        SpectrumAcquisitionWindow window(device.get());
        QVERIFY(applyBand(window, 1000, 1000));
        // The picture shows only the 1000 rows of the band, so picture rows are offset by the
        // band's top. Rows 100 and 401 become 1100 and 1401.
        window.showRawCCDImage(sensorPicture(4656, 1000));
        pressOnPicture(window, 100);
        pressOnPicture(window, 401);
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), 1100);
        QCOMPARE(child<QSpinBox>(&window, "sBoxEndy")->value(), 1401);
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), 302);
        QTRY_COMPARE_WITH_TIMEOUT(camera()->roi(), QRect(0, 1100, 4656, 302), waitMs);
    }

    // A picture reduced to the view's size still shows the frame's rows.
    void clickOnTheViewPicksTheRowUnderTheMouse_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::newRow("full picture") << QSize(4656, 3520);
        // A picture smaller than the frame is scaled onto a scene of the frame's size.
        QTest::newRow("reduced picture") << QSize(400, 150);
    }

    void clickOnTheViewPicksTheRowUnderTheMouse()
    {
        QFETCH(QSize, pictureSize);
        SpectrumAcquisitionWindow window(device.get());
        QVERIFY(applyBand(window, 0, fullChip.height()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // With the box checked, clicks on the view pick rows.
        child<QCheckBox>(&window, "cBoxMouseSelect")->setChecked(true);
        window.showSensorPicture(sensorPicture(pictureSize.width(), pictureSize.height()), QSize(4656, 3520));
        auto *view = child<QGraphicsView>(&window, "gv_img");
        // The scene takes the frame size passed in, not the picture's, so scene rows are sensor
        // rows for both rows.
        QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, 4656, 3520));
        QVERIFY(view->height() > 100);
        const QPoint at(view->viewport()->width() / 2, view->viewport()->height() / 3);
        const int row = int(view->mapToScene(at).y());
        // A point a third of the way down the viewport must map to a row between 704 and 1760, so
        // the view really shows most of the chip.
        QVERIFY2(row > 3520 / 5 && row < 3520 / 2, qPrintable(QString::number(row)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), row);
        window.hide();
    }

    void bandPastTheLastRowIsRefused()
    {
        SpectrumAcquisitionWindow window(device.get());
        QVERIFY(applyBand(window, 0, fullChip.height()));
        // Starting at 3500 with 100 rows would end at 3600, past the chip's 3520 rows.
        child<QSpinBox>(&window, "sBoxStarty")->setValue(3500);
        child<QSpinBox>(&window, "sBoxROIy")->setValue(100);
        QTest::ignoreMessage(QtWarningMsg, "starty height out of range");
        window.onSetROI();
        // The refusal leaves the spin boxes as entered.
        QCOMPARE(child<QSpinBox>(&window, "sBoxStarty")->value(), 3500);
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), 100);
        // The timer of the spin-box changes refuses the same band again.
        const LogCounter refusals(QStringLiteral("starty height out of range"));
        // The delayed apply from the spin-box changes refuses the same band once more, which
        // LogCounter::seen() counts as 1.
        QTest::ignoreMessage(QtWarningMsg, "starty height out of range");
        QTRY_COMPARE_WITH_TIMEOUT(LogCounter::seen(), 1, waitMs);
        QCOMPARE(camera()->roi(), fullChip);
        // Starting at 3420 with 100 rows ends exactly at row 3520, so it fits.
        QVERIFY(applyBand(window, 3420, 100)); // the last rows themselves
    }

    void neverOpenedCameraRefusesEveryBand()
    {
        // A device made with an empty path has no stored band. The window falls back to the full
        // chip and shows 100 in the height box.
        RamanSpectrometerDevice unconfigured{QString()};
        QTest::ignoreMessage(QtWarningMsg, "stored ROI is empty, using full chip");
        SpectrumAcquisitionWindow window(&unconfigured);
        QCOMPARE(child<QSpinBox>(&window, "sBoxROIy")->value(), 100);
        QTest::ignoreMessage(QtWarningMsg, "starty height out of range");
        window.onSetROI();
    }

    void plotPictureShowsTheSpectrum()
    {
        SpectrumAcquisitionWindow window(device.get());
        // 1500 points from 100 to 1800 put the peak in the middle of the plot.
        window.displaySpectrum(spectrum(100.0, 1800.0, 1500));
        const QImage picture = window.spectrumPlotImage();
        // The exported picture has a fixed size, format and resolution, whatever the window's own
        // size.
        QCOMPARE(picture.size(), QSize(2048, 1152));
        QCOMPARE(picture.format(), QImage::Format_RGB16);
        QCOMPARE(picture.dotsPerMeterX(), 8000);
        QCOMPARE(picture.dotsPerMeterY(), 8000);
        int bluish = 0;
        // Every second pixel in both directions is sampled. More than 100 bluish pixels show that
        // a curve was drawn.
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                const QColor c = picture.pixelColor(x, y);
                bluish += c.blue() > 120 && c.red() < 100;
            }
        QVERIFY2(bluish > 100, qPrintable(QString::number(bluish)));
    }

    void curveFollowsEachSpectrum()
    {
        SpectrumAcquisitionWindow window(device.get());
        auto *plot = child<QwtPlot>(&window, "qwtPlot");
        // Falling x values reverse the axis. The next spectrum with rising x must turn it back.
        window.displaySpectrum(spectrum(1800.0, 100.0, 300)); // falling x: reversed axis
        window.displaySpectrum(spectrum(100.0, 1800.0, 1500));
        // Each spectrum replaces the curve's data instead of adding a curve.
        QCOMPARE(curves(window).size(), 1);
        auto *curve = static_cast<QwtPlotCurve *>(curves(window).first());
        QCOMPARE(curve->dataSize(), size_t(1500));
        QCOMPARE(curve->pen().color(), QColor(QStringLiteral("#1f77b4")));
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 100.0);
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), 1800.0);

        window.displaySpectrum(spectrum(1800.0, 100.0, 300));
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 1800.0);

        // An empty spectrum leaves the curve with no points, and exporting the picture must still
        // work.
        window.displaySpectrum(RamanData<Wavenumbers>());
        QCOMPARE(curve->dataSize(), size_t(0));
        (void)window.spectrumPlotImage();
    }

    void sceneHoldsTheLatestFrameOnly()
    {
        SpectrumAcquisitionWindow window(device.get());
        auto *scene = child<QGraphicsView>(&window, "gv_img")->scene();
        window.showRawCCDImage(sensorPicture(4656, 3520));
        // The second frame replaces the first, and the scene shrinks to its 302 rows.
        window.showRawCCDImage(sensorPicture(4656, 302));
        QCOMPARE(scene->items().size(), 1);
        QCOMPARE(scene->sceneRect(), QRectF(0, 0, 4656, 302));
    }

    void lampSlideLabel()
    {
        SpectrumAcquisitionWindow window(device.get());
        auto *label = child<QLabel>(&window, "labelCalibrationInfo");
        // Each move of the lamp slide emits positionChanged once, so two moves give two signals.
        QSignalSpy moved(device->calibrationLampMotor(), &LinearMotor::positionChanged);
        device->calibrationLampMotor()->moveOn();
        // Moving the slide on switches the label to calibration mode; moving it off switches back.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Kalibrationsmodus"), waitMs);
        device->calibrationLampMotor()->moveOff();
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Normalbetrieb"), waitMs);
        QCOMPARE(moved.size(), 2);
    }

    void lampSlideLabelInEnglish()
    {
        // The default locale is taken here so it can be set back at the end.
        const QLocale locale;
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("en_GB"));
        auto translators = std::make_unique<QObject>();
        // The translators are children of this object. Deleting it at the end drops them again.
        loadTranslations(translators.get());
        {
            // The window is built after the translations load, so its title and label are English
            // from the start.
            SpectrumAcquisitionWindow window(device.get());
            QCOMPARE(window.windowTitle(), QStringLiteral("Spectrum"));
            auto *label = child<QLabel>(&window, "labelCalibrationInfo");
            QCOMPARE(label->text(), QStringLiteral("Normal operation"));
            device->calibrationLampMotor()->moveOn();
            QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Calibration mode"), waitMs);
            device->calibrationLampMotor()->moveOff();
            QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Normal operation"), waitMs);
        }
        translators.reset();
        // The stored language and the default locale are put back, so later tests see German
        // again.
        QSettings().remove(QStringLiteral("ApplicationLanguage"));
        QLocale::setDefault(locale);
    }

    void averagingIsOfferedInPreviewOnly_data()
    {
        QTest::addColumn<RamanSpectrometerDevice::OperationMode>("mode");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("preview") << RamanSpectrometerDevice::ModePreview << true;
        QTest::newRow("acquisition") << RamanSpectrometerDevice::ModeAcquisition << false;
        QTest::newRow("preview active") << RamanSpectrometerDevice::ModePreviewActive << true;
        QTest::newRow("video") << RamanSpectrometerDevice::ModeVideoColor << false;
    }

    void averagingIsOfferedInPreviewOnly()
    {
        QFETCH(RamanSpectrometerDevice::OperationMode, mode);
        QFETCH(bool, enabled);
        SpectrumAcquisitionWindow window(device.get());
        auto *cumulate = child<QGroupBox>(&window, "groupBoxCumulate");
        // Right after the request the device is switching modes, and the averaging group is
        // disabled during the switch.
        device->requestMode(mode, 1.0);
        QVERIFY(!cumulate->isEnabled()); // in transition
        QTRY_VERIFY_WITH_TIMEOUT(!device->isBusy() && device->currentMode() == mode, waitMs);
        // Only the two preview modes enable averaging once the switch is done.
        QCOMPARE(cumulate->isEnabled(), enabled);
    }

    void closeIsRefusedWhileTheDeviceIsBusy()
    {
        // A device made with an empty path reports busy, so its window must refuse to close.
        RamanSpectrometerDevice unreferenced{QString()};
        QVERIFY(unreferenced.isBusy());
        SpectrumAcquisitionWindow busyWindow(&unreferenced);
        busyWindow.show();
        QSignalSpy refused(&busyWindow, &SpectrumAcquisitionWindow::dialogClosed);
        // A refused close leaves the window visible and does not emit dialogClosed.
        QVERIFY(!busyWindow.close());
        QVERIFY(busyWindow.isVisible());
        QCOMPARE(refused.size(), 0);

        QVERIFY(!device->isBusy());
        SpectrumAcquisitionWindow window(device.get());
        window.show();
        QSignalSpy closed(&window, &SpectrumAcquisitionWindow::dialogClosed);
        // With the shared device idle the close succeeds and dialogClosed is emitted once.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QCOMPARE(closed.size(), 1);
    }
};

// QTEST_MAIN provides a full application, since windows are shown and clicked.
QTEST_MAIN(TestSpectrumAcquisitionWindow)
#include "tst_spectrumacquisitionwindow.moc"
