#include "cameraimages.h"

#include "logcategories.h"

QImage monoFrameToImage(const QSize &size, const QVector<uint16_t> &data)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || data.size() < w * h) {
        qCWarning(lcHwCameras) << "frame of" << data.size() << "samples does not fill" << size;
        return QImage();
    }
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        const uint16_t *samples = data.constData() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(samples[x] >> 8);
    }
    return image;
}

QImage colorFrameToImage(const QSize &size, const QVector<uint8_t> &data)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || data.size() < w * h * 3) {
        qCWarning(lcHwCameras) << "frame of" << data.size() << "bytes does not fill" << size;
        return QImage();
    }
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        const uint8_t *bgr = data.constData() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x) {
            line[3 * x] = bgr[3 * x + 2];
            line[3 * x + 1] = bgr[3 * x + 1];
            line[3 * x + 2] = bgr[3 * x];
        }
    }
    return image;
}
