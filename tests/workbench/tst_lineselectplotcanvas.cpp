/*
 * Tests the line-select plot canvas inside a real, shown QwtPlot with one curve of two bands. init
 * builds plot, canvas and curve for each test with fixed axes 200–1000 and 0–1500, and cleanup
 * deletes the plot. Mouse input is sent as synthetic events at pixels that pixelOf works out from
 * plot coordinates, and results are read through lineMarkers and the linesChanged and
 * fileDroppedOnWidget signals.
 */
#include "lineselectplotcanvas.h"
#include "plotfixtures.h"
#include "testenvironment.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(SpectrumLineMarker::LineRenderMode)

namespace {

// Bands at 520 (1000 high) and 800 (500 high) on a baseline of 20.
CurveSamples twoBands(double secondHeight = 500)
{
    // Samples the two bands on the grid from 200 to 1000, matching the x axis set in init.
    return sampleOnGrid(200, 1000, [secondHeight](double x) {
        return gaussianBand(x, 520.3, 1000, 8, 20) + gaussianBand(x, 800.0, secondHeight, 8, 0);
    });
}

QVector<double> lineXs(const LineSelectPlotCanvas &canvas)
{
    // Marker x values in the order lineMarkers returns them.
    QVector<double> xs;
    for (const SpectrumLineMarker *line : canvas.lineMarkers())
        xs.append(line->xValue());
    return xs;
}

QDropEvent dropOf(QMimeData *data)
{
    // The point (50, 50) lies inside the 900 by 500 plot's canvas.
    return QDropEvent(QPointF(50, 50), Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
}

} // namespace

class TestLineSelectPlotCanvas : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QwtPlot *plot = nullptr;
    LineSelectPlotCanvas *canvas = nullptr;
    QwtPlotCurve *curve = nullptr;

    // Maps plot coordinates to canvas pixels through the plot's scale maps, rounding to the
    // nearest pixel; the default y of 100 sits low on the 0–1500 axis.
    QPoint pixelOf(double x, double y = 100) const
    {
        return QPoint(int(std::lround(plot->transform(QwtPlot::xBottom, x))),
                      int(std::lround(plot->transform(QwtPlot::yLeft, y))));
    }

    // buttons is the held-buttons state, so passing Qt::LeftButton makes the move part of a drag.
    void moveTo(const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
    }

