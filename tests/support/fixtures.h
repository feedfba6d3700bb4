#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QTemporaryDir;

// Writes content to name inside dir and returns the path; aborts the test
// program when the fixture cannot be written.
QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &content);
QByteArray readWholeFile(const QString &path);
// The names in folder, hidden ones included, sorted.
QStringList folderEntries(const QString &folder);

QJsonArray toJsonArray(const QVector<double> &values);
QVector<double> toDoubleVector(const QJsonValue &array);
// The IEEE-754 bits of a double in hexadecimal: survives JSON with -0.0 and NaN.
QString doubleBitPattern(double value);
