// Dorrit's save of an edit, as a program of its own: loads the measurement
// folder <folder> whole, sets the specimen's comment to <comment> and stores
// it over the folder, as the browser's "Änderungen speichern" does. Exit
// code 0 when stored.
#include "savedata.h"
#include "savedatamodel.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dorrit"));
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    SaveDataModel model;
    if (!model.load(arguments.at(1)))
        return 3;
    SaveDataMetadata metadata = model.saveData().metadata();
    metadata.mineral_comment = arguments.at(2);
    model.setMetadata(metadata);
    const QFileInfo folder(model.saveData().path());
    return model.storeToFolder(folder.path(), folder.fileName(), -1) ? 0 : 1;
}
