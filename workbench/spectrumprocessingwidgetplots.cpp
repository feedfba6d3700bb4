// Drawing and zooming of SpectrumProcessingWidget.
#include "spectrumprocessingwidget.h"
#include "ui_spectrumprocessingwidget.h"

#include "fingerprint.h"
#include "lineselectplotcanvas.h"
#include "logcategories.h"
#include "mineralsortfilterproxymodel.h"
#include "rlibrary.h"
#include "spectrumlinemarker.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_histogram.h>
#include <qwt_scale_div.h>

#include <QMap>
#include <QMenu>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Collects what the main and preview plots show and draws it there. plotData gathers the processed
// spectrum, an optional separate background and up to maxDrawnReferences selected library spectra,
// each scaled to its maximum. redrawPlots turns that data into curves on both plots plus an
// optional histogram of library line frequencies, and keeps each library row's colour index in
// curveColours across redraws. The zoom functions size the axes from curvesBoundingRect over the
// attached curves and call drawPendingRedraw first. A drag on the preview plot sets the main
// plot's x range, and when correlation is limited to the view, a new identification is requested.
const char *const referenceColours[] = {"#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                        "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22"};
constexpr int referenceColourCount = 8;
constexpr int maxDrawnReferences = 15;
// Narrower drags on the preview plot are clicks, not zooms.
constexpr int minimumZoomDragPixels = 4;

// The curve takes the sample vectors and is owned by the plot it is attached to.
QwtPlotCurve *makeCurve(const RamanData<Wavenumbers> &data, QColor colour, const QString &title)
{
    auto *curve = new QwtPlotCurve(title);
    curve->setSamples(data.x, data.y);
    curve->setPen(colour, 1);
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    return curve;
}

bool hasPoints(const RamanData<Wavenumbers> &data)
{
    return !data.x.isEmpty() && !data.y.isEmpty();
}

bool hasCurves(QwtPlot *plot)
{
    return !plot->itemList(QwtPlotItem::Rtti_PlotCurve).isEmpty();
}

// Divides y by scale as normalizedToMaximum would have: a zero or non-finite
// maximum leaves the values as they are.
void divideByMaximum(QVector<double> &y, double maximum)
{
    if (maximum == 0.0 || !std::isfinite(maximum))
        return;
    for (double &value : y)
        value /= maximum;
}

// Upper end of the main plot's y axis over data: share of the data's height
// above its highest point, or more when the peak labels need more room
// there. At most half of a shown canvas goes to the labels.
double yAxisTop(const QwtPlot *plot, const QRectF &data, double share)
{
    double room = share * data.height();
    const QWidget *canvas = plot->canvas();
    if (canvas->isVisible() && canvas->height() > 0) {
        const double labelShare = std::min(double(labelExtent(canvas->fontMetrics())) / canvas->height(), 0.5);
        room = std::max(room, data.height() * labelShare / (1.0 - labelShare));
    }
    return data.bottom() + room;
}

} // namespace

// Picks the smallest colour index no row holds yet, wrapped into the palette. For example, held
// indices {0, 1, 3} give 2; when 0 to 7 are all held, 8 wraps to 0 and colours repeat.
int nextColourIndex(const QHash<int, int> &curveColours)
{
    int c = 0;
    while (std::find(curveColours.cbegin(), curveColours.cend(), c) != curveColours.cend())
        ++c;
    return c % referenceColourCount;
}

// Appends "-n" to repeated names until the title is unused. For example, "A", "A", "A-1" give "A",
// "A-1", "A-1-1", because the third name clashes with the title just made for the second.
QStringList uniqueCurveTitles(const QStringList &names)
{
    QStringList titles;
    QSet<QString> used;
    for (const QString &name : names) {
        QString title = name;
        for (int n = 1; used.contains(title); ++n)
            title = name + QLatin1Char('-') + QString::number(n);
        used.insert(title);
        titles.append(title);
    }
    return titles;
}

