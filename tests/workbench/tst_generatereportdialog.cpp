// The report dialog: its settings, the file choices, a failed run that keeps
// it open and a real pdflatex run that opens the finished PDF.
#include "generatereportdialog.h"
#include "languages.h"
#include "measurementfixtures.h"
#include "modaldialogs.h"
#include "reportgenerator.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Returns true only when the open succeeds and every byte was written, so a short write fails the
// caller's QVERIFY instead of leaving a truncated fixture.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A missing or unreadable file yields an empty array, so a comparison against expected content
// fails without aborting the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A shell script at path that runs command.
bool writeProgram(const QString &path, const QByteArray &command)
{
    // The shebang is prepended and the owner-execute bit is added to the existing permissions.
    // Both steps must succeed, and without the bit QStandardPaths::findExecutable would not accept
    // the file.
    return writeFile(path, "#!/bin/sh\n" + command + "\n")
           && QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// Holds what an answered message box showed, so a test can check it after the modal loop returns.
// Both fields stay empty when no box appeared, and reportNameGetsThePdfSuffix compares against
// that.
struct MessageSeen
{
    QString title;
    QString text;
};

// Answers the next message box, and then, when next is given, what follows it.
void answerMessageBox(MessageSeen *seen, const std::function<void()> &next = {})
{
    // next runs before the click, so it can queue an answer for a modal that the click itself
    // opens. The first listed button is clicked whatever its role, and seen must outlive the box.
    answerNextModal<QMessageBox>([seen, next](QMessageBox *box) {
        seen->title = box->windowTitle();
        seen->text = box->text();
        if (next)
            next();
        box->buttons().first()->click();
    });
}

} // namespace

// Tests GenerateReportDialog against settings in an isolated environment. File URLs are routed to
// openUrl, so no viewer starts and each URL the dialog asks to open is recorded.
class TestGenerateReportDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Every file URL passed to openUrl, in order. init clears it, so each test starts with no
    // opened file.
    QList<QUrl> m_opened;

