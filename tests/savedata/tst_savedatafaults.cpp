// Failures while storing over an existing measurement folder, each provoked
// in a child process: a file-size limit standing in for a full disk, a
// read-only save folder, and backups on another drive.
#include "backups.h"
#include "copydirectory.h"
#include "fixtures.h"
#include "folderlock.h"
#include "folderswap.h"
#include "measurementfixtures.h"
#include "savedata.h"
#include "storesteps.h"
#include "testenvironment.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum BigComponent { Overview, WithLaser, WithoutLaser, RawSpectrumPicture, CcdPicture, SearchResult,
                    SearchResultTable, ProcessedSpectrum, RawSpectrum, RawFrame, Calibration, Summary, Metadata };

// A small measurement in which one component makes a large file.
SaveData withBigComponent(BigComponent component)
{
    SaveData data = measurement(1, 3);
    SaveDataSector &sector = data.currentSector();
    const QImage noise = noiseImage(500, 500, 7);
    switch (component) {
    case Overview: data.mutableMetadata()->overview = noise; break;
    case WithLaser: sector.with_laser = noise; break;
    case WithoutLaser: sector.without_laser = noise; break;
    case RawSpectrumPicture: sector.raw_spectrum = noise; break;
    case CcdPicture: sector.ccd_raw = noise; break;
    case SearchResult: sector.identification_data.searchresult = noise; break;
    case SearchResultTable: sector.identification_data.searchresultTable = noise; break;
    case ProcessedSpectrum: sector.exposure_data.processedSpectrum = spectrum(40000, 1); break;
    case RawSpectrum: sector.exposure_data.rawSpectrum = spectrum(40000, 2); break;
    case RawFrame: sector.exposure_data.ccdRaw = QVector<quint16>(300000, 0x1234); break;
    case Calibration: {
        const RamanData<Wavenumbers> lines = spectrum(40000, 3);
        sector.exposure_data.calibrationLines = {lines.x, lines.y};
        break;
    }
    case Summary: // all three pictures of the page, each below half of it
        sector.with_laser = noiseImage(250, 250, 1);
        sector.identification_data.searchresult = noiseImage(200, 200, 2);
        sector.identification_data.searchresultTable = noiseImage(200, 200, 3);
        break;
    case Metadata: data.mutableMetadata()->mineral_comment = QString(400000, QLatin1Char('k')); break;
    }
    return data;
}

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The part of the warning that names the component writing a file of the
// measurement folder (path relative to it).
QString failureWarning(const QString &file)
{
    static const QMap<QString, QString> components{
        {"Overview.jpg", "overview image"},
        {"metadata.json", "main metadata"},
        {"Location1/data.csv", "processed spectrum for sector 1"},
        {"Location1/data_raw.csv", "unprocessed spectrum for sector 1"},
        {"Location1/data_ccd_raw.raw", "raw data for sector 1"},
        {"Location1/calibration_lines.txt", "calibration data for sector 1"},
        {"Location1/summary.pdf", "summary for sector 1"},
    };
    if (components.contains(file))
        return QStringLiteral("Save unsuccessful: component \"%1\" has failed").arg(components.value(file));
    return QStringLiteral("/%1 for sector 1\" has failed").arg(file); // a picture
}

QStringList refusedSteps;

bool refuseListedSteps(const char *step)
{
    return !refusedSteps.contains(QLatin1String(step));
}

// The folders of the backup day's overwritten backups in this process.
QString daysOverwrittenBackups()
{
    return backupBasePath() + QStringLiteral("overwritten/") + backupDate().toString(Qt::ISODate);
}

// The inode numbers of the files below folder, by path below it.
QMap<QString, quint64> fileInodes(const QString &folder)
{
    QMap<QString, quint64> inodes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status;
        if (::stat(QFile::encodeName(path).constData(), &status) == 0)
            inodes.insert(path.mid(folder.size() + 1), quint64(status.st_ino));
    }
    return inodes;
}

