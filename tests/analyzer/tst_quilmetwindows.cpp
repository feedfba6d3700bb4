// Quilmet's window management: new windows on the one library, messages of
// later starts, closing all windows.
#include "analyzermainwindow.h"
#include "librarymanagementdialog.h"
#include "pathmanager.h"
#include "quilmetwindows.h"
#include "rlibrary.h"
#include "testenvironment.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps only visible AnalyzerMainWindow top-level widgets. A window closed with WA_DeleteOnClose
// is hidden at once but deleted later through the event loop, so it would still show among the
// top-level widgets for a while; the visibility check leaves it out of the count.
QList<AnalyzerMainWindow *> openWindows()
{
    QList<AnalyzerMainWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<AnalyzerMainWindow *>(widget); window && window->isVisible())
            windows << window;
    }
    return windows;
}

} // namespace

class TestQuilmetWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_quilmetwindows"), m_home.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        // One folder known, so that no window opens its library manager.
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(m_home.filePath("lib"), true, false, false, {})});
    }

    void cleanup()
    {
        // Runs after every test function and waits until the deferred deletions leave no top-level
        // widget, dialogs included, so each test starts with no window open.
        closeAllWindows();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void windowsShareOneLibrary()
    {
        openNewWindow();
        // The second window comes from the message that a later start sends, not from a direct
        // call, so both paths must end on the same library.
        handleMessage(QStringLiteral("CREATE_WINDOW"));
        const QList<AnalyzerMainWindow *> windows = openWindows();
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows[0]->sharedLibrary());
        QCOMPARE(windows[0]->sharedLibrary(), windows[1]->sharedLibrary());
        // Windows delete themselves on close, which is why the code after the close asks
        // openWindows again rather than using the pointers held in windows.
        QVERIFY(windows[0]->testAttribute(Qt::WA_DeleteOnClose));
        const QSharedPointer<RLibrary> library = windows[0]->sharedLibrary();
        // QTRY_VERIFY runs the event loop until the flag clears, so the close and the new window
        // below happen after the library's first load.
        QTRY_VERIFY(!library->initialLoadPending);

        // Closing one keeps the other; its new-window request reaches the same library.
        windows[0]->close();
        QTRY_COMPARE(openWindows().size(), 1);
        // The count is checked at once, without QTRY, so the action must open its window before
        // trigger returns; the loop then compares raw pointers with the library kept from before
        // the close.
        openWindows().first()->findChild<QAction *>(QStringLiteral("actionNewWindow"))->trigger();
        QCOMPARE(openWindows().size(), 2);
        for (AnalyzerMainWindow *window : openWindows())
            QCOMPARE(window->sharedLibrary().data(), library.data());
    }

    void unhandledMessagesOpenNothing_data()
    {
        QTest::addColumn<QString>("message");
        // Only the exact text CREATE_WINDOW is handled; differing case, a trailing blank, an empty
        // message and any other message must each only log a warning.
        QTest::newRow("lower case") << "create_window";
        QTest::newRow("trailing blank") << "CREATE_WINDOW ";
        QTest::newRow("empty") << "";
        QTest::newRow("other program's") << "RAISE";
    }

    void unhandledMessagesOpenNothing()
    {
        QFETCH(QString, message);
        // The expected warning quotes the message; ignoreMessage hides it and makes the test fail
        // if that exact warning is not logged.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("received unhandled RPC message, ignoring it: \"%1\"").arg(message)));
        handleMessage(message);
        QVERIFY(openWindows().isEmpty());
    }

    void quitAllClosesEveryWindow()
    {
        openNewWindow();
        openNewWindow();
        AnalyzerMainWindow *first = openWindows().first();
        // The first window's library manager stays open as its child while quit-all comes from the
        // other window, and quitting must still close both windows and the dialog.
        first->findChild<QAction *>(QStringLiteral("actionManageLibrary"))->trigger();
        QTRY_VERIFY(first->findChild<LibraryManagementDialog *>());
        QVERIFY(first->findChild<LibraryManagementDialog *>()->isVisible());

        openWindows().last()->findChild<QAction *>(QStringLiteral("actionQuitAll"))->trigger();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }
};

QTEST_MAIN(TestQuilmetWindows)
#include "tst_quilmetwindows.moc"
