// Builds one library folder's cache and exits: 0 when the folder has an
// archive afterwards, 1 when not. Usage: cachebuilder ensure|rebuild FOLDER
#include "librarycache.h"

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const bool ok = args[1] == QLatin1String("rebuild") ? rebuildLibraryCache(args[2]) : ensureLibraryCache(args[2]);
    return ok ? 0 : 1;
}
