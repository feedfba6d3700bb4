#pragma once

#include "libraryfilenames.h"
#include "ramanlibraryspectrum.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A library folder's cache: the uncompressed tar archive "cache.tar" in the
// folder, one binary spectrum member per entry, named by the entry's record.

// Bytes of text files a build parses together; their spectra are written
// before the next files are read.
constexpr qint64 libraryCacheBuildBatchBytes = 16 << 20;

// folder + "/cache.tar", without path cleaning.
QString libraryCacheFilePath(const QString &folder);

// The folder's entries: one per "*.txt" file (any letter case, in name order
// ignoring case; files without data included), then one per subfolder that
// loads as a measurement folder. Empty when the folder does not exist.
QVector<RamanLibrarySpectrum> readTextSpectraFromDirectory(const QString &folder,
                                                           const FileNameConverter &converter = {});

// Writes the folder's archive from memory into a unique temporary file that
// replaces "cache.tar" in one step once every write succeeded. Entries with
// the same member name are written once, with the content of the last one.
// On failure the old archive, if any, is left as it was.
bool writeLibraryCacheArchive(const QString &folder, const QVector<RamanLibrarySpectrum> &entries);

// Builds the folder's archive when none exists, writing the text spectra
// batch by batch rather than holding them all. Builds of one
// folder are serialised by a lock file beside the archive, across threads
// and programs.
// True when the folder has an archive afterwards.
bool ensureLibraryCache(const QString &folder, const FileNameConverter &converter = {});

// Builds the folder's archive anew and replaces the existing one, under the
// same lock.
bool rebuildLibraryCache(const QString &folder, const FileNameConverter &converter = {});

// ensureLibraryCache of sourceFolder, then, for a different targetFolder, moves
// the archive there. An archive already in targetFolder is not replaced.
bool createLibraryCache(const QString &sourceFolder, const QString &targetFolder,
                        const FileNameConverter &converter = {});

// The non-empty plain-file members of the archive's top folder. Other
// entries are skipped and empty members reported. False when the archive
// cannot be opened or is damaged (empty, cut short, unreadable member).
bool readLibraryCacheArchive(const QString &archivePath, QVector<SourceFileData> *members);

// Names of the archive's members that hold no data (files that gave no
// spectrum). Empty when the archive cannot be opened.
QStringList emptyLibraryCacheMembers(const QString &archivePath);

// The folder's entries from its archive: builds a missing archive and
// rebuilds one that cannot be read; damaged members are skipped.
QVector<RamanLibrarySpectrum> loadLibraryCache(const QString &folder);
