// A seeded mutation loop over a fuzz target, for compilers without libFuzzer:
//   <target> [--runs N] [--seed S] [--write-seeds FOLDER]
// The same runs and seed always try the same inputs. The slowest input is
// reported, so that a reader that slows down on some input shows up.
#include "fuzztarget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <random>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// Texts that readers of numbers, tags, JSON and archives treat specially.
const char *const interestingTokens[] = {
    "1e20", "-1e20", "1e9", "0", "-1", "nan", "inf", "1e308", "4294967296", "2147483648", "<", ">", "</", "=\"",
    "\n", "\r\n", " ", "\t", "#", ":", "{", "}", "[", "]", ",", "\"", "\\u0000", "null", "ustar", "..", "/"};

class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    QByteArray mutated(const QVector<QByteArray> &seeds)
    {
        QByteArray input = seeds.at(below(seeds.size()));
        const int steps = 1 + below(4);
        for (int step = 0; step < steps; ++step)
            mutate(input, seeds);
        return input;
    }

private:
    int below(int n) { return n <= 1 ? 0 : int(m_random() % quint32(n)); }

    void mutate(QByteArray &input, const QVector<QByteArray> &seeds)
    {
        const int size = input.size();
        switch (below(8)) {
        case 0: // flip a bit
            if (size > 0)
                input[below(size)] = char(input[below(size)] ^ (1 << below(8)));
            break;
        case 1: // set a byte
            if (size > 0)
                input[below(size)] = char(below(256));
            break;
        case 2: // insert a token
            input.insert(below(size + 1), interestingTokens[below(int(std::size(interestingTokens)))]);
            break;
        case 3: // delete a range
            if (size > 0)
                input.remove(below(size), 1 + below(std::min(size, 64)));
            break;
        case 4: // duplicate a range
            if (size > 0) {
                const int from = below(size);
                input.insert(below(size + 1), input.mid(from, 1 + below(std::min(size - from, 512))));
            }
            break;
        case 5: // cut short
            input.truncate(below(size + 1));
            break;
        case 6: { // splice another seed in
            const QByteArray &other = seeds.at(below(seeds.size()));
            input = input.left(below(size + 1)) + other.mid(below(other.size() + 1));
            break;
        }
        default: // overwrite a number-sized run with digits
            if (size > 0) {
                const int at = below(size);
                for (int i = at; i < std::min(size, at + 1 + below(12)); ++i)
                    input[i] = char('0' + below(10));
            }
            break;
        }
    }

    std::mt19937 m_random;
};

void runInput(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 1000;
    quint32 seed = 1;
    const char *seedFolder = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = quint32(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--write-seeds") == 0)
            seedFolder = argv[i + 1];
    }
    LLVMFuzzerInitialize(&argc, &argv);

    const QVector<QByteArray> seeds = fuzzSeeds();
    if (seedFolder) {
        QDir().mkpath(QString::fromLocal8Bit(seedFolder));
        for (int i = 0; i < seeds.size(); ++i) {
            QFile file(QStringLiteral("%1/seed-%2").arg(QString::fromLocal8Bit(seedFolder)).arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size())
                return 1;
        }
        return 0;
    }

    for (const QByteArray &input : seeds)
        runInput(input);
    Mutator mutator(seed);
    QElapsedTimer timer;
    qint64 slowest = -1;
    QByteArray slowestInput;
    for (int run = 0; run < runs; ++run) {
        const QByteArray input = mutator.mutated(seeds);
        timer.start();
        runInput(input);
        if (timer.elapsed() > slowest) {
            slowest = timer.elapsed();
            slowestInput = input;
        }
    }
    std::printf("%d mutated inputs from %d seeds (seed %u); slowest %lld ms, %d bytes\n", runs, int(seeds.size()),
                seed, static_cast<long long>(slowest), int(slowestInput.size()));
    return 0;
}
