#pragma once

#include "hardwaredescription.h"

#include <QImage>

// A frame of the imaging camera's video with the objective it was taken at:
// an empty record when that was unknown or the revolver turned.
struct VideoPicture
{
    QImage image;
    ObjectiveInfo objective;

    // The width the picture shows; empty while its objective is unknown.
    QString widthText() const { return objective.hasName() ? objective.imageWidthText() : QString(); }
};
