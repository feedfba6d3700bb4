#include "hardwaredescription.h"

#include "logcategories.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

// 0 for a missing key, a value of another kind or a fraction.
int readInt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(0.0);
    if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 2147483647.0)
        return 0;
    return int(number);
}

QString readString(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

ObjectiveInfo readObjective(const QJsonObject &object)
{
    ObjectiveInfo objective;
    objective.m_offsetLeft = readInt(object, "offsetLeft");
    objective.m_offsetRight = readInt(object, "offsetRight");
    objective.m_name = readString(object, "name");
    objective.m_button = readString(object, "button");
    objective.m_scaleLengthMicrons = readInt(object, "scaleLengthMicrons");
    objective.m_scaleLengthPixels = readInt(object, "scaleLengthPixels");
    objective.m_imageWidthMicrons = readInt(object, "imageWidthMicrons");
    return objective;
}

QJsonObject objectiveToJson(const ObjectiveInfo &objective)
{
    return QJsonObject{{"offsetLeft", objective.m_offsetLeft},
                       {"offsetRight", objective.m_offsetRight},
                       {"name", objective.m_name},
                       {"button", objective.m_button},
                       {"scaleLengthMicrons", objective.m_scaleLengthMicrons},
                       {"scaleLengthPixels", objective.m_scaleLengthPixels},
                       {"imageWidthMicrons", objective.m_imageWidthMicrons}};
}

} // namespace

QString micronsToText(int microns)
{
    if (microns > 1000 && microns % 100 == 0)
        return QStringLiteral("%1 mm").arg(QString::number(microns / 1000.0, 'g', 12));
    return QStringLiteral("%1 µm").arg(microns);
}

bool ObjectiveInfo::operator==(const ObjectiveInfo &other) const
{
    return m_offsetLeft == other.m_offsetLeft && m_offsetRight == other.m_offsetRight && m_name == other.m_name
           && m_button == other.m_button && m_scaleLengthMicrons == other.m_scaleLengthMicrons
           && m_scaleLengthPixels == other.m_scaleLengthPixels && m_imageWidthMicrons == other.m_imageWidthMicrons;
}

HardwareDescription::HardwareDescription(const QString &path)
{
    m_valid = loadFromFile(path);
}

bool HardwareDescription::loadFromFile(const QString &path)
{
    if (path.isEmpty()) {
        qCInfo(lcUiOptions) << "No hardware configuration file has been set up";
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUiOptions).nospace().noquote()
            << "Failed to read hardware description file" << path << ": " << file.errorString();
        return false;
    }
    if (!fromJson(file.readAll()))
        return false;
    qCInfo(lcUiOptions) << "Successfully loaded hardware configuration file" << path;
    return true;
}

bool HardwareDescription::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcUiOptions) << "Parse error while reading hardware description:" << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        qCWarning(lcUiOptions) << "Parse error while reading hardware description:" << "the root is not an object";
        return false;
    }
    const QJsonObject root = document.object();
    m_objectives.clear();
    for (const QJsonValue &objective : root.value(QLatin1String("objectives")).toArray())
        m_objectives.append(readObjective(objective.toObject()));
    m_filterDensities.clear();
    for (const QJsonValue &density : root.value(QLatin1String("filterDensities")).toArray())
        m_filterDensities.append(density.toDouble(0.0));
    m_deviceSerialNumber = readInt(root, "deviceSerialNumber");
    m_deviceCustomerName = readString(root, "deviceCustomerName");
    m_filterWheelStep = readInt(root, "filterWheelStep");
    m_filterWheelOffset = readInt(root, "filterWheelOffset");
    m_beamSplitterSteps = readInt(root, "beamSplitterSteps");
    m_calibrationLampSteps = readInt(root, "calibrationLampSteps");
    return true;
}

QByteArray HardwareDescription::toJson() const
{
    QJsonArray objectives;
    for (const ObjectiveInfo &objective : m_objectives)
        objectives.append(objectiveToJson(objective));
    QJsonArray densities;
    for (double density : m_filterDensities)
        densities.append(density);
    const QJsonObject root{{"deviceSerialNumber", m_deviceSerialNumber},
                           {"deviceCustomerName", m_deviceCustomerName},
                           {"objectives", objectives},
                           {"filterDensities", densities},
                           {"filterWheelStep", m_filterWheelStep},
                           {"filterWheelOffset", m_filterWheelOffset},
                           {"beamSplitterSteps", m_beamSplitterSteps},
                           {"calibrationLampSteps", m_calibrationLampSteps}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool HardwareDescription::saveToFile(const QString &path) const
{
    // Unbuffered: a short write (a full disk) shows in the count written,
    // which a buffered flush would pass over.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCWarning(lcUiOptions).nospace().noquote()
            << "Failed to write hardware description file" << path << ": " << file.errorString();
        return false;
    }
    const QByteArray json = toJson();
    if (file.write(json) != json.size() || !file.commit()) {
        qCWarning(lcUiOptions).nospace().noquote()
            << "Failed to write hardware description file" << path << ": " << file.errorString();
        return false;
    }
    return true;
}

ObjectiveInfo HardwareDescription::objective(int index) const
{
    if (index < 0 || index >= m_objectives.size()) {
        qCWarning(lcUiOptions) << "Objective info requested for invalid objective index" << index;
        return ObjectiveInfo();
    }
    return m_objectives[index];
}

double HardwareDescription::densityForFilter(int index) const
{
    if (index < 0 || index >= m_filterDensities.size()) {
        qCWarning(lcUiOptions) << "Density requested for invalid filter index" << index;
        return 0.0;
    }
    return m_filterDensities[index];
}

int HardwareDescription::filterIndexForDensity(double target) const
{
    int best = -1;
    for (int i = 0; i < m_filterDensities.size(); ++i) {
        const double density = m_filterDensities[i];
        const bool candidate = density >= target || qFuzzyCompare(density, target);
        if (candidate && (best < 0 || density < m_filterDensities[best]))
            best = i;
    }
    return best;
}

bool HardwareDescription::operator==(const HardwareDescription &other) const
{
    return m_deviceSerialNumber == other.m_deviceSerialNumber && m_deviceCustomerName == other.m_deviceCustomerName
           && m_objectives == other.m_objectives && m_filterDensities == other.m_filterDensities
           && m_filterWheelStep == other.m_filterWheelStep && m_filterWheelOffset == other.m_filterWheelOffset
           && m_beamSplitterSteps == other.m_beamSplitterSteps
           && m_calibrationLampSteps == other.m_calibrationLampSteps;
}
