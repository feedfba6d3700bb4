#include "backups.h"
#include "fixtures.h"
#include "measurementfixtures.h"
#include "filewriting.h"
#include "savedata.h"
#include "spectrumfiles.h"
#include "storesteps.h"
#include "testenvironment.h"

#include <QAtomicInt>
#include <QDirIterator>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString dayFolder(const QString &kind)
{
    return backupBasePath() + kind + QLatin1Char('/') + backupDate().toString(Qt::ISODate);
}

QString unsavedFolder(const SaveData &data)
{
    return dayFolder(QStringLiteral("unsaved")) + QLatin1Char('/') + data.defaultName();
}

SaveData loaded(const QString &folder)
{
    SaveData data;
    if (!data.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
        qWarning("cannot load %s", qPrintable(folder));
    return data;
}

// The first difference between a value and its backup; the store sets the saved date.
QString backupDifference(SaveData expected, const SaveData &backup)
{
    expected.mutableMetadata()->saved_date = backup.metadata().saved_date;
    return measurementDifference(expected, backup);
}

void waitForBackups()
{
    QThreadPool::globalInstance()->waitForDone();
}

// Counts warnings and worse of every thread while a test runs.
QAtomicInt warnings;
QtMessageHandler previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.fetchAndAddOrdered(1);
    previousHandler(type, context, message);
}

// True when a and b are one file on disk (hard links of each other).
bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// Every file below folder by its inode, with the bytes it takes on disk.
QHash<quint64, qint64> filesOnDisk(const QString &folder)
{
    QHash<quint64, qint64> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat status;
        if (::lstat(QFile::encodeName(it.next()).constData(), &status) == 0)
            found.insert(quint64(status.st_ino), qint64(status.st_blocks) * 512);
    }
    return found;
}

// The files below folder that are not one of the files in measurement, by their path below folder.
QStringList filesNotIn(const QString &folder, const QHash<quint64, qint64> &measurement)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !measurement.contains(quint64(status.st_ino)))
            found.append(path.mid(folder.size()));
    }
    return found;
}

qint64 bytesOf(const QHash<quint64, qint64> &files)
{
    qint64 bytes = 0;
    for (const qint64 fileBytes : files)
        bytes += fileBytes;
    return bytes;
}

QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool refuseLinks(const char *step)
{
    return qstrcmp(step, "link") != 0;
}

// A change of a measurement of three points between two backups.
enum class Change { ExposureReplaced, ChangedInPlace, PointAdded, FirstRemoved, OwnerChanged, RatingChanged,
                    OverviewReplaced };

void apply(Change change, SaveData &data)
{
    switch (change) {
    case Change::ExposureReplaced: data.updateSector(1, measuredSector(77)); break;
    case Change::ChangedInPlace:
        data.sector(1)->identification_data.mineral_final_identification = QStringLiteral("Quarz");
        break;
    case Change::PointAdded:
        data.addSector();
        data.updateCurrentSector(measuredSector(88));
        break;
    case Change::FirstRemoved: data.removeSector(0); break;
    case Change::OwnerChanged: data.mutableMetadata()->owner = QStringLiteral("neuer Eigentümer"); break;
    case Change::RatingChanged: data.mutableMetadata()->rating = 1; break;
    case Change::OverviewReplaced: data.mutableMetadata()->overview = patternImage(80, 60, 99); break;
    }
}

// How a rewritten file of the measurement is written.
enum class Rewrite { FileContent, SpectrumText, BinarySpectrum, NextBackup };

// What another program does to a stored file: removes it, writes it in
// place with another size (and sets its time back) or with the same size
// (a second later), or puts another file of the same size and time there.
enum class Tamper { Removed, WrittenOtherSize, WrittenSameSize, Replaced };

