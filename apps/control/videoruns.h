#pragma once

#include <QtGlobal>

// The video runs of the imaging camera, numbered as they are started. A
// frame carries the number of its run; it is the live picture only when that
// run is the one started last and it started after the specimen began.
class VideoRuns
{
public:
    // A run starts: the number its frames will carry.
    quint64 start() { return live = ++started; }
    // A new specimen: no run started before counts.
    void specimenBegan() { live = 0; }
    bool isLive(quint64 run) const { return run != 0 && run == live; }

private:
    quint64 started = 0;
    quint64 live = 0; // 0: none
};
