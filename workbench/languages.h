#pragma once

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

// Fills the menu with one action per language; choosing one stores it and
// tells the user to restart.
void populateLanguageMenu(QMenu *menu);
