// The star-rating label: clicks on the stars, setRating and setMaxRating.
#include "ratinglabel.h"
#include "testenvironment.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The colour of every star, in order.
QStringList starColours(const RatingLabel &label)
{
    QStringList colours;
    // Each match is one anchor in the label's rich text whose link text is exactly the star. Group
    // 1 is the colour from its style and group 2 the star's number from its href, so the list has
    // one entry per star, in document order. The star text is escaped so it is taken literally.
    QRegularExpression star(QStringLiteral("<a style=\"text-decoration: none; color: ([^\"]+)\" href=\"(\\d+)\">")
                            + QRegularExpression::escape(RatingLabel::starText()) + QStringLiteral("</a>"));
    auto it = star.globalMatch(label.text());
    while (it.hasNext())
        colours << it.next().captured(1);
    return colours;
}

// Stars 1 to yellow are "#f1e900" and the rest "black". colours(3, 5) gives three yellow, then two
// black. A yellow count of 0 or -1 gives all black, and a total of 0 gives an empty list.
QStringList colours(int yellow, int total)
{
    QStringList result;
    for (int i = 1; i <= total; ++i)
        result << (i <= yellow ? QStringLiteral("#f1e900") : QStringLiteral("black"));
    return result;
}

void clickStar(RatingLabel &label, int star)
{
    // Assumes the stars sit side by side from the left edge of the contents rectangle, one advance
    // wide each, which holds only with left alignment. Star 3 with a 20 pixel advance is clicked
    // int(2.5 * 20) = 50 pixels from that edge.
    const int starWidth = label.fontMetrics().horizontalAdvance(RatingLabel::starText());
    const QPoint centre(label.contentsRect().left() + int((star - 0.5) * starWidth),
                        label.contentsRect().center().y());
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

class TestRatingLabel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_ratinglabel"), m_home.path());
    }

    void starText() { QCOMPARE(RatingLabel::starText(), QString(QChar(0x2605))); }

    void newLabelIsUnrated()
    {
        RatingLabel label;
        // -1 is the unrated value: the five stars are then all black, and the font is one and a
        // half times the default size.
        QCOMPARE(label.rating(), -1);
        QCOMPARE(starColours(label), colours(0, 5));
        QCOMPARE(label.font().pointSizeF(), QFont().pointSizeF() * 1.5);
    }

    void clickingAStarSetsTheRating()
    {
        RatingLabel label;
        // Left alignment and the size hint make clickStar's geometry match where the stars are
        // drawn. The window must be exposed before mouse clicks reach it.
        label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label.resize(label.sizeHint());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QSignalSpy changed(&label, &RatingLabel::ratingChanged);

        clickStar(label, 3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 3);
        QCOMPARE(label.rating(), 3);
        QCOMPARE(starColours(label), colours(3, 5));

        // A second click on the rated star neither clears the rating nor emits again.
        clickStar(label, 3); // no way to clear by clicking
        QCOMPARE(changed.size(), 1);
        clickStar(label, 5);
        QCOMPARE(label.rating(), 5);
        QCOMPARE(changed.size(), 2);
    }

    void setRating()
    {
        RatingLabel label;
        QSignalSpy changed(&label, &RatingLabel::ratingChanged);
        // Setting the same rating twice emits once, and going back to -1 emits again, so there are
        // two signals in all.
        label.setRating(2);
        label.setRating(2);
        label.setRating(-1);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(starColours(label), colours(0, 5));
        label.setRating(7); // no range check
        QCOMPARE(label.rating(), 7);
        QCOMPARE(starColours(label), colours(5, 5));
        // A string that is not a number leaves the rating as it was.
        label.updateRating(QStringLiteral("kein"));
        QCOMPARE(label.rating(), 7);
    }

    void setMaxRating_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("expectedRating");
        QTest::addColumn<int>("emitted");
        // A rating above the new maximum is cut down to it, with one signal. A rating at or below
        // it, or -1, stays and emits nothing. A maximum of 0 cuts 2 down to 0.
        QTest::newRow("rating above") << 4 << 3 << 3 << 1;
        QTest::newRow("rating below") << 2 << 3 << 2 << 0;
        QTest::newRow("unrated") << -1 << 3 << -1 << 0;
        QTest::newRow("no stars") << 2 << 0 << 0 << 1;
    }

    void setMaxRating()
    {
        QFETCH(int, rating);
        QFETCH(int, maximum);
        QFETCH(int, expectedRating);
        QFETCH(int, emitted);

        RatingLabel label;
        label.setRating(rating);
        // The spy starts after setRating, so only what setMaxRating emits is counted.
        QSignalSpy changed(&label, &RatingLabel::ratingChanged);
        label.setMaxRating(maximum);
        QCOMPARE(label.rating(), expectedRating);
        QCOMPARE(changed.size(), emitted);
        QCOMPARE(starColours(label), colours(expectedRating, maximum));
        if (maximum < 1)
            QCOMPARE(label.text(), QString());
    }
};

QTEST_MAIN(TestRatingLabel)
#include "tst_ratinglabel.moc"
