// Child process of tst_savedatafaults: loads the measurement folder <source>,
// marks it changed, stores it as <parent>/<name> and prints the outcome as
// JSON: "stored", "modified", "path" and the backup folder "backups".
#include "backups.h"
#include "savedata.h"
#include "testenvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // A file-size limit stands in for a full disk: writes must fail, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QGuiApplication app(argc, argv);
    isolateTestEnvironment(QStringLiteral("savedata_storehelper"), QDir::homePath());
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;

    SaveData data;
    if (!data.load(arguments[1], SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
        return 3;
    data.mutableMetadata();
    const bool stored = data.storeToFolder(arguments[2], arguments[3], SaveData::allSectors);
    const QJsonObject outcome{{"stored", stored},
                              {"modified", data.isModified()},
                              {"path", data.path()},
                              {"backups", backupBasePath()}};
    std::fputs(QJsonDocument(outcome).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
