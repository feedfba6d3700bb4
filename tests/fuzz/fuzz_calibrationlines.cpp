// Calibration-line files and the fit made from them.
#include "calibration.h"
#include "fuzztarget.h"

QVector<QByteArray> fuzzSeeds()
{
    // Seeds: well-formed two-column lines, a file with a blank line inside, and a text header
    // followed by a three-column row.
    return {"546.07 1000.5\n576.96 1520.25\n579.07 1555\n", "404.66 12\n435.83 300\n\n546.07 1000\n", "x y\n1 2 3\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzScratchFolder() + QStringLiteral("/calibration_lines.txt");
    writeFuzzInput(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const CalibrationLines lines = loadCalibrationLines(path);
    fuzzRequire(lines.x.size() == lines.y.size(), "pixels and wavelengths of equal number");
    // The fit is tried only with three or more points, the fewest that determine a quadratic.
    if (lines.x.size() >= 3)
        fitQuadratic(lines.x, lines.y);
    return 0;
}
