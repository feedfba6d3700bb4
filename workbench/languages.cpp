/*
 * Chooses and installs the program's language. ProgramLanguageAsSystemLocale rewrites LC_ALL
 * around the creation of the application object. currentLocaleName reads the stored setting or
 * falls back to the system locale, and loadTranslations installs Qt's and the program's
 * translators for that locale. populateLanguageMenu only writes the setting, which
 * loadTranslations uses at the next start. The languages table is the one list of supported
 * locales, shared by the constructor and the menu.
 */
#include "languages.h"

#include "logcategories.h"
#include "sharedresources.h"

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>

#include <algorithm>
#include <clocale>
#include <iterator>

namespace {

// German is the language of the source texts, so it needs no program translation file.
const QString sourceLocale = QStringLiteral("de_DE");
const QString languageKey = QStringLiteral("ApplicationLanguage");
const char localeVariableName[] = "LC_ALL";

struct Language
{
    QString locale;
    QString name;
};

// This order is the order of the menu entries.
const Language languages[] = {
    {QStringLiteral("de_DE"), QStringLiteral("Deutsch")},
    {QStringLiteral("en_GB"), QStringLiteral("English")},
};

// The window whose menu bar holds menu (a menu is a pop-up window of its own).
QWidget *windowOfMenu(QMenu *menu)
{
    QWidget *window = menu->window();
    // A submenu's window is the menu itself, so the loop climbs from menu to parent menu until it
    // reaches a window that is not a menu. A menu without a parent ends the climb and is returned
    // itself.
    while (qobject_cast<QMenu *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// The name of the locale the environment sets for messages, read as Qt reads
// it for the system locale ("fr_FR" from "fr_FR.UTF-8").
QString environmentLocaleName()
{
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. The first non-empty variable is used,
    // and an empty one counts as unset.
    for (const char *variable : {localeVariableName, "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    }
    // "C" matches no translated language, so it leads to German.
    return QStringLiteral("C");
}

} // namespace

ProgramLanguageAsSystemLocale::ProgramLanguageAsSystemLocale()
    : hadLocaleVariable(qEnvironmentVariableIsSet(localeVariableName))
    , localeVariable(qgetenv(localeVariableName))
{
    const QString environment = environmentLocaleName();
    const bool translated =
        std::any_of(std::cbegin(languages), std::cend(languages),
                    [&environment](const Language &language) { return language.locale == environment; });
    // For example, LANG=en_GB.UTF-8 gives LC_ALL=en_GB.UTF-8, while LANG=fr_FR.UTF-8 gives
    // de_DE.UTF-8. LC_ALL overrides the other two variables for anything that reads the
    // environment.
    const QString locale = translated ? environment : sourceLocale;
    qputenv(localeVariableName, locale.toLatin1() + QByteArrayLiteral(".UTF-8"));
}

ProgramLanguageAsSystemLocale::~ProgramLanguageAsSystemLocale()
{
    // hadLocaleVariable is kept apart from the value, so a set but empty LC_ALL comes back set and
    // empty instead of being removed.
    if (hadLocaleVariable)
        qputenv(localeVariableName, localeVariable);
    else
        qunsetenv(localeVariableName);
    // The application object set the C library's locale from the changed
    // environment.
    std::setlocale(LC_ALL, "");
}

QString currentLocaleName()
{
    // An absent or empty setting falls back to the system locale, which
    // ProgramLanguageAsSystemLocale shapes at start.
    const QString stored = QSettings().value(languageKey).toString();
    return stored.isEmpty() ? QLocale::system().name() : stored;
}

void loadTranslations(QObject *translatorParent)
{
    initSharedResources();
    QString locale = currentLocaleName();
    qCInfo(lcSystem) << "using locale:" << locale;

    QTranslator *translator = nullptr;
    // The source locale loads no program translator, but the Qt translator below is still
    // installed for it.
    if (locale != sourceLocale) {
        const QString path = QStringLiteral(":/translations/") + locale + QStringLiteral(".qm");
        translator = new QTranslator(translatorParent);
        if (!translator->load(path)) {
            qCWarning(lcSystem) << "Failed to load translations from" << path;
            qCWarning(lcSystem) << "Resetting locale in settings to source locale.";
            // Storing the source locale stops this warning from repeating at every start. A later
            // menu choice can set another language again.
            QSettings().setValue(languageKey, sourceLocale);
            // This run already speaks the language of the reset setting, so
            // that texts, standard buttons and number formats agree.
            locale = sourceLocale;
        }
    }

    auto *qtTranslator = new QTranslator(translatorParent);
    // The load result is ignored: without a Qt translation file, Qt's own texts stay untranslated
    // and nothing else changes.
    qtTranslator->load(QStringLiteral("qt_") + locale, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(qtTranslator);
    // It is installed after Qt's translator, so Qt searches it first for any text both could
    // translate.
    if (translator)
        QCoreApplication::installTranslator(translator);
    // Number and date formats across the program follow the chosen locale instead of the system's.
    QLocale::setDefault(QLocale(locale));
}

void populateLanguageMenu(QMenu *menu)
{
    menu->clear();
    for (const Language &language : languages) {
        QAction *action = menu->addAction(language.name);
        // The locale is captured by value because language refers to the loop's element. The
        // choice only takes effect at restart, because translators are installed once, in
        // loadTranslations.
        QObject::connect(action, &QAction::triggered, menu, [menu, locale = language.locale] {
            QSettings().setValue(languageKey, locale);
            QMessageBox::information(windowOfMenu(menu), QStringLiteral("Language changed"),
                                     QStringLiteral("Please restart the application to use the selected language."),
                                     QMessageBox::Ok);
        });
    }
}
