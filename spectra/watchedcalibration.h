#pragma once

#include "calibration.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

// A calibration file's lines and their fit, kept between changes: read at
// construction, read again on the pool when the file changes on disk, and
// replaced at once by lines the program has just written there. A missing
// file or one without lines is warned about once per read.
class WatchedCalibration : public QObject
{
    Q_OBJECT

public:
    explicit WatchedCalibration(const QString &path, QObject *parent = nullptr);

    CalibrationLines lines() const;
    // The fit of the lines, all NaN without a calibration.
    CalibrationParameters parameters() const;
    // Lines just written to the file.
    void replace(const CalibrationLines &lines);

signals:
    void changed();

private:
    struct Calibration
    {
        CalibrationLines lines;
        CalibrationParameters parameters;
    };
    // What tells one state of the file from another without reading it.
    struct FileState
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const FileState &other) const;
    };

    static Calibration fromLines(const CalibrationLines &lines);
    static Calibration read(const QString &path);
    FileState fileState() const;
    void watch();
    void fileMayHaveChanged(bool fileEvent);
    void startReading();
    void readingFinished();

    QString path;
    Calibration current;
    FileState stateRead;
    QFileSystemWatcher watcher;
    QFutureWatcher<Calibration> reading;
    // A read waits for the other events that came with the first one.
    bool readPending = false;
    // A change came in while a read ran, or the lines were replaced.
    bool readAgain = false;
    bool replacedWhileReading = false;
};
