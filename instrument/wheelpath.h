#pragma once

#include <QVector>

// A way of the filter wheel to a filter: the microsteps to send (negative
// towards increasing filter index) and the weakest filter it enters.
struct WheelPath
{
    qint64 steps = 0;
    double weakest = 0;
};

// The way from place to filter target on a wheel of densities.size()
// filters, step microsteps apart. place: microsteps from filter 0 towards
// increasing index, within one turn; at a filter or between two. A way
// enters the filters from the first on its side up to and with the
// target: the filter in the beam at the start is not entered, and from
// between two filters each way enters the neighbour on its side first.
// Chosen: the way whose weakest filter is higher; the shorter when both
// keep minimum; towards increasing index on a tie. Its weakest filter may
// be below minimum: the caller refuses it then. At the target: no steps.
WheelPath planWheelPath(const QVector<double> &densities, qint64 step, qint64 place, int target, double minimum);
