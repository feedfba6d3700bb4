/*
 * Turns text into name parts that cannot lead out of a folder, tests names for that, and splits a
 * path into parent and name.
 */
#include "foldernames.h"

#include <QFileInfo>

namespace {

bool isRefusedInName(QChar c)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || refused.contains(c);
}

} // namespace

QString safeNamePart(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (isRefusedInName(c))
            c = QLatin1Char('_');
    }
    // The ".." pass runs after the character pass, so "a/../b" becomes "a_.._b" and then "a____b";
    // each ".." becomes two underscores.
    return result.replace(QStringLiteral(".."), QStringLiteral("__"));
}

bool staysInFolder(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String(".."))
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

FolderLocation splitFolderPath(const QString &folder)
{
    const QFileInfo info(folder);
    // A relative folder gets its parent resolved against the current directory.
    return {info.absolutePath(), info.fileName()};
}
