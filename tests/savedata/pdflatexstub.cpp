// Stands in for pdflatex in the failure cases of tst_reportgenerator. Its
// arguments choose what it does:
//   --record=<path>  first writes <path> as JSON ("pid", "folder" (the working
//                    folder), "arguments", "files" of the working folder) and
//                    copies "report.tex" to <path>.tex
//   --mode=fail      prints "stub output" and "stub error" and exits with 3
//   --mode=nopdf     exits with 0 without writing "report.pdf"
//   --mode=hang      prints "stub still working" to standard error and sleeps
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

namespace {

QString option(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(name + QLatin1Char('=')))
            return argument.mid(name.size() + 1);
    }
    return QString();
}

bool record(const QString &path, const QStringList &arguments)
{
    const QJsonObject outcome{
        {"pid", QCoreApplication::applicationPid()},
        {"folder", QDir::currentPath()},
        {"arguments", QJsonArray::fromStringList(arguments)},
        {"files", QJsonArray::fromStringList(QDir::current().entryList(QDir::Files, QDir::Name))},
    };
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(outcome).toJson()) > 0
           && QFile::copy(QStringLiteral("report.tex"), path + QStringLiteral(".tex"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString recordPath = option(arguments, QStringLiteral("--record"));
    if (!recordPath.isEmpty() && !record(recordPath, arguments))
        return 2;

    const QString mode = option(arguments, QStringLiteral("--mode"));
    if (mode == QLatin1String("fail")) {
        std::fputs("stub output\n", stdout);
        std::fputs("stub error\n", stderr);
        return 3;
    }
    if (mode == QLatin1String("hang")) {
        std::fputs("stub still working\n", stderr);
        std::fflush(stderr);
        QThread::sleep(120);
    }
    return 0;
}
