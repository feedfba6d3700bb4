/*
 * Checks the data files bundled as Qt resources and the icon folder. The chemistry tables must
 * keep one CRLF-terminated line per entry, each with a unique alphanumeric key and balanced
 * sub/sup tags. The library index must parse with fixed entry counts, and every icon must be
 * documented in the icons README. initSharedResources runs once before the tests, and resource
 * reads go through a helper that returns an empty array when a file cannot be opened, so a missing
 * file fails a check instead of stopping the run.
 */
#include "pathmanager.h"
#include "sharedresources.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// The data files carried as resources, checked for the format their readers expect.
class TestSharedResources : public QObject
{
    Q_OBJECT

    static QByteArray resource(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { initSharedResources(); }

    void chemistryTablesHaveTheLineFormat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("minimumLines");
        QTest::newRow("chemistry.csv") << ":/chemistry.csv" << 300;
        QTest::newRow("chemistry-extra.csv") << ":/chemistry-extra.csv" << 1;
    }

    void chemistryTablesHaveTheLineFormat()
    {
        QFETCH(QString, path);
        QFETCH(int, minimumLines);

        const QByteArray content = resource(path);
        // Every line, the last one included, must end in CRLF, so splitting on CRLF leaves exactly
        // one empty entry at the end, which is not counted as a line.
        QVERIFY(content.endsWith("\r\n"));
        const QString text = QString::fromUtf8(content);
        // fromUtf8 turns invalid byte sequences into the replacement character, so its absence
        // shows the file is valid UTF-8.
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QVERIFY(lines.last().isEmpty());
        QVERIFY(lines.size() - 1 >= minimumLines);
        const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z0-9]+$"));
        QSet<QString> keys;
        for (int i = 0; i < lines.size() - 1; ++i) {
            const QString &line = lines[i];
            // The key is the text before the first space; a line that starts with a space or has
            // none fails.
            const int blank = line.indexOf(QLatin1Char(' '));
            QVERIFY2(blank > 0, qPrintable(line));
            const QString key = line.left(blank);
            QVERIFY2(keyPattern.match(key).hasMatch(), qPrintable(line));
            // A bare line feed inside a line would mean a line ending without its carriage return.
            QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
            // Keys must be unique ignoring case, so "Quartz" and "quartz" would clash.
            QVERIFY2(!keys.contains(key.toLower()), qPrintable(line));
            keys.insert(key.toLower());
            // Only the counts of opening and closing tags must match; nesting and order are not
            // checked.
            QVERIFY2(line.count(QStringLiteral("<sub>")) == line.count(QStringLiteral("</sub>")), qPrintable(line));
            QVERIFY2(line.count(QStringLiteral("<sup>")) == line.count(QStringLiteral("</sup>")), qPrintable(line));
        }
    }

    void extraTableAddsBobdownsite()
    {
        // The extra table holds exactly this one entry, and the main table must not repeat it.
        QCOMPARE(resource(QStringLiteral(":/chemistry-extra.csv")),
                 QByteArray("Bobdownsite Ca<sub>9</sub>(Mg)(PO<sub>4</sub>)<sub>6</sub>(PO<sub>3</sub>F)\r\n"));
        QVERIFY(!resource(QStringLiteral(":/chemistry.csv")).contains("\nBobdownsite "));
        QVERIFY(resource(QStringLiteral(":/chemistry.csv")).contains("\nQuartz SiO<sub>2</sub>\r\n"));
    }

    void libraryIndexParses()
    {
        const QJsonDocument index = readLibrarySources();
        QVERIFY(index.isObject());
        // The counts are pinned, so adding or removing a library or vendor entry means changing
        // this test too.
        QCOMPARE(index.object().value(QStringLiteral("libraries")).toObject().size(), 10);
        QCOMPARE(index.object().value(QStringLiteral("vendor-info")).toObject().size(), 2);
    }

    // Each icon file is listed with its origin and licence beside the icons.
    void everyIconNamesItsOrigin()
    {
        const QDir icons(QStringLiteral(TEST_SOURCE_DIR "/../../resources/icons"));
        QFile notes(icons.filePath(QStringLiteral("README.md")));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(notes.readAll());
        const QStringList files =
            icons.entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.(png|svg|bmp)$")));
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QVERIFY2(text.contains(QStringLiteral("| `%1` |").arg(file)), qPrintable(file));
        // Every icon compiled into the resources must also exist as a png, svg or bmp file in the
        // source folder.
        for (const QString &file : QDir(QStringLiteral(":/icons")).entryList())
            QVERIFY2(files.contains(file), qPrintable(file));
    }
};

QTEST_GUILESS_MAIN(TestSharedResources)
#include "tst_sharedresources.moc"
