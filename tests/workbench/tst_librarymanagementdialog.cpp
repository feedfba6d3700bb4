/*
 * Tests the library management dialog against a library index written to a temporary folder and a
 * local HTTP server that hands out ZIP archives. initTestCase writes the index with three entries,
 * lib-a preselected, and points RAMAN_LIBRARY_SOURCES at it. init gives each test a fresh
 * temporary root, deletes earlier installs of the three ids from app data, empties the configured
 * library paths, selects German and serves a default archive. Each test configures paths through
 * PathManager, builds the dialog and reads its state through child widgets found by object name.
 * Installs open a modal download dialog, which DownloadDriver answers on a timer while the test's
 * button click blocks.
 */
#include "dialogdriver.h"
#include "fixtures.h"
#include "languages.h"
#include "librarycache.h"
#include "librarydownloaddialog.h"
#include "libraryfixtures.h"
#include "librarymanagementdialog.h"
#include "localhttpserver.h"
#include "poolblockers.h"
#include "rlibrary.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(LocalHttpServer::Route)

namespace {

// The ids written to the index; init deletes their app data folders so an install made by one test
// never shows up in the next.
const QStringList indexIds{"lib-a", "lib-b", "lib-c"};

QString appDataFolder(const QString &id)
{
    // Where an installed library with this id is expected: the writable app data location plus the
    // id, cleaned so it compares equal to paths the dialog stores.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/" + id);
}

QString labelText(const LibraryDownloadDialog &dialog, const char *name)
{
    // findChild returns null when no label has this name, so callers must pass one that exists.
    return dialog.findChild<QLabel *>(name)->text();
}

// Every file in folder and its contents.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // QMap keeps the names sorted, so two snapshots of one folder compare equal exactly when names
    // and bytes match.
    QMap<QString, QByteArray> contents;
    for (const QString &name : folderEntries(folder))
        contents.insert(name, readWholeFile(folder + "/" + name));
    return contents;
}

// Accepts the licence page of a modal download dialog and closes it once
// it is done, or presses its Cancel as soon as cancelWhen holds and then
// calls afterCancel.
class DownloadDriver : public QObject
{
public:
    using Condition = std::function<bool(const LibraryDownloadDialog &)>;

    // The timer fires every 20 ms while the test's click waits inside the modal dialog's event
    // loop. Each tick looks at the active modal widget and returns at once when it is not a
    // download dialog, so the driver can exist before any dialog opens.
    explicit DownloadDriver(Condition cancelWhen = {}, std::function<void()> afterCancel = {})
    {
        connect(&m_timer, &QTimer::timeout, this, [this, cancelWhen, afterCancel]() {
            auto *dialog = qobject_cast<LibraryDownloadDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Page 0 is the licence page; runs counts each acceptance, so it tells how many
            // downloads were started.
            if (dialog->findChild<QStackedWidget *>("stackedWidget")->currentIndex() == 0) {
                ++runs;
                dialog->accept();
                return;
            }
            const auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox_2");
            // The cancel check comes before the Close check, so a dialog that matches cancelWhen
            // is cancelled rather than left to run on.
            if (cancelWhen && cancelWhen(*dialog)) {
                buttons->button(QDialogButtonBox::Cancel)->click();
                if (afterCancel)
                    afterCancel();
                return;
            }
            // While Close stays disabled the tick does nothing and the next tick checks again.
            if (buttons->button(QDialogButtonBox::Close)->isEnabled())
                buttons->button(QDialogButtonBox::Close)->click();
        });
        m_timer.start(20);
    }
    // Public so tests can read it once the click that opened the dialog returns.
    int runs = 0;

private:
    QTimer m_timer;
};

} // namespace

class TestLibraryManagementDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_indexDir;
    // Replaced in init, so each test's folders start in a new empty directory and the previous one
    // is removed with it.
    std::unique_ptr<QTemporaryDir> m_root;
    LocalHttpServer m_server;
    // Recreated in init; tests count reloads through its dataAboutToBeInvalidated signal.
    QSharedPointer<RLibrary> m_library;

    // Makes a folder under the test root with one Quartz spectrum file and, with withCache, builds
    // its library cache. Failure is fatal, since every later check would rest on a folder that is
    // not there.
    QString ownFolder(const QString &name, bool withCache)
    {
        const QString folder = m_root->filePath(name);
        if (!QDir().mkpath(folder))
            qFatal("cannot create a library folder");
        writeFixture(*m_root, name + "/" + rruffFileName("Quartz", 1), rruffSpectrumText());
        if (withCache && !ensureLibraryCache(folder))
            qFatal("cannot build a cache");
        return folder;
    }

    static QAbstractItemModel *table(const LibraryManagementDialog &dialog)
    {
        return dialog.findChild<QTableView *>("tableView")->model();
    }
    // Renders each row as "[x] " or "[ ] " from column 0's check state plus column 1's text, so a
    // whole table compares as one list.
    static QStringList rowTexts(const LibraryManagementDialog &dialog)
    {
        QStringList texts;
        const QAbstractItemModel *rows = table(dialog);
        for (int row = 0; row < rows->rowCount(); ++row) {
            const bool ticked = rows->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            texts.append((ticked ? "[x] " : "[ ] ") + rows->index(row, 1).data().toString());
        }
        return texts;
    }
    static QPushButton *button(const LibraryManagementDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(name);
    }
    static QPushButton *boxButton(const LibraryManagementDialog &dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which);
    }
    static void tick(LibraryManagementDialog &dialog, int row, bool on)
    {
        // Setting the check state on column 0 stands in for the user's tick; QVERIFY fails the
        // test if the model refuses it.
        QVERIFY(table(dialog)->setData(table(dialog)->index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                                       Qt::CheckStateRole));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // Settings go into the temporary folder, so the test never reads or writes the user's own
        // configuration.
        isolateTestEnvironment(QStringLiteral("tst_librarymanagementdialog"), m_settingsDir.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        // listen picks the port; URLs are built later through m_server.url.
        QVERIFY(m_server.listen());

        QJsonObject libraries;
        for (const QString &id : indexIds) {
            const QString letter = id.right(1).toUpper();
            // Every entry points at the same /archive.zip route, so whatever a test serves there
            // is what any install downloads.
            QJsonObject library{{"url", m_server.url("/archive.zip").toString()},
                                {"readable-name", QJsonObject{{"de_DE", "Bibliothek " + letter},
                                                              {"en_GB", "Library " + letter}}},
                                {"install-handler", "rruff-zip"},
                                {"vendor-id", "RRUFF"}};
            // Only lib-a is preselected; preselectedOnlyWithoutKnownFolders checks that this tick
            // appears only when no folders are configured.
            if (id == "lib-a")
                library.insert("preselect", true);
            libraries.insert(id, library);
        }
        const QJsonObject vendors{{"RRUFF", QJsonObject{{"website", "https://rruff.info"}, {"license-terms", "Free."}}}};
        const QString index = m_indexDir.filePath("index.json");
        QFile file(index);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"libraries", libraries}, {"vendor-info", vendors}}).toJson());
        file.close();
        // The dialog finds the index through this variable.
        qputenv("RAMAN_LIBRARY_SOURCES", index.toUtf8());
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        for (const QString &id : indexIds)
            QDir(appDataFolder(id)).removeRecursively();
        PathManager::instance()->setLibraryPaths({});
        // German is the default language, so expected row texts read "[installierbar] … von
        // RRUFF".
        QSettings().setValue("ApplicationLanguage", "de_DE");
        m_library = QSharedPointer<RLibrary>::create();
        // Default archive with status 200: a stored ZIP holding one Calcite spectrum.
        m_server.serve("/archive.zip", {200, storedZip({{rruffFileName("Calcite", 2), rruffSpectrumText()}}), true,
                                        {}, -1});
    }

    void preselectedOnlyWithoutKnownFolders()
    {
        {
            LibraryManagementDialog dialog(m_library);
            // With no folders configured the preselection ticks lib-a.
            QCOMPARE(rowTexts(dialog), (QStringList{"[x] [installierbar] Bibliothek A von RRUFF",
                                                    "[ ] [installierbar] Bibliothek B von RRUFF",
                                                    "[ ] [installierbar] Bibliothek C von RRUFF"}));
        }
        const QString own = ownFolder("own", false);
        // Once any folder is configured, even one whose second argument is false, the preselection
        // is dropped and the folder is listed first, unticked.
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(own, false, false, false, {})});
        LibraryManagementDialog dialog(m_library);
        QCOMPARE(rowTexts(dialog), (QStringList{"[ ] " + QDir::toNativeSeparators(own),
                                                "[ ] [installierbar] Bibliothek A von RRUFF",
                                                "[ ] [installierbar] Bibliothek B von RRUFF",
                                                "[ ] [installierbar] Bibliothek C von RRUFF"}));
    }

    void installableRowInLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("de_DE") << "de_DE" << "[installierbar] Bibliothek B von RRUFF";
        QTest::newRow("en_GB") << "en_GB" << "[installable] Library B from RRUFF";
    }

    void installableRowInLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The language must be stored before loadTranslations reads it; row 1 is lib-b because no
        // folders are configured.
        QSettings().setValue("ApplicationLanguage", locale);
        QObject translators;
        loadTranslations(&translators);
        LibraryManagementDialog dialog(m_library);
        QCOMPARE(table(dialog)->index(1, 1).data().toString(), text);
    }

    void buttonsFollowTheSelectedRow_data()
    {
        // Rows 0 to 2 are the three configured folders in order and row 3 the first installable
        // entry. Remove is offered only for own folders, Clear cache only where a cache exists;
        // the standard folder and the installable entry allow neither, and row -1 selects nothing.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("clearable");
        QTest::newRow("nothing selected") << -1 << false << false;
        QTest::newRow("own with cache") << 0 << true << true;
        QTest::newRow("own without cache") << 1 << true << false;
        QTest::newRow("standard with cache") << 2 << false << false;
        QTest::newRow("installable") << 3 << false << false;
    }

    void buttonsFollowTheSelectedRow()
    {
        QFETCH(int, row);
        QFETCH(bool, removable);
        QFETCH(bool, clearable);
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(ownFolder("cached", true), true, false, false, {}),
                                                  LibraryPathEntry(ownFolder("plain", false), true, false, false, {}),
                                                  LibraryPathEntry(ownFolder("standard", true), true, true, false, {})});
        LibraryManagementDialog dialog(m_library);
        // The third entry's third argument, true, is what shows as "[Standard]".
        QCOMPARE(rowTexts(dialog).at(2), "[x] [Standard] " + QDir::toNativeSeparators(m_root->filePath("standard")));
        if (row >= 0)
            dialog.findChild<QTableView *>("tableView")->selectRow(row);
        QCOMPARE(button(dialog, "buttonRemove")->isEnabled(), removable);
        QCOMPARE(button(dialog, "buttonClearCache")->isEnabled(), clearable);
        QVERIFY(button(dialog, "buttonAdd")->isEnabled());
        QVERIFY(button(dialog, "buttonClearAllCache")->isEnabled());
        if (clearable) {
            // Clearing deletes the selected folder's cache file, and the button turns off at once
            // because that row no longer has a cache.
            button(dialog, "buttonClearCache")->click();
            QVERIFY(!QFileInfo::exists(libraryCacheFilePath(m_root->filePath("cached"))));
            QVERIFY(!button(dialog, "buttonClearCache")->isEnabled());
        }
    }

    void clearAllCaches_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("ownCacheKept");
        QTest::newRow("No") << QMessageBox::No << true;
        QTest::newRow("Yes") << QMessageBox::Yes << false;
    }

    void clearAllCaches()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, ownCacheKept);
        // One enabled own folder, one disabled own folder and one standard folder, each with a
        // cache.
        const QString own = ownFolder("own", true);
        const QString disabled = ownFolder("disabled", true);
        const QString standard = ownFolder("standard", true);
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(own, true, false, false, {}),
                                                  LibraryPathEntry(disabled, false, false, false, {}),
                                                  LibraryPathEntry(standard, true, true, false, {})});
        LibraryManagementDialog dialog(m_library);
        // Exactly one question is asked. Yes deletes the caches of own folders whether enabled or
        // not, No keeps them; the standard folder's cache survives either way.
        MessageBoxAnswerer answerer({answer});
        button(dialog, "buttonClearAllCache")->click();
        QCOMPARE(answerer.texts.size(), 1);
        QCOMPARE(QFileInfo::exists(libraryCacheFilePath(own)), ownCacheKept);
        QCOMPARE(QFileInfo::exists(libraryCacheFilePath(disabled)), ownCacheKept);
        QVERIFY(QFileInfo::exists(libraryCacheFilePath(standard)));
    }

    // Ok with a tick installs and stays open; the second Ok stores and closes.
    void okInstallsThenStoresAndCloses()
    {
        const QString own = ownFolder("own", true);
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(own, true, false, false, {})});
        LibraryManagementDialog dialog(m_library);
        dialog.show();
        // Rows are the own folder, lib-a, lib-b, lib-c, so row 2 is lib-b.
        tick(dialog, 2, true); // lib-b
        DownloadDriver driver;
        QSignalSpy reloads(m_library.data(), &RLibrary::dataAboutToBeInvalidated);

        // The first Ok with a ticked installable row runs the download inside this click, then
        // keeps the dialog open with the new folder listed second and ticked and lib-b gone from
        // the installable rows.
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(driver.runs, 1);
        QVERIFY(dialog.isVisible());
        const QString installed = appDataFolder("lib-b");
        QCOMPARE(rowTexts(dialog), (QStringList{"[x] " + QDir::toNativeSeparators(own),
                                                "[x] " + QDir::toNativeSeparators(installed),
                                                "[ ] [installierbar] Bibliothek A von RRUFF",
                                                "[ ] [installierbar] Bibliothek C von RRUFF"}));
        QCOMPARE(reloads.count(), 1);
        // Two entries: the own folder's Quartz file plus the archive's Calcite file.
        QCOMPARE(m_library->count(), 2);
        QVERIFY(QFileInfo::exists(libraryCacheFilePath(installed)));

        // The second Ok has nothing left to install: it stores the paths and closes without
        // another download or reload.
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(driver.runs, 1);
        QCOMPARE(reloads.count(), 1);
        QSettings settings;
        // QSettings arrays count from 1, so entry 2 is the installed folder after the own one.
        QCOMPARE(settings.value("Paths/LibraryPaths/size").toInt(), 2);
        QCOMPARE(settings.value("Paths/LibraryPaths/2/Path").toString(), installed);
        QCOMPARE(settings.value("Paths/LibraryPaths/2/Enabled").toBool(), true);
    }

    void removedInstalledRowComesBackUnticked()
    {
        const QString installedB = ownFolder("installed", false);
        // Moves an own folder to where lib-b installs, so the dialog sees lib-b as installed;
        // mkpath covers the case where the rename fails.
        QVERIFY(QDir().rename(installedB, appDataFolder("lib-b")) || QDir().mkpath(appDataFolder("lib-b")));
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(appDataFolder("lib-b"), true, false, false, {})});
        LibraryManagementDialog dialog(m_library);
        // Row 1 is lib-a here because row 0 is the installed lib-b.
        tick(dialog, 1, true); // lib-a
        dialog.findChild<QTableView *>("tableView")->selectRow(0);
        button(dialog, "buttonRemove")->click();
        // After the removal every installable row, lib-a included, comes back unticked and lib-b
        // is installable again.
        QCOMPARE(rowTexts(dialog), (QStringList{"[ ] [installierbar] Bibliothek A von RRUFF",
                                                "[ ] [installierbar] Bibliothek B von RRUFF",
                                                "[ ] [installierbar] Bibliothek C von RRUFF"}));
    }

    // A reinstallation that does not complete keeps the earlier installation,
    // byte for byte, listed at its place and loaded.
    void failedReinstallKeepsTheLibrary_data()
    {
        QTest::addColumn<LocalHttpServer::Route>("route");
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<bool>("failureBox");

        // Builds a route with status 200 for the given body.
        const auto ok = [](const QByteArray &body) { return LocalHttpServer::Route{200, body, true, {}, -1}; };
        const QByteArray other = storedZip({{rruffFileName("Gypsum", 3), rruffSpectrumText(60, 900)}});
        ZipMember damaged = storedMember(rruffFileName("Talc", 5), rruffSpectrumText());
        damaged.declaredSize = 16;
        // failureBox says whether a second message box follows the one answered Yes; cancelAt
        // names the progress label whose text triggers Cancel, empty for rows that never cancel.
        QTest::newRow("body not a ZIP") << ok("<html><body>Not found</body></html>\n") << QString() << true;
        QTest::newRow("cancel during the download")
            << LocalHttpServer::Route{200, other, true, {}, 100} << "downloadProgressLabel" << false;
        QTest::newRow("cancel during the install") << ok(other) << "installProgressLabel" << false;
        QTest::newRow("damaged entry")
            << ok(zipArchive({storedMember(rruffFileName("Gypsum", 3), rruffSpectrumText()), damaged})) << QString()
            << true;
    }

    void failedReinstallKeepsTheLibrary()
    {
        QFETCH(LocalHttpServer::Route, route);
        QFETCH(QString, cancelAt);
        QFETCH(bool, failureBox);

        const QString own = ownFolder("own", true);
        const QString own2 = ownFolder("own2", true);
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(own, true, false, false, {})});
        // The first install gets a two-spectrum archive, so the folder saved below holds Quartz
        // and Calcite.
        m_server.serve("/archive.zip", {200,
                                        storedZip({{rruffFileName("Quartz", 1), rruffSpectrumText()},
                                                   {rruffFileName("Calcite", 2), rruffSpectrumText(60, 800)}}),
                                        true, {}, -1});
        LibraryManagementDialog dialog(m_library);
        dialog.show();
        tick(dialog, 2, true); // lib-b
        {
            // Scoped so this driver's timer is gone before the second dialog runs its own driver.
            DownloadDriver driver;
            boxButton(dialog, QDialogButtonBox::Ok)->click();
            QCOMPARE(driver.runs, 1);
        }
        const QString folder = appDataFolder("lib-b");
        const QString parent = QFileInfo(folder).path();
        // The installed folder is registered second, after the own folder and before a disabled
        // own2.
        PathManager::instance()->setLibraryPaths(
            {LibraryPathEntry(own, true, false, false, {}), LibraryPathEntry(folder, true, false, false, {}),
             LibraryPathEntry(own2, false, false, false, {})});
        LibraryManagementDialog again(m_library);
        again.show();
        const QStringList rows = rowTexts(again);
        QCOMPARE(rows.at(1), "[x] " + QDir::toNativeSeparators(folder));
        const int loaded = m_library->count();
        QVERIFY(loaded >= 2);
        // Snapshot of the first install: two spectrum files plus cache.tar and data.zip, compared
        // byte for byte after the failed attempt.
        const QMap<QString, QByteArray> installed = folderContents(folder);
        QCOMPARE(installed.keys(), (QStringList{rruffFileName("Calcite", 2), rruffFileName("Quartz", 1), "cache.tar",
                                                "data.zip"}));
        // Listing of the app data folder, to show the failed attempt leaves no new entry beside
        // the installed one.
        const QStringList besideBefore = folderEntries(parent);

        again.findChild<QTableView *>("tableView")->selectRow(1);
        button(again, "buttonRemove")->click();
        // With rows own, own2, lib-a, lib-b, removing row 1 brings lib-b back as installable at
        // row 3.
        QCOMPARE(rowTexts(again).at(3), QStringLiteral("[ ] [installierbar] Bibliothek B von RRUFF"));
        tick(again, 3, true);
        // From here on the archive route serves this row's failing response.
        m_server.serve("/archive.zip", route);
        // The first box is answered Yes; rows with failureBox also answer a second box with Ok.
        MessageBoxAnswerer answerer(failureBox ? QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Ok}
                                               : QList<QMessageBox::StandardButton>{QMessageBox::Yes});
        // With the pool taken, the installation waits until Cancel.
        std::unique_ptr<PoolBlockers> blockers;
        if (cancelAt == "installProgressLabel")
            blockers = std::make_unique<PoolBlockers>(QThreadPool::globalInstance());
        const QByteArray name = cancelAt.toLatin1();
        DownloadDriver driver(
            [&name](const LibraryDownloadDialog &download) {
                // Cancels once the named progress label shows text starting with "lib-b"; an empty
                // name never cancels.
                return !name.isEmpty() && labelText(download, name.constData()).startsWith("lib-b");
            },
            [&blockers]() { blockers.reset(); });
        QSignalSpy reloads(m_library.data(), &RLibrary::dataAboutToBeInvalidated);
        boxButton(again, QDialogButtonBox::Ok)->click();

        QCOMPARE(driver.runs, 1);
        // QTRY_COMPARE waits, since the last message box can come after the click returns.
        QTRY_COMPARE(answerer.texts.size(), failureBox ? 2 : 1);
        QCOMPARE(folderContents(folder), installed);
        QCOMPARE(folderEntries(parent), besideBefore);
        QCOMPARE(rowTexts(again), rows);
        QCOMPARE(PathManager::instance()->libraryPaths().at(1).path, folder);
        // The one reload seen is the only change to the library; its count stays as before the
        // attempt.
        QCOMPARE(reloads.count(), 1);
        QCOMPARE(m_library->count(), loaded);
    }

    void applyReloadsOnlyAfterChanges()
    {
        QVector<LibraryPathEntry> all;
        for (const QString &id : indexIds)
            all.append(LibraryPathEntry(appDataFolder(id), true, false, false, {}));
        PathManager::instance()->setLibraryPaths(all);
        LibraryManagementDialog dialog(m_library);
        // All three ids are configured as folders, so none is left as an installable row.
        QCOMPARE(table(dialog)->rowCount(), 3);
        QSignalSpy reloads(m_library.data(), &RLibrary::dataAboutToBeInvalidated);
        // Apply without a change does not reload; unticking row 0 and applying reloads once and
        // stores enabled as false; a repeated Apply is again a no-op.
        boxButton(dialog, QDialogButtonBox::Apply)->click();
        QCOMPARE(reloads.count(), 0);
        tick(dialog, 0, false);
        boxButton(dialog, QDialogButtonBox::Apply)->click();
        QCOMPARE(reloads.count(), 1);
        QCOMPARE(PathManager::instance()->libraryPaths().first().enabled, false);
        boxButton(dialog, QDialogButtonBox::Apply)->click();
        QCOMPARE(reloads.count(), 1);
    }
};

QTEST_MAIN(TestLibraryManagementDialog)
#include "tst_librarymanagementdialog.moc"
