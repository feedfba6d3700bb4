#pragma once

#include "chemistry.h"

#include <QMetaType>
#include <QString>

// The descriptive record of one library entry.
struct rruff_infos
{
    QString name;        // mineral or pigment name
    QString rruffId;     // identifier in the source database
    QString wavelength;  // laser wavelength in nm, as text
    QString orientation; // e.g. "unoriented"
    QString angle;       // e.g. "0"
    QString processing;  // e.g. "Raman_Data_Processed"
    QString identNumber; // selects the entry, shown as "Ident Nr."
    QString database;    // name of the library folder the entry came from
    Chemistry chemistry;

    // The ".txt" name of a spectrum exported into a user library, made safe
    // for use as a file name.
    QString libraryFileName() const;
};

Q_DECLARE_METATYPE(rruff_infos)

// Record from a name of eight "__"-separated sections plus an extension;
// missing sections give empty fields. database and chemistry stay empty.
rruff_infos parseLibraryFileName(const QString &fileName);
