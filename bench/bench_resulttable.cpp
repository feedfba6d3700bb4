// The library result table: 10,000 records with a picture store of 2,000
// pictures for 1,000 minerals, in a 1280 x 800 view over a sort proxy with
// the rich-text delegate on the formula column. Filling after a library load
// and refreshing after an identification, beside the same view steps over a
// QStandardItemModel filled beforehand with the same values (case "<name>@peer").
#include "benchsupport.h"
#include "pathmanager.h"
#include "ramanlibrarymodel.h"
#include "richtextitemdelegate.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Sizes the record list and the score vector. Each record index doubles as the number in its
// mineral name, which the picture store uses to pick the minerals it covers.
constexpr int recordCount = 10000;
// Pictures go to one mineral in every recordCount / mineralsWithPictures = 10 records, so 1,000 of
// the 10,000 rows have pictures.
constexpr int mineralsWithPictures = 1000;
// With 1,000 minerals this makes 2,000 picture stems, each with a .jpg and a .json file.
constexpr int picturesPerMineral = 2;

// Both the records and the picture file stems are built from this one function, so the picture
// names match the record names exactly. For example, i = 30 gives "Mineral 30".
QString mineralName(int i)
{
    return QStringLiteral("Mineral %1").arg(i);
}

QVector<rruff_infos> libraryRecords()
{
    // The four formulas carry sub/superscript markup, which the rich-text delegate on column 2 has
    // to lay out.
    const QStringList formulas{QStringLiteral("SiO<sub>2</sub>"), QStringLiteral("CaCO<sub>3</sub>"),
                               QStringLiteral("KAl<sub>2</sub>(Si<sub>3</sub>Al)O<sub>10</sub>(OH)<sub>2</sub>"),
                               QStringLiteral("Fe<sup>2+</sup>Fe<sup>3+</sup><sub>2</sub>O<sub>4</sub>")};
    QVector<rruff_infos> records;
    for (int i = 0; i < recordCount; ++i) {
        rruff_infos info;
        info.name = mineralName(i);
        // The number is zero-padded to six digits, so i = 5 gives 40005 and then "R040005".
        info.rruffId = QStringLiteral("R%1").arg(40000 + i, 6, 10, QLatin1Char('0'));
        info.identNumber = QString::number(100000 + i);
        info.database = QStringLiteral("RRUFF");
        // Formulas cycle by i % 4, so record 5 gets the second formula (the carbonate).
        info.chemistry = Chemistry(formulas[i % formulas.size()]);
        records.append(info);
    }
    return records;
}

// A fixed seed gives the same recordCount scores in [0, 10) on every run, so runs can be compared.
QVector<double> randomScores(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> score(0.0, 10.0);
    QVector<double> scores(recordCount);
    for (double &s : scores)
        s = score(random);
    return scores;
}

// Settings and the picture store in a folder of their own.
class PictureStore
{
public:
    // The organization and application names are set before useSettingsIn and QSettings(), so that
    // the default-constructed QSettings writes into this temporary folder. The picture path is
    // written before PathManager is asked for the picture folders.
    PictureStore()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("RamanSuiteBench"));
        QCoreApplication::setApplicationName(QStringLiteral("bench_resulttable"));
        useSettingsIn(dir.filePath(QStringLiteral("settings")));
        QSettings().setValue(QStringLiteral("Paths/NicePicPath"), dir.filePath(QStringLiteral("pictures")));
        const PathManager *paths = PathManager::instance();
        for (int i = 0; i < mineralsWithPictures; ++i) {
            for (int n = 0; n < picturesPerMineral; ++n) {
                // The integer expression spaces the minerals evenly: i = 3 gives 3 * 10000 / 1000
                // = 30, so the stems are "Mineral 30_0" and "Mineral 30_1".
                const QString stem = mineralName(i * recordCount / mineralsWithPictures) + QLatin1Char('_')
                                     + QString::number(n);
                // Opening the temporary QFile for writing creates an empty file. The file is
                // closed when the QFile is destroyed at the end of the statement.
                QFile(paths->nicePicJpgPath() + stem + QStringLiteral(".jpg")).open(QIODevice::WriteOnly);
                QFile(paths->nicePicJsonPath() + stem + QStringLiteral(".json")).open(QIODevice::WriteOnly);
            }
        }
    }

private:
    // The folder is removed when the store is destroyed. Because the store is a function-local
    // static, that happens only at program exit.
    QTemporaryDir dir;
};

// The store is built once, on the first call. Each benchmark calls this before it creates any
// model.
PictureStore &pictureStore()
{
    static PictureStore store;
    return store;
}

// The view of the processing widget's result table.
struct TableView
{
    TableView()
    {
        // The proxy sorts on the model's SortRole values rather than on the displayed text.
        proxy.setSortRole(RamanLibraryModel::SortRole);
        // With dynamic sorting off, changes in the source do not re-sort the proxy. Only the
        // explicit sort() calls order the rows, and those calls are what the rounds time.
        proxy.setDynamicSortFilter(false);
        view.setModel(&proxy);
        // The view does not own the delegate. The delegate is a member declared before the view,
        // so it is destroyed after the view.
        view.setItemDelegateForColumn(2, &delegate);
        QStyleOptionViewItem option;
        option.font = view.font();
        // One default row height, taken from the delegate's sample formula in the view's font,
        // applies to every row.
        view.verticalHeader()->setDefaultSectionSize(delegate.sampleFormulaHeight(option));
        view.resize(1280, 800);
        // The view is shown so that grab() renders a realized widget at its 1280 x 800 size.
        view.show();
    }

