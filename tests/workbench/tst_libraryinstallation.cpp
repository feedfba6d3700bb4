/*
 * Tests installing a spectrum library from a downloaded ZIP archive into its library folder. Each
 * test writes an archive as "data.zip" in a folder under a fresh temporary root. It then calls
 * installLibraryArchive through a progress callback and checks the folder, the built cache and the
 * messages. The tests cover extraction rules, names that are refused or lead out of the folder,
 * size and compression limits, cancellation, and write failures. They also check that a failed run
 * leaves the earlier installation, the download and the folder permissions as they were, with
 * nothing left beside the folder.
 */
#include "fixtures.h"
#include "librarycache.h"
#include "libraryfixtures.h"
#include "libraryinstallation.h"
#include "regularfile.h"
#include "testenvironment.h"

#include <KZip>

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Messages collected by install(): lines gets every message in order, errors only those the
// callback receives with type 2.
struct Report
{
    QStringList lines;
    QStringList errors;
};

// A ZIP archive as tools write it, with deflated members.
QByteArray deflatedZip(const ArchiveFiles &files)
{
    // The archive is built entirely in memory; any failure aborts the run with qFatal so no test
    // compares against a half-written fixture.
    QBuffer buffer;
    KZip zip(&buffer);
    if (!zip.open(QIODevice::WriteOnly))
        qFatal("cannot open a ZIP archive in memory");
    for (const auto &file : files) {
        if (!zip.writeFile(file.first, file.second))
            qFatal("cannot write a ZIP member");
    }
    if (!zip.close())
        qFatal("cannot close the ZIP archive");
    // Only valid after close() has written the ZIP central directory into the buffer.
    return buffer.data();
}

} // namespace

// Test functions share a settings folder set up once and a root folder renewed before each run.
class TestLibraryInstallation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Held by pointer so init() can replace it; dropping the old QTemporaryDir removes its tree,
    // so no run sees another's files.
    std::unique_ptr<QTemporaryDir> m_root;

    // A library folder holding archive as "data.zip", inside its own parent
    // so that writes beside the folder show.
    QString libraryWithArchive(const QByteArray &archive)
    {
        // The folder is always root/libs/lib, so tests can check that libs holds nothing but "lib"
        // afterwards.
        const QString folder = m_root->filePath(QStringLiteral("libs/lib"));
        if (!QDir().mkpath(folder))
            qFatal("cannot create the library folder");
        QFile file(folder + QStringLiteral("/data.zip"));
        // A short write counts as failure too, so tests never run on a truncated archive by
        // accident.
        if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
            qFatal("cannot write the archive");
        return folder;
    }

    // Installs folder/data.zip with the given handler, defaulting to "rruff-zip", and returns the
    // installer's result.
    static bool install(const QString &folder, Report *report, const QString &handler = QStringLiteral("rruff-zip"))
    {
        // Never set, so only the archive contents decide the outcome.
        const std::atomic<bool> notCancelled{false};
        return installLibraryArchive(
            indexedLibrary(folder, QString(), handler), folder + QStringLiteral("/data.zip"),
            [report](const QString &message, int type) {
                report->lines.append(message);
                // Type 2 marks a message as an error for the tests' checks.
                if (type == 2)
                    report->errors.append(message);
            },
            notCancelled);
    }

    // Lists the names stored in the folder's cache archive, sorted so order in the archive does
    // not matter; an unreadable cache yields the single marker "<unreadable>", which no expected
    // list contains.
    static QStringList cacheMembers(const QString &folder)
    {
        QVector<SourceFileData> members;
        if (!readLibraryCacheArchive(libraryCacheFilePath(folder), &members))
            return {QStringLiteral("<unreadable>")};
        QStringList names;
        for (const SourceFileData &member : members)
            names.append(member.name);
        names.sort();
        return names;
    }

