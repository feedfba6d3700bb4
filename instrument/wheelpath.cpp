/*
 * Plans how a circular filter wheel turns to a target filter. It compares the two directions by
 * the weakest density each one crosses and by their length in microsteps.
 */
#include "wheelpath.h"

#include <algorithm>

namespace {

int wrapped(qint64 index, int count)
{
    // Adding count after the first % makes negative indices wrap as well, so wrapped(-1, 6) is 5.
    return int((index % count + count) % count);
}

// The weakest filter entered from place on, stepping by direction (+1 or
// -1), up to and with target.
double weakestEntered(const QVector<double> &densities, qint64 step, qint64 place, int target, int direction)
{
    const int count = densities.size();
    // This finds the first filter entered. With step 100 and place 250, going up gives 250/100+1 =
    // 3 and going down gives (250+99)/100-1 = 2. From exactly 200, going down gives 1, so the
    // filter in the beam is skipped.
    int filter = wrapped(direction > 0 ? place / step + 1 : (place + step - 1) / step - 1, count);
    double weakest = densities[filter];
    while (filter != target) {
        filter = wrapped(filter + direction, count);
        weakest = std::min(weakest, densities[filter]);
    }
    return weakest;
}

} // namespace

WheelPath planWheelPath(const QVector<double> &densities, qint64 step, qint64 place, int target, double minimum)
{
    const qint64 turn = densities.size() * step;
    const qint64 targetPlace = target * step;
    const qint64 upSteps = ((targetPlace - place) % turn + turn) % turn;
    const qint64 downSteps = ((place - targetPlace) % turn + turn) % turn;
    // Returning here is required, not just a shortcut. Without it, weakestEntered would start at
    // the filter next to the target and walk a whole turn back to it.
    if (upSteps == 0)
        return {0, densities[target]};
    const double weakestUp = weakestEntered(densities, step, place, target, 1);
    const double weakestDown = weakestEntered(densities, step, place, target, -1);
    bool up = weakestUp >= weakestDown;
    if (weakestUp >= minimum && weakestDown >= minimum)
        up = downSteps >= upSteps;
    return up ? WheelPath{-upSteps, weakestUp} : WheelPath{downSteps, weakestDown};
}
