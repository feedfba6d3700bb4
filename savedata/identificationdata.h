#pragma once

#include <QImage>
#include <QString>

// Identification of the mineral at one measured location.
struct IdentificationData
{
    QString mineral_suggested_auto;
    QString mineral_suggested_manual;
    QString mineral_final_identification;
    double auto_korrelation = 0.0; // -1 when the search gave no scores
    double manual_korrelation = 0.0;
    QString raman_library_ident_no;
    double objective_focal_length_camera = 0.0;
    QImage searchresult;      // plot of the spectrum with the identification
    QImage searchresultTable; // the identification result table
};

// The final identification is a name typed by hand: neither the automatic
// suggestion nor the selected row of the result table.
bool isTypedByHand(const IdentificationData &identification);

// The final identification came from a search that gave scores, so that
// auto_korrelation belongs to it.
bool hasScore(const IdentificationData &identification);
