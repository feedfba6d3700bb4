#pragma once

#include "pathmanager.h"

#include <QString>

#include <atomic>
#include <functional>

// Receives the status lines of an installation: text and type (0 info,
// 1 success, 2 error).
using InstallationReport = std::function<void(const QString &message, int type)>;

// Installs a library whose downloaded archive "data.zip" lies in its folder:
// removes everything else from the folder, writes the archive's top-level
// files (those of its single top folder when it has one) into the folder and
// builds "cache.tar" with the file-name converter of the library's
// "install-handler". Setting cancelled stops the extraction before the next
// file. False on any failure; the reasons went to report.
bool installLibraryArchive(const LibraryPathEntry &library, const InstallationReport &report,
                           const std::atomic<bool> &cancelled);

// True when an archive entry name names one file of its own inside the
// library folder: not ".", "..", "data.zip" or "cache.tar", and without "/",
// "\", ":" or control characters.
bool isInstallableFileName(const QString &name);
