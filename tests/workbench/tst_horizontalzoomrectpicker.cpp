/*
 * Tests HorizontalZoomRectPicker on a fresh QwtPlot for each test, whose bottom axis runs from 100
 * to 1700 across an 800 by 400 plot. Mouse events are sent straight to the canvas, and the
 * picker's tracker text and rubber band are checked against one another. band paints the rubber
 * band onto a white image, so pixels inside, outside and on the edges can be compared. The text
 * must give the x range with one decimal whichever way the drag goes.
 */
#include "horizontalzoomrectpicker.h"
#include "testenvironment.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_text.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestHorizontalZoomRectPicker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The plot is created in init and deleted in cleanup. The picker is built on the plot's canvas
    // and is not deleted separately.
    QwtPlot *plot = nullptr;
    HorizontalZoomRectPicker *picker = nullptr;

    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, button, buttons, Qt::NoModifier);
        // sendEvent delivers the event at once, so the picker's state has already changed when the
        // helper returns.
        QCoreApplication::sendEvent(plot->canvas(), &event);
    }

    void press(const QPoint &pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    // A drag reports NoButton as the event's button but LeftButton among the held buttons, as Qt
    // does for a move.
    void dragTo(const QPoint &pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(const QPoint &pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }

    QImage band() const
    {
        // Pixels the band does not touch stay pure white, which the tests rely on.
        QImage image(plot->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        picker->drawRubberBand(&painter);
        return image;
    }

    QString expectedText(int leftPixel, int rightPixel) const
    {
        // invTransform turns canvas pixels into bottom-axis values; the smaller pixel comes first,
        // regardless of drag direction.
        return QStringLiteral("%1 to %2")
            .arg(QString::number(plot->invTransform(QwtPlot::xBottom, leftPixel), 'f', 1),
                 QString::number(plot->invTransform(QwtPlot::xBottom, rightPixel), 'f', 1));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_horizontalzoomrectpicker"),
                               m_dir.filePath(QStringLiteral("settings")));
    }

    void init()
    {
        plot = new QwtPlot;
        plot->setAxisScale(QwtPlot::xBottom, 100, 1700);
        plot->setAxisScale(QwtPlot::yLeft, 0, 1);
        plot->resize(800, 400);
        picker = new HorizontalZoomRectPicker(plot->canvas());
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        // Replotting after exposure brings the axis maps up to date with the shown canvas before
        // any pixel is converted.
        plot->replot();
    }

    void cleanup()
    {
        delete plot;
        plot = nullptr;
    }

    void dragsBothWaysGiveTheSameRangeAndBand()
    {
        const QPoint left(150, 300);
        const QPoint right(520, 40);

        press(left);
        dragTo(right);
        const QString forwardText = picker->trackerText(QPoint()).text();
        const QImage forwardBand = band();
        release(right);

        press(right);
        dragTo(left);
        const QString backwardText = picker->trackerText(QPoint()).text();
        const QImage backwardBand = band();
        release(left);

        QCOMPARE(forwardText, expectedText(150, 520));
        // The backward drag from 520 to 150 must give the same sorted text and an identical band
        // image.
        QCOMPARE(backwardText, forwardText);
        QVERIFY(backwardBand == forwardBand);

        // The band spans both x positions over the plot's whole height, edges in blue.
        const QColor fill = QColor::fromRgba(forwardBand.pixel(300, 5));
        QVERIFY(fill != Qt::white);
        QCOMPARE(QColor::fromRgba(forwardBand.pixel(300, plot->height() - 2)), fill);
        QCOMPARE(forwardBand.pixel(100, 200), qRgb(255, 255, 255));
        QCOMPARE(forwardBand.pixel(600, 200), qRgb(255, 255, 255));
        QCOMPARE(QColor::fromRgb(forwardBand.pixel(150, 200)), QColor(QStringLiteral("#007bff")));
        QCOMPARE(QColor::fromRgb(forwardBand.pixel(520, 200)), QColor(QStringLiteral("#007bff")));
    }

    void releaseAnnouncesPressAndReleasePoints()
    {
        QSignalSpy selected(picker, qOverload<const QPolygon &>(&QwtPicker::selected));
        press(QPoint(500, 100));
        dragTo(QPoint(200, 300));
        release(QPoint(200, 300));
        QCOMPARE(selected.count(), 1);
        const QPolygon points = selected.first().first().value<QPolygon>();
        // The signal carries the points in press-then-release order, unsorted, even though the
        // shown range is sorted.
        QCOMPARE(points, QPolygon(QVector<QPoint>{QPoint(500, 100), QPoint(200, 300)}));
    }

    void pressAloneShowsNothing()
    {
        QVERIFY(picker->trackerText(QPoint()).text().isEmpty());
        press(QPoint(300, 100));
        // A press with no move gives neither text nor band.
        QVERIFY(picker->trackerText(QPoint()).text().isEmpty());
        QImage blank(plot->size(), QImage::Format_ARGB32);
        blank.fill(Qt::white);
        QVERIFY(band() == blank);
        release(QPoint(300, 100));
    }

    void rangeIsShownWithOneDecimal()
    {
        // 1600 units over the canvas width: pixels fall between tenths.
        press(QPoint(37, 100));
        dragTo(QPoint(611, 100));
        const QString text = picker->trackerText(QPoint()).text();
        // The pattern requires exactly one digit after each decimal point.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d to \\d+\\.\\d$"))));
        QCOMPARE(text, expectedText(37, 611));
        release(QPoint(611, 100));
    }
};

QTEST_MAIN(TestHorizontalZoomRectPicker)
#include "tst_horizontalzoomrectpicker.moc"
