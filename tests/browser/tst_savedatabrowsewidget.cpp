// The browse widget offscreen: filter controls, the column chooser, the
// selection it announces and the rows it reports.
#include "browsefixtures.h"
#include "modaldialogs.h"
#include "ratinglabel.h"
#include "savedatabrowsemodel.h"
#include "savedatabrowsewidget.h"
#include "selecttablecolumnsdialog.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The settings key under which the chosen columns are stored, as a list of header titles.
const char *const columnsKey = "SaveDataBrowseWidget/EnabledColumns";

// Lists the table columns whose header sections are not hidden, in column order.
QList<int> shownColumns(SaveDataBrowseWidget &widget)
{
    QList<int> shown;
    QHeaderView *header = child<QTableView>(&widget, "tableView")->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column))
            shown << column;
    }
    return shown;
}

// Opens the chooser through its button, lets choose act on its list, then
// presses Ok or Cancel.
void runChooser(SaveDataBrowseWidget &widget, const std::function<void(QListWidget *)> &choose, bool ok)
{
    // The answer is registered before the click, because the dialog runs modally inside the click
    // and the test cannot act on it afterwards.
    answerNextModal<SelectTableColumnsDialog>([choose, ok](SelectTableColumnsDialog *dialog) {
        choose(child<QListWidget>(dialog, "listWidget"));
        auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    child<QPushButton>(&widget, "buttonSelectColumns")->click();
}

// Clears the list selection and then selects the given rows. List row n stands for table column n,
// going by the columns shown afterwards.
void selectOnly(QListWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// The four measurements differ only in owner and rating, which are the values the filters and the
// rating sort read.
StoredMeasurement owned(const QString &owner, int rating)
{
    StoredMeasurement stored;
    stored.owner = owner;
    stored.rating = rating;
    return stored;
}

} // namespace

class TestSaveDataBrowseWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Holds a (Nord, 3), b (Nordost, 5), c (Süd, 1) and d (West, unrated), stored once for all
    // tests.
    QTemporaryDir m_root;

    // A widget scanned over the four measurements of m_root.
    std::unique_ptr<SaveDataBrowseWidget> scannedWidget()
    {
        // Resized and shown so the table has real geometry for visualRect, mouse clicks and key
        // navigation.
        auto widget = std::make_unique<SaveDataBrowseWidget>();
        widget->resize(700, 500);
        widget->show();
        widget->selectSourceDirectory(m_root.path());
        // qFatal is used because QVERIFY cannot be used in a function that returns a value.
        if (!waitForScan(*widget->model()))
            qFatal("scan did not end");
        return widget;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_root.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatabrowsewidget"), m_home.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
        storeMeasurement(m_root.path(), QStringLiteral("a"), owned(QStringLiteral("Nord"), 3));
        storeMeasurement(m_root.path(), QStringLiteral("b"), owned(QStringLiteral("Nordost"), 5));
        storeMeasurement(m_root.path(), QStringLiteral("c"), owned(QStringLiteral("Süd"), 1));
        storeMeasurement(m_root.path(), QStringLiteral("d"), owned(QStringLiteral("West"), -1));
    }

    void init()
    {
        // Removes the stored column choice before each test, so each widget starts with all
        // columns shown.
        QSettings().remove(QLatin1String(columnsKey));
    }

    void initialFilterAndSortByRating()
    {
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        // The minimum starts at 1, yet unrated d is listed, because unrated rows are shown by
        // default.
        QCOMPARE(child<RatingLabel>(widget.get(), "ratingMin")->rating(), 1);
        QCOMPARE(table->model()->rowCount(), 4);
        QStringList owners;
        for (int row = 0; row < 4; ++row)
            owners << table->model()->index(row, 0).data(SaveDataBrowseModel::OwnerRole).toString();
        // Rows are expected in ascending order of rating: West (-1), Süd (1), Nord (3), Nordost
        // (5).
        QCOMPARE(owners, (QStringList{"West", "Süd", "Nord", "Nordost"}));
        QVERIFY(table->verticalHeader()->isHidden());
        // Rows are kept compact: the default height stays below two text lines plus 8 pixels.
        QVERIFY(table->verticalHeader()->defaultSectionSize() < 2 * table->fontMetrics().height() + 8);
    }

    // Repaints held while a scan appends rows are let through when it ends,
    // also after a restart in the middle of a scan.
    void tablePaintsAgainAfterScan()
    {
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        QVERIFY(table->updatesEnabled());
        QVERIFY(table->viewport()->updatesEnabled());
        QSignalSpy inserted(widget->model(), &QAbstractItemModel::rowsInserted);
        // Restarts after the first insertion of a running scan, which is the case where repaints
        // could stay held.
        widget->selectSourceDirectory(m_root.path());
        QVERIFY(inserted.wait(10000));
        widget->selectSourceDirectory(m_root.path());
        QVERIFY(waitForScan(*widget->model()));
        QVERIFY(table->updatesEnabled());
        QCOMPARE(table->model()->rowCount(), 4);
    }

    void refiltersOnEveryKeystroke()
    {
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        auto *owner = child<QLineEdit>(widget.get(), "lineEditOwner");
        QSignalSpy filters(widget.get(), &SaveDataBrowseWidget::filterChanged);
        QList<int> counts;
        for (const QChar key : QStringLiteral("nordo")) {
            QTest::keyClick(owner, key.toLatin1());
            counts << table->model()->rowCount();
        }
        // "n" through "nord" match Nord and Nordost, and "nordo" leaves only Nordost. The filter
        // is applied on each key, not on editing finished.
        QCOMPARE(counts, (QList<int>{2, 2, 2, 2, 1}));
        QCOMPARE(filters.count(), 5);
        QCOMPARE(filters.last().at(0).value<SaveDataBrowseFilterModel::Filter>().ownerContains, QStringLiteral("nordo"));
        // The line edit's clear button is a QToolButton child; clicking it must empty the text and
        // refilter back to all four rows.
        auto *clear = owner->findChild<QToolButton *>();
        QVERIFY(clear);
        clear->click();
        QCOMPARE(owner->text(), QString());
        QCOMPARE(table->model()->rowCount(), 4);

        child<QCheckBox>(widget.get(), "cBoxHideUnrated")->setChecked(true);
        // Hiding unrated rows removes West, leaving 3. A minimum of 4 then leaves only Nordost,
        // rated 5.
        QCOMPARE(table->model()->rowCount(), 3);
        child<RatingLabel>(widget.get(), "ratingMin")->setRating(4);
        QCOMPARE(table->model()->rowCount(), 1);
    }

    void columnChooser()
    {
        auto widget = scannedWidget();
        QCOMPARE(shownColumns(*widget), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        // The chooser dialog already exists as a child before it is first opened, and it starts
        // with all eight columns selected.
        auto *dialog = widget->findChild<SelectTableColumnsDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->selectedColumns().size(), 8);

        runChooser(*widget, [](QListWidget *list) { selectOnly(list, {1, 4}); }, true);
        QCOMPARE(QSettings().value(QLatin1String(columnsKey)).toStringList(),
                 (QStringList{"Bewertung", "Inhalte"}));
        QCOMPARE(shownColumns(*widget), (QList<int>{1, 4}));

        // A cancelled change leaves the table alone and also resets the dialog's own selection to
        // the last accepted choice.
        runChooser(*widget, [](QListWidget *list) { list->item(4)->setSelected(false); }, false);
        QCOMPARE(shownColumns(*widget), (QList<int>{1, 4}));
        QCOMPARE(dialog->selectedColumns(), (QVector<int>{1, 4}));

        // A new widget starts from the stored choice.
        SaveDataBrowseWidget another;
        QCOMPARE(shownColumns(another), (QList<int>{1, 4}));
    }

    void noColumnsHidesAll()
    {
        auto widget = scannedWidget();
        // An empty choice is stored as well. It is distinct from no stored value, which shows
        // every column, so a new widget also shows none.
        runChooser(*widget, [](QListWidget *list) { list->clearSelection(); }, true);
        QCOMPARE(shownColumns(*widget), QList<int>());
        SaveDataBrowseWidget another;
        QCOMPARE(shownColumns(another), QList<int>());
    }

    void unknownStoredTitleIsIgnored()
    {
        // "Rating" is not a header title and is skipped, while "Sammlung" still selects column 2.
        QSettings().setValue(QLatin1String(columnsKey), QStringList{"Rating", "Sammlung"});
        SaveDataBrowseWidget widget;
        QCOMPARE(shownColumns(widget), QList<int>{2});
    }

    void directorySelectedOncePerNewRow()
    {
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        QSignalSpy selected(widget.get(), &SaveDataBrowseWidget::directorySelected);
        // In rating order, row 2 is a. Selecting the same row again must not announce it a second
        // time.
        table->selectRow(2);
        table->selectRow(2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toString(), QDir::cleanPath(m_root.path() + QStringLiteral("/a")));
        table->selectRow(3);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.last().at(0).toString(), QDir::cleanPath(m_root.path() + QStringLiteral("/b")));

        // Starting a scan clears the selection at once. Because no row gets selected during the
        // rescan, nothing further is announced.
        widget->selectSourceDirectory(m_root.path());
        QCOMPARE(widget->selectedRow(), -1);
        QVERIFY(waitForScan(*widget->model()));
        QCOMPARE(selected.count(), 2);
    }

    // A filter that hides the selected row clears the selection: the table
    // moves it onto no neighbour and nothing is announced. A filter that
    // keeps the row keeps the selection.
    void filterAndTheSelectedRow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("owner keeps it") << "lineEditOwner" << "nord" << true;
        // "s" matches Nordost, Süd and West but not Nord, so a is hidden.
        QTest::newRow("owner hides it") << "lineEditOwner" << "s" << false;
        QTest::newRow("result keeps it") << "lineEditResult" << "quarz" << true;
        QTest::newRow("identifier hides it") << "lineEditId" << "x" << false;
        QTest::newRow("minimum rating hides it") << "ratingMin" << "4" << false;
        // a is rated, so hiding unrated rows keeps it.
        QTest::newRow("unrated hidden keeps it") << "cBoxHideUnrated" << "" << true;
    }

    void filterAndTheSelectedRow()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        // selectedRow reports source-model rows, so it is compared with rowOfPath and not with the
        // table row.
        const int a = widget->model()->rowOfPath(m_root.path() + QStringLiteral("/a"));
        table->selectRow(2); // a (rated 3) between Süd (1) and Nordost (5)
        QCOMPARE(widget->selectedRow(), a);
        QSignalSpy selected(widget.get(), &SaveDataBrowseWidget::directorySelected);

        if (control == QLatin1String("ratingMin"))
            child<RatingLabel>(widget.get(), "ratingMin")->setRating(typed.toInt());
        else if (control == QLatin1String("cBoxHideUnrated"))
            child<QCheckBox>(widget.get(), "cBoxHideUnrated")->setChecked(true);
        else
            QTest::keyClicks(child<QLineEdit>(widget.get(), qPrintable(control)), typed);

        QCOMPARE(selected.count(), 0);
        QCOMPARE(widget->selectedRow(), kept ? a : -1);
        QCOMPARE(table->selectionModel()->hasSelection(), kept);
        QCOMPARE(table->selectionModel()->currentIndex().isValid(), kept);

        // The rows coming back bring no selection either.
        child<QLineEdit>(widget.get(), "lineEditOwner")->clear();
        child<QLineEdit>(widget.get(), "lineEditId")->clear();
        child<RatingLabel>(widget.get(), "ratingMin")->setRating(1);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(widget->selectedRow(), kept ? a : -1);
    }

    // A reloaded row that turns empty (its folder deleted) disappears with
    // its selection; the neighbour is not selected and not announced.
    void reloadedRowThatTurnsEmptyTakesTheSelection()
    {
        QTemporaryDir root;
        storeMeasurement(root.path(), QStringLiteral("x"));
        const QString gone = storeMeasurement(root.path(), QStringLiteral("y"));
        storeMeasurement(root.path(), QStringLiteral("z"));
        SaveDataBrowseWidget widget;
        widget.show();
        widget.selectSourceDirectory(root.path());
        QVERIFY(waitForScan(*widget.model()));
        auto *table = child<QTableView>(&widget, "tableView");
        // The table order of x, y and z is not fixed, so the table row showing the folder is found
        // through the path role.
        const int row = widget.model()->rowOfPath(gone);
        for (int shown = 0; shown < table->model()->rowCount(); ++shown) {
            if (table->model()->index(shown, 0).data(SaveDataBrowseModel::PathRole).toString() == gone)
                table->selectRow(shown);
        }
        QCOMPARE(widget.selectedRow(), row);
        QSignalSpy selected(&widget, &SaveDataBrowseWidget::directorySelected);
        QVERIFY(QDir(gone).removeRecursively());
        widget.model()->reloadEntry(row);
        // The emptied row is hidden by the filter's empty rule, leaving the two other
        // measurements.
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(widget.selectedRow(), -1);
    }

    // Clicks and keys are the user's: they announce the row they select.
    void clicksAndKeysSelect()
    {
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        QSignalSpy selected(widget.get(), &SaveDataBrowseWidget::directorySelected);
        // Row 1 in rating order is c (Süd, 1), and one step down is a (Nord, 3).
        const QRect cell = table->visualRect(table->model()->index(1, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last().at(0).toString(), QDir::cleanPath(m_root.path() + QStringLiteral("/c")));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.last().at(0).toString(), QDir::cleanPath(m_root.path() + QStringLiteral("/a")));
    }

    void selectedRowThroughSortAndFilter()
    {
        auto widget = scannedWidget();
        auto *table = child<QTableView>(widget.get(), "tableView");
        QCOMPARE(widget->selectedRow(), -1);
        // Sorting by the rating column in descending order puts b first. selectedRow must still
        // map back to b's source row.
        table->sortByColumn(1, Qt::DescendingOrder); // b (5) first
        table->selectRow(0);
        const SaveDataBrowseModel *model = widget->model();
        const int row = widget->selectedRow();
        QCOMPARE(model->index(row, 0).data(SaveDataBrowseModel::OwnerRole).toString(), QStringLiteral("Nordost"));

        child<QLineEdit>(widget.get(), "lineEditOwner")->setText(QStringLiteral("Süd"));
        // With only Süd passing the filter, table row 0 is c, whatever its source row is.
        table->selectRow(0);
        QCOMPARE(model->index(widget->selectedRow(), 0).data(SaveDataBrowseModel::OwnerRole).toString(),
                 QStringLiteral("Süd"));
    }

    void cancelledDirectoryDialogChangesNothing()
    {
        auto widget = scannedWidget();
        // Rejects the directory dialog as soon as it opens modally.
        answerNextModal<QDialog>([](QDialog *dialog) { dialog->reject(); });
        QCOMPARE(widget->querySelectSourceDirectory(m_home.path()), QString());
        // The rejected query leaves the source directory and the four loaded rows as they were.
        QCOMPARE(widget->sourceDirectory(), m_root.path());
        QCOMPARE(widget->model()->rowCount(), 4);
    }
};

QTEST_MAIN(TestSaveDataBrowseWidget)
#include "tst_savedatabrowsewidget.moc"