// Counts peaks in bins 10 units wide keyed by the truncated position/10, and scales each bin
// height by the fullest bin. For example, peaks 101, 105 and 215 give the bin 100 to 110 with
// height 1.0 and the bin 210 to 220 with height 0.5. An empty input gives no samples.
QVector<QwtIntervalSample> lineFrequencyBands(const QVector<QVector<double>> &peakPositionsPerMineral)
{
    QMap<int, double> counts;
    for (const QVector<double> &peaks : peakPositionsPerMineral) {
        for (double p : peaks)
            counts[int(p / 10.0)] += 1.0;
    }
    double maxCount = 0.0;
    for (double count : qAsConst(counts))
        maxCount = std::max(maxCount, count);
    QVector<QwtIntervalSample> samples;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        samples.append(QwtIntervalSample(it.value() / maxCount, it.key() * 10.0, (it.key() + 1) * 10.0));
    return samples;
}

// Returns the curves' data extent. With both limits finite, only samples inside [xMin, xMax] count
// for y and the limits become the x edges; NaN limits leave x unrestricted.
QRectF curvesBoundingRect(QwtPlot *plot, double xMin, double xMax)
{
    // The rect starts at y 0, so the y span always includes 0.
    QRectF rect;
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::min();
    const bool limited = std::isfinite(xMin) && std::isfinite(xMax);
    for (const QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        const auto *curve = static_cast<const QwtPlotCurve *>(item);
        for (size_t i = 0; i < curve->dataSize(); ++i) {
            const QPointF sample = curve->sample(int(i));
            minX = std::min(minX, sample.x());
            maxX = std::max(maxX, sample.x());
            if (limited && (sample.x() < xMin || sample.x() > xMax))
                continue;
            rect.setTop(std::min(rect.top(), sample.y()));
            rect.setBottom(std::max(rect.bottom(), sample.y()));
        }
    }
    rect.setLeft(limited ? xMin : minX);
    rect.setRight(limited ? xMax : maxX);
    rect = rect.normalized();
    // The lower end is held at -0.2 at most, so deep negative values do not stretch the axis.
    if (rect.top() < -0.2)
        rect.setTop(-0.2);
    return rect;
}

// Default ranges when no curve is shown: the spin boxes' x range, at least 1 wide, and y from 0 to
// 1. For example, min 100 and max 50 give x 100 to 101.
QRectF SpectrumProcessingWidget::emptyPlotRect() const
{
    const double left = ui->sBoxCmMin->value();
    const double right = std::max(ui->sBoxCmMax->value(), ui->sBoxCmMin->value() + 1);
    return QRectF(QPointF(left, 0.0), QPointF(right, 1.0));
}

SpectrumPlotData SpectrumProcessingWidget::plotData()
{
    SpectrumPlotData d;
    // The processed spectrum is computed once and reused until processedCache is emptied.
    if (!hasPoints(processedCache))
        processedCache = processedSpectrum();

    if (ui->cBoxSubBg->isChecked() && ui->cBoxShowBackgroundSeparate->isChecked()) {
        const RamanData<Wavenumbers> withBackground = processedSpectrumWithoutBackground();
        double maximum = 0.0;
        // maximum receives the scale used here, so the background below is divided by the same
        // factor and lines up with this curve.
        d.processed = withBackground.normalizedToMaximum(&maximum);
        // The background is the difference of the two spectra point by point, so it is made only
        // when both have the same length.
        if (withBackground.y.size() == processedCache.y.size()) {
            d.background = withBackground;
            for (int i = 0; i < d.background.y.size(); ++i)
                d.background.y[i] -= processedCache.y[i];
            divideByMaximum(d.background.y, maximum);
        }
    } else {
        d.processed = processedCache.normalizedToMaximum();
    }

    if (!libraryLoaded())
        return d;
    QModelIndexList rows = ui->TViewRaBib->selectionModel()->selectedRows(0);
    // Only the first maxDrawnReferences selected rows are drawn, in selection order, keyed by
    // library row.
    rows = rows.mid(0, maxDrawnReferences);
    for (const QModelIndex &index : qAsConst(rows)) {
        const QModelIndex source = proxyModel->mapToSource(index);
        if (!source.isValid()) {
            qCWarning(lcUiGeneral) << "invalid index:" << source << "retrieved from source index" << index;
            continue;
        }
        const RamanData<Wavenumbers> reference = library->spectrumData(source.row());
        if (hasPoints(reference))
            d.references[source.row()] = reference.normalizedToMaximum();
    }
    return d;
}

