#pragma once

#include <QSharedPointer>
#include <QString>

class QTemporaryDir;
class RLibrary;

// A library folder in dir holding one RRUFF-format spectrum per mineral name.
QString writeLibraryFolder(const QTemporaryDir &dir, const QString &folderName, const QStringList &minerals);
// A library on the given folders, loaded to its end.
QSharedPointer<RLibrary> loadedLibrary(const QStringList &folders);
// A two-column spectrum file with a band at 500 1/cm.
QString writeSpectrumFile(const QTemporaryDir &dir, const QString &name);
