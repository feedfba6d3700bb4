#include "watchedcalibration.h"

#include "logcategories.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <limits>

bool WatchedCalibration::FileState::operator==(const FileState &other) const
{
    return exists == other.exists && size == other.size && modified == other.modified;
}

WatchedCalibration::WatchedCalibration(const QString &path, QObject *parent)
    : QObject(parent)
    , path(path)
{
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, [this] { fileMayHaveChanged(true); });
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [this] { fileMayHaveChanged(false); });
    connect(&reading, &QFutureWatcherBase::finished, this, &WatchedCalibration::readingFinished);
    stateRead = fileState();
    current = read(path);
    watch();
}

CalibrationLines WatchedCalibration::lines() const
{
    return current.lines;
}

CalibrationParameters WatchedCalibration::parameters() const
{
    return current.parameters;
}

void WatchedCalibration::replace(const CalibrationLines &lines)
{
    current = fromLines(lines);
    stateRead = fileState();
    replacedWhileReading = !reading.isFinished();
    watch();
    emit changed();
}

WatchedCalibration::Calibration WatchedCalibration::fromLines(const CalibrationLines &lines)
{
    if (lines.x.isEmpty()) {
        const double notANumber = std::numeric_limits<double>::quiet_NaN();
        return {lines, {notANumber, notANumber, notANumber}};
    }
    return {lines, fitQuadratic(lines.x, lines.y)};
}

WatchedCalibration::Calibration WatchedCalibration::read(const QString &path)
{
    CalibrationLines lines;
    if (!readCalibrationLines(path, &lines))
        warnUnreadCalibrationLines(path);
    if (lines.x.isEmpty())
        qCWarning(lcUiOptions) << "no calibration data -- using identity calibration parameters";
    return fromLines(lines);
}

WatchedCalibration::FileState WatchedCalibration::fileState() const
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

// A file replaced by a rename is no longer watched; its folder tells when it comes back.
void WatchedCalibration::watch()
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        watcher.addPath(folder);
    if (!watcher.files().contains(path) && QFileInfo::exists(path))
        watcher.addPath(path);
}

// The file's own events always count: an edit within the same millisecond
// and of the same size looks unchanged. Of its folder's, only those that
// changed the file.
void WatchedCalibration::fileMayHaveChanged(bool fileEvent)
{
    watch();
    if (!fileEvent && fileState() == stateRead)
        return;
    if (!reading.isFinished()) {
        readAgain = true;
        return;
    }
    // The watcher reports the file and its folder one after the other: one
    // read, started once all events that came together are seen.
    if (readPending)
        return;
    readPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readPending = false;
            startReading();
        },
        Qt::QueuedConnection);
}

void WatchedCalibration::startReading()
{
    stateRead = fileState();
    replacedWhileReading = false;
    reading.setFuture(QtConcurrent::run(&WatchedCalibration::read, path));
}

void WatchedCalibration::readingFinished()
{
    const Calibration result = reading.result();
    // An edit reported during the read may have come after the read took the
    // file's content, and may leave its size and time as they were. A file
    // still missing has nothing new to read.
    const FileState now = fileState();
    const bool mayHaveMissedAnEdit = readAgain && (now.exists || !(now == stateRead));
    readAgain = false;
    if (mayHaveMissedAnEdit) {
        startReading();
        return;
    }
    // Lines replaced since the read began are newer than what it found.
    if (replacedWhileReading)
        return;
    current = result;
    emit changed();
}
