// Removing a stored measurement from disk: only the folder that still holds
// this measurement goes, and nothing beside or inside another measurement.
#include "fixtures.h"
#include "measurementfixtures.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each value names what happens to the stored folder between storing and removal; NeverStored
// skips the store entirely, so the measurement has no folder of its own.
enum class Change { None, ReplacedByOther, MetadataGone, NestedMeasurement, Unremovable, NeverStored };

} // namespace

// Registering the enum lets QTest::addColumn<Change> and QFETCH carry it through the data rows.
Q_DECLARE_METATYPE(Change)

class TestSaveDataRemoval : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedataremoval"), m_home.path());
        // Debug, info and warning output of every category is switched off, so the refused
        // removals in the failing rows print nothing.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    }

    void removal_data()
    {
        // Only the unchanged folder is expected to be removed; every other row expects
        // removeFromDisk to return false.
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("removed");
        QTest::newRow("unchanged folder") << Change::None << true;
        QTest::newRow("replaced by another measurement") << Change::ReplacedByOther << false;
        QTest::newRow("metadata.json gone") << Change::MetadataGone << false;
        QTest::newRow("measurement nested inside") << Change::NestedMeasurement << false;
        QTest::newRow("folder cannot be removed") << Change::Unremovable << false;
        QTest::newRow("never stored") << Change::NeverStored << false;
    }

    void removal()
    {
        QFETCH(Change, change);
        QFETCH(bool, removed);

        // A fresh parent for each row means the snapshots below hold only this row's two
        // measurements.
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        // The neighbour shares the parent, and the last check proves that removal never reaches a
        // sibling folder.
        SaveData neighbour = measurement(1, 7);
        QVERIFY(neighbour.store(parent.path(), SaveData::allSectors));
        SaveData data = measurement(2, 3);
        if (change != Change::NeverStored)
            QVERIFY(data.store(parent.path(), SaveData::allSectors));
        // The folder path is taken before any change, so the rows below can alter what lies at
        // that path without changing the path.
        const QString folder = data.path();

        QString lockedFile;
        switch (change) {
        case Change::ReplacedByOther: {
            QVERIFY(QDir(folder).removeRecursively());
            SaveData other = measurement(1, 4);
            // The folder keeps its name but is refilled by a different measurement written with
            // storeToFolder.
            QVERIFY(other.storeToFolder(parent.path(), QFileInfo(folder).fileName(), SaveData::allSectors));
            break;
        }
        case Change::MetadataGone:
            QVERIFY(QFile::remove(folder + QStringLiteral("/metadata.json")));
            break;
        case Change::NestedMeasurement: {
            SaveData inner = measurement(1, 5);
            // A second measurement is stored inside this one's folder, under Location1.
            QVERIFY(inner.store(folder + QStringLiteral("/Location1"), SaveData::allSectors));
            break;
        }
        case Change::Unremovable:
            lockedFile = folder + QStringLiteral("/metadata.json");
            // lockedFile stays empty in every other row, and the unlock step below keys on that.
            if (!setImmutable(lockedFile, true))
                QSKIP("this file system cannot mark a file immutable");
            break;
        default:
            break;
        }
        // The snapshot is taken after the change, so it shows exactly what removeFromDisk found.
        const QMap<QString, QByteArray> parentBefore = folderSnapshot(parent.path());

        QCOMPARE(data.removeFromDisk(), removed);

        // The file is unlocked before the checks, so the temporary directory can still delete it
        // at the end.
        if (!lockedFile.isEmpty())
            QVERIFY(setImmutable(lockedFile, false));
        if (removed) {
            QVERIFY(!QFileInfo::exists(folder));
            QMap<QString, QByteArray> expected = parentBefore;
            const QString name = QFileInfo(folder).fileName();
            for (auto it = expected.begin(); it != expected.end();) {
                // A key is dropped if it is the folder's own name or starts with that name plus a
                // slash. With name "M", the keys "M" and "M/metadata.json" go, but a sibling "M2"
                // stays.
                if (it.key() == name || it.key().startsWith(name + QLatin1Char('/')))
                    it = expected.erase(it);
                else
                    ++it;
            }
            QCOMPARE(folderSnapshot(parent.path()), expected);
        } else if (change != Change::Unremovable) {
            QCOMPARE(folderSnapshot(parent.path()), parentBefore);
        }
        // The neighbour is never touched.
        QVERIFY(QFileInfo::exists(neighbour.path() + QStringLiteral("/metadata.json")));
    }
};

QTEST_MAIN(TestSaveDataRemoval)
#include "tst_savedataremoval.moc"
