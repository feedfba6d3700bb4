#include "summarylayout.h"

#include "savedatametadata.h"
#include "savedatasector.h"

#include <QCoreApplication>
#include <QDate>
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
    // A value keeps one line even where its place has room for none.
    const int lineCount = std::max(1, maxLines);
    QVector<PlacedText> lines;
    QTextLayout layout(text, fonts.normal, fonts.device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < lineCount;
         line = layout.createLine()) {
        line.setLineWidth(width);
        const QPointF lineOrigin(origin.x(), origin.y() + pitch * lines.size());
        // The last line that may be drawn takes the rest of the text, elided.
        const int end = lines.size() + 1 == lineCount ? text.size() : line.textStart() + line.textLength();
        lines.append(placeElided(text.mid(line.textStart(), end - line.textStart()).trimmed(), lineOrigin, width,
                                 fonts.normalMetrics));
    }
    layout.endLayout();
    return lines;
}

bool showsFoundYearOnly(const SaveDataMetadata &metadata)
{
    return metadata.found_date_year_only && !metadata.nodate;
}

namespace {

// The measures every place of the layout is taken from.
struct Measures
{
    explicit Measures(const SummaryFonts &fonts)
        : fonts(fonts)
        , bold(fonts.boldMetrics)
        , normal(fonts.normalMetrics)
        , h(bold.height())
        , pitch(1.4 * h)
        , gap(2 * bold.horizontalAdvance(QLatin1Char(' ')))
        , secondColumnX(1000
                        + bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Laserwellenlänge:")))
    {
    }

    // Lines from one at y down whose letters end above the camera picture.
    int linesAbovePicture(double y) const { return 1 + int(std::floor((1200 - normal.descent() - y) / pitch)); }

    const SummaryFonts &fonts;
    const QFontMetricsF &bold;
    const QFontMetricsF &normal;
    const double h;     // every text's height
    const double pitch; // from line to line
    const double gap;   // between columns
    const double secondColumnX;
};

// The date, the identifier and the two rows of the specimen's data.
void layOutSpecimen(const Measures &m, const SaveDataMetadata &metadata, const SaveDataSector &sector,
                    double pageWidth, SummaryLayout &layout)
{
    // Today's date, moved left where the font is too wide for its place.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const double dateWidth = m.normal.horizontalAdvance(today);
    layout.date = {today, QPointF(std::min(3600.0, pageWidth - dateWidth), 400), dateWidth};

    // The identifier wraps upwards: its last line stays on the heading's
    // baseline, above the rule, and the line above clears the date.
    const QPointF identifier(2600 + m.bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Id: ")),
                             680);
    layout.identifier =
        placeWrapped(metadata.unique_ident, identifier, pageWidth - identifier.x(), m.pitch, 2, m.fonts);
    for (PlacedText &line : layout.identifier)
        line.origin.ry() -= m.pitch * (layout.identifier.size() - 1);
    layout.identifierLabel = QPointF(2600, layout.identifier.isEmpty() ? 680 : layout.identifier.first().origin.y());

    // A sample number of two lines moves the second row down by one, as far
    // as the second row still ends above the camera picture.
    const double firstColumnX = m.bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Fundort: "));
    const double firstColumnWidth = 1900 - m.gap - firstColumnX;
    const int collectionIdLines = std::min(2, m.linesAbovePicture(920) - 1);
    layout.collectionId = placeWrapped(metadata.collection_id, QPointF(firstColumnX, 920), firstColumnWidth, m.pitch,
                                       collectionIdLines, m.fonts);
    layout.secondRow = 920 + m.pitch * layout.collectionId.size();
    layout.location = placeWrapped(metadata.location, QPointF(firstColumnX, layout.secondRow), firstColumnWidth,
                                   m.pitch, m.linesAbovePicture(layout.secondRow), m.fonts);
    const QString dateLabel = showsFoundYearOnly(metadata)
                                  ? QCoreApplication::translate("\"PDFExport\"", "Fundjahr: ")
                                  : QCoreApplication::translate("\"PDFExport\"", "Funddatum: ");
    const double identNumberX = 1900 + m.bold.horizontalAdvance(dateLabel);
    layout.identNumber = placeElided(sector.identification_data.raman_library_ident_no, QPointF(identNumberX, 920),
                                     3000 - m.gap - identNumberX, m.normal);
    // An owner too long for the rest of the line after its label starts
    // below the label, where the column is wider.
    const QPointF owner(
        3000 + m.bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Sammlung: ")), 920);
    if (m.normal.horizontalAdvance(metadata.owner) <= pageWidth - owner.x()) {
        layout.owner = {placeElided(metadata.owner, owner, pageWidth - owner.x(), m.normal)};
    } else {
        layout.owner = placeWrapped(metadata.owner, QPointF(3000, 920 + m.pitch), pageWidth - 3000, m.pitch,
                                    m.linesAbovePicture(920 + m.pitch), m.fonts);
    }
}

// The values beside the camera picture and the result table's picture.
void layOutPictures(const Measures &m, const SaveDataSector &sector, double pageWidth, SummaryLayout &layout)
{
    const double pictureLabelX = 3000 + m.bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "BBB"));
    const QPointF imageWidth(
        pictureLabelX + m.bold.horizontalAdvance(QCoreApplication::translate("\"PDFExport\"", "Bildbreite: ")),
        1200 + m.h);
    layout.imageWidth = placeElided(sector.image_width, imageWidth, pageWidth - imageWidth.x(), m.normal);

