#include "browsermainwindow.h"
#include "languages.h"
#include "sharedresources.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlor"));
    QCoreApplication::setApplicationName(QStringLiteral("RAMAN"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    initSharedResources();
    loadTranslations(&app);
    BrowserMainWindow window;
    window.show();
    return app.exec();
}
