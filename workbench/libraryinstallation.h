#pragma once

#include "pathmanager.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// Receives the status lines of an installation: text and type (0 info,
// 1 success, 2 error).
using InstallationReport = std::function<void(const QString &message, int type)>;

// Limits of an installation, far above any real library: the files taken
// from the archive may unpack to at most maxLibraryUnpackedBytes together,
// and to at most maxLibraryCompressionRatio times the archive's size.
constexpr qint64 maxLibraryUnpackedBytes = qint64(2) << 30;
constexpr qint64 maxLibraryCompressionRatio = 100;

// Installs a library from the downloaded archive at archivePath: writes the
// archive's top-level files (those of its single top folder when it has one)
// into a new folder beside the library folder, builds "cache.tar" there with
// the file-name converter of the library's "install-handler", moves the
// archive in as "data.zip" and puts that folder in place of the old one.
// Files in folders are not installed; those whose path leads out of the
// folder ("../name") are named in report. A top-level file whose name is not
// a file name of its own (isInstallableFileName) fails the installation.
// Archives beyond the limits above, by the sizes they declare or by their
// data, are refused. Setting cancelled stops the installation before the
// next file and before the swap. False on any failure, which leaves the
// library folder and the archive at archivePath as they were; the reasons
// went to report.
bool installLibraryArchive(const LibraryPathEntry &library, const QString &archivePath, const InstallationReport &report,
                           const std::atomic<bool> &cancelled);

// Where a library's archive is downloaded to: a hidden file beside its
// folder, moved in as "data.zip" only by a completed installation.
QString libraryDownloadPath(const QString &folder);

// Removes what an interrupted installation of the library at folder left
// beside it: its downloaded archive ".NAME.download.zip", a half-written one
// (".NAME.download.zip.XXXXXX") and unfinished installation folders
// ".NAME.installing-XXXXXX". Nothing else is touched, not even the old
// installation that an interrupted swap left at ".NAME.installing-XXXXXX-old".
void removeInstallationLeftovers(const QString &folder);

// True when an archive entry name names one file of its own inside the
// library folder: not ".", "..", "data.zip" or "cache.tar", and without "/",
// "\", ":" or control characters.
bool isInstallableFileName(const QString &name);
