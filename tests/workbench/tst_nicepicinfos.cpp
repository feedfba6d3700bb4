/*
 * Tests the per-mineral picture store: numbered JPEGs with JSON records, read and written as
 * NicePicInfo. Every test starts from a cleared store inside a temporary folder. Counting is
 * checked against files of exactly that mineral name, refused names against empty paths, failed
 * writes against the old record surviving with no extra file, and removal against renumbering. The
 * executable doubles as its own child process. When the environment variable is set, main runs
 * runChild instead of the tests, so a record can be written under a shell-imposed file-size limit.
 */
#include "fixtures.h"
#include "nicepicinfos.h"
#include "picturestorefixtures.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Name of the environment variable. Its presence selects child mode in main, and its value is the
// path the child writes to.
const char childVariable[] = "TST_NICEPICINFOS_WRITE";

// Child mode: writes a large record over the file named in the variable,
// under the file-size limit its parent set; prints "ok" or "failed".
int runChild()
{
    // By default SIGXFSZ ends a process that exceeds the file-size limit. Ignoring it makes the
    // oversized write fail with an error instead, so the child can still print its result.
    std::signal(SIGXFSZ, SIG_IGN);
    NicePicInfo record;
    // A 200000-character remark is far larger than the 8-block limit the parent sets.
    record.remark = QString(200000, QLatin1Char('x'));
    const bool written = NicePicInfo::writeJsonFile(qEnvironmentVariable(childVariable), record);
    // Printed without a newline, because the parent compares the output bytes exactly with
    // "failed".
    QTextStream(stdout) << (written ? "ok" : "failed");
    return 0;
}

// Parses a comma-separated number list. Skipping empty parts turns an empty field, such as the
// record list in "JPEGs 0 and 2 only", into an empty list.
QList<int> numbers(const QString &text)
{
    QList<int> result;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result.append(part.toInt());
    return result;
}

} // namespace

