/*
 * Tests the per-folder library cache: text spectra and measurement folders in a library folder are
 * parsed and written as flat .bin members of cache.tar, and later loaded back. GNU tar is run as
 * an independent reader and writer, to list members, extract them and build damaged archives.
 * Separate cachebuilder processes cover builds that run at the same time, the folder lock and file
 * size limits, and QtConcurrent covers threads within one process. A Watchdog ends the run if
 * loading a damaged archive never returns. m_scratch holds the reference member bytes that
 * expectedMemberBytes writes, and m_settings isolates the settings.
 */
#include "fixtures.h"
#include "librarycache.h"
#include "measurementfixtures.h"
#include "spectrumfiles.h"
#include "testenvironment.h"

#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using Spectrum = RamanData<Wavenumbers>;

namespace {

// A complete record-style file name with eight fields. It is used as a real member name, and as
// the single name the converter hands out in sharedMemberNameIsWrittenOnce.
const QString quartzName = QStringLiteral("Quartz__R040031__Raman__532__0__unoriented__Raman_Data_Processed__12345");

// Deterministic data: x rises from 100 in steps of 0.75, shifted by seed times 0.001 so that seeds
// differ. y is (i times 7919 plus seed times 104729) mod 1000, divided by 7. For seed 0 and i 1, x
// is 100.75 and y is 919/7.
Spectrum makeSpectrum(int seed, int points)
{
    Spectrum s;
    for (int i = 0; i < points; ++i) {
        s.x.append(100.0 + 0.75 * i + seed * 1e-3);
        s.y.append(double((i * 7919LL + seed * 104729LL) % 1000) / 7.0);
    }
    return s;
}

// Seventeen significant digits make each printed double parse back to the same value. The crlf
// variant adds "##" header lines, a comma separator and CRLF line ends, to exercise the other text
// layout.
QByteArray spectrumText(int seed, int points, bool crlf = false)
{
    const Spectrum s = makeSpectrum(seed, points);
    QByteArray text = crlf ? "##NAMES=x\r\n##RRUFFID=R1\r\n" : "# Name: x\n";
    for (int i = 0; i < points; ++i) {
        text += QByteArray::number(s.x[i], 'g', 17) + (crlf ? ", " : " ") + QByteArray::number(s.y[i], 'g', 17);
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}

// completeBaseName removes only the last suffix, so "Abenakiite-(Ce)__…__X7.TXT" becomes
// "Abenakiite-(Ce)__…__X7.bin".
QString memberName(const QString &textName)
{
    return QFileInfo(textName).completeBaseName() + QStringLiteral(".bin");
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Every file below folder, relative to it, hidden ones included.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and System are included so that a leftover lock or temporary file would show up in
    // the comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    std::sort(files.begin(), files.end());
    return files;
}

// Sorted, so comparisons do not depend on the order in which entries load.
QStringList names(const QVector<RamanLibrarySpectrum> &entries)
{
    QStringList result;
    for (const RamanLibrarySpectrum &entry : entries)
        result.append(entry.info().name);
    std::sort(result.begin(), result.end());
    return result;
}

// GNU tar, as an independent reader and writer of archives.
QByteArray runTar(const QStringList &args, bool *ok)
{
    // On failure, whatever tar wrote to stdout is still returned, and the caller decides by ok.
    QProcess tar;
    tar.start(QStringLiteral("tar"), args);
    *ok = tar.waitForFinished(60000) && tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
    if (!*ok)
        qWarning() << "tar" << args << "failed:" << tar.readAllStandardError();
    return tar.readAllStandardOutput();
}

QStringList tarListing(const QString &archive)
{
    bool ok = false;
    const QByteArray out = runTar({QStringLiteral("-tf"), archive}, &ok);
    // Returns a marker instead of an empty list, so a failed tar can never look like an empty
    // archive.
    if (!ok)
        return {QStringLiteral("<tar failed>")};
    QStringList list = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(list.begin(), list.end());
    return list;
}

QByteArray tarMember(const QString &archive, const QString &member)
{
    bool ok = false;
    // -xOf writes the member's content to stdout instead of to disk.
    const QByteArray out = runTar({QStringLiteral("-xOf"), archive, member}, &ok);
    return ok ? out : QByteArray("<tar failed>");
}

// The bytes the spectrum file writer produces for the spectrum parsed from
// a text file: what its cache member must hold.
QByteArray expectedMemberBytes(const QString &textPath, const QTemporaryDir &scratch)
{
    const QString path = scratch.filePath(QStringLiteral("expected.bin"));
    // Each call overwrites the same expected.bin, so the bytes are read back right away.
    if (!writeBinarySpectrum(loadSpectrumDataFromCSV(textPath), path))
        return "<write failed>";
    return readWholeFile(path);
}

// The caller owns the returned process and must delete it. With a prefix, the builder runs under
// "/bin/sh -c" so that ulimit and trap apply first. exec then replaces the shell, and the builder
// path, mode and folder arrive as $0, $1 and $2. Builder errors go to the test's own stderr.
QProcess *startBuilder(const QString &mode, const QString &folder, const QString &shellPrefix = QString())
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (shellPrefix.isEmpty())
        process->start(QStringLiteral(CACHEBUILDER_PATH), {mode, folder});
    else
        process->start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), shellPrefix + QStringLiteral("; exec \"$0\" \"$1\" \"$2\""),
                        QStringLiteral(CACHEBUILDER_PATH), mode, folder});
    return process;
}

