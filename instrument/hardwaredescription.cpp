/*
 * Reads, checks, writes and compares the JSON description of a spectrometer head. loadFromFile
 * reads a bounded regular file and hands the bytes to fromJson, which parses the root object and
 * fills every field. Each number that drives a motor goes through RequiredFields: a bad one is
 * logged, listed for the user and makes the result invalid, while the other fields are still read.
 * toJson writes the same keys back, and saveToFile commits them through QSaveFile. Lookups by an
 * index out of range warn and return a default.
 */
#include "hardwaredescription.h"

#include "logcategories.h"
#include "regularfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

// Far above any real description, which takes a few kilobytes.
constexpr qint64 maxDescriptionBytes = 1 << 20;

// 0 for a missing key, a value of another kind or a fraction.
int readInt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(0.0);
    // A string such as "7" is not a double and gives 0. So does 2.5, which differs from its
    // truncation. So does any number beyond the int range.
    if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 2147483647.0)
        return 0;
    return int(number);
}

QString readString(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A JSON value as it stands in the file.
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument serialises only an object or an array, so the value is wrapped in a
    // one-element array and the brackets are cut off. A string "abc" becomes ["abc"] and then
    // "abc" with its quotes.
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return list.mid(1, list.size() - 2);
}

// Reads the numbers that drive motors, refusing each that is missing, not
// whole or out of range with a warning that names it.
class RequiredFields
{
public:
    explicit RequiredFields(QStringList *problems)
        : problems(problems)
    {
    }

    // Starts true; any call to refuse clears it for good, so fromJson reports the whole
    // description invalid after one bad field.
    bool valid = true;

    // The problem is logged as logged and listed for the user as the
    // translation of shown, both with the values filled in, in order.
    void refuse(const QString &field, const char *logged, const char *shown, const QStringList &values = {})
    {
        QString loggedText = QLatin1String(logged);
        QString shownText = QCoreApplication::translate("HardwareDescription", shown);
        // QString::arg fills the lowest-numbered placeholder left, so the values fill %1, %2, %3
        // in list order in both texts.
        for (const QString &value : values) {
            loggedText = loggedText.arg(value);
            shownText = shownText.arg(value);
        }
        qCWarning(lcUiOptions).noquote() << "Invalid hardware description:" << field << loggedText;
        // Without a list, the problem is only logged.
        if (problems)
            problems->append(field + QLatin1Char(' ') + shownText);
        valid = false;
    }

    // The bounds are qint64 so that callers can pass the full int range, such as
    // std::numeric_limits<int>::min() as a minimum.
    int wholeNumber(const QJsonObject &object, const QString &prefix, const char *key, qint64 minimum,
                    qint64 maximum = std::numeric_limits<int>::max())
    {
        const QString field = prefix + QLatin1String(key);
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined()) {
            refuse(field, "is missing", QT_TRANSLATE_NOOP("HardwareDescription", "fehlt"));
            return 0;
        }
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::trunc(number)) {
            refuse(field, "is not a whole number: %1",
                   QT_TRANSLATE_NOOP("HardwareDescription", "ist keine ganze Zahl: %1"), {jsonText(value)});
            return 0;
        }
        // For example, filterWheelStep 0 against the minimum 1 is refused here. After any refusal
        // the field reads as 0.
        if (number < double(minimum) || number > double(maximum)) {
            refuse(field, "is out of range: %1 (allowed %2 to %3)",
                   QT_TRANSLATE_NOOP("HardwareDescription", "liegt außerhalb des Bereichs: %1 (erlaubt %2 bis %3)"),
                   {jsonText(value), QString::number(minimum), QString::number(maximum)});
            return 0;
        }
        return int(number);
    }

    // The elements of an optional list; a value that is no list is refused.
    QJsonArray list(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        // A missing key is allowed and yields an empty list. A value of another kind is refused
        // and also yields an empty list.
        if (!value.isUndefined() && !value.isArray()) {
            refuse(QLatin1String(key), "is not a list: %1",
                   QT_TRANSLATE_NOOP("HardwareDescription", "ist keine Liste: %1"), {jsonText(value)});
        }
        return value.toArray();
    }

