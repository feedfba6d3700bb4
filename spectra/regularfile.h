#pragma once

#include <QByteArray>
#include <QString>

// Limit for the text and JSON files of spectra, calibrations, chemistry
// tables and measurement folders, far above any real one.
constexpr qint64 maxTextFileBytes = 64 << 20;

// True when path names a regular file (after links) of at most maxBytes
// bytes. Devices, FIFOs, sockets and folders are never regular files: a
// reader that opens one can block or read for ever.
bool isBoundedRegularFile(const QString &path, qint64 maxBytes);

// The whole content of a file that isBoundedRegularFile() accepts. False,
// with a warning naming the path, for any other path and for read errors
// (silently for a path that does not exist); problem, when given, receives
// the reason. Whatever is no regular file is refused before it is opened.
bool readBoundedRegularFile(const QString &path, qint64 maxBytes, QByteArray *content, QString *problem = nullptr);
