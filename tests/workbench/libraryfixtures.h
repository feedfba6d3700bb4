#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pathmanager.h"

#include <sys/resource.h>

using ArchiveFiles = QVector<QPair<QString, QByteArray>>;

// A ZIP archive of stored (uncompressed) members with the names exactly as
// given, "/" marking folders. Names that tools refuse to write are kept.
QByteArray storedZip(const ArchiveFiles &files);

// One member of a hand-made ZIP archive: its name, the bytes the archive
// holds for it (stored, or raw deflate data), and the uncompressed size and
// checksum its headers declare, which need not be true.
struct ZipMember
{
    QString name;
    QByteArray payload;
    bool deflated = false;
    qint64 declaredSize = 0;
    quint32 crc = 0;
    // Points to the previous member's header and data instead of its own;
    // readers find the data by this member's name, so both names need the
    // same length.
    bool sharesPrevious = false;
};

ZipMember storedMember(const QString &name, const QByteArray &data);
// A deflated member of size bytes, unit repeated (the unit's size a power
// of two up to 1 MiB): about a thousandth of size in the archive.
ZipMember repeatedMember(const QString &name, const QByteArray &unit, qint64 size);
// A ZIP archive of the members in order, with the names exactly as given.
QByteArray zipArchive(const QVector<ZipMember> &members);

// A RRUFF-format text spectrum of `points` points with one band.
QByteArray rruffSpectrumText(int points = 40, double bandCentre = 500.0);
// A RRUFF library file name for mineral `name` with identification number id.
QString rruffFileName(const QString &name, int id);

// A library entry as the index gives it, for the folder path, with the
// archive at url.
LibraryPathEntry indexedLibrary(const QString &path, const QString &url,
                                const QString &handler = QStringLiteral("rruff-zip"));

// Limits the size of files this process writes while it lives; writes past
// the limit fail instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// Writes a library spectrum file (library file-name layout) with Lorentzian
// peaks on a small offset, 100 to 1600 1/cm every step; a failed write fails
// the test.
void writeMineral(const QString &folder, const QString &name, int ident, const QVector<double> &peaks,
                  double step = 0.8);
// Writes count coarse library spectra "Mineral0000", ... with two to four
// peaks each, spread so that no two entries are alike; true when all were
// written.
bool writeManyMinerals(const QString &folder, int count);