    // Beside the camera picture the objective wraps within the rest of the
    // page width, down to the picture's bottom edge.
    const QPointF pictureObjective(imageWidth.x(), 1200 + m.h + m.pitch);
    const int pictureLines = 1 + int(std::floor((3000 - pictureObjective.y()) / m.pitch));
    layout.pictureObjective = placeWrapped(sector.exposure_objective, pictureObjective,
                                           pageWidth - pictureObjective.x(), m.pitch, pictureLines, m.fonts);

    layout.resultTable = fitIntoBox(sector.identification_data.searchresultTable.size(),
                                    QRectF(3050, 3200, 840, 1800));
}

// The exposure block, the identified mineral and the comment.
void layOutResult(const Measures &m, const SaveDataMetadata &metadata, const SaveDataSector &sector,
                  double pageWidth, SummaryLayout &layout)
{
    // In the exposure block the ND filter pair gives way to a long objective
    // as far as the page allows; what still does not fit is elided.
    const ExposureData &exposure = sector.exposure_data;
    const double row = 5200 + m.pitch;
    const QString ndLabel = QCoreApplication::translate("\"PDFExport\"", "ND-Filter:");
    const double ndLabelWidth = m.bold.horizontalAdvance(ndLabel);
    const double ndPairWidth = ndLabelWidth + m.normal.horizontalAdvance(exposure.ND_filter_used);
    const double objectiveWidth = m.normal.horizontalAdvance(exposure.exposure_objective);
    const double ndX = std::max(2400.0, std::min(m.secondColumnX + objectiveWidth + m.gap, pageWidth - ndPairWidth));
    layout.exposureObjective = placeElided(exposure.exposure_objective, QPointF(m.secondColumnX, row),
                                           ndX - m.gap - m.secondColumnX, m.normal);
    layout.ndFilterLabel = {ndLabel, QPointF(ndX, row), ndLabelWidth};
    layout.ndFilterValue = placeElided(exposure.ND_filter_used, QPointF(ndX + ndLabelWidth, row),
                                       pageWidth - ndX - ndLabelWidth, m.normal);

    // The mineral, in bold, gives way to the comment column; its score, where
    // it has one, stays.
    const IdentificationData &identification = sector.identification_data;
    const QString score = scoreAfterMineral(identification);
    const double scoreWidth = m.bold.horizontalAdvance(score);
    const PlacedText mineral = placeElided(identification.mineral_final_identification, QPointF(0, 5800 + m.pitch),
                                           m.secondColumnX - m.gap - scoreWidth, m.bold);
    layout.mineral = {mineral.text + score, mineral.origin, mineral.width + scoreWidth};

    // The comment's first five lines, each of at most 80 characters, wrap
    // at the margin into the five lines above the bottom margin.
    const QStringList commentLines = metadata.mineral_comment.split(QLatin1Char('\n'));
    constexpr int commentRows = 5;
    for (int i = 0; i < commentLines.size() && i < commentRows && layout.comment.size() < commentRows; ++i) {
        const QPointF origin(m.secondColumnX, 5800 + m.pitch * (layout.comment.size() + 1));
        layout.comment += placeWrapped(commentLines[i].left(80), origin, pageWidth - m.secondColumnX, m.pitch,
                                       commentRows - layout.comment.size(), m.fonts);
    }
}

} // namespace

SummaryLayout layoutSummary(const SummaryFonts &fonts, const SaveDataMetadata &metadata, const SaveDataSector &sector,
                            double pageWidth)
{
    const Measures measures(fonts);
    SummaryLayout layout;
    layOutSpecimen(measures, metadata, sector, pageWidth, layout);
    layOutPictures(measures, sector, pageWidth, layout);
    layOutResult(measures, metadata, sector, pageWidth, layout);
    return layout;
}
