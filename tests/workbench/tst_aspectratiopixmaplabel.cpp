/*
 * Tests AspectRatioPixmapLabel: height-for-width follows the picture's proportions, or the label's
 * own height when there is no picture. A null pixmap shows a notice instead of an image. A shown
 * picture is scaled to fit the label on each resize, and a picture shrunk and grown again must
 * match one scaled fresh. Settings go to a temporary folder set up once in initTestCase.
 */
#include "aspectratiopixmaplabel.h"
#include "testenvironment.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture with detail, so that degraded scaling shows.
QPixmap picture(int width, int height)
{
    // Each channel follows a different pattern of x and y, so scaling from a blurred or blocky
    // small copy would change pixels.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, ((x ^ y) * 5) % 256));
    return QPixmap::fromImage(image);
}

QImage shown(const QLabel &label)
{
    return label.pixmap(Qt::ReturnByValue).toImage();
}

} // namespace

class TestAspectRatioPixmapLabel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_aspectratiopixmaplabel"),
                               m_dir.filePath(QStringLiteral("settings")));
    }

    void heightForWidthKeepsTheProportions_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        QTest::newRow("400 x 200 at 300") << QSize(400, 200) << 300 << 150;
        // 100 * 200 / 300 is 66.67; the expected 66 shows the height is truncated, not rounded.
        QTest::newRow("truncated") << QSize(300, 200) << 100 << 66;
        QTest::newRow("portrait") << QSize(200, 400) << 150 << 300;
        // Without a picture the answer is the label's own height, 77 from the resize, whatever the
        // width.
        QTest::newRow("no picture: own height") << QSize() << 300 << 77;
    }

    void heightForWidthKeepsTheProportions()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(int, width);
        QFETCH(int, expected);

        AspectRatioPixmapLabel label;
        label.resize(123, 77);
        if (pictureSize.isValid())
            label.setPixmap(picture(pictureSize.width(), pictureSize.height()));
        QCOMPARE(label.heightForWidth(width), expected);
        // The size hint pairs the current width, 123, with that width's height-for-width.
        QCOMPARE(label.sizeHint(), QSize(123, label.heightForWidth(123)));
    }

    void nullPictureShowsTheNotice()
    {
        AspectRatioPixmapLabel label;
        label.resize(200, 100);
        label.setPixmap(picture(400, 200));
        QVERIFY(!shown(label).isNull());
        label.setPixmap(QPixmap());
        QCOMPARE(label.text(), QStringLiteral("<i>Kein Bild vorhanden</i>"));
        QVERIFY(shown(label).isNull());
    }

    void picturesFitTheLabel()
    {
        AspectRatioPixmapLabel label;
        label.resize(300, 300);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        label.setPixmap(picture(400, 200));
        // A 400 x 200 picture in a 300 x 300 label is limited by the width, so 300 x 150 (300 *
        // 200 / 400).
        QCOMPARE(shown(label).size(), QSize(300, 150));
        label.resize(100, 300);
        // Narrowing to 100 rescales the shown copy to 100 x 50.
        QCOMPARE(shown(label).size(), QSize(100, 50));
    }

    void regrowingScalesFromTheOriginal()
    {
        const QPixmap original = picture(400, 200);
        AspectRatioPixmapLabel label;
        label.resize(300, 150);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        label.setPixmap(original);
        // Shrinking to 20 x 10 loses detail. If regrowing scaled that small copy up, it would
        // differ from a label that scaled the original directly.
        label.resize(20, 10);
        QCOMPARE(shown(label).size(), QSize(20, 10));
        label.resize(300, 150);

        AspectRatioPixmapLabel fresh;
        fresh.resize(300, 150);
        fresh.setPixmap(original);
        QCOMPARE(shown(label), shown(fresh));
    }
};

QTEST_MAIN(TestAspectRatioPixmapLabel)
#include "tst_aspectratiopixmaplabel.moc"
