#pragma once

#include "savedata.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QMap>
#include <QString>

// A smooth picture that survives JPEG with small errors, distinct per seed.
QImage patternImage(int width, int height, int seed);
// Random pixels (incompressible), for large files.
QImage noiseImage(int width, int height, quint32 seed);
// A spectrum with values that need more than six significant digits.
RamanData<Wavenumbers> spectrum(int points, int seed);

// A location with every field set, small pictures, spectra, a 2 x 3 frame
// and calibration lines.
SaveDataSector measuredSector(int seed);
// A location holding the camera picture alone, or with an exposed one (at
// 0 °C and gain 0, with a raw spectrum and no result).
SaveDataSector pictureSector(bool exposed);
// A measurement with its metadata set and `locations` measured locations.
SaveData measurement(int locations, int seed);

// Relative path -> SHA-1 of the content, for every file and folder below
// folder (hidden ones included); folders map to an empty hash.
QMap<QString, QByteArray> folderSnapshot(const QString &folder);

// The first difference between a stored and a loaded measurement, empty when
// they agree: spectra and calibration lines to the writer's six digits, JPEG
// pictures approximately, the other pictures pixel for pixel, the saved date
// to the second.
QString measurementDifference(const SaveData &expected, const SaveData &actual);

// Marks a file or folder immutable (works for root too) or takes that mark
// away; false where the file system cannot.
bool setImmutable(const QString &path, bool immutable);

// Fixes the day of the backups (see setBackupDate) for the test process, so
// that midnight never falls between a backup and its check. Not today: a
// backup filed under the clock's day shows.
void fixBackupDate();

// Lets pdflatex run for a minute: a busy machine slows the real one far
// beyond the product's limit.
void allowSlowPdflatex();
