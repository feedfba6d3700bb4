#include "persistentlog.h"

#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <cstdio>

const char orvexMessagePattern[] =
    "T: %{time process}s | %{if-debug}debug%{endif}%{if-info}\033[32m info\033[0m%{endif}"
    "%{if-warning}\033[31m warn\033[0m%{endif}%{if-critical}\033[41m crit\033[0m%{endif}"
    "%{if-fatal}\033[41mfatal\033[0m%{endif} | %{if-category}\033[1m%{category}\033[0m: %{endif}%{message}";

PersistentLogFile *persistentLogFile = nullptr;

namespace {

// Guards persistentLogFile and the file's writes. Never destroyed, so that
// threads logging while the program ends find it intact.
QBasicMutex logFileLock;

// Qt's own name for the threads of a thread pool: no name of their own.
const QLatin1String poolThreadName("Thread (pooled)");

QString threadColumn()
{
    QString name = QThread::currentThread()->objectName();
    if (name.isEmpty() || name == poolThreadName)
        name = QString::number(quintptr(QThread::currentThreadId()), 16);
    return name.right(8).leftJustified(8, QLatin1Char(' '));
}

} // namespace

PersistentLogFile::~PersistentLogFile()
{
    QMutexLocker lock(&logFileLock);
    if (persistentLogFile == this)
        persistentLogFile = nullptr;
}

QString persistentLogFileName(const QDateTime &start)
{
    return QLocale::c().toString(start, QStringLiteral("yyyyddMM'-'HHmmss'-'zzz.log"));
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString line = qFormatLogMessage(type, context, message);
    const QString thread = threadColumn();
    {
        QTextStream standardError(stderr);
        standardError << thread << " | " << line << "\n";
    }

    QMutexLocker lock(&logFileLock);
    if (!persistentLogFile)
        return;
    // From an escape character with "[" to the nearest "m".
    static const QRegularExpression colourCode(QStringLiteral("\033\\[.*m"),
                                               QRegularExpression::InvertedGreedinessOption);
    QTextStream file(&persistentLogFile->file);
    file.setCodec("UTF-8");
    file << thread << " | " << line.remove(colourCode) << "\n";
}
