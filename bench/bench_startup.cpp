// Quilmet's start: process start until its window is mapped on a private
// Xvfb, beside a bare Qt program showing an empty QMainWindow, both polled
// the same way and started in turn. Each start gets its own runtime folder
// (a lone instance); HOME is shared per program after one untimed first
// start. The reported time is the median of the starts.
#include "benchsupport.h"
#include "topwindows.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int starts = 15;
constexpr int timeoutMs = 60000;

// A private X server on a free display, ended with the object.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        if (!m_server.waitForStarted(timeoutMs))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(timeoutMs))
            number += m_server.readAll();
        if (number.trimmed().isEmpty())
            return;
        m_display = ":" + number.trimmed();
        m_connection = xcb_connect(m_display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
    }
    ~PrivateXServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_server.terminate();
        if (!m_server.waitForFinished(timeoutMs))
            m_server.kill();
    }
    bool isUp() const { return m_connection != nullptr; }
    QByteArray display() const { return m_display; }

    // Whether a top-level window titled `title` is mapped.
    bool showsWindow(const std::string &title) const { return visitTopWindows(m_connection, title) > 0; }

private:
    QProcess m_server;
    QByteArray m_display;
    xcb_connection_t *m_connection = nullptr;
};

PrivateXServer &xServer()
{
    static PrivateXServer server;
    return server;
}

// Starts `program` and returns the milliseconds until its window shows,
// or a negative number when it never does.
double timeToWindow(const QString &program, const std::string &title, const QString &home)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xServer().display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    double elapsed = -1;
    while (clock.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        if (xServer().showsWindow(title)) {
            elapsed = clock.nsecsElapsed() * 1e-6;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    process.terminate();
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    process.waitForFinished(timeoutMs);
    return elapsed;
}

struct StartTimes
{
    double quilmetMs = -1;
    double peerMs = -1;
    std::vector<double> quilmet;
    std::vector<double> peer;
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Quilmet and the peer started in turn, so that a change in the machine's
// load hits both alike; measured once for both cases.
const StartTimes &startTimes()
{
    static StartTimes times = [] {
        StartTimes result;
        if (!xServer().isUp())
            return result;
        const QString quilmet = QStringLiteral(QUILMET_PROGRAM);
        const QString peer = QStringLiteral(STARTUP_PEER_PROGRAM);
        QTemporaryDir quilmetHome;
        QTemporaryDir peerHome;
        if (timeToWindow(quilmet, "Quilmet", quilmetHome.path()) < 0
            || timeToWindow(peer, "StartupPeer", peerHome.path()) < 0)
            return result;
        for (int i = 0; i < starts; ++i) {
            const double quilmetMs = timeToWindow(quilmet, "Quilmet", quilmetHome.path());
            const double peerMs = timeToWindow(peer, "StartupPeer", peerHome.path());
            if (quilmetMs < 0 || peerMs < 0)
                return result;
            result.quilmet.push_back(quilmetMs);
            result.peer.push_back(peerMs);
        }
        result.quilmetMs = median(result.quilmet);
        result.peerMs = median(result.peer);
        return result;
    }();
    return times;
}

void report(benchmark::State &state, double medianMs, const std::vector<double> &times)
{
    if (medianMs < 0) {
        state.SkipWithError(xServer().isUp() ? "the window never showed" : "no Xvfb");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(medianMs * 1e-3);
    state.counters["min_ms"] = *std::min_element(times.begin(), times.end());
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}

void quilmet(benchmark::State &state)
{
    report(state, startTimes().quilmetMs, startTimes().quilmet);
}
BENCHMARK(quilmet)->Name("startup_window")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void peer(benchmark::State &state)
{
    report(state, startTimes().peerMs, startTimes().peer);
}
BENCHMARK(peer)->Name("startup_window@peer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
