/*
 * Tells from an IdentificationData whether its final name was typed by hand and which score
 * belongs to it, and formats that score for the summary.
 */
#include "identificationdata.h"

bool isTypedByHand(const IdentificationData &identification)
{
    const QString &name = identification.mineral_final_identification;
    return !name.isEmpty() && name != identification.mineral_suggested_auto
           && name != identification.mineral_suggested_manual;
}

std::optional<double> finalIdentificationScore(const IdentificationData &identification)
{
    const QString &name = identification.mineral_final_identification;
    if (name.isEmpty())
        return std::nullopt;
    // A name equal to both suggestions takes the automatic score, since this branch is checked
    // first.
    if (name == identification.mineral_suggested_auto) {
        if (identification.auto_korrelation == -1.0)
            return std::nullopt;
        return identification.auto_korrelation;
    }
    // Folders written before the selected row's score was kept hold 0 here.
    if (name == identification.mineral_suggested_manual && identification.manual_korrelation != -1.0
        && identification.manual_korrelation != 0.0)
        return identification.manual_korrelation;
    return std::nullopt;
}

QString scoreAfterMineral(const IdentificationData &identification)
{
    const std::optional<double> score = finalIdentificationScore(identification);
    if (!score)
        return QString();
    // Trailing zeros are dropped with 'g': a score of 0.87 gives " (0.87)".
    return QStringLiteral(" (") + QString::number(*score, 'g', 6) + QLatin1Char(')');
}
