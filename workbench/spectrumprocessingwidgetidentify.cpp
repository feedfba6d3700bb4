// Identification of SpectrumProcessingWidget: library search, result text,
// two-mineral search.
#include "spectrumprocessingwidget.h"
#include "ui_spectrumprocessingwidget.h"

#include "correlationparametersdialog.h"
#include "fingerprint.h"
#include "identificationresult.h"
#include "lcanalysisprogressdialog.h"
#include "lineselectplotcanvas.h"
#include "ramanlibrarymodel.h"
#include "mineralsortfilterproxymodel.h"
#include "rlibrary.h"

#include <qwt_scale_div.h>

#include <QCoreApplication>

#include <algorithm>

// Formats the progress line of the two-mineral search from the progress value and maximum, each
// multiplied by count, and from the elapsed time. The remaining time is the work left divided by
// the rate of work per millisecond, then divided by 1000 to give seconds. For example, value 40,
// maximum 100, count 1000 and 4000 ms give 40000 of 100000 done at 10 per ms, so 60000 / 10 / 1000
// = 6 s. The text shows "40 k von 100 k (0 m 6 s …)". Below 2 ms the elapsed time counts as 1 so
// the division is defined, and a rate of 0 shows 0 s left.
QString twoMineralProgressText(uint value, uint maximum, uint count, qint64 elapsedMs)
{
    const uint total = maximum * count;
    const uint done = value * count;
    const uint elapsed = elapsedMs < 2 ? 1 : uint(elapsedMs);
    const uint rate = done / elapsed;
    const uint remaining = rate != 0 ? (total - done) / rate / 1000 : 0;
    return QCoreApplication::translate("SpectrumProcessingWidget", "Fertig: %1 k von %2 k (%3 m %4 s übrig)")
        .arg(done / 1000)
        .arg(total / 1000)
        .arg(remaining / 60)
        .arg(remaining % 60);
}

// Scores every library entry against the current spectrum with the chosen search method, pushes
// the scores into the table model and refreshes the result text; every exit emits resultChanged,
// so listeners also learn of cleared scores.
void SpectrumProcessingWidget::runIdentification()
{
    // Without a loaded library there is nothing to search; a first load ends
    // in dataChanged, which searches again.
    if (spectrum.x.isEmpty() || spectrum.y.isEmpty() || !ui->gBoxEnableIdentify->isChecked() || !libraryLoaded()) {
        libraryModel->setResultScores({});
        updateResultText(); // no suggestion is left from an earlier search
        emit resultChanged();
        return;
    }
    // Index 2 matches against the fingerprint built from the user's line markers; index 0 runs
    // library fingerprint mode and index 1 runs plain correlation on the rebinned spectrum.
    const int method = ui->searchMethodCombo->currentIndex();
    CorrelationParameters p = parametersDialog->parameters(ui->peakSensitivitySlider->value());
    QVector<double> scores;
    if (method == 2) {
        const SpectrumFingerprint query = queryFingerprint(false);
        p.ignoreUnmatchedQueryPeaks = ui->cBoxIgnoreOtherLines->isChecked();
        scores = library->computeFingerprintCorrelations(query, p);
    } else {
        ProcessingOptions options = processingOptions();
        const uint mode = method == 0 ? CorrelationMode::Fingerprint : CorrelationMode::Correlation;
        // Correlation can be limited to the x range now visible in the main plot; the zoom
        // functions request Identify again when that range changes.
        if (method == 1 && ui->cBoxLimitCorrelate->isChecked()) {
            options.flags |= ProcessingFlag::Crop | ProcessingFlag::CropToView;
            const QwtInterval view = ui->mainPlot->axisInterval(QwtPlot::xBottom);
            options.crop2Min = view.minValue();
            options.crop2Max = view.maxValue();
        }
        scores = library->computeCorrelations(spectrum.rebinnedToCommonGrid(), options, mode, p);
    }
    libraryModel->setResultScores(scores);
    // Sorting is redone only when the proxy sorts on column 0; other sort columns are left as they
    // are.
    if (proxyModel->sortColumn() == 0)
        updateSort();
    updateResultText();
    emit resultChanged(); // the scores, also where the names stay
}

// In marker mode, unless forceAutomatic is set, the query is built by hand from the markers on the
// main canvas. Each marker gives one peak at its x position with weight 1, and width -1 as the
// value the marker path sets. Otherwise the query is derived automatically from the processed
// spectrum scaled to its maximum.
SpectrumFingerprint SpectrumProcessingWidget::queryFingerprint(bool forceAutomatic) const
{
    const CorrelationParameters p = parametersDialog->parameters(ui->peakSensitivitySlider->value());
    if (ui->searchMethodCombo->currentIndex() == 2 && !forceAutomatic) {
        SpectrumFingerprint fingerprint;
        for (const SpectrumLineMarker *marker : mainCanvas()->lineMarkers()) {
            FingerprintPeak peak;
            peak.position = marker->xValue();
            peak.width = -1;
            peak.relativeHeight = float(marker->relativeAmplitude());
            peak.weight = 1;
            fingerprint.peaks.append(peak);
        }
        // Noise is estimated from the cached processed spectrum, not from the markers.
        fingerprint.noise = estimateNoise(processedCache.y);
        return fingerprint;
    }
    return SpectrumFingerprint(processedSpectrum().normalizedToMaximum(), p);
}

