/*
 * Qt Test cases for SpectrumLineMarker and the free functions beside it: lowerBoundIndex, snapping
 * a marker to a nearby maximum or minimum, its relative amplitude, latching to changed curve data,
 * arrangeLabels and the label measuring done by PlotRendererWithMarkers. Synthetic curves come
 * from namedCurve by row name, so data rows stay plain strings; for the vertex cases the expected
 * point is computed by a Python script run through runPythonReference and compared with the
 * marker's result. Drawing checks render into QImages with scale maps built by scaleMaps and then
 * inspect pixels. QtTest runs initTestCase before every other slot, and it points the settings
 * into the per-run temporary directory.
 */
#include "fixtures.h"
#include "lineselectplotcanvas.h"
#include "plotfixtures.h"
#include "plotrendererwithmarkers.h"
#include "pythonreference.h"
#include "spectrumlinemarker.h"
#include "testenvironment.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Registers SnapMode with the meta-type system, which QTest::addColumn and QFETCH need before the
// enum can be a data column.
Q_DECLARE_METATYPE(SpectrumLineMarker::SnapMode)

namespace {

// Expected y for rows whose marker is hidden; snapping() reads NaN as "relative amplitude must be
// exactly 0", since NaN never compares equal to anything.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Maps a data-row name to values sampled on a grid by sampleOnGrid, so rows name curves instead of
// carrying vectors. An unknown name ends the whole test run through qFatal rather than failing one
// row, so every name used in the data functions must appear here.
CurveSamples namedCurve(const QString &name)
{
    if (name == QLatin1String("band"))
        return sampleOnGrid(400, 700, [](double x) { return gaussianBand(x, 520.3, 1000, 8, 20); });
    if (name == QLatin1String("valley"))
        return sampleOnGrid(400, 700, [](double x) { return gaussianBand(x, 520.3, -900, 8, 1000); });
    // "convex" has its lowest point at 510 and rises on both sides, so a marker at 515 snapping to
    // a maximum finds no vertex and keeps y = 1 + 5 * 5 = 26; "concave" mirrors this for minima,
    // with y = 1000 - 25 = 975.
    if (name == QLatin1String("convex"))
        return sampleOnGrid(400, 700, [](double x) { return 1 + (x - 510) * (x - 510); });
    if (name == QLatin1String("concave"))
        return sampleOnGrid(400, 700, [](double x) { return 1000 - (x - 510) * (x - 510); });
    if (name == QLatin1String("flat"))
        return sampleOnGrid(400, 700, [](double) { return 5.0; });
    if (name == QLatin1String("negative"))
        return sampleOnGrid(400, 700, [](double) { return -5.0; });
    // "falling" is largest at its first sample x = 0, an end of the data rather than a vertex; at
    // 3.75 the value is 1000 - 3.75 = 996.25.
    if (name == QLatin1String("falling"))
        return sampleOnGrid(0, 300, [](double x) { return 1000 - x; });
    // The band sits close to the first sample here and close to the last sample in "bandAtEnd", so
    // the search around the marker runs past the ends of the data.
    if (name == QLatin1String("bandAtStart"))
        return sampleOnGrid(0, 300, [](double x) { return gaussianBand(x, 3.1, 1000, 4, 20); });
    if (name == QLatin1String("bandAtEnd"))
        return sampleOnGrid(400, 700, [](double x) { return gaussianBand(x, 697.2, 1000, 4, 20); });
    qFatal("unknown curve");
}

// y of the first sample whose x is not less than the given x, found through lowerBoundIndex.
// Callers pass x inside the grid; past the last sample lowerBoundIndex yields -1, as its own data
// rows show.
double sampleAt(const CurveSamples &samples, double x)
{
    return samples.y[lowerBoundIndex(samples.x, x)];
}

// Scale maps for drawing into an image of the given size over the plot's ranges.
QVector<QwtScaleMap> scaleMaps(const QwtPlot &plot, const QSize &size)
{
    // One map per Qwt axis, so the array can be indexed by the QwtPlot axis ids; draw and
    // labelRect read it through a raw pointer. Only xBottom and yLeft are set.
    QVector<QwtScaleMap> maps(QwtPlot::axisCnt);
    maps[QwtPlot::xBottom].setScaleInterval(plot.axisInterval(QwtPlot::xBottom).minValue(),
                                            plot.axisInterval(QwtPlot::xBottom).maxValue());
    maps[QwtPlot::xBottom].setPaintInterval(0, size.width());
    maps[QwtPlot::yLeft].setScaleInterval(plot.axisInterval(QwtPlot::yLeft).minValue(),
                                          plot.axisInterval(QwtPlot::yLeft).maxValue());
    // The paint interval runs from the image height down to 0 because image rows grow downwards
    // while values grow upwards: with yLeft from -50 to 1100 and a 300-pixel image, -50 maps to
    // row 300 and 1100 to row 0.
    maps[QwtPlot::yLeft].setPaintInterval(size.height(), 0);
    return maps;
}

// Draws only the marker into a transparent 400 by 300 image and reports whether any pixel differs
// from an equally transparent image; a hidden marker leaves the image untouched.
bool drawsAnything(const QwtPlot &plot, const SpectrumLineMarker &marker)
{
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QVector<QwtScaleMap> maps = scaleMaps(plot, image.size());
    QPainter painter(&image);
    marker.draw(&painter, maps.constData());
    // Ends the painter before the comparison, so all painting has reached the image.
    painter.end();
    // Same size and format as the drawn image, since QImage equality compares these as well as the
    // pixels.
    QImage blank(image.size(), image.format());
    blank.fill(Qt::transparent);
    return image != blank;
}

// Width of the run of white pixels in the row through (x, y), or 0.
int whiteRunWidth(const QImage &image, int x, int y)
{
    const QRgb white = qRgb(255, 255, 255);
    // A start pixel that is not white gives 0 without scanning.
    if (image.pixel(x, y) != white)
        return 0;
    int left = x;
    int right = x;
    // Grows the run left and right while the neighbour is white: white columns 10 to 14 with x =
    // 12 give left 10, right 14 and a width of 5.
    while (left > 0 && image.pixel(left - 1, y) == white)
        --left;
    while (right + 1 < image.width() && image.pixel(right + 1, y) == white)
        ++right;
    return right - left + 1;
}

} // namespace

