/*
 * Checks that useCachedLabelScaleDraws changes no measurement of a QwtPlot. A plain and a cached
 * plot get the same font and scale on every axis. Then their size hints, axis extents, tick label
 * texts and label rectangles are compared. The rows cover bold and plain fonts and negative, large
 * and fractional ranges. A second set-up with a changed point size, range or both shows whether
 * stale sizes linger.
 */
#include "cachedlabelscaledraw.h"
#include "testenvironment.h"

#include <qwt_plot.h>
#include <qwt_scale_widget.h>

#include <QTemporaryDir>
#include <QtTest>

// Two plots alike but for the scale draws: the remembered label sizes must
// give what Qwt measures itself, also after the font or the scale changed.
class TestCachedLabelScaleDraw : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static void setUp(QwtPlot &plot, const QFont &font, double from, double to)
    {
        // All axes are enabled, so each axis's scale draw is measured, not only the default
        // visible ones.
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
            plot.enableAxis(axis);
            plot.setAxisFont(axis, font);
            plot.setAxisScale(axis, from, to);
        }
        // The axes are recomputed right away, so the ticks compared afterwards belong to the new
        // range.
        plot.updateAxes();
    }

    static void compare(QwtPlot &plain, QwtPlot &cached)
    {
        QCOMPARE(cached.sizeHint(), plain.sizeHint());
        QCOMPARE(cached.minimumSizeHint(), plain.minimumSizeHint());
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
            const QwtScaleWidget *plainAxis = plain.axisWidget(axis);
            const QwtScaleWidget *cachedAxis = cached.axisWidget(axis);
            QCOMPARE(cachedAxis->minimumSizeHint(), plainAxis->minimumSizeHint());
            const QwtScaleDraw *plainDraw = plainAxis->scaleDraw();
            const QwtScaleDraw *cachedDraw = cachedAxis->scaleDraw();
            // Each draw is measured with its own axis widget's font, as the extent depends on the
            // font.
            QCOMPARE(cachedDraw->extent(cachedAxis->font()), plainDraw->extent(plainAxis->font()));
            // Ticks come from the plain plot. Both plots have equal scales, so the same values
            // carry labels on both.
            for (double tick : plainDraw->scaleDiv().ticks(QwtScaleDiv::MajorTick)) {
                QCOMPARE(cachedDraw->label(tick).text(), plainDraw->label(tick).text());
                QCOMPARE(cachedDraw->labelRect(cachedAxis->font(), tick),
                         plainDraw->labelRect(plainAxis->font(), tick));
            }
        }
    }

private slots:
    void initTestCase() { isolateTestEnvironment(QStringLiteral("tst_cachedlabelscaledraw"), m_dir.path()); }

    void measuresAsQwt_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("laterPointSize");
        QTest::addColumn<double>("laterTo");
        QTest::newRow("wavenumbers, font grows") << 9 << false << 60.0 << 4000.0 << 16 << 4000.0;
        QTest::newRow("unit range, font shrinks") << 14 << true << 0.0 << 1.0 << 7 << 1.0;
        // Here the point size stays 10 and only the range changes, so cached sizes must follow the
        // new labels alone.
        QTest::newRow("negative to millions, scale changes") << 10 << false << -5.0 << 5e6 << 10 << 2e3;
        QTest::newRow("fractions, both change") << 11 << true << -0.003 << 0.004 << 20 << 7e5;
    }

    void measuresAsQwt()
    {
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, laterPointSize);
        QFETCH(double, laterTo);

        QwtPlot plain;
        QwtPlot cached;
        useCachedLabelScaleDraws(&cached);
        QFont font = plain.font();
        font.setPointSize(pointSize);
        font.setBold(bold);
        setUp(plain, font, from, to);
        setUp(cached, font, from, to);
        compare(plain, cached);

        // Asked again after a change, the sizes follow it.
        font.setPointSize(laterPointSize);
        // Both plots get the same change before they are compared again.
        setUp(plain, font, from, laterTo);
        setUp(cached, font, from, laterTo);
        compare(plain, cached);
    }
};

QTEST_MAIN(TestCachedLabelScaleDraw)
#include "tst_cachedlabelscaledraw.moc"
