#pragma once

#include "rlibrary.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QStringList>
#include <QVector>

namespace Ui {
class DialogLCAnalysisProgress;
}

// Shows a running two-mineral search, then its plausible pairs; activating
// a pair announces the two ident numbers.
class LCAnalysisProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LCAnalysisProgressDialog(QWidget *parent = nullptr);
    ~LCAnalysisProgressDialog() override;

    void setProgress(int value, const QString &text);
    void setProgressRange(int minimum, int maximum);

    // The owner sets the search's future and connects to its signals.
    QFutureWatcher<QVector<LinearCombinationResult>> watcher;
    // Started at construction; the owner estimates the remaining time from it.
    QElapsedTimer elapsedTimer;

signals:
    void idsSelected(QStringList identNumbers);

public slots:
    // Lists each unordered pair once, in the given (best first) order.
    // Call once per dialog.
    void showResults(QVector<LinearCombinationResult> results);

private:
    Ui::DialogLCAnalysisProgress *ui;
};
