/*
 * Paints the one-page summary of one measured location into a PDF held in memory and writes the
 * bytes to the file in one call. writeSummary() checks the location index, sets up a QPdfWriter on
 * a buffer and hands its painter to paintSummary(). paintSummary() draws fixed labels at constant
 * positions and takes the content-dependent texts and the result table box from layoutSummary().
 * SummaryPage wraps the painter with the bold and normal fonts of SummaryFonts and measures every
 * offset in the bold font. sameSummaryMetadata() compares a fixed set of metadata fields.
 */
#include "pdfexport.h"

#include "filewriting.h"
#include "logcategories.h"
#include "savedata.h"
#include "summarylayout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Positions are device units at 600 dpi inside the margins; text y is the baseline.
class SummaryPage
{
public:
    // Builds both fonts from the painter's current font and device, then starts in the normal
    // font.
    explicit SummaryPage(QPainter &painter)
        : m_painter(painter)
        , m_fonts(painter.font(), painter.device())
    {
        painter.setFont(m_fonts.normal);
    }

    const SummaryFonts &fonts() const { return m_fonts; }
    // Line height and text width in the bold font, which every measure uses.
    double h() const { return m_fonts.boldMetrics.height(); }
    // Widths are bold even where normal text follows, so a value column starts where its bold
    // label ends.
    double w(const QString &text) const { return m_fonts.boldMetrics.horizontalAdvance(text); }

    void text(double x, double y, const QString &text) { m_painter.drawText(QPointF(x, y), text); }
    void draw(const PlacedText &text) { m_painter.drawText(text.origin, text.text); }
    void draw(const QVector<PlacedText> &lines)
    {
        for (const PlacedText &line : lines)
            draw(line);
    }
    // A null image leaves its box blank instead of drawing anything.
    void picture(const QRectF &box, const QImage &image)
    {
        if (!image.isNull())
            m_painter.drawImage(box, image);
    }
    void useBold() { m_painter.setFont(m_fonts.bold); }
    void useNormal() { m_painter.setFont(m_fonts.normal); }

private:
    QPainter &m_painter;
    SummaryFonts m_fonts;
};

