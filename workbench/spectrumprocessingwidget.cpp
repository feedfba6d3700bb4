/*
 * Builds the spectrum processing widget: the main and preview plots, the result table over a
 * sorted proxy of the library model, shortcuts, the export menu, and the connections from every
 * control. Control changes do not redraw directly. They OR Update flags into pendingUpdates, and
 * one queued carryOutUpdates call per event-loop turn redraws, shows the lines again, identifies
 * and latches lines, in that order. Processing changes also empty processedCache. The options for
 * processing are read fresh from the controls on each call. The lines on the main canvas show the
 * user's control points, proposed peaks or hand-placed lines, depending on the background method,
 * the edit button and the search method, and handleLinesChanged stores the user's edits back into
 * controlPoints or manualLines.
 */
#include "spectrumprocessingwidget.h"
#include "ui_spectrumprocessingwidget.h"

#include "cachedlabelscaledraw.h"
#include "correlationparametersdialog.h"
#include "fingerprint.h"
#include "identificationdata.h"
#include "horizontalzoomrectpicker.h"
#include "lineselectplotcanvas.h"
#include "mineralsortfilterproxymodel.h"
#include "logcategories.h"
#include "newmineralpicdialog.h"
#include "ramanlibrarymodel.h"
#include "richtextitemdelegate.h"
#include "rlibrary.h"
#include "splinebaseline.h"
#include "wheelforscrolling.h"

#include <qwt_legend.h>
#include <qwt_plot_grid.h>

#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace {

// Style option carrying the table's own font and metrics, so that sizes measured with it match the
// cells as the table paints them. Both tableRowHeight and formulaColumnWidth use it.
QStyleOptionViewItem cellOptions(QTableView *table)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.fontMetrics = QFontMetrics(table->font());
    return option;
}

// Each position once (first occurrence), ascending.
QVector<double> distinctSorted(QVector<double> positions)
{
    // Sorting brings equal values together so that unique can drop the repeats, e.g. {3, 1, 3}
    // becomes {1, 3, 3} and then {1, 3}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// As resizeColumnsToContents, but the formula column takes its width from a
// sample instead of laying out every formula's rich text.
void fitColumnsToContents(QTableView *table)
{
    const QHeaderView *header = table->horizontalHeader();
    // Logical index of the last visual section when the header stretches it, otherwise -1. That
    // column keeps the width the header gives it instead of one fitted to its contents.
    const int stretched = header->stretchLastSection() ? header->logicalIndex(header->count() - 1) : -1;
    for (int column = 0; column < header->count(); ++column) {
        if (column != 2 && column != stretched)
            table->resizeColumnToContents(column);
    }
    // Column 2 is skipped in the loop and sized here from the delegate's sample width.
    table->setColumnWidth(2, formulaColumnWidth(table));
}

} // namespace

// One-line cell height measured for the text "M", raised to the delegate's sample formula height
// when column 2 has a rich-text delegate. The constructor uses it as the fixed height of every
// row.
int tableRowHeight(QTableView *table)
{
    QStyleOptionViewItem option = cellOptions(table);
    option.text = QStringLiteral("M");
    option.features |= QStyleOptionViewItem::HasDisplay;
    // The empty content size lets the style add its own item margins around the text.
    const QSize cell = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
    int formulaHeight = 0;
    if (auto *delegate = qobject_cast<RichTextItemDelegate *>(table->itemDelegateForColumn(2)))
        formulaHeight = delegate->sampleFormulaHeight(cellOptions(table));
    return std::max(cell.height(), formulaHeight);
}

int formulaColumnWidth(QTableView *table)
{
    // Without a RichTextItemDelegate on column 2 the column keeps its current width.
    auto *delegate = qobject_cast<RichTextItemDelegate *>(table->itemDelegateForColumn(2));
    return delegate ? delegate->sampleTextWidth(cellOptions(table)) : table->columnWidth(2);
}

