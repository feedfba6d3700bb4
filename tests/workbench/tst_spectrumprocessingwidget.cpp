/*
 * Qt widget tests for SpectrumProcessingWidget and the SpectrumAnalysisWindow that hosts it: named
 * actions, processing options read from the form, line and control-point modes on the main canvas,
 * reference curves and their colours, the line-frequency histogram, identification scores and
 * results, the table's context menu, file exports, table pictures and zoom. initTestCase writes a
 * 21-entry library into a temporary folder, registers it with PathManager and reads it once;
 * makeWidget then builds a shown widget with that library and a measured spectrum. Controls are
 * reached by object name, and many tests call endOfTurn after a change so queued updates have run
 * before the checks. https URLs are routed to openUrl, which records them instead of opening a
 * browser.
 */
#include "correlationparametersdialog.h"
#include "fingerprint.h"
#include "lcanalysisprogressdialog.h"
#include "libraryfixtures.h"
#include "lineselectplotcanvas.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "processingwidgetdriver.h"
#include "ramanlibrarymodel.h"
#include "richtextitemdelegate.h"
#include "rlibrary.h"
#include "savedata.h"
#include "spectrumfixtures.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "summarylayout.h"
#include "testenvironment.h"
#include "languages.h"
#include "wheelturn.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_histogram.h>
#include <qwt_scale_div.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QSettings>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// Finds a plot by object name; the widget holds "mainPlot" and "previewPlot".
QwtPlot *plot(SpectrumProcessingWidget &w, const char *name)
{
    return child<QwtPlot>(&w, name);
}

// Curve items of the plot, picked from all its items by their runtime type and cast back.
QList<QwtPlotCurve *> curves(QwtPlot *plot)
{
    QList<QwtPlotCurve *> result;
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve))
        result.append(static_cast<QwtPlotCurve *>(item));
    return result;
}

// First curve with the given legend title, or nullptr, which the tests use to mean "not drawn".
QwtPlotCurve *curveTitled(QwtPlot *plot, const QString &title)
{
    for (QwtPlotCurve *curve : curves(plot)) {
        if (curve->title().text() == title)
            return curve;
    }
    return nullptr;
}

// Largest y among the curve's samples; starts at minus infinity, which is also the result for a
// curve without samples.
double curveMaximum(const QwtPlotCurve *curve)
{
    double m = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < curve->dataSize(); ++i)
        m = std::max(m, curve->sample(int(i)).y());
    return m;
}

QVector<double> sampleXs(const QwtPlotCurve *curve)
{
    QVector<double> xs;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        xs.append(curve->sample(int(i)).x());
    return xs;
}

// Current scale intervals of the x and y axes, which the zoom tests read back.
QwtInterval xRange(QwtPlot *plot)
{
    return plot->axisInterval(QwtPlot::xBottom);
}

QwtInterval yRange(QwtPlot *plot)
{
    return plot->axisInterval(QwtPlot::yLeft);
}

// The main plot's canvas is a LineSelectPlotCanvas; the static cast relies on that.
LineSelectPlotCanvas *mainCanvas(SpectrumProcessingWidget &w)
{
    return static_cast<LineSelectPlotCanvas *>(plot(w, "mainPlot")->canvas());
}

// x of every placed line in the canvas's list order; the cursor is not among them.
QVector<double> lineXValues(SpectrumProcessingWidget &w)
{
    QVector<double> xs;
    for (const SpectrumLineMarker *marker : mainCanvas(w)->lineMarkers())
        xs.append(marker->xValue());
    return xs;
}

// Whole file content, or an empty array when the file cannot be opened, so a missing file compares
// like an empty one.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The snap mode of the canvas's cursor, the marker that is not a placed line.
SpectrumLineMarker::SnapMode cursorSnapMode(SpectrumProcessingWidget &w)
{
    // The cursor is the SpectrumLineMarker child of the canvas that is not a placed line. Without
    // one the test run ends through qFatal; the return after it only satisfies the compiler.
    const QVector<SpectrumLineMarker *> lines = mainCanvas(w)->lineMarkers();
    for (SpectrumLineMarker *marker : mainCanvas(w)->findChildren<SpectrumLineMarker *>()) {
        if (!lines.contains(marker))
            return marker->snapMode();
    }
    qFatal("no cursor");
    return SpectrumLineMarker::NoSnapping;
}

void deselectLibraryRow(SpectrumProcessingWidget &w, int libraryRow)
{
    // The table shows a sort/filter proxy, so the library row is mapped from the source model
    // before its whole row is deselected; endOfTurn then lets the queued redraw run.
    auto *table = child<QTableView>(&w, "TViewRaBib");
    auto *proxy = static_cast<QSortFilterProxyModel *>(table->model());
    const QModelIndex index = proxy->mapFromSource(proxy->sourceModel()->index(libraryRow, 0));
    table->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    endOfTurn();
}

// Presses at x1, moves with the left button held and releases at x2 (canvas pixels).
void dragOnCanvas(QWidget *canvas, int x1, int x2)
{
    // Press, five moves with the left button held, then release, all at mid-height: from 100 to
    // 200 the moves land at 120, 140, 160, 180 and 200. The events go straight to the canvas
    // through sendEvent, without the window needing focus.
    const int y = canvas->height() / 2;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x1, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        const QPointF at(x1 + (x2 - x1) * i / double(steps), y);
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x2, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &release);
}

} // namespace

// Test object shared by all widget tests: a temporary folder for settings, the library and
// exported files, the library read once in initTestCase, and the URLs the widget asked to open.
class TestSpectrumProcessingWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by openUrl; tests clear it before triggering an action and compare it afterwards.
    QList<QUrl> m_openedUrls;

public slots:
    // Public slot so QDesktopServices can call it by name for every https URL.
    void openUrl(const QUrl &url) { m_openedUrls.append(url); }

private:
    // One library for all tests, read from disk once.
    QSharedPointer<RLibrary> m_library;

    int libraryRow(const QString &identNumber) const
    {
        // Row of the entry with this ident number in the library, the source-model row the table's
        // proxy maps from.
        return m_library->indexOfIdentNumber(identNumber);
    }

    // A shown widget with the test library and the measured spectrum.
    std::unique_ptr<SpectrumProcessingWidget> makeWidget(bool withLibrary = true)
    {
        // A fixed 1400 by 900 size keeps the layout the same in every test; processEvents runs the
        // set-up the widget queued before the test looks at it. Passing false leaves the library
        // out, so there are no entries to score. The unique_ptr deletes the widget at the end of
        // the test.
        auto w = std::make_unique<SpectrumProcessingWidget>();
        w->resize(1400, 900);
        w->show();
        if (withLibrary)
            w->setLibrary(m_library);
        w->setSpectrum(measuredSpectrum());
        QCoreApplication::processEvents();
        return w;
    }