// Another program's change of a stored file: written in place, keeping its
// size, or replaced by another file.
bool changeFile(const QString &path, bool inPlace)
{
    QFile file(path);
    const QByteArray content = readWholeFile(path);
    QByteArray changed = content;
    changed[0] = char(changed.at(0) ^ 0x55);
    if (inPlace) {
        return file.setPermissions(file.permissions() | QFile::WriteOwner) && file.open(QIODevice::ReadWrite)
               && file.write(changed) == changed.size() && file.flush();
    }
    QFile other(path + QStringLiteral(".other"));
    return other.open(QIODevice::WriteOnly) && other.write(changed) == changed.size() && other.flush()
           && QFile::remove(path) && other.rename(path);
}

struct Outcome
{
    bool ran = false;
    bool killed = false;
    QJsonObject result;
    QString log;
};

} // namespace

Q_DECLARE_METATYPE(BigComponent)

class TestSaveDataFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_work;
    SaveData m_old;
    QMap<QString, QByteArray> m_oldFiles;

    QString work(const QString &name) const { return m_work->filePath(name); }
    QString parent() const { return work(QStringLiteral("save")); }
    QString target() const { return parent() + QStringLiteral("/M"); }

    // Stores data in this process as the source folder of the child.
    QString writeSource(SaveData data)
    {
        // Without its manifest, as an older program left it: every file is written.
        if (!data.storeToFolder(work(QStringLiteral("source")), QStringLiteral("S"), SaveData::allSectors)
            || !QFile::remove(data.path() + QStringLiteral("/.savedata-manifest.json")))
            return QString();
        return data.path();
    }

    // Runs the helper storing source as parent()/name, with a file-size limit
    // in bytes (0: none), the application data under home, and without the
    // right to ignore file permissions when asked.
    // options: those of the helper.
    Outcome storeInChild(const QString &source, qint64 fileSizeLimit, const QString &home, bool respectPermissions,
                         const QStringList &options = {}, const QString &name = QStringLiteral("M"))
    {
        QString script = QStringLiteral("exec \"$0\" \"$@\"");
        if (fileSizeLimit > 0)
            script.prepend(QStringLiteral("ulimit -f %1 || exit 9; ").arg(fileSizeLimit / 512));
        QStringList arguments{QStringLiteral("-c"), script, QStringLiteral(STORE_HELPER), source, parent(), name};
        arguments += options;
        QString program = QStringLiteral("/bin/sh");
        if (respectPermissions && geteuid() == 0) {
            arguments.prepend(program);
            arguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
            program = QStringLiteral("setpriv");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        Outcome outcome;
        const bool finished = process.waitForFinished(120000);
        outcome.ran = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        outcome.killed = finished && process.exitStatus() == QProcess::CrashExit;
        outcome.result = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        outcome.log = QString::fromLocal8Bit(process.readAllStandardError());
        return outcome;
    }

    // The failed store changed nothing: the old folder is as it was and
    // loadable, nothing else is in the save folder, the value stays changed
    // and keeps the folder it was loaded from.
    void verifyOldFolderKept(const Outcome &outcome, const QString &source)
    {
        QVERIFY2(outcome.ran, qPrintable(outcome.log));
        QCOMPARE(outcome.result.value("stored"), QJsonValue(false));
        QCOMPARE(outcome.result.value("modified"), QJsonValue(true));
        QCOMPARE(outcome.result.value("path").toString(), source);
        QCOMPARE(entries(parent()), QStringList{"M"});
        QCOMPARE(folderSnapshot(target()), m_oldFiles);
        SaveData reloaded;
        QVERIFY(reloaded.load(target(), 7));
        const QString difference = measurementDifference(m_old, reloaded);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The backup folder that the helper named first in its log.
    static QString backupFolderOf(const Outcome &outcome)
    {
        return QRegularExpression(QStringLiteral("^backups: (.*)$"), QRegularExpression::MultilineOption)
            .match(outcome.log)
            .captured(1);
    }

    // "old" or "new" for a folder holding one of these measurements completely, "" otherwise.
    QString heldBy(const QString &folder, SaveData expectedNew) const
    {
        if (folderSnapshot(folder) == m_oldFiles)
            return QStringLiteral("old");
        SaveData loaded;
        if (!loaded.load(folder, 7))
            return QString();
        expectedNew.mutableMetadata()->saved_date = loaded.metadata().saved_date;
        return measurementDifference(expectedNew, loaded).isEmpty() ? QStringLiteral("new") : QString();
    }

    // Every backup of the backup day holds the old or the new measurement
    // completely; returns the names of the visible ones.
    QStringList verifiedBackups(const QString &backups, const SaveData &expectedNew)
    {
        const QString day = backups + QStringLiteral("/overwritten/") + backupDate().toString(Qt::ISODate);
        QStringList visible;
        for (const QString &name : entries(day)) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            const QString held = heldBy(day + QLatin1Char('/') + name, expectedNew);
            if (held.isEmpty())
                return {QStringLiteral("incomplete backup ") + name};
            visible.append(held);
        }
        return visible;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatafaults"), m_home.path());
        fixBackupDate(); // the store helper fixes the same day
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        m_old = measurement(2, 1);
        QVERIFY(m_old.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        m_oldFiles = folderSnapshot(target());
    }

    void fullDiskAtEachComponent_data()
    {
        QTest::addColumn<BigComponent>("component");
        QTest::addColumn<QString>("file");
        QTest::newRow("overview") << Overview << "Overview.jpg";
        QTest::newRow("with_laser") << WithLaser << "Location1/with_laser.jpg";
        QTest::newRow("without_laser") << WithoutLaser << "Location1/without_laser.jpg";
        QTest::newRow("raw_spectrum") << RawSpectrumPicture << "Location1/raw_spectrum.png";
        QTest::newRow("ccd_raw") << CcdPicture << "Location1/ccd_raw.png";
        QTest::newRow("searchresult") << SearchResult << "Location1/searchresult.png";
        QTest::newRow("searchresult table") << SearchResultTable << "Location1/searchresult table.png";
        QTest::newRow("data.csv") << ProcessedSpectrum << "Location1/data.csv";
        QTest::newRow("data_raw.csv") << RawSpectrum << "Location1/data_raw.csv";
        QTest::newRow("data_ccd_raw.raw") << RawFrame << "Location1/data_ccd_raw.raw";
        QTest::newRow("calibration_lines.txt") << Calibration << "Location1/calibration_lines.txt";
        QTest::newRow("summary.pdf") << Summary << "Location1/summary.pdf";
        QTest::newRow("metadata.json") << Metadata << "metadata.json";
    }

    void fullDiskAtEachComponent()
    {
        QFETCH(BigComponent, component);
        QFETCH(QString, file);
        const QString source = writeSource(withBigComponent(component));
        QVERIFY(!source.isEmpty());
        const qint64 size = QFileInfo(source + QLatin1Char('/') + file).size();
        QVERIFY2(size > 100000, qPrintable(QStringLiteral("%1 has only %2 bytes").arg(file).arg(size)));

        const Outcome outcome = storeInChild(source, size / 2, m_home.path(), false);
        QVERIFY2(outcome.log.contains(failureWarning(file)), qPrintable(outcome.log));
        verifyOldFolderKept(outcome, source);
    }

    // A save by another program (another process, without this one's
    // record of the folder) takes the files it did not change from the
    // folder, and the next store here still takes every file that is what a
    // store left; one changed in place or replaced, before or after the other
    // program's save, is written anew from what this process holds.
    void storeAfterAnotherProgramsSave_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("beforeOther"); // changed before the other program loaded the folder
        QTest::newRow("nothing changed") << QString() << false << false;
        QTest::newRow("written in place") << "Location1/data_ccd_raw.raw" << true << false;
        QTest::newRow("replaced") << "Location2/data.csv" << false << false;
        QTest::newRow("replaced before the other's save") << "Location2/data.csv" << false << true;
    }

    void storeAfterAnotherProgramsSave()
    {
        QFETCH(QString, changed);
        QFETCH(bool, inPlace);
        QFETCH(bool, beforeOther);
        QStringList data{"Location1/data_ccd_raw.raw", "Location1/data.csv", "Location1/with_laser.jpg",
                         "Location2/data_ccd_raw.raw", "Location2/data.csv", "Location2/with_laser.jpg"};
        if (beforeOther) {
            QVERIFY(changeFile(target() + QLatin1Char('/') + changed, inPlace));
            // The other program writes the changed location from what it read.
            const QString location = changed.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
            data.erase(std::remove_if(data.begin(), data.end(),
                                      [&](const QString &file) { return file.startsWith(location) && file != changed; }),
                       data.end());
        }
        const QMap<QString, quint64> stored = fileInodes(target());
        const Outcome outcome = storeInChild(target(), 0, m_home.path(), false, {QStringLiteral("comment:von Dorrit")});
        QVERIFY2(outcome.ran && outcome.result.value("stored").toBool(), qPrintable(outcome.log));
        const QMap<QString, quint64> savedByOther = fileInodes(target());
        for (const QString &file : data)
            QVERIFY2((savedByOther.value(file) == stored.value(file)) == (!beforeOther || file != changed), qPrintable(file));

        if (!changed.isEmpty() && !beforeOther)
            QVERIFY(changeFile(target() + QLatin1Char('/') + changed, inPlace));
        const QMap<QString, quint64> before = fileInodes(target());
        m_old.mutableMetadata()->rating = 4;
        QVERIFY(m_old.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        // A file may be taken from another with the same content.
        const QList<quint64> earlier = before.values();
        const QMap<QString, quint64> after = fileInodes(target());
        for (const QString &file : data) {
            const bool taken = file == changed ? after.value(file) == before.value(file) : earlier.contains(after.value(file));
            QVERIFY2(taken == (file != changed), qPrintable(file));
        }
        SaveData reloaded;
        QVERIFY(reloaded.load(target(), SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
        const QString difference = measurementDifference(m_old, reloaded);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // With room for 512 bytes per file every larger file fails, also those
    // whose last bytes are written only when the file is closed.
    void nearlyFullDisk()
    {
        const QString source = writeSource(measurement(1, 2));
        const Outcome outcome = storeInChild(source, 512, m_home.path(), false);
        int failed = 0;
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next().mid(source.size() + 1);
            if (it.fileInfo().size() <= 512)
                continue;
            ++failed;
            QVERIFY2(outcome.log.contains(failureWarning(file)), qPrintable(file + " not reported in:\n" + outcome.log));
        }
        QVERIFY(failed >= 6);
        verifyOldFolderKept(outcome, source);
    }

    void readOnlySaveFolder()
    {
        const QString source = writeSource(measurement(1, 2));
        QFile::Permissions permissions = QFile(parent()).permissions();
        QVERIFY(QFile(parent()).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
        const Outcome outcome = storeInChild(source, 0, m_home.path(), true);
        QVERIFY(QFile(parent()).setPermissions(permissions));
        QVERIFY2(outcome.log.contains(QStringLiteral("Failed to create destination direcotry")), qPrintable(outcome.log));
        verifyOldFolderKept(outcome, source);
    }

    // Stored files carry no write permission. A store without the right to
    // ignore permissions still moves or copies an old folder of them to the
    // backups and removes it, and a stored file is replaced all the same.
    void readOnlyFilesWithoutPrivileges_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("old folder moved") << QStringList();
        QTest::newRow("old folder copied") << QStringList{"refuse:move to backup"};
        QTest::newRow("stored file replaced") << QStringList{"rewrite:Location1/data.csv"};
    }

    void readOnlyFilesWithoutPrivileges()
    {
        QFETCH(QStringList, options);
        const SaveData data = measurement(1, 2);
        const QString source = writeSource(data);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const Outcome outcome = storeInChild(source, 0, home.path(), true, options);
        QVERIFY2(outcome.ran, qPrintable(outcome.log));
        QCOMPARE(outcome.result.value("stored"), QJsonValue(true));
        QCOMPARE(entries(parent()), QStringList{"M"});
        QCOMPARE(verifiedBackups(outcome.result.value("backups").toString(), data), QStringList{"old"});
        if (!outcome.result.contains("rewritten")) {
            QCOMPARE(heldBy(target(), data), QStringLiteral("new"));
            return;
        }
        QVERIFY2(outcome.result.value("rewritten").toBool(), qPrintable(outcome.log));
        const QString rewritten = target() + QStringLiteral("/Location1/data.csv");
        QCOMPARE(readWholeFile(rewritten), QByteArray("neu\n"));
        QCOMPARE(QFileInfo(rewritten).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // Backups on another file system: the old folder is copied there.
    void backupsOnAnotherDrive()
    {
        QTemporaryDir home(QStringLiteral("/dev/shm/tst_savedatafaults-XXXXXX"));
        if (!home.isValid() || QStorageInfo(home.path()).device() == QStorageInfo(parent()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        const SaveData data = measurement(1, 2);
        const QString source = writeSource(data);

        const Outcome outcome = storeInChild(source, 0, home.path(), false);
        QVERIFY2(outcome.ran, qPrintable(outcome.log));
        QVERIFY2(outcome.log.contains(QStringLiteral("trying copy/remove")), qPrintable(outcome.log));
        QCOMPARE(outcome.result.value("stored"), QJsonValue(true));
        QCOMPARE(outcome.result.value("modified"), QJsonValue(false));
        QCOMPARE(outcome.result.value("path").toString(), target());
        QCOMPARE(entries(parent()), QStringList{"M"});
        SaveData stored;
        QVERIFY(stored.load(target(), 7));
        QCOMPARE(stored.sectors().size(), 1);
        QCOMPARE(stored.metadata().owner, data.metadata().owner);

        const QString day = outcome.result.value("backups").toString() + QStringLiteral("/overwritten/")
                            + backupDate().toString(Qt::ISODate);
        const QStringList backups = entries(day);
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().startsWith(QStringLiteral("M-backup")));
        QCOMPARE(folderSnapshot(day + QLatin1Char('/') + backups.first()), m_oldFiles);
    }

    // When the copy to the other drive fails, the old folder stays in place
    // and no partial copy is left among the backups.
    void backupCopyFails()
    {
        QTemporaryDir home(QStringLiteral("/dev/shm/tst_savedatafaults-XXXXXX"));
        if (!home.isValid() || QStorageInfo(home.path()).device() == QStorageInfo(parent()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        m_old.currentSector().exposure_data.ccdRaw = QVector<quint16>(400000, 7); // 800 kB, more than the limit
        QVERIFY(m_old.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        m_oldFiles = folderSnapshot(target());
        const QString source = writeSource(measurement(1, 2));

        const Outcome outcome = storeInChild(source, 500000, home.path(), false);
        QVERIFY2(outcome.log.contains(QStringLiteral("Copy failed:")), qPrintable(outcome.log));
        verifyOldFolderKept(outcome, source);
        const QString day = outcome.result.value("backups").toString() + QStringLiteral("/overwritten/")
                            + backupDate().toString(Qt::ISODate);
        QVERIFY(entries(day).isEmpty());
    }

    // A store killed at each step that moves, copies or removes a folder:
    // the path holds the old or the new measurement (the next load finishes
    // an interrupted swap), no partial backup passes for a real one, and the
    // next store leaves only the measurement folder and complete backups.
    void killedStore_data()
    {
        QTest::addColumn<bool>("otherDrive");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<bool>("overExisting");
        QTest::addColumn<QStringList>("stops"); // one killed store for each, then one that completes

        const struct
        {
            const char *name;
            bool otherDrive;
            bool exchange;
            bool overExisting;
            QStringList steps;
        } scenarios[] = {
            {"first store", false, true, false, {"mark complete", "move in"}},
            {"exchange", false, true, true, {"mark complete", "exchange", "move to backup"}},
            {"renames", false, false, true, {"mark complete", "move to backup", "move in"}},
            {"exchange, backups on another drive", true, true, true,
             {"exchange", "move to backup", "copy#1", "copy#9", "complete backup", "move aside", "remove aside"}},
            {"renames, backups on another drive", true, false, true,
             {"move to backup", "copy#1", "copy#9", "complete backup", "move aside", "move in", "remove aside"}},
        };
        for (const auto &scenario : scenarios) {
            for (const QString &step : scenario.steps) {
                QTest::addRow("%s: %s", scenario.name, qPrintable(step))
                    << scenario.otherDrive << scenario.exchange << scenario.overExisting << QStringList{step};
            }
        }
        // The next store killed too, while it backs up what the first left.
        QTest::newRow("exchange, backups on another drive: move to backup, then copy#2")
            << true << true << true << QStringList{"move to backup", "copy#2"};
        QTest::newRow("exchange, backups on another drive: complete backup, then remove aside")
            << true << true << true << QStringList{"complete backup", "remove aside"};
        QTest::newRow("renames, backups on another drive: move in, then copy#2")
            << true << false << true << QStringList{"move in", "copy#2"};
    }

    void killedStore()
    {
        QFETCH(bool, otherDrive);
        QFETCH(bool, exchange);
        QFETCH(bool, overExisting);
        QFETCH(QStringList, stops);
        const QTemporaryDir home(otherDrive ? QStringLiteral("/dev/shm/tst_savedatafaults-XXXXXX") : QString());
        QVERIFY(home.isValid());
        if (otherDrive && QStorageInfo(home.path()).device() == QStorageInfo(parent()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        if (!overExisting) {
            QVERIFY(QDir(target()).removeRecursively());
            m_oldFiles.clear();
        }
        const QString source = writeSource(measurement(1, 2));
        SaveData expectedNew;
        QVERIFY(expectedNew.load(source, 7));
        const QStringList mode = exchange ? QStringList() : QStringList{QStringLiteral("refuse:exchange")};

        for (const QString &stop : stops) {
            const Outcome killed = storeInChild(source, 0, home.path(), false, mode + QStringList{"stop:" + stop});
            QVERIFY2(killed.killed, qPrintable(killed.log));
            if (exchange && overExisting) // never missing, not even before the next load
                QVERIFY2(QFileInfo::exists(target()), qPrintable(entries(parent()).join(", ")));
            const QString held = heldBy(target(), expectedNew);
            if (overExisting || QFileInfo::exists(target()))
                QVERIFY2(!held.isEmpty(), qPrintable(entries(parent()).join(", ")));
            const QStringList backups = verifiedBackups(backupFolderOf(killed), expectedNew);
            QVERIFY2(backups.filter("incomplete").isEmpty(), qPrintable(backups.join(", ")));
        }

        const Outcome next = storeInChild(source, 0, home.path(), false, mode);
        QVERIFY2(next.ran, qPrintable(next.log));
        QCOMPARE(next.result.value("stored"), QJsonValue(true));
        QCOMPARE(entries(parent()), QStringList{"M"});
        QCOMPARE(heldBy(target(), expectedNew), QStringLiteral("new"));
        const QString backups = next.result.value("backups").toString();
        const QStringList held = verifiedBackups(backups, expectedNew);
        QVERIFY2(held.filter("incomplete").isEmpty(), qPrintable(held.join(", ")));
        QCOMPARE(held.contains("old"), overExisting);
        const QString day = backups + QStringLiteral("/overwritten/") + backupDate().toString(Qt::ISODate);
        QVERIFY2(entries(day).filter(QRegularExpression("^\\.")).isEmpty(), qPrintable(entries(day).join(", ")));
    }

    // A store of the renamed measurement (folder M saved as N) killed after
    // the new folder is in place, before the old one went to the backups:
    // the next save into the folder, or the next start, moves M to the
    // backups, so that one folder of the measurement remains and M is kept
    // whole in the backups.
    void killedRetirementOfTheRenamedFolder_data()
    {
        QTest::addColumn<bool>("otherDrive");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("nextStart"); // else the next save of another measurement
        QTest::newRow("move to backup, next save") << false << "move to backup" << false;
        QTest::newRow("move to backup, next start") << false << "move to backup" << true;
        QTest::newRow("backups on another drive: copy") << true << "copy#3" << false;
        QTest::newRow("backups on another drive: complete backup") << true << "complete backup" << false;
        QTest::newRow("backups on another drive: move aside") << true << "move aside" << false;
        QTest::newRow("backups on another drive: remove aside") << true << "remove aside" << false;
    }

    void killedRetirementOfTheRenamedFolder()
    {
        QFETCH(bool, otherDrive);
        QFETCH(QString, stop);
        QFETCH(bool, nextStart);
        const QTemporaryDir home(otherDrive ? QStringLiteral("/dev/shm/tst_savedatafaults-XXXXXX") : QString());
        QVERIFY(home.isValid());
        if (otherDrive && QStorageInfo(home.path()).device() == QStorageInfo(parent()).device())
            QSKIP("needs /dev/shm on a file system of its own");
        QVERIFY(QDir(backupBasePath()).removeRecursively());
        const auto visible = [this] {
            return QDir(parent()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        };

        const Outcome killed = storeInChild(target(), 0, home.path(), false, {"stop:" + stop}, QStringLiteral("N"));
        QVERIFY2(killed.killed, qPrintable(killed.log));
        const QString renamed = parent() + QStringLiteral("/N");
        QCOMPARE(heldBy(renamed, m_old), QStringLiteral("new"));

        QString backups = backupFolderOf(killed);
        if (nextStart) {
            finishInterruptedStoresIn(parent()); // as Orvex's start does
            backups = backupBasePath();
        } else {
            const QString other = writeSource(measurement(1, 4));
            const Outcome next = storeInChild(other, 0, home.path(), false, {}, QStringLiteral("Other"));
            QVERIFY2(next.ran && next.result.value("stored").toBool(), qPrintable(next.log));
        }
        QCOMPARE(visible(), nextStart ? QStringList{"N"} : (QStringList{"N", "Other"}));
        QCOMPARE(heldBy(renamed, m_old), QStringLiteral("new"));
        // A copy completed before the kill may stay beside a second one.
        const QStringList held = verifiedBackups(backups, m_old);
        QVERIFY2(!held.isEmpty() && held.count(QStringLiteral("old")) == held.size(), qPrintable(held.join(", ")));
        QVERIFY2(entries(parent()).filter(QStringLiteral("retire")).isEmpty(), qPrintable(entries(parent()).join(", ")));
    }

    // A step that the system refuses: the store fails and leaves the old
    // folder in place, nothing beside it, and no backup other than complete
    // copies of the old folder.
    void refusedStep_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("mark complete") << QStringList{"mark complete"};
        QTest::newRow("exchange, backup neither moved nor copied") << QStringList{"move to backup", "copy"};
        QTest::newRow("exchange, backup copy not completed") << QStringList{"move to backup", "complete backup"};
        QTest::newRow("renames, move in") << QStringList{"exchange", "move in"};
        QTest::newRow("renames, backup copied, move in") << QStringList{"exchange", "move to backup", "move in"};
    }

    void refusedStep()
    {
        QFETCH(QStringList, refused);
        QDir(backupBasePath()).removeRecursively();
        refusedSteps = refused;
        storeStepHook = refuseListedSteps;
        SaveData data = measurement(1, 2);
        const bool stored = data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors);
        storeStepHook = nullptr;
        QVERIFY(!stored);
        QCOMPARE(entries(parent()), QStringList{"M"});
        QCOMPARE(folderSnapshot(target()), m_oldFiles);
        for (const QString &backup : entries(daysOverwrittenBackups())) {
            QVERIFY2(!backup.startsWith(QLatin1Char('.')), qPrintable(backup));
            QCOMPARE(folderSnapshot(daysOverwrittenBackups() + QLatin1Char('/') + backup), m_oldFiles);
        }
    }

    // What killed stores left beside the folder: the next store removes the
    // unfinished and half-removed folders and backs up a complete old one,
    // but leaves alone a folder that a running store holds and other names.
    void leftoversOfKilledStores()
    {
        QDir(backupBasePath()).removeRecursively();
        QDir save(parent());
        QVERIFY(save.mkpath(QStringLiteral(".M.saving-12/Location1")));
        QVERIFY(save.mkpath(QStringLiteral(".M.old-7/Location2")));
        QFile(save.filePath(QStringLiteral(".M.old-7/Location2/data.csv"))).open(QIODevice::WriteOnly);
        QVERIFY(copyDirectory(target(), save.filePath(QStringLiteral(".M.new-1")))); // exchanged, not backed up
        QVERIFY(save.mkdir(QStringLiteral(".M.saving-99")));
        const FolderLock running(save.filePath(QStringLiteral(".M.saving-99")), FolderLock::Wait);
        QVERIFY(running.isLocked());
        const QStringList others{".M.new-", ".M.old-7x", "M.old-4"};
        for (const QString &name : others)
            QVERIFY(save.mkdir(name));
        const QString outside = work(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/kept")));
        QVERIFY(QFile::link(outside, save.filePath(QStringLiteral(".M.saving-3")))); // not followed
        // Those of the measurements "M.saving-1" and "Mx" go too.
        for (const char *name : {".M.saving-1.saving-2", ".Mx.old-3"})
            QVERIFY(save.mkdir(name));

        SaveData data = measurement(1, 2);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/kept")));
        QStringList expected = others + QStringList{".M.saving-3", ".M.saving-99", "M"};
        expected.sort();
        QCOMPARE(entries(parent()), expected);
        const QStringList backups = entries(daysOverwrittenBackups());
        QCOMPARE(backups.size(), 2);
        for (const QString &backup : backups)
            QCOMPARE(folderSnapshot(daysOverwrittenBackups() + QLatin1Char('/') + backup), m_oldFiles);
    }

    // A killed store of another measurement in the same folder: the next
    // store of any measurement there removes its unfinished copy, brings in
    // its newest complete one and keeps its older complete one as a backup,
    // but leaves alone hidden folders that hold no measurement data.
    void leftoversOfOtherMeasurementsInTheFolder()
    {
        QDir(backupBasePath()).removeRecursively();
        QDir save(parent());
        QVERIFY(save.mkpath(QStringLiteral(".N.saving-5/Location1")));
        QVERIFY(QFile(save.filePath(QStringLiteral(".N.saving-5/Location1/data_ccd_raw.raw"))).open(QIODevice::WriteOnly));
        // Two complete new copies of N, whose own folder is missing.
        const QString copies = work(QStringLiteral("copies"));
        SaveData older = measurement(1, 7);
        SaveData newer = measurement(2, 8);
        QVERIFY(older.storeToFolder(copies, QStringLiteral("older"), SaveData::allSectors));
        QVERIFY(newer.storeToFolder(copies, QStringLiteral("newer"), SaveData::allSectors));
        const QMap<QString, QByteArray> olderFiles = folderSnapshot(older.path());
        const QMap<QString, QByteArray> newerFiles = folderSnapshot(newer.path());
        const auto placeComplete = [&](const QString &from, qint64 age) {
            struct stat status;
            if (::stat(QFile::encodeName(from).constData(), &status) != 0)
                return false;
            const QString complete = save.filePath(QStringLiteral(".N.new-%1").arg(quint64(status.st_ino)));
            const timespec modified[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
            return QDir().rename(from, complete)
                   && ::utimensat(AT_FDCWD, QFile::encodeName(complete).constData(), modified, 0) == 0;
        };
        QVERIFY(placeComplete(older.path(), 3600));
        QVERIFY(placeComplete(newer.path(), 60));
        QVERIFY(save.mkpath(QStringLiteral(".cache.old-1")));
        QVERIFY(QFile(save.filePath(QStringLiteral(".cache.old-1/notes.txt"))).open(QIODevice::WriteOnly));

        SaveData data = measurement(1, 2);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        QCOMPARE(entries(parent()), (QStringList{".cache.old-1", "M", "N"}));
        QCOMPARE(folderSnapshot(save.filePath(QStringLiteral("N"))), newerFiles);
        const QStringList backups = entries(daysOverwrittenBackups());
        const QStringList ofN = backups.filter(QRegularExpression(QStringLiteral("^N-backup")));
        QCOMPARE(backups.size(), 2); // the old M and the older N
        QCOMPARE(ofN.size(), 1);
        QCOMPARE(folderSnapshot(daysOverwrittenBackups() + QLatin1Char('/') + ofN.first()), olderFiles);
    }
};

QTEST_MAIN(TestSaveDataFaults)
#include "tst_savedatafaults.moc"
