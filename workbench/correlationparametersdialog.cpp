/*
 * Shows the fingerprint-matching parameters in double spin boxes, starts them at the defaults of
 * CorrelationParameters, and reports every edit through parametersChanged. parameters() reads the
 * boxes back and scales four of them by a factor derived from the sensitivity, so callers can ask
 * again with another sensitivity without touching the boxes.
 */
#include "correlationparametersdialog.h"

#include "ui_correlationparametersdialog.h"
#include "wheelforscrolling.h"

#include <QDoubleSpinBox>

CorrelationParametersDialog::CorrelationParametersDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::dialogsetcorrelationparams)
{
    ui->setupUi(this);
    keepWheelForScrolling(ui->scrollArea);
    // Filled before the boxes are connected, so the initial defaults emit no parametersChanged.
    resetToDefaults();
    // Every double spin box among the dialog's children is connected, so a box added to the form
    // reports its changes without further code.
    for (QDoubleSpinBox *box : findChildren<QDoubleSpinBox *>())
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &CorrelationParametersDialog::parametersChanged);
    // The connections exist by now, so a reset emits parametersChanged once for each box whose
    // value actually changes.
    connect(ui->buttonReset, &QPushButton::clicked, this, &CorrelationParametersDialog::resetToDefaults);
}

CorrelationParametersDialog::~CorrelationParametersDialog()
{
    delete ui;
}

void CorrelationParametersDialog::resetToDefaults()
{
    // A default-constructed CorrelationParameters is the only source of the default values.
    const CorrelationParameters defaults;
    ui->sBoxMaxWavenumDiff->setValue(defaults.maxWavenumDiff);
    ui->sBoxUnrecognizableNoisFac->setValue(defaults.unrecognizableNoiseFactor);
    ui->sBoxClearUnmatchedPenalty->setValue(defaults.clearUnmatchedPenalty);
    ui->sBoxUncertainityWavenumDiff->setValue(defaults.uncertaintyWavenumDiff);
    ui->sBoxUncertainityWidth->setValue(defaults.uncertaintyWidth);
    ui->sBoxUncertainityEnergy->setValue(defaults.uncertaintyEnergy);
    ui->sBoxPeakNoiseFactor->setValue(defaults.peakNoiseFactor);
    ui->sBoxSignificantNoiseFactor->setValue(defaults.significantNoiseFactor);
    ui->sBoxCheckWidth->setValue(defaults.checkWidth);
    ui->sBoxHalfFitSize->setValue(defaults.halfFitSize);
    ui->sBoxMustDropTo->setValue(defaults.mustDropTo);
    ui->sBoxClearWhenDropsTo->setValue(defaults.clearWhenDropsTo);
    ui->sBoxClearExtraScore->setValue(defaults.clearExtraScore);
    ui->sBoxMinHeight->setValue(defaults.minHeight);
    ui->sBoxMaxWidth->setValue(defaults.maxWidth);
}

CorrelationParameters CorrelationParametersDialog::parameters(int sensitivity) const
{
    // Sensitivity 49 gives root 2 and s 4; sensitivity -1 gives s 1; sensitivity 100 gives root
    // 3.02 and s about 9.1, which falls back to 1; only sensitivity -51 gives s 0, which also
    // falls back to 1.
    const double root = (sensitivity + 51) / 50.0;
    double s = root * root;
    if (s <= 0 || s > 5)
        s = 1;
    CorrelationParameters params;
    params.maxWavenumDiff = ui->sBoxMaxWavenumDiff->value();
    params.unrecognizableNoiseFactor = ui->sBoxUnrecognizableNoisFac->value();
    params.clearUnmatchedPenalty = ui->sBoxClearUnmatchedPenalty->value();
    params.uncertaintyWavenumDiff = ui->sBoxUncertainityWavenumDiff->value();
    params.uncertaintyWidth = ui->sBoxUncertainityWidth->value();
    params.uncertaintyEnergy = ui->sBoxUncertainityEnergy->value();
    // With s 4 the peak noise factor is a quarter of the shown value, while checkWidth,
    // halfFitSize and maxWidth below are four times theirs.
    params.peakNoiseFactor = ui->sBoxPeakNoiseFactor->value() / s;
    params.significantNoiseFactor = ui->sBoxSignificantNoiseFactor->value();
    params.checkWidth = ui->sBoxCheckWidth->value() * s;
    params.halfFitSize = ui->sBoxHalfFitSize->value() * s;
    params.mustDropTo = ui->sBoxMustDropTo->value();
    params.clearWhenDropsTo = ui->sBoxClearWhenDropsTo->value();
    params.clearExtraScore = ui->sBoxClearExtraScore->value();
    params.minHeight = ui->sBoxMinHeight->value();
    params.maxWidth = ui->sBoxMaxWidth->value() * s;
    return params;
}
