#pragma once

#include "identificationresult.h"
#include "processing.h"
#include "ramandata.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QSharedPointer>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <qwt_samples.h>

class CorrelationParametersDialog;
class LineSelectPlotCanvas;
class NewMineralPicDialog;
class MineralSortFilterProxyModel;
class QTableView;
class QwtPlot;
class QwtPlotHistogram;
class RLibrary;
class RamanLibraryModel;
class SpectrumFingerprint;

namespace Ui {
class SpectrumAnalysisWidget;
}

// What one redraw shows, every spectrum divided by its maximum.
struct SpectrumPlotData
{
    QMap<int, RamanData<Wavenumbers>> references; // library row -> reference spectrum
    RamanData<Wavenumbers> processed;              // the sample curve
    RamanData<Wavenumbers> background;             // on the sample's scale; empty unless shown separately
};

// Shows one spectrum, processes it as its controls say, draws it with the
// references selected in the result table, and lets the user place peak
// lines or background control points on the main plot.
class SpectrumProcessingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SpectrumProcessingWidget(QWidget *parent = nullptr);
    ~SpectrumProcessingWidget() override;

    void setLibrary(QSharedPointer<RLibrary> library);
    // An empty spectrum closes the current one. Either way the two-mineral
    // searches of the previous spectrum end and their dialogs close.
    void setSpectrum(RamanData<Wavenumbers> spectrum);
    // The spectrum last set, before processing.
    const RamanData<Wavenumbers> &currentSpectrum() const;
    ProcessingOptions processingOptions() const;
    RamanData<Wavenumbers> processedSpectrum() const;
    RamanData<Wavenumbers> processedSpectrumWithoutBackground() const;
    void setSaveButtonHidden(bool hidden);
    IdentificationResult identificationResult() const;
    ResultChoice resultChoice() const;
    // The result goes back to the automatic suggestion: no row selected, no
    // name typed, the table shown from its top. For a spectrum that the
    // user's earlier choice was not made for.
    void returnToAutomaticSuggestion();
    // The result table as shown, its last column and row shown whole, and the
    // main plot with its lines at 2048 x 1152.
    QImage resultTableImage() const;
    QImage spectrumPlotImage() const;

signals:
    void saveRequested();
    // What identificationResult() gives may have changed: its text, the
    // scores of a search or the row picked.
    void resultChanged();
    void fileDroppedOnWidget(QString path);

public slots:
    void zoomReset();
    void setAutoAdjustY(bool on);
    void zoomResetPreview();
    void zoomResetMain();
    void setupSplitters();
    void updateRowCountDisplay();
    void updateYAxisScale(double xMin, double xMax);
    void updateLinePickMode();
    void updateLineSnapMode();
    void handleLinesChanged();
    void doZoomContextMenu(QPoint pos);
    void updateSort();
    void sampleInfoPictureMenuRequested(QPoint pos);
    void exportSampleSpectrum();
    void exportPeaksList();
    void exportForLibrary();

private:
    // What the requests of one event-loop turn ask for; carried out once
    // at its end. RefreshLines shows the lines of the processed spectrum
    // anew (after a processing change), LatchLines only moves them onto
    // the redrawn curves.
    enum Update { Redraw = 1, Identify = 2, LatchLines = 4, RefreshLines = 8 };

    void connectControls();
    void updateLibraryData();
    bool libraryLoaded() const;
    void requestUpdate(int parts);
    void carryOutUpdates();
    void drawPendingRedraw();
    void updateProcessing();
    void handleCropChanged();
    void coupleSmoothing(int width, int order);
    void proposePeakLines();
    // The lines the current mode shows for the processed spectrum: control
    // points, proposed peaks or the hand-placed lines.
    void showLinesOfMode();
    // Shows the lines at positions inside the processed spectrum.
    void showLines(const QVector<double> &positions);
    bool editingControlPoints() const;

    void runIdentification();
    SpectrumFingerprint queryFingerprint(bool forceAutomatic) const;
    void updateResultText();
    int selectedLibraryRow() const;
    QString selectedMineralName() const;
    void startTwoMineralSearch();
    // Cancels the running two-mineral searches and closes their dialogs.
    void endTwoMineralSearches();
    void applyTableFilter();
    void selectPair(const QStringList &identNumbers);
    void reportExportFailure(const QString &fileName);

    void redrawPlots();
    SpectrumPlotData plotData();
    void plotCurve(const RamanData<Wavenumbers> &data, const QString &title, QColor colour);
    void detachCurves();
    QwtPlotHistogram *lineFrequencyHistogram() const;
    void zoomToDrag(const QPolygon &points);
    QRectF emptyPlotRect() const;
    LineSelectPlotCanvas *mainCanvas() const;

    RamanLibraryModel *libraryModel;
    MineralSortFilterProxyModel *proxyModel;
    QSharedPointer<RLibrary> library;
    RamanData<Wavenumbers> spectrum;
    RamanData<Wavenumbers> processedCache;
    QVector<double> controlPoints;
    QVector<double> manualLines;
    NewMineralPicDialog *newPictureDialog = nullptr;
    CorrelationParametersDialog *parametersDialog = nullptr;
    bool zoomInitialised = false;
    bool autoAdjustY = false;
    Ui::SpectrumAnalysisWidget *ui;
    QHash<int, int> curveColours;
    int pendingUpdates = 0; // Update flags
    bool updatesQueued = false;
};

// Smallest colour number >= 0 not yet in use, modulo 8.
int nextColourIndex(const QHash<int, int> &curveColours);
// Legend titles for curves named names, in order: the first of a name keeps
// it, later ones get "-1", "-2", ... appended.
QStringList uniqueCurveTitles(const QStringList &names);
// Bars of how many peak lists have a peak in each 10 1/cm band, relative to
// the largest count, in ascending band order.
QVector<QwtIntervalSample> lineFrequencyBands(const QVector<QVector<double>> &peakPositionsPerMineral);
// Data range of the plot's curves: x of all samples (or [xMin, xMax] when
// both are finite), y of the samples inside that x range and always 0; the
// lowest y is cut at -0.2.
QRectF curvesBoundingRect(QwtPlot *plot, double xMin, double xMax);
// Writes the peaks (position, relative amplitude) sorted by position under
// the header "# Peak positions: wavenumber, relative amplitude".
bool writePeakList(QVector<QPointF> peaks, const QString &path);
// The RRUFF database page of an identifier (the part before its first "-").
QUrl rruffPageUrl(const QString &rruffId);
// "Fertig: ..." of a two-mineral search at progress value of maximum over a
// library of count entries after elapsedMs.
QString twoMineralProgressText(uint value, uint maximum, uint count, qint64 elapsedMs);
// The table's fixed row height and the width of its formula column.
int tableRowHeight(QTableView *table);
int formulaColumnWidth(QTableView *table);

struct IdentificationData;
// Puts the widget's identification result and its two pictures into data.
void storeIdentification(const SpectrumProcessingWidget &processing, IdentificationData &data);
