// The start-up peer: a bare Qt program showing an empty main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("StartupPeer"));
    window.show();
    return application.exec();
}
