#pragma once

#include <QImage>
#include <QString>

// Identification of the mineral at one measured location.
struct IdentificationData
{
    QString mineral_suggested_auto;
    QString mineral_suggested_manual;
    QString mineral_final_identification;
    double auto_korrelation = 0.0;
    double manual_korrelation = 0.0;
    QString raman_library_ident_no;
    double objective_focal_length_camera = 0.0;
    QImage searchresult;      // plot of the spectrum with the identification
    QImage searchresultTable; // the identification result table
};
