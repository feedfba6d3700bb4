#include "librarycache.h"

#include "logcategories.h"

#include <KTar>
#include <KArchiveDirectory>
#include <KArchiveFile>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QtConcurrent>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr int tarBlockSize = 512;
constexpr qint64 chunkBytes = 16 << 20;
constexpr int staleLockMilliseconds = 10 * 60 * 1000;
constexpr qint64 maxLongNameSize = 64 * 1024;

// Hands KTar's writes to a QSaveFile without letting KTar close it, so the
// save file can still be committed or discarded afterwards.
class ForwardingDevice : public QIODevice
{
public:
    explicit ForwardingDevice(QIODevice *target)
        : m_target(target)
    {
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override { return m_target->write(data, size); }

private:
    QIODevice *m_target;
};

// Writes members into a new archive that replaces the folder's "cache.tar"
// in one step on commit; until then the old archive stays as it was.
class CacheArchiveWriter
{
public:
    explicit CacheArchiveWriter(const QString &folder)
        : m_path(libraryCacheFilePath(folder))
        , m_file(m_path)
        , m_sink(&m_file)
        , m_tar(&m_sink)
    {
    }

    bool open()
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return fail(m_file.errorString());
        if (!m_tar.open(QIODevice::WriteOnly))
            return fail(m_tar.errorString());
        return true;
    }

    bool add(const QString &name, const RamanData<Wavenumbers> &data)
    {
        if (!m_tar.writeFile(name, binarySpectrumBytes(data), 0100644, QString(), QString(), m_time, m_time, m_time))
            return fail(m_tar.errorString());
        return true;
    }

    bool commit()
    {
        if (!m_tar.close())
            return fail(m_tar.errorString());
        // End-of-archive marker, so that a valid archive is never an empty file.
        const QByteArray endMarker(2 * tarBlockSize, '\0');
        if (m_file.write(endMarker) != endMarker.size())
            return fail(m_file.errorString());
        if (!m_file.commit())
            return fail(m_file.errorString());
        return true;
    }

private:
    bool fail(const QString &reason) const
    {
        qCWarning(lcDataLibraries) << "failed to write library cache archive" << m_path << ":" << reason;
        return false;
    }

    const QString m_path;
    const QDateTime m_time = QDateTime::currentDateTimeUtc();
    // Declared before the archive, so the archive is closed before the
    // uncommitted temporary file is removed on failure.
    QSaveFile m_file;
    ForwardingDevice m_sink;
    KTar m_tar;
};

// Serialises cache builds of one folder across threads and programs.
class CacheBuildLock
{
public:
    explicit CacheBuildLock(const QString &folder)
        : m_lock(libraryCacheFilePath(folder) + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(staleLockMilliseconds);
        if (!m_lock.lock())
            qCWarning(lcDataLibraries) << "failed to lock library cache of" << folder << "- building without the lock";
    }

private:
    QLockFile m_lock;
};

bool isPlainFile(const KArchiveEntry *entry)
{
    if (!entry->isFile() || !entry->symLinkTarget().isEmpty())
        return false;
    const mode_t type = entry->permissions() & S_IFMT;
    return type == 0 || type == S_IFREG;
}

// The size field of a tar header, read only where KTar reads it the same
// way: octal digits with blanks before and blanks or NULs after. -1 for
// anything else (a sign, base-256, garbage).
qint64 tarMemberSize(const char *header)
{
    const char *field = header + 124;
    constexpr int fieldLength = 12;
    int i = 0;
    while (i < fieldLength && field[i] == ' ')
        ++i;
    qint64 size = 0;
    bool digits = false;
    for (; i < fieldLength && field[i] >= '0' && field[i] <= '7'; ++i) {
        size = size * 8 + (field[i] - '0');
        digits = true;
    }
    for (; i < fieldLength; ++i) {
        if (field[i] != ' ' && field[i] != '\0')
            return -1;
    }
    return digits ? size : -1;
}