SpectrumProcessingWidget::SpectrumProcessingWidget(QWidget *parent)
    : QWidget(parent)
    , libraryModel(new RamanLibraryModel(this))
    , proxyModel(new MineralSortFilterProxyModel(this))
    , ui(new Ui::SpectrumAnalysisWidget)
{
    // Queued, so setupSplitters runs only after the constructor has returned and the event loop
    // gets control, once the splitters exist and are laid out.
    QMetaObject::invokeMethod(this, "setupSplitters", Qt::QueuedConnection);
    ui->setupUi(this);
    keepWheelForScrolling(ui->leftScrollArea);
    keepWheelForScrolling(ui->rightScrollArea);
    parametersDialog = new CorrelationParametersDialog(this);

    // mainCanvas() static_casts the main plot's canvas to LineSelectPlotCanvas, so the main plot
    // must keep this canvas.
    auto *canvas = new LineSelectPlotCanvas(ui->mainPlot);
    ui->mainPlot->setCanvas(canvas);
    canvas->setCursorEnabled(false);

    auto *grid = new QwtPlotGrid;
    grid->setMajorPen(QColor(QStringLiteral("#CCCCCC")), 0, Qt::SolidLine);
    grid->setMinorPen(QColor(QStringLiteral("#DDDDDD")), 1, Qt::DashLine);
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->attach(ui->mainPlot);

    ui->TViewRaBib->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The delegate has to be in place before tableRowHeight is called below, because that function
    // looks for it on column 2.
    ui->TViewRaBib->setItemDelegateForColumn(2, new RichTextItemDelegate(ui->TViewRaBib));

    proxyModel->setSortRole(RamanLibraryModel::SortRole);
    proxyModel->setSourceModel(libraryModel);
    // The proxy does not re-sort when the source changes. Sorting happens only on explicit sort
    // calls, such as the one below and updateSort.
    proxyModel->setDynamicSortFilter(false);

    // A drag on the preview plot selects an x range, and zoomToDrag zooms to it.
    auto *picker = new HorizontalZoomRectPicker(ui->previewPlot->canvas());
    connect(picker, qOverload<const QPolygon &>(&QwtPicker::selected), this, &SpectrumProcessingWidget::zoomToDrag);

    ui->previewPlot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->previewPlot, &QWidget::customContextMenuRequested, this, &SpectrumProcessingWidget::doZoomContextMenu);

    for (QwtPlot *plot : {ui->mainPlot, ui->previewPlot}) {
        auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(plot->canvas());
        plotCanvas->setFrameStyle(QFrame::NoFrame);
        plot->setCanvasBackground(QBrush(Qt::white));
        useCachedLabelScaleDraws(plot);
    }
    ui->previewPlot->canvas()->setCursor(Qt::SplitHCursor);

    auto *findShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    findShortcut->setContext(Qt::WindowShortcut);
    connect(findShortcut, &QShortcut::activated, this,
            [this] { ui->EditScrollToInput->setFocus(Qt::OtherFocusReason); });
    auto *resultShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+G")), this);
    resultShortcut->setContext(Qt::WindowShortcut);
    // Ctrl+G selects the first row in the proxy's current order, which is the top of the table as
    // sorted.
    connect(resultShortcut, &QShortcut::activated, this, [this] {
        ui->TViewRaBib->selectionModel()->select(ui->TViewRaBib->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    ui->buttonEditControlPoints->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));

    QTableView *table = ui->TViewRaBib;
    table->verticalHeader()->hide();
    // A fixed row height saves the view from measuring every row, and rich-text formulas would
    // make that costly.
    table->verticalHeader()->setDefaultSectionSize(tableRowHeight(table));
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setModel(proxyModel);
    table->sortByColumn(0, Qt::DescendingOrder);
    // The view's sort indicator and the proxy's order are both set, because dynamic sorting is
    // off.
    proxyModel->sort(0, Qt::DescendingOrder);
    // table->model() is proxyModel here, so the row count label follows each proxy reset.
    connect(table->model(), &QAbstractItemModel::modelReset, this, &SpectrumProcessingWidget::updateRowCountDisplay);

    // Room for six wide characters, so the label keeps its width as the count changes.
    ui->lNumRows->setMinimumWidth(ui->lNumRows->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM")));
    updateRowCountDisplay();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &SpectrumProcessingWidget::sampleInfoPictureMenuRequested);

    connectControls();

    auto *saveMenu = new QMenu(this);
    saveMenu->addActions({ui->actionExportForLibrary, ui->actionExportProcessed, ui->actionExportRaw,
                          ui->actionExportReference, ui->actionExportPeakList});
    ui->tButtSave->setMenu(saveMenu);
    // The tool button and these three actions share one slot, which tells them apart by sender().
    for (QAction *action : {ui->actionExportProcessed, ui->actionExportRaw, ui->actionExportReference})
        connect(action, &QAction::triggered, this, &SpectrumProcessingWidget::exportSampleSpectrum);
    connect(ui->tButtSave, &QToolButton::clicked, this, &SpectrumProcessingWidget::exportSampleSpectrum);
    connect(ui->actionExportForLibrary, &QAction::triggered, this, &SpectrumProcessingWidget::exportForLibrary);
    connect(ui->actionExportPeakList, &QAction::triggered, this, &SpectrumProcessingWidget::exportPeaksList);

    connect(ui->actionAutoYZoom, &QAction::toggled, this, &SpectrumProcessingWidget::setAutoAdjustY);
    connect(ui->actionResetZoom, &QAction::triggered, this, &SpectrumProcessingWidget::zoomReset);
    connect(ui->actionClearSelected, &QAction::triggered, table, &QAbstractItemView::clearSelection);
    table->resizeColumnsToContents();

    // Without a parent of its own the widget owns the dialog, which would leak otherwise.
    newPictureDialog = new NewMineralPicDialog(parentWidget() ? parentWidget() : this);
    ui->mainPlot->insertLegend(new QwtLegend, QwtPlot::TopLegend, -1);
    ui->mainPlot->updateLegend();

    // Until the first spectrum the plots show the crop range.
    const QRectF empty = emptyPlotRect();
    for (QwtPlot *plot : {ui->mainPlot, ui->previewPlot}) {
        plot->setAxisScale(QwtPlot::xBottom, empty.left(), empty.right());
        plot->setAxisScale(QwtPlot::yLeft, empty.top(), empty.bottom());
    }
}

