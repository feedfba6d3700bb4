#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QPaintDevice;
struct SaveDataMetadata;
struct SaveDataSector;

// Page set-up of the summary: A4 portrait, 600 dots per inch.
QPageLayout summaryPageLayout();
constexpr int summaryResolution = 600;

// The fonts of the summary on its paint device. Every measure of the fixed
// layout is taken from the bold font; fitting a value uses the font that draws it.
struct SummaryFonts
{
    SummaryFonts(const QFont &initial, QPaintDevice *device);

    QPaintDevice *device;
    QFont normal;
    QFont bold;
    QFontMetricsF boldMetrics;
    QFontMetricsF normalMetrics;
};

// A text as drawn: its baseline origin and its advance width.
struct PlacedText
{
    QString text;
    QPointF origin;
    double width = 0;

    double right() const { return origin.x() + width; }
};

// Where a picture of the given size lands in its box: scaled to fit with its
// aspect ratio kept, at the box's top left. Empty for an empty picture.
QRectF fitIntoBox(const QSizeF &picture, const QRectF &box);

// The text elided at its end so that it is no wider than width.
PlacedText placeElided(const QString &text, const QPointF &origin, double width, const QFontMetricsF &metrics);

// The text broken into lines no wider than width (at blanks where it can,
// inside a word where it must), one line every pitch from origin down, at
// most maxLines but at least one; the last line is elided when text is left
// over.
QVector<PlacedText> placeWrapped(const QString &text, const QPointF &origin, double width, double pitch,
                                 int maxLines, const SummaryFonts &fonts);

// The found date shows its year alone.
bool showsFoundYearOnly(const SaveDataMetadata &metadata);

// The places on the page of the values that depend on the measurement, in
// device units inside the margins: each stays in its column and inside the
// page's margins, wrapped where there is room below (above for the
// identifier), else elided.
struct SummaryLayout
{
    PlacedText date;                       // today's, top right
    QVector<PlacedText> identifier;        // ends on the heading's baseline, above the rule
    QPointF identifierLabel;               // "Id:", beside the identifier's first line
    QVector<PlacedText> collectionId;      // after "Probe:", one or two lines
    double secondRow = 0;                  // baseline of "Fundort:" and the found date, below the sample number
    PlacedText identNumber;                // after "Ident-Nr.:"
    QVector<PlacedText> owner;             // after "Sammlung:", or below it down to the camera picture
    QVector<PlacedText> location;          // after "Fundort:", down to the camera picture
    PlacedText imageWidth;                 // after "Bildbreite:"
    QRectF resultTable;                    // the result-table picture
    QVector<PlacedText> pictureObjective;  // objective beside the camera picture
    PlacedText exposureObjective;          // objective of the exposure block
    PlacedText ndFilterLabel;              // bold, after the objective
    PlacedText ndFilterValue;
    PlacedText mineral;                    // the final identification and its score
    QVector<PlacedText> comment;           // the comment's first lines
};

SummaryLayout layoutSummary(const SummaryFonts &fonts, const SaveDataMetadata &metadata, const SaveDataSector &sector,
                            double pageWidth);
