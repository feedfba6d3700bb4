// Dorrit's main window offscreen: the start directory, opening a measurement
// over unsaved changes, saving only what changed, closing, deleting only
// inside the tree browsed, browsing and removing the backups, and a report.
#include "backups.h"
#include "browsefixtures.h"
#include "fixtures.h"
#include "browsermainwindow.h"
#include "measurementfixtures.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "ratinglabel.h"
#include "reportgenerator.h"
#include "savedatabrowsemodel.h"
#include "savedatabrowsewidget.h"
#include "savedatadisplaywidget.h"
#include "savedatamodel.h"
#include "sharedresources.h"
#include "spectrumanalysiswindow.h"
#include "testenvironment.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QDirIterator>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextTable>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString ownerOnDisk(const QString &folder)
{
    SaveData data;
    return data.load(folder, SaveData::PartMetadata) ? data.metadata().owner : QStringLiteral("<none>");
}

// Answers the next message box with button and keeps its title and text.
struct Box
{
    QString title;
    QString text;
};
void answerBox(Box *seen, QMessageBox::StandardButton button, const QString &title = QString())
{
    // The handler must be registered before the action that shows the box, because the box's exec
    // blocks the caller; the box must offer button.
    answerNextModal<QMessageBox>(
        [seen, button](QMessageBox *box) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            box->button(button)->click();
        },
        title);
}

// Runs act and answers every message box that comes up meanwhile with
// answer, or with the button of the text buttonText where it has one (or
// closes it); returns the boxes' titles, and their texts in texts.
QStringList boxesDuring(const std::function<void()> &act, QMessageBox::StandardButton answer = QMessageBox::Cancel,
                        QStringList *texts = nullptr, const QString &buttonText = QString())
{
    // Collects the title of each box that is answered while act runs.
    QStringList titles;
    QTimer watch;
    watch.setInterval(10);
    // Every 10 ms during act's nested event loops, the active modal message box is answered. A
    // button whose text equals buttonText wins over the standard button answer, and a box with
    // neither is rejected. Clicking closes the box, so each box is recorded once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            titles << box->windowTitle();
            if (texts)
                *texts << box->text();
            for (QAbstractButton *button : box->buttons()) {
                if (!buttonText.isEmpty() && button->text() == buttonText)
                    return button->click();
            }
            if (QAbstractButton *button = box->button(answer))
                button->click();
            else
                box->reject();
        }
    });
    watch.start();
    act();
    // Stopping right after act keeps a box that comes up later from being answered and counted.
    watch.stop();
    return titles;
}

