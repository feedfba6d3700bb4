/*
 * Tests for a library spectrum entry: how it is built from raw bytes paired with a name, or from a
 * text file read under a separate parse name, and how it compares, checks and caches its data.
 * Byte tests tie the encoder to the file writer, so a decoded entry re-encodes to the same bytes.
 * Warning tests fix both the text of the log message and how many times it appears. One temporary
 * directory, made once for the whole run, takes every file the tests write.
 */
#include "fixtures.h"
#include "ramanlibraryspectrum.h"
#include "spectrumfiles.h"
#include "spectrumfixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using Spectrum = RamanData<Wavenumbers>;

namespace {

// Wraps the name and bytes in a brace-built cache entry. The record fields come from the name and
// the points from the bytes.
RamanLibrarySpectrum entryFromBytes(const QByteArray &bytes, const QString &name)
{
    return spectrumFromCacheEntry({name, bytes});
}

// Equal value by value, NaN equal to NaN.
bool sameValues(const QVector<double> &a, const QVector<double> &b)
{
    // Sizes are compared first, so std::equal never reads past b. A plain == on the vectors would
    // fail rows holding NaN, because NaN never equals itself.
    return a.size() == b.size()
           && std::equal(a.cbegin(), a.cend(), b.cbegin(),
                         [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); });
}

} // namespace