bool setModified(const QString &path, const struct timespec &time)
{
    const struct timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Content of the same size as content that reads as something else.
QByteArray otherContent(QByteArray content)
{
    for (char &c : content) {
        if (c >= '1' && c <= '8') {
            c = char(c + 1);
            break;
        }
    }
    return content;
}

bool tamper(const QString &path, Tamper how)
{
    struct stat before;
    if (::stat(QFile::encodeName(path).constData(), &before) != 0)
        return false;
    const QByteArray content = readWholeFile(path);
    const auto writeInPlace = [&](const QByteArray &newContent) {
        QFile file(path);
        return file.setPermissions(file.permissions() | QFile::WriteOwner) && file.open(QIODevice::WriteOnly)
               && file.write(newContent) == newContent.size() && file.flush();
    };
    switch (how) {
    case Tamper::Removed: return QFile::remove(path);
    case Tamper::WrittenOtherSize: return writeInPlace("1 2\n") && setModified(path, before.st_mtim);
    case Tamper::WrittenSameSize: {
        struct timespec later = before.st_mtim;
        later.tv_sec += 1;
        return writeInPlace(otherContent(content)) && setModified(path, later);
    }
    case Tamper::Replaced: {
        const QString other = path + QStringLiteral(".other");
        QFile file(other);
        return file.open(QIODevice::WriteOnly) && file.write(otherContent(content)) == content.size() && file.flush()
               && setModified(other, before.st_mtim) && QFile::remove(path) && QFile::rename(other, path);
    }
    }
    return false;
}

// The files below folder that someone may write.
QStringList writableFiles(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat status;
        const QString path = it.next();
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || (status.st_mode & 0222) != 0)
            found.append(path);
    }
    return found;
}

bool refuseBackupDeletion(const char *step)
{
    return qstrcmp(step, "remove backup") != 0;
}

