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

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Samples searched for the extremum around the requested x, and fitted around it.
constexpr int searchBefore = 10;
constexpr int searchAfter = 10;
constexpr int fitBefore = 5;
constexpr int fitAfter = 5;
// Largest distance (x units) of an accepted vertex from the requested sample.
constexpr double maximumVertexShift = 10.0;
constexpr double minimumCurvature = 5e-5;

const QColor placedColour(QStringLiteral("#777777"));
const QColor snappedColour(QStringLiteral("#ff0000"));
const QColor cursorColour(QStringLiteral("#333333"));

struct SnapResult
{
    double x;
    double y;
    bool snapped;
};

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
    const int i = int(std::lower_bound(x.cbegin(), x.cbegin() + n, px) - x.cbegin());
    if (i == n)
        return {px, 0.0, false};
    const double xi = x[i];
    const double yi = y[i];

    SnapResult result{px, yi, false};
    if (mode != SpectrumLineMarker::NoSnapping) {
        const int k = extremumIndex(y, std::max(i - searchBefore, 0), std::min(i + searchAfter, n), mode);
        if (k == 0)
            return result;
        const double xk = x[k];
        QVector<double> offsets;
        QVector<double> values;
        for (int j = std::max(k - fitBefore, 0); j < std::min(k + fitAfter, n); ++j) {
            offsets.append(x[j] - xk);
            values.append(y[j]);
        }
        const QuadraticCoefficients fit = fitQuadratic(offsets, values);
        const double a = fit.c2;
        const double dv = std::abs(a) > 1e-12 ? fit.c1 / (-2.0 * a) : notANumber;
        const double yv = a * dv * dv + fit.c1 * dv + fit.c0;
        const bool plausible = !std::isnan(dv) && !std::isnan(yv) && xk + dv <= xi + maximumVertexShift
                               && xk + dv >= xi - maximumVertexShift;
        const bool curvatureFits = mode == SpectrumLineMarker::SnapToMaximum ? a < -minimumCurvature
                                                                             : a > minimumCurvature;
        if (plausible && curvatureFits)
            result = {xk + dv, yv, true};
    }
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
    position.setY(data->yData()[n]);
    snapToCurve();
    update();
}

void SpectrumLineMarker::dragLabel(QPointF point)
{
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

void SpectrumLineMarker::draw(QPainter *painter, const QwtScaleMap *maps) const
{
    if (!std::isfinite(snappedX) || !std::isfinite(snappedY))
        return;
    const double offset = std::isnan(labelOffset) ? 0.0 : labelOffset;
    const int textStart = int(painter->fontMetrics().boundingRect(QStringLiteral("MMM")).width() + offset);

    const auto toPixel = [&](double x, double y) {
        if (maps)
            return QwtScaleMap::transform(maps[QwtPlot::xBottom], maps[QwtPlot::yLeft], QPointF(x, y)).toPoint();
        const QPoint onOverlay(int(plot->transform(QwtPlot::xBottom, x)), int(plot->transform(QwtPlot::yLeft, y)));
        return mapTo(plot->canvas(), onOverlay);
    };
    const QwtInterval xRange = plot->axisInterval(QwtPlot::xBottom);
    const QwtInterval yRange = plot->axisInterval(QwtPlot::yLeft);
    const QPoint p = toPixel(snappedX, snappedY);
    const QLine horizontal(toPixel(xRange.minValue(), snappedY), toPixel(xRange.maxValue(), snappedY));
    const QPoint top = placed == 1 || offset != 0.0 ? QPoint(p.x(), p.y() - textStart)
                                                    : toPixel(snappedX, yRange.maxValue());
    const QLine vertical(toPixel(snappedX, 0.0), top);

    const QColor colour = placed == 1 ? placedColour : snapped ? snappedColour : cursorColour;
    painter->setPen(QPen(colour, 1));
    if (renderMode == VerticalLine)
        painter->drawLine(vertical);
    else
        painter->fillRect(QRect(QPoint(p.x() - 2, p.y() - 2), QPoint(p.x() + 2, p.y() + 2)), Qt::red);
    if (placed == 0 && std::isnan(labelOffset))
        painter->drawLine(horizontal);

    painter->translate(p);
    painter->rotate(-90.0);
    const QString text = QString::number(snappedX, 'f', 1);
    QRect textRect = painter->fontMetrics().boundingRect(text).adjusted(-1, 1, 0, 0);
    textRect.moveLeft(textStart);
    textRect.moveTop(-textRect.height() / 2);
    painter->fillRect(textRect.adjusted(-4, -2, 4, 2), Qt::white);
    painter->setPen(Qt::black);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}