    // Re-sorts column 0 in descending order, then renders the visible rows. DoNotOptimize keeps
    // the grabbed pixmap.
    void sortAndPaint()
    {
        proxy.sort(0, Qt::DescendingOrder);
        benchmark::DoNotOptimize(view.grab());
    }

    // Members are destroyed in reverse order, so the view goes first, before the delegate and
    // proxy it uses.
    QSortFilterProxyModel proxy;
    RichTextItemDelegate delegate;
    QTableView view;
};

// The same texts, sort values, colours and picture counts as the library model.
std::unique_ptr<QStandardItemModel> peerModel(const RamanLibraryModel &source)
{
    // The peer model has the same number of rows and columns as the source. It is filled once,
    // outside any timed round.
    auto model = std::make_unique<QStandardItemModel>(source.rowCount(), source.columnCount());
    for (int column = 0; column < source.columnCount(); ++column)
        model->setHeaderData(column, Qt::Horizontal, source.headerData(column, Qt::Horizontal));
    for (int row = 0; row < source.rowCount(); ++row) {
        for (int column = 0; column < source.columnCount(); ++column) {
            const QModelIndex index = source.index(row, column);
            auto *item = new QStandardItem;
            // Only the display, sort and background roles are copied. They give the same text, the
            // same sort values and the same colours.
            for (int role : {int(Qt::DisplayRole), RamanLibraryModel::SortRole, int(Qt::BackgroundRole)})
                item->setData(source.data(index, role), role);
            // The model takes ownership of each item.
            model->setItem(row, column, item);
        }
    }
    return model;
}

// Each round times the whole path after a library load: setLibraryData passes through the already
// attached proxy, then sorting, sizing the columns and painting.
void fill(benchmark::State &state)
{
    pictureStore();
    const QVector<rruff_infos> records = libraryRecords();
    RamanLibraryModel model;
    TableView table;
    table.proxy.setSourceModel(&model);
    for (auto _ : state) {
        model.setLibraryData(records);
        table.proxy.sort(0, Qt::DescendingOrder);
        table.view.resizeColumnsToContents();
        benchmark::DoNotOptimize(table.view.grab());
    }
}

// The filled model is built untimed. Each round times only attaching it to the proxy, sorting,
// sizing and painting.
void fillPeer(benchmark::State &state)
{
    pictureStore();
    RamanLibraryModel source;
    source.setLibraryData(libraryRecords());
    const std::unique_ptr<QStandardItemModel> model = peerModel(source);
    QStandardItemModel empty;
    TableView table;
    for (auto _ : state) {
        table.proxy.setSourceModel(model.get());
        table.proxy.sort(0, Qt::DescendingOrder);
        table.view.resizeColumnsToContents();
        benchmark::DoNotOptimize(table.view.grab());
        state.PauseTiming();
        // Switching the proxy to an empty model outside the timing means the next round attaches
        // the filled model to a proxy that is not already showing it.
        table.proxy.setSourceModel(&empty);
        state.ResumeTiming();
    }
}

void refresh(benchmark::State &state)
{
    pictureStore();
    RamanLibraryModel model;
    model.setLibraryData(libraryRecords());
    // Both score sets are computed before the loop, so the rounds do not time random-number
    // generation.
    const QVector<double> scores[] = {randomScores(1), randomScores(2)};
    TableView table;
    table.proxy.setSourceModel(&model);
    // Columns are sized once, so the rounds time only the score update, the sort and the paint.
    table.view.resizeColumnsToContents();
    int next = 0;
    for (auto _ : state) {
        // The rounds alternate the two score sets: round 0 uses seed 1, round 1 uses seed 2, round
        // 2 uses seed 1 again. Each round therefore changes every score.
        model.setResultScores(scores[next++ % 2]);
        table.sortAndPaint();
    }
}

void refreshPeer(benchmark::State &state)
{
    pictureStore();
    RamanLibraryModel source;
    source.setLibraryData(libraryRecords());
    // The peer takes one snapshot of the seed-1 scores. Its rounds differ from refresh only in row
    // order, not in values.
    source.setResultScores(randomScores(1));
    const std::unique_ptr<QStandardItemModel> model = peerModel(source);
    TableView table;
    table.proxy.setSourceModel(model.get());
    table.view.resizeColumnsToContents();
    for (auto _ : state) {
        // Out of score order, as the new scores of an identification are.
        state.PauseTiming();
        // Sorting on column 3 scrambles the order untimed, so the timed sort on column 0 does not
        // start from rows already in its result order.
        table.proxy.sort(3, Qt::AscendingOrder);
        state.ResumeTiming();
        table.sortAndPaint();
    }
}

} // namespace

// Times are reported as wall-clock time rather than the CPU time of the main thread.
BENCHMARK(fill)->Name("result_table_fill")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fillPeer)->Name("result_table_fill@peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refresh)->Name("result_table_refresh")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refreshPeer)->Name("result_table_refresh@peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so this must run first.
    // QApplication must exist before any benchmark creates a widget.
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
