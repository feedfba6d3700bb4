#pragma once

#include "ramandata.h"

#include <QSize>
#include <QVector>

// Column spectrum of a 16-bit sensor frame (row-major, size.width() columns).
// Each column sum leaves out its brightest value and every further value from
// the top above twice the column's 20th largest value (at most 20 values).
// The last column is not used; y is divided by 10000.
RamanData<RawPixels> computeSpectrumFromCCD(QSize size, const QVector<quint16> &frame);

// Running mean of preview spectra; a change of length restarts it.
struct SpectrumAccumulator
{
    QVector<double> sum;
    int count = 0;

    void add(const QVector<double> &y);
    QVector<double> average() const;
    void reset();
};
