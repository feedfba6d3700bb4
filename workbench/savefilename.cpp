/*
 * Derives the suffixes from a file-dialog filter, appends the first one to a chosen name that
 * lacks any, and asks before replacing an existing file that the dialog never saw under the
 * suffixed name. askSaveFileName runs the dialog and then confirmedSaveName, which relies on
 * withFilterSuffix and filterSuffixes.
 */
#include "savefilename.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

QStringList filterSuffixes(const QString &filter)
{
    // A suffix is the run after "*." without spaces, semicolons, parentheses, wildcards or
    // brackets: "*.tar.gz" gives "tar.gz", and "(*)" gives nothing.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*?\\[\\]]+)"));
    // Only the text before the first ";;" counts.
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    QStringList suffixes;
    for (auto match = pattern.globalMatch(first); match.hasNext();)
        suffixes.append(match.next().captured(1));
    return suffixes;
}

// A dot inside a name ("Gips_5.5mW", "Calcit 0.3s") is no suffix of the filter's.
QString withFilterSuffix(const QString &fileName, const QString &filter)
{
    const QStringList suffixes = filterSuffixes(filter);
    if (suffixes.isEmpty() || fileName.isEmpty())
        return fileName;
    // Only the file name is compared, so a dot in a directory name never counts as a suffix.
    const QString name = QFileInfo(fileName).fileName();
    for (const QString &suffix : suffixes) {
        if (name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
            return fileName;
    }
    return fileName + QLatin1Char('.') + suffixes.first();
}

QString confirmedSaveName(QWidget *parent, const QString &caption, const QString &chosen, const QString &filter)
{
    const QString fileName = withFilterSuffix(chosen, filter);
    // The dialog already confirmed the unchanged name, and a new name that does not exist needs no
    // question.
    if (fileName == chosen || !QFileInfo::exists(fileName))
        return fileName;
    const QString question =
        QCoreApplication::translate("SaveFileName", "%1 existiert bereits. Soll sie ersetzt werden?")
            .arg(QFileInfo(fileName).fileName());
    // No is the default button, so pressing Enter keeps the existing file.
    if (QMessageBox::warning(parent, caption, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return QString();
    return fileName;
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QString selectedFilter;
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, dir, filter, &selectedFilter);
    if (chosen.isEmpty())
        return QString();
    // The filter the user picked is used when the dialog reports one, else the whole filter
    // string.
    return confirmedSaveName(parent, caption, chosen, selectedFilter.isEmpty() ? filter : selectedFilter);
}
