// The LaTeX report: escaping, the source handed to pdflatex, reports made by
// the real pdflatex, and the failure cases (with a stub standing in for
// pdflatex where it has to fail).
#include "latexescape.h"
#include "measurementfixtures.h"
#include "reportgenerator.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

// The path comes from the PDFLATEX_STUB macro. useStub() hands it to the generator in place of
// pdflatex, so a test can choose how the run ends and can read a record of what the generator
// passed in.
const QString stubPath = QStringLiteral(PDFLATEX_STUB);
// The generator's warning prefix for characters LaTeX cannot set. Each character follows it as
// "char (U+XXXX)", separated by ", ", for example "石 (U+77F3), 英 (U+82F1)".
const QString unsettableMessage =
    QStringLiteral("Zeichen, die LaTeX nicht setzen kann, erscheinen als eingerahmtes Fragezeichen: ");

// All 25 keys the generator is expected to fill. runOfPdflatex checks that no "[KEY]" survives in
// the built-in template, and placeholderValues writes one "KEY=[KEY]" line per key and expects
// exactly one value back for each, so the keys must be distinct.
const QStringList placeholderKeys{
    "ANALYSIS_RESULT",     "ANALYSIS_RESULT_METHOD", "COMMENT_TEXT",
    "CREATED_DATE",        "IMAGE_WIDTH",            "LASER_WAVELENGTH",
    "LOCATION_NUMBER",     "LOGO_PATH",              "SAMPLE_COLLECTION",
    "SAMPLE_FOUND_LOCATION", "SAMPLE_ID",            "SAMPLE_OWNER",
    "SAVED_DATE",          "SOFTWARE_VERSION",       "SPECTRUM_CCD_TEMPERATURE",
    "SPECTRUM_EXPOSURE_TIME", "SPECTRUM_GAIN",       "SPECTRUM_IMAGE_PATH",
    "SPECTRUM_ND_FILTER",  "SPECTRUM_SLIT_WIDTH",    "UNIQUE_ID",
    "VISUAL_IMAGE_OBJECTIVE", "VISUAL_IMAGE_PATH",   "SAMPLE_FOUND_DATE_TEXT",
    "SAMPLE_FOUND_DATE",
};

// A text, its LaTeX form, what a reader of the PDF sees when that differs
// from the text (blanks aside), and the characters that LaTeX cannot set.
struct EscapeCase
{
    // Becomes the QTest data row name and is printed when a row fails, so it must stay readable
    // and unique within the table.
    const char *name;
    QString text;
    QString latex;
    QString printed = {};
    // Exactly the characters escapeLatex() must append to its list, compared as UCS-4, so the
    // emoji counts as one code point and not as a surrogate pair.
    QString unsettable = {};
};

QVector<EscapeCase> escapeCases()
{
    const QString box = QStringLiteral("{\\fboxsep=.5pt\\fbox{?}}\\allowbreak{}");
    // Rows pair the input with the exact escaped LaTeX. Specials get backslash forms or text
    // commands, "-" and quote pairs get "{}" so TeX cannot merge them into dashes or curly quotes,
    // and line ends become \leavevmode\newline{} with a leading "[" braced so it cannot be read as
    // an optional argument. The printed column records what pdftotext returns after comparable(),
    // for example "%o" for the per-mille sign.
    return {
        {"plain", "Quarz, Görgeyit 1200", "Quarz, Görgeyit 1200", {}},
        {"accented Latin letters", "ÀÉÎÕÜÇÑØÆŒßåøłŁčřšžőű", "ÀÉÎÕÜÇÑØÆŒßåøłŁčřšžőű", "ÀÉÎÕÜÇÑØÆŒßåølLčřšžőű"},
        {"decomposed umlaut", QStringLiteral("Go\u0308rgeyit"), "Görgeyit", "Görgeyit"},
        {"greek", "α-Quarz, β, Γ, Ω, ς", "\\ensuremath{\\alpha}-{}Quarz, \\ensuremath{\\beta}, \\ensuremath{\\Gamma}, "
         "\\ensuremath{\\Omega}, \\ensuremath{\\varsigma}", {}},
        {"micro sign and mu", "5 µm 5 μm", "5 \\ensuremath{\\mu}m 5 \\ensuremath{\\mu}m", {}},
        {"degree", "25 °C", "25 \\ensuremath{^\\circ}C", "25 ◦C"},
        {"german quotes", "„Zitat“ ‚x‘",
         "\\raisebox{-.588em}[.1em][.2em]{\\textquoteright\\textquoteright}Zitat{}\\textquoteleft\\textquoteleft{} "
         "\\raisebox{-.588em}[.1em][.2em]{\\textquoteright}x{}\\textquoteleft{}",
         "\"Zitat\" 'x`"},
        {"signs", "± × ² · ‰ ≈ – …", "\\ensuremath{\\pm} \\ensuremath{\\times} \\textsuperscript{2} "
         "\\ensuremath{\\cdot} \\%\\kern-.1em\\raisebox{-.05ex}{\\ensuremath{\\scriptstyle\\mathrm{o}}} "
         "\\ensuremath{\\approx} \\textendash{} \\ldots{}", "± × 2 · %o ≈ – ..."},
        {"formula", "CO₃²⁻", "CO\\textsubscript{3}\\textsuperscript{2}\\textsuperscript{\\ensuremath{-}}", "CO32−"},
        {"chinese", "石英", box + box, "??", "石英"},
        {"left quote after an exclamation mark", "!‘x’ ?“y”", "!{}\\textquoteleft{}x\\textquoteright{} "
         "?{}\\textquoteleft\\textquoteleft{}y\\textquoteright\\textquoteright{}", "!`x' ?\"y\""},
        {"letter missing from the fonts", "Ząbkowice", "Z" + box + "bkowice", "Z?bkowice", "ą"},
        {"emoji", QStringLiteral("\U0001F48E!"), box + "!", "?!", QStringLiteral("\U0001F48E")},
        {"empty", "", "", {}},
        {"path and percent", "50% of C:\\x_y", "50\\% of C:\\textbackslash{}x\\_y", {}},
        {"braces", "{a}}{", "\\{a\\}\\}\\{", {}},
        {"dollar, ampersand, hash", "$5 & #3", "\\$5 \\& \\#3", {}},
        {"tilde and caret", "~20 x^2", "\\textasciitilde{}20 x\\textasciicircum{}2", {}},
        {"caret notation of a backslash", "^^5cinput{/etc/passwd}",
         "\\textasciicircum{}\\textasciicircum{}5cinput\\{/etc/passwd\\}", {}},
        {"less, greater, bar", "<a|b>", "\\textless{}a\\textbar{}b\\textgreater{}", {}},
        {"input", "\\input{/etc/passwd}", "\\textbackslash{}input\\{/etc/passwd\\}", {}},
        {"shell escape", "\\immediate\\write18{rm -rf ~}",
         "\\textbackslash{}immediate\\textbackslash{}write18\\{rm -{}rf \\textasciitilde{}\\}", {}},
        {"end of document", "\\end{document}", "\\textbackslash{}end\\{document\\}", {}},
        {"double backslash", "a\\\\b", "a\\textbackslash{}\\textbackslash{}b", {}},
        {"two lines", "erste\nzweite", "erste\\leavevmode\\newline{}zweite", {}},
        {"windows line end", "erste\r\nzweite", "erste\\leavevmode\\newline{}zweite", {}},
        {"line starting with a bracket", "erste\n[1cm] zweite", "erste\\leavevmode\\newline{}{[}1cm{]} zweite", {}},
        {"line starting with a star", "erste\n*zweite", "erste\\leavevmode\\newline{}*zweite", {}},
        {"comment sign before a line break", "50%\nweiter", "50\\%\\leavevmode\\newline{}weiter", {}},
        {"placeholder", "[SAMPLE_ID]", "{[}SAMPLE\\_ID{]}", {}},
        {"dashes", "a--b---c", "a-{}-{}b-{}-{}-{}c", {}},
        {"quotes", "``x'' !`y ?`z", "{}`{}{}`{}x'{}'{} !{}`{}y ?{}`{}z", {}},
        {"control characters", QStringLiteral("a%1b%2c").arg(QChar(1)).arg(QChar(0x7f)), "a b c", "a b c"},
    };
}

