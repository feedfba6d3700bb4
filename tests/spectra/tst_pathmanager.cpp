/*
 * Tests PathManager, which builds library folder entries, save and picture folders, a calibration
 * file path and an examples path from QSettings group "Paths" plus a set of default folders. It
 * also lists installable libraries and vendor license texts from a built-in index, which the
 * RAMAN_LIBRARY_SOURCES environment variable can replace. initTestCase isolates settings and
 * standard paths once. init then clears the settings and makes a new temporary root before every
 * test, so each manager sees a first start over an empty tree. storeEntries writes the settings
 * array directly to mimic entries stored by an earlier run.
 */
#include "pathmanager.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestPathManager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Held by pointer so init can replace it for each test; the replaced directory is removed with
    // its object.
    std::unique_ptr<QTemporaryDir> m_root;

    // Every test builds its defaults under the current root, so created folders never leave the
    // temporary tree.
    PathManager::DefaultFolders defaults() const
    {
        return {m_root->filePath(QStringLiteral("raman-libs")), m_root->filePath(QStringLiteral("nice-pics")),
                m_root->filePath(QStringLiteral("Raman"))};
    }

    // A subfolder of the libraries default, which a manager with no stored entries lists as a
    // system entry.
    void makeLibraryFolder(const QString &name) { QVERIFY(QDir().mkpath(defaults().libraries + "/" + name)); }

    static void storeEntries(const QList<QVariantMap> &entries)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Paths"));
        // Writes the same array layout that storedSettingsAreReadBack reads: Paths/LibraryPaths
        // with a size and one group of keys for each element.
        settings.beginWriteArray(QStringLiteral("LibraryPaths"), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            settings.setArrayIndex(i);
            // Only the keys given are written, so a test can leave "Enabled" out on purpose.
            for (auto it = entries[i].cbegin(); it != entries[i].cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        settings.endArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_pathmanager"), m_settingsDir.path());
    }

    void init()
    {
        // Clearing the settings makes each manager behave as on a first start.
        QSettings().clear();
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void firstStartListsStandardFolders()
    {
        makeLibraryFolder(QStringLiteral("A"));
        makeLibraryFolder(QStringLiteral("B"));
        const PathManager manager(defaults());

        const QVector<LibraryPathEntry> entries = manager.libraryPaths();
        // Order is not fixed, so the paths are compared as a set of cleaned paths.
        QCOMPARE(entries.size(), 2);
        QSet<QString> paths;
        for (const LibraryPathEntry &entry : entries) {
            QVERIFY(entry.enabled);
            QVERIFY(entry.system);
            QVERIFY(!entry.installable);
            paths.insert(entry.path);
        }
        QCOMPARE(paths, (QSet<QString>{QDir::cleanPath(defaults().libraries + "/A"),
                                       QDir::cleanPath(defaults().libraries + "/B")}));
    }

    void defaultsAndCreatedFolders()
    {
        const PathManager manager(defaults());
        // With no subfolder under the libraries default there are no entries. The checks below
        // also show that the manager creates the save folder, both picture folders and the AppData
        // folder.
        QVERIFY(manager.libraryPaths().isEmpty());
        QCOMPARE(manager.savePath(), defaults().save);
        QCOMPARE(manager.nicePicJpgPath(), defaults().pictures + "/NicePicJpg/");
        QCOMPARE(manager.nicePicJsonPath(), defaults().pictures + "/NicePicJson/");
        QVERIFY(QDir(defaults().save).exists());
        QVERIFY(QDir(manager.nicePicJpgPath()).exists());
        QVERIFY(QDir(manager.nicePicJsonPath()).exists());
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir(appData).exists());
        QCOMPARE(manager.calibrationFilePath(), appData + "/Calibration.txt");
    }

    void examplesBesideTheProgramFolder()
    {
        const PathManager manager(defaults());
        const QString appDir = QCoreApplication::applicationDirPath();
        // The path is returned unresolved, with a trailing slash; it cleans to ../examples beside
        // the program folder.
        QCOMPARE(manager.examplesPath(), appDir + "/.././examples/");
        QCOMPARE(QDir::cleanPath(manager.examplesPath()), QDir::cleanPath(appDir + "/../examples"));
    }

    void storedEntriesMeetStandardFolders_data()
    {
        QTest::addColumn<QString>("storedForm");
        // Each form cleans to the same folder as the A subfolder, so it must be matched to that
        // standard folder.
        QTest::newRow("trailing slash") << "%1/A/";
        QTest::newRow("dot-dot step") << "%1/B/../A";
        QTest::newRow("same form") << "%1/A";
    }

    void storedEntriesMeetStandardFolders()
    {
        QFETCH(QString, storedForm);
        makeLibraryFolder(QStringLiteral("A"));
        const QString stored = storedForm.arg(defaults().libraries);
        // The first entry is stored disabled; the second lies outside the root and has no
        // "Enabled" key.
        storeEntries({{{"Path", stored}, {"Enabled", false}}, {{"Path", "/elsewhere/lib"}}});

        const PathManager manager(defaults());
        const QVector<LibraryPathEntry> entries = manager.libraryPaths();
        // Matching stored entry A to the standard folder adds no third entry.
        QCOMPARE(entries.size(), 2);
        // The entry keeps the spelling it was stored with, yet counts as a system entry.
        QCOMPARE(entries[0].path, stored);
        QVERIFY(entries[0].system);
        QVERIFY(!entries[0].enabled); // keeps its stored state
        QCOMPARE(entries[1].path, QStringLiteral("/elsewhere/lib"));
        QVERIFY(!entries[1].enabled); // no "Enabled" reads as disabled
        QVERIFY(!entries[1].system);
    }

    void storedSettingsAreReadBack()
    {
        {
            // The inner scopes end the writing manager and its QSettings before the raw settings
            // and a new manager read the stored values.
            PathManager manager(defaults());
            manager.setLibraryPaths({LibraryPathEntry("/x/one", true, false, false, {}),
                                     LibraryPathEntry("/x/two", false, true, false, {}),
                                     LibraryPathEntry("/x/three", true, false, false, {})});
            manager.setSavePath(m_root->filePath(QStringLiteral("saves")));
        }
        {
            QSettings settings;
            settings.beginGroup(QStringLiteral("Paths"));
            // beginReadArray returns the stored size, here 3.
            QCOMPARE(settings.beginReadArray(QStringLiteral("LibraryPaths")), 3);
            for (int i = 0; i < 3; ++i) {
                settings.setArrayIndex(i);
                for (const char *key : {"Path", "Enabled", "System"})
                    QVERIFY2(settings.contains(QLatin1String(key)), key);
            }
            settings.endArray();
        }
        PathManager manager(defaults());
        const QVector<LibraryPathEntry> entries = manager.libraryPaths();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[1].path, QStringLiteral("/x/two"));
        QVERIFY(!entries[1].enabled);
        QVERIFY(!entries[1].system); // "System" is not read back
        QCOMPARE(manager.savePath(), m_root->filePath(QStringLiteral("saves")));

        // A shorter list leaves no element of the longer one behind.
        manager.setLibraryPaths({LibraryPathEntry("/x/only", true, false, false, {})});
        QSettings settings;
        // QSettings numbers array elements from 1, so key 2 is the second of the old three entries
        // and must be gone.
        QVERIFY(!settings.contains(QStringLiteral("Paths/LibraryPaths/2/Path")));
        // A fresh manager reads the one-entry list back.
        QCOMPARE(PathManager(defaults()).libraryPaths().size(), 1);
    }

    void installableLibrariesFromIndex()
    {
        const PathManager manager(defaults());
        // With no environment override, the built-in index yields 10 entries, each installed under
        // its id inside AppData.
        const QVector<LibraryPathEntry> entries = manager.installableLibraries();
        QCOMPARE(entries.size(), 10);
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(entries.first().path, QDir::cleanPath(appData + "/chsopensource-pigments"));
        QCOMPARE(entries.last().path, QDir::cleanPath(appData + "/rruff-unrated-unoriented"));
        int preselected = 0;
        for (const LibraryPathEntry &entry : entries) {
            QVERIFY(entry.installable);
            QVERIFY(!entry.enabled);
            QVERIFY(!entry.system);
            QVERIFY(entry.info.value("url").toString().startsWith("https://"));
            QVERIFY(entry.info.value("url").toString().endsWith(".zip"));
            QVERIFY(!entry.info.value("readable-name").toMap().value("de_DE").toString().isEmpty());
            QVERIFY(!entry.info.value("readable-name").toMap().value("en_GB").toString().isEmpty());
            const QString handler = entry.info.value("install-handler").toString();
            QVERIFY(handler == "rruff-zip" || handler == "chsopensource-zip");
            // Exactly two entries carry a true "preselect".
            preselected += entry.info.value("preselect").toBool();
        }
        QCOMPARE(entries.first().info.value("install-handler").toString(), QStringLiteral("chsopensource-zip"));
        QCOMPARE(preselected, 2);
    }

    void indexFromEnvironmentRefusesFolderEscapes()
    {
        QJsonObject libraries;
        // Ids that would name a parent, the folder itself or a subfolder must be refused; only
        // "good" remains.
        for (const char *id : {"..", ".", "a/b", "a\\b", "good"})
            libraries.insert(id, QJsonObject{{"url", QStringLiteral("http://127.0.0.1/") + QLatin1String(id)}});
        // Vendor texts come from the same index, so ${VENDOR_WEBSITE} for vendor V becomes "w".
        const QJsonObject vendors{{"V", QJsonObject{{"website", "w"}, {"license-terms", "t"}}}};
        const QByteArray index =
            QJsonDocument(QJsonObject{{"libraries", libraries}, {"vendor-info", vendors}}).toJson();
        QFile file(m_root->filePath(QStringLiteral("index.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(index);
        file.close();
        qputenv("RAMAN_LIBRARY_SOURCES", file.fileName().toUtf8());
        const PathManager manager(defaults());
        const QVector<LibraryPathEntry> entries = manager.installableLibraries();
        const QStringList texts = manager.vendorLicenseTexts({QStringLiteral("V")}, QStringLiteral("${VENDOR_WEBSITE}"));
        // Unset before any check, because a failing QCOMPARE returns early and would otherwise
        // leave the variable set for later tests.
        qunsetenv("RAMAN_LIBRARY_SOURCES");

        QCOMPARE(entries.size(), 1);
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(entries.first().path, QDir::cleanPath(appData + "/good"));
        QCOMPARE(texts, QStringList{QStringLiteral("w")});
        // Once the variable is unset, the same manager again lists the 10 built-in entries.
        QCOMPARE(manager.installableLibraries().size(), 10);
    }

    void vendorLicenseTexts()
    {
        const PathManager manager(defaults());
        const QStringList texts = manager.vendorLicenseTexts(
            {QStringLiteral("RRUFF"), QStringLiteral("nobody")}, QStringLiteral("${VENDOR_WEBSITE}|${VENDOR_LICENSE}"));
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.contains(QStringLiteral("No license details available for vendor nobody")));
        // The two texts come in no fixed order; index ^ 1 picks the other one of the two, so 0
        // gives 1 and 1 gives 0.
        const QString known = texts.at(texts.indexOf(QStringLiteral("No license details available for vendor nobody")) ^ 1);
        // The known vendor's placeholders are filled from the index: its website, then "|", then a
        // license text long enough to pass the length check.
        QVERIFY(known.startsWith(QStringLiteral("https://rruff.info|")));
        QVERIFY(known.size() > 40);
        QVERIFY(!known.contains(QStringLiteral("${")));
    }
};

QTEST_GUILESS_MAIN(TestPathManager)
#include "tst_pathmanager.moc"