QByteArray cString(const char *text, int maxLength)
{
    return QByteArray(text, int(qstrnlen(text, uint(maxLength))));
}

// Why KTar must not open the archive; empty when it may. KTar seeks back
// onto a header with a negative size for ever, and reads the data of a
// folder or hard-link header as further headers; so every header is walked
// and checked the way KTar will walk it, up to the two zero blocks that end
// an archive (one cut short at a member boundary still reads as an archive
// of fewer members).
QString tarArchiveDamage(QIODevice *device)
{
    const qint64 archiveSize = device->size();
    if (archiveSize == 0 || archiveSize % tarBlockSize != 0)
        return QStringLiteral("is empty or cut short: %1 bytes").arg(archiveSize);
    const QByteArray zeroBlock(tarBlockSize, '\0');
    const QByteArray longLinkName("././@LongLink");
    // A long name read from the data of a long-link record names the next header.
    QByteArray longName;
    qint64 position = 0;
    while (position + 2 * tarBlockSize <= archiveSize) {
        if (!device->seek(position))
            return QStringLiteral("cannot be read: %1").arg(device->errorString());
        const QByteArray header = device->read(tarBlockSize);
        if (header.size() != tarBlockSize)
            return QStringLiteral("cannot be read: %1").arg(device->errorString());
        if (header == zeroBlock) {
            if (device->read(tarBlockSize) == zeroBlock)
                return {};
            break;
        }
        const qint64 size = tarMemberSize(header.constData());
        if (size < 0)
            return QStringLiteral("has a header without a valid size at byte %1").arg(position);
        if (size > archiveSize - position - tarBlockSize)
            return QStringLiteral("has a member that runs past the end at byte %1").arg(position);
        const char type = header.at(156);
        const QByteArray name = cString(header.constData(), 100);
        if (name == longLinkName) {
            if (type == 'L' && size > maxLongNameSize)
                return QStringLiteral("has a long name of %1 bytes at byte %2").arg(size).arg(position);
            if (type == 'L' && size > 0) {
                const QByteArray data = device->read(size);
                if (data.size() != size)
                    return QStringLiteral("cannot be read: %1").arg(device->errorString());
                // KTar drops the last byte, the name's NUL.
                longName = cString(data.constData(), int(size) - 1);
            }
        } else {
            const QByteArray entryName = longName.isEmpty() ? name : longName;
            longName.clear();
            if (size > 0 && (type == '1' || type == '5' || entryName.isEmpty() || entryName.endsWith('/')))
                return QStringLiteral("has a folder or link with data at byte %1").arg(position);
        }
        position += tarBlockSize + (size + tarBlockSize - 1) / tarBlockSize * tarBlockSize;
    }
    return QStringLiteral("is cut short: it does not end in end-of-archive blocks");
}

// A cache archive that KTar reads only after its headers have been walked.
class CheckedTar
{
public:
    explicit CheckedTar(const QString &path)
        : m_file(path)
        , m_tar(&m_file)
    {
    }

    // False, with the reason in errorString, when the archive cannot be
    // opened or is damaged.
    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            m_error = QStringLiteral("cannot be opened: %1").arg(m_file.errorString());
            return false;
        }
        m_error = tarArchiveDamage(&m_file);
        if (!m_error.isEmpty())
            return false;
        if (!m_file.seek(0) || !m_tar.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot be opened: %1").arg(m_tar.errorString());
            return false;
        }
        return true;
    }

    QString errorString() const { return m_error; }
    const KArchiveDirectory *directory() const { return m_tar.directory(); }
    QIODevice *device() { return &m_file; }

private:
    QFile m_file;
    KTar m_tar;
    QString m_error;
};

