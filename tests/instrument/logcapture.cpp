/*
 * Records the process's log lines for the tests. A message handler appends each line, with its
 * type and category, to one list shared under a mutex, so lines logged on camera or card threads
 * are caught as well. Each query copies the list under the lock and filters the copy. Messages
 * other than debug and info are passed on to the handler that was installed before.
 */
#include "logcapture.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>

namespace {

QMutex capturedMutex;
QList<LogCapture::Line> captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&capturedMutex);
        captured.append({type, QString::fromLatin1(context.category), message});
    }
    // Debug and info lines are only recorded; warnings and worse also reach the earlier handler
    // and so the test output.
    if (type != QtDebugMsg && type != QtInfoMsg)
        previous(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    // The list is shared by every capture, so clearing here drops lines left by an earlier one.
    clear();
    // The replaced handler is kept both for passing messages on and for restoring it in the
    // destructor.
    previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&capturedMutex);
    // A copy, so callers can iterate while other threads keep logging.
    return captured;
}

QStringList LogCapture::texts(const QString &category) const
{
    QStringList result;
    for (const Line &line : lines()) {
        if (line.category == category)
            result.append(line.text);
    }
    return result;
}

QStringList LogCapture::warnings() const
{
    QStringList result;
    for (const Line &line : lines()) {
        if (line.type == QtWarningMsg)
            result.append(line.text);
    }
    return result;
}

// An empty fragment matches every line of the type, since every text contains it;
// count(QtWarningMsg) counts all warnings.
int LogCapture::count(QtMsgType type, const QString &fragment) const
{
    const QList<Line> all = lines();
    return int(std::count_if(all.cbegin(), all.cend(), [&](const Line &line) {
        return line.type == type && line.text.contains(fragment);
    }));
}

void LogCapture::clear()
{
    QMutexLocker lock(&capturedMutex);
    captured.clear();
}
