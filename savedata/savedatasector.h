#pragma once

#include "exposuredata.h"
#include "identificationdata.h"

#include <QImage>
#include <QString>

// One measured location of a specimen ("Location<n>" on disk).
struct SaveDataSector
{
    QImage with_laser;
    QImage without_laser;
    QImage ccd_raw;
    QImage raw_spectrum;
    QString exposure_objective;
    QString image_width; // display text with its unit
    ExposureData exposure_data;
    IdentificationData identification_data;

    // True when nothing worth storing was measured: no laser picture, no
    // unprocessed spectrum, no search result picture, no final identification.
    bool isEmpty() const;
};
