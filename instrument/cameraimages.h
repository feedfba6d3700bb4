#pragma once

#include <QImage>
#include <QSize>
#include <QVector>

#include <cstdint>

// 8-bit greyscale picture of a 16-bit frame: the high byte of each sample.
QImage monoFrameToImage(const QSize &size, const QVector<uint16_t> &data);
// The same picture reduced to at most `shown` pixels, each the mean of the
// samples it covers; never larger than the frame.
QImage monoFrameToScaledImage(const QSize &size, const QVector<uint16_t> &data, const QSize &shown);
// RGB picture of a frame of blue, green, red byte triples.
QImage colorFrameToImage(const QSize &size, const QVector<uint8_t> &data);