SpectrumProcessingWidget::~SpectrumProcessingWidget()
{
    // Only the generated ui is deleted by hand. The models, dialogs and plot items have Qt
    // parents.
    delete ui;
}

// Each control either calls updateProcessing, when the processed curve changes (this empties the
// cache and requests redraw, identification and line refresh), or requests only the narrower
// Update parts it affects.
void SpectrumProcessingWidget::connectControls()
{
    LineSelectPlotCanvas *canvas = mainCanvas();
    connect(ui->resultSelectCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                ui->EditResult->setEnabled(index == 2);
                // When updateResultText changes the text, the textChanged connection below already
                // emits resultChanged. The check emits it only in the case that would otherwise be
                // missed, so it is never sent twice.
                const QString before = ui->EditResult->text();
                updateResultText();
                // The choice changes the result also where its text stays.
                if (ui->EditResult->text() == before)
                    emit resultChanged();
            });
    connect(ui->buttonSaveResults, &QPushButton::clicked, this, &SpectrumProcessingWidget::saveRequested);
    connect(canvas, &LineSelectPlotCanvas::fileDroppedOnWidget, this, &SpectrumProcessingWidget::fileDroppedOnWidget);
    connect(ui->cBoxBinning, &QGroupBox::toggled, this, &SpectrumProcessingWidget::updateProcessing);
    // Both smoothing spin boxes go through coupleSmoothing, which keeps the width odd and at least
    // the order plus 2.
    connect(ui->smoothOrder, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int order) { coupleSmoothing(ui->smoothWidth->value(), order); });
    connect(ui->smoothWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int width) { coupleSmoothing(width, ui->smoothOrder->value()); });
    connect(ui->cBoxBackgroundMethod, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // updateLinePickMode reads the method index, so it runs after the processing request for
        // the new method.
        updateProcessing();
        updateLinePickMode();
        ui->backgroundOptionsStack->setCurrentIndex(index);
    });
    connect(ui->orderSpinBox, qOverload<int>(&QSpinBox::valueChanged), this, &SpectrumProcessingWidget::updateProcessing);
    connect(ui->buttonEditControlPoints, &QCheckBox::toggled, this, &SpectrumProcessingWidget::updateLinePickMode);
    connect(ui->buttonResetControlPoints, &QPushButton::clicked, this, [this] {
        // With no control points left, showLinesOfMode falls back to the spline's own support
        // points.
        controlPoints.clear();
        updateLinePickMode();
    });
    connect(parametersDialog, &CorrelationParametersDialog::parametersChanged, this, [this] {
        updateProcessing();
        updateLinePickMode();
    });
    connect(ui->cBoxIgnoreOtherLines, &QCheckBox::toggled, this, &SpectrumProcessingWidget::updateProcessing);
    connect(ui->searchMethodCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        updateLinePickMode();
        ui->searchMethodControls->setCurrentIndex(index);
    });
    connect(canvas, &LineSelectPlotCanvas::linesChanged, this, &SpectrumProcessingWidget::handleLinesChanged);
    connect(ui->buttonAutoLines, &QPushButton::clicked, this, &SpectrumProcessingWidget::proposePeakLines);
    connect(ui->buttonClearLines, &QPushButton::clicked, canvas, &LineSelectPlotCanvas::clearLines);
    connect(ui->cBoxShowAutoLines, &QCheckBox::toggled, this, &SpectrumProcessingWidget::updateLinePickMode);
    connect(ui->cBoxEnableSnapping, &QCheckBox::toggled, this, &SpectrumProcessingWidget::updateLineSnapMode);
    connect(ui->peakSensitivitySlider, &QSlider::valueChanged, this, [this] {
        // Sensitivity changes the proposed peaks and the scores but not the processed curve, so no
        // processing is requested.
        updateLinePickMode();
        requestUpdate(Identify);
    });
    connect(ui->cBoxLimitCorrelate, &QCheckBox::toggled, this, [this] { requestUpdate(Identify); });
    connect(ui->buttonEditCorrelationParams, &QPushButton::clicked, parametersDialog, &QDialog::show);
    connect(ui->buttonEditCorrelationParams2, &QPushButton::clicked, parametersDialog, &QDialog::show);
    connect(ui->actionStartLCSearch, &QAction::triggered, this, &SpectrumProcessingWidget::startTwoMineralSearch);
    connect(ui->actionShowScatter, &QAction::toggled, this, [this] { requestUpdate(Redraw); });
    connect(ui->cBoxSubBg, &QGroupBox::toggled, this, &SpectrumProcessingWidget::updateProcessing);
    connect(ui->cBoxShowBackgroundSeparate, &QCheckBox::toggled, this, &SpectrumProcessingWidget::updateProcessing);
    connect(ui->cBoxMovePoints, &QCheckBox::toggled, this, &SpectrumProcessingWidget::updateProcessing);
    connect(ui->EditScrollToInput, &QLineEdit::textChanged, this, &SpectrumProcessingWidget::applyTableFilter);
    connect(ui->elementFilter, &QLineEdit::textChanged, this, &SpectrumProcessingWidget::applyTableFilter);
    connect(ui->sBoxCmMin, qOverload<int>(&QSpinBox::valueChanged), this, &SpectrumProcessingWidget::handleCropChanged);
    connect(ui->sBoxCmMax, qOverload<int>(&QSpinBox::valueChanged), this, &SpectrumProcessingWidget::handleCropChanged);
    connect(ui->cBoxShowCutVecs, &QGroupBox::toggled, this, &SpectrumProcessingWidget::updateProcessing);
    // The references change, the processing and the scores do not.
    connect(ui->TViewRaBib->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Latching only moves the existing lines onto the redrawn curves, and the scores stay as
        // they are.
        requestUpdate(Redraw | LatchLines);
        updateResultText();
        emit resultChanged(); // the picked row's score, whatever its name
    });
    connect(ui->gBoxEnableIdentify, &QGroupBox::toggled, this, [this] { requestUpdate(Identify); });
    connect(ui->cBoxAddSpec, &QCheckBox::toggled, this, [this] { requestUpdate(Redraw); });
    connect(ui->EditResult, &QLineEdit::textChanged, this, &SpectrumProcessingWidget::resultChanged);
}

