#pragma once

#include "pathmanager.h"

#include <QString>

#include <atomic>
#include <functional>

// Receives the status lines of an installation: text and type (0 info,
// 1 success, 2 error).
using InstallationReport = std::function<void(const QString &message, int type)>;

// Installs a library whose downloaded archive "data.zip" lies in its folder:
// writes the archive's top-level files (those of its single top folder when
// it has one) into a new folder beside it, builds "cache.tar" there with the
// file-name converter of the library's "install-handler", and puts that
// folder, with the archive, in place of the old one. Setting cancelled stops
// the installation before the next file and before the swap. False on any
// failure, which leaves the folder as it was; the reasons went to report.
bool installLibraryArchive(const LibraryPathEntry &library, const InstallationReport &report,
                           const std::atomic<bool> &cancelled);

// True when an archive entry name names one file of its own inside the
// library folder: not ".", "..", "data.zip" or "cache.tar", and without "/",
// "\", ":" or control characters.
bool isInstallableFileName(const QString &name);