class TestNicePicInfos : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Checks that the JPEG folder lies inside the temporary directory, so the store the tests
    // clear and fill is the temporary one.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_nicepicinfos"), m_dir.filePath(QStringLiteral("settings")));
        usePictureStore(m_dir.filePath(QStringLiteral("pictures")));
        QVERIFY(jpgFolder().startsWith(m_dir.path()));
    }

    void init() { clearPictureStore(); }

    // Files: "name:jpg numbers:json numbers" per mineral.
    void countsFollowTheMineralsOwnFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("mineral");
        QTest::addColumn<int>("highestJpg");
        QTest::addColumn<int>("highestJson");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("numberingWarning");

        QTest::newRow("no files") << QStringList{} << "Quartz" << -1 << -1 << 0 << false;
        // Five JPEGs but four records: the count follows the records, while each highest number
        // follows its own folder.
        QTest::newRow("5 JPEGs, 4 records") << QStringList{"Quartz:0,1,2,3,4:0,1,2,3"} << "Quartz" << 4 << 3 << 4
                                            << false;
        // Neighbours named "Smoky Quartz" and "quartz" don't count for Quartz. Names match exactly
        // and case-sensitively.
        QTest::newRow("beside Smoky Quartz")
            << QStringList{"Smoky Quartz:0,1,2,3,4:0,1,2,3,4", "Quartz:0,1:0,1", "quartz:0,1,2:0,1,2"} << "Quartz" << 1
            << 1 << 2 << false;
        // Without any record the count is 0 even though JPEGs exist. This is the only row where
        // the numbering warning must appear.
        QTest::newRow("JPEGs 0 and 2 only") << QStringList{"Quartz:0,2:"} << "Quartz" << 2 << -1 << 0 << true;
        QTest::newRow("blanks") << QStringList{"Smoky Quartz:0,1,2:0,1,2", "Quartz:0:0"} << "Smoky Quartz" << 2 << 2
                                << 3 << false;
        QTest::newRow("# and brackets") << QStringList{"Quartz #2 (rot):0,1:0,1", "Quartz #22 (rot):0:0"}
                                        << "Quartz #2 (rot)" << 1 << 1 << 2 << false;
        // A '.' in the name must match only a literal dot.
        QTest::newRow("dots are no wildcards") << QStringList{"Quartz:0,1:0,1"} << "Q.artz" << -1 << -1 << 0 << false;
    }

    // Writes each listed mineral's JPEGs and records, then reads the store back through a fresh
    // NicePicInfos. hasPictures must hold exactly when a record exists.
    void countsFollowTheMineralsOwnFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, mineral);
        QFETCH(int, highestJpg);
        QFETCH(int, highestJson);
        QFETCH(int, count);
        QFETCH(bool, numberingWarning);

        for (const QString &entry : files) {
            const QStringList parts = entry.split(QLatin1Char(':'));
            for (int n : numbers(parts[1]))
                writeStoredJpg(parts[0], n);
            for (int n : numbers(parts[2]))
                writeStoredRecord(parts[0], n);
        }
        const NicePicInfos infos(mineral);
        MessageCollector messages;
        QCOMPARE(infos.highestJpgNumber(), highestJpg);
        QCOMPARE(infos.highestJsonNumber(), highestJson);
        QCOMPARE(infos.count(), count);
        QCOMPARE(infos.hasPictures(), highestJson != -1);
        QCOMPARE(messages.warnings().contains(QStringLiteral("numbering of pictures seems odd, counts: 2 2")),
                 numberingWarning);
        // Only when at least one record exists is the last one, at count - 1, read back to check
        // its mineral name.
        if (count > 0)
            QCOMPARE(infos.info(uint(count - 1)).mineral_name, mineral);
    }

    // Refused names: empty, '.', '..', and any name containing a slash or a backslash.
    void refusedNamesBuildNoPath_data()
    {
        QTest::addColumn<QString>("mineral");
        QTest::newRow("empty") << QString();
        QTest::newRow(".") << ".";
        QTest::newRow("..") << "..";
        QTest::newRow("slash") << "../NicePicJpg/Quartz";
        QTest::newRow("backslash") << "a\\b";
    }

    // A real Quartz picture exists, and the final check shows that no refused name reached it.
    // Refused names get empty paths, an empty store, a default record, and a refused removal.
    void refusedNamesBuildNoPath()
    {
        QFETCH(QString, mineral);
        writeStoredPicture(QStringLiteral("Quartz"), 0);
        QVERIFY(!NicePicInfos::isValidMineralName(mineral));
        QVERIFY(NicePicInfos::jsonFilePath(mineral, 0).isEmpty());
        QVERIFY(NicePicInfos::jpgFilePath(mineral, 0).isEmpty());
        NicePicInfos infos(mineral);
        QCOMPARE(infos.count(), 0);
        QVERIFY(!infos.hasPictures());
        QCOMPARE(infos.info(0).mineral_name, QString());
        QVERIFY(!infos.removePicture(0));
        QCOMPARE(NicePicInfos(QStringLiteral("Quartz")).count(), 1);
    }

    // The fields include markup characters, non-ASCII text and a newline. The file must be
    // indented JSON with ten keys: nine strings plus the number. The version is "version 1.0".
    // Reading the file back must reproduce the same JSON.
    void recordRoundTrip()
    {
        NicePicInfo record;
        record.mineral_name = QStringLiteral("Smoky Quartz");
        record.author = QStringLiteral("A. Autor");
        record.collection = QStringLiteral("Sammlung <Süd> & Co");
        record.pic_owner = QStringLiteral("Besitzer");
        record.pic_copyright = QStringLiteral("© Beispiel");
        record.locality = QStringLiteral("Tessin");
        record.remark = QStringLiteral("Zeile 1\nZeile 2");
        record.filename = QStringLiteral("Smoky Quartz_7");
        record.mineral_pic_number = 7;
        const QString path = m_dir.filePath(QStringLiteral("record.json"));
        QVERIFY(NicePicInfo::writeJsonFile(path, record));

        const QByteArray content = readWholeFile(path);
        QVERIFY(content.contains("\n    \"author\": \"A. Autor\""));
        const QJsonObject object = QJsonDocument::fromJson(content).object();
        QCOMPARE(object.keys().size(), 10);
        for (const char *key : {"version", "mineral_name", "author", "collection", "pic_owner", "pic_copyright",
                                "locality", "remark", "filename"})
            QVERIFY2(object.value(QLatin1String(key)).isString(), key);
        QCOMPARE(object.value("mineral_pic_number").toInt(), 7);
        QCOMPARE(object.value("version").toString(), QStringLiteral("version 1.0"));

        NicePicInfo read;
        QVERIFY(NicePicInfos::loadFromFolder(read, path));
        QCOMPARE(read.toJson(), record.toJson());
    }

    // A record with fields missing, and one that can't be parsed. Both still load and return true.
    void incompleteRecordsReadAsEmptyFields_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mineral");
        QTest::newRow("no version") << QByteArray(R"({"mineral_name": "Quartz"})") << "Quartz";
        QTest::newRow("unparsable") << QByteArray("{\"mineral_name\": \"Quartz\",") << QString();
    }

    // Absent fields read as empty strings and the number as 0. Unparsable content yields no
    // mineral name.
    void incompleteRecordsReadAsEmptyFields()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mineral);
        const QString path = writeFixture(m_dir, QStringLiteral("incomplete.json"), content);
        NicePicInfo read;
        QVERIFY(NicePicInfos::loadFromFolder(read, path));
        QCOMPARE(read.version, QString());
        QCOMPARE(read.mineral_name, mineral);
        QCOMPARE(read.remark, QString());
        QCOMPARE(read.mineral_pic_number, 0);
    }

    // A missing record returns the default, which has the version set but no mineral name, and
    // logs exactly one warning with that prefix.
    void missingRecordGivesTheDefault()
    {
        MessageCollector messages;
        const NicePicInfo read = NicePicInfos(QStringLiteral("Quartz")).info(3);
        QCOMPARE(read.version, QStringLiteral("version 1.0"));
        QCOMPARE(read.mineral_name, QString());
        QCOMPARE(messages.warnings().size(), 1);
        QVERIFY(messages.warnings().first().startsWith(QLatin1String("no metadata.json file for NicePicInfo:")));
    }

    // Two ways a rewrite can fail: the folder isn't writable, or the file would exceed the process
    // file-size limit.
    void failedWriteKeepsTheOldRecord_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("file size limit") << false;
    }

    // A valid record is written first and its bytes are kept. Root ignores permission bits, so the
    // read-only case is skipped for root. Write permission is restored afterwards so that
    // QTemporaryDir can remove the folder.
    void failedWriteKeepsTheOldRecord()
    {
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("Quartz_0.json"));
        QVERIFY(NicePicInfo::writeJsonFile(path, storedRecord(QStringLiteral("Quartz"), 0)));
        const QByteArray before = readWholeFile(path);

        if (readOnlyFolder) {
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
            NicePicInfo record;
            record.remark = QStringLiteral("neu");
            QVERIFY(!NicePicInfo::writeJsonFile(path, record));
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(childVariable), path);
            child.setProcessEnvironment(environment);
            // /bin/sh applies 'ulimit -f 8', then exec replaces the shell with this same test
            // binary, passed as $0. The child inherits the variable and runs in child mode, and
            // the parent allows it up to 60 seconds.
            child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 8 && exec \"$0\""),
                                                    QCoreApplication::applicationFilePath()});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.readAllStandardOutput(), QByteArray("failed"));
        }
        // Both cases require the old bytes and a folder holding only the original file, with no
        // leftover from the failed write.
        QCOMPARE(readWholeFile(path), before);
        QCOMPARE(folderEntries(folder.path()), QStringList{"Quartz_0.json"});
    }

    // remaining lists old numbers in their new order. Removing 1 of 0 to 3 moves old 2 and 3 down
    // to 1 and 2.
    void removePictureClosesTheGap_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("remaining"); // old numbers, in their new order
        QTest::newRow("1 of 0 to 3") << 4 << 1 << QList<int>{0, 2, 3};
        QTest::newRow("first of 0 to 3") << 4 << 0 << QList<int>{1, 2, 3};
        QTest::newRow("last of 0 to 3") << 4 << 3 << QList<int>{0, 1, 2};
        QTest::newRow("the only one") << 1 << 0 << QList<int>{};
    }

    // One Quartz picture sits beside the Smoky Quartz ones and must survive untouched. Each new
    // index k must hold the remark and JPEG bytes of old number remaining[k], and each folder
    // keeps one extra file for Quartz.
    void removePictureClosesTheGap()
    {
        QFETCH(int, pictures);
        QFETCH(int, index);
        QFETCH(QList<int>, remaining);

        const QString name = QStringLiteral("Smoky Quartz");
        for (int n = 0; n < pictures; ++n)
            writeStoredPicture(name, n);
        writeStoredPicture(QStringLiteral("Quartz"), 0);
        NicePicInfos infos(name);
        QVERIFY(infos.removePicture(index));

        QCOMPARE(infos.count(), remaining.size());
        for (int k = 0; k < remaining.size(); ++k) {
            QCOMPARE(infos.info(uint(k)).remark, QStringLiteral("picture %1").arg(remaining[k]));
            QCOMPARE(readWholeFile(NicePicInfos::jpgFilePath(name, uint(k))), jpegBytes(remaining[k]));
        }
        QCOMPARE(folderEntries(jsonFolder()).size(), remaining.size() + 1);
        QCOMPARE(folderEntries(jpgFolder()).size(), remaining.size() + 1);
        QCOMPARE(NicePicInfos(QStringLiteral("Quartz")).count(), 1);
    }

    // Quartz has pictures 0 to 2. The refusals are an index of 3 or -1, and a record 1 whose
    // mineral name is another mineral or reaches outside the store.
    void removePictureRefuses_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("recordMineral");
        QTest::newRow("index past the count") << 3 << "Quartz";
        QTest::newRow("negative index") << -1 << "Quartz";
        QTest::newRow("record of another mineral") << 1 << "Smoky Quartz";
        QTest::newRow("record reaching outside") << 1 << "../../outside";
    }

    // Record 1 of Quartz is overwritten with the foreign record. A file named after that record's
    // mineral and number is placed in the temporary folder. Removal must fail and leave both store
    // folders and that file as they were.
    void removePictureRefuses()
    {
        QFETCH(int, index);
        QFETCH(QString, recordMineral);

        for (int n = 0; n < 3; ++n)
            writeStoredPicture(QStringLiteral("Quartz"), n);
        writeStoredPicture(QStringLiteral("Smoky Quartz"), 1);
        NicePicInfo foreign = storedRecord(recordMineral, 1);
        QVERIFY(NicePicInfo::writeJsonFile(NicePicInfos::jsonFilePath(QStringLiteral("Quartz"), 1), foreign));
        const QString outside = writeFixture(m_dir, QStringLiteral("outside_1.json"), "keep");
        const QStringList jsonBefore = folderEntries(jsonFolder());
        const QStringList jpgBefore = folderEntries(jpgFolder());

        QVERIFY(!NicePicInfos(QStringLiteral("Quartz")).removePicture(index));
        QCOMPARE(folderEntries(jsonFolder()), jsonBefore);
        QCOMPARE(folderEntries(jpgFolder()), jpgBefore);
        QVERIFY(QFile::exists(outside));
    }

    // A picture whose JPEG is missing stops the renumbering there; every other
    // file stays.
    void failingRenameStopsAndLosesNothingElse()
    {
        // Records 0 to 3 exist, but the JPEGs are 0, 1, 3 and 4, so number 2 has none and the
        // count is 4. Removing 1 deletes both of its files and moves record 2 down to 1. The
        // missing JPEG 2 then stops the renumbering: record 3 and JPEGs 3 and 4 keep their
        // numbers.
        const QString name = QStringLiteral("Quartz");
        for (int n : {0, 1, 2, 3})
            writeStoredRecord(name, n);
        for (int n : {0, 1, 3, 4})
            writeStoredJpg(name, n);
        QCOMPARE(NicePicInfos(name).count(), 4);

        QVERIFY(!NicePicInfos(name).removePicture(1));
        QCOMPARE(folderEntries(jsonFolder()), (QStringList{"Quartz_0.json", "Quartz_1.json", "Quartz_3.json"}));
        QCOMPARE(folderEntries(jpgFolder()), (QStringList{"Quartz_0.jpg", "Quartz_3.jpg", "Quartz_4.jpg"}));
        QCOMPARE(NicePicInfos(name).info(1).remark, QStringLiteral("picture 2"));
        QCOMPARE(readWholeFile(NicePicInfos::jpgFilePath(name, 3)), jpegBytes(3));
    }
};

// With the variable set, the process runs only the child write under a QCoreApplication. Otherwise
// a QApplication hosts the test run.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        QCoreApplication app(argc, argv);
        return runChild();
    }
    QApplication app(argc, argv);
    TestNicePicInfos test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nicepicinfos.moc"
