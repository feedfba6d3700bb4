/*
 * Tests LibraryDownloadDialog against a LocalHttpServer that serves zip archives. The cases cover
 * downloading and installing libraries in order, redirects and server errors, damaged, cut or
 * unwritable downloads, cancel and close while work runs, removal of leftovers, and the question
 * asked before an existing library is replaced. init gives every test a fresh root folder for the
 * libraries and a fresh listening server, and cleanup drops that server. The tests begin with
 * start(), which presses Ok on the first page, and wait with waitForEnd until Close is enabled.
 * MessageBoxAnswerer answers the dialog's message boxes with the listed buttons in turn and
 * records their texts.
 */
#include "dialogdriver.h"
#include "fixtures.h"
#include "librarycache.h"
#include "librarydownloaddialog.h"
#include "libraryfixtures.h"
#include "localhttpserver.h"
#include "testenvironment.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

// Both types are registered so they can be used as data columns.
Q_DECLARE_METATYPE(LocalHttpServer::Route)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// The longest wait, in milliseconds, for a download or an installation to reach an expected state.
constexpr int finishTimeout = 60000;

// A 200 response carrying body. contentLength decides whether the response declares its length.
LocalHttpServer::Route ok(const QByteArray &body, bool contentLength = true)
{
    LocalHttpServer::Route route;
    route.body = body;
    route.contentLength = contentLength;
    return route;
}

// A response with only a status code and, for redirects, a Location.
LocalHttpServer::Route status(int code, const QString &location = QString())
{
    LocalHttpServer::Route route;
    route.status = code;
    route.location = location;
    return route;
}

// Sends the first sentBytes bytes of the body and then stalls. For example, 455 of 1000 bytes
// shows as 45%.
LocalHttpServer::Route stalling(const QByteArray &body, bool contentLength, qint64 sentBytes)
{
    LocalHttpServer::Route route = ok(body, contentLength);
    route.stallAfter = sentBytes;
    return route;
}

QStringList paths(const QVector<LibraryPathEntry> &entries)
{
    QStringList result;
    for (const LibraryPathEntry &entry : entries)
        result.append(entry.path);
    return result;
}

} // namespace

class TestLibraryDownloadDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<LocalHttpServer> m_server;
    QByteArray m_archive;

    QString folder(const QString &name) const { return m_root->filePath(name); }
    // An indexed library whose folder is name under the root and whose archive URL is /name.zip on
    // the local server.
    LibraryPathEntry library(const QString &name) const
    {
        return indexedLibrary(folder(name), m_server->url("/" + name + ".zip").toString());
    }

    static QPushButton *button(const LibraryDownloadDialog &dialog, QDialogButtonBox::StandardButton which)
    {
        // During and after the work, "buttonBox_2" is the box that holds Cancel and Close.
        return dialog.findChild<QDialogButtonBox *>("buttonBox_2")->button(which);
    }
    static QString labelText(const LibraryDownloadDialog &dialog, const char *name)
    {
        return dialog.findChild<QLabel *>(name)->text();
    }
    static QString details(const LibraryDownloadDialog &dialog)
    {
        return dialog.findChild<QTextBrowser *>("details")->toPlainText();
    }
    static void start(LibraryDownloadDialog &dialog)
    {
        dialog.show();
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
    // Close becoming enabled marks the end of all downloads and installations.
    static bool waitForEnd(const LibraryDownloadDialog &dialog)
    {
        return QTest::qWaitFor([&dialog]() { return button(dialog, QDialogButtonBox::Close)->isEnabled(); },
                               finishTimeout);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_librarydownloaddialog"), m_settingsDir.path());
        // Silences debug, info and warning logging, so that expected failures do not flood the
        // output.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        // The body of every successful download: a stored zip holding two spectra, Quartz 1 and
        // Calcite 2.
        m_archive = storedZip({{rruffFileName("Quartz", 1), rruffSpectrumText()},
                               {rruffFileName("Calcite", 2), rruffSpectrumText(60, 800)}});
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->listen());
    }

    // Stopping the server closes any connection still open, so nothing carries over into the next
    // test.
    void cleanup() { m_server.reset(); }

    void installsTwoLibraries()
    {
        m_server->serve("/first.zip", ok(m_archive));
        m_server->serve("/second.zip", ok(m_archive));
        LibraryDownloadDialog dialog({library("first"), library("second")});
        auto *progress = dialog.findChild<QProgressBar *>("progressBar");
        QVector<int> values;
        connect(progress, &QProgressBar::valueChanged, this, [&values](int value) { values.append(value); });

        start(dialog);
        QCOMPARE(dialog.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
        QVERIFY(waitForEnd(dialog));

        // Each library counts two steps, a download and an installation, so two libraries give 4.
        // The recorded values must never go back.
        QCOMPARE(progress->value(), 4);
        QCOMPARE(progress->maximum(), 4);
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        QVERIFY(!button(dialog, QDialogButtonBox::Cancel)->isEnabled());
        QCOMPARE(labelText(dialog, "downloadProgressLabel"), QStringLiteral("Fertig."));
        QCOMPARE(labelText(dialog, "installProgressLabel"), QStringLiteral("Fertig."));
        // A finished folder holds the two spectra, cache.tar and the archive kept as data.zip,
        // listed in sorted order.
        const QStringList files{rruffFileName("Calcite", 2), rruffFileName("Quartz", 1), "cache.tar", "data.zip"};
        for (const char *name : {"first", "second"}) {
            QCOMPARE(folderEntries(folder(name)), files);
            QCOMPARE(loadLibraryCache(folder(name)).size(), 2);
        }
        QCOMPARE(readWholeFile(folder("first") + "/data.zip"), m_archive);

        const QVector<LibraryPathEntry> installed = dialog.installedLibraryFolders();
        QCOMPARE(paths(installed), (QStringList{folder("first"), folder("second")}));
        for (const LibraryPathEntry &entry : installed) {
            // A newly installed folder is returned enabled, not marked as system or installable,
            // and with no info.
            QVERIFY(entry.enabled && !entry.system && !entry.installable && entry.info.isEmpty());
        }
        button(dialog, QDialogButtonBox::Close)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void serverCases_data()
    {
        QTest::addColumn<LocalHttpServer::Route>("route");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("failureBox");
        QTest::addColumn<QString>("downloadStatus");
        QTest::addColumn<QString>("installStatus");

        // In each row only "first" gets the route under test, while "second" always succeeds.
        const QString done = QStringLiteral("Fertig.");
        const QString failedFirst = QStringLiteral("Fehlgeschlagen: first");
        QTest::newRow("200 with Content-Length")
            << ok(m_archive) << QStringList{"first", "second"} << QStringList{"/first.zip", "/second.zip"} << QString()
            << done << done;
        QTest::newRow("200 without Content-Length")
            << ok(m_archive, false) << QStringList{"first", "second"} << QStringList{"/first.zip", "/second.zip"}
            << QString() << done << done;
        // The redirect is followed: /moved.zip is requested between the two archives, and both
        // libraries install.
        QTest::newRow("302") << status(302, "/moved.zip") << QStringList{"first", "second"}
                             << QStringList{"/first.zip", "/moved.zip", "/second.zip"} << QString() << done << done;
        // A 404 fails the first library's download; the second still downloads and installs. A
        // damaged archive downloads fine but fails the installation instead.
        QTest::newRow("404") << status(404) << QStringList{"second"} << QStringList{"/first.zip", "/second.zip"}
                             << QStringLiteral("Die Installation von 1 Bibliotheken ist fehlgeschlagen "
                                               "(1 erfolgreich installiert)")
                             << failedFirst << done;
        QTest::newRow("damaged archive") << ok("PK\x03\x04 no archive") << QStringList{"second"}
                                         << QStringList{"/first.zip", "/second.zip"}
                                         << QStringLiteral("Die Installation von 1 Bibliotheken ist fehlgeschlagen "
                                                           "(1 erfolgreich installiert)")
                                         << done << failedFirst;
    }

    void serverCases()
    {
        QFETCH(LocalHttpServer::Route, route);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, requests);
        QFETCH(QString, failureBox);

        m_server->serve("/first.zip", route);
        m_server->serve("/moved.zip", ok(m_archive));
        m_server->serve("/second.zip", ok(m_archive));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        LibraryDownloadDialog dialog({library("first"), library("second")});
        start(dialog);
        QVERIFY(waitForEnd(dialog));
        // The failure box can open after Close is enabled, so the number of boxes is awaited
        // rather than checked at once.
        QTRY_COMPARE(answerer.texts.size(), failureBox.isEmpty() ? 0 : 1);

        QStringList expected;
        for (const QString &name : installed)
            expected.append(folder(name));
        QCOMPARE(paths(dialog.installedLibraryFolders()), expected);
        QCOMPARE(m_server->requestedPaths(), requests);
        if (!failureBox.isEmpty()) {
            QVERIFY2(answerer.texts.first().startsWith(failureBox), qPrintable(answerer.texts.first()));
            // The details text differs by step: a download failure names the path, and an
            // installation failure names the folder.
            QVERIFY(details(dialog).contains(route.status == 404 ? "download failed for path '" + folder("first")
                                                                 : "Installation failed: " + folder("first")));
        }
        // The status lines say which step failed for which library.
        QTEST(labelText(dialog, "downloadProgressLabel"), "downloadStatus");
        QTEST(labelText(dialog, "installProgressLabel"), "installStatus");
        // Steps of a failed library still count as done, so the bar reads 4 of 4 with the failure
        // noted separately.
        QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->text(),
                 failureBox.isEmpty() ? QStringLiteral("Fertig: 4 von 4")
                                      : QStringLiteral("Fertig: 4 von 4, davon 1 fehlgeschlagen"));
    }

    // A download cut short leaves no percentage behind: the status lines
    // name the library whose download failed.
    void cutDownloadIsNamedAsFailed()
    {
        m_server->serve("/first.zip", stalling(QByteArray(1000, 'x'), true, 455));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        LibraryDownloadDialog dialog({library("first")});
        start(dialog);
        // 455 of 1000 bytes is 45.5%, shown truncated as 45%.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(dialog, "downloadProgressLabel"), QStringLiteral("first (45%)"),
                                  finishTimeout);
        // Destroying the server breaks the stalled connection in the middle of the download.
        m_server.reset(); // the connection breaks
        QVERIFY(waitForEnd(dialog));
        QTRY_COMPARE(answerer.texts.size(), 1);
        QCOMPARE(labelText(dialog, "downloadProgressLabel"), QStringLiteral("Fehlgeschlagen: first"));
        QCOMPARE(labelText(dialog, "installProgressLabel"), QStringLiteral("Nichts installiert."));
        // A single library is 2 steps, and both count as done even though the download failed.
        QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->text(),
                 QStringLiteral("Fertig: 2 von 2, davon 1 fehlgeschlagen"));
        QVERIFY(details(dialog).contains("download failed for path '" + folder("first") + "': "));
        QVERIFY(dialog.installedLibraryFolders().isEmpty());
    }

    // What an interrupted installation left beside the library goes at its
    // next download; names of any other shape stay.
    void leftoversOfAnInterruptedInstallationAreRemoved()
    {
        // Leftovers are named .first.download.zip, optionally followed by a dot and six
        // characters, or .first.installing- followed by six characters. The names in "others"
        // differ in their suffix length, carry an extra suffix, belong to another library or lack
        // the leading dot, so all of them must stay.
        const QStringList leftovers{".first.download.zip", ".first.download.zip.Ab12Cd", ".first.installing-Xy12Ab"};
        const QStringList others{".first.installing-Xy12Ab-old", ".first.installing-Xy12A", ".firstx.download.zip",
                                 ".other.installing-Ab12Cd", "first.download.zip", ".first.download.zip.Ab12Cd.bak",
                                 ".first.installing-Xy12Ab7"};
        for (const QString &name : leftovers + others) {
            // Names containing "installing" are created as folders, each holding a spectrum; every
            // other name is created as a plain file.
            if (name.contains(QLatin1String("installing"))) {
                QVERIFY(QDir().mkpath(m_root->filePath(name)));
                writeFixture(*m_root, name + "/" + rruffFileName("Old", 9), rruffSpectrumText());
            } else {
                writeFixture(*m_root, name, "leftover");
            }
        }
        m_server->serve("/first.zip", ok(m_archive));
        LibraryDownloadDialog dialog({library("first")});
        start(dialog);
        QVERIFY(waitForEnd(dialog));
        QCOMPARE(paths(dialog.installedLibraryFolders()), QStringList{folder("first")});

        // After the download, the root holds every name from "others" plus the new "first" folder,
        // in sorted order.
        QStringList expected = others + QStringList{"first"};
        expected.sort();
        QCOMPARE(folderEntries(m_root->path()), expected);
        // A folder that stays also keeps its contents untouched.
        QCOMPARE(folderEntries(folder(".first.installing-Xy12Ab-old")), QStringList{rruffFileName("Old", 9)});
    }

    // Cancel aborts the running download, drops the queued library and
    // requests nothing more; the half-downloaded archive is not kept.
    void cancelDuringStalledDownload_data()
    {
        QTest::addColumn<LocalHttpServer::Route>("route");
        QTest::addColumn<QString>("label");
        QTest::newRow("size unknown") << stalling(m_archive, false, 100) << QStringLiteral("first (??%)");
        QTest::newRow("455 of 1000 bytes") << stalling(QByteArray(1000, 'x'), true, 455)
                                           << QStringLiteral("first (45%)");
    }

    void cancelDuringStalledDownload()
    {
        QFETCH(LocalHttpServer::Route, route);
        QFETCH(QString, label);

        m_server->serve("/first.zip", route);
        m_server->serve("/second.zip", ok(m_archive));
        LibraryDownloadDialog dialog({library("first"), library("second")});
        start(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(dialog, "downloadProgressLabel"), label, finishTimeout);
        // No step is complete yet, and both libraries are still counted: 0 of 4.
        QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->value(), 0);
        QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->maximum(), 4);

        button(dialog, QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Waits briefly so that any further request would reach the server. Only /first.zip may
        // appear.
        QTest::qWait(500);
        QCOMPARE(m_server->requestedPaths(), QStringList{"/first.zip"});
        QVERIFY(dialog.installedLibraryFolders().isEmpty());
        // The first library's folder is left empty, so no partial archive survives in it.
        QCOMPARE(folderEntries(folder("first")), QStringList());
        QVERIFY(!QFileInfo::exists(folder("second")));
    }

    // A download that cannot be written whole fails its library and leaves
    // no archive behind.
    void failedWriteOfDownloadFailsLibrary()
    {
        // The first body is 2 << 20 bytes, twice the 1 << 20 limit held below. The second archive
        // is far smaller than the limit.
        m_server->serve("/first.zip", ok(QByteArray(2 << 20, 'x')));
        m_server->serve("/second.zip", ok(m_archive));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        LibraryDownloadDialog dialog({library("first"), library("second")});
        {
            const FileSizeLimit limit(1 << 20);
            start(dialog);
            // The limit stays in force until both archives have been requested, by which point the
            // first download has been handled.
            QVERIFY(QTest::qWaitFor([this]() { return m_server->requestedPaths().size() == 2; }, finishTimeout));
        }
        QVERIFY(waitForEnd(dialog));
        QTRY_COMPARE(answerer.texts.size(), 1);
        QCOMPARE(paths(dialog.installedLibraryFolders()), QStringList{folder("second")});
        QVERIFY(details(dialog).contains("download failed for path '" + folder("first") + "': "));
        QCOMPARE(folderEntries(folder("first")), QStringList());
    }

    // The old installation stays usable until the new archive has arrived.
    void replaceQuestion_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<LocalHttpServer::Route>("route");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<int>("steps");
        // Declining drops the first library, leaving 2 steps. Accepting keeps 4 steps, even when
        // the download then fails with 404.
        QTest::newRow("declined") << QMessageBox::No << ok(m_archive) << false << 2;
        QTest::newRow("accepted, 404") << QMessageBox::Yes << status(404) << false << 4;
        QTest::newRow("accepted") << QMessageBox::Yes << ok(m_archive) << true << 4;
    }

    void replaceQuestion()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(LocalHttpServer::Route, route);
        QFETCH(bool, replaced);
        QFETCH(int, steps);

        // Builds an existing installation of "first": an old spectrum, an old data.zip and a
        // cache. Its entries and cache bytes are kept to compare against afterwards.
        const QString oldFile = rruffFileName("Old", 9);
        QVERIFY(QDir().mkpath(folder("first")));
        writeFixture(*m_root, "first/" + oldFile, rruffSpectrumText());
        writeFixture(*m_root, "first/data.zip", "old archive");
        QVERIFY(ensureLibraryCache(folder("first")));
        const QStringList oldEntries = folderEntries(folder("first"));
        const QByteArray oldCache = readWholeFile(libraryCacheFilePath(folder("first")));

        m_server->serve("/first.zip", route);
        m_server->serve("/second.zip", ok(m_archive));
        // The first answer goes to the replace question; Ok answers a failure box if one opens.
        MessageBoxAnswerer answerer({answer, QMessageBox::Ok});
        LibraryDownloadDialog dialog({library("first"), library("second")});
        start(dialog);
        QVERIFY(waitForEnd(dialog));
        QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->maximum(), steps);

        QStringList expected{folder("second")};
        if (replaced)
            expected.prepend(folder("first"));
        QCOMPARE(paths(dialog.installedLibraryFolders()), expected);
        // /first.zip is requested only when the replacement was accepted.
        QCOMPARE(m_server->requestedPaths().contains("/first.zip"), answer == QMessageBox::Yes);
        if (replaced) {
            QVERIFY(!QFileInfo::exists(folder("first") + "/" + oldFile));
            QCOMPARE(loadLibraryCache(folder("first")).size(), 2);
        } else {
            QCOMPARE(folderEntries(folder("first")), oldEntries);
            QCOMPARE(readWholeFile(libraryCacheFilePath(folder("first"))), oldCache);
            QCOMPARE(readWholeFile(folder("first") + "/data.zip"), QByteArray("old archive"));
        }
    }

    void nothingLeftEndsAtOnce()
    {
        QVERIFY(QDir().mkpath(folder("first")));
        // The only library already exists and the replacement is declined, so nothing is left to
        // download. The dialog must finish at once without requesting anything.
        MessageBoxAnswerer answerer({QMessageBox::No});
        LibraryDownloadDialog dialog({library("first")});
        start(dialog);
        QTRY_COMPARE(answerer.texts.size(), 1);
        QVERIFY(button(dialog, QDialogButtonBox::Close)->isEnabled());
        QVERIFY(!button(dialog, QDialogButtonBox::Cancel)->isEnabled());
        QCOMPARE(labelText(dialog, "downloadProgressLabel"), QStringLiteral("Fertig."));
        QVERIFY(m_server->requestedPaths().isEmpty());
    }

    // Closing while an installation runs waits for it; that library is not
    // returned and no report reaches the destroyed dialog.
    void closeDuringInstallation()
    {
        // 1500 spectra make the installation last long enough for the dialog to be closed while it
        // still runs.
        ArchiveFiles files;
        for (int i = 0; i < 1500; ++i)
            files.append({rruffFileName(QStringLiteral("M%1").arg(i), i), rruffSpectrumText(1500, 200 + i % 900)});
        m_server->serve("/first.zip", ok(storedZip(files)));
        auto dialog = std::make_unique<LibraryDownloadDialog>(QVector<LibraryPathEntry>{library("first")});
        start(*dialog);
        // The install status naming "first" shows that its installation is under way.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(*dialog, "installProgressLabel"), QStringLiteral("first"), finishTimeout);
        dialog->close();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(dialog->installedLibraryFolders().isEmpty());
        // Destroying the dialog right after close, then waiting, gives any late report a chance to
        // arrive; it must not reach the destroyed dialog.
        dialog.reset();
        QTest::qWait(200);
    }
};

QTEST_MAIN(TestLibraryDownloadDialog)
#include "tst_librarydownloaddialog.moc"
