/*
 * Tests how the program picks its language at start-up, how Qt's file dialogs format sizes and
 * dates, and how the language menu stores a choice and asks for a restart. Cases that depend on
 * the start-up locale run this same executable again as a child process. main checks two
 * environment variables and, when one is set, runs runChild or runFileDialogChild instead of the
 * test suite. childResult starts the child with LANG and LC_ALL set to the chosen locale, then
 * parses the compact JSON the child prints on stdout. storeLanguage seeds the child's settings
 * before it starts, and the tests run in this process share settings that init clears.
 */
#include "languages.h"
#include "modaldialogs.h"
#include "testenvironment.h"

#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The value of each variable is the settings folder for a child, and setting either one makes main
// run the matching child mode.
const char childVariable[] = "TST_LANGUAGES_CHILD_SETTINGS";
const char fileDialogChildVariable[] = "TST_LANGUAGES_FILE_DIALOG_CHILD_SETTINGS";
// The German source text of a translatable string in context AspectRatioPixmapLabel. When German
// is the language in use, it is returned unchanged.
const char *const sourceText = "<i>Kein Bild vorhanden</i>";

QStringList warningsSeen;

// Keeps only warnings and drops every other message type. The start-up language rows compare the
// list exactly, in order.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warningsSeen.append(message);
}

// Child mode: loads the translations once, as a program does at start-up,
// and prints what came of it as JSON.
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Uses the folder passed in by the parent, so the child reads the ini file that storeLanguage
    // wrote there.
    isolateTestEnvironment(QStringLiteral("tst_languages"), qEnvironmentVariable(childVariable));
    // The handler is installed before loadTranslations so that the warnings it logs land in
    // warningsSeen.
    qInstallMessageHandler(collectWarnings);
    loadTranslations(&app);
    // Reports the locale and stored setting after loading, one of the program's own texts, Qt's
    // own "Cancel" from context QPlatformTheme, 0.6 formatted by the default locale, and every
    // warning seen.
    const QJsonObject result{
        {"defaultLocale", QLocale().name()},
        {"setting", QSettings().value(QStringLiteral("ApplicationLanguage")).toString()},
        {"ours", QCoreApplication::translate("AspectRatioPixmapLabel", sourceText)},
        {"qt", QCoreApplication::translate("QPlatformTheme", "Cancel")},
        {"number", QLocale().toString(0.6)},
        {"warnings", QJsonArray::fromStringList(warningsSeen)},
    };
    // Written as one compact JSON document, because the parent parses the whole of stdout as a
    // single object.
    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact);
    return 0;
}

// Child mode: starts as Quilmet and Dorrit do and prints, as JSON, how the
// model of Qt's file dialogs shows this program file's size and date, with
// the file's size, time and the environment's locale afterwards.
int runFileDialogChild(int argc, char **argv)
{
    // The object lives only across the QApplication constructor. The test afterwards expects
    // QLocale::system() to report the program's language, while LC_ALL keeps the value the parent
    // set.
    auto systemLocale = std::make_unique<ProgramLanguageAsSystemLocale>();
    QApplication app(argc, argv);
    systemLocale.reset();
    isolateTestEnvironment(QStringLiteral("tst_languages"), qEnvironmentVariable(fileDialogChildVariable));
    const QFileInfo file(QCoreApplication::applicationFilePath());
    QFileSystemModel model;
    // setRootPath starts the model's asynchronous scan, so the size and date columns fill in later
    // rather than at once.
    model.setRootPath(file.path());
    const auto shown = [&model, &file](int column) { return model.index(file.filePath(), column).data().toString(); };
    // Columns 1 and 3 are the model's size and date columns. If both are not filled within 60 s,
    // the child exits with 1, which childResult treats as a failure.
    if (!QTest::qWaitFor([&] { return !shown(1).isEmpty() && !shown(3).isEmpty(); }, 60000))
        return 1;
    // The raw byte count and modification time let the parent format the same values with its
    // expected locale and compare them.
    const QJsonObject result{
        {"systemLocale", QLocale::system().name()},
        {"size", shown(1)},
        {"date", shown(3)},
        {"bytes", file.size()},
        {"modified", file.lastModified().toMSecsSinceEpoch()},
        {"localeVariable", qEnvironmentVariable("LC_ALL")},
    };
    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact);
    return 0;
}

