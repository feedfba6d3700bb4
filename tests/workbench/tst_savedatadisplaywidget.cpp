// The measurement display: previews, the context menu and its targets,
// metadata editing, writing back, deleting the folder and reports.
#include "backups.h"
#include "dialogdisplaysavedata.h"
#include "foldernames.h"
#include "generatereportdialog.h"
#include "measurementfixtures.h"
#include "modaldialogs.h"
#include "reportgenerator.h"
#include "savedatadisplaywidget.h"
#include "pathmanager.h"
#include "savedatamodel.h"
#include "sharedresources.h"
#include "spectrumanalysiswindow.h"
#include "spectrumfiles.h"
#include "storesteps.h"
#include "syntheticminerals.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What answerBox saw of a message box. The defaults, an empty title above all, mean that no box
// was shown.
struct BoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next message box with button and records what it showed.
void answerBox(BoxSeen *seen, QMessageBox::StandardButton button)
{
    answerNextModal<QMessageBox>([seen, button](QMessageBox *box) {
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        // A box without a default button reports NoButton instead of failing on the null pointer.
        seen->defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        // A box without the wanted button is rejected, so it closes and the test goes on instead
        // of waiting in the box's modal loop.
        if (QAbstractButton *answer = box->button(button))
            answer->click();
        else
            box->reject();
    });
}

// Separators become "-" and disabled entries get " (aus)", so one list comparison checks order,
// separators and enabled state together.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else
            texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (aus)"));
    }
    return texts;
}

// Returns the first action whose text matches exactly, including any trailing " ...". A missing
// entry stops the whole run through qFatal, so the return after it is never reached.
QAction *menuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no menu entry %s", qPrintable(text));
    return nullptr;
}

QJsonValue metadataOnDisk(const QString &folder, const QString &key)
{
    // Reads metadata.json straight from disk, without going through SaveData, so the test sees
    // exactly what was written. A file that cannot be opened gives Undefined, and text that is not
    // a JSON object gives an empty object, so the key is Undefined then too.
    QFile file(folder + QStringLiteral("/metadata.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(file.readAll()).object().value(key);
}

int versionOnDisk(const QString &folder)
{
    // Gives -1 when the key is missing or is not a number.
    return metadataOnDisk(folder, QStringLiteral("save_data_version")).toInt(-1);
}

void setVersionOnDisk(const QString &folder, int version)
{
    QFile file(folder + QStringLiteral("/metadata.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole object is read and the file closed first. The file is then reopened with Truncate,
    // so the other keys are kept and no bytes of the old, longer text remain.
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    root.insert(QStringLiteral("save_data_version"), version);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QJsonDocument(root).toJson()) > 0);
}

// The location folder below measurementFolder whose raw frame is frame;
// empty when none holds it.
QString folderHolding(const QString &measurementFolder, const QVector<quint16> &frame)
{
    // An empty point matches no folder, not even one holding an empty raw file.
    if (frame.isEmpty())
        return {};
    QByteArray bytes;
    // Builds the raw file's expected bytes, low byte first: the value 0x1234 gives 0x34, then
    // 0x12.
    for (quint16 value : frame)
        bytes.append(char(value & 0xff)).append(char(value >> 8));
    const QDir dir(measurementFolder);
    // Only folders named Location* are compared, in entryList's name order, and the first whose
    // raw frame matches byte for byte wins.
    for (const QString &name : dir.entryList({QStringLiteral("Location*")}, QDir::Dirs)) {
        QFile file(dir.filePath(name) + QStringLiteral("/data_ccd_raw.raw"));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return dir.filePath(name);
    }
    return {};
}

bool refuseEveryStep(const char *)
{
    // Set as storeStepHook, it refuses each step it is asked about, so the store fails.
    return false;
}

// Runs act on the next shown top-level window of type T, polling until it is up.
template <typename T>
void whenWindowShown(const std::function<void(T *)> &act, int attemptsLeft = 2400)
{
    // Each attempt waits 25 ms on a single-shot timer, so 2400 further attempts give about a
    // minute. The timer fires only while some event loop runs, so act can run while the caller is
    // held in a nested loop such as a dialog's. act gets the first visible top-level window of
    // type T. When the attempts run out nothing happens, and the caller's own check must catch
    // that.
    QTimer::singleShot(25, [act, attemptsLeft] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<T *>(window); shown && shown->isVisible()) {
                act(shown);
                return;
            }
        }
        if (attemptsLeft > 0)
            whenWindowShown<T>(act, attemptsLeft - 1);
    });
}