// Opens the archive, checks it and passes its non-empty members on in file
// order, in chunks. The members' data point into a buffer that is reused
// for the chunk after next.
bool readCacheMembers(const QString &archivePath, const std::function<void(const QVector<SourceFileData> &)> &consume)
{
    if (!QFileInfo(archivePath).isFile())
        return false;
    CheckedTar tar(archivePath);
    if (!tar.open()) {
        qCWarning(lcDataLibraries) << "library cache archive" << archivePath << qUtf8Printable(tar.errorString());
        return false;
    }
    QIODevice *device = tar.device();
    const qint64 archiveSize = device->size();

    const KArchiveDirectory *top = tar.directory();
    QVector<const KArchiveFile *> files;
    const QStringList names = top->entries();
    for (const QString &name : names) {
        const KArchiveEntry *entry = top->entry(name);
        if (!isPlainFile(entry)) {
            qCWarning(lcDataLibraries) << "skipping entry of library cache archive that is not a plain file:" << name;
            continue;
        }
        const auto *file = static_cast<const KArchiveFile *>(entry);
        if (file->position() < 0 || file->size() < 0 || file->size() > archiveSize - file->position()) {
            qCWarning(lcDataLibraries) << "member" << name << "runs past the end of library cache archive"
                                       << archivePath;
            return false;
        }
        if (file->size() == 0)
            qCWarning(lcDataLibraries) << "Empty data in cache for" << name;
        else
            files.append(file);
    }
    std::sort(files.begin(), files.end(),
              [](const KArchiveFile *a, const KArchiveFile *b) { return a->position() < b->position(); });

    // Consecutive members are read with one read, a span of at most
    // chunkBytes unless one member is larger.
    struct Span
    {
        int first;
        int last;
        qint64 start;
        qint64 size;
    };
    QVector<Span> spans;
    for (int first = 0; first < files.size();) {
        const auto end = [&files](int i) { return files[i]->position() + files[i]->size(); };
        const qint64 start = files[first]->position();
        qint64 stop = end(first);
        int last = first;
        while (last + 1 < files.size() && std::max(stop, end(last + 1)) - start <= chunkBytes)
            stop = std::max(stop, end(++last));
        if (stop - start > std::numeric_limits<int>::max() - 1) {
            qCWarning(lcDataLibraries) << "member too large in library cache archive" << archivePath;
            return false;
        }
        spans.append({first, last, start, stop - start});
        first = last + 1;
    }
    if (spans.isEmpty())
        return true;

    // The next span is read, into the other of two buffers, while the
    // members of the current one are consumed.
    const auto readSpan = [device](const Span &span, QByteArray *buffer) {
        buffer->resize(int(span.size));
        return device->seek(span.start) && device->read(buffer->data(), span.size) == span.size;
    };
    QByteArray buffers[2];
    QFuture<bool> reading = QtConcurrent::run(readSpan, spans.first(), &buffers[0]);
    QVector<SourceFileData> chunk;
    for (int s = 0; s < spans.size(); ++s) {
        // Waiting for the read before anything else: no read is left running on return.
        if (!reading.result()) {
            qCWarning(lcDataLibraries) << "failed to read library cache archive" << archivePath << ":"
                                       << device->errorString();
            return false;
        }
        if (s + 1 < spans.size())
            reading = QtConcurrent::run(readSpan, spans[s + 1], &buffers[(s + 1) % 2]);
        const Span &span = spans[s];
        const QByteArray &buffer = buffers[s % 2];
        chunk.clear();
        for (int i = span.first; i <= span.last; ++i)
            chunk.append({files[i]->name(), QByteArray::fromRawData(buffer.constData() + (files[i]->position() - span.start),
                                                                    int(files[i]->size()))});
        consume(chunk);
    }
    return true;
}

// The folder's spectrum text files in the order of its entries: "*.txt" in
// any letter case, not hidden, in name order ignoring case.
QFileInfoList textFiles(const QDir &dir)
{
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    qCDebug(lcDataLibraries) << "reading" << files.size() << "files from library";
    return files;
}

SourceFileMetadata textFileSource(const QString &folder, const QFileInfo &file, const FileNameConverter &converter)
{
    return {folder, file.fileName(), converter ? converter(file.fileName()) : file.fileName()};
}

