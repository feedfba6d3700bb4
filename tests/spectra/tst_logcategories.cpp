/*
 * Tests the logging accessors. Each must return the same QLoggingCategory object on every call,
 * carry the expected name, and start with debug and info on, except hw.motors.tmcl, which starts
 * with them off. Warnings and criticals must always be on. Filter rules must then switch single
 * categories by name and leave the others at their defaults.
 */
#include "logcategories.h"

#include <QtTest>

using Accessor = const QLoggingCategory &(*)();
// QTest::addColumn needs a registered metatype, so the function pointer type is declared here.
Q_DECLARE_METATYPE(Accessor)

class TestLogCategories : public QObject
{
    Q_OBJECT

private slots:
    // Empty rules before each test, so that the rules set in filterRulesSwitchCategoriesByName do
    // not carry over to other tests.
    void init() { QLoggingCategory::setFilterRules(QString()); }

    void namesAndDefaultLevels_data()
    {
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("debugByDefault");

        QTest::newRow("data.acquisition") << Accessor(&lcDataAcquisition) << "data.acquisition" << true;
        QTest::newRow("data.algorithms") << Accessor(&lcDataAlgorithms) << "data.algorithms" << true;
        QTest::newRow("hw.cameras") << Accessor(&lcHwCameras) << "hw.cameras" << true;
        QTest::newRow("data.io") << Accessor(&lcDataIo) << "data.io" << true;
        QTest::newRow("hw.general") << Accessor(&lcHwGeneral) << "hw.general" << true;
        QTest::newRow("data.libraries") << Accessor(&lcDataLibraries) << "data.libraries" << true;
        QTest::newRow("hw.motors") << Accessor(&lcHwMotors) << "hw.motors" << true;
        QTest::newRow("ui.options") << Accessor(&lcUiOptions) << "ui.options" << true;
        QTest::newRow("data.io.nicepics") << Accessor(&lcDataIoNicepics) << "data.io.nicepics" << true;
        QTest::newRow("hw.state") << Accessor(&lcHwState) << "hw.state" << true;
        QTest::newRow("system") << Accessor(&lcSystem) << "system" << true;
        // The only category whose debug and info output is off by default.
        QTest::newRow("hw.motors.tmcl") << Accessor(&lcHwMotorsTmcl) << "hw.motors.tmcl" << false;
        QTest::newRow("ui.general") << Accessor(&lcUiGeneral) << "ui.general" << true;
    }

    void namesAndDefaultLevels()
    {
        QFETCH(Accessor, accessor);
        QFETCH(QString, name);
        QFETCH(bool, debugByDefault);

        const QLoggingCategory &category = accessor();
        QCOMPARE(QString::fromLatin1(category.categoryName()), name);
        // Two calls returning one address show the category is a single shared object.
        QCOMPARE(&accessor(), &category); // one object per category
        QCOMPARE(category.isDebugEnabled(), debugByDefault);
        // In the table, info output is on or off together with debug output.
        QCOMPARE(category.isInfoEnabled(), debugByDefault);
        QVERIFY(category.isWarningEnabled());
        QVERIFY(category.isCriticalEnabled());
    }

    void filterRulesSwitchCategoriesByName()
    {
        // The two rules are separated by a newline; one turns a default-off category on, and the
        // other turns a default-on category off.
        QLoggingCategory::setFilterRules(QStringLiteral("hw.motors.tmcl.debug=true\ndata.algorithms.debug=false"));
        QVERIFY(lcHwMotorsTmcl().isDebugEnabled());
        QVERIFY(!lcDataAlgorithms().isDebugEnabled());
        QVERIFY(lcDataAlgorithms().isWarningEnabled());
        // A category that no rule names keeps its default.
        QVERIFY(lcDataIo().isDebugEnabled());
    }
};

QTEST_GUILESS_MAIN(TestLogCategories)
#include "tst_logcategories.moc"
