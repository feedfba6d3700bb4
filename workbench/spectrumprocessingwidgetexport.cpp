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

// How far the section at the far edge of a viewport extent long reaches
// beyond it.
int overhang(const QHeaderView *header, int extent)
{
    const int last = header->logicalIndexAt(extent - 1);
    return last < 0 ? 0 : std::max(0, header->sectionViewportPosition(last) + header->sectionSize(last) - extent);
}

} // namespace

QImage SpectrumProcessingWidget::resultTableImage() const
{
    // The view as shown; where a column or row is cut at the viewport's far
    // edge, the view grows for the picture, which ends with that column or
    // row, and gets its size back.
    QTableView *table = ui->TViewRaBib;
    const QWidget *viewport = table->viewport();
    const QSize shown = table->size();
    const QSize grown(overhang(table->horizontalHeader(), viewport->width()),
                      overhang(table->verticalHeader(), viewport->height()));
    const int frame = table->frameWidth();
    const QSize picture(grown.width() > 0 ? viewport->x() + viewport->width() + grown.width() + frame : shown.width(),
                        grown.height() > 0 ? viewport->y() + viewport->height() + grown.height() + frame
                                           : shown.height());
    table->resize(shown + grown);
    QPixmap pixmap(picture);
    table->render(&pixmap, QPoint(), QRegion(QRect(QPoint(), picture)),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    table->resize(shown);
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
