#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Replaces the file at path by content through a QSaveFile: the file changes
// only when every byte was written, flushed and committed. (QSaveFile alone
// misses a failing flush of its last buffered bytes, and encoders that write
// to it directly miss short writes.) A file without write permission, as
// stored measurement files are, is replaced all the same and the new one
// gets its permissions. The reason of a failure goes into *error when given.
bool writeFileContent(const QString &path, const QByteArray &content, QString *error = nullptr);

// Takes the write permission away from every file below folder (folders
// keep theirs, so the files can still be replaced and removed); false when
// a file keeps it.
bool makeFilesReadOnly(const QString &folder);

// image encoded in format with quality (-1: the format's default); empty,
// with the reason in *error, when it cannot be encoded.
QByteArray encodedImage(const QImage &image, const char *format, int quality, QString *error);
