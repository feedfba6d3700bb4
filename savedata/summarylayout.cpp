#include "summarylayout.h"

#include "savedatasector.h"

#include <QCoreApplication>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// The fixed layout is made for the 9 point default font of the Windows
// desktop; other platforms start the painter with larger fonts.
QFont normalFont(const QFont &initial)
{
    QFont font(initial);
    font.setPointSize(9);
    return font;
}

QFont boldCopy(const QFont &font)
{
    QFont bold(font);
    bold.setWeight(75);
    return bold;
}

} // namespace

QPageLayout summaryPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 0, 20, 20),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

SummaryFonts::SummaryFonts(const QFont &initial, QPaintDevice *device)
    : device(device)
    , normal(normalFont(initial))
    , bold(boldCopy(normal))
    , boldMetrics(bold, device)
    , normalMetrics(normal, device)
{
}

QRectF fitIntoBox(const QSizeF &picture, const QRectF &box)
{
    if (picture.isEmpty())
        return QRectF();
    return QRectF(box.topLeft(), picture.scaled(box.size(), Qt::KeepAspectRatio));
}

PlacedText placeElided(const QString &text, const QPointF &origin, double width, const QFontMetricsF &metrics)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width));
    return {shown, origin, metrics.horizontalAdvance(shown)};
}

QVector<PlacedText> placeWrapped(const QString &text, const QPointF &origin, double width, double pitch,
                                 int maxLines, const SummaryFonts &fonts)
{
    QVector<PlacedText> lines;
    QTextLayout layout(text, fonts.normal, fonts.device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < maxLines;
         line = layout.createLine()) {
        line.setLineWidth(width);
        const QPointF lineOrigin(origin.x(), origin.y() + pitch * lines.size());
        // The last line that may be drawn takes the rest of the text, elided.
        const int end = lines.size() + 1 == maxLines ? text.size() : line.textStart() + line.textLength();
        lines.append(placeElided(text.mid(line.textStart(), end - line.textStart()).trimmed(), lineOrigin, width,
                                 fonts.normalMetrics));
    }
    layout.endLayout();
    return lines;
}

SummaryLayout layoutSummary(const SummaryFonts &fonts, const SaveDataSector &sector, double pageWidth)
{
    const QFontMetricsF &bold = fonts.boldMetrics;
    const double h = bold.height();
    const double gap = 2 * bold.horizontalAdvance(QLatin1Char(' '));
    SummaryLayout layout;

    layout.resultTable = fitIntoBox(sector.identification_data.searchresultTable.size(),
                                    QRectF(3050, 3200, 840, 1800));

    // Beside the camera picture the objective wraps within the rest of the
    // page width, down to the picture's bottom edge.
    const QPointF pictureObjective(
        3000 + bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "BBB"))
            + bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Bildbreite: ")),
        1200 + h + 1.4 * h);
    const int pictureLines = 1 + int(std::floor((3000 - pictureObjective.y()) / (1.4 * h)));
    layout.pictureObjective = placeWrapped(sector.exposure_objective, pictureObjective,
                                           pageWidth - pictureObjective.x(), 1.4 * h, std::max(1, pictureLines),
                                           fonts);

    // In the exposure block the ND filter pair gives way to a long objective
    // as far as the page allows; what still does not fit is elided.
    const ExposureData &exposure = sector.exposure_data;
    const double row = 5200 + 1.4 * h;
    const double objectiveX
        = 1000 + bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Laserwellenlänge:"));
    const QString ndLabel = QCoreApplication::translate("\"PDFExport\"", "ND-Filter:");
    const double ndLabelWidth = bold.horizontalAdvance(ndLabel);
    const double ndPairWidth = ndLabelWidth + fonts.normalMetrics.horizontalAdvance(exposure.ND_filter_used);
    const double objectiveWidth = fonts.normalMetrics.horizontalAdvance(exposure.exposure_objective);
    const double ndX = std::max(2400.0, std::min(objectiveX + objectiveWidth + gap, pageWidth - ndPairWidth));
    layout.exposureObjective =
        placeElided(exposure.exposure_objective, QPointF(objectiveX, row), ndX - gap - objectiveX, fonts.normalMetrics);
    layout.ndFilterLabel = {ndLabel, QPointF(ndX, row), ndLabelWidth};
    layout.ndFilterValue = placeElided(exposure.ND_filter_used, QPointF(ndX + ndLabelWidth, row),
                                       pageWidth - ndX - ndLabelWidth, fonts.normalMetrics);
    return layout;
}