    void release(const QPoint &pos, Qt::MouseButton button)
    {
        // No button is held after the release.
        QMouseEvent event(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    }

    void clickAt(double x, Qt::MouseButton button = Qt::LeftButton)
    {
        // Moving first puts the cursor at x before the click; clearLinesRemovesEverything shows
        // there is no cursor until a move.
        moveTo(pixelOf(x));
        QTest::mouseClick(canvas, button, Qt::NoModifier, pixelOf(x));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_lineselectplotcanvas"), m_dir.filePath(QStringLiteral("settings")));
    }

    void init()
    {
        plot = new QwtPlot;
        // The canvas gets the plot as parent, so deleting the plot in cleanup deletes it too.
        canvas = new LineSelectPlotCanvas(plot);
        plot->setCanvas(canvas);
        curve = attachCurve(plot, twoBands());
        plot->setAxisScale(QwtPlot::xBottom, 200, 1000);
        plot->setAxisScale(QwtPlot::yLeft, 0, 1500);
        plot->resize(900, 500);
        plot->show();
        // Waiting for exposure and replotting gives the scale maps real geometry, which pixelOf
        // and grab rely on.
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        plot->replot();
    }

    void cleanup()
    {
        delete plot;
        plot = nullptr;
        canvas = nullptr;
    }

    void leftClickPlacesOneLineAtTheSnappedPeak()
    {
        QSignalSpy changed(canvas, &LineSelectPlotCanvas::linesChanged);
        canvas->setCursorEnabled(true);
        canvas->setSnapMode(SpectrumLineMarker::SnapToMaximum);
        // Clicking at 516 snaps to the band top near 520.3, within 0.3.
        clickAt(516);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(canvas->lineMarkers().size(), 1);
        QVERIFY(std::abs(canvas->lineMarkers().first()->xValue() - 520.3) < 0.3);

        // A second click on the same peak logs this info message and neither adds a line nor emits
        // linesChanged.
        QTest::ignoreMessage(QtInfoMsg, "line exists already, not duplicating it");
        clickAt(516);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(canvas->lineMarkers().size(), 1);

        clickAt(797); // the new cursor kept the snap mode
        QCOMPARE(changed.count(), 2);
        QCOMPARE(canvas->lineMarkers().size(), 2);
        QVERIFY(std::abs(canvas->lineMarkers().last()->xValue() - 800.0) < 0.3);
    }

    void rightClickRemovesTheNearestLineHoweverFar()
    {
        canvas->setCursorEnabled(true);
        for (double x : {300.0, 520.0, 800.0})
            canvas->placeLineAt(x);
        QCOMPARE(lineXs(*canvas), (QVector<double>{300, 520, 800}));
        QSignalSpy changed(canvas, &LineSelectPlotCanvas::linesChanged);

        // A right release removes the nearest line however far it is: 990 removes 800, then 210
        // removes 300 and then 520.
        release(pixelOf(990), Qt::RightButton);
        QCOMPARE(lineXs(*canvas), (QVector<double>{300, 520}));
        release(pixelOf(210), Qt::RightButton);
        QCOMPARE(lineXs(*canvas), (QVector<double>{520}));
        release(pixelOf(210), Qt::RightButton);
        QCOMPARE(lineXs(*canvas), QVector<double>{});
        QCOMPARE(changed.count(), 3);

        release(pixelOf(500), Qt::RightButton); // no line left: still announced
        QCOMPARE(changed.count(), 4);
    }

    void disabledCanvasIgnoresReleases()
    {
        canvas->placeLineAt(520.0);
        // With the cursor disabled, releases of either button neither add nor remove lines and
        // emit nothing.
        canvas->setCursorEnabled(false);
        QSignalSpy changed(canvas, &LineSelectPlotCanvas::linesChanged);
        moveTo(pixelOf(800));
        release(pixelOf(800), Qt::LeftButton);
        release(pixelOf(520), Qt::RightButton);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(lineXs(*canvas), QVector<double>{520});
    }

    // Placing without a cursor on a curve places nothing and says nothing.
    void placeLineNeedsACursorOnTheCurve()
    {
        QSignalSpy changed(canvas, &LineSelectPlotCanvas::linesChanged);
        canvas->placeLine(); // no cursor yet
        delete curve;
        // Deleting the curve detaches it, so no cursor x can be found on it.
        canvas->placeLineAt(520.0); // no curve: the cursor's x stays NaN
        QCOMPARE(changed.count(), 0);
        QVERIFY(canvas->lineMarkers().isEmpty());
    }

    void placeLineAtBeyondTheCurveLiesOnTheZeroLine()
    {
        canvas->setSnapMode(SpectrumLineMarker::SnapToMaximum);
        // 1100 lies beyond the curve's last sample at 1000, and its line gets relative amplitude
        // 0; placeLineAt keeps 517 exactly rather than snapping it.
        canvas->placeLineAt(1100.0);
        canvas->placeLineAt(517.0); // exact, not snapped
        QCOMPARE(lineXs(*canvas), (QVector<double>{1100.0, 517.0}));
        QCOMPARE(canvas->lineMarkers().first()->relativeAmplitude(), 0.0);
        // the snap mode survives for the mouse
        canvas->setCursorEnabled(true);
        clickAt(797);
        QVERIFY(std::abs(canvas->lineMarkers().last()->xValue() - 800.0) < 0.3);
    }

    void leftDragMovesTheLabelInVerticalLineModeOnly_data()
    {
        QTest::addColumn<SpectrumLineMarker::LineRenderMode>("mode");
        QTest::addColumn<double>("expectedX");
        QTest::newRow("vertical line: label moves, line stays") << SpectrumLineMarker::VerticalLine << 300.0;
        QTest::newRow("point marker: follows the mouse") << SpectrumLineMarker::PointMarker << 400.0;
    }

    void leftDragMovesTheLabelInVerticalLineModeOnly()
    {
        QFETCH(SpectrumLineMarker::LineRenderMode, mode);
        QFETCH(double, expectedX);

        // The mode must be set before enabling the cursor, since the cursor is made in the mode
        // current then.
        canvas->setLineRenderMode(mode);
        canvas->setCursorEnabled(true); // the cursor is made now, in this mode
        moveTo(pixelOf(300, 100));
        // Expected x values come from the rounded pixels, so the exact comparison holds; a
        // vertical line stays at its start while a point marker follows the drag to 400.
        const double startX = plot->invTransform(QwtPlot::xBottom, pixelOf(300).x());
        moveTo(pixelOf(350, 300), Qt::LeftButton);
        moveTo(pixelOf(400, 400), Qt::LeftButton);
        const double endX = plot->invTransform(QwtPlot::xBottom, pixelOf(400).x());
        release(pixelOf(400, 400), Qt::LeftButton);
        QCOMPARE(canvas->lineMarkers().size(), 1);
        QCOMPARE(canvas->lineMarkers().first()->xValue(), expectedX == 300.0 ? startX : endX);
    }

    void renderModeAppliesToMarkersMadeAfterwards()
    {
        canvas->placeLineAt(400.0);
        canvas->setLineRenderMode(SpectrumLineMarker::PointMarker);
        canvas->clearLines();
        canvas->placeLineAt(400.0);
        canvas->setLineRenderMode(SpectrumLineMarker::VerticalLine); // the placed one keeps its square
        canvas->setCursorEnabled(false);
        // Counts pixels in the seven columns around x = 400: at least 16 must be pure red and none
        // grey 0x777777.
        const QImage image = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int column = pixelOf(400).x();
        int red = 0;
        int grey = 0;
        for (int r = 0; r < image.height(); ++r) {
            for (int c = column - 3; c <= column + 3; ++c) {
                red += image.pixel(c, r) == qRgb(255, 0, 0);
                grey += image.pixel(c, r) == qRgb(0x77, 0x77, 0x77);
            }
        }
        QVERIFY2(red >= 16, qPrintable(QString::number(red)));
        QCOMPARE(grey, 0);
    }

    void latchingFollowsNewYValuesSilently()
    {
        canvas->placeLineAt(800.0);
        const CurveSamples before = twoBands();
        // Relative amplitude is the y at the first sample not below 800 divided by the curve's
        // highest y.
        const double relativeBefore = before.y[lowerBoundIndex(before.x, 800.0)]
                                      / *std::max_element(before.y.cbegin(), before.y.cend());
        QCOMPARE(canvas->lineMarkers().first()->relativeAmplitude(), relativeBefore);
        QSignalSpy changed(canvas, &LineSelectPlotCanvas::linesChanged);
        const CurveSamples higher = twoBands(2000);
        curve->setSamples(higher.x, higher.y);
        // With the second band raised to 2000 it becomes the highest point, so the line's relative
        // amplitude goes to about 1 while its x stays and no signal is sent.
        canvas->latchLinesToNewYValues();
        QCOMPARE(canvas->lineMarkers().first()->xValue(), 800.0);
        QVERIFY(std::abs(canvas->lineMarkers().first()->relativeAmplitude() - 1.0) < 1e-3);
        QCOMPARE(changed.count(), 0);
    }

    void clearLinesRemovesEverything()
    {
        canvas->setCursorEnabled(true);
        canvas->placeLineAt(300.0);
        canvas->placeLineAt(400.0);
        QSignalSpy changed(canvas, &LineSelectPlotCanvas::linesChanged);
        // Clearing emits linesChanged once and also drops the cursor.
        canvas->clearLines();
        QVERIFY(canvas->lineMarkers().isEmpty());
        QCOMPARE(changed.count(), 1);
        release(pixelOf(500), Qt::LeftButton); // no cursor until the next move
        QVERIFY(canvas->lineMarkers().isEmpty());
    }

    // The cursor made after clearing snaps as the one it replaces did.
    void clearLinesKeepsTheSnapMode()
    {
        canvas->setCursorEnabled(true);
        canvas->setSnapMode(SpectrumLineMarker::SnapToMaximum);
        canvas->placeLineAt(300.0);
        canvas->clearLines();
        clickAt(516);
        QCOMPARE(canvas->lineMarkers().size(), 1);
        QVERIFY(std::abs(canvas->lineMarkers().first()->xValue() - 520.3) < 0.3);
    }

    void dropOfOneFileAnnouncesItsPath_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QUrl one = QUrl::fromLocalFile(QStringLiteral("/data/spektrum #1.txt"));
        const QUrl two = QUrl::fromLocalFile(QStringLiteral("/data/zwei.txt"));
        // One dropped file gives its local path; two files or plain text give nothing.
        QTest::newRow("one file") << QList<QUrl>{one} << QString() << QStringList{"/data/spektrum #1.txt"};
        QTest::newRow("two files") << QList<QUrl>{one, two} << QString() << QStringList{};
        QTest::newRow("plain text") << QList<QUrl>{} << QStringLiteral("/data/zwei.txt") << QStringList{};
    }

    void dropOfOneFileAnnouncesItsPath()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);

        QSignalSpy dropped(canvas, &LineSelectPlotCanvas::fileDroppedOnWidget);
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starting from ignored means isAccepted shows only what the canvas decided; the drag is
        // accepted only when it carries URLs.
        enter.ignore();
        QCoreApplication::sendEvent(canvas, &enter);
        QCOMPARE(enter.isAccepted(), !urls.isEmpty());
        QDropEvent drop = dropOf(&data);
        QCoreApplication::sendEvent(canvas, &drop);

        QStringList paths;
        for (const QList<QVariant> &arguments : dropped)
            paths.append(arguments.first().toString());
        QCOMPARE(paths, expected);
        // The drop is accepted exactly when a path was announced.
        QCOMPARE(drop.isAccepted(), !expected.isEmpty());
    }
};

QTEST_MAIN(TestLineSelectPlotCanvas)
#include "tst_lineselectplotcanvas.moc"
