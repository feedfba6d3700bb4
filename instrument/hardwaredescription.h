#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A length for the video overlay: "2 mm", "1.5 mm" from more than 1000 µm in
// whole tenths of a millimetre, else "750 µm".
QString micronsToText(int microns);

struct ObjectiveInfo
{
    int m_offsetLeft = 0;  // card coordinate 2 + index of axis 4
    int m_offsetRight = 0; // card coordinate 6 + index of axis 4
    QString m_name;        // empty for an empty slot
    QString m_button;      // "high", "med", "low", "wide"
    int m_scaleLengthMicrons = 0;
    int m_scaleLengthPixels = 0;
    int m_imageWidthMicrons = 0;

    int offsetLeft() const { return m_offsetLeft; }
    int offsetRight() const { return m_offsetRight; }
    int scaleLengthPixels() const { return m_scaleLengthPixels; }
    QString name() const { return m_name; }
    QString button() const { return m_button; }
    bool hasName() const { return !m_name.isEmpty(); }
    QString scaleLengthText() const { return micronsToText(m_scaleLengthMicrons); }
    QString imageWidthText() const { return micronsToText(m_imageWidthMicrons); }

    bool operator==(const ObjectiveInfo &other) const;
};

// The description of one spectrometer head, kept as a JSON file. A
// description is valid only when the numbers that drive motors are there,
// whole and in range: the filter-wheel step (positive) and offset (a whole
// turn either way from it within the card's range), the steps of both
// slides (positive, within their travel), and
// the offsets of at most four objectives; densities, where given, are
// numbers of at least 0. The device drives no motor without a valid one.
struct HardwareDescription
{
    // The objectives that the card's program has entries for.
    static constexpr int maximumObjectives = 4;
    // The farthest a slide may be driven from its reference switch.
    static constexpr int slideTravel = 370000;

    bool m_valid = false;
    int m_deviceSerialNumber = 0;
    QString m_deviceCustomerName;
    QVector<ObjectiveInfo> m_objectives;
    QVector<double> m_filterDensities; // in wheel order; 100 blocks the laser
    int m_filterWheelStep = 0;         // microsteps between two filters
    int m_filterWheelOffset = 0;
    int m_beamSplitterSteps = 0;
    int m_calibrationLampSteps = 0;

    HardwareDescription() = default;
    // Loads path; valid when that succeeded. problems as for fromJson.
    explicit HardwareDescription(const QString &path, QStringList *problems = nullptr);

    // Reads a regular file of at most a megabyte; anything else is refused
    // with the reason, unopened. problems as for fromJson.
    bool loadFromFile(const QString &path, QStringList *problems = nullptr);
    // False and nothing changed for text that is not a JSON object. False
    // too for a description that is not valid (see above), read as far as
    // it goes (a bad value as 0), with a warning naming each bad field;
    // problems, when given, receives each bad field with its problem in the
    // user's language.
    bool fromJson(const QByteArray &json, QStringList *problems = nullptr);
    QByteArray toJson() const;
    // Written to a temporary file and renamed into place: a failure keeps
    // the old file.
    bool saveToFile(const QString &path) const;

    bool isValid() const { return m_valid; }
    int objectiveCount() const { return m_objectives.size(); }
    ObjectiveInfo objective(int index) const;
    int filterCount() const { return m_filterDensities.size(); }
    double densityForFilter(int index) const;
    // The filter of the smallest density not below target (the first on
    // ties), -1 when there is none.
    int filterIndexForDensity(double target) const;
    int filterWheelStep() const { return m_filterWheelStep; }
    int filterWheelOffset() const { return m_filterWheelOffset; }
    int beamSplitterSteps() const { return m_beamSplitterSteps; }
    int calibrationLampSteps() const { return m_calibrationLampSteps; }
    // A positive step that keeps every position of the wheel within the
    // card's 32-bit range: a whole turn of filterCount filters either way
    // from the offset, where the reference run leaves filter 1.
    static bool filterWheelFits(qint64 step, qint64 offset, int filterCount);

    // Compares the values read from and written to files.
    bool operator==(const HardwareDescription &other) const;
};
