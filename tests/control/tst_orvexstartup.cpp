// Orvex's start-up pieces. The log: the thread column, colour codes on
// standard error but not in the file copy, whole lines from many threads, the
// holder's end, the file name, "logging.ini". The box about a missing
// hardware description, and the window icon.
#include "hardwaredescription.h"
#include "orvexstartup.h"
#include "persistentlog.h"
#include "sharedresources.h"
#include "testenvironment.h"

#include <QDateTime>
#include <QImage>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// lcRulesProbe serves only loggingRules, whose rules file turns its info level off; lcState
// carries the category name "hw.state" that the expected lines below contain.
Q_LOGGING_CATEGORY(lcRulesProbe, "test.rulesprobe")
Q_LOGGING_CATEGORY(lcState, "hw.state")

namespace {

// Standard error of the process goes to a file while it lives.
class CapturedStandardError
{
public:
    // Standard error is flushed before it is duplicated, so text buffered earlier reaches the real
    // standard error and not the capture file. m_saved keeps the original descriptor until the
    // destructor puts it back.
    CapturedStandardError()
    {
        QVERIFY(m_file.open());
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // Flushes first so everything written during the capture lands in the file, then restores the
    // saved descriptor and closes the extra copy.
    ~CapturedStandardError()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    // Flushes, then reopens the temporary file by name. Reading therefore starts at its beginning
    // and does not depend on the write position. It returns everything written since construction
    // and may be called more than once.
    QString text()
    {
        std::fflush(stderr);
        QFile written(m_file.fileName());
        written.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(written.readAll());
    }

private:
    QTemporaryFile m_file;
    // Stays -1 until the constructor duplicates standard error.
    int m_saved = -1;
};

// A holder with an open file, attached to the handler while it lives.
class AttachedLogFile
{
public:
    // Points the global persistentLogFile at this object's holder, so the handler copies every
    // message to the file from now on. QIODevice::WriteOnly truncates for QFile, so a path reused
    // by several data rows starts empty each time. The cleanup slot requires the pointer to be
    // null after every test, so the holder's end must detach it.
    explicit AttachedLogFile(const QString &path)
    {
        holder.file.setFileName(path);
        QVERIFY(holder.file.open(QIODevice::WriteOnly));
        persistentLogFile = &holder;
    }
    PersistentLogFile holder;
};

// Gives an empty string when the file cannot be opened, so a missing log fails the following
// matches instead of stopping the test.
QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Runs work(0) to work(count - 1) on threads of the global pool and waits for
// them; QFuture::waitForFinished could run a waiting task on this thread.
void runInPool(int count, const std::function<void(int)> &work)
{
    // The tasks capture work and done by reference. This holds because acquire below does not
    // return before each task has released.
    QSemaphore done;
    for (int i = 0; i < count; ++i) {
        QThreadPool::globalInstance()->start([&work, &done, i] {
            work(i);
            done.release();
        });
    }
    // Returns only after every one of the count tasks has released once. With count zero it
    // returns at once.
    done.acquire(count);
}

QString threadId()
{
    // Gives the native id as an unsigned number in lowercase hex, the same form threadColumn uses
    // to derive the expected column for threads without a name.
    return QString::number(quintptr(QThread::currentThreadId()), 16);
}

// Names the kinds of thread runOn can log from. Each kind gives a different source for the thread
// column.
enum class On { MainThread, NamedThread, UnnamedThread, PoolThread };

// Runs work on the thread kind; returns the native id of that thread in hex.
QString runOn(On where, const QString &name, const std::function<void()> &work)
{
    // The task writes id on the thread it runs on. It is read only after wait or the pool's
    // semaphore, so the write is finished by then.
    QString id;
    auto task = [&] {
        id = threadId();
        work();
    };
    switch (where) {
    case On::MainThread:
        task();
        break;
    case On::NamedThread:
    // Both thread kinds share this branch. For UnnamedThread the data row passes an empty name, so
    // the object name stays empty.
    case On::UnnamedThread: {
        // The scoped pointer deletes the thread only after wait has returned below.
        QScopedPointer<QThread> thread(QThread::create(task));
        thread->setObjectName(name);
        thread->start();
        thread->wait();
        break;
    }
    case On::PoolThread:
        // Runs the task on a thread of the global pool. Such a thread is never given an object
        // name here.
        runInPool(1, [&](int) { task(); });
        break;
    }
    return id;
}

// Seconds since the start, right-aligned.
const QString lineStart = QStringLiteral("T: +\\d+\\.\\d{3}s \\| ");

} // namespace

// Registers On so QTest data columns can hold it.
Q_DECLARE_METATYPE(On)

class TestOrvexStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The handler that was installed before logMessageHandler, put back in cleanupTestCase.
    QtMessageHandler m_previous = nullptr;

