#pragma once

#include "syntheticminerals.h"

#include <QString>

// The index-th entry of a large synthetic library: a mineral's bands shifted
// and reweighted by index, so that no two entries are the same.
SyntheticMineral variedMineral(int index);

// Writes the first `entries` varied minerals as library files into folder
// (created when missing). False when a file could not be written.
bool writeVariedLibrary(const QString &folder, int entries);
