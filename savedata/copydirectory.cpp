/*
 * Copies a folder tree file by file with QFile::copy, handling a folder's files before recursing
 * into its subfolders; the first failure returns false and leaves whatever was already copied in
 * destination.
 */
#include "copydirectory.h"

#include "logcategories.h"
#include "storesteps.h"

#include <QDir>
#include <QFile>

bool copyDirectory(const QString &source, const QString &destination)
{
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return false;
    if (!QDir(destination).exists() && !QDir().mkdir(destination)) {
        qCWarning(lcDataIo) << "Copy failed:" << source << destination;
        return false;
    }
    // Files are listed with QDir::Hidden, so dot-named files are copied as well; subfolders are
    // listed without it, so hidden folders are skipped.
    for (const QString &file : sourceDir.entryList(QDir::Files | QDir::Hidden)) {
        const QString from = sourceDir.filePath(file);
        const QString to = destination + QLatin1Char('/') + file;
        // storeStepAllowed is asked before each file, and a false answer counts as a failed copy.
        if (!storeStepAllowed("copy") || !QFile::copy(from, to)) {
            qCWarning(lcDataIo) << "Copy failed:" << from << to;
            return false;
        }
    }
    for (const QString &folder : sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!copyDirectory(sourceDir.filePath(folder), destination + QLatin1Char('/') + folder))
            return false;
    }
    return true;
}
