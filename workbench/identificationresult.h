#pragma once

#include <QString>

class RamanLibraryModel;
struct IdentificationData;

// What the user made of the library search of one spectrum.
struct IdentificationResult
{
    QString autoSuggestion;      // name of the best-scoring entry; empty when it scores 0.00
    double score = -1.0;         // that score as the table shows it; -1 without scores
    QString manualSelection;     // name of the first selected table row
    double manualScore = -1.0;   // that row's score as the table shows it; -1 without one
    QString finalIdentification; // the result text the user confirmed
};

// The entries of the result choice combo box, in its order.
enum class ResultChoice {
    AutomaticSuggestion = 0, // "automatischer Vorschlag"
    ManualSelection = 1,     // "manuelle Selektion"
    IndividualName = 2,      // "individuelle Bezeichnung"
    NotIdentified = 3        // "nicht identifiziert"
};

// The row of the first largest score; -1 when no row has a score (the table
// shows "--" for every row).
int bestScoreRow(const RamanLibraryModel *model);
// The name of the best row when its score, as the table shows it, is above
// 0; empty when the spectrum matches nothing or there are no scores.
QString automaticSuggestion(const RamanLibraryModel *model);
// The score of row as the table shows it (two decimals), 0 for "--".
double scoreAt(const RamanLibraryModel *model, int row);
QString mineralNameAt(const RamanLibraryModel *model, int row);

// The result for the model's scores, the model row of the first selected
// table row (-1 when none), the result text and the chosen kind of result:
// the automatic suggestion drops the selection, the manual selection the
// suggestion.
IdentificationResult identificationResultFor(const RamanLibraryModel *model, int selectedRow,
                                             const QString &finalIdentification, ResultChoice choice);

// The stored identification holds the result: its suggestion, selection,
// their scores and the final text (not its pictures).
bool storesResult(const IdentificationData &stored, const IdentificationResult &result);

// The names and scores of result as a location stores them; its pictures stay.
void storeIdentificationResult(const IdentificationResult &result, IdentificationData &data);