// The page's texts are translated in the context "\"PDFExport\"", quotes included.
void paintSummary(QPainter &painter, double pageWidth, const SaveDataMetadata &metadata,
                  const SaveDataSector &sector)
{
    const ExposureData &exposure = sector.exposure_data;
    const IdentificationData &identification = sector.identification_data;
    // The label with a trailing blank is translated on its own; its width places the date value
    // after the label at the second row.
    const bool yearOnly = showsFoundYearOnly(metadata);
    const QString dateLabel = yearOnly ? QCoreApplication::translate("\"PDFExport\"", "Fundjahr:")
                                       : QCoreApplication::translate("\"PDFExport\"", "Funddatum:");
    const QString dateLabelWithBlank = yearOnly ? QCoreApplication::translate("\"PDFExport\"", "Fundjahr: ")
                                                : QCoreApplication::translate("\"PDFExport\"", "Funddatum: ");

    SummaryPage page(painter);
    const SummaryLayout layout = layoutSummary(page.fonts(), metadata, sector, pageWidth);
    const double h = page.h();
    const double row2 = layout.secondRow;
    // Picture labels start at the right edge of the 3000-wide pictures, plus the bold width of the
    // translated "BBB" as a gap.
    const double pictureLabelX = 3000 + page.w(QCoreApplication::translate("\"PDFExport\"", "BBB"));
    // Exposure values start where the bold label "Belichtungszeit:" ends, in the first parameter
    // column.
    const double exposureValueX = page.w(QCoreApplication::translate("\"PDFExport\"", "Belichtungszeit:"));
    // The second parameter column's values start 1000 past the left margin plus the width of its
    // widest label.
    const double secondColumnX = 1000 + page.w(QCoreApplication::translate("\"PDFExport\"", "Laserwellenlänge:"));

    // The header rule lies at 760, below the title's baseline at 680.
    painter.drawLine(QPointF(0, 760), QPointF(4000, 760));
    page.text(0, 680, QCoreApplication::translate("\"PDFExport\"", "RAMAN-Spektrometer 'Galvenor'"));

    // Every label is drawn in bold before the switch to the normal font; the mineral name from the
    // layout is drawn bold too.
    page.useBold();
    page.text(layout.identifierLabel.x(), layout.identifierLabel.y(),
              QCoreApplication::translate("\"PDFExport\"", "Id:"));
    page.text(0, 920, QCoreApplication::translate("\"PDFExport\"", "Probe:"));
    page.text(1900, 920, QCoreApplication::translate("\"PDFExport\"", "Ident-Nr.:"));
    page.text(3000, 920, QCoreApplication::translate("\"PDFExport\"", "Sammlung:"));
    page.text(0, row2, QCoreApplication::translate("\"PDFExport\"", "Fundort:"));
    page.text(1900, row2, dateLabel);
    // Rows sit 1.4 line heights apart: with h = 100 the baselines are 1300 and 1440.
    page.text(pictureLabelX, 1200 + h, QCoreApplication::translate("\"PDFExport\"", "Bildbreite:"));
    page.text(pictureLabelX, 1200 + h + 1.4 * h, QCoreApplication::translate("\"PDFExport\"", "Objektiv:"));
    page.text(0, 5200, QCoreApplication::translate("\"PDFExport\"", "Aufnahmeparameter:"));
    page.text(0, 5800, QCoreApplication::translate("\"PDFExport\"", "Identifiziertes Mineral:"));
    page.text(secondColumnX, 5800, QStringLiteral("Bemerkung:"));
    page.draw(layout.mineral);

    page.useNormal();
    page.draw(layout.identifier);
    page.draw(layout.date);
    page.draw(layout.collectionId);
    page.draw(layout.identNumber);
    page.draw(layout.owner);
    page.draw(layout.location);
    // With no year-only date and nodate set, the text stays empty while the label is still drawn.
    QString foundDate;
    if (yearOnly)
        foundDate = QString::number(metadata.found_date.year());
    else if (!metadata.nodate)
        foundDate = metadata.found_date.toString(QStringLiteral("dd.MM.yyyy"));
    page.text(1900 + page.w(dateLabelWithBlank), row2, foundDate);

    // drawImage scales each picture to fill its fixed box, so a picture whose aspect ratio differs
    // from 3000:1800 is stretched.
    page.picture(QRectF(0, 1200, 3000, 1800), sector.with_laser);
    page.draw(layout.imageWidth);
    page.draw(layout.pictureObjective);
    page.picture(QRectF(0, 3200, 3000, 1800), identification.searchresult);
    page.picture(layout.resultTable, identification.searchresultTable);

    // The three parameter rows lie 1.4, 2.8 and 4.2 line heights below the heading at 5200.
    page.text(0, 5200 + 1.4 * h, QCoreApplication::translate("\"PDFExport\"", "Belichtungszeit:"));
    page.text(0, 5200 + 2.8 * h, QCoreApplication::translate("\"PDFExport\"", "Gain:"));
    page.text(0, 5200 + 4.2 * h, QCoreApplication::translate("\"PDFExport\"", "Chip-Temperatur:"));
    page.text(1000, 5200 + 1.4 * h, QCoreApplication::translate("\"PDFExport\"", "Objektiv: "));
    page.text(1000, 5200 + 2.8 * h, QCoreApplication::translate("\"PDFExport\"", "Laserwellenlänge:"));
    page.text(1000, 5200 + 4.2 * h, QCoreApplication::translate("\"PDFExport\"", "Spaltbreite:"));
    page.draw(layout.exposureObjective);
    // A location without an exposure leaves its values empty.
    if (hasExposure(exposure)) {
        // The exposure time is printed with QString::number's default formatting, while
        // temperature and wavelength use six significant digits.
        page.text(exposureValueX, 5200 + 1.4 * h, QString::number(exposure.exp_time) + QLatin1Char('s'));
        page.text(exposureValueX, 5200 + 2.8 * h, QString::number(exposure.gain));
        page.text(exposureValueX, 5200 + 4.2 * h,
                  QString::number(exposure.cam_temp, 'g', 6) + QStringLiteral("°C"));
        page.text(secondColumnX, 5200 + 2.8 * h,
                  QString::number(exposure.laser_wavelength, 'g', 6) + QStringLiteral(" nm"));
        page.text(secondColumnX, 5200 + 4.2 * h, QStringLiteral("manuell"));
    }
    page.draw(layout.ndFilterLabel);
    page.draw(layout.ndFilterValue);

    // A name typed by hand was assigned by hand, whatever the search
    // suggested; an empty result was assigned by neither.
    const bool typedByHand = isTypedByHand(identification);
    // The automatic line wins when both suggestions are set and the name was not typed. For
    // example, a final "Quartz" with automatic "Quartz" and manual "Calcite" is shown as
    // identified automatically.
    const bool hasResult = !identification.mineral_final_identification.isEmpty();
    if (hasResult && !identification.mineral_suggested_auto.isEmpty() && !typedByHand)
        page.text(0, 5800 + 2.8 * h,
                  QCoreApplication::translate("\"PDFExport\"", "Spektrum automatisch identifiziert"));
    else if (hasResult && (!identification.mineral_suggested_manual.isEmpty() || typedByHand))
        page.text(0, 5800 + 2.8 * h, QCoreApplication::translate("\"PDFExport\"", "Spektrum manuell zugeordnet"));

    page.draw(layout.comment);
}

} // namespace

