/*
 * Helpers the tests share for files and JSON: they write and read fixture files, list a folder's
 * entries, and turn double vectors into JSON and back, including an exact bit-pattern form of a
 * double.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write or a failed flush is fatal too, so no test runs on a partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderEntries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The store's record of its files is no entry of the measurement.
    names.removeOne(QStringLiteral(".savedata-manifest.json"));
    // Sorted, so comparisons do not depend on the order in which the file system lists names.
    names.sort();
    return names;
}

QJsonArray toJsonArray(const QVector<double> &values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

QVector<double> toDoubleVector(const QJsonValue &array)
{
    QVector<double> values;
    for (const QJsonValue &v : array.toArray())
        values.append(v.toDouble());
    return values;
}

QString doubleBitPattern(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Hex without leading zeros: 1.0 gives 3ff0000000000000 and +0.0 gives 0.
    return QString::number(bits, 16);
}