private slots:
    void initTestCase()
    {
        // Registers this object as the https handler, so menu actions that open web pages do not
        // start a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_spectrumprocessingwidget"), m_dir.filePath(QStringLiteral("settings")));
        const QString folder = m_dir.filePath(QStringLiteral("library"));
        QVERIFY(QDir().mkpath(folder));
        // Two spectra of one mineral, a mineral sorting first, and 18 more.
        writeMineral(folder, QStringLiteral("Quartz"), 1, {206, 465});
        writeMineral(folder, QStringLiteral("Quartz"), 2, {207, 464});
        writeMineral(folder, QStringLiteral("Albite"), 3, {479, 508});
        for (int i = 0; i < 18; ++i)
            writeMineral(folder, QStringLiteral("Mineral%1").arg(i, 2, 10, QLatin1Char('0')), 10 + i, {300.0 + 40 * i});
        // The only library path is the folder just written.
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
        m_library.reset(new RLibrary);
        m_library->readLibraryFromDisk();
        // 2 Quartz + 1 Albite + 18 numbered entries = 21.
        QCOMPARE(m_library->count(), 21);
    }

    // Hosts

    void hostsFindTheActionsByName()
    {
        // Hosting windows look the five actions up by object name, so the names are part of the
        // widget's interface; the texts checked are those of the default German interface.
        SpectrumProcessingWidget w;
        for (const char *name : {"actionClearSelected", "actionResetZoom", "actionAutoYZoom", "actionShowScatter",
                                 "actionStartLCSearch"})
            QVERIFY2(w.findChild<QAction *>(QLatin1String(name)), name);
        QCOMPARE(w.findChild<QAction *>(QStringLiteral("actionAutoYZoom"))->isCheckable(), true);
        QCOMPARE(w.findChild<QAction *>(QStringLiteral("actionShowScatter"))->text(),
                 QStringLiteral("Linienhäufigkeiten anzeigen"));
    }

    void saveButtonCanBeHidden()
    {
        // The save button only shows once the widget is shown; setSaveButtonHidden toggles it
        // either way.
        SpectrumProcessingWidget w;
        w.show();
        auto *button = child<QPushButton>(&w, "buttonSaveResults");
        QVERIFY(button->isVisible());
        w.setSaveButtonHidden(true);
        QVERIFY(!button->isVisible());
        w.setSaveButtonHidden(false);
        QVERIFY(button->isVisible());
    }

    void windowToolBar()
    {
        // The window's tool bar holds clear-selection, a separator, the two zoom actions, another
        // separator and one tool button; the button's menu carries the histogram and two-mineral
        // search actions and opens at once on press.
        SpectrumAnalysisWindow window;
        auto *toolBar = child<QToolBar>(&window, "toolBar");
        const QList<QAction *> actions = toolBar->actions();
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[0]->objectName(), QStringLiteral("actionClearSelected"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->objectName(), QStringLiteral("actionResetZoom"));
        QCOMPARE(actions[3]->objectName(), QStringLiteral("actionAutoYZoom"));
        QVERIFY(actions[4]->isSeparator());
        auto *extras = qobject_cast<QToolButton *>(toolBar->widgetForAction(actions[5]));
        QVERIFY(extras);
        QCOMPARE(extras->text(), QStringLiteral("Extras ..."));
        QCOMPARE(extras->popupMode(), QToolButton::InstantPopup);
        const QList<QAction *> menu = extras->menu()->actions();
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu[0]->objectName(), QStringLiteral("actionShowScatter"));
        QCOMPARE(menu[1]->objectName(), QStringLiteral("actionStartLCSearch"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Ergebnis analysieren"));
        QVERIFY(window.windowFlags() & Qt::Window);
    }

    void windowSaveAndClose()
    {
        // A QPointer shows whether the window survives closing: close emits dialogClosed but only
        // hides the window, which can be shown again, so the test deletes it itself.
        QPointer<SpectrumAnalysisWindow> window = new SpectrumAnalysisWindow;
        QSignalSpy saved(window.data(), &SpectrumAnalysisWindow::saveRequested);
        QSignalSpy closed(window.data(), &SpectrumAnalysisWindow::dialogClosed);
        window->show();
        QTest::mouseClick(child<QPushButton>(window->processingWidget(), "buttonSaveResults"), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QVERIFY(window->close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        window->show();
        QVERIFY(window->processingWidget()->isVisible());
        delete window;
    }

    void fileDropReachesTheHost()
    {
        SpectrumProcessingWidget w;
        QSignalSpy dropped(&w, &SpectrumProcessingWidget::fileDroppedOnWidget);
        // The widget forwards a drop on the canvas through its own signal with the path unchanged,
        // space included.
        emit mainCanvas(w)->fileDroppedOnWidget(QStringLiteral("/data/a b.txt"));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped[0][0].toString(), QStringLiteral("/data/a b.txt"));
    }

    void tableAndSplittersAfterConstruction()
    {
        auto w = makeWidget();
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        // The table is sorted by column 0, the score, in descending order, so the best match is
        // row 0; column 2 is drawn by the rich-text delegate.
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QVERIFY(qobject_cast<RichTextItemDelegate *>(table->itemDelegateForColumn(2)));
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The queued splitter set-up leaves the right panel its minimum width
        // and gives the main plot the larger share.
        const QList<int> sides = child<QSplitter>(w.get(), "leftRightSplitter")->sizes();
        QCOMPARE(sides[1], child<QWidget>(w.get(), "rightScrollArea")->minimumSizeHint().width());
        const QList<int> plots = child<QSplitter>(w.get(), "plotSplitter")->sizes();
        QVERIFY(plots[0] > plots[1]);

        // Ctrl+G selects the first row (the best score), Ctrl+F goes to the name filter.
        w->activateWindow();
        // Shortcuts reach the widget only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), 0);
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(child<QLineEdit>(w.get(), "EditScrollToInput")->hasFocus());
    }

    // Processing options

    // Scrolling the controls of either panel changes no setting: a control
    // takes the wheel only when it has the focus.
    void wheelScrollsTheControls_data()
    {
        // Each row names the scroll area, the control inside it and the property a wheel turn
        // would change.
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("property");
        const QString left = QStringLiteral("leftScrollArea");
        const QString right = QStringLiteral("rightScrollArea");
        QTest::newRow("spin box Kontrollpunkte") << left << "orderSpinBox" << QByteArray("value");
        QTest::newRow("combo box background") << left << "cBoxBackgroundMethod" << QByteArray("currentIndex");
        QTest::newRow("combo box result") << left << "resultSelectCombo" << QByteArray("currentIndex");
        QTest::newRow("combo box search method") << right << "searchMethodCombo" << QByteArray("currentIndex");
        QTest::newRow("slider sensitivity") << right << "peakSensitivitySlider" << QByteArray("value");
    }

    void wheelScrollsTheControls()
    {
        QFETCH(QString, panel);
        QFETCH(QString, name);
        QFETCH(QByteArray, property);
        auto w = makeWidget();
        // At 200 pixels high both panels need scroll bars; QTRY_VERIFY waits until the layout has
        // given the bar a range.
        w->resize(1400, 200);
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QScrollBar *bar = child<QScrollArea>(w.get(), qPrintable(panel))->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        auto *control = child<QWidget>(w.get(), qPrintable(name));
        const QVariant before = control->property(property);

        // Without focus the wheel moves the panel's scroll bar and leaves the control's value and
        // focus alone.
        turnWheel(control, -1);
        endOfTurn();
        QCOMPARE(control->property(property), before);
        QVERIFY(!control->hasFocus());
        QVERIFY(bar->value() > 0);

        control->setFocus();
        QVERIFY(control->hasFocus());
        // With focus the control takes the wheel; when its value sits at the lower end a downward
        // turn cannot move it, so one turn the other way must change it.
        turnWheel(control, -1);
        if (control->property(property) == before) // at its minimum
            turnWheel(control, 1);
        QVERIFY(control->property(property) != before);
    }

    void processingOptions_data()
    {
        // Inputs are the group and check boxes and the background method index; the expected
        // columns are fields of ProcessingOptions, with flags ORed from ProcessingFlag.
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("subtract");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("movePoints");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("useGoldindec");
        QTest::addColumn<int>("splineOrder");
        QTest::addColumn<bool>("expectedMovePoints");
        QTest::addColumn<double>("cropMin");

        const uint crop = ProcessingFlag::Crop;
        const uint smooth = ProcessingFlag::Smooth;
        const uint sub = ProcessingFlag::SubtractBaseline;
        // Method index 0 selects Goldindec, with useGoldindec 1 and spline order 8 in its row; the
        // other rows keep the spline order 12 set through the spin box. cropMin is 60 whenever
        // cropping is on and 0 otherwise.
        QTest::newRow("form defaults") << true << false << true << 1 << true << (crop | sub) << 0 << 12 << true << 60.0;
        QTest::newRow("no crop") << false << false << true << 1 << true << sub << 0 << 12 << true << 0.0;
        QTest::newRow("smoothing") << true << true << false << 1 << false << (crop | smooth) << 0 << 12 << false << 60.0;
        QTest::newRow("Goldindec") << true << false << true << 0 << false << (crop | sub) << 1 << 8 << false << 60.0;
        QTest::newRow("manual without points") << true << false << true << 2 << true << (crop | sub) << 0 << 12 << true
                                               << 60.0;
    }

    void processingOptions()
    {
        QFETCH(bool, crop);
        QFETCH(bool, smooth);
        QFETCH(bool, subtract);
        QFETCH(int, method);
        QFETCH(bool, movePoints);
        SpectrumProcessingWidget w;
        child<QGroupBox>(&w, "cBoxShowCutVecs")->setChecked(crop);
        child<QGroupBox>(&w, "cBoxBinning")->setChecked(smooth);
        child<QGroupBox>(&w, "cBoxSubBg")->setChecked(subtract);
        child<QComboBox>(&w, "cBoxBackgroundMethod")->setCurrentIndex(method);
        child<QCheckBox>(&w, "cBoxMovePoints")->setChecked(movePoints);
        // The values are set after the boxes, so the options read below reflect all of them
        // together.
        child<QSpinBox>(&w, "orderSpinBox")->setValue(12);
        child<QSpinBox>(&w, "smoothOrder")->setValue(4);
        child<QSpinBox>(&w, "sBoxCmMax")->setValue(3000);

        const ProcessingOptions o = w.processingOptions();
        QTEST(o.flags, "flags");
        QTEST(o.useGoldindec, "useGoldindec");
        QTEST(o.splineOrder, "splineOrder");
        QTEST(o.movePoints, "expectedMovePoints");
        QTEST(o.cropMin, "cropMin");
        // The crop range is reported only while cropping is on: 3000 from sBoxCmMax, else 0.
        QCOMPARE(o.cropMax, crop ? 3000.0 : 0.0);
        QCOMPARE(o.goldindecDecimation, 4);
        // With smoothing off the options report order 2 and width 5 although the spin box was set
        // to 4; with it on, order 4 comes with width 7.
        QCOMPARE(o.smoothOrder, smooth ? 4 : 2);
        QCOMPARE(o.smoothWidth, smooth ? 7 : 5);
        QVERIFY(o.controlPoints.isEmpty());
        QCOMPARE(o.crop2Min, 0.0);
        QCOMPARE(o.crop2Max, 0.0);
    }

    void smoothingCoupling_data()
    {
        // In each row the width becomes at least the order plus 3: order 6 turns width 5 into 9,
        // and with order 2 a width of 4 becomes 5 while 7 stays 7.
        QTest::addColumn<QString>("changed");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("order 6 with width 5") << "smoothOrder" << 6 << 9;
        QTest::newRow("width 4 with order 2") << "smoothWidth" << 4 << 5;
        QTest::newRow("width 7 with order 2") << "smoothWidth" << 7 << 7;
    }

    void smoothingCoupling()
    {
        QFETCH(QString, changed);
        QFETCH(int, value);
        SpectrumProcessingWidget w;
        child<QGroupBox>(&w, "cBoxBinning")->setChecked(true);
        auto *width = child<QSpinBox>(&w, "smoothWidth");
        // Counts valueChanged of the width box: a width set directly notifies once, and the
        // correction of it, or one caused by the order, adds no signal.
        QSignalSpy widthChanges(width, qOverload<int>(&QSpinBox::valueChanged));
        w.findChild<QSpinBox *>(changed)->setValue(value);
        QTEST(width->value(), "expectedWidth");
        QCOMPARE(w.processingOptions().smoothWidth, width->value());
        // The corrected width is set without a second notification.
        QCOMPARE(widthChanges.count(), changed == QLatin1String("smoothWidth") ? 1 : 0);
    }

    void processedSpectrumFollowsTheControls()
    {
        SpectrumProcessingWidget w;
        // No library is set and the widget is not shown; processing still runs on setSpectrum.
        w.setSpectrum(measuredSpectrum());
        const RamanData<Wavenumbers> processed = w.processedSpectrum();
        const RamanData<Wavenumbers> withBackground = w.processedSpectrumWithoutBackground();
        QVERIFY(!processed.x.isEmpty());
        QCOMPARE(processed.x, withBackground.x);
        // The processed samples lie within 100 to 1600, and both results share one x grid.
        QVERIFY(processed.x.first() >= 100.0 && processed.x.last() <= 1600.0);
        // The background (about 200 + 0.05 x) is gone from one and kept in the other.
        QVERIFY(withBackground.y.first() > 150.0);
        // 1400 must be a sample of the grid itself, since indexOf looks for an exact value; it
        // lies away from the bands, where the background is about 200 + 0.05 * 1400 = 270.
        const int mid = int(processed.x.indexOf(1400.0));
        QVERIFY(mid > 0);
        QVERIFY(std::abs(processed.y[mid]) < 20.0);
        QVERIFY(std::abs(withBackground.y[mid] - 270.0) < 20.0);
    }

    // Line modes

    void editingControlPointsForcesTheBackgroundShown()
    {
        // The library is left out; only processing and the canvas matter here.
        auto w = makeWidget(false);
        auto *separate = child<QCheckBox>(w.get(), "cBoxShowBackgroundSeparate");
        auto *edit = child<QCheckBox>(w.get(), "buttonEditControlPoints");
        auto *method = child<QComboBox>(w.get(), "cBoxBackgroundMethod");
        QVERIFY(!separate->isChecked());
        // Background method index 2 together with the edit check box starts editing: the
        // background is forced into its own curve and its check box is locked.
        edit->setChecked(true);
        method->setCurrentIndex(2);
        QVERIFY(separate->isChecked());
        QVERIFY(!separate->isEnabled());
        QVERIFY(curveTitled(plot(*w, "mainPlot"), QStringLiteral("Hintergrundsignal")));
        // Proposed control points, shown as point markers snapping to minima.
        QVERIFY(!mainCanvas(*w)->lineMarkers().isEmpty());
        QCOMPARE(cursorSnapMode(*w), SpectrumLineMarker::SnapToMinimum);
        // A second change while editing keeps the state to restore.
        child<QSpinBox>(w.get(), "orderSpinBox")->setValue(10);
        child<QSlider>(w.get(), "peakSensitivitySlider")->setValue(5);
        method->setCurrentIndex(1);
        QVERIFY(!separate->isChecked());
        QVERIFY(separate->isEnabled());
        QVERIFY(!curveTitled(plot(*w, "mainPlot"), QStringLiteral("Hintergrundsignal")));
    }

    void snapModes_data()
    {
        // Manual search (index 2) with the snapping check box on snaps the cursor to maxima; with
        // it off the cursor does not snap.
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<int>("expected");
        QTest::newRow("snapping on") << true << int(SpectrumLineMarker::SnapToMaximum);
        QTest::newRow("snapping off") << false << int(SpectrumLineMarker::NoSnapping);
    }

    void snapModes()
    {
        QFETCH(bool, snapping);
        QFETCH(int, expected);
        auto w = makeWidget(false);
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(2);
        child<QCheckBox>(w.get(), "cBoxEnableSnapping")->setChecked(snapping);
        QCOMPARE(int(cursorSnapMode(*w)), expected);
        // "Alle löschen" makes a new cursor at the next mouse move.
        QTest::mouseClick(child<QPushButton>(w.get(), "buttonClearLines"), Qt::LeftButton);
        // The move at (200, 100) carries no pressed button, a plain hover over the canvas.
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(mainCanvas(*w), &move);
        QCOMPARE(int(cursorSnapMode(*w)), expected);
        // Switching back to peak detection (index 0) keeps the cursor's mode.
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(0);
        QCOMPARE(int(cursorSnapMode(*w)), expected);
    }

    void peakDetectionShowsProposedLines()
    {
        auto w = makeWidget(false);
        // The measured spectrum has three bands; each proposed line must lie within 3 of 465, 700
        // or 1086.
        const QVector<double> lines = lineXValues(*w);
        QCOMPARE(lines.size(), 3);
        for (double centre : {465.0, 700.0, 1086.0}) {
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [centre](double x) { return std::abs(x - centre) < 3; }),
                     qPrintable(QString::number(centre)));
        }
        child<QCheckBox>(w.get(), "cBoxShowAutoLines")->setChecked(false);
        QVERIFY(mainCanvas(*w)->lineMarkers().isEmpty());
    }

    void shownLinesAreTheScoredPeaks_data()
    {
        QTest::addColumn<bool>("smoothAndCrop");
        // The second row turns on smoothing and raises the crop start to 300 before comparing.
        QTest::newRow("form defaults") << false;
        QTest::newRow("smoothed and cropped") << true;
    }

    // The lines of the peak detection are the peaks of the fingerprint the
    // library search scores: the query the widget hands over, prepared by
    // the library.
    void shownLinesAreTheScoredPeaks()
    {
        QFETCH(bool, smoothAndCrop);
        auto w = makeWidget();
        if (smoothAndCrop) {
            child<QGroupBox>(w.get(), "cBoxBinning")->setChecked(true);
            child<QSpinBox>(w.get(), "sBoxCmMin")->setValue(300);
            // Setting the width last triggers the new proposal after both other changes.
            child<QSpinBox>(w.get(), "smoothWidth")->setValue(9); // proposes the lines anew
        }
        const int sensitivity = child<QSlider>(w.get(), "peakSensitivitySlider")->value();
        // The widget's own sensitivity and processing options, run through RLibrary::prepareQuery
        // and SpectrumFingerprint on the measured spectrum rebinned to the common grid, must give
        // exactly the x values of the shown lines.
        const CorrelationParameters p = w->findChild<CorrelationParametersDialog *>()->parameters(sensitivity);
        const RamanData<Wavenumbers> prepared = RLibrary::prepareQuery(measuredSpectrum().rebinnedToCommonGrid(),
                                                                       w->processingOptions(),
                                                                       CorrelationMode::Fingerprint);
        const QVector<double> scored = SpectrumFingerprint(prepared, p).peakPositions();
        QCOMPARE(scored.size(), 3);
        QCOMPARE(lineXValues(*w), scored);
    }

    // Lines placed in the manual search are kept as its lines, also after a
    // visit to the control-point editing that left its check box on.
    void manualLinesSurviveAModeChange_data()
    {
        QTest::addColumn<bool>("visitedEditing");
        QTest::newRow("straight to the manual search") << false;
        QTest::newRow("after editing control points") << true;
    }

    void manualLinesSurviveAModeChange()
    {
        QFETCH(bool, visitedEditing);
        auto w = makeWidget(false);
        auto *method = child<QComboBox>(w.get(), "cBoxBackgroundMethod");
        // Visiting control-point editing and leaving it through method 1 leaves the edit check box
        // on, the case in which manual lines could be taken for control points.
        if (visitedEditing) {
            method->setCurrentIndex(2);
            child<QCheckBox>(w.get(), "buttonEditControlPoints")->setChecked(true);
            method->setCurrentIndex(1);
        }
        auto *search = child<QComboBox>(w.get(), "searchMethodCombo");
        search->setCurrentIndex(2);
        // A fresh manual search starts without lines.
        QVERIFY(mainCanvas(*w)->lineMarkers().isEmpty());
        child<QCheckBox>(w.get(), "cBoxEnableSnapping")->setChecked(false);
        mainCanvas(*w)->placeLineAt(700.0);
        mainCanvas(*w)->placeLineAt(465.0);
        // Lines placed by hand in the manual search must not become control points.
        QVERIFY(w->processingOptions().controlPoints.isEmpty());
        // Switching to index 1 hides the manual lines; back at index 2 they return, in ascending x
        // although 700 was placed first.
        search->setCurrentIndex(1);
        QVERIFY(mainCanvas(*w)->lineMarkers().isEmpty());
        search->setCurrentIndex(2);
        const QVector<double> expected{465.0, 700.0};
        QCOMPARE(lineXValues(*w), expected);
        // A new spectrum starts without them.
        w->setSpectrum(measuredSpectrum(2.0));
        QVERIFY(mainCanvas(*w)->lineMarkers().isEmpty());
    }

    // After a crop the lines are those of the processed spectrum: proposals
    // are made anew, hand-placed lines and control points outside the range
    // are not shown; hand-placed ones come back when the range does.
    void cropShowsNoLineOutsideTheRange_data()
    {
        // Rows: search method index, whether control points are edited, the x values placed by
        // hand, and the lines expected inside a crop of 600 to 1000. Peak detection places nothing
        // and relies on its three proposals.
        QTest::addColumn<int>("searchMethod");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QVector<double>>("placed");
        QTest::addColumn<QVector<double>>("expectedCropped");
        QTest::newRow("peak detection") << 0 << false << QVector<double>() << QVector<double>{700.0};
        QTest::newRow("manual lines") << 2 << false << QVector<double>{465.0, 700.0, 1086.0} << QVector<double>{700.0};
        QTest::newRow("control points") << 0 << true << QVector<double>{150.0, 900.0, 1500.0}
                                        << QVector<double>{900.0};
    }

    void cropShowsNoLineOutsideTheRange()
    {
        QFETCH(int, searchMethod);
        QFETCH(bool, editing);
        QFETCH(QVector<double>, placed);
        QFETCH(QVector<double>, expectedCropped);
        auto w = makeWidget();
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(searchMethod);
        // Snapping off keeps hand-placed lines at the given x.
        child<QCheckBox>(w.get(), "cBoxEnableSnapping")->setChecked(false);
        if (editing) {
            child<QComboBox>(w.get(), "cBoxBackgroundMethod")->setCurrentIndex(2);
            child<QCheckBox>(w.get(), "buttonEditControlPoints")->setChecked(true);
            // Clearing drops the proposed control points, so exactly the three placed ones remain.
            mainCanvas(*w)->clearLines();
        }
        for (double x : placed)
            mainCanvas(*w)->placeLineAt(x);
        endOfTurn();
        const QVector<double> before = lineXValues(*w);
        QCOMPARE(before.size(), 3);

        // The crop 600 to 1000 leaves only the line near 700, or the control point at 900; each
        // line shown must lie within the processed x range and within 3 of the expected x.
        child<QSpinBox>(w.get(), "sBoxCmMin")->setValue(600);
        child<QSpinBox>(w.get(), "sBoxCmMax")->setValue(1000);
        endOfTurn();
        const RamanData<Wavenumbers> processed = w->processedSpectrum();
        const QVector<double> cropped = lineXValues(*w);
        QCOMPARE(cropped.size(), expectedCropped.size());
        for (int i = 0; i < cropped.size(); ++i) {
            QVERIFY2(cropped[i] >= processed.x.first() && cropped[i] <= processed.x.last(),
                     qPrintable(QString::number(cropped[i])));
            QVERIFY2(std::abs(cropped[i] - expectedCropped[i]) < 3, qPrintable(QString::number(cropped[i])));
        }

        // Restoring the full 60 to 4000 range must bring back the very same x values, for
        // hand-placed lines and new proposals alike.
        child<QSpinBox>(w.get(), "sBoxCmMin")->setValue(60);
        child<QSpinBox>(w.get(), "sBoxCmMax")->setValue(4000);
        endOfTurn();
        QCOMPARE(lineXValues(*w), before);
    }

    // Every label shows its whole number: inside the canvas and apart from
    // the others; the zoom leaves room above the highest band for its label.
    void peakLabelsStayWholeAndApart()
    {
        SpectrumProcessingWidget w;
        // At 1000 by 650 the canvas is less than 450 pixels high, so labels compete for space.
        w.resize(1000, 650);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setSpectrum(measuredSpectrum());
        QwtPlot *main = plot(w, "mainPlot");
        LineSelectPlotCanvas *canvas = mainCanvas(w);
        QVERIFY2(canvas->height() < 450, qPrintable(QString::number(canvas->height())));
        // labelRect with a null map array gives each label's box in canvas pixels, in the marker's
        // own font.
        const auto labels = [canvas] {
            QVector<QRect> rects;
            for (const SpectrumLineMarker *marker : canvas->lineMarkers())
                rects.append(marker->labelRect(marker->font(), nullptr));
            return rects;
        };
        // A label is whole when the canvas rectangle contains it; every pair is checked for
        // overlap.
        const auto verifyWholeAndApart = [canvas](const QVector<QRect> &rects) {
            for (int i = 0; i < rects.size(); ++i) {
                QVERIFY2(canvas->rect().contains(rects[i]), qPrintable(QString::number(i)));
                for (int j = 0; j < i; ++j)
                    QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
            }
        };

        // The proposed lines of the three bands: each label where it belongs,
        // the gap of "MMM" above its point, none pushed down onto its band.
        QVector<QRect> rects = labels();
        QCOMPARE(rects.size(), 3);
        verifyWholeAndApart(rects);
        // The gap is the width of "MMM" in the canvas font; each label's bottom must lie that far
        // above its point, with 5 pixels of slack.
        const int gap = QFontMetrics(canvas->font()).boundingRect(QStringLiteral("MMM")).width();
        for (int i = 0; i < rects.size(); ++i) {
            // relativeAmplitude is a y value of the main plot, turned into canvas pixels by
            // transform.
            const double pointY = main->transform(QwtPlot::yLeft, canvas->lineMarkers()[i]->relativeAmplitude());
            QVERIFY2(rects[i].bottom() < pointY - gap + 5, qPrintable(QStringLiteral("%1: %2").arg(i).arg(pointY)));
        }

        // Lines a few pixels apart at the highest band and at the right end.
        child<QComboBox>(&w, "searchMethodCombo")->setCurrentIndex(2);
        child<QCheckBox>(&w, "cBoxEnableSnapping")->setChecked(false);
        for (double x : {1080.0, 1083.0, 1086.0, 1089.0, 1092.0, 1590.0, 1593.0, 1596.0})
            canvas->placeLineAt(x);
        rects = labels();
        QCOMPARE(rects.size(), 8);
        verifyWholeAndApart(rects);
    }

    void placedControlPointsBecomeTheBackground()
    {
        auto w = makeWidget(false);
        // Editing control points with "move points" checked: hand-placed points are reported with
        // movePoints off and Goldindec off.
        child<QComboBox>(w.get(), "cBoxBackgroundMethod")->setCurrentIndex(2);
        child<QCheckBox>(w.get(), "buttonEditControlPoints")->setChecked(true);
        child<QCheckBox>(w.get(), "cBoxMovePoints")->setChecked(true);
        // Clearing removes the proposed points, so only the three placed ones count.
        mainCanvas(*w)->clearLines();
        for (double x : {150.0, 900.0, 1500.0})
            mainCanvas(*w)->placeLineAt(x);
        const ProcessingOptions o = w->processingOptions();
        QCOMPARE(o.controlPoints.size(), 3);
        QVERIFY(!o.movePoints);
        QCOMPARE(o.useGoldindec, 0);
        // The reset button replaces them by a proposal.
        QTest::mouseClick(child<QPushButton>(w.get(), "buttonResetControlPoints"), Qt::LeftButton);
        QVERIFY(w->processingOptions().controlPoints.isEmpty());
        QVERIFY(mainCanvas(*w)->lineMarkers().size() > 3);
    }

    // Drawing

    void twentySelectedRowsDrawFifteenReferences()
    {
        auto w = makeWidget();
        QVector<int> rows;
        for (int i = 0; i < 20; ++i)
            rows.append(i);
        // Twenty rows are selected but only fifteen references are drawn; with the analysed
        // spectrum that makes 16 curves on both plots.
        selectLibraryRows(*w, rows);
        QCOMPARE(curves(plot(*w, "mainPlot")).size(), 16);
        QCOMPARE(curves(plot(*w, "previewPlot")).size(), 16);
        // Unchecking cBoxAddSpec removes the analysed spectrum's curve and keeps the fifteen
        // references.
        child<QCheckBox>(w.get(), "cBoxAddSpec")->setChecked(false);
        endOfTurn();
        QCOMPARE(curves(plot(*w, "mainPlot")).size(), 15);
        QVERIFY(!curveTitled(plot(*w, "mainPlot"), QStringLiteral("Analysiertes Spektrum")));
    }

    void titlesOfOneMineral()
    {
        auto w = makeWidget();
        const int first = libraryRow(QStringLiteral("1"));
        const int second = libraryRow(QStringLiteral("2"));
        QVERIFY(first >= 0 && second >= 0 && first < second);
        // Selected in the order id 2, id 3, id 1; the titles come out as the analysed spectrum,
        // Albite and the two Quartz entries, the second spectrum of one mineral marked with "-1".
        selectLibraryRows(*w, {second, libraryRow(QStringLiteral("3")), first});
        QwtPlot *main = plot(*w, "mainPlot");
        const QList<QwtPlotCurve *> drawn = curves(main);
        QStringList titles;
        for (const QwtPlotCurve *curve : drawn)
            titles.append(curve->title().text());
        const QStringList expected{QStringLiteral("Analysiertes Spektrum"), QStringLiteral("Albite"),
                                   QStringLiteral("Quartz"), QStringLiteral("Quartz-1")};
        QCOMPARE(titles, expected);
        // Every curve is scaled to its own maximum.
        for (const QwtPlotCurve *curve : drawn)
            QVERIFY(std::abs(curveMaximum(curve) - 1.0) < 1e-9);
        // The analysed spectrum's curve is the first in the list.
        QCOMPARE(drawn[0]->pen().color(), QColor(QStringLiteral("#1f77b4")));
    }

    void referenceColoursAreReused()
    {
        auto w = makeWidget();
        // The first three reference colours, in the order new references take them.
        const QColor colour0(QStringLiteral("#ff7f0e"));
        const QColor colour1(QStringLiteral("#2ca02c"));
        const QColor colour2(QStringLiteral("#d62728"));
        auto colourOf = [&w](int row) {
            return curveTitled(plot(*w, "mainPlot"), QStringLiteral("Mineral%1").arg(row, 2, 10, QLatin1Char('0')))
                ->pen()
                .color();
        };
        // Library row of Mineral0i, whose ident number is 10 + i.
        auto rowOf = [this](int i) { return libraryRow(QString::number(10 + i)); };
        selectLibraryRows(*w, {rowOf(0)});
        selectLibraryRows(*w, {rowOf(1)});
        selectLibraryRows(*w, {rowOf(2)});
        QCOMPARE(colourOf(0), colour0);
        QCOMPARE(colourOf(1), colour1);
        QCOMPARE(colourOf(2), colour2);
        // Deselecting Mineral01 frees its colour; the next reference, Mineral03, takes it while
        // Mineral02 keeps its own.
        deselectLibraryRow(*w, rowOf(1));
        selectLibraryRows(*w, {rowOf(3)});
        QCOMPARE(colourOf(3), colour1);
        QCOMPARE(colourOf(2), colour2);
        // Mineral04 to Mineral09 take colours 3 to 7 and then, with all eight in use, colour 0
        // again, as in the "all eight" row below; the plot shows the analysed spectrum plus nine
        // references.
        for (int i = 4; i < 10; ++i)
            selectLibraryRows(*w, {rowOf(i)});
        QCOMPARE(curves(plot(*w, "mainPlot")).size(), 10);
        // Nine references: the ninth shares colour number 0.
        QCOMPARE(colourOf(9), colour0);
    }

    void colourNumbers_data()
    {
        // nextColourIndex gets a hash of curve keys to colour numbers; the rows expect the lowest
        // unused number, and 0 once all eight are in use. The keys 100 + i only have to be
        // distinct.
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("gap") << QList<int>{0, 2} << 1;
        QTest::newRow("all eight") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 0;
    }

    void colourNumbers()
    {
        QFETCH(QList<int>, used);
        QHash<int, int> colours;
        for (int i = 0; i < used.size(); ++i)
            colours[100 + i] = used[i];
        QTEST(nextColourIndex(colours), "expected");
    }

    void backgroundShownSeparately()
    {
        auto w = makeWidget(false);
        // Checking the box draws a black background curve beside the sample, which is scaled to a
        // maximum of 1.
        child<QCheckBox>(w.get(), "cBoxShowBackgroundSeparate")->setChecked(true);
        endOfTurn();
        QwtPlot *main = plot(*w, "mainPlot");
        QwtPlotCurve *sample = curveTitled(main, QStringLiteral("Analysiertes Spektrum"));
        QwtPlotCurve *background = curveTitled(main, QStringLiteral("Hintergrundsignal"));
        QVERIFY(sample && background);
        QCOMPARE(background->pen().color(), QColor(Qt::black));
        QVERIFY(std::abs(curveMaximum(sample) - 1.0) < 1e-9);
        // The sample curve still holds the background (about a quarter of the
        // maximum at 1400, away from the bands); the background curve lies on it there.
        const QVector<double> xs = sampleXs(sample);
        // Index of the first sample at or after 1400, a region without bands, where the sample is
        // mostly background.
        const int mid = int(std::lower_bound(xs.cbegin(), xs.cend(), 1400.0) - xs.cbegin());
        QVERIFY(sample->sample(mid).y() > 0.15);
        QVERIFY(std::abs(background->sample(mid).y() - sample->sample(mid).y()) < 0.02);
        QVERIFY(curveTitled(plot(*w, "previewPlot"), QStringLiteral("Hintergrundsignal")));

        // Unchecked again, only the sample remains, with its background subtracted, so it lies
        // near 0 at 1400.
        child<QCheckBox>(w.get(), "cBoxShowBackgroundSeparate")->setChecked(false);
        endOfTurn();
        QCOMPARE(curves(main).size(), 1);
        QVERIFY(std::abs(curveTitled(main, QStringLiteral("Analysiertes Spektrum"))->sample(mid).y()) < 0.05);
    }

    // A spectrum without any maximum to divide by draws no NaN.
    void flatSpectrumWithBackgroundShown()
    {
        auto w = makeWidget(false);
        child<QCheckBox>(w.get(), "cBoxShowBackgroundSeparate")->setChecked(true);
        RamanData<Wavenumbers> flat = measuredSpectrum();
        // All zeros leave no maximum to scale by; neither curves nor axis ranges may hold NaN or
        // infinity, and both y ranges keep a positive width.
        flat.y.fill(0.0);
        w->setSpectrum(flat);
        QwtPlot *main = plot(*w, "mainPlot");
        QVERIFY(!curves(main).isEmpty());
        for (const QwtPlotCurve *curve : curves(main)) {
            for (size_t i = 0; i < curve->dataSize(); ++i)
                QVERIFY(std::isfinite(curve->sample(int(i)).y()));
        }
        for (QwtPlot *p : {main, plot(*w, "previewPlot")}) {
            QVERIFY(std::isfinite(yRange(p).minValue()) && std::isfinite(yRange(p).maxValue()));
            QVERIFY(yRange(p).width() > 0);
        }
    }

    void boundingRectKeepsZeroInView_data()
    {
        // curvesBoundingRect bounds the curves over x from xMin to xMax, NaN meaning no limit, and
        // every row keeps y = 0 inside the rectangle: positive data start at 0, negative data end
        // at 0.
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<QRectF>("expected");
        const QVector<double> negative{-0.5, -0.1, -0.3, -2.0};
        const QVector<double> positive{0.5, 0.1, 0.9, 1.0};
        QTest::newRow("all negative") << negative << qQNaN() << qQNaN() << QRectF(QPointF(100, -0.2), QPointF(400, 0));
        QTest::newRow("all positive") << positive << qQNaN() << qQNaN() << QRectF(QPointF(100, 0), QPointF(400, 1));
        // Between 150 and 350 only the samples at 200 and 300 count, with y 0.1 and 0.9, so the
        // top is 0.9.
        QTest::newRow("x range") << positive << 150.0 << 350.0 << QRectF(QPointF(150, 0), QPointF(350, 0.9));
        // No sample lies between 210 and 220: the rectangle keeps the x range with zero height at
        // 0.
        QTest::newRow("x range without samples") << positive << 210.0 << 220.0 << QRectF(QPointF(210, 0), QPointF(220, 0));
    }

    void boundingRectKeepsZeroInView()
    {
        QFETCH(QVector<double>, y);
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QwtPlot plot;
        auto *curve = new QwtPlotCurve;
        curve->setSamples(QVector<double>{100, 200, 300, 400}, y);
        curve->attach(&plot);
        QTEST(curvesBoundingRect(&plot, xMin, xMax), "expected");
    }

    void lineFrequencyBands_data()
    {
        // Each inner vector is one mineral's peak positions. Bands are 10 wide from a multiple of
        // 10, so 124.9, 129.9 and 120.0 all fall into 120. Heights are band counts divided by the
        // highest: 3 peaks at 120 and 2 at 300 give 1 and 2/3; two peaks at 120 against one at 450
        // give 1 and 0.5. No minerals give no bands.
        QTest::addColumn<QVector<QVector<double>>>("peaks");
        QTest::addColumn<QVector<double>>("bands");
        QTest::addColumn<QVector<double>>("heights");
        QTest::newRow("one band, three minerals")
            << QVector<QVector<double>>{{124.9, 300}, {129.9}, {120.0, 305}} << QVector<double>{120, 300}
            << QVector<double>{1.0, 2.0 / 3.0};
        QTest::newRow("two peaks of one mineral in one band")
            << QVector<QVector<double>>{{124.9, 129.9}, {455}} << QVector<double>{120, 450} << QVector<double>{1.0, 0.5};
        QTest::newRow("none") << QVector<QVector<double>>{} << QVector<double>{} << QVector<double>{};
    }

    void lineFrequencyBands()
    {
        QFETCH(QVector<QVector<double>>, peaks);
        QFETCH(QVector<double>, bands);
        QFETCH(QVector<double>, heights);
        // The :: prefix calls the free function rather than this slot.
        const QVector<QwtIntervalSample> samples = ::lineFrequencyBands(peaks);
        QCOMPARE(samples.size(), bands.size());
        for (int i = 0; i < samples.size(); ++i) {
            QCOMPARE(samples[i].interval.minValue(), bands[i]);
            QCOMPARE(samples[i].interval.maxValue(), bands[i] + 10);
            QVERIFY(qFuzzyCompare(samples[i].value, heights[i]));
        }
    }

    void histogramOfTheListedMinerals()
    {
        auto w = makeWidget();
        // Checking the action adds one histogram to the main plot and none to the preview;
        // unchecking removes it again.
        child<QAction>(w.get(), "actionShowScatter")->setChecked(true);
        endOfTurn();
        QwtPlot *main = plot(*w, "mainPlot");
        const QwtPlotItemList histograms = main->itemList(QwtPlotItem::Rtti_PlotHistogram);
        QCOMPARE(histograms.size(), 1);
        auto *histogram = static_cast<QwtPlotHistogram *>(histograms.first());
        QCOMPARE(histogram->title().text(), QStringLiteral("Linienhäufigkeiten"));
        // Quartz counts once (its first spectrum): the bands at 200 and 460 hold one mineral each.
        double highest = 0;
        for (size_t i = 0; i < histogram->dataSize(); ++i)
            highest = std::max(highest, histogram->sample(int(i)).value);
        QCOMPARE(highest, 1.0);
        QVERIFY(plot(*w, "previewPlot")->itemList(QwtPlotItem::Rtti_PlotHistogram).isEmpty());
        child<QAction>(w.get(), "actionShowScatter")->setChecked(false);
        endOfTurn();
        QVERIFY(main->itemList(QwtPlotItem::Rtti_PlotHistogram).isEmpty());
    }

    // While the first load runs the table lists placeholder rows.
    void histogramDuringTheFirstLoad()
    {
        // A library not yet read from disk: the table lists 100 placeholder rows while it loads.
        QSharedPointer<RLibrary> loading(new RLibrary);
        SpectrumProcessingWidget w;
        w.setLibrary(loading);
        QCOMPARE(child<QTableView>(&w, "TViewRaBib")->model()->rowCount(), 100);
        w.setSpectrum(measuredSpectrum());
        child<QAction>(&w, "actionShowScatter")->setChecked(true);
        // Selecting placeholder rows draws no references; only the analysed spectrum's curve is on
        // the main plot.
        selectLibraryRows(w, {0, 1, 2});
        QCOMPARE(curves(plot(w, "mainPlot")).size(), 1);

        // Without any library, turning the histogram on draws none.
        SpectrumProcessingWidget withoutLibrary;
        withoutLibrary.setSpectrum(measuredSpectrum());
        child<QAction>(&withoutLibrary, "actionShowScatter")->setChecked(true);
        QVERIFY(plot(withoutLibrary, "mainPlot")->itemList(QwtPlotItem::Rtti_PlotHistogram).isEmpty());
    }

    void libraryLoadedLaterFillsTheTable()
    {
        QSharedPointer<RLibrary> later(new RLibrary);
        SpectrumProcessingWidget w;
        w.setLibrary(later);
        // Reading the library after setLibrary must fill the table; QTRY_COMPARE waits for the
        // update, and the row count label follows.
        later->readLibraryFromDisk();
        QTRY_COMPARE(child<QTableView>(&w, "TViewRaBib")->model()->rowCount(), 21);
        QCOMPARE(child<QLabel>(&w, "lNumRows")->text(), QStringLiteral("21"));
    }

    // Every column as wide as Qt's fitting to the contents makes it, but the
    // formula column, whose width comes from a sample formula.
    void loadedTableFitsItsColumns()
    {
        QSharedPointer<RLibrary> later(new RLibrary);
        SpectrumProcessingWidget w;
        // Shown at 1600 by 1000 before loading, so the columns are fitted while the view is laid
        // out.
        w.resize(1600, 1000);
        w.show();
        w.setLibrary(later);
        later->readLibraryFromDisk();
        auto *table = child<QTableView>(&w, "TViewRaBib");
        QTRY_COMPARE(table->model()->rowCount(), 21);
        QVector<int> filled;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            filled.append(table->columnWidth(column));
        // The reference widths: Qt's fitting for every column, then formulaColumnWidth for column
        // 2, compared with the widths the load left.
        table->resizeColumnsToContents();
        table->setColumnWidth(2, formulaColumnWidth(table));
        for (int column = 0; column < filled.size(); ++column)
            QCOMPARE(table->columnWidth(column), filled[column]);
    }

    // Identification

    void identificationSuggestsTheBestMatch()
    {
        auto w = makeWidget();
        RamanData<Wavenumbers> albite = m_library->spectrumData(libraryRow(QStringLiteral("3")));
        // A scaled and shifted copy of Albite's own spectrum keeps its bands in place; Albite must
        // still be the top row with a real score.
        for (double &y : albite.y)
            y = 500.0 * y + 100.0;
        w->setSpectrum(albite);
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Albite"));
        QVERIFY(table->model()->index(0, 0).data().toString() != QLatin1String("--"));
        auto *result = child<QLineEdit>(w.get(), "EditResult");
        QCOMPARE(result->text(), QStringLiteral("Albite"));
        // In automatic mode (choice 0) the result is not editable.
        QVERIFY(!result->isEnabled());

        QSignalSpy changed(w.get(), &SpectrumProcessingWidget::resultChanged);
        auto *choice = child<QComboBox>(w.get(), "resultSelectCombo");
        // Choice 3 writes "nicht identifizierbar" and emits resultChanged once; choice 2 makes the
        // text editable and keeps it; choice 1 empties it until a row is picked, here Quartz.
        choice->setCurrentIndex(3);
        QCOMPARE(result->text(), QStringLiteral("nicht identifizierbar"));
        QCOMPARE(changed.count(), 1);
        choice->setCurrentIndex(2);
        QVERIFY(result->isEnabled());
        QCOMPARE(result->text(), QStringLiteral("nicht identifizierbar"));
        choice->setCurrentIndex(1);
        QCOMPARE(result->text(), QString());
        selectLibraryRows(*w, {libraryRow(QStringLiteral("2"))});
        QCOMPARE(result->text(), QStringLiteral("Quartz"));

        // Identification switched off clears the scores.
        child<QGroupBox>(w.get(), "gBoxEnableIdentify")->setChecked(false);
        endOfTurn();
        for (int r = 0; r < table->model()->rowCount(); ++r)
            QCOMPARE(table->model()->index(r, 0).data().toString(), QStringLiteral("--"));
        choice->setCurrentIndex(0);
        QCOMPARE(result->text(), QString());
    }

    // A new search tells of its result also where the name stays, as its
    // score need not; so do a row picked and a choice of the result.
    void newScoresAndPickedRowsChangeTheResult()
    {
        auto w = makeWidget();
        RamanData<Wavenumbers> albite = m_library->spectrumData(libraryRow(QStringLiteral("3")));
        // First the unchanged Albite spectrum, then the scaled copy: the name stays Albite but
        // resultChanged must still fire, as the score can differ.
        w->setSpectrum(albite);
        QCOMPARE(w->identificationResult().autoSuggestion, QStringLiteral("Albite"));
        QSignalSpy changed(w.get(), &SpectrumProcessingWidget::resultChanged);
        for (double &y : albite.y)
            y = 500.0 * y + 100.0;
        w->setSpectrum(albite);
        QCOMPARE(w->identificationResult().autoSuggestion, QStringLiteral("Albite"));
        QVERIFY(!changed.isEmpty());
        changed.clear();
        selectLibraryRows(*w, {libraryRow(QStringLiteral("2"))});
        QVERIFY(!changed.isEmpty());

        // Choosing the picked row, named as the suggestion, changes the result too.
        child<QTableView>(w.get(), "TViewRaBib")->clearSelection();
        selectLibraryRows(*w, {libraryRow(QStringLiteral("3"))});
        changed.clear();
        child<QComboBox>(w.get(), "resultSelectCombo")->setCurrentIndex(1);
        QCOMPARE(child<QLineEdit>(w.get(), "EditResult")->text(), QStringLiteral("Albite"));
        QVERIFY(!changed.isEmpty());
    }

    void manualSearchScoresThePlacedLines()
    {
        auto w = makeWidget();
        // Manual search (index 2) scores only the placed lines; 479 and 508 are Albite's lines in
        // the test library, so Albite wins.
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(2);
        w->setSpectrum(m_library->spectrumData(libraryRow(QStringLiteral("3"))));
        mainCanvas(*w)->placeLineAt(479.0);
        mainCanvas(*w)->placeLineAt(508.0);
        endOfTurn();
        QCOMPARE(child<QLineEdit>(w.get(), "EditResult")->text(), QStringLiteral("Albite"));
    }

    void correlationOfTheShownRangeFollowsTheZoom()
    {
        auto w = makeWidget();
        // Correlation search (index 1) limited to the shown range: a drag on the preview that
        // zooms the main plot to 400 to 600 must rescore, seen as dataChanged on the table model.
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(1);
        child<QCheckBox>(w.get(), "cBoxLimitCorrelate")->setChecked(true);
        endOfTurn();
        QAbstractItemModel *model = child<QTableView>(w.get(), "TViewRaBib")->model();
        QSignalSpy scores(model, &QAbstractItemModel::dataChanged);
        QwtPlot *preview = plot(*w, "previewPlot");
        dragOnCanvas(preview->canvas(), int(preview->transform(QwtPlot::xBottom, 400)),
                     int(preview->transform(QwtPlot::xBottom, 600)));
        endOfTurn();
        QVERIFY(scores.count() > 0);
        scores.clear();
        // Turning the limit off rescores once over all data; after that, zooming to 700 to 900
        // leaves the scores alone.
        child<QCheckBox>(w.get(), "cBoxLimitCorrelate")->setChecked(false);
        endOfTurn();
        QVERIFY(scores.count() > 0);
        scores.clear();
        dragOnCanvas(preview->canvas(), int(preview->transform(QwtPlot::xBottom, 700)),
                     int(preview->transform(QwtPlot::xBottom, 900)));
        endOfTurn();
        QCOMPARE(scores.count(), 0);
    }

    void twoMineralProgressText_data()
    {
        // With count 1000 the text shows value and maximum as "50 k" and "100 k"; elapsed is in
        // milliseconds. The remaining time is elapsed * (maximum - value) / value: 10000 ms for 50
        // of 100 leaves 10 s, and 1000 ms for 1 of 100 leaves 99 s, shown as 1 m 39 s. No progress
        // or no elapsed time gives 0 m 0 s.
        QTest::addColumn<uint>("value");
        QTest::addColumn<uint>("maximum");
        QTest::addColumn<uint>("count");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half way") << 50u << 100u << 1000u << qint64(10000)
                                  << QStringLiteral("Fertig: 50 k von 100 k (0 m 10 s übrig)");
        QTest::newRow("minutes") << 1u << 100u << 1000u << qint64(1000)
                                 << QStringLiteral("Fertig: 1 k von 100 k (1 m 39 s übrig)");
        QTest::newRow("nothing done") << 0u << 100u << 1000u << qint64(500)
                                      << QStringLiteral("Fertig: 0 k von 100 k (0 m 0 s übrig)");
        QTest::newRow("clock not started") << 10u << 100u << 1000u << qint64(0)
                                           << QStringLiteral("Fertig: 10 k von 100 k (0 m 0 s übrig)");
    }

    void twoMineralProgressText()
    {
        QFETCH(uint, value);
        QFETCH(uint, maximum);
        QFETCH(uint, count);
        QFETCH(qint64, elapsed);
        QTEST(::twoMineralProgressText(value, maximum, count, elapsed), "expected");
    }

    void twoMineralSearchSelectsThePair()
    {
        auto w = makeWidget();
        // The name filter "Qu" is set first so the test can see that choosing a pair clears it.
        child<QLineEdit>(w.get(), "EditScrollToInput")->setText(QStringLiteral("Qu"));
        child<QAction>(w.get(), "actionStartLCSearch")->trigger();
        auto *dialog = w->findChild<LCAnalysisProgressDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        auto *list = child<QListWidget>(dialog, "listWidget");
        // The dialog fills its list while the test waits, for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(list->count() > 0, 60000);
        // Choosing ids 1 and 3 selects Quartz and Albite in the table, clears the filter and draws
        // two references besides the analysed spectrum.
        emit dialog->idsSelected({QStringLiteral("1"), QStringLiteral("3")});
        endOfTurn();
        QVERIFY(child<QLineEdit>(w.get(), "EditScrollToInput")->text().isEmpty());
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        QStringList names;
        for (const QModelIndex &index : table->selectionModel()->selectedRows(1))
            names.append(index.data().toString());
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Albite"), QStringLiteral("Quartz")}));
        QCOMPARE(curves(plot(*w, "mainPlot")).size(), 3);
        // Closing the dialog leads to its deletion; QTRY_VERIFY waits until the QPointer is null.
        QPointer<LCAnalysisProgressDialog> closing(dialog);
        dialog->close();
        QTRY_VERIFY(!closing);
    }

    void identificationResultFollowsTheChoice_data()
    {
        // Choice 0 reports only the suggestion, 1 only the picked row, 2 both, with the typed name
        // as final result.
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("withSuggestion");
        QTest::addColumn<bool>("withSelection");
        QTest::newRow("automatic suggestion") << 0 << true << false;
        QTest::newRow("manual selection") << 1 << false << true;
        QTest::newRow("custom name") << 2 << true << true;
    }

    void identificationResultFollowsTheChoice()
    {
        QFETCH(int, choice);
        QFETCH(bool, withSuggestion);
        QFETCH(bool, withSelection);
        auto w = makeWidget();
        // Albite's own spectrum makes Albite the suggestion; Quartz (id 1) is the picked row.
        w->setSpectrum(m_library->spectrumData(libraryRow(QStringLiteral("3"))));
        selectLibraryRows(*w, {libraryRow(QStringLiteral("1"))});
        child<QComboBox>(w.get(), "resultSelectCombo")->setCurrentIndex(choice);
        if (choice == 2)
            child<QLineEdit>(w.get(), "EditResult")->setText(QStringLiteral("Feldspat"));
        const IdentificationResult r = w->identificationResult();
        QCOMPARE(r.autoSuggestion, withSuggestion ? QStringLiteral("Albite") : QString());
        QCOMPARE(r.manualSelection, withSelection ? QStringLiteral("Quartz") : QString());
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        // The table is sorted by score: its first row shows the best one.
        QCOMPARE(r.score, table->model()->index(0, 0).data().toString().toDouble());
        QVERIFY(r.score > 0);
        QCOMPARE(r.finalIdentification, child<QLineEdit>(w.get(), "EditResult")->text());
    }

    // With "manuelle Selektion" a row picked in the table goes into the
    // measurement with its own score, and the summary prints that score
    // after it (none for a row shown with 0.00 or "--"), not the best score
    // at the top of the table.
    void summaryShowsThePickedRowsScore_data()
    {
        // Rows of the sorted table: the best score, the next two and the last of the 21.
        QTest::addColumn<int>("tableRow");
        QTest::newRow("top row") << 0;
        QTest::newRow("second row") << 1;
        QTest::newRow("third row") << 2;
        QTest::newRow("last row") << 20;
    }

    void summaryShowsThePickedRowsScore()
    {
        QFETCH(int, tableRow);
        auto w = makeWidget();
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        // Choice 1 (manual selection) puts the picked row's name into the result.
        child<QComboBox>(w.get(), "resultSelectCombo")->setCurrentIndex(1);
        table->selectRow(tableRow);
        endOfTurn();
        const QString name = table->model()->index(tableRow, 1).data().toString();
        const QString shown = table->model()->index(tableRow, 0).data().toString();
        QCOMPARE(child<QLineEdit>(w.get(), "EditResult")->text(), name);
        // Below the top row the shown score must differ from the best one, so the summary check
        // can tell the picked row's score from the top score.
        if (tableRow > 0)
            QVERIFY(shown != table->model()->index(0, 0).data().toString());

        // The identification goes into a one-sector SaveData as at a save; the summary is laid out
        // for a PDF page written into a memory buffer, and only the layout is read.
        SaveData data;
        data.addSector();
        SaveDataSector sector;
        storeIdentification(*w, sector.identification_data);
        data.updateCurrentSector(sector);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(summaryPageLayout());
        writer.setResolution(summaryResolution);
        QPainter painter(&writer);
        const SummaryLayout layout = layoutSummary(SummaryFonts(painter.font(), &writer), data.metadata(),
                                                   data.sectors().first(), writer.width());
        painter.end();
        // "--" and "0.00" both parse to 0, and then the summary shows the name alone; otherwise
        // the score follows in parentheses with up to 6 significant digits.
        const double score = shown.toDouble();
        const QString expected = score == 0.0 ? name : name + QStringLiteral(" (%1)").arg(score, 0, 'g', 6);
        QCOMPARE(layout.mineral.text, expected);
    }

    // Back to the automatic suggestion: no row picked, no name typed, and
    // the next spectrum's search fills the result.
    void returnToAutomaticSuggestion_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("manual selection") << 1;
        QTest::newRow("individual name") << 2;
        QTest::newRow("not identified") << 3;
    }

    void returnToAutomaticSuggestion()
    {
        QFETCH(int, choice);
        auto w = makeWidget();
        w->setSpectrum(m_library->spectrumData(libraryRow(QStringLiteral("3"))));
        auto *combo = child<QComboBox>(w.get(), "resultSelectCombo");
        auto *result = child<QLineEdit>(w.get(), "EditResult");
        // Each row leaves automatic mode and gives the result a text: a picked row, a typed name
        // or "nicht identifizierbar".
        combo->setCurrentIndex(choice);
        selectLibraryRows(*w, {libraryRow(QStringLiteral("3"))});
        if (choice == 2)
            result->setText(QStringLiteral("Feldspat"));
        QVERIFY(!result->text().isEmpty());

        // After returnToAutomaticSuggestion the next spectrum, Quartz id 1, fills the result; the
        // table keeps no selection and no current index, which would make the view scroll to that
        // row.
        w->returnToAutomaticSuggestion();
        w->setSpectrum(m_library->spectrumData(libraryRow(QStringLiteral("1"))));
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!result->isEnabled());
        QCOMPARE(result->text(), QStringLiteral("Quartz"));
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        QVERIFY(!table->selectionModel()->hasSelection());
        QVERIFY(!table->selectionModel()->currentIndex().isValid()); // which the view would scroll to
        const IdentificationResult r = w->identificationResult();
        QCOMPARE(r.autoSuggestion, QStringLiteral("Quartz"));
        QCOMPARE(r.finalIdentification, QStringLiteral("Quartz"));
        QCOMPARE(r.manualSelection, QString());
    }

    // Without scores, from a search switched off or not yet possible, the
    // automatic result names no mineral of an earlier search.
    void noSuggestionLeftFromAnEarlierSearch()
    {
        auto w = makeWidget();
        w->setSpectrum(m_library->spectrumData(libraryRow(QStringLiteral("3"))));
        auto *result = child<QLineEdit>(w.get(), "EditResult");
        QCOMPARE(result->text(), QStringLiteral("Albite"));
        // Switching the search off after Albite was suggested must empty the result rather than
        // keep Albite.
        child<QGroupBox>(w.get(), "gBoxEnableIdentify")->setChecked(false);
        endOfTurn();
        QCOMPARE(result->text(), QString());
        QCOMPARE(w->identificationResult().finalIdentification, QString());
    }

    // A spectrum whose lines no entry has scores 0.00 everywhere: it is
    // not identified.
    void noSuggestionWhenNothingMatches()
    {
        auto w = makeWidget();
        RamanData<Wavenumbers> unmatched = measuredSpectrum();
        // A single narrow band at 1400 on a baseline of 100; the test library's lines all lie
        // between 206 and 980, so every score is 0.00.
        for (int i = 0; i < unmatched.x.size(); ++i)
            unmatched.y[i] = 100.0 + 1000.0 * std::exp(-std::pow((unmatched.x[i] - 1400.0) / 4.0, 2));
        w->setSpectrum(unmatched);
        endOfTurn();
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        for (int r = 0; r < table->model()->rowCount(); ++r)
            QCOMPARE(table->model()->index(r, 0).data().toString(), QStringLiteral("0.00"));
        QCOMPARE(child<QLineEdit>(w.get(), "EditResult")->text(), QString());
        const IdentificationResult r = w->identificationResult();
        QCOMPARE(r.autoSuggestion, QString());
        QCOMPARE(r.score, 0.0);
        QCOMPARE(r.finalIdentification, QString());
    }

    void noScoresWithoutLibrary()
    {
        // Without a library there are no scores, and the score reported is -1.
        auto w = makeWidget(false);
        const IdentificationResult r = w->identificationResult();
        QCOMPARE(r.score, -1.0);
        QVERIFY(r.autoSuggestion.isEmpty());
    }

    // A spectrum without peaks scores -1 against every entry: nothing is
    // suggested and nothing is identified.
    void noSuggestionWithoutPeaks()
    {
        auto w = makeWidget();
        RamanData<Wavenumbers> flat = measuredSpectrum();
        // A constant 300 has no peaks: every score shows "--", the choice stays automatic and the
        // score is -1.
        std::fill(flat.y.begin(), flat.y.end(), 300.0);
        w->setSpectrum(flat);
        endOfTurn();
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        for (int r = 0; r < table->model()->rowCount(); ++r)
            QCOMPARE(table->model()->index(r, 0).data().toString(), QStringLiteral("--"));
        QCOMPARE(child<QComboBox>(w.get(), "resultSelectCombo")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>(w.get(), "EditResult")->text(), QString());
        const IdentificationResult r = w->identificationResult();
        QCOMPARE(r.autoSuggestion, QString());
        QCOMPARE(r.score, -1.0);
        QCOMPARE(r.finalIdentification, QString());
    }

    void tableFilter()
    {
        auto w = makeWidget();
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        auto *count = child<QLabel>(w.get(), "lNumRows");
        QCOMPARE(count->text(), QStringLiteral("21"));
        child<QAction>(w.get(), "actionShowScatter")->setChecked(true);
        endOfTurn();
        // Number of bars of the main plot's histogram, or -1 when none is shown.
        auto histogramBands = [&w] {
            const QwtPlotItemList items = plot(*w, "mainPlot")->itemList(QwtPlotItem::Rtti_PlotHistogram);
            return items.isEmpty() ? -1 : int(static_cast<QwtPlotHistogram *>(items.first())->dataSize());
        };
        const int allBands = histogramBands();
        // "Qu" matches the two Quartz entries; the histogram then has two bands.
        child<QLineEdit>(w.get(), "EditScrollToInput")->setText(QStringLiteral("Qu"));
        endOfTurn();
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(count->text(), QStringLiteral("2"));
        // The histogram counts Quartz once: its bands at 200 and 460.
        QCOMPARE(histogramBands(), 2);
        QVERIFY(allBands > 2);
        // The filter ignores case: "mineral1" matches Mineral10 to Mineral17, eight rows.
        child<QLineEdit>(w.get(), "EditScrollToInput")->setText(QStringLiteral("mineral1"));
        QCOMPARE(table->model()->rowCount(), 8);
    }

    void exportForLibraryProposesTheResult()
    {
        auto w = makeWidget();
        // A custom name in the result is proposed as the name in the export dialog;
        // answerNextModal reads it and rejects, so nothing is exported.
        child<QComboBox>(w.get(), "resultSelectCombo")->setCurrentIndex(2);
        child<QLineEdit>(w.get(), "EditResult")->setText(QStringLiteral("Calcit"));
        QString proposed;
        answerNextModal<QDialog>([&proposed](QDialog *dialog) {
            proposed = child<QLineEdit>(dialog, "name")->text();
            dialog->reject();
        });
        child<QAction>(w.get(), "actionExportForLibrary")->trigger();
        QCOMPARE(proposed, QStringLiteral("Calcit"));
    }

    // Context menu of the result table

    QMenu *tableMenu(SpectrumProcessingWidget &w, int libraryRow)
    {
        // Maps the library row to column 1 of the proxy and invokes the menu slot by name at the
        // centre of that cell; the open menu is found as the visible QMenu child, or nullptr when
        // none opened.
        auto *table = child<QTableView>(&w, "TViewRaBib");
        auto *proxy = static_cast<QSortFilterProxyModel *>(table->model());
        const QModelIndex index = proxy->mapFromSource(proxy->sourceModel()->index(libraryRow, 1));
        QMetaObject::invokeMethod(&w, "sampleInfoPictureMenuRequested", Q_ARG(QPoint, table->visualRect(index).center()));
        for (QMenu *menu : w.findChildren<QMenu *>()) {
            if (menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    void tableMenuOfARow()
    {
        auto w = makeWidget();
        // The menu for Albite: analyse this spectrum, three web pages, and the recognition picture
        // entries, with the show entry disabled.
        const int albite = libraryRow(QStringLiteral("3"));
        QMenu *menu = tableMenu(*w, albite);
        QVERIFY(menu);
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        const QStringList expected{QStringLiteral("Dieses Spektrum analysieren"), QStringLiteral("|"),
                                   QStringLiteral("RRUFF-Seite im Browser anzeigen"),
                                   QStringLiteral("Mindat-Seite im Browser anzeigen"),
                                   QStringLiteral("Mineralienatlas-Seite im Browser anzeigen"), QStringLiteral("|"),
                                   QStringLiteral("Erkennungs-Bild anzeigen"),
                                   QStringLiteral("Erkennungs-Bild hinzufügen für Albite")};
        QCOMPARE(texts, expected);
        QVERIFY(!menu->actions()[6]->isEnabled());

        m_openedUrls.clear();
        // The page URL, built from the entry's id, reaches openUrl instead of a browser.
        menu->actions()[2]->trigger();
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://rruff.info/R3"))});
        // Analysing the reference makes it the analysed spectrum, processed like any other, and
        // identifies it as Albite.
        menu->actions()[0]->trigger();
        menu->close();
        // The reference itself is the analysed spectrum now.
        QCOMPARE(child<QLineEdit>(w.get(), "EditResult")->text(), QStringLiteral("Albite"));
        QwtPlotCurve *sample = curveTitled(plot(*w, "mainPlot"), QStringLiteral("Analysiertes Spektrum"));
        QVERIFY(sample);
        QVERIFY(sampleXs(sample).first() >= 100.0 && sampleXs(sample).last() <= 1600.0);
    }

    void noMenuOutsideTheLibrary()
    {
        SpectrumProcessingWidget w;
        w.resize(1400, 900);
        w.show();
        w.setLibrary(QSharedPointer<RLibrary>(new RLibrary));
        // Row 0 is still a placeholder while the new library loads, so no menu opens; a point
        // below the rows opens none either.
        QVERIFY(!tableMenu(w, 0)); // a placeholder row while the library loads
        auto *table = child<QTableView>(&w, "TViewRaBib");
        QMetaObject::invokeMethod(&w, "sampleInfoPictureMenuRequested",
                                  Q_ARG(QPoint, QPoint(5, table->viewport()->height() - 2)));
        for (QMenu *menu : w.findChildren<QMenu *>())
            QVERIFY(!menu->isVisible());
    }

    void rruffPage_data()
    {
        // The id is cut at its first dash and put into the URL as one fully encoded path segment,
        // so "/", "?" and "#" cannot change the path, query or fragment, and the host stays the
        // same.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "R050031" << "https://rruff.info/R050031";
        QTest::newRow("cut at the dash") << "R050031-1-2" << "https://rruff.info/R050031";
        QTest::newRow("one path segment") << "../admin?x#y" << "https://rruff.info/..%2Fadmin%3Fx%23y";
    }

    void rruffPage()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        const QUrl url = rruffPageUrl(id);
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        QCOMPARE(url.host(), QStringLiteral("rruff.info"));
    }

    // Exports

    void exportSpectra_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("expected");
        // An empty expected array means the content is built from processedSpectrum; the raw
        // export writes the given samples as they are.
        QTest::newRow("processed") << "actionExportProcessed" << QByteArray();
        QTest::newRow("raw") << "actionExportRaw" << QByteArray("100.5 3\n101.5 4.5\n");
    }

    void exportSpectra()
    {
        QFETCH(QString, action);
        SpectrumProcessingWidget w;
        child<QGroupBox>(&w, "cBoxSubBg")->setChecked(false);
        const bool raw = action == QLatin1String("actionExportRaw");
        w.setSpectrum(raw ? makeSpectrum({100.5, 101.5}, {3, 4.5}) : measuredSpectrum());
        // A name typed without suffix gets the filter's ".txt".
        const QString path = m_dir.filePath(action + QStringLiteral(".txt"));
        // The dialog answers with a name without suffix; the file is written under that name plus
        // ".txt", and nothing under the bare name.
        answerFileDialog(m_dir.filePath(action));
        w.findChild<QAction *>(action)->trigger();
        QVERIFY(!QFile::exists(m_dir.filePath(action)));
        QFETCH(QByteArray, expected);
        if (expected.isEmpty()) {
            // Processed as shown, not normalised: x, one blank, y per line.
            const RamanData<Wavenumbers> processed = w.processedSpectrum();
            QVERIFY(!processed.x.isEmpty());
            // One line per sample: x in QByteArray::number's default format, a space and y.
            for (int i = 0; i < processed.x.size(); ++i)
                expected += QByteArray::number(processed.x[i]) + ' ' + QByteArray::number(processed.y[i]) + '\n';
        }
        QCOMPARE(fileContent(path), expected);

        // Cancelled: nothing written.
        QVERIFY(QFile::remove(path));
        // An empty answer cancels the dialog; no file may be written.
        answerFileDialog(QString());
        w.findChild<QAction *>(action)->trigger();
        QVERIFY(!QFile::exists(path));
    }

    void exportReference()
    {
        auto w = makeWidget();
        // Without a selected reference nothing happens (no dialog).
        child<QAction>(w.get(), "actionExportReference")->trigger();
        selectLibraryRows(*w, {libraryRow(QStringLiteral("3"))});
        const QString path = m_dir.filePath(QStringLiteral("reference.txt"));
        answerFileDialog(path);
        child<QAction>(w.get(), "actionExportReference")->trigger();
        // Splitting on '\n' leaves one empty element after the last line, hence size - 1 sample
        // lines.
        const QList<QByteArray> lines = fileContent(path).split('\n');
        QCOMPARE(lines.size() - 1, m_library->spectrumData(libraryRow(QStringLiteral("3"))).x.size());
    }

    void exportPeakList()
    {
        auto w = makeWidget();
        child<QComboBox>(w.get(), "searchMethodCombo")->setCurrentIndex(2);
        child<QCheckBox>(w.get(), "cBoxEnableSnapping")->setChecked(false);
        QString message;
        // With no line placed the export shows a message box; answerNextModal records its title
        // and text and clicks Ok.
        answerNextModal<QMessageBox>([&message](QMessageBox *box) {
            message = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        child<QAction>(w.get(), "actionExportPeakList")->trigger();
        QCOMPARE(message, QStringLiteral("Keine Peaks|Keine Peaks ausgewählt oder erkannt."));

        // Lines placed out of order; the file lists them by ascending x after a header line.
        for (double x : {520.0, 206.25, 465.0})
            mainCanvas(*w)->placeLineAt(x);
        const QString path = m_dir.filePath(QStringLiteral("peaks.txt"));
        answerFileDialog(m_dir.filePath(QStringLiteral("peaks"))); // gets the filter's suffix
        child<QAction>(w.get(), "actionExportPeakList")->trigger();
        const QList<QByteArray> lines = fileContent(path).split('\n');
        // Header, three lines and the empty element after the final newline. Numbers are written
        // without trailing zeros, so 465.0 appears as "465".
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QByteArray("# Peak positions: wavenumber, relative amplitude"));
        QVERIFY(lines[1].startsWith("206.25 "));
        QVERIFY(lines[2].startsWith("465 "));
        QVERIFY(lines[3].startsWith("520 "));
        QVERIFY(lines[2].split(' ')[1].toDouble() > 0.5); // the band at 465
        QCOMPARE(lines[4], QByteArray());
    }

    void peakListThatCannotBeWritten()
    {
        // The folder "missing" does not exist, so the write fails and leaves no file.
        const QString path = m_dir.filePath(QStringLiteral("missing/peaks.txt"));
        QVERIFY(!writePeakList({QPointF(1, 0.5)}, path));
        QVERIFY(!QFile::exists(path));
    }

    // The result table's picture shows the table as the screen does, with
    // the column and the row cut at its edges whole; the table keeps its size.
    void pictures()
    {
        auto w = makeWidget();
        w->resize(700, 500);
        // The plot picture has a fixed size of 2048 by 1152, independent of the 700 by 500 widget.
        QCOMPARE(w->spectrumPlotImage().size(), QSize(2048, 1152));
        auto *table = child<QTableView>(w.get(), "TViewRaBib");
        QTRY_VERIFY(table->model()->rowCount() > 20);
        QHeaderView *columns = table->horizontalHeader();
        const QRect viewport = table->viewport()->geometry();
        // Column 0 fills all but 10 pixels of the viewport, so column 1 is cut at its edge; the
        // viewport height is no multiple of the row height, so the last row is cut too.
        columns->resizeSection(0, viewport.width() - 10);
        const QSize shown = table->size();
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        QVERIFY(viewport.height() < 20 * rowHeight);
        QVERIFY(viewport.height() % rowHeight != 0);
        // Height of the rows up to the end of the last, cut row: a 310-pixel viewport with
        // 30-pixel rows gives (10 + 1) * 30 = 330.
        const int rowsEnd = (viewport.height() / rowHeight + 1) * rowHeight;

        const QImage picture = w->resultTableImage();
        QCOMPARE(table->size(), shown);
        // Column 1 and the last row shown end the picture, with the frame.
        const int frame = table->frameWidth();
        // The picture reaches to the end of column 1 and of that last row, plus the frame.
        QCOMPARE(picture.width(), viewport.x() + viewport.width() - 10 + columns->sectionSize(1) + frame);
        QCOMPARE(picture.height(), viewport.y() + rowsEnd + frame);
    }

    // The result table's picture from a window never shown, as Orvex stores
    // it at a save, in either language: it shows whole columns and rows,
    // also where a column edge lands on the viewport's edge, before the view
    // was ever laid out or as its first render laid it out; a second picture
    // is the same.
    void pictureOfATableNeverShown_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("laidOut");
        for (const char *language : {"de_DE", "en_GB"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, never laid out").arg(language))) << language << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, laid out by a render").arg(language))) << language << true;
        }
    }

    void pictureOfATableNeverShown()
    {
        QFETCH(QString, language);
        QFETCH(bool, laidOut);
        // The language is chosen through the setting loadTranslations reads, and the translators
        // live under one parent object; the guard deletes them, removes the setting and restores
        // the locale, even after a failed check.
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), language);
        const QLocale locale;
        auto translators = std::make_unique<QObject>();
        loadTranslations(translators.get());
        const auto restoreLanguage = qScopeGuard([&] {
            translators.reset();
            QSettings().remove(QStringLiteral("ApplicationLanguage"));
            QLocale::setDefault(locale);
        });
        SpectrumAnalysisWindow window;
        SpectrumProcessingWidget *w = window.processingWidget();
        w->setLibrary(m_library);
        w->setSpectrum(measuredSpectrum());
        auto *table = child<QTableView>(w, "TViewRaBib");
        QTRY_VERIFY(table->model()->rowCount() > 20);
        // In the "laid out" rows one render into a pixmap lays the never-shown view out before the
        // pictures are taken.
        if (laidOut) {
            QPixmap render(table->size());
            table->render(&render);
        }
        QVERIFY(!table->isVisible());

        // Column 1 ends on the viewport's edge.
        QHeaderView *columns = table->horizontalHeader();
        const int edge = table->viewport()->width();
        // Column 0 is sized so column 1 ends exactly on the viewport's right edge.
        columns->resizeSection(0, edge - columns->sectionSize(1));
        QCOMPARE(columns->sectionViewportPosition(1) + columns->sectionSize(1), edge);

        // Orvex takes one at every save.
        const QImage first = w->resultTableImage();
        const QImage second = w->resultTableImage();

        // Each is the top left of the whole table, frame aside, and ends
        // with a whole column, column 1 or one after it, and a whole row.
        const int frame = table->frameWidth();
        // A 2000 by 2000 render of the table is the reference: each picture, without its right and
        // bottom frame, must equal its top-left part.
        table->resize(2000, 2000);
        QPixmap whole(table->size());
        table->render(&whole);
        // Right edges of the columns in visual order, starting from 0: widths 50 and 80 give 0,
        // 50, 130. A picture width found at index 2 or later ends on column 1 or a later column.
        QVector<int> columnEnds{0};
        for (int visual = 0; visual < columns->count(); ++visual)
            columnEnds.append(columnEnds.last() + columns->sectionSize(columns->logicalIndex(visual)));
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        for (const QImage &picture : {first, second}) {
            const QRect inside(0, 0, picture.width() - frame, picture.height() - frame);
            QVERIFY(inside.width() < whole.width() && inside.height() < whole.height());
            QCOMPARE(picture.copy(inside), whole.toImage().convertToFormat(picture.format()).copy(inside));
            const int width = picture.width() - 2 * frame;
            QVERIFY2(columnEnds.indexOf(width) >= 2, qPrintable(QString::number(width)));
            // The rows part, picture height minus both frames and the header, must be a whole
            // number of rows.
            const int rowsHeight = picture.height() - 2 * frame - columns->height();
            QVERIFY2(rowsHeight > 0 && rowsHeight % rowHeight == 0, qPrintable(QString::number(rowsHeight)));
        }
        // A second picture taken right after the first is identical.
        QCOMPARE(second, first);
    }

    // Zoom

    void firstSpectrumResetsTheZoom()
    {
        SpectrumProcessingWidget w;
        QwtPlot *main = plot(w, "mainPlot");
        // The first spectrum sets the zoom to its data, about 100 to 1600 in x and up to about
        // 1.15 in y.
        w.setSpectrum(measuredSpectrum());
        const QwtInterval x = xRange(main);
        QVERIFY(std::abs(x.minValue() - 100) < 2 && std::abs(x.maxValue() - 1600) < 2);
        QVERIFY(std::abs(yRange(main).maxValue() - 1.15) < 0.05);

        // A zoom set by the user is kept when a later spectrum arrives; only the preview follows
        // the new data, which now start at the crop start 300.
        main->setAxisScale(QwtPlot::xBottom, 400, 800);
        child<QSpinBox>(&w, "sBoxCmMin")->setValue(300);
        w.setSpectrum(measuredSpectrum(3.0));
        QCOMPARE(xRange(main).minValue(), 400.0);
        QCOMPARE(xRange(main).maxValue(), 800.0);
        // The preview always shows all data.
        QVERIFY(std::abs(xRange(plot(w, "previewPlot")).minValue() - 300) < 2);

        // Resetting the zoom takes the main plot to the current data.
        child<QAction>(&w, "actionResetZoom")->trigger();
        QVERIFY(std::abs(xRange(main).minValue() - 300) < 2);
    }

    void dragOnThePreviewZooms_data()
    {
        QTest::addColumn<bool>("autoY");
        QTest::newRow("y from all data") << false;
        QTest::newRow("y from the dragged range") << true;
    }

    void dragOnThePreviewZooms()
    {
        QFETCH(bool, autoY);
        auto w = makeWidget(false);
        // Without automatic y the main plot keeps the y range of all data, topping out near 1.25;
        // with it the y range follows the dragged x range, which holds no band.
        child<QAction>(w.get(), "actionAutoYZoom")->setChecked(autoY);
        QwtPlot *preview = plot(*w, "previewPlot");
        QwtPlot *main = plot(*w, "mainPlot");
        // A band-free range: 1200 to 1500.
        const int x1 = int(preview->transform(QwtPlot::xBottom, 1200));
        const int x2 = int(preview->transform(QwtPlot::xBottom, 1500));
        // Dragged from right to left; the zoom still runs from the smaller to the larger x.
        dragOnCanvas(preview->canvas(), x2, x1);
        const QwtInterval x = xRange(main);
        QVERIFY2(std::abs(x.minValue() - 1200) < 5 && std::abs(x.maxValue() - 1500) < 5,
                 qPrintable(QStringLiteral("%1 %2").arg(x.minValue()).arg(x.maxValue())));
        if (autoY)
            QVERIFY(yRange(main).maxValue() < 0.5);
        else
            QVERIFY(std::abs(yRange(main).maxValue() - 1.25) < 0.05);

        // Turning the automatic y range on or off rescales the same x range.
        child<QAction>(w.get(), "actionAutoYZoom")->setChecked(!autoY);
        // Toggling the automatic y range keeps the x range and switches the y range between the
        // two cases.
        QCOMPARE(xRange(main).minValue(), x.minValue());
        if (autoY)
            QVERIFY(std::abs(yRange(main).maxValue() - 1.25) < 0.05);
        else
            QVERIFY(yRange(main).maxValue() < 0.5);
    }

    void clickOnThePreviewChangesNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("plain click") << 0;
        QTest::newRow("two pixels") << 2;
    }

    void clickOnThePreviewChangesNothing()
    {
        QFETCH(int, width);
        auto w = makeWidget(false);
        QwtPlot *preview = plot(*w, "previewPlot");
        QwtPlot *main = plot(*w, "mainPlot");
        const QwtInterval x = xRange(main);
        const QwtInterval y = yRange(main);
        // A plain click or a two-pixel drag must leave the main plot's ranges unchanged.
        const int at = preview->canvas()->width() / 2;
        if (width == 0) {
            QTest::mouseClick(preview->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(at, 20));
        } else {
            dragOnCanvas(preview->canvas(), at, at + width);
        }
        QCOMPARE(xRange(main).minValue(), x.minValue());
        QCOMPARE(xRange(main).maxValue(), x.maxValue());
        QCOMPARE(yRange(main).maxValue(), y.maxValue());
    }

    void emptySpectrumClosesTheCurrentOne()
    {
        auto w = makeWidget();
        // A reference is selected and the histogram turned on before the empty spectrum arrives.
        selectLibraryRows(*w, {0});
        child<QAction>(w.get(), "actionShowScatter")->setChecked(true);
        // An empty spectrum removes the analysed curve and all lines; the selected reference
        // stays.
        w->setSpectrum(RamanData<Wavenumbers>());
        QwtPlot *main = plot(*w, "mainPlot");
        QVERIFY(!curveTitled(main, QStringLiteral("Analysiertes Spektrum")));
        QVERIFY(mainCanvas(*w)->lineMarkers().isEmpty());
        QCOMPARE(curves(main).size(), 1); // the selected reference
        w->findChild<QTableView *>(QStringLiteral("TViewRaBib"))->clearSelection();
        endOfTurn();
        QVERIFY(curves(main).isEmpty());
        // A plot without curves shows the crop range.
        QwtPlot *preview = plot(*w, "previewPlot");
        // With no curves left the preview falls back to 60 to 4000 in x and a y top of 1;
        // resetting the zoom does the same on the main plot.
        QCOMPARE(xRange(preview).minValue(), 60.0);
        QCOMPARE(xRange(preview).maxValue(), 4000.0);
        QCOMPARE(yRange(preview).maxValue(), 1.0);
        child<QAction>(w.get(), "actionResetZoom")->trigger();
        QCOMPARE(xRange(main).minValue(), 60.0);
        QCOMPARE(yRange(main).maxValue(), 1.0);
    }
};

// Creates the application and runs every private slot in order; public slots such as openUrl are
// not run as tests.
QTEST_MAIN(TestSpectrumProcessingWidget)
#include "tst_spectrumprocessingwidget.moc"