void SpectrumProcessingWidget::detachCurves()
{
    // Passing true deletes the detached items, including the histogram lineFrequencyHistogram
    // made.
    ui->mainPlot->detachItems(QwtPlotItem::Rtti_PlotCurve, true);
    ui->mainPlot->detachItems(QwtPlotItem::Rtti_PlotHistogram, true);
    ui->previewPlot->detachItems(QwtPlotItem::Rtti_PlotCurve, true);
}

void SpectrumProcessingWidget::plotCurve(const RamanData<Wavenumbers> &data, const QString &title, QColor colour)
{
    if (data.x.size() != data.y.size()) {
        qCWarning(lcDataAlgorithms) << "inconsistent data given to plot";
        return;
    }
    if (data.x.isEmpty())
        return;
    // Each plot gets its own curve object, since a plot item is attached to one plot at a time.
    makeCurve(data, colour, title)->attach(ui->mainPlot);
    makeCurve(data, colour, title)->attach(ui->previewPlot);
}

void SpectrumProcessingWidget::redrawPlots()
{
    // Cleared first, so the drawPendingRedraw calls made by the zoom functions below do not draw
    // again.
    pendingUpdates &= ~Redraw;
    detachCurves();
    const SpectrumPlotData d = plotData();
    if (ui->cBoxAddSpec->isChecked())
        plotCurve(d.processed, tr("Analysiertes Spektrum"), QColor(QStringLiteral("#1f77b4")));

    // Colours of rows no longer drawn are dropped so nextColourIndex can reuse them, while rows
    // still drawn keep theirs.
    for (auto it = curveColours.begin(); it != curveColours.end();) {
        if (d.references.contains(it.key()))
            ++it;
        else
            it = curveColours.erase(it);
    }
    QVector<int> rows = d.references.keys().toVector();
    QHash<int, QString> names;
    for (int row : qAsConst(rows))
        names[row] = library->info(row).name;
    // Stable sort by name keeps equal names in key order, and the "-n" titles then follow that
    // order.
    std::stable_sort(rows.begin(), rows.end(), [&names](int a, int b) { return names[a] < names[b]; });
    QStringList sortedNames;
    for (int row : qAsConst(rows))
        sortedNames.append(names[row]);
    const QStringList titles = uniqueCurveTitles(sortedNames);
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        if (!curveColours.contains(row))
            curveColours[row] = nextColourIndex(curveColours);
        const QColor colour{QLatin1String(referenceColours[curveColours[row] % referenceColourCount])};
        plotCurve(d.references[row], titles[i], colour);
    }

    if (hasPoints(d.background))
        plotCurve(d.background, tr("Hintergrundsignal"), Qt::black);
    if (ui->actionShowScatter->isChecked() && libraryLoaded())
        lineFrequencyHistogram()->attach(ui->mainPlot);

    zoomResetPreview(); // replots the preview
    ui->mainPlot->replot();
}

// Builds a new histogram, owned by the caller, from one fingerprint per distinct mineral name over
// the rows the proxy currently lets through, so a table filter changes it.
QwtPlotHistogram *SpectrumProcessingWidget::lineFrequencyHistogram() const
{
    // Placeholder rows while the library loads and rows of a library that
    // shrank since the table was filled have no fingerprint.
    const int libraryCount = library->count();
    QSet<QString> seen;
    QVector<QVector<double>> peakLists;
    for (int r = 0; r < proxyModel->rowCount(); ++r) {
        const int source = proxyModel->mapToSource(proxyModel->index(r, 0)).row();
        if (source < 0 || source >= libraryCount)
            continue;
        const QString name = library->info(source).name;
        if (seen.contains(name))
            continue;
        seen.insert(name);
        peakLists.append(library->fingerprint(source).peakPositions());
    }
    auto *histogram = new QwtPlotHistogram(tr("Linienhäufigkeiten"));
    histogram->setSamples(lineFrequencyBands(peakLists));
    histogram->setStyle(QwtPlotHistogram::Outline);
    histogram->setBrush(QBrush(QColor(0x77, 0x77, 0x77, 0x33)));
    histogram->setPen(QColor(QStringLiteral("#777777")), 0, Qt::SolidLine);
    return histogram;
}

// Zoom

