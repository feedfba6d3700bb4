#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Identification of the mineral at one measured location.
struct IdentificationData
{
    QString mineral_suggested_auto;
    QString mineral_suggested_manual;
    QString mineral_final_identification;
    double auto_korrelation = 0.0;   // -1 when the search gave no scores
    double manual_korrelation = 0.0; // the selected row's; -1 without one, 0 where it was not kept
    QString raman_library_ident_no;
    double objective_focal_length_camera = 0.0;
    QImage searchresult;      // plot of the spectrum with the identification
    QImage searchresultTable; // the identification result table
};

// The final identification is a name typed by hand: neither the automatic
// suggestion nor the selected row of the result table.
bool isTypedByHand(const IdentificationData &identification);

// The score of the final identification: that of the automatic suggestion
// or of the selected row it was taken from. None for an empty result, a
// name typed by hand, or a row without a score.
std::optional<double> finalIdentificationScore(const IdentificationData &identification);

// " (score)" after the final identification, as the summary prints it;
// empty where it has no score.
QString scoreAfterMineral(const IdentificationData &identification);
