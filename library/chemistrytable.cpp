/*
 * Reads chemistry files in which each line is a key, a blank, then the chemistry text. Several
 * files merge in list order into one table with lower-cased keys. lookupChemistry then finds the
 * entry for a reference spectrum by its normalized mineral name, trying the name joined with its
 * ident number first.
 */
#include "chemistrytable.h"

#include "logcategories.h"
#include "sharedresources.h"

#include <QDir>
#include <QFile>

QString chemistryFilePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("chemistry.csv"));
}

ChemistryTable loadChemistryFile(const QString &path)
{
    initSharedResources();
    ChemistryTable table;
    QFile file(path);
    // An unreadable file gives an empty table rather than an error, so loadChemistryTables merges
    // nothing from it beyond the warning.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDataLibraries) << "failed to open chemistry file:" << path;
        return table;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const int blank = line.indexOf(QLatin1Char(' '));
        // A line with no blank becomes a key with a default-constructed Chemistry.
        if (blank < 0)
            table.insert(line.toLower(), Chemistry());
        else
            table.insert(line.left(blank).toLower(), Chemistry(line.mid(blank + 1)));
    }
    return table;
}

ChemistryTable loadChemistryTables(const QStringList &paths)
{
    ChemistryTable combined;
    for (const QString &path : paths) {
        qCDebug(lcDataLibraries) << "loading:" << path;
        const ChemistryTable table = loadChemistryFile(path);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            combined.insert(it.key(), it.value());
    }
    return combined;
}

Chemistry lookupChemistry(const ChemistryTable &table, const rruff_infos &info)
{
    const QString name = normalizeMineralName(info.name);
    // Keys are lower-cased when read, so the ident number is too.
    Chemistry chemistry = table.value(name + QLatin1Char('-') + info.identNumber.toLower());
    // The lookup falls back to the bare name both when the name-ident key is absent and when it
    // maps to an empty Chemistry, such as one from a line without a blank. For example, a name
    // that normalizes to quartz with ident AB12 tries quartz-ab12 first, then quartz.
    if (chemistry.isEmpty())
        chemistry = table.value(name);
    return chemistry;
}
