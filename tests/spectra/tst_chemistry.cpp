/*
 * Tests the Chemistry formula parser and the mineral-name normaliser with data-driven Qt Test
 * slots. Each formula is checked four ways: the text kept as given, the plain text with tags
 * removed, the ordered list of element symbols, and emptiness. A regular expression in the
 * anonymous namespace is the reference for tag removal. It is compared with the parser on fixed
 * cases, on twenty thousand seeded random strings and on very long lines. Symbols are compared as
 * packed two-byte codes built by a local helper, so expected lists can be written as plain
 * strings.
 */
#include "chemistry.h"

#include <QtTest>

namespace {

// Packs the first character into the high byte and the second into the low byte. A one-letter
// symbol therefore has a zero low byte, which is the form the "O" case in symbolCodes expects.
ElementSymbol symbol(const char *text)
{
    return ElementSymbol((quint8(text[0]) << 8) | (text[1] ? quint8(text[1]) : 0));
}

// Latin-1 keeps one byte per character. Order and duplicates are kept, so a repeated element in
// the expected list must also repeat in elements().
QVector<ElementSymbol> symbols(const QStringList &texts)
{
    QVector<ElementSymbol> result;
    for (const QString &text : texts)
        result.append(symbol(text.toLatin1().constData()));
    return result;
}

// The tag expression the plain formula is defined by, as the reference.
QString removedByExpression(const QString &formula)
{
    // Static, so the pattern is compiled once for all calls. The group's ".*" is greedy and runs
    // to the last ">" that still lets the rest match. It does not cross a line end, but the "\s*"
    // parts do.
    static const QRegularExpression pattern(QStringLiteral("<\\s*\\/?\\w+\\s*(\\w+=\"?.*\"?)*\\s*>"));
    // The copy is needed because remove() changes the string in place and formula is a const
    // reference.
    return QString(formula).remove(pattern);
}

} // namespace

class TestChemistry : public QObject
{
    Q_OBJECT

private slots:
    void symbolCodes()
    {
        // Both letters of "Fe" are packed into the code, while "O" leaves the low byte zero.
        QCOMPARE(Chemistry(QStringLiteral("Fe")).elements()[0], ElementSymbol(0x4665));
        QCOMPARE(Chemistry(QStringLiteral("O")).elements()[0], ElementSymbol(0x4F00));
    }

    void parsesFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QStringList>("elements");