private:
    QStringList *problems;
};

ObjectiveInfo readObjective(const QJsonValue &value, const QString &field, RequiredFields &required)
{
    // A non-object still appends a default ObjectiveInfo in fromJson, so later objectives keep
    // their indexes.
    if (!value.isObject()) {
        required.refuse(field, "is not an object: %1", QT_TRANSLATE_NOOP("HardwareDescription", "ist kein Objekt: %1"),
                        {jsonText(value)});
        return ObjectiveInfo();
    }
    const QJsonObject object = value.toObject();
    const QString prefix = field + QLatin1Char('.');
    // With the default maximum, any int is accepted, but the offsets must be present and whole.
    // The other fields are read leniently as 0 by readInt.
    constexpr qint64 anyInt = std::numeric_limits<int>::min();
    ObjectiveInfo objective;
    objective.m_offsetLeft = required.wholeNumber(object, prefix, "offsetLeft", anyInt);
    objective.m_offsetRight = required.wholeNumber(object, prefix, "offsetRight", anyInt);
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
    // 2000 gives "2 mm" and 1500 gives "1.5 mm"; the 'g' format drops trailing zeros. 1250 and
    // 1000 (not above 1000) stay "1250 µm" and "1000 µm".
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

HardwareDescription::HardwareDescription(const QString &path, QStringList *problems)
{
    m_valid = loadFromFile(path, problems);
}

bool HardwareDescription::loadFromFile(const QString &path, QStringList *problems)
{
    if (path.isEmpty()) {
        qCInfo(lcUiOptions) << "No hardware configuration file has been set up";
        return false;
    }
    // Bounded, and never a device or FIFO, which could block start-up or
    // read without end.
    QByteArray json;
    QString problem;
    if (!readBoundedRegularFile(path, maxDescriptionBytes, &json, &problem)) {
        qCWarning(lcUiOptions).nospace().noquote()
            << "Failed to read hardware description file" << path << ": " << problem;
        return false;
    }
    if (!fromJson(json, problems))
        return false;
    qCInfo(lcUiOptions) << "Successfully loaded hardware configuration file" << path;
    return true;
}

bool HardwareDescription::fromJson(const QByteArray &json, QStringList *problems)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error or a root that is not an object returns before any field has been touched.
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcUiOptions) << "Parse error while reading hardware description:" << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        qCWarning(lcUiOptions) << "Parse error while reading hardware description:" << "the root is not an object";
        return false;
    }
    const QJsonObject root = document.object();
    RequiredFields required(problems);
    const QJsonArray objectives = required.list(root, "objectives");
    // Too many objectives only marks the description invalid; all of them are still read below.
    if (objectives.size() > maximumObjectives) {
        required.refuse(QStringLiteral("objectives"), "holds %1 entries, the card's program serves %2",
                        QT_TRANSLATE_NOOP("HardwareDescription", "hat %1 Einträge, das Programm der Karte bedient %2"),
                        {QString::number(objectives.size()), QString::number(maximumObjectives)});
    }
    // Cleared before appending, so a second call replaces the list instead of extending it.
    m_objectives.clear();
    for (int i = 0; i < objectives.size(); ++i)
        m_objectives.append(readObjective(objectives[i], QStringLiteral("objectives[%1]").arg(i), required));
    const QJsonArray densities = required.list(root, "filterDensities");
    m_filterDensities.clear();
    for (int i = 0; i < densities.size(); ++i) {
        const QJsonValue density = densities[i];
        // A bad density is still appended, a non-number as 0, so each filter index keeps matching
        // its place on the wheel.
        if (!density.isDouble() || density.toDouble() < 0.0) {
            required.refuse(QStringLiteral("filterDensities[%1]").arg(i), "is not a density of at least 0: %1",
                            QT_TRANSLATE_NOOP("HardwareDescription", "ist keine Dichte von mindestens 0: %1"),
                            {jsonText(density)});
        }
        m_filterDensities.append(density.toDouble(0.0));
    }
    // Serial number and customer name are optional and never make the description invalid.
    m_deviceSerialNumber = readInt(root, "deviceSerialNumber");
    m_deviceCustomerName = readString(root, "deviceCustomerName");
    m_filterWheelStep = required.wholeNumber(root, QString(), "filterWheelStep", 1);
    m_filterWheelOffset = required.wholeNumber(root, QString(), "filterWheelOffset", std::numeric_limits<int>::min());
    const int filters = m_filterDensities.size();
    // The step is first tried against offset 0, so a step too large for any offset is blamed on
    // the step. The offset is refused only when the step alone fits. For example, step 1000 with 8
    // filters and offset 2147480000: the step fits, but 2147480000 + 8000 exceeds the int range,
    // so the offset is refused. A step that is not positive was already refused above.
    if (m_filterWheelStep > 0 && !filterWheelFits(m_filterWheelStep, 0, filters)) {
        required.refuse(QStringLiteral("filterWheelStep"), "%1 turns the wheel of %2 filters beyond the card's range",
                        QT_TRANSLATE_NOOP("HardwareDescription",
                                          "%1 dreht das Rad mit %2 Filtern über den Bereich der Karte hinaus"),
                        {QString::number(m_filterWheelStep), QString::number(filters)});
    } else if (m_filterWheelStep > 0 && !filterWheelFits(m_filterWheelStep, m_filterWheelOffset, filters)) {
        required.refuse(QStringLiteral("filterWheelOffset"), "%1 puts the filters of step %2 beyond the card's range",
                        QT_TRANSLATE_NOOP("HardwareDescription",
                                          "%1 legt die Filter bei Schrittweite %2 außerhalb des Bereichs der Karte"),
                        {QString::number(m_filterWheelOffset), QString::number(m_filterWheelStep)});
    }
    m_beamSplitterSteps = required.wholeNumber(root, QString(), "beamSplitterSteps", 1, slideTravel);
    m_calibrationLampSteps = required.wholeNumber(root, QString(), "calibrationLampSteps", 1, slideTravel);
    // False once any field was refused, though every field has been read.
    return required.valid;
}

