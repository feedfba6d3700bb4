#pragma once

#include "ramandata.h"

#include <QMap>
#include <QString>

#include <optional>

class QDataStream;

// A spectrum read from a text file with the key-value pairs of its header.
// Readers do not know the x unit: callers re-tag the spectrum with withUnit().
struct CSVSpectrum
{
    RamanData<Wavenumbers> spectrum;
    QMap<QString, QString> header;
};

// Text spectrum: optional "# key: value" header lines, then "x<sep>y" records.
// Lines before the first record that hold no number pair count as header text.
CSVSpectrum loadSpectrumFromCSV(const QString &path);
RamanData<Wavenumbers> loadSpectrumDataFromCSV(const QString &path);

// header, when not empty, is written as it stands followed by a line feed.
// Refuses spectra whose x and y differ in length.
bool writeSpectrumText(const RamanData<Wavenumbers> &data, const QString &path, const QString &header);
// The text writeSpectrumText() writes; none for spectra whose x and y
// differ in length.
std::optional<QByteArray> spectrumText(const RamanData<Wavenumbers> &data, const QString &header);

// Binary spectrum: big-endian double pairs (x, y), no header. The writer
// refuses spectra whose x and y differ in length.
RamanData<Wavenumbers> readBinarySpectrum(QDataStream &stream);
bool writeBinarySpectrum(const RamanData<Wavenumbers> &data, const QString &path);
