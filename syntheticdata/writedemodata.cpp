// Writes Quilmet's demo data into the given folder: the synthetic mineral
// library as "raman-libs/demo-minerals" and the example spectra as "examples".
#include "syntheticminerals.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: writedemodata <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!writeSyntheticLibrary(folder.filePath(QStringLiteral("raman-libs/demo-minerals")))
        || !writeExampleSpectra(folder.filePath(QStringLiteral("examples")))) {
        std::fprintf(stderr, "writedemodata: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