// The entries of the folder's measurement folders; those without data are
// dropped.
QVector<RamanLibrarySpectrum> measurementEntries(const QString &folder)
{
    QStringList subfolders;
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        subfolders.append(folder + QLatin1Char('/') + name);
    QVector<RamanLibrarySpectrum> entries =
        QtConcurrent::blockingMapped<QVector<RamanLibrarySpectrum>>(subfolders, spectrumFromSaveDataFolder);
    entries.removeAll(RamanLibrarySpectrum());
    return entries;
}

// For each member name, true when no later entry has the same name: the
// last entry of a name is the one written.
QVector<bool> lastOfEachName(const QVector<QString> &names)
{
    QHash<QString, int> last;
    for (int i = 0; i < names.size(); ++i)
        last.insert(names[i], i);
    QVector<bool> isLast(names.size());
    for (int i = 0; i < names.size(); ++i)
        isLast[i] = last.value(names[i]) == i;
    return isLast;
}

// Builds the folder's archive from its files. The text files are parsed in
// batches of about libraryCacheBuildBatchBytes, each written before the next
// is read, so that memory holds one batch of text spectra at a time.
bool buildLibraryCacheArchive(const QString &folder, const FileNameConverter &converter)
{
    const QFileInfoList files = textFiles(QDir(folder));
    const QVector<RamanLibrarySpectrum> measurements = measurementEntries(folder);

    // A text entry's member name comes from its file name alone.
    QVector<QString> names;
    names.reserve(files.size() + measurements.size());
    for (const QFileInfo &file : files) {
        RamanLibrarySpectrum entry;
        entry.setInfoFromFileName(textFileSource(folder, file, converter).parseName);
        names.append(entry.cacheFileName());
    }
    for (const RamanLibrarySpectrum &entry : measurements)
        names.append(entry.cacheFileName());
    const QVector<bool> written = lastOfEachName(names);

    CacheArchiveWriter writer(folder);
    if (!writer.open())
        return false;
    for (int next = 0; next < files.size();) {
        QVector<int> batch;
        QVector<SourceFileMetadata> sources;
        qint64 bytes = 0;
        for (; next < files.size()
               && (sources.isEmpty() || bytes + files[next].size() <= libraryCacheBuildBatchBytes);
             ++next) {
            if (!written[next])
                continue;
            bytes += files[next].size();
            batch.append(next);
            sources.append(textFileSource(folder, files[next], converter));
        }
        const QVector<RamanLibrarySpectrum> parsed =
            QtConcurrent::blockingMapped<QVector<RamanLibrarySpectrum>>(sources, spectrumFromTextFile);
        for (int i = 0; i < batch.size(); ++i) {
            if (!writer.add(names[batch[i]], parsed[i].data()))
                return false;
        }
    }
    for (int i = 0; i < measurements.size(); ++i) {
        if (written[files.size() + i] && !writer.add(names[files.size() + i], measurements[i].data()))
            return false;
    }
    return writer.commit();
}

// Moves a finished archive without ever showing a partial file at `to`.
bool moveArchive(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Different file systems: copy into a temporary file beside `to`.
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size())
            return false;
    }
    return target.commit() && source.remove();
}

} // namespace

QString libraryCacheFilePath(const QString &folder)
{
    return folder + QStringLiteral("/cache.tar");
}

QVector<RamanLibrarySpectrum> readTextSpectraFromDirectory(const QString &folder, const FileNameConverter &converter)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        qCWarning(lcDataLibraries) << "no such directory:" << folder;
        return {};
    }
    QVector<SourceFileMetadata> sources;
    for (const QFileInfo &file : textFiles(dir))
        sources.append(textFileSource(folder, file, converter));
    return QtConcurrent::blockingMapped<QVector<RamanLibrarySpectrum>>(sources, spectrumFromTextFile)
        + measurementEntries(folder);
}

