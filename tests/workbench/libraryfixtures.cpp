/*
 * Builds test inputs for the library workbench: hand-made ZIP archives whose headers may declare
 * untrue sizes or checksums, RRUFF-style spectrum text and file names, indexed library entries,
 * and spectrum files on disk. storedMember and repeatedMember produce members that zipArchive lays
 * out as local headers with data, followed by the central directory and its end record.
 * FileSizeLimit lowers the process's file-size limit for its lifetime and puts back the previous
 * limit and SIGXFSZ handler when destroyed.
 */
#include "libraryfixtures.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <cmath>
#include <csignal>

namespace {

// ZIP header fields are little-endian; these helpers append 16- and 32-bit values in that byte
// order.
void append16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Raw deflate data of data, ending byte-aligned without a final block, so
// that copies of it can follow one another; with final, the stream's end.
QByteArray rawDeflate(const QByteArray &data, bool final)
{
    // Window bits of -15 give raw deflate data without the zlib header and trailer, as ZIP members
    // hold it.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    // A single deflate call must take all input into this buffer, so it is sized from deflateBound
    // plus spare bytes.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // Z_FULL_FLUSH ends byte-aligned and resets the dictionary, so each copy decodes on its own;
    // input left unconsumed means the buffer ran out and ends the program.
    if (deflate(&stream, final ? Z_FINISH : Z_FULL_FLUSH) == Z_STREAM_ERROR || stream.avail_in != 0)
        qFatal("deflate failed");
    // Trims to the bytes actually produced.
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

// A stored member declares its true size and the CRC-32 of its data.
ZipMember storedMember(const QString &name, const QByteArray &data)
{
    return {name, data, false, data.size(),
            quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())))};
}

ZipMember repeatedMember(const QString &name, const QByteArray &unit, qint64 size)
{
    // Independent deflate blocks of one piece each, repeated.
    constexpr int pieceBytes = 1 << 20;
    // Example: a 4-byte unit fits 262144 times in a 1 MiB piece; a size of 3 MiB plus 8 bytes then
    // gives three deflated pieces and an 8-byte rest.
    if (unit.isEmpty() || pieceBytes % unit.size() != 0 || size % unit.size() != 0)
        qFatal("repeatedMember: the unit must divide the piece and the size");
    const QByteArray piece = unit.repeated(pieceBytes / unit.size());
    // The piece is compressed once and its bytes appended per repetition, so even very large
    // declared sizes cost little memory or time.
    const QByteArray deflatedPiece = rawDeflate(piece, false);
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size()));
    ZipMember member{name, {}, true, size, 0};
    for (qint64 left = size / pieceBytes; left > 0; --left) {
        member.payload += deflatedPiece;
        // crc32_combine extends the running CRC by one more piece from the piece's CRC and length,
        // without reading its bytes again.
        member.crc = quint32(crc32_combine(member.crc, pieceCrc, pieceBytes));
    }
    // The rest, possibly empty, is a prefix of the piece and so consists of whole units; its final
    // deflate block ends the stream.
    const QByteArray rest = piece.left(int(size % pieceBytes));
    member.payload += rawDeflate(rest, true);
    member.crc = quint32(crc32(member.crc, reinterpret_cast<const Bytef *>(rest.constData()), uInt(rest.size())));
    return member;
}

QByteArray zipArchive(const QVector<ZipMember> &members)
{
    QByteArray archive;
    QByteArray directory;
    quint32 offset = 0;
    for (const ZipMember &member : members) {
        // Only 32-bit size and offset fields are written, with no ZIP64 records, so larger
        // declared sizes end the program.
        if (member.declaredSize > 0xFFFFFFFFLL || member.payload.size() > 0x7FFFFFFF)
            qFatal("zipArchive: sizes beyond 32 bits");
        const QByteArray name = member.name.toUtf8();
        const quint16 method = member.deflated ? 8 : 0;
        const quint16 version = member.deflated ? 20 : 10;
        // A sharing member writes no local header or data and keeps the previous offset, so its
        // directory entry points at the previous member's header.
        if (!member.sharesPrevious) {
            // Offset of this local header, stored later in the member's central directory entry.
            offset = quint32(archive.size());
            append32(archive, 0x04034b50);
            append16(archive, version);
            append16(archive, 0x0800); // UTF-8 names
            append16(archive, method);
            append16(archive, 0);    // time
            append16(archive, 0x21); // date
            append32(archive, member.crc);
            append32(archive, quint32(member.payload.size()));
            append32(archive, quint32(member.declaredSize));
            append16(archive, quint16(name.size()));
            append16(archive, 0);
            archive += name;
            archive += member.payload;
        }

        append32(directory, 0x02014b50);
        append16(directory, 0x031e); // made by: Unix
        append16(directory, version);
        append16(directory, 0x0800);
        append16(directory, method);
        append16(directory, 0);
        append16(directory, 0x21);
        append32(directory, member.crc);
        append32(directory, quint32(member.payload.size()));
        append32(directory, quint32(member.declaredSize));
        append16(directory, quint16(name.size()));
        append16(directory, 0); // extra
        append16(directory, 0); // comment
        append16(directory, 0); // disk
        append16(directory, 0); // internal attributes
        // The upper 16 bits of the external attributes hold the Unix mode: a name ending in "/"
        // becomes a folder with mode 040755, any other a regular file with 0100644.
        append32(directory, name.endsWith('/') ? 040755u << 16 : 0100644u << 16);
        append32(directory, offset);
        directory += name;
    }
    // The central directory follows all member data; its size and offset go into the end record.
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    append32(archive, 0x06054b50);
    append16(archive, 0);
    append16(archive, 0);
    // Entry counts on this disk and in total; sharing members count as well, since each has its
    // own directory entry.
    append16(archive, quint16(members.size()));
    append16(archive, quint16(members.size()));
    append32(archive, quint32(directory.size()));
    append32(archive, directoryOffset);
    append16(archive, 0);
    return archive;
}

