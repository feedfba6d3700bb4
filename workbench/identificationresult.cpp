/*
 * Builds the identification result from the library table model's scores and the user's choice,
 * then compares it with stored identification data or copies it there. bestScoreRow finds the best
 * row, and scoreAt and mineralNameAt read the texts the table shows. identificationResultFor
 * combines them. storesResult and storeIdentificationResult use the same five fields, so a result
 * just stored compares equal to the data.
 */
#include "identificationresult.h"

#include "identificationdata.h"
#include "ramanlibrarymodel.h"

int bestScoreRow(const RamanLibraryModel *model)
{
    const QVector<double> &scores = model->resultScores();
    int best = -1;
    for (int row = 0; row < scores.size(); ++row) {
        // Strict > keeps the first of equal scores: scores 0.8, 0.9, 0.9 give row 1. Rows without
        // hasScore are skipped, whatever resultScores holds for them.
        if (model->hasScore(row) && (best < 0 || scores[row] > scores[best]))
            best = row;
    }
    return best;
}

double scoreAt(const RamanLibraryModel *model, int row)
{
    // "--" converts to 0.
    return model->index(row, 0).data().toString().toDouble();
}

QString mineralNameAt(const RamanLibraryModel *model, int row)
{
    return model->index(row, 1).data().toString();
}

QString automaticSuggestion(const RamanLibraryModel *model)
{
    const int best = bestScoreRow(model);
    // The score as the table shows it decides, not the raw value, so an entry whose shown score is
    // 0 gives an empty suggestion.
    return best >= 0 && scoreAt(model, best) > 0 ? mineralNameAt(model, best) : QString();
}

IdentificationResult identificationResultFor(const RamanLibraryModel *model, int selectedRow,
                                             const QString &finalIdentification, ResultChoice choice)
{
    IdentificationResult result;
    if (selectedRow >= 0) {
        result.manualSelection = mineralNameAt(model, selectedRow);
        if (model->hasScore(selectedRow))
            result.manualScore = scoreAt(model, selectedRow);
    }
    const int best = bestScoreRow(model);
    if (best >= 0)
        result.score = scoreAt(model, best);
    result.autoSuggestion = automaticSuggestion(model);
    result.finalIdentification = finalIdentification;
    // Both halves are filled first and the choice then clears one, so score stays set in every
    // case. The cleared manualScore returns to -1, the same value as when the row had no score.
    if (choice == ResultChoice::AutomaticSuggestion) {
        result.manualSelection.clear();
        result.manualScore = -1.0;
    } else if (choice == ResultChoice::ManualSelection) {
        result.autoSuggestion.clear();
    }
    return result;
}

bool storesResult(const IdentificationData &stored, const IdentificationResult &result)
{
    return stored.mineral_suggested_auto == result.autoSuggestion && stored.auto_korrelation == result.score
           && stored.mineral_suggested_manual == result.manualSelection
           && stored.manual_korrelation == result.manualScore
           && stored.mineral_final_identification == result.finalIdentification;
}

void storeIdentificationResult(const IdentificationResult &result, IdentificationData &data)
{
    data.mineral_suggested_auto = result.autoSuggestion;
    data.auto_korrelation = result.score;
    data.mineral_suggested_manual = result.manualSelection;
    data.manual_korrelation = result.manualScore;
    data.mineral_final_identification = result.finalIdentification;
}
