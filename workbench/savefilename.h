#pragma once

#include <QString>

class QWidget;

// The suffix of the first "*.ext" pattern of a file-dialog filter such as
// "Text (*.txt)" ("txt"); empty when it names none.
QString filterSuffix(const QString &filter);

// fileName with the suffix of filter appended when its name has none.
QString withFilterSuffix(const QString &fileName, const QString &filter);

// The name chosen in a save dialog under filter, with the filter's suffix
// when it had none. A file dialog asked about the name as chosen, so an
// existing file of the suffixed name is replaced only when the user says so
// (asked with caption as the title); empty when not.
QString confirmedSaveName(QWidget *parent, const QString &caption, const QString &chosen, const QString &filter);

// As QFileDialog::getSaveFileName, but a name without suffix gets the chosen
// filter's (see confirmedSaveName). Empty when cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
