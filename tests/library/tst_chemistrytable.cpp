/*
 * Checks the mineral chemistry tables: how one file becomes a map from lowercased keys to
 * formulas, how several tables merge, and how a library entry finds its formula by name or by name
 * and ident number. Fixture files are written into a temporary directory, loaded with
 * loadChemistryFile or loadChemistryTables, and then compared as key-to-formula maps. The built-in
 * tables come from PathManager's resource paths, and folder tables listed after them override
 * them.
 */
#include "chemistrytable.h"
#include "fixtures.h"
#include "pathmanager.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

using Rows = QMap<QString, QString>;

namespace {

// Reduces a table to key-to-formula text, so rows can be compared with a plain QMap.
Rows formulas(const ChemistryTable &table)
{
    Rows rows;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        rows.insert(it.key(), it.value().formula());
    return rows;
}

// Builds the minimal library record that lookupChemistry needs: only the name and ident number are
// set.
rruff_infos entry(const QString &name, const QString &identNumber)
{
    rruff_infos info;
    info.name = name;
    info.identNumber = identNumber;
    return info;
}

} // namespace

class TestChemistryTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A failing QTemporaryDir stops the run here, before any settings path points at it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_chemistrytable"), m_dir.filePath(QStringLiteral("settings")));
    }

    // A line splits at its first blank: the text before it, lowercased, is the key, and the rest,
    // line end included, is the formula.
    void readsTableLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Rows>("rows");

        QTest::newRow("CR LF kept in the formula")
            << QByteArray("Quartz SiO<sub>2</sub>\r\n") << Rows{{"quartz", "SiO<sub>2</sub>\r\n"}};
        QTest::newRow("LF, last line without end")
            << QByteArray("Calcite CaCO<sub>3</sub>\nQuartz SiO<sub>2</sub>")
            << Rows{{"calcite", "CaCO<sub>3</sub>\n"}, {"quartz", "SiO<sub>2</sub>"}};
        QTest::newRow("formula with blanks and UTF-8")
            << QByteArray("Gypsum CaSO<sub>4</sub> \xC2\xB7 2H<sub>2</sub>O\n")
            << Rows{{"gypsum", QString::fromUtf8("CaSO<sub>4</sub> · 2H<sub>2</sub>O\n")}};
        QTest::newRow("later line wins") << QByteArray("Quartz A\nQUARTZ B\n") << Rows{{"quartz", "B\n"}};
        QTest::newRow("ident key") << QByteArray("Quartz-12345 X\n") << Rows{{"quartz-12345", "X\n"}};
        // With no blank, the whole line, "\n" included, becomes the key and the formula is empty.
        QTest::newRow("line without blank") << QByteArray("Lonely\nQuartz X\n")
                                            << Rows{{"lonely\n", ""}, {"quartz", "X\n"}};
        QTest::newRow("key and blank only") << QByteArray("Quartz \n") << Rows{{"quartz", "\n"}};
        // The UTF-8 byte order mark is dropped, so the first key is still "quartz".
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBFQuartz X\n") << Rows{{"quartz", "X\n"}};
        QTest::newRow("empty file") << QByteArray() << Rows{};
    }

    void readsTableLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(Rows, rows);
        // Writes each row's bytes to the same file name and parses them back.
        QCOMPARE(formulas(loadChemistryFile(writeFixture(m_dir, QStringLiteral("chemistry.csv"), content))), rows);
    }

    void missingTableIsReported()
    {
        const QString path = m_dir.filePath(QStringLiteral("none/chemistry.csv"));
        // The warning text must match exactly, quoted path included, or QtTest fails on an
        // unexpected message.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("failed to open chemistry file: \"%1\"").arg(path)));
        QVERIFY(loadChemistryFile(path).isEmpty());
    }

    // Expected results against the built-in tables plus a.csv and b.csv. b.csv comes last, so its
    // "quartz" line beats a.csv and the built-ins. An unknown ident falls back to the plain name,
    // as the "1" row shows.
    void looksUpEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identNumber");
        QTest::addColumn<QString>("formula");

        QTest::newRow("by name") << "Quartz" << "1" << "SiO2-folder\n";
        QTest::newRow("by name and ident") << "Quartz" << "12345" << "SiO2-12345\n";
        // The ident is matched regardless of letter case: R040031A finds the key quartz-r040031a
        // written in b.csv.
        QTest::newRow("ident with capitals") << "Quartz" << "R040031A" << "SiO2-R\n";
        QTest::newRow("name letter case") << "QUARTZ" << "" << "SiO2-folder\n";
        QTest::newRow("-(Ce) name matches the built-in key")
            << "Abenakiite-(Ce)" << "" << "Na<sub>26</sub>Ce<sub>6</sub>(SiO<sub>3</sub>)<sub>6</sub>(PO<sub>4</sub>)"
                                         "<sub>6</sub>(CO<sub>3</sub>)(S<sup>4+</sup>O<sub>2</sub>)O\r\n";
        // Although b.csv has a line keyed fakeite-(la), this name finds no formula.
        QTest::newRow("-(Ce) key written as the name matches nothing") << "Fakeite-(La)" << "" << "";
        // Blank-7 holds only a line end, and that still counts as a formula rather than a miss.
        QTest::newRow("line end only is a formula") << "Blank" << "7" << "\n";
        QTest::newRow("unknown") << "Unobtainium" << "1" << "";
        QTest::newRow("extra table") << "Bobdownsite" << ""
                                     << "Ca<sub>9</sub>(Mg)(PO<sub>4</sub>)<sub>6</sub>(PO<sub>3</sub>F)\r\n";
    }

    // Built-in tables first, then two folder tables: later tables win.
    void looksUpEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, identNumber);
        QFETCH(QString, formula);

        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        writeFixture(folders, QStringLiteral("a.csv"), "Quartz SiO2-a\nQuartz-12345 SiO2-12345\nBlank-7 \nBlank X\n");
        writeFixture(folders, QStringLiteral("b.csv"),
                     "quartz SiO2-folder\nQuartz-r040031a SiO2-R\nFakeite-(La) LaPO4\n");
        // Loading order is built-in tables first, then a.csv and b.csv, which decides which line
        // wins.
        QStringList paths = PathManager::instance()->chemistryFiles();
        paths << folders.filePath(QStringLiteral("a.csv")) << folders.filePath(QStringLiteral("b.csv"));
        const ChemistryTable table = loadChemistryTables(paths);
        QCOMPARE(lookupChemistry(table, entry(name, identNumber)).formula(), formula);
    }

    // Pins the two resource paths and their split: bobdownsite exists only in the extra table,
    // which holds nothing else.
    void builtInTables()
    {
        const QStringList files = PathManager::instance()->chemistryFiles();
        QCOMPARE(files, (QStringList{":/chemistry.csv", ":/chemistry-extra.csv"}));
        const ChemistryTable main = loadChemistryFile(files[0]);
        const ChemistryTable extra = loadChemistryFile(files[1]);
        QVERIFY(main.size() > 100);
        QVERIFY(!main.contains(QStringLiteral("bobdownsite")));
        QCOMPARE(extra.keys(), QStringList{"bobdownsite"});
        QCOMPARE(main.value(QStringLiteral("quartz")).plainFormula(), QStringLiteral("SiO2\r\n"));
        // Every built-in key must already be lowercase and free of blanks, because lookups compare
        // against lowercased names.
        for (auto it = main.cbegin(); it != main.cend(); ++it)
            QVERIFY2(it.key() == it.key().toLower() && !it.key().contains(QLatin1Char(' ')), qPrintable(it.key()));
    }
};

QTEST_GUILESS_MAIN(TestChemistryTable)
#include "tst_chemistrytable.moc"
