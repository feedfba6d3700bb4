/*
 * Tests HardwareDescription against the built-in resource and against JSON variants built from a
 * small valid object. The JSON cases cover lookups, text formatting, loading and validation, file
 * refusal, saving and a failed save. Helpers in the unnamed namespace build those variants and
 * write them into the temporary folder held by the test object. initTestCase points the test
 * environment at that folder before any test runs. LogCapture collects the warnings each case logs
 * so they can be compared word for word. Cases that could hang or need resource limits run a
 * helper program in a child process.
 */
#include "hardwaredescription.h"
#include "logcapture.h"
#include "sharedresources.h"
#include "testenvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Loads the built-in resource through fromJson and then sets m_valid by hand, so tests get a
// usable record without the path constructor. A missing or unparsable resource stops the whole run
// through qFatal.
HardwareDescription builtIn()
{
    // Called before the ":/" path is opened, as builtInIsValid also does.
    initSharedResources();
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    HardwareDescription description;
    if (!resource.open(QIODevice::ReadOnly) || !description.fromJson(resource.readAll()))
        qFatal("built-in hardware description unreadable");
    description.m_valid = true;
    return description;
}

// Only the filter densities are set, which is all that filterIndexForDensity needs in
// filterForDensity.
HardwareDescription withDensities(const QVector<double> &densities)
{
    HardwareDescription description;
    description.m_filterDensities = densities;
    return description;
}

// A valid description with the numbers that drive motors only.
QJsonObject minimalObject()
{
    // Its motor numbers lie inside every limit checked in loading_data. For example, step 400 over
    // 2 filters with offset -20 stays well within 32 bits, and both slides are far below 370000.
    return QJsonObject{{"filterWheelStep", 400},
                       {"filterWheelOffset", -20},
                       {"beamSplitterSteps", 1000},
                       {"calibrationLampSteps", 2000},
                       {"filterDensities", QJsonArray{3.0, 0.5}},
                       {"objectives", QJsonArray{QJsonObject{{"offsetLeft", 10}, {"offsetRight", 0}}}}};
}

QByteArray minimal()
{
    return QJsonDocument(minimalObject()).toJson();
}

// The minimal description with keys replaced.
QByteArray minimalWith(const QJsonObject &changes)
{
    // insert overwrites keys that already exist and adds new ones. Removing a key needs the
    // overload below with an undefined value.
    QJsonObject root = minimalObject();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        root.insert(it.key(), it.value());
    return QJsonDocument(root).toJson();
}

// The minimal description with one key replaced (removed for an undefined
// value).
QByteArray minimalWith(const QString &key, const QJsonValue &value)
{
    QJsonObject root = minimalObject();
    if (value.isUndefined())
        root.remove(key);
    else
        root.insert(key, value);
    return QJsonDocument(root).toJson();
}

