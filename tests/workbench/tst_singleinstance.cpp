// The single-instance channel and application: delivery, exact text, time-outs,
// stale sockets of crashed instances, live instances, connections that never
// finish their message, running out of descriptors and the runtime folder.
#include "singleinstanceapplication.h"
#include "singleinstancechannel.h"
#include "testenvironment.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Upper bound in milliseconds for waits that are expected to succeed. Sends that are expected to
// fail use 300 ms instead, so those tests stay short.
const int generousWait = 20000;

// A second start: sends from a pool thread, so that the instance in this
// thread can answer through the event loop.
QFuture<bool> sendFromAnotherStart(const QString &socketPath, const QString &message, int timeoutMs = generousWait)
{
    // Captures by value because the lambda runs later on a pool thread. The channel is built
    // inside that thread, and its blocking send runs there while the test thread's event loop,
    // spun by the QTRY macros, lets the instance answer.
    return QtConcurrent::run([socketPath, message, timeoutMs] {
        SingleInstanceChannel channel(socketPath);
        return channel.sendMessage(message, timeoutMs);
    });
}

// What a crashed instance leaves: a socket file that nobody listens on.
void leaveStaleSocket(const QString &path)
{
    // Binding creates the socket file. Closing without ever calling listen leaves the file on disk
    // while connections to it are refused.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(descriptor >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    qstrncpy(address.sun_path, encoded.constData(), sizeof address.sun_path);
    QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(descriptor);
    QVERIFY(QFileInfo::exists(path));
}

// Lowers the process's soft limit of open descriptors for its lifetime.
class DescriptorLimit
{
public:
    // std::min only ever lowers the soft limit, never raises it; the hard limit is left as is, so
    // the destructor can put back the saved values.
    explicit DescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(m_saved.rlim_cur, limit);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

// Descriptors closed when it goes.
struct Descriptors
{
    // Descriptors are closed in the destructor, so a failing QVERIFY that returns early still
    // frees them.
    std::vector<int> open;
    ~Descriptors()
    {
        for (int descriptor : open)
            ::close(descriptor);
    }
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Recreated in init before each test, so each test gets a fresh folder and socket path;
    // resetting the pointer removes the previous folder.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // Saved in initTestCase after isolateTestEnvironment, so tests that point XDG_RUNTIME_DIR
    // elsewhere can restore it.
    QByteArray m_isolatedRuntime; // the runtime folder between the tests

    QString socketPath() const { return m_runtime->filePath(QStringLiteral("test.socket")); }

    // A first send finds nobody listening and returns false; after that the channel must be
    // listening itself. This is how a start becomes the instance.
    static void becomeInstance(SingleInstanceChannel &channel)
    {
        QVERIFY(!channel.sendMessage(QStringLiteral("first start"), generousWait));
        QVERIFY(channel.isListening());
    }