void SpectrumProcessingWidget::zoomResetMain()
{
    // A pending redraw must run first, or the bounds would come from stale curves.
    drawPendingRedraw();
    QRectF r = curvesBoundingRect(ui->mainPlot, qQNaN(), qQNaN());
    if (!hasCurves(ui->mainPlot)) {
        r = emptyPlotRect();
    } else {
        // Curves without any extent leave the axes as they are.
        if (r.isEmpty())
            return;
        qCDebug(lcUiGeneral) << "original scale rect:" << r;
        r.setBottom(yAxisTop(ui->mainPlot, r, 0.15));
        qCDebug(lcUiGeneral) << "adjusted scale rect:" << r;
    }
    ui->mainPlot->setAxisScale(QwtPlot::xBottom, r.left(), r.right(), 0);
    ui->mainPlot->setAxisScale(QwtPlot::yLeft, r.top(), r.bottom(), 0);
    ui->mainPlot->replot();
    // With correlation limited to the view, the new x range changes the search input.
    if (ui->searchMethodCombo->currentIndex() == 1 && ui->cBoxLimitCorrelate->isChecked())
        requestUpdate(Identify);
}

void SpectrumProcessingWidget::zoomResetPreview()
{
    drawPendingRedraw();
    QRectF r = curvesBoundingRect(ui->previewPlot, qQNaN(), qQNaN());
    // Unlike the main plot, the preview adds no room for labels.
    if (!hasCurves(ui->previewPlot) || r.isEmpty())
        r = emptyPlotRect();
    ui->previewPlot->setAxisScale(QwtPlot::xBottom, r.left(), r.right());
    ui->previewPlot->setAxisScale(QwtPlot::yLeft, r.top(), r.bottom());
    ui->previewPlot->replot();
}

void SpectrumProcessingWidget::zoomReset()
{
    zoomResetMain();
    zoomResetPreview();
}

// With autoAdjustY, y is fitted to the samples inside the given x range only; otherwise it is
// fitted to all data.
void SpectrumProcessingWidget::updateYAxisScale(double xMin, double xMax)
{
    drawPendingRedraw();
    const QRectF r = autoAdjustY ? curvesBoundingRect(ui->mainPlot, xMin, xMax)
                                 : curvesBoundingRect(ui->mainPlot, qQNaN(), qQNaN());
    // Nothing to measure (no data in the range): the y axis stays.
    if (r.height() <= 0)
        return;
    ui->mainPlot->setAxisScale(QwtPlot::yLeft, r.top(), yAxisTop(ui->mainPlot, r, 0.25), 0);
}

void SpectrumProcessingWidget::setAutoAdjustY(bool on)
{
    // Same state: nothing to refit.
    if (on == autoAdjustY)
        return;
    autoAdjustY = on;
    const QwtInterval x = ui->mainPlot->axisInterval(QwtPlot::xBottom);
    updateYAxisScale(x.minValue(), x.maxValue());
    ui->mainPlot->replot();
}

// Only the first and last points of the drag count, in either order. Spans under
// minimumZoomDragPixels are ignored, and pixels are turned into x values by the preview's scale.
void SpectrumProcessingWidget::zoomToDrag(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    QPoint a = points.first();
    QPoint b = points.last();
    if (a.x() > b.x())
        std::swap(a, b);
    if (b.x() - a.x() < minimumZoomDragPixels)
        return;
    const double x1 = ui->previewPlot->invTransform(QwtPlot::xBottom, a.x());
    const double x2 = ui->previewPlot->invTransform(QwtPlot::xBottom, b.x());
    ui->mainPlot->setAxisScale(QwtPlot::xBottom, x1, x2, 0);
    updateYAxisScale(x1, x2);
    ui->mainPlot->replot();
    if (ui->searchMethodCombo->currentIndex() == 1 && ui->cBoxLimitCorrelate->isChecked())
        requestUpdate(Identify);
}

void SpectrumProcessingWidget::doZoomContextMenu(QPoint pos)
{
    // exec blocks until the menu closes, so the menu can live on the stack.
    QMenu menu;
    menu.addAction(tr("Zoom zurücksetzen"), this, &SpectrumProcessingWidget::zoomReset);
    menu.exec(ui->previewPlot->mapToGlobal(pos));
}
