#pragma once

#include <QMainWindow>

class SpectrumProcessingWidget;

namespace Ui {
class DialogSearchLib;
}

// Top-level window around one processing widget with a tool bar of its most
// used actions. Closing only hides it.
class SpectrumAnalysisWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SpectrumAnalysisWindow(QWidget *parent = nullptr);
    ~SpectrumAnalysisWindow() override;

    SpectrumProcessingWidget *processingWidget() const;
    // Says text about the result in the window's status bar until the
    // result changes or another notice comes; an empty text withdraws it.
    void showNotice(const QString &text);

signals:
    void dialogClosed();
    void saveRequested();
    void selectedResultChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::DialogSearchLib *ui;
};