// A short write aborts the run, so a later load never reads truncated content.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class TestHardwareDescription : public QObject
{
    Q_OBJECT

private slots:
    // dir is built with the test object, so its path exists before this first slot runs.
    void initTestCase() { isolateTestEnvironment(QStringLiteral("tst_hardwaredescription"), dir.path()); }

    // The wheel holds densities in no order, and the rows expect the filter with the smallest
    // density at or above the target. For example, 0.5 picks 0.6 at index 3, and 4.0 picks 100.0
    // at index 1. Targets above every density, or an empty wheel, give -1.
    void filterForDensity_data()
    {
        QTest::addColumn<QVector<double>>("densities");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("index");

        const QVector<double> wheel{3.0, 100.0, 1.0, 0.6, 0.0};
        QTest::newRow("0.5") << wheel << 0.5 << 3;
        QTest::newRow("1.0") << wheel << 1.0 << 2;
        QTest::newRow("3.0") << wheel << 3.0 << 0;
        QTest::newRow("4.0") << wheel << 4.0 << 1;
        QTest::newRow("0.0") << wheel << 0.0 << 4;
        QTest::newRow("150.0") << wheel << 150.0 << -1;
        // The target lies a hair above 0.6 yet still maps to index 3 rather than to 1.0, so the
        // comparison tolerates rounding.
        QTest::newRow("fuzzy equal") << wheel << 0.6 * (1 + 1e-14) << 3;
        // 1.0 appears at indices 2 and 5, and the lower index is expected.
        QTest::newRow("tie takes the first") << QVector<double>{3.0, 100.0, 1.0, 0.6, 0.0, 1.0} << 1.0 << 2;
        QTest::newRow("no filters") << QVector<double>() << 0.0 << -1;
    }

    void filterForDensity()
    {
        QFETCH(QVector<double>, densities);
        QFETCH(double, target);
        QFETCH(int, index);
        QCOMPARE(withDensities(densities).filterIndexForDensity(target), index);
    }

    // The rows expect values up to 1000 to stay in µm, and so does 1050, whose mm form would need
    // two decimals. Other values are shown in mm with at most one decimal and no trailing zero,
    // such as 2000 giving "2 mm".
    void micronsAsText_data()
    {
        QTest::addColumn<int>("microns");
        QTest::addColumn<QString>("text");
        QTest::newRow("100") << 100 << QString::fromUtf8("100 µm");
        QTest::newRow("1000") << 1000 << QString::fromUtf8("1000 µm");
        QTest::newRow("1050") << 1050 << QString::fromUtf8("1050 µm");
        QTest::newRow("1500") << 1500 << "1.5 mm";
        QTest::newRow("2000") << 2000 << "2 mm";
        QTest::newRow("10000") << 10000 << "10 mm";
        QTest::newRow("12300") << 12300 << "12.3 mm";
        QTest::newRow("0") << 0 << QString::fromUtf8("0 µm");
    }

    void micronsAsText()
    {
        QFETCH(int, microns);
        QFETCH(QString, text);
        QCOMPARE(micronsToText(microns), text);
    }

    // Both ends are tried: -1, and objectiveCount(), which is 4 for the built-in record. Each
    // gives a default ObjectiveInfo and logs one warning. Filter 5 is past the five densities at
    // indices 0 to 4, so it reads 0.0.
    void lookupsOutsideTheRange()
    {
        const HardwareDescription description = builtIn();
        LogCapture log;
        for (int index : {-1, description.objectiveCount()}) {
            const ObjectiveInfo objective = description.objective(index);
            QVERIFY(!objective.hasName());
            QVERIFY(objective == ObjectiveInfo());
        }
        QCOMPARE(description.densityForFilter(5), 0.0);
        QCOMPARE(log.warnings(), (QStringList{"Objective info requested for invalid objective index -1",
                                              "Objective info requested for invalid objective index 4",
                                              "Density requested for invalid filter index 5"}));
        // These calls come after the warnings are compared, so nothing they log is checked.
        // Objective 3 is in range but carries an empty name in the resource.
        QCOMPARE(description.objective(3).name(), QString());
        QCOMPARE(description.objective(0).name(), QStringLiteral("Raman 50X N.A. 0,55"));
    }

    // Pins every value of the built-in resource. Objective 3 is all zeros except its button "wide"
    // and a left offset of 60000.
    void builtInValues()
    {
        const HardwareDescription d = builtIn();
        QCOMPARE(d.m_deviceCustomerName, QStringLiteral("None"));
        QCOMPARE(d.m_deviceSerialNumber, 0);
        QCOMPARE(d.beamSplitterSteps(), 252375);
        QCOMPARE(d.calibrationLampSteps(), 252375);
        QCOMPARE(d.m_filterDensities, (QVector<double>{3.0, 100.0, 1.0, 0.6, 0.0}));
        QCOMPARE(d.filterWheelOffset(), 33000);
        QCOMPARE(d.filterWheelStep(), 51200);
        QCOMPARE(d.objectiveCount(), 4);
        const QStringList buttons{"high", "med", "low", "wide"};
        const QStringList names{"Raman 50X N.A. 0,55", "Luminar 25 mm", "Photar 40 mm", ""};
        const QVector<int> left{50000, 30000, 40000, 60000};
        const QVector<int> scaleMicrons{100, 1000, 1000, 0};
        const QVector<int> scalePixels{430, 690, 440, 0};
        const QVector<int> width{400, 1000, 2000, 0};
        for (int i = 0; i < 4; ++i) {
            const ObjectiveInfo o = d.objective(i);
            QCOMPARE(o.button(), buttons[i]);
            QCOMPARE(o.name(), names[i]);
            QCOMPARE(o.offsetLeft(), left[i]);
            QCOMPARE(o.offsetRight(), 0);
            QCOMPARE(o.m_scaleLengthMicrons, scaleMicrons[i]);
            QCOMPARE(o.scaleLengthPixels(), scalePixels[i]);
            QCOMPARE(o.m_imageWidthMicrons, width[i]);
        }
        // Objective 2 is 2000 µm wide, which gives "2 mm" by the same rule as micronsToText.
        QCOMPARE(d.objective(2).imageWidthText(), QStringLiteral("2 mm"));
    }

    // Numbers that drive motors must be there, whole and in range; each bad
    // one is named. Numbers only shown read as 0 when wrong.
    void loading_data()
    {
        // filters and step are read after loading, even from an invalid record. A step that fails
        // its type or presence check reads 0, while a step that is read but overflows the wheel
        // keeps its value, as with 1500000000.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("warnings");

        const QString invalid = QStringLiteral("Invalid hardware description: ");
        QTest::newRow("complete") << minimal() << true << 2 << 400 << QStringList();
        QTest::newRow("no densities") << minimalWith("filterDensities", QJsonValue(QJsonValue::Undefined)) << true
                                      << 0 << 400 << QStringList();
        // Display-only objective fields of the wrong type, a text pixel count and a fractional
        // width, log nothing and keep the record valid.
        QTest::newRow("shown numbers of other kinds")
            << minimalWith("objectives", QJsonArray{QJsonObject{{"offsetLeft", 1},
                                                                {"offsetRight", 2},
                                                                {"scaleLengthPixels", "12"},
                                                                {"imageWidthMicrons", 1.5}}})
            << true << 2 << 400 << QStringList();
        QTest::newRow("step as text") << minimalWith("filterWheelStep", "51200") << false << 2 << 0
                                      << QStringList{invalid + "filterWheelStep is not a whole number: \"51200\""};
        QTest::newRow("step missing") << minimalWith("filterWheelStep", QJsonValue(QJsonValue::Undefined)) << false
                                      << 2 << 0 << QStringList{invalid + "filterWheelStep is missing"};
        QTest::newRow("fractional step") << minimalWith("filterWheelStep", 51200.5) << false << 2 << 0
                                         << QStringList{invalid + "filterWheelStep is not a whole number: 51200.5"};
        QTest::newRow("zero step") << minimalWith("filterWheelStep", 0) << false << 2 << 0
                                   << QStringList{invalid
                                                  + "filterWheelStep is out of range: 0 (allowed 1 to 2147483647)"};
        // 2 × 1500000000 = 3000000000 exceeds 2147483647.
        QTest::newRow("step beyond the card's range")
            << minimalWith("filterWheelStep", 1500000000) << false << 2 << 1500000000
            << QStringList{invalid + "filterWheelStep 1500000000 turns the wheel of 2 filters beyond the card's range"};
        QTest::newRow("largest step")
            << minimalWith({{"filterWheelStep", 2147483647}, {"filterDensities", QJsonArray{0, 1, 2}}}) << false << 3
            << 2147483647
            << QStringList{invalid + "filterWheelStep 2147483647 turns the wheel of 3 filters beyond the card's range"};
        // 4 × 600000000 = 2400000000, which is past 2147483647 though below 2^32.
        QTest::newRow("step times filters beyond 32 bits")
            << minimalWith({{"filterWheelStep", 600000000}, {"filterDensities", QJsonArray{0, 1, 2, 3}}}) << false
            << 4 << 600000000
            << QStringList{invalid + "filterWheelStep 600000000 turns the wheel of 4 filters beyond the card's range"};
        // 2 × 1073741823 + 1 = 2147483647, exactly the largest 32-bit value, is still accepted.
        QTest::newRow("a turn up to the limit")
            << minimalWith({{"filterWheelStep", 1073741823}, {"filterWheelOffset", 1}}) << true << 2 << 1073741823
            << QStringList();
        // 2147483000 + 2 × 400 = 2147483800 passes the 32-bit maximum.
        QTest::newRow("offset past the range")
            << minimalWith("filterWheelOffset", 2147483000) << false << 2 << 400
            << QStringList{invalid
                           + "filterWheelOffset 2147483000 puts the filters of step 400 beyond the card's range"};
        // A negative offset alone is accepted, as -20 in minimalObject shows. Here -3 − 2 ×
        // 1073741823 = −2147483649, one below the smallest 32-bit value.
        QTest::newRow("offset past the range below")
            << minimalWith({{"filterWheelStep", 1073741823}, {"filterWheelOffset", -3}}) << false << 2 << 1073741823
            << QStringList{invalid
                           + "filterWheelOffset -3 puts the filters of step 1073741823 beyond the card's range"};
        // The slides accept 1 to 370000 inclusive. Both ends are exercised by this row and the
        // next three.
        QTest::newRow("negative slide travel")
            << minimalWith("beamSplitterSteps", -5) << false << 2 << 400
            << QStringList{invalid + "beamSplitterSteps is out of range: -5 (allowed 1 to 370000)"};
        QTest::newRow("beam splitter beyond its travel")
            << minimalWith("beamSplitterSteps", 999999) << false << 2 << 400
            << QStringList{invalid + "beamSplitterSteps is out of range: 999999 (allowed 1 to 370000)"};
        QTest::newRow("lamp slide one step beyond its travel")
            << minimalWith("calibrationLampSteps", 370001) << false << 2 << 400
            << QStringList{invalid + "calibrationLampSteps is out of range: 370001 (allowed 1 to 370000)"};
        QTest::newRow("both slides over their whole travel")
            << minimalWith({{"beamSplitterSteps", 370000}, {"calibrationLampSteps", 370000}}) << true << 2 << 400
            << QStringList();
        QTest::newRow("offset as text") << minimalWith("filterWheelOffset", "33000") << false << 2 << 400
                                        << QStringList{invalid + "filterWheelOffset is not a whole number: \"33000\""};
        QTest::newRow("density as text")
            << minimalWith("filterDensities", QJsonArray{3.0, "x"}) << false << 2 << 400
            << QStringList{invalid + "filterDensities[1] is not a density of at least 0: \"x\""};
        QTest::newRow("negative density")
            << minimalWith("filterDensities", QJsonArray{-1.0, 2.0}) << false << 2 << 400
            << QStringList{invalid + "filterDensities[0] is not a density of at least 0: -1"};
        // Both missing offsets are reported, so validation goes on past the first bad field.
        QTest::newRow("objective without offsets")
            << minimalWith("objectives", QJsonArray{QJsonObject{{"name", "a"}}}) << false << 2 << 400
            << QStringList{invalid + "objectives[0].offsetLeft is missing",
                           invalid + "objectives[0].offsetRight is missing"};
        const QJsonObject objective{{"offsetLeft", 1}, {"offsetRight", 2}};
        // Six entries go past the four the card's program serves.
        QTest::newRow("six objectives")
            << minimalWith("objectives", QJsonArray{objective, objective, objective, objective, objective, objective})
            << false << 2 << 400 << QStringList{invalid + "objectives holds 6 entries, the card's program serves 4"};
        QTest::newRow("objectives no list") << minimalWith("objectives", 3) << false << 2 << 400
                                            << QStringList{invalid + "objectives is not a list: 3"};
        // A parse failure reads nothing, so filters and step are both 0.
        QTest::newRow("syntax error") << QByteArray(R"({"filterWheelStep": 400,)") << false << 0 << 0
                                      << QStringList{"Parse error while reading hardware description: "
                                                     "\"unterminated object\""};
        QTest::newRow("array root") << QByteArray(R"([{"filterWheelStep": 400}])") << false << 0 << 0
                                    << QStringList{"Parse error while reading hardware description: "
                                                   "the root is not an object"};
    }

    // Every row writes the same load.json, overwriting the one before, and loads it through the
    // path constructor.
    void loading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(int, filters);
        QFETCH(int, step);
        QFETCH(QStringList, warnings);

        LogCapture log;
        const HardwareDescription description(write(dir, QStringLiteral("load.json"), json));
        QCOMPARE(description.isValid(), valid);
        QCOMPARE(description.filterCount(), filters);
        QCOMPARE(description.filterWheelStep(), step);
        QCOMPARE(log.warnings(), warnings);
    }

    // Unlike builtIn, this goes through the path constructor, so the resource must pass every
    // check with no warning.
    void builtInIsValid()
    {
        initSharedResources();
        LogCapture log;
        QVERIFY(HardwareDescription(QStringLiteral(":/hardware-default-config.json")).isValid());
        QCOMPARE(log.warnings(), QStringList());
    }

    // An array root and a syntax error are both refused. operator== then shows that no field
    // changed.
    void refusedTextLeavesTheRecord()
    {
        HardwareDescription description = builtIn();
        const HardwareDescription before = description;
        LogCapture log;
        QVERIFY(!description.fromJson("[1, 2]"));
        QVERIFY(!description.fromJson("{"));
        QVERIFY(description == before);
    }

    // Both an empty path and an absent file leave the record invalid. Only the absent file's
    // warning is checked.
    void missingOrNoFile()
    {
        LogCapture log;
        QVERIFY(!HardwareDescription(QString()).isValid());
        QVERIFY(!HardwareDescription(dir.filePath("none.json")).isValid());
        QVERIFY(log.warnings().value(0).startsWith("Failed to read hardware description file" + dir.filePath("none.json") + ": "));
    }

    // Devices, FIFOs and folders are refused unopened, so that none blocks
    // or reads without end; nobody writes to the FIFO. Loaded in a child,
    // so that a reader that opens them fails the test instead of hanging it.
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem");

        // mkfifo fails on an existing path, so a FIFO left from an earlier pass is reused.
        const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
        if (!QFileInfo::exists(fifo) && mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        const QString large = dir.filePath(QStringLiteral("large.json"));
        QFile file(large);
        // resize makes the file 1048577 bytes, one past the 1048576 limit, without writing any
        // content.
        if (!file.open(QIODevice::WriteOnly) || !file.resize((1 << 20) + 1))
            qFatal("cannot write %s", qPrintable(large));
        const QString folder = dir.filePath(QStringLiteral("folder.json"));
        QDir().mkpath(folder);

        QTest::newRow("fifo") << fifo << "not a regular file";
        QTest::newRow("/dev/zero") << "/dev/zero" << "not a regular file";
        QTest::newRow("folder") << folder << "not a regular file";
        QTest::newRow("beyond a megabyte") << large << "1048577 bytes, more than the limit of 1048576";
        QTest::newRow("missing") << dir.filePath(QStringLiteral("none.json")) << "no such file";
    }

    void unreadableFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, problem);

        QProcess child;
        // The helper prints "invalid" and exits 0 when the file is refused. Its warnings arrive on
        // standard error.
        child.start(QStringLiteral(DESCRIPTION_LOADER), {path});
        // After 20 seconds the child is killed and waited for, so the failure is reported instead
        // of leaving it running.
        if (!child.waitForFinished(20000)) {
            child.kill();
            child.waitForFinished();
            QFAIL("the description loader hangs");
        }
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("invalid"));
        const QString expected = QStringLiteral("Failed to read hardware description file%1: %2").arg(path, problem);
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(errors.contains(expected), qPrintable(errors));
    }

    // One field of each kind is changed before saving: a whole number, non-ASCII text, a density
    // and an objective offset. A clean round trip then shows each kind is written and read back.
    void saveThenLoad()
    {
        HardwareDescription original = builtIn();
        original.m_deviceSerialNumber = 17;
        original.m_deviceCustomerName = QStringLiteral("Müller & Söhne");
        original.m_filterDensities[3] = 0.65;
        original.m_objectives[1].m_offsetRight = -1234;
        const QString path = dir.filePath(QStringLiteral("saved.json"));
        QVERIFY(original.saveToFile(path));
        const HardwareDescription loaded(path);
        QVERIFY(loaded.isValid());
        QVERIFY(loaded == original);
        const QByteArray text = original.toJson();
        // The key, four spaces deep on a line of its own, shows the saved text is indented.
        QVERIFY(text.contains("\n    \"beamSplitterSteps\": 252375,\n"));
        QVERIFY(text.contains("0.65"));
        QVERIFY(text.indexOf("beamSplitterSteps") < text.indexOf("calibrationLampSteps"));
    }

    // A file-size limit in a child stands in for a full disk.
    void failedSaveKeepsTheOldFile()
    {
        // The old file is 26 bytes, small enough to fit under the one-block limit set below.
        const QByteArray old = "{\"deviceSerialNumber\": 5}\n";
        const QString path = write(dir, QStringLiteral("kept.json"), old);
        QProcess child;
        // trap '' XFSZ ignores the file-size signal, so a write past the limit fails with an error
        // instead of killing the saver. After the -c script, the saver path and the file path
        // become $0 and $1.
        child.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 1 && exec \"$0\" \"$1\""),
                     QStringLiteral(DESCRIPTION_SAVER), path});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("failed"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // Only kept.json matches, hidden files included, so the failed save leaves no second file
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("kept.json*")}, QDir::Files | QDir::Hidden),
                 QStringList{"kept.json"});
    }

private:
    // Holds every file the tests write and is removed with the test object.
    QTemporaryDir dir;
};

// Runs the suite with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestHardwareDescription)
#include "tst_hardwaredescription.moc"
