#pragma once

#include <QByteArray>
#include <QImage>

// The content hashes of the images this process's stores encoded, so that a
// store finds a file it would write again without encoding the image anew:
// an image keeps its QImage::cacheKey() until it changes.

// The hash of image encoded in format with quality; empty when not known.
QByteArray encodedImageHash(const QImage &image, const char *format, int quality);
void noteEncodedImageHash(const QImage &image, const char *format, int quality, const QByteArray &hash);
