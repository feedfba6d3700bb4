#include "savefilename.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

QString filterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*?\\[\\]]+)"));
    return pattern.match(filter).captured(1);
}

QString withFilterSuffix(const QString &fileName, const QString &filter)
{
    const QString suffix = filterSuffix(filter);
    if (suffix.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

QString confirmedSaveName(QWidget *parent, const QString &caption, const QString &chosen, const QString &filter)
{
    const QString fileName = withFilterSuffix(chosen, filter);
    if (fileName == chosen || !QFileInfo::exists(fileName))
        return fileName;
    const QString question =
        QCoreApplication::translate("SaveFileName", "%1 existiert bereits. Soll sie ersetzt werden?")
            .arg(QFileInfo(fileName).fileName());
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
    return confirmedSaveName(parent, caption, chosen, selectedFilter.isEmpty() ? filter : selectedFilter);
}
