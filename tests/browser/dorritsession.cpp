// Dorrit as a program of its own for tests of two programs on one folder:
// its main window offscreen, driven by commands on the standard input, one
// per line, each answered by a line of JSON on the standard output.
//   open <folder>          scans the folder's parent, opens the folder as a
//                          click on its row does; {"shown": <path shown>}
//   set <key> <text>       sets the specimen's "comment" or "location", as
//                          the specimen dialog does; {"unsaved": bool}
//   save <button text>     "Änderungen speichern"; every box that comes up is
//                          answered with the button of that text, or with its
//                          default button where it has none; {"boxes":
//                          [{"title", "text"}...], "unsaved": bool}
// Argument: the application name of the test, whose application data (and
// so backups) it shares under $HOME, as Dorrit shares Orvex's.
#include "browsefixtures.h"
#include "browsermainwindow.h"
#include "measurementfixtures.h"
#include "savedatabrowsemodel.h"
#include "savedatabrowsewidget.h"
#include "savedatamodel.h"
#include "testenvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <iostream>
#include <string>

namespace {

struct Session
{
    BrowserMainWindow window;
    SaveDataBrowseWidget *browse = window.findChild<SaveDataBrowseWidget *>(QStringLiteral("browseWidget"));
    SaveDataModel *shown = window.findChild<SaveDataModel *>();

    QJsonObject open(const QString &folder)
    {
        browse->selectSourceDirectory(QFileInfo(folder).path());
        waitForScan(*browse->model());
        auto *table = browse->findChild<QTableView *>(QStringLiteral("tableView"));
        QJsonArray rows;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString path = table->model()->index(row, 0).data(SaveDataBrowseModel::PathRole).toString();
            rows.append(path);
            if (path == folder)
                table->selectRow(row);
        }
        return {{"shown", shown->saveData().path()}, {"rows", rows}};
    }

    QJsonObject set(const QString &key, const QString &text)
    {
        SaveDataMetadata metadata = shown->saveData().metadata();
        if (key == QLatin1String("comment"))
            metadata.mineral_comment = text;
        else if (key == QLatin1String("location"))
            metadata.location = text;
        else
            return {{"error", "unknown key " + key}};
        shown->setMetadata(metadata);
        return {{"unsaved", shown->saveData().hasUnsavedChanges()}};
    }

    QJsonObject save(const QString &answer)
    {
        QJsonArray boxes;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&boxes, &answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            boxes.append(QJsonObject{{"title", box->windowTitle()}, {"text", box->text()}});
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer)
                    return button->click();
            }
            if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->reject();
        });
        watch.start();
        window.findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
        return {{"boxes", boxes}, {"unsaved", shown->saveData().hasUnsavedChanges()}};
    }

    QJsonObject run(const QString &line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("open"))
            return open(rest);
        if (command == QLatin1String("set"))
            return set(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
        if (command == QLatin1String("save"))
            return save(rest);
        return {{"error", "unknown command " + command}};
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    isolateTestEnvironment(QString::fromLocal8Bit(argv[1]), QDir::homePath());
    fixBackupDate();
    Session session;
    session.window.show();
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonObject reply = session.run(QString::fromStdString(line));
        std::cout << QJsonDocument(reply).toJson(QJsonDocument::Compact).constData() << std::endl;
    }
    return 0;
}