// Ends the test program when the work in its scope has not ended within a
// generous time: a reader caught in an endless loop fails the test, a slow
// machine does not.
class Watchdog
{
public:
    // The thread waits up to the given number of seconds for m_done. qFatal aborts the whole test
    // program. The predicate also covers a destructor that sets m_done before the thread starts
    // waiting.
    explicit Watchdog(const char *what, int seconds = 60)
        : m_thread([this, what, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_ended.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
                qFatal("%s did not end within %d s", what, seconds);
        })
    {
    }

    // m_done is set under the mutex before notifying, so the wakeup cannot be missed. Joining
    // keeps the thread from using members after they are destroyed.
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    // Declared last because members start in declaration order: the thread must not run before the
    // mutex, condition and flag exist.
    std::thread m_thread;
};

} // namespace

class TestLibraryCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Scratch space for expectedMemberBytes; it is shared by all slots.
    QTemporaryDir m_scratch;

    // A library folder with text spectra named after library records.
    static QString makeFolder(const QTemporaryDir &root, const QString &name, int count, int points)
    {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i)
            writeFixture(root,
                         name + QStringLiteral("/M%1__R%1__Raman__532__0__unoriented__Raman_Data_Processed__%1.txt").arg(i),
                         spectrumText(i, points));
        return folder;
    }

    // Our archive must be complete and hold exactly what the folder's text
    // spectra parse to.
    void verifyArchiveOfFolder(const QString &folder, int count, int points)
    {
        // Besides the member count, only the first, middle and last members are compared byte for
        // byte with a fresh parse, to keep the check quick.
        const QString archive = libraryCacheFilePath(folder);
        const QStringList listing = tarListing(archive);
        QCOMPARE(listing.size(), count);
        for (int i : {0, count / 2, count - 1}) {
            const QString text = QStringLiteral("M%1__R%1__Raman__532__0__unoriented__Raman_Data_Processed__%1.txt").arg(i);
            const QByteArray bytes = tarMember(archive, memberName(text));
            // Each member holds 16 bytes per point, for example 500 points give 8000 bytes.
            QCOMPARE(bytes.size(), points * 16);
            QCOMPARE(bytes, expectedMemberBytes(folder + QLatin1Char('/') + text, m_scratch));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QVERIFY(m_scratch.isValid());
        isolateTestEnvironment(QStringLiteral("tst_librarycache"), m_settings.path());
        // Debug and info output are silenced, but warnings still reach QtTest, so the
        // ignoreMessage checks keep working.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void archivePath()
    {
        // The trailing slash is kept rather than normalized: "/libs/rruff/" gives a double slash.
        QCOMPARE(libraryCacheFilePath(QStringLiteral("/libs/rruff")), QStringLiteral("/libs/rruff/cache.tar"));
        QCOMPARE(libraryCacheFilePath(QStringLiteral("/libs/rruff/")), QStringLiteral("/libs/rruff//cache.tar"));
    }

    // Only .txt files directly in the folder become entries, with the suffix in any letter case.
    // Hidden files, subfolders and a folder named folder.txt are skipped. The order ignores letter
    // case (a, B, c), and a file with no numbers still gives an entry with empty data.
    void readsFolderEntriesInOrder()
    {
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("lib/sub")));
        QDir().mkpath(root.filePath(QStringLiteral("lib/folder.txt")));
        writeFixture(root, QStringLiteral("lib/c.txt"), spectrumText(3, 5));
        writeFixture(root, QStringLiteral("lib/B.txt"), spectrumText(2, 5, true));
        writeFixture(root, QStringLiteral("lib/a.txt"), spectrumText(1, 5));
        writeFixture(root, QStringLiteral("lib/notes.TXT"), spectrumText(4, 5));
        writeFixture(root, QStringLiteral("lib/empty.txt"), "# nothing\n");
        writeFixture(root, QStringLiteral("lib/.hidden.txt"), spectrumText(5, 5));
        writeFixture(root, QStringLiteral("lib/readme.md"), spectrumText(6, 5));
        writeFixture(root, QStringLiteral("lib/sub/inner.txt"), spectrumText(7, 5));
        const QString folder = root.filePath(QStringLiteral("lib"));

        const QVector<RamanLibrarySpectrum> entries = readTextSpectraFromDirectory(folder);
        QStringList order;
        for (const RamanLibrarySpectrum &entry : entries)
            order.append(entry.info().name);
        QCOMPARE(order, (QStringList{"a", "B", "c", "empty", "notes"}));
        const QStringList files{"a.txt", "B.txt", "c.txt", "empty.txt", "notes.TXT"};
        for (int i = 0; i < files.size(); ++i) {
            const Spectrum expected = loadSpectrumDataFromCSV(folder + QLatin1Char('/') + files[i]);
            QCOMPARE(entries[i].data().x, expected.x);
            QCOMPARE(entries[i].data().y, expected.y);
        }
        QVERIFY(entries[3].data().x.isEmpty());

        // The converter renames for parsing only; the file itself is read.
        const QVector<RamanLibrarySpectrum> converted =
            readTextSpectraFromDirectory(folder, [](const QString &name) { return QStringLiteral("X") + name; });
        QCOMPARE(converted.size(), 5);
        QCOMPARE(converted[0].info().name, QStringLiteral("Xa"));
        // Equality covers more than the name: the converted entry equals the unconverted one even
        // though its name differs.
        QVERIFY(converted[0] == entries[0]);
    }

    void archiveHoldsTheParsedSpectra()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("lib"));
        QDir().mkpath(folder + QStringLiteral("/not-a-measurement"));
        writeFixture(root, QStringLiteral("lib/not-a-measurement/x.txt"), spectrumText(9, 4));
        // The four files cover a CRLF file with 300 points, an upper-case suffix, a name with too
        // few fields and a file without numbers. A subfolder that is not a measurement must not
        // add a member.
        const QStringList texts{quartzName + QStringLiteral(".txt"),
                                QStringLiteral("Abenakiite-(Ce)__R060065__Raman__780__0__unoriented__P__X7.TXT"),
                                QStringLiteral("Calcite__R050048__Raman__532.txt"),
                                QStringLiteral("Broken__R1__Raman__532__0__u__p__1.txt")};
        writeFixture(root, QStringLiteral("lib/") + texts[0], spectrumText(1, 300, true));
        writeFixture(root, QStringLiteral("lib/") + texts[1], spectrumText(2, 120));
        writeFixture(root, QStringLiteral("lib/") + texts[2], spectrumText(3, 2));
        writeFixture(root, QStringLiteral("lib/") + texts[3], "no numbers here\n");
        const QStringList sources = filesBelow(folder);

        QVERIFY(ensureLibraryCache(folder));
        const QString archive = libraryCacheFilePath(folder);
        QStringList expectedNames;
        for (const QString &text : texts)
            expectedNames.append(memberName(text));
        // A name with too few fields gets its missing fields filled with underscores in the member
        // name.
        expectedNames[2] = QStringLiteral("Calcite__R050048__Raman__532________.bin");
        std::sort(expectedNames.begin(), expectedNames.end());
        QCOMPARE(tarListing(archive), expectedNames);
        for (int i = 0; i < texts.size(); ++i) {
            const QString member = i == 2 ? QStringLiteral("Calcite__R050048__Raman__532________.bin") : memberName(texts[i]);
            QCOMPARE(tarMember(archive, member), expectedMemberBytes(folder + QLatin1Char('/') + texts[i], m_scratch));
        }
        // The file without numbers still gets a member, but it holds zero bytes.
        QVERIFY(tarMember(archive, memberName(texts[3])).isEmpty());

        // Only the archive was added: no member files, lock or temporary file.
        QCOMPARE(filesBelow(folder), sorted(QStringList(sources) << QStringLiteral("cache.tar")));

        // Loading gives the same entries; the empty member is reported.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Empty data in cache for \"%1\"")
                                                          .arg(memberName(texts[3]))));
        const QVector<RamanLibrarySpectrum> loaded = loadLibraryCache(folder);
        // Broken is left out of the loaded entries because its member is empty.
        QCOMPARE(names(loaded), (QStringList{"Abenakiite-(Ce)", "Calcite", "Quartz"}));
        for (const RamanLibrarySpectrum &entry : loaded) {
            if (entry.info().name == QLatin1String("Quartz")) {
                // The ident number comes from the last name field, not from the R number.
                QCOMPARE(entry.info().identNumber, QStringLiteral("12345"));
                QCOMPARE(entry.data().x, loadSpectrumDataFromCSV(folder + QLatin1Char('/') + texts[0]).x);
            }
        }
    }

    // A measurement folder inside a library folder is one entry: its first
    // location's processed spectrum, named after the final identification,
    // with the spectrum's hash as ident number. A typed name can not reach
    // outside the folder or inside the archive.
    void measurementFoldersBecomeEntries_data()
    {
        QTest::addColumn<QString>("mineral");
        QTest::addColumn<QString>("member");
        // %1 is replaced by the spectrum hash. The "/" in a typed name becomes "-", so
        // "../x/Quartz" stays inside the archive.
        QTest::newRow("plain name") << "Quartz" << "Quartz__BXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__%1.bin";
        QTest::newRow("path in the name") << "../x/Quartz"
                                          << "..-x-Quartz__BXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__%1.bin";
    }

    void measurementFoldersBecomeEntries()
    {
        QFETCH(QString, mineral);
        QFETCH(QString, member);

        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("lib"));
        QDir().mkpath(folder);
        // Stores a fixture measurement as the specimen subfolder. The no-metadata folder next to
        // it must be skipped, which is why exactly one entry is expected.
        SaveData stored = measurement(2, 5);
        stored.sector(0)->identification_data.mineral_final_identification = mineral;
        QVERIFY(stored.storeToFolder(folder, QStringLiteral("specimen"), SaveData::allSectors));
        QDir().mkpath(folder + QStringLiteral("/no-metadata"));

        SaveData reloaded;
        // Reloaded from disk, so the hash and the y values compared below are those of the stored
        // spectrum.
        QVERIFY(reloaded.load(folder + QStringLiteral("/specimen"), SaveData::PartMetadata | SaveData::PartData));
        const Spectrum processed = reloaded.sectors().first().exposure_data.processedSpectrum;
        const QString hash = spectrumHash(processed);

        const QVector<RamanLibrarySpectrum> entries = readTextSpectraFromDirectory(folder);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].info().name, mineral);
        QCOMPARE(entries[0].info().identNumber, hash);
        QCOMPARE(entries[0].data().y, processed.y);

        QVERIFY(ensureLibraryCache(folder));
        QCOMPARE(tarListing(libraryCacheFilePath(folder)), QStringList{member.arg(hash)});
        // Checks that the typed path did not create anything next to lib.
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("x"))));
        const QVector<RamanLibrarySpectrum> loaded = loadLibraryCache(folder);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].data().y, processed.y);
    }

    // Enough data to be read in several pieces, and one member larger than
    // any piece: every entry comes back, in the order written.
    void largeArchiveRoundTrip()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("lib"));
        QDir().mkpath(folder);
        QVector<RamanLibrarySpectrum> entries;
        for (int i = 0; i < 300; ++i) {
            RamanLibrarySpectrum entry;
            // Entry 150 has 1,200,000 points, or 19.2 MB at 16 bytes a point, which is larger than
            // any read piece. The other 299 entries add about 23.9 MB.
            QVERIFY(entry.setDataFromBytes(binarySpectrumBytes(makeSpectrum(i, i == 150 ? 1200000 : 5000))));
            entry.setInfoFromFileName(QStringLiteral("E%1__R%1__Raman__532__0__u__p__%1.bin").arg(i));
            entries.append(entry);
        }
        QVERIFY(writeLibraryCacheArchive(folder, entries));
        // 40 << 20 is evaluated before the comparison. The archive's roughly 43 MB passes the
        // 41,943,040-byte bound.
        QVERIFY(QFileInfo(libraryCacheFilePath(folder)).size() > 40 << 20);

        const QVector<RamanLibrarySpectrum> loaded = loadLibraryCache(folder);
        QCOMPARE(loaded.size(), entries.size());
        // Compared by index, so the load must keep the order in which the entries were written.
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(loaded[i].info().name, entries[i].info().name);
            QVERIFY(loaded[i] == entries[i]);
        }
    }

    // ensureLibraryCache must not rewrite an archive that exists, even when the folder has gained
    // a file. rebuildLibraryCache always rewrites it.
    void existingArchiveIsLeftAlone()
    {
        QTemporaryDir root;
        const QString folder = makeFolder(root, QStringLiteral("lib"), 3, 10);
        QVERIFY(ensureLibraryCache(folder));
        const QString archive = libraryCacheFilePath(folder);
        const QByteArray before = readWholeFile(archive);
        const QDateTime modified = QFileInfo(archive).lastModified();

        writeFixture(root, QStringLiteral("lib/New__R9__Raman__532__0__u__p__9.txt"), spectrumText(9, 10));
        // The pause lets a rewrite show a later modification time. The byte comparison would catch
        // one anyway.
        QThread::msleep(20);
        QVERIFY(ensureLibraryCache(folder));
        QCOMPARE(readWholeFile(archive), before);
        QCOMPARE(QFileInfo(archive).lastModified(), modified);
        QCOMPARE(tarListing(archive).size(), 3);

        // A rebuild picks the new file up.
        QVERIFY(rebuildLibraryCache(folder));
        QCOMPARE(tarListing(archive).size(), 4);
    }

    void emptyFolderGivesEmptyValidArchive()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("lib"));
        QDir().mkpath(folder);
        QVERIFY(ensureLibraryCache(folder));
        QCOMPARE(tarListing(libraryCacheFilePath(folder)), QStringList());
        // Pre-filled with one member to show that reading replaces the list instead of adding to
        // it.
        QVector<SourceFileData> members{{QStringLiteral("x"), QByteArray("y")}};
        QVERIFY(readLibraryCacheArchive(libraryCacheFilePath(folder), &members));
        QVERIFY(members.isEmpty());
        QVERIFY(loadLibraryCache(folder).isEmpty());
    }

    void missingFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("gone"));
        const QRegularExpression noSuchDirectory(QStringLiteral("^no such directory:"));
        QTest::ignoreMessage(QtWarningMsg, noSuchDirectory);
        QVERIFY(readTextSpectraFromDirectory(folder).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, noSuchDirectory);
        QVERIFY(!ensureLibraryCache(folder));
        QTest::ignoreMessage(QtWarningMsg, noSuchDirectory);
        // Loading warns twice: once that the folder is missing and once that the archive cannot be
        // read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to read library cache archive:")));
        QVERIFY(loadLibraryCache(folder).isEmpty());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("gone"))));
    }

    // Two entries with one member name: one member, the last one's content,
    // also when the build reads them in different batches.
    void sharedMemberNameIsWrittenOnce_data()
    {
        QTest::addColumn<int>("paddingLines");
        QTest::newRow("small files") << 0;
        // Each padding line is 16 bytes, so one more line than half a batch divided by 16 makes
        // each file larger than half a batch. The two files can then not share one batch.
        QTest::newRow("each file over half a batch") << int(libraryCacheBuildBatchBytes / 2 / 16 + 1);
    }

    void sharedMemberNameIsWrittenOnce()
    {
        QFETCH(int, paddingLines);
        const QByteArray padding = QByteArray("# padding lines\n").repeated(paddingLines);
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("lib")));
        writeFixture(root, QStringLiteral("lib/a.txt"), padding + spectrumText(1, 8));
        writeFixture(root, QStringLiteral("lib/b.txt"), padding + spectrumText(2, 8));
        const QString folder = root.filePath(QStringLiteral("lib"));
        // The converter gives both files the same record name. b.txt is read after a.txt, so its
        // content must be the one that stays.
        QVERIFY(ensureLibraryCache(folder, [](const QString &) { return quartzName + QStringLiteral(".txt"); }));
        const QString archive = libraryCacheFilePath(folder);
        QCOMPARE(tarListing(archive), QStringList{quartzName + QStringLiteral(".bin")});
        QCOMPARE(tarMember(archive, quartzName + QStringLiteral(".bin")),
                 expectedMemberBytes(folder + QStringLiteral("/b.txt"), m_scratch));
        QCOMPARE(loadLibraryCache(folder).size(), 1);
    }

    // Record text typed by users never leaves the archive's top folder.
    void unsafeRecordTextStaysAMember()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("a/b/lib"));
        QDir().mkpath(folder);
        // The set covers parent steps, a subfolder, a drive path, an absolute path, a bare "..",
        // and characters that Windows rejects in file names. Each is used as both the name and the
        // ident.
        const QStringList unsafe{"../../outside", "sub/dir", "C:\\x", "/abs", "..", "a*b?<c>|\"d\""};
        QVector<RamanLibrarySpectrum> entries;
        for (int i = 0; i < unsafe.size(); ++i) {
            RamanLibrarySpectrum entry;
            QVERIFY(entry.setDataFromBytes(binarySpectrumBytes(makeSpectrum(i, 4))));
            rruff_infos info;
            info.name = unsafe[i];
            info.identNumber = unsafe[i];
            entry.setInfo(info);
            entries.append(entry);
        }
        QVERIFY(writeLibraryCacheArchive(folder, entries));

        // Only the archive exists below the root, so no member was written outside lib.
        QCOMPARE(filesBelow(root.path()), QStringList{"a/b/lib/cache.tar"});
        const QStringList listing = tarListing(libraryCacheFilePath(folder));
        QCOMPARE(listing.size(), unsafe.size());
        for (const QString &member : listing) {
            QVERIFY2(!member.contains(QLatin1Char('/')) && !member.contains(QLatin1Char('\\')), qPrintable(member));
        }
        bool ok = false;
        const QString verbose = QString::fromUtf8(runTar({QStringLiteral("-tvf"), libraryCacheFilePath(folder)}, &ok));
        QVERIFY(ok);
        // In GNU tar's verbose listing a leading '-' in the mode marks a regular file, so no
        // folder or link members were made.
        for (const QString &line : verbose.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(QLatin1Char('-')), qPrintable(line));
        QCOMPARE(loadLibraryCache(folder).size(), unsafe.size());
    }

    // When rebuilt is true, the whole archive is unreadable, so it is replaced by one built from
    // the folder. When it is false, tar can read the archive and only the bad member is skipped,
    // leaving the file unchanged. warning is a substring of the expected message, and an empty one
    // checks no specific message.
    void damagedArchives_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<QString>("warning");

        QTest::newRow("empty file") << "empty" << true << "is empty or cut short";
        QTest::newRow("cut in a header") << "cut-header" << true << "is empty or cut short";
        QTest::newRow("cut in a member at a block end") << "cut-member-block" << true << "runs past the end";
        QTest::newRow("cut in a member") << "cut-member" << true << "is empty or cut short";
        QTest::newRow("cut after the first member") << "cut-boundary" << true << "does not end in end-of-archive";
        QTest::newRow("cut after the last member") << "cut-before-end" << true << "does not end in end-of-archive";
        QTest::newRow("cut in the end blocks") << "cut-end" << true << "does not end in end-of-archive";
        QTest::newRow("not a tar archive") << "garbage" << true << "";
        QTest::newRow("negative member size") << "negative-size" << true << "has a header without a valid size";
        QTest::newRow("negative size behind a folder's data") << "negative-behind-folder" << true
                                                              << "has a folder or link with data";
        QTest::newRow("negative size behind a base-256 size") << "negative-behind-base-256" << true
                                                              << "has a header without a valid size";
        QTest::newRow("negative size behind a long folder name") << "negative-behind-long-name" << true
                                                                 << "has a folder or link with data";
        QTest::newRow("directory member") << "directory" << false << "not a plain file: \"dir\"";
        QTest::newRow("member with / in its name") << "slash" << false << "not a plain file: \"sub\"";
        QTest::newRow("symbolic link member") << "symlink" << false << "not a plain file: \"Link__R1__Raman__1.bin\"";
        QTest::newRow("member of a partial point") << "partial" << false << "not a whole number of points";
        QTest::newRow("empty member") << "empty-member" << false << "Empty data in cache for";
    }

    // A damaged archive never hides the folder: unreadable archives are
    // rebuilt from the folder, bad members are skipped, other folders load.
    void damagedArchives()
    {
        QFETCH(QString, damage);
        QFETCH(bool, rebuilt);
        QFETCH(QString, warning);

        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("lib"));
        const QString staging = root.filePath(QStringLiteral("staging"));
        QDir().mkpath(folder);
        QDir().mkpath(staging);
        writeFixture(root, QStringLiteral("lib/Source__R1__Raman__532__0__u__p__1.txt"), spectrumText(1, 10));
        const QString other = makeFolder(root, QStringLiteral("other"), 2, 10);
        const QString archive = libraryCacheFilePath(folder);

        // A good archive of our own with a member of 100 points first.
        RamanLibrarySpectrum good;
        QVERIFY(good.setDataFromBytes(binarySpectrumBytes(makeSpectrum(5, 100))));
        good.setInfoFromFileName(QStringLiteral("Good__R1__Raman__532__0__u__p__1.bin"));
        // A copy under a second name, so the valid archive has two members with identical data.
        RamanLibrarySpectrum second = good;
        second.setInfoFromFileName(QStringLiteral("Second__R1__Raman__532__0__u__p__2.bin"));
        // The good member's bytes also go to staging, so GNU tar can rebuild archives from the
        // same member.
        writeFixture(root, QStringLiteral("staging/Good__R1__Raman__532__0__u__p__1.bin"),
                     binarySpectrumBytes(good.data()));
        QVERIFY(writeLibraryCacheArchive(folder, {good, second}));
        const QByteArray valid = readWholeFile(archive);
        // Layout: header, 1600 bytes of data in 4 blocks, header, data, end.
        QCOMPARE(valid.size(), 2 * (512 + 2048) + 1024);

        QStringList tarMembers{QStringLiteral("Good__R1__Raman__532__0__u__p__1.bin")};
        if (damage == QLatin1String("empty")) {
            writeFixture(root, QStringLiteral("lib/cache.tar"), QByteArray());
        } else if (damage == QLatin1String("cut-header")) {
            // 2560 is one header plus four data blocks, so adding 100 bytes cuts inside the second
            // header.
            writeFixture(root, QStringLiteral("lib/cache.tar"), valid.left(2560 + 100));
        } else if (damage == QLatin1String("cut-member-block")) {
            // Ends exactly at a block boundary inside the first member's data, two of its four
            // blocks in.
            writeFixture(root, QStringLiteral("lib/cache.tar"), valid.left(512 + 1024));
        } else if (damage == QLatin1String("cut-boundary")) {
            // The archive stops cleanly after the first member, with no second header and no end
            // blocks.
            writeFixture(root, QStringLiteral("lib/cache.tar"), valid.left(2560));
        } else if (damage == QLatin1String("cut-before-end")) {
            writeFixture(root, QStringLiteral("lib/cache.tar"), valid.left(2 * 2560));
        } else if (damage == QLatin1String("cut-end")) {
            writeFixture(root, QStringLiteral("lib/cache.tar"), valid.left(2 * 2560 + 512));
        } else if (damage == QLatin1String("cut-member")) {
            writeFixture(root, QStringLiteral("lib/cache.tar"), valid.left(512 + 700));
        } else if (damage == QLatin1String("garbage")) {
            // 4096 bytes of a fixed pattern that is not a tar header. No particular message is
            // required.
            QByteArray noise(4096, 'x');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 131 + 7) % 251);
            writeFixture(root, QStringLiteral("lib/cache.tar"), noise);
        } else if (damage.startsWith(QLatin1String("negative"))) {
            // KTar alone seeks back onto a header of negative size for ever; it
            // reads the data of a folder, or of a size it cannot read, as headers.
            const auto header = [&valid](const QByteArray &name, char type, const QByteArray &size) {
                // Starts from a real header of our own and overwrites the standard ustar name
                // field (offset 0), size field (offset 124) and type flag (offset 156).
                QByteArray block = valid.left(512);
                block.replace(0, 100, name.leftJustified(100, '\0'));
                block.replace(124, 12, size);
                block[156] = type;
                return block;
            };
            const QByteArray negative = header("Loop__R1__Raman__1.bin", '0', "-0000002400 ");
            QByteArray archiveBytes = negative;
            if (damage == QLatin1String("negative-behind-folder"))
                archiveBytes.prepend(header("dir/", '5', "00000001000 "));
            else if (damage == QLatin1String("negative-behind-base-256"))
                archiveBytes.prepend(header("Big__R1__Raman__1.bin", '0', QByteArray("\x80\0\0\0\0\0\0\0\0\0\2\0", 12)));
            else if (damage == QLatin1String("negative-behind-long-name"))
                archiveBytes.prepend(header("././@LongLink", 'L', "00000000005 ") + QByteArray("dir/").leftJustified(512, '\0')
                                     + header("x", '0', "00000001000 "));
            // The 1024 zero bytes are tar's two end-of-archive blocks.
            writeFixture(root, QStringLiteral("lib/cache.tar"), archiveBytes + QByteArray(1024, '\0'));
        } else if (damage == QLatin1String("directory")) {
            QDir().mkpath(staging + QStringLiteral("/dir"));
            tarMembers << QStringLiteral("dir");
        } else if (damage == QLatin1String("slash")) {
            QDir().mkpath(staging + QStringLiteral("/sub"));
            writeFixture(root, QStringLiteral("staging/sub/Inner__R1__Raman__532__0__u__p__3.bin"),
                         binarySpectrumBytes(makeSpectrum(2, 4)));
            tarMembers << QStringLiteral("sub/Inner__R1__Raman__532__0__u__p__3.bin");
        } else if (damage == QLatin1String("symlink")) {
            QVERIFY(QFile::link(QStringLiteral("Good__R1__Raman__532__0__u__p__1.bin"),
                                staging + QStringLiteral("/Link__R1__Raman__1.bin")));
            tarMembers << QStringLiteral("Link__R1__Raman__1.bin");
        } else if (damage == QLatin1String("partial")) {
            writeFixture(root, QStringLiteral("staging/Odd__R1__Raman__1.bin"), QByteArray(33, '\x01'));
            tarMembers << QStringLiteral("Odd__R1__Raman__1.bin");
        } else if (damage == QLatin1String("empty-member")) {
            writeFixture(root, QStringLiteral("staging/Nothing__R1__Raman__1.bin"), QByteArray());
            tarMembers << QStringLiteral("Nothing__R1__Raman__1.bin");
        }
        // Cases with valid tar framing are written by GNU tar from staging: the good member plus
        // the bad one.
        if (!rebuilt) {
            bool ok = false;
            runTar(QStringList{QStringLiteral("-cf"), archive, QStringLiteral("-C"), staging} + tarMembers, &ok);
            QVERIFY(ok);
        }
        // Snapshot of the damaged file, so the end can show that a readable archive was left
        // untouched.
        const QByteArray damaged = readWholeFile(archive);

        if (rebuilt)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to read library cache archive:")));
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

        QStringList loaded;
        {
            // Only the loading inside this scope is timed. The watchdog stops when the closing
            // brace destroys it.
            const Watchdog watchdog("loading the library folders");
            // The other folder loads too, showing that a damaged archive in one folder does not
            // affect another.
            for (const QString &f : {folder, other})
                loaded += names(loadLibraryCache(f));
        }
        std::sort(loaded.begin(), loaded.end());
        // A rebuilt archive holds only the folder's Source text. A kept archive yields only Good,
        // because every bad member is skipped.
        const QStringList fromLib = rebuilt ? QStringList{"Source"} : QStringList{"Good"};
        QCOMPARE(loaded, sorted(fromLib + QStringList{"M0", "M1"}));

        if (rebuilt) {
            QVector<SourceFileData> members;
            QVERIFY(readLibraryCacheArchive(archive, &members));
            QCOMPARE(members.size(), 1);
            QCOMPARE(tarListing(archive), QStringList{"Source__R1__Raman__532__0__u__p__1.bin"});
        } else {
            QCOMPARE(readWholeFile(archive), damaged);
        }
        // Neither a rebuild nor a skipped member leaves extra files in the folder.
        QCOMPARE(filesBelow(folder), (QStringList{"Source__R1__Raman__532__0__u__p__1.txt", "cache.tar"}));
    }

    void createLibraryCache_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("targetHasArchive");
        QTest::newRow("same folder") << true << false;
        QTest::newRow("other folder") << false << false;
        QTest::newRow("other folder with an archive") << false << true;
    }

    void createLibraryCache()
    {
        QFETCH(bool, sameFolder);
        QFETCH(bool, targetHasArchive);
        QTemporaryDir root;
        const QString source = root.filePath(QStringLiteral("download"));
        QDir().mkpath(source);
        writeFixture(root, QStringLiteral("download/Lead white PB1_785_1_baseline.txt"), spectrumText(1, 10));
        writeFixture(root, QStringLiteral("download/Ochre_532_2.txt"), spectrumText(2, 10));
        const QString target = sameFolder ? source : root.filePath(QStringLiteral("installed"));
        QDir().mkpath(target);
        if (targetHasArchive)
            writeFixture(root, QStringLiteral("installed/cache.tar"), "old");

        if (targetHasArchive)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^failed to move library cache archive")));
        // The leading :: selects the library function, which the test slot's own name would
        // otherwise hide.
        const bool ok = ::createLibraryCache(source, target, convertPigmentFileName);
        QCOMPARE(ok, !targetHasArchive);
        // A target that already has an archive is not replaced. The call fails, and the new
        // archive stays in the source folder.
        if (targetHasArchive) {
            QCOMPARE(readWholeFile(libraryCacheFilePath(target)), QByteArray("old"));
            QVERIFY(QFileInfo::exists(libraryCacheFilePath(source)));
            return;
        }
        // With different folders, the archive is moved out of the source, so it remains there only
        // when source and target are the same.
        QCOMPARE(QFileInfo::exists(libraryCacheFilePath(source)), sameFolder);
        // Built with the converter: members named by the converted names.
        QCOMPARE(tarListing(libraryCacheFilePath(target)),
                 (QStringList{"Lead white_1__BXXXXXX__Raman__785__0__unoriented__Raman_Data_Processed__pigment_PB1.bin",
                              "Ochre_2__BXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__pigment_.bin"}));
    }

    // Concurrent builds of one folder give one complete archive, whichever
    // finishes first, and leave no stray files.
    void concurrentBuilds()
    {
        QTemporaryDir root;
        // 400 files of 500 points make each build long enough for the four builders to overlap.
        const QString folder = makeFolder(root, QStringLiteral("lib"), 400, 500);
        const QStringList sources = filesBelow(folder);
        for (int round = 0; round < 3; ++round) {
            // Removing the archive each round makes the three ensure builders compete, not find a
            // finished archive.
            QFile::remove(libraryCacheFilePath(folder));
            QVector<QProcess *> builders;
            for (int i = 0; i < 4; ++i)
                builders.append(startBuilder(i == 3 ? QStringLiteral("rebuild") : QStringLiteral("ensure"), folder));
            for (QProcess *builder : builders) {
                QVERIFY(builder->waitForFinished(120000));
                QCOMPARE(builder->exitStatus(), QProcess::NormalExit);
                QCOMPARE(builder->exitCode(), 0);
                delete builder;
            }
            verifyArchiveOfFolder(folder, 400, 500);
            // After every round the folder holds only the sources and cache.tar: no lock or
            // temporary file is left.
            QCOMPARE(filesBelow(folder), sorted(QStringList(sources) << QStringLiteral("cache.tar")));
        }
    }

    // A build waits for the folder's lock and then keeps the archive that
    // the lock holder made.
    void buildWaitsForTheFolderLock()
    {
        QTemporaryDir root;
        const QString folder = makeFolder(root, QStringLiteral("lib"), 3, 10);
        const QString archive = libraryCacheFilePath(folder);
        // The lock file sits next to the archive with a ".lock" suffix. tryLock(0) takes it
        // without waiting.
        QLockFile lock(archive + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        QProcess *builder = startBuilder(QStringLiteral("ensure"), folder);
        // For half a second the builder must block on the lock and not produce an archive.
        QVERIFY(!builder->waitForFinished(500));
        QVERIFY(!QFileInfo::exists(archive));
        // An empty archive written while the lock is held. The builder must keep it rather than
        // build its own.
        QVERIFY(writeLibraryCacheArchive(folder, {}));
        const QByteArray made = readWholeFile(archive);
        lock.unlock();
        QVERIFY(builder->waitForFinished(60000));
        QCOMPARE(builder->exitCode(), 0);
        delete builder;
        QCOMPARE(readWholeFile(archive), made);
    }

    void buildsInOneProcessAtOnce()
    {
        QTemporaryDir root;
        const QString folder = makeFolder(root, QStringLiteral("lib"), 100, 300);
        QVector<QFuture<bool>> builds;
        // Three threads of one process build the same folder together. Each must report success
        // and the archive must be complete.
        for (int i = 0; i < 3; ++i)
            builds.append(QtConcurrent::run([folder] { return ensureLibraryCache(folder); }));
        for (QFuture<bool> &build : builds)
            QVERIFY(build.result());
        verifyArchiveOfFolder(folder, 100, 300);
    }

    void buildUnderFileSizeLimit_data()
    {
        QTest::addColumn<bool>("oldArchive");
        QTest::addColumn<bool>("signalIgnored");
        QTest::newRow("write error, no archive before") << false << true;
        QTest::newRow("write error, old archive kept") << true << true;
        QTest::newRow("killed, no archive before") << false << false;
        QTest::newRow("killed, old archive kept") << true << false;
    }

    // A failed build leaves the old state: no archive or the old one intact,
    // never a damaged one, and after a write error no temporary file.
    void buildUnderFileSizeLimit()
    {
        QFETCH(bool, oldArchive);
        QFETCH(bool, signalIgnored);
        QTemporaryDir root;
        const QString folder = makeFolder(root, QStringLiteral("lib"), 1, 50);
        const QString archive = libraryCacheFilePath(folder);
        QByteArray before;
        if (oldArchive) {
            QVERIFY(ensureLibraryCache(folder));
            before = readWholeFile(archive);
        }
        // 60 files of 1000 points give about 960,000 bytes of members, well over the limit below.
        // File M0 from the first call is rewritten.
        makeFolder(root, QStringLiteral("lib"), 60, 1000); // ~1 MB of members
        const QStringList sources = filesBelow(folder);

        // dash counts the limit in blocks of 512 bytes: 200 KB.
        const QString prefix = signalIgnored ? QStringLiteral("trap '' XFSZ; ulimit -f 400") : QStringLiteral("ulimit -f 400");
        // With XFSZ ignored, an oversized write fails with an error and the builder should exit
        // nonzero. Otherwise the signal kills it, which shows as a crash.
        QProcess *builder = startBuilder(oldArchive ? QStringLiteral("rebuild") : QStringLiteral("ensure"), folder, prefix);
        QVERIFY(builder->waitForFinished(120000));
        const bool failed = builder->exitStatus() == QProcess::CrashExit || builder->exitCode() != 0;
        delete builder;
        QVERIFY(failed);

        // The archive ends exactly as before: missing if there was none, byte-identical if there
        // was one.
        QCOMPARE(readWholeFile(archive), before);
        QCOMPARE(QFileInfo::exists(archive), oldArchive);
        // Only after a write error must temporary files be gone. After a kill no such check is
        // made.
        if (signalIgnored)
            QCOMPARE(filesBelow(folder), sources);

        // The next build without the limit succeeds.
        QVERIFY(rebuildLibraryCache(folder));
        verifyArchiveOfFolder(folder, 60, 1000);
    }
};

QTEST_MAIN(TestLibraryCache) // measurement fixtures paint pictures
#include "tst_librarycache.moc"
