// Exports of SpectrumProcessingWidget: spectra and peak lists as text, pictures.
#include "spectrumprocessingwidget.h"
#include "ui_spectrumprocessingwidget.h"

#include "exportforlibrarydialog.h"
#include "lineselectplotcanvas.h"
#include "logcategories.h"
#include "mineralsortfilterproxymodel.h"
#include "pathmanager.h"
#include "plotrendererwithmarkers.h"
#include "rlibrary.h"
#include "savefilename.h"
#include "spectrumfiles.h"

#include <QHeaderView>
#include <QLayout>
#include <QMessageBox>
#include <QTableView>

#include <algorithm>

bool writePeakList(QVector<QPointF> peaks, const QString &path)
{
    std::sort(peaks.begin(), peaks.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    RamanData<Wavenumbers> table;
    for (const QPointF &peak : qAsConst(peaks)) {
        table.x.append(peak.x());
        table.y.append(peak.y());
    }
    return writeSpectrumText(table, path, QStringLiteral("# Peak positions: wavenumber, relative amplitude"));
}

void SpectrumProcessingWidget::reportExportFailure(const QString &fileName)
{
    QMessageBox::warning(this, tr("Export fehlgeschlagen"),
                         tr("Die Datei %1 konnte nicht geschrieben werden.").arg(fileName));
}

void SpectrumProcessingWidget::exportSampleSpectrum()
{
    const QObject *source = sender();
    RamanData<Wavenumbers> data;
    if (source == ui->tButtSave || source == ui->actionExportProcessed) {
        data = processedSpectrum();
    } else if (source == ui->actionExportRaw) {
        data = spectrum;
    } else if (source == ui->actionExportReference) {
        const QModelIndexList rows = ui->TViewRaBib->selectionModel()->selectedRows(0);
        if (rows.isEmpty() || !libraryLoaded())
            return;
        data = library->spectrumData(proxyModel->mapToSource(rows.first()).row());
    } else {
        qCWarning(lcUiGeneral) << "unknown export method? not doing anything";
        return;
    }
    const QString fileName =
        askSaveFileName(this, tr("Spektrum exportieren"), PathManager::instance()->savePath(), tr("Text (*.txt)"));
    if (fileName.isEmpty())
        return;
    if (!writeSpectrumText(data, fileName, QString()))
        reportExportFailure(fileName);
}

void SpectrumProcessingWidget::exportPeaksList()
{
    const QVector<SpectrumLineMarker *> markers = mainCanvas()->lineMarkers();
    if (markers.isEmpty()) {
        QMessageBox::information(this, tr("Keine Peaks"), tr("Keine Peaks ausgewählt oder erkannt."), QMessageBox::Ok);
        return;
    }
    const QString fileName =
        askSaveFileName(this, tr("Peak-Liste exportieren"), PathManager::instance()->savePath(), tr("Text (*.txt)"));
    if (fileName.isEmpty())
        return;
    QVector<QPointF> peaks;
    for (const SpectrumLineMarker *marker : markers)
        peaks.append(QPointF(marker->xValue(), marker->relativeAmplitude()));
    if (!writePeakList(peaks, fileName))
        reportExportFailure(fileName);
}

void SpectrumProcessingWidget::exportForLibrary()
{
    exportSpectrumForLibrary(processedSpectrum(), identificationResult().finalIdentification, this);
}

namespace {

// A view that was never shown is laid out, and its window sized, when it is
// rendered, not by resize(); its window may take a few passes to settle (as
// its event loop would give it when shown). Rendering one pixel of it until
// its place holds lays it out as its picture will be.
void layOutAsRendered(QTableView *table)
{
    constexpr int mostPasses = 4;
    QPixmap pixel(1, 1);
    for (int pass = 0; pass < mostPasses; ++pass) {
        const QRect place = table->geometry();
        table->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
        if (table->geometry() == place)
            return;
    }
}

// Where the section at the far edge of a viewport extent long ends, shown
// whole; the extent where the sections end before it.
int shownSectionsEnd(const QHeaderView *header, int extent)
{
    const int last = header->logicalIndexAt(extent - 1);
    return last < 0 ? extent : header->sectionViewportPosition(last) + header->sectionSize(last);
}

} // namespace

QImage SpectrumProcessingWidget::resultTableImage() const
{
    // The columns and rows that the view shows, those cut at the viewport's
    // far edge whole: the view grows for the picture, which ends with them
    // and leaves out any room beyond them (a scroll bar's), and gets its
    // size back.
    QTableView *table = ui->TViewRaBib;
    layOutAsRendered(table);
    const QRect viewport = table->viewport()->geometry();
    const QSize content(shownSectionsEnd(table->horizontalHeader(), viewport.width()),
                        shownSectionsEnd(table->verticalHeader(), viewport.height()));
    const int frame = table->frameWidth();
    const QSize picture(viewport.x() + content.width() + frame, viewport.y() + content.height() + frame);
    const QSize shown = table->size();
    // The layout the view sits in would give it its place back at the render.
    QLayout *layout = table->parentWidget()->layout();
    layout->setEnabled(false);
    table->resize(shown.expandedTo(shown + content - viewport.size()));
    QPixmap pixmap(picture);
    table->render(&pixmap, QPoint(), QRegion(QRect(QPoint(), picture)),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    table->resize(shown);
    layout->setEnabled(true);
    return pixmap.toImage();
}

QImage SpectrumProcessingWidget::spectrumPlotImage() const
{
    QImage image(2048, 1152, QImage::Format_RGB16);
    image.setDotsPerMeterX(8000);
    image.setDotsPerMeterY(8000);
    PlotRendererWithMarkers renderer(mainCanvas()->lineMarkers(), nullptr);
    renderer.renderTo(ui->mainPlot, image);
    return image;
}
