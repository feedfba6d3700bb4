/*
 * Picks the analysis window's notice when a final exposure arrives: an unstored hand choice wins
 * over a stored identification, and neither is named when it matches what the window now shows,
 * else the result is empty.
 */
#include "replacedidentification.h"

#include <QCoreApplication>

QString replacedIdentificationNotice(const QString &unstoredChoice, const QString &storedIdentification,
                                     const QString &nowShown)
{
    if (!unstoredChoice.isEmpty() && unstoredChoice != nowShown)
        return QCoreApplication::translate("MainWindow", "Endergebnis „%1“ der vorigen Aufnahme wird nicht gespeichert.")
            .arg(unstoredChoice);
    if (!storedIdentification.isEmpty() && storedIdentification != nowShown)
        return QCoreApplication::translate("MainWindow", "Identifikation „%1“ entfernt: Sie gehörte zur ersetzten Aufnahme.")
            .arg(storedIdentification);
    return QString();
}