QByteArray storedZip(const ArchiveFiles &files)
{
    QVector<ZipMember> members;
    for (const auto &file : files)
        members.append(storedMember(file.first, file.second));
    return zipArchive(members);
}

// Points start at 100 1/cm in steps of 20, so the default 40 reach 880; y is a Lorentzian of
// height 1000 and half width 20 (400 = 20 squared) over a baseline of 10, e.g. 1010 at the default
// centre 500. Lines end in CRLF.
QByteArray rruffSpectrumText(int points, double bandCentre)
{
    QByteArray text = "##NAMES=Test\r\n##RRUFFID=R000000\r\n";
    for (int i = 0; i < points; ++i) {
        const double x = 100.0 + 20.0 * i;
        const double y = 10.0 + 1000.0 / (1.0 + (x - bandCentre) * (x - bandCentre) / 400.0);
        text += QByteArray::number(x) + ", " + QByteArray::number(y) + "\r\n";
    }
    return text + "##END=\r\n";
}

QString rruffFileName(const QString &name, int id)
{
    // Example: ("Quartz", 42) gives
    // "Quartz__R000042__Raman__532__0__unoriented__Raman_Data_Processed__42.txt".
    return QStringLiteral("%1__R%2__Raman__532__0__unoriented__Raman_Data_Processed__%3.txt")
        .arg(name)
        .arg(id, 6, 10, QLatin1Char('0'))
        .arg(id);
}

LibraryPathEntry indexedLibrary(const QString &path, const QString &url, const QString &handler)
{
    // The info map carries the archive URL, the vendor id and the install handler.
    const QVariantMap info{{QStringLiteral("url"), url},
                           {QStringLiteral("vendor-id"), QStringLiteral("RRUFF")},
                           {QStringLiteral("install-handler"), handler}};
    return LibraryPathEntry(path, true, false, true, info);
}

// SIGXFSZ is ignored so that a write past the limit fails with an error instead of killing the
// process; only the soft limit is lowered, the hard one is left as it was.
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_previous;
    limited.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
        qFatal("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

void writeMineral(const QString &folder, const QString &name, int ident, const QVector<double> &peaks,
                  double step)
{
    QByteArray text = "##NAMES=x\n";
    // y is 0.01 plus one Lorentzian of height 1 and half width 4 per peak, taken from 100 while x
    // is at most 1600; with step 4 that is 376 points.
    for (double x = 100.0; x <= 1600.0; x += step) {
        double y = 0.01;
        for (double centre : peaks)
            y += 1.0 / (1.0 + std::pow((x - centre) / 4.0, 2));
        // Seventeen significant digits write each double so that it reads back unchanged.
        text += QByteArray::number(x, 'g', 17) + ", " + QByteArray::number(y, 'g', 17) + "\n";
    }
    text += "##END=\n";
    QFile file(QDir(folder).filePath(
        QStringLiteral("%1__R%2__Raman__532__0__unoriented__Raman_Data_Processed__%2.txt").arg(name).arg(ident)));
    // A failing QVERIFY returns only from writeMineral, so callers check QTest::currentTestFailed
    // afterwards, as writeManyMinerals does.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
}

bool writeManyMinerals(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QVector<double> peaks;
        // Two, three or four peaks as i mod 3 is 0, 1 or 2, all between 150 and 1550; e.g. i = 0
        // has peaks at 150 and 461.7.
        for (int k = 0; k < 2 + i % 3; ++k)
            peaks.append(150.0 + std::fmod(i * 37.3 + k * 311.7 + i * k * 5.1, 1400.0));
        // Names are padded to four digits and identification numbers start at 100.
        writeMineral(folder, QStringLiteral("Mineral%1").arg(i, 4, 10, QLatin1Char('0')), 100 + i, peaks, 4.0);
        if (QTest::currentTestFailed())
            return false;
    }
    return true;
}