// The files opened inside folders from construction on (Linux inotify).
class OpenedFiles
{
public:
    // The descriptor is non-blocking, so take() returns once the queue is empty instead of waiting
    // for another open.
    explicit OpenedFiles(const QStringList &folders)
        : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders) {
            const int watch = inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), IN_OPEN);
            // One folder that cannot be watched makes the whole object invalid.
            if (watch < 0)
                m_descriptor = -1;
            // Keyed by watch descriptor, which every event carries, so that a bare file name can
            // be turned back into a full path.
            m_folders.insert(watch, folder);
        }
    }
    ~OpenedFiles()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    bool isValid() const { return m_descriptor >= 0; }

    // The paths of the files opened since the last call.
    QStringList take()
    {
        QStringList opened;
        // Aligned like inotify_event, so each record can be read in place.
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        // read() returns -1 once no event is queued, which ends the loop.
        while ((length = ::read(m_descriptor, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Only events that carry a name are kept, which are opens of files inside a
                // watched folder; an open of the folder itself has no name.
                if (event->len > 0)
                    opened << m_folders.value(event->wd) + QLatin1Char('/') + QFile::decodeName(event->name);
                // Each record is the fixed header plus len bytes of name, padding included.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    int m_descriptor;
    QMap<int, QString> m_folders;
};

// A pdflatex in folder that keeps the filled template as the PDF.
QString templateKeepingPdflatex(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("pdflatex"));
    QFile script(path);
    // The script copies report.tex to report.pdf in the folder it runs in, so the "PDF" is the
    // filled template as text and its placeholders can be checked. A failure to write the script
    // gives an empty path.
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\ncp report.tex report.pdf\n") < 0)
        return QString();
    script.close();
    // Without the owner's execute bit, the script could not be run as pdflatex.
    return script.setPermissions(script.permissions() | QFile::ExeOwner) ? path : QString();
}

// What happens while the analysis window is open, in analysisSavedIntoItsPoint.
enum class Meanwhile { Nothing, SelectAnother, DeleteEarlier, LoadAnother, DeleteAnalysed };

// How the loaded folder is altered before deleteFolder asks to remove it.
enum class Change { None, ReplacedByOther, MetadataGone, NestedMeasurement, Unremovable };

// The displayed widget with a model holding a measurement of two points.
struct Display
{
    // Members are destroyed in reverse order, so widget goes before the model it points at. The
    // data are put into the model before setModel, so the widget sees them when it attaches. It is
    // shown so that item rectangles and menu positions are real.
    explicit Display(const SaveData &data = SaveData())
    {
        model.saveData() = data;
        widget.resize(900, 600);
        widget.setModel(&model);
        widget.show();
    }

    QTreeView *tree() { return child<QTreeView>(&widget, "treeView"); }
    QStackedWidget *stack() { return child<QStackedWidget>(&widget, "previewStack"); }
    QModelIndex point(int row) { return model.index(row, 0); }
    // The child at row item under point row.
    QModelIndex item(int row, int item) { return model.index(item, 0, point(row)); }
    void select(const QModelIndex &index)
    {
        // Replaces the selection with the whole row, which the preview follows.
        tree()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Opens the context menu over index (or empty space) and returns it, or null.
    QMenu *openMenu(const QModelIndex &index)
    {
        // Without an index, the position is 5 pixels in from the bottom left corner of the
        // viewport, below the few rows that these measurements have.
        const QPoint pos = index.isValid() ? tree()->visualRect(index).center()
                                           : QPoint(5, tree()->viewport()->height() - 5);
        // Old menus are deleted first, so findChild returns the menu this call made, or null when
        // it made none.
        qDeleteAll(widget.findChildren<QMenu *>());
        widget.doTreeContextMenu(pos);
        return widget.findChild<QMenu *>();
    }

    SaveDataModel model;
    SaveDataDisplayWidget widget;
};

} // namespace

// Both enums need a metatype to serve as data columns.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Meanwhile)

class TestSaveDataDisplayWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // URLs that the file URL handler received in place of opening them; cleared before each test
    // function.
    QList<QUrl> m_opened;

    // A stored measurement of `points` points under a new temporary folder.
    SaveData storedMeasurement(QTemporaryDir &parent, int points, int seed)
    {
        // The returned copy carries the path that store gave it. A failed store stops the whole
        // run.
        SaveData data = measurement(points, seed);
        if (!data.store(parent.path(), SaveData::allSectors))
            qFatal("cannot store the fixture");
        return data;
    }

public slots:
    // A public slot, because setUrlHandler calls it by name through the meta-object.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_savedatadisplaywidget"), m_home.path());
        allowSlowPdflatex();
        initSharedResources();
        // File URLs come to openUrl, so no file browser or viewer starts.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    // Restores the default handling of file URLs.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        // Settings and opened URLs are reset before every test function.
        QSettings().clear();
        m_opened.clear();
    }

    void previewPerItem_data()
    {
        // Page 0 of the stack is the text preview, 1 the picture and 2 no preview. The rows cover
        // the point itself and each of the nine items under it, with the page each shows and, for
        // text, a piece it must contain.
        QTest::addColumn<int>("item"); // -1: the point itself
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("textPart");
        QTest::newRow("point: search picture") << -1 << 1 << QString();
        QTest::newRow("photo") << 0 << 1 << QString();
        QTest::newRow("graph") << 1 << 1 << QString();
        QTest::newRow("raw spectrum text") << 2 << 0 << QStringLiteral("\t");
        QTest::newRow("processed spectrum text") << 3 << 0 << QStringLiteral("\t");
        QTest::newRow("raw graph") << 4 << 1 << QString();
        QTest::newRow("sensor picture") << 5 << 1 << QString();
        QTest::newRow("identification table") << 6 << 0 << QStringLiteral("Automatisch identifiziert");
        QTest::newRow("result table picture") << 7 << 1 << QString();
        QTest::newRow("exposure table") << 8 << 0 << QStringLiteral("Belichtungszeit");
    }

    void previewPerItem()
    {
        QFETCH(int, item);
        QFETCH(int, page);
        QFETCH(QString, textPart);
        Display display(measurement(2, 3));
        // Nothing is selected at first, so the stack shows page 2.
        QCOMPARE(display.stack()->currentIndex(), 2);
        display.select(item < 0 ? display.point(1) : display.item(1, item));
        QCOMPARE(display.stack()->currentIndex(), page);
        if (page == 0)
            QVERIFY(child<QTextEdit>(&display.widget, "previewText")->toPlainText().contains(textPart));
        else
            QVERIFY(!child<QLabel>(&display.widget, "previewImage")->pixmap(Qt::ReturnByValue).isNull());
        // Clearing the selection goes back to page 2 and its label.
        display.tree()->selectionModel()->clearSelection();
        QCOMPARE(display.stack()->currentIndex(), 2);
        QCOMPARE(child<QLabel>(&display.widget, "label")->text(), QStringLiteral("Keine Vorschau verfügbar"));
    }

    // Dorrit shows of a point what its folder holds: beside a row picked by
    // hand that row's own score (the summary's "Quarz (2.28)"), not the best
    // row's; of a point holding only a picture no exposure values.
    void pointShowsWhatItsFolderHolds()
    {
        SaveData data = measurement(1, 7);
        SaveDataSector picked = data.sectors().at(0);
        // A point identified by hand: its auto suggestion is cleared but an auto score of 8.95 is
        // left, and its manual score is 2.28. The table must show 2.28 and not 8.95.
        picked.identification_data.mineral_suggested_auto.clear();
        picked.identification_data.auto_korrelation = 8.95;
        picked.identification_data.mineral_suggested_manual = QStringLiteral("Quarz");
        picked.identification_data.manual_korrelation = 2.28;
        picked.identification_data.mineral_final_identification = QStringLiteral("Quarz");
        data.updateCurrentSector(picked);
        // A second point holding only a picture. Its exposure table may show the heading, but no
        // value with a unit.
        data.addSector();
        data.updateCurrentSector(pictureSector(false));
        QTemporaryDir parent;
        QVERIFY(data.store(parent.path(), SaveData::allSectors));
        Display display;
        // Loaded from the folder, so the preview shows what the folder holds rather than the data
        // in memory.
        QVERIFY(display.model.load(data.path()));
        auto *preview = child<QTextEdit>(&display.widget, "previewText");

        // Item 6 is the identification table.
        display.select(display.item(0, 6));
        QCOMPARE(display.stack()->currentIndex(), 0);
        const QString identification = preview->toPlainText();
        QVERIFY2(identification.contains(QStringLiteral("2.28")), qPrintable(identification));
        QVERIFY2(!identification.contains(QStringLiteral("8.95")), qPrintable(identification));

        // Item 8 of the second point is its exposure table.
        display.select(display.item(1, 8));
        QCOMPARE(display.stack()->currentIndex(), 0);
        const QString exposure = preview->toPlainText();
        QVERIFY2(exposure.contains(QStringLiteral("Belichtungszeit")), qPrintable(exposure));
        for (const QString &unit : {QStringLiteral(" s"), QStringLiteral("e-/count"), QStringLiteral("°C")})
            QVERIFY2(!exposure.contains(unit), qPrintable(exposure));
    }

    void previewFollowsModelChangesAndNullPictures()
    {
        Display display(measurement(1, 3));
        display.select(display.item(0, 0));
        SaveDataSector sector = display.model.saveData().sectors().first();
        sector.with_laser = QImage();
        // updateCurrentSector writes the current point, so point 0 is made current first.
        display.model.setCurrentSectorIndex(0);
        display.model.updateCurrentSector(sector);
        // The preview follows the model's change without a new selection: a null picture gives the
        // image page with a placeholder text.
        QCOMPARE(display.stack()->currentIndex(), 1);
        QCOMPARE(child<QLabel>(&display.widget, "previewImage")->text(), QStringLiteral("<i>Kein Bild vorhanden</i>"));
    }

    void metadataShownEscaped()
    {
        Display empty;
        // With no measurement, the metadata view is empty.
        QCOMPARE(child<QTextEdit>(&empty.widget, "metadataTextEdit")->toPlainText(), QString());
        SaveData data = measurement(1, 2);
        data.mutableMetadata()->owner = QStringLiteral("<b>A & B</b>");
        Display display(data);
        const QString shown = child<QTextEdit>(&display.widget, "metadataTextEdit")->toPlainText();
        // The markup must appear as plain characters, so the owner was escaped and not rendered.
        QVERIFY2(shown.contains(QStringLiteral("<b>A & B</b>")), qPrintable(shown));
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("editVisible");
        QTest::addColumn<bool>("analyzeVisible");
        // The entries that every menu ends with.
        const QStringList always{QStringLiteral("Ordner im Datei-Browser anzeigen ..."),
                                 QStringLiteral("Für Bibliothek exportieren ..."),
                                 QStringLiteral("Bericht erzeugen ...")};
        const QStringList management{QStringLiteral("Als aktiv setzen"), QStringLiteral("Messung löschen"),
                                     QStringLiteral("-")};
        // 0 gives no menu and hides both buttons. 2 gives the point management and the closing
        // entries but no analysis; for a measurement never stored, the folder entry at index 3 is
        // disabled. 0xFFFF adds "Daten analysieren ..." with its separator and shows both buttons.
        QTest::newRow("0") << 0 << true << QStringList() << false << false;
        QStringList neverStored = management + always;
        neverStored[3] += QStringLiteral(" (aus)");
        QTest::newRow("2, never stored") << 2 << false << neverStored << false << false;
        const QStringList analysis{QStringLiteral("Daten analysieren ..."), QStringLiteral("-")};
        QTest::newRow("0xFFFF") << 0xFFFF << true << management + analysis + always << true << true;
    }

    void contextMenu()
    {
        QFETCH(int, allowed);
        QFETCH(bool, stored);
        QFETCH(QStringList, entries);
        QFETCH(bool, editVisible);
        QFETCH(bool, analyzeVisible);
        QTemporaryDir parent;
        Display display(stored ? storedMeasurement(parent, 2, 4) : measurement(2, 4));
        // Before setAllowedActions, both buttons show and no menu opens.
        QVERIFY(child<QPushButton>(&display.widget, "buttonEditMetadata")->isVisible());
        QVERIFY(child<QPushButton>(&display.widget, "buttonAnalyze")->isVisible());
        QVERIFY(!display.openMenu(display.point(1)));

        display.widget.setAllowedActions(allowed);
        QCOMPARE(child<QPushButton>(&display.widget, "buttonEditMetadata")->isVisible(), editVisible);
        QCOMPARE(child<QPushButton>(&display.widget, "buttonAnalyze")->isVisible(), analyzeVisible);
        QMenu *menu = display.openMenu(display.point(1));
        QCOMPARE(menu ? menuTexts(menu) : QStringList(), entries);
        // Expanded so that the child item has a rectangle. Items under a point get no menu.
        display.tree()->expand(display.point(0));
        QVERIFY(!display.openMenu(display.item(0, 2)));
    }

    void menuActionsOnTheirPoint()
    {
        QTemporaryDir parent;
        Display display(storedMeasurement(parent, 3, 5));
        display.widget.setAllowedActions(0xFFFF);

        // Each action works on the point under the menu, so "Als aktiv setzen" over row 1 makes
        // row 1 current.
        menuAction(display.openMenu(display.point(1)), QStringLiteral("Als aktiv setzen"))->trigger();
        QCOMPARE(display.model.saveData().currentSectorIndex(), 1);

        menuAction(display.openMenu(display.point(2)), QStringLiteral("Ordner im Datei-Browser anzeigen ..."))->trigger();
        // Folders are numbered from 1, so the third point opens Location3.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(display.model.saveData().path() + "/Location3")});

        BoxSeen seen;
        // Answering No leaves all three points.
        answerBox(&seen, QMessageBox::No);
        menuAction(display.openMenu(display.point(0)), QStringLiteral("Messung löschen"))->trigger();
        QCOMPARE(seen.title, QStringLiteral("Messung löschen"));
        QCOMPARE(seen.text, QStringLiteral("Der Messpunkt und alle enthaltenen Daten gehen verloren. Fortfahren?"));
        QCOMPARE(display.model.rowCount(), 3);

        // Taken before the delete, to show that the second point moves up to row 0.
        const QString second = display.model.saveData().sectors().at(1).identification_data.mineral_final_identification;
        answerBox(&seen, QMessageBox::Yes);
        menuAction(display.openMenu(display.point(0)), QStringLiteral("Messung löschen"))->trigger();
        QCOMPARE(display.model.rowCount(), 2);
        QCOMPARE(display.model.saveData().sectors().first().identification_data.mineral_final_identification, second);
        QVERIFY(display.model.saveData().isModified());
    }

    // Empty points are not written: a point's folder action opens the folder
    // written from it, and the report takes its pictures from there; an empty
    // point has no folder and says so.
    void folderOfAPointBehindAnEmptyOne()
    {
        QTemporaryDir parent;
        SaveData data = measurement(1, 31);
        // Row 1 stays empty and row 2 is filled, so the store writes row 0 as Location1 and row 2
        // as Location2.
        data.appendSector(); // kept for an exposure that never came
        data.appendSector();
        data.updateCurrentSector(measuredSector(32));
        QVERIFY(data.store(parent.path(), SaveData::allSectors));
        Display display(data);
        display.widget.setAllowedActions(2);
        const QString path = display.model.saveData().path();
        const QString show = QStringLiteral("Ordner im Datei-Browser anzeigen ...");

        BoxSeen seen;
        // Only the empty row 1 shows a box, so its handler is set just before that row. Rows 2 and
        // 0 open Location2 and then Location1, in that order.
        for (int row : {2, 1, 0}) {
            if (row == 1)
                answerBox(&seen, QMessageBox::Ok);
            menuAction(display.openMenu(display.point(row)), show)->trigger();
        }
        QCOMPARE(seen.text, QStringLiteral("Messpunkt Nr. 2 enthält keine Daten und hat daher keinen Ordner."));
        QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(path + "/Location2"), QUrl::fromLocalFile(path + "/Location1")}));
        // sectorFolderPath ends in a slash, and it is empty for a point without a folder.
        QCOMPARE(display.model.saveData().sectorFolderPath(2), path + "/Location2/");
        QCOMPARE(display.model.saveData().sectorFolderPath(1), QString());
        SaveData written;
        // Read back from disk, only two points exist, and the second holds row 2's frame.
        QVERIFY(written.load(path, SaveData::PartMetadata | SaveData::PartData));
        QCOMPARE(written.sectors().size(), 2);
        QCOMPARE(written.sectors().at(1).exposure_data.ccdRaw, data.sectors().at(2).exposure_data.ccdRaw);
    }

    // Each point's folder action opens the folder on disk that holds the
    // point's data, whatever was deleted or filled since the folder was
    // written; a point that no folder holds says so.
    void folderOfEachPoint_data()
    {
        // Each step is a word, alone or with numbers. "measure n" fills the current point with
        // fixture n, "new" adds a point, and "keep" adds one, passing the current index. "fill p
        // n" writes fixture n into point p. "save" and "load" store and reread the measurement,
        // and "remove" deletes its folder. "lose n" deletes Location n, and "delete n" deletes
        // point n through the menu. Points are numbered from 1.
        QTest::addColumn<QStringList>("steps");
        // Per point: the folder it opens, or the box it shows ("unsaved", "empty").
        QTest::addColumn<QStringList>("opens");
        const QStringList threeSaved{"measure 1", "new", "measure 2", "new", "measure 3", "save"};
        // Three points are saved as Location1 to Location3. Deleting point 1 before a save leaves
        // the other two in Location2 and Location3, with no renumbering until the measurement is
        // written again.
        QTest::newRow("delete before a save")
            << threeSaved + QStringList{"delete 1"} << QStringList{"Location2", "Location3"};
        QTest::newRow("delete in the middle before a save")
            << threeSaved + QStringList{"delete 2"} << QStringList{"Location1", "Location3"};
        // The save between the deletes writes the two remaining points anew, and the last point
        // must then open the folder that now holds its frame, Location2.
        QTest::newRow("delete, save, delete")
            << threeSaved + QStringList{"delete 1", "save", "delete 1"} << QStringList{"Location2"};
        QTest::newRow("delete in a loaded folder")
            << threeSaved + QStringList{"load", "delete 1"} << QStringList{"Location2", "Location3"};
        // The second point is kept empty for an exposure whose frame arrives after the save.
        QTest::newRow("frame into a kept location after a save")
            << QStringList{"measure 1", "new", "keep", "measure 3", "save", "fill 2 4"}
            << QStringList{"Location1", "unsaved", "Location2"};
        // At the save, point 2 is still empty, so after one save or two, points 1 and 3 are on
        // disk as Location1 and Location2. Point 2, filled afterwards, is unsaved, and point 3
        // opens Location2.
        QTest::newRow("frame into a kept location after two saves")
            << QStringList{"measure 1", "new", "keep", "measure 3", "save", "save", "fill 2 4"}
            << QStringList{"Location1", "unsaved", "Location2"};
        // Points added after the save: the filled one is unsaved, and the still empty one has no
        // folder.
        QTest::newRow("points never written")
            << QStringList{"measure 1", "save", "new", "measure 2", "new"}
            << QStringList{"Location1", "unsaved", "empty"};
        // Once the folder is removed, no point has a folder on disk. In the next row, Location2 is
        // gone before the load: its point is still read, but its folder is reported missing.
        QTest::newRow("folder removed from disk")
            << QStringList{"measure 1", "new", "measure 2", "save", "remove"} << QStringList{"unsaved", "unsaved"};
        // A point stored, whose folder went before the measurement was read.
        QTest::newRow("point's folder gone, then loaded")
            << threeSaved + QStringList{"lose 2", "load"} << QStringList{"Location1", "gone", "Location3"};
    }

    void folderOfEachPoint()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, opens);
        QTemporaryDir parent;
        Display display;
        display.widget.setAllowedActions(2);
        SaveDataModel &model = display.model;
        // One point to begin with, so the first "measure" has a current point to fill.
        model.addSector();
        for (const QString &step : qAsConst(steps)) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("measure")) {
                model.updateCurrentSector(measuredSector(words.at(1).toInt()));
            } else if (step == QLatin1String("new")) {
                model.addSector();
            } else if (step == QLatin1String("keep")) {
                model.addSector({model.saveData().currentSectorIndex()});
            } else if (words.first() == QLatin1String("fill")) {
                model.updateSector(words.at(1).toInt() - 1, measuredSector(words.at(2).toInt()));
            } else if (step == QLatin1String("save")) {
                QVERIFY(model.store(parent.path(), -1));
            } else if (step == QLatin1String("load")) {
                QVERIFY(model.load(model.saveData().path()));
            } else if (step == QLatin1String("remove")) {
                QVERIFY(model.saveData().removeFromDisk());
            } else if (words.first() == QLatin1String("lose")) {
                // Loading a measurement with a missing Location folder warns. The regular
                // expression matches only the start of that warning.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not descend")));
                QVERIFY(QDir(model.saveData().path() + QStringLiteral("/Location") + words.at(1)).removeRecursively());
            } else if (words.first() == QLatin1String("delete")) {
                BoxSeen seen;
                answerBox(&seen, QMessageBox::Yes);
                menuAction(display.openMenu(display.point(words.at(1).toInt() - 1)),
                           QStringLiteral("Messung löschen"))->trigger();
            } else {
                QFAIL(qPrintable(step));
            }
        }

        const QString path = model.saveData().path();
        QCOMPARE(model.rowCount(), opens.size());
        for (int row = 0; row < opens.size(); ++row) {
            const QString where = QStringLiteral("point %1: ").arg(row + 1);
            // Where the point's frame really is on disk, found without the widget.
            const QString holding = folderHolding(path, model.saveData().sectors().at(row).exposure_data.ccdRaw);
            const bool saysSo = opens.at(row) == QLatin1String("unsaved") || opens.at(row) == QLatin1String("empty")
                                || opens.at(row) == QLatin1String("gone");
            BoxSeen seen;
            if (saysSo)
                answerBox(&seen, QMessageBox::Ok);
            // Cleared for each row, so each check sees only that row's URL.
            m_opened.clear();
            menuAction(display.openMenu(display.point(row)), QStringLiteral("Ordner im Datei-Browser anzeigen ..."))
                ->trigger();
            if (!saysSo) {
                const QString folder = path + QLatin1Char('/') + opens.at(row);
                // The folder holding the data is checked before the opened URL, so a wrong table
                // row can be told apart from a wrong widget.
                QVERIFY2(holding == folder, qPrintable(where + QStringLiteral("its data are in \"%1\"").arg(holding)));
                QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
                continue;
            }
            // For a point that shows a box, no folder may hold its frame and no URL may be opened.
            QVERIFY2(holding.isEmpty(), qPrintable(where + QStringLiteral("its data are in \"%1\"").arg(holding)));
            QVERIFY2(m_opened.isEmpty(), qPrintable(where + m_opened.value(0).toString()));
            // Three texts, one for each case, under one title, with points numbered from 1.
            QString text = QStringLiteral("Messpunkt Nr. %1 ist noch nicht gespeichert. Sein Ordner entsteht beim "
                                          "nächsten Speichern.");
            if (opens.at(row) == QLatin1String("empty"))
                text = QStringLiteral("Messpunkt Nr. %1 enthält keine Daten und hat daher keinen Ordner.");
            else if (opens.at(row) == QLatin1String("gone"))
                text = QStringLiteral("Der Ordner von Messpunkt Nr. %1 lässt sich nicht lesen: Er fehlt.");
            QCOMPARE(seen.title, QStringLiteral("Kein Ordner"));
            QCOMPARE(seen.text, text.arg(row + 1));
        }
    }

    void exportOfAPointsProcessedSpectrum()
    {
        QTemporaryDir library;
        QVERIFY(library.isValid());
        SaveData data = measurement(3, 23);
        data.setCurrentSectorIndex(1);
        SaveDataSector expected = data.sectors().at(1);
        expected.identification_data.mineral_final_identification = QStringLiteral("Quarz");
        data.updateCurrentSector(expected);
        Display display(data);
        display.widget.setAllowedActions(2);
        QString proposedName;
        // The export dialog is answered as a plain QDialog and reached through the names of its
        // children.
        answerNextModal<QDialog>([&](QDialog *dialog) {
            proposedName = child<QLineEdit>(dialog, "name")->text();
            child<QLineEdit>(dialog, "libraryPath")->setText(library.path());
            child<QCheckBox>(dialog, "clearCache")->setChecked(false);
            dialog->accept();
        });
        menuAction(display.openMenu(display.point(1)), QStringLiteral("Für Bibliothek exportieren ..."))->trigger();
        // The proposed name is the point's final identification.
        QCOMPARE(proposedName, expected.identification_data.mineral_final_identification);
        const QStringList files = QDir(library.path()).entryList({QStringLiteral("*.txt")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const CSVSpectrum written = loadSpectrumFromCSV(library.filePath(files.first()));
        QCOMPARE(written.spectrum.x.size(), expected.exposure_data.processedSpectrum.x.size());
        const double first = expected.exposure_data.processedSpectrum.y.first();
        // The first value must match within a relative 1e-5, which leaves room for the number's
        // text form.
        QVERIFY(qAbs(written.spectrum.y.first() - first) <= 1e-5 * qAbs(first));
    }

    void deletingTheOnlyPointLeavesAnEmptyOne()
    {
        Display display(measurement(1, 5));
        display.widget.setAllowedActions(2);
        BoxSeen seen;
        answerBox(&seen, QMessageBox::Yes);
        menuAction(display.openMenu(display.point(0)), QStringLiteral("Messung löschen"))->trigger();
        QCOMPARE(display.model.rowCount(), 1);
        // Deleting the only point leaves one empty, unidentified point rather than none.
        QCOMPARE(display.point(0).data().toString(), QStringLiteral("Messpunkt Nr. 1 (nicht identifiziert)"));
    }

    void removedMenuTargetOnlyWarns_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("warning");
        // Each entry, with the warning it gives when its point has gone.
        QTest::newRow("current") << "Als aktiv setzen" << "invalid persistent model index to make current";
        QTest::newRow("delete") << "Messung löschen" << "invalid persistent model index to remove";
        QTest::newRow("folder") << "Ordner im Datei-Browser anzeigen ..." << "invalid persistent model index to show";
        QTest::newRow("export") << "Für Bibliothek exportieren ..." << "invalid persistent model index to export";
        QTest::newRow("report") << "Bericht erzeugen ..."
                                << "invalid persistent model index to generate report for";
    }

    void removedMenuTargetOnlyWarns()
    {
        QFETCH(QString, entry);
        QFETCH(QString, warning);
        QTemporaryDir parent;
        Display display(storedMeasurement(parent, 3, 6));
        display.widget.setAllowedActions(0xFFFF);
        display.model.setCurrentSectorIndex(0);
        // The menu is opened over row 2, and row 2 is removed before an entry is triggered, so the
        // menu's persistent index is invalid.
        QMenu *menu = display.openMenu(display.point(2));
        display.model.removeSector(2);
        // The snapshot is taken after the removal, so the comparison covers only the triggered
        // entry.
        const QMap<QString, QByteArray> onDisk = folderSnapshot(parent.path());

        // ignoreMessage also fails the test if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        menuAction(menu, entry)->trigger();
        // Nothing else happens: the rows, the current point, the opened URLs, the disk and the
        // modal widgets are all as before.
        QCOMPARE(display.model.rowCount(), 2);
        QCOMPARE(display.model.saveData().currentSectorIndex(), 0);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(folderSnapshot(parent.path()), onDisk);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void menuOverEmptySpaceOnlyWarns()
    {
        Display display(measurement(1, 6));
        display.widget.setAllowedActions(2);
        // Over empty space a menu still opens, but its target is invalid, so the action only
        // warns.
        QMenu *menu = display.openMenu(QModelIndex());
        QVERIFY(menu);
        QTest::ignoreMessage(QtWarningMsg, "invalid persistent model index to make current");
        menuAction(menu, QStringLiteral("Als aktiv setzen"))->trigger();
    }

    void resetKeepsTheSelectedItemRow()
    {
        QTemporaryDir parent;
        const SaveData first = storedMeasurement(parent, 2, 7);
        const SaveData second = storedMeasurement(parent, 1, 8);
        Display display;
        QVERIFY(display.model.load(first.path()));
        // Item 1 of point 1 in the first measurement; the second measurement has one point.
        display.select(display.item(1, 1));
        QVERIFY(display.model.load(second.path()));
        // After the reset, the same item row is selected under point 0, which is expanded and
        // shows its picture preview.
        QVERIFY(display.tree()->isExpanded(display.point(0)));
        const QModelIndexList selected = display.tree()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first(), display.item(0, 1));
        QCOMPARE(display.stack()->currentIndex(), 1);

        // A reset to an empty measurement leaves no preview behind.
        display.model.clear();
        // After clear() there is nothing to preview and no metadata.
        QCOMPARE(display.stack()->currentIndex(), 2);
        QCOMPARE(child<QTextEdit>(&display.widget, "metadataTextEdit")->toPlainText(), QString());
    }

    void editMetadata()
    {
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 1, 9).path()));
        // Counts metadataChanged, so that an accepted edit is seen to emit exactly once.
        QSignalSpy metadataSignals(&display.model, &SaveDataModel::metadataChanged);
        answerNextModal<QDialog>([](QDialog *dialog) {
            child<QLineEdit>(dialog, "EditOwner")->setText(QStringLiteral("<b>A & B</b>"));
            dialog->accept();
        });
        child<QPushButton>(&display.widget, "buttonEditMetadata")->click();
        // Accepting writes the owner into the model, marks the measurement unsaved and shows the
        // owner as text.
        QCOMPARE(display.model.saveData().metadata().owner, QStringLiteral("<b>A & B</b>"));
        QVERIFY(display.model.saveData().hasUnsavedChanges());
        QCOMPARE(metadataSignals.size(), 1);
        QVERIFY(child<QTextEdit>(&display.widget, "metadataTextEdit")->toPlainText().contains("<b>A & B</b>"));

        const SaveDataMetadata before = display.model.saveData().metadata();
        answerNextModal<QDialog>([](QDialog *dialog) {
            child<QLineEdit>(dialog, "EditOwner")->setText(QStringLiteral("niemand"));
            dialog->reject();
        });
        // A rejected dialog changes nothing.
        display.widget.editMetadata();
        QCOMPARE(display.model.saveData().metadata().owner, before.owner);
    }

    // A measurement without a found date keeps none through an edit of its
    // metadata; a date that the user sets is written and read back.
    void foundDateThroughAnEdit_data()
    {
        QTest::addColumn<QDate>("set");
        QTest::addColumn<QString>("onDisk");
        // A missing found date reads as an empty string, which metadataOnDisk also gives for an
        // absent key. A date that is set is written as year-month-day.
        QTest::newRow("left unknown") << QDate() << QString();
        QTest::newRow("set by the user") << QDate(1998, 6, 15) << QStringLiteral("1998-06-15");
    }

    void foundDateThroughAnEdit()
    {
        QFETCH(QDate, set);
        QFETCH(QString, onDisk);
        QTemporaryDir parent;
        SaveData data = measurement(1, 26);
        data.mutableMetadata()->found_date = QDate();
        data.mutableMetadata()->found_date_year_only = false;
        QVERIFY(data.store(parent.path(), SaveData::allSectors));
        Display display;
        display.widget.setAllowedActions(0xFFFF);
        QVERIFY(display.model.load(data.path()));
        answerNextModal<QDialog>([set](QDialog *dialog) {
            child<QLineEdit>(dialog, "EditOwner")->setText(QStringLiteral("neu"));
            if (set.isValid())
                child<QDateEdit>(dialog, "dEditFoundDate")->setDate(set);
            // Ok through the button box, as a user would click it.
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        child<QPushButton>(&display.widget, "buttonEditMetadata")->click();
        // Writes into the loaded folder.
        display.widget.writeChangesToDisk();
        QCOMPARE(metadataOnDisk(data.path(), QStringLiteral("owner")).toString(), QStringLiteral("neu"));
        QCOMPARE(metadataOnDisk(data.path(), QStringLiteral("found_date")).toString(), onDisk);
        SaveData reread;
        QVERIFY(reread.load(data.path(), SaveData::PartMetadata));
        QCOMPARE(reread.metadata().found_date, set);
        // The year-only flag stays off in both rows.
        QVERIFY(!reread.metadata().found_date_year_only);
    }

    void querySaveChanges()
    {
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 2, 10).path()));
        // An unchanged measurement gives No, without a box.
        QCOMPARE(display.widget.querySaveChanges(), QMessageBox::No);
        display.model.removeSector(0);
        BoxSeen seen;
        answerBox(&seen, QMessageBox::Cancel);
        // The answer given in the box is what querySaveChanges returns.
        QCOMPARE(display.widget.querySaveChanges(), QMessageBox::Cancel);
        QCOMPARE(seen.title, QStringLiteral("Änderungen speichern?"));
        QCOMPARE(seen.text,
                 QStringLiteral("Die ausgewählten Speicherdaten wurden geändert. Möchten Sie die Änderungen speichern?"));
    }

    void folderSplit_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        // The path is split at its last slash. A folder right under the root gets "/" as its
        // parent, and dots do not split the name.
        QTest::newRow("nested") << "/daten/raman/M-1" << "/daten/raman" << "M-1";
        QTest::newRow("under the root") << "/M-1" << "/" << "M-1";
        QTest::newRow("dots in the name") << "/daten/a.b/M.1" << "/daten/a.b" << "M.1";
    }

    void folderSplit()
    {
        QFETCH(QString, folder);
        QFETCH(QString, parent);
        QFETCH(QString, name);
        const FolderLocation location = splitFolderPath(folder);
        QCOMPARE(location.parent, parent);
        QCOMPARE(location.name, name);
    }

    void writeBackIntoTheLoadedFolder()
    {
        QTemporaryDir parent;
        Display display;
        // A name with a space and a '#', to show that the write keeps the folder's own name.
        const QString folder = parent.filePath(QStringLiteral("eigener Name #1"));
        SaveData data = measurement(2, 11);
        QVERIFY(data.storeToFolder(parent.path(), QStringLiteral("eigener Name #1"), SaveData::allSectors));
        QVERIFY(display.model.load(folder));
        // Backups are cleared, so the search below finds only the backup from this write.
        QDir(backupBasePath()).removeRecursively();

        display.model.removeSector(0);
        display.widget.writeChangesToDisk();
        QVERIFY(!display.model.saveData().hasUnsavedChanges());
        QCOMPARE(display.model.saveData().path(), folder);
        // No sibling folder appears, because the measurement is written back into the same folder.
        QCOMPARE(QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("eigener Name #1")});
        SaveData reread;
        QVERIFY(reread.load(folder, SaveData::PartMetadata));
        QCOMPARE(reread.sectors().size(), 1);
        // The old folder went to the backups.
        QDirIterator backups(backupBasePath(), {QStringLiteral("metadata.json")}, QDir::Files,
                             QDirIterator::Subdirectories);
        QVERIFY(backups.hasNext());
        SaveData old;
        // The first metadata.json under the backups holds the old two-point version.
        QVERIFY(old.load(QFileInfo(backups.next()).path(), SaveData::PartMetadata));
        QCOMPARE(old.sectors().size(), 2);
    }

    void writeBackWithoutPathDoesNothing()
    {
        Display display(measurement(1, 12));
        display.widget.writeChangesToDisk();
        // A measurement that was never stored has no folder to write to, and no box is shown.
        QVERIFY(display.model.saveData().path().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A write-back of a measurement unchanged since it was read leaves its
    // folder alone and makes no backup.
    void writeBackWithoutChangesWritesNothing()
    {
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 2, 33).path()));
        // Backups are removed, so that the absence of their folder proves none was made.
        QDir(backupBasePath()).removeRecursively();
        const QMap<QString, QByteArray> before = folderSnapshot(parent.path());
        display.widget.writeChangesToDisk();
        QCOMPARE(folderSnapshot(parent.path()), before);
        QVERIFY(!QFileInfo::exists(backupBasePath()));
    }

    // After a store the metadata shown carry the saved date that the store
    // wrote, whichever way the measurement was stored.
    void savedDateShownAfterAStore_data()
    {
        QTest::addColumn<bool>("writeBack");
        QTest::newRow("written back by the display") << true;
        QTest::newRow("stored through the model") << false;
    }

    void savedDateShownAfterAStore()
    {
        QFETCH(bool, writeBack);
        QTemporaryDir parent;
        SaveData data = storedMeasurement(parent, 2, 32);
        // An old saved date is put into the copy in memory, and the display shows it before the
        // store.
        const QDateTime savedBefore(QDate(2020, 1, 2), QTime(3, 4, 5));
        data.mutableMetadata()->saved_date = savedBefore;
        Display display(data);
        const auto shownSavedDate = [&display] {
            const QStringList lines = child<QTextEdit>(&display.widget, "metadataTextEdit")
                                          ->toPlainText()
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const int at = lines.indexOf(QStringLiteral("Daten bearbeitet"));
            return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QStringLiteral("<none>");
        };
        const QLocale locale = QLocale::system();
        QCOMPARE(shownSavedDate(), locale.toString(savedBefore, QLocale::ShortFormat));

        // Removing a point gives the store a change to write.
        display.model.removeSector(1);
        if (writeBack)
            display.widget.writeChangesToDisk();
        else
            QVERIFY(display.model.store(parent.path(), -1));
        QVERIFY(!display.model.saveData().hasUnsavedChanges());
        SaveData reread;
        QVERIFY(reread.load(data.path(), SaveData::PartMetadata));
        // The store wrote a newer saved date, and the display now shows that date in the system's
        // short format.
        QVERIFY(reread.metadata().saved_date > savedBefore);
        QCOMPARE(shownSavedDate(), locale.toString(reread.metadata().saved_date, QLocale::ShortFormat));
    }

    void failingWriteWarnsAndStaysModified()
    {
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 2, 13).path()));
        const QMap<QString, QByteArray> before = folderSnapshot(parent.path());
        display.model.removeSector(1);
        BoxSeen seen;
        answerBox(&seen, QMessageBox::Ok);
        // Every store step is refused. The hook is reset right after, so later tests store
        // normally.
        storeStepHook = refuseEveryStep;
        display.widget.writeChangesToDisk();
        storeStepHook = nullptr;
        QCOMPARE(seen.title, QStringLiteral("Fehler beim Speichern"));
        QCOMPARE(seen.text, QStringLiteral("Die Änderungen konnten nicht gespeichert werden. Festplatte voll oder "
                                           "keine Zugriffsrechte?"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        // A failed write leaves the measurement unsaved and its folder byte for byte as before.
        QVERIFY(display.model.saveData().hasUnsavedChanges());
        QCOMPARE(folderSnapshot(parent.path()), before);
    }

    void deleteFolder_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("removed");
        // Only an unchanged folder is removed; every other change keeps it.
        QTest::newRow("unchanged folder") << Change::None << true;
        QTest::newRow("replaced by another measurement") << Change::ReplacedByOther << false;
        QTest::newRow("metadata.json gone") << Change::MetadataGone << false;
        QTest::newRow("measurement nested inside") << Change::NestedMeasurement << false;
        QTest::newRow("folder cannot be removed") << Change::Unremovable << false;
    }

    void deleteFolder()
    {
        QFETCH(Change, change);
        QFETCH(bool, removed);
        QTemporaryDir parent;
        // A neighbour in the same parent, which must survive every row.
        const SaveData neighbour = storedMeasurement(parent, 1, 14);
        SaveData data = measurement(2, 15);
        // A name with HTML characters, to check that the question escapes the path.
        QVERIFY(data.storeToFolder(parent.path(), QStringLiteral("<i>A & B"), SaveData::allSectors));
        const QString folder = data.path();
        Display display;
        QVERIFY(display.model.load(folder));

        QString lockedFile;
        switch (change) {
        case Change::ReplacedByOther:
            // The same path, now holding another measurement.
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(measurement(1, 16).storeToFolder(parent.path(), QStringLiteral("<i>A & B"), SaveData::allSectors));
            break;
        case Change::MetadataGone:
            QVERIFY(QFile::remove(folder + QStringLiteral("/metadata.json")));
            break;
        case Change::NestedMeasurement:
            // A measurement stored below Location1.
            QVERIFY(measurement(1, 17).store(folder + QStringLiteral("/Location1"), SaveData::allSectors));
            break;
        case Change::Unremovable:
            lockedFile = folder + QStringLiteral("/metadata.json");
            // The immutable flag keeps the file from being removed. setImmutable returns false
            // where the file system cannot set it.
            if (!setImmutable(lockedFile, true))
                QSKIP("this file system cannot mark a file immutable");
            break;
        case Change::None:
            break;
        }
        // The snapshot is taken after the change, so the comparison covers only the delete.
        const QMap<QString, QByteArray> before = folderSnapshot(parent.path());

        BoxSeen question;
        BoxSeen report;
        answerNextModal<QMessageBox>([&](QMessageBox *box) {
            question.title = box->windowTitle();
            question.text = box->text();
            question.defaultButton = box->standardButton(box->defaultButton());
            // The handler for the report box is set from inside the question's handler, so it is
            // waiting when that box comes. The question is then answered Yes.
            if (!removed)
                answerBox(&report, QMessageBox::Ok);
            box->button(QMessageBox::Yes)->click();
        });
        if (!removed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not removing|Removing .* failed"));
        display.widget.deleteLoadedDataFromDisk();
        // The flag is taken off so that the temporary folder can be deleted.
        if (!lockedFile.isEmpty())
            QVERIFY(setImmutable(lockedFile, false));

        QCOMPARE(question.title, QStringLiteral("Daten löschen"));
        QCOMPARE(question.text, QStringLiteral("<p>Alle Daten in</p><p><tt>%1</tt></p><p>wirklich löschen?</p>")
                                    .arg(QDir::toNativeSeparators(folder).toHtmlEscaped()));
        // The question defaults to No.
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QCOMPARE(QFileInfo::exists(folder), !removed);
        if (removed) {
            QVERIFY(report.title.isEmpty());
        } else {
            QCOMPARE(report.title, QStringLiteral("Daten nicht gelöscht"));
            QCOMPARE(report.icon, QMessageBox::Warning);
            QVERIFY(report.text.contains(QDir::toNativeSeparators(folder).toHtmlEscaped()));
            // Except with the immutable file, a folder that is kept is left byte for byte as it
            // was.
            if (change != Change::Unremovable)
                QCOMPARE(folderSnapshot(parent.path()), before);
        }
        QVERIFY(QFileInfo::exists(neighbour.path() + QStringLiteral("/metadata.json")));
        // Deleting from disk keeps the model's two points.
        QCOMPARE(display.model.rowCount(), 2);
    }

    void deleteFolderAnsweredNo()
    {
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 1, 18).path()));
        BoxSeen seen;
        answerBox(&seen, QMessageBox::No);
        display.widget.deleteLoadedDataFromDisk();
        QCOMPARE(seen.title, QStringLiteral("Daten löschen"));
        // Answering No keeps the folder.
        QVERIFY(QFileInfo::exists(display.model.saveData().path()));
    }

    void reportWithoutPointsAsksForOne()
    {
        Display display;
        BoxSeen seen;
        answerBox(&seen, QMessageBox::Ok);
        // With nothing selected, the report asks for a point first.
        display.widget.generateReportAdvancedSelected();
        QCOMPARE(seen.title, QStringLiteral("Messpunkt auswählen"));
        QCOMPARE(seen.text, QStringLiteral("Bitte wählen Sie zuerst einen Messpunkt aus."));
        QCOMPARE(seen.icon, QMessageBox::Information);
    }

    // An old folder is rewritten before the dialog opens; the dialog fails
    // once, then makes the report of the selected point and opens it.
    void reportOfTheSelectedPoint()
    {
        QTemporaryDir parent;
        const SaveData stored = storedMeasurement(parent, 2, 19);
        // Version 10 makes the folder old. It must read 11, with a backup, by the time the dialog
        // shows.
        setVersionOnDisk(stored.path(), 10);
        QDir(backupBasePath()).removeRecursively();
        Display display;
        QVERIFY(display.model.load(stored.path()));
        display.select(display.item(1, 3));
        QCOMPARE(display.widget.selectedSectionRow(), 1);
        const QString target = parent.filePath(QStringLiteral("Bericht #2 Quarz.pdf"));
        // A pdflatex path that does not exist, so the first attempt fails.
        ReportGenerator::setPdflatexExecutablePath(parent.filePath(QStringLiteral("kein-pdflatex")));

        int versionWhenShown = -1;
        bool backupWhenShown = false;
        BoxSeen failure;
        answerNextModal<QDialog>([&](QDialog *dialog) {
            // Read when the dialog appears, to prove that the rewrite came before it.
            versionWhenShown = versionOnDisk(stored.path());
            backupWhenShown = QDirIterator(backupBasePath(), {QStringLiteral("metadata.json")}, QDir::Files,
                                           QDirIterator::Subdirectories)
                                  .hasNext();
            auto *ok = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
            auto *pdflatex = child<QLineEdit>(dialog, "pdflatexPath");
            // The file dialog's answer must be waiting before Ok asks for the target.
            answerFileDialog(target);
            // Answers the failure box, points the dialog at /usr/bin/pdflatex and queues another
            // target answer. It then clicks Ok again from a zero timer, so that click comes after
            // the box has closed.
            answerNextModal<QMessageBox>([&, ok, pdflatex](QMessageBox *box) {
                failure.title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
                pdflatex->setText(QStringLiteral("/usr/bin/pdflatex"));
                answerFileDialog(target);
                QTimer::singleShot(0, ok, &QPushButton::click);
            });
            ok->click();
        });
        display.widget.generateReportAdvancedSelected();

        QCOMPARE(versionWhenShown, 11);
        QVERIFY(backupWhenShown);
        QCOMPARE(failure.title, QStringLiteral("Bericht generieren fehlgeschlagen"));
        QVERIFY(QFileInfo(target).size() > 0);
        // The report is opened once, through the file URL handler.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toLocalFile(), target);
    }

    // A host's own save replaces the write-back before a report; the report
    // follows only when it saved, and an unchanged measurement is not saved.
    void hostsSaveBeforeReport_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("hostSaves");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("reportShown");
        // When unchanged, the host's save is not called and the report follows. When changed, the
        // save is called once, and the report follows only if it returns true.
        QTest::newRow("unchanged") << false << true << 0 << true;
        QTest::newRow("changed, saved") << true << true << 1 << true;
        QTest::newRow("changed, not saved") << true << false << 1 << false;
    }

    void hostsSaveBeforeReport()
    {
        QFETCH(bool, changed);
        QFETCH(bool, hostSaves);
        QFETCH(int, saves);
        QFETCH(bool, reportShown);
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 2, 28).path()));
        if (changed)
            display.model.removeSector(1);
        // The host callback does not write, so the folder must stay as it is in every row; the
        // widget writes nothing itself.
        const QMap<QString, QByteArray> before = folderSnapshot(parent.path());
        int called = 0;
        display.widget.setSaveBeforeReport([&] {
            ++called;
            return hostSaves;
        });
        bool checked = false;
        bool shown = false;
        // Runs in the report dialog when it comes up, else after the call.
        QTimer::singleShot(0, [&] {
            checked = true;
            // The report dialog is up: it is rejected so that the call returns.
            if (auto *dialog = qobject_cast<GenerateReportDialog *>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        display.select(display.point(0));
        display.widget.generateReportAdvancedSelected();
        // Waits for the timer in the case where no dialog holds the call up.
        QTRY_VERIFY(checked);
        QCOMPARE(called, saves);
        QCOMPARE(shown, reportShown);
        QCOMPARE(folderSnapshot(parent.path()), before);
    }

    // A report shows what the point's folder holds: a folder that does not
    // read back gives no report dialog, and a box says why; also for a
    // stored point whose folder was gone when the measurement was read.
    void reportOnAFolderThatDoesNotReadBack_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::newRow("metadata removed after loading") << "metadata.json";
        QTest::newRow("point's folder removed before loading") << "Location2";
    }

    void reportOnAFolderThatDoesNotReadBack()
    {
        QFETCH(QString, gone);
        QTemporaryDir parent;
        const SaveData stored = storedMeasurement(parent, 3, 29);
        Display display;
        if (gone == QLatin1String("metadata.json")) {
            QVERIFY(display.model.load(stored.path()));
            QVERIFY(QFile::remove(stored.path() + QStringLiteral("/metadata.json")));
        } else {
            QVERIFY(QDir(stored.path() + QLatin1Char('/') + gone).removeRecursively());
            // The load warns about the missing folder but keeps all three points.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not descend")));
            QVERIFY(display.model.load(stored.path()));
            QCOMPARE(display.model.rowCount(), 3);
        }
        BoxSeen seen;
        answerBox(&seen, QMessageBox::Ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no report: the folder of the point "
                                                                             "does not read back")));
        // Row 1 is "Messpunkt Nr. 2".
        display.select(display.point(1));
        display.widget.generateReportAdvancedSelected();
        QCOMPARE(seen.title, QStringLiteral("Kein Bericht"));
        QCOMPARE(seen.text, QStringLiteral("Der Ordner von Messpunkt Nr. 2 lässt sich nicht lesen. Ein Bericht zeigt, "
                                           "was dieser Ordner enthält."));
        QCOMPARE(seen.icon, QMessageBox::Warning);
    }

    // The report of one point reads the metadata and that point's folder,
    // none of the other points' files (their frames above all), and
    // describes that point.
    void reportReadsItsPointAlone()
    {
        QTemporaryDir parent;
        const SaveData stored = storedMeasurement(parent, 3, 31);
        Display display;
        QVERIFY(display.model.load(stored.path()));
        QStringList locations;
        for (int number = 1; number <= 3; ++number)
            locations << stored.path() + QStringLiteral("/Location%1").arg(number);
        // Watching starts after the load, so only opens made for the report are seen. The
        // measurement's own folder is not watched, so reading its metadata is allowed.
        OpenedFiles opened(locations);
        QVERIFY(opened.isValid());
        QTemporaryDir work;
        const QString pdflatex = templateKeepingPdflatex(work);
        QVERIFY(!pdflatex.isEmpty());
        const QString templatePath = work.filePath(QStringLiteral("template.tex"));
        QFile templateFile(templatePath);
        QVERIFY(templateFile.open(QIODevice::WriteOnly));
        // Three placeholders. The script named pdflatex keeps the filled template, so the report
        // reads as point number, exposure time and mineral, separated by bars.
        templateFile.write("[LOCATION_NUMBER]|[SPECTRUM_EXPOSURE_TIME]|[ANALYSIS_RESULT]");
        templateFile.close();
        const QString target = work.filePath(QStringLiteral("report.pdf"));

        QStringList openedWhenShown;
        answerNextModal<GenerateReportDialog>([&](GenerateReportDialog *dialog) {
            // The files opened before the dialog appears; the second point's raw frame must be
            // among them.
            openedWhenShown = opened.take();
            child<QLineEdit>(dialog, "pdflatexPath")->setText(pdflatex);
            child<QLineEdit>(dialog, "templatePath")->setText(templatePath);
            child<QCheckBox>(dialog, "cBoxOpenWhenDone")->setChecked(false);
            answerFileDialog(target);
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        display.select(display.point(1));
        display.widget.generateReportAdvancedSelected();

        const QString second = locations.at(1) + QLatin1Char('/');
        QVERIFY2(openedWhenShown.contains(second + QStringLiteral("data_ccd_raw.raw")),
                 qPrintable(openedWhenShown.join(QLatin1Char(' '))));
        // Every file opened, before or after the dialog, lies in the second point's folder.
        for (const QString &path : openedWhenShown + opened.take())
            QVERIFY2(path.startsWith(second), qPrintable(path));
        const SaveDataSector &point = stored.sectors().at(1);
        QFile report(target);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()),
                 QStringLiteral("2|%1|%2").arg(point.exposure_data.exp_time)
                     .arg(point.identification_data.mineral_final_identification));
    }

    // A picture of the point that is there but cannot be read is named in
    // the box that reports the made report, which shows it empty.
    void reportNamesPicturesItCouldNotRead_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("named");
        // A truncated camera picture is the only one named. A point folder without permissions
        // makes both of its pictures unreadable.
        QTest::newRow("camera picture truncated") << "truncated" << QStringList{"with_laser.jpg"};
        QTest::newRow("folder of the point without permissions")
            << "permissions" << QStringList{"searchresult.png", "with_laser.jpg"};
    }

    void reportNamesPicturesItCouldNotRead()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, named);
        // root reads a folder whatever its permissions, so this case is skipped.
        if (damage == QLatin1String("permissions") && ::geteuid() == 0)
            QSKIP("permissions do not keep root from reading a folder");
        QTemporaryDir parent;
        const SaveData stored = storedMeasurement(parent, 2, 32);
        Display display;
        QVERIFY(display.model.load(stored.path()));
        const QString folder = stored.sectorFolderPath(0);
        QFile camera(folder + QStringLiteral("with_laser.jpg"));
        const QFile::Permissions permissions = QFileInfo(folder).permissions();
        // Restores the folder's permissions on every way out of the function, failed checks
        // included, so that the folder can be cleaned up.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, permissions); });
        if (damage == QLatin1String("truncated")) {
            // Cut in its data, which Qt's reader fills in without a word.
            QVERIFY(camera.resize(camera.size() - 40));
            QVERIFY(!QImage(camera.fileName()).isNull());
        } else {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        }
        QTemporaryDir work;
        const QString pdflatex = templateKeepingPdflatex(work);
        QVERIFY(!pdflatex.isEmpty());
        const QString target = work.filePath(QStringLiteral("report.pdf"));

        BoxSeen outcome;
        answerNextModal<GenerateReportDialog>([&](GenerateReportDialog *dialog) {
            child<QLineEdit>(dialog, "pdflatexPath")->setText(pdflatex);
            child<QCheckBox>(dialog, "cBoxOpenWhenDone")->setChecked(false);
            answerFileDialog(target);
            // The handler for the outcome box is set before Ok, which leads to that box.
            answerBox(&outcome, QMessageBox::Ok);
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        display.select(display.point(0));
        display.widget.generateReportAdvancedSelected();

        QVERIFY(QFileInfo(target).size() > 0);
        QCOMPARE(outcome.title, QStringLiteral("Bericht generiert"));
        // Each unreadable picture is named by its full native path, and the count below checks
        // that each is named once.
        for (const QString &name : named)
            QVERIFY2(outcome.text.contains(QDir::toNativeSeparators(folder + name)), qPrintable(outcome.text));
        // Told in the report's language.
        QCOMPARE(outcome.text.count(QStringLiteral("ließ sich nicht lesen; der Bericht zeigt an seiner Stelle eine "
                                                   "leere Fläche.")),
                 named.size());
    }

    void analysisSavedIntoItsPoint_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<int>("savedRow"); // -1: nothing saved
        // savedRow is where the result must land. Deleting an earlier point moves point 1 to row
        // 0, while loading another measurement or deleting the analysed point leaves nowhere to
        // save.
        QTest::newRow("nothing else") << Meanwhile::Nothing << 1;
        QTest::newRow("another point selected") << Meanwhile::SelectAnother << 1;
        QTest::newRow("earlier point deleted") << Meanwhile::DeleteEarlier << 0;
        QTest::newRow("another measurement loaded") << Meanwhile::LoadAnother << -1;
        QTest::newRow("analysed point deleted") << Meanwhile::DeleteAnalysed << -1;
    }

    // The first analysis loads the library of the settings; the result goes
    // into the analysed point wherever it has moved, or nowhere once it is gone.
    void analysisSavedIntoItsPoint()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(int, savedRow);
        QTemporaryDir library;
        // A synthetic library is written and set as the only library path.
        QVERIFY(writeSyntheticLibrary(library.path()));
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(library.path(), true, false, false, {})});
        const SyntheticMineral &mineral = syntheticMinerals().at(3);

        QTemporaryDir parent;
        SaveData data = measurement(3, 24);
        data.setCurrentSectorIndex(1);
        SaveDataSector analysedBefore = data.sectors().at(1);
        // Point 1's spectrum is made from one known mineral alone, so the analysis must suggest
        // that mineral.
        analysedBefore.exposure_data.rawSpectrum = measuredSpectrum({{mineral, 1.0}}, exampleConditions(3));
        data.updateCurrentSector(analysedBefore);
        // Point 2 is made current, so that a saved result is seen to make its own point current.
        data.setCurrentSectorIndex(2);
        QVERIFY(data.store(parent.path(), SaveData::allSectors));
        const SaveData other = storedMeasurement(parent, 2, 25);

        Display display;
        QVERIFY(display.model.load(data.path()));
        display.widget.setAllowedActions(0xFFFF);
        display.select(display.item(1, 3));
        // Kept to check that the spectrum and the picture are left alone.
        const QVector<SaveDataSector> before = display.model.saveData().sectors();

        bool windowSeen = false;
        bool windowStayedOpen = false;
        BoxSeen gone;
        // Runs once the window is up: it makes the change, sets the box handler when the point
        // will be gone, then emits saveRequested as the window's own save would.
        whenWindowShown<SpectrumAnalysisWindow>([&](SpectrumAnalysisWindow *window) {
            windowSeen = true;
            switch (meanwhile) {
            case Meanwhile::SelectAnother:
                display.select(display.point(2));
                break;
            case Meanwhile::DeleteEarlier:
                display.model.removeSector(0);
                break;
            case Meanwhile::LoadAnother:
                QVERIFY(display.model.load(other.path()));
                break;
            case Meanwhile::DeleteAnalysed:
                display.model.removeSector(1);
                break;
            case Meanwhile::Nothing:
                break;
            }
            if (savedRow < 0)
                answerBox(&gone, QMessageBox::Ok);
            emit window->saveRequested();
            // A failed save keeps the window open. It is closed here so that the count below
            // reaches 0.
            windowStayedOpen = window->isVisible();
            if (windowStayedOpen)
                window->close();
        });
        if (savedRow < 0)
            QTest::ignoreMessage(QtWarningMsg, "the analysed point no longer exists, analysis not saved");
        child<QPushButton>(&display.widget, "buttonAnalyze")->click();
        QVERIFY(windowSeen);
        const auto analysisWindows = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::count_if(windows.cbegin(), windows.cend(),
                                 [](QWidget *window) { return qobject_cast<SpectrumAnalysisWindow *>(window); });
        };
        // Waits until no analysis window is left at the top level.
        QTRY_COMPARE(analysisWindows(), 0);
        // A point that is gone keeps the window open and says so.
        QCOMPARE(windowStayedOpen, savedRow < 0);
        QCOMPARE(gone.title, savedRow < 0 ? QStringLiteral("Analyse nicht gespeichert") : QString());
        if (savedRow < 0) {
            QCOMPARE(gone.text, QStringLiteral("Der analysierte Messpunkt existiert nicht mehr. Das Ergebnis der "
                                               "Analyse kann nicht gespeichert werden."));
            QCOMPARE(gone.icon, QMessageBox::Warning);
        }

        const QVector<SaveDataSector> &after = display.model.saveData().sectors();
        if (meanwhile == Meanwhile::LoadAnother) {
            // With another measurement loaded, that measurement must be exactly as stored, with no
            // analysis written into it.
            QCOMPARE(measurementDifference(other, display.model.saveData()), QString());
            return;
        }
        for (int row = 0; row < after.size(); ++row) {
            const IdentificationData &identification = after.at(row).identification_data;
            // Other points keep the identification the fixture gave them.
            if (row != savedRow) {
                QVERIFY(identification.mineral_final_identification
                            .startsWith(QStringLiteral("Görgeyit")));
                continue;
            }
            QCOMPARE(identification.mineral_suggested_auto, mineral.name);
            QVERIFY(identification.auto_korrelation > 0);
            // The search result pictures were drawn, each more than 200 pixels wide.
            QVERIFY(identification.searchresult.width() > 200);
            QVERIFY(identification.searchresultTable.width() > 200);
            QCOMPARE(after.at(row).exposure_data.rawSpectrum.y, before.at(1).exposure_data.rawSpectrum.y);
            QCOMPARE(after.at(row).with_laser, before.at(1).with_laser);
            // Saving makes the analysed point current.
            QCOMPARE(display.model.saveData().currentSectorIndex(), row);
        }
    }

    void splitterStatesKept()
    {
        QByteArray state;
        {
            // Destroying the widget at the end of the block is what writes the splitter states.
            SaveDataDisplayWidget widget;
            widget.resize(900, 600);
            widget.show();
            auto *splitter = child<QSplitter>(&widget, "splitter_2");
            splitter->setSizes({600, 300});
            state = splitter->saveState();
        }
        QSettings settings;
        QCOMPARE(settings.value("SaveDataDisplayWidget/Splitter2State").toByteArray(), state);
        QVERIFY(settings.contains("SaveDataDisplayWidget/SplitterState"));
        SaveDataDisplayWidget again;
        // A new widget restores splitter_2's state.
        QCOMPARE(child<QSplitter>(&again, "splitter_2")->saveState(), state);
    }

    void windowAroundTheWidget()
    {
        SaveDataModel model;
        model.addSector();
        QWidget owner;
        // The window wraps a display widget, as its child, around the given model.
        DialogDisplaySaveData window(&model, &owner);
        QVERIFY(window.isWindow());
        QCOMPARE(window.windowTitle(), QStringLiteral("Ergebnis-Browser"));
        QVERIFY(window.displayWidget());
        QCOMPARE(window.displayWidget()->parent(), &window);
        QCOMPARE(child<QTreeView>(window.displayWidget(), "treeView")->model(), &model);
        window.resize(700, 450);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(720, 460);
        // The geometry is saved after a resize; QTRY waits for it.
        QTRY_VERIFY(QSettings().contains("SaveDataDisplayWidget/Geometry"));
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("SAVEDISPLAY_SCREENSHOTS");
        // Skipped unless the variable names a folder.
        if (folder.isEmpty())
            QSKIP("set SAVEDISPLAY_SCREENSHOTS to a folder to grab the display");
        QTemporaryDir parent;
        Display display;
        QVERIFY(display.model.load(storedMeasurement(parent, 2, 20).path()));
        display.widget.setAllowedActions(0xFFFF);
        display.select(display.item(0, 0));
        // Waits so that the preview is painted before the grab.
        QTest::qWait(200);
        QVERIFY(display.widget.grab().save(folder + QStringLiteral("/display-picture.png")));
        display.select(display.item(0, 8));
        QTest::qWait(200);
        QVERIFY(display.widget.grab().save(folder + QStringLiteral("/display-table.png")));
    }
};

QTEST_MAIN(TestSaveDataDisplayWidget)
#include "tst_savedatadisplaywidget.moc"