// Marks a file immutable while it lives, so that no one, root included, can
// remove it: a removal of its folder stops there, as a killed one would. It
// keeps the file open, which follows the file when its folder is renamed.
class UnremovableFile
{
public:
    explicit UnremovableFile(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        held = setImmutable(true);
    }
    ~UnremovableFile()
    {
        release();
        if (fd >= 0)
            ::close(fd);
    }
    bool isHeld() const { return held; }
    void release()
    {
        if (held)
            setImmutable(false);
        held = false;
    }

private:
    bool setImmutable(bool on) const
    {
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int fd;
    bool held = false;
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Rewrite)
Q_DECLARE_METATYPE(Tamper)

class TestBackups : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_backups"), m_home.path());
        fixBackupDate();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        previousHandler = qInstallMessageHandler(countingHandler);
    }

    void init()
    {
        QDir(backupBasePath()).removeRecursively();
        warnings.storeRelease(0);
    }

    void cleanup()
    {
        waitForBackups();
        QCOMPARE(warnings.loadAcquire(), 0);
    }

    // The tests fix the day; the program takes it from the clock.
    void withoutAFixedDayTheClockGivesTheDay()
    {
        const auto fixAgain = qScopeGuard([] { fixBackupDate(); });
        setBackupDate(QDate());
        const QDate before = QDate::currentDate();
        const QDate day = backupDate();
        const QDate after = QDate::currentDate();
        QVERIFY2(day == before || day == after, qPrintable(day.toString(Qt::ISODate)));
    }

    void secondBackupMovesTheFirstToTheOverwrittenBackups()
    {
        SaveData data = measurement(2, 1);
        data.backupUnsaved();
        const SaveData first = data;
        waitForBackups();

        data.mutableMetadata()->owner = QStringLiteral("zweiter Stand");
        data.removeSector(0);
        data.backupUnsaved();
        waitForBackups();

        QCOMPARE(folderEntries(dayFolder(QStringLiteral("unsaved"))), QStringList{data.defaultName()});
        QString difference = backupDifference(data, loaded(unsavedFolder(data)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        const QStringList overwritten = folderEntries(dayFolder(QStringLiteral("overwritten")));
        QCOMPARE(overwritten.size(), 1);
        QVERIFY(QRegularExpression('^' + QRegularExpression::escape(data.defaultName()) + "-backup\\d+$")
                    .match(overwritten.first())
                    .hasMatch());
        difference = backupDifference(
            first, loaded(dayFolder(QStringLiteral("overwritten")) + QLatin1Char('/') + overwritten.first()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Many requests while earlier ones are still being written, and changes
    // after the last one: the backup is one complete copy of the value as it
    // was asked for last, and every earlier backup is complete too. Each
    // value has fewer locations than the one before, so that a later backup
    // written beside an earlier one would finish first.
    void backupsOfAChangingMeasurementEndWithTheLastValue()
    {
        const int requests = 10;
        SaveData data = measurement(requests, 2);
        SaveData last;
        for (int i = 0; i < requests; ++i) {
            data.mutableMetadata()->owner = QStringLiteral("Stand %1").arg(i);
            if (i > 0)
                data.removeSector(0);
            data.backupUnsaved();
            last = data;
        }
        data.mutableMetadata()->owner = QStringLiteral("nach der letzten Sicherung");
        data.currentSector().identification_data.mineral_final_identification = QStringLiteral("geändert");
        waitForBackups();

        QCOMPARE(folderEntries(dayFolder(QStringLiteral("unsaved"))), QStringList{data.defaultName()});
        const QString difference = backupDifference(last, loaded(unsavedFolder(data)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        const QString overwritten = dayFolder(QStringLiteral("overwritten"));
        for (const QString &name : folderEntries(overwritten)) {
            const SaveData backup = loaded(overwritten + QLatin1Char('/') + name);
            const int stand = backup.metadata().owner.mid(6).toInt();
            QCOMPARE(backup.sectors().size(), requests - stand);
            QCOMPARE(folderEntries(overwritten + QLatin1Char('/') + name).size(), backup.sectors().size() + 2);
        }
    }

    // A backup takes the points that did not change from the previous one,
    // one file on disk for both (a copy where links are refused), and
    // writes the others; each still holds the whole measurement. A point's
    // summary shows the specimen's data, so changing those writes every point.
    void unchangedPointsAreSharedWithThePreviousBackup_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("saved"); // the measurement's own folder instead of the unsaved backup
        QTest::addColumn<bool>("linksRefused");
        QTest::addColumn<QVector<int>>("sharedFrom"); // per new Location<n>, the previous one shared or 0
        QTest::addColumn<bool>("overviewShared");

        QTest::newRow("exposure replaced") << Change::ExposureReplaced << false << false << QVector<int>{1, 0, 3}
                                           << true;
        QTest::newRow("changed in place") << Change::ChangedInPlace << false << false << QVector<int>{1, 0, 3} << true;
        QTest::newRow("point added") << Change::PointAdded << false << false << QVector<int>{1, 2, 3, 0} << true;
        QTest::newRow("first removed") << Change::FirstRemoved << false << false << QVector<int>{2, 3} << true;
        QTest::newRow("owner changed") << Change::OwnerChanged << false << false << QVector<int>{0, 0, 0} << true;
        QTest::newRow("rating changed") << Change::RatingChanged << false << false << QVector<int>{1, 2, 3} << true;
        QTest::newRow("overview replaced") << Change::OverviewReplaced << false << false << QVector<int>{1, 2, 3}
                                           << false;
        QTest::newRow("links refused") << Change::ExposureReplaced << false << true << QVector<int>{1, 0, 3} << true;
        QTest::newRow("saved measurement") << Change::ExposureReplaced << true << false << QVector<int>{1, 0, 3}
                                           << true;
    }

    void unchangedPointsAreSharedWithThePreviousBackup()
    {
        QFETCH(Change, change);
        QFETCH(bool, saved);
        QFETCH(bool, linksRefused);
        QFETCH(QVector<int>, sharedFrom);
        QFETCH(bool, overviewShared);
        const QString saveFolder = m_home.path() + QStringLiteral("/Messungen");
        QDir(saveFolder).removeRecursively();
        const auto backUp = [&](SaveData &data) {
            if (saved)
                QVERIFY(data.storeToFolder(saveFolder, QStringLiteral("M"), SaveData::allSectors));
            else
                data.backupUnsaved();
            waitForBackups();
        };

        SaveData data = measurement(3, 4);
        backUp(data);
        const SaveData first = data;
        apply(change, data);
        storeStepHook = linksRefused ? refuseLinks : nullptr;
        const auto noHook = qScopeGuard([] { storeStepHook = nullptr; });
        backUp(data);

        const QStringList overwritten = folderEntries(dayFolder(QStringLiteral("overwritten")));
        QCOMPARE(overwritten.size(), 1);
        const QString previous = dayFolder(QStringLiteral("overwritten")) + QLatin1Char('/') + overwritten.first();
        const QString current = saved ? saveFolder + QStringLiteral("/M") : unsavedFolder(data);
        QString difference = backupDifference(first, loaded(previous));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = backupDifference(data, loaded(current));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        QCOMPARE(sameFile(current + QStringLiteral("/Overview.jpg"), previous + QStringLiteral("/Overview.jpg")),
                 overviewShared && !linksRefused);
        QVERIFY(!sameFile(current + QStringLiteral("/metadata.json"), previous + QStringLiteral("/metadata.json")));
        QCOMPARE(writableFiles(current), QStringList());
        QCOMPARE(writableFiles(previous), QStringList());
        QCOMPARE(folderEntries(current).filter(QStringLiteral("Location")).size(), sharedFrom.size());
        for (int number = 1; number <= sharedFrom.size(); ++number) {
            const QString location = current + QStringLiteral("/Location%1/").arg(number);
            const QString from = previous + QStringLiteral("/Location%1/").arg(sharedFrom.at(number - 1));
            const QStringList names = files(location);
            QVERIFY(names.contains(QStringLiteral("data_ccd_raw.raw")));
            if (sharedFrom.at(number - 1) > 0)
                QCOMPARE(names, files(from));
            for (const QString &name : names) {
                const bool shared = sharedFrom.at(number - 1) > 0;
                QVERIFY2(sameFile(location + name, from + name) == (shared && !linksRefused),
                         qPrintable(location + name));
                if (shared)
                    QCOMPARE(readWholeFile(location + name), readWholeFile(from + name));
            }
        }
    }

    // Points measured one by one as Orvex does: the exposure and its backup,
    // the save (which removes that backup), the next location and its
    // backup. Each point is written to disk once for the measurement and
    // once for the backup between its exposure and its save: every backup
    // left holds the measurement's own files, so the backups stay small
    // however long the series.
    void pointsMeasuredOneByOneAreOnDiskOnce()
    {
        const QString saveFolder = m_home.path() + QStringLiteral("/Serie");
        QDir(saveFolder).removeRecursively();
        const int points = 6;
        SaveData data = measurement(0, 12);
        data.addSector();
        SaveData lastBackedUp;
        for (int i = 1; i <= points; ++i) {
            data.updateCurrentSector(measuredSector(120 + i));
            data.backupUnsaved();
            waitForBackups();
            QVERIFY(data.store(saveFolder, SaveData::allSectors));
            data.removeBackup();
            data.backupUnsaved();
            lastBackedUp = data;
            data.addSector();
            waitForBackups();
        }

        const QString measured = saveFolder + QLatin1Char('/') + data.defaultName();
        QString difference = measurementDifference(lastBackedUp, loaded(measured));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = backupDifference(lastBackedUp, loaded(unsavedFolder(data)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const QString overwritten = dayFolder(QStringLiteral("overwritten"));
        QCOMPARE(folderEntries(overwritten).size(), 2 * (points - 1));
        for (const QString &name : folderEntries(overwritten))
            QVERIFY2(loaded(overwritten + QLatin1Char('/') + name).nonEmptySectorCount() > 0, qPrintable(name));

        // Beside the measurement's files, each backup holds its own
        // "metadata.json" and the store's manifest alone.
        const QHash<quint64, qint64> measurementFiles = filesOnDisk(measured);
        const QStringList ownFiles = filesNotIn(backupBasePath(), measurementFiles);
        QCOMPARE(ownFiles.size(), 2 * (2 * points - 1));
        for (const QString &file : ownFiles) {
            QVERIFY2(file.endsWith(QLatin1String("/metadata.json"))
                         || file.endsWith(QLatin1String("/.savedata-manifest.json")),
                     qPrintable(file));
        }
        QHash<quint64, qint64> everything = filesOnDisk(backupBasePath());
        for (auto file = measurementFiles.cbegin(); file != measurementFiles.cend(); ++file)
            everything.insert(file.key(), file.value());
        QVERIFY2(bytesOf(everything) < bytesOf(measurementFiles) * 3 / 2,
                 qPrintable(QStringLiteral("%1 bytes on disk for a measurement of %2")
                                .arg(bytesOf(everything))
                                .arg(bytesOf(measurementFiles))));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(measured + QStringLiteral("/Location1/data_ccd_raw.raw")).constData(), &status),
                 0);
        QCOMPARE(int(status.st_nlink), 2 * points); // the measurement, its backups, the unsaved backup
    }

    // Stored files are replaced, never written in place: rewriting one that
    // the measurement shares with a backup leaves the backup's copy as it was.
    void rewrittenSharedFileLeavesTheBackupUnchanged_data()
    {
        QTest::addColumn<Rewrite>("rewrite");
        QTest::newRow("file content") << Rewrite::FileContent;
        QTest::newRow("spectrum text") << Rewrite::SpectrumText;
        QTest::newRow("binary spectrum") << Rewrite::BinarySpectrum;
        QTest::newRow("next backup") << Rewrite::NextBackup;
    }

    void rewrittenSharedFileLeavesTheBackupUnchanged()
    {
        QFETCH(Rewrite, rewrite);
        SaveData data = measurement(2, 5);
        data.backupUnsaved();
        waitForBackups();
        data.updateSector(1, measuredSector(66));
        data.backupUnsaved();
        waitForBackups();
        const QString overwritten = dayFolder(QStringLiteral("overwritten"));
        QCOMPARE(folderEntries(overwritten).size(), 1);
        const QString backup = overwritten + QLatin1Char('/') + folderEntries(overwritten).first();
        const QString file = QStringLiteral("/Location1/data.csv");
        QVERIFY(sameFile(unsavedFolder(data) + file, backup + file));
        const auto before = folderSnapshot(backup);

        const RamanData<Wavenumbers> other = spectrum(20, 9);
        switch (rewrite) {
        case Rewrite::FileContent: QVERIFY(writeFileContent(unsavedFolder(data) + file, "neu\n")); break;
        case Rewrite::SpectrumText: QVERIFY(writeSpectrumText(other, unsavedFolder(data) + file, QString())); break;
        case Rewrite::BinarySpectrum: QVERIFY(writeBinarySpectrum(other, unsavedFolder(data) + file)); break;
        case Rewrite::NextBackup:
            data.updateSector(0, measuredSector(67));
            data.backupUnsaved();
            waitForBackups();
            break;
        }
        const QString relative = file.mid(1);
        QVERIFY(folderSnapshot(unsavedFolder(data)).value(relative) != before.value(relative));
        QCOMPARE(folderSnapshot(backup), before);
    }

    // A store takes a file only while it is what the store left; one that
    // another program removed, wrote or replaced since is written from what
    // the program holds. The record catches a new size, a new modification
    // time or a new file (inode); a file written in place with its size and
    // time kept is beyond it, which is why stored files are read-only. A
    // folder changed beside "metadata.json" is known by its manifest, file
    // by file.
    void fileChangedByAnotherProgramIsWrittenAgain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Tamper>("how");
        QTest::newRow("picture removed") << "Location1/with_laser.jpg" << Tamper::Removed;
        QTest::newRow("spectrum written, other size") << "Location1/data.csv" << Tamper::WrittenOtherSize;
        QTest::newRow("spectrum written, same size") << "Location1/data.csv" << Tamper::WrittenSameSize;
        QTest::newRow("spectrum replaced") << "Location1/data.csv" << Tamper::Replaced;
        QTest::newRow("overview written, same size") << "Overview.jpg" << Tamper::WrittenSameSize;
        QTest::newRow("overview replaced") << "Overview.jpg" << Tamper::Replaced;
    }

    void fileChangedByAnotherProgramIsWrittenAgain()
    {
        QFETCH(QString, file);
        QFETCH(Tamper, how);
        const QString saveFolder = m_home.path() + QStringLiteral("/Messungen");
        QDir(saveFolder).removeRecursively();
        const QString target = saveFolder + QStringLiteral("/M");
        SaveData data = measurement(2, 14);
        QVERIFY(data.storeToFolder(saveFolder, QStringLiteral("M"), SaveData::allSectors));
        data.mutableMetadata()->rating = 2;
        QVERIFY(data.storeToFolder(saveFolder, QStringLiteral("M"), SaveData::allSectors));
        const QString overwritten = dayFolder(QStringLiteral("overwritten"));
        const QStringList earlier = folderEntries(overwritten);
        QCOMPARE(earlier.size(), 1);

        QVERIFY(tamper(target + QLatin1Char('/') + file, how));
        const auto earlierBackup = folderSnapshot(overwritten + QLatin1Char('/') + earlier.first());
        const auto tampered = folderSnapshot(target);
        data.mutableMetadata()->rating = 3;
        QVERIFY(data.storeToFolder(saveFolder, QStringLiteral("M"), SaveData::allSectors));

        const QString difference = measurementDifference(data, loaded(target));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(QFileInfo::exists(target + QLatin1Char('/') + file));
        QCOMPARE(writableFiles(target), QStringList());
        QCOMPARE(folderSnapshot(overwritten + QLatin1Char('/') + earlier.first()), earlierBackup);
        QStringList backups = folderEntries(overwritten);
        backups.removeOne(earlier.first());
        QCOMPARE(backups.size(), 1);
        const QString previous = overwritten + QLatin1Char('/') + backups.first();
        QCOMPARE(folderSnapshot(previous), tampered);
        QVERIFY(!sameFile(target + QLatin1Char('/') + file, previous + QLatin1Char('/') + file));
        QVERIFY(sameFile(target + QStringLiteral("/Location2/data_ccd_raw.raw"),
                         previous + QStringLiteral("/Location2/data_ccd_raw.raw")));
    }

    void measurementWithoutLocations()
    {
        SaveData data;
        data.mutableMetadata()->owner = QStringLiteral("nur Metadaten");
        data.backupUnsaved();
        waitForBackups();
        QCOMPARE(folderEntries(unsavedFolder(data)), QStringList{"metadata.json"});
        QCOMPARE(loaded(unsavedFolder(data)).metadata().owner, data.metadata().owner);
    }

    void uncreatableBackupFolderIsOnlyLogged()
    {
        QVERIFY(QDir().mkpath(backupBasePath()));
        QFile blocker(backupBasePath() + QStringLiteral("unsaved"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^failed to create backup path: .*/unsaved/"));
        measurement(1, 1).backupUnsaved();
        waitForBackups();
        warnings.storeRelease(0);
        QCOMPARE(folderEntries(backupBasePath()), QStringList{"unsaved"});
    }

    void removeBackupRemovesOnlyThisMeasurementsBackup()
    {
        const SaveData data = measurement(1, 3);
        const SaveData other = measurement(1, 4);
        data.backupUnsaved();
        other.backupUnsaved();
        waitForBackups();

        data.removeBackup();
        QCOMPARE(folderEntries(dayFolder(QStringLiteral("unsaved"))), QStringList{other.defaultName()});
        data.removeBackup(); // nothing left to remove
        QCOMPARE(folderEntries(dayFolder(QStringLiteral("unsaved"))), QStringList{other.defaultName()});
    }

    // Written before midnight, removed after it.
    void removeBackupFindsItUnderAnEarlierDay()
    {
        const SaveData data = measurement(1, 7);
        const SaveData other = measurement(1, 8);
        data.backupUnsaved();
        other.backupUnsaved();
        waitForBackups();
        const QString yesterday
            = backupBasePath() + QStringLiteral("unsaved/") + backupDate().addDays(-1).toString(Qt::ISODate);
        QVERIFY(QDir().rename(dayFolder(QStringLiteral("unsaved")), yesterday));

        data.removeBackup();
        QCOMPARE(folderEntries(yesterday), QStringList{other.defaultName()});
    }

    void removeBackupKeepsAFolderWithoutMetadata()
    {
        const SaveData data = measurement(1, 5);
        const QString folder = unsavedFolder(data);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Location1")));
        QFile file(folder + QStringLiteral("/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        data.removeBackup();
        QCOMPARE(folderEntries(folder), (QStringList{"Location1", "notes.txt"}));
    }

    // A removal stopped midway, by a kill after the backup was moved aside or
    // by a file it cannot remove, leaves nothing that the backup lists show
    // (the folders of the day that are not hidden); the next start removes
    // the rest.
    void interruptedRemovalLeavesNothingListed_data()
    {
        QTest::addColumn<bool>("stuckFile");
        QTest::newRow("stopped after moving aside") << false;
        QTest::newRow("a file that cannot be removed") << true;
    }

    void interruptedRemovalLeavesNothingListed()
    {
        QFETCH(bool, stuckFile);
        const SaveData data = measurement(2, 9);
        const SaveData other = measurement(1, 10);
        data.backupUnsaved();
        other.backupUnsaved();
        waitForBackups();
        const QString day = dayFolder(QStringLiteral("unsaved"));
        std::unique_ptr<UnremovableFile> stuck;
        if (stuckFile) {
            QDirIterator it(unsavedFolder(data) + QStringLiteral("/Location2"), QDir::Files);
            QVERIFY(it.hasNext());
            stuck = std::make_unique<UnremovableFile>(it.next());
            if (!stuck->isHeld())
                QSKIP("the file system or the user cannot mark a file immutable");
        }
        storeStepHook = stuckFile ? nullptr : refuseBackupDeletion;
        const auto noHook = qScopeGuard([] { storeStepHook = nullptr; });

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^failed to remove backup "));
        data.removeBackup();
        warnings.storeRelease(0); // the removal that failed is logged
        QCOMPARE(QDir(day).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{other.defaultName()});
        QCOMPARE(folderEntries(day).size(), 2);

        if (stuck)
            stuck->release();
        storeStepHook = nullptr;
        finishBackupRemovalsIn(day);
        QCOMPARE(folderEntries(day), QStringList{other.defaultName()});
        QCOMPARE(backupDifference(other, loaded(unsavedFolder(other))), QString());
    }

    // The save follows the last change at once: the backup asked for then
    // must not bring the removed folder back.
    // Backups on another file system than the measurement share no file
    // with it: each save copies the old folder there, and the first such
    // save of the process says so, and logs it, once.
    void backupsOnAnotherFileSystemAreSaidOnce()
    {
        QTemporaryDir drive(QStringLiteral("/dev/shm/tst_backups-XXXXXX"));
        QVERIFY(drive.isValid());
        QVERIFY(QDir().mkpath(backupBasePath()));
        if (QStorageInfo(drive.path()).device() == QStorageInfo(backupBasePath()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        SaveData data = measurement(1, 3);
        QStringList said;
        for (int save = 0; save < 3; ++save) {
            data.mutableMetadata()->rating = save;
            StoreNotice notice;
            QVERIFY(data.storeToFolder(drive.path(), QStringLiteral("M"), SaveData::allSectors, &notice));
            said << notice.backupsOnOtherFileSystem;
        }
        QCOMPARE(said, (QStringList{QString(), backupBasePath(), QString()}));
        QCOMPARE(folderEntries(dayFolder(QStringLiteral("overwritten"))).size(), 2);
        QCOMPARE(warnings.fetchAndStoreOrdered(0), 1);
    }

    // The backups' folder moved onto the measurements' file system and a
    // symbolic link left in its place, as the README says: the old folder
    // goes to the backups by a rename and shares its files with the new one.
    void backupsLinkedOntoTheMeasurementsFileSystemShare()
    {
        QTemporaryDir drive(QStringLiteral("/dev/shm/tst_backups-XXXXXX"));
        QVERIFY(drive.isValid());
        const QString base = QDir::cleanPath(backupBasePath());
        QVERIFY(QDir().mkpath(QFileInfo(base).path()));
        if (QStorageInfo(drive.path()).device() == QStorageInfo(QFileInfo(base).path()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        QVERIFY(QDir().mkdir(drive.filePath(QStringLiteral("backups"))));
        QVERIFY(QFile::link(drive.filePath(QStringLiteral("backups")), base));
        const auto unlink = qScopeGuard([&base] { QFile::remove(base); });

        SaveData data = measurement(2, 5);
        const QString measurements = drive.filePath(QStringLiteral("Raman"));
        QVERIFY(data.storeToFolder(measurements, QStringLiteral("M"), SaveData::allSectors));
        data.mutableMetadata()->rating = 4;
        StoreNotice notice;
        QVERIFY(data.storeToFolder(measurements, QStringLiteral("M"), SaveData::allSectors, &notice));

        QVERIFY(notice.isEmpty());
        const QStringList backups = folderEntries(dayFolder(QStringLiteral("overwritten")));
        QCOMPARE(backups.size(), 1);
        const QString backup = dayFolder(QStringLiteral("overwritten")) + QLatin1Char('/') + backups.first();
        for (const char *file : {"Location1/data_ccd_raw.raw", "Location2/data.csv", "Location2/with_laser.jpg"}) {
            QVERIFY2(sameFile(data.path() + QLatin1Char('/') + QLatin1String(file),
                              backup + QLatin1Char('/') + QLatin1String(file)),
                     file);
        }
    }

    void removeBackupRightAfterRequests()
    {
        SaveData data = measurement(3, 6);
        for (int i = 0; i < 4; ++i) {
            data.mutableMetadata()->rating = i;
            data.backupUnsaved();
        }
        data.removeBackup();
        waitForBackups();
        QVERIFY(!QFileInfo::exists(unsavedFolder(data)));
    }
};

QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
