/*
 * Tests the PDF summary export by writing a measurement's summary page through PDFExport and
 * reading it back with the poppler tools pdftotext and pdfinfo, checking the page's text, its
 * title and page size, and where each word lands. Word positions come from pdftotext's
 * bounding-box HTML, parsed into PageWord records in points, so the margin and overlap checks work
 * in PDF points. Other cases skip the PDF and call layoutSummary or placeWrapped directly through
 * a throwaway QPdfWriter, checking SummaryLayout positions in device units. initTestCase must run
 * first: it isolates the environment in a temporary folder and skips the whole class when poppler
 * is absent. Each case overwrites the same few files in that folder, so every reader sees only the
 * most recent write.
 */
#include "measurementfixtures.h"
#include "pdfexport.h"
#include "savedata.h"
#include "sharedresources.h"
#include "summarylayout.h"
#include "testenvironment.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// Output of a poppler tool on a file; empty when it cannot run.
QString popplerOutput(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // A tool that cannot start, runs longer than 30 seconds or exits non-zero gives an empty
    // string, so the callers' contains checks fail and print the empty output instead of stopping
    // the run.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    // Read as UTF-8, so labels such as "für" or "Laserwellenlänge" compare equal to the test's
    // literals.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word of a page as pdftotext places it, in points from the top left.
struct PageWord
{
    QString text;
    // Spans (xMin, yMin) to (xMax, yMax), so top() and right() are the word's edges in points.
    QRectF box;
};

// The font joins "ff", "fi", "fl", "ffi" and "ffl" (also in identifiers) into ligature glyphs.
QString withoutLigatures(QString text)
{
    // Ordered so that index i is the expansion of code point U+FB00 + i, the Unicode ligatures ff,
    // fi, fl, ffi and ffl.
    const char *const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    for (int i = 0; i < 5; ++i)
        text.replace(QChar(0xfb00 + i), QLatin1String(ligatures[i]));
    return text;
}

// Only <word> elements whose four attributes come in exactly this order become PageWords. The text
// is taken raw up to the next '<', so any markup escapes in it stay as written.
QVector<PageWord> pageWords(const QString &bboxHtml)
{
    QVector<PageWord> words;
    // Coordinates must be unsigned decimals. A negative or exponent-form value makes the whole
    // word go unmatched.
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(bboxHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        // Ligatures are expanded so the words can be compared with the strings the test put in.
        words.append({withoutLigatures(m.captured(5)), box});
    }
    return words;
}

// A value of the summary by the name the tests give it.
QString *field(const QString &name, SaveDataMetadata &metadata, SaveDataSector &sector)
{
    // Maps each data row's name to the string that row sets: five in the metadata and three in the
    // sector. An unknown name gives a null pointer, and both callers dereference the result, so
    // every row must use one of these names.
    const QMap<QString, QString *> fields{{"identifier", &metadata.unique_ident},
                                          {"sample number", &metadata.collection_id},
                                          {"owner", &metadata.owner},
                                          {"location", &metadata.location},
                                          {"comment", &metadata.mineral_comment},
                                          {"ident number", &sector.identification_data.raman_library_ident_no},
                                          {"image width", &sector.image_width},
                                          {"mineral", &sector.identification_data.mineral_final_identification}};
    // The pointer points into the caller's objects and stays valid only while they live.
    return fields.value(name);
}

// The summary's layout as the PDF writer lays it out, with the page's
// measures in device units.
struct LaidOutPage
{
    // The position of every placed value, in device units, as layoutSummary returns it for this
    // page width.
    SummaryLayout layout;
    double width;   // inside the margins
    double pitch;   // from line to line
    double descent; // of the normal font
};

// The painter's initial font unless another family is given.
LaidOutPage layOutPage(const SaveDataMetadata &metadata, const SaveDataSector &sector,
                       const QString &fontFamily = QString())
{
    // An in-memory buffer, because only the measurements are wanted and nothing is written to
    // disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Page layout and resolution are set before the painter opens the writer, so writer.width()
    // and the font metrics below use the summary's page and resolution.
    writer.setPageLayout(summaryPageLayout());
    writer.setResolution(summaryResolution);
    QPainter painter(&writer);
    // The painter's own font is the base from which SummaryFonts derives its fonts.
    QFont initial = painter.font();
    // Only everyFieldKeepsALine passes a family, to test a font whose lines are taller.
    if (!fontFamily.isEmpty())
        initial.setFamily(fontFamily);
    const SummaryFonts fonts(initial, &writer);
    // The pitch is 1.4 times the bold font's height. The wrap tests expect this spacing between
    // wrapped lines and between rows.
    const LaidOutPage page{layoutSummary(fonts, metadata, sector, writer.width()), double(writer.width()),
                           1.4 * fonts.boldMetrics.height(), fonts.normalMetrics.descent()};
    // The painter is ended while the writer and buffer still exist. The returned page already
    // holds copies of every measure.
    painter.end();
    return page;
}

} // namespace

