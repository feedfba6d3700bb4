// Export of a spectrum into a user library: the dialog's fields, its checks
// of name and folder, the spectrum file, the chemistry line and the rebuilt
// cache that running libraries reload.
#include "dialogdriver.h"
#include "exportforlibrarydialog.h"
#include "fixtures.h"
#include "libraryfixtures.h"
#include "languages.h"
#include "librarycache.h"
#include "modaldialogs.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "spectrumfiles.h"
#include "syntheticminerals.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// Values fillIn puts into the dialog. The defaults give a name that passes the name check, no
// chemistry, index 0 in both combo boxes and no cache rebuild. An empty folder fails the folder
// check.
struct ExportInputs
{
    QString folder;
    QString name = QStringLiteral("Calcit_Probe");
    QString chemistry;
    // Combo index: 0 keys the chemistry line by name and hash, 1 by the name alone.
    int chemistryValidFor = 0;
    // Combo index: 0 gives unoriented; 1 to 3 give oriented at 0, 45 or 90 degrees.
    int orientation = 0;
    bool rebuildCache = false;
};

void fillIn(QDialog *dialog, const ExportInputs &inputs)
{
    // Every field is set through the dialog's child widgets, found by object name, as a user would
    // change them.
    child<QLineEdit>(dialog, "libraryPath")->setText(inputs.folder);
    child<QLineEdit>(dialog, "name")->setText(inputs.name);
    child<QLineEdit>(dialog, "chemistry")->setText(inputs.chemistry);
    child<QComboBox>(dialog, "chemistryValidFor")->setCurrentIndex(inputs.chemistryValidFor);
    child<QComboBox>(dialog, "orientation")->setCurrentIndex(inputs.orientation);
    child<QCheckBox>(dialog, "clearCache")->setChecked(inputs.rebuildCache);
}

QPushButton *okButton(QDialog *dialog)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
}

// Fills in the next export dialog and presses Ok (or Cancel).
void answerExportDialog(const ExportInputs &inputs, bool cancel = false)
{
    // The answer is registered before the code under test opens the dialog, and it runs later
    // while the dialog is modal. That is why inputs and cancel are captured by value.
    answerNextModal<QDialog>([inputs, cancel](QDialog *dialog) {
        fillIn(dialog, inputs);
        // Rejecting skips the dialog's checks; clicking Ok goes through them.
        if (cancel)
            dialog->reject();
        else
            okButton(dialog)->click();
    });
}

RamanData<Wavenumbers> calciteSample()
{
    // One synthetic mineral at weight 1.0 under the first example conditions. Every call gives the
    // same spectrum and so the same hash, which the repeated-export test relies on.
    return measuredSpectrum({{syntheticMinerals().at(0), 1.0}}, exampleConditions(0));
}

QString exportedFileName(const QString &name, const QString &hash)
{
    // Name and hash go into a fixed pattern whose other fields match the dialog defaults: 532 nm,
    // angle 0 and unoriented.
    return QStringLiteral("%1__RXXXXXX__Raman__532__0__unoriented__Raman_Data_Processed__%2.txt").arg(name, hash);
}

QString lastUsedPath()
{
    // Empty until an accepted export stores the folder. init removes the whole ExportForLibrary
    // group before each test.
    return QSettings().value(QStringLiteral("ExportForLibrary/lastUsedPath")).toString();
}

} // namespace

class TestExportForLibraryDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Replaced in init, so every test starts with empty folders. The previous temporary directory
    // is deleted when the pointer is reassigned.
    std::unique_ptr<QTemporaryDir> m_root;

    QString makeFolder(const QString &name)
    {
        // mkpath also creates missing parents and succeeds if the folder already exists; any
        // failure aborts the run.
        const QString folder = m_root->filePath(name);
        if (!QDir().mkpath(folder))
            qFatal("cannot create %s", qPrintable(folder));
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_exportforlibrarydialog"), m_home.path());
        // Debug and info logging is switched off, so the output shows only test results.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Clears the remembered folder and the library paths, so one test's export does not seed
        // the next.
        QSettings().remove(QStringLiteral("ExportForLibrary"));
        PathManager::instance()->setLibraryPaths({});
    }

    void proposedNameStaysOnlyWhenValid_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters") << "Calcite" << "Calcite";
        QTest::newRow("letters, digits, underscore") << "Calcite_2" << "Calcite_2";
        QTest::newRow("umlaut") << "Kalkspat_Grün" << "Kalkspat_Grün";
        // A blank, a hyphen, a double underscore (the field separator of exported file names), a
        // trailing underscore or a path each reject the proposal and leave the field empty.
        QTest::newRow("blank") << "Calcite 2" << "";
        QTest::newRow("hyphen") << "Fe-Oxid" << "";
        QTest::newRow("separator of file names") << "Calcite__2" << "";
        QTest::newRow("trailing underscore") << "Calcite_" << "";
        QTest::newRow("path") << "../Calcite" << "";
    }

    void proposedNameStaysOnlyWhenValid()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, shown);
        // The first argument becomes the ident number (see libraryInfo below); the second is the
        // proposed name.
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), proposed);
        QCOMPARE(child<QLineEdit>(&dialog, "name")->text(), shown);
    }

    void formStartsWithDefaultsAndTheLastFolder()
    {
        // The stored folder need not exist; the form only shows it.
        QSettings().setValue(QStringLiteral("ExportForLibrary/lastUsedPath"), QStringLiteral("/data/eigene"));
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QStringLiteral("Quartz"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Spektrum für Bibliothek exportieren"));
        QCOMPARE(okButton(&dialog)->text(), QStringLiteral("Exportieren"));
        QCOMPARE(dialog.libraryPath(), QStringLiteral("/data/eigene"));
        // A cache rebuild is requested by default; ExportInputs turns it off unless a test asks
        // for it.
        QVERIFY(dialog.rebuildCacheRequested());
        QCOMPARE(child<QSpinBox>(&dialog, "wavelength")->value(), 532);
        QCOMPARE(child<QSpinBox>(&dialog, "wavelength")->suffix(), QStringLiteral(" nm"));

        const rruff_infos info = dialog.libraryInfo();
        QCOMPARE(info.name, QStringLiteral("Quartz"));
        QCOMPARE(info.wavelength, QStringLiteral("532"));
        QCOMPARE(info.processing, QStringLiteral("processed"));
        QCOMPARE(info.identNumber, QStringLiteral("0123abcd"));
    }

    void formIsTranslated()
    {
        // The language is read from settings when translations load. It is set back to German
        // after the block so later tests see German texts.
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("en_GB"));
        {
            QObject translators;
            loadTranslations(&translators);
            ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QString());
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Export spectrum to library"));
            QCOMPARE(okButton(&dialog)->text(), QStringLiteral("Export"));
            QVERIFY(child<QLabel>(&dialog, "labelChemistryTip")->text().contains(QLatin1String(">Help<")));
            QCOMPARE(child<QComboBox>(&dialog, "chemistryValidFor")->itemText(1),
                     QStringLiteral("all entries with the same name"));
            dialog.show();
            // The empty name raises a message box. It is answered with Ok and its text recorded,
            // showing that messages are translated too.
            MessageBoxAnswerer answerer({QMessageBox::Ok});
            okButton(&dialog)->click();
            QCOMPARE(answerer.texts, QStringList{"Please enter a valid name."});
        }
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("de_DE"));
    }

    void browseReplacesTheFolderUnlessCancelled()
    {
        const QString chosen = makeFolder(QStringLiteral("chosen"));
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QString());
        child<QLineEdit>(&dialog, "libraryPath")->setText(QStringLiteral("/vorher"));
        dialog.show();
        // A cancelled file dialog must leave the typed folder as it was.
        answerNextModal<QFileDialog>([](QFileDialog *files) { files->reject(); });
        child<QPushButton>(&dialog, "buttonBrowse")->click();
        QCOMPARE(dialog.libraryPath(), QStringLiteral("/vorher"));

        // The next file dialog selects this folder and is accepted.
        answerFileDialog(chosen);
        child<QPushButton>(&dialog, "buttonBrowse")->click();
        QCOMPARE(dialog.libraryPath(), chosen);
    }

    void orientationGivesOrientationAndAngle_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QString>("angle");
        QTest::newRow("undefiniert") << 0 << "unoriented" << "0";
        QTest::newRow("0° CCW") << 1 << "oriented" << "0";
        QTest::newRow("45° CCW") << 2 << "oriented" << "45";
        QTest::newRow("90° CCW") << 3 << "oriented" << "90";
    }

    void orientationGivesOrientationAndAngle()
    {
        QFETCH(int, index);
        QFETCH(QString, orientation);
        QFETCH(QString, angle);
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QStringLiteral("Quartz"));
        child<QComboBox>(&dialog, "orientation")->setCurrentIndex(index);
        QCOMPARE(dialog.libraryInfo().orientation, orientation);
        QCOMPARE(dialog.libraryInfo().angle, angle);
    }

    void typedCaretAndUnderscoreBecomeTags()
    {
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QStringLiteral("Hematite"));
        auto *chemistry = child<QLineEdit>(&dialog, "chemistry");
        // Typing _ inserts a sub pair with the cursor between the tags, so the 2 typed next lands
        // inside. "Fe<sub>" is 7 characters, so the cursor ends at 8.
        QTest::keyClicks(chemistry, QStringLiteral("Fe_2"));
        QCOMPARE(chemistry->text(), QStringLiteral("Fe<sub>2</sub>"));
        QCOMPARE(chemistry->cursorPosition(), 8); // behind the 2, before "</sub>"
        QCOMPARE(child<QLabel>(&dialog, "labelPreviewChemistry")->text(), QStringLiteral("Fe<sub>2</sub>"));

        // A paste holding both characters: the cursor moves 4 places on.
        chemistry->clear();
        chemistry->insert(QStringLiteral("O^2_3"));
        // Each pasted character becomes an empty tag pair. The cursor ends at 9, the 5 pasted
        // characters plus 4, inside neither pair's content.
        QCOMPARE(chemistry->text(), QStringLiteral("O<sup></sup>2<sub></sub>3"));
        QCOMPARE(chemistry->cursorPosition(), 9);
    }

    void hoveringTheHelpLinkExplainsTheTags()
    {
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The hover signal is emitted directly instead of moving the mouse. QTRY_VERIFY then
        // polls, since the tooltip need not be visible at once.
        emit child<QLabel>(&dialog, "labelChemistryTip")->linkHovered(QStringLiteral("tip"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Tippen Sie ^ oder _, um den HTML-Code für hoch- bzw. tiefgestellten Text einzufügen."));
        // Hidden so the tooltip does not carry over into later tests.
        QToolTip::hideText();
    }

    void acceptRefusesInvalidNamesAndFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("box");
        QTest::newRow("empty name") << "" << "library" << "Bitte geben Sie einen gültigen Namen an.";
        QTest::newRow("name with blank") << "Calc ite" << "library" << "Bitte geben Sie einen gültigen Namen an.";
        QTest::newRow("name with separator") << "Calcite__2"
                                             << "library"
                                             << "Bitte geben Sie einen gültigen Namen an.";
        QTest::newRow("name ending in underscore")
            << "Calcite_" << "library" << "Bitte geben Sie einen gültigen Namen an.";
        const QString folderText = QStringLiteral("Bitte wählen Sie einen vorhandenen Bibliotheksordner aus.");
        // The folder must be an existing directory given as an absolute path. Missing paths, a
        // file and the relative "." are refused with the same text.
        QTest::newRow("empty folder") << "Calcite" << "" << folderText;
        QTest::newRow("missing folder") << "Calcite" << "missing" << folderText;
        QTest::newRow("file, not folder") << "Calcite" << "library/file.txt" << folderText;
        QTest::newRow("relative folder") << "Calcite" << "." << folderText;
    }

    void acceptRefusesInvalidNamesAndFolders()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, box);
        makeFolder(QStringLiteral("library"));
        writeFixture(*m_root, QStringLiteral("library/file.txt"), "x");
        // Empty and "." are passed unchanged; other rows are made absolute inside the test root.
        const QString path = folder.isEmpty() || folder == "." ? folder : m_root->filePath(folder);

        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QString());
        dialog.show();
        ExportInputs inputs;
        inputs.name = name;
        inputs.folder = path;
        fillIn(&dialog, inputs);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        okButton(&dialog)->click();
        QCOMPARE(answerer.texts, QStringList{box});
        // A refused Ok leaves the dialog open and not accepted, keeps the typed name and stores no
        // folder.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(child<QLineEdit>(&dialog, "name")->text(), name);
        QCOMPARE(lastUsedPath(), QString());
    }

    // The file carries the name and the spectrum's hash; the chemistry line
    // is keyed by name and hash or by name alone, and goes on a line of its
    // own after a last line without line end.
    void exportWritesSpectrumAndChemistry_data()
    {
        QTest::addColumn<int>("validFor");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("previousLines");

        QTest::newRow("this entry, new table") << 0 << QByteArray() << "Calcit_Probe-%1" << QByteArray();
        QTest::newRow("same name, new table") << 1 << QByteArray() << "Calcit_Probe" << QByteArray();
        // The old last line lacks a line end, so a newline is added before the new line.
        QTest::newRow("after a last line without line end")
            << 0 << QByteArray("Quartz SiO<sub>2</sub>") << "Calcit_Probe-%1" << QByteArray("Quartz SiO<sub>2</sub>\n");
        // Lines already ending in CRLF are kept, and the new line follows directly.
        QTest::newRow("after complete lines") << 1 << QByteArray("Quartz SiO<sub>2</sub>\r\n") << "Calcit_Probe"
                                              << QByteArray("Quartz SiO<sub>2</sub>\r\n");
    }

    void exportWritesSpectrumAndChemistry()
    {
        QFETCH(int, validFor);
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QByteArray, previousLines);
        const QString folder = makeFolder(QStringLiteral("eigene"));
        if (!before.isEmpty())
            writeFixture(*m_root, QStringLiteral("eigene/chemistry.csv"), before);
        const RamanData<Wavenumbers> spectrum = calciteSample();
        const QString hash = spectrumHash(spectrum);
        // The hash is part of the exported file name; its length is fixed at 8.
        QCOMPARE(hash.size(), 8);

        ExportInputs inputs;
        inputs.folder = folder;
        inputs.chemistry = QStringLiteral("CaCO<sub>3</sub>");
        inputs.chemistryValidFor = validFor;
        answerExportDialog(inputs);
        // The proposed name is replaced by the one the answer types in.
        exportSpectrumForLibrary(spectrum, QStringLiteral("proposed"), nullptr);

        const QString file = QDir(folder).filePath(exportedFileName("Calcit_Probe", hash));
        const RamanData<Wavenumbers> written = loadSpectrumDataFromCSV(file);
        QCOMPARE(written.x.size(), spectrum.x.size());
        // A relative tolerance of 1e-5 at one sample allows for rounding in the written text.
        QVERIFY(qAbs(written.y[100] - spectrum.y[100]) < 1e-5 * qAbs(spectrum.y[100]));
        QCOMPARE(readWholeFile(QDir(folder).filePath("chemistry.csv")),
                 previousLines + QString(key).replace("%1", hash).toUtf8() + " CaCO<sub>3</sub>\n");
        QCOMPARE(lastUsedPath(), folder);
        QVERIFY(!QFileInfo::exists(libraryCacheFilePath(folder))); // not asked for
    }

    void emptyChemistryAndCancelWriteNoLine()
    {
        const QString folder = makeFolder(QStringLiteral("eigene"));
        ExportInputs inputs;
        inputs.folder = folder;
        answerExportDialog(inputs);
        exportSpectrumForLibrary(calciteSample(), QString(), nullptr);
        // With no chemistry only the spectrum file is written.
        QCOMPARE(folderEntries(folder).size(), 1);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath("chemistry.csv")));

        const QString other = makeFolder(QStringLiteral("andere"));
        inputs.folder = other;
        inputs.chemistry = QStringLiteral("CaCO<sub>3</sub>");
        // A cancelled dialog writes nothing and keeps the folder remembered from the first export.
        answerExportDialog(inputs, true);
        exportSpectrumForLibrary(calciteSample(), QString(), nullptr);
        QCOMPARE(folderEntries(other), QStringList());
        QCOMPARE(lastUsedPath(), folder);
    }

    // The same spectrum again: the same file, a second chemistry line. A
    // pasted line break cannot start a line of its own.
    void exportingTwiceAddsASecondLine()
    {
        const QString folder = makeFolder(QStringLiteral("eigene"));
        ExportInputs inputs;
        inputs.folder = folder;
        inputs.chemistryValidFor = 1;
        inputs.chemistry = QStringLiteral("CaCO<sub>3</sub>");
        answerExportDialog(inputs);
        exportSpectrumForLibrary(calciteSample(), QString(), nullptr);
        // The pasted break is written as a blank: "CaCO<sub>3</sub>\nquartz…" becomes
        // "CaCO<sub>3</sub> quartz…" in one line.
        inputs.chemistry = QStringLiteral("CaCO<sub>3</sub>\nquartz SiO<sub>2</sub>");
        answerExportDialog(inputs);
        exportSpectrumForLibrary(calciteSample(), QString(), nullptr);

        // The spectrum file has the same name both times, so there are two entries: it and
        // chemistry.csv.
        QCOMPARE(folderEntries(folder).size(), 2);
        QCOMPARE(readWholeFile(QDir(folder).filePath("chemistry.csv")),
                 QByteArray("Calcit_Probe CaCO<sub>3</sub>\nCalcit_Probe CaCO<sub>3</sub> quartz SiO<sub>2</sub>\n"));
    }

    // A chemistry line that cannot be written whole leaves the table as it
    // was, without half a line and without temporary files.
    void failedChemistryWriteKeepsTheOldTable()
    {
        const QString folder = makeFolder(QStringLiteral("eigene"));
        const QByteArray before = "Quartz SiO<sub>2</sub>";
        writeFixture(*m_root, QStringLiteral("eigene/chemistry.csv"), before);
        ExportForLibraryDialog dialog(QStringLiteral("0123abcd"), QStringLiteral("Calcite"));
        child<QLineEdit>(&dialog, "chemistry")->setText(QStringLiteral("CaCO<sub>3</sub>"));
        {
            // Within the block files may grow only 8 bytes past the old table. The new line needs
            // 35 bytes: "\n", "Calcite-0123abcd", " CaCO<sub>3</sub>" and "\n". So the append
            // fails.
            FileSizeLimit limit(rlim_t(before.size() + 8));
            QVERIFY(!dialog.appendChemistry(folder));
        }
        QCOMPARE(readWholeFile(QDir(folder).filePath("chemistry.csv")), before);
        // No temporary file is left beside the table after the failure.
        QCOMPARE(folderEntries(folder), QStringList{"chemistry.csv"});
        // With the limit gone, the same dialog appends. The key is name plus ident number, as the
        // combo is at index 0, and a newline closes the old unterminated line first.
        QVERIFY(dialog.appendChemistry(folder));
        QCOMPARE(readWholeFile(QDir(folder).filePath("chemistry.csv")),
                 before + "\nCalcite-0123abcd CaCO<sub>3</sub>\n");
    }

    // A failed spectrum write stops the export; a failed chemistry line or
    // cache rebuild is shown and the rest still happens.
    void failuresAreShown_data()
    {
        QTest::addColumn<QString>("blocked"); // a folder where a file must go
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("spectrumWritten");
        QTest::addColumn<bool>("chemistryWritten");
        QTest::addColumn<bool>("cacheBuilt");

        QTest::newRow("spectrum") << "spectrum" << "Das Spektrum konnte nicht" << false << false << false;
        QTest::newRow("chemistry") << "chemistry.csv" << "Die chemische Zusammensetzung konnte nicht" << true
                                   << false << true;
        QTest::newRow("cache") << "cache.tar" << "Der Cache der Bibliothek" << true << true << false;
    }

    void failuresAreShown()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, warning);
        QFETCH(bool, spectrumWritten);
        QFETCH(bool, chemistryWritten);
        QFETCH(bool, cacheBuilt);
        const QString folder = makeFolder(QStringLiteral("eigene"));
        const RamanData<Wavenumbers> spectrum = calciteSample();
        const QString spectrumFile = QDir(folder).filePath(exportedFileName("Calcit_Probe", spectrumHash(spectrum)));
        const QString chemistryFile = QDir(folder).filePath("chemistry.csv");
        // A non-empty directory stands where the chosen file must go, so writing that one file
        // fails.
        const QString blockedPath = blocked == "spectrum" ? spectrumFile : QDir(folder).filePath(blocked);
        QVERIFY(QDir().mkpath(blockedPath + "/inside"));

        ExportInputs inputs;
        inputs.folder = folder;
        inputs.chemistry = QStringLiteral("CaCO<sub>3</sub>");
        inputs.rebuildCache = true;
        answerExportDialog(inputs);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        exportSpectrumForLibrary(spectrum, QString(), nullptr);

        // Exactly one warning whichever step failed, matched by the start of its German text.
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts.first().startsWith(warning), qPrintable(answerer.texts.first()));
        QCOMPARE(QFileInfo(spectrumFile).isFile(), spectrumWritten);
        QCOMPARE(QFileInfo(chemistryFile).isFile(), chemistryWritten);
        QCOMPARE(QFileInfo(libraryCacheFilePath(folder)).isFile(), cacheBuilt);
    }

    // A library that loads the folder notices the rebuilt archive and
    // reloads with the new entry and its chemistry.
    void rebuiltCacheReloadsRunningLibrary()
    {
        const QString folder = m_root->filePath(QStringLiteral("synthetic"));
        QVERIFY(writeSyntheticLibrary(folder));
        // Only the synthetic folder is a library path, so the reload comes from that folder's
        // rebuilt cache.
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
        RLibrary library;
        library.readLibraryFromDisk();
        const int before = library.count();
        QCOMPARE(before, syntheticMinerals().size());
        QSignalSpy reloaded(&library, &RLibrary::dataChanged);
        QVERIFY(reloaded.wait(10000)); // the first load's own announcement
        reloaded.clear();

        const RamanData<Wavenumbers> spectrum = calciteSample();
        ExportInputs inputs;
        inputs.folder = folder;
        // Given as CaCO_3, the formula's plain form comes back as "CaCO3" with a trailing newline.
        inputs.chemistry = QStringLiteral("CaCO_3");
        inputs.rebuildCache = true;
        answerExportDialog(inputs);
        exportSpectrumForLibrary(spectrum, QString(), nullptr);

        // Up to 20 seconds for the library to notice the rebuilt archive and reload.
        QVERIFY(reloaded.wait(20000));
        QCOMPARE(library.count(), before + 1);
        // The new entry is found by the spectrum hash, which is its ident number.
        const int index = library.indexOfIdentNumber(spectrumHash(spectrum));
        QVERIFY(index >= 0);
        QCOMPARE(library.info(index).name, QStringLiteral("Calcit_Probe"));
        QCOMPARE(library.info(index).chemistry.plainFormula(), QStringLiteral("CaCO3\n"));
    }
};

QTEST_MAIN(TestExportForLibraryDialog)
#include "tst_exportforlibrarydialog.moc"
