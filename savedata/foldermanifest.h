#pragma once

#include "storedfolders.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The record a store keeps in the measurement folder it wrote, so that a
// later store in any program knows the folder's files as its own: which
// location content (SaveData::sectorRevision()) each "Location<n>" holds,
// the day and metadata its summaries were made for, and every file with its
// size, content hash and the identity it had when stored. A hidden file,
// not part of the measurement's data.
extern const char storeManifestName[]; // ".savedata-manifest.json"

// A file as the manifest records it, and back.
QJsonObject storedFileToJson(const StoredFile &file);
StoredFile storedFileFromJson(const QJsonObject &object);

// The content hash that the manifest keeps of a file's bytes.
QByteArray contentHash(const QByteArray &bytes);

// Fills stored.files with every file below folder (the manifest aside),
// hashed: a file that one of known lists with the same identity takes its
// hash from there, any other is read. Then writes the manifest into folder.
bool writeStoreManifest(const QString &folder, StoredFolder &stored, const QVector<const StoredFolder *> &known);

// The manifest of the folder open as folderFd; empty when it has none or
// cannot be read.
std::optional<StoredFolder> readStoreManifest(int folderFd);
std::optional<StoredFolder> readStoreManifest(const QString &folder);

// True when every file that stored lists in "Location<number>" of folder is
// still there as stored, and it lists one at least.
bool locationAsStored(const QString &folder, const StoredFolder &stored, int number);
