// Child process of tst_savedatafaults and tst_replacedfolders, a store as
// Dorrit makes it: loads the measurement folder <source>, marks it changed,
// stores it as <parent>/<name> and prints the outcome as JSON: "stored",
// "modified", "path", the backup folder "backups" and what the store told,
// "userFiles" and "otherVersion".
// The backup folder is also printed first on the error output. Options
// after these: "stop:<step>#<n>" kills the process the n-th time the store
// reaches that step, "refuse:<step>" makes that step fail, "rewrite:<file>"
// replaces that file of the stored folder by "neu\n" afterwards and prints
// the outcome as "rewritten", "comment:<text>" sets the specimen's comment
// before the store, as a user's edit in the browser does, "remove:<n>"
// deletes the n-th point first, as Dorrit's "delete point" does, and
// "app:<name>" takes the application data (and so the backups) of the
// application name instead of the helper's own.
#include "backups.h"
#include "filewriting.h"
#include "measurementfixtures.h"
#include "savedata.h"
#include "storesteps.h"
#include "testenvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>

namespace {

QByteArray stopStep;
int stopCount = 0;
QByteArray refusedStep;
QString rewrittenFile;
QString comment;
bool commentGiven = false;
QVector<int> removedPoints;

bool stepHook(const char *step)
{
    std::fprintf(stderr, "step: %s\n", step);
    if (step == stopStep && --stopCount == 0)
        std::raise(SIGKILL);
    return step != refusedStep;
}

} // namespace

int main(int argc, char **argv)
{
    // A file-size limit stands in for a full disk: writes must fail, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    QString applicationName = QStringLiteral("savedata_storehelper");
    for (const QString &option : arguments.mid(4)) {
        if (option.startsWith(QLatin1String("stop:"))) {
            const QStringList parts = option.mid(5).split(QLatin1Char('#'));
            stopStep = parts.value(0).toUtf8();
            stopCount = parts.value(1, QStringLiteral("1")).toInt();
        } else if (option.startsWith(QLatin1String("refuse:"))) {
            refusedStep = option.mid(7).toUtf8();
        } else if (option.startsWith(QLatin1String("rewrite:"))) {
            rewrittenFile = option.mid(8);
        } else if (option.startsWith(QLatin1String("comment:"))) {
            comment = option.mid(8);
            commentGiven = true;
        } else if (option.startsWith(QLatin1String("remove:"))) {
            removedPoints.append(option.mid(7).toInt());
        } else if (option.startsWith(QLatin1String("app:"))) {
            applicationName = option.mid(4);
        } else {
            return 2;
        }
    }
    isolateTestEnvironment(applicationName, QDir::homePath());
    fixBackupDate();
    storeStepHook = stepHook;
    std::fprintf(stderr, "backups: %s\n", qPrintable(backupBasePath()));

    SaveData data;
    if (!data.load(arguments[1], SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
        return 3;
    SaveDataMetadata *metadata = data.mutableMetadata();
    if (commentGiven)
        metadata->mineral_comment = comment;
    for (const int point : qAsConst(removedPoints))
        data.removeSector(point - 1);
    StoreNotice notice;
    const bool stored = data.storeToFolder(arguments[2], arguments[3], SaveData::allSectors, &notice);
    QJsonObject outcome{{"stored", stored},
                        {"modified", data.isModified()},
                        {"path", data.path()},
                        {"backups", backupBasePath()},
                        {"userFiles", QJsonArray::fromStringList(notice.userFiles)},
                        {"otherVersion", notice.otherVersion}};
    if (!rewrittenFile.isEmpty()) {
        QString error;
        outcome.insert("rewritten", writeFileContent(data.path() + QLatin1Char('/') + rewrittenFile, "neu\n", &error));
        std::fprintf(stderr, "rewrite: %s\n", qPrintable(error));
    }
    std::fputs(QJsonDocument(outcome).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