// Shared state is only m_dir. Data-driven slots pair a _data table with a body that QFETCHes the
// same column names in the same types.
class TestLibrarySpectrum : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A failed directory would make every later file write fail, so it is checked once here. The
    // filter drops debug and info output, leaving the warnings that tests expect through
    // ignoreMessage.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void equalityComparesSpectraOnly_data()
    {
        QTest::addColumn<QVector<double>>("x1");
        QTest::addColumn<QVector<double>>("y1");
        QTest::addColumn<QVector<double>>("x2");
        QTest::addColumn<QVector<double>>("y2");
        QTest::addColumn<bool>("equal");

        // A NaN in y makes otherwise identical data compare unequal, which the NaN row relies on.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("same points") << QVector<double>{1, 2} << QVector<double>{5, 6} << QVector<double>{1, 2}
                                     << QVector<double>{5, 6} << true;
        QTest::newRow("y differs") << QVector<double>{1, 2} << QVector<double>{5, 6} << QVector<double>{1, 2}
                                   << QVector<double>{5, 7} << false;
        QTest::newRow("x differs") << QVector<double>{1, 2} << QVector<double>{5, 6} << QVector<double>{1, 3}
                                   << QVector<double>{5, 6} << false;
        QTest::newRow("longer") << QVector<double>{1, 2} << QVector<double>{5, 6} << QVector<double>{1, 2, 3}
                                << QVector<double>{5, 6, 7} << false;
        QTest::newRow("NaN equals nothing") << QVector<double>{1, 2} << QVector<double>{5, nan}
                                            << QVector<double>{1, 2} << QVector<double>{5, nan} << false;
        // Two empty spectra compare equal, while empty against one point does not.
        QTest::newRow("both empty") << QVector<double>{} << QVector<double>{} << QVector<double>{}
                                    << QVector<double>{} << true;
        QTest::newRow("empty and not") << QVector<double>{} << QVector<double>{} << QVector<double>{1}
                                       << QVector<double>{1} << false;
    }

    void equalityComparesSpectraOnly()
    {
        QFETCH(QVector<double>, x1);
        QFETCH(QVector<double>, y1);
        QFETCH(QVector<double>, x2);
        QFETCH(QVector<double>, y2);
        QFETCH(bool, equal);

        // The two names differ in every field, so only the points can decide the result.
        const RamanLibrarySpectrum a = entryFromBytes(binarySpectrumBytes(makeSpectrum(x1, y1)),
                                                      QStringLiteral("A__R1__Raman__532__0__u__p__1.bin"));
        const RamanLibrarySpectrum b = entryFromBytes(binarySpectrumBytes(makeSpectrum(x2, y2)),
                                                      QStringLiteral("B__R2__Raman__785__0__u__p__2.bin"));
        // Both operators are checked, so != must stay the exact negation of ==.
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
    }

    // Cache members must hold exactly what writeBinarySpectrum writes.
    void binaryBytesMatchTheSpectrumFileWriter_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        // Values near the double extremes check that no precision is lost in the bytes.
        QTest::newRow("ordinary") << QVector<double>{100.25, 101.5, 1e-300} << QVector<double>{-3, 0.1, 1e300};
        // -0.0 and infinity must survive bit for bit, since the QByteArray comparison below is
        // byte-wise and would tell -0.0 from 0.0.
        QTest::newRow("negative zero and infinity")
            << QVector<double>{-0.0, 1} << QVector<double>{std::numeric_limits<double>::infinity(), 2};
        QTest::newRow("empty") << QVector<double>{} << QVector<double>{};
    }

    void binaryBytesMatchTheSpectrumFileWriter()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        const Spectrum spectrum = makeSpectrum(x, y);
        const QString path = m_dir.filePath(QStringLiteral("written.bin"));
        QVERIFY(writeBinarySpectrum(spectrum, path));
        const QByteArray bytes = binarySpectrumBytes(spectrum);
        // The in-memory encoding must equal what the file writer put on disk.
        QCOMPARE(bytes, readWholeFile(path));

        RamanLibrarySpectrum entry;
        // The round trip, decode then encode, must give back the same bytes and the same point
        // count, including for the empty row.
        QVERIFY(entry.setDataFromBytes(bytes));
        QCOMPARE(binarySpectrumBytes(entry.data()), bytes);
        QCOMPARE(entry.data().x.size(), x.size());
    }

    void unequalLengthsGiveNoBytes()
    {
        // Lengths that do not match give no bytes at all rather than a truncated encoding.
        QVERIFY(binarySpectrumBytes(makeSpectrum({1, 2}, {1})).isEmpty());
    }

    // The row names take a point as 16 bytes, two doubles. So 1, 8 and 15 bytes hold less than one
    // point, and 33 is two points plus one byte.
    void memberOfPartialPointIsDamaged_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one byte") << 1;
        QTest::newRow("one double") << 8;
        QTest::newRow("one point short of a byte") << 15;
        QTest::newRow("one byte over") << 33;
    }

    void memberOfPartialPointIsDamaged()
    {
        QFETCH(int, size);
        const QByteArray whole = binarySpectrumBytes(makeSpectrum({1, 2, 3}, {4, 5, 6}));
        // Cutting the doubled encoding to size gives a member whose length is not a whole number
        // of points.
        const QByteArray bytes = (whole + whole).left(size);
        const QString name = QStringLiteral("Quartz__R1__Raman__532__0__u__p__7.bin");
        // The warning quotes the member name and gives the byte count. For example, with size 33
        // it ends in "Quartz__R1__Raman__532__0__u__p__7.bin" 33 bytes.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Damaged cache member, its size is not a whole number of "
                                                       "points: \"%1\" %2 bytes")
                                            .arg(name)
                                            .arg(size)));
        const RamanLibrarySpectrum entry = entryFromBytes(bytes, name);
        QVERIFY(entry.data().x.isEmpty());
        QVERIFY(entry.data().y.isEmpty());
        // The record is still parsed from the name, even though the data was rejected.
        QCOMPARE(entry.info().name, QStringLiteral("Quartz"));
        // It equals a default entry, because equality looks at the points alone.
        QVERIFY(entry == RamanLibrarySpectrum());
    }

    void cacheEntryTakesRecordFromItsName()
    {
        const Spectrum spectrum = makeSpectrum({100, 101}, {7, 8});
        // Fields are split on "__". The first field gives the name, the second the RRUFF id, and
        // the last one before the extension the ident number, here 12345.
        const RamanLibrarySpectrum entry = entryFromBytes(
            binarySpectrumBytes(spectrum), QStringLiteral("Quartz__R040031__Raman__532__0__unoriented__P__12345.bin"));
        QCOMPARE(entry.info().rruffId, QStringLiteral("R040031"));
        QCOMPARE(entry.info().identNumber, QStringLiteral("12345"));
        QCOMPARE(entry.data().x, spectrum.x);
        QCOMPARE(entry.data().y, spectrum.y);
    }

    void textFileEntry_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVector<double>>("x");

        // The rows cover a RRUFF header with CR LF endings, a "# Name:" header with LF endings,
        // tab separators and descending x. Every row expects x in ascending order.
        QTest::newRow("rruff header, CR LF")
            << QByteArray("##NAMES=Quartz\r\n##RRUFFID=R040031\r\n100.5, 20\r\n101.5, 30\r\n##END=\r\n")
            << QVector<double>{100.5, 101.5};
        QTest::newRow("colon header, LF") << QByteArray("# Name: quartz\n100.5 20\n101.5 30\n")
                                          << QVector<double>{100.5, 101.5};
        QTest::newRow("descending x") << QByteArray("101.5\t30\n100.5\t20\n") << QVector<double>{100.5, 101.5};
        // A file with a header and no points loads no data, but the record is still filled in.
        QTest::newRow("no data") << QByteArray("# Name: quartz\n") << QVector<double>{};
    }

    void textFileEntry()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVector<double>, x);
        writeFixture(m_dir, QStringLiteral("spectrum.txt"), content);
        // The arguments are the folder, the file on disk and the name the record is parsed from.
        // The file on disk is spectrum.txt, so name and ident must come from the third argument.
        const RamanLibrarySpectrum entry = spectrumFromTextFile(
            {m_dir.path(), QStringLiteral("spectrum.txt"), QStringLiteral("Quartz__R1__Raman__532__0__u__p__9.txt")});
        QCOMPARE(entry.data().x, x);
        QCOMPARE(entry.data().y.size(), x.size());
        // The record is parsed from the parse name, with or without data.
        QCOMPARE(entry.info().name, QStringLiteral("Quartz"));
        QCOMPARE(entry.info().identNumber, QStringLiteral("9"));
    }

    void unreadableTextFileKeepsRecordOnly()
    {
        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("loadSpectrumFromCSV: failed to open file: \"%1\"").arg(missing)));
        const RamanLibrarySpectrum entry =
            spectrumFromTextFile({m_dir.path(), QStringLiteral("missing.txt"), QStringLiteral("A__R1__Raman__1.txt")});
        QVERIFY(entry.data().x.isEmpty());
        // A file that cannot be opened still gives the name "A" from the parse name.
        QCOMPARE(entry.info().name, QStringLiteral("A"));
    }

    void otherFileTypesLoadNothing_data()
    {
        // The types 1, 3 and -1 should not load; the body checks them against the TextFile
        // constant.
        QTest::addColumn<int>("type");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
        QTest::newRow("-1") << -1;
    }

    void otherFileTypesLoadNothing()
    {
        QFETCH(int, type);
        const QString path = writeFixture(m_dir, QStringLiteral("other.txt"), "100 1\n101 2\n");
        RamanLibrarySpectrum entry;
        // The same file loads when read as TextFile, as the last check shows. So the rejection
        // comes from the type alone, both in loadFromFile and in spectrumFromFile.
        QVERIFY(!entry.loadFromFile(path, type));
        QVERIFY(entry.data().x.isEmpty());
        QVERIFY(spectrumFromFile(path, type) == RamanLibrarySpectrum());
        QVERIFY(spectrumFromFile(path, TextFile) != RamanLibrarySpectrum());
    }

    // A cache member is decoded and checked in one pass; the result is the
    // one of decoding and then checking the data.
    void cacheMemberCheckedWhileDecoded_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QVector<double>>("expectedX");
        QTest::addColumn<QVector<double>>("expectedY");
        QTest::addColumn<QString>("warning");
        const QVector<double> none;
        QTest::newRow("ascending") << QVector<double>{100, 101, 103} << QVector<double>{1, 2, 3}
                                   << QVector<double>{100, 101, 103} << QVector<double>{1, 2, 3} << "";
        QTest::newRow("equal x") << QVector<double>{100, 100, 101} << QVector<double>{1, 2, 3}
                                 << QVector<double>{100, 100, 101} << QVector<double>{1, 2, 3} << "";
        QTest::newRow("descending") << QVector<double>{103, 101, 100} << QVector<double>{3, 2, 1}
                                    << QVector<double>{100, 101, 103} << QVector<double>{1, 2, 3} << "";
        // Once x starts in one direction, a single step the other way rejects the whole spectrum
        // and empties it.
        QTest::newRow("descending, rising inside") << QVector<double>{103, 100, 101} << QVector<double>{3, 2, 1}
                                                   << none << none << "not sorted either way";
        QTest::newRow("ascending, falling inside") << QVector<double>{100, 103, 101} << QVector<double>{1, 2, 3}
                                                   << none << none << "not sorted either way";
        QTest::newRow("one point") << QVector<double>{100} << QVector<double>{1} << QVector<double>{100}
                                   << QVector<double>{1} << "";
        // With a NaN in x the points are kept in file order with no warning, even though the ends
        // run downward.
        QTest::newRow("NaN x kept unsorted") << QVector<double>{103, nan, 100} << QVector<double>{3, 2, 1}
                                             << QVector<double>{103, nan, 100} << QVector<double>{3, 2, 1} << "";
        QTest::newRow("infinite y kept") << QVector<double>{103, 100} << QVector<double>{inf, 1}
                                         << QVector<double>{103, 100} << QVector<double>{inf, 1} << "";
        // A single x of 1e20 lies beyond the grid. A span from 0 to 1e9 would need more than
        // 1000000 grid points.
        QTest::newRow("beyond the grid") << QVector<double>{1e20} << QVector<double>{1} << none << none
                                         << "lie beyond the grid";
        QTest::newRow("too wide") << QVector<double>{0, 1e9} << QVector<double>{1, 1} << none << none
                                  << "need more than 1000000 grid points";
    }

    void cacheMemberCheckedWhileDecoded()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(QVector<double>, expectedX);
        QFETCH(QVector<double>, expectedY);
        QFETCH(QString, warning);
        const QByteArray bytes = binarySpectrumBytes(makeSpectrum(x, y));
        // Each rejecting row warns twice, once when the member is decoded and once from
        // validateData on a plain decode.
        if (!warning.isEmpty()) {
            for (int i = 0; i < 2; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        }

        const RamanLibrarySpectrum member = entryFromBytes(bytes, QStringLiteral("M.bin"));
        QVERIFY(sameValues(member.data().x, expectedX));
        QVERIFY(sameValues(member.data().y, expectedY));

        RamanLibrarySpectrum checkedAfterwards;
        QVERIFY(checkedAfterwards.setDataFromBytes(bytes));
        // validateData returns true exactly when data survives. Like the one-pass decode, it
        // reverses descending data and empties rejected data.
        QCOMPARE(checkedAfterwards.validateData(QStringLiteral("M.bin")), !expectedX.isEmpty());
        QVERIFY(sameValues(checkedAfterwards.data().x, expectedX));
        QVERIFY(sameValues(checkedAfterwards.data().y, expectedY));
    }

    // The grid copy comes from rebinnedToCommonGrid. Once it has been returned, later
    // setDataFromBytes calls leave it unchanged.
    void normalizedDataIsTheCommonGridCopy()
    {
        RamanLibrarySpectrum entry;
        QVERIFY(entry.setDataFromBytes(binarySpectrumBytes(makeSpectrum({100, 101.3, 102.9, 104}, {1, 4, 2, 8}))));
        const Spectrum expected = entry.data().rebinnedToCommonGrid();
        QVERIFY(!expected.x.isEmpty());
        const Spectrum first = entry.normalizedData();
        QCOMPARE(first.x, expected.x);
        QCOMPARE(first.y, expected.y);
        // Later data changes do not reach the cached copy.
        QVERIFY(entry.setDataFromBytes(binarySpectrumBytes(makeSpectrum({200, 300}, {1, 1}))));
        QCOMPARE(entry.normalizedData().x, expected.x);

        RamanLibrarySpectrum empty;
        // An entry with no data gives an empty grid copy.
        QVERIFY(empty.normalizedData().x.isEmpty());
    }
};

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestLibrarySpectrum)
#include "tst_libraryspectrum.moc"
