#pragma once

#include "reportoptions.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SaveData;

// Turns one measured location of a stored measurement into a PDF report: fills
// a LaTeX template with the measurement's data and runs pdflatex on it in a
// temporary folder. The pictures are taken from the location's folder on disk.
class ReportGenerator
{
public:
    // data is not owned and must outlive the generator; text and pictures
    // describe one measurement when data is what its folder holds.
    explicit ReportGenerator(const SaveData *data);

    void setOptions(const ReportOptions &options);
    ReportOptions options() const;

    // Writes the report of the location at sectorIndex to destinationPdf,
    // replacing that file only when the new report exists. false on any
    // failure, with the reasons in errors().
    bool generate(const QString &destinationPdf, unsigned int sectorIndex);
    // The messages of the last generate(), oldest first; a report that was
    // made may still list the characters it showed as placeholders and the
    // pictures it could not read, shown empty.
    QStringList errors() const;

    // The settings "pdflatexExecutablePath" and "pdflatexArguments"; without
    // a stored path, the pdflatex found on the search path (or empty).
    static QString pdflatexExecutablePath();
    static void setPdflatexExecutablePath(const QString &path);
    static QStringList pdflatexArguments();
    static QStringList defaultPdflatexArguments();

    static constexpr int defaultPdflatexTimeLimit = 15000; // ms
    // How long every generator lets pdflatex run before it stops it; the
    // default unless set.
    static void setPdflatexTimeLimit(int msecs);
    static int pdflatexTimeLimit();

private:
    // Names in errors() each picture of the location that could not be read.
    bool copyImages(unsigned int sectorIndex, const QString &folder);
    void fillReplacements(unsigned int sectorIndex);
    QString loadTemplate();
    QString translateTemplate(const QString &text) const;
    QString replacePlaceholders(const QString &text) const;
    bool runPdflatex(const QString &source, const QString &folder, const QString &destinationPdf);
    void addError(const QString &message);

    const SaveData *m_data;
    QMap<QString, QString> m_replacements; // placeholder key -> LaTeX text
    QStringList m_errors;
    QString m_logoPath;
    QString m_templatePath;
};
