#pragma once

#include <QImage>
#include <QSize>
#include <QVector>

#include <cstdint>

// 8-bit greyscale picture of a 16-bit frame: the high byte of each sample.
QImage monoFrameToImage(const QSize &size, const QVector<uint16_t> &data);
// RGB picture of a frame of blue, green, red byte triples.
QImage colorFrameToImage(const QSize &size, const QVector<uint8_t> &data);