void SpectrumProcessingWidget::setupSplitters()
{
    // QSplitter scales the sizes to fit, so 8000 to 1 gives nearly all the room to the first pane
    // and leaves the second at about its minimum.
    ui->leftRightSplitter->setSizes({8000, 1});
    ui->plotSplitter->setSizes({8000, 1});
}

void SpectrumProcessingWidget::updateRowCountDisplay()
{
    // Locale-formatted, e.g. 12345 shows as "12,345" in an English locale.
    ui->lNumRows->setText(QLocale().toString(proxyModel->rowCount()));
}

void SpectrumProcessingWidget::setSaveButtonHidden(bool hidden)
{
    ui->buttonSaveResults->setHidden(hidden);
}

LineSelectPlotCanvas *SpectrumProcessingWidget::mainCanvas() const
{
    // The static_cast holds because the constructor installed a LineSelectPlotCanvas on the main
    // plot.
    return static_cast<LineSelectPlotCanvas *>(ui->mainPlot->canvas());
}

void SpectrumProcessingWidget::setLibrary(QSharedPointer<RLibrary> newLibrary)
{
    if (library)
        disconnect(library.data(), nullptr, this, nullptr);
    library = std::move(newLibrary);
    // A null library leaves the table with its current rows.
    if (!library)
        return;
    // A library that is still loading fills the table through dataChanged once it is done. One
    // that has finished loading fills it right away below.
    connect(library.data(), &RLibrary::dataChanged, this, &SpectrumProcessingWidget::updateLibraryData,
            Qt::UniqueConnection);
    if (library->loadHasEnded())
        updateLibraryData();
}

