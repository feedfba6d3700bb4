#pragma once

#include "correlationparameters.h"

#include <QDialog>

namespace Ui {
class dialogsetcorrelationparams;
}

// Edits the fifteen numeric parameters of fingerprint matching.
class CorrelationParametersDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CorrelationParametersDialog(QWidget *parent = nullptr);
    ~CorrelationParametersDialog() override;

    void resetToDefaults();
    // The values shown, with the peak sizes scaled by s = ((sensitivity + 51) / 50)^2
    // and the noise factor divided by it; s outside (0, 5] counts as 1.
    CorrelationParameters parameters(int sensitivity) const;

signals:
    void parametersChanged();

private:
    Ui::dialogsetcorrelationparams *ui;
};
