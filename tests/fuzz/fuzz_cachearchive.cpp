// Library cache archives: the tar reader and every member it passes on.
#include "fuzztarget.h"
#include "librarycache.h"

#include <QDir>
#include <QFile>

namespace {

// A header of the archive with another name, type and size field.
QByteArray tarHeader(const QByteArray &model, const QByteArray &name, char type, const QByteArray &size)
{
    QByteArray block = model.left(512);
    block.replace(0, 100, name.leftJustified(100, '\0'));
    block.replace(124, 12, size);
    block[156] = type;
    return block;
}

// Archives that KTar alone reads for ever: a negative size, and one hidden
// where KTar reads a folder's data, a base-256 size's data or a long
// folder name's member's data as headers.
QVector<QByteArray> endlessArchives(const QByteArray &model)
{
    const QByteArray end(1024, '\0');
    const QByteArray negative = tarHeader(model, "Loop__R1__Raman__1.bin", '0', "-0000002400 ");
    return {negative + end,
            tarHeader(model, "dir/", '5', "00000001000 ") + negative + end,
            tarHeader(model, "Big__R1__Raman__1.bin", '0', QByteArray("\x80\0\0\0\0\0\0\0\0\0\2\0", 12)) + negative + end,
            tarHeader(model, "././@LongLink", 'L', "00000000005 ") + QByteArray("dir/").leftJustified(512, '\0')
                + tarHeader(model, "x", '0', "00000001000 ") + negative + end};
}

} // namespace

QVector<QByteArray> fuzzSeeds()
{
    const QString folder = fuzzScratchFolder() + QStringLiteral("/seed-library");
    QDir().mkpath(folder);
    QVector<RamanLibrarySpectrum> entries(2);
    for (int k = 0; k < entries.size(); ++k) {
        RamanData<Wavenumbers> spectrum;
        for (int i = 0; i < 40; ++i) {
            spectrum.x.append(100.0 + 2.0 * i);
            spectrum.y.append(double((i + k) % 9));
        }
        entries[k].setDataFromBytes(binarySpectrumBytes(spectrum));
        entries[k].setInfoFromFileName(QStringLiteral("Mineral%1__R%1__Raman__532__0__u__p__%1.bin").arg(k));
    }
    if (!writeLibraryCacheArchive(folder, entries))
        qFatal("cannot write the seed archive");
    QFile file(libraryCacheFilePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the seed archive");
    const QByteArray archive = file.readAll();
    return QVector<QByteArray>{archive, archive.left(512 + 640 + 512 - 128), archive.left(2 * (512 + 1024)),
                               archive.left(archive.size() - 512)}
           + endlessArchives(archive);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzScratchFolder() + QStringLiteral("/cache.tar");
    writeFuzzInput(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QVector<SourceFileData> members;
    if (readLibraryCacheArchive(path, &members)) {
        for (const SourceFileData &member : members) {
            RamanLibrarySpectrum entry = spectrumFromCacheEntry(member);
            fuzzRequire(entry.normalizedData().x.size() <= maxRebinnedPoints, "bounded common grid");
        }
    } else {
        fuzzRequire(members.isEmpty(), "no members from a refused archive");
    }
    return 0;
}
