/*
 * Tests the spectrum file readers and writers: text files read by loadSpectrumFromCSV and
 * loadSpectrumDataFromCSV, text written by writeSpectrumText, and the big-endian binary form of
 * writeBinarySpectrum and readBinarySpectrum. Each case writes its input into a temporary folder
 * owned by the test object, then loads or writes it and compares the points and header fields. The
 * table in readsRealWorldShapes_data drives one check per file shape. The writer cases compare the
 * text output with a Python script's formatting, and check that refused or failed writes report
 * false.
 */
#include "fixtures.h"
#include "pythonreference.h"
#include "spectrumfiles.h"
#include "spectrumfixtures.h"

#include <QDataStream>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using Spectrum = RamanData<Wavenumbers>;
using Header = QMap<QString, QString>;

// Owns one temporary folder for the whole run, and every fixture and output file below lives
// there, so the files go with the folder when the test object is destroyed.
class TestSpectrumFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each call with the same name replaces the earlier file, because writeFixture opens it
    // write-only, which truncates; the data-driven rows all reuse shape.txt this way.
    QString writeFile(const QString &name, const QByteArray &content) { return writeFixture(m_dir, name, content); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Turns off debug and info output of every logging category, so the log keeps only
        // warnings and worse.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void readsRealWorldShapes_data()
    {
        // Each row gives the raw file bytes, the points the loader must return in order, and the
        // header fields it must keep; an empty x and y means the file yields no spectrum.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<Header>("header");

        const QVector<double> x2{100.5, 101};
        const QVector<double> y2{2000, 1800};
        QTest::newRow("colon header") << QByteArray("# Name: quartz\n# Laser: 532\n100.5 2000\n101 1800\n") << x2 << y2
                                      << Header{{"Name", "quartz"}, {"Laser", "532"}};
        QTest::newRow("header key with blanks")
            << QByteArray("#  Sample Name :  quartz crystal\n100.5 2000\n101 1800\n") << x2 << y2
            << Header{{"Sample Name", "quartz crystal"}};
        // Header is a QMap, so a repeated key keeps only the value of its last line.
        QTest::newRow("later key replaces earlier") << QByteArray("# A: 1\n# A: 2\n100.5 2000\n101 1800\n") << x2 << y2
                                                    << Header{{"A", "2"}};
        // Only the colon form of a ## line becomes a header field: the NAMES and RRUFFID lines,
        // written with =, are left out, and the closing ##END= line adds no point.
        QTest::newRow("rruff ## header and ##END trailer")
            << QByteArray("##NAMES=Quartz\n##RRUFFID=R040031\n##LOCALITY: Brazil\n100.5, 2000\n101, 1800\n##END=\n")
            << x2 << y2 << Header{{"LOCALITY", "Brazil"}};
        QTest::newRow("key=value lines skipped") << QByteArray("# Name=quartz\n100.5 2000\n101 1800\n") << x2 << y2
                                                 << Header{};
        QTest::newRow("comma and blank") << QByteArray("100.5, 2000\n101,   1800\n") << x2 << y2 << Header{};
        QTest::newRow("tab") << QByteArray("100.5\t2000\n101\t1800\n") << x2 << y2 << Header{};
        QTest::newRow("semicolon") << QByteArray("100.5;2000\n101;1800\n") << x2 << y2 << Header{};
        QTest::newRow("several blanks") << QByteArray("  100.5    2000  \n101 1800") << x2 << y2 << Header{};
        QTest::newRow("scientific notation") << QByteArray("1.005e2 2E3\n+1.01E+02 1.8e+03\n") << x2 << y2
                                             << Header{};
        // A falling x axis is turned round together with its y values: 500 5, 300 3, 100 1 comes
        // back as x 100, 300, 500 and y 1, 3, 5.
        QTest::newRow("descending x reversed") << QByteArray("500 5\n300 3\n100 1\n") << QVector<double>{100, 300, 500}
                                               << QVector<double>{1, 3, 5} << Header{};
        // Repeated x values count as sorted, so only a real change of direction is refused.
        QTest::newRow("equal neighbours accepted") << QByteArray("1 1\n1 2\n2 3\n") << QVector<double>{1, 1, 2}
                                                   << QVector<double>{1, 2, 3} << Header{};
        // Here x goes 1, 2 and then back to 0, so the loader returns no points and, by this row,
        // no header either, even though the file has a Name line.
        QTest::newRow("unsorted refused") << QByteArray("# Name: x\n1 1\n2 2\n0 0\n") << QVector<double>{}
                                          << QVector<double>{} << Header{};
        QTest::newRow("CRLF") << QByteArray("# Name: quartz\r\n# Laser: 532\r\n100.5 2000\r\n101 1800\r\n") << x2 << y2
                              << Header{{"Name", "quartz"}, {"Laser", "532"}};
        QTest::newRow("mixed line ends") << QByteArray("# Name: quartz\r\n# Laser: 532\n100.5 2000\n101 1800\r\n") << x2
                                         << y2 << Header{{"Name", "quartz"}, {"Laser", "532"}};
        // A line with a lone number stops the reading: 1 2 is kept, 3 ends the data, and 4 5 after
        // it is never read; the next row checks the same with CRLF line ends.
        QTest::newRow("single number ends data (LF)") << QByteArray("1 2\n3\n4 5\n") << QVector<double>{1}
                                                      << QVector<double>{2} << Header{};
        QTest::newRow("single number ends data (CRLF)") << QByteArray("1 2\r\n3\r\n4 5\r\n") << QVector<double>{1}
                                                        << QVector<double>{2} << Header{};
        // A last x without its y is dropped rather than paired.
        QTest::newRow("x at end of file dropped") << QByteArray("1 2\n3") << QVector<double>{1} << QVector<double>{2}
                                                  << Header{};
        // Numbers pair up in order along a line, so 1 2 3 4 gives the points (1, 2) and (3, 4).
        QTest::newRow("two records on one line") << QByteArray("1 2 3 4\n") << QVector<double>{1, 3}
                                                 << QVector<double>{2, 4} << Header{};
        // The expected values are decoded text, so the loader must decode the header as UTF-8 for
        // these keys and values to match.
        QTest::newRow("UTF-8 header") << QByteArray("\xEF\xBB\xBF# Mineral: G\xC3\xB6rgeyit\n# Ort: Fundst\xC3\xBC"
                                                    "ck \xE2\x82\xAC\n100.5 2000\n101 1800\n")
                                      << x2 << y2
                                      << Header{{"Mineral", QString::fromUtf8("Görgeyit")},
                                                {"Ort", QString::fromUtf8("Fundstück €")}};
        QTest::newRow("empty line inside header skipped")
            << QByteArray("# A: 1\n\n# B: 2\n1 2\n3 4\n") << QVector<double>{1, 3} << QVector<double>{2, 4}
            << Header{{"A", "1"}, {"B", "2"}};
        // The continuation line starts with a blank and holds the digits 1 0 0 among text; it must
        // count neither as data nor as a header field.
        QTest::newRow("rruff value continued without #")
            << QByteArray("##NAMES=Quartz\r\n##DESCRIPTION=Sample oriented\r\n"
                          " Fiducial mark perpendicular to laser is parallel to a [1 0 0]\r\n"
                          "##LOCALITY: Brazil\r\n100.5, 2000\r\n101, 1800\r\n##END=\r\n")
            << x2 << y2 << Header{{"LOCALITY", "Brazil"}};
        QTest::newRow("text lines before data skipped")
            << QByteArray("Quartz spectrum\n532 nm laser\n\t\n100.5 2000\n101 1800\n") << x2 << y2 << Header{};
        // Before the first point, a lone number is header text and is skipped, unlike the rows
        // above where it ends data that has already begun.
        QTest::newRow("single number before data is header text")
            << QByteArray("42\n100.5 2000\n101 1800\n") << x2 << y2 << Header{};
        // Once a point was read, any line that is not a number pair ends the data, so 101 1800
        // after the note is lost.
        QTest::newRow("text after first point ends data")
            << QByteArray("100.5 2000\nnote\n101 1800\n") << QVector<double>{100.5} << QVector<double>{2000}
            << Header{};
        QTest::newRow("text only") << QByteArray("no numbers here\nnor here\n") << QVector<double>{}
                                   << QVector<double>{} << Header{};
        QTest::newRow("header only") << QByteArray("# Name: quartz\n") << QVector<double>{} << QVector<double>{}
                                     << Header{{"Name", "quartz"}};
        QTest::newRow("empty file") << QByteArray() << QVector<double>{} << QVector<double>{} << Header{};
    }

    // Runs every row through both loaders; header and y are checked on loadSpectrumFromCSV only,
    // while loadSpectrumDataFromCSV only has to agree on x.
    void readsRealWorldShapes()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(Header, header);

        const QString path = writeFile(QStringLiteral("shape.txt"), content);
        const CSVSpectrum result = loadSpectrumFromCSV(path);
        QCOMPARE(result.spectrum.x, x);
        QCOMPARE(result.spectrum.y, y);
        QCOMPARE(result.header, header);
        QCOMPARE(loadSpectrumDataFromCSV(path).x, x);
    }

    void nonFinitePointsAreDropped()
    {
        // Counting items from 0, item 1 has nan as y, item 2 has inf as x and item 4 has -INF as
        // y. Each one warns and is dropped, so only (1, 2) and (4, 5) remain.
        const QString path = writeFile(QStringLiteral("nan.txt"), "1 2\n2 nan\ninf 3\n4 5\n5 -INF\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid value read from .* at item 1 :"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid value read from .* at item 2 :"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid value read from .* at item 4 :"));
        const Spectrum s = loadSpectrumDataFromCSV(path);
        QCOMPARE(s.x, QVector<double>({1, 4}));
        QCOMPARE(s.y, QVector<double>({2, 5}));
    }

    // An unreadable path gives a warning and an empty spectrum and header, not an error the caller
    // must handle.
    void missingFileGivesEmptySpectrum()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^loadSpectrumFromCSV: failed to open file:"));
        const CSVSpectrum result = loadSpectrumFromCSV(m_dir.filePath(QStringLiteral("missing.txt")));
        QVERIFY(result.spectrum.x.isEmpty());
        QVERIFY(result.header.isEmpty());
    }

    void textRoundTrip()
    {
        // A negative value, an exact zero and 1e-5 must come back exactly equal, so the text form
        // may not round them.
        const Spectrum original = makeSpectrum({100.5, 200.25, 1234.5}, {-3.5, 0, 1e-5});
        const QString path = m_dir.filePath(QStringLiteral("roundtrip.txt"));
        // The header goes in as ready-made # lines and comes back as fields, which shows the
        // writer puts it ahead of the points.
        QVERIFY(writeSpectrumText(original, path, QStringLiteral("# Name: quartz\n# Laser: 532")));
        const CSVSpectrum back = loadSpectrumFromCSV(path);
        QCOMPARE(back.spectrum.x, original.x);
        QCOMPARE(back.spectrum.y, original.y);
        QCOMPARE(back.header, (Header{{"Name", "quartz"}, {"Laser", "532"}}));
    }

    void writerFormatMatchesReferenceUnderGermanLocale()
    {
        // The values cover many formatting cases: long digit runs, very small and very large
        // magnitudes, -0.0, 1/3 and values ending in .5.
        const QVector<double> values = {1234.567, 0.00001, 123456,  1234567, 999999.5, -0.0, 0.1,
                                        1.0 / 3,  1e300,   100.5,   2000,    0,        -1.5e-7, 12345.65};
        Spectrum data;
        for (int i = 0; i < values.size(); ++i) {
            data.x.append(values[i]);
            // y runs through the same values backwards, so every value is also written in the y
            // column.
            data.y.append(values[values.size() - 1 - i]);
        }
        // A default-built QLocale copies the current default; it is restored right after the write
        // and before any check, so a failing check cannot leave the German locale to later cases.
        const QLocale previous;
        // German uses a comma as its decimal separator, so the write runs under a locale whose
        // numbers differ from the C locale's.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString path = m_dir.filePath(QStringLiteral("format.txt"));
        const bool written = writeSpectrumText(data, path, QString());
        QLocale::setDefault(previous);
        QVERIFY(written);

        QJsonArray points;
        // The values reach the script as exact bit patterns, so it formats the very doubles the
        // writer had.
        for (int i = 0; i < data.x.size(); ++i)
            points.append(QJsonArray{doubleBitPattern(data.x[i]), doubleBitPattern(data.y[i])});
        QString error;
        const QJsonArray expected =
            runPythonReference(TEST_SOURCE_DIR "/reference_number_format.py", points, &error).toArray();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList expectedLines;
        for (const QJsonValue &line : expected)
            expectedLines.append(line.toString());
        // The file is compared as one text joined by newlines plus a final newline, so the line
        // ends and the trailing newline must match too.
        QCOMPARE(QString::fromUtf8(readWholeFile(path)), expectedLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    void writerRefusesMismatchedLengths()
    {
        // The file already holds 1 2, so the last check can show that a refused write leaves it
        // unchanged.
        const QString path = writeFile(QStringLiteral("keep.txt"), "1 2\n");
        // Two warnings are expected, one from each writer.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("x and y differ in length"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("x and y differ in length"));
        QVERIFY(!writeSpectrumText(makeSpectrum({1, 2}, {1}), path, QString()));
        QVERIFY(!writeBinarySpectrum(makeSpectrum({1, 2}, {1}), path));
        QCOMPARE(readWholeFile(path), QByteArray("1 2\n"));
    }

    void writersReportUnwritablePaths()
    {
        // The folder in the path does not exist, so opening for writing fails for both writers.
        const QString path = m_dir.filePath(QStringLiteral("no-such-folder/out.txt"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^failed to open .* for writing"));
        QVERIFY(!writeSpectrumText(makeSpectrum({1}, {2}), path, QString()));
        QVERIFY(!writeBinarySpectrum(makeSpectrum({1}, {2}), path));
    }

    void binaryRoundTrip()
    {
        const Spectrum original = makeSpectrum({100.125, 200.5, 1e-300}, {-1.0 / 3, 0, 42});
        const QString path = m_dir.filePath(QStringLiteral("spectrum.bin"));
        QVERIFY(writeBinarySpectrum(original, path));
        QByteArray bytes = readWholeFile(path);
        // Three points of two 8-byte doubles each make 48 bytes, with no count or header in front.
        QCOMPARE(bytes.size(), 3 * 16);
        QCOMPARE(bytes.left(8), QByteArray::fromHex("4059080000000000")); // 100.125, big-endian
        QDataStream stream(bytes);
        const Spectrum back = readBinarySpectrum(stream);
        QCOMPARE(back.x, original.x);
        QCOMPARE(back.y, original.y);
    }

    void binaryIncompletePointIsDropped()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << 1.0 << 2.0 << 3.0 << 4.0 << 5.0; // 40 bytes: two and a half points
        QDataStream in(bytes);
        // The 8 bytes left after two whole points make no point; they are dropped with a warning
        // and the two points are kept.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("incomplete point"));
        const Spectrum s = readBinarySpectrum(in);
        QCOMPARE(s.x, QVector<double>({1, 3}));
        QCOMPARE(s.y, QVector<double>({2, 4}));

        // An empty stream gives an empty spectrum.
        QDataStream empty(QByteArray{});
        QVERIFY(readBinarySpectrum(empty).x.isEmpty());
    }
};

// Runs the cases under a core application with no GUI.
QTEST_GUILESS_MAIN(TestSpectrumFiles)
#include "tst_spectrumfiles.moc"
