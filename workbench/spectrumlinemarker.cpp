/*
 * Places a marker line on a spectrum plot and keeps its label readable. setPosition or
 * latchToCurve hands the requested x to snapToSamples. That finds the nearest sample and, when
 * snapping, the largest or smallest y within ten samples either way, refined by a quadratic fit,
 * and stores the result in snappedX and snappedY. Drawing turns that point into pixels, measures
 * the label text once per font and text, and asks labelRect where the rotated label may go. Placed
 * markers on one canvas share a LabelPlacement child of that canvas, so arrangeLabels runs once
 * per set of wanted boxes rather than once for each marker.
 */
#include "spectrumlinemarker.h"

#include "calibration.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_point_data.h>
#include <qwt_scale_map.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// NaN in snappedX or snappedY means there is nothing to draw; NaN in labelOffset means the label
// was never dragged.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Samples searched for the extremum around the requested x, and fitted around it.
constexpr int searchBefore = 10;
constexpr int searchAfter = 10;
constexpr int fitBefore = 5;
constexpr int fitAfter = 5;
// Largest distance (x units) of an accepted vertex from the requested sample.
constexpr double maximumVertexShift = 10.0;
// The fitted c2 must go past this value with the sign the mode needs (below its negative for a
// maximum, above it for a minimum), so near-flat fits are not snapped.
constexpr double minimumCurvature = 5e-5;

const QColor placedColour(QStringLiteral("#777777"));
const QColor snappedColour(QStringLiteral("#ff0000"));
const QColor cursorColour(QStringLiteral("#333333"));

// Counts real measurements only; cache hits in measureText leave it unchanged.
int labelTextMeasurements = 0;

// The arranged labels of a canvas's placed lines, kept while their wanted
// boxes and bounds stay the same, so that the labels are arranged once for
// all the markers that draw them.
class LabelPlacement : public QObject
{
public:
    using QObject::QObject;

    // The placement is parented to the canvas, so it is found again by every marker on that canvas
    // and lives as long as the canvas does.
    static LabelPlacement *of(QWidget *canvas)
    {
        for (QObject *child : canvas->children())
            if (auto *placement = dynamic_cast<LabelPlacement *>(child))
                return placement;
        return new LabelPlacement(canvas);
    }

    // Arranges again only when the wanted boxes or the bounds differ from the last call. Otherwise
    // each marker's call just reads its own entry.
    QRect place(int index, const QVector<QRect> &wanted, const QRect &bounds)
    {
        if (wanted != wantedLabels || bounds != wantedBounds) {
            wantedLabels = wanted;
            wantedBounds = bounds;
            arranged = arrangeLabels(wanted, bounds);
        }
        return arranged.at(index);
    }

private:
    QVector<QRect> wantedLabels;
    QRect wantedBounds;
    QVector<QRect> arranged;
};

struct SnapResult
{
    double x;
    double y;
    bool snapped;
};

// The strict comparison keeps the first of equal extremes. When first equals end, first itself is
// returned.
int extremumIndex(const QVector<double> &y, int first, int end, SpectrumLineMarker::SnapMode mode)
{
    int k = first;
    for (int j = first + 1; j < end; ++j) {
        if (mode == SpectrumLineMarker::SnapToMaximum ? y[j] > y[k] : y[j] < y[k])
            k = j;
    }
    return k;
}

SnapResult snapToSamples(const QVector<double> &x, const QVector<double> &y, double px,
                         SpectrumLineMarker::SnapMode mode)
{
    const int n = std::min(x.size(), y.size());
    // i is the first sample with x not below px. Past the last sample the request stays unsnapped
    // with y 0.
    const int i = int(std::lower_bound(x.cbegin(), x.cbegin() + n, px) - x.cbegin());
    if (i == n)
        return {px, 0.0, false};
    const double xi = x[i];
    const double yi = y[i];

    SnapResult result{px, yi, false};
    if (mode != SpectrumLineMarker::NoSnapping) {
        // The search window is [i-10, i+10), clipped to the data. An extremum found at index 0
        // gives no snap.
        const int k = extremumIndex(y, std::max(i - searchBefore, 0), std::min(i + searchAfter, n), mode);
        if (k == 0)
            return result;
        const double xk = x[k];
        QVector<double> offsets;
        QVector<double> values;
        // The fit window [k-5, k+5) is centred on xk by offsets, so c1 and c0 describe the curve
        // around xk.
        for (int j = std::max(k - fitBefore, 0); j < std::min(k + fitAfter, n); ++j) {
            offsets.append(x[j] - xk);
            values.append(y[j]);
        }
        const QuadraticCoefficients fit = fitQuadratic(offsets, values);
        const double a = fit.c2;
        // The vertex lies at -c1/(2·c2) from xk. For example, c2 = -0.01, c1 = 0.02, c0 = 5 give
        // dv = 1 and yv = 5.01.
        const double dv = std::abs(a) > 1e-12 ? fit.c1 / (-2.0 * a) : notANumber;
        const double yv = a * dv * dv + fit.c1 * dv + fit.c0;
        // The refined x may lie at most 10 x units from the sample at i, which keeps the fit from
        // carrying the marker off to a far vertex.
        const bool plausible = !std::isnan(dv) && !std::isnan(yv) && xk + dv <= xi + maximumVertexShift
                               && xk + dv >= xi - maximumVertexShift;
        const bool curvatureFits = mode == SpectrumLineMarker::SnapToMaximum ? a < -minimumCurvature
                                                                             : a > minimumCurvature;
        if (plausible && curvatureFits)
            result = {xk + dv, yv, true};
    }
    // For a maximum or no snapping, a y at or below zero turns into NaN, so draw paints nothing
    // and relativeAmplitude returns 0. The early return at k == 0 skips this step.
    if (mode != SpectrumLineMarker::SnapToMinimum && result.y <= 0.0)
        result.y = notANumber;
    return result;
}

} // namespace