// Each private slot is a QtTest case, and each _data slot fills the rows that the slot of the same
// name fetches. All cases share one temporary folder and the two tool paths found in initTestCase.
class TestPDFExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the tool, or empty when it is not found on the search path.
    QString m_pdftotext;
    QString m_pdfinfo;

    // The text of the summary page of the first location of data.
    QString summaryText(const SaveData &data)
    {
        // Every call writes to the same file. englishPage relies on that file still holding its
        // last summary when pdfinfo reads it.
        const QString path = m_dir.filePath(QStringLiteral("summary.pdf"));
        // Location index 0 is the first sector. A failed write returns a marker, so the callers'
        // contains checks fail and show it.
        if (!PDFExport(&data).writeSummary(path, 0))
            return QStringLiteral("<not written>");
        // The "-" output argument sends the text to standard output, which popplerOutput captures.
        return withoutLigatures(popplerOutput(m_pdftotext, {path, QStringLiteral("-")}));
    }

private slots:
    void initTestCase()
    {
        // The folder must exist before the environment is redirected into it.
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_pdfexport"), m_dir.path());
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // Skipping in initTestCase skips every case of the class, since they all read PDFs through
        // these tools.
        if (m_pdftotext.isEmpty() || m_pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the summaries");
    }

    void onePageA4WithTitle()
    {
        const SaveData data = measurement(1, 1);
        const QString path = m_dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(PDFExport(&data).writeSummary(path, 0));
        const QString info = popplerOutput(m_pdfinfo, {path});
        // The pattern is anchored at the line end, so a count of 12 does not pass as 1.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\n")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        // The title must name the sample S-1 that this test expects from measurement(1, 1).
        QVERIFY2(info.contains(QStringLiteral("Raman-Analyse für S-1")), qPrintable(info));
    }

    void showsTheLocation()
    {
        SaveData data = measurement(1, 1);
        // The test expects this score printed to six significant digits, as 0.876543.
        data.sector(0)->identification_data.auto_korrelation = 0.8765432;
        // Values may wrap within their column; the identifier at its hyphens.
        QString identifier;
        // Words of at least five characters that occur inside the identifier are joined in page
        // order. Shorter words are skipped because they could match some other value by chance.
        // The result must equal the identifier exactly, so no character may be dropped or repeated
        // where the identifier wraps.
        for (const PageWord &word : summaryWords(data)) {
            if (word.text.size() >= 5 && data.metadata().unique_ident.contains(word.text))
                identifier += word.text;
        }
        QCOMPARE(identifier, data.metadata().unique_ident);
        // simplified() turns line breaks and runs of spaces into single spaces, so values of
        // several words such as "ND 10" match whatever spacing pdftotext gives them.
        const QString text = summaryText(data).simplified();
        // Besides the fixture's own fields, these literals are what the test expects
        // measurement(1, 1) and the score set above to print.
        for (const QString &expected : {data.metadata().collection_id,
                                        data.metadata().owner, data.metadata().location,
                                        data.sectors().at(0).image_width, data.sectors().at(0).exposure_objective,
                                        QStringLiteral("Görgeyit 10 (0.876543)"), QStringLiteral("20s"),
                                        QStringLiteral("160"), QStringLiteral("ND 10"), QStringLiteral("R04001")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
    }

    void withoutPicturesShowsTheTexts()
    {
        SaveData data;
        // One empty sector, which updateCurrentSector then replaces with one that has only the two
        // names set.
        data.addSector();
        SaveDataSector sector;
        sector.identification_data.mineral_suggested_auto = QStringLiteral("Calcit");
        sector.identification_data.mineral_final_identification = QStringLiteral("Calcit");
        data.updateCurrentSector(sector);
        const QString text = summaryText(data);
        // With the automatic suggestion equal to the final name, the test expects the sector's
        // default score to print as (0).
        QVERIFY2(text.contains(QStringLiteral("Calcit (0)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Aufnahmeparameter:")));
    }

    void foundDate_data()
    {
        QTest::addColumn<bool>("yearOnly");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value"); // "" when no date is drawn
        QTest::newRow("full date") << false << false << "Funddatum:" << "05.06.1987";
        QTest::newRow("year only") << true << false << "Fundjahr:" << "1987";
        // When no date is given, the label stays and the value is left out.
        QTest::newRow("no date") << false << true << "Funddatum:" << "";
        // nodate takes precedence: the label falls back to Funddatum, and neither the year nor the
        // date is printed.
        QTest::newRow("no date wins over year only") << true << true << "Funddatum:" << "";
    }

    void foundDate()
    {
        QFETCH(bool, yearOnly);
        QFETCH(bool, noDate);
        QFETCH(QString, label);
        QFETCH(QString, value);
        SaveData data = measurement(1, 1);
        data.mutableMetadata()->found_date = QDate(1987, 6, 5);
        data.mutableMetadata()->found_date_year_only = yearOnly;
        data.mutableMetadata()->nodate = noDate;
        const QString text = summaryText(data);
        QVERIFY2(text.contains(label), qPrintable(text));
        // "1987" appears exactly when a date is printed, so nothing else on the page may contain
        // it.
        QCOMPARE(text.contains(QStringLiteral("1987")), !value.isEmpty());
        if (!value.isEmpty())
            QVERIFY2(text.contains(value), qPrintable(text));
        // Only the full-date row shows day and month. The year-only row prints 1987 alone.
        QCOMPARE(text.contains(QStringLiteral("05.06.1987")), value == QStringLiteral("05.06.1987"));
    }

    void commentShowsFiveLinesOfEightyCharacters()
    {
        SaveData data = measurement(1, 1);
        // The 80th character is Z, marking where the cut must fall. The 20 trailing Qs must
        // vanish.
        const QString longLine = QString(79, QLatin1Char('i')) + QLatin1Char('Z') + QString(20, QLatin1Char('Q'));
        data.mutableMetadata()->mineral_comment =
            QStringLiteral("Zeile1\n\nZeile3\n%1\nZeile5\nZeile6\nZeile7").arg(longLine);
        const QString text = summaryText(data);
        for (const QString &shown : {QStringLiteral("Zeile1"), QStringLiteral("Zeile3"), QStringLiteral("Zeile5"),
                                     QString(79, QLatin1Char('i')) + QLatin1Char('Z')})
            QVERIFY2(text.contains(shown), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Zeile6")));
        QVERIFY(!text.contains(QStringLiteral("Zeile7")));
        // No Q anywhere on the page shows that the characters beyond 80 are dropped rather than
        // wrapped onto another line.
        QVERIFY(!text.contains(QLatin1Char('Q')));
    }

    // A name typed by hand is not called automatic, whatever the search suggested.
    void identificationMethod_data()
    {
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<QString>("manual");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("expected");
        // The final name equals the automatic suggestion, so the method is automatic even though a
        // manual row exists.
        QTest::newRow("both") << "Quarz" << "Calcit" << "Quarz" << "Spektrum automatisch identifiziert";
        QTest::newRow("manual only") << "" << "Calcit" << "Calcit" << "Spektrum manuell zugeordnet";
        // A final name matching neither suggestion counts as typed by hand.
        QTest::newRow("typed beside both") << "Quarz" << "Calcit" << "Amethyst" << "Spektrum manuell zugeordnet";
        QTest::newRow("typed, no search") << "" << "" << "Amethyst" << "Spektrum manuell zugeordnet";
        // With no name at all, no method line is printed.
        QTest::newRow("none") << "" << "" << "" << "";
    }

    void identificationMethod()
    {
        QFETCH(QString, automatic);
        QFETCH(QString, manual);
        QFETCH(QString, final);
        QFETCH(QString, expected);
        SaveData data = measurement(1, 1);
        data.sector(0)->identification_data.mineral_suggested_auto = automatic;
        data.sector(0)->identification_data.mineral_suggested_manual = manual;
        data.sector(0)->identification_data.mineral_final_identification = final;
        const QString text = summaryText(data);
        // This is the only check for the "none" row, because contains("") is always true at the
        // next line.
        QCOMPARE(text.contains(QStringLiteral("Spektrum ")), !expected.isEmpty());
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // The exposure block prints the point's own laser wavelength.
    void laserWavelength_data()
    {
        QTest::addColumn<double>("wavelength");
        QTest::addColumn<QString>("printed");
        QTest::newRow("536 nm") << 536.0 << "536 nm";
        QTest::newRow("785 nm") << 785.0 << "785 nm";
        // The test expects three decimals.
        QTest::newRow("fraction") << 532.123456789 << "532.123 nm";
    }

    void laserWavelength()
    {
        QFETCH(double, wavelength);
        QFETCH(QString, printed);
        SaveData data = measurement(1, 1);
        data.sector(0)->exposure_data.laser_wavelength = wavelength;
        const QString text = summaryText(data).simplified();
        QVERIFY2(text.contains(QStringLiteral("Laserwellenlänge: ") + printed), qPrintable(text));
        // No fixed 532 nm may appear. "532.123 nm" passes, because ".123" stands between the
        // number and the unit.
        QVERIFY2(!text.contains(QStringLiteral("532 nm")), qPrintable(text));
    }

    // The identified mineral carries the score of the row it was taken from:
    // the automatic suggestion's, or the selected row's own, not the best
    // one beside it. A name typed by hand, a row without a score, or an
    // empty result has none.
    void mineralWithItsScore_data()
    {
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<QString>("manual");
        QTest::addColumn<QString>("final");
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("manualScore");
        QTest::addColumn<QString>("printed");
        // A score of -1.0 marks a row without a score.
        QTest::newRow("automatic suggestion") << "Quarz" << "" << "Quarz" << 8.76 << -1.0 << "Quarz (8.76)";
        QTest::newRow("automatic suggestion beside a row") << "Quarz" << "Calcit" << "Quarz" << 8.76 << 0.97
                                                           << "Quarz (8.76)";
        QTest::newRow("selected row") << "" << "Calcit" << "Calcit" << 8.76 << 0.97 << "Calcit (0.97)";
        // A selected row scored exactly 0 is printed without its score.
        QTest::newRow("selected third row at 0.00") << "" << "Mineral00" << "Mineral00" << 1.46 << 0.0
                                                    << "Mineral00";
        // The selected row has no score, so the automatic suggestion's 8.76 must not be borrowed.
        QTest::newRow("selected row without a score") << "" << "Calcit" << "Calcit" << 8.76 << -1.0 << "Calcit";
        QTest::newRow("selected row without scores") << "" << "Calcit" << "Calcit" << -1.0 << -1.0 << "Calcit";
        QTest::newRow("typed without scores") << "" << "" << "Quarz" << -1.0 << -1.0 << "Quarz";
        // A typed name gets no score even when both suggestions have one.
        QTest::newRow("typed beside the suggestions") << "Calcit" << "Dolomit" << "Quarz" << 8.76 << 0.97 << "Quarz";
        QTest::newRow("long typed name") << "" << "" << "Quarz, Varietät Amethyst" << -1.0 << -1.0
                                         << "Quarz, Varietät Amethyst";
    }

    void mineralWithItsScore()
    {
        QFETCH(QString, automatic);
        QFETCH(QString, manual);
        QFETCH(QString, final);
        QFETCH(double, score);
        QFETCH(double, manualScore);
        QFETCH(QString, printed);
        SaveData data = measurement(1, 1);
        IdentificationData &identification = data.sector(0)->identification_data;
        identification.mineral_suggested_auto = automatic;
        identification.mineral_suggested_manual = manual;
        identification.mineral_final_identification = final;
        identification.auto_korrelation = score;
        identification.manual_korrelation = manualScore;
        // Whole lines are compared, so "Quarz" does not pass where "Quarz (8.76)" is printed, and
        // nothing else may share the mineral's line.
        const QStringList lines = summaryText(data).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(printed), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // A location given only the camera picture (a new location saved before
    // its exposure) leaves the exposure's values and the result empty, also
    // when read back from its folder; an exposure's own zeros are printed.
    void valuesNotMeasuredStayEmpty_data()
    {
        QTest::addColumn<bool>("exposed");
        QTest::addColumn<bool>("readBack");
        // The words of the exposure's values: time, gain, temperature,
        // wavelength with its unit, slit width.
        QTest::addColumn<QStringList>("values");
        QTest::newRow("picture alone") << false << false << QStringList();
        QTest::newRow("picture alone, read back") << false << true << QStringList();
        // "manuell" is the word the slit width prints as, and 532.123 is the wavelength the
        // picture sector carries.
        const QStringList zeros{"1s", "0", "0°C", "532.123", "nm", "manuell"};
        QTest::newRow("exposure at 0 °C and gain 0") << true << false << zeros;
        QTest::newRow("exposure at 0 °C and gain 0, read back") << true << true << zeros;
    }

    void valuesNotMeasuredStayEmpty()
    {
        QFETCH(bool, exposed);
        QFETCH(bool, readBack);
        QFETCH(QStringList, values);
        SaveData data;
        data.addSector();
        // pictureSector from the fixtures. The exposed flag decides whether the sector also
        // carries an exposure.
        data.updateCurrentSector(pictureSector(exposed));
        if (readBack) {
            // The sector is stored and read back, so the check covers what the folder holds, not
            // just the in-memory values.
            QVERIFY(data.store(m_dir.filePath(QStringLiteral("stored")), SaveData::allSectors));
            SaveData loaded;
            QVERIFY(loaded.load(data.path(), SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
            QCOMPARE(loaded.sectors().size(), 1);
            // The loaded copy replaces data, so the rest of the test reads only what came back
            // from the folder.
            data = loaded;
        }

        // The words below the pictures: the exposure block, the mineral and
        // the comment (600 points = 5000 device units from the top).
        QStringList words;
        for (const PageWord &word : summaryWords(data)) {
            if (word.box.top() > 600)
                words << word.text;
        }
        const QString page = words.join(QLatin1Char(' '));
        QVERIFY2(words.contains(QStringLiteral("Belichtungszeit:")), qPrintable(page));
        for (const QString &value : values)
            QVERIFY2(words.contains(value), qPrintable(value + QStringLiteral(" missing in: ") + page));
        // Nothing else stands there: no number, no unit.
        const QRegularExpression measured(QStringLiteral("^(-?[\\d.]+(s|°C)?|nm|manuell)$"));
        for (const QString &word : words) {
            // Every measured-looking word below the pictures must be one of the row's expected
            // values. In the picture-only rows the list is empty, so any such word fails.
            if (measured.match(word).hasMatch())
                QVERIFY2(values.contains(word), qPrintable(word + QStringLiteral(" printed in: ") + page));
        }
        // The location has no result: no score and no method.
        QVERIFY2(!page.contains(QStringLiteral("(")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("Spektrum ")), qPrintable(page));
    }

    // The words on the summary page of the first location of data.
    QVector<PageWord> summaryWords(const SaveData &data)
    {
        // A separate file from summaryText's, so the two can be read in either order without
        // overwriting each other.
        const QString path = m_dir.filePath(QStringLiteral("words.pdf"));
        if (!PDFExport(&data).writeSummary(path, 0))
            return {};
        // With -bbox, pdftotext writes HTML with one <word> element and its box per word.
        return pageWords(popplerOutput(m_pdftotext, {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    }

    // A long objective or ND filter stays inside its column and on the page:
    // none of its words overlaps another word or reaches into the right margin.
    void longValuesKeepToTheirColumns_data()
    {
        QTest::addColumn<QString>("objective");
        QTest::addColumn<QString>("ndFilter");
        QTest::newRow("objective with its aperture") << "Raman 50X N.A. 0,55" << "ND 3.0";
        QTest::newRow("long objective") << "Raman 100X N.A. 0,90 Ölimmersion langer Arbeitsabstand" << "ND 3.0";
        // Single words with no spaces, which must be broken or elided to stay in their column.
        QTest::newRow("one long word") << QString(60, QLatin1Char('W')) << QString(40, QLatin1Char('V'));
    }

    void longValuesKeepToTheirColumns()
    {
        QFETCH(QString, objective);
        QFETCH(QString, ndFilter);
        SaveData data = measurement(1, 1);
        // Both objective fields are set, because the page shows the objective twice.
        data.sector(0)->exposure_objective = objective;
        data.sector(0)->exposure_data.exposure_objective = objective;
        data.sector(0)->exposure_data.ND_filter_used = ndFilter;
        const QVector<PageWord> words = summaryWords(data);
        // A4 is 210 mm wide, less the 20 mm right margin, at 25.4 mm per inch and 72 points per
        // inch: about 538.6 points.
        const double rightMargin = (210.0 - 20.0) / 25.4 * 72.0;
        int checked = 0;
        for (const PageWord &word : words) {
            QString shown = word.text;
            // The ellipsis is removed, so an elided fragment still matches as a substring of its
            // value.
            shown.remove(QChar(0x2026));
            // Only words from the two values are checked. One-character words are skipped because
            // they could come from any other text.
            if (shown.size() < 2 || !(objective.contains(shown) || ndFilter.contains(shown)))
                continue;
            ++checked;
            // Half a point of tolerance allows for rounding in pdftotext's boxes.
            QVERIFY2(word.box.right() <= rightMargin + 0.5,
                     qPrintable(word.text + QStringLiteral(" reaches into the margin")));
            for (const PageWord &other : words) {
                const QRectF overlap = word.box.intersected(other.box);
                // The word is skipped against itself. Boxes that only touch, with less than half a
                // point of overlap in one direction, pass.
                QVERIFY2(&other == &word || overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(word.text + QStringLiteral(" overlaps ") + other.text));
            }
        }
        // At least four words must have been checked, so a page where the values vanished cannot
        // pass vacuously.
        QVERIFY(checked >= 4);
    }

    // Under the English translation the page and its title are English, and
    // no label runs into its value or another word.
    void englishPage()
    {
        initSharedResources();
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/en_GB.qm")));
        // The translator changes every later translation until it is removed below, after the
        // three outputs have been produced.
        QVERIFY(QCoreApplication::installTranslator(&english));
        SaveData data = measurement(1, 1);
        // A temperature as the camera reports it; a long number runs into the next column in any language.
        data.sector(0)->exposure_data.cam_temp = -10.5;
        const QString text = summaryText(data).simplified();
        // Reads the summary.pdf that summaryText wrote just above, while it still holds the
        // English page.
        const QString info = popplerOutput(m_pdfinfo, {m_dir.filePath(QStringLiteral("summary.pdf"))});
        // The words are read from their own file, written under the same translation.
        const QVector<PageWord> words = summaryWords(data);
        QCoreApplication::removeTranslator(&english);

        for (const char *label : {"Sample:", "Ident No.:", "Collection:", "Find spot:", "Year found:",
                                  "Width:", "Lens:", "Objective:", "Exposure parameters:", "Exposure time:", "Gain:",
                                  "Chip temp.:", "Laser wavelength:", "Slit width:", "ND filter:",
                                  "Identified mineral:", "Spectrum identified automatically"})
            QVERIFY2(text.contains(QLatin1String(label)), qPrintable(label + QStringLiteral(" missing in:\n") + text));
        // No German heading may remain once the translation is installed.
        QVERIFY2(!text.contains(QStringLiteral("Aufnahmeparameter")), qPrintable(text));
        QVERIFY2(info.contains(QStringLiteral("Raman analysis for S-1")), qPrintable(info));
        // More than 30 words, so the overlap check below has something to test.
        QVERIFY(words.size() > 30);
        // Each pair is compared once, since j starts after i.
        for (int i = 0; i < words.size(); ++i) {
            for (int j = i + 1; j < words.size(); ++j) {
                const QRectF overlap = words[i].box.intersected(words[j].box);
                QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(words[i].text + QStringLiteral(" overlaps ") + words[j].text));
            }
        }
    }

    // Long values of the specimen and the location, and today's date, stay
    // inside the page's margins, and no word overlaps another.
    void longValuesStayInsideTheMargins_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const QString words = QStringLiteral("Mineralogische Staatssammlung Abteilung Edelsteine und Meteoriten");
        QTest::newRow("identifier") << "identifier" << "8dd5f819-ffff-4057-b2ea-de09a93bc450";
        // Ninety characters with no break point, which must be broken or elided.
        QTest::newRow("identifier without breaks") << "identifier" << QString(90, QLatin1Char('W'));
        QTest::newRow("sample number") << "sample number" << "MSM-2024-000123-A-Calcit-Doppelspat-Island-7";
        QTest::newRow("owner") << "owner" << words;
        QTest::newRow("owner without breaks") << "owner" << QString(70, QLatin1Char('W'));
        QTest::newRow("location") << "location" << words + QStringLiteral(", ") + words;
        QTest::newRow("ident number") << "ident number" << QString(40, QLatin1Char('9'));
        QTest::newRow("image width") << "image width" << QString(30, QLatin1Char('8'));
        QTest::newRow("mineral") << "mineral" << words;
        // The first line is 80 characters and the following lines are long, making five lines in
        // all.
        QTest::newRow("comment") << "comment"
                                 << QString(80, QLatin1Char('x')) + QLatin1Char('\n') + words + QLatin1Char('\n')
                                        + words + QStringLiteral("\nvier\nfünf");
    }

    void longValuesStayInsideTheMargins()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        SaveData data = measurement(1, 1);
        SaveDataSector &sector = *data.sector(0);
        *::field(field, *data.mutableMetadata(), sector) = value;
        sector.exposure_data.cam_temp = -15.3; // as the camera reports it, in tenths
        const QVector<PageWord> words = summaryWords(data);
        // More than 40 words, so the margin and overlap checks are not vacuous.
        QVERIFY(words.size() > 40);
        // A 20 mm margin in points, about 56.7.
        const double margin = 20.0 / 25.4 * 72.0;
        // A4 is 595.276 by 841.89 points. Left, right and bottom margins are checked, and the top
        // only down to the page edge.
        const QRectF inside(QPointF(margin, 0), QPointF(595.276 - margin, 841.89 - margin));
        for (const PageWord &word : words) {
            // Half a point of tolerance allows for rounding of pdftotext's boxes.
            QVERIFY2(inside.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                     qPrintable(word.text + QStringLiteral(" leaves the margins")));
            for (const PageWord &other : words) {
                const QRectF overlap = word.box.intersected(other.box);
                QVERIFY2(&other == &word || overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(word.text + QStringLiteral(" overlaps ") + other.text));
            }
        }
    }

    // Identifiers and names that fit their lines are shown whole: the
    // identifier in up to two lines ending on the heading's baseline above
    // the rule, the sample number in up to two, moving the second row down,
    // the owner below its label when it does not fit beside it.
    void longValuesWrapWhole_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("lines");
        QTest::newRow("identifier") << "identifier" << "8dd5f819-ffff-4057-b2ea-de09a93bc450" << 2;
        // Short values stay on one line.
        QTest::newRow("short identifier") << "identifier" << "8dd5f819" << 1;
        QTest::newRow("sample number") << "sample number" << "MSM-2024-000123-A-Calcit-Doppelspat-Island" << 2;
        QTest::newRow("short sample number") << "sample number" << "S-1" << 1;
        QTest::newRow("owner") << "owner" << "Mineralogische Staatssammlung München" << 2;
        QTest::newRow("short owner") << "owner" << "Privat" << 1;
        QTest::newRow("location") << "location" << "Helgustaðir, Reyðarfjörður, Suður-Múlasýsla, Island" << 2;
    }

    void longValuesWrapWhole()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, lines);
        SaveDataMetadata metadata;
        SaveDataSector sector;
        *::field(field, metadata, sector) = value;
        // Default metadata and sector, so only the tested field has text. Positions are in device
        // units.
        const LaidOutPage page = layOutPage(metadata, sector);
        const SummaryLayout &layout = page.layout;
        const QMap<QString, QVector<PlacedText>> placed{{"identifier", layout.identifier},
                                                        {"sample number", layout.collectionId},
                                                        {"owner", layout.owner},
                                                        {"location", layout.location}};
        // The field's placed lines, or an empty vector for a name that is not in the map.
        const QVector<PlacedText> shown = placed.value(field);
        QCOMPARE(shown.size(), lines);
        QString joined;
        for (const PlacedText &line : shown) {
            // Each line's right edge must stay within the writable width.
            QVERIFY2(line.right() <= page.width, qPrintable(line.text));
            joined += line.text;
        }
        // Spaces are removed before comparing, because a wrap at a space drops it. Every other
        // character must come back, so nothing was elided.
        QCOMPARE(joined.remove(QLatin1Char(' ')), QString(value).remove(QLatin1Char(' ')));

        const double pitch = page.pitch;
        if (field == QLatin1String("identifier")) {
            // The last identifier line sits on baseline 680, and its descent must end above 760.
            QCOMPARE(shown.last().origin.y(), 680.0);
            QVERIFY(680.0 + page.descent < 760.0);
            // The identifier's label moves to x 2600, on the baseline of the identifier's first
            // line.
            QCOMPARE(layout.identifierLabel, QPointF(2600, shown.first().origin.y()));
        }
        // A sample number of n lines pushes the second row to 920 + n·pitch. For example, two
        // lines give 920 + 2·pitch. Every other field leaves it one pitch below 920.
        QCOMPARE(layout.secondRow, field == QLatin1String("sample number") ? 920 + pitch * lines : 920 + pitch);
        // An owner that does not fit beside its label starts at x 3000 one pitch lower. A one-line
        // owner stays on baseline 920.
        if (field == QLatin1String("owner") && lines > 1)
            QCOMPARE(shown.first().origin, QPointF(3000, 920 + pitch));
        else if (field == QLatin1String("owner"))
            QCOMPARE(shown.first().origin.y(), 920.0);
    }

    void usualObjectiveIsShownWhole()
    {
        SaveData data = measurement(1, 1);
        data.sector(0)->exposure_objective = QStringLiteral("Raman 50X N.A. 0,55");
        data.sector(0)->exposure_data.exposure_objective = QStringLiteral("Raman 50X N.A. 0,55");
        QStringList texts;
        for (const PageWord &word : summaryWords(data))
            texts.append(word.text);
        for (const char *part : {"Raman", "50X", "N.A.", "0,55"})
            QVERIFY2(texts.count(QLatin1String(part)) == 2, qPrintable(QLatin1String(part) + " not twice in " + texts.join(' ')));
    }

    // Every value of the specimen keeps at least one line above the camera
    // picture, elided where it must be, also where the font's line is so
    // tall that a sample number of two lines would leave no room below it.
    void everyFieldKeepsALine_data()
    {
        QTest::addColumn<QString>("fontFamily");
        QTest::addColumn<QString>("location");
        const QString longLocation = QStringLiteral("Helgustaðir, Reyðarfjörður, Suður-Múlasýsla, Island");
        // An empty family means the painter's initial font.
        for (const QString &family : {QString(), QStringLiteral("Latin Modern Roman")}) {
            const QString font = family.isEmpty() ? QStringLiteral("default font") : family;
            QTest::newRow(qPrintable(font + ", short location")) << family << "Island";
            QTest::newRow(qPrintable(font + ", long location")) << family << longLocation;
        }
    }

    void everyFieldKeepsALine()
    {
        QFETCH(QString, fontFamily);
        QFETCH(QString, location);
        if (!fontFamily.isEmpty())
            QCOMPARE(QFontInfo(QFont(fontFamily)).family(), fontFamily);
        SaveDataMetadata metadata;
        // Long enough to need two lines, which pushes the rows below it down.
        metadata.collection_id = QStringLiteral("MSM-2024-000123-A Calcit Doppelspat Helgustaðir Island Stufe 7");
        metadata.owner = QStringLiteral("Mineralogische Staatssammlung München");
        metadata.location = location;
        const LaidOutPage page = layOutPage(metadata, SaveDataSector(), fontFamily);
        const SummaryLayout &layout = page.layout;
        // The top of the camera picture in device units. Every line's descent must end at or above
        // it.
        const double pictureTop = 1200;
        const QVector<QPair<QString, QVector<PlacedText>>> fields{{metadata.collection_id, layout.collectionId},
                                                                  {metadata.owner, layout.owner},
                                                                  {metadata.location, layout.location}};
        for (const auto &field : fields) {
            QVERIFY2(!field.second.isEmpty(), qPrintable(field.first));
            QString first = field.second.first().text;
            first.remove(QChar(0x2026));
            // The first line must be a non-empty start of the value, so elision cuts the tail,
            // never the beginning.
            QVERIFY2(!first.isEmpty() && field.first.startsWith(first), qPrintable(field.second.first().text));
            for (const PlacedText &line : field.second)
                QVERIFY2(line.origin.y() + page.descent <= pictureTop, qPrintable(line.text));
        }
        // The location starts on the second row's baseline, wherever the sample number has moved
        // it.
        QCOMPARE(layout.location.first().origin.y(), layout.secondRow);
    }

    // A value whose place has room for no line still shows one, elided.
    void wrappedValueKeepsOneLine()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Only the resolution is set. The fonts need nothing more from the writer.
        QPdfWriter writer(&buffer);
        writer.setResolution(summaryResolution);
        QPainter painter(&writer);
        const SummaryFonts fonts(painter.font(), &writer);
        const QString value = QStringLiteral("Helgustaðir, Reyðarfjörður, Suður-Múlasýsla, Island");
        // The test expects exactly one line from this call, although the value is far too long to
        // fit.
        const QVector<PlacedText> lines = placeWrapped(value, QPointF(0, 1000), 500, 100, 0, fonts);
        painter.end();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().text.endsWith(QChar(0x2026)), qPrintable(lines.first().text));
        // chopped(1) removes the trailing ellipsis, leaving the start of the value.
        QVERIFY(value.startsWith(lines.first().text.chopped(1)));
        QVERIFY(lines.first().width <= 500);
    }

    // The result table keeps its aspect ratio, scaled to fit its box beside the plot.
    void resultTableKeepsItsShape_data()
    {
        QTest::addColumn<QSize>("table");
        // With 840 by 1800 as the box: 457 by 137 fills the width, giving 840 by about 251.8.
        QTest::newRow("wide table") << QSize(457, 137);
        // 100 by 900 fills the height, giving 200 by 1800.
        QTest::newRow("tall table") << QSize(100, 900);
        // 84 by 180 has the box's own ratio of 840 to 1800, so it fills both sides.
        QTest::newRow("box shaped") << QSize(84, 180);
    }

    void resultTableKeepsItsShape()
    {
        QFETCH(QSize, table);
        SaveDataSector sector = measuredSector(1);
        // Only the image's size matters here, so its pixels are left as they are.
        sector.identification_data.searchresultTable = QImage(table, QImage::Format_RGB32);
        const QRectF rect = layOutPage(SaveDataMetadata(), sector).layout.resultTable;
        const QRectF box(3050, 3200, 840, 1800);
        // The box, in device units, with 0.01 tolerance for floating-point rounding.
        QVERIFY2(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect), qPrintable(QString::number(rect.height())));
        QVERIFY(qAbs(rect.width() / rect.height() - double(table.width()) / table.height()) < 1e-6);
        // The image is scaled until one side fills the box, not just shrunk to fit inside it.
        QVERIFY(qFuzzyCompare(rect.width(), box.width()) || qFuzzyCompare(rect.height(), box.height()));
        // The table is anchored at the box's top left.
        QCOMPARE(rect.topLeft(), box.topLeft());
    }

    void failureIsReported()
    {
        const SaveData data = measurement(1, 1);
        // The expected warning must be registered before the call that emits it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to write .*summary.pdf"));
        // The subfolder does not exist, so the file cannot be created.
        QVERIFY(!PDFExport(&data).writeSummary(m_dir.filePath(QStringLiteral("missing/summary.pdf")), 0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no location 1 for the summary"));
        // The measurement has only location 0, so index 1 is out of range.
        QVERIFY(!PDFExport(&data).writeSummary(m_dir.filePath(QStringLiteral("summary.pdf")), 1));
    }
};

// Creates the application object that fonts, the PDF writer and translators need, then runs the
// private slots in the order they are declared.
QTEST_MAIN(TestPDFExport)
#include "tst_pdfexport.moc"