// Runs this program as a child with the system locale, the settings in
// settingsFolder and childVariable set; its JSON output.
QJsonObject childResult(const char *childVariable, const QString &systemLocale, const QString &settingsFolder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), settingsFolder);
    // LANG and LC_ALL both carry the chosen locale, for example "fr_FR.UTF-8". LANGUAGE is removed
    // so that no inherited language list interferes, and the offscreen platform lets the child run
    // without a display.
    environment.insert(QStringLiteral("LANG"), systemLocale + QStringLiteral(".UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), systemLocale + QStringLiteral(".UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // Started without arguments: the environment variable alone decides which child mode runs.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // A timeout after 120 s or a non-zero exit logs the child's stderr and returns an empty
    // object. Callers check for that with QVERIFY(!result.isEmpty()).
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        qWarning() << child.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

// Stores the language setting in the settings folder of a child.
void storeLanguage(const QString &settingsFolder, const QString &setting)
{
    // An empty setting writes nothing, so the child starts as on a first run, with no stored
    // language.
    if (setting.isEmpty())
        return;
    // This path is where the child's QSettings look after isolateTestEnvironment runs with the
    // same name and folder.
    QSettings stored(settingsFolder + QStringLiteral("/RamanSuiteTests/tst_languages.ini"), QSettings::IniFormat);
    stored.setValue(QStringLiteral("ApplicationLanguage"), setting);
}

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_languages"), m_dir.filePath(QStringLiteral("settings")));
    }

    // Clears the stored ApplicationLanguage before each test so that one test's choice does not
    // reach the next.
    void init() { QSettings().clear(); }

    void startUpLanguage_data()
    {
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expectedDefault");
        QTest::addColumn<QString>("expectedSetting");
        QTest::addColumn<QString>("expectedOurs");
        QTest::addColumn<QString>("expectedQt");
        QTest::addColumn<QString>("expectedNumber");
        QTest::addColumn<QStringList>("expectedWarnings");

        // Each row gives the system locale, the stored setting, then the expected locale, setting,
        // own text, Qt text, number format and warnings.
        QTest::newRow("German system, no setting")
            << "de_DE" << QString() << "de_DE" << QString() << sourceText << "Abbrechen" << "0,6" << QStringList{};
        QTest::newRow("British system, no setting")
            << "en_GB" << QString() << "en_GB" << QString() << "<i>No picture available</i>" << "Cancel" << "0.6"
            << QStringList{};
        QTest::newRow("German system, English chosen")
            << "de_DE" << "en_GB" << "en_GB" << "en_GB" << "<i>No picture available</i>" << "Cancel" << "0.6"
            << QStringList{};
        // A locale without a translation is German from the first start on:
        // texts, standard buttons and number format alike.
        for (const QString system : {"fr_FR", "en_US", "C"}) {
            // A locale with no translation file fails to load, so the program falls back to German
            // and stores de_DE. Both warnings are expected in exactly this order.
            QTest::addRow("%s system, no setting", qPrintable(system))
                << system << QString() << "de_DE" << "de_DE" << sourceText << "Abbrechen" << "0,6"
                << QStringList{QStringLiteral("Failed to load translations from \":/translations/%1.qm\"").arg(system),
                               "Resetting locale in settings to source locale."};
        }
        // The setting a French first start leaves behind, de_DE, loads without any warning.
        QTest::newRow("French system, second start")
            << "fr_FR" << "de_DE" << "de_DE" << "de_DE" << sourceText << "Abbrechen" << "0,6" << QStringList{};
    }

    void startUpLanguage()
    {
        QFETCH(QString, systemLocale);
        QFETCH(QString, setting);
        QFETCH(QString, expectedDefault);
        QFETCH(QString, expectedSetting);
        QFETCH(QString, expectedOurs);
        QFETCH(QString, expectedQt);
        QFETCH(QString, expectedNumber);
        QFETCH(QStringList, expectedWarnings);

        QTemporaryDir settingsDir;
        QVERIFY(settingsDir.isValid());
        // The setting is stored before the child starts, since the child reads it while loading
        // its translations.
        storeLanguage(settingsDir.path(), setting);
        const QJsonObject result = childResult(childVariable, systemLocale, settingsDir.path());
        QVERIFY(!result.isEmpty());

        QCOMPARE(result.value("defaultLocale").toString(), expectedDefault);
        QCOMPARE(result.value("setting").toString(), expectedSetting);
        QCOMPARE(result.value("ours").toString(), expectedOurs);
        QCOMPARE(result.value("qt").toString(), expectedQt);
        QCOMPARE(result.value("number").toString(), expectedNumber);
        // Turns the JSON array back into a list; the comparison then checks order as well as
        // content.
        QStringList warnings;
        for (const QJsonValue &warning : result.value("warnings").toArray())
            warnings.append(warning.toString());
        QCOMPARE(warnings, expectedWarnings);
    }

    // Without a language setting the file dialogs write dates and sizes in
    // the program's language, not in the system's; the environment is left
    // as it was.
    void fileDialogsFollowTheProgramLanguage_data()
    {
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QString>("language");
        // A system locale without a translation shows the files in German (de_DE), while British
        // and German systems keep their own locale.
        QTest::newRow("C system") << "C" << "de_DE";
        QTest::newRow("French system") << "fr_FR" << "de_DE";
        QTest::newRow("British system") << "en_GB" << "en_GB";
        QTest::newRow("German system") << "de_DE" << "de_DE";
    }

    void fileDialogsFollowTheProgramLanguage()
    {
        QFETCH(QString, systemLocale);
        QFETCH(QString, language);

        QTemporaryDir settingsDir;
        QVERIFY(settingsDir.isValid());
        const QJsonObject result = childResult(fileDialogChildVariable, systemLocale, settingsDir.path());
        QVERIFY(!result.isEmpty());

        // The expected strings are computed from the program locale using the child's own byte
        // count and timestamp, so no fixed values are needed. JSON numbers arrive as doubles and
        // are converted back to qint64.
        const QLocale program(language);
        QCOMPARE(result.value("systemLocale").toString(), language);
        QCOMPARE(result.value("size").toString(), program.formattedDataSize(qint64(result.value("bytes").toDouble())));
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(qint64(result.value("modified").toDouble()));
        QCOMPARE(result.value("date").toString(), program.toString(modified, QLocale::ShortFormat));
        // In the child, LC_ALL must still hold exactly the value that childResult set.
        QCOMPARE(result.value("localeVariable").toString(), systemLocale + QStringLiteral(".UTF-8"));
    }

    void currentLocaleNamePrefersTheSetting()
    {
        // With the setting cleared by init, the system locale's name is used. An empty setting,
        // written two lines below, counts as no setting.
        QCOMPARE(currentLocaleName(), QLocale::system().name());
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("en_GB"));
        QCOMPARE(currentLocaleName(), QStringLiteral("en_GB"));
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QString());
        QCOMPARE(currentLocaleName(), QLocale::system().name());
    }

    void menuStoresTheChoiceAndAsksForARestart()
    {
        QMenu menu;
        // populateLanguageMenu must remove this action: only the two language names may remain
        // afterwards. They are sorted because their order is not checked.
        menu.addAction(QStringLiteral("left over"));
        populateLanguageMenu(&menu);
        QStringList names;
        for (const QAction *action : menu.actions())
            names.append(action->text());
        names.sort();
        QCOMPARE(names, (QStringList{"Deutsch", "English"}));

        QString title;
        QString text;
        // The restart box is modal and blocks inside trigger(), so its answer has to be arranged
        // before the action is triggered. The handler records the box's title and text, then
        // presses Ok.
        answerNextModal<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        for (QAction *action : menu.actions()) {
            if (action->text() == QLatin1String("English"))
                action->trigger();
        }
        QCOMPARE(title, QStringLiteral("Language changed"));
        QCOMPARE(text, QStringLiteral("Please restart the application to use the selected language."));
        QCOMPARE(QSettings().value(QStringLiteral("ApplicationLanguage")).toString(), QStringLiteral("en_GB"));
    }

    // The box opens over the window whose menu was used, also from a submenu.
    void restartBoxOverTheMenusWindow_data()
    {
        QTest::addColumn<bool>("submenu");
        QTest::newRow("menu in the menu bar") << false;
        QTest::newRow("submenu") << true;
    }

    void restartBoxOverTheMenusWindow()
    {
        QFETCH(bool, submenu);
        // Six other shown windows mean the check passes only if the box is given this window as
        // parent, not some other top-level window.
        QMainWindow others[6];
        for (QMainWindow &other : others)
            other.show();
        QMainWindow window;
        QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Lan&guage"));
        if (submenu)
            menu = menu->addMenu(QStringLiteral("Sprache"));
        populateLanguageMenu(menu);
        window.show();

        QWidget *parent = nullptr;
        // trigger() blocks in the modal box's event loop. This zero-delay timer runs inside that
        // loop, takes the active modal widget, records its parent and closes it.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            parent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        // The first language action is triggered; the test expects the restart box to appear for
        // it.
        menu->actions().first()->trigger();
        QCOMPARE(parent, &window);
    }
};

// The child modes are checked before any QApplication exists, because each child mode creates its
// own application. Otherwise the suite runs normally.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild(argc, argv);
    if (qEnvironmentVariableIsSet(fileDialogChildVariable))
        return runFileDialogChild(argc, argv);
    QApplication app(argc, argv);
    TestLanguages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