int lowerBoundIndex(const QVector<double> &values, double v)
{
    const auto found = std::lower_bound(values.cbegin(), values.cend(), v);
    return found == values.cend() ? -1 : int(found - values.cbegin());
}

// The snapped point stays NaN until a setPosition or latchToCurve finds curve data, so nothing is
// drawn before then.
SpectrumLineMarker::SpectrumLineMarker(QwtPlot *plot, LineRenderMode mode)
    : QwtWidgetOverlay(plot->canvas())
    , snappedY(notANumber)
    , snappedX(notANumber)
    , labelOffset(notANumber)
    , plot(plot)
    , renderMode(mode)
{
}

void SpectrumLineMarker::setPosition(QPointF point)
{
    position = point;
    snapToCurve();
    update();
}

void SpectrumLineMarker::setSnapMode(SnapMode mode)
{
    // This does not snap again. The new mode takes effect on the next setPosition or latchToCurve.
    snapModeValue = mode;
}

SpectrumLineMarker::SnapMode SpectrumLineMarker::snapMode() const
{
    return snapModeValue;
}

void SpectrumLineMarker::markPlaced()
{
    show();
    placed = 1;
}

void SpectrumLineMarker::latchToCurve()
{
    const QwtPointArrayData *data = curveData();
    if (!data)
        return;
    const int n = lowerBoundIndex(data->xData(), position.x());
    if (n == -1 || n >= data->yData().size())
        return;
    // The requested y becomes the curve's y at the first sample at or after x. dragLabel measures
    // from this y.
    position.setY(data->yData()[n]);
    snapToCurve();
    update();
}

void SpectrumLineMarker::dragLabel(QPointF point)
{
    // Mirroring the mouse's y about the point gives, on a linear scale, how many pixels the mouse
    // lies above the point. For example, with the point at pixel 300 and the mouse at 250, the
    // mirror maps to 350 and the offset is 50.
    labelOffset = int(plot->transform(QwtPlot::yLeft, 2.0 * position.y() - point.y()))
                  - int(plot->transform(QwtPlot::yLeft, position.y()));
    update();
}

double SpectrumLineMarker::xValue() const
{
    return snappedX;
}

double SpectrumLineMarker::relativeAmplitude() const
{
    const QwtPointArrayData *data = curveData();
    if (!data || data->yData().isEmpty() || !std::isfinite(snappedY))
        return 0.0;
    const double maximum = *std::max_element(data->yData().cbegin(), data->yData().cend());
    return maximum > 0.0 ? snappedY / maximum : 0.0;
}

const QwtPointArrayData *SpectrumLineMarker::curveData() const
{
    const QwtPlotItemList curves = plot->itemList(QwtPlotItem::Rtti_PlotCurve);
    if (curves.isEmpty())
        return nullptr;
    // Only the first curve counts. The cast yields null when its data is not held as x/y arrays.
    return dynamic_cast<const QwtPointArrayData *>(static_cast<QwtPlotCurve *>(curves.first())->data());
}

QRegion SpectrumLineMarker::maskHint() const
{
    return QRegion();
}

void SpectrumLineMarker::drawOverlay(QPainter *painter) const
{
    draw(painter, nullptr);
}

void SpectrumLineMarker::snapToCurve()
{
    const QwtPointArrayData *data = curveData();
    if (!data)
        return;
    const SnapResult result = snapToSamples(data->xData(), data->yData(), position.x(), snapModeValue);
    snappedX = result.x;
    snappedY = result.y;
    snapped = result.snapped;
}

