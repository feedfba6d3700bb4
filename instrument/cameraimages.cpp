/*
 * Turns raw camera frames into QImages for display: 16-bit mono frames become 8-bit greyscale,
 * either at full size or averaged down to a requested size, and blue-green-red byte frames become
 * RGB. Each function first checks that the sample vector covers width times height (times three
 * for colour), and otherwise logs a warning and returns a null QImage. Rows are written through
 * scanLine, so the image's row padding never matters.
 */
#include "cameraimages.h"

#include "logcategories.h"

#include <algorithm>
#include <vector>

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
        // Keeping only the high byte maps 0..65535 onto 0..255; for example, 0x1234 becomes 0x12.
        for (int x = 0; x < w; ++x)
            line[x] = uchar(samples[x] >> 8);
    }
    return image;
}

QImage monoFrameToScaledImage(const QSize &size, const QVector<uint16_t> &data, const QSize &shown)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || data.size() < w * h) {
        qCWarning(lcHwCameras) << "frame of" << data.size() << "samples does not fill" << size;
        return QImage();
    }
    // The output is never larger than the frame and never smaller than one pixel: asking for
    // 2000x0 on a 640x480 frame gives 640x1.
    const int outWidth = std::clamp(shown.width(), 1, w);
    const int outHeight = std::clamp(shown.height(), 1, h);
    // Columns summed per picture column, in one row's pass; then whole rows per picture row.
    std::vector<int> columnOf(static_cast<size_t>(w));
    std::vector<int> columnsIn(static_cast<size_t>(outWidth), 0);
    for (int x = 0; x < w; ++x) {
        // Column x goes to picture column x*outWidth/w, computed in 64 bits. With w 10 and
        // outWidth 4, columns 0-2 go to 0, 3-4 to 1, 5-7 to 2 and 8-9 to 3, so a picture column
        // can average 2 or 3 source columns.
        columnOf[size_t(x)] = int(qint64(x) * outWidth / w);
        ++columnsIn[size_t(columnOf[size_t(x)])];
    }
    QImage image(outWidth, outHeight, QImage::Format_Grayscale8);
    std::vector<quint64> sums(static_cast<size_t>(outWidth));
    int y = 0;
    for (int row = 0; row < outHeight; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        // Picture row r ends at frame row (r+1)*h/outHeight and starts where the previous one
        // stopped, so every frame row is summed exactly once. Because outHeight is at most h, each
        // band holds at least one row, and the divisor below is never zero.
        const int end = int(qint64(row + 1) * h / outHeight);
        const int rows = end - y;
        for (; y < end; ++y) {
            const uint16_t *samples = data.constData() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                sums[size_t(columnOf[size_t(x)])] += samples[x];
        }
        uchar *line = image.scanLine(row);
        // Each pixel is the band's sum divided by rows times its column count, which gives the
        // mean, and then shifted to its high byte.
        for (int column = 0; column < outWidth; ++column)
            line[column] = uchar(sums[size_t(column)] / (quint64(rows) * quint64(columnsIn[size_t(column)])) >> 8);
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
        // The source stores blue first, so the first and third bytes of each pixel swap places.
        const uint8_t *bgr = data.constData() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x) {
            line[3 * x] = bgr[3 * x + 2];
            line[3 * x + 1] = bgr[3 * x + 1];
            line[3 * x + 2] = bgr[3 * x];
        }
    }
    return image;
}