    static void expectDelivered(SingleInstanceChannel &instance, const QString &message)
    {
        // The spy is created before the send, so an emission that comes early is still counted.
        QSignalSpy received(&instance, &SingleInstanceChannel::messageReceived);
        QFuture<bool> sent = sendFromAnotherStart(instance.socketPath(), message);
        // QTRY waits process events in this thread, which lets the instance accept and read while
        // the pool thread is still sending.
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), generousWait);
        QVERIFY(sent.result());
        QTRY_COMPARE(received.size(), 1);
        // The first argument of the first emission is the message text.
        QCOMPARE(received.at(0).at(0).toString(), message);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_singleinstance"), m_home.path());
        m_isolatedRuntime = qgetenv("XDG_RUNTIME_DIR");
    }

    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
    }

    void deliversTheExactText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("command") << "CREATE_WINDOW";
        QTest::newRow("lower case, trailing blank") << "create_window ";
        QTest::newRow("empty") << "";
        QTest::newRow("umlauts and lines") << QString::fromUtf8("Öffne »Spektrum«\n\tzweite Zeile ");
        // 300000 characters are delivered intact, so a long message must be read over many chunks.
        QTest::newRow("long") << QString(300000, QLatin1Char('x'));
    }

    void deliversTheExactText()
    {
        QFETCH(QString, message);
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        expectDelivered(instance, message);
        // The channel serves one start after another.
        expectDelivered(instance, QStringLiteral("again"));
    }

    void instanceSocketIsUserOnly()
    {
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        // The user-relative bits are masked off, and then only owner read and write may remain: no
        // execute, group or other bits.
        QCOMPARE(QFileInfo(socketPath()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void oversizedMessageIsNotTaken()
    {
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        QSignalSpy received(&instance, &SingleInstanceChannel::messageReceived);
        // Twice the character count of the "long" row, each character outside ASCII. The instance
        // must refuse it, the sender must report failure, and no signal may follow.
        QFuture<bool> sent = sendFromAnotherStart(socketPath(), QString(600000, QChar(0x00d6)));
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), generousWait);
        QVERIFY(!sent.result());
        QVERIFY(received.isEmpty());
        // After a refused message the channel still serves the next start.
        expectDelivered(instance, QStringLiteral("CREATE_WINDOW"));
    }

    void silentPeerTimesOut()
    {
        // This plain server accepts connections but never answers. The sender must time out
        // without taking the path over: it does not listen, the server keeps listening, and the
        // file stays.
        QLocalServer silent;
        QVERIFY(silent.listen(socketPath()));
        SingleInstanceChannel second(socketPath());
        QVERIFY(!second.sendMessage(QStringLiteral("CREATE_WINDOW"), 300));
        QVERIFY(!second.isListening());
        QVERIFY(silent.isListening());
        QVERIFY(QFileInfo::exists(socketPath()));
    }

    void staleSocketIsTakenOver()
    {
        // Nothing answers on the stale file, so the new channel must take the path over and
        // listen.
        leaveStaleSocket(socketPath());
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        expectDelivered(instance, QStringLiteral("CREATE_WINDOW"));
    }

    void liveInstanceIsKept()
    {
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);

        // A busy instance (its thread does not answer) is not taken over either.
        SingleInstanceChannel impatient(socketPath());
        // The instance lives in this thread and the send blocks it, so nothing answers within 300
        // ms. The impatient start must still not take over a live instance.
        QVERIFY(!impatient.sendMessage(QStringLiteral("RAISE"), 300));
        QVERIFY(!impatient.isListening());

        // second never sends, so it must not be listening; it shows that only a send makes a
        // channel listen.
        SingleInstanceChannel second(socketPath());
        QSignalSpy received(&instance, &SingleInstanceChannel::messageReceived);
        QFuture<bool> sent = sendFromAnotherStart(socketPath(), QStringLiteral("CREATE_WINDOW"));
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), generousWait);
        QVERIFY(sent.result());
        QVERIFY(!second.isListening());
        // The message the impatient start gave up on may still arrive; the last is ours.
        QTRY_VERIFY(!received.isEmpty());
        QCOMPARE(received.last().at(0).toString(), QStringLiteral("CREATE_WINDOW"));
        QVERIFY(instance.isListening());
        expectDelivered(instance, QStringLiteral("still here"));
    }

    // A connection that never finishes its message is closed after a while.
    void unfinishedMessageIsCut()
    {
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        QLocalSocket stuck;
        stuck.connectToServer(socketPath());
        QVERIFY(stuck.waitForConnected(generousWait));
        // Ten bytes: four header bytes and six of text, a message the instance never sees
        // completed.
        stuck.write(QByteArray("\0\0\0\x64" "CREATE", 10));
        QVERIFY(stuck.waitForBytesWritten(generousWait));
        // Waits until the instance closes the connection from its side.
        QTRY_COMPARE_WITH_TIMEOUT(stuck.state(), QLocalSocket::UnconnectedState, generousWait);
        expectDelivered(instance, QStringLiteral("CREATE_WINDOW"));
    }

    // More connections holding half a message than a desktop session gives a
    // process descriptors: the next start still reaches the instance.
    void heldHalfMessagesLeaveTheChannelListening()
    {
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        // The lowered limit applies to this process and is inherited by the helper started below.
        // The helper is asked to hold 1100 connections, more than the limit allows the instance to
        // accept at once.
        const DescriptorLimit limit(1024);
        QProcess flood;
        flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        flood.start(QStringLiteral(HALFMESSAGES_PATH), {socketPath(), QStringLiteral("1100")});
        QVERIFY(flood.waitForStarted(generousWait));
        // Waits for either the helper's report line or its exit, whichever comes first.
        QTRY_VERIFY_WITH_TIMEOUT(flood.canReadLine() || flood.state() == QProcess::NotRunning, generousWait);
        // Exit code 3 without a report line is treated as the machine being unable to give the
        // helper enough descriptors, and the test is skipped.
        if (!flood.canReadLine() && flood.exitCode() == 3)
            QSKIP("this machine allows a process too few descriptors for the flood");
        const QByteArray held = flood.readLine().trimmed();
        // Delivery is checked while the helper still holds its connections.
        expectDelivered(instance, QStringLiteral("CREATE_WINDOW"));
        QCOMPARE(held, QByteArray("held 1100"));
        flood.closeWriteChannel();
        QVERIFY(flood.waitForFinished(generousWait));
    }

    // Accepting a connection with no descriptor left closes the server; the
    // channel listens again once descriptors are free.
    void listensAgainAfterRunningOutOfDescriptors()
    {
        SingleInstanceChannel instance(socketPath());
        becomeInstance(instance);
        {
            const DescriptorLimit limit(256);
            Descriptors spare;
            int descriptor;
            // Opens /dev/null until the 256 limit is hit, which uses up every free descriptor; the
            // loop ends with errno set to EMFILE.
            while ((descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0)
                spare.open.push_back(descriptor);
            QCOMPARE(errno, EMFILE);
            QVERIFY(!spare.open.empty());
            ::close(spare.open.back());
            spare.open.pop_back();

            // The last free descriptor goes to a start whose connection the
            // instance cannot accept.
            Descriptors start;
            start.open.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            QVERIFY(start.open[0] >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, QFile::encodeName(socketPath()).constData(), sizeof address.sun_path);
            // The connect succeeds in the kernel even though the instance cannot accept it yet.
            QCOMPARE(::connect(start.open[0], reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            // The server closes itself and takes its socket file along.
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(socketPath()), generousWait);
        }
        // Leaving the block closes every descriptor and restores the limit; the channel must then
        // listen again on its own.
        QTRY_VERIFY_WITH_TIMEOUT(instance.isListening(), generousWait);
        expectDelivered(instance, QStringLiteral("CREATE_WINDOW"));
    }

    void closedInstanceFreesTheSocket()
    {
        {
            SingleInstanceChannel instance(socketPath());
            becomeInstance(instance);
        }
        // Destroying the instance removes its socket file, so the next channel finds no file at
        // all.
        QVERIFY(!QFileInfo::exists(socketPath()));
        SingleInstanceChannel next(socketPath());
        becomeInstance(next);
    }

    void ownRuntimeFolderStandsApart()
    {
        QTemporaryDir otherRuntime;
        QVERIFY(otherRuntime.isValid());
        // defaultSocketPath reads XDG_RUNTIME_DIR when it is called, so each path lies in the
        // folder set just before.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        SingleInstanceChannel first(SingleInstanceChannel::defaultSocketPath());
        QVERIFY(first.socketPath().startsWith(m_runtime->path() + QLatin1Char('/')));
        becomeInstance(first);

        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime.path()));
        SingleInstanceChannel apart(SingleInstanceChannel::defaultSocketPath());
        QVERIFY(apart.socketPath().startsWith(otherRuntime.path() + QLatin1Char('/')));
        // A second instance in another runtime folder does not see the first and becomes an
        // instance as well.
        becomeInstance(apart);
        qputenv("XDG_RUNTIME_DIR", m_isolatedRuntime);
    }

    // Programs with the same organisation and application names.
    void channelNameStandsApart()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        const QString shared = SingleInstanceChannel::defaultSocketPath();
        const QString own = SingleInstanceChannel::defaultSocketPath(QStringLiteral("orvex"));
        const QString other = SingleInstanceChannel::defaultSocketPath(QStringLiteral("dorrit"));
        // Restored before any check, so a failing check cannot leave the variable pointing at this
        // test's folder.
        qputenv("XDG_RUNTIME_DIR", m_isolatedRuntime);
        QVERIFY(own.startsWith(m_runtime->path() + QLatin1Char('/')));
        QVERIFY(own != shared);
        QVERIFY(own != other);

        SingleInstanceChannel sharedInstance(shared);
        becomeInstance(sharedInstance);
        SingleInstanceChannel ownInstance(own);
        becomeInstance(ownInstance);
        QSignalSpy sharedReceived(&sharedInstance, &SingleInstanceChannel::messageReceived);
        expectDelivered(ownInstance, QStringLiteral("RAISE"));
        // A message sent on the named channel must not reach the instance on the default path.
        QCOMPARE(sharedReceived.size(), 0);
    }

    void applicationForwardsMessages()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        // qApp is the SingleInstanceApplication created in main.
        auto *application = qobject_cast<SingleInstanceApplication *>(qApp);
        QVERIFY(application);
        // With nobody on the default path, the application becomes the instance there.
        QVERIFY(!application->sendMessage(QStringLiteral("first start"), generousWait));
        const QString path = SingleInstanceChannel::defaultSocketPath();
        qputenv("XDG_RUNTIME_DIR", m_isolatedRuntime);

        QSignalSpy received(application, &SingleInstanceApplication::messageReceived);
        QFuture<bool> sent = sendFromAnotherStart(path, QStringLiteral("CREATE_WINDOW"));
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), generousWait);
        QVERIFY(sent.result());
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("CREATE_WINDOW"));
        // The instance itself delivers nothing to itself.
        QVERIFY(!application->sendMessage(QStringLiteral("CREATE_WINDOW"), 300));
    }
};

int main(int argc, char **argv)
{
    // A SingleInstanceApplication is built by hand, because applicationForwardsMessages casts qApp
    // to it; QTEST_MAIN would create a different application object.
    SingleInstanceApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