QPoint SpectrumLineMarker::toPixel(double x, double y, const QwtScaleMap *maps) const
{
    if (maps)
        return QwtScaleMap::transform(maps[QwtPlot::xBottom], maps[QwtPlot::yLeft], QPointF(x, y)).toPoint();
    const QPoint onOverlay(int(plot->transform(QwtPlot::xBottom, x)), int(plot->transform(QwtPlot::yLeft, y)));
    return mapTo(plot->canvas(), onOverlay);
}

void SpectrumLineMarker::measureText(const QFont &font) const
{
    // The label shows x with one decimal, so 1234.56 and 1234.64 share the text "1234.6" and the
    // cached measurement.
    const QString text = QString::number(snappedX, 'f', 1);
    if (measured.text == text && measured.font == font)
        return;
    const QFontMetrics metrics(font);
    measured = {font, 0, text};
    // The box gains one pixel on its left and loses one at its top. The width of "MMM" is the gap
    // between the point and the text.
    measuredText = metrics.boundingRect(text).adjusted(-1, 1, 0, 0);
    measuredGap = metrics.boundingRect(QStringLiteral("MMM")).width();
    ++labelTextMeasurements;
}

int SpectrumLineMarker::textStart(const QFont &font) const
{
    measureText(font);
    // The text begins the gap plus any dragged offset beyond the point, measured upward once the
    // painter is turned.
    const double offset = std::isnan(labelOffset) ? 0.0 : labelOffset;
    return int(measuredGap + offset);
}

QRect SpectrumLineMarker::textRect(const QFont &font) const
{
    measureText(font);
    QRect rect = measuredText;
    rect.moveLeft(textStart(font));
    // Centring on v = 0 puts the text's middle on the vertical line.
    rect.moveTop(-rect.height() / 2);
    return rect;
}

QRect SpectrumLineMarker::wantedLabelRect(const QFont &font, const QwtScaleMap *maps) const
{
    if (!std::isfinite(snappedX) || !std::isfinite(snappedY))
        return QRect();
    // The box adds margins of 4 along the text and 2 across it. For example, a box with u from 20
    // to 60 and v from -7 to 7 at the point (100, 200) becomes the rectangle x 93..107, y
    // 140..180.
    const QRect box = textRect(font).adjusted(-4, -2, 4, 2);
    const QPoint p = toPixel(snappedX, snappedY, maps);
    // Turned by -90 degrees, (u, v) lies at (p.x + v, p.y - u).
    return QRect(QPoint(p.x() + box.top(), p.y() - box.right()), QPoint(p.x() + box.bottom(), p.y() - box.left()));
}

QRect SpectrumLineMarker::labelRect(const QFont &font, const QwtScaleMap *maps) const
{
    const QRect wanted = wantedLabelRect(font, maps);
    if (wanted.isNull())
        return wanted;
    const QwtInterval xRange = plot->axisInterval(QwtPlot::xBottom);
    const QwtInterval yRange = plot->axisInterval(QwtPlot::yLeft);
    // The bounds are the pixel rectangle of the current axis ranges.
    const QRect bounds = QRect(toPixel(xRange.minValue(), yRange.maxValue(), maps),
                               toPixel(xRange.maxValue(), yRange.minValue(), maps))
                             .normalized();
    // The cursor only moves into the axes, so that the lines' labels stay put while it moves.
    if (placed != 1)
        return arrangeLabels({wanted}, bounds).first();
    QVector<QRect> labels;
    int own = 0;
    // The placed markers are the canvas's direct children in child order. Every marker computes
    // the same list with the same font, so their calls hit the one cached arrangement.
    const auto markers = plot->canvas()->findChildren<SpectrumLineMarker *>(QString(), Qt::FindDirectChildrenOnly);
    for (const SpectrumLineMarker *marker : markers) {
        if (marker->placed != 1)
            continue;
        const QRect label = marker == this ? wanted : marker->wantedLabelRect(font, maps);
        if (label.isNull())
            continue;
        if (marker == this)
            own = labels.size();
        labels.append(label);
    }
    return LabelPlacement::of(plot->canvas())->place(own, labels, bounds);
}

