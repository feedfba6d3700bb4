/*
 * Checks how a save name gets its suffix from a file-dialog filter, and how the asking helper
 * behaves when that suffixed file already exists. withFilterSuffix is tested on its own with a
 * table of chosen names and filters. askSaveFileName is driven through scripted answers:
 * answerFileDialog supplies the name the dialog returns, and MessageBoxAnswerer answers the
 * replace question and keeps its text. One temporary folder holds the files the tests create and,
 * through isolateTestEnvironment, the settings.
 */
#include "dialogdriver.h"
#include "modaldialogs.h"
#include "savefilename.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registers the button enum with the meta-type system, which QTest::addColumn and QFETCH in
// askedNameGetsTheSuffix need for their StandardButton column.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestSaveFileName : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Creates or truncates a file in the temporary folder with four bytes of content and returns
    // its full path. A failed open and a short write both end the whole run through qFatal,
    // because later checks depend on the file being there.
    QString writeFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("kept") != 4)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go into a subfolder of the same temporary folder, so the test never reads or
        // writes the user's own.
        isolateTestEnvironment(QStringLiteral("tst_savefilename"), m_dir.filePath(QStringLiteral("settings")));
    }

    // The rows set out the expected rules. A suffix is added only when the name does not already
    // end in one of the first filter's patterns, compared case-insensitively. Dots elsewhere in
    // the name or in the folder do not count as a suffix. A trailing ";;" is ignored, the first
    // pattern is the one added, "(*)" adds nothing, and an empty name stays empty.
    void nameGetsTheFilterSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        const QString png = QStringLiteral("PNG-Bilder (*.png)");
        QTest::newRow("picture without suffix") << "/p/plot" << png << "/p/plot.png";
        QTest::newRow("picture with suffix") << "/p/plot.png" << png << "/p/plot.png";
        QTest::newRow("suffix in capitals") << "/p/plot.PNG" << png << "/p/plot.PNG";
        // ".jpg" is not among the PNG filter's patterns, so "/p/plot.jpg" becomes
        // "/p/plot.jpg.png" rather than having its suffix swapped.
        QTest::newRow("other suffix") << "/p/plot.jpg" << png << "/p/plot.jpg.png";
        QTest::newRow("Gips_5.5mW") << "/p/Gips_5.5mW" << png << "/p/Gips_5.5mW.png";
        QTest::newRow("Calcit 0.3s") << "/p/Calcit 0.3s" << "PDF-Dokumente (*.pdf) ;;" << "/p/Calcit 0.3s.pdf";
        QTest::newRow("export_2.5mW") << "/p/export_2.5mW" << "Text (*.txt)" << "/p/export_2.5mW.txt";
        QTest::newRow("dotted name with suffix") << "/p/Gips_5.5mW.png" << png << "/p/Gips_5.5mW.png";
        // The name ends in the letters "txt" but has no dot before them, so ".txt" is still added.
        QTest::newRow("ends in the suffix's letters") << "/p/calcitetxt" << "Text (*.txt)" << "/p/calcitetxt.txt";
        QTest::newRow("dot in folder") << "/p.d/plot" << png << "/p.d/plot.png";
        QTest::newRow("processed data") << "/p/calcite_proc" << "Text (*.txt)" << "/p/calcite_proc.txt";
        QTest::newRow("report") << "/p/n108" << "PDF-Dokumente (*.pdf) ;;" << "/p/n108.pdf";
        QTest::newRow("hardware description") << "/p/head" << "JSON files (*.json);;" << "/p/head.json";
        QTest::newRow("first of two patterns") << "/p/a" << "Spektren (*.csv *.txt)" << "/p/a.csv";
        QTest::newRow("second of two patterns") << "/p/a.TXT" << "Spektren (*.csv *.txt)" << "/p/a.TXT";
        // Only the first filter of a ";;" list counts: ".json" matches the second filter, yet
        // ".txt" is added.
        QTest::newRow("suffix of a later filter") << "/p/a.json" << "Text (*.txt);;JSON (*.json)" << "/p/a.json.txt";
        QTest::newRow("filter without suffix") << "/p/a" << "Alle Dateien (*)" << "/p/a";
        QTest::newRow("nothing chosen") << "" << "Text (*.txt)" << "";
    }

    void nameGetsTheFilterSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        // QTEST fetches the "expected" column itself and compares it with the result.
        QTEST(withFilterSuffix(chosen, filter), "expected");
    }

    // The file dialog asked about the name as typed: the suffixed name, when
    // it exists, is replaced only when the user says so.
    void askedNameGetsTheSuffix_data()
    {
        // existing: whether calcite_proc.txt is present before the dialog opens; answer: the
        // button given to the replace question; returned: whether the suffixed path comes back.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("returned");
        // NoButton is never used here: with no existing file the answerer gets an empty list and
        // no question is expected.
        QTest::newRow("new file") << false << QMessageBox::NoButton << true;
        QTest::newRow("existing, kept") << true << QMessageBox::No << false;
        QTest::newRow("existing, replaced") << true << QMessageBox::Yes << true;
    }

    void askedNameGetsTheSuffix()
    {
        QFETCH(bool, existing);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, returned);
        const QString target = m_dir.filePath(QStringLiteral("calcite_proc.txt"));
        // Rows share m_dir, and an "existing" row leaves the file behind, so it is removed before
        // each row.
        QFile::remove(target);
        if (existing)
            writeFile(QStringLiteral("calcite_proc.txt"));
        QWidget parent;
        FileDialogSeen seen;
        // The dialog returns the name without its suffix. The replace question therefore has to
        // come from askSaveFileName checking the suffixed name.
        answerFileDialog(m_dir.filePath(QStringLiteral("calcite_proc")), &seen);
        MessageBoxAnswerer answerer(existing ? QList<QMessageBox::StandardButton>{answer}
                                             : QList<QMessageBox::StandardButton>{});
        const QString name = askSaveFileName(&parent, QStringLiteral("Spektrum exportieren"), m_dir.path(),
                                             QStringLiteral("Text (*.txt)"));
        QCOMPARE(seen.title, QStringLiteral("Spektrum exportieren"));
        // Answering No gives an empty name, not the unsuffixed one.
        QCOMPARE(name, returned ? target : QString());
        // The question names only the file, not its folder.
        QCOMPARE(answerer.texts, existing ? QStringList{"calcite_proc.txt existiert bereits. Soll sie ersetzt werden?"}
                                          : QStringList());
    }

    void cancelledDialogGivesNoName()
    {
        QWidget parent;
        // An empty dialog answer stands for cancelling.
        answerFileDialog(QString());
        QVERIFY(askSaveFileName(&parent, QStringLiteral("Peak-Liste exportieren"), m_dir.path(),
                                QStringLiteral("Text (*.txt)"))
                    .isEmpty());
    }
};

// Creates the application object and runs each private slot; the moc include is needed because the
// QObject class is declared in this .cpp file.
QTEST_MAIN(TestSaveFileName)
#include "tst_savefilename.moc"
