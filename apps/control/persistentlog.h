#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

class QDateTime;

// Orvex's message pattern: seconds since start, the level as a five-character
// tag in colour, the category in bold, the message.
extern const char orvexMessagePattern[];

// The copy of the program's log, a new file per start. logMessageHandler
// writes to it while persistentLogFile points to it; the holder detaches
// itself before its file closes, so later messages reach standard error only.
class PersistentLogFile
{
public:
    PersistentLogFile() = default;
    ~PersistentLogFile();
    PersistentLogFile(const PersistentLogFile &) = delete;
    PersistentLogFile &operator=(const PersistentLogFile &) = delete;

    QFile file;
};

// The holder that logMessageHandler writes to, or null. Set once the file is
// open, before the handler is installed; the handler reads it and writes the
// file under a process-wide lock, under which the holder clears it.
extern PersistentLogFile *persistentLogFile;

// The file name of a log started at start: "yyyyddMM-HHmmss-zzz.log", the
// day before the month.
QString persistentLogFileName(const QDateTime &start);

// Writes each message as "<thread> | <formatted message>" to standard error
// and, without colour codes, to the persistent log file. The thread column is
// the last eight characters of the thread's name, or of its native id in hex
// for a thread without a name of its own, padded to eight.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
