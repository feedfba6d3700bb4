/*
 * Opens and closes Quilmet's windows as a group. Every window shares one static RLibrary, and the
 * first window to open creates it and starts its read from disk. Each window's requests for a new
 * window or for quitting are wired back to these functions.
 */
#include "quilmetwindows.h"

#include "analyzermainwindow.h"
#include "logcategories.h"
#include "rlibrary.h"

#include <QApplication>

void openNewWindow()
{
    // Released by static destruction; the library then waits for its load.
    static QSharedPointer<RLibrary> sharedLibrary;
    // The library is created only when it does not exist yet, so the disk read starts once per
    // process and every later window gets the same pointer.
    if (!sharedLibrary) {
        sharedLibrary = QSharedPointer<RLibrary>::create();
        sharedLibrary->readLibraryFromDiskAsync();
    }
    auto *window = new AnalyzerMainWindow(sharedLibrary, nullptr);
    // Closing a window deletes it. The library stays alive through the static pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &AnalyzerMainWindow::newWindowRequested, qApp, &openNewWindow);
    QObject::connect(window, &AnalyzerMainWindow::quitRequested, qApp, &closeAllWindows);
    window->show();
}

void closeAllWindows()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->isWindow())
            widget->close();
    }
}

void handleMessage(const QString &message)
{
    if (message == QLatin1String("CREATE_WINDOW"))
        openNewWindow();
    else
        qCWarning(lcSystem) << "received unhandled RPC message, ignoring it:" << message;
}