// The file names below folder, relative to it, with their contents.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, and subfolders are walked, so any file a save writes anywhere
    // below the folder shows up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // An unreadable file is kept under its name with a marker rather than skipped, so it still
        // counts among the keys.
        files.insert(QDir(folder).relativeFilePath(file.fileName()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// What a save leaves changed of a folder: the folder swapped in and the
// metadata written again.
struct FolderState
{
    // The folder's inode changes when a save swaps in a new folder, and the metadata file's inode
    // and modification time change when it is written again; equal states therefore mean that
    // nothing was written.
    ino_t folderInode = 0;
    ino_t metadataInode = 0;
    QDateTime metadataModified;
    QMap<QString, QByteArray> files;

    bool operator==(const FolderState &other) const
    {
        return folderInode == other.folderInode && metadataInode == other.metadataInode
               && metadataModified == other.metadataModified && files == other.files;
    }
};

ino_t inodeOf(const QString &path)
{
    struct stat status {};
    // 0 means the path could not be stat'ed, so two missing paths compare equal.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

FolderState folderState(const QString &folder)
{
    const QString metadata = folder + QStringLiteral("/metadata.json");
    return {inodeOf(folder), inodeOf(metadata), QFileInfo(metadata).lastModified(), filesBelow(folder)};
}

// Writes saved_date straight into metadata.json, past SaveData, so a test can start from a known
// saved date that any later save must exceed.
void setSavedDateOnDisk(const QString &folder, const QDateTime &saved)
{
    QFile file(folder + QStringLiteral("/metadata.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    root.insert(QStringLiteral("saved_date"), saved.toString(Qt::ISODate));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QJsonDocument(root).toJson()) > 0);
}

// The folders in the overwritten backups of every day.
QStringList overwrittenBackups()
{
    QStringList folders;
    // Backups lie as overwritten/<day>/<folder> below the backup base path; only the second level
    // is collected.
    QDirIterator days(backupBasePath() + QStringLiteral("overwritten"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (days.hasNext()) {
        const QString day = days.next();
        for (const QString &name : QDir(day).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << QDir::cleanPath(day + QLatin1Char('/') + name);
    }
    return folders;
}

// The value that the display's metadata table shows beside label.
QString metadataValueShown(BrowserMainWindow &window, const QString &label)
{
    const QStringList lines = window.findChild<QTextEdit *>(QStringLiteral("metadataTextEdit"))
                                  ->toPlainText()
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int at = lines.indexOf(label);
    return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QStringLiteral("<none>");
}

// What a user does to the measurement shown.
enum class Step {
    // Open does nothing beyond the selection done by the test; the first six steps must leave no
    // change to save, the rest must leave one.
    Open,
    PreviewItems,
    ScrollTree,
    MakeCurrent,
    CancelMetadata,
    AcceptMetadataUnchanged,
    EditOwner,
    EditRating,
    EditRemark,
    DeletePoint,
    SaveAnalysis
};

} // namespace

// Declared outside the anonymous namespace so that Step can serve as a QTest data column type.
Q_DECLARE_METATYPE(Step)

namespace {

// The window with its parts, scanned at root.
struct Dorrit
{
    // Members are set up in declaration order: browse and shown are looked up in the window, and
    // table in browse, so window must come first and browse before table.
    BrowserMainWindow window;
    SaveDataBrowseWidget *browse = window.findChild<SaveDataBrowseWidget *>(QStringLiteral("browseWidget"));
    SaveDataModel *shown = window.findChild<SaveDataModel *>();
    QTableView *table = browse->findChild<QTableView *>(QStringLiteral("tableView"));

    // With an empty root the window keeps whatever start directory it chooses for itself; the
    // first scan is awaited either way, and a scan that does not end aborts the program.
    explicit Dorrit(const QString &root = QString())
    {
        window.resize(1100, 700);
        window.show();
        if (!root.isEmpty())
            browse->selectSourceDirectory(root);
        if (!waitForScan(*browse->model()))
            qFatal("scan did not end");
    }

    QAction *action(const char *name) { return child<QAction>(&window, name); }

    // Selects the table row of folder; false when it is not shown.
    bool select(const QString &folder)
    {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            // Rows are matched by exact PathRole string equality; selecting a row is what asks the
            // window to open that measurement.
            if (table->model()->index(row, 0).data(SaveDataBrowseModel::PathRole).toString() == folder) {
                table->selectRow(row);
                return true;
            }
        }
        return false;
    }

    int rowsShown() const { return table->model()->rowCount(); }

    SaveDataDisplayWidget *display() { return window.findChild<SaveDataDisplayWidget *>(); }
    QTreeView *tree() { return child<QTreeView>(display(), "treeView"); }

    // Opens the context menu of the point at row and triggers its entry text.
    void pointMenu(int row, const QString &text)
    {
        // Old menus are deleted first so that findChild returns the menu just made by
        // doTreeContextMenu rather than an earlier one.
        qDeleteAll(display()->findChildren<QMenu *>());
        // The context menu is asked for at the centre of the row's rectangle, as a right click
        // there would.
        display()->doTreeContextMenu(tree()->visualRect(shown->index(row, 0)).center());
        for (QAction *entry : display()->findChild<QMenu *>()->actions()) {
            if (entry->text() == text)
                return entry->trigger();
        }
        qFatal("no menu entry %s", qPrintable(text));
    }

    // Edits the specimen data through the display's dialog; edit runs in
    // the dialog before Ok, or, with accept false, before Cancel.
    void editMetadata(const std::function<void(QDialog *)> &edit, bool accept = true)
    {
        // The dialog's exec blocks the click below, so the handler is registered first; it runs
        // edit and then presses Ok or Cancel in the dialog's button box.
        answerNextModal<QDialog>([edit, accept](QDialog *dialog) {
            edit(dialog);
            child<QDialogButtonBox>(dialog, "buttonBox")
                ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        });
        child<QPushButton>(display(), "buttonEditMetadata")->click();
    }

    // Analyses the selected point again and saves the analysis into it.
    void saveAnalysis()
    {
        QTimer poll;
        poll.setInterval(25);
        // The analysis window comes up as a top-level widget of its own once the button is
        // clicked. The timer polls every 25 ms during the click's event loops, stops at the first
        // visible analysis window so that saving is requested only once, and emits saveRequested
        // as that window's own save would.
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *analysis = qobject_cast<SpectrumAnalysisWindow *>(top); analysis && analysis->isVisible()) {
                    poll.stop();
                    emit analysis->saveRequested();
                    return;
                }
            }
        });
        poll.start();
        child<QPushButton>(display(), "buttonAnalyze")->click();
    }

    void perform(Step step)
    {
        switch (step) {
        case Step::Open:
            break;
        case Step::PreviewItems:
            // Shows each item below the second point and then goes back to the first point; these
            // are selection changes only, which must not count as changes.
            for (int item = 0; item < SaveDataModel::itemsPerSector; ++item)
                tree()->setCurrentIndex(shown->index(item, 0, shown->index(1, 0)));
            tree()->setCurrentIndex(shown->index(0, 0));
            break;
        case Step::ScrollTree:
            tree()->expandAll();
            // Expands every point and scrolls to the end of the tree; scrolling alone must not
            // mark the measurement changed.
            tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum());
            break;
        case Step::MakeCurrent:
            pointMenu(0, QStringLiteral("Als aktiv setzen"));
            break;
        case Step::CancelMetadata:
            editMetadata([](QDialog *dialog) { child<QLineEdit>(dialog, "EditOwner")->setText(QStringLiteral("x")); },
                         false);
            break;
        case Step::AcceptMetadataUnchanged:
            editMetadata([](QDialog *) {});
            break;
        case Step::EditOwner:
            editMetadata([](QDialog *dialog) { child<QLineEdit>(dialog, "EditOwner")->setText(QStringLiteral("Ost")); });
            break;
        case Step::EditRating:
            editMetadata([](QDialog *dialog) { child<RatingLabel>(dialog, "rating")->setRating(2); });
            break;
        case Step::EditRemark:
            editMetadata([](QDialog *dialog) {
                child<QTextEdit>(dialog, "tEditRemark")->setPlainText(QStringLiteral("Kristall mit Einschluss"));
            });
            break;
        case Step::DeletePoint:
            // Deleting a point asks first, so the Yes answer is registered before the menu entry
            // is triggered.
            answerNextModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
            pointMenu(1, QStringLiteral("Messung löschen"));
            break;
        case Step::SaveAnalysis:
            // The second point is made current so the analysis, and its saving, concern that
            // point.
            tree()->setCurrentIndex(shown->index(1, 0));
            saveAnalysis();
            break;
        }
    }

    // Opens folder and gives it unsaved changes.
    bool openAndEdit(const QString &folder, const QString &owner)
    {
        // False when the row is not found, or when selecting it did not open the folder, for
        // example while a question about unsaved changes kept the previous measurement. The new
        // owner is set through the model, as the specimen dialog would, and the result tells
        // whether that left unsaved changes.
        if (!select(folder) || shown->saveData().path() != folder)
            return false;
        SaveDataMetadata metadata = shown->saveData().metadata();
        metadata.owner = owner;
        shown->setMetadata(metadata);
        return shown->saveData().hasUnsavedChanges();
    }
};

} // namespace

class TestBrowserMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Serves as the application's save path, and so as the start directory when no other one is
    // stored.
    QTemporaryDir m_saveFolder;
    // URLs that the window hands to QDesktopServices while openUrl is installed as the handler for
    // file URLs; nothing is opened outside the test.
    QList<QUrl> m_opened;

public slots:
    // Called by name through setUrlHandler, so it must stay a slot taking a QUrl.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_saveFolder.isValid());
        // "&" and "<" show whether paths in boxes are escaped.
        isolateTestEnvironment(QStringLiteral("tst_browser <&> window"), m_home.path());
        allowSlowPdflatex();
        // Warnings are filtered as well, so the failures provoked below do not clutter the output.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        initSharedResources();
        PathManager::instance()->setSavePath(m_saveFolder.path());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Runs before every test function and drops the window's stored settings, so each window
    // starts from the save folder unless a test stores a directory itself.
    void init() { QSettings().remove(QStringLiteral("browsermainwindow")); }

    void startsInTheSaveFolderThenInTheChosenOne()
    {
        storeMeasurement(m_saveFolder.path(), QStringLiteral("saved"));
        QTemporaryDir chosen;
        storeMeasurement(chosen.path(), QStringLiteral("x"));
        storeMeasurement(chosen.path(), QStringLiteral("y"));
        {
            // The first window lives in its own scope and is destroyed before the second one is
            // made, which must pick up the directory stored meanwhile.
            Dorrit dorrit;
            QCOMPARE(dorrit.browse->sourceDirectory(), m_saveFolder.path());
            QCOMPARE(dorrit.window.windowTitle(), QStringLiteral("[%1] Dorrit").arg(m_saveFolder.path()));
            QCOMPARE(dorrit.rowsShown(), 1);
            QCOMPARE(dorrit.window.statusBar()->currentMessage(), QStringLiteral("Fertig."));

            FileDialogSeen seen;
            answerFileDialog(chosen.path(), &seen);
            dorrit.action("actionSelect_directory")->trigger();
            QVERIFY(seen.shown);
            // Choosing a directory stores it in the settings, and the title shows it in brackets.
            QCOMPARE(QSettings().value("browsermainwindow/active_directory").toString(), chosen.path());
            QCOMPARE(dorrit.window.windowTitle(), QStringLiteral("[%1] Dorrit").arg(chosen.path()));

            dorrit.action("actionBrowseBackups")->trigger();
            // Browsing the backups shows the backup path in the title, but the next window still
            // starts in the chosen directory, so the backups are not stored as the active
            // directory.
            QCOMPARE(dorrit.window.windowTitle(), QStringLiteral("[%1] Dorrit").arg(backupBasePath()));
        }
        Dorrit again;
        QCOMPARE(again.browse->sourceDirectory(), chosen.path());
        QCOMPARE(again.rowsShown(), 2);
        // Removes the measurement again so later tests that start in the save folder do not see
        // its row.
        QDir(m_saveFolder.path() + QStringLiteral("/saved")).removeRecursively();
    }

    void progressTexts()
    {
        Dorrit dorrit;
        dorrit.window.showLoadingProgress(10, 25);
        // The share is shown as a whole percent: 10 of 25 gives 40 and 1 of 3 gives 33, while
        // loading the last of the expected count shows the finished message instead.
        QCOMPARE(dorrit.window.statusBar()->currentMessage(), QStringLiteral("Lade Speicherdaten: 10 von etwa 25 (40%) ..."));
        dorrit.window.showLoadingProgress(1, 3);
        QCOMPARE(dorrit.window.statusBar()->currentMessage(), QStringLiteral("Lade Speicherdaten: 1 von etwa 3 (33%) ..."));
        dorrit.window.showLoadingProgress(3, 3);
        QCOMPARE(dorrit.window.statusBar()->currentMessage(), QStringLiteral("Fertig."));
    }

    void openingOverUnsavedChanges()
    {
        QTemporaryDir root;
        const QString a = storeMeasurement(root.path(), QStringLiteral("a"));
        const QString b = storeMeasurement(root.path(), QStringLiteral("b"));
        const QString c = storeMeasurement(root.path(), QStringLiteral("c"));
        Dorrit dorrit(root.path());

        QVERIFY(dorrit.select(a)); // no changes: no question
        QCOMPARE(dorrit.shown->saveData().path(), a);
        QVERIFY(dorrit.openAndEdit(a, QStringLiteral("Erste")));

        Box box;
        // Cancel keeps the measurement shown together with its changes, No drops them and opens
        // the selected row, and Yes writes them first; each answer is registered before the
        // selection that asks.
        answerBox(&box, QMessageBox::Cancel);
        QVERIFY(dorrit.select(b));
        QCOMPARE(box.title, QStringLiteral("Änderungen speichern?"));
        QCOMPARE(dorrit.shown->saveData().path(), a);
        QVERIFY(dorrit.shown->saveData().hasUnsavedChanges());
        // The row selected is not the measurement shown: nothing to delete.
        QVERIFY(!dorrit.action("actionDelete")->isEnabled());
        QVERIFY(dorrit.action("actionSave")->isEnabled());

        answerBox(&box, QMessageBox::No);
        QVERIFY(dorrit.select(c));
        QCOMPARE(dorrit.shown->saveData().path(), c);
        // The answer No left the disk alone: the owner is still the default from
        // StoredMeasurement.
        QCOMPARE(ownerOnDisk(a), QStringLiteral("Sammlung Nord"));

        // Yes writes the measurement shown and reloads its row, not the
        // selected one.
        QVERIFY(dorrit.openAndEdit(c, QStringLiteral("Dritte")));
        answerBox(&box, QMessageBox::Cancel);
        QVERIFY(dorrit.select(b));
        QCOMPARE(dorrit.shown->saveData().path(), c);
        answerBox(&box, QMessageBox::Yes);
        QVERIFY(dorrit.select(a));
        QCOMPARE(dorrit.shown->saveData().path(), a);
        QCOMPARE(ownerOnDisk(c), QStringLiteral("Dritte"));
        const SaveDataBrowseModel *model = dorrit.browse->model();
        // The row of the saved measurement shows the new owner without a new scan.
        QCOMPARE(model->index(model->rowOfPath(c), 0).data(SaveDataBrowseModel::OwnerRole).toString(),
                 QStringLiteral("Dritte"));
    }

    // "Änderungen speichern" is on exactly while the measurement shown has
    // changes to keep; saving writes them, stamps the folder's saved date
    // into the display and the table, and turns it off. Without changes
    // nothing is written and no backup made.
    void saveFollowsChanges_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("changes");
        QTest::newRow("opened") << Step::Open << false;
        QTest::newRow("items previewed") << Step::PreviewItems << false;
        QTest::newRow("tree scrolled") << Step::ScrollTree << false;
        QTest::newRow("point made current") << Step::MakeCurrent << false;
        QTest::newRow("specimen data typed, cancelled") << Step::CancelMetadata << false;
        QTest::newRow("specimen data accepted unchanged") << Step::AcceptMetadataUnchanged << false;
        QTest::newRow("owner edited") << Step::EditOwner << true;
        QTest::newRow("rating edited") << Step::EditRating << true;
        QTest::newRow("remark edited") << Step::EditRemark << true;
        QTest::newRow("point deleted") << Step::DeletePoint << true;
        QTest::newRow("analysis saved") << Step::SaveAnalysis << true;
    }

    void saveFollowsChanges()
    {
        QFETCH(Step, step);
        QFETCH(bool, changes);
        QTemporaryDir root;
        SaveData stored = measurement(2, 31);
        QVERIFY(stored.storeToFolder(root.path(), QStringLiteral("m"), SaveData::allSectors));
        const QString folder = stored.path();
        const QDateTime savedBefore(QDate(2020, 1, 2), QTime(3, 4, 5));
        // A known saved date in the past, so the stamp of a later save must be greater and must
        // change what is shown.
        setSavedDateOnDisk(folder, savedBefore);
        Dorrit dorrit(root.path());
        QAction *save = dorrit.action("actionSave");
        QVERIFY(!save->isEnabled());
        QVERIFY(dorrit.select(folder));
        QCOMPARE(dorrit.shown->saveData().path(), folder);
        const QLocale locale = QLocale::system();
        QCOMPARE(metadataValueShown(dorrit.window, QStringLiteral("Daten bearbeitet")),
                 locale.toString(savedBefore, QLocale::ShortFormat));
        const FolderState before = folderState(folder);
        const QStringList backupsBefore = filesBelow(backupBasePath()).keys();
        // Column 6 is the table's column for the saved date; its shown text is kept for comparison
        // after the save.
        const QString changedBefore =
            dorrit.browse->model()->index(dorrit.browse->model()->rowOfPath(folder), 6).data().toString();

        dorrit.perform(step);
        QCOMPARE(save->isEnabled(), changes);
        if (!changes) {
            save->trigger();
            // Equal states mean that neither the folder nor its metadata was replaced and no file
            // changed, and the unchanged list of backup files means that no backup was made.
            QCOMPARE(folderState(folder), before);
            QCOMPARE(filesBelow(backupBasePath()).keys(), backupsBefore);
            QVERIFY(!save->isEnabled());
            return;
        }

        save->trigger();
        QVERIFY(!save->isEnabled());
        QVERIFY(!dorrit.shown->saveData().hasUnsavedChanges());
        SaveData reread;
        QVERIFY(reread.load(folder, SaveData::PartMetadata));
        const QDateTime savedNow = reread.metadata().saved_date;
        // The save stamped a new saved date that lies after the one set on disk.
        QVERIFY(savedNow > savedBefore);
        QCOMPARE(metadataValueShown(dorrit.window, QStringLiteral("Daten bearbeitet")),
                 locale.toString(savedNow, QLocale::ShortFormat));
        const SaveDataBrowseModel *model = dorrit.browse->model();
        const QModelIndex changedColumn = model->index(model->rowOfPath(folder), 6);
        // The table sorts this column by the saved date in milliseconds since the epoch, which
        // must equal the stamp just written.
        QCOMPARE(changedColumn.data(SaveDataBrowseModel::SortRole).toLongLong(), savedNow.toMSecsSinceEpoch());
        QVERIFY(changedColumn.data().toString() != changedBefore);

        // Saving again without a change writes nothing.
        const FolderState saved = folderState(folder);
        const QStringList backupsSaved = filesBelow(backupBasePath()).keys();
        save->trigger();
        QCOMPARE(folderState(folder), saved);
        QCOMPARE(filesBelow(backupBasePath()).keys(), backupsSaved);
    }

    void failedWriteKeepsTheMeasurementShown()
    {
        QTemporaryDir root;
        // The measurement goes into a folder of its own, so that only this folder is made
        // immutable and the root with b stays writable.
        const QString a = storeMeasurement(root.path() + QStringLiteral("/locked"), QStringLiteral("a"));
        const QString b = storeMeasurement(root.path(), QStringLiteral("b"));
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.openAndEdit(a, QStringLiteral("Neu")));
        const QString locked = root.path() + QStringLiteral("/locked");
        // Marking the folder immutable makes the write fail; where the file system cannot do that,
        // the test is skipped rather than failed.
        if (!setImmutable(locked, true))
            QSKIP("this file system cannot mark a folder immutable");
        // The folder is unlocked whatever way the test ends, so the temporary folder can still be
        // removed.
        auto unlock = qScopeGuard([&] { setImmutable(locked, false); });

        Box question;
        // Both handlers are picked by title: the question is answered Yes and the failure that
        // follows Ok.
        answerBox(&question, QMessageBox::Yes, QStringLiteral("Änderungen speichern?"));
        Box failure;
        answerBox(&failure, QMessageBox::Ok, QStringLiteral("Fehler beim Speichern"));
        QVERIFY(dorrit.select(b));
        QCOMPARE(failure.title, QStringLiteral("Fehler beim Speichern"));
        // After the failed write the selection of b does not take effect, and the measurement
        // shown keeps its edits and stays savable.
        QCOMPARE(dorrit.shown->saveData().path(), a);
        QVERIFY(dorrit.shown->saveData().hasUnsavedChanges());
        QVERIFY(dorrit.action("actionSave")->isEnabled());
        QCOMPARE(dorrit.shown->saveData().metadata().owner, QStringLiteral("Neu"));

        // Closing: Yes with a failed write and Cancel keep the window open.
        answerBox(&question, QMessageBox::Yes, QStringLiteral("Änderungen speichern?"));
        answerBox(&failure, QMessageBox::Ok, QStringLiteral("Fehler beim Speichern"));
        // close returns false because the window refused the close event.
        QVERIFY(!dorrit.window.close());
        QVERIFY(dorrit.window.isVisible());
        answerBox(&question, QMessageBox::Cancel);
        // Quitting asks the same question; Cancel keeps the window as well.
        dorrit.action("actionQuit")->trigger();
        QVERIFY(dorrit.window.isVisible());
        answerBox(&question, QMessageBox::No);
        QVERIFY(dorrit.window.close());
        // The answer No lets the window close without writing, so the disk still holds the default
        // owner.
        QCOMPARE(ownerOnDisk(a), QStringLiteral("Sammlung Nord"));
    }

    void closingWithoutChangesAsksNothing()
    {
        Dorrit dorrit;
        QVERIFY(dorrit.window.close());
    }

    void failedOpenLeavesNothingToWriteOrDelete()
    {
        QTemporaryDir root;
        const QString a = storeMeasurement(root.path(), QStringLiteral("a"));
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.select(a));
        QSignalSpy reset(dorrit.shown, &SaveDataModel::modelReset);
        // Opening a folder that does not exist resets the model once and leaves no path and no
        // points.
        dorrit.window.openEntry(dorrit.shown, root.path() + QStringLiteral("/missing"));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(dorrit.shown->saveData().path(), QString());
        QCOMPARE(dorrit.shown->rowCount(), 0);
        dorrit.action("actionDelete")->trigger(); // would ask when it had a folder
        dorrit.action("actionSave")->trigger();
        QVERIFY(QFileInfo::exists(a + QStringLiteral("/metadata.json")));
        // Neither delete nor save acted on the empty path: the earlier measurement is still there
        // and nothing was made at the missing path.
        QVERIFY(!QFileInfo::exists(root.path() + QStringLiteral("/missing")));
    }

    void deletingInsideTheTree()
    {
        QTemporaryDir root;
        // The measurement lies in a subfolder of the root; deleting it must remove only the
        // measurement's folder and keep the subfolder.
        const QString a = storeMeasurement(root.path() + QStringLiteral("/2021"), QStringLiteral("a"));
        storeMeasurement(root.path(), QStringLiteral("b"));
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.select(a));
        QCOMPARE(dorrit.rowsShown(), 2);
        Box box;
        answerBox(&box, QMessageBox::Yes);
        dorrit.action("actionDelete")->trigger();
        QCOMPARE(box.title, QStringLiteral("Daten löschen"));
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(QFileInfo::exists(root.path() + QStringLiteral("/2021")));
        QCOMPARE(dorrit.rowsShown(), 1);
    }

    // The refusal for a selected row outside the tree; after switching the
    // directory no row is selected, and deleting does nothing at all.
    void deletingOutsideTheTreeIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("boxes");
        const QStringList refused{QStringLiteral("Nicht gelöscht")};
        QTest::newRow("the source directory") << "root" << refused;
        QTest::newRow("through a link out") << "link" << refused;
        QTest::newRow("after switching to the backups") << "backups" << QStringList();
        QTest::newRow("after switching to another directory") << "other" << QStringList();
    }

    void deletingOutsideTheTreeIsRefused()
    {
        QFETCH(QString, how);
        QTemporaryDir root;
        QTemporaryDir outside;
        QString target;
        // For "root" the measurement itself is the source directory, so its row is the root of the
        // tree browsed rather than an entry inside it.
        QString source = root.path();
        if (how == QLatin1String("root")) {
            target = storeMeasurement(root.path(), QStringLiteral("m"));
            source = target;
        } else if (how == QLatin1String("link")) {
            storeMeasurement(outside.path(), QStringLiteral("m"));
            // A link inside the root pointing outside it: the target's path lies inside the root
            // as text, but the folder it names lies outside.
            QVERIFY(QFile::link(outside.path(), root.path() + QStringLiteral("/link")));
            target = root.path() + QStringLiteral("/link/m");
        } else {
            target = storeMeasurement(root.path(), QStringLiteral("m"));
        }
        Dorrit dorrit(source);
        QVERIFY(dorrit.select(target));
        QCOMPARE(dorrit.shown->saveData().path(), target);
        if (how == QLatin1String("backups"))
            dorrit.action("actionBrowseBackups")->trigger();
        if (how == QLatin1String("other"))
            dorrit.browse->selectSourceDirectory(outside.path());

        QFETCH(QStringList, boxes);
        // Deleting is on only where a refusal is expected; after switching directories no row is
        // selected and the action is off.
        QCOMPARE(dorrit.action("actionDelete")->isEnabled(), !boxes.isEmpty());
        QStringList texts;
        // Yes would confirm any deletion, so the check that only the refusal comes up, or no box
        // at all, shows that nothing was offered for deletion.
        QCOMPARE(boxesDuring([&] { dorrit.action("actionDelete")->trigger(); }, QMessageBox::Yes, &texts), boxes);
        if (!boxes.isEmpty())
            QVERIFY(texts.first().contains(QDir::toNativeSeparators(target).toHtmlEscaped()));
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/metadata.json")));
        QCOMPARE(dorrit.shown->saveData().path(), target);
    }

    // A filter that hides the row of the measurement shown clears the
    // selection and nothing else: no question, no other measurement, the
    // edits kept, and "Eintrag löschen" off until the row is selected again.
    void filterHidingTheShownRow_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("without changes") << false;
        QTest::newRow("with unsaved changes") << true;
    }

    void filterHidingTheShownRow()
    {
        QFETCH(bool, edited);
        QTemporaryDir root;
        StoredMeasurement museum;
        museum.owner = QStringLiteral("Museum");
        museum.collectionId = QStringLiteral("K-008");
        const QString k08 = storeMeasurement(root.path(), QStringLiteral("Messung_08"), museum);
        StoredMeasurement nord;
        nord.collectionId = QStringLiteral("K-024");
        storeMeasurement(root.path(), QStringLiteral("Messung_24"), nord);
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.select(k08));
        QCOMPARE(dorrit.shown->saveData().path(), k08);
        QVERIFY(dorrit.action("actionDelete")->isEnabled());
        if (edited)
            QVERIFY(dorrit.openAndEdit(k08, QStringLiteral("Museum Ost")));
        const QString metadataShown =
            dorrit.window.findChild<QTextEdit *>(QStringLiteral("metadataTextEdit"))->toPlainText();

        auto *owner = child<QLineEdit>(dorrit.browse, "lineEditOwner");
        // "Museum" has no "n" while the other row's default owner has one, so typing "n" into the
        // owner filter hides only the row shown. With edits, the new owner exists only in the
        // model shown; the table still lists the owner on disk, so the row is hidden as well.
        QCOMPARE(boxesDuring([&] { QTest::keyClick(owner, 'n'); }), QStringList());
        QCOMPARE(dorrit.rowsShown(), 1);
        QCOMPARE(dorrit.browse->selectedRow(), -1);
        QVERIFY(!dorrit.table->selectionModel()->hasSelection());
        QCOMPARE(dorrit.shown->saveData().path(), k08);
        QCOMPARE(dorrit.shown->saveData().hasUnsavedChanges(), edited);
        QCOMPARE(dorrit.window.findChild<QTextEdit *>(QStringLiteral("metadataTextEdit"))->toPlainText(),
                 metadataShown);
        QVERIFY(!dorrit.action("actionDelete")->isEnabled());
        QCOMPARE(dorrit.action("actionSave")->isEnabled(), edited);

        const QMap<QString, QByteArray> before = filesBelow(root.path());
        // The action is off, and triggering it removes nothing and asks nothing.
        QCOMPARE(boxesDuring([&] { dorrit.action("actionDelete")->trigger(); }, QMessageBox::Yes), QStringList());
        QCOMPARE(filesBelow(root.path()), before);
        QCOMPARE(dorrit.shown->saveData().path(), k08);

        // The rows coming back bring no selection and no question.
        QCOMPARE(boxesDuring([&] { owner->clear(); }), QStringList());
        QCOMPARE(dorrit.rowsShown(), 2);
        QCOMPARE(dorrit.browse->selectedRow(), -1);
        QCOMPARE(dorrit.shown->saveData().path(), k08);
        QVERIFY(!dorrit.action("actionDelete")->isEnabled());

        // Selecting its row again, without changes to ask about, lets it go.
        if (!edited) {
            QVERIFY(dorrit.select(k08));
            QVERIFY(dorrit.action("actionDelete")->isEnabled());
            QCOMPARE(boxesDuring([&] { dorrit.action("actionDelete")->trigger(); }, QMessageBox::Yes),
                     QStringList{QStringLiteral("Daten löschen")});
            QVERIFY(!QFileInfo::exists(k08));
        }
    }

    // After a deletion the display is empty and nothing writes the folder
    // back; no other measurement opens by itself.
    void deleteThenSave()
    {
        QTemporaryDir root;
        const QString a = storeMeasurement(root.path(), QStringLiteral("a"));
        storeMeasurement(root.path(), QStringLiteral("b"));
        storeMeasurement(root.path(), QStringLiteral("c"));
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.openAndEdit(a, QStringLiteral("geändert")));
        QVERIFY(dorrit.action("actionSave")->isEnabled());

        // A confirmed deletion of a measurement with unsaved changes asks only whether to delete,
        // not whether to save first.
        QCOMPARE(boxesDuring([&] { dorrit.action("actionDelete")->trigger(); }, QMessageBox::Yes),
                 QStringList{QStringLiteral("Daten löschen")});
        QVERIFY(!QFileInfo::exists(a));
        QCOMPARE(dorrit.rowsShown(), 2);
        QCOMPARE(dorrit.browse->selectedRow(), -1);
        QCOMPARE(dorrit.shown->saveData().path(), QString());
        QCOMPARE(dorrit.shown->rowCount(), 0);
        QVERIFY(!dorrit.shown->saveData().hasUnsavedChanges());
        QCOMPARE(dorrit.window.findChild<QTextEdit *>(QStringLiteral("metadataTextEdit"))->toPlainText(), QString());
        QVERIFY(!dorrit.action("actionSave")->isEnabled());
        QVERIFY(!dorrit.action("actionDelete")->isEnabled());

        const QMap<QString, QByteArray> before = filesBelow(root.path());
        // Besides the save action, the display's own write and upgrade calls are made directly;
        // none may write the deleted folder back or ask anything.
        QCOMPARE(boxesDuring([&] {
                     dorrit.action("actionSave")->trigger();
                     dorrit.window.findChild<SaveDataDisplayWidget *>()->writeChangesToDisk();
                     dorrit.window.findChild<SaveDataDisplayWidget *>()->upgradeIfRequired();
                 }),
                 QStringList());
        QVERIFY(!QFileInfo::exists(a));
        QCOMPARE(filesBelow(root.path()), before);
        // With nothing shown, closing asks nothing and does not recreate the folder.
        QCOMPARE(boxesDuring([&] { QVERIFY(dorrit.window.close()); }), QStringList());
        QVERIFY(!QFileInfo::exists(a));
    }

    // Saving keeps the files the user put into the folder (a report saved
    // there, notes and a photo of a point); those of a deleted point stay
    // in the backup, and the save says where.
    void userFilesStayThroughSaves()
    {
        QTemporaryDir root;
        StoredMeasurement content;
        content.identifications = QStringList{QStringLiteral("Quarz"), QStringLiteral("Calcit")};
        const QString folder = storeMeasurement(root.path(), QStringLiteral("m"), content);
        // A report at the top of the folder, notes beside the first point and a photo beside the
        // second point; none of these files is written by SaveData.
        const QMap<QString, QByteArray> userFiles{
            {QStringLiteral("Bericht.pdf"), "%PDF-1.5 a report saved into the folder"},
            {QStringLiteral("Location1/Notizen.txt"), "Quarz, klar\n"},
            {QStringLiteral("Location2/Foto.jpg"), "a photo of the second point"},
        };
        for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file) {
            QFile out(folder + QLatin1Char('/') + file.key());
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.value()) == file.value().size());
        }
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.select(folder));

        dorrit.perform(Step::EditOwner);
        // Answering Ok would acknowledge a notice; the check expects that this save brings up no
        // box at all.
        QCOMPARE(boxesDuring([&] { dorrit.action("actionSave")->trigger(); }, QMessageBox::Ok), QStringList());
        // The pattern picks the user's files out of all the files below the folder; since both
        // lists come from QMap keys, both are sorted and compare in order.
        QCOMPARE(filesBelow(folder).keys().filter(QRegularExpression(QStringLiteral("^Bericht|/(Notizen|Foto)"))),
                 userFiles.keys());
        for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file)
            QCOMPARE(filesBelow(folder).value(file.key()), file.value());

        // Deletes the second point, so its folder with the photo must leave the measurement.
        dorrit.perform(Step::DeletePoint);
        const QStringList backupsBefore = overwrittenBackups();
        QStringList texts;
        QCOMPARE(boxesDuring([&] { dorrit.action("actionSave")->trigger(); }, QMessageBox::Ok, &texts),
                 QStringList{QStringLiteral("Hinweis zum Speichern")});
        QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Location1"});
        QCOMPARE(filesBelow(folder).value(QStringLiteral("Bericht.pdf")), userFiles.value("Bericht.pdf"));
        QCOMPARE(filesBelow(folder).value(QStringLiteral("Location1/Notizen.txt")),
                 userFiles.value("Location1/Notizen.txt"));
        // The new backup is what the overwritten backups list after the save minus what it listed
        // before; exactly one must be new.
        QStringList added = overwrittenBackups();
        for (const QString &backup : backupsBefore)
            added.removeAll(backup);
        QCOMPARE(added.size(), 1);
        const QString photo = added.first() + QStringLiteral("/Location2/Foto.jpg");
        QCOMPARE(readWholeFile(photo), userFiles.value("Location2/Foto.jpg"));
        // The notice after the save names where the photo went, with native separators.
        QVERIFY2(texts.first().contains(QDir::toNativeSeparators(photo)), qPrintable(texts.first()));
    }

    // A save over a folder that another program saved since it was opened
    // asks first, then says where that program's version went.
    void saveOverAnotherProgramsVersionSaysWhereItWent()
    {
        QTemporaryDir root;
        const QString folder = storeMeasurement(root.path(), QStringLiteral("m"));
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.select(folder));
        SaveData orvex;
        // A second SaveData loads and stores the same folder after the window opened it, as
        // another program saving meanwhile would.
        QVERIFY(orvex.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData));
        orvex.mutableMetadata()->mineral_comment = QStringLiteral("in Orvex gespeichert");
        QVERIFY(orvex.storeToFolder(root.path(), QStringLiteral("m"), SaveData::allSectors));

        dorrit.perform(Step::EditRating);
        QStringList texts;
        // The first box, which asks before replacing that version, is answered with its "Trotzdem
        // speichern" button, and the notice after it with Ok.
        QCOMPARE(boxesDuring([&] { dorrit.action("actionSave")->trigger(); }, QMessageBox::Ok, &texts,
                             QStringLiteral("Trotzdem speichern")),
                 (QStringList{QStringLiteral("Fassung eines anderen Programms ersetzen?"),
                              QStringLiteral("Hinweis zum Speichern")}));
        // Drops the text of the question, so the first text left is that of the notice.
        texts.removeFirst();
        QString orvexVersion;
        // The other program's version is found as the overwritten backup that holds its comment.
        for (const QString &path : overwrittenBackups()) {
            SaveData backup;
            if (backup.load(path, SaveData::PartMetadata)
                && backup.metadata().mineral_comment == QLatin1String("in Orvex gespeichert"))
                orvexVersion = path;
        }
        QVERIFY(!orvexVersion.isEmpty());
        QVERIFY2(texts.first().contains(QDir::toNativeSeparators(orvexVersion)), qPrintable(texts.first()));
        SaveData saved;
        QVERIFY(saved.load(folder, SaveData::PartMetadata));
        // The rating set by EditRating reached the disk over the other program's version.
        QCOMPARE(saved.metadata().rating, 2);
    }

    // At the window's first size, with no splitter sizes stored: each label
    // of the metadata table on one line, each value cell at least as wide
    // as the value's longest word, and a value that fits on one line. (The
    // 36-character identifier is wider than the pane at this size.)
    void metadataReadableAtTheFirstSize()
    {
        QSettings().remove(QStringLiteral("DorritApplication"));
        // Both groups are removed so that no stored window or splitter sizes apply and the first
        // size decides the layout.
        QSettings().remove(QStringLiteral("SaveDataDisplayWidget"));
        QTemporaryDir root;
        StoredMeasurement measurement;
        measurement.owner = QStringLiteral("Mineralogisches Museum");
        // The empty identification makes the first point one that holds only a spectrum, as
        // storeMeasurement writes it.
        measurement.identifications = QStringList{QString(), QStringLiteral("Quarz")};
        const QString folder = storeMeasurement(root.path(), QStringLiteral("Messung"), measurement);
        Dorrit dorrit(root.path());
        dorrit.window.resize(800, 600);
        QVERIFY(dorrit.select(folder));

        auto *metadata = dorrit.window.findChild<QTextEdit *>(QStringLiteral("metadataTextEdit"));
        QTextDocument *document = metadata->document();
        // Waits until the text edit has given its document a width, as the layout checks below
        // depend on it.
        QTRY_VERIFY(document->textWidth() > 0);
        // The cursor at the document's start finds the table only when the table is the first
        // thing in it; otherwise the blocks are searched until one lies in a table.
        QTextTable *table = QTextCursor(document).currentTable();
        for (QTextBlock block = document->begin(); !table && block.isValid(); block = block.next())
            table = QTextCursor(block).currentTable();
        QVERIFY(table);
        QAbstractTextDocumentLayout *layout = document->documentLayout();
        // Asking for the document size makes the layout place the table, so the cell widths and
        // line counts below are up to date.
        layout->documentSize(); // lays the table out
        const QFontMetricsF metrics(document->defaultFont());
        int valuesSeen = 0;
        for (int row = 0; row < table->rows(); ++row) {
            const QTextBlock label = table->cellAt(row, 0).firstCursorPosition().block();
            const QTextBlock value = table->cellAt(row, 1).firstCursorPosition().block();
            QVERIFY2(label.layout()->lineCount() == 1, qPrintable(label.text()));
            // Empty values need no check, and the identifier is too wide for the pane at this
            // size.
            if (value.text().isEmpty() || label.text() == QLatin1String("ID-Nummer"))
                continue;
            ++valuesSeen;
            const qreal cellWidth = layout->blockBoundingRect(value).width();
            qreal longestWord = 0;
            for (const QString &word : value.text().split(QLatin1Char(' ')))
                longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
            // The value's cell must be wide enough for its widest word, so no word has to be
            // broken.
            QVERIFY2(cellWidth >= longestWord, qPrintable(QStringLiteral("%1: %2 < %3").arg(value.text()).arg(cellWidth).arg(longestWord)));
            // Only a value whose whole text fits the cell must stay on one line; longer values may
            // wrap at blanks.
            if (metrics.horizontalAdvance(value.text()) <= cellWidth)
                QVERIFY2(value.layout()->lineCount() == 1, qPrintable(value.text()));
        }
        // Six values are checked, so a table that lost rows or values fails here.
        QCOMPARE(valuesSeen, 6);
    }

    void removingAllBackups()
    {
        // A backup is stored straight below the backup base path, so there is something to remove.
        storeMeasurement(backupBasePath() + QStringLiteral("unsaved/2024-01-01"), QStringLiteral("u"));
        Dorrit dorrit;

        Box box;
        answerBox(&box, QMessageBox::No);
        dorrit.action("actionRemoveAllBackups")->trigger();
        QCOMPARE(box.title, QStringLiteral("Daten löschen"));
        // The box is rich text, so the application name's "<", "&" and ">" must appear escaped.
        QVERIFY2(box.text.contains(QStringLiteral("tst_browser &lt;&amp;&gt; window")), qPrintable(box.text));
        QVERIFY(QFileInfo::exists(backupBasePath()));

        // A backup shown while the backups are removed is not written back.
        dorrit.action("actionBrowseBackups")->trigger();
        QVERIFY(waitForScan(*dorrit.browse->model()));
        // A backup is opened and edited, so that removing the backups meets unsaved changes.
        QVERIFY(dorrit.openAndEdit(QDir::cleanPath(backupBasePath() + QStringLiteral("unsaved/2024-01-01/u")),
                                   QStringLiteral("geändert")));
        // Yes removes every backup; the measurement shown goes with them, so the save after it has
        // nothing to write and does not create the base path again.
        answerBox(&box, QMessageBox::Yes);
        dorrit.action("actionRemoveAllBackups")->trigger();
        QVERIFY(!QFileInfo::exists(backupBasePath()));
        QCOMPARE(dorrit.shown->saveData().path(), QString());
        dorrit.action("actionSave")->trigger();
        QVERIFY(!QFileInfo::exists(backupBasePath()));
        // The tree still shows the removed backup path, and its new scan ends with no rows and the
        // finished message.
        QCOMPARE(dorrit.browse->sourceDirectory(), backupBasePath());
        QVERIFY(waitForScan(*dorrit.browse->model()));
        QCOMPARE(dorrit.rowsShown(), 0);
        QCOMPARE(dorrit.window.statusBar()->currentMessage(), QStringLiteral("Fertig."));
    }

    void reportWithPdflatex()
    {
        QTemporaryDir root;
        const QString a = storeMeasurement(root.path(), QStringLiteral("a"));
        Dorrit dorrit(root.path());
        QVERIFY(dorrit.select(a));
        // The report is made with the pdflatex found at this path.
        ReportGenerator::setPdflatexExecutablePath(QStringLiteral("/usr/bin/pdflatex"));
        const QString target = root.path() + QStringLiteral("/Bericht a.pdf");
        m_opened.clear();
        // Ok in the report dialog leads on to a file dialog, so its answer is registered from
        // within the report dialog's handler, before Ok is clicked.
        answerNextModal<QDialog>([&](QDialog *dialog) {
            answerFileDialog(target);
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        dorrit.action("actionGenerateReport")->trigger();
        QVERIFY(QFileInfo(target).size() > 0);
        // The finished report is handed to QDesktopServices once, and the handler installed in
        // initTestCase catches it instead of opening a viewer.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toLocalFile(), target);
    }
};

QTEST_MAIN(TestBrowserMainWindow)
#include "tst_browsermainwindow.moc"
