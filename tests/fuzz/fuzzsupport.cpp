// Set-up shared by every fuzz target, for the mutation loop and libFuzzer.
#include "fuzztarget.h"

#include <QGuiApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

QString fuzzScratchFolder()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("cannot create a scratch folder");
    return folder.path();
}

void writeFuzzInput(const QString &path, const QByteArray &input)
{
    // A new file each time: truncating one that holds data makes the file
    // system flush it on close.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        qFatal("cannot write fuzz input to %s", qPrintable(path));
}

// Damaged input makes the readers warn on every run; the messages are not
// what is tested here.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Pictures of measurement folders need the GUI module's image support.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler(dropMessage);
    return 0;
}

void fuzzRequire(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
