#pragma once

#include <QApplication>
#include <QtGlobal>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class MainWindow;
class RamanSpectrometerDevice;
class SimulatedTmclCard;

// Writes the built-in hardware description into folder and returns its path.
QString writeBuiltInDescription(const QString &folder);

// A device on the simulated instrument (started on first use), connected and
// referenced; null, with a warning, when it does not get there in time.
std::unique_ptr<RamanSpectrometerDevice> startSimulatedDevice(const QString &descriptionPath);
// The device connected and idle within 20 s.
bool deviceReady(RamanSpectrometerDevice *device);
// Plugs the simulated card in again when a test pulled it, and waits until
// the device is ready.
bool plugInAgain(SimulatedTmclCard &card, RamanSpectrometerDevice *device);

// Video streams and exposures that the simulated cameras have started.
int acquisitionsStarted();
// The calls posted to the cameras so far have run on their thread, and what
// they emitted has reached this thread; false when not within 20 s.
bool camerasCaughtUp(RamanSpectrometerDevice *device);

// The first top-level widget of type T, or null.
template <typename T>
T *topLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<T *>(widget))
            return found;
    return nullptr;
}

// True when QCoreApplication::quit was called outside an event loop since the
// last check. In Qt 5 every event loop then ends at once, until the
// application's own loop has run; it is run here to make them usable again.
bool quitWasRequested();

// A main window on device. The box about its empty library, which it shows
// once after construction, is answered here.
std::unique_ptr<MainWindow> makeMainWindow(RamanSpectrometerDevice *device);

// Counts the log lines that contain a text while it lives.
class LogCounter
{
public:
    explicit LogCounter(const QString &text)
    {
        watched = text;
        count = 0;
        previous = qInstallMessageHandler(&LogCounter::handle);
    }
    ~LogCounter() { qInstallMessageHandler(previous); }
    static int seen() { return count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(watched))
            ++count;
        previous(type, context, message);
    }
    static inline QString watched;
    static inline std::atomic<int> count{0};
    static inline QtMessageHandler previous = nullptr;
};