void SpectrumProcessingWidget::updateLibraryData()
{
    // Library rows always start with the reference curves shown. Requires a non-null library,
    // which both callers ensure.
    ui->cBoxAddSpec->setChecked(true);
    QVector<rruff_infos> infos;
    const int count = library->count();
    infos.reserve(count);
    for (int i = 0; i < count; ++i)
        infos.append(library->info(i));
    libraryModel->setLibraryData(infos);

    QTableView *table = ui->TViewRaBib;
    table->setSortingEnabled(true);
    fitColumnsToContents(table);
    // Column 0 is sorted descending again after the model reset, as in the constructor.
    table->sortByColumn(0, Qt::DescendingOrder);
    requestUpdate(Identify);
}

bool SpectrumProcessingWidget::libraryLoaded() const
{
    // Asked instead of the lock, which a running load holds for its whole run.
    return library && library->loadHasEnded();
}

// Flags are ORed in, and only the first request of a turn queues a call. For example,
// updateProcessing (Redraw|Identify|RefreshLines = 11) followed by requestUpdate(Identify) leaves
// pendingUpdates at 11 with one queued carryOutUpdates.
void SpectrumProcessingWidget::requestUpdate(int parts)
{
    pendingUpdates |= parts;
    if (updatesQueued)
        return;
    updatesQueued = true;
    QMetaObject::invokeMethod(this, &SpectrumProcessingWidget::carryOutUpdates, Qt::QueuedConnection);
}

