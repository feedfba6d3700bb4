/*
 * Drives the dialog that adds and describes mineral pictures. The tests click its child widgets by
 * object name and answer the file dialogs and message boxes it opens, with answers registered
 * before each click. Each test gets a fresh dialog and a picture store holding Quartz pictures 0
 * to 2, with settings and store kept under a temporary folder. storeContent snapshots every stored
 * file, so a refused action can be checked to leave the store byte-for-byte unchanged. openFor has
 * to run before any button is clicked, because it sets the mineral and the browser position the
 * dialog works on.
 */
#include "fixtures.h"
#include "modaldialogs.h"
#include "newmineralpicdialog.h"
#include "nicepicinfos.h"
#include "nicepicwidget.h"
#include "picturestorefixtures.h"
#include "testenvironment.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Holds what the answered message box showed, for comparison after the click that opened it.
struct MessageSeen
{
    QString title;
    QString text;
};

// Queues an answer for the next QMessageBox: it records the title and text, then clicks the box's
// first button. Every test registers it before the click that opens the box.
void answerMessageBox(MessageSeen *seen)
{
    answerNextModal<QMessageBox>([seen](QMessageBox *box) {
        seen->title = box->windowTitle();
        seen->text = box->text();
        box->buttons().first()->click();
    });
}

// Names and contents of every file of the store.
QMap<QString, QByteArray> storeContent()
{
    // Keys are bare file names from both folders. JPEG and JSON files differ by extension, so they
    // don't overwrite each other in the map.
    QMap<QString, QByteArray> content;
    for (const QString &folder : {jpgFolder(), jsonFolder()}) {
        for (const QString &name : folderEntries(folder))
            content.insert(name, readWholeFile(folder + name));
    }
    return content;
}

} // namespace

class TestNewMineralPicDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A JPEG outside the store, in a "camera" folder, whose name contains a blank and '#'. Its
    // content is jpegBytes(42), which lets a copy be recognised.
    QString sourcePicture;
    // Created in init and deleted in cleanup, so each test function gets its own dialog.
    NewMineralPicDialog *dialog = nullptr;

    // Looks a child up by object name. A missing name calls qFatal, which aborts the whole run
    // instead of failing a single test.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    // As the processing widget opens it: browser and dialog on the mineral,
    // the browser at the last stored picture.
    void openFor(const QString &mineral)
    {
        // The mineral goes to the browser and to the dialog, then both the maximum and the current
        // number are set to the record count. With the three fixture pictures that count is 3.
        // Browser numbers are one-based, so number 3 shows record 2, and its comment reads
        // "picture 2".
        dialog->nicePicWidget()->setMineralName(mineral);
        dialog->setMineralName(mineral);
        const int c = NicePicInfos(mineral).count();
        dialog->nicePicWidget()->setMaximumNumber(c);
        dialog->nicePicWidget()->setCurrentNumber(c);
        dialog->show();
        // Waits until the window is exposed, so that focus and simulated keys reach the widgets.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }

    // Reads Quartz record n, zero-based, fresh from the store on each call.
    NicePicInfo record(int n) const { return NicePicInfos(QStringLiteral("Quartz")).info(uint(n)); }

private slots:
    // Settings, the picture store and the camera folder all sit under the temporary directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_newmineralpicdialog"), m_dir.filePath(QStringLiteral("settings")));
        usePictureStore(m_dir.filePath(QStringLiteral("pictures")));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("camera"))));
        // Written once, and reused by every test that adds a picture.
        sourcePicture = writeFixture(m_dir, QStringLiteral("camera/Quarz #7.jpg"), jpegBytes(42));
    }

    // Empties the store and forgets the remembered source path, then writes pictures 0 to 2. Each
    // test therefore starts with three pictures and no previous folder.
    void init()
    {
        clearPictureStore();
        QSettings().remove(QStringLiteral("lastNicePicSourcePath"));
        for (int n = 0; n < 3; ++n)
            writeStoredPicture(QStringLiteral("Quartz"), n);
        dialog = new NewMineralPicDialog;
    }

    void cleanup()
    {
        delete dialog;
        dialog = nullptr;
    }

    void addMineralPictureOpensAtTheLastPicture()
    {
        int number = 0;
        QString copyright;
        answerNextModal<NewMineralPicDialog>([&](NewMineralPicDialog *shown) {
            number = shown->nicePicWidget()->currentNumber();
            copyright = shown->copyrightText();
            shown->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
        });
        dialog->nicePicWidget()->setMineralName(QStringLiteral("Quartz"));
        QCOMPARE(NicePicInfos(QStringLiteral("Quartz")).addMineralPicture(dialog), int(QDialog::Rejected));
        QCOMPARE(dialog->mineralName(), QStringLiteral("Quartz"));
        QCOMPARE(number, 3);
        QCOMPARE(copyright, QStringLiteral("Sammlung Beispiel"));
    }

    void newPictureIsStoredAsTheNextNumber()
    {
        openFor(QStringLiteral("Quartz"));
        FileDialogSeen seen;
        answerFileDialog(sourcePicture, &seen);
        child<QPushButton>("ButtNewNicePic")->click();
        QVERIFY(seen.shown);

        QCOMPARE(readWholeFile(NicePicInfos::jpgFilePath(QStringLiteral("Quartz"), 3)), jpegBytes(42));
        const NicePicInfo stored = record(3);
        QCOMPARE(stored.mineral_name, QStringLiteral("Quartz"));
        QCOMPARE(stored.mineral_pic_number, 3);
        QCOMPARE(stored.filename, QStringLiteral("Quartz_3"));
        QCOMPARE(stored.pic_copyright, QString());
        QCOMPARE(NicePicInfos(QStringLiteral("Quartz")).count(), 4);
        QCOMPARE(dialog->nicePicWidget()->currentNumber(), 4);
        QCOMPARE(dialog->nicePicWidget()->spinBox()->suffix(), QStringLiteral("/4"));
        QVERIFY(!dialog->nicePicWidget()->deleteButton()->isEnabled());
        QCOMPARE(QSettings().value(QStringLiteral("lastNicePicSourcePath")).toString(), sourcePicture);

        // Described and saved: the record is rewritten, the picture kept.
        QTest::keyClicks(child<QLineEdit>("lEditCopyright"), QStringLiteral("A. Fotograf"));
        child<QTextEdit>("tEditComment")->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
        child<QPushButton>("ButtAddNicePic")->click();
        QCOMPARE(record(3).pic_copyright, QStringLiteral("A. Fotograf"));
        QCOMPARE(record(3).remark, QStringLiteral("Zeile 1\nZeile 2"));
        QCOMPARE(readWholeFile(NicePicInfos::jpgFilePath(QStringLiteral("Quartz"), 3)), jpegBytes(42));
        QVERIFY(dialog->nicePicWidget()->deleteButton()->isEnabled());

        // The next file dialog starts where the last picture came from.
        answerFileDialog(QString(), &seen);
        child<QPushButton>("ButtNewNicePic")->click();
        QCOMPARE(seen.directory, QFileInfo(sourcePicture).absolutePath());
    }

    // Cancelling the file dialog must leave the store untouched. The fields keep showing record 2
    // and the browser stays at 3 with delete enabled.
    void cancelledFileDialogChangesNothing()
    {
        openFor(QStringLiteral("Quartz"));
        const QMap<QString, QByteArray> before = storeContent();
        QCOMPARE(dialog->copyrightText(), QStringLiteral("Sammlung Beispiel"));
        FileDialogSeen seen;
        answerFileDialog(QString(), &seen);
        child<QPushButton>("ButtNewNicePic")->click();
        QVERIFY(seen.shown);
        QCOMPARE(storeContent(), before);
        QCOMPARE(dialog->copyrightText(), QStringLiteral("Sammlung Beispiel"));
        QCOMPARE(child<QTextEdit>("tEditComment")->toPlainText(), QStringLiteral("picture 2"));
        QCOMPARE(dialog->nicePicWidget()->currentNumber(), 3);
        QVERIFY(dialog->nicePicWidget()->deleteButton()->isEnabled());
    }

    void saveWithoutCopyrightWritesNothing()
    {
        openFor(QStringLiteral("Quartz"));
        const QMap<QString, QByteArray> before = storeContent();
        child<QLineEdit>("lEditCopyright")->clear();
        child<QLineEdit>("lEditLocation")->setText(QStringLiteral("Neu"));
        MessageSeen seen;
        answerMessageBox(&seen);
        child<QPushButton>("ButtAddNicePic")->click();
        QCOMPARE(seen.title, QStringLiteral("kein copyright eingegeben"));
        QCOMPARE(seen.text, QStringLiteral("bitte sicherstellen, dass keine Rechte verletzt werden"));
        QCOMPARE(storeContent(), before);
    }

    // Browsing to number 2 shows record 1. Saving must rewrite only Quartz_1.json, so the expected
    // snapshot takes that file's new bytes, and every other file has to match unchanged.
    void saveAfterBrowsingRewritesThatRecordOnly()
    {
        openFor(QStringLiteral("Quartz"));
        dialog->nicePicWidget()->setCurrentNumber(2);
        QCOMPARE(child<QTextEdit>("tEditComment")->toPlainText(), QStringLiteral("picture 1"));
        QMap<QString, QByteArray> expected = storeContent();
        child<QLineEdit>("lEditLocation")->setText(QStringLiteral("Binntal"));
        child<QPushButton>("ButtAddNicePic")->click();

        const NicePicInfo stored = record(1);
        QCOMPARE(stored.locality, QStringLiteral("Binntal"));
        QCOMPARE(stored.remark, QStringLiteral("picture 1"));
        QCOMPARE(stored.filename, QStringLiteral("Quartz_1"));
        expected[QStringLiteral("Quartz_1.json")] = readWholeFile(NicePicInfos::jsonFilePath(QStringLiteral("Quartz"), 1));
        QCOMPARE(storeContent(), expected); // no picture copied, no other record touched
    }

    // Granat has no records, so saving has nothing to describe. It has to be refused with a
    // message.
    void saveWithoutStoredPictureWritesNothing()
    {
        openFor(QStringLiteral("Granat")); // no pictures
        const QMap<QString, QByteArray> before = storeContent();
        child<QLineEdit>("lEditCopyright")->setText(QStringLiteral("A. Fotograf"));
        MessageSeen seen;
        answerMessageBox(&seen);
        child<QPushButton>("ButtAddNicePic")->click();
        QCOMPARE(seen.title, QStringLiteral("Kein Bild gespeichert"));
        QCOMPARE(storeContent(), before);
    }

    // 'jpg' puts a stray Quartz_3.jpg where the new picture would go. 'json' makes a directory at
    // the path of record 3, so the record can't be written as a file.
    void newPictureFailuresStoreNothing_data()
    {
        QTest::addColumn<QString>("obstacle"); // in the store before "Neues Bild"
        QTest::newRow("number's picture exists") << "jpg";
        QTest::newRow("record cannot be written") << "json";
    }

    void newPictureFailuresStoreNothing()
    {
        QFETCH(QString, obstacle);
        // The stray JPEG adds no record, so the count read by openFor stays 3.
        if (obstacle == QLatin1String("jpg"))
            writeFixture(m_dir, QStringLiteral("pictures/NicePicJpg/Quartz_3.jpg"), "stray");
        else
            QVERIFY(QDir().mkpath(NicePicInfos::jsonFilePath(QStringLiteral("Quartz"), 3)));
        openFor(QStringLiteral("Quartz"));
        const QMap<QString, QByteArray> before = storeContent();
        FileDialogSeen seenFile;
        answerFileDialog(sourcePicture, &seenFile);
        MessageSeen seen;
        answerMessageBox(&seen);
        child<QPushButton>("ButtNewNicePic")->click();
        // Polls until the message box has been answered, then requires that no file, obstacle
        // included, changed and that the count is still 3.
        QTRY_COMPARE(seen.title, QStringLiteral("Bild nicht gespeichert"));
        QCOMPARE(storeContent(), before);
        QCOMPARE(NicePicInfos(QStringLiteral("Quartz")).count(), 3);
    }

    void refusedNameFilesNothing()
    {
        openFor(QStringLiteral("../Quartz"));
        const QMap<QString, QByteArray> before = storeContent();
        for (const char *buttonName : {"ButtNewNicePic", "ButtAddNicePic"}) {
            child<QLineEdit>("lEditCopyright")->setText(QStringLiteral("A. Fotograf"));
            MessageSeen seen;
            answerMessageBox(&seen);
            child<QPushButton>(buttonName)->click();
            QCOMPARE(seen.title, QStringLiteral("Ungültiger Mineralname"));
        }
        QCOMPARE(storeContent(), before);
    }

    // Return and Enter in a line edit must not trigger a dialog button. The dialog stays open with
    // result 0, and the browser stays at 3.
    void returnInALineEditDoesNotClose()
    {
        openFor(QStringLiteral("Quartz"));
        QLineEdit *edit = child<QLineEdit>("lEditCollection");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        QCOMPARE(dialog->nicePicWidget()->currentNumber(), 3);
    }
};

QTEST_MAIN(TestNewMineralPicDialog)
#include "tst_newmineralpicdialog.moc"
