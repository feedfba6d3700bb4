/*
 * Feeds logging filter rules from a size-bounded file into Qt's logging categories, and builds the
 * title and text of the box shown when no usable hardware description exists. All texts are
 * translated under the OrvexStartup context. The warning checks its cases in order: no path
 * selected, a valid description (empty text), listed problems, or a plain load failure.
 */
#include "orvexstartup.h"

#include "hardwaredescription.h"
#include "logcategories.h"
#include "regularfile.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

// Far above any set of rules.
constexpr qint64 maxRulesBytes = 1 << 20;

// The translation context of this file's texts.
class OrvexStartup
{
    // Gives the free functions below tr() under one shared translation context.
    Q_DECLARE_TR_FUNCTIONS(OrvexStartup)
};

} // namespace

void loadLoggingRules(const QString &path)
{
    // Never a FIFO or device, which could block the start.
    QByteArray rules;
    // On failure the current filter rules stay untouched and only a log line is written.
    if (!readBoundedRegularFile(path, maxRulesBytes, &rules)) {
        qCInfo(lcSystem).noquote() << "No logging rules loadable from" << path << "-- using defaults";
        return;
    }
    QLoggingCategory::setFilterRules(QString::fromUtf8(rules));
    qCInfo(lcSystem).noquote() << "Loaded logging filter rules from" << path;
}

QString hardwareConfigurationTitle()
{
    return OrvexStartup::tr("Keine Hardware-Konfiguration");
}

QString hardwareConfigurationWarning(const QString &path, const HardwareDescription &loaded,
                                     const QStringList &problems)
{
    if (path.isEmpty()) {
        return OrvexStartup::tr(
            "Es ist keine Hardware-Konfigurationsdatei ausgewählt. Eine Verbindung zum Spektrometer "
            "kann nicht hergestellt werden.");
    }
    // A valid description yields no warning even when problems were passed.
    if (loaded.isValid())
        return QString();
    // Each problem gets its own line, between the path sentence and the closing sentence.
    if (!problems.isEmpty()) {
        return OrvexStartup::tr("Die Hardware-Konfigurationsdatei „%1“ ist ungültig:\n\n%2\n\nDie "
                                "Motorcontroller-Karte wird nicht verbunden, das Spektrometer ist nicht bereit.")
            .arg(path, problems.join(QLatin1Char('\n')));
    }
    return OrvexStartup::tr("Die Hardware-Konfigurationsdatei „%1“ konnte nicht geladen werden. Eine Verbindung zum "
                            "Spektrometer kann nicht hergestellt werden.")
        .arg(path);
}
