/*
 * Tests GeometryRestore, which writes a widget's geometry and its splitters' sizes to QSettings,
 * and the placement function placeBeside. Saves are detected in two ways: by counting "saving
 * geometry:" log lines through a message handler, and by reading the stored keys. A burst of
 * resizes must lead to one later save, hidden or deleted windows must save nothing, and stored
 * geometry is applied only on the first show. Each test starts with cleared settings and a zero
 * count.
 */
#include "geometryrestore.h"
#include "screenfit.h"
#include "testenvironment.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Incremented by countSaves; reset in init and again after a window has settled.
int savesLogged = 0;
QtMessageHandler previousHandler = nullptr;

// A matching line is counted whatever its type. Debug lines are swallowed and all other lines are
// passed to the handler that was installed before.
void countSaves(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("saving geometry:")))
        ++savesLogged;
    if (type != QtDebugMsg)
        previousHandler(type, context, message);
}

// Returns an invalid QVariant when nothing was stored, which the tests read as "never saved".
QVariant storedGeometry(const QString &group)
{
    return QSettings().value(group + QStringLiteral("/Geometry"));
}

} // namespace

class TestGeometryRestore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Lets the window system settle after a show (it may move the window).
    static void settle() { QTest::qWait(300); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_geometryrestore"), m_dir.filePath(QStringLiteral("settings")));
        // Turns every debug category off except ui.general; a save line must come through that
        // category to be counted.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nui.general.debug=true"));
        previousHandler = qInstallMessageHandler(countSaves);
    }

    void init()
    {
        QSettings().clear();
        savesLogged = 0;
    }

    void burstOfResizesIsSavedOnceAfterTheLast()
    {
        QWidget window;
        GeometryRestore restore(&window, QStringLiteral("Burst"));
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        // The show itself may have caused a save, so settings and the count are reset before the
        // burst.
        QSettings().clear();
        savesLogged = 0;

        for (int i = 1; i <= 6; ++i)
            window.resize(400 + 10 * i, 300 + 5 * i);
        QCOMPARE(savesLogged, 0);
        QVERIFY(!storedGeometry(QStringLiteral("Burst")).isValid());
        // No save happens during the burst. QTRY waits for the first save, and the extra 200 ms
        // shows that no second save follows.
        QTRY_COMPARE(savesLogged, 1);
        QTest::qWait(200);
        QCOMPARE(savesLogged, 1);
        QCOMPARE(storedGeometry(QStringLiteral("Burst")).toByteArray(), window.saveGeometry());
    }

    void hiddenWindowSavesNothing()
    {
        QWidget window;
        GeometryRestore restore(&window, QStringLiteral("Hidden"));
        window.resize(400, 300);
        // The window is moved and resized but never shown, and after 200 ms neither a log line nor
        // a stored value may exist.
        window.move(40, 50);
        window.resize(420, 310);
        QTest::qWait(200);
        QCOMPARE(savesLogged, 0);
        QVERIFY(!storedGeometry(QStringLiteral("Hidden")).isValid());
    }

    void firstShowRestoresOnce()
    {
        {
            QWidget earlier;
            earlier.resize(333, 222);
            // The widget in this block exists only to produce stored geometry for 333 by 222.
            QSettings().setValue(QStringLiteral("Restored/Geometry"), earlier.saveGeometry());
        }
        QWidget window;
        GeometryRestore restore(&window, QStringLiteral("Restored"));
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The stored size replaces the 500 by 400 set before the first show.
        QCOMPARE(window.size(), QSize(333, 222));

        window.resize(410, 290);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // After a hide and a second show the user's 410 by 290 stays, so the restore happens only
        // once.
        QCOMPARE(window.size(), QSize(410, 290));
    }

    void firstShowWithoutSettingsKeepsTheSize()
    {
        QWidget window;
        GeometryRestore restore(&window, QStringLiteral("Fresh"));
        window.resize(456, 321);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(456, 321));
    }

    void nestedSplittersAreWrittenOuterFirst()
    {
        QWidget window;
        GeometryRestore restore(&window, QStringLiteral("Splitters"));
        auto *layout = new QHBoxLayout(&window);
        // With no margins and the window width set to 120 plus 340 plus the handle, the outer
        // panes fit exactly, so setSizes keeps 120 and 340.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *outer = new QSplitter(Qt::Horizontal);
        outer->addWidget(new QWidget);
        auto *inner = new QSplitter(Qt::Vertical);
        inner->addWidget(new QWidget);
        inner->addWidget(new QWidget);
        outer->addWidget(inner);
        layout->addWidget(outer);
        window.resize(120 + 340 + outer->handleWidth(), 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        outer->setSizes({120, 340});
        // The panes and handle fill the height of 300; with a handle of 5, for example, the sizes
        // are 100 and 195.
        inner->setSizes({100, 300 - 100 - inner->handleWidth()});

        restore.saveGeometry();
        QSettings settings;
        settings.beginGroup(QStringLiteral("Splitters"));
        // The array has two entries, the outer splitter at index 0 and the inner one at 1. Each
        // sizes string ends with a comma after the last size.
        QCOMPARE(settings.beginReadArray(QStringLiteral("splitters")), 2);
        settings.setArrayIndex(0);
        QCOMPARE(settings.value(QStringLiteral("sizes")).toString(), QStringLiteral("120,340,"));
        settings.setArrayIndex(1);
        QCOMPARE(settings.value(QStringLiteral("sizes")).toString(),
                 QStringLiteral("100,%1,").arg(300 - 100 - inner->handleWidth()));
        settings.endArray();
        QVERIFY(settings.contains(QStringLiteral("Geometry")));
    }

    void pendingSaveDiesWithTheWindow()
    {
        auto *window = new QWidget;
        new GeometryRestore(window, QStringLiteral("Gone"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        settle();
        // The reset after settling ensures that only the resize below could cause a save.
        QSettings().clear();
        window->resize(300, 200);
        delete window;
        // The window is deleted while its save is still pending, and 200 ms later nothing may have
        // been stored.
        QTest::qWait(200);
        QVERIFY(!storedGeometry(QStringLiteral("Gone")).isValid());
    }

    // A frame beside its neighbour goes to the side with more room,
    // shrunk into it down to its minimum; with no room on either side for
    // the minimum width, nowhere.
    void placeBesideTakesTheSideWithRoom_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("neighbour");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("right of a neighbour at the left")
            << QRect(0, 0, 1366, 768) << QRect(0, 0, 380, 768) << QRect(380, 0, 986, 768);
        QTest::newRow("left of a neighbour at the right")
            << QRect(300, 100, 700, 500) << QRect(900, 0, 466, 768) << QRect(200, 100, 700, 500);
        QTest::newRow("kept in size where it fits") << QRect(100, 50, 600, 400) << QRect(0, 0, 380, 768)
                                                    << QRect(380, 50, 600, 400);
        // Only 300 pixels are free on the left and 266 on the right, both below the minimum width
        // of 400, so the result is a null rectangle.
        QTest::newRow("no room for the minimum") << QRect(0, 0, 800, 600) << QRect(300, 0, 800, 768) << QRect();
    }

    void placeBesideTakesTheSideWithRoom()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, neighbour);
        QFETCH(QRect, placed);
        // Each row uses a minimum size of 400 by 300 on a 1366 by 768 screen.
        QCOMPARE(placeBeside(frame, QSize(400, 300), {neighbour}, QRect(0, 0, 1366, 768)), placed);
    }

    // Clear of several neighbours: in the widest stretch between them, next
    // to the one that bounds it; room for a window not shown stays free
    // where the stretch has it, away from the neighbour.
    void placeBesideKeepsClearOfEveryNeighbour_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QVector<QRect>>("neighbours");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<QRect>("placed");
        const QRect main(0, 0, 382, 1000);
        QTest::newRow("right of both") << QRect(0, 0, 1500, 900) << QVector<QRect>{main, QRect(382, 0, 700, 800)}
                                       << 0 << QRect(1082, 0, 518, 900);
        QTest::newRow("between them") << QRect(0, 0, 1500, 900) << QVector<QRect>{main, QRect(1100, 0, 500, 800)}
                                      << 0 << QRect(382, 0, 718, 900);
        QTest::newRow("room kept for another") << QRect(0, 0, 1600, 900) << QVector<QRect>{main} << 500
                                               << QRect(382, 0, 718, 900);
        QTest::newRow("too little room to keep") << QRect(0, 0, 1600, 900) << QVector<QRect>{main} << 900
                                                 << QRect(382, 0, 1218, 900);
        QTest::newRow("no room between or beside") << QRect(0, 0, 1500, 900)
                                                   << QVector<QRect>{main, QRect(700, 0, 700, 800)} << 0 << QRect();
    }

    void placeBesideKeepsClearOfEveryNeighbour()
    {
        QFETCH(QRect, frame);
        QFETCH(QVector<QRect>, neighbours);
        QFETCH(int, reserved);
        QFETCH(QRect, placed);
        // The screen here is 1600 by 1000. The fifth argument is the width to keep free, and 0
        // keeps none.
        QCOMPARE(placeBeside(frame, QSize(400, 300), neighbours, QRect(0, 0, 1600, 1000), reserved), placed);
    }
};

QTEST_MAIN(TestGeometryRestore)
#include "tst_geometryrestore.moc"
