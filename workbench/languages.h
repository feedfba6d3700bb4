#pragma once

#include <QByteArray>
#include <QString>

class QMenu;
class QObject;

// The locale in force: the setting "ApplicationLanguage" when not empty, else
// the system locale's name (for example "de_DE").
QString currentLocaleName();

// Installs Qt's own translation and, for a locale other than the German source
// locale, the program's translation from the resources (translators owned by
// translatorParent), and makes the locale the default one. A locale without a
// translation resource is reset to "de_DE" in the settings, and this run
// already uses "de_DE".
void loadTranslations(QObject *translatorParent);

// Gives Qt the language the program speaks without a language setting (the
// environment's when translated, else German) as the system locale, which
// Qt reads from the environment once, while the application object is
// created, and with which its file dialogs write dates and sizes. Create it
// before the application object, and before anything reads settings or
// resources, which makes Qt read the system locale early; destroy it right
// after the application object is created: the environment and the C
// library's locale are then as they were.
class ProgramLanguageAsSystemLocale
{
public:
    ProgramLanguageAsSystemLocale();
    ~ProgramLanguageAsSystemLocale();
    ProgramLanguageAsSystemLocale(const ProgramLanguageAsSystemLocale &) = delete;
    ProgramLanguageAsSystemLocale &operator=(const ProgramLanguageAsSystemLocale &) = delete;

private:
    const bool hadLocaleVariable;
    const QByteArray localeVariable;
};

// Fills the menu with one action per language; choosing one stores it and
// tells the user to restart.
void populateLanguageMenu(QMenu *menu);
