/*
 * Runs a Python reference script as a child process and passes one JSON object each way: the input
 * goes in under the key input and the result is read back from the key output.
 */
#include "pythonreference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

QJsonValue runPythonReference(const QString &scriptPath, const QJsonValue &input, QString *error)
{
    QJsonObject wrapper{{QStringLiteral("input"), input}};
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {scriptPath});
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start /usr/bin/python3: ") + process.errorString();
        return QJsonValue::Undefined;
    }
    process.write(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    // Closing stdin marks the end of the JSON, so the script's read of its input can finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("reference script failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return QJsonValue::Undefined;
    }
    QJsonParseError parseError;
    const QJsonDocument output = QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError);
    if (!output.isObject()) {
        *error = QStringLiteral("reference script printed no JSON object: ") + parseError.errorString();
        return QJsonValue::Undefined;
    }
    // A JSON object without an output key also yields an undefined value, but leaves *error
    // unchanged.
    return output.object().value(QStringLiteral("output"));
}
