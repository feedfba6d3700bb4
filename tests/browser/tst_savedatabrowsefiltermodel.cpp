// The browse filter: each rule on rows that carry only the roles it reads.
#include "savedatabrowsefiltermodel.h"
#include "savedatabrowsemodel.h"
#include "testenvironment.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Row holds the values of one source row. Its defaults are an unrated, non-empty row whose owner,
// results and collection id the text filters below either match or miss.
struct Row
{
    // Goes to the display role of column 0, which is where the model shows the count of
    // identifications; 0 makes the row empty.
    int nonEmpty = 1;
    // -1 means unrated, as the model's rating role reports for an unrated measurement.
    int rating = -1;
    QString owner = QStringLiteral("Sammlung Nord");
    QString results = QStringLiteral("Calcit, Quarz");
    QString collectionId = QStringLiteral("N-17");
    // This is placed only in the display role of column 7, so the id filter can be shown to skip
    // it.
    QString uniqueIdent = QStringLiteral("0f3e-77");
};

// Eight items are built to match the model's eight columns. Every role the filter reads sits on
// column 0, and the unique ident sits on column 7. The source model takes ownership of the items.
void appendRow(QStandardItemModel &model, const Row &row)
{
    QList<QStandardItem *> items;
    for (int column = 0; column < 8; ++column)
        items << new QStandardItem();
    items[0]->setData(row.nonEmpty, Qt::DisplayRole);
    items[0]->setData(row.rating, SaveDataBrowseModel::RatingRole);
    items[0]->setData(row.owner, SaveDataBrowseModel::OwnerRole);
    items[0]->setData(row.results, SaveDataBrowseModel::ResultsRole);
    items[0]->setData(row.collectionId, SaveDataBrowseModel::CollectionIdRole);
    items[7]->setData(row.uniqueIdent, Qt::DisplayRole);
    model.appendRow(items);
}

// Going by the unchanged uses in accepts_data, this filter has empty texts and a minimum rating of
// 1, hides empty rows and shows unrated ones.
SaveDataBrowseFilterModel::Filter initialFilter()
{
    return SaveDataBrowseFilterModel::Filter{QString(), QString(), QString(), 1, true, false};
}

} // namespace

// Lets Row travel through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Row)

class TestSaveDataBrowseFilterModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatabrowsefiltermodel"), m_home.path());
    }

    void accepts_data()
    {
        QTest::addColumn<SaveDataBrowseFilterModel::Filter>("filter");
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("shown");

        const auto filter = initialFilter();
        Row empty;
        empty.nonEmpty = 0;
        QTest::newRow("empty hidden") << filter << empty << false;
        auto showEmpty = filter;
        showEmpty.hideEmpty = false;
        QTest::newRow("empty shown when allowed") << showEmpty << empty << true;
        QTest::newRow("unrated shown") << filter << Row() << true;
        Row rated1;
        rated1.rating = 1;
        QTest::newRow("rated 1 at minimum 1") << filter << rated1 << true;
        Row rated0;
        rated0.rating = 0;
        QTest::newRow("rated 0 below minimum 1") << filter << rated0 << false;

        Row rated2;
        rated2.rating = 2;
        auto min3 = filter;
        min3.minRating = 3;
        auto min2 = filter;
        min2.minRating = 2;
        QTest::newRow("2 below minimum 3") << min3 << rated2 << false;
        QTest::newRow("2 at minimum 2") << min2 << rated2 << true;
        // An unrated row passes any minimum unless hideUnrated is set.
        QTest::newRow("unrated at minimum 3") << min3 << Row() << true;
        auto min3HideUnrated = min3;
        min3HideUnrated.hideUnrated = true;
        QTest::newRow("unrated hidden at minimum 3") << min3HideUnrated << Row() << false;
        auto hideUnratedLowMin = filter;
        hideUnratedLowMin.hideUnrated = true;
        // With -5, the unrated -1 would clear the minimum. The row hidden below therefore shows
        // that hideUnrated acts on its own, not through the minimum.
        hideUnratedLowMin.minRating = -5;
        QTest::newRow("unrated hidden at minimum -5") << hideUnratedLowMin << Row() << false;
        QTest::newRow("rated kept at minimum -5") << hideUnratedLowMin << rated0 << true;

        auto owner = filter;
        owner.ownerContains = QStringLiteral("nord");
        QTest::newRow("owner case-insensitive") << owner << Row() << true;
        owner.ownerContains = QStringLiteral("süd");
        QTest::newRow("owner missing") << owner << Row() << false;
        // A lone blank counts as text, not as an empty filter: "Nord" contains no blank and is
        // hidden, while the default owner would pass.
        owner.ownerContains = QStringLiteral(" ");
        Row noBlank;
        noBlank.owner = QStringLiteral("Nord");
        QTest::newRow("blank is a text") << owner << noBlank << false;
        // The '*' is matched as a plain character, so "N*d" misses "Sammlung Nord".
        owner.ownerContains = QStringLiteral("N*d");
        QTest::newRow("no wildcards") << owner << Row() << false;

        auto result = filter;
        result.resultContains = QStringLiteral("quarz");
        Row fourth;
        // The model's contents column shows only the first three results. The filter reads the
        // results role, which holds all of them, so "quarz" in fourth place still matches.
        fourth.results = QStringLiteral("Calcit, Gips, Dolomit, Quarz");
        QTest::newRow("result beyond column Inhalte") << result << fourth << true;
        result.resultContains = QStringLiteral("gips");
        QTest::newRow("result missing") << result << Row() << false;

        auto id = filter;
        // Matches "N-17" as a case-insensitive substring.
        id.idContains = QStringLiteral("n-1");
        QTest::newRow("collection id") << id << Row() << true;
        id.idContains = QStringLiteral("0f3e");
        QTest::newRow("never the unique ident") << id << Row() << false;
    }

    void accepts()
    {
        QFETCH(SaveDataBrowseFilterModel::Filter, filter);
        QFETCH(Row, row);
        QFETCH(bool, shown);
        QStandardItemModel source;
        appendRow(source, row);
        SaveDataBrowseFilterModel proxy;
        proxy.setSourceModel(&source);
        proxy.setFilter(filter);
        // There is exactly one source row, so a proxy row count of 1 means the row passed.
        QCOMPARE(proxy.rowCount() == 1, shown);
    }

    void refiltersListedAndArrivingRows()
    {
        QStandardItemModel source;
        Row nord;
        Row sued;
        sued.owner = QStringLiteral("Süd");
        appendRow(source, nord);
        appendRow(source, sued);
        SaveDataBrowseFilterModel proxy;
        proxy.setSourceModel(&source);
        auto filter = initialFilter();
        proxy.setFilter(filter);
        QCOMPARE(proxy.rowCount(), 2);
        filter.ownerContains = QStringLiteral("Süd");
        proxy.setFilter(filter);
        // Only the Süd row is left after the owner text changes.
        QCOMPARE(proxy.rowCount(), 1);
        appendRow(source, nord);
        appendRow(source, sued);
        // The two appended rows are filtered as they arrive, so only the new Süd row joins: 1 + 1
        // = 2.
        QCOMPARE(proxy.rowCount(), 2);
        source.item(0, 0)->setData(QStringLiteral("Süd"), SaveDataBrowseModel::OwnerRole);
        // Changing the owner role of a row already listed makes it pass, so source row 0 joins and
        // the count becomes 3.
        QCOMPARE(proxy.rowCount(), 3);
    }
};

QTEST_MAIN(TestSaveDataBrowseFilterModel)
#include "tst_savedatabrowsefiltermodel.moc"
