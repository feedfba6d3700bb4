#pragma once

#include <QJsonValue>
#include <QString>

// Runs a reference script under Debian's /usr/bin/python3 (which has numpy and
// scipy), feeding `input` as JSON on stdin and parsing its stdout as JSON.
// On failure returns an undefined value and describes the problem in *error.
QJsonValue runPythonReference(const QString &scriptPath, const QJsonValue &input, QString *error);