public slots:
    // This is a public slot because QDesktopServices::setUrlHandler calls the handler through the
    // meta-object by the name given in initTestCase.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_generatereportdialog"), m_home.path());
        allowSlowPdflatex();
        // Registered once for the whole run. It catches the finished PDF that failureThenSuccess
        // expects to be opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    // Removes the file handler so QDesktopServices no longer refers to this object after the
    // tests.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        // Each test starts from first-use defaults. Tests that need a stored value write it after
        // this point.
        QSettings().clear();
        m_opened.clear();
    }

    // With empty settings and no stored language, the texts come out in German and the
    // open-when-done box is checked. The pdflatex field falls back to what findExecutable finds on
    // PATH.
    void firstUse()
    {
        SaveData data;
        GenerateReportDialog dialog(&data, 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Bericht generieren"));
        QVERIFY(child<QCheckBox>(&dialog, "cBoxOpenWhenDone")->isChecked());
        QCOMPARE(child<QLineEdit>(&dialog, "logoPath")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "templatePath")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "pdflatexPath")->text(),
                 QStandardPaths::findExecutable(QStringLiteral("pdflatex")));
        QCOMPARE(child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->text(),
                 QStringLiteral("Speichern unter ..."));
        QCOMPARE(child<QPlainTextEdit>(&dialog, "errors")->toPlainText(),
                 QStringLiteral("Klicken Sie \"Ok\", um das Dokument zu generieren."));
    }

    // Values stored beforehand must appear in the fields. Changes made and then left with Cancel
    // are still saved: the open flag and the pdflatex path survive the dialog.
    void settingsAreReadAndWritten()
    {
        QSettings settings;
        settings.setValue("OpenReportAfterGenerating", false);
        settings.setValue("LastReportLogoUsed", "/logo.png");
        settings.setValue("LastReportTemplateUsed", "/template.tex");
        SaveData data;
        {
            // The inner block destroys the dialog before the settings are read back, so anything
            // written on closing or destruction is counted.
            GenerateReportDialog dialog(&data, 0);
            QVERIFY(!child<QCheckBox>(&dialog, "cBoxOpenWhenDone")->isChecked());
            QCOMPARE(child<QLineEdit>(&dialog, "logoPath")->text(), QStringLiteral("/logo.png"));
            QCOMPARE(child<QLineEdit>(&dialog, "templatePath")->text(), QStringLiteral("/template.tex"));
            child<QCheckBox>(&dialog, "cBoxOpenWhenDone")->setChecked(true);
            child<QLineEdit>(&dialog, "pdflatexPath")->clear();
            QTest::keyClicks(child<QLineEdit>(&dialog, "pdflatexPath"), QStringLiteral("/opt/tex"));
            dialog.show();
            child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        }
        QCOMPARE(settings.value("OpenReportAfterGenerating").toBool(), true);
        // The typed path is read back through ReportGenerator rather than QSettings, and the next
        // dialog shows it instead of searching PATH.
        QCOMPARE(ReportGenerator::pdflatexExecutablePath(), QStringLiteral("/opt/tex"));
        GenerateReportDialog again(&data, 0);
        QCOMPARE(child<QLineEdit>(&again, "pdflatexPath")->text(), QStringLiteral("/opt/tex"));
    }

    // Without a stored path the field shows the pdflatex of the search path;
    // a stored path, even an empty one, wins.
    void pdflatexFromTheSearchPath_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<bool>("expectFound");
        // Expected field text per row: the stub's path in the temporary bin, then
        // "/opt/tex/pdflatex" unchanged, then an empty string that is not replaced by the search
        // result.
        QTest::newRow("nothing stored") << false << QString() << true;
        QTest::newRow("a path stored") << true << QStringLiteral("/opt/tex/pdflatex") << false;
        QTest::newRow("an empty path stored") << true << QString() << false;
    }

    void pdflatexFromTheSearchPath()
    {
        QFETCH(bool, stored);
        QFETCH(QString, storedPath);
        QFETCH(bool, expectFound);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString found = bin.filePath(QStringLiteral("pdflatex"));
        QVERIFY(writeProgram(found, "exit 0"));
        const QByteArray path = qgetenv("PATH");
        // PATH holds only the temporary directory, so any lookup of pdflatex can find just the
        // stub.
        qputenv("PATH", QFile::encodeName(bin.path()));
        // The guard restores the old PATH on every exit, including an early return from a failed
        // QVERIFY or QCOMPARE.
        auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        if (stored)
            ReportGenerator::setPdflatexExecutablePath(storedPath);

        SaveData data;
        GenerateReportDialog dialog(&data, 0);
        QCOMPARE(child<QLineEdit>(&dialog, "pdflatexPath")->text(), expectFound ? found : storedPath);
        // In the nothing-stored row, merely opening the dialog stores the found path for
        // ReportGenerator as well.
        QCOMPARE(ReportGenerator::pdflatexExecutablePath(), expectFound ? found : storedPath);
    }

    // A name without suffix gets ".pdf"; an existing file of that name is
    // replaced only when the user says so.
    void reportNameGetsThePdfSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("replace");
        QTest::newRow("no suffix") << "bericht" << "bericht.pdf" << false << false;
        QTest::newRow("no suffix, file there, kept") << "bericht" << "bericht.pdf" << true << false;
        QTest::newRow("no suffix, file there, replaced") << "bericht" << "bericht.pdf" << true << true;
        // Any suffix other than pdf counts as part of the name, so ".pdf" is appended after
        // "bericht.dokument".
        QTest::newRow("other suffix") << "bericht.dokument" << "bericht.dokument.pdf" << false << false;
        // The pdf suffix is recognised regardless of case, so "bericht.PDF" is written as typed.
        QTest::newRow("suffix in capitals") << "bericht.PDF" << "bericht.PDF" << false << false;
        // In "bericht 0.3s" the text after the dot is not pdf, so the whole name gets ".pdf".
        QTest::newRow("dot in the name") << "bericht 0.3s" << "bericht 0.3s.pdf" << false << false;
        QTest::newRow("dot in the name, file there, kept") << "bericht 0.3s" << "bericht 0.3s.pdf" << true << false;
    }

    void reportNameGetsThePdfSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(bool, existing);
        QFETCH(bool, replace);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SaveData data = measurement(1, 5);
        QVERIFY(data.store(folder.path(), SaveData::allSectors));
        const QString stub = folder.filePath(QStringLiteral("pdflatex-stub"));
        // In printf's format "%%" prints a single percent sign, so the stub leaves "%PDF-neu" in
        // report.pdf. The final check shows that this content reaches the chosen target.
        QVERIFY(writeProgram(stub, "printf '%%PDF-neu' > report.pdf"));
        ReportGenerator::setPdflatexExecutablePath(stub);
        // Opening is turned off so no URL reaches openUrl.
        QSettings().setValue("OpenReportAfterGenerating", false);
        const QString target = folder.filePath(written);
        if (existing)
            QVERIFY(writeFile(target, "alt"));

        GenerateReportDialog dialog(&data, 0);
        dialog.show();
        MessageSeen question;
        answerNextModal<QFileDialog>([&](QFileDialog *files) {
            // The name goes into the file dialog's own line edit named fileNameEdit. When it is
            // accepted, the dialog decides the final name.
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder.filePath(typed));
            if (existing) {
                // The replace question must be answered before accept is invoked, because accept
                // opens it modally inside this handler.
                answerNextModal<QMessageBox>([&](QMessageBox *box) {
                    question.title = box->windowTitle();
                    question.text = box->text();
                    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                });
            }
            QMetaObject::invokeMethod(files, "accept");
            if (files->isVisible()) // kept: the file dialog stays for another name
                files->reject();
        });
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();

        // A report is produced when no file was there or the user chose Yes. Otherwise the dialog
        // stays open and the old "alt" content and settings remain.
        const bool generated = !existing || replace;
        QCOMPARE(dialog.isVisible(), !generated);
        QCOMPARE(question.title, existing ? QStringLiteral("Bericht speichern") : QString());
        // The question names the final file name, with its suffix, not the name as typed.
        QVERIFY2(!existing || question.text.contains(written), qPrintable(question.text));
        QCOMPARE(readFile(target), generated ? QByteArray("%PDF-neu") : QByteArray("alt"));
        // Exactly one file matches "bericht*", so no extra file is left under the typed name
        // without the suffix.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("bericht*")}, QDir::Files), QStringList{written});
        // The export path is stored only after a report is actually written.
        QCOMPARE(QSettings().value("LastExportedReportPath").toString(), generated ? target : QString());
    }

    void cancellingTheSaveDialogChangesNothing()
    {
        SaveData data;
        GenerateReportDialog dialog(&data, 0);
        dialog.show();
        child<QLineEdit>(&dialog, "logoPath")->setText(QStringLiteral("/new-logo.png"));
        FileDialogSeen seen;
        // The save dialog is answered with no name, as in a cancel.
        answerFileDialog(QString(), &seen);
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // The title is captured, which shows the save dialog did open before it was cancelled.
        QCOMPARE(seen.title, QStringLiteral("Bericht speichern"));
        QVERIFY(dialog.isVisible());
        QSettings settings;
        // Even the logo path edited beforehand is not stored when no file was chosen.
        QVERIFY(!settings.contains("LastReportLogoUsed"));
        QVERIFY(!settings.contains("LastExportedReportPath"));
    }

    // The save dialog's caption and filter in the program's language.
    void saveDialogSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::newRow("German") << "de_DE" << "Bericht speichern" << "PDF-Dokumente (*.pdf)";
        QTest::newRow("English") << "en_GB" << "Save report" << "PDF documents (*.pdf)";
    }

    void saveDialogSpeaksTheLanguage()
    {
        QFETCH(QString, language);
        // The language is stored before translations are loaded and before the dialog is built, so
        // the dialog's texts are translated.
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), language);
        QObject translators;
        loadTranslations(&translators);
        SaveData data;
        GenerateReportDialog dialog(&data, 0);
        dialog.show();
        FileDialogSeen seen;
        answerFileDialog(QString(), &seen);
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QVERIFY(seen.shown);
        QTEST(seen.title, "title");
        // value(0) yields an empty string when there are no filters, so that case fails the
        // comparison instead of crashing. Only the first filter is checked.
        QTEST(seen.filters.value(0).trimmed(), "filter");
    }

    // An empty answer from a browse dialog clears the template or logo field instead of keeping
    // the previous path.
    void templateAndLogoChoices()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString templateFile = folder.filePath("eigen.tex");
        QFile file(templateFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SaveData data;
        GenerateReportDialog dialog(&data, 0);
        dialog.show();
        answerFileDialog(templateFile);
        child<QPushButton>(&dialog, "buttonBrowseTemplate")->click();
        QCOMPARE(child<QLineEdit>(&dialog, "templatePath")->text(), templateFile);
        answerFileDialog(QString());
        child<QPushButton>(&dialog, "buttonBrowseTemplate")->click();
        QCOMPARE(child<QLineEdit>(&dialog, "templatePath")->text(), QString());
        child<QLineEdit>(&dialog, "logoPath")->setText(QStringLiteral("/logo.png"));
        answerFileDialog(QString());
        child<QPushButton>(&dialog, "buttonBrowseLogo")->click();
        QCOMPARE(child<QLineEdit>(&dialog, "logoPath")->text(), QString());
    }

    void pdflatexChoice_data()
    {
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("executable") << true << false;
        QTest::newRow("not executable") << false << false;
        QTest::newRow("cancelled") << false << true;
    }

    // The chosen file is empty; only the "executable" row adds the owner-execute bit. Both a
    // non-executable choice and a cancelled choice show the "Kein gültiges Programm" warning and
    // leave "/alt" in the field.
    void pdflatexChoice()
    {
        QFETCH(bool, executable);
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath("texprogramm");
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (executable)
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));

        SaveData data;
        GenerateReportDialog dialog(&data, 0);
        dialog.show();
        child<QLineEdit>(&dialog, "pdflatexPath")->setText(QStringLiteral("/alt"));
        MessageSeen seen;
        // The file dialog answer is queued first and the warning answer second, matching the order
        // in which the click opens them.
        answerFileDialog(cancel ? QString() : program);
        if (!executable)
            answerMessageBox(&seen);
        child<QPushButton>(&dialog, "buttonBrowse")->click();
        if (executable) {
            QCOMPARE(child<QLineEdit>(&dialog, "pdflatexPath")->text(), program);
        } else {
            QCOMPARE(seen.title, QStringLiteral("Kein gültiges Programm"));
            QCOMPARE(seen.text, QStringLiteral("Bitte wählen Sie eine ausführbare Datei aus."));
            QCOMPARE(child<QLineEdit>(&dialog, "pdflatexPath")->text(), QStringLiteral("/alt"));
        }
    }

    // The second argument is 1 here, unlike the other tests. The first run fails on a missing
    // program and the second runs the real pdflatex; settings are cleared, so open-when-done is
    // on.
    void failureThenSuccess()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SaveData data = measurement(2, 3);
        QVERIFY(data.store(folder.path(), SaveData::allSectors));
        // The target name contains spaces and a "#", and the successful run must write exactly
        // there.
        const QString target = folder.filePath(QStringLiteral("Bericht #1 Quarz.pdf"));

        GenerateReportDialog dialog(&data, 1);
        dialog.show();
        auto *pdflatex = child<QLineEdit>(&dialog, "pdflatexPath");
        auto *errors = child<QPlainTextEdit>(&dialog, "errors");
        auto *ok = child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok);

        pdflatex->setText(folder.filePath("kein-pdflatex"));
        MessageSeen failure;
        answerFileDialog(target);
        answerMessageBox(&failure);
        ok->click();
        QCOMPARE(failure.title, QStringLiteral("Bericht generieren fehlgeschlagen"));
        QCOMPARE(failure.text, QStringLiteral("Das Generieren des Berichts ist fehlgeschlagen."));
        QVERIFY(dialog.isVisible());
        // The error pane keeps the initial hint as its first line, and the failure appends at
        // least one more line.
        const QStringList lines = errors->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.first(), QStringLiteral("Klicken Sie \"Ok\", um das Dokument zu generieren."));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(m_opened.isEmpty());

        pdflatex->setText(QStringLiteral("/usr/bin/pdflatex"));
        answerFileDialog(target);
        ok->click();
        // The real run is polled for up to 120000 ms, about two minutes, before the dialog must
        // have closed itself.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 120000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(target).size() > 0);
        // The default open-when-done setting makes the finished PDF be opened once, at the
        // target's local path.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toLocalFile(), target);
        QSettings settings;
        QCOMPARE(settings.value("LastExportedReportPath").toString(), target);
    }

    void successWithNotesShowsThem()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SaveData data = measurement(1, 4);
        data.mutableMetadata()->owner = QStringLiteral("石英");
        QVERIFY(data.store(folder.path(), SaveData::allSectors));
        const QString target = folder.filePath(QStringLiteral("notes.pdf"));
        // Opening is turned off, so the notes box is the only visible reaction to success.
        QSettings().setValue("OpenReportAfterGenerating", false);
        ReportGenerator::setPdflatexExecutablePath(QStringLiteral("/usr/bin/pdflatex"));

        GenerateReportDialog dialog(&data, 0);
        dialog.show();
        MessageSeen notes;
        answerFileDialog(target);
        // Even a successful run shows a message box, and it must be answered for the modal loop to
        // end.
        answerMessageBox(&notes);
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 120000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(notes.title, QStringLiteral("Bericht generiert"));
        // In the report's language, German.
        QVERIFY2(notes.text.contains(
                     QStringLiteral("Zeichen, die LaTeX nicht setzen kann, erscheinen als eingerahmtes Fragezeichen: "
                                    "石 (U+77F3)")),
                 qPrintable(notes.text));
        QVERIFY(m_opened.isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TestGenerateReportDialog)
#include "tst_generatereportdialog.moc"