    // Every file lives in the one temporary folder of the test case. The same name is reused by
    // each data row of a test.
    QString logPath(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Keeps settings and other files of this run apart from the user's own, under the
        // temporary folder.
        isolateTestEnvironment(QStringLiteral("tst_orvexstartup"), m_dir.path());
        initSharedResources();
        // As Orvex sets it up.
        qSetMessagePattern(QString::fromUtf8(orvexMessagePattern));
        // The main thread is named before the handler is installed. Lines logged from it therefore
        // carry the column "Main    " that threadColumn and colourCodes expect.
        QThread::currentThread()->setObjectName(QStringLiteral("Main"));
        // Installed last, so the steps above log through the previous handler.
        m_previous = qInstallMessageHandler(logMessageHandler);
    }

    void cleanupTestCase() { qInstallMessageHandler(m_previous); }

    // Each test must end with no holder attached. Otherwise the next test would write into a stale
    // file.
    void cleanup() { QVERIFY(!persistentLogFile); }

    void fileName_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("name");
        // 2027-02-01 09:05:03.007 gives "2027", then day "01" before month "02", then "090503",
        // then milliseconds "007" zero-padded to three digits.
        QTest::newRow("1 February, day before month")
            << QDateTime(QDate(2027, 2, 1), QTime(9, 5, 3, 7)) << QStringLiteral("20270102-090503-007.log");
        // Day 13 and month 12 cannot be told apart if swapped, so here the order shows as "1312".
        QTest::newRow("13 December") << QDateTime(QDate(2026, 12, 13), QTime(7, 53, 14, 123))
                                     << QStringLiteral("20261312-075314-123.log");
        // The largest hour, minute, second and millisecond values keep their full width.
        QTest::newRow("last moment of a day") << QDateTime(QDate(2026, 10, 31), QTime(23, 59, 59, 999))
                                              << QStringLiteral("20263110-235959-999.log");
    }

    void fileName()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, name);
        QCOMPARE(persistentLogFileName(start), name);
    }

    void threadColumn_data()
    {
        QTest::addColumn<On>("where");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("column"); // empty: the thread's id
        // The main thread's name "Main" is padded with spaces to eight characters.
        QTest::newRow("GUI thread") << On::MainThread << QString() << QStringLiteral("Main    ");
        QTest::newRow("camera thread") << On::NamedThread << QStringLiteral("Cameras") << QStringLiteral("Cameras ");
        // A name longer than eight characters keeps its last eight: "SpectrumWorker" becomes
        // "umWorker".
        QTest::newRow("long name, last eight") << On::NamedThread << QStringLiteral("SpectrumWorker")
                                               << QStringLiteral("umWorker");
        // An empty column means the expected text is derived from the thread's id after the run.
        QTest::newRow("thread without a name") << On::UnnamedThread << QString() << QString();
        QTest::newRow("pool thread") << On::PoolThread << QString() << QString();
    }

    void threadColumn()
    {
        QFETCH(On, where);
        QFETCH(QString, name);
        QFETCH(QString, column);
        const QString path = logPath("threads.log");
        // Capturing starts before the holder is attached, so the probe line reaches both standard
        // error and the file.
        CapturedStandardError standardError;
        QString id;
        {
            // The inner block ends the holder before the file is read, so the file is closed and
            // complete by then.
            AttachedLogFile log(path);
            id = runOn(where, name, [] { qCInfo(lcState) << "thread column probe"; });
        }
        // For threads without a name the column is the last eight hex digits of the id,
        // left-justified with spaces if shorter. An id of "7f3a12c4d700" would give "12c4d700".
        if (column.isEmpty())
            column = id.right(8).leftJustified(8, QLatin1Char(' '));
        // Every column form must come out exactly eight characters wide, or the line layout
        // shifts.
        QCOMPARE(column.size(), 8);
        // Only the start is fixed as the column; the end must be the probe line with its newline.
        // DotMatchesEverythingOption lets ".*" run over anything in between.
        const QRegularExpression line(QLatin1Char('^') + QRegularExpression::escape(column + QStringLiteral(" | "))
                                          + lineStart + QStringLiteral(".*thread column probe\n$"),
                                      QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(line.match(standardError.text()).hasMatch(), qPrintable(standardError.text()));
        // The file copy must carry the same column and time prefix as standard error.
        QVERIFY2(line.match(fileText(path)).hasMatch(), qPrintable(fileText(path)));
    }

    void colourCodes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("onStandardError");
        QTest::addColumn<QString>("inFile");
        const QString message = QStringLiteral("Switch to mode: ModePreview");
        // Level labels are five characters wide. Debug gets no colour, and the category name is
        // bold on standard error.
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("hw.state") << message
                               << "debug | \033[1mhw.state\033[0m: " + message << "debug | hw.state: " + message;
        // Info is green and right-aligned with a leading space, " info". The file copy has the
        // same text with no escape codes.
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray("hw.state") << message
                              << "\033[32m info\033[0m | \033[1mhw.state\033[0m: " + message
                              << " info | hw.state: " + message;
        // Warnings use red text with the label " warn".
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("hw.state") << message
                                 << "\033[31m warn\033[0m | \033[1mhw.state\033[0m: " + message
                                 << " warn | hw.state: " + message;
        // Critical and fatal messages use a red background.
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("hw.state") << message
                                  << "\033[41m crit\033[0m | \033[1mhw.state\033[0m: " + message
                                  << " crit | hw.state: " + message;
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("hw.state") << message
                               << "\033[41mfatal\033[0m | \033[1mhw.state\033[0m: " + message
                               << "fatal | hw.state: " + message;
        // A message in the category "default" has no category part at all, only the level and the
        // message.
        QTest::newRow("no category") << int(QtInfoMsg) << QByteArray("default") << message
                                     << "\033[32m info\033[0m | " + message << " info | " + message;
        // Escape codes inside a message pass through unchanged to standard error but are removed
        // from the file copy, leaving "lamp red, slide in".
        QTest::newRow("escape codes in the message")
            << int(QtWarningMsg) << QByteArray("hw.state") << QStringLiteral("lamp \033[31mred\033[0m, slide \033[1min")
            << "\033[31m warn\033[0m | \033[1mhw.state\033[0m: lamp \033[31mred\033[0m, slide \033[1min"
            << QStringLiteral(" warn | hw.state: lamp red, slide in");
    }

    // Called directly: a fatal message through qFatal would end the test.
    void colourCodes()
    {
        // The message type travels as an int column and is cast back to QtMsgType for the call.
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(QString, onStandardError);
        QFETCH(QString, inFile);
        const QString path = logPath("colours.log");
        CapturedStandardError standardError;
        {
            AttachedLogFile log(path);
            // The context is built by hand so the handler sees the row's category name. File, line
            // and function are those of this test.
            const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, category.constData());
            logMessageHandler(QtMsgType(type), context, message);
        }
        // The whole captured text must be exactly one line. It starts with the column "Main    "
        // plus " | " and the time prefix, then the row's rest, then a newline.
        const auto expected = [](const QString &rest) {
            return QRegularExpression(QStringLiteral("^Main     \\| ") + lineStart + QRegularExpression::escape(rest)
                                      + QStringLiteral("\n$"));
        };
        QVERIFY2(expected(onStandardError).match(standardError.text()).hasMatch(), qPrintable(standardError.text()));
        const QString file = fileText(path);
        QVERIFY2(expected(inFile).match(file).hasMatch(), qPrintable(file));
        // No escape character may reach the file, not only at the positions the regex checks.
        QVERIFY(!file.contains(QLatin1Char('\033')));
    }

    void withoutFileOnlyStandardError()
    {
        CapturedStandardError standardError;
        // No holder is attached here, so the handler has only standard error to write to.
        qCWarning(lcState) << "no file attached";
        QVERIFY(standardError.text().contains(QStringLiteral("no file attached")));
    }

    // Many threads at once: every line of the file whole, none lost.
    void linesFromManyThreadsStayWhole()
    {
        const QString path = logPath("many.log");
        const int threads = 8;
        // Eight threads of 300 lines each give 2400 lines, enough to interleave writes from many
        // threads.
        const int linesPerThread = 300;
        CapturedStandardError standardError;
        {
            AttachedLogFile log(path);
            // Pool threads have no names, so each line's column is a hex id. The message carries
            // escape codes that the file copy must drop.
            runInPool(threads, [](int t) {
                for (int i = 0; i < linesPerThread; ++i)
                    qCInfo(lcState) << "writer" << t << "line" << i << "\033[31mcoloured\033[0m";
            });
        }
        // SkipEmptyParts drops the empty piece after the final newline. A torn or merged line
        // would still change the count or fail the match.
        const QStringList lines = fileText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * linesPerThread);
        // The column allows only hex digits and spaces, and writer numbers are a single digit
        // because t runs from 0 to 7.
        const QRegularExpression whole(QStringLiteral("^[0-9a-f ]{8} \\| ") + lineStart
                                       + QStringLiteral(" info \\| hw.state: writer \\d line \\d+ coloured$"));
        for (const QString &line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }

    // The holder goes while other threads log: they go on to standard
    // error, and the closed file keeps only whole lines.
    void holderEndDetachesItself()
    {
        const QString path = logPath("ending.log");
        CapturedStandardError standardError;
        // These atomics are shared by the four tasks and this thread. The tasks capture them by
        // reference and are all waited for before the function returns.
        std::atomic<bool> stop{false};
        std::atomic<int> logged{0};
        QList<QFuture<void>> runs;
        {
            AttachedLogFile log(path);
            for (int t = 0; t < 4; ++t) {
                // Each task keeps logging until stop is set, so messages are in flight while the
                // holder ends.
                runs << QtConcurrent::run([&] {
                    while (!stop) {
                        qCInfo(lcState) << "while the holder ends";
                        ++logged;
                    }
                });
            }
            // Waits until the file has been written for a while before the holder's end.
            QTRY_VERIFY(logged > 100);
        }
        // The holder's end alone must have reset the global pointer, with no other call.
        QVERIFY(!persistentLogFile);
        const int atEnd = logged;
        // Logging must go on after the detachment, reaching standard error only.
        QTRY_VERIFY(logged > atEnd + 100);
        stop = true;
        for (QFuture<void> &run : runs)
            run.waitForFinished();

        const QString file = fileText(path);
        QVERIFY(file.endsWith(QLatin1Char('\n')));
        const QStringList lines = file.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // atEnd is read after the detachment. Each of the four tasks may have written one more
        // line than it had counted yet, so the file holds at most atEnd + 4 lines.
        QVERIFY(lines.size() <= atEnd + 4);
        for (const QString &line : lines)
            QVERIFY2(line.endsWith(QStringLiteral("hw.state: while the holder ends")), qPrintable(line));
        // Standard error got every message, so it holds at least the count reached after the extra
        // 100.
        QVERIFY(standardError.text().count(QStringLiteral("while the holder ends")) >= atEnd + 100);
    }

    void loggingRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("rules file") << QStringLiteral("file") << true;
        QTest::newRow("no file") << QStringLiteral("missing") << false;
        QTest::newRow("a folder of that name") << QStringLiteral("folder") << false;
    }

    void loggingRules()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loaded);
        // A fresh folder per row, so the three kinds of logging.ini do not meet.
        QTemporaryDir programFolder;
        QVERIFY(programFolder.isValid());
        const QString path = programFolder.filePath(QStringLiteral("logging.ini"));
        if (kind == QLatin1String("file")) {
            QFile rules(path);
            QVERIFY(rules.open(QIODevice::WriteOnly));
            // The rules turn off info for test.rulesprobe and warnings for hw.state, leaving
            // hw.state's info level on.
            rules.write("[Rules]\ntest.rulesprobe.info=false\nhw.state.warning=false\n");
        } else if (kind == QLatin1String("folder")) {
            // A folder with the file's name must count as not loadable.
            QVERIFY(QDir().mkpath(path));
        }
        // Info must be on before loading, so a false afterwards can only come from the file.
        QVERIFY(lcRulesProbe().isInfoEnabled());

        CapturedStandardError standardError;
        loadLoggingRules(path);
        const bool probeInfo = lcRulesProbe().isInfoEnabled();
        const bool stateWarning = lcState().isWarningEnabled();
        const bool stateInfo = lcState().isInfoEnabled();
        // The levels above are read first. Then the loaded rules are replaced, so they do not
        // carry over into later rows and tests.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

        const QString written = standardError.text();
        // The report is logged in a category named "system". Its bold end code comes right before
        // the colon.
        const QString loadedLine = QStringLiteral("system\033[0m: Loaded logging filter rules from ") + path;
        const QString fallbackLine = QStringLiteral("system\033[0m: No logging rules loadable from ") + path
                                     + QStringLiteral(" -- using defaults");
        QCOMPARE(written.contains(loadedLine), loaded);
        QCOMPARE(written.contains(fallbackLine), !loaded);
        QCOMPARE(probeInfo, !loaded);
        QCOMPARE(stateWarning, !loaded);
        // Turning off hw.state's warnings must leave its info level on.
        QVERIFY(stateInfo);
    }

    void hardwareConfigurationWarning_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QStringList>("badFields"); // as the box names them, in order
        QTest::newRow("built-in description") << QStringLiteral("default") << false << QStringList();
        QTest::newRow("no file") << QStringLiteral("missing") << true << QStringList();
        QTest::newRow("not JSON") << QStringLiteral("garbage") << true << QStringList();
        // Three required motor numbers are absent, and the box lists them in that order, one per
        // line.
        QTest::newRow("motor numbers missing")
            << QStringLiteral("incomplete") << true
            << QStringList{"filterWheelOffset fehlt", "beamSplitterSteps fehlt", "calibrationLampSteps fehlt"};
        // The built-in description with the step written as a string. The box quotes the value as
        // it stands in the file.
        QTest::newRow("step as text") << QStringLiteral("step as text") << true
                                      << QStringList{"filterWheelStep ist keine ganze Zahl: \"51200\""};
        // Opening a FIFO for reading would wait for a writer, so the load must refuse it without
        // opening it.
        QTest::newRow("a FIFO, refused unopened") << QStringLiteral("fifo") << true << QStringList();
    }

    // Through the description as the device loads it.
    void hardwareConfigurationWarning()
    {
        QFETCH(QString, kind);
        QFETCH(bool, warned);
        QFETCH(QStringList, badFields);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The name contains spaces, so the path must appear whole in the box text.
        const QString path = folder.filePath(QStringLiteral("hardware head 2.json"));
        const auto write = [&](const QByteArray &content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        // Both kinds start from the description shipped as a resource. The text replacement works
        // only if the resource holds exactly that line.
        if (kind == QLatin1String("default") || kind == QLatin1String("step as text")) {
            QFile builtIn(QStringLiteral(":/hardware-default-config.json"));
            QVERIFY(builtIn.open(QIODevice::ReadOnly));
            QByteArray content = builtIn.readAll();
            if (kind != QLatin1String("default"))
                content.replace("\"filterWheelStep\": 51200", "\"filterWheelStep\": \"51200\"");
            write(content);
        } else if (kind == QLatin1String("garbage")) {
            write("{ not json");
        } else if (kind == QLatin1String("incomplete")) {
            // Valid JSON with objectives, densities and a step, but without the three motor
            // numbers.
            write(R"({"objectives": [], "filterDensities": [0, 1], "filterWheelStep": 100})");
        } else if (kind == QLatin1String("fifo")) {
            // mkfifo returns 0 on success. For the kind "missing" nothing is written, so no file
            // exists.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        // The load's log output goes to the capture and is not checked.
        CapturedStandardError standardError;
        QStringList problems;
        // The loader fills problems with one entry for each bad field.
        const HardwareDescription loaded(path, &problems);
        const QString text = ::hardwareConfigurationWarning(path, loaded, problems);
        QCOMPARE(!text.isEmpty(), warned);
        // With no field problems the box says the file could not be loaded. Otherwise it lists the
        // problems joined by newlines between the two fixed sentences.
        if (warned && badFields.isEmpty()) {
            QCOMPARE(text, QStringLiteral("Die Hardware-Konfigurationsdatei „%1“ konnte nicht geladen werden. Eine "
                                          "Verbindung zum Spektrometer kann nicht hergestellt werden.")
                               .arg(path));
        } else if (warned) {
            QCOMPARE(text, QStringLiteral("Die Hardware-Konfigurationsdatei „%1“ ist ungültig:\n\n%2\n\nDie "
                                          "Motorcontroller-Karte wird nicht verbunden, das Spektrometer ist nicht "
                                          "bereit.")
                               .arg(path, badFields.join(QLatin1Char('\n'))));
        }
    }

    void noHardwareConfiguration()
    {
        QCOMPARE(hardwareConfigurationTitle(), QStringLiteral("Keine Hardware-Konfiguration"));
        // An empty path with a default description gives the text for no file selected. The
        // problems argument is left out here.
        QCOMPARE(::hardwareConfigurationWarning(QString(), HardwareDescription()),
                 QStringLiteral("Es ist keine Hardware-Konfigurationsdatei ausgewählt. Eine Verbindung zum "
                                "Spektrometer kann nicht hergestellt werden."));
    }

    // The window icon must decode from the resource.
    void windowIconLoads() { QVERIFY(!QImage(QStringLiteral(":/icons/Logo.bmp")).isNull()); }

    // Unlike the box of a second start, which comes before the translations.
    void hardwareConfigurationBoxTranslated()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/en_GB.qm")));
        // The texts are gathered while the translator is installed, and the translator is removed
        // before the comparisons. A failing QCOMPARE returns early and would otherwise leave the
        // English texts in place for later tests.
        QCoreApplication::installTranslator(&english);
        const QString title = hardwareConfigurationTitle();
        const QString none = ::hardwareConfigurationWarning(QString(), HardwareDescription());
        const QString unloaded =
            ::hardwareConfigurationWarning(QStringLiteral("/etc/head.json"), HardwareDescription());
        QStringList problems;
        // 1.5 is not a whole step, so fromJson must refuse it and fill problems with the one line
        // the invalid box lists.
        QVERIFY(!HardwareDescription().fromJson(R"({"filterWheelStep": 1.5, "filterWheelOffset": 0,
                                                   "beamSplitterSteps": 1, "calibrationLampSteps": 1})",
                                                &problems));
        const QString invalid =
            ::hardwareConfigurationWarning(QStringLiteral("/etc/head.json"), HardwareDescription(), problems);
        QCoreApplication::removeTranslator(&english);
        // Each translated text must match the English wording exactly, including the quotation
        // marks around the path.
        QCOMPARE(title, QStringLiteral("No hardware configuration"));
        QCOMPARE(none, QStringLiteral("No hardware configuration file has been selected. A connection to the "
                                      "spectrometer cannot be established."));
        QCOMPARE(unloaded, QStringLiteral("The hardware configuration file “/etc/head.json” could not be loaded. A "
                                          "connection to the spectrometer cannot be established."));
        QCOMPARE(invalid, QStringLiteral("The hardware configuration file “/etc/head.json” is not valid:\n\n"
                                         "filterWheelStep is not a whole number: 1.5\n\nThe motor controller card "
                                         "is not connected, the spectrometer is not ready."));
    }
};

// The test runs with a QCoreApplication and no widgets.
QTEST_GUILESS_MAIN(TestOrvexStartup)
#include "tst_orvexstartup.moc"
