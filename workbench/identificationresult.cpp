#include "identificationresult.h"

#include "ramanlibrarymodel.h"

#include <algorithm>

int bestScoreRow(const RamanLibraryModel *model)
{
    const QVector<double> &scores = model->resultScores();
    if (scores.isEmpty())
        return -1;
    return int(std::max_element(scores.cbegin(), scores.cend()) - scores.cbegin());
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

IdentificationResult identificationResultFor(const RamanLibraryModel *model, const QString &selectedName,
                                             const QString &finalIdentification, ResultChoice choice)
{
    IdentificationResult result;
    result.manualSelection = selectedName;
    const int best = bestScoreRow(model);
    if (best >= 0) {
        result.score = scoreAt(model, best);
        result.autoSuggestion = mineralNameAt(model, best);
    }
    result.finalIdentification = finalIdentification;
    if (choice == ResultChoice::AutomaticSuggestion)
        result.manualSelection.clear();
    else if (choice == ResultChoice::ManualSelection)
        result.autoSuggestion.clear();
    return result;
}
