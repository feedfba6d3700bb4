/*
 * Starts Quilmet as a single instance. A later start asks the running process for a new window and
 * then exits. The first start listens for such messages, opens its first window and runs the event
 * loop.
 */
#include "languages.h"
#include "logcategories.h"
#include "quilmetwindows.h"
#include "singleinstanceapplication.h"

#include <QSettings>

#include <memory>

int main(int argc, char **argv)
{
    // Quilmet's windows draw without OpenGL; this spares loading the GL
    // stack when the first window is created.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setOrganizationName(QStringLiteral("org.quilmet"));
    QCoreApplication::setApplicationName(QStringLiteral("QuilmetApp"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The locale object lives only while the application object is being constructed and is
    // released right after that.
    auto systemLocale = std::make_unique<ProgramLanguageAsSystemLocale>();
    SingleInstanceApplication application(argc, argv);
    systemLocale.reset();
    loadTranslations(&application);

    // If sendMessage succeeds within 5000 ms, this process exits with 0 and the instance already
    // running opens the window.
    if (application.sendMessage(QStringLiteral("CREATE_WINDOW"), 5000)) {
        qCDebug(lcSystem) << "application already running, creating new window in running instance";
        return 0;
    }
    QObject::connect(&application, &SingleInstanceApplication::messageReceived, &application, &handleMessage);
    openNewWindow();
    return application.exec();
}
