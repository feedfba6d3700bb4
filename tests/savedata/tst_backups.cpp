#include "backups.h"
#include "fixtures.h"
#include "measurementfixtures.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QAtomicInt>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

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

} // namespace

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

    // The save follows the last change at once: the backup asked for then
    // must not bring the removed folder back.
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