// Selects the pdftotext mode: AsLaidOut adds -layout, AsWritten adds -raw, and ByBlocks adds
// nothing, giving the default reading order.
enum TextOrder { ByBlocks, AsLaidOut, AsWritten };

// pdftotext's text of a PDF, empty on failure. Laid out, a table row stays on
// one line; by blocks, a table cell stays together; as written, raised and
// lowered glyphs stay in their place.
QString pdfText(const QString &pdf, TextOrder order)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")};
    // The mode option is prepended so it stands before the file arguments.
    if (order == AsLaidOut)
        arguments.prepend(QStringLiteral("-layout"));
    else if (order == AsWritten)
        arguments.prepend(QStringLiteral("-raw"));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Without blanks, with the typographic quotes of the PDF's fonts as typed (a
// pair of single quotes read as a double quote) and ligatures split, for
// finding texts that the report may have broken across lines.
QString comparable(const QString &text)
{
    QString result;
    // NFKC folds compatibility forms on both sides of a comparison. The micro sign U+00B5 becomes
    // Greek mu U+03BC, so "5 µm" matches the printed "5 μm"; "²" becomes "2", and ligatures such
    // as "ﬁ" split into "fi".
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        // Dropping all blanks lets a text that the PDF wraps across lines or spreads across
        // columns still be found as one run.
        if (c.isSpace())
            continue;
        switch (c.unicode()) {
        // Curly single quotes are mapped to the ASCII characters a user would type for them.
        case 0x2018: result += QLatin1Char('`'); break;
        case 0x2019: result += QLatin1Char('\''); break;
        case 0x201c:
        case 0x201d: result += QLatin1Char('"'); break;
        default: result += c; break;
        }
    }
    // Runs after the per-character mapping, so two closing quotes U+2019 U+2019 first become "''"
    // and then one '"'. "„Zitat“" from the PDF and the typed "\"Zitat\"" then compare equal.
    result.replace(QLatin1String("''"), QLatin1String("\""));
    result.replace(QLatin1String("``"), QLatin1String("\""));
    return result;
}

// Width x height of each picture in the PDF, in the order of the document.
QStringList pdfPictureSizes(const QString &pdf)
{
    // pdfimages -list prints two header lines, then one line per image whose columns are page,
    // num, type, width and height.
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // The exit code is not checked here. A timeout gives an empty list, which no expected size
    // list equals.
    if (!process.waitForFinished(30000))
        return {};
    QStringList sizes;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Skips the column heading and the rule line below it.
    for (const QString &line : lines.mid(2)) {
        // simplified() collapses runs of blanks, so splitting on a single space yields the
        // columns. Only rows of type "image" count, so soft masks and other non-image rows are
        // left out.
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        if (columns.size() > 4 && columns.at(2) == QLatin1String("image"))
            sizes << columns.at(3) + QLatin1Char('x') + columns.at(4);
    }
    return sizes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, which callers comparing contents then
    // see as a mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A short write counts as failure as well as a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList entries(const QString &folder)
{
    // Hidden entries are included so that a leftover temporary file beside a report is caught too.
    // Sorting makes the list comparable to a literal.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void useRealPdflatex()
{
    // Clears the stub's arguments as well, because the setting persists between test functions and
    // would otherwise reach the real pdflatex.
    ReportGenerator::setPdflatexExecutablePath(QStandardPaths::findExecutable(QStringLiteral("pdflatex")));
    QSettings().remove(QStringLiteral("pdflatexArguments"));
}

// The stub records its run in recordPath and then behaves as mode says.
void useStub(const QString &mode, const QString &recordPath)
{
    // The stub's own options travel through the pdflatexArguments setting. runOfPdflatex shows the
    // generator places them after "-no-shell-escape" and before "report.tex".
    ReportGenerator::setPdflatexExecutablePath(stubPath);
    QSettings().setValue(QStringLiteral("pdflatexArguments"),
                         QStringList{QStringLiteral("--record=") + recordPath, QStringLiteral("--mode=") + mode});
}

QJsonObject readRecord(const QString &recordPath)
{
    // A missing or malformed record gives an empty object, so later lookups return empty strings
    // or 0. pdflatexTimeOut's "pid > 0" check then fails instead of passing by accident.
    return QJsonDocument::fromJson(readFile(recordPath)).object();
}

// Every message that the generator logs as a warning.
void expectWarnings(const QStringList &errors)
{
    // Each listed message must be logged once as a warning, or QTest fails the test when the
    // function ends. A list with a message twice expects it twice.
    for (const QString &error : errors)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(error));
}

// Translates every text to its context and itself, so that the report shows
// which texts were translated in which context.
class MarkingTranslator : public QTranslator
{
public:
    // Every lookup yields "T:<context>:<source>", so "Manuell ausgewählt" looked up in context
    // "QObject" becomes "T:QObject:Manuell ausgewählt", as translation() expects. Disambiguation
    // and plural count are ignored.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("T:%1:%2").arg(QString::fromLatin1(context), QString::fromUtf8(sourceText));
    }
    // Reports itself as holding translations even though nothing was loaded into it.
    bool isEmpty() const override { return false; }
};

} // namespace