void SpectrumProcessingWidget::carryOutUpdates()
{
    // Both the flag and the bits are cleared before any work, so requests made during the work
    // queue a new call instead of being lost.
    updatesQueued = false;
    const int parts = std::exchange(pendingUpdates, 0);
    if (parts & Redraw)
        redrawPlots();
    // The manual search asks the lines, so they follow the processing first.
    if (parts & RefreshLines)
        showLinesOfMode();
    if (parts & Identify)
        runIdentification();
    if (parts & LatchLines)
        mainCanvas()->latchLinesToNewYValues();
}

void SpectrumProcessingWidget::drawPendingRedraw()
{
    // Draws now without clearing the Redraw bit, so the queued pass still redraws.
    if (pendingUpdates & Redraw)
        redrawPlots();
}

void SpectrumProcessingWidget::updateSort()
{
    // Needed because dynamic sorting is off. It re-applies the proxy's current column and order.
    proxyModel->sort(proxyModel->sortColumn(), proxyModel->sortOrder());
}

// Processing controls

ProcessingOptions SpectrumProcessingWidget::processingOptions() const
{
    // Defaults used when a group is unchecked: smoothing order 2 and width 5, decimation 4, and
    // spline order 8. The Goldindec background is used unless the method is 1 or 2.
    ProcessingOptions options;
    options.smoothOrder = 2;
    options.smoothWidth = 5;
    options.goldindecDecimation = 4;
    options.splineOrder = 8;
    options.movePoints = false;
    options.useGoldindec = 1;
    if (ui->cBoxShowCutVecs->isChecked()) {
        options.cropMin = ui->sBoxCmMin->value();
        options.cropMax = ui->sBoxCmMax->value();
        // Crop assigns flags, and the later options are ORed in.
        options.flags = ProcessingFlag::Crop;
    }
    if (ui->cBoxBinning->isChecked()) {
        options.smoothOrder = ui->smoothOrder->value();
        options.smoothWidth = ui->smoothWidth->value();
        options.flags |= ProcessingFlag::Smooth;
    }
    if (ui->cBoxSubBg->isChecked())
        options.flags |= ProcessingFlag::SubtractBaseline;
    const int method = ui->cBoxBackgroundMethod->currentIndex();
    // Methods 1 and 2 use a spline whose order comes from the spin box. Method 0 keeps Goldindec.
    if (method == 1 || method == 2) {
        options.useGoldindec = 0;
        options.splineOrder = ui->orderSpinBox->value();
    }
    if (ui->cBoxMovePoints->isChecked())
        options.movePoints = true;
    // User control points count only with method 2, and they turn moving points off even when its
    // box is checked.
    if (!controlPoints.isEmpty() && method == 2) {
        options.controlPoints = controlPoints;
        options.movePoints = false;
    }
    return options;
}

RamanData<Wavenumbers> SpectrumProcessingWidget::processedSpectrum() const
{
    // Rebins and processes on every call, with nothing cached here.
    return processSpectrum(spectrum.rebinnedToCommonGrid(), processingOptions());
}

RamanData<Wavenumbers> SpectrumProcessingWidget::processedSpectrumWithoutBackground() const
{
    ProcessingOptions options = processingOptions();
    // Only the baseline subtraction is removed. Crop and smoothing stay, so the curve matches the
    // processed one before its background is taken off.
    options.flags &= ~ProcessingFlag::SubtractBaseline;
    return processSpectrum(spectrum.rebinnedToCommonGrid(), options);
}

void SpectrumProcessingWidget::coupleSmoothing(int width, int order)
{
    // Width is raised to at least order + 2 and then made odd. For example, width 4 with order 3
    // gives max(4, 5) = 5, and width 6 with order 2 gives 6, then 7.
    int w = std::max(width, order + 2);
    if (w % 2 == 0)
        ++w;
    {
        // The blocker keeps setValue from re-entering this function through the width spin box's
        // valueChanged connection.
        const QSignalBlocker blocker(ui->smoothWidth);
        ui->smoothWidth->setValue(w);
    }
    updateProcessing();
    updateLinePickMode();
}

