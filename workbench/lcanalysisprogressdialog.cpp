/*
 * Drives the two-mineral search dialog. While the search runs on the watcher's future, the owner
 * feeds progress through setProgress and setProgressRange. showResults then switches to the result
 * page and lists the pairs, and activating a pair emits idsSelected. The destructor cancels the
 * search and waits for it.
 */
#include "lcanalysisprogressdialog.h"

#include "logcategories.h"
#include "ui_lcanalysisprogressdialog.h"

#include <QListWidgetItem>
#include <QSet>

#include <algorithm>
#include <utility>

LCAnalysisProgressDialog::LCAnalysisProgressDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogLCAnalysisProgress)
{
    ui->setupUi(this);
    elapsedTimer.start();
    connect(ui->buttonBox_2, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

LCAnalysisProgressDialog::~LCAnalysisProgressDialog()
{
    // The search ends with its dialog (and the dialog with its widget).
    watcher.cancel();
    // cancel() only asks the search to stop. Waiting here keeps the search from running past the
    // destruction of the dialog.
    watcher.waitForFinished();
    delete ui;
}

void LCAnalysisProgressDialog::setProgress(int value, const QString &text)
{
    ui->progressBar->setValue(value);
    ui->labelDetailProgress->setText(text);
}

void LCAnalysisProgressDialog::setProgressRange(int minimum, int maximum)
{
    ui->progressBar->setRange(minimum, maximum);
}

void LCAnalysisProgressDialog::showResults(QVector<LinearCombinationResult> results)
{
    // A search cancelled after it had reported its result was stopped for a
    // library change: its entry pointers may point into freed spectra.
    if (watcher.isCanceled() && watcher.future().resultCount() > 0) {
        qCInfo(lcUiGeneral) << "two-mineral search was cancelled, its result is not shown";
        close();
        return;
    }
    ui->stackedWidget->setCurrentIndex(1);
    QSet<QPair<QString, QString>> seen;
    for (const LinearCombinationResult &result : results) {
        // Results with a missing entry are skipped.
        if (!result.first || !result.second)
            continue;
        QStringList ids{result.first->info().identNumber, result.second->info().identNumber};
        // Sorting the ident numbers makes A+B and B+A the same key. If (X,Y) comes before (Y,X),
        // only the first is listed, at its better position.
        std::sort(ids.begin(), ids.end());
        const QPair<QString, QString> key(ids[0], ids[1]);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QString a = result.first->info().name;
        QString b = result.second->info().name;
        // The names are ordered for display only, so the text does not depend on which member came
        // first. The stored ids stay sorted by ident number, which may differ from the name order.
        if (a > b)
            std::swap(a, b);
        auto *item = new QListWidgetItem(
            QStringLiteral("%1 + %2 (%3)").arg(a, b, QString::number(result.score, 'g', 3)), ui->listWidget);
        item->setData(Qt::UserRole, ids);
    }
    // Each call adds another connection here, which is why the header asks for one call per
    // dialog.
    connect(ui->listWidget, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { emit idsSelected(item->data(Qt::UserRole).toStringList()); });
}
