// Quilmet's window: form, loading files, pictures, the library manager and the about box.
#include "aboutdialog.h"
#include "analyzerfixtures.h"
#include "analyzermainwindow.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "lcanalysisprogressdialog.h"
#include "languages.h"
#include "librarymanagementdialog.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "spectrumprocessingwidget.h"
#include "testenvironment.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QImageReader>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// Object names joined by spaces, with "|" for a separator, so a whole toolbar can be compared as
// one string.
QString toolBarLayout(QToolBar *toolBar)
{
    QStringList names;
    for (QAction *action : toolBar->actions())
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names.join(QLatin1Char(' '));
}

// Same layout as toolBarLayout, but kept as a list to compare a menu.
QStringList actionNames(QMenu *menu)
{
    QStringList names;
    for (QAction *action : menu->actions())
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

// Returns the first visible manager among the window's children, or nullptr. Managers that were
// closed but not yet deleted are skipped.
LibraryManagementDialog *openManager(QWidget *window)
{
    const auto dialogs = window->findChildren<LibraryManagementDialog *>();
    for (LibraryManagementDialog *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Each test gets a fresh temporary folder and a loaded two-mineral library. The "analyzermain"
// settings are removed before each test, so no stored path carries over between tests.
class TestAnalyzerMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Held by pointer so init can replace it, which deletes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_files;
    QSharedPointer<RLibrary> m_library;
    // Set only when this test created the examples folder, so cleanupTestCase removes only what it
    // made.
    QString m_createdExamples;
    QList<QUrl> m_opened;

    // The window is shown at once and belongs to the test, so it closes when the test's scope
    // ends.
    std::unique_ptr<AnalyzerMainWindow> newWindow()
    {
        auto window = std::make_unique<AnalyzerMainWindow>(m_library);
        window->show();
        return window;
    }
    static SpectrumProcessingWidget *widget(AnalyzerMainWindow &window)
    {
        return window.findChild<SpectrumProcessingWidget *>(QStringLiteral("widget"));
    }
    static QAction *action(AnalyzerMainWindow &window, const char *name)
    {
        return window.findChild<QAction *>(QLatin1String(name));
    }

public slots:
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_analyzermainwindow"), m_home.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        // German is the default language, and the expected texts below are in German.
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("de_DE"));
        // Catches the website action's URL; requestsBecomeSignals expects exactly one.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        const QString examples = QDir::cleanPath(PathManager::instance()->examplesPath());
        // The open dialog is expected to start in the examples folder, so that folder has to
        // exist.
        if (!QDir(examples).exists()) {
            QVERIFY(QDir().mkpath(examples));
            m_createdExamples = examples;
        }
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        if (!m_createdExamples.isEmpty())
            QDir(m_createdExamples).removeRecursively();
    }

    void init()
    {
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_files->isValid());
        QSettings().remove(QStringLiteral("analyzermain"));
        // A library with Quartz and Calcite; a count of 2 confirms the load finished.
        m_library = loadedLibrary({writeLibraryFolder(*m_files, "lib", {"Quartz", "Calcite"})});
        QCOMPARE(m_library->count(), 2);
        m_opened.clear();
    }

    void cleanup()
    {
        // Waits until no modal dialog is left, so a dialog a test forgot fails here rather than
        // blocking the next test.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_library.reset();
    }

    void formAndToolBar()
    {
        auto window = newWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Quilmet"));
        QCOMPARE(toolBarLayout(window->findChild<QToolBar *>(QStringLiteral("toolBar"))),
                 QStringLiteral("actionNewWindow | actionLoadSpectrum actionCloseSpectrum | actionClearSelected "
                                "actionExport | actionResetZoom actionAutoYZoom"));
        QStringList menus;
        for (QAction *menu : window->menuBar()->actions())
            menus << menu->menu()->objectName();
        QCOMPARE(menus, (QStringList{"menuFile", "menuTools", "menuHilfe", "menuLanguage"}));
        QCOMPARE(actionNames(window->findChild<QMenu *>("menuFile")),
                 (QStringList{"actionManageLibrary", "actionLoadSpectrum", "actionQuit", "actionQuitAll"}));
        QCOMPARE(actionNames(window->findChild<QMenu *>("menuTools")),
                 (QStringList{"actionShowScatter", "actionStartLCSearch"}));
        QCOMPARE(actionNames(window->findChild<QMenu *>("menuHilfe")),
                 (QStringList{"actionAbout", "|", "actionOpenWebsite"}));
        // Two language entries are expected.
        QCOMPARE(window->findChild<QMenu *>("menuLanguage")->actions().size(), 2);
        QCOMPARE(action(*window, "actionLoadSpectrum")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QVERIFY(!action(*window, "actionNewWindow")->icon().isNull());
        QVERIFY(widget(*window)->findChild<QWidget *>(QStringLiteral("buttonSaveResults"))->isHidden());
    }

    // At its minimum the window fits a 1366 x 768 screen less a panel and a
    // title bar; the controls column scrolls rather than being squeezed.
    void minimumSizeFitsASmallScreen()
    {
        auto window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto *controls = window->findChild<QWidget *>(QStringLiteral("leftScrollContents"));
        // The layout around the column knows its minimum width after the
        // first show, which makes the column wider.
        const QLayoutItem *column = widget(*window)->layout()->itemAt(0);
        // Retried because the column's minimum width is known only after the first layouts.
        QTRY_VERIFY2(column->minimumSize().width() > controls->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("%1 for %2").arg(column->minimumSize().width())
                                    .arg(controls->minimumSizeHint().width())));
        // Minimum heights settle only after the first layouts: the window is
        // resized again until it holds its minimum.
        QTRY_VERIFY((window->resize(window->minimumSizeHint()), window->size() == window->minimumSizeHint()));
        // The comma expression resizes first and then compares, so each retry resizes again until
        // the size holds.
        QVERIFY2(window->width() <= 1366 && window->height() <= 670,
                 qPrintable(QStringLiteral("%1 x %2").arg(window->width()).arg(window->height())));
        QVERIFY(controls->width() >= controls->minimumSizeHint().width());
        QVERIFY(controls->height() >= controls->minimumSizeHint().height());
    }

    void requestsBecomeSignals()
    {
        auto window = newWindow();
        QSignalSpy newWindows(window.get(), &AnalyzerMainWindow::newWindowRequested);
        QSignalSpy quits(window.get(), &AnalyzerMainWindow::quitRequested);
        action(*window, "actionNewWindow")->trigger();
        // New window and quit all only emit signals, and the window stays open. Quit alone hides
        // it.
        action(*window, "actionQuitAll")->trigger();
        QCOMPARE(newWindows.size(), 1);
        QCOMPARE(quits.size(), 1);
        action(*window, "actionQuit")->trigger();
        QVERIFY(!window->isVisible());
        action(*window, "actionOpenWebsite")->trigger();
        QCOMPARE(m_opened.size(), 1);
    }

    void openDialogStartsInExamplesThenAtTheLastFile()
    {
        auto window = newWindow();
        const QString path = writeSpectrumFile(*m_files, "first.txt");
        FileDialogSeen seen;
        answerFileDialog(path, &seen);
        window->openSpectrumFile();
        // Without a stored path (init removed the settings), the first dialog starts in the
        // examples folder.
        QCOMPARE(seen.directory, QDir::cleanPath(PathManager::instance()->examplesPath()));
        QCOMPARE(seen.title, QString::fromUtf8("Öffene Vergleichsspektrum"));
        QCOMPARE(seen.filters, (QStringList{"Raman-Spektren im CSV-Format (*.csv *.txt)", "Alle Dateien (*.*)"}));
        QCOMPARE(window->windowTitle(), QString::fromUtf8("[%1] — Quilmet").arg(path));
        // A file opened through the dialog is stored as the start of the next dialog.
        QCOMPARE(QSettings().value("analyzermain/loadSpectrumPath").toString(), path);
        QVERIFY(!widget(*window)->processedSpectrum().x.isEmpty());

        // An empty answer cancels. The dialog still offers the stored file, and the title keeps
        // it.
        answerFileDialog(QString(), &seen);
        window->openSpectrumFile();
        QCOMPARE(seen.selected, path);
        QCOMPARE(window->windowTitle(), QString::fromUtf8("[%1] — Quilmet").arg(path));
    }

    void unreadableFileKeepsSpectrumAndTitle_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each content is expected to fail with the same message, including comma decimals with
        // semicolons and a single point.
        QTest::newRow("text only") << QByteArray("Probe: Quarz\nkeine Zahlen hier\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("missing") << QByteArray("<missing>");
        QTest::newRow("decimal commas") << QByteArray("100,0;10,00\n101,5;12,50\n103,0;11,25\n");
        QTest::newRow("one point") << QByteArray("100.0 10.0\n");
    }

    void unreadableFileKeepsSpectrumAndTitle()
    {
        QFETCH(QByteArray, content);
        auto window = newWindow();
        const QString good = writeSpectrumFile(*m_files, "good.txt");
        window->loadSpectrum(good);
        const QString title = window->windowTitle();
        const QVector<double> shown = widget(*window)->processedSpectrum().y;

        // The "<missing>" row uses a path that is never written.
        const QString bad = content == "<missing>" ? m_files->filePath("missing.txt")
                                                   : writeFixture(*m_files, "bad.txt", content);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        window->loadSpectrum(bad);
        QCOMPARE(answerer.texts,
                 (QStringList{"Datei konnte nicht geladen werden. Unterstützt ist an dieser Stelle nur das CSV-Format."}));
        QCOMPARE(window->windowTitle(), title);
        // After a failed load, the earlier spectrum stays as it was.
        QCOMPARE(widget(*window)->processedSpectrum().y, shown);
    }

    void dropLoadsWithoutStoringThePath()
    {
        auto window = newWindow();
        QSettings().setValue("analyzermain/loadSpectrumPath", "/somewhere/chosen.txt");
        const QString path = writeSpectrumFile(*m_files, "dropped.csv");
        // A drop loads the file but leaves the stored open path untouched.
        emit widget(*window)->fileDroppedOnWidget(path);
        QCOMPARE(window->windowTitle(), QString::fromUtf8("[%1] — Quilmet").arg(path));
        QVERIFY(!widget(*window)->processedSpectrum().x.isEmpty());
        QCOMPARE(QSettings().value("analyzermain/loadSpectrumPath").toString(), QStringLiteral("/somewhere/chosen.txt"));
    }

    // "Schließen" empties the spectrum, ends its two-mineral search and
    // names no file in the title.
    void closingTheSpectrum()
    {
        auto window = newWindow();
        const QString path = writeSpectrumFile(*m_files, "shown.txt");
        window->loadSpectrum(path);
        // Starts a two-mineral search, so closing the spectrum has a search to end.
        widget(*window)->findChild<QAction *>("actionStartLCSearch")->trigger();
        QPointer<LCAnalysisProgressDialog> search(widget(*window)->findChild<LCAnalysisProgressDialog *>());
        QVERIFY(search);
        action(*window, "actionCloseSpectrum")->trigger();
        QVERIFY(widget(*window)->processedSpectrum().x.isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quilmet"));
        // The search dialog may take up to 30 s to go away.
        QTRY_VERIFY_WITH_TIMEOUT(!search, 30000);
    }

    void savesThePlotPicture_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // ".png" is added unless the name already ends in an image format, in any case.
        // "Gips_5.5mW" and "plot.xyz" get it, while "plot.PNG" keeps its name.
        QTest::newRow("without suffix") << "plot" << "plot.png";
        QTest::newRow("with suffix") << "plot.png" << "plot.png";
        QTest::newRow("suffix in capitals") << "plot.PNG" << "plot.PNG";
        QTest::newRow("dot in the name") << "Gips_5.5mW" << "Gips_5.5mW.png";
        QTest::newRow("suffix of no image format") << "plot.xyz" << "plot.xyz.png";
    }

    void savesThePlotPicture()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        auto window = newWindow();
        window->loadSpectrum(writeSpectrumFile(*m_files, "shown.txt"));
        FileDialogSeen seen;
        answerFileDialog(m_files->filePath(chosen), &seen);
        action(*window, "actionExport")->trigger();
        QCOMPARE(seen.filters, QStringList{"PNG-Bilder (*.png)"});
        QCOMPARE(seen.title, QStringLiteral("Bild speichern unter"));
        QImageReader reader(m_files->filePath(written));
        QCOMPARE(reader.format(), QByteArray("png"));
        // The picture is written at 2048 × 1152, whatever the window size.
        QCOMPARE(reader.size(), QSize(2048, 1152));
        QCOMPARE(QSettings().value("analyzermain/saveGraphPicture").toString(), m_files->filePath(written));

        // The next dialog starts at the picture last saved.
        answerFileDialog(QString(), &seen);
        action(*window, "actionExport")->trigger();
        QCOMPARE(seen.selected, m_files->filePath(written));
    }

    // The message names the picture and says why it was not written.
    void failedPictureIsShown()
    {
        auto window = newWindow();
        const QString path = m_files->filePath("no/such/folder/plot.png");
        FileDialogSeen seen;
        answerFileDialog(path, &seen);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        // The warning must appear, and it is kept out of the test log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^failed to save image to"));
        window->saveGraphPicture();
        QCOMPARE(answerer.texts.size(), 1);
        const QString named =
            QStringLiteral("Das Bild konnte nicht unter %1 gespeichert werden: ").arg(QDir::toNativeSeparators(path));
        QVERIFY2(answerer.texts[0].startsWith(named), qPrintable(answerer.texts[0]));
        // Text after the file name is required as the reason.
        QVERIFY2(answerer.texts[0].size() > named.size(), "no reason given");
        QVERIFY(!QFileInfo::exists(path));
        // The chosen path is stored even though saving failed.
        QCOMPARE(QSettings().value("analyzermain/saveGraphPicture").toString(), path);
    }

    // A name at the file system's length limit leaves no room for the
    // temporary file the picture is written to first.
    void failedPictureKeepsTheOldFile()
    {
        auto window = newWindow();
        // 247 letters plus ".png" make a 251-character name, which already holds content.
        const QString path = writeFixture(*m_files, QString(247, QLatin1Char('p')) + ".png", "kept");
        FileDialogSeen seen;
        answerFileDialog(path, &seen);
        // The file dialog asks before it names an existing file.
        MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^failed to save image to"));
        window->saveGraphPicture();
        QCOMPARE(answerer.texts.size(), 2);
        QCOMPARE(readWholeFile(path), QByteArray("kept"));
    }

    void addedSuffixAsksBeforeReplacing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    }

    // "plot" becomes "plot.png", which exists: asked as the dialog asks.
    void addedSuffixAsksBeforeReplacing()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        auto window = newWindow();
        const QString path = writeFixture(*m_files, "plot.png", "kept");
        answerFileDialog(m_files->filePath("plot"));
        MessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        window->saveGraphPicture();
        // The question names only the file name, not the folder.
        QCOMPARE(answerer.texts, QStringList{"plot.png existiert bereits. Soll sie ersetzt werden?"});
        QCOMPARE(readWholeFile(path) == "kept", !replaced);
        // When "kept" stays, the file is no image, so the reader's size is invalid.
        QCOMPARE(QImageReader(path).size(), replaced ? QSize(2048, 1152) : QSize());
    }

    void managerOpensByItselfOnlyForAnEmptyLibrary()
    {
        // Loaded with spectra: no manager.
        auto filled = newWindow();
        // Waiting gives a manager queued to open the time to appear.
        QTest::qWait(50);
        QVERIFY(!openManager(filled.get()));
        // A later load ending with spectra still opens no manager.
        emit m_library->dataChanged();
        QVERIFY(!openManager(filled.get()));

        // Loaded and empty: at once.
        m_library = loadedLibrary({});
        auto empty = newWindow();
        QTRY_VERIFY(openManager(empty.get()));
        openManager(empty.get())->reject();
        // A rejected manager is deleted rather than kept hidden.
        QTRY_VERIFY(empty->findChildren<LibraryManagementDialog *>().isEmpty());
        // Only once per window.
        emit m_library->dataChanged();
        QTest::qWait(50);
        QVERIFY(!openManager(empty.get()));
    }

    void managerOpensWhenTheRunningLoadEndsEmpty()
    {
        // Paths are emptied before the library exists, so the asynchronous load finds nothing. The
        // window is built while that load has not started.
        PathManager::instance()->setLibraryPaths({});
        m_library = QSharedPointer<RLibrary>::create();
        auto window = newWindow(); // still in its loading state
        QVERIFY(!openManager(window.get()));
        m_library->readLibraryFromDiskAsync();
        QTRY_VERIFY_WITH_TIMEOUT(openManager(window.get()), 20000);
    }

    void managerIsNewEachTimeAndOnePerWindow()
    {
        auto first = newWindow();
        auto second = newWindow();
        action(*first, "actionManageLibrary")->trigger();
        LibraryManagementDialog *manager = openManager(first.get());
        QVERIFY(manager);
        action(*first, "actionManageLibrary")->trigger();
        // Triggering again while one is open leaves a single manager.
        QCOMPARE(first->findChildren<LibraryManagementDialog *>().size(), 1);
        QVERIFY(!openManager(second.get()));

        QPointer<LibraryManagementDialog> closed(manager);
        manager->reject();
        // The pointer turns null once the rejected manager is deleted.
        QTRY_VERIFY(!closed);
        action(*first, "actionManageLibrary")->trigger();
        QVERIFY(openManager(first.get()));
        action(*second, "actionManageLibrary")->trigger();
        // Each window has its own manager.
        QVERIFY(openManager(second.get()) != openManager(first.get()));
        openManager(first.get())->reject();
        openManager(second.get())->reject();
    }

    void aboutBoxRunsModally()
    {
        auto window = newWindow();
        QWidget *parent = nullptr;
        // The handler records the dialog's parent and rejects it, so exec returns and the test
        // goes on.
        answerNextModal<AboutDialog>([&parent](AboutDialog *dialog) {
            parent = dialog->parentWidget();
            dialog->reject();
        });
        action(*window, "actionAbout")->trigger();
        QCOMPARE(parent, window.get());
        QTRY_VERIFY(window->findChildren<AboutDialog *>().isEmpty());
    }

    void englishTexts()
    {
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("en_GB"));
        QObject translators;
        loadTranslations(&translators);
        auto window = newWindow();
        QCOMPARE(action(*window, "actionQuitAll")->text(), QStringLiteral("&Quit and close all windows"));
        QCOMPARE(action(*window, "actionExport")->toolTip(), QStringLiteral("Exports the plot shown as a picture."));
        // Restores German, since the language setting lasts beyond this test and init does not
        // reset it.
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("de_DE"));
    }
};

QTEST_MAIN(TestAnalyzerMainWindow)
#include "tst_analyzermainwindow.moc"