void SpectrumProcessingWidget::updateResultText()
{
    // Choice 2 falls through to default, so text typed into the result field stays untouched.
    switch (ui->resultSelectCombo->currentIndex()) {
    case 0:
        ui->EditResult->setText(automaticSuggestion(libraryModel));
        break;
    case 1:
        ui->EditResult->setText(selectedMineralName());
        break;
    case 3:
        ui->EditResult->setText(tr("nicht identifizierbar"));
        break;
    default:
        break;
    }
}

ResultChoice SpectrumProcessingWidget::resultChoice() const
{
    // The combo's item order must match the ResultChoice values, since the index is cast directly.
    return ResultChoice(ui->resultSelectCombo->currentIndex());
}

void SpectrumProcessingWidget::returnToAutomaticSuggestion()
{
    ui->TViewRaBib->selectionModel()->clear(); // the current row too, which the view would scroll to
    ui->TViewRaBib->scrollToTop();
    ui->resultSelectCombo->setCurrentIndex(int(ResultChoice::AutomaticSuggestion));
    // Called directly so the text is refreshed even when the combo already showed this choice,
    // where setting the index changes nothing.
    updateResultText();
}

IdentificationResult SpectrumProcessingWidget::identificationResult() const
{
    return identificationResultFor(libraryModel, selectedLibraryRow(), ui->EditResult->text(), resultChoice());
}

// The library model's row of the first selected table row; -1 when none.
int SpectrumProcessingWidget::selectedLibraryRow() const
{
    // selectedRows counts only rows whose every column is selected, which is why selectPair
    // selects whole rows.
    const QModelIndexList rows = ui->TViewRaBib->selectionModel()->selectedRows(1);
    return rows.isEmpty() ? -1 : proxyModel->mapToSource(rows.first()).row();
}

QString SpectrumProcessingWidget::selectedMineralName() const
{
    const int row = selectedLibraryRow();
    // Returns an empty name when nothing is selected.
    return row < 0 ? QString() : mineralNameAt(libraryModel, row);
}

// Runs the library's linear-combination search in the background and ties it to a progress dialog.
// The dialog deletes itself on close, and the watcher it owns goes with it.
void SpectrumProcessingWidget::startTwoMineralSearch()
{
    if (spectrum.x.isEmpty() || spectrum.y.isEmpty() || !libraryLoaded())
        return;
    auto *dialog = new LCAnalysisProgressDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const SpectrumFingerprint query = queryFingerprint(false);
    const CorrelationParameters p = parametersDialog->parameters(ui->peakSensitivitySlider->value());
    auto *watcher = &dialog->watcher;
    // Captured once so the progress text scales by the library size at start.
    const uint count = uint(library->count());
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, this,
            [dialog](int minimum, int maximum) { dialog->setProgressRange(minimum, maximum); });
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [dialog, watcher, count](int value) {
        dialog->setProgress(value, twoMineralProgressText(uint(value), uint(watcher->progressMaximum()), count,
                                                          dialog->elapsedTimer.elapsed()));
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [dialog, watcher] {
        // A cancelled search has no result at index 0, so the dialog just closes.
        if (watcher->future().isResultReadyAt(0))
            dialog->showResults(watcher->result());
        else
            dialog->close();
    });
    // Direct connection, so the search is cancelled and waited for in the emitting thread before
    // the library data changes; with the dialog as context the connection ends with the dialog.
    connect(library.data(), &RLibrary::dataAboutToBeInvalidated, dialog, [watcher] {
        watcher->cancel();
        watcher->waitForFinished();
    }, Qt::DirectConnection);
    connect(dialog, &QDialog::rejected, watcher, &QFutureWatcherBase::cancel);
    connect(dialog, &LCAnalysisProgressDialog::idsSelected, this, &SpectrumProcessingWidget::selectPair);
    // The future is set only after every connection exists, so no progress or finished signal is
    // missed.
    watcher->setFuture(library->computeLinearCombinations(query, p));
    dialog->show();
}

void SpectrumProcessingWidget::endTwoMineralSearches()
{
    // Only direct children are found, which is where startTwoMineralSearch parents its dialogs.
    const auto dialogs = findChildren<LCAnalysisProgressDialog *>(QString(), Qt::FindDirectChildrenOnly);
    for (LCAnalysisProgressDialog *dialog : dialogs) {
        // Its result would be shown for no spectrum.
        dialog->watcher.disconnect(this);
        dialog->close(); // rejected: cancels the search
    }
}

// Clears both filter texts and the current selection, then selects the full row of each identifier
// found in the library. Unknown identifiers, and every identifier when no library exists, are
// skipped; updateProcessing then follows the new selection.
void SpectrumProcessingWidget::selectPair(const QStringList &identNumbers)
{
    ui->elementFilter->clear();
    ui->EditScrollToInput->clear();
    ui->TViewRaBib->clearSelection();
    const int lastColumn = libraryModel->columnCount() - 1;
    for (const QString &id : identNumbers) {
        const int row = library ? library->indexOfIdentNumber(id) : -1;
        if (row < 0)
            continue;
        const QItemSelection source(libraryModel->index(row, 0), libraryModel->index(row, lastColumn));
        ui->TViewRaBib->selectionModel()->select(proxyModel->mapSelectionFromSource(source),
                                                 QItemSelectionModel::Select);
    }
    updateProcessing();
}
