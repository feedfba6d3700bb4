/*
 * Turns library spectra to and from their stored forms: text files, measurement folders and the
 * binary members of the cache archive. Each loader fills the data, surveys the values in one pass
 * for non-finite values and for x falling or rising, and hands the survey to acceptSurveyed.
 * acceptSurveyed puts descending spectra in ascending order and clears any spectrum it refuses.
 * binarySpectrumBytes and decodeBytes share one layout: per point, x then y, each as the
 * big-endian bits of a double.
 */
#include "ramanlibraryspectrum.h"

#include "libraryfilenames.h"
#include "logcategories.h"
#include "savedata.h"
#include "spectrumfiles.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool sameValues(const QVector<double> &a, const QVector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Written as !(==) so that a NaN never compares equal, not even to itself.
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

void putBigEndian(char *out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The raw bits of the double are stored, so decoding gives back exactly the same value.
    qToBigEndian(bits, out);
}

double takeBigEndian(const char *in)
{
    const quint64 bits = qFromBigEndian<quint64>(in);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// What one pass over a spectrum's values tells about them.
struct ValueSurvey
{
    bool finite = true;
    bool xFall = false; // some x lies below the one before it
    bool xRise = false; // some x lies above the one before it

    void addX(double previous, double x)
    {
        finite &= std::isfinite(x);
        xFall |= x < previous;
        xRise |= x > previous;
    }
    void addY(double y) { finite &= std::isfinite(y); }
};

namespace {

ValueSurvey surveyOf(const RamanData<Wavenumbers> &data)
{
    ValueSurvey survey;
    for (int i = 0; i < data.x.size(); ++i)
        survey.addX(data.x[std::max(i - 1, 0)], data.x[i]);
    for (double y : data.y)
        survey.addY(y);
    return survey;
}

} // namespace

RamanData<Wavenumbers> RamanLibrarySpectrum::normalizedData()
{
    // The rebinned grid is computed once and kept; the const overload recomputes it on each call
    // without storing it.
    if (m_normalized.x.isEmpty() || m_normalized.y.isEmpty())
        m_normalized = m_data.rebinnedToCommonGrid();
    return m_normalized;
}

RamanData<Wavenumbers> RamanLibrarySpectrum::normalizedData() const
{
    if (m_normalized.x.isEmpty() || m_normalized.y.isEmpty())
        return m_data.rebinnedToCommonGrid();
    return m_normalized;
}

QString RamanLibrarySpectrum::cacheFileName() const
{
    const QString name = QStringLiteral("%1__%2__Raman__%3__%4__%5__%6__%7.bin")
                             .arg(m_info.name, m_info.rruffId, m_info.wavelength, m_info.angle, m_info.orientation,
                                  m_info.processing, m_info.identNumber);
    // Fields such as the name may hold slashes or other refused characters, so the member name is
    // made safe before it enters the archive.
    return safeFileName(name);
}

void RamanLibrarySpectrum::setInfoFromFileName(const QString &fileName)
{
    m_info = parseLibraryFileName(fileName);
}

bool RamanLibrarySpectrum::setDataFromBytes(const QByteArray &bytes)
{
    ValueSurvey survey;
    return decodeBytes(bytes, &survey);
}

bool RamanLibrarySpectrum::setValidDataFromBytes(const QByteArray &bytes, const QString &source)
{
    ValueSurvey survey;
    return decodeBytes(bytes, &survey) && acceptSurveyed(source, survey);
}

bool RamanLibrarySpectrum::decodeBytes(const QByteArray &bytes, ValueSurvey *survey)
{
    m_data = {};
    // A size that is not a whole number of points gives false with empty data; zero bytes decode
    // to zero points and return true.
    if (bytes.size() % binarySpectrumPointSize != 0)
        return false;
    const int count = bytes.size() / binarySpectrumPointSize;
    m_data.x.resize(count);
    m_data.y.resize(count);
    double *x = m_data.x.data();
    double *y = m_data.y.data();
    const char *p = bytes.constData();
    ValueSurvey found;
    // Starting previous at the first x keeps the first point from counting as a rise or fall.
    double previous = count > 0 ? takeBigEndian(p) : 0.0;
    for (int i = 0; i < count; ++i, p += binarySpectrumPointSize) {
        const double xi = takeBigEndian(p);
        const double yi = takeBigEndian(p + 8);
        x[i] = xi;
        y[i] = yi;
        found.addX(previous, xi);
        found.addY(yi);
        previous = xi;
    }
    *survey = found;
    return true;
}

bool RamanLibrarySpectrum::loadFromFile(const QString &path, int type)
{
    switch (type) {
    case TextFile:
        m_data = loadSpectrumDataFromCSV(path);
        break;
    case SaveDataFolder:
        loadFromSaveDataFolder(path);
        break;
    default:
        m_data = {};
        break;
    }
    return validateData(path);
}

bool RamanLibrarySpectrum::validateData(const QString &source)
{
    return acceptSurveyed(source, surveyOf(m_data));
}

bool RamanLibrarySpectrum::acceptSurveyed(const QString &source, const ValueSurvey &survey)
{
    if (m_data.x.isEmpty() || m_data.y.isEmpty())
        return false;
    // Non-finite values are kept as they are: rebinning refuses them anyway.
    if (!survey.finite)
        return true;
    // As makeAscending: x falling from the first to the last point are turned around.
    const bool descending = m_data.x.first() > m_data.x.last();
    if (descending) {
        std::reverse(m_data.x.begin(), m_data.x.end());
        std::reverse(m_data.y.begin(), m_data.y.end());
    }
    // After a reversal a rise in the original order is a fall in the new one. For x 300, 200, 100
    // no x rises, so the reversed data are ascending; for x 100, 300, 200 the first x is below the
    // last and 200 falls, so the data are refused.
    const bool ascending = descending ? !survey.xRise : !survey.xFall;
    const QString problem = ascending ? rebinRangeProblem(m_data, commonGridBinWidth)
                                      : QStringLiteral("x are not sorted either way");
    if (problem.isEmpty())
        return true;
    qCWarning(lcDataLibraries).noquote() << "Refusing library spectrum from" << source << ":" << problem;
    // A refused spectrum keeps no data, which is how its callers recognise the failure.
    m_data = {};
    return false;
}

// The first location's processed spectrum, named after its final
// identification and identified by the spectrum's hash.
void RamanLibrarySpectrum::loadFromSaveDataFolder(const QString &folder)
{
    m_data = {};
    SaveData measurement;
    // On failure m_data stays empty, so validateData then refuses the folder.
    if (!measurement.load(folder, SaveData::PartMetadata | SaveData::PartData) || measurement.sectors().isEmpty())
        return;
    const SaveDataSector &first = measurement.sectors().first();
    m_data = first.exposure_data.processedSpectrum;
    // The layout fixes the wavelength at 532; the hash of the data serves as ident number, so two
    // measurements with the same identification get different cache names.
    m_info = parseLibraryFileName(
        QStringLiteral("%1__BXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__%2.txt")
            .arg(first.identification_data.mineral_final_identification, spectrumHash(m_data)));
}

bool RamanLibrarySpectrum::operator==(const RamanLibrarySpectrum &other) const
{
    return sameValues(m_data.x, other.m_data.x) && sameValues(m_data.y, other.m_data.y);
}

QByteArray binarySpectrumBytes(const RamanData<Wavenumbers> &data)
{
    // Mismatched lengths give no bytes, which decode as a spectrum of zero points.
    if (data.x.size() != data.y.size())
        return {};
    QByteArray bytes(data.x.size() * binarySpectrumPointSize, Qt::Uninitialized);
    char *p = bytes.data();
    for (int i = 0; i < data.x.size(); ++i, p += binarySpectrumPointSize) {
        putBigEndian(p, data.x[i]);
        putBigEndian(p + 8, data.y[i]);
    }
    return bytes;
}

RamanLibrarySpectrum spectrumFromFile(const QString &path, int type)
{
    RamanLibrarySpectrum entry;
    // A failed load gives a default entry; measurementEntries removes those by comparing with a
    // default one.
    if (!entry.loadFromFile(path, type))
        return {};
    return entry;
}

RamanLibrarySpectrum spectrumFromTextFile(const SourceFileMetadata &source)
{
    RamanLibrarySpectrum entry = spectrumFromFile(source.directory + QLatin1Char('/') + source.fileName, TextFile);
    // The info is set even when the file gave no data, so the entry still has its cache name.
    entry.setInfoFromFileName(source.parseName);
    return entry;
}

RamanLibrarySpectrum spectrumFromSaveDataFolder(const QString &folder)
{
    return spectrumFromFile(folder, SaveDataFolder);
}

RamanLibrarySpectrum spectrumFromCacheEntry(const SourceFileData &member)
{
    RamanLibrarySpectrum entry;
    entry.setInfoFromFileName(member.name);
    // A damaged member keeps its info but no data; loadLibraryCache drops entries whose x is
    // empty.
    if (member.data.size() % binarySpectrumPointSize != 0)
        qCWarning(lcDataLibraries) << "Damaged cache member, its size is not a whole number of points:" << member.name
                                   << member.data.size() << "bytes";
    else
        entry.setValidDataFromBytes(member.data, QStringLiteral("cache member ") + member.name);
    return entry;
}