private slots:
    // Runs once before all tests: points the environment at the temporary settings folder and
    // silences debug, info and warning logging so test output shows only results.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_libraryinstallation"), m_settingsDir.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    }

    // Runs before each test function and each data row, giving every run an empty root.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    // Rows give the archive, whether installation succeeds, the folder's expected entries (sorted
    // before comparing), the sorted cache member names, and the prefix of the last error on
    // failure.
    void extractsArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("error");

        const QByteArray spectrum = rruffSpectrumText();
        const QString a = rruffFileName(QStringLiteral("Quartz"), 1);
        const QString b = rruffFileName(QStringLiteral("Calcite"), 2);
        const QString c = rruffFileName(QStringLiteral("Gypsum"), 3);
        // Replaces the last four characters with ".bin": a name ending ".txt" becomes the cache
        // member name for that file.
        const auto member = [](const QString &fileName) { return fileName.chopped(4) + QStringLiteral(".bin"); };
        // Listed Calcite before Quartz because cacheMembers() returns names sorted.
        const QStringList twoMembers{member(b), member(a)};
        const QStringList zipOnly{QStringLiteral("data.zip")};

        QTest::newRow("flat") << storedZip({{a, spectrum}, {b, spectrum}}) << true
                              << QStringList{b, a, "cache.tar", "data.zip"} << twoMembers << QString();
        // A single top-level folder is entered, but only its direct files are extracted;
        // "top/deep/" with the Gypsum file stays out of the folder and out of the cache.
        QTest::newRow("one top folder, deeper files left")
            << storedZip({{"top/", {}}, {"top/" + a, spectrum}, {"top/" + b, spectrum}, {"top/deep/" + c, spectrum}})
            << true << QStringList{b, a, "cache.tar", "data.zip"} << twoMembers << QString();
        QTest::newRow("deflated") << deflatedZip({{a, spectrum}, {b, spectrum}}) << true
                                  << QStringList{b, a, "cache.tar", "data.zip"} << twoMembers << QString();
        // With a file at the top level beside the folder, the archive is taken as flat, so only
        // the Calcite file installs.
        QTest::newRow("top folder beside a file is not entered")
            << storedZip({{"top/" + a, spectrum}, {b, spectrum}}) << true << QStringList{b, "cache.tar", "data.zip"}
            << QStringList{member(b)} << QString();
        const QByteArray whole = storedZip({{a, spectrum}, {b, spectrum}});
        // Starts with the ZIP local-header signature yet cannot be opened.
        QTest::newRow("damaged") << QByteArray("PK\x03\x04 this is no archive") << false << zipOnly << QStringList()
                                 << QStringLiteral("Failed to open zip file");
        // The first third of a stored ZIP lacks the central directory at its end, so opening fails
        // the same way.
        QTest::newRow("cut short") << whole.left(whole.size() / 3) << false << zipOnly << QStringList()
                                   << QStringLiteral("Failed to open zip file");
        // Each name is expected to be refused outright, including the names of the archive and
        // cache that the installation keeps in the folder itself.
        for (const QString &bad : {QStringLiteral(".."), QStringLiteral("a\\b.txt"), QStringLiteral("c:evil.txt"),
                                   QStringLiteral("tab\there.txt"), QStringLiteral("line\nbreak.txt"),
                                   QStringLiteral("data.zip"), QStringLiteral("cache.tar")}) {
            // HTML-escaping keeps the tag printable for names that hold characters such as a
            // backslash.
            QTest::addRow("bad name %s", qPrintable(bad.toHtmlEscaped()))
                << storedZip({{bad, spectrum}}) << false << zipOnly << QStringList()
                << QStringLiteral("Refusing to extract archive entry '%1'").arg(bad);
        }
        // Goes through the "chsopensource-zip" handler (chosen in extractsArchives by the
        // "pigment" tag prefix); the cache member name is derived from the file name by that
        // handler, not by the member lambda.
        QTest::newRow("pigment names converted")
            << storedZip({{"Lead white PB1_785_1_baseline.txt", spectrum}}) << true
            << QStringList{"Lead white PB1_785_1_baseline.txt", "cache.tar", "data.zip"}
            << QStringList{"Lead white_1__BXXXXXX__Raman__785__0__unoriented__Raman_Data_Processed__pigment_PB1.bin"}
            << QString();
    }

    // Runs one row: installs, then checks the folder, that nothing appeared beside it, and either
    // the cache and final message or the last error.
    void extractsArchives()
    {
        QFETCH(QByteArray, archive);
        QFETCH(bool, installed);
        QFETCH(QStringList, files);
        QFETCH(QStringList, members);
        QFETCH(QString, error);

        const QString folder = libraryWithArchive(archive);
        // The handler is picked by data tag, so a new pigment row must keep a tag starting with
        // "pigment".
        const bool pigments = QString(QTest::currentDataTag()).startsWith(QLatin1String("pigment"));
        Report report;
        QCOMPARE(install(folder, &report, pigments ? "chsopensource-zip" : "rruff-zip"), installed);

        QStringList expectedFiles = files;
        expectedFiles.sort();
        QCOMPARE(folderEntries(folder), expectedFiles);
        // Staging folders or extracted files beside the library folder would show up here.
        QCOMPARE(folderEntries(m_root->filePath(QStringLiteral("libs"))), QStringList{"lib"});
        if (installed) {
            QCOMPARE(cacheMembers(folder), members);
            QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join('\n')));
            // The success message is expected to be the very last line.
            QCOMPARE(report.lines.last(), QStringLiteral("Cache created for '%1'.").arg(folder));
        } else {
            QVERIFY(!report.errors.isEmpty());
            // Only a prefix is compared, so the installer may append detail after the expected
            // text.
            QVERIFY2(report.errors.last().startsWith(error), qPrintable(report.errors.join('\n')));
        }
    }

    // Files whose path leads out of the library folder are not installed
    // but named; the rest of the archive installs.
    void entriesLeadingOutAreNamed_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QStringList>("named");
        const QByteArray spectrum = rruffSpectrumText();
        const QString a = rruffFileName(QStringLiteral("Quartz"), 1);
        QTest::newRow("one level up") << storedZip({{"../evil.txt", spectrum}, {a, spectrum}})
                                      << QStringList{"../evil.txt"};
        QTest::newRow("two levels up, two files")
            << storedZip({{a, spectrum}, {"../../up/evil.txt", spectrum}, {"../other.txt", spectrum}})
            << QStringList{"../../up/evil.txt", "../other.txt"};
    }

    // Installation still succeeds; only the in-folder file, the cache and the kept archive remain.
    void entriesLeadingOutAreNamed()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QStringList, named);
        const QString folder = libraryWithArchive(archive);
        Report report;
        QVERIFY(install(folder, &report));

        const QString a = rruffFileName(QStringLiteral("Quartz"), 1);
        QCOMPARE(folderEntries(folder), (QStringList{a, "cache.tar", "data.zip"}));
        QCOMPARE(folderEntries(m_root->filePath(QStringLiteral("libs"))), QStringList{"lib"});
        // Checks two levels up as well, where "../../up/evil.txt" would land.
        QCOMPARE(folderEntries(m_root->path()), QStringList{"libs"});
        QStringList expected;
        for (const QString &path : named)
            expected.append(QStringLiteral("Skipping archive entry '%1': it lies outside the library folder").arg(path));
        // Both lists are sorted because the order in which skipped entries are reported is not
        // asserted.
        QStringList errors = report.errors;
        errors.sort();
        expected.sort();
        QCOMPARE(errors, expected);
    }

    // Header values continued without "#" give points; files that still give
    // none are named.
    void filesWithoutPointsAreNamed()
    {
        // The Albite file carries a header continued on a line without "#"; the Empty file has no
        // points at all.
        const QString continued = rruffFileName(QStringLiteral("Albite"), 4);
        const QString empty = rruffFileName(QStringLiteral("Empty"), 5);
        const QByteArray spectrum = rruffSpectrumText();
        // Builds the header, then appends the shared spectrum text from its first "100" onward as
        // the data lines.
        const QByteArray withDescription =
            "##NAMES=Albite\r\n##DESCRIPTION=Sample oriented\r\n"
            " Fiducial mark perpendicular to laser is parallel to a [1 0 0]\r\n"
            + spectrum.mid(spectrum.indexOf("100"));
        const QString folder = libraryWithArchive(
            storedZip({{continued, withDescription}, {empty, "##NAMES=Empty\r\nno data here\r\n##END=\r\n"}}));

        Report report;
        QVERIFY(install(folder, &report));
        // The file without points is the only error; the other file still installs.
        QCOMPARE(report.errors, QStringList{QStringLiteral("No spectrum read from '%1'").arg(empty)});
        const QVector<RamanLibrarySpectrum> entries = loadLibraryCache(folder);
        QCOMPARE(entries.size(), 1);
        // Exactly one cached spectrum, holding 40 x values.
        QCOMPARE(entries.first().data().x.size(), 40);
    }

    // An earlier installation's files, its cache above all, do not survive.
    void replacesEarlierInstallation()
    {
        const QString fresh = rruffFileName(QStringLiteral("Quartz"), 1);
        const QString folder = libraryWithArchive(storedZip({{fresh, rruffSpectrumText()}}));
        const QString old = rruffFileName(QStringLiteral("Old"), 9);
        // Sets up a previous installation: a stray spectrum file, a subfolder and a cache built
        // from them, all of which must vanish.
        writeFixture(*m_root, "libs/lib/" + old, rruffSpectrumText());
        QVERIFY(QDir().mkpath(folder + "/measurement"));
        QVERIFY(ensureLibraryCache(folder));

        // Gives the folder a mode other than the usual default (owner rwx, group rx), so the later
        // comparison shows the mode carries over to the new installation.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ExeGroup));
        const QFile::Permissions permissions = QFileInfo(folder).permissions();

        Report report;
        QVERIFY(install(folder, &report));
        QCOMPARE(folderEntries(folder), (QStringList{fresh, "cache.tar", "data.zip"}));
        QCOMPARE(cacheMembers(folder), QStringList{fresh.chopped(4) + ".bin"});
        // The folder is replaced, yet its permissions must match those recorded before.
        QCOMPARE(QFileInfo(folder).permissions(), permissions);
        QCOMPARE(folderEntries(m_root->filePath(QStringLiteral("libs"))), QStringList{"lib"});
    }

    // A download that is no archive, an archive that cannot be installed or
    // unpacks beyond the limits, and a cancelled installation all leave the
    // installed library as it was. Archives refused by what they declare are
    // refused before anything is written; none writes past a file size limit.
    void failedInstallationKeepsTheOldOne_data()
    {
        // Rows give the new archive, a message prefix at which to cancel (empty for none), the
        // expected last error as a regular expression, and whether staging had started.
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<QString>("error"); // pattern the last error matches from its start
        QTest::addColumn<bool>("staged");   // the new installation had begun at the first error

        const QByteArray spectrum = rruffSpectrumText();
        const QByteArray good = storedZip({{rruffFileName(QStringLiteral("Quartz"), 1), spectrum},
                                           {rruffFileName(QStringLiteral("Calcite"), 2), spectrum}});
        QTest::newRow("error page instead of an archive")
            << QByteArray("<html><body><h1>503 Service Unavailable</h1></body></html>\n") << QString()
            << QStringLiteral("Failed to open zip file") << false;
        QTest::newRow("bad entry among good ones")
            << storedZip({{rruffFileName(QStringLiteral("Quartz"), 1), spectrum},
                          {QStringLiteral("cache.tar"), "not a cache"},
                          {rruffFileName(QStringLiteral("Calcite"), 2), spectrum}})
            << QString() << QStringLiteral("Refusing to extract archive entry 'cache\\.tar'") << false;
        // Cancelling on the first "Extracting:" message lets staging begin, so staged is true.
        QTest::newRow("cancelled during extraction")
            << good << QStringLiteral("Extracting:") << QStringLiteral("Installation cancelled") << true;
        QTest::newRow("cancelled while the cache is built")
            << good << QStringLiteral("Creating cache:") << QStringLiteral("Installation cancelled") << true;

        const auto beyondRatio = [](const QString &entry) {
            return QStringLiteral("Refusing to extract archive entry '%1': the archive would unpack to more than %2 "
                                  "times its size$")
                .arg(entry)
                .arg(maxLibraryCompressionRatio);
        };
        // One byte repeated to 1 GiB compresses far beyond maxLibraryCompressionRatio, so the
        // declared sizes alone refuse it.
        QTest::newRow("one entry of 1 GiB of zeros")
            << zipArchive({repeatedMember(QStringLiteral("zeros.txt"), QByteArray(1, '\0'), qint64(1) << 30)})
            << QString() << beyondRatio(QStringLiteral("zeros\\.txt")) << false;

        // Spectrum lines, each file just under the size up to which text files
        // are read.
        const qint64 justUnderFileLimit = maxTextFileBytes - (1 << 20);
        // Each entry stays under the text-file limit, but "1 1\n" repeated compresses so well that
        // the whole archive trips the ratio check first.
        QVector<ZipMember> twelve;
        for (int i = 0; i < 12; ++i)
            twelve.append(repeatedMember(QStringLiteral("lines-%1.txt").arg(i), "1 1\n", justUnderFileLimit));
        QTest::newRow("twelve entries just under the file limit")
            << zipArchive(twelve) << QString() << beyondRatio(QStringLiteral("lines-\\d+\\.txt")) << false;

        // As many as cross the total, in an archive large enough for their
        // ratio: they share their data, and a folder that is not extracted
        // pads the archive.
        const int overTotal = int(maxLibraryUnpackedBytes / justUnderFileLimit) + 1;
        // overTotal copies of justUnderFileLimit exceed maxLibraryUnpackedBytes by construction:
        // for example a 1000-byte total and 300-byte files give 1000/300 + 1 = 4 entries, 1200
        // bytes.
        QVector<ZipMember> many{repeatedMember(QStringLiteral("lines-00.txt"), "1 1\n", justUnderFileLimit)};
        for (int i = 1; i < overTotal; ++i) {
            // Copies share the first entry's compressed data, keeping the archive small while each
            // still declares the full size.
            many.append(many.first());
            many.last().name = QStringLiteral("lines-%1.txt").arg(i, 2, 10, QLatin1Char('0'));
            many.last().sharesPrevious = true;
        }
        // Padding of overTotal * justUnderFileLimit / ratio bytes brings the archive to at least
        // the unpacked total divided by the ratio, so the ratio check passes and the total check
        // is the one that fails.
        many.append(storedMember(QStringLiteral("padding/zeros"),
                                 QByteArray(int(overTotal * justUnderFileLimit / maxLibraryCompressionRatio), '\0')));
        QTest::newRow("entries just under the file limit beyond the total")
            << zipArchive(many) << QString()
            << QStringLiteral("Refusing to extract archive entry 'lines-\\d+\\.txt': the library would unpack to "
                              "more than %1 bytes$")
                   .arg(maxLibraryUnpackedBytes)
            << false;

        // 32 MiB of zeros declared as 1024 bytes passes the checks made on declared sizes; it is
        // only caught while extracting, after staging began, hence staged is true.
        ZipMember understated = repeatedMember(QStringLiteral("short.txt"), QByteArray(1, '\0'), 32 << 20);
        understated.declaredSize = 1024;
        QTest::newRow("entry holding more than it declares")
            << zipArchive({understated}) << QString()
            << QStringLiteral("Refusing to extract archive entry 'short\\.txt': it holds more data than the 1024 "
                              "bytes it declares$")
            << true;
    }

    // Installs a first library, snapshots its files, overwrites data.zip with the row's archive
    // and installs again under a 16 MiB file size limit, then requires everything but data.zip
    // unchanged.
    void failedInstallationKeepsTheOldOne()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, cancelAt);
        QFETCH(QString, error);
        QFETCH(bool, staged);

        // The old spectrum uses different arguments (60, 700.0) so its files and cache differ from
        // those any new archive would produce.
        const QString folder =
            libraryWithArchive(storedZip({{rruffFileName(QStringLiteral("Old"), 9), rruffSpectrumText(60, 700.0)}}));
        Report oldReport;
        QVERIFY(install(folder, &oldReport));
        // data.zip is left out because it is about to be overwritten on purpose.
        QMap<QString, QByteArray> before;
        for (const QString &name : folderEntries(folder)) {
            if (name != QLatin1String("data.zip"))
                before.insert(name, readWholeFile(folder + '/' + name));
        }
        QVERIFY(before.contains(QStringLiteral("cache.tar")));
        const QFileInfo folderBefore(folder);

        QFile download(folder + QStringLiteral("/data.zip"));
        QVERIFY(download.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(download.write(archive), qint64(archive.size()));
        download.close();
        const QString libs = m_root->filePath(QStringLiteral("libs"));
        std::atomic<bool> cancelled{false};
        QStringList errors;
        QStringList besideAtFirstError;
        bool installed = true;
        {
            // Scoped so the limit is active only while installing, not while the test reads files
            // afterwards.
            const FileSizeLimit limit(16 << 20);
            installed = installLibraryArchive(
                indexedLibrary(folder, QString()), folder + QStringLiteral("/data.zip"),
                [&](const QString &message, int type) {
                    // Cancellation is requested from inside the progress callback at the chosen
                    // stage, through the same flag the installer polls.
                    if (!cancelAt.isEmpty() && message.startsWith(cancelAt))
                        cancelled = true;
                    // Records what sat beside the library folder when the first error arrived:
                    // "lib" alone means nothing was staged yet.
                    if (type == 2 && errors.isEmpty())
                        besideAtFirstError = folderEntries(libs);
                    if (type == 2)
                        errors.append(message);
                },
                cancelled);
        }

        QVERIFY(!installed);
        QVERIFY(!errors.isEmpty());
        // "\A" anchors the row's pattern to the start of the last error; patterns ending in "$"
        // must match the whole message.
        QVERIFY2(QRegularExpression(QStringLiteral("\\A(?:%1)").arg(error)).match(errors.last()).hasMatch(),
                 qPrintable(errors.join('\n')));
        QCOMPARE(besideAtFirstError.size() > 1, staged);
        QMap<QString, QByteArray> after;
        for (const QString &name : folderEntries(folder)) {
            if (name != QLatin1String("data.zip"))
                after.insert(name, readWholeFile(folder + '/' + name));
        }
        QCOMPARE(after.keys(), before.keys());
        // Compares contents, not only names, so a rewritten cache with the same name still fails.
        QVERIFY(after == before);
        // The download is left in place, byte for byte the new archive.
        QCOMPARE(readWholeFile(folder + QStringLiteral("/data.zip")), archive);
        QCOMPARE(QFileInfo(folder).permissions(), folderBefore.permissions());
        QCOMPARE(folderEntries(m_root->filePath(QStringLiteral("libs"))), QStringList{"lib"});
    }

    // With the flag already set, the installer must stop before touching anything: the old cache
    // stays, nothing is extracted, and the only message is the cancellation.
    void cancelledBeforeStartTouchesNothing()
    {
        const QString folder = libraryWithArchive(storedZip({{"a.txt", rruffSpectrumText()}}));
        writeFixture(*m_root, "libs/lib/cache.tar", "old cache");
        const std::atomic<bool> cancelled{true};
        QStringList lines;
        QVERIFY(!installLibraryArchive(
            indexedLibrary(folder, QString()), folder + QStringLiteral("/data.zip"), [&lines](const QString &message, int) { lines.append(message); },
            cancelled));
        QCOMPARE(folderEntries(folder), (QStringList{"cache.tar", "data.zip"}));
        QCOMPARE(lines, QStringList{QStringLiteral("Installation cancelled: %1").arg(folder)});
    }

    // A short write of an extracted file fails the installation.
    void shortWriteFailsInstallation()
    {
        // Writes the archive straight to disk with KZip instead of through libraryWithArchive.
        const QString folder = m_root->filePath(QStringLiteral("libs/lib"));
        QVERIFY(QDir().mkpath(folder));
        {
            KZip zip(folder + QStringLiteral("/data.zip"));
            QVERIFY(zip.open(QIODevice::WriteOnly));
            // The text is several MiB unpacked but compresses enough to pass the ratio check, so
            // the failure comes from the 1 MiB write limit below.
            const QByteArray big = rruffSpectrumText(150000); // several MiB, compressing a few times
            QVERIFY(zip.writeFile(QStringLiteral("big.txt"), big));
            QVERIFY(zip.close());
        }
        Report report;
        bool installed = true;
        {
            const FileSizeLimit limit(1 << 20);
            installed = install(folder, &report);
        }

        QVERIFY(!installed);
        // Written into the new installation beside the library folder.
        const QRegularExpression written(QStringLiteral("^Failed to write '%1/\\.lib\\.installing-\\w+/big\\.txt'")
                                             .arg(QRegularExpression::escape(m_root->filePath(QStringLiteral("libs")))));
        // The error names the file inside a ".lib.installing-" staging folder under libs, showing
        // extraction goes beside the library folder, not into it.
        QVERIFY2(written.match(report.errors.last()).hasMatch(), qPrintable(report.errors.join('\n')));
        QCOMPARE(folderEntries(m_root->filePath(QStringLiteral("libs"))), QStringList{"lib"});
        // No cache existed before, and none may be left after the failed run.
        QVERIFY(!QFileInfo::exists(libraryCacheFilePath(folder)));
    }
};

// Provides main() with a QCoreApplication only, since no test needs a GUI.
QTEST_GUILESS_MAIN(TestLibraryInstallation)
#include "tst_libraryinstallation.moc"