// Requests of one event-loop turn are carried out once at its end.
void SpectrumProcessingWidget::updateProcessing()
{
    // An empty cache marks the processed curve as out of date.
    processedCache = RamanData<Wavenumbers>();
    requestUpdate(Redraw | Identify | RefreshLines);
}

void SpectrumProcessingWidget::handleCropChanged()
{
    processedCache = RamanData<Wavenumbers>();
    updateProcessing();
}

const RamanData<Wavenumbers> &SpectrumProcessingWidget::currentSpectrum() const
{
    return spectrum;
}

void SpectrumProcessingWidget::setSpectrum(RamanData<Wavenumbers> newSpectrum)
{
    // The two-mineral searches belong to the spectrum they were started for.
    endTwoMineralSearches();
    // The old spectrum's lines, control points and hand-placed lines are cleared, so none of them
    // carry over to the new one.
    spectrum = std::move(newSpectrum);
    mainCanvas()->clearLines();
    controlPoints.clear();
    manualLines.clear();
    updateProcessing();
    applyTableFilter();
    updateLinePickMode();
    // Only the first non-empty spectrum resets the zoom. Later spectra keep the user's zoom.
    if (!zoomInitialised && !spectrum.x.isEmpty() && !spectrum.y.isEmpty()) {
        zoomInitialised = true;
        zoomResetMain();
        zoomResetPreview();
    }
    // The host sees the new spectrum drawn and scored when this returns.
    carryOutUpdates();
}

// Line modes

bool SpectrumProcessingWidget::editingControlPoints() const
{
    // Control points are edited only with background method 2 and the edit button checked.
    return ui->cBoxBackgroundMethod->currentIndex() == 2 && ui->buttonEditControlPoints->isChecked();
}

void SpectrumProcessingWidget::updateLinePickMode()
{
    LineSelectPlotCanvas *canvas = mainCanvas();
    canvas->setLineRenderMode(SpectrumLineMarker::VerticalLine);
    // With the canvas's signals blocked, clearing and re-placing lines does not reach
    // handleLinesChanged, which would overwrite controlPoints or manualLines with the shown lines.
    const QSignalBlocker blocker(canvas);
    canvas->clearLines();

    const bool editing = editingControlPoints();
    QCheckBox *separate = ui->cBoxShowBackgroundSeparate;
    {
        // Blocked so that forcing the box does not request processing itself. The call below does
        // that once.
        const QSignalBlocker separateBlocker(separate);
        // The user's own state is kept as a property on the box. It is stored only while the
        // property is unset, so repeated calls during editing do not replace it with the forced
        // true, and leaving edit mode restores it and unsets it.
        const char *wasChecked = "wasChecked";
        if (editing) {
            // While control points are edited the background is always shown.
            if (!separate->property(wasChecked).isValid())
                separate->setProperty(wasChecked, separate->isChecked());
            separate->setChecked(true);
            separate->setEnabled(false);
        } else {
            separate->setEnabled(true);
            if (separate->property(wasChecked).isValid()) {
                separate->setChecked(separate->property(wasChecked).toBool());
                separate->setProperty(wasChecked, QVariant());
            }
        }
    }
    // The lines snap to the curve as it is drawn with the current options.
    updateProcessing();
    drawPendingRedraw();
    showLinesOfMode();
    // The lines were just shown, so the queued pass does not show them again.
    pendingUpdates &= ~RefreshLines;
}