void SpectrumLineMarker::draw(QPainter *painter, const QwtScaleMap *maps) const
{
    if (!std::isfinite(snappedX) || !std::isfinite(snappedY))
        return;
    const QFont font(painter->font(), painter->device());
    const double offset = std::isnan(labelOffset) ? 0.0 : labelOffset;
    const int start = textStart(font);
    const QwtInterval xRange = plot->axisInterval(QwtPlot::xBottom);
    const QwtInterval yRange = plot->axisInterval(QwtPlot::yLeft);
    const QPoint p = toPixel(snappedX, snappedY, maps);
    // How far the label was moved to stay whole and apart from the others.
    const QPoint shift = labelRect(font, maps).topLeft() - wantedLabelRect(font, maps).topLeft();
    const QLine horizontal(toPixel(xRange.minValue(), snappedY, maps), toPixel(xRange.maxValue(), snappedY, maps));
    // A line ends where its label begins; one whose label moved aside bends towards it.
    QPolygon vertical;
    vertical << toPixel(snappedX, 0.0, maps);
    // labelFoot is where the text begins along the line, moved with the label.
    const QPoint labelFoot(p.x() + shift.x(), p.y() - start + shift.y());
    // A cursor that was never dragged gets a line up to the top of the axis. A line whose label
    // moved sideways rises to half the gap below the label's foot and then slants to it.
    if (placed != 1 && offset == 0.0)
        vertical << toPixel(snappedX, yRange.maxValue(), maps);
    else if (shift.x() == 0)
        vertical << QPoint(p.x(), labelFoot.y());
    else
        vertical << QPoint(p.x(), labelFoot.y() + start / 2) << labelFoot;

    const QColor colour = placed == 1 ? placedColour : snapped ? snappedColour : cursorColour;
    painter->setPen(QPen(colour, 1));
    if (renderMode == VerticalLine)
        painter->drawPolyline(vertical);
    else
        painter->fillRect(QRect(QPoint(p.x() - 2, p.y() - 2), QPoint(p.x() + 2, p.y() + 2)), Qt::red);
    // The horizontal crosshair line belongs only to a cursor whose label was never dragged.
    if (placed == 0 && std::isnan(labelOffset))
        painter->drawLine(horizontal);

    painter->translate(p + shift);
    // After the -90 degree turn, the text's x runs upward from the point, as textRect assumes.
    painter->rotate(-90.0);
    const QRect text = textRect(font);
    painter->fillRect(text.adjusted(-4, -2, 4, 2), Qt::white);
    painter->setPen(Qt::black);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::number(snappedX, 'f', 1));
}

QVector<QRect> arrangeLabels(QVector<QRect> labels, const QRect &bounds)
{
    for (QRect &label : labels) {
        // Clamping the right edge before the left leaves a box wider than bounds aligned to the
        // left edge.
        label.moveRight(std::min(label.right(), bounds.right()));
        label.moveLeft(std::max(label.left(), bounds.left()));
        label.moveBottom(std::min(label.bottom(), bounds.bottom()));
        label.moveTop(std::max(label.top(), bounds.top()));
    }
    QVector<int> order(labels.size());
    std::iota(order.begin(), order.end(), 0);
    // Boxes are taken left to right, ties by top. The stable sort keeps the input order for equal
    // corners.
    std::stable_sort(order.begin(), order.end(), [&labels](int a, int b) {
        return std::make_pair(labels[a].left(), labels[a].top()) < std::make_pair(labels[b].left(), labels[b].top());
    });
    // Moving a box past one neighbour may make it overlap the next: repeat until it is free.
    const auto moveFree = [&](QRect &label, int first, int end, bool rightwards) {
        for (bool moved = true; moved;) {
            moved = false;
            for (int j = first; j < end; ++j) {
                const QRect &other = labels[order[j]];
                // intersects needs overlap on both axes, so boxes at different heights never push
                // each other.
                if (!label.intersects(other))
                    continue;
                if (rightwards)
                    label.moveLeft(other.right() + 1);
                else
                    label.moveRight(other.left() - 1);
                moved = true;
            }
        }
    };
    // Worked example with bounds x 0..99 and two 20-wide boxes at 90..109 and 95..114: both clamp
    // to 80..99, and the second is pushed right to 100..119.
    for (int i = 1; i < order.size(); ++i)
        moveFree(labels[order[i]], 0, i, true);
    // Continuing the example: the second box clamps back to 80..99, and the first then moves left
    // of it to 60..79.
    for (int i = order.size() - 1; i >= 0; --i) {
        QRect &label = labels[order[i]];
        label.moveRight(std::min(label.right(), bounds.right()));
        moveFree(label, i + 1, order.size(), false);
        label.moveLeft(std::max(label.left(), bounds.left()));
    }
    return labels;
}

int measuredLabelTexts()
{
    return labelTextMeasurements;
}

int labelExtent(const QFontMetrics &metrics)
{
    // The gap of "MMM", the text with its one-pixel adjustment, the box's margin of 4.
    return metrics.boundingRect(QStringLiteral("MMM")).width() + metrics.boundingRect(QStringLiteral("8888.8")).width()
           + 1 + 4 + 1;
}
