// Binary spectra as cache members: the entry, its common grid and fingerprint.
#include "fuzztarget.h"
#include "ramanlibraryspectrum.h"
#include "rlibrary.h"

namespace {

// Wraps the x values as a binary spectrum. Each y is 1 plus the index mod 7 (1 to 7, repeating),
// so a seed's shape comes only from its x values.
QByteArray bytesOf(const QVector<double> &x)
{
    RamanData<Wavenumbers> spectrum;
    spectrum.x = x;
    for (int i = 0; i < x.size(); ++i)
        spectrum.y.append(1.0 + (i % 7));
    return binarySpectrumBytes(spectrum);
}

} // namespace

QVector<QByteArray> fuzzSeeds()
{
    QVector<double> ordinary;
    for (int i = 0; i < 200; ++i)
        ordinary.append(100.0 + 1.3 * i);
    // Seeds: 200 points from 100 in steps of 1.3, descending x, a single huge x, and unordered x
    // spanning 0 to 1e9.
    return {bytesOf(ordinary), bytesOf({1600, 1200, 800, 400}), bytesOf({1e20}), bytesOf({0, 1e9, 5})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SourceFileData member{QStringLiteral("Quartz__R1__Raman__532__0__u__p__1.bin"),
                                QByteArray(reinterpret_cast<const char *>(data), int(size))};
    RamanLibrarySpectrum entry = spectrumFromCacheEntry(member);
    const RamanData<Wavenumbers> grid = entry.normalizedData();
    // Whatever x range the bytes claim, the common grid must stay within maxRebinnedPoints.
    fuzzRequire(grid.x.size() <= maxRebinnedPoints, "bounded common grid");
    libraryFingerprint(entry);
    return 0;
}
