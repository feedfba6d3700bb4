// The result-table filter: mineral name, element symbols and formula parts.
#include "mineralsortfilterproxymodel.h"
#include "ramanlibrarymodel.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

// Fixture shared by every test function: one library model of eight minerals and one proxy over
// it. They live for the whole run, so each test starts from whatever filter or scores the previous
// one left behind.
class TestMineralSortFilterProxyModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Filled once in initTestCase. The score test sets result scores on it and clears them again
    // before it returns.
    RamanLibraryModel m_model;
    // Every filter row reuses this proxy, so a correct result depends on setFilter fully replacing
    // the previous filter. Its source order is never sorted, which keeps the expected lists in
    // insertion order.
    MineralSortFilterProxyModel m_proxy;

    // Reads the mineral name from column 1 of each visible row, in proxy order. The expected lists
    // in the data rows are written in the order the minerals were inserted.
    QStringList listedNames() const
    {
        QStringList names;
        for (int row = 0; row < m_proxy.rowCount(); ++row)
            names.append(m_proxy.index(row, 1).data().toString());
        return names;
    }

private slots:
    // Isolates settings under the temporary home before building the model. Nothing here should
    // touch the user's real environment.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_mineralsortfilterproxymodel"), m_home.path());
        // Formulas carry HTML sub and sup tags, a charge on Fayalite and hydrate parts after '·'.
        // The filter rows below still expect ':H2O' to find '·2H<sub>2</sub>O' and 'Fe' to find
        // the charged iron, so the filter has to match through this markup.
        const QVector<QPair<QString, QString>> minerals = {
            {"Quartz", "SiO<sub>2</sub>"},
            {"Aquamarine", "Be<sub>3</sub>Al<sub>2</sub>Si<sub>6</sub>O<sub>18</sub>"},
            {"Natrolite", "Na<sub>2</sub>Al<sub>2</sub>Si<sub>3</sub>O<sub>10</sub>·2H<sub>2</sub>O"},
            {"Halite", "NaCl"},
            {"Gypsum", "CaSO<sub>4</sub>·2H<sub>2</sub>O"},
            {"Fayalite", "Fe<sup>2+</sup><sub>2</sub>SiO<sub>4</sub>"},
            {"Mirabilite", "Na<sub>2</sub>SO<sub>4</sub>·10H<sub>2</sub>O"},
            {"Calcite", "CaCO<sub>3</sub>"},
        };
        QVector<rruff_infos> entries;
        for (const auto &mineral : minerals) {
            rruff_infos info;
            info.name = mineral.first;
            info.chemistry = Chemistry(mineral.second);
            entries.append(info);
        }
        // The library data is set before the proxy gets its source model, so the proxy starts out
        // with all eight rows.
        m_model.setLibraryData(entries);
        m_proxy.setSourceModel(&m_model);
    }

    // Columns hold the name text, the element text and the names expected to stay visible. The
    // rows pin down the rules. A name that starts upper-case matches only beginnings,
    // case-sensitively. A lower-case name matches anywhere, in any case. Element words are split
    // on blanks and commas, keep their case, and must all be present. A word starting with ':' is
    // a formula group.
    void filtersByNameElementsAndGroups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QStringList>("listed");

        const QStringList all = {"Quartz", "Aquamarine", "Natrolite", "Halite",
                                 "Gypsum", "Fayalite",   "Mirabilite", "Calcite"};
        QTest::newRow("no filter") << "" << "" << all;
        // 'Qua' starts only "Quartz". The lower-case 'qua' also finds "Aquamarine" inside its name
        // and ignores case.
        QTest::newRow("upper-case start: name beginnings") << "Qua" << "" << QStringList{"Quartz"};
        QTest::newRow("lower-case: anywhere, any case") << "qua" << "" << QStringList{"Quartz", "Aquamarine"};
        QTest::newRow("upper-case start is case-sensitive") << "QUA" << "" << QStringList{};
        QTest::newRow("inner text") << "ite" << ""
                                    << QStringList{"Natrolite", "Halite", "Fayalite", "Mirabilite", "Calcite"};
        // Na alone keeps Natrolite, Halite and Mirabilite. The H2O group then removes Halite.
        // Gypsum has water but no Na.
        QTest::newRow("element and group") << "" << "Na, :H2O" << QStringList{"Natrolite", "Mirabilite"};
        QTest::newRow("element case kept") << "" << "na, :H2O" << QStringList{};
        QTest::newRow("both elements needed")
            << "" << "Si O" << QStringList{"Quartz", "Aquamarine", "Natrolite", "Fayalite"};
        QTest::newRow("element twice counts once") << "" << "Fe Fe" << QStringList{"Fayalite"};
        // A symbol must match a whole element. 'C' must not pick up the Ca of Gypsum or the Cl of
        // Halite, so only Calcite stays.
        QTest::newRow("one-letter symbol is not a prefix") << "" << "C" << QStringList{"Calcite"};
        QTest::newRow("two-letter symbol") << "" << "Cl" << QStringList{"Halite"};
        QTest::newRow("three characters keep no row") << "" << "Mg3" << QStringList{};
        QTest::newRow("group alone") << "" << ":SO4" << QStringList{"Gypsum", "Mirabilite"};
        QTest::newRow("group is case-sensitive") << "" << ":so4" << QStringList{};
        QTest::newRow("extra blanks and commas ignored")
            << ""
            << " Na,, " << QStringList{"Natrolite", "Halite", "Mirabilite"};
        // Name and element filters combine. 'ite' keeps five minerals, and Na then drops Fayalite
        // and Calcite.
        QTest::newRow("name and element") << "ite" << "Na" << QStringList{"Natrolite", "Halite", "Mirabilite"};
    }

    // Applies one data row to the shared proxy and compares the visible names in order.
    void filtersByNameElementsAndGroups()
    {
        QFETCH(QString, name);
        QFETCH(QString, elements);
        QFETCH(QStringList, listed);
        m_proxy.setFilter(name, elements);
        QCOMPARE(listedNames(), listed);
    }

    // Each call starts from nothing: an earlier element filter is gone.
    void newFilterReplacesTheOld()
    {
        // 'Mg3' hides every row. The name-only filter that follows must show Gypsum, which proves
        // the element word was dropped.
        m_proxy.setFilter(QString(), QStringLiteral("Mg3"));
        QCOMPARE(m_proxy.rowCount(), 0);
        m_proxy.setFilter(QStringLiteral("Gyp"), QString());
        QCOMPARE(listedNames(), QStringList{"Gypsum"});
    }

    // The score column sorts as the sort values compared as QVariants would:
    // the same rows in the same order as a plain proxy gives, ties included.
    void sortsScoresAsTheirSortValues_data()
    {
        // Each score belongs to the library row at the same index. The first row's name marks -1
        // as "unscored".
        QTest::addColumn<QVector<double>>("scores");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("scored, unscored and ties") << QVector<double>{7.5, -1, 3.2, -1, 9.1, 0.0, 7.5, 2.0};
        // NaN and both infinities have to order the same way the plain proxy orders them.
        QTest::newRow("negative and non-finite") << QVector<double>{-0.5, -1, nan, inf, -inf, 3.0, -1, -2.0};
        // Rows past the end of the score vector receive no score at all.
        QTest::newRow("fewer scores than rows") << QVector<double>{5.0, -1, 4.0};
        QTest::newRow("no scores") << QVector<double>{};
    }

    // For each direction, a fresh custom proxy and a plain QSortFilterProxyModel get the same sort
    // role and the same two sorts. The test then records which source row sits at each proxy
    // position. Equal lists mean the custom ordering, ties and odd values included, matches the
    // plain comparison of the sort values.
    void sortsScoresAsTheirSortValues()
    {
        QFETCH(QVector<double>, scores);
        m_model.setResultScores(scores);
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            MineralSortFilterProxyModel proxy;
            QSortFilterProxyModel plain;
            // Index 0 collects the custom proxy's order and index 1 the plain proxy's, with
            // 'which' moving from one to the other.
            QVector<int> sourceRows[2];
            int which = 0;
            for (QSortFilterProxyModel *model : {static_cast<QSortFilterProxyModel *>(&proxy), &plain}) {
                model->setSortRole(RamanLibraryModel::SortRole);
                // With dynamic sorting off, only the two explicit sort calls below decide the
                // final order.
                model->setDynamicSortFilter(false);
                model->setSourceModel(&m_model);
                // A second sort starts from the first one's order, as in the table.
                model->sort(1, Qt::AscendingOrder);
                model->sort(0, order);
                for (int row = 0; row < model->rowCount(); ++row)
                    sourceRows[which].append(model->mapToSource(model->index(row, 0)).row());
                ++which;
            }
            QCOMPARE(sourceRows[0], sourceRows[1]);
        }
        // Clears the scores so that later tests see the shared model without any.
        m_model.setResultScores({});
    }

    // Checks the free function containsAllWords against the fixed text "CaSO4·2H2O". An empty word
    // list counts as contained, and matching is case-sensitive.
    void containsAllWordsStopsAtAMissingWord_data()
    {
        QTest::addColumn<QVector<QString>>("words");
        QTest::addColumn<bool>("contained");
        QTest::newRow("no words") << QVector<QString>{} << true;
        QTest::newRow("all present") << QVector<QString>{"SO4", "H2O"} << true;
        QTest::newRow("one missing") << QVector<QString>{"SO4", "CO3"} << false;
        QTest::newRow("case differs") << QVector<QString>{"h2o"} << false;
    }

    void containsAllWordsStopsAtAMissingWord()
    {
        QFETCH(QVector<QString>, words);
        QFETCH(bool, contained);
        QCOMPARE(containsAllWords(words, QStringLiteral("CaSO4·2H2O")), contained);
    }
};

QTEST_MAIN(TestMineralSortFilterProxyModel)
#include "tst_mineralsortfilterproxymodel.moc"
