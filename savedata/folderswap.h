#pragma once

#include "folderlock.h"

#include <QString>

#include <optional>

// A store of the measurement folder "M" works in hidden folders beside it:
// ".M.saving-N" while the new content is written, ".M.new-I" once it is
// complete (I is the folder's inode number, which tells it apart from the old
// folder that an exchange puts under the same name), and ".M.old-N" for an
// old folder that is backed up and being removed. The store holds a lock on
// each folder it works on; these functions leave locked folders alone.

// The inode number of the file or folder path, 0 when it cannot be read.
quint64 inodeOf(const QString &path);

// A new empty ".M.saving-N" beside target, held by lock; empty when it
// cannot be made.
QString createStagingFolder(const QString &target, std::optional<FolderLock> &lock);

// Puts the completely written folder staging in place of target. An existing
// target goes to today's overwritten backups: exchanged with the new folder
// in one step where the system allows, otherwise moved there (or copied, when
// the backups are on another drive) before the new one is moved in; after
// a replacement *backup, when given, holds its backup path. Returns false
// when a step fails: target is then as it was and staging is removed.
bool replaceKeepingBackup(const QString &staging, const QString &target, QString *backup = nullptr);

// Moves folder into today's overwritten backups (copied and then removed
// where it cannot be renamed there); its backup path, empty when it stays.
QString moveToOverwrittenBackups(const QString &folder);

// When target is missing and a killed store left a complete new folder for
// it, moves that folder in (the newest of them).
void finishInterruptedSwap(const QString &target);

// Tidies up after killed stores of target: finishes an interrupted swap,
// puts other complete folders (an exchanged old one not yet backed up, a new
// one that never got in place) into the overwritten backups, and removes
// unfinished and half-removed ones.
void finishInterruptedStores(const QString &target);

// The same for every measurement folder of folder that killed stores left
// hidden folders for; then finishes the retirements of renamed
// measurements' old folders that killed stores left undone.
void finishInterruptedStoresIn(const QString &folder);
