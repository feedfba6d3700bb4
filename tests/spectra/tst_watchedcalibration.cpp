#include "watchedcalibration.h"
#include "testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {

constexpr int waitMs = 20000;

// Counts the warnings that contain a text while it lives.
class WarningCounter
{
public:
    explicit WarningCounter(const char *text)
    {
        watched = text;
        count = 0;
        previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter() { qInstallMessageHandler(previous); }
    int seen() const { return count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String(watched)))
            ++count;
        previous(type, context, message);
    }
    static inline const char *watched = nullptr;
    static inline std::atomic<int> count{0};
    static inline QtMessageHandler previous = nullptr;
};

// Holds the first read on another thread that skips a line of the file
// (after it took the file's content) until released.
class ReadGate
{
public:
    ReadGate()
    {
        held = false;
        released = false;
        previous = qInstallMessageHandler(&ReadGate::handle);
    }
    ~ReadGate()
    {
        release();
        qInstallMessageHandler(previous);
    }
    bool holdsARead() const { return held; }
    void release()
    {
        if (held && !released.exchange(true))
            gate.release();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        previous(type, context, message);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()
            || !message.contains(QLatin1String("skipping calibration line")))
            return;
        if (!held.exchange(true))
            gate.acquire();
    }
    static inline std::atomic<bool> held{false};
    static inline std::atomic<bool> released{false};
    static inline QSemaphore gate{0};
    static inline QtMessageHandler previous = nullptr;
};

// Three lines whose fit gives wavelength = offset + 0.01 * pixel.
QByteArray linesWithOffset(double offset)
{
    QByteArray text;
    for (int pixel : {1000, 2000, 3000})
        text += QByteArray::number(offset + 0.01 * pixel, 'g', 12) + ' ' + QByteArray::number(pixel) + '\n';
    return text;
}

double offsetOf(const WatchedCalibration &calibration)
{
    return calibration.parameters().c0;
}

} // namespace

class TestWatchedCalibration : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path;

    // As an editor saves: a new file renamed over the old one.
    void writeFromOutside(const QByteArray &text)
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
        QVERIFY(file.commit());
    }

    // As an editor that keeps the file writes it.
    void writeInPlace(const QByteArray &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_watchedcalibration"), dir.path());
        path = dir.filePath(QStringLiteral("Calibration.txt"));
    }

    void init() { QFile::remove(path); }

    void readsOnceAndSeesEditsFromOutside()
    {
        writeFromOutside(linesWithOffset(530.0));
        WatchedCalibration calibration(path);
        QVERIFY(std::abs(offsetOf(calibration) - 530.0) < 1e-6);
        QCOMPARE(calibration.lines().x.size(), 3);

        writeFromOutside(linesWithOffset(540.0));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(offsetOf(calibration) - 540.0) < 1e-6, waitMs);
        // An edit in place, the file kept.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(linesWithOffset(550.0)) > 0);
        file.close();
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(offsetOf(calibration) - 550.0) < 1e-6, waitMs);
        // Removed: no calibration.
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(std::isnan(calibration.parameters().c2), waitMs);
        QVERIFY(calibration.lines().x.isEmpty());
        // Back again.
        writeFromOutside(linesWithOffset(560.0));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(offsetOf(calibration) - 560.0) < 1e-6, waitMs);
    }

    // A missing file warns once per change, not once per use; other files
    // in its folder change nothing.
    void warnsOncePerChange()
    {
        const WarningCounter unread("failed to load calibration lines");
        WatchedCalibration calibration(path);
        QSignalSpy changed(&calibration, &WatchedCalibration::changed);
        QCOMPARE(unread.seen(), 1);
        for (int i = 0; i < 100; ++i)
            QVERIFY(std::isnan(calibration.parameters().c2));
        QFile other(dir.filePath(QStringLiteral("other.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(other.remove());
        writeFromOutside(linesWithOffset(530.0));
        QTRY_VERIFY_WITH_TIMEOUT(std::isfinite(calibration.parameters().c2), waitMs);
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(std::isnan(calibration.parameters().c2), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(unread.seen(), 2, waitMs);
        QTest::qWait(200);
        QCOMPARE(unread.seen(), 2);
        QCOMPARE(changed.count(), 2);
    }

    // An edit reported while a read runs is read after it, also when it
    // leaves the file's size and time as the read found them.
    void editDuringAReadIsReadAgain()
    {
        writeFromOutside(linesWithOffset(600.0));
        WatchedCalibration calibration(path);
        QFileSystemWatcher edits({path});
        QSignalSpy edited(&edits, &QFileSystemWatcher::fileChanged);
        ReadGate gate;
        writeInPlace(linesWithOffset(650.0) + "first edit\n");
        QTRY_VERIFY_WITH_TIMEOUT(gate.holdsARead(), waitMs);
        const QFileInfo read(path);
        const qint64 size = read.size();
        const QDateTime modified = read.lastModified();

        edited.clear();
        const QByteArray text = linesWithOffset(700.0) + "other edit\n";
        QCOMPARE(qint64(text.size()), size);
        writeInPlace(text);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // The calibration's own watcher reports in the same round as this one.
        QTRY_VERIFY_WITH_TIMEOUT(edited.count() > 0, waitMs);
        QCoreApplication::processEvents();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(offsetOf(calibration) - 700.0) < 1e-6, waitMs);
    }

    // Lines the program wrote apply at once, and a read of the older file
    // that was still running does not bring the old ones back.
    void replacedLinesApplyAtOnce()
    {
        writeFromOutside(linesWithOffset(530.0));
        WatchedCalibration calibration(path);
        writeFromOutside(linesWithOffset(540.0));
        CalibrationLines written;
        written.x = {1000, 2000, 3000};
        written.y = {580.0 + 10.0, 580.0 + 20.0, 580.0 + 30.0};
        calibration.replace(written);
        QVERIFY(std::abs(offsetOf(calibration) - 580.0) < 1e-6);
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("590 1000\n600 2000\n610 3000\n") > 0);
        QVERIFY(file.commit());
        calibration.replace(written);
        QTest::qWait(500);
        QVERIFY2(std::abs(offsetOf(calibration) - 580.0) < 1e-6, qPrintable(QString::number(offsetOf(calibration))));
    }
};

QTEST_GUILESS_MAIN(TestWatchedCalibration)
#include "tst_watchedcalibration.moc"
