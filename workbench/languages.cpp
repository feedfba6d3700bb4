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

namespace {

const QString sourceLocale = QStringLiteral("de_DE");
const QString languageKey = QStringLiteral("ApplicationLanguage");

struct Language
{
    QString locale;
    QString name;
};

const Language languages[] = {
    {QStringLiteral("de_DE"), QStringLiteral("Deutsch")},
    {QStringLiteral("en_GB"), QStringLiteral("English")},
};

// The window whose menu bar holds menu (a menu is a pop-up window of its own).
QWidget *windowOfMenu(QMenu *menu)
{
    QWidget *window = menu->window();
    while (qobject_cast<QMenu *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

} // namespace

QString currentLocaleName()
{
    const QString stored = QSettings().value(languageKey).toString();
    return stored.isEmpty() ? QLocale::system().name() : stored;
}

void loadTranslations(QObject *translatorParent)
{
    initSharedResources();
    QString locale = currentLocaleName();
    qCInfo(lcSystem) << "using locale:" << locale;

    QTranslator *translator = nullptr;
    if (locale != sourceLocale) {
        const QString path = QStringLiteral(":/translations/") + locale + QStringLiteral(".qm");
        translator = new QTranslator(translatorParent);
        if (!translator->load(path)) {
            qCWarning(lcSystem) << "Failed to load translations from" << path;
            qCWarning(lcSystem) << "Resetting locale in settings to source locale.";
            QSettings().setValue(languageKey, sourceLocale);
            // This run already speaks the language of the reset setting, so
            // that texts, standard buttons and number formats agree.
            locale = sourceLocale;
        }
    }

    auto *qtTranslator = new QTranslator(translatorParent);
    qtTranslator->load(QStringLiteral("qt_") + locale, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(qtTranslator);
    if (translator)
        QCoreApplication::installTranslator(translator);
    QLocale::setDefault(QLocale(locale));
}

void populateLanguageMenu(QMenu *menu)
{
    menu->clear();
    for (const Language &language : languages) {
        QAction *action = menu->addAction(language.name);
        QObject::connect(action, &QAction::triggered, menu, [menu, locale = language.locale] {
            QSettings().setValue(languageKey, locale);
            QMessageBox::information(windowOfMenu(menu), QStringLiteral("Language changed"),
                                     QStringLiteral("Please restart the application to use the selected language."),
                                     QMessageBox::Ok);
        });
    }
}
