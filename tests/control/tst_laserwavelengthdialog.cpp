/*
 * Checks the laser wavelength dialog against QSettings. Each test starts from cleared settings,
 * builds a dialog, drives its radio buttons, arrow buttons and spin boxes, and compares the
 * dialog's options(), its optionsChanged emissions and the stored keys. The four keys below are
 * the ones the dialog reads when it is built and writes when the user changes something;
 * construction itself writes only the method key. ConstructionCounter catches the emission made
 * inside the constructor, which a QSignalSpy set up on the finished dialog would miss.
 */
#include "laserwavelengthdialog.h"
#include "modaldialogs.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keys the dialog reads when it is built. Tests write them first to play an earlier session, and
// read them back to see what a change stored.
const QString wavelengthKey = QStringLiteral("calibration/laserWavelength");
const QString autoMinKey = QStringLiteral("calibration/laserWavelengthAutoMin");
const QString autoMaxKey = QStringLiteral("calibration/laserWavelengthAutoMax");
const QString useAutoKey = QStringLiteral("calibration/useAutoLaserWavelength");

// Counts optionsChanged of a dialog from inside its constructor: it connects
// when the form adds the dialog's first child.
class ConstructionCounter : public QObject
{
public:
    // Installed on the whole application, so it sees the dialog's events before any connection to
    // the dialog can exist.
    ConstructionCounter() { qApp->installEventFilter(this); }
    int emissions = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ChildAdded arrives when the form gives the dialog its first child, early in the
        // constructor, so the connection is made before the constructor's own optionsChanged. The
        // flag keeps it to one connection however many children follow.
        if (!connected && event->type() == QEvent::ChildAdded
            && watched->objectName() == QLatin1String("DialogSetLaserWavelength")) {
            connected = true;
            connect(static_cast<LaserWavelengthDialog *>(watched), &LaserWavelengthDialog::optionsChanged, this,
                    [this] { ++emissions; });
        }
        // Returns false so every event still reaches its receiver.
        return false;
    }

private:
    bool connected = false;
};

} // namespace

class TestLaserWavelengthDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_laserwavelengthdialog"), settingsDir.path());
    }

    // Every test function starts from empty settings, so each dialog behaves as on a first start
    // unless the test writes keys first.
    void init() { QSettings().clear(); }

    void firstStartShowsTheManualWavelength()
    {
        ConstructionCounter counter;
        LaserWavelengthDialog dialog;
        // The constructor announces its options exactly once.
        QCOMPARE(counter.emissions, 1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Laser-Wellenlänge einstellen"));
        QVERIFY(child<QRadioButton>(&dialog, "radioManual")->isChecked());
        QCOMPARE(child<QStackedWidget>(&dialog, "optionsPageWidget")->currentIndex(), 0);
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "laserWavelength")->text(), QStringLiteral("532.000 nm"));
        QCOMPARE(QSettings().value(useAutoKey), QVariant(false));
        // Only the method is written at construction.
        QVERIFY(!QSettings().contains(wavelengthKey));
        QVERIFY(!QSettings().contains(autoMinKey));
        QVERIFY(!QSettings().contains(autoMaxKey));

        const LaserWavelengthOptions options = dialog.options();
        // Mode 1 is the manual method and mode 0 the automatic one, as
        // methodSwitchesPageAndIsStored shows by clicking each radio button.
        QCOMPARE(options.mode, 1);
        QCOMPARE(options.fixedWavelength, 532.0);
        QCOMPARE(options.autoMin, 530.5);
        QCOMPARE(options.autoMax, 532.5);
    }

    void storedValuesAreShownClamped()
    {
        QSettings().setValue(wavelengthKey, 545.0);
        QSettings().setValue(autoMinKey, 528.25);
        QSettings().setValue(autoMaxKey, 6100.0);
        QSettings().setValue(useAutoKey, true);
        LaserWavelengthDialog dialog;
        QVERIFY(child<QRadioButton>(&dialog, "radioAuto")->isChecked());
        QCOMPARE(child<QStackedWidget>(&dialog, "optionsPageWidget")->currentIndex(), 1);
        const LaserWavelengthOptions options = dialog.options();
        QCOMPARE(options.mode, 0);
        // The stored 545 becomes 540 in the options and 6100 becomes 6000, while 528.25, inside
        // its range, stays as it is.
        QCOMPARE(options.fixedWavelength, 540.0);
        QCOMPARE(options.autoMin, 528.25);
        QCOMPARE(options.autoMax, 6000.0);
        // The stored values change only when the user changes them.
        QCOMPARE(QSettings().value(wavelengthKey).toDouble(), 545.0);
        QCOMPARE(QSettings().value(autoMaxKey).toDouble(), 6100.0);
    }

    void arrowButtonsStepTheWavelength_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("expected");
        QTest::newRow("<") << "buttonDown" << 531.998;
        QTest::newRow(">") << "buttonUp" << 532.002;
    }

    void arrowButtonsStepTheWavelength()
    {
        QFETCH(QString, button);
        QFETCH(double, expected);
        LaserWavelengthDialog dialog;
        QSignalSpy changed(&dialog, &LaserWavelengthDialog::optionsChanged);
        QTest::mouseClick(child<QPushButton>(&dialog, qPrintable(button)), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        // Each arrow changes 532.000 by 0.002, down to 531.998 or up to 532.002. The result is
        // compared within 1e-9 because it comes from double arithmetic.
        QVERIFY(qAbs(dialog.options().fixedWavelength - expected) < 1e-9);
        QVERIFY(qAbs(QSettings().value(wavelengthKey).toDouble() - expected) < 1e-9);
    }

    void searchWindowChangesAreStoredAndAnnounced_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::newRow("lower") << "autoMin" << autoMinKey;
        QTest::newRow("upper") << "autoMax" << autoMaxKey;
    }

    void searchWindowChangesAreStoredAndAnnounced()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        LaserWavelengthDialog dialog;
        QSignalSpy changed(&dialog, &LaserWavelengthDialog::optionsChanged);
        // Either bound takes 529.75 as it is, even the upper one below the default lower bound of
        // 530.5. It is stored under that bound's key with one emission.
        child<QDoubleSpinBox>(&dialog, qPrintable(box))->setValue(529.75);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(QSettings().value(key).toDouble(), 529.75);
    }

    void methodSwitchesPageAndIsStored()
    {
        LaserWavelengthDialog dialog;
        QSignalSpy changed(&dialog, &LaserWavelengthDialog::optionsChanged);
        auto *pages = child<QStackedWidget>(&dialog, "optionsPageWidget");
        QTest::mouseClick(child<QRadioButton>(&dialog, "radioAuto"), Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(QSettings().value(useAutoKey), QVariant(true));
        QCOMPARE(dialog.options().mode, 0);
        QTest::mouseClick(child<QRadioButton>(&dialog, "radioManual"), Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(QSettings().value(useAutoKey), QVariant(false));
        QCOMPARE(changed.size(), 2);

        // A new dialog reads the method written by the last click, manual here, so its mode is 1.
        LaserWavelengthDialog restarted;
        QCOMPARE(restarted.options().mode, 1);
    }

    void closeHidesTheDialog()
    {
        LaserWavelengthDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Close)->click();
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestLaserWavelengthDialog)
#include "tst_laserwavelengthdialog.moc"