        // Tags go, but their contents stay, charge signs included. Each capital starts a symbol
        // that takes one following lowercase letter.
        QTest::newRow("sub and sup") << "Ca<sub>2</sub>Fe<sup>3+</sup>O<sub>4</sub>"
                                     << "Ca2Fe3+O4" << QStringList{"Ca", "Fe", "O"};
        // A capital followed by another capital is a one-letter symbol, so "CO" gives C and then
        // O.
        QTest::newRow("single capitals") << "CaCO<sub>3</sub>" << "CaCO3" << QStringList{"Ca", "C", "O"};
        // The middle dot passes through as ordinary text. Repeated elements are listed at each
        // occurrence rather than merged.
        QTest::newRow("repeats kept") << QString::fromUtf8("Fe<sub>2</sub>O<sub>3</sub>·FeO")
                                      << QString::fromUtf8("Fe2O3·FeO") << QStringList{"Fe", "O", "Fe", "O"};
        // Blanks inside the angle brackets still leave a tag.
        QTest::newRow("tags with blanks") << "Na< sub >2</sub >S"
                                                         << "Na2S" << QStringList{"Na", "S"};
        // All eleven symbols are kept, so there is no limit of eight.
        QTest::newRow("more than eight symbols")
            << "KNaCaMgFeAlSiOHClF" << "KNaCaMgFeAlSiOHClF"
            << QStringList{"K", "Na", "Ca", "Mg", "Fe", "Al", "Si", "O", "H", "Cl", "F"};
        // Capitals count even in free text: "REE" gives three one-letter symbols, and "phosphate"
        // has no capital, so it adds none.
        QTest::newRow("free text") << "REE phosphate" << "REE phosphate" << QStringList{"R", "E", "E"};
        // Line-end characters stay in the plain text and add no symbol.
        QTest::newRow("line end kept") << "SiO<sub>2</sub>\r\n" << "SiO2\r\n" << QStringList{"Si", "O"};
        QTest::newRow("empty") << "" << "" << QStringList{};
    }

    void parsesFormula()
    {
        QFETCH(QString, formula);
        QFETCH(QString, plain);
        QFETCH(QStringList, elements);

        const Chemistry chemistry(formula);
        QCOMPARE(chemistry.formula(), formula);
        QCOMPARE(chemistry.plainFormula(), plain);
        // elements() is copied through its iterators into a QVector, so it compares with the
        // vector built by symbols().
        QCOMPARE(QVector<ElementSymbol>(chemistry.elements().cbegin(), chemistry.elements().cend()),
                 symbols(elements));
        QCOMPARE(chemistry.isEmpty(), formula.isEmpty());
    }

    // The tag remover is written out by hand; it must remove what the tag
    // expression matches, including its odd greedy matches.
    void tagsRemovedAsTheExpressionDoes_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("attribute") << "Fe<font color=\"red\">2</font>O";
        // Here ".*" takes "d>e>f<g", so "<b c=d>e>f<g>" is removed and "ah" is left.
        QTest::newRow("attribute greedy to the last >") << "a<b c=d>e>f<g>h";
        // The line end stops ".*" after "d", and "\s*" then eats it, so "ae>f" is left.
        QTest::newRow("attribute on two lines") << "a<b c=d\n>e>f";
        // ".*" takes "d>x", and "\s*" spans both line ends up to the final ">", so "ay" is left.
        QTest::newRow("attribute, > after blank lines") << "a<b c=d>x\n \n >y";
        // "\w+" gives back "c" to the attribute group, so "<bc=d>" is removed and "ae" is left.
        QTest::newRow("name= split off the tag") << "a<bc=d>e";
        // No word stands before "=", so nothing matches and the text stays whole.
        QTest::newRow("one-letter tag with =") << "a<b=d>e";
        QTest::newRow("unclosed") << "Ca<sub 2";
        // The first "<" is not followed by a word, so only "<sub>" goes and "<>" is left.
        QTest::newRow("nested <") << "<<sub>>";
        // The blank after the slash stops "\w+", so nothing is removed.
        QTest::newRow("closing slash with blanks") << "< / sub >x";
        // The optional quotes let the whole text match, so nothing is left.
        QTest::newRow("quote only") << "<a b=\">";
        QTest::newRow("tab and carriage return") << "<sub\t\r>2";
    }

    void tagsRemovedAsTheExpressionDoes()
    {
        QFETCH(QString, formula);
        QCOMPARE(Chemistry(formula).plainFormula(), removedByExpression(formula));
    }

    void randomTextsRemovedAsTheExpressionDoes()
    {
        // The alphabet holds every character the tag grammar treats specially, plus two letters, a
        // digit, an underscore and three kinds of blank.
        const QString alphabet = QStringLiteral("<>/=\" ab_1\n\t\r");
        // A fixed seed makes a failing string reproducible.
        QRandomGenerator random(20261214);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            // Lengths run from 0 to 17.
            const int length = int(random.bounded(18));
            for (int i = 0; i < length; ++i)
                text.append(alphabet.at(int(random.bounded(alphabet.size()))));
            QCOMPARE(Chemistry(text).plainFormula(), removedByExpression(text));
        }
    }

    // The expression needs half a minute for this line; the remover is linear.
    void longUnclosedTagLine()
    {
        // No ">" ever follows, so nothing is removed and the plain formula equals the input.
        const QString formula = QStringLiteral("Ca<sub a=") + QString(300000, QLatin1Char('x'));
        QCOMPARE(Chemistry(formula).plainFormula(), formula);
        // Each of the 40000 "<a c=d " pieces opens a tag that never closes.
        const QString spaced = QStringLiteral("<b ") + QStringLiteral("<a c=d ").repeated(40000);
        QCOMPARE(Chemistry(spaced).plainFormula(), spaced);
    }

    void containsAllElements_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<bool>("contained");

        QTest::newRow("missing Ca") << "Fe<sub>2</sub>O<sub>3</sub>" << QStringList{"Fe", "Ca"} << false;
        QTest::newRow("both present") << "CaFe(SiO<sub>4</sub>)" << QStringList{"Fe", "Ca"} << true;
        // Symbols must match whole codes: "CaO" holds Ca and O, so it does not hold C.
        QTest::newRow("C is not Ca") << "CaO" << QStringList{"C"} << false;
        // An empty requirement holds for any chemistry, even an empty one.
        QTest::newRow("nothing required of empty") << "" << QStringList{} << true;
        QTest::newRow("empty contains nothing") << "" << QStringList{"O"} << false;
    }

    void containsAllElements()
    {
        QFETCH(QString, formula);
        QFETCH(QStringList, required);
        QFETCH(bool, contained);

        // Empty rows use the default constructor, so they also cover the default-constructed
        // object.
        const Chemistry chemistry = formula.isEmpty() ? Chemistry() : Chemistry(formula);
        QCOMPARE(chemistry.containsAllElements(symbols(required)), contained);
    }

    void defaultIsEmpty()
    {
        QVERIFY(Chemistry().isEmpty());
        QVERIFY(Chemistry().plainFormula().isEmpty());
        QVERIFY(Chemistry().elements().isEmpty());
        QVERIFY(!Chemistry(QStringLiteral("O")).isEmpty());
    }

    void normalizeMineralName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");

        // Lowercases the name and drops hyphens and parentheses, but keeps blanks, as the last row
        // shows.
        QTest::newRow("suffix in parentheses") << "Abenakiite-(Ce)" << "abenakiitece";
        QTest::newRow("hyphenated name") << "Ferro-Actinolite" << "ferroactinolite";
        QTest::newRow("two hyphens") << "Magnesio-ferri-hornblende" << "magnesioferrihornblende";
        QTest::newRow("plain") << "Quartz" << "quartz";
        QTest::newRow("dangling hyphen") << "Quartz-" << "quartz";
        QTest::newRow("blank kept") << "Andorite IV" << "andorite iv";
    }

    void normalizeMineralName()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // The leading "::" calls the free function rather than this slot of the same name.
        QCOMPARE(::normalizeMineralName(name), key);
    }
};

QTEST_GUILESS_MAIN(TestChemistry)
#include "tst_chemistry.moc"
