#pragma once

#include <QString>

// Path of an input that the peer script wrote into $BENCH_INPUT_DIR.
QString benchInputPath(const char *name);

// Selects the offscreen platform unless one is set.
void useOffscreenPlatformUnlessSet();

// Runs the registered benchmarks inside a GUI application (offscreen unless
// a platform is set; the caller's application when it made one), debug and
// info output off.
int runBenchmarks(int argc, char **argv);