bool writeLibraryCacheArchive(const QString &folder, const QVector<RamanLibrarySpectrum> &entries)
{
    QVector<QString> names;
    names.reserve(entries.size());
    for (const RamanLibrarySpectrum &entry : entries)
        names.append(entry.cacheFileName());
    const QVector<bool> written = lastOfEachName(names);

    CacheArchiveWriter writer(folder);
    if (!writer.open())
        return false;
    for (int i = 0; i < entries.size(); ++i) {
        if (written[i] && !writer.add(names[i], entries[i].data()))
            return false;
    }
    return writer.commit();
}

bool ensureLibraryCache(const QString &folder, const FileNameConverter &converter)
{
    const QString archivePath = libraryCacheFilePath(folder);
    if (QFileInfo::exists(archivePath))
        return true;
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcDataLibraries) << "no such directory:" << folder;
        return false;
    }
    CacheBuildLock lock(folder);
    // Another build may have finished while we waited for the lock.
    if (QFileInfo::exists(archivePath))
        return true;
    return buildLibraryCacheArchive(folder, converter);
}

bool rebuildLibraryCache(const QString &folder, const FileNameConverter &converter)
{
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcDataLibraries) << "no such directory:" << folder;
        return false;
    }
    CacheBuildLock lock(folder);
    return buildLibraryCacheArchive(folder, converter);
}

bool createLibraryCache(const QString &sourceFolder, const QString &targetFolder, const FileNameConverter &converter)
{
    if (!ensureLibraryCache(sourceFolder, converter))
        return false;
    if (sourceFolder == targetFolder)
        return true;
    const QString from = libraryCacheFilePath(sourceFolder);
    const QString to = libraryCacheFilePath(targetFolder);
    if (!moveArchive(from, to)) {
        qCWarning(lcDataLibraries) << "failed to move library cache archive" << from << "to" << to;
        return false;
    }
    return true;
}

bool readLibraryCacheArchive(const QString &archivePath, QVector<SourceFileData> *members)
{
    QVector<SourceFileData> result;
    const bool ok = readCacheMembers(archivePath, [&result](const QVector<SourceFileData> &chunk) {
        for (const SourceFileData &member : chunk)
            result.append({member.name, QByteArray(member.data.constData(), member.data.size())});
    });
    *members = ok ? result : QVector<SourceFileData>();
    return ok;
}

QStringList emptyLibraryCacheMembers(const QString &archivePath)
{
    if (!QFileInfo(archivePath).isFile())
        return {};
    CheckedTar tar(archivePath);
    if (!tar.open())
        return {};
    QStringList names;
    const KArchiveDirectory *top = tar.directory();
    for (const QString &name : top->entries()) {
        const KArchiveEntry *entry = top->entry(name);
        if (isPlainFile(entry) && static_cast<const KArchiveFile *>(entry)->size() == 0)
            names.append(name);
    }
    names.sort();
    return names;
}

QVector<RamanLibrarySpectrum> loadLibraryCache(const QString &folder)
{
    const QString archivePath = libraryCacheFilePath(folder);
    QVector<RamanLibrarySpectrum> entries;
    const auto read = [&]() {
        entries.clear();
        return readCacheMembers(archivePath, [&entries](const QVector<SourceFileData> &chunk) {
            const QVector<RamanLibrarySpectrum> converted =
                QtConcurrent::blockingMapped<QVector<RamanLibrarySpectrum>>(chunk, spectrumFromCacheEntry);
            for (const RamanLibrarySpectrum &entry : converted) {
                if (!entry.data().x.isEmpty())
                    entries.append(entry);
            }
        });
    };

    ensureLibraryCache(folder);
    if (read())
        return entries;
    qCWarning(lcDataLibraries) << "Failed to read library cache archive:" << archivePath;
    // A missing archive could not be built just now; a damaged one is rebuilt.
    if (!QFileInfo::exists(archivePath))
        return {};
    qCInfo(lcDataLibraries) << "rebuilding library cache archive" << archivePath;
    if (rebuildLibraryCache(folder) && read())
        return entries;
    qCWarning(lcDataLibraries) << "Failed to read library cache archive:" << archivePath;
    return {};
}
