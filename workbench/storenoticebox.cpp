/*
 * Turns a StoreNotice into one information box with up to three paragraphs. They cover another
 * program's version moved to the backups, the user's own files moved out of the saved folder, and
 * backups on a different file system. Each path list is shown with native separators and cut to
 * ten entries.
 */
#include "storenoticebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace {

// The paths one a line, at most ten of them.
QString pathLines(const QStringList &paths)
{
    // For example, 12 paths give ten lines plus a line saying two more exist.
    constexpr int shown = 10;
    QStringList lines;
    for (const QString &path : paths.mid(0, shown))
        lines << QDir::toNativeSeparators(path);
    if (paths.size() > shown)
        lines << QCoreApplication::translate("StoreNotice", "… und %1 weitere").arg(paths.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void showStoreNotice(QWidget *parent, const StoreNotice &notice)
{
    if (notice.isEmpty())
        return;
    QStringList paragraphs;
    // A one-element list, so the single path gets the same native-separator form.
    if (!notice.otherVersion.isEmpty()) {
        paragraphs << QCoreApplication::translate("StoreNotice",
                                                  "Ein anderes Programm hatte den Ordner seit dem letzten Laden oder "
                                                  "Speichern geändert. Seine Fassung liegt jetzt in den Sicherungen:")
                          + QLatin1Char('\n') + pathLines({notice.otherVersion});
    }
    if (!notice.userFiles.isEmpty()) {
        paragraphs << QCoreApplication::translate("StoreNotice",
                                                  "Diese eigenen Dateien (nicht vom Programm geschrieben) sind nicht "
                                                  "im gespeicherten Ordner, sie liegen jetzt hier:")
                          + QLatin1Char('\n') + pathLines(notice.userFiles);
    }
    if (!notice.backupsOnOtherFileSystem.isEmpty()) {
        paragraphs << QCoreApplication::translate("StoreNotice",
                                                  "Die Sicherungen in %1 liegen auf einem anderen Laufwerk als die "
                                                  "Messung und können deshalb keine Datei mit ihr teilen: Jedes "
                                                  "Speichern kopiert den ganzen alten Ordner dorthin, was Zeit und "
                                                  "Platz kostet. Wie die Sicherungen auf das Laufwerk der Messungen "
                                                  "kommen, steht in der README.")
                          .arg(QDir::toNativeSeparators(notice.backupsOnOtherFileSystem));
    }
    QMessageBox::information(parent, QCoreApplication::translate("StoreNotice", "Hinweis zum Speichern"),
                              paragraphs.join(QStringLiteral("\n\n")));
}
