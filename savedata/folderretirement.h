#pragma once

#include "folderlock.h"

#include <QString>

#include <optional>

// A store of a renamed measurement retires the folder of its old name "A" to
// the overwritten backups once the new folder is in place. Between the two,
// a hidden folder ".A.retire-I" beside them marks the retirement (I is the
// new folder's inode number, which stays with it through its renames), so
// that a store killed in between leaves the retirement for the next
// tidying of the parent folder to finish.
class RetirementMark
{
public:
    // Marks old for retirement once the folder now at newFolder is in place;
    // locked while this lives, removed when it goes.
    RetirementMark(const QString &old, const QString &newFolder);
    ~RetirementMark();
    RetirementMark(const RetirementMark &) = delete;
    RetirementMark &operator=(const RetirementMark &) = delete;

private:
    QString m_path;
    std::optional<FolderLock> m_lock;
};

// Finishes the retirements that killed stores marked in folder: a marked
// folder goes to the overwritten backups when the new folder is in place
// beside it and holds the same measurement. The marks of stores that did not
// put their folder in place go.
void finishInterruptedRetirementsIn(const QString &folder);
