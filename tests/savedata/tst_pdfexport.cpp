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
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word of a page as pdftotext places it, in points from the top left.
struct PageWord
{
    QString text;
    QRectF box;
};

QVector<PageWord> pageWords(const QString &bboxHtml)
{
    QVector<PageWord> words;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(bboxHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

} // namespace

class TestPDFExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdftotext;
    QString m_pdfinfo;

    // The text of the summary page of the first location of data.
    QString summaryText(const SaveData &data)
    {
        const QString path = m_dir.filePath(QStringLiteral("summary.pdf"));
        if (!PDFExport(&data).writeSummary(path, 0))
            return QStringLiteral("<not written>");
        // The font joins "ff", "fi", "fl", "ffi" and "ffl" (also in identifiers) into ligature glyphs.
        QString text = popplerOutput(m_pdftotext, {path, QStringLiteral("-")});
        const char *const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
        for (int i = 0; i < 5; ++i)
            text.replace(QChar(0xfb00 + i), QLatin1String(ligatures[i]));
        return text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_pdfexport"), m_dir.path());
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (m_pdftotext.isEmpty() || m_pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the summaries");
    }

    void onePageA4WithTitle()
    {
        const SaveData data = measurement(1, 1);
        const QString path = m_dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(PDFExport(&data).writeSummary(path, 0));
        const QString info = popplerOutput(m_pdfinfo, {path});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\n")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Raman-Analyse für S-1")), qPrintable(info));
    }

    void showsTheLocation()
    {
        SaveData data = measurement(1, 1);
        data.sector(0)->identification_data.auto_korrelation = 0.8765432;
        // Values may wrap within their column.
        const QString text = summaryText(data).simplified();
        for (const QString &expected : {data.metadata().unique_ident, data.metadata().collection_id,
                                        data.metadata().owner, data.metadata().location,
                                        data.sectors().at(0).image_width, data.sectors().at(0).exposure_objective,
                                        QStringLiteral("Görgeyit 10 (0.876543)"), QStringLiteral("20s"),
                                        QStringLiteral("160"), QStringLiteral("ND 10"), QStringLiteral("R04001")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
    }

    void withoutPicturesShowsTheTexts()
    {
        SaveData data;
        data.addSector();
        SaveDataSector sector;
        sector.identification_data.mineral_final_identification = QStringLiteral("Calcit");
        data.updateCurrentSector(sector);
        const QString text = summaryText(data);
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
        QTest::newRow("no date") << false << true << "Funddatum:" << "";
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
        QCOMPARE(text.contains(QStringLiteral("1987")), !value.isEmpty());
        if (!value.isEmpty())
            QVERIFY2(text.contains(value), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("05.06.1987")), value == QStringLiteral("05.06.1987"));
    }

    void commentShowsFiveLinesOfEightyCharacters()
    {
        SaveData data = measurement(1, 1);
        const QString longLine = QString(79, QLatin1Char('i')) + QLatin1Char('Z') + QString(20, QLatin1Char('Q'));
        data.mutableMetadata()->mineral_comment =
            QStringLiteral("Zeile1\n\nZeile3\n%1\nZeile5\nZeile6\nZeile7").arg(longLine);
        const QString text = summaryText(data);
        for (const QString &shown : {QStringLiteral("Zeile1"), QStringLiteral("Zeile3"), QStringLiteral("Zeile5"),
                                     QString(79, QLatin1Char('i')) + QLatin1Char('Z')})
            QVERIFY2(text.contains(shown), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Zeile6")));
        QVERIFY(!text.contains(QStringLiteral("Zeile7")));
        QVERIFY(!text.contains(QLatin1Char('Q')));
    }

    void identificationMethod_data()
    {
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<QString>("manual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "Quarz" << "Calcit" << "Spektrum automatisch identifiziert";
        QTest::newRow("manual only") << "" << "Calcit" << "Spektrum manuell zugeordnet";
        QTest::newRow("none") << "" << "" << "";
    }

    void identificationMethod()
    {
        QFETCH(QString, automatic);
        QFETCH(QString, manual);
        QFETCH(QString, expected);
        SaveData data = measurement(1, 1);
        data.sector(0)->identification_data.mineral_suggested_auto = automatic;
        data.sector(0)->identification_data.mineral_suggested_manual = manual;
        const QString text = summaryText(data);
        QCOMPARE(text.contains(QStringLiteral("Spektrum ")), !expected.isEmpty());
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // The words on the summary page of the first location of data.
    QVector<PageWord> summaryWords(const SaveData &data)
    {
        const QString path = m_dir.filePath(QStringLiteral("words.pdf"));
        if (!PDFExport(&data).writeSummary(path, 0))
            return {};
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
        QTest::newRow("one long word") << QString(60, QLatin1Char('W')) << QString(40, QLatin1Char('V'));
    }

    void longValuesKeepToTheirColumns()
    {
        QFETCH(QString, objective);
        QFETCH(QString, ndFilter);
        SaveData data = measurement(1, 1);
        data.sector(0)->exposure_objective = objective;
        data.sector(0)->exposure_data.exposure_objective = objective;
        data.sector(0)->exposure_data.ND_filter_used = ndFilter;
        const QVector<PageWord> words = summaryWords(data);
        const double rightMargin = (210.0 - 20.0) / 25.4 * 72.0;
        int checked = 0;
        for (const PageWord &word : words) {
            QString shown = word.text;
            shown.remove(QChar(0x2026));
            if (shown.size() < 2 || !(objective.contains(shown) || ndFilter.contains(shown)))
                continue;
            ++checked;
            QVERIFY2(word.box.right() <= rightMargin + 0.5,
                     qPrintable(word.text + QStringLiteral(" reaches into the margin")));
            for (const PageWord &other : words) {
                const QRectF overlap = word.box.intersected(other.box);
                QVERIFY2(&other == &word || overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(word.text + QStringLiteral(" overlaps ") + other.text));
            }
        }
        QVERIFY(checked >= 4);
    }

    // Under the English translation the page and its title are English, and
    // no label runs into its value or another word.
    void englishPage()
    {
        initSharedResources();
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/en_GB.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
        SaveData data = measurement(1, 1);
        // A temperature as the camera reports it; a long number runs into the next column in any language.
        data.sector(0)->exposure_data.cam_temp = -10.5;
        const QString text = summaryText(data).simplified();
        const QString info = popplerOutput(m_pdfinfo, {m_dir.filePath(QStringLiteral("summary.pdf"))});
        const QVector<PageWord> words = summaryWords(data);
        QCoreApplication::removeTranslator(&english);

        for (const char *label : {"Sample:", "Ident No.:", "Collection:", "Find spot:", "Year found:",
                                  "Width:", "Lens:", "Objective:", "Exposure parameters:", "Exposure time:", "Gain:",
                                  "Chip temp.:", "Laser wavelength:", "Slit width:", "ND filter:",
                                  "Identified mineral:", "Spectrum identified automatically"})
            QVERIFY2(text.contains(QLatin1String(label)), qPrintable(label + QStringLiteral(" missing in:\n") + text));
        QVERIFY2(!text.contains(QStringLiteral("Aufnahmeparameter")), qPrintable(text));
        QVERIFY2(info.contains(QStringLiteral("Raman analysis for S-1")), qPrintable(info));
        QVERIFY(words.size() > 30);
        for (int i = 0; i < words.size(); ++i) {
            for (int j = i + 1; j < words.size(); ++j) {
                const QRectF overlap = words[i].box.intersected(words[j].box);
                QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(words[i].text + QStringLiteral(" overlaps ") + words[j].text));
            }
        }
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

    // The result table keeps its aspect ratio, scaled to fit its box beside the plot.
    void resultTableKeepsItsShape_data()
    {
        QTest::addColumn<QSize>("table");
        QTest::newRow("wide table") << QSize(457, 137);
        QTest::newRow("tall table") << QSize(100, 900);
        QTest::newRow("box shaped") << QSize(84, 180);
    }

    void resultTableKeepsItsShape()
    {
        QFETCH(QSize, table);
        SaveDataSector sector = measuredSector(1);
        sector.identification_data.searchresultTable = QImage(table, QImage::Format_RGB32);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(summaryPageLayout());
        writer.setResolution(summaryResolution);
        QPainter painter(&writer);
        const QRectF rect = layoutSummary(SummaryFonts(painter.font(), &writer), sector, writer.width()).resultTable;
        painter.end();
        const QRectF box(3050, 3200, 840, 1800);
        QVERIFY2(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect), qPrintable(QString::number(rect.height())));
        QVERIFY(qAbs(rect.width() / rect.height() - double(table.width()) / table.height()) < 1e-6);
        QVERIFY(qFuzzyCompare(rect.width(), box.width()) || qFuzzyCompare(rect.height(), box.height()));
        QCOMPARE(rect.topLeft(), box.topLeft());
    }

    void failureIsReported()
    {
        const SaveData data = measurement(1, 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to write .*summary.pdf"));
        QVERIFY(!PDFExport(&data).writeSummary(m_dir.filePath(QStringLiteral("missing/summary.pdf")), 0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no location 1 for the summary"));
        QVERIFY(!PDFExport(&data).writeSummary(m_dir.filePath(QStringLiteral("summary.pdf")), 1));
    }
};

QTEST_MAIN(TestPDFExport)
#include "tst_pdfexport.moc"