// Test object whose private slots QtTest runs in declaration order; m_dir holds the temporary
// settings folder for the whole run and is removed together with the object.
class TestSpectrumLineMarker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Points the settings into the temporary folder, so the marker tests neither read nor
        // write the settings of the user running them.
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_spectrumlinemarker"), m_dir.filePath(QStringLiteral("settings")));
    }

    void lowerBoundIndexFindsFirstNotLess_data()
    {
        // lowerBoundIndex returns the index of the first value not less than v, and -1 when there
        // is none, both for an empty vector and for v above all values. With {1, 2, 3} and v = 2.5
        // the first value not less is 3 at index 2; among equal values the first one counts.
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QVector<double>{} << 1.0 << -1;
        QTest::newRow("below all") << QVector<double>{1, 2, 3} << 0.0 << 0;
        QTest::newRow("equal") << QVector<double>{1, 2, 3} << 2.0 << 1;
        QTest::newRow("between") << QVector<double>{1, 2, 3} << 2.5 << 2;
        QTest::newRow("last") << QVector<double>{1, 2, 3} << 3.0 << 2;
        QTest::newRow("above all") << QVector<double>{1, 2, 3} << 3.5 << -1;
        QTest::newRow("first of equal ones") << QVector<double>{1, 2, 2, 2, 3} << 2.0 << 1;
    }

    void lowerBoundIndexFindsFirstNotLess()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, v);
        QFETCH(int, expected);
        QCOMPARE(lowerBoundIndex(values, v), expected);
    }

    void snapping_data()
    {
        // Each row gives a curve name, the x handed to setPosition, the snap mode, whether the
        // expected point comes from the Python reference, the expected x and y, and whether the
        // marker draws anything.
        QTest::addColumn<QString>("curve");
        QTest::addColumn<double>("px");
        QTest::addColumn<SpectrumLineMarker::SnapMode>("mode");
        QTest::addColumn<bool>("reference"); // expected point from numpy
        QTest::addColumn<double>("expectedX");
        QTest::addColumn<double>("expectedY");
        QTest::addColumn<bool>("drawn");

        const auto max = SpectrumLineMarker::SnapToMaximum;
        const auto min = SpectrumLineMarker::SnapToMinimum;
        const auto none = SpectrumLineMarker::NoSnapping;
        // The band is built here so rows without snapping can read their expected y from the same
        // grid the test attaches.
        const CurveSamples band = namedCurve(QStringLiteral("band"));
        // clang-format off
        QTest::newRow("maximum: numpy vertex") << "band" << 515.0 << max << true << 0.0 << 0.0 << true;
        QTest::newRow("minimum: numpy vertex") << "valley" << 515.0 << min << true << 0.0 << 0.0 << true;
        QTest::newRow("window cut at start") << "bandAtStart" << 1.25 << max << true << 0.0 << 0.0 << true;
        QTest::newRow("window cut at end") << "bandAtEnd" << 700.0 << max << true << 0.0 << 0.0 << true;
        // Without snapping the marker keeps px, and its y is the sample at or just after px.
        QTest::newRow("no snapping") << "band" << 515.3 << none << false << 515.3 << sampleAt(band, 515.3) << true;
        // 712 lies beyond the last sample at 700: x stays, and the expected y of 0 makes the
        // amplitude check demand exactly 0.
        QTest::newRow("beyond last x") << "band" << 712.0 << max << false << 712.0 << 0.0 << true;
        // 507.5 is 12.8 away from the band at 520.3, further than the 10 the row name allows, so x
        // stays at 507.5.
        QTest::newRow("vertex over 10 away") << "band" << 507.5 << max << false << 507.5 << sampleAt(band, 507.5) << true;
        QTest::newRow("maximum on convex") << "convex" << 515.0 << max << false << 515.0 << 26.0 << true;
        QTest::newRow("minimum on concave") << "concave" << 515.0 << min << false << 515.0 << 975.0 << true;
        QTest::newRow("flat") << "flat" << 515.0 << max << false << 515.0 << 5.0 << true;
        QTest::newRow("extremum at first sample") << "falling" << 3.75 << max << false << 3.75 << 996.25 << true;
        // On an all-negative curve a maximum-snapping or non-snapping marker is hidden, while a
        // minimum-snapping one is still drawn.
        QTest::newRow("y <= 0, maximum: hidden") << "negative" << 515.0 << max << false << 515.0 << notANumber << false;
        QTest::newRow("y <= 0, no snapping: hidden") << "negative" << 515.0 << none << false << 515.0 << notANumber << false;
        QTest::newRow("y <= 0, minimum: drawn") << "negative" << 515.0 << min << false << 515.0 << -5.0 << true;
        // clang-format on
    }

    void snapping()
    {
        QFETCH(QString, curve);
        QFETCH(double, px);
        QFETCH(SpectrumLineMarker::SnapMode, mode);
        QFETCH(bool, reference);
        QFETCH(double, expectedX);
        QFETCH(double, expectedY);
        QFETCH(bool, drawn);

        const CurveSamples samples = namedCurve(curve);
        // For reference rows the samples, px and mode go to the script as one JSON object; any
        // mode other than SnapToMinimum is sent as "max". The script must answer with a
        // two-element array [x, y]; otherwise the error text it left is printed.
        if (reference) {
            const QJsonObject input{{"x", toJsonArray(samples.x)},
                                    {"y", toJsonArray(samples.y)},
                                    {"px", px},
                                    {"mode", mode == SpectrumLineMarker::SnapToMinimum ? "min" : "max"}};
            QString error;
            const QJsonValue output =
                runPythonReference(QStringLiteral(TEST_SOURCE_DIR "/reference_marker_snap.py"), input, &error);
            QVERIFY2(output.isArray(), qPrintable(error));
            expectedX = output.toArray().at(0).toDouble();
            expectedY = output.toArray().at(1).toDouble();
            // The reference vertex must lie more than 1 away from px, so these rows check an
            // actual move and cannot pass with a marker that stays put.
            QVERIFY(std::abs(expectedX - px) > 1.0); // really moved to the vertex
        }

        QwtPlot plot;
        attachCurve(&plot, samples);
        // The x axis extends 20 beyond the data on each side, so px = 712 still falls inside the
        // drawn area; the y axis from -50 to 1100 takes in both -5 and the band tops.
        plot.setAxisScale(QwtPlot::xBottom, samples.x.first() - 20, samples.x.last() + 20);
        plot.setAxisScale(QwtPlot::yLeft, -50, 1100);
        plot.updateAxes();
        SpectrumLineMarker marker(&plot, SpectrumLineMarker::VerticalLine);
        marker.setSnapMode(mode);
        // The y of 123 matches no curve value; every expected y comes from the curve, so the
        // marker's amplitude depends on the samples only.
        marker.setPosition(QPointF(px, 123.0));

        // x must match within 1e-7; on failure the message prints the marker's x with 17
        // significant digits.
        QVERIFY2(std::abs(marker.xValue() - expectedX) <= 1e-7, qPrintable(QString::number(marker.xValue(), 'g', 17)));
        // relativeAmplitude is a fraction of the curve's largest sample, so it is multiplied back
        // by that sample for the comparison.
        const double maximum = *std::max_element(samples.y.cbegin(), samples.y.cend());
        // Hidden markers and curves without a positive maximum must give exactly 0; the "y <= 0,
        // minimum: drawn" row lands here as well, since its maximum is -5.
        if (std::isnan(expectedY) || maximum <= 0.0) {
            QCOMPARE(marker.relativeAmplitude(), 0.0);
        } else {
            const double y = marker.relativeAmplitude() * maximum;
            // Relative tolerance of 1e-7 times |expectedY|, but never less than 1e-7 absolute.
            QVERIFY2(std::abs(y - expectedY) <= 1e-7 * std::max(1.0, std::abs(expectedY)),
                     qPrintable(QString::number(y, 'g', 17)));
        }
        QCOMPARE(drawsAnything(plot, marker), drawn);
    }

    void relativeAmplitudeIsAlwaysFinite_data()
    {
        // The expected amplitude is finite in every row: 1.0 on the flat curve, where the sample
        // equals the maximum, and 0 for a hidden marker, a position past the data and a plot
        // without any curve.
        QTest::addColumn<QString>("curve");
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("expected");
        QTest::newRow("at the largest sample") << "flat" << 515.0 << 1.0;
        QTest::newRow("hidden marker") << "negative" << 515.0 << 0.0;
        QTest::newRow("beyond last x") << "band" << 800.0 << 0.0;
        QTest::newRow("no curve") << QString() << 515.0 << 0.0;
    }

    void relativeAmplitudeIsAlwaysFinite()
    {
        QFETCH(QString, curve);
        QFETCH(double, px);
        QFETCH(double, expected);

        QwtPlot plot;
        // An empty name leaves the plot without curves, which must still give 0 and not a value
        // from a missing maximum.
        if (!curve.isEmpty())
            attachCurve(&plot, namedCurve(curve));
        SpectrumLineMarker marker(&plot, SpectrumLineMarker::VerticalLine);
        marker.setPosition(QPointF(px, 0.0));
        QCOMPARE(marker.relativeAmplitude(), expected);
    }

    void latchingFollowsNewYValues()
    {
        QwtPlot plot;
        QwtPlotCurve *curve = attachCurve(&plot, namedCurve(QStringLiteral("band")));
        SpectrumLineMarker marker(&plot, SpectrumLineMarker::VerticalLine);
        marker.setSnapMode(SpectrumLineMarker::SnapToMaximum);
        // At 560 the marker is far from the band and on its baseline, so even with SnapToMaximum x
        // stays 560.
        marker.setPosition(QPointF(560.0, 0.0)); // on the baseline, not snapped
        QCOMPARE(marker.xValue(), 560.0);

        const CurveSamples moved = sampleOnGrid(400, 700, [](double x) { return gaussianBand(x, 562.1, 1000, 8, 20); });
        // Replacing the samples moves the band to 562.1; the marker keeps both its x and the small
        // amplitude it took at setPosition until latchToCurve reads the curve again.
        curve->setSamples(moved.x, moved.y);
        QCOMPARE(marker.xValue(), 560.0); // unchanged until latched
        QVERIFY(marker.relativeAmplitude() < 0.1);
        // Latching applies the snap mode to the new samples: x moves to within 0.3 of the new band
        // and the amplitude to within 0.02 of 1.
        marker.latchToCurve();
        QVERIFY(std::abs(marker.xValue() - 562.1) < 0.3);
        QVERIFY(std::abs(marker.relativeAmplitude() - 1.0) < 0.02);
    }

    void arrangeLabels_data()
    {
        // Boxes are 10 wide and by default 50 high, arranged within 400 by 300. A box above the
        // top moves down to 0, one past the bottom moves up so that 280 + 50 becomes 250 + 50 =
        // 300, and one over the left edge moves right to 0; an overlapping box moves right until
        // it touches no other, whatever the input order, and the output keeps the input order.
        QTest::addColumn<QVector<QRect>>("labels");
        QTest::addColumn<QVector<QRect>>("expected");
        const auto box = [](int left, int top, int height = 50) { return QRect(left, top, 10, height); };
        QTest::newRow("inside and apart") << QVector<QRect>{box(20, 100), box(100, 100)}
                                          << QVector<QRect>{box(20, 100), box(100, 100)};
        QTest::newRow("above the top") << QVector<QRect>{box(20, -30)} << QVector<QRect>{box(20, 0)};
        QTest::newRow("below the bottom") << QVector<QRect>{box(20, 280)} << QVector<QRect>{box(20, 250)};
        QTest::newRow("across the left edge") << QVector<QRect>{box(-4, 100)} << QVector<QRect>{box(0, 100)};
        QTest::newRow("overlapping pair") << QVector<QRect>{box(100, 100), box(104, 90)}
                                          << QVector<QRect>{box(100, 100), box(110, 90)};
        QTest::newRow("pair given right to left") << QVector<QRect>{box(104, 90), box(100, 100)}
                                                  << QVector<QRect>{box(110, 90), box(100, 100)};
        // Three boxes at one place end up at 100, 110 and 120, each just right of the one before.
        QTest::newRow("three at one place") << QVector<QRect>{box(100, 100), box(100, 100), box(100, 100)}
                                            << QVector<QRect>{box(100, 100), box(110, 100), box(120, 100)};
        // At the right edge the boxes shift left so the last one ends at 399, inside the 400-pixel
        // width: 385 and 388 become 380 and 390.
        QTest::newRow("crowd at the right edge") << QVector<QRect>{box(385, 100), box(388, 100)}
                                                 << QVector<QRect>{box(380, 100), box(390, 100)};
        // The second box starts at 60, below the first one's bottom row 49, so neither moves.
        QTest::newRow("one above the other") << QVector<QRect>{box(100, 0), box(102, 60)}
                                             << QVector<QRect>{box(100, 0), box(102, 60)};
        // A box taller than the bounds cannot fit; its top is set to 0 and its height is kept.
        QTest::newRow("taller than the bounds keeps its top") << QVector<QRect>{box(10, -20, 400)}
                                                              << QVector<QRect>{box(10, 0, 400)};
    }

    void arrangeLabels()
    {
        QFETCH(QVector<QRect>, labels);
        QFETCH(QVector<QRect>, expected);
        // The :: prefix calls the free function rather than this slot of the same name.
        QCOMPARE(::arrangeLabels(labels, QRect(0, 0, 400, 300)), expected);
    }

    // Fifty placed lines crowd their labels: a picture measures each label's
    // text once and arranges the labels once, so that every marker finds its
    // box apart from the others; a second picture measures nothing again.
    void pictureOfFiftyLinesMeasuresEachLabelOnce()
    {
        QwtPlot plot;
        // After setCanvas the plot owns the canvas, so no delete is needed.
        auto *canvas = new LineSelectPlotCanvas(&plot);
        plot.setCanvas(canvas);
        attachCurve(&plot, sampleOnGrid(0, 2100, [](double x) { return 1000 + 500 * std::sin(x / 7.0); }));
        plot.setAxisScale(QwtPlot::xBottom, 0, 2100);
        plot.setAxisScale(QwtPlot::yLeft, 0, 2000);
        plot.updateAxes();
        plot.resize(1000, 560);
        for (int i = 0; i < 50; ++i)
            canvas->placeLineAt(50.0 + 40.0 * i);
        QCOMPARE(canvas->lineMarkers().size(), 50);

        QImage image(2048, 1152, QImage::Format_ARGB32);
        image.fill(Qt::white);
        PlotRendererWithMarkers renderer(canvas->lineMarkers(), nullptr);
        // measuredLabelTexts is a running count, so the test compares differences from a starting
        // value.
        const int before = measuredLabelTexts();
        renderer.renderTo(&plot, image);
        // The first picture measures each of the 50 label texts once; the second measures none,
        // leaving the difference at 50.
        QCOMPARE(measuredLabelTexts() - before, 50);
        renderer.renderTo(&plot, image);
        QCOMPARE(measuredLabelTexts() - before, 50);

        // The boxes every marker reads lie apart, as one arrangement of all of them.
        QFont font = plot.font();
        // The boxes are recomputed at a 10-pixel font with scale maps for the 2048 by 1152 image,
        // then checked pairwise for overlap.
        font.setPixelSize(10);
        const QVector<QwtScaleMap> maps = scaleMaps(plot, image.size());
        QVector<QRect> boxes;
        for (const SpectrumLineMarker *marker : canvas->lineMarkers())
            boxes.append(marker->labelRect(font, maps.constData()));
        for (int i = 0; i < boxes.size(); ++i)
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(QStringLiteral("labels %1 and %2").arg(i).arg(j)));
    }

    // The stored plot picture: placed lines in their grey, labels at the pixel
    // size of 1.5 mm on the device, in the renderer's scaled screen layout.
    void renderedPictureShowsLinesWithMillimetreLabels()
    {
        // A large default font, so that a label in it would stand out.
        const QFont defaultFont = QApplication::font();
        // A 30-pixel application font: a label drawn in it would be far larger than the expected
        // box.
        QFont largeFont = defaultFont;
        largeFont.setPixelSize(30);
        QApplication::setFont(largeFont);
        // The guard restores the default font even when a check fails and returns early, so later
        // tests start with the usual font.
        const auto restoreFont = qScopeGuard([&] { QApplication::setFont(defaultFont); });

        QwtPlot plot;
        auto *canvas = new LineSelectPlotCanvas(&plot);
        plot.setCanvas(canvas);
        // A coloured canvas background keeps the canvas from counting as part of a white label box
        // in the pixel scan.
        plot.setCanvasBackground(QColor(QStringLiteral("#f0f0d0")));
        attachCurve(&plot, namedCurve(QStringLiteral("band")));
        plot.setAxisScale(QwtPlot::xBottom, 400, 700);
        plot.setAxisScale(QwtPlot::yLeft, 0, 1500);
        plot.updateAxes();
        plot.resize(800, 450);
        canvas->placeLineAt(520.0);
        canvas->placeLineAt(610.0);
        QCOMPARE(canvas->lineMarkers().size(), 2);

        QImage image(2048, 1152, QImage::Format_ARGB32);
        // 8000 dots per metre give QImage a logical DPI of round(8000 * 0.0254) = 203, so the
        // label size is int(203 / 25.4 * 1.5) = int(11.99) = 11 pixels.
        image.setDotsPerMeterX(8000);
        image.setDotsPerMeterY(8000);
        image.fill(Qt::white);
        PlotRendererWithMarkers renderer(canvas->lineMarkers(), nullptr);
        renderer.renderTo(&plot, image);

        const QRgb grey = qRgb(0x77, 0x77, 0x77);
        const int labelPixelSize = int(image.logicalDpiX() / 25.4 * 1.5);
        QCOMPARE(labelPixelSize, 11);
        // The renderer paints the plot's screen layout scaled to the device.
        const double renderScale = double(image.logicalDpiX()) / plot.logicalDpiX();
        QFont labelFont;
        labelFont.setPixelSize(labelPixelSize);
        // Label height measured on the plot, as on screen, before scaling.
        const int labelHeight = QFontMetrics(labelFont, &plot).boundingRect(QStringLiteral("520.0")).height();
        for (double x : {520.0, 610.0}) {
            // The line's column: the one with most grey pixels near the expected place.
            const int expectedColumn = int((x - 400) / 300 * image.width());
            int column = -1;
            int longest = 0;
            // Each column in the window is counted over the full image height; the best count must
            // exceed 20 for the column to be taken as the line.
            for (int c = expectedColumn - 150; c <= expectedColumn + 150; ++c) {
                int count = 0;
                for (int r = 0; r < image.height(); ++r)
                    count += image.pixel(c, r) == grey;
                if (count > longest) {
                    longest = count;
                    column = c;
                }
            }
            QVERIFY2(longest > 20, qPrintable(QString::number(longest)));
            // The label's white box covers the line's top end; just above it
            // (below the text) it is as wide as the text is high.
            int top = 0;
            // Walks down the line's column to its first grey pixel, the top end of the line just
            // below the label box.
            while (image.pixel(column, top) != grey)
                ++top;
            // Two rows above that top end, so the scan starts inside the box rather than on the
            // line's own grey pixel.
            const int width = whiteRunWidth(image, column, top - 2);
            // Text height plus 3 pixels of box, scaled like the rest of the screen layout; up to 3
            // pixels of rounding are accepted.
            const double expected = (labelHeight + 3) * renderScale;
            QVERIFY2(std::abs(width - expected) <= 3, qPrintable(QStringLiteral("%1 vs %2").arg(width).arg(expected)));
        }
    }
};

// Creates the application object and runs every private slot of the test object in order.
QTEST_MAIN(TestSpectrumLineMarker)
#include "tst_spectrumlinemarker.moc"
