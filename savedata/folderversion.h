#pragma once

#include <QMap>
#include <QString>

// The files a store writes in a measurement folder as they are on disk: a
// store of another program, a file written in place, replaced or removed
// gives another version. The user's own files do not count.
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

private:
    struct File
    {
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;

        bool operator==(const File &other) const
        {
            return inode == other.inode && size == other.size && modifiedSeconds == other.modifiedSeconds
                   && modifiedNanoseconds == other.modifiedNanoseconds;
        }
    };

    bool m_known = false;
    QMap<QString, File> m_files; // path below the folder -> the file
};