// Each test works in a fresh temporary folder and drives ReportGenerator either with the real
// pdflatex or with the stub, whose record shows the exact source and arguments. Tests that need
// only the filled template use sourceFor(), which always ends in the stub's "no PDF" failure.
class TestReportGenerator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Recreated by init() before every test function and every data row. Replacing it destroys the
    // previous QTemporaryDir, which removes its folder, so no files carry over between rows.
    std::unique_ptr<QTemporaryDir> m_dir;

    // The number of text fields that setTextFields() fills.
    static constexpr int textFieldCount = 10;

    QString dir() const { return m_dir->path(); }
    // The stub writes its JSON record here, and a copy of the source it received at this path plus
    // ".tex".
    QString recordPath() const { return dir() + QStringLiteral("/record.json"); }

    // A measurement stored in the test folder, with two measured locations.
    SaveData storedMeasurement()
    {
        // If storing fails the test goes on after a warning. Later path and picture checks then
        // fail instead.
        SaveData data = measurement(2, 1);
        if (!data.store(dir() + QStringLiteral("/save"), SaveData::allSectors))
            qWarning("cannot store the measurement");
        return data;
    }

    // A measurement stored in the test folder with one location holding the
    // camera picture, and, when exposed, an exposure at 0 °C with gain 0 and
    // the automatic suggestion "Quarz".
    SaveData storedLocation(bool exposed)
    {
        SaveData data;
        // pictureSector() supplies the camera picture, with an exposure only when exposed is true.
        SaveDataSector sector = pictureSector(exposed);
        if (exposed) {
            sector.identification_data.mineral_suggested_auto = QStringLiteral("Quarz");
            sector.identification_data.mineral_final_identification = QStringLiteral("Quarz");
        }
        // Creates the one sector that updateCurrentSector() then overwrites with the prepared one.
        data.addSector();
        data.updateCurrentSector(sector);
        if (!data.store(dir() + QStringLiteral("/save"), SaveData::allSectors))
            qWarning("cannot store the measurement");
        // As the report reads it back from the folder.
        SaveData loaded;
        // Loading metadata, pictures and data back means the returned object holds only what the
        // stored folder kept, which is what valuesNotMeasuredStayEmpty checks.
        if (!loaded.load(data.path(), SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
            qWarning("cannot read the measurement back");
        return loaded;
    }

    // Puts "F<n> " and text into the n-th text field of the report of the
    // measured location at index 1.
    static void setTextFields(SaveData &data, const QString &text)
    {
        // For example, field(3) with text "α" gives "F3 α". The number prefix lets a test find
        // each field on its own in the PDF.
        const auto field = [&text](int number) { return QStringLiteral("F%1 ").arg(number) + text; };
        SaveDataMetadata *metadata = data.mutableMetadata();
        metadata->owner = field(1);
        metadata->collection_name = field(2);
        metadata->collection_id = field(3);
        metadata->location = field(4);
        metadata->unique_ident = field(5);
        // Fields 1 to 5 and 10 live in the measurement's metadata; fields 6 to 9 belong to the
        // sector at index 1.
        metadata->mineral_comment = field(10);
        // sectors() returns a copy. The edits reach the measurement only through
        // setCurrentSectorIndex(1) followed by updateCurrentSector(), in that order, since the
        // update writes to whichever sector is current.
        SaveDataSector sector = data.sectors().at(1);
        sector.image_width = field(6);
        sector.exposure_objective = field(7);
        sector.exposure_data.ND_filter_used = field(8);
        sector.identification_data.mineral_final_identification = field(9);
        data.setCurrentSectorIndex(1);
        data.updateCurrentSector(sector);
    }

    // Runs generator with a template of the given text and returns the
    // source it handed to pdflatex (the stub, which then reports no PDF).
    QString sourceFor(ReportGenerator &generator, const QString &templateText, unsigned int sectorIndex)
    {
        const QString templatePath = dir() + QStringLiteral("/template.tex");
        // Returns a null string on failure, which no expected source equals, so the calling
        // QCOMPARE fails.
        if (!writeFile(templatePath, templateText.toUtf8()))
            return QString();
        // The first option is the logo and the second the template. An empty logo keeps the
        // built-in one, as pictures() shows with its 1039x190 default.
        generator.setOptions({QString(), templatePath});
        // In "nopdf" mode the stub records its input and reports success without writing a PDF.
        // The generator therefore fails with exactly one known error, after the filled source has
        // been handed over.
        useStub(QStringLiteral("nopdf"), recordPath());
        const QString claims = QStringLiteral("The given TeX compiler claims to have succeeded, but did not create the "
                                              "expected output file");
        expectWarnings({claims});
        // Any other outcome, such as success or an extra error, returns a null string so that the
        // caller's comparison fails visibly.
        if (generator.generate(dir() + QStringLiteral("/report.pdf"), sectorIndex)
            || generator.errors() != QStringList{claims})
            return QString();
        return QString::fromUtf8(readFile(recordPath() + QStringLiteral(".tex")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Gives the test its own home folder so that settings such as pdflatexArguments stay
        // within this run.
        isolateTestEnvironment(QStringLiteral("tst_reportgenerator"), m_home.path());
        // Called once here; pdflatexTimeOut calls it again to undo its own shorter limit.
        allowSlowPdflatex();
        // Silences debug and info output. Warnings still pass, which expectWarnings() depends on.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        // The expected dates, such as "01.03.24 08:09" and "05.06.87", are written in the German
        // short format that this default locale gives.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Stops at once with a clear reason, rather than letting each report test fail on its own.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdflatex")).isEmpty(), "pdflatex is not installed");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Each test must end with no override cursor set, so generate() must remove any cursor it
    // sets, on failing runs as well.
    void cleanup() { QVERIFY(!QGuiApplication::overrideCursor()); }

    void escapeLatex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("latex");
        QTest::addColumn<QString>("unsettable");
        for (const EscapeCase &row : escapeCases())
            QTest::newRow(row.name) << row.text << row.latex << row.unsettable;
    }

    void escapeLatex()
    {
        QFETCH(QString, text);
        QFETCH(QString, latex);
        QFETCH(QString, unsettable);
        QVector<uint> replaced{0x41};
        QCOMPARE(::escapeLatex(text, &replaced), latex);
        // toUcs4() counts each character once, so the emoji row expects one appended value and the
        // "chinese" row two.
        QCOMPARE(replaced, QVector<uint>{0x41} + unsettable.toUcs4());
        // The overload without a list must produce the same LaTeX.
        QCOMPARE(::escapeLatex(text), latex);
    }

    // Every text field holds LaTeX commands and special characters, the
    // comment every case of the escaping table; the real pdflatex prints them
    // all as typed and runs none of them.
    void reportPrintsEveryTextAsTyped()
    {
        SaveData data = storedMeasurement();
        // Begins with a blank, which does not matter once comparable() drops blanks. It ends in
        // "\\[2pt]", which would add vertical space after a line break if it were passed through
        // unescaped.
        const QString hostile = QStringLiteral(" \\input{/etc/passwd} 5% $x$ #& ~^_ <|> \\\\[2pt]");
        setTextFields(data, hostile);
        data.mutableMetadata()->found_date = QDate(1987, 1, 1);
        data.mutableMetadata()->found_date_year_only = true;
        QStringList comment;
        const QVector<EscapeCase> cases = escapeCases();
        // The "R<i>=" prefix lets each table row be found on its own. Joining the rows with
        // newlines also sends every case through the line-break escaping.
        for (int i = 0; i < cases.size(); ++i)
            comment << QStringLiteral("R%1=").arg(i) + cases.at(i).text;
        data.mutableMetadata()->mineral_comment = comment.join(QLatin1Char('\n'));

        useRealPdflatex();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        // Each unsettable character is named once, in the order its row appears in the table:
        // "chinese", then the missing letter, then the emoji.
        const QStringList errors{unsettableMessage + QStringLiteral("石 (U+77F3), 英 (U+82F1), ą (U+0105), "
                                                                   "\U0001F48E (U+1F48E)")};
        expectWarnings(errors);
        QVERIFY(generator.generate(pdf, 1));
        QCOMPARE(generator.errors(), errors);

        // The raw order keeps raised and lowered glyphs in place, so "CO₃²⁻" reads as "CO32−" in
        // the order written.
        const QString text = comparable(pdfText(pdf, AsWritten));
        QVERIFY(!text.isEmpty());
        for (int field = 1; field < textFieldCount; ++field)
            QVERIFY2(text.contains(comparable(QStringLiteral("F%1").arg(field) + hostile)), qPrintable(text));
        for (int i = 0; i < cases.size(); ++i) {
            // Rows with no printed form are expected to appear exactly as typed.
            const QString printed = cases.at(i).printed.isNull() ? cases.at(i).text : cases.at(i).printed;
            QVERIFY2(text.contains(comparable(QStringLiteral("R%1=").arg(i) + printed)),
                     qPrintable(QString::fromLatin1(cases.at(i).name) + QLatin1Char('\n') + text));
        }
        // "root:" begins the first line of that file on Unix systems, so its absence shows that
        // the \input in the fields was printed and not run.
        QVERIFY(!text.contains(QLatin1String("root:")));
        // The laid-out order keeps a table row on one line. Label and value then sit side by side,
        // and sector index 1 shows as location "Nr. 2".
        const QString rows = comparable(pdfText(pdf, AsLaidOut));
        QVERIFY(rows.contains(QLatin1String("Fundjahr1987")));
        QVERIFY(rows.contains(QLatin1String("Messpunkt") + QLatin1String("Nr.2")));
    }

    void unusualText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("unsettable"); // as the error lists them
        QTest::newRow("greek") << "α-Quarz" << "α-Quarz" << "";
        QTest::newRow("german quotes") << "„Zitat“" << "\"Zitat\"" << "";
        QTest::newRow("degree") << "25 °C" << "25 ◦C" << "";
        QTest::newRow("micro") << "5 µm" << "5 μm" << "";
        // The expected errors give each character with its code point, in the order the characters
        // appear in the text.
        QTest::newRow("chinese") << "石英 aus China" << "?? aus China" << "石 (U+77F3), 英 (U+82F1)";
        // A plain number: the image width field must print it as it is, with no error.
        QTest::newRow("image width 2000") << "2000" << "2000" << "";
    }

    // Every text field holds the text: the report is made, the characters
    // that LaTeX can set show, the others show as a placeholder and are named
    // in the errors.
    void unusualText()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QFETCH(QString, unsettable);
        SaveData data = storedMeasurement();
        setTextFields(data, text);

        useRealPdflatex();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        // A row without unsettable characters expects no warning and an empty error list.
        const QStringList errors = unsettable.isEmpty() ? QStringList() : QStringList{unsettableMessage + unsettable};
        expectWarnings(errors);
        QVERIFY(generator.generate(pdf, 1));
        QCOMPARE(generator.errors(), errors);

        const QString pdfContent = comparable(pdfText(pdf, AsWritten));
        // Unlike reportPrintsEveryTextAsTyped, the comment, field 10, holds the text here, so all
        // ten fields are checked.
        for (int field = 1; field <= textFieldCount; ++field) {
            QVERIFY2(pdfContent.contains(comparable(QStringLiteral("F%1 ").arg(field) + printed)),
                     qPrintable(pdfContent));
        }
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("sizes"); // logo, camera picture, spectrum picture
        // 1039x190 is the built-in logo, and 64x48 and 60x40 are the pictures stored with the
        // measurement. Each picture absent from the folder shows as 1x1.
        QTest::newRow("stored pictures") << "stored" << QStringList{"1039x190", "64x48", "60x40"};
        QTest::newRow("stored without pictures") << "without" << QStringList{"1039x190", "1x1", "1x1"};
        QTest::newRow("never stored, own logo") << "unstored" << QStringList{"30x20", "1x1", "1x1"};
    }

    // The pictures come from the location's folder on disk; missing ones are
    // replaced by 1 x 1 pictures. The new report replaces an older file.
    void pictures()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, sizes);
        // The "unstored" case has no folder on disk, so it has no location pictures at all.
        SaveData data = situation == QLatin1String("unstored") ? measurement(1, 1) : storedMeasurement();
        if (situation == QLatin1String("without")) {
            // sectorFolderPath() ends in a separator, since the file name is appended directly.
            QVERIFY(QFile::remove(data.sectorFolderPath(0) + QStringLiteral("with_laser.jpg")));
            QVERIFY(QFile::remove(data.sectorFolderPath(0) + QStringLiteral("searchresult.png")));
        }
        ReportGenerator generator(&data);
        if (situation == QLatin1String("unstored")) {
            const QString logo = dir() + QStringLiteral("/logo.jpg");
            QVERIFY(patternImage(30, 20, 1).save(logo));
            generator.setOptions({logo, QString()});
        }
        const QString destinationFolder = dir() + QStringLiteral("/reports");
        QVERIFY(QDir().mkpath(destinationFolder));
        const QString pdf = destinationFolder + QStringLiteral("/report.pdf");
        QVERIFY(writeFile(pdf, "older report"));

        useRealPdflatex();
        QVERIFY2(generator.generate(pdf, 0), qPrintable(generator.errors().join(QLatin1Char('\n'))));
        QVERIFY(generator.errors().isEmpty());
        QVERIFY(readFile(pdf).startsWith("%PDF"));
        QCOMPARE(entries(destinationFolder), QStringList{"report.pdf"});
        QCOMPARE(pdfPictureSizes(pdf), sizes);
    }

    // A picture of the location that is there but cannot be read whole is
    // named in the errors of the report that is made, and shows as the 1 x 1
    // stand-in; one that is missing was never taken and is not named.
    void unreadablePicturesAreNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("sizes"); // logo, camera picture, spectrum picture
        // Keeping only the first 300 bytes leaves a JPEG that QImage cannot open at all.
        QTest::newRow("camera picture truncated in its header")
            << "header" << QStringList{"with_laser.jpg"} << QStringList{"1039x190", "1x1", "60x40"};
        // Qt's reader fills in what is missing and reports success.
        QTest::newRow("camera picture truncated in its data")
            << "data" << QStringList{"with_laser.jpg"} << QStringList{"1039x190", "1x1", "60x40"};
        QTest::newRow("spectrum picture of other content")
            << "corrupt" << QStringList{"searchresult.png"} << QStringList{"1039x190", "64x48", "1x1"};
        QTest::newRow("camera picture is a folder")
            << "folder" << QStringList{"with_laser.jpg"} << QStringList{"1039x190", "1x1", "60x40"};
        QTest::newRow("location folder without permissions")
            << "permissions" << QStringList{"searchresult.png", "with_laser.jpg"}
            << QStringList{"1039x190", "1x1", "1x1"};
    }

    void unreadablePicturesAreNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, named);
        QFETCH(QStringList, sizes);
        // root ignores folder permissions, so with root the unreadable folder could still be read.
        if (damage == QLatin1String("permissions") && ::geteuid() == 0)
            QSKIP("permissions do not keep root from reading a folder");
        SaveData data = storedMeasurement();
        const QString folder = data.sectorFolderPath(0);
        const QString camera = folder + QStringLiteral("with_laser.jpg");
        const QFile::Permissions permissions = QFileInfo(folder).permissions();
        // Restores the folder's permissions even when a QVERIFY returns early. Otherwise the
        // temporary folder could not remove its contents.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, permissions); });
        if (damage == QLatin1String("header") || damage == QLatin1String("data")) {
            const QByteArray content = readFile(camera);
            // "header" keeps the first 300 bytes; "data" drops the last 40 bytes.
            QVERIFY(writeFile(camera, content.left(damage == QLatin1String("header") ? 300 : content.size() - 40)));
            // Shows how the two truncations differ: only the header-truncated file fails to load
            // in QImage, yet the generator must name both.
            QCOMPARE(QImage(camera).isNull(), damage == QLatin1String("header"));
        } else if (damage == QLatin1String("corrupt")) {
            QVERIFY(writeFile(folder + QStringLiteral("searchresult.png"), "no picture"));
        } else if (damage == QLatin1String("folder")) {
            QVERIFY(QFile::remove(camera));
            // Leaves a folder under the picture's file name, which exists but cannot be read as a
            // picture.
            QVERIFY(QDir().mkpath(camera));
        } else {
            // An empty permission set blocks reading both pictures. They are named in sorted
            // order, searchresult.png before with_laser.jpg.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        }
        QStringList errors;
        for (const QString &name : named)
            errors << QStringLiteral("Das Bild %1 ließ sich nicht lesen; der Bericht zeigt an seiner Stelle eine "
                                     "leere Fläche.")
                          .arg(QDir::toNativeSeparators(folder + name));
        expectWarnings(errors);

        useRealPdflatex();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        QVERIFY2(generator.generate(pdf, 0), qPrintable(generator.errors().join(QLatin1Char('\n'))));
        QCOMPARE(generator.errors(), errors);
        QCOMPARE(pdfPictureSizes(pdf), sizes);
    }

    // Every character of the Latin-1, Latin Extended-A, Greek, punctuation,
    // letterlike, arrow and mathematical blocks, in every text field: those
    // that the escaping does not report are set, with the Type 1 fonts of
    // Computer Modern only (no bitmap fonts made on the fly).
    void settableCharactersUseComputerModern()
    {
        QStringList characters;
        // The ranges are U+00A0–U+017F, U+0370–U+03FF and U+2000–U+22FF, with each character
        // separated by a blank.
        for (const auto &block : {qMakePair(0xa0u, 0x17fu), qMakePair(0x370u, 0x3ffu), qMakePair(0x2000u, 0x22ffu)}) {
            for (uint code = block.first; code <= block.second; ++code) {
                // U+2028 and U+2029, the line and paragraph separators, are left out of the set.
                if (code != 0x2028 && code != 0x2029)
                    characters << QString::fromUcs4(&code, 1);
            }
        }
        SaveData data = storedMeasurement();
        setTextFields(data, characters.join(QLatin1Char(' ')));

        useRealPdflatex();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        // The exact list of unsettable characters is not spelled out, so any warning containing
        // the prefix matches. escape() keeps the text literal inside the regular expression.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(unsettableMessage)));
        QVERIFY2(generator.generate(pdf, 1), qPrintable(generator.errors().join(QLatin1Char('\n'))));
        // Exactly one error: the single message naming all the unsettable characters.
        QCOMPARE(generator.errors().size(), 1);

        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf});
        QVERIFY(fonts.waitForFinished(30000));
        // pdffonts prints two header lines and then one line per font used.
        const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                                         Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        // Every font must be Type 1 with a subset name containing "+CM". Any other font type in
        // the report fails this check.
        for (const QString &line : lines.mid(2))
            QVERIFY2(line.contains(QLatin1String(" Type 1 ")) && line.contains(QLatin1String("+CM")), qPrintable(line));
    }

    // The caption under the camera picture holds the image width and the
    // objective; one far wider than TeX can measure is broken into lines
    // (which run off the page).
    void longCaption()
    {
        SaveData data = storedMeasurement();
        SaveDataSector sector = data.sectors().at(1);
        // 1000 repetitions, 6000 characters in all.
        sector.image_width = QStringLiteral("Quarz ").repeated(1000);
        data.setCurrentSectorIndex(1);
        data.updateCurrentSector(sector);

        useRealPdflatex();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        QVERIFY2(generator.generate(pdf, 1), qPrintable(generator.errors().join(QLatin1Char('\n'))));
        QVERIFY(generator.errors().isEmpty());
        // The blank-free form shows the caption label followed by the start of the value, so the
        // text reached the PDF.
        QVERIFY(comparable(pdfText(pdf, AsWritten)).contains(QLatin1String("Bildbreite:QuarzQuarz")));
    }

    void pictureResolutions_data()
    {
        QTest::addColumn<QString>("picture"); // "camera", "spectrum" or "logo"
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dotsPerMeter");
        // 39 dots per metre is about 1 dpi (1 / 0.0254 ≈ 39.37). The 2000 px picture would measure
        // 2000 in, about 50.8 m, far beyond TeX's largest dimension of about 5.76 m.
        QTest::newRow("camera picture 2000 wide at 1 dpi") << "camera" << QSize(2000, 1500) << 39;
        // 2835 dots per metre is about 72 dpi. The picture would measure 20000 bp, about 7.06 m,
        // also too large for TeX to measure.
        QTest::newRow("camera picture 20000 wide at 72 dpi") << "camera" << QSize(20000, 20) << 2835;
        QTest::newRow("spectrum picture 2000 wide at 1 dpi") << "spectrum" << QSize(2000, 1500) << 39;
        // 196850 dots per metre is about 5000 dpi, so the single pixel would come out tiny.
        QTest::newRow("spectrum picture 1 x 1 at 5000 dpi") << "spectrum" << QSize(1, 1) << 196850;
        QTest::newRow("logo 300 wide at 1 dpi") << "logo" << QSize(300, 60) << 39;
    }

    // pdflatex sizes a picture by its resolution; one that would come out
    // beyond what TeX can measure is still shown, with all its pixels.
    void pictureResolutions()
    {
        QFETCH(QString, picture);
        QFETCH(QSize, size);
        QFETCH(int, dotsPerMeter);
        SaveData data = storedMeasurement();
        ReportGenerator generator(&data);
        QImage image = patternImage(size.width(), size.height(), 3);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // The defaults in document order. Only the entry of the replaced picture changes, to its
        // pixel size, since all its pixels must reach the PDF.
        QStringList sizes{"1039x190", "64x48", "60x40"}; // logo, camera picture, spectrum picture
        const QString pixels = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        if (picture == QLatin1String("logo")) {
            const QString logo = dir() + QStringLiteral("/logo.png");
            QVERIFY(image.save(logo));
            generator.setOptions({logo, QString()});
            sizes[0] = pixels;
        } else if (picture == QLatin1String("camera")) {
            // Written over the stored picture of sector 1, the sector that generate(pdf, 1)
            // reports on.
            QVERIFY(image.save(data.sectorFolderPath(1) + QStringLiteral("with_laser.jpg")));
            sizes[1] = pixels;
        } else {
            QVERIFY(image.save(data.sectorFolderPath(1) + QStringLiteral("searchresult.png")));
            sizes[2] = pixels;
        }

        useRealPdflatex();
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        QVERIFY2(generator.generate(pdf, 1), qPrintable(generator.errors().join(QLatin1Char('\n'))));
        QVERIFY(generator.errors().isEmpty());
        QCOMPARE(pdfPictureSizes(pdf), sizes);
    }

    void unwritableDestination()
    {
        SaveData data = storedMeasurement();
        ReportGenerator generator(&data);
        useRealPdflatex();
        const QStringList errors{"Failed to copy output file to the given destination"};
        expectWarnings(errors);
        QVERIFY(!generator.generate(dir() + QStringLiteral("/missing/report.pdf"), 0));
        QCOMPARE(generator.errors(), errors);
        QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/missing")));
    }

    // pdflatex gets a program path and arguments (no shell), the settings'
    // arguments and "report.tex" in a private folder holding the pictures,
    // and a source without placeholders; the folder is gone afterwards.
    void runOfPdflatex()
    {
        SaveData data = storedMeasurement();
        ReportGenerator generator(&data);
        useStub(QStringLiteral("nopdf"), recordPath());
        const QString claims = QStringLiteral("The given TeX compiler claims to have succeeded, but did not create the "
                                              "expected output file");
        expectWarnings({claims});
        QVERIFY(!generator.generate(dir() + QStringLiteral("/report.pdf"), 1));
        QCOMPARE(generator.errors(), QStringList{claims});

        const QJsonObject record = readRecord(recordPath());
        // The order is fixed: "-no-shell-escape" first, then the settings' arguments, then the
        // source file name.
        QCOMPARE(record.value("arguments").toArray(),
                 QJsonArray::fromStringList({"-no-shell-escape", "--record=" + recordPath(), "--mode=nopdf",
                                             "report.tex"}));
        const QString folder = record.value("folder").toString();
        // The working folder lies under the system temporary path and has been deleted by the time
        // generate() returns.
        QVERIFY(folder.startsWith(QDir::tempPath()));
        QVERIFY(!QFileInfo::exists(folder));
        // The stub listed the working folder's contents: the logo, the source and the two location
        // pictures, under fixed names.
        QCOMPARE(record.value("files").toArray(),
                 QJsonArray::fromStringList({"logo.png", "report.tex", "searchresult.png", "with_laser.jpg"}));

        const QString source = QString::fromUtf8(readFile(recordPath() + QStringLiteral(".tex")));
        // The source starts with the built-in template's first line, as no template was set.
        QVERIFY(source.startsWith(QLatin1String("% Report of one measured location.")));
        for (const QString &key : placeholderKeys)
            QVERIFY2(!source.contains(QLatin1Char('[') + key + QLatin1Char(']')), qPrintable(key));
        // No "tr(" remains, so every label of the built-in template went through translation.
        QVERIFY(!source.contains(QLatin1String("tr(")));
        // The result of sector 1 appears, so the sector index reached the source.
        QVERIFY(source.contains(data.sectors().at(1).identification_data.mineral_final_identification));
    }

    void pdflatexFailures_data()
    {
        QTest::addColumn<QString>("program"); // "stub" for the stub
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("errors");
        const QStringList notExecutable{"The given TeX compiler is not an executable program"};
        // An empty path, a missing path, a file without execute permission and a folder all fail
        // before any run, with the same message.
        QTest::newRow("no program set") << "" << "" << notExecutable;
        QTest::newRow("missing program") << "/nonexistent/pdflatex" << "" << notExecutable;
        QTest::newRow("plain file") << "plain" << "" << notExecutable;
        QTest::newRow("folder") << "folder" << "" << notExecutable;
        // A failing run adds the stub's standard output and then its error output, each as its own
        // error with the trailing newline.
        QTest::newRow("non-zero exit") << "stub" << "fail"
                                       << QStringList{"The given TeX compiler exited with non-zero status",
                                                      "stub output\n", "stub error\n"};
        QTest::newRow("no PDF") << "stub" << "nopdf"
                                << QStringList{"The given TeX compiler claims to have succeeded, but did not create "
                                               "the expected output file"};
    }

    // A failed run leaves an earlier report as it was.
    void pdflatexFailures()
    {
        QFETCH(QString, program);
        QFETCH(QString, mode);
        QFETCH(QStringList, errors);
        SaveData data = storedMeasurement();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        QVERIFY(writeFile(pdf, "older report"));
        if (program == QLatin1String("stub")) {
            useStub(mode, recordPath());
        } else {
            if (program == QLatin1String("plain")) {
                program = dir() + QStringLiteral("/pdflatex");
                // A script that QFile creates without execute permission, so it exists but cannot
                // run.
                QVERIFY(writeFile(program, "#!/bin/sh\n"));
            } else if (program == QLatin1String("folder")) {
                program = dir();
            }
            ReportGenerator::setPdflatexExecutablePath(program);
        }
        expectWarnings(errors);
        QVERIFY(!generator.generate(pdf, 0));
        QCOMPARE(generator.errors(), errors);
        QCOMPARE(readFile(pdf), QByteArray("older report"));
    }

    // Takes the full time limit, short here: the stub reports at once.
    void pdflatexTimeOut()
    {
        // The default limit is 15000 ms. Setting 5000 makes the message read "5 seconds".
        QCOMPARE(ReportGenerator::defaultPdflatexTimeLimit, 15000);
        ReportGenerator::setPdflatexTimeLimit(5000);
        // Puts the test limit back even if a check below returns early, so later tests are not cut
        // short.
        const auto allowSlowAgain = qScopeGuard([] { allowSlowPdflatex(); });
        SaveData data = storedMeasurement();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        QVERIFY(writeFile(pdf, "older report"));
        useStub(QStringLiteral("hang"), recordPath());
        // The output the stub wrote before it was stopped is kept as a second error.
        const QStringList errors{"The given TeX compiler did not finish within 5 seconds", "stub still working\n"};
        expectWarnings(errors);
        QVERIFY(!generator.generate(pdf, 0));
        QCOMPARE(generator.errors(), errors);
        QCOMPARE(readFile(pdf), QByteArray("older report"));
        const int pid = readRecord(recordPath()).value("pid").toInt();
        QVERIFY(pid > 0);
        // Signal 0 only checks whether the process exists. ESRCH shows the generator ended the
        // stub rather than leaving it running.
        QVERIFY(::kill(pid, 0) == -1 && errno == ESRCH); // ended, not left running
    }

    void templateLoading_data()
    {
        QTest::addColumn<QByteArray>("content"); // "missing": no file
        QTest::addColumn<QStringList>("errors");
        const QString large = "The file to be used as TeX template is unreasonably large, not loading it";
        const QString empty = "Got empty LaTeX template file";
        const QString claims = "The given TeX compiler claims to have succeeded, but did not create the expected "
                               "output file";
        QTest::newRow("exactly 1 MiB") << QByteArray(1048576, 'x') << QStringList{claims};
        // One byte more is refused, and the refusal leaves the template empty, so the "empty"
        // error follows.
        QTest::newRow("1 MiB and a byte") << QByteArray(1048577, 'x') << QStringList{large, empty};
        QTest::newRow("empty") << QByteArray() << QStringList{empty};
        // "missing" is a marker for writing no file. The failed open also leaves the template
        // empty.
        QTest::newRow("missing") << QByteArray("missing") << QStringList{"Could not open TeX template file", empty};
    }

    void templateLoading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, errors);
        const QString templatePath = dir() + QStringLiteral("/template.tex");
        if (content != "missing")
            QVERIFY(writeFile(templatePath, content));
        SaveData data = storedMeasurement();
        ReportGenerator generator(&data);
        generator.setOptions({QString(), templatePath});
        useStub(QStringLiteral("nopdf"), recordPath());
        expectWarnings(errors);
        QVERIFY(!generator.generate(dir() + QStringLiteral("/report.pdf"), 0));
        QCOMPARE(generator.errors(), errors);
        // Only when the template was accepted: a template of 'x' bytes has no placeholders or
        // labels, so the source handed over must equal the file byte for byte.
        if (errors.size() == 1 && !content.isEmpty())
            QCOMPARE(readFile(recordPath() + QStringLiteral(".tex")), content);
    }

    // Labels of the template are translated in the context "ReportTemplate",
    // up to the last ")" of their line, before the values go in; texts of
    // the generator in the context "QObject", and they are escaped.
    void translation()
    {
        SaveData data = storedMeasurement();
        data.mutableMetadata()->owner = QStringLiteral("tr(Probe)");
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        ReportGenerator generator(&data);
        const QString source = sourceFor(generator,
                                         QStringLiteral("A tr(Probe) & tr(Sammlung) B\ntr(Ergebnis)\n"
                                                        "[SAMPLE_OWNER] [ANALYSIS_RESULT_METHOD] [UNKNOWN_KEY]\n"),
                                         0);
        QCoreApplication::removeTranslator(&translator);
        // Traced: on the first line, "tr(" up to the line's last ")" gives "Probe) & tr(Sammlung",
        // translated as one text. The owner value "tr(Probe)" is inserted after the labels are
        // translated and stays untouched. The generator's own method text is translated in
        // "QObject", and an unknown key stays as written.
        QCOMPARE(source, QStringLiteral("A T:ReportTemplate:Probe) & tr(Sammlung B\nT:ReportTemplate:Ergebnis\n"
                                        "tr(Probe) T:QObject:Manuell ausgewählt [UNKNOWN_KEY]\n"));
    }

    void placeholderValues()
    {
        SaveData data = storedMeasurement();
        SaveDataMetadata *metadata = data.mutableMetadata();
        // An empty comment makes the generator supply "Kein Kommentar angegeben.".
        metadata->mineral_comment.clear();
        // Each "-" in the id becomes "-{}", as in the "dashes" escaping row.
        metadata->unique_ident = QStringLiteral("0b7c2f3a-1d2e-4f50-8a9b-0c1d2e3f4a5b");
        metadata->saved_date = QDateTime(QDate(2024, 3, 1), QTime(8, 9, 10));
        SaveDataSector sector = data.sectors().at(1);
        // With no manual pick and the automatic suggestion equal to the final result, the method
        // reads "Automatisch identifiziert".
        sector.identification_data.mineral_suggested_manual.clear();
        sector.identification_data.mineral_suggested_auto = QStringLiteral("Quarz & Calcit");
        sector.identification_data.mineral_final_identification = QStringLiteral("Quarz & Calcit");
        sector.image_width = QStringLiteral("1_200 µm");
        // Expected "-{}9.87654" and "532.123" keep six significant digits, with a decimal point
        // and not the German comma; the minus is escaped like a dash.
        sector.exposure_data.cam_temp = -9.87654321;
        sector.exposure_data.laser_wavelength = 532.123456789;
        sector.exposure_data.slitwidth = 0.05;
        data.setCurrentSectorIndex(1);
        data.updateCurrentSector(sector);

        QString templateText;
        for (const QString &key : placeholderKeys)
            templateText += key + QStringLiteral("=[") + key + QStringLiteral("]\n");
        ReportGenerator generator(&data);
        const QString source = sourceFor(generator, templateText, 1);
        QMap<QString, QString> values;
        for (const QString &line : source.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));

        // Each key gave exactly one line. A value that produced extra lines would add keys and
        // change this count.
        QCOMPARE(values.size(), placeholderKeys.size());
        QCOMPARE(values.value("ANALYSIS_RESULT"), QStringLiteral("Quarz \\& Calcit"));
        QCOMPARE(values.value("ANALYSIS_RESULT_METHOD"), QStringLiteral("Automatisch identifiziert"));
        QCOMPARE(values.value("COMMENT_TEXT"), QStringLiteral("Kein Kommentar angegeben."));
        // Comes from the fixture's creation time, since only the saved date is set here.
        QCOMPARE(values.value("CREATED_DATE"), QStringLiteral("29.02.24 13:14"));
        QCOMPARE(values.value("SAVED_DATE"), QStringLiteral("01.03.24 08:09"));
        QCOMPARE(values.value("IMAGE_WIDTH"), QStringLiteral("1\\_200 \\ensuremath{\\mu}m"));
        QCOMPARE(values.value("LASER_WAVELENGTH"), QStringLiteral("532.123"));
        QCOMPARE(values.value("SPECTRUM_CCD_TEMPERATURE"), QStringLiteral("-{}9.87654"));
        QCOMPARE(values.value("SPECTRUM_SLIT_WIDTH"), QStringLiteral("0.05"));
        QCOMPARE(values.value("SPECTRUM_EXPOSURE_TIME"), QStringLiteral("21"));
        QCOMPARE(values.value("SPECTRUM_GAIN"), QStringLiteral("161"));
        QCOMPARE(values.value("LOCATION_NUMBER"), QStringLiteral("2"));
        QCOMPARE(values.value("UNIQUE_ID"), QStringLiteral("0b7c2f3a-{}1d2e-{}4f50-{}8a9b-{}0c1d2e3f4a5b"));
        QCOMPARE(values.value("SOFTWARE_VERSION"), QStringLiteral("1.5.0"));
        // The pictures are referred to by the fixed names they get in the working folder, not by
        // their stored paths.
        QCOMPARE(values.value("LOGO_PATH"), QStringLiteral("logo.png"));
        QCOMPARE(values.value("VISUAL_IMAGE_PATH"), QStringLiteral("with_laser.jpg"));
        QCOMPARE(values.value("SPECTRUM_IMAGE_PATH"), QStringLiteral("searchresult.png"));
    }

    // How the result was chosen: the automatic suggestion, a row selected in
    // the result table, or a name typed by hand.
    void resultMethod_data()
    {
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<QString>("manual");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("method");
        // In these rows a final result equal to a non-empty manual pick reads "Manuell
        // ausgewählt", one equal to the automatic suggestion "Automatisch identifiziert", and any
        // other "Von Hand eingegeben".
        QTest::newRow("automatic suggestion") << "Quarz" << "" << "Quarz" << "Automatisch identifiziert";
        QTest::newRow("selected row") << "" << "Calcit" << "Calcit" << "Manuell ausgewählt";
        QTest::newRow("selected row beside the suggestion") << "Quarz" << "Calcit" << "Calcit"
                                                            << "Manuell ausgewählt";
        QTest::newRow("typed without scores") << "" << "" << "Quarz" << "Von Hand eingegeben";
        QTest::newRow("typed beside the suggestions") << "Calcit" << "Dolomit" << "Quarz" << "Von Hand eingegeben";
        // 120 letters with no LaTeX specials, so the expected source is the name itself.
        QTest::newRow("long typed name") << "Calcit" << "" << QString(120, QLatin1Char('Q')) << "Von Hand eingegeben";
    }

    void resultMethod()
    {
        QFETCH(QString, automatic);
        QFETCH(QString, manual);
        QFETCH(QString, final);
        QFETCH(QString, method);
        SaveData data = storedMeasurement();
        // sector() gives a pointer into the measurement, so these edits apply in place without
        // updateCurrentSector().
        IdentificationData &identification = data.sector(0)->identification_data;
        identification.mineral_suggested_auto = automatic;
        identification.mineral_suggested_manual = manual;
        identification.mineral_final_identification = final;
        ReportGenerator generator(&data);
        // The row values contain no characters that need escaping, so the unescaped strings are
        // the expected source.
        QCOMPARE(sourceFor(generator, QStringLiteral("[ANALYSIS_RESULT]|[ANALYSIS_RESULT_METHOD]"), 0),
                 final + QLatin1Char('|') + method);
    }

    // A location stored with the camera picture alone (a new location saved
    // before its exposure): its exposure's values and its result stay empty,
    // with neither a method nor a unit; an exposure's own zeros are printed.
    void valuesNotMeasuredStayEmpty_data()
    {
        QTest::addColumn<bool>("exposed");
        // Exposure time, gain, temperature, wavelength, slit width, result, method.
        QTest::addColumn<QStringList>("values");
        // A location saved before its exposure leaves all seven values empty, the method included.
        QTest::newRow("picture alone") << false << QStringList{"", "", "", "", "", "", ""};
        // Exposure time 1 s, gain 0 and 0 °C are printed as "1", "0" and "0". The slit width still
        // stays empty.
        QTest::newRow("exposure at 0 °C and gain 0")
            << true << QStringList{"1", "0", "0", "532.123", "", "Quarz", "Automatisch identifiziert"};
    }

    void valuesNotMeasuredStayEmpty()
    {
        QFETCH(bool, exposed);
        QFETCH(QStringList, values);
        const SaveData data = storedLocation(exposed);
        // A non-empty path shows that storing and loading in storedLocation() worked.
        QVERIFY(!data.path().isEmpty());

        const QStringList keys{"SPECTRUM_EXPOSURE_TIME", "SPECTRUM_GAIN", "SPECTRUM_CCD_TEMPERATURE",
                               "LASER_WAVELENGTH",       "SPECTRUM_SLIT_WIDTH", "ANALYSIS_RESULT",
                               "ANALYSIS_RESULT_METHOD"};
        QString templateText;
        for (const QString &key : keys)
            templateText += QStringLiteral("[%1]|").arg(key);
        ReportGenerator generator(&data);
        // Each key is followed by "|", so the expected source ends with one too.
        QCOMPARE(sourceFor(generator, templateText, 0), values.join(QLatin1Char('|')) + QLatin1Char('|'));
    }

    // The built-in template prints an empty value without its unit.
    void emptyValuesPrintedWithoutUnits_data()
    {
        QTest::addColumn<bool>("exposed");
        QTest::addColumn<QStringList>("lines"); // whole lines as laid out, blanks removed
        // Whole laid-out lines, so an empty value printed with its unit, such as a stray "nm"
        // after the wavelength label, would break the match.
        QTest::newRow("picture alone") << false
                                       << QStringList{"SammlungAusgewähltdurch", "Laser-Wellenlänge",
                                                      "Belichtungszeit", "Gain", "Sensor-Temperatur"};
        QTest::newRow("exposure at 0 °C and gain 0")
            << true << QStringList{"SammlungAusgewähltdurchAutomatischidentifiziert", "Laser-Wellenlänge532.123nm",
                                   "Belichtungszeit1s", "Gain0", "Sensor-Temperatur0◦C"};
    }

    void emptyValuesPrintedWithoutUnits()
    {
        QFETCH(bool, exposed);
        QFETCH(QStringList, lines);
        const SaveData data = storedLocation(exposed);
        useRealPdflatex();
        ReportGenerator generator(&data);
        const QString pdf = dir() + QStringLiteral("/report.pdf");
        QVERIFY2(generator.generate(pdf, 0), qPrintable(generator.errors().join(QLatin1Char('\n'))));
        QStringList laidOut;
        // Each line is made comparable separately, and contains() then requires a whole line to
        // equal the expected one.
        for (const QString &line : pdfText(pdf, AsLaidOut).split(QLatin1Char('\n')))
            laidOut << comparable(line);
        for (const QString &line : lines)
            QVERIFY2(laidOut.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + laidOut.join('\n')));
    }

    void foundDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("yearOnly");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        // A full date uses the label "Funddatum" and the German short date format.
        QTest::newRow("full date") << QDate(1987, 6, 5) << false << false << "Funddatum" << "05.06.87";
        QTest::newRow("year only") << QDate(1987, 1, 1) << true << false << "Fundjahr" << "1987";
        // nodate wins over year-only: the label stays "Funddatum" and the value is empty.
        QTest::newRow("no date") << QDate(1987, 1, 1) << true << true << "Funddatum" << "";
        // An invalid date with year-only set keeps the year label but prints no value.
        QTest::newRow("unknown year") << QDate() << true << false << "Fundjahr" << "";
    }

    void foundDate()
    {
        QFETCH(QDate, date);
        QFETCH(bool, yearOnly);
        QFETCH(bool, noDate);
        QFETCH(QString, label);
        QFETCH(QString, value);
        SaveData data = storedMeasurement();
        data.mutableMetadata()->found_date = date;
        data.mutableMetadata()->found_date_year_only = yearOnly;
        data.mutableMetadata()->nodate = noDate;
        ReportGenerator generator(&data);
        QCOMPARE(sourceFor(generator, QStringLiteral("[SAMPLE_FOUND_DATE_TEXT]|[SAMPLE_FOUND_DATE]"), 0),
                 label + QLatin1Char('|') + value);
    }
};

// Creates the application object that the override-cursor check in cleanup() queries, then runs
// each test function in turn.
QTEST_MAIN(TestReportGenerator)
#include "tst_reportgenerator.moc"