bool HardwareDescription::filterWheelFits(qint64 step, qint64 offset, int filterCount)
{
    // At most 2^31 times 2^31: no overflow in 64 bits.
    const qint64 turn = step * qMax(filterCount, 1);
    return step > 0 && offset - turn >= std::numeric_limits<qint32>::min()
           && offset + turn <= std::numeric_limits<qint32>::max();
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
    // commit renames the temporary file into place only after the full write. A short write skips
    // commit, and the old file stays.
    if (file.write(json) != json.size() || !file.commit()) {
        qCWarning(lcUiOptions).nospace().noquote()
            << "Failed to write hardware description file" << path << ": " << file.errorString();
        return false;
    }
    return true;
}

ObjectiveInfo HardwareDescription::objective(int index) const
{
    // An index out of range gives an empty objective, whose hasName is false.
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
        // qFuzzyCompare admits a density equal to the target up to rounding, so a computed 0.1 +
        // 0.2 still selects a filter of 0.3.
        const bool candidate = density >= target || qFuzzyCompare(density, target);
        // The strict comparison keeps the earliest of equal densities. For densities {0, 1, 0.5,
        // 1} and target 0.7, index 1 wins over index 3.
        if (candidate && (best < 0 || density < m_filterDensities[best]))
            best = i;
    }
    return best;
}

bool HardwareDescription::operator==(const HardwareDescription &other) const
{
    // m_valid is not compared; only the values read from and written to files are.
    return m_deviceSerialNumber == other.m_deviceSerialNumber && m_deviceCustomerName == other.m_deviceCustomerName
           && m_objectives == other.m_objectives && m_filterDensities == other.m_filterDensities
           && m_filterWheelStep == other.m_filterWheelStep && m_filterWheelOffset == other.m_filterWheelOffset
           && m_beamSplitterSteps == other.m_beamSplitterSteps
           && m_calibrationLampSteps == other.m_calibrationLampSteps;
}
