// Spectrum text files: the reader, then the common grid every library entry
// and query goes onto.
#include "fuzztarget.h"
#include "spectrumfiles.h"

#include <algorithm>

QVector<QByteArray> fuzzSeeds()
{
    // Seeds cover comment headers, "##" keys with comma-separated values, descending x, one huge
    // x, a 0 to 1e9 span, and tab-separated CRLF lines.
    return {"# Name: Quartz\n# Laser wavelength: 532\n100 1\n101.5 2\n103 3\n104.5 2.5\n",
            "##NAMES=Quarz\n##RRUFFID=R040031\n150.2, 10\n151.4, 12\n152.6, 9\n##END=\n",
            "1000 1\n999 2\n998 3\n", "1e20 1\n", "0 1\n1e9 2\n", "\xEF\xBB\xBF" "100\t1\r\n200\t2\r\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzScratchFolder() + QStringLiteral("/spectrum.txt");
    writeFuzzInput(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const CSVSpectrum read = loadSpectrumFromCSV(path);
    const RamanData<Wavenumbers> &spectrum = read.spectrum;
    fuzzRequire(spectrum.x.size() == spectrum.y.size(), "x and y of equal length");
    // The reader must return x ascending whatever order the file holds, as in the 1000, 999, 998
    // seed.
    fuzzRequire(std::is_sorted(spectrum.x.cbegin(), spectrum.x.cend()), "x ascending");
    // Rebinning must stay bounded even for a span such as the 0 to 1e9 seed, and y must keep x's
    // length.
    const RamanData<Wavenumbers> grid = spectrum.rebinnedToCommonGrid();
    fuzzRequire(grid.x.size() == grid.y.size() && grid.x.size() <= maxRebinnedPoints, "bounded common grid");
    return 0;
}
