// The controller card link: a getAxisParameter round trip to the simulated
// card beside a bare echo round trip (the same QSerialPort calls, nine bytes
// sent back by a plain thread on another pty), measured in alternation; and
// a whole tryConnect against the 500 ms reconnect period. The peer of this
// benchmark is the echo inside it.
#include "benchsupport.h"
#include "connectcontroller.h"
#include "controllerinterface.h"
#include "serialportlister.h"
#include "simulatedtmclcard.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Sends back every byte written to its pty.
class EchoPort
{
public:
    // Opens a pty pair and sets the slave side to raw mode, so bytes pass through unchanged. path
    // names the slave for QSerialPort, while the thread answers on the master side.
    EchoPort()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            qFatal("cannot open a pty");
        termios settings;
        tcgetattr(slave, &settings);
        cfmakeraw(&settings);
        tcsetattr(slave, TCSANOW, &settings);
        path = QString::fromLocal8Bit(name);
        server = std::thread([this] {
            char buffer[64];
            while (!stopping) {
                pollfd fd{master, POLLIN, 0};
                // The 20 ms poll timeout makes the loop recheck stopping at least that often,
                // which bounds how long the destructor's join waits.
                if (::poll(&fd, 1, 20) <= 0)
                    continue;
                const ssize_t count = ::read(master, buffer, sizeof buffer);
                // A failed or short write ends the thread; the echo then times out on the reading
                // side.
                if (count > 0 && ::write(master, buffer, size_t(count)) != count)
                    break;
            }
        });
    }

    ~EchoPort()
    {
        // The thread is stopped and joined before the descriptors close, so it never touches a
        // closed descriptor.
        stopping = true;
        server.join();
        ::close(master);
        ::close(slave);
    }

    QString path;

private:
    int master = -1;
    int slave = -1;
    std::atomic<bool> stopping{false};
    std::thread server;
};

// One exchange as the controller makes it: write nine bytes, wait, read.
bool echoRoundTrip(QSerialPort &port, const QByteArray &frame)
{
    // Reads until nine bytes have come, asking only for the bytes still missing. It fails if any
    // wait passes 250 ms, and succeeds only if the bytes equal the frame sent.
    if (port.write(frame) != frame.size())
        return false;
    QByteArray buffer;
    while (buffer.size() < 9) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(250))
            return false;
        buffer.append(port.read(9 - buffer.size()));
    }
    return buffer == frame;
}

void installLister(const SimulatedTmclCard &card)
{
    // The lister holds card by reference, so each benchmark replaces it before its card is
    // destroyed.
    setSerialPortLister([&card] {
        return QVector<SerialPortEntry>{{card.portName(), SimulatedTmclCard::vendorId, SimulatedTmclCard::productId}};
    });
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void getAxisParameterRoundTrip(benchmark::State &state)
{
    SimulatedTmclCard card;
    EchoPort echo;
    if (!card.plugIn())
        qFatal("cannot plug the simulated card in");
    installLister(card);
    ControllerInterface controller;
    QSerialPort port(echo.path);
    if (!connectController(controller) || !port.open(QIODevice::ReadWrite))
        qFatal("cannot open the ports");
    const QByteArray frame = QByteArray::fromHex("010601000000000008");
    double echoTotal = 0;
    double ours = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The controller exchange and the echo run back to back in each iteration. Only the
        // controller's part becomes the iteration time, and the echo is summed on the side.
        benchmark::DoNotOptimize(controller.getAxisParameter(TMCL::ActualPosition, 0));
        const Clock::time_point middle = Clock::now();
        if (!echoRoundTrip(port, frame))
            state.SkipWithError("echo failed");
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(seconds(middle - start));
        ours += seconds(middle - start);
        echoTotal += seconds(end - middle);
    }
    if (!controller.isConnected())
        state.SkipWithError("link dropped");
    state.counters["echo_us"] = echoTotal / double(state.iterations()) * 1e6;
    // A ratio above 1 means the controller is slower than the bare echo: 0.3 s against 0.1 s gives
    // 3.
    state.counters["ratio_to_echo"] = ours / echoTotal;
    setSerialPortLister(SerialPortLister());
}

void tryConnectToCard(benchmark::State &state)
{
    SimulatedTmclCard card;
    if (!card.plugIn())
        qFatal("cannot plug the simulated card in");
    installLister(card);
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        bool connected;
        {
            ControllerInterface controller;
            connected = connectController(controller);
        }
        const Clock::duration took = Clock::now() - start;
        if (!connected)
            state.SkipWithError("connection refused");
        state.SetIterationTime(seconds(took));
        total += seconds(took);
        // Objects queued for deferred deletion are destroyed here, outside the measured time,
        // because no event loop runs between iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A mean connect of 0.125 s gives 0.25, a quarter of the 500 ms reconnect period.
    state.counters["share_of_500ms"] = total / double(state.iterations()) / 0.5;
    setSerialPortLister(SerialPortLister());
}

} // namespace

int main(int argc, char **argv)
{
    // With manual time, only the values passed to SetIterationTime are reported.
    benchmark::RegisterBenchmark("tmcl_getAxisParameter", getAxisParameterRoundTrip)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tmcl_tryConnect", tryConnectToCard)->UseManualTime()->Unit(benchmark::kMillisecond);
    return runBenchmarks(argc, argv);
}
