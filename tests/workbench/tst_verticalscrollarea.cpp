// The scroll area of a controls column: it scrolls up and down only and keeps
// its widget at least at the widget's minimum width.
#include "verticalscrollarea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

class TestVerticalScrollArea : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsWidgetAtItsMinimumWidth()
    {
        QWidget window;
        auto *area = new VerticalScrollArea;
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        auto *label = new QLabel(QStringLiteral("short"));
        columnLayout->addWidget(label);
        for (int i = 0; i < 5; ++i) {
            auto *tall = new QWidget;
            tall->setMinimumSize(40, 100);
            columnLayout->addWidget(tall);
        }
        area->setWidget(column);
        auto *windowLayout = new QHBoxLayout(&window);
        windowLayout->addWidget(area, 1);
        windowLayout->addWidget(new QWidget, 100);
        window.resize(800, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto wideEnough = [column] { return column->width() >= column->minimumSizeHint().width(); };
        QTRY_VERIFY(wideEnough());
        QVERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());

        // Grows with its widget while the window keeps its size.
        const int narrow = column->minimumSizeHint().width();
        label->setText(QString(60, QLatin1Char('M')));
        QVERIFY(column->minimumSizeHint().width() > narrow);
        QTRY_VERIFY(wideEnough());

        // At its minimum the window is lower than the column, which scrolls.
        window.resize(window.minimumSizeHint());
        QTRY_COMPARE(window.size(), window.minimumSizeHint());
        QVERIFY(wideEnough());
        QVERIFY(window.height() < column->minimumSizeHint().height());
    }
};

QTEST_MAIN(TestVerticalScrollArea)
#include "tst_verticalscrollarea.moc"
