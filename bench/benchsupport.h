#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// Path of an input that the peer script wrote into $BENCH_INPUT_DIR.
QString benchInputPath(const char *name);

// The named child of parent (a widget of a form), or null.
template <typename T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Settings as INI files in folder and standard paths in test mode, so that
// a run reads and writes none of the user's own.
void useSettingsIn(const QString &folder);

// Selects the offscreen platform unless one is set.
void useOffscreenPlatformUnlessSet();

// Runs the registered benchmarks inside a GUI application (offscreen unless
// a platform is set; the caller's application when it made one), debug and
// info output off.
int runBenchmarks(int argc, char **argv);

// A camera picture of the imaging camera's size with shapes that vary with
// seed, so that pictures of several points differ.
QImage benchCameraPicture(int seed);
