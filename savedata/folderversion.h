#pragma once

#include "storedfolders.h"

#include <QMap>
#include <QString>

#include <optional>

// The files a store writes in a measurement folder as they are on disk: a
// store of another program, a file written in place, replaced or removed
// gives another version. The user's own files do not count, nor does the
// store's manifest, which describes the files and is no part of them.
class FolderVersion
{
public:
    // An unknown version.
    FolderVersion() = default;
    // The version of folder now; a folder that is missing has the empty one.
    explicit FolderVersion(const QString &folder);

    bool isKnown() const { return m_known; }
    bool operator==(const FolderVersion &other) const { return m_files == other.m_files; }
    bool operator!=(const FolderVersion &other) const { return !(*this == other); }
    // True when the store's manifest is the same file in both (or missing in both).
    bool sameManifest(const FolderVersion &other) const { return m_manifest == other.m_manifest; }

private:
    bool m_known = false;
    QMap<QString, StoredFile> m_files; // path below the folder -> the file
    std::optional<StoredFile> m_manifest;
};
