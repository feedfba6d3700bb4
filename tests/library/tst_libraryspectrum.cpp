#include "fixtures.h"
#include "ramanlibraryspectrum.h"
#include "spectrumfiles.h"
#include "spectrumfixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using Spectrum = RamanData<Wavenumbers>;

namespace {

RamanLibrarySpectrum entryFromBytes(const QByteArray &bytes, const QString &name)
{
    return spectrumFromCacheEntry({name, bytes});
}

} // namespace

class TestLibrarySpectrum : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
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

        const RamanLibrarySpectrum a = entryFromBytes(binarySpectrumBytes(makeSpectrum(x1, y1)),
                                                      QStringLiteral("A__R1__Raman__532__0__u__p__1.bin"));
        const RamanLibrarySpectrum b = entryFromBytes(binarySpectrumBytes(makeSpectrum(x2, y2)),
                                                      QStringLiteral("B__R2__Raman__785__0__u__p__2.bin"));
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
    }

    // Cache members must hold exactly what writeBinarySpectrum writes.
    void binaryBytesMatchTheSpectrumFileWriter_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::newRow("ordinary") << QVector<double>{100.25, 101.5, 1e-300} << QVector<double>{-3, 0.1, 1e300};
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
        QCOMPARE(bytes, readWholeFile(path));

        RamanLibrarySpectrum entry;
        QVERIFY(entry.setDataFromBytes(bytes));
        QCOMPARE(binarySpectrumBytes(entry.data()), bytes);
        QCOMPARE(entry.data().x.size(), x.size());
    }

    void unequalLengthsGiveNoBytes()
    {
        QVERIFY(binarySpectrumBytes(makeSpectrum({1, 2}, {1})).isEmpty());
    }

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
        const QByteArray bytes = (whole + whole).left(size);
        const QString name = QStringLiteral("Quartz__R1__Raman__532__0__u__p__7.bin");
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Damaged cache member, its size is not a whole number of "
                                                       "points: \"%1\" %2 bytes")
                                            .arg(name)
                                            .arg(size)));
        const RamanLibrarySpectrum entry = entryFromBytes(bytes, name);
        QVERIFY(entry.data().x.isEmpty());
        QVERIFY(entry.data().y.isEmpty());
        QCOMPARE(entry.info().name, QStringLiteral("Quartz"));
        QVERIFY(entry == RamanLibrarySpectrum());
    }

    void cacheEntryTakesRecordFromItsName()
    {
        const Spectrum spectrum = makeSpectrum({100, 101}, {7, 8});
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

        QTest::newRow("rruff header, CR LF")
            << QByteArray("##NAMES=Quartz\r\n##RRUFFID=R040031\r\n100.5, 20\r\n101.5, 30\r\n##END=\r\n")
            << QVector<double>{100.5, 101.5};
        QTest::newRow("colon header, LF") << QByteArray("# Name: quartz\n100.5 20\n101.5 30\n")
                                          << QVector<double>{100.5, 101.5};
        QTest::newRow("descending x") << QByteArray("101.5\t30\n100.5\t20\n") << QVector<double>{100.5, 101.5};
        QTest::newRow("no data") << QByteArray("# Name: quartz\n") << QVector<double>{};
    }

    void textFileEntry()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVector<double>, x);
        writeFixture(m_dir, QStringLiteral("spectrum.txt"), content);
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
        QCOMPARE(entry.info().name, QStringLiteral("A"));
    }

    void otherFileTypesLoadNothing_data()
    {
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
        QVERIFY(!entry.loadFromFile(path, type));
        QVERIFY(entry.data().x.isEmpty());
        QVERIFY(spectrumFromFile(path, type) == RamanLibrarySpectrum());
        QVERIFY(spectrumFromFile(path, TextFile) != RamanLibrarySpectrum());
    }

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
        QVERIFY(empty.normalizedData().x.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLibrarySpectrum)
#include "tst_libraryspectrum.moc"
