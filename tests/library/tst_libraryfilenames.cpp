/*
 * Tests how library spectrum file names map to the seven-field record and back. A name holds
 * sections split by double underscores. parseLibraryFileName reads a name into a record,
 * libraryFileName writes the text name and cacheFileName writes the ".bin" name. Record text is
 * checked to come out with path and Windows-refused characters replaced, and pigment file names
 * are checked to be rewritten into the section layout by a converter chosen from an install
 * handler string. The helpers fields, record and entryWith turn records into and out of
 * seven-string lists so that each table row can compare whole records at once.
 */
#include "libraryfilenames.h"
#include "ramanlibraryspectrum.h"
#include "rruffinfos.h"

#include <QtTest>

namespace {

// name, rruffId, wavelength, angle, orientation, processing, identNumber
QStringList fields(const rruff_infos &info)
{
    // The database and chemistry fields are left out here; parsesFileNames checks them on their
    // own.
    return {info.name, info.rruffId, info.wavelength, info.angle, info.orientation, info.processing, info.identNumber};
}

// QStringList::value returns an empty string past the end, so a short or empty list gives a record
// with its remaining fields empty, as the "empty record" row relies on.
rruff_infos record(const QStringList &f)
{
    rruff_infos info;
    info.name = f.value(0);
    info.rruffId = f.value(1);
    info.wavelength = f.value(2);
    info.angle = f.value(3);
    info.orientation = f.value(4);
    info.processing = f.value(5);
    info.identNumber = f.value(6);
    return info;
}

// Wraps a record in a spectrum entry so that cacheFileName and setInfoFromFileName can be tested
// through the entry.
RamanLibrarySpectrum entryWith(const rruff_infos &info)
{
    RamanLibrarySpectrum entry;
    entry.setInfo(info);
    return entry;
}

} // namespace

class TestLibraryFileNames : public QObject
{
    Q_OBJECT

private slots:
    // Turns off debug messages for every category. Warnings still pass, which
    // convertsPigmentFileNames relies on when it expects a warning.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void parsesFileNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("expected");

