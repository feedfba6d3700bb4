/*
 * Starts Dorrit. It sets the names and the INI format that QSettings uses, and holds the locale
 * object only while QApplication is being built. It then loads the resources and translations
 * before showing the single window.
 */
#include "browsermainwindow.h"
#include "languages.h"
#include "sharedresources.h"

#include <QApplication>
#include <QSettings>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlor"));
    QCoreApplication::setApplicationName(QStringLiteral("RAMAN"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    auto systemLocale = std::make_unique<ProgramLanguageAsSystemLocale>();
    QApplication app(argc, argv);
    systemLocale.reset();
    initSharedResources();
    loadTranslations(&app);
    BrowserMainWindow window;
    window.show();
    return app.exec();
}
