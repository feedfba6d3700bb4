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
        if (!m_file.open(QIODevice::ReadOnly)) {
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
// for the next chunk.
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

    // Consecutive members are read with one read into one reused buffer.
    QByteArray buffer;
    QVector<SourceFileData> chunk;
    for (int first = 0; first < files.size();) {
        const auto end = [&files](int i) { return files[i]->position() + files[i]->size(); };
        const qint64 start = files[first]->position();
        qint64 stop = end(first);
        int last = first;
        while (last + 1 < files.size() && std::max(stop, end(last + 1)) - start <= chunkBytes)
            stop = std::max(stop, end(++last));
        const qint64 span = stop - start;
        if (span > std::numeric_limits<int>::max() - 1) {
            qCWarning(lcDataLibraries) << "member too large in library cache archive" << archivePath;
            return false;
        }
        buffer.resize(int(span));
        if (!device->seek(start) || device->read(buffer.data(), span) != span) {
            qCWarning(lcDataLibraries) << "failed to read library cache archive" << archivePath << ":"
                                       << device->errorString();
            return false;
        }
        chunk.clear();
        for (int i = first; i <= last; ++i)
            chunk.append({files[i]->name(), QByteArray::fromRawData(buffer.constData() + (files[i]->position() - start),
                                                                    int(files[i]->size()))});
        consume(chunk);
        first = last + 1;
    }
    return true;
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

    const QStringList fileNames =
        dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QVector<SourceFileMetadata> sources;
    sources.reserve(fileNames.size());
    for (const QString &fileName : fileNames)
        sources.append({folder, fileName, converter ? converter(fileName) : fileName});
    qCDebug(lcDataLibraries) << "reading" << sources.size() << "files from library";
    QVector<RamanLibrarySpectrum> entries =
        QtConcurrent::blockingMapped<QVector<RamanLibrarySpectrum>>(sources, spectrumFromTextFile);

    QStringList subfolders;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        subfolders.append(folder + QLatin1Char('/') + name);
    QVector<RamanLibrarySpectrum> measurements =
        QtConcurrent::blockingMapped<QVector<RamanLibrarySpectrum>>(subfolders, spectrumFromSaveDataFolder);
    measurements.removeAll(RamanLibrarySpectrum());

    return entries + measurements;
}

bool writeLibraryCacheArchive(const QString &folder, const QVector<RamanLibrarySpectrum> &entries)
{
    const QString archivePath = libraryCacheFilePath(folder);
    const auto fail = [&archivePath](const QString &reason) {
        qCWarning(lcDataLibraries) << "failed to write library cache archive" << archivePath << ":" << reason;
        return false;
    };

    QVector<QString> names(entries.size());
    QHash<QString, int> lastWithName;
    for (int i = 0; i < entries.size(); ++i) {
        names[i] = entries[i].cacheFileName();
        lastWithName.insert(names[i], i);
    }

    // Declared before the archive, so the archive is closed before the
    // uncommitted temporary file is removed on failure.
    QSaveFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    ForwardingDevice sink(&file);
    KTar tar(&sink);
    if (!tar.open(QIODevice::WriteOnly))
        return fail(tar.errorString());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < entries.size(); ++i) {
        if (lastWithName.value(names[i]) != i)
            continue;
        if (!tar.writeFile(names[i], binarySpectrumBytes(entries[i].data()), 0100644, QString(), QString(), now, now,
                           now))
            return fail(tar.errorString());
    }
    if (!tar.close())
        return fail(tar.errorString());
    // End-of-archive marker, so that a valid archive is never an empty file.
    const QByteArray endMarker(2 * tarBlockSize, '\0');
    if (file.write(endMarker) != endMarker.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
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
    return writeLibraryCacheArchive(folder, readTextSpectraFromDirectory(folder, converter));
}

bool rebuildLibraryCache(const QString &folder, const FileNameConverter &converter)
{
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcDataLibraries) << "no such directory:" << folder;
        return false;
    }
    CacheBuildLock lock(folder);
    return writeLibraryCacheArchive(folder, readTextSpectraFromDirectory(folder, converter));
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
