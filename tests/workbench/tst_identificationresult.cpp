// The user's identification result from the table's scores, the selected
// row, the result text and the kind of result chosen.
#include "identificationdata.h"
#include "identificationresult.h"
#include "ramanlibrarymodel.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

// Registers ResultChoice with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it as a column of test data.
Q_DECLARE_METATYPE(ResultChoice)

namespace {

// Builds library entries that carry only a name, kept in the given order, so row i of the model
// holds names[i]. Every other field of each entry keeps its default value.
QVector<rruff_infos> entriesNamed(const QStringList &names)
{
    QVector<rruff_infos> entries;
    for (const QString &name : names) {
        rruff_infos info;
        info.name = name;
        entries.append(info);
    }
    return entries;
}

} // namespace

// Checks identificationResultFor, automaticSuggestion, bestScoreRow and storesResult against a
// RamanLibraryModel filled with named entries and a vector of result scores.
class TestIdentificationResult : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // The temporary home must exist before the environment is pointed at it, so that settings
    // written during the run stay inside it.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_identificationresult"), m_home.path());
    }

    // Each of the four choices gets two rows: one with row 2 ("Gypsum") selected and one with no
    // row selected (-1). The expected suggestion is "Quartz" unless the choice drops it. The
    // expected selection is the selected name unless the choice drops it. For example,
    // ManualSelection with -1 expects an empty suggestion and an empty selection.
    void resultFollowsTheChoice_data()
    {
        QTest::addColumn<ResultChoice>("choice");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("autoSuggestion");
        QTest::addColumn<QString>("manualSelection");

        // The two flags say which names the result keeps for a choice. Only the automatic
        // suggestion drops the selection, and only the manual selection drops the suggestion.
        const struct
        {
            const char *name;
            ResultChoice choice;
            bool keepsSuggestion;
            bool keepsSelection;
        } choices[] = {
            {"automatic suggestion", ResultChoice::AutomaticSuggestion, true, false},
            {"manual selection", ResultChoice::ManualSelection, false, true},
            {"individual name", ResultChoice::IndividualName, true, true},
            {"not identified", ResultChoice::NotIdentified, true, true},
        };
        for (const auto &c : choices) {
            for (const int selected : {2, -1}) {
                // With -1 no row is selected, so there is no name to keep even when the choice
                // keeps the selection.
                const QString name = selected < 0 ? QString() : QStringLiteral("Gypsum");
                QTest::addRow("%s, %s", c.name, selected < 0 ? "no row selected" : "a row selected")
                    << c.choice << selected << (c.keepsSuggestion ? QStringLiteral("Quartz") : QString())
                    << (c.keepsSelection ? name : QString());
            }
        }
    }

    void resultFollowsTheChoice()
    {
        QFETCH(ResultChoice, choice);
        QFETCH(int, selected);
        QFETCH(QString, autoSuggestion);
        QFETCH(QString, manualSelection);

        RamanLibraryModel model;
        model.setLibraryData(entriesNamed({"Calcite", "Quartz", "Gypsum"}));
        // Quartz in row 1 holds the highest score, 7.456, so it is the automatic suggestion in
        // every row of the data. That score is shown rounded as 7.46.
        model.setResultScores({1.0, 7.456, 3.0});

        // The text passed in becomes finalIdentification unchanged, whatever the choice.
        const IdentificationResult result = identificationResultFor(&model, selected, QStringLiteral("Quarz?"), choice);
        QCOMPARE(result.autoSuggestion, autoSuggestion);
        QCOMPARE(result.manualSelection, manualSelection);
        QCOMPARE(result.score, 7.46); // as the table shows it
        QCOMPARE(result.finalIdentification, QStringLiteral("Quarz?"));
    }

    // The selected row keeps its own score beside the best one, as the table
    // shows it; the automatic suggestion drops it with the selection.
    void selectedRowsScore_data()
    {
        // The expected manualScore is the selected row's score as the table shows it. Row 3's
        // 0.001 rounds to 0.0. Row 0's -1 ("--") stays -1.0, the same value as having no row
        // selected.
        QTest::addColumn<ResultChoice>("choice");
        QTest::addColumn<int>("selected");
        QTest::addColumn<double>("manualScore");
        QTest::newRow("third row") << ResultChoice::ManualSelection << 2 << 3.0;
        QTest::newRow("best row") << ResultChoice::ManualSelection << 1 << 7.46;
        QTest::newRow("row shown with 0.00") << ResultChoice::ManualSelection << 3 << 0.0;
        QTest::newRow("row shown with --") << ResultChoice::ManualSelection << 0 << -1.0;
        QTest::newRow("no row") << ResultChoice::ManualSelection << -1 << -1.0;
        // A typed individual name still keeps the selected row's score, 3.0. The automatic
        // suggestion yields -1.0 even with row 2 selected.
        QTest::newRow("typed beside a row") << ResultChoice::IndividualName << 2 << 3.0;
        QTest::newRow("automatic suggestion") << ResultChoice::AutomaticSuggestion << 2 << -1.0;
    }

    void selectedRowsScore()
    {
        QFETCH(ResultChoice, choice);
        QFETCH(int, selected);
        QFETCH(double, manualScore);
        RamanLibraryModel model;
        model.setLibraryData(entriesNamed({"Calcite", "Quartz", "Gypsum", "Mineral00"}));
        // -1.0 in row 0 marks an entry that could not be compared, and 0.001 in row 3 is shown as
        // 0.00.
        model.setResultScores({-1.0, 7.456, 3.0, 0.001});
        const IdentificationResult result = identificationResultFor(&model, selected, QStringLiteral("x"), choice);
        QCOMPARE(result.manualScore, manualScore);
        // The best score stays 7.46 in every row, because row 1 holds 7.456 whatever is selected.
        QCOMPARE(result.score, 7.46);
    }

    void bestScoreAsTheTableShowsIt_data()
    {
        QTest::addColumn<QVector<double>>("scores");
        QTest::addColumn<QString>("autoSuggestion");
        QTest::addColumn<double>("score");

        // Rows 1 and 2 both score 9.0. The first of them, row 1 "Quartz", wins.
        QTest::newRow("first of equal scores") << QVector<double>{4.0, 9.0, 9.0} << "Quartz" << 9.0;
        // 0.006 rounds to 0.01, which is above zero, so Quartz is still suggested.
        QTest::newRow("lowest shown above 0") << QVector<double>{0.0, 0.006, 0.0} << "Quartz" << 0.01;
        // A best score shown as 0.00 or below matches nothing: no suggestion.
        QTest::newRow("all 0") << QVector<double>{0.0, 0.0, 0.0} << "" << 0.0;
        // The best score, 0.004, rounds to 0.00, so the score reads 0.0 and there is no
        // suggestion.
        QTest::newRow("rounded to two decimals") << QVector<double>{0.004, 0.001, 0.0} << "" << 0.0;
        // -1 marks an entry that could not be compared; the table shows "--".
        QTest::newRow("no comparable entry") << QVector<double>{-1.0, -1.0, -1.0} << "" << -1.0;
        // Only row 2 is comparable and it scores 0.0, so the score is 0.0 with no suggestion.
        QTest::newRow("one comparable entry") << QVector<double>{-1.0, -1.0, 0.0} << "" << 0.0;
        QTest::newRow("one comparable entry above 0") << QVector<double>{-1.0, -1.0, 2.5} << "Gypsum" << 2.5;
        // The best score here is -2.1 in row 1. It is reported as the score but, not being above
        // zero, suggests nothing.
        QTest::newRow("negative correlation") << QVector<double>{-3.0, -2.1, -9.0} << "" << -2.1;
        // An empty score vector gives -1.0, the same as when no entry is comparable.
        QTest::newRow("identification off") << QVector<double>{} << "" << -1.0;
    }

    void bestScoreAsTheTableShowsIt()
    {
        QFETCH(QVector<double>, scores);
        QFETCH(QString, autoSuggestion);
        QFETCH(double, score);

        RamanLibraryModel model;
        model.setLibraryData(entriesNamed({"Calcite", "Quartz", "Gypsum"}));
        model.setResultScores({5.0, 6.0, 7.0});
        // The scores 5, 6 and 7 are set first and then replaced, so every row also shows that a
        // later setResultScores call replaces earlier scores, even when the new vector is empty.
        model.setResultScores(scores);
        const IdentificationResult result =
            identificationResultFor(&model, -1, QString(), ResultChoice::AutomaticSuggestion);
        QCOMPARE(result.autoSuggestion, autoSuggestion);
        QCOMPARE(result.score, score);
        // automaticSuggestion must agree with the suggestion stored in the full result.
        QCOMPARE(automaticSuggestion(&model), autoSuggestion);
    }

    void withoutLibraryThereIsNoScore()
    {
        RamanLibraryModel loading; // placeholder rows until the first load
        RamanLibraryModel empty;
        empty.setLibraryData({});
        empty.setResultScores({});
        // A model that was never loaded and one emptied explicitly must behave alike: score -1, no
        // suggestion and no best row (-1).
        for (const RamanLibraryModel *model : {&loading, &empty}) {
            const IdentificationResult result =
                identificationResultFor(model, -1, QStringLiteral("x"), ResultChoice::IndividualName);
            QCOMPARE(result.score, -1.0);
            QCOMPARE(result.autoSuggestion, QString());
            QCOMPARE(bestScoreRow(model), -1);
        }
    }

    // A stored identification holds a result when every part agrees; a
    // result changed in any part is not the one stored.
    void storedResultIsRecognised_data()
    {
        // "changed" names the part of the result that differs from the stored data; an empty value
        // means nothing differs.
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("nothing") << "" << true;
        // Each of the five parts, changed on its own, must make the result count as not stored.
        for (const char *part : {"suggestion", "score", "selection", "selection score", "final"})
            QTest::newRow(part) << part << false;
    }

    void storedResultIsRecognised()
    {
        QFETCH(QString, changed);
        QFETCH(bool, stored);
        IdentificationData data;
        data.mineral_suggested_auto = QStringLiteral("Calcite");
        data.auto_korrelation = 7.46;
        data.mineral_suggested_manual = QStringLiteral("Gypsum");
        data.manual_korrelation = 3.0;
        data.mineral_final_identification = QStringLiteral("Gypsum");
        // The result is built with the same five values as the data, in field order:
        // autoSuggestion, score, manualSelection, manualScore, finalIdentification.
        IdentificationResult result{QStringLiteral("Calcite"), 7.46, QStringLiteral("Gypsum"), 3.0,
                                    QStringLiteral("Gypsum")};
        if (changed == QLatin1String("suggestion"))
            result.autoSuggestion = QStringLiteral("Aragonite");
        else if (changed == QLatin1String("score"))
            result.score = 7.45;
        else if (changed == QLatin1String("selection"))
            result.manualSelection = QString();
        else if (changed == QLatin1String("selection score"))
            result.manualScore = -1.0;
        else if (changed == QLatin1String("final"))
            result.finalIdentification = QStringLiteral("Gips");
        // storesResult must return true only in the row where nothing was changed.
        QCOMPARE(storesResult(data, result), stored);
    }
};

// QTEST_MAIN supplies main, which creates the application and runs each private slot of the test
// object in turn.
QTEST_MAIN(TestIdentificationResult)
#include "tst_identificationresult.moc"
