/*
 * Builds and runs the warning shown before a save would overwrite a measurement folder that
 * another program stored to since it was loaded or stored here. mayReplaceOtherVersion asks
 * SaveData whether that is so and compares the points of both versions through pointDifference. It
 * turns the result into plain text: the folder, both point counts, and up to ten lines for the
 * points found on only one side. The answer is true only when no other version is found or the
 * user picks the save button.
 */
#include "otherversionquestion.h"

#include "logcategories.h"
#include "pointdifference.h"
#include "savedata.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString pointLine(const PointOfVersion &point)
{
    // A point without a final identification reads "nicht identifiziert"; the exposure time is
    // added only when it is positive, giving for example "Nr. 4: …, 2 s".
    const IdentificationData &identification = point.record.identification_data;
    QString text = identification.mineral_final_identification.isEmpty()
                       ? QCoreApplication::translate("OtherVersionQuestion", "nicht identifiziert")
                       : identification.mineral_final_identification + scoreAfterMineral(identification);
    if (point.record.exposure_data.exp_time > 0)
        text += QStringLiteral(", %1 s").arg(point.record.exposure_data.exp_time);
    return QCoreApplication::translate("OtherVersionQuestion", "Nr. %1: %2").arg(QString::number(point.number), text);
}

// The heading and a line per point, at most ten of them.
QString pointList(const QString &heading, const QVector<PointOfVersion> &points)
{
    constexpr int shown = 10;
    QStringList lines{heading};
    // mid keeps a shorter list whole; for 13 points, ten lines are listed and a last line says 3
    // more.
    for (const PointOfVersion &point : points.mid(0, shown))
        lines << QStringLiteral("  ") + pointLine(point);
    if (points.size() > shown)
        lines << QStringLiteral("  ")
                     + QCoreApplication::translate("OtherVersionQuestion", "… und %1 weitere").arg(points.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

QString questionText(const QString &folder, const PointDifference &difference)
{
    QStringList paragraphs{
        QCoreApplication::translate("OtherVersionQuestion",
                                    "Ein anderes Programm hat die Messung in\n%1\ngespeichert, seit sie hier geladen "
                                    "oder gespeichert wurde. Beim Speichern kommt seine Fassung in die Sicherungen, "
                                    "und der Ordner enthält dann diese Fassung.")
            .arg(QDir::toNativeSeparators(folder)),
        QCoreApplication::translate("OtherVersionQuestion", "Messpunkte im Ordner: %1, in dieser Fassung: %2.")
            .arg(difference.pointsOnDisk)
            .arg(difference.pointsStored),
    };
    if (!difference.onlyOnDisk.isEmpty()) {
        paragraphs << pointList(QCoreApplication::translate("OtherVersionQuestion", "Nur in der Fassung im Ordner:"),
                                difference.onlyOnDisk);
    }
    if (!difference.onlyStored.isEmpty()) {
        paragraphs << pointList(QCoreApplication::translate("OtherVersionQuestion", "Nur in dieser Fassung:"),
                                difference.onlyStored);
    }
    // The sentence about equal points appears only when both lists are empty, so the text always
    // says something about the points beyond the two counts.
    if (difference.onlyOnDisk.isEmpty() && difference.onlyStored.isEmpty())
        paragraphs << QCoreApplication::translate("OtherVersionQuestion", "Beide Fassungen haben dieselben Messpunkte.");
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace

bool mayReplaceOtherVersion(QWidget *parent, const SaveData &data)
{
    // When there is no other version, no dialog is shown and the save may go on.
    if (!data.folderHoldsOtherVersion())
        return true;
    const PointDifference difference = pointDifference(data.path(), data);
    qCInfo(lcDataIo) << "another program stored" << data.path() << "since; points there:" << difference.pointsOnDisk
                     << "here:" << difference.pointsStored << "only there:" << difference.onlyOnDisk.size()
                     << "only here:" << difference.onlyStored.size();
    QMessageBox box(QMessageBox::Warning,
                    QCoreApplication::translate("OtherVersionQuestion", "Fassung eines anderen Programms ersetzen?"),
                    questionText(data.path(), difference), QMessageBox::NoButton, parent);
    // Plain text keeps folder and mineral names from being read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *save = box.addButton(QCoreApplication::translate("OtherVersionQuestion", "Trotzdem speichern"),
                                      QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QCoreApplication::translate("OtherVersionQuestion", "Abbrechen"),
                                        QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter, Escape and closing the box all
    // keep the other version.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Any button other than save, or none at all, counts as cancelling.
    const bool replace = box.clickedButton() == save;
    if (!replace)
        qCInfo(lcDataIo) << "save cancelled: the other program's version stays in" << data.path();
    return replace;
}
