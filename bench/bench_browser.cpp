// Dorrit's folder scan over 10,000 measurement folders (three locations
// each) until loadingFinished, the model alone and inside the browse widget
// (sorted proxy, shown offscreen), beside a plain Python walk that parses
// the same files; and one keystroke in "Eigentümer enthält" at 10,000 rows
// beside Python's same filter and sort. The tree comes from peer_browser.py.
#include "benchsupport.h"
#include "savedatabrowsemodel.h"
#include "savedatabrowsewidget.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

constexpr int measurements = 10000;

void runScan(benchmark::State &state, SaveDataBrowseModel *model, const std::function<void()> &restart)
{
    QEventLoop loop;
    QObject::connect(model, &SaveDataBrowseModel::loadingFinished, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        restart();
        loop.exec();
    }
    if (model->rowCount() != measurements)
        state.SkipWithError("the scan did not list every measurement");
}

void scanModel(benchmark::State &state)
{
    SaveDataBrowseModel model;
    const QString root = benchInputPath("tree");
    runScan(state, &model, [&] { model.setSourceDirectory(root); });
}
BENCHMARK(scanModel)->Name("scan_10000")->Unit(benchmark::kMillisecond)->UseRealTime();

void scanWidget(benchmark::State &state)
{
    SaveDataBrowseWidget widget;
    widget.resize(900, 700);
    widget.show();
    const QString root = benchInputPath("tree");
    runScan(state, widget.model(), [&] { widget.selectSourceDirectory(root); });
}
BENCHMARK(scanWidget)->Name("scan_10000_widget")->Unit(benchmark::kMillisecond)->UseRealTime();

// Alternately types "d" after "nor" and takes it back: one keystroke each,
// until the table has caught up.
void keystroke(benchmark::State &state)
{
    SaveDataBrowseWidget widget;
    widget.resize(900, 700);
    widget.show();
    QEventLoop loop;
    QObject::connect(widget.model(), &SaveDataBrowseModel::loadingFinished, &loop, &QEventLoop::quit);
    widget.selectSourceDirectory(benchInputPath("tree"));
    loop.exec();
    auto *owner = widget.findChild<QLineEdit *>(QStringLiteral("lineEditOwner"));
    auto *table = widget.findChild<QTableView *>(QStringLiteral("tableView"));
    owner->setText(QStringLiteral("nor"));
    QCoreApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(owner, typed ? Qt::Key_Backspace : Qt::Key_D);
        typed = !typed;
        QCoreApplication::processEvents();
    }
    state.counters["rows_shown"] = table->model()->rowCount();
}
BENCHMARK(keystroke)->Name("keystroke_refilter_10000")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