        // The third section ("Raman") has no field; the other sections fill the record in order,
        // and the extension is dropped.
        const QStringList quartz{"Quartz", "R040031", "532", "0", "unoriented", "Raman_Data_Processed", "12345"};
        QTest::newRow("text file") << "Quartz__R040031__Raman__532__0__unoriented__Raman_Data_Processed__12345.txt"
                                   << quartz;
        QTest::newRow("cache member") << "Quartz__R040031__Raman__532__0__unoriented__Raman_Data_Processed__12345.bin"
                                      << quartz;
        QTest::newRow("ident not a number")
            << "Quartz__R040031__Raman__532__0__unoriented__Raman_Data_Processed__X-12a.txt"
            << QStringList{"Quartz", "R040031", "532", "0", "unoriented", "Raman_Data_Processed", "X-12a"};
        QTest::newRow("name with -(Ce)")
            << "Abenakiite-(Ce)__R060065__Raman__780__0__unoriented__Raman_Data_Processed__7.txt"
            << QStringList{"Abenakiite-(Ce)", "R060065", "780", "0", "unoriented", "Raman_Data_Processed", "7"};
        // Missing trailing sections leave their fields empty rather than failing.
        QTest::newRow("sections missing") << "Calcite__R050048__Raman__532.txt"
                                          << QStringList{"Calcite", "R050048", "532", "", "", "", ""};
        QTest::newRow("no sections at all") << "Calcite.txt" << QStringList{"Calcite", "", "", "", "", "", ""};
        // Without any dot the whole name is rejected and every field is empty, even though all
        // eight sections are present.
        QTest::newRow("no dot") << "Quartz__R040031__Raman__532__0__unoriented__Raman_Data_Processed__12345"
                                << QStringList{"", "", "", "", "", "", ""};
        QTest::newRow("dot in the name") << "a.b__R1__Raman__532__0__x__y__7.txt"
                                         << QStringList{"a.b", "R1", "532", "0", "x", "y", "7"};
        // Only the text after the last dot is cut off, so "7.txt.bak" keeps "7.txt" as the ident
        // number.
        QTest::newRow("several extensions") << "Quartz__R1__Raman__532__0__x__y__7.txt.bak"
                                            << QStringList{"Quartz", "R1", "532", "0", "x", "y", "7.txt"};
        // The third section is skipped whatever it holds ("C" here), and sections past the eighth
        // ("I", "J") are dropped.
        QTest::newRow("sections after the eighth ignored") << "A__B__C__D__E__F__G__H__I__J.txt"
                                                           << QStringList{"A", "B", "D", "E", "F", "G", "H"};
        // Splitting takes the leftmost pair of underscores, so "Lead white___BXXXXXX" gives "Lead
        // white" and "_BXXXXXX", with the odd underscore moved into the rruffId.
        QTest::newRow("three underscores") << "Lead white___BXXXXXX__Raman__785__0__unoriented__P__pigment_PB1.txt"
                                           << QStringList{"Lead white", "_BXXXXXX", "785", "0", "unoriented", "P",
                                                          "pigment_PB1"};
        QTest::newRow("blanks kept") << " Quartz __R1__Raman__532__0__x__y__ 7 .txt"
                                     << QStringList{" Quartz ", "R1", "532", "0", "x", "y", " 7 "};
        // Two separators, "Raman", then four separators leave eight sections, all empty apart from
        // the skipped third.
        QTest::newRow("empty sections") << "____Raman________.txt" << QStringList{"", "", "", "", "", "", ""};
    }

    void parsesFileNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, expected);
        const rruff_infos info = parseLibraryFileName(fileName);
        QCOMPARE(fields(info), expected);
        // The parser must not fill fields that have no section in the name.
        QVERIFY(info.database.isEmpty());
        QVERIFY(info.chemistry.isEmpty());

        // Every field starts as "old", so the comparison shows that setInfoFromFileName replaces
        // all seven fields, including with empty strings.
        RamanLibrarySpectrum entry = entryWith(record({"old", "old", "old", "old", "old", "old", "old"}));
        entry.setInfoFromFileName(fileName);
        QCOMPARE(fields(entry.info()), expected);
    }

    void writesFileNames_data()
    {
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QString>("textName");
        QTest::addColumn<QString>("cacheName");

        // The text name always carries "RXXXXXX" and "Raman_Data_Processed", whatever the record
        // holds. Only the cache name keeps the real rruffId and processing.
        QTest::newRow("quartz")
            << QStringList{"Quartz", "R040031", "532", "0", "unoriented", "Raman_Data_Processed", "12345"}
            << "Quartz__RXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__12345.txt"
            << "Quartz__R040031__Raman__532__0__unoriented__Raman_Data_Processed__12345.bin";
        QTest::newRow("rruffId and processing only in the cache name")
            << QStringList{"Calcite", "R050048", "785", "90", "oriented", "Raman_Data_RAW", "abc"}
            << "Calcite__RXXXXXX__Raman__785__90__oriented__Raman_Data_Processed__abc.txt"
            << "Calcite__R050048__Raman__785__90__oriented__Raman_Data_RAW__abc.bin";
        // In the text name, "%2" in the record name comes out as the wavelength "532". The cache
        // name keeps the characters as written.
        QTest::newRow("placeholder text in the name")
            << QStringList{"X%2Y", "R1", "532", "0", "u", "p", "9"}
            << "X532Y__RXXXXXX__Raman__532__0__u__Raman_Data_Processed__9.txt"
            << "X%2Y__R1__Raman__532__0__u__p__9.bin";
        // An empty record still yields every separator and the fixed "Raman" section. The text
        // name also keeps its fixed rruffId and processing.
        QTest::newRow("empty record") << QStringList{}
                                      << "__RXXXXXX__Raman________Raman_Data_Processed__.txt"
                                      << "____Raman__________.bin";
    }

    void writesFileNames()
    {
        QFETCH(QStringList, record);
        QFETCH(QString, textName);
        QFETCH(QString, cacheName);
        // The global qualifier is needed because the fetched QStringList named record hides the
        // helper function.
        const rruff_infos info = ::record(record);
        QCOMPARE(info.libraryFileName(), textName);
        QCOMPARE(entryWith(info).cacheFileName(), cacheName);
    }

    void cacheNameParsesBackToTheRecord()
    {
        const QStringList f{"Abenakiite-(Ce)", "R060065", "780", "45", "unoriented", "Raman_Data_Processed", "X7"};
        // A cache name must parse back to exactly the record it was written from, including names
        // with "-(Ce)" in them.
        QCOMPARE(fields(parseLibraryFileName(entryWith(record(f)).cacheFileName())), f);
    }

    // Record text can come from users; no writer may produce a name that
    // leaves its folder or that Windows refuses.
    void unsafeRecordTextGivesOneSafeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safeName");

        QTest::newRow("slash") << "Quartz/Calcite" << "Quartz-Calcite";
        QTest::newRow("parent folder") << "../../etc/passwd" << "..-..-etc-passwd";
        QTest::newRow("backslash") << "..\\..\\x" << "..-..-x";
        QTest::newRow("absolute") << "/tmp/x" << "-tmp-x";
        QTest::newRow("drive keeps the sections") << "C:\\x" << "C--x";
        QTest::newRow("windows refused") << "a*b?c\"d<e>f|g" << "a-b-c-d-e-f-g";
        QTest::newRow("control characters") << QString("a\nb\tc") + QChar(0x7F) << "a-b-c-";
        QTest::newRow("unicode kept") << QString::fromUtf8("Bäckströmit·H₂O") << QString::fromUtf8("Bäckströmit·H₂O");
    }

    void unsafeRecordTextGivesOneSafeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safeName);
        // Both writers must turn the same name into the same safe text. Each refused character
        // becomes one "-", so "C:\x" keeps its length as "C--x".
        rruff_infos info = record({name, "R1", "532", "0", "u", "p", "9"});
        QCOMPARE(parseLibraryFileName(entryWith(info).cacheFileName()).name, safeName);
        QCOMPARE(parseLibraryFileName(info.libraryFileName()).name, safeName);

        // The unsafe text is also put in the ident number, to check that field as well.
        info.identNumber = name;
        for (const QString &written : {entryWith(info).cacheFileName(), info.libraryFileName()}) {
            // A file name with a directory part would differ from its QFileInfo::fileName, so
            // equality means the name stays inside its folder.
            QCOMPARE(QFileInfo(written).fileName(), written);
            for (const QChar c : written) {
                // Control characters below 0x20 and DEL are rejected, matching the "control
                // characters" row, where "\n", "\t" and 0x7F each become "-".
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F, qPrintable(written));
                QVERIFY2(!QStringLiteral("/\\:*?\"<>|").contains(c), qPrintable(written));
            }
        }
    }

    void safeFileNameOfDotNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // A name made only of dots is replaced dot by dot, while dots next to other characters
        // stay as they are.
        QTest::newRow("dot") << "." << "-";
        QTest::newRow("dot dot") << ".." << "--";
        QTest::newRow("dots inside kept") << "a..b" << "a..b";
        QTest::newRow("leading dots kept") << "...x" << "...x";
    }

    void safeFileNameOfDotNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
    }

    void convertsPigmentFileNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<QStringList>("parsed");

        // "Lead white PB1_785_1_baseline.txt" becomes name "Lead white" plus "_1", wavelength 785
        // and ident "pigment_PB1". The rruffId is "BXXXXXX", and the angle, orientation and
        // processing are fixed.
        QTest::newRow("all groups")
            << "Lead white PB1_785_1_baseline.txt"
            << "Lead white_1__BXXXXXX__Raman__785__0__unoriented__Raman_Data_Processed__pigment_PB1.txt"
            << QStringList{"Lead white_1", "BXXXXXX", "785", "0", "unoriented", "Raman_Data_Processed",
                           "pigment_PB1"};
        // With no number the name ends in "_", which meets the separator as "___". Parsing then
        // gives "Lead white" and "_BXXXXXX".
        QTest::newRow("no number")
            << "Lead white PB1_785.txt"
            << "Lead white___BXXXXXX__Raman__785__0__unoriented__Raman_Data_Processed__pigment_PB1.txt"
            << QStringList{"Lead white", "_BXXXXXX", "785", "0", "unoriented", "Raman_Data_Processed",
                           "pigment_PB1"};
        QTest::newRow("no colour index")
            << "Ochre_532_2.txt"
            << "Ochre_2__BXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__pigment_.txt"
            << QStringList{"Ochre_2", "BXXXXXX", "532", "0", "unoriented", "Raman_Data_Processed", "pigment_"};
        // The match is case-sensitive. An unmatched name is kept whole as the record name, with
        // wavelength and ident set to "0".
        QTest::newRow("upper-case extension unmatched")
            << "Ochre_532_2.TXT"
            << "Ochre_532_2.TXT__BXXXXXX__Raman__0__0__unoriented__Raman_Data_Processed__0.txt"
            << QStringList{"Ochre_532_2.TXT", "BXXXXXX", "0", "0", "unoriented", "Raman_Data_Processed", "0"};
        QTest::newRow("not a pigment name")
            << "notes.md" << "notes.md__BXXXXXX__Raman__0__0__unoriented__Raman_Data_Processed__0.txt"
            << QStringList{"notes.md", "BXXXXXX", "0", "0", "unoriented", "Raman_Data_Processed", "0"};
    }

    void convertsPigmentFileNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, converted);
        QFETCH(QStringList, parsed);
        // Only unmatched rows expect "__0__0__" in their output. For those, the warning naming the
        // file must appear, or the test fails.
        if (converted.contains(QLatin1String("__0__0__")))
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Expression did not match filename: \"%1\"").arg(fileName)));
        QCOMPARE(convertPigmentFileName(fileName), converted);
        QCOMPARE(fields(parseLibraryFileName(converted)), parsed);
    }

    void converterPerInstallHandler_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("pigment");
        // Among these rows, only the exact lower-case handler strings starting with
        // "chsopensource" give a converter.
        QTest::newRow("chsopensource-zip") << "chsopensource-zip" << true;
        QTest::newRow("chsopensource") << "chsopensource" << true;
        QTest::newRow("rruff-zip") << "rruff-zip" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other letter case") << "CHSopensource-zip" << false;
        QTest::newRow("not at the start") << "x-chsopensource-zip" << false;
    }

    void converterPerInstallHandler()
    {
        QFETCH(QString, handler);
        QFETCH(bool, pigment);
        const FileNameConverter converter = fileNameConverterForInstallHandler(handler);
        // An empty FileNameConverter converts to false, so the boolean result shows whether a
        // handler has a converter.
        QCOMPARE(bool(converter), pigment);
        if (pigment)
            QCOMPARE(converter(QStringLiteral("Lead white PB1_785_1_baseline.txt")),
                     convertPigmentFileName(QStringLiteral("Lead white PB1_785_1_baseline.txt")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestLibraryFileNames)
#include "tst_libraryfilenames.moc"
