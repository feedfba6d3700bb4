#pragma once

#include <QString>

#include <functional>

// Rewrites a spectrum file name into the library file-name layout before it
// is parsed. An empty converter means the file name is parsed as it stands.
using FileNameConverter = std::function<QString(const QString &)>;

// The pigment converter for handlers starting with "chsopensource", else none.
FileNameConverter fileNameConverterForInstallHandler(const QString &installHandler);

// A pigment-library file name ("Lead white PB1_785_1_baseline.txt") in the
// library file-name layout; unmatched names are reported and kept whole.
QString convertPigmentFileName(const QString &fileName);

// fileName with path separators, control characters and the characters that
// Windows refuses in file names replaced by "-", so that it names one file
// inside its folder. ("-" rather than "_", which could form a "__" separator.)
QString safeFileName(const QString &fileName);