void SpectrumProcessingWidget::showLinesOfMode()
{
    LineSelectPlotCanvas *canvas = mainCanvas();
    const QSignalBlocker blocker(canvas);
    // In edit mode the cursor is on and the lines are drawn as point markers: the user's control
    // points, or else the support points of the spline baseline fitted to the curve before
    // subtraction.
    if (editingControlPoints()) {
        canvas->setCursorEnabled(true);
        canvas->setLineRenderMode(SpectrumLineMarker::PointMarker);
        if (!controlPoints.isEmpty()) {
            showLines(controlPoints);
        } else {
            const ProcessingOptions options = processingOptions();
            RamanData<Wavenumbers> support;
            splineBaseline(processedSpectrumWithoutBackground(), options.splineOrder, options.movePoints, &support);
            showLines(support.x);
        }
        return;
    }
    canvas->setLineRenderMode(SpectrumLineMarker::VerticalLine);
    const int method = ui->searchMethodCombo->currentIndex();
    QVector<double> lines;
    // Method 0 with the box checked shows the peaks of the automatic fingerprint of the processed
    // curve scaled to its maximum. Method 2 shows the hand-placed lines. Any other case gets an
    // empty list, which clears the lines.
    if (method == 0 && ui->cBoxShowAutoLines->isChecked()) {
        drawPendingRedraw();
        if (!processedCache.x.isEmpty()) {
            const CorrelationParameters p = parametersDialog->parameters(ui->peakSensitivitySlider->value());
            lines = SpectrumFingerprint(processedCache.normalizedToMaximum(), p).peakPositions();
        }
    } else if (method == 2) {
        lines = manualLines;
    }
    showLines(lines);
    // Lines can be placed by hand only with method 2.
    canvas->setCursorEnabled(method == 2);
}

void SpectrumProcessingWidget::updateLineSnapMode()
{
    // Control points snap to minima of the curve, and peak lines snap to maxima when snapping is
    // on.
    SpectrumLineMarker::SnapMode mode = SpectrumLineMarker::NoSnapping;
    if (editingControlPoints())
        mode = SpectrumLineMarker::SnapToMinimum;
    else if (ui->cBoxEnableSnapping->isChecked())
        mode = SpectrumLineMarker::SnapToMaximum;
    mainCanvas()->setSnapMode(mode);
}

void SpectrumProcessingWidget::showLines(const QVector<double> &positions)
{
    drawPendingRedraw(); // the lines snap to the current curve
    LineSelectPlotCanvas *canvas = mainCanvas();
    canvas->clearLines();
    // Lines outside the processed spectrum have no curve to stand on.
    const bool anyCurve = !processedCache.x.isEmpty();
    for (double x : positions) {
        // For example, with processed x running from 100 to 1200, a line at 50 is skipped. With no
        // processed curve every position is shown. Relies on x being ascending.
        if (!anyCurve || (x >= processedCache.x.first() && x <= processedCache.x.last()))
            canvas->placeLineAt(x);
    }
    // Re-applied after placing, since the mode depends on editing and on the snapping box.
    updateLineSnapMode();
}

// Reads the canvas's line positions as a distinct sorted list. Edited control points change the
// baseline and so ask for reprocessing. Hand-placed lines only ask for identification. In other
// modes the positions are not kept.
void SpectrumProcessingWidget::handleLinesChanged()
{
    QVector<double> positions;
    for (const SpectrumLineMarker *marker : mainCanvas()->lineMarkers())
        positions.append(marker->xValue());
    positions = distinctSorted(positions);

    if (editingControlPoints()) {
        controlPoints = positions;
        updateProcessing();
    } else if (ui->searchMethodCombo->currentIndex() == 2) {
        manualLines = positions;
        requestUpdate(Identify);
    }
}

void SpectrumProcessingWidget::proposePeakLines()
{
    // Peaks of the automatic fingerprint, forced whatever search method is chosen.
    showLines(queryFingerprint(true).peakPositions());
    updateProcessing();
}

// Stores the widget's identification result, then the plot and table pictures, into data.
void storeIdentification(const SpectrumProcessingWidget &processing, IdentificationData &data)
{
    storeIdentificationResult(processing.identificationResult(), data);
    data.searchresult = processing.spectrumPlotImage();
    data.searchresultTable = processing.resultTableImage();
}
