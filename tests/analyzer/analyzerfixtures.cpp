/*
 * Builds analyzer test inputs: library folders of RRUFF-named spectra in a temporary directory, a
 * library loaded from given folders, and a spectrum file with a single Gaussian band.
 * loadedLibrary sets the shared PathManager library paths before it loads, so it changes what
 * every later load reads.
 */
#include "analyzerfixtures.h"

#include "fixtures.h"
#include "libraryfixtures.h"
#include "pathmanager.h"
#include "rlibrary.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

QString writeLibraryFolder(const QTemporaryDir &dir, const QString &folderName, const QStringList &minerals)
{
    QDir().mkpath(dir.filePath(folderName));
    // Mineral i gets file number i + 1, and its second argument grows by 40 per mineral, so the
    // spectra differ.
    for (int i = 0; i < minerals.size(); ++i)
        writeFixture(dir, folderName + "/" + rruffFileName(minerals[i], i + 1), rruffSpectrumText(200, 300 + 40 * i));
    return dir.filePath(folderName);
}

QSharedPointer<RLibrary> loadedLibrary(const QStringList &folders)
{
    QVector<LibraryPathEntry> entries;
    for (const QString &folder : folders)
        entries.append(LibraryPathEntry(folder, true, false, false, {}));
    PathManager::instance()->setLibraryPaths(entries);
    auto library = QSharedPointer<RLibrary>::create();
    QSignalSpy loaded(library.data(), &RLibrary::dataChanged);
    library->readLibraryFromDisk();
    // The spy records from its construction, so a dataChanged emitted before wait started still
    // counts as the end of the load.
    if (!loaded.wait(30000) && loaded.isEmpty())
        qFatal("library load did not end");
    return library;
}

QString writeSpectrumFile(const QTemporaryDir &dir, const QString &name)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i) {
        const double x = 100 + 3 * i;
        // A Gaussian of height 100 around 500 on a baseline of 5, sampled at x = 100 to 997 in
        // steps of 3. The nearest sample, x = 499, gives about 98.5 + 5 = 103.5.
        text += QByteArray::number(x) + ", " + QByteArray::number(100 * std::exp(-std::pow((x - 500) / 8, 2)) + 5)
                + "\n";
    }
    return writeFixture(dir, name, text);
}
