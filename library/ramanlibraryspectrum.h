#pragma once

#include "ramandata.h"
#include "rruffinfos.h"

#include <QByteArray>
#include <QString>

// The kind of file a library entry is loaded from; other values load nothing.
enum LibraryFileType {
    TextFile = 0,      // spectrum text file
    SaveDataFolder = 2 // measurement folder
};

// One spectrum text file of a library folder. parseName is the name the
// record is parsed from: the file name after the file-name converter.
struct SourceFileMetadata
{
    QString directory;
    QString fileName;
    QString parseName;
};

// One member of a cache archive as read.
struct SourceFileData
{
    QString name;
    QByteArray data;
};

struct ValueSurvey;

// One reference spectrum with its record and its copy on the common grid.
class RamanLibrarySpectrum
{
public:
    RamanData<Wavenumbers> data() const { return m_data; }
    rruff_infos info() const { return m_info; }
    void setInfo(const rruff_infos &info) { m_info = info; }

    // Spectrum copy rebinned to the common grid, computed on first use. Not
    // safe to call from two threads before the copy exists.
    RamanData<Wavenumbers> normalizedData();
    // The same without storing it: the stored copy when there is one.
    RamanData<Wavenumbers> normalizedData() const;

    // Name of the entry's member in the cache archive; safe as a file name.
    QString cacheFileName() const;

    void setInfoFromFileName(const QString &fileName);
    // Binary spectrum bytes; a size that is not a whole number of points is
    // refused (data emptied, false returned).
    bool setDataFromBytes(const QByteArray &bytes);
    // setDataFromBytes, then validateData, in one pass over the values.
    bool setValidDataFromBytes(const QByteArray &bytes, const QString &source);
    // True when the loaded x and y are both non-empty.
    bool loadFromFile(const QString &path, int type);
    // Turns descending x around; empties finite data that still cannot go
    // onto the common grid (x not ascending, far too wide), with a warning
    // naming source. True when data remain.
    bool validateData(const QString &source);

    // Equal when the spectra are equal point by point; records are ignored.
    bool operator==(const RamanLibrarySpectrum &other) const;
    bool operator!=(const RamanLibrarySpectrum &other) const { return !(*this == other); }

private:
    void loadFromSaveDataFolder(const QString &folder);
    bool decodeBytes(const QByteArray &bytes, ValueSurvey *survey);
    bool acceptSurveyed(const QString &source, const ValueSurvey &survey);

    RamanData<Wavenumbers> m_data;
    rruff_infos m_info;
    RamanData<Wavenumbers> m_normalized;
};

// Size in bytes of one point of a binary spectrum (x and y as doubles).
constexpr int binarySpectrumPointSize = 16;

// The bytes writeBinarySpectrum writes for data; empty when x and y differ
// in length.
QByteArray binarySpectrumBytes(const RamanData<Wavenumbers> &data);

// Per-item functions of the parallel loads; they keep no state.
RamanLibrarySpectrum spectrumFromFile(const QString &path, int type);
RamanLibrarySpectrum spectrumFromTextFile(const SourceFileMetadata &source);
RamanLibrarySpectrum spectrumFromSaveDataFolder(const QString &folder);
// A damaged member (size not a whole number of points) gives an entry with
// the member's record and no data.
RamanLibrarySpectrum spectrumFromCacheEntry(const SourceFileData &member);
