/*
 * Tells which names in a measurement folder and its location folders a store writes, using fixed
 * name lists and the "Location<n>" pattern. The constructor reads one label from the folder's
 * "metadata.json". isLocationFile() uses that label to accept older file names. isStoreEntry() and
 * isCurrentStoreFile() go by the name alone. locationNumber() is the one test for location folder
 * names that all of them share.
 */
#include "measurementfiles.h"

#include "foldermanifest.h"
#include "regularfile.h"

#include <QJsonDocument>
#include <QJsonObject>

MeasurementFiles::MeasurementFiles(const QString &folder)
{
    QByteArray content;
    // If the file is missing, not a bounded regular file, or not a JSON object with that key,
    // m_label stays empty. isLocationFile() then accepts only the bare suffixes, such as the exact
    // name "_raw.csv".
    if (readBoundedRegularFile(folder + QStringLiteral("/metadata.json"), maxTextFileBytes, &content))
        m_label = QJsonDocument::fromJson(content).object().value(QStringLiteral("owner_ident_label")).toString();
}

int MeasurementFiles::locationNumber(const QString &name)
{
    const QLatin1String prefix("Location");
    if (!name.startsWith(prefix))
        return 0;
    bool number = false;
    // For "Location" alone the rest is empty and fails to convert. For "Location01" it converts to
    // 1, but "01" differs from "1", so the result is 0.
    const int n = name.midRef(prefix.size()).toInt(&number);
    // Only the names the store gives: no sign, no leading zero.
    return number && n > 0 && name.midRef(prefix.size()) == QString::number(n) ? n : 0;
}

bool MeasurementFiles::isStoreEntry(const QString &name) const
{
    return name == QLatin1String("metadata.json") || name == QLatin1String("Overview.jpg")
           || name == QLatin1String("Overview.png") || name == QLatin1String(storeManifestName)
           || locationNumber(name) > 0;
}

namespace {

const QStringList &currentLocationFiles()
{
    static const QStringList names{
        QStringLiteral("with_laser.jpg"),
        QStringLiteral("without_laser.jpg"),
        QStringLiteral("raw_spectrum.png"),
        QStringLiteral("ccd_raw.png"),
        QStringLiteral("searchresult.png"),
        QStringLiteral("searchresult table.png"),
        QStringLiteral("data.csv"),
        QStringLiteral("data_raw.csv"),
        QStringLiteral("data_ccd_raw.raw"),
        QStringLiteral("calibration_lines.txt"),
        QStringLiteral("summary.pdf"),
    };
    return names;
}

} // namespace

bool MeasurementFiles::isCurrentStoreFile(const QString &path)
{
    // A leading or trailing "/" adds an empty part: "/metadata.json" splits into ["",
    // "metadata.json"], and "" is no location name, so the path is rejected.
    const QStringList parts = path.split(QLatin1Char('/'));
    // Only "Overview.jpg" is current at the top. "Overview.png" passes isStoreEntry() but not this
    // test.
    if (parts.size() == 1)
        return parts.at(0) == QLatin1String("metadata.json") || parts.at(0) == QLatin1String("Overview.jpg");
    return parts.size() == 2 && locationNumber(parts.at(0)) > 0 && currentLocationFiles().contains(parts.at(1));
}

bool MeasurementFiles::isLocationFile(const QString &name) const
{
    // "without_laser.png" before version 3.
    if (currentLocationFiles().contains(name) || name == QLatin1String("without_laser.png"))
        return true;
    // Before version 8 the picture with the laser and the data carried the
    // label of "metadata.json" (an empty one too), which later versions
    // no longer write.
    if (!name.startsWith(m_label))
        return false;
    // These are the suffixes that follow the label. With label "ABC", "ABC.csv" matches by ".csv"
    // and "ABC_raw.csv" matches by "_raw.csv".
    static const QStringList labelled{
        QStringLiteral("_with_laser.jpg"), QStringLiteral("_with_laser.png"), QStringLiteral(".csv"),
        QStringLiteral("_raw.csv"),        QStringLiteral("_ccd_raw.raw"),
    };
    return labelled.contains(name.mid(m_label.size()));
}
