/*
 * Tests CorrelationParametersDialog. It checks the layout, with one spin box per numeric
 * parameter, and each box's decimals, range, step and default against a default
 * CorrelationParameters. It checks how the sensitivity argument of parameters() scales the size
 * values and the peak noise factor. It also checks that a reset signals once per value it changes.
 * fields() lays the numbers of CorrelationParameters out in a fixed order, so data rows can name a
 * field by index.
 */
#include "correlationparametersdialog.h"
#include "testenvironment.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

namespace {

// Matches both the number of spin boxes in the dialog and the length of the array fields()
// returns.
constexpr int fieldCount = 15;

std::array<double, fieldCount> fields(const CorrelationParameters &p)
{
    // This order defines the indices in the field column of spinBoxes_data; reordering it would
    // mismatch those rows. The bool ignoreUnmatchedQueryPeaks is not among these values.
    return {p.maxWavenumDiff, p.unrecognizableNoiseFactor, p.clearUnmatchedPenalty, p.uncertaintyWavenumDiff,
            p.uncertaintyWidth, p.uncertaintyEnergy, p.peakNoiseFactor, p.significantNoiseFactor, p.checkWidth,
            p.halfFitSize, p.mustDropTo, p.clearWhenDropsTo, p.clearExtraScore, p.minHeight, p.maxWidth};
}

} // namespace

class TestCorrelationParametersDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_correlationparametersdialog"), m_dir.path());
    }

    void form()
    {
        CorrelationParametersDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Matching Parameter"));
        QCOMPARE(dialog.size(), QSize(616, 561));
        QCOMPARE(dialog.findChildren<QDoubleSpinBox *>().size(), fieldCount);
        auto *reset = dialog.findChild<QPushButton *>(QStringLiteral("buttonReset"));
        QVERIFY(reset);
        QCOMPARE(reset->text(), QStringLiteral("Zurücksetzen"));
    }

    void spinBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("defaultValue");

        // Columns: object name, decimals, minimum, maximum, single step, index into fields(),
        // default value.
        QTest::newRow("PeakNoiseFactor") << "sBoxPeakNoiseFactor" << 1 << 1.0 << 1000.0 << 1.0 << 6 << 25.0;
        QTest::newRow("SignificantNoiseFactor") << "sBoxSignificantNoiseFactor" << 1 << 1.0 << 1000.0 << 1.0 << 7
                                                << 15.0;
        QTest::newRow("CheckWidth") << "sBoxCheckWidth" << 1 << 3.0 << 200.0 << 1.0 << 8 << 16.0;
        QTest::newRow("HalfFitSize") << "sBoxHalfFitSize" << 1 << 1.0 << 50.0 << 1.0 << 9 << 4.0;
        QTest::newRow("MustDropTo") << "sBoxMustDropTo" << 2 << 0.01 << 0.99 << 0.01 << 10 << 0.93;
        QTest::newRow("ClearWhenDropsTo") << "sBoxClearWhenDropsTo" << 2 << 0.01 << 0.99 << 0.01 << 11 << 0.35;
        QTest::newRow("ClearExtraScore") << "sBoxClearExtraScore" << 1 << 1.0 << 20.0 << 0.5 << 12 << 1.5;
        QTest::newRow("MinHeight") << "sBoxMinHeight" << 4 << 0.0 << 1.0 << 0.001 << 13 << 0.005;
        QTest::newRow("MaxWidth") << "sBoxMaxWidth" << 2 << 6.0 << 200.0 << 5.0 << 14 << 70.0;
        QTest::newRow("MaxWavenumDiff") << "sBoxMaxWavenumDiff" << 1 << 0.0 << 70.0 << 1.0 << 0 << 10.0;
        QTest::newRow("ClearUnmatchedPenalty") << "sBoxClearUnmatchedPenalty" << 1 << 1.0 << 10.0 << 1.0 << 2 << 4.0;
        QTest::newRow("UnrecognizableNoisFac") << "sBoxUnrecognizableNoisFac" << 1 << 0.5 << 1000.0 << 1.0 << 1
                                               << 15.0;
        QTest::newRow("UncertainityWavenumDiff") << "sBoxUncertainityWavenumDiff" << 2 << 0.0 << 10.0 << 0.05 << 3
                                                 << 1.5;
        QTest::newRow("UncertainityWidth") << "sBoxUncertainityWidth" << 2 << 1.05 << 10.0 << 0.05 << 4 << 1.5;
        QTest::newRow("UncertainityEnergy") << "sBoxUncertainityEnergy" << 2 << 1.05 << 10.0 << 0.05 << 5 << 2.5;
    }

    void spinBoxes()
    {
        QFETCH(QString, name);
        QFETCH(int, decimals);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, field);
        QFETCH(double, defaultValue);

        CorrelationParametersDialog dialog;
        auto *box = dialog.findChild<QDoubleSpinBox *>(name);
        QVERIFY(box);
        QCOMPARE(box->decimals(), decimals);
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->singleStep(), step);
        QCOMPARE(box->value(), defaultValue);
        // The box's starting value must equal the struct's default, so the dialog and the code
        // start from the same numbers.
        QCOMPARE(fields(CorrelationParameters())[field], defaultValue);

        // The box edits its own field, and only that one.
        const double edited = box->minimum() + box->singleStep();
        box->setValue(edited);
        // Sensitivity -1 has scale 1.0 in the data below, so the returned values are the box
        // values unscaled.
        const std::array<double, fieldCount> values = fields(dialog.parameters(-1));
        std::array<double, fieldCount> expected = fields(CorrelationParameters());
        // Expected is the defaults with only this one field replaced, so an edit leaking into
        // another field fails.
        expected[field] = edited;
        for (int i = 0; i < fieldCount; ++i)
            QCOMPARE(values[i], expected[i]);
    }

    void sensitivityScalesSizesAndNoise_data()
    {
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<double>("scale");
        // The scaled rows fit ((s + 51) / 50) squared. For example, 49 gives (100 / 50)^2 = 4, -50
        // gives (1 / 50)^2 = 0.0004, -60 gives (-9 / 50)^2 = 0.0324 and 60 gives (111 / 50)^2 =
        // 4.9284. -1, -51 and 61 give 1.
        QTest::newRow("-1") << -1 << 1.0;
        QTest::newRow("49") << 49 << 4.0;
        QTest::newRow("-50") << -50 << 0.0004;
        QTest::newRow("-51") << -51 << 1.0;
        QTest::newRow("-60") << -60 << 0.0324;
        QTest::newRow("60") << 60 << 4.9284;
        QTest::newRow("61") << 61 << 1.0;
    }

    void sensitivityScalesSizesAndNoise()
    {
        QFETCH(int, sensitivity);
        QFETCH(double, scale);

        CorrelationParametersDialog dialog;
        const CorrelationParameters p = dialog.parameters(sensitivity);
        const CorrelationParameters d;
        // Size values are multiplied by the scale and the peak noise factor is divided by it. The
        // significant noise factor, minimum height and the ignore flag keep their defaults.
        QCOMPARE(p.checkWidth, d.checkWidth * scale);
        QCOMPARE(p.halfFitSize, d.halfFitSize * scale);
        QCOMPARE(p.maxWidth, d.maxWidth * scale);
        QCOMPARE(p.peakNoiseFactor, d.peakNoiseFactor / scale);
        QCOMPARE(p.significantNoiseFactor, d.significantNoiseFactor);
        QCOMPARE(p.minHeight, d.minHeight);
        QCOMPARE(p.ignoreUnmatchedQueryPeaks, false);
        // At 49 the scale is 4: 16 * 4 = 64, 4 * 4 = 16, 70 * 4 = 280 and 25 / 4 = 6.25, from the
        // defaults in the spin box rows.
        if (sensitivity == 49) {
            QCOMPARE(p.checkWidth, 64.0);
            QCOMPARE(p.halfFitSize, 16.0);
            QCOMPARE(p.maxWidth, 280.0); // beyond the box's range: not clamped
            QCOMPARE(p.peakNoiseFactor, 6.25);
        }
    }

    void resetAnnouncesEachChangedValue()
    {
        CorrelationParametersDialog dialog;
        QSignalSpy changed(&dialog, &CorrelationParametersDialog::parametersChanged);
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("sBoxMaxWidth"))->setValue(100);
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("sBoxMinHeight"))->setValue(0.01);
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("sBoxMaxWavenumDiff"))->setValue(20);
        // One signal per box edited.
        QCOMPARE(changed.count(), 3);
        changed.clear();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("buttonReset")), Qt::LeftButton);
        // Reset signals once for each of the three values it puts back, not once per box.
        QCOMPARE(changed.count(), 3);
        QVERIFY(fields(dialog.parameters(-1)) == fields(CorrelationParameters()));
        dialog.resetToDefaults();
        // With everything already at its default, resetToDefaults emits nothing more.
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_MAIN(TestCorrelationParametersDialog)
#include "tst_correlationparametersdialog.moc"
