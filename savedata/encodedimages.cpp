/*
 * Maps an image's cache key, format and quality to the hash of its encoded bytes, behind one mutex
 * so any thread may read or note a hash.
 */
#include "encodedimages.h"

#include <QHash>
#include <QMutex>

namespace {

constexpr int maxRemembered = 4096;

QByteArray keyOf(const QImage &image, const char *format, int quality)
{
    return QByteArray::number(image.cacheKey()) + ' ' + format + ' ' + QByteArray::number(quality);
}

QMutex hashesMutex;
QHash<QByteArray, QByteArray> hashes; // by keyOf()

} // namespace

QByteArray encodedImageHash(const QImage &image, const char *format, int quality)
{
    const QMutexLocker locker(&hashesMutex);
    return hashes.value(keyOf(image, format, quality));
}

void noteEncodedImageHash(const QImage &image, const char *format, int quality, const QByteArray &hash)
{
    const QMutexLocker locker(&hashesMutex);
    // At 4096 entries the whole table is emptied rather than single entries evicted, so its size
    // stays bounded and lookups after the clear return empty.
    if (hashes.size() >= maxRemembered)
        hashes.clear();
    hashes.insert(keyOf(image, format, quality), hash);
}
