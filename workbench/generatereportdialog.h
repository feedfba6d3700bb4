#pragma once

#include "reportgenerator.h"

#include <QDialog>

#include <memory>

class SaveData;

namespace Ui {
class DialogGenerateReport;
}

// Turns one measuring point of a stored measurement into a PDF report with
// the user's pdflatex, template and logo; stays open after a failure.
class GenerateReportDialog : public QDialog
{
    Q_OBJECT

public:
    // data must outlive the dialog; sectorIndex is a valid point index.
    GenerateReportDialog(const SaveData *data, int sectorIndex, QWidget *parent = nullptr);
    ~GenerateReportDialog() override;

    // Generates the report; closes only on success.
    void accept() override;

private:
    void choosePdflatex();
    void chooseTemplate();
    void chooseLogo();
    // The PDF file chosen, empty when cancelled.
    QString askForTarget(const QString &start);

    std::unique_ptr<Ui::DialogGenerateReport> ui;
    ReportGenerator generator;
    int sectorIndex;
};
