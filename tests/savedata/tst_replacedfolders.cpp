// What a store does with the folders it replaces: the user's own files go
// into the new folder with their point and stay the user's, a renamed
// measurement keeps one folder, and a folder another program stored
// meanwhile goes to the backups with a notice. Another program's store runs
// in a process of its own (the store helper, a store as Dorrit makes it).
#include "backups.h"
#include "foldermanifest.h"
#include "fixtures.h"
#include "measurementfixtures.h"
#include "pointdifference.h"
#include "savedata.h"
#include "storesteps.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes content to the file path below folder, making its folders.
bool putUserFile(const QString &folder, const QString &path, const QByteArray &content)
{
    // The path is joined below folder with a slash, so it may name subfolders such as
    // "Location1/Fotos/Stufe.jpg"; mkpath makes every missing parent first. The && chain stops at
    // the first failing step, so the file is not opened when its folder could not be made, and a
    // short write also gives false.
    const QString file = folder + QLatin1Char('/') + path;
    QFile out(file);
    return QDir().mkpath(QFileInfo(file).path()) && out.open(QIODevice::WriteOnly)
           && out.write(content) == content.size();
}

// Uses lstat, so a symbolic link reports itself rather than its target. The struct starts all
// zero, so a path that cannot be read is expected to give st_ino 0, which sameFile relies on.
struct stat statusOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// Two paths are one file when device and inode both match, as for hard links. The st_ino != 0
// check keeps two missing paths, both zero from statusOf, from counting as the same file.
bool sameFile(const QString &a, const QString &b)
{
    const struct stat first = statusOf(a);
    const struct stat second = statusOf(b);
    return first.st_ino != 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The folders in the backup day's overwritten backups.
QStringList overwrittenBackups()
{
    // Backups of the day backupDate() names sit under overwritten/<ISO date> below the base path.
    // Each entry comes back as a cleaned full path, so lists from later calls can be compared and
    // subtracted entry by entry.
    const QString day = backupBasePath() + QStringLiteral("overwritten/") + backupDate().toString(Qt::ISODate);
    QStringList result;
    for (const QString &name : folderEntries(day))
        result << QDir::cleanPath(day + QLatin1Char('/') + name);
    return result;
}

// Loads the metadata, pictures and data parts. A failed load only warns and returns data as load
// left it, so the comparisons that follow fail with the warning in the log rather than stopping
// here.
SaveData loaded(const QString &folder)
{
    SaveData data;
    if (!data.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
        qWarning("cannot load %s", qPrintable(folder));
    return data;
}

// Set as storeStepHook. It answers false for the step named "link" and true for every other step,
// so only hard linking is refused; the "no hard links" row then expects each carried file to have
// a new inode.
bool refuseLinks(const char *step)
{
    return qstrcmp(step, "link") != 0;
}

// The store helper's store of folder in a process of its own, with this
// test's backups, as another program's; options are the helper's, and
// withoutPrivileges drops root's right to ignore file permissions. Its
// outcome, empty when it did not run.
QJsonObject storeInAnotherProcess(const QString &folder, const QStringList &options, bool withoutPrivileges = false)
{
    // The helper gets the folder, its parent, its name and an "app:" tag with this test's
    // application name, then the options, such as "remove:2" or "comment:gelesen".
    QStringList arguments{folder, QFileInfo(folder).path(), QFileInfo(folder).fileName(),
                          QStringLiteral("app:") + QCoreApplication::applicationName()};
    arguments += options;
    QString program = QStringLiteral(STORE_HELPER);
    // Only when running as root: the helper starts through setpriv with dac_override and
    // dac_read_search dropped from the bounding set, so it can no longer read past folder
    // permissions. A non-root run already obeys permissions and starts the helper directly.
    if (withoutPrivileges && geteuid() == 0) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.start(program, arguments);
    // Waits at most 120000 ms, two minutes. A timeout, a crash or a nonzero exit code logs the
    // helper's stderr and returns an empty object, whose "stored" value reads false in the
    // callers' checks.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("store helper: %s", process.readAllStandardError().constData());
        return {};
    }
    // The helper's stdout is read as one JSON object. Output that is not a JSON object also gives
    // an empty object.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// The hash of every file below the overwritten backups, by path.
QMap<QString, QByteArray> backupsSnapshot()
{
    // Covers every day below overwritten, not only today's, so changedSince can tell whether a
    // store touched any earlier backup.
    return folderSnapshot(backupBasePath() + QStringLiteral("overwritten"));
}

// The paths of before that are gone or changed since.
QStringList changedSince(const QMap<QString, QByteArray> &before)
{
    // Only paths present in before are checked, so files a later store adds are not reported.
    // Example: before {a:h1, b:h2}, now {a:h1, b:h3, c:h4} gives [b]. An empty list means no
    // earlier backup file was removed or rewritten.
    const QMap<QString, QByteArray> now = backupsSnapshot();
    QStringList changed;
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        if (!now.contains(entry.key()) || now.value(entry.key()) != entry.value())
            changed << entry.key();
    }
    return changed;
}

QByteArray pointNote(int point)
{
    // pointNote(2) gives "notes of point 2". Each point's files get distinct content, so a file
    // carried to the wrong location folder shows up as the wrong bytes.
    return QByteArrayLiteral("notes of point ") + QByteArray::number(point);
}

// The user's files put into a stored measurement of three locations.
const QMap<QString, QByteArray> userFiles{
    {QStringLiteral("notes.txt"), "Fundstelle am Hang\n"},
    {QStringLiteral("Bericht.pdf"), "%PDF-1.5 a report saved into the folder"},
    {QStringLiteral("Location1/Fotos/Stufe.jpg"), "a photo in a folder of its own"},
    {QStringLiteral("Location2/notes.txt"), "Einschluss links oben\n"},
    {QStringLiteral("Location2/photo.jpg"), "a photo of the point"},
};

// What happens to a measurement between its first store and the next.
enum class Step { None, LocationChanged, ReadAndEditedByAnother, ChangedByAnotherProgram, UserFileAdded,
                  // The order matters: anotherProgramsVersionGoesToTheBackups treats every step
                  // from ManifestTruncated on as a change to the manifest alone (step >=
                  // Step::ManifestTruncated), so those four steps must stay last.
                  MetadataWrittenInPlace, ManifestTruncated, ManifestRemoved, ManifestGarbled, ManifestStale };

// Writes content over the file at path in place, as an editor that keeps the file does.
bool writeInPlace(const QString &path, const QByteArray &content)
{
    // Adds the owner's write bit first, because stored files may be read-only. Opening the
    // existing file with Truncate keeps its inode, unlike removing and recreating it, so the store
    // cannot spot the change by a new inode.
    QFile file(path);
    return file.setPermissions(file.permissions() | QFileDevice::WriteOwner)
           && file.open(QIODevice::ReadWrite | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

// Registers Step so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Step)

class TestReplacedFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Replaced in init for every test function and data row, so each row stores into a fresh,
    // empty parent. The previous temporary folder is deleted when it is replaced.
    std::unique_ptr<QTemporaryDir> m_parent;

    QString parent() const { return m_parent->path(); }

private slots:
    // Runs once before all tests. It isolates the environment into m_home, fixes the backup date
    // so overwrittenBackups looks at a single day, and turns off debug and info logging.
    // anotherProgramsVersionGoesToTheBackups restores these same rules after it changes them.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_replacedfolders"), m_home.path());
        fixBackupDate();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void init()
    {
        m_parent = std::make_unique<QTemporaryDir>();
        QVERIFY(m_parent->isValid());
        // Clearing the backups before each row means counts such as backups.size() == 1 see only
        // this row's stores.
        QDir(backupBasePath()).removeRecursively();
    }

    // Clears the hook after every row, including one that stopped early on a failed QVERIFY, so
    // refuseLinks never reaches a later row.
    void cleanup() { storeStepHook = nullptr; }

    // The user's files, in the measurement folder and in the location
    // folders, are in the new folder unchanged, the same files where the
    // file system has hard links; the backup holds read-only copies of its own.
    void userFilesGoIntoTheNewFolder_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("linksRefused");
        QTest::newRow("stored again") << Step::None << false;
        QTest::newRow("their location changed") << Step::LocationChanged << false;
        QTest::newRow("read and edited by another value") << Step::ReadAndEditedByAnother << false;
        // Makes the same change as the location row but refuses hard links, so the carried files
        // must be new files with the same content.
        QTest::newRow("no hard links") << Step::LocationChanged << true;
    }

    void userFilesGoIntoTheNewFolder()
    {
        QFETCH(Step, step);
        QFETCH(bool, linksRefused);
        // Two stores into folder "M": the first makes the folder, and the second replaces it after
        // the user's files were put in.
        SaveData data = measurement(3, 5);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = data.path();
        QMap<QString, ino_t> originals;
        for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file) {
            QVERIFY(putUserFile(folder, file.key(), file.value()));
            // Records each user file's inode before the second store, to tell moved or linked
            // files from copies.
            originals.insert(file.key(), statusOf(folder + QLatin1Char('/') + file.key()).st_ino);
        }

        // For ReadAndEditedByAnother the second store comes from a value freshly loaded from the
        // folder, not from the value that wrote it.
        SaveData stored = step == Step::ReadAndEditedByAnother ? loaded(folder) : data;
        if (step == Step::LocationChanged)
            stored.updateSector(1, measuredSector(77));
        // The owner changes in every row, so the second store always differs from the first.
        stored.mutableMetadata()->owner = QStringLiteral("Sammlung Süd");
        if (linksRefused)
            storeStepHook = refuseLinks;
        StoreNotice notice;
        QVERIFY(stored.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors, &notice));

        // Only the user's files changed the folder, so no other version is reported and no user
        // file is left behind. The failure message lists whatever the notice held.
        QVERIFY2(notice.isEmpty(), qPrintable(notice.userFiles.join(QLatin1Char(' ')) + notice.otherVersion));
        const QStringList backups = overwrittenBackups();
        // Exactly one backup: the first store went into an empty parent and made none, and the
        // second replaced the folder once.
        QCOMPARE(backups.size(), 1);
        for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file) {
            const QString carried = folder + QLatin1Char('/') + file.key();
            const QString backedUp = backups.first() + QLatin1Char('/') + file.key();
            QCOMPARE(readWholeFile(carried), file.value());
            QCOMPARE(readWholeFile(backedUp), file.value());
            // With links allowed, the carried file keeps its original inode; with links refused,
            // it must have a new one. Comparing the equality with !linksRefused checks both rows.
            QVERIFY2((statusOf(carried).st_ino == originals.value(file.key())) == !linksRefused, qPrintable(file.key()));
            // The carried file and its backup are never one file. The carried file has a single
            // link, and the backup has no write bit for anyone, since 0222 masks the owner, group
            // and other write bits.
            QVERIFY2(!sameFile(carried, backedUp), qPrintable(file.key()));
            QCOMPARE(int(statusOf(carried).st_nlink), 1);
            QCOMPARE(statusOf(backedUp).st_mode & 0222, 0u);
        }
        // An empty difference means the stored value reads back equal to the one written.
        const QString difference = measurementDifference(stored, loaded(folder));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The files an older format named after the label are the store's: a
    // store of the folder in the current format leaves them in the backup.
    void filesOfAnOlderFormatAreNotCarried()
    {
        SaveData data = measurement(1, 12);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = data.path();
        const QString metadataPath = folder + QStringLiteral("/metadata.json");
        // Rewrites metadata.json as save_data_version 7 with owner_ident_label "AB". The old file
        // is removed first, so the new one is a fresh file.
        QJsonObject root = QJsonDocument::fromJson(readWholeFile(metadataPath)).object();
        root.insert(QStringLiteral("save_data_version"), 7);
        root.insert(QStringLiteral("owner_ident_label"), QStringLiteral("AB"));
        QVERIFY(QFile::remove(metadataPath));
        QVERIFY(putUserFile(folder, QStringLiteral("metadata.json"), QJsonDocument(root).toJson()));
        const QString location = folder + QStringLiteral("/Location1/");
        // Gives the stored files the label-prefixed names, e.g. data.csv becomes AB.csv and
        // with_laser.jpg becomes AB_with_laser.jpg.
        for (const auto &[current, older] : {std::pair{"with_laser.jpg", "AB_with_laser.jpg"},
                                            std::pair{"data.csv", "AB.csv"}, std::pair{"data_raw.csv", "AB_raw.csv"},
                                            std::pair{"data_ccd_raw.raw", "AB_ccd_raw.raw"}})
            QVERIFY(QDir().rename(location + QLatin1String(current), location + QLatin1String(older)));
        // A user's file beside them, which must be carried while the renamed files are not.
        QVERIFY(putUserFile(folder, QStringLiteral("Location1/notes.txt"), "Notiz"));

        SaveData older = loaded(folder);
        // The older names still load: one point, with the same ccdRaw as the value first stored.
        QCOMPARE(older.sectors().size(), 1);
        QCOMPARE(older.sectors().at(0).exposure_data.ccdRaw, data.sectors().at(0).exposure_data.ccdRaw);
        StoreNotice notice;
        QVERIFY(older.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors, &notice));

        QVERIFY(notice.isEmpty());
        const QStringList files = folderEntries(location);
        // No name with AB is left in the new Location1, because those files stayed in the backup.
        // The store writes the current name, and the user's note is carried unchanged.
        QVERIFY2(files.filter(QStringLiteral("AB")).isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
        QVERIFY(files.contains(QStringLiteral("data_ccd_raw.raw")));
        QCOMPARE(readWholeFile(location + QStringLiteral("notes.txt")), QByteArray("Notiz"));
    }

    // A location that a store no longer writes leaves its user's files in
    // the backup, and the store says which; those of the later locations
    // move with them to their new folder numbers.
    void removedLocationLeavesItsFilesInTheBackup()
    {
        SaveData data = measurement(3, 6);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = data.path();
        QVERIFY(putUserFile(folder, QStringLiteral("Location2/notes.txt"), "zweiter Punkt"));
        QVERIFY(putUserFile(folder, QStringLiteral("Location2/Fotos/a.jpg"), "a photo"));
        QVERIFY(putUserFile(folder, QStringLiteral("Location3/notes.txt"), "dritter Punkt"));

        // Index 1 is the second of three locations, so the third point's folder becomes Location2
        // in the new folder.
        data.removeSector(1);
        StoreNotice notice;
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors, &notice));

        const QStringList backups = overwrittenBackups();
        QCOMPARE(backups.size(), 1);
        const QString backup = backups.first();
        // Only two location folders remain; Location3 is gone.
        QCOMPARE(folderEntries(folder), (QStringList{"Location1", "Location2", "Overview.jpg", "metadata.json"}));
        // Location2 now holds the third point's note and no longer the removed point's Fotos
        // folder.
        QCOMPARE(readWholeFile(folder + QStringLiteral("/Location2/notes.txt")), QByteArray("dritter Punkt"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Location2/Fotos")));
        QCOMPARE(readWholeFile(backup + QStringLiteral("/Location2/notes.txt")), QByteArray("zweiter Punkt"));
        // The notice names each of the removed location's user files by its path in the backup.
        QCOMPARE(notice.userFiles, (QStringList{backup + QStringLiteral("/Location2/Fotos/a.jpg"),
                                                backup + QStringLiteral("/Location2/notes.txt")}));
        QCOMPARE(notice.otherVersion, QString());
    }

    // After another program deleted a point and saved, the user's files of
    // each point stay with it at the next save: the store knows the points
    // by what their folders hold. Earlier backups stay as they were.
    void userFilesFollowTheirPointAfterAnotherProgramRenumbered_data()
    {
        QTest::addColumn<int>("points");
        // Rows are numbered from 1, as in the helper's "remove:" option.
        QTest::addColumn<int>("removed"); // the point the other program deletes, from 1
        QTest::addColumn<bool>("otherSavesFirst"); // else it saves after this value read the folder
        QTest::newRow("Dorrit deletes point 1 of 3, Orvex adds one") << 3 << 1 << true;
        QTest::newRow("Dorrit deletes point 2 of 4, Orvex adds one") << 4 << 2 << true;
        QTest::newRow("Orvex deletes point 1 of 3, Dorrit saves a remark") << 3 << 1 << false;
    }

    void userFilesFollowTheirPointAfterAnotherProgramRenumbered()
    {
        QFETCH(int, points);
        QFETCH(int, removed);
        QFETCH(bool, otherSavesFirst);
        SaveData first = measurement(points, 21);
        QVERIFY(first.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = first.path();
        // Each location gets a note and a photo whose content names its point. After renumbering,
        // the content shows which point each file followed.
        for (int point = 1; point <= points; ++point) {
            QVERIFY(putUserFile(folder, QStringLiteral("Location%1/notes.txt").arg(point), pointNote(point)));
            QVERIFY(putUserFile(folder, QStringLiteral("Location%1/Fotos/p.jpg").arg(point), pointNote(point)));
        }
        // The value saved last holds every point: the one stored first, or one read before the other's save.
        SaveData last = otherSavesFirst ? first : loaded(folder);
        // The helper deletes point removed and stores, as another program, before this value's
        // next store.
        const QJsonObject other = storeInAnotherProcess(folder, {QStringLiteral("remove:%1").arg(removed)});
        QVERIFY2(other.value("stored").toBool(), qPrintable(QJsonDocument(other).toJson()));
        // Either the value that stored first adds a point, or the value read earlier adds a
        // remark. Either way it stores over a folder another process has changed.
        if (otherSavesFirst) {
            last.addSector();
            last.updateCurrentSector(measuredSector(99));
        } else {
            last.mutableMetadata()->mineral_comment = QStringLiteral("Bemerkung");
        }
        // Taken after the helper's store, so its backup is included and must also survive
        // unchanged.
        const QMap<QString, QByteArray> backupsBefore = backupsSnapshot();
        StoreNotice notice;
        QVERIFY(last.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors, &notice));

        QCOMPARE(changedSince(backupsBefore), QStringList());
        const QString difference = measurementDifference(last, loaded(folder));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The value stores every point again. Example: with 4 points and removed 2, Location1, 3
        // and 4 keep their own notes, while Location2 holds point 2 again without its user files.
        for (int point = 1; point <= points; ++point) {
            const QString location = folder + QStringLiteral("/Location%1/").arg(point);
            // Those of the deleted point stayed in the other's backup.
            const QByteArray expected = point == removed ? QByteArray() : pointNote(point);
            QCOMPARE(readWholeFile(location + QStringLiteral("notes.txt")), expected);
            QCOMPARE(readWholeFile(location + QStringLiteral("Fotos/p.jpg")), expected);
        }
        // No user file is left behind, but the notice names where the other process's version
        // went.
        QCOMPARE(notice.userFiles, QStringList());
        QVERIFY(!notice.otherVersion.isEmpty());
    }

    // A file the store did not write is the user's whatever its name: it
    // goes into the new folder, or, where the store now writes a file of
    // that name, it stays in the backup and the store names it.
    void userFilesWithNamesTheStoreUses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("storeWritesIt");
        QTest::newRow("Overview.png") << "Overview.png" << false;
        QTest::newRow("Overview.jpg, no overview") << "Overview.jpg" << false;
        QTest::newRow("Overview.jpg, an overview taken since") << "Overview.jpg" << true;
        QTest::newRow("without_laser.jpg, no such picture") << "Location1/without_laser.jpg" << false;
        QTest::newRow("without_laser.jpg, the picture taken since") << "Location1/without_laser.jpg" << true;
        QTest::newRow("a name of an older format") << "Location1/without_laser.png" << false;
    }

    void userFilesWithNamesTheStoreUses()
    {
        QFETCH(QString, file);
        QFETCH(bool, storeWritesIt);
        // The measurement starts with no overview and no without_laser picture for its first
        // point, so those names are free for the user's file. point is a copy, written back by
        // updateSector.
        SaveData data = measurement(2, 31);
        data.mutableMetadata()->overview = QImage();
        SaveDataSector point = data.sectors().at(0);
        point.without_laser = QImage();
        data.updateSector(0, point);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = data.path();
        const QByteArray mine = "a photo of the user's";
        // The name must not be in use before the user's file takes it.
        QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + file));
        QVERIFY(putUserFile(folder, file, mine));

        // Rows where storeWritesIt is true give the store a picture of that name: the overview for
        // Overview names, otherwise the first point's without_laser.
        if (storeWritesIt && file.startsWith(QLatin1String("Overview"))) {
            data.mutableMetadata()->overview = patternImage(80, 60, 5);
        } else if (storeWritesIt) {
            point.without_laser = patternImage(64, 48, 6);
            data.updateSector(0, point);
        }
        // The rating change gives the store something to write in every row.
        data.mutableMetadata()->rating = 2;
        StoreNotice notice;
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors, &notice));

        const QStringList backups = overwrittenBackups();
        QCOMPARE(backups.size(), 1);
        const QString backedUp = backups.first() + QLatin1Char('/') + file;
        QCOMPARE(readWholeFile(backedUp), mine);
        // The folder holds the user's bytes only when the store does not write a file of that
        // name.
        QCOMPARE(readWholeFile(folder + QLatin1Char('/') + file) == mine, !storeWritesIt);
        // The notice names the backed-up path only when the user's file could not be carried.
        QCOMPARE(notice.userFiles, storeWritesIt ? QStringList{backedUp} : QStringList());
        QCOMPARE(notice.otherVersion, QString());
        const QString difference = measurementDifference(data, loaded(folder));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A folder of the user's that cannot be read is not carried as an empty
    // stand-in: it stays in the backup, and the store names it.
    void unreadableUserFolderIsNamed()
    {
        SaveData data = measurement(1, 32);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = data.path();
        QVERIFY(putUserFile(folder, QStringLiteral("zu/z.txt"), "verschlossen"));
        QVERIFY(putUserFile(folder, QStringLiteral("offen/o.txt"), "offen"));
        // zu gets no permissions at all, so it cannot be listed; offen stays readable as the
        // control.
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("/zu"), {}));

        // Run without privileges so that root, if the test runs as root, cannot read zu anyway.
        const QJsonObject outcome
            = storeInAnotherProcess(folder, {QStringLiteral("comment:gelesen")}, /*withoutPrivileges*/ true);

        QVERIFY2(outcome.value("stored").toBool(), qPrintable(QJsonDocument(outcome).toJson()));
        const QStringList backups = overwrittenBackups();
        QCOMPARE(backups.size(), 1);
        // The outcome names the unreadable folder itself, not its files, at its path in the
        // backup.
        QCOMPARE(outcome.value("userFiles").toArray(), QJsonArray{backups.first() + QStringLiteral("/zu")});
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/zu")));
        QCOMPARE(readWholeFile(folder + QStringLiteral("/offen/o.txt")), QByteArray("offen"));
        // Gives owner read and execute back to the backed-up folder, so the test can check that
        // its content was kept intact.
        QVERIFY(QFile::setPermissions(backups.first() + QStringLiteral("/zu"), QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(readWholeFile(backups.first() + QStringLiteral("/zu/z.txt")), QByteArray("verschlossen"));
    }

    // Through saves here and in another program the user's files stay the
    // same files with the permissions the user gave them. Each backup holds
    // a read-only copy, one copy for every backup while the file is
    // unchanged (a big file costs no copy at each save), so an edit of the
    // file reaches no backup; the next save copies the edited file alone.
    void userFilesStayTheUsers()
    {
        SaveData data = measurement(1, 33);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = data.path();
        // Each file gets its own mode, and the Fotos folder gets 0750. Every save must keep these
        // modes and the inodes recorded here.
        const QMap<QString, mode_t> modes{{QStringLiteral("notes.txt"), 0640},
                                          {QStringLiteral("Bericht.pdf"), 0600},
                                          {QStringLiteral("Fotos/a.jpg"), 0664},
                                          {QStringLiteral("Location1/punkt.txt"), 0644}};
        QMap<QString, ino_t> inodes;
        for (auto file = modes.cbegin(); file != modes.cend(); ++file) {
            const QString path = folder + QLatin1Char('/') + file.key();
            QVERIFY(putUserFile(folder, file.key(), file.key().toUtf8()));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), file.value()), 0);
            inodes.insert(file.key(), statusOf(path).st_ino);
        }
        QCOMPARE(::chmod(QFile::encodeName(folder + QStringLiteral("/Fotos")).constData(), 0750), 0);

        QStringList seen;
        // Returns the one backup not seen before, or an empty string when none or more than one
        // appeared. seen grows with each call, so each save's backup is found on its own.
        const auto newBackup = [&seen] {
            QStringList added = overwrittenBackups();
            for (const QString &backup : qAsConst(seen))
                added.removeAll(backup);
            seen += added;
            return added.size() == 1 ? added.first() : QString();
        };
        QMap<QString, ino_t> copies;
        // Three saves: the first and third by this value, the second by the helper in another
        // process.
        for (int save = 0; save < 3; ++save) {
            const QMap<QString, QByteArray> backupsBefore = backupsSnapshot();
            if (save == 1) {
                const QJsonObject other = storeInAnotherProcess(folder, {QStringLiteral("comment:in Dorrit")});
                QVERIFY2(other.value("stored").toBool(), qPrintable(QJsonDocument(other).toJson()));
            } else {
                // Setting rating to the save number makes each store change the metadata.
                data.mutableMetadata()->rating = save;
                QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
            }
            QCOMPARE(changedSince(backupsBefore), QStringList());
            const QString backup = newBackup();
            QVERIFY(!backup.isEmpty());
            for (auto file = modes.cbegin(); file != modes.cend(); ++file) {
                const struct stat live = statusOf(folder + QLatin1Char('/') + file.key());
                const struct stat kept = statusOf(backup + QLatin1Char('/') + file.key());
                // The live file keeps its inode and exact mode. The backup has the same content
                // with its write bits removed, so 0640 becomes 0440 and 0664 becomes 0444.
                QCOMPARE(live.st_ino, inodes.value(file.key()));
                QCOMPARE(live.st_mode & 07777, file.value());
                QCOMPARE(readWholeFile(backup + QLatin1Char('/') + file.key()), file.key().toUtf8());
                QCOMPARE(kept.st_mode & 07777, file.value() & ~0222);
                // copies.value falls back to kept.st_ino, so the first save passes trivially.
                // Later backups must share that first copy's inode, one copy linked into every
                // backup.
                QCOMPARE(kept.st_ino, copies.value(file.key(), kept.st_ino));
                QVERIFY(kept.st_ino != live.st_ino);
                copies.insert(file.key(), kept.st_ino);
            }
            // The user's folder keeps its own mode too.
            QCOMPARE(statusOf(folder + QStringLiteral("/Fotos")).st_mode & 07777, 0750u);
        }

        const QMap<QString, QByteArray> backupsBefore = backupsSnapshot();
        QFile notes(folder + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::Append) && notes.write("noch eine Zeile\n") > 0);
        notes.close();
        // Appending to notes.txt changes no backup, because the backups hold their own inode,
        // never the live file's.
        QCOMPARE(changedSince(backupsBefore), QStringList());
        data.mutableMetadata()->rating = 5;
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));

        // The store after the edit changes no earlier backup. Its backup holds the edited
        // notes.txt as a new copy, while Bericht.pdf, unchanged, still shares the first copy's
        // inode.
        QCOMPARE(changedSince(backupsBefore), QStringList());
        const QString backup = newBackup();
        QCOMPARE(readWholeFile(backup + QStringLiteral("/notes.txt")), QByteArray("notes.txtnoch eine Zeile\n"));
        QVERIFY(statusOf(backup + QStringLiteral("/notes.txt")).st_ino != copies.value(QStringLiteral("notes.txt")));
        QCOMPARE(statusOf(backup + QStringLiteral("/Bericht.pdf")).st_ino, copies.value(QStringLiteral("Bericht.pdf")));
    }

    // After a rename the folder the measurement was last stored to in the
    // same parent goes to the backups, with the user's files carried over;
    // a folder elsewhere, or one that holds another measurement now, stays.
    void renamedMeasurementKeepsOneFolder_data()
    {
        QTest::addColumn<bool>("sameParent");
        QTest::addColumn<bool>("replacedByAnother");
        QTest::addColumn<bool>("retired");
        QTest::newRow("renamed") << true << false << true;
        QTest::newRow("stored into another folder") << false << false << false;
        QTest::newRow("old folder holds another measurement") << true << true << false;
    }

    void renamedMeasurementKeepsOneFolder()
    {
        QFETCH(bool, sameParent);
        QFETCH(bool, replacedByAnother);
        QFETCH(bool, retired);
        SaveData neighbour = measurement(1, 8);
        // A neighbour stored in the same parent must survive the rename untouched. store picks the
        // folder name itself, unlike storeToFolder.
        QVERIFY(neighbour.store(parent(), SaveData::allSectors));
        SaveData data = measurement(2, 9);
        QVERIFY(data.store(parent(), SaveData::allSectors));
        const QString before = data.path();
        QVERIFY(putUserFile(before, QStringLiteral("notes.txt"), "Notiz"));
        QVERIFY(putUserFile(before, QStringLiteral("Location1/photo.jpg"), "Foto"));
        // Another measurement takes the old folder's name. The backups that store made are
        // removed, so the counts below see only the renamed store's.
        if (replacedByAnother) {
            SaveData other = measurement(1, 10);
            QVERIFY(other.storeToFolder(parent(), QFileInfo(before).fileName(), SaveData::allSectors));
            QVERIFY(QDir(backupBasePath()).removeRecursively());
        }

        data.mutableMetadata()->collection_name = QStringLiteral("Umbenannt");
        // The other parent is a subfolder named anderswo, so it shows in the parent's listing.
        const QString newParent = sameParent ? parent() : parent() + QStringLiteral("/anderswo");
        StoreNotice notice;
        QVERIFY(data.store(newParent, SaveData::allSectors, &notice));
        const QString after = data.path();
        // The new folder's name starts with the new collection name and a hyphen.
        QVERIFY(QFileInfo(after).fileName().startsWith(QStringLiteral("Umbenannt-")));

        // The parent should list the neighbour, the new folder or anderswo, and the old folder
        // unless it went to the backups.
        QStringList expected{QFileInfo(neighbour.path()).fileName()};
        if (sameParent)
            expected << QFileInfo(after).fileName();
        else
            expected << QStringLiteral("anderswo");
        if (!retired)
            expected << QFileInfo(before).fileName();
        expected.sort();
        QCOMPARE(folderEntries(parent()), expected);
        QCOMPARE(loaded(neighbour.path()).metadata().unique_ident, neighbour.metadata().unique_ident);
        QVERIFY(notice.isEmpty());
        const QStringList backups = overwrittenBackups();
        QCOMPARE(backups.size(), retired ? 1 : 0);
        if (!retired)
            return;
        // The backup is named after the old folder, with "-backup" and digits at the end.
        QVERIFY(QRegularExpression(QRegularExpression::escape(QFileInfo(before).fileName()) + "-backup\\d+$")
                    .match(backups.first())
                    .hasMatch());
        // The backup holds this measurement, with the same unique_ident.
        QCOMPARE(loaded(backups.first()).metadata().unique_ident, data.metadata().unique_ident);
        for (const QString &file : {QStringLiteral("notes.txt"), QStringLiteral("Location1/photo.jpg")}) {
            // The user's files are carried into the new folder with the same content, as files
            // separate from the backup's.
            QCOMPARE(readWholeFile(after + QLatin1Char('/') + file), readWholeFile(backups.first() + QLatin1Char('/') + file));
            QVERIFY2(!sameFile(after + QLatin1Char('/') + file, backups.first() + QLatin1Char('/') + file),
                     qPrintable(file));
        }
        const QString difference = measurementDifference(data, loaded(after));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A store over a folder that changed since the value stored or read it
    // says where that version went; the value's own version is stored.
    void anotherProgramsVersionGoesToTheBackups_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("readFirst"); // the value read the folder instead of storing it
        QTest::addColumn<bool>("told");
        QTest::newRow("stored again") << Step::None << false << false;
        QTest::newRow("read, stored") << Step::None << true << false;
        QTest::newRow("user's file added") << Step::UserFileAdded << false << false;
        QTest::newRow("stored by another program") << Step::ChangedByAnotherProgram << false << true;
        QTest::newRow("read, stored by another program") << Step::ChangedByAnotherProgram << true << true;
        QTest::newRow("metadata written in place") << Step::MetadataWrittenInPlace << false << true;
        // The manifest describes the files; the measurement did not change.
        QTest::newRow("manifest truncated") << Step::ManifestTruncated << false << false;
        QTest::newRow("manifest removed") << Step::ManifestRemoved << false << false;
        // Reading a folder whose manifest is invalid JSON must not make the later store treat the
        // folder as another version.
        QTest::newRow("manifest garbled") << Step::ManifestGarbled << true << false;
        QTest::newRow("manifest of an earlier store") << Step::ManifestStale << false << false;
    }

    void anotherProgramsVersionGoesToTheBackups()
    {
        QFETCH(Step, step);
        QFETCH(bool, readFirst);
        QFETCH(bool, told);
        SaveData first = measurement(2, 11);
        QVERIFY(first.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        const QString folder = first.path();
        // The value either is the one that stored the folder or one freshly loaded from it.
        SaveData data = readFirst ? loaded(folder) : first;
        const QString manifest = folder + QLatin1Char('/') + QLatin1String(storeManifestName);

        switch (step) {
        // A separately loaded value stores a new collection name. That version must end up in a
        // backup named by the notice.
        case Step::ChangedByAnotherProgram: {
            SaveData other = loaded(folder);
            other.mutableMetadata()->collection_name = QStringLiteral("Sammlung Dorrit");
            QVERIFY(other.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
            break;
        }
        case Step::UserFileAdded:
            QVERIFY(putUserFile(folder, QStringLiteral("Location1/notes.txt"), "Notiz"));
            break;
        // Rewrites metadata.json in place, so the inode stays; the store must still see the
        // change.
        case Step::MetadataWrittenInPlace: {
            const QString path = folder + QStringLiteral("/metadata.json");
            QJsonObject root = QJsonDocument::fromJson(readWholeFile(path)).object();
            root.insert(QStringLiteral("collection_name"), QStringLiteral("Sammlung Dorrit"));
            QVERIFY(writeInPlace(path, QJsonDocument(root).toJson()));
            break;
        }
        case Step::ManifestTruncated:
            // Keeps only the first 40 bytes of the manifest.
            QVERIFY(writeInPlace(manifest, readWholeFile(manifest).left(40)));
            break;
        case Step::ManifestRemoved:
            QVERIFY(QFile::remove(manifest));
            break;
        case Step::ManifestGarbled:
            QVERIFY(writeInPlace(manifest, "{\"manifest_version\": 1, \"files\": [}"));
            break;
        // The value stores a newer version itself and then puts back the manifest of its earlier
        // store. The measurement is still the value's own, so nothing is reported.
        case Step::ManifestStale: {
            const QByteArray earlier = readWholeFile(manifest);
            data.mutableMetadata()->rating = 3;
            QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
            QVERIFY(QFile::remove(manifest));
            QVERIFY(putUserFile(folder, QLatin1String(storeManifestName), earlier));
            break;
        }
        default:
            break;
        }
        // Relies on the Step order: every step from ManifestTruncated on changes only the
        // manifest.
        const bool manifestChanged = step >= Step::ManifestTruncated;
        if (manifestChanged) {
            // Turns on data.io info so the expected message is logged. ignoreMessage consumes it,
            // and the row fails if it never appears.
            QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\ndata.io.info=true"));
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("store manifest of .* was changed or removed")));
        }
        // Restores the usual filter rules when the function ends, including an early return from a
        // failed check.
        const auto quiet = qScopeGuard(
            [] { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false")); });
        const QStringList backupsBefore = overwrittenBackups();
        // folderHoldsOtherVersion must already agree with told before the store.
        QCOMPARE(data.folderHoldsOtherVersion(), told); // what a save asks about first
        data.mutableMetadata()->owner = QStringLiteral("Orvex");
        StoreNotice notice;
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors, &notice));

        QCOMPARE(notice.userFiles, QStringList());
        // The value's own version was stored: the new owner, with the collection name of the first
        // store and not the other program's.
        QCOMPARE(loaded(folder).metadata().owner, QStringLiteral("Orvex"));
        QCOMPARE(loaded(folder).metadata().collection_name, first.metadata().collection_name);
        QStringList added = overwrittenBackups();
        for (const QString &backup : backupsBefore)
            added.removeAll(backup);
        // Every row makes exactly one new backup, whether or not it was another version.
        QCOMPARE(added.size(), 1);
        QCOMPARE(notice.otherVersion, told ? added.first() : QString());
        if (told)
            QCOMPARE(loaded(added.first()).metadata().collection_name, QStringLiteral("Sammlung Dorrit"));
    }

    // What another program's save changed of the points, as a save over it
    // names them: the points of one version alone, by their numbers there.
    void pointsOfOneVersionAlone_data()
    {
        QTest::addColumn<QString>("change"); // of the other program
        QTest::addColumn<bool>("withoutManifest");
        QTest::addColumn<QList<int>>("onlyOnDisk");
        QTest::addColumn<QList<int>>("onlyStored");
        QTest::newRow("remark") << "remark" << false << QList<int>() << QList<int>();
        QTest::newRow("point added") << "add" << false << QList<int>{3} << QList<int>();
        QTest::newRow("first point deleted") << "delete" << false << QList<int>() << QList<int>{1};
        QTest::newRow("point identified anew") << "identify" << false << QList<int>{2} << QList<int>{2};
        QTest::newRow("point added, manifest removed") << "add" << true << QList<int>{3} << QList<int>();
        QTest::newRow("first point deleted, manifest removed") << "delete" << true << QList<int>() << QList<int>{1};
    }

    void pointsOfOneVersionAlone()
    {
        QFETCH(QString, change);
        QFETCH(bool, withoutManifest);
        QFETCH(QList<int>, onlyOnDisk);
        QFETCH(QList<int>, onlyStored);
        SaveData data = measurement(2, 21);
        QVERIFY(data.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        // Another value loaded from the folder makes the row's change and stores over it.
        SaveData other = loaded(data.path());
        if (change == QLatin1String("remark")) {
            other.mutableMetadata()->mineral_comment = QStringLiteral("von Dorrit");
        } else if (change == QLatin1String("add")) {
            other.addSector();
            other.updateCurrentSector(measuredSector(22));
        } else if (change == QLatin1String("delete")) {
            other.removeSector(0);
        } else {
            // "identify" gives the second point a new final identification.
            SaveDataSector sector = other.sectors().at(1);
            sector.identification_data.mineral_final_identification = QStringLiteral("Calcit");
            other.updateSector(1, sector);
        }
        QVERIFY(other.storeToFolder(parent(), QStringLiteral("M"), SaveData::allSectors));
        // With the manifest removed, points must be matched by what the folders hold alone.
        if (withoutManifest)
            QVERIFY(QFile::remove(data.path() + QLatin1Char('/') + QLatin1String(storeManifestName)));

        QVERIFY(data.folderHoldsOtherVersion());
        // pointsOnDisk counts the other value's non-empty points, and pointsStored counts this
        // value's two.
        const PointDifference difference = pointDifference(data.path(), data);
        QCOMPARE(difference.pointsOnDisk, other.nonEmptySectorCount());
        QCOMPARE(difference.pointsStored, 2);
        const auto numbers = [](const QVector<PointOfVersion> &points) {
            QList<int> result;
            for (const PointOfVersion &point : points)
                result << point.number;
            return result;
        };
        // Example: "identify" gives [2] on both sides, since the re-identified point counts once
        // as only on disk and once as only stored.
        QCOMPARE(numbers(difference.onlyOnDisk), onlyOnDisk);
        QCOMPARE(numbers(difference.onlyStored), onlyStored);
        // The on-disk record carries the identification the other value wrote.
        if (change == QLatin1String("identify"))
            QCOMPARE(difference.onlyOnDisk.first().record.identification_data.mineral_final_identification,
                     QStringLiteral("Calcit"));
    }
};

// QTEST_MAIN supplies main and runs every private slot of the class.
QTEST_MAIN(TestReplacedFolders)
#include "tst_replacedfolders.moc"
