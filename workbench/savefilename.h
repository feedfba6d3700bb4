#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The suffixes of the "*.ext" patterns of a file-dialog filter's first entry,
// in order: "Spektren (*.csv *.txt)" gives "csv" and "txt"; none for "(*)".
QStringList filterSuffixes(const QString &filter);

// fileName with the first suffix of filter appended unless its name already
// ends in one of the filter's suffixes, in any case: "Gips_5.5mW" becomes
// "Gips_5.5mW.png" under "PNG-Bilder (*.png)", "plot.PNG" stays.
QString withFilterSuffix(const QString &fileName, const QString &filter);

// The name chosen in a save dialog under filter, with the filter's suffix
// when it did not end in one. A file dialog asked about the name as chosen, so an
// existing file of the suffixed name is replaced only when the user says so
// (asked with caption as the title); empty when not.
QString confirmedSaveName(QWidget *parent, const QString &caption, const QString &chosen, const QString &filter);

// As QFileDialog::getSaveFileName, but a name not ending in a suffix of the
// chosen filter gets its first (see confirmedSaveName). Empty when cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
