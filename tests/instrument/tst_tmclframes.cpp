/*
 * Checks the TMCL wire format in both directions: commands encode to nine-byte frames, and
 * received bytes decode into replies with a status, fields and a well-formed flag. It also checks
 * how a reply dumps itself to the hw.motors.tmcl logging category, and how many keys the TMCL
 * meta-enums carry. Each data-driven slot has a matching _data slot whose rows QFETCH reads back
 * by column name. LogCapture collects the log output while a reply is parsed or dumped, so
 * warnings and debug lines can be compared as lists.
 */
#include "logcapture.h"
#include "testenvironment.h"
#include "tmcl.h"
#include "tmclcommand.h"
#include "tmclreply.h"

#include <QTemporaryDir>
#include <QtTest>

class TestTmclFrames : public QObject
{
    Q_OBJECT

private slots:
    // Points the test's settings at the temporary directory held by the settings member, which
    // lives as long as the test object.
    void initTestCase() { isolateTestEnvironment(QStringLiteral("tst_tmclframes"), settings.path()); }

    // Each row pairs the four command fields with the exact nine-byte frame expected. The rows
    // cover a negative value, a positive one, a control command and the 0x80000000 extreme, with
    // the value bytes in big-endian order.
    void commandFrame_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("motor");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("negative value, checksum wraps")
            << int(TMCL::MVP) << 1 << 3 << -180000 << QByteArray::fromHex("01040103fffd40e025");
        QTest::newRow("positive value") << int(TMCL::SAP) << 140 << 2 << 0x01020304
                                        << QByteArray::fromHex("01058c02010203049e");
        QTest::newRow("run application") << int(TMCL::CTLRunApplication) << 1 << 0 << 14
                                         << QByteArray::fromHex("018101000000000e91");
        QTest::newRow("largest magnitude") << int(TMCL::ROL) << 0 << 255 << int(0x80000000)
                                           << QByteArray::fromHex("010200ff8000000082");
    }

    // Sets the fields one by one on a default TMCLCommand. Both sides are compared as hex text, so
    // a mismatch prints readable bytes.
    void commandFrame()
    {
        QFETCH(int, command);
        QFETCH(int, type);
        QFETCH(int, motor);
        QFETCH(int, value);
        QFETCH(QByteArray, frame);

        TMCLCommand c;
        // The int columns are narrowed to quint8, and 255 in the last row is the largest motor
        // number that fits.
        c.command = quint8(command);
        c.type = quint8(type);
        c.motor = quint8(motor);
        c.value = value;
        QCOMPARE(c.toByteArray().toHex(), frame.toHex());
    }

    // A well-formed reply has nine bytes, a matching checksum and a status the card can send.
    // Wrong sizes give status 220 and exactly one size warning. A row with -1 as command skips the
    // field checks.
    void replyFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("checksum");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<bool>("wellFormed");

        QTest::newRow("success") << QByteArray::fromHex("020164060000012c9a") << 100 << 6 << 300 << 0x9a << 0 << true;
        QTest::newRow("negative value") << QByteArray::fromHex("02016406fffd40e089") << 100 << 6 << -180000 << 0x89
                                        << 0 << true;
        // The checksum byte is stored as read even when it does not match, and only isWellFormed
        // reports the mismatch.
        QTest::newRow("wrong checksum kept") << QByteArray::fromHex("020164060000000000") << 100 << 6 << 0 << 0 << 0
                                             << false;
        QTest::newRow("target reached") << QByteArray::fromHex("0201808a0000000a17") << 128 << 138 << 10 << 0x17 << 0
                                        << true;
        QTest::newRow("error status") << QByteArray::fromHex("0201040600000000") + char(0x0d) << 4 << 6 << 0 << 0x0d
                                      << 0 << true;
        // Right checksum, but a status no card sends: no frame boundary.
        QTest::newRow("unknown status") << QByteArray::fromHex("0201630600000000") + char(0x6c) << 99 << 6 << 0
                                        << 0x6c << 0 << false;
        QTest::newRow("8 bytes") << QByteArray::fromHex("020164060000012c") << 220 << -1 << -1 << -1 << 1 << false;
        QTest::newRow("10 bytes") << QByteArray::fromHex("020164060000012c9a00") << 220 << -1 << -1 << -1 << 1
                                  << false;
        QTest::newRow("empty") << QByteArray() << 220 << -1 << -1 << -1 << 1 << false;
    }

    void replyFrame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(int, command);
        QFETCH(int, value);
        QFETCH(int, checksum);
        QFETCH(int, warnings);
        QFETCH(bool, wellFormed);

        // Created before parsing so the size warning from fromByteArray is captured.
        LogCapture log;
        const TMCLReply reply = TMCLReply::fromByteArray(bytes);
        QCOMPARE(int(reply.status), status);
        QCOMPARE(reply.isWellFormed(), wellFormed);
        // The expected warning embeds the actual input size, for example 8, 10 or 0 for the
        // bad-size rows.
        const QStringList expectedWarnings =
            warnings ? QStringList{QStringLiteral("attempting to construct a TMCL reply object from data with "
                                                  "invalid size %1").arg(bytes.size())}
                     : QStringList();
        QCOMPARE(log.warnings(), expectedWarnings);
        // Wrong-sized input leaves the address, value and checksum fields unchecked, because the
        // rows give no values for them.
        if (command < 0)
            return;
        QCOMPARE(int(reply.replyAddress), 2);
        QCOMPARE(int(reply.moduleAddress), 1);
        QCOMPARE(int(reply.command), command);
        QCOMPARE(reply.value, value);
        QCOMPARE(int(reply.checksum), checksum);
    }

    // A status or command with no enum key prints only the padded label, as the status 7 row
    // shows.
    void dumpNamesKeys_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("commandLine");

        QTest::newRow("known") << 100 << 6 << "   status:          STATUS_SUCCESS" << "   command:         GAP";
        QTest::newRow("status 7 has no name") << 7 << 138 << "   status:          " << "   command:         RTPR";
        QTest::newRow("27 is WAIT") << 128 << 27 << "   status:          STATUS_POSITION_REACHED"
                                    << "   command:         WAIT";
    }

    void dumpNamesKeys()
    {
        QFETCH(int, status);
        QFETCH(int, command);
        QFETCH(QString, statusLine);
        QFETCH(QString, commandLine);

        // A reply built by hand, so dump works without parsing. The value is negative to show a
        // signed print.
        TMCLReply reply;
        reply.replyAddress = 2;
        reply.moduleAddress = 1;
        reply.status = quint8(status);
        reply.command = quint8(command);
        reply.value = -5;
        reply.checksum = 17;

        LogCapture log;
        reply.dump();
        // The first dump shows that nothing reaches the category while its debug output is off.
        QVERIFY(log.lines().isEmpty()); // debug of hw.motors.tmcl is off by default

        QLoggingCategory::setFilterRules(QStringLiteral("hw.motors.tmcl.debug=true"));
        reply.dump();
        // Resets debug output for every category, so later slots run with debug off as before.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        const QStringList expected{QStringLiteral("TMCLReply"),
                                   QStringLiteral("   reply address:   2"),
                                   QStringLiteral("   module address:  1"),
                                   statusLine,
                                   commandLine,
                                   QStringLiteral("   value:           -5"),
                                   QStringLiteral("   checksum:        17")};
        QCOMPARE(log.texts(QStringLiteral("hw.motors.tmcl")), expected);
    }

    // The key counts pin the size of each enum, so a key that is added or dropped shows up here.
    // keyName maps a raw number to the key spelled exactly as declared.
    void enumerationsCarryTheirKeys()
    {
        QCOMPARE(QMetaEnum::fromType<TMCL::CommandCode>().keyCount(), 38);
        QCOMPARE(QMetaEnum::fromType<TMCL::AxisParameters>().keyCount(), 57);
        QCOMPARE(QMetaEnum::fromType<TMCL::ModuleGlobalParameters>().keyCount(), 23);
        QCOMPARE(QMetaEnum::fromType<TMCL::StatusCode>().keyCount(), 10);
        QCOMPARE(QByteArray(TMCL::keyName<TMCL::AxisParameters>(140)), QByteArray("MicrostepResolution"));
        QCOMPARE(QByteArray(TMCL::keyName<TMCL::CommandCode>(137)), QByteArray("CTLResetoreFactorySettings"));
        QCOMPARE(QByteArray(TMCL::keyName<TMCL::ModuleGlobalParameters>(68)), QByteArray("HeartbeetTimeout"));
    }

private:
    // Must outlive every slot, since initTestCase hands its path to the isolated settings.
    QTemporaryDir settings;
};

QTEST_GUILESS_MAIN(TestTmclFrames)
#include "tst_tmclframes.moc"