// Only these eight fields count; a change to any other field of the metadata leaves the result
// true.
bool sameSummaryMetadata(const SaveDataMetadata &a, const SaveDataMetadata &b)
{
    return a.unique_ident == b.unique_ident && a.collection_id == b.collection_id && a.location == b.location
           && a.owner == b.owner && a.mineral_comment == b.mineral_comment && a.found_date == b.found_date
           && a.found_date_year_only == b.found_date_year_only && a.nodate == b.nodate;
}

PDFExport::PDFExport(const SaveData *data)
    : m_data(data)
{
}

bool PDFExport::writeSummary(const QString &pdfPath, unsigned int sectorIndex)
{
    // The unsigned comparison rejects any index at or past the end before sectors().at() is
    // reached.
    if (sectorIndex >= unsigned(m_data->sectors().size())) {
        qCWarning(lcDataIo) << "no location" << sectorIndex << "for the summary" << pdfPath;
        return false;
    }
    const SaveDataMetadata &metadata = m_data->metadata();
    QByteArray pdf;
    // The PDF is built in memory, so pdfPath is not touched unless painting started and the whole
    // document exists.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(
            QCoreApplication::translate("\"PDFExport\"", "Raman-Analyse für %1").arg(metadata.collection_id));
        writer.setCreator(QCoreApplication::translate("\"PDFExport\"", "RAMAN-Spektrometer 'Galvenor'"));
        writer.setPageLayout(summaryPageLayout());
        // writer.width(), passed on below, is in device units of this resolution, the unit of
        // paintSummary()'s fixed positions.
        writer.setResolution(summaryResolution);
        QPainter painter;
        // On failure the buffer is dropped and nothing is written to pdfPath.
        if (!painter.begin(&writer)) {
            qCWarning(lcDataIo) << "failed to start painting" << pdfPath;
            return false;
        }
        paintSummary(painter, writer.width(), metadata, m_data->sectors().at(sectorIndex));
        painter.end();
    }
    // A failure is logged and reported as false.
    if (!writeFileContent(pdfPath, pdf)) {
        qCWarning(lcDataIo) << "failed to write" << pdfPath;
        return false;
    }
    return true;
}
