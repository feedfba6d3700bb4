#pragma once

#include "chemistry.h"
#include "rruffinfos.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Lower-case key (normalised mineral name, optionally "-" and ident number)
// to formula.
using ChemistryTable = QMap<QString, Chemistry>;

// The chemistry table of a library folder: "chemistry.csv" in it.
QString chemistryFilePath(const QString &folder);

// One "chemistry.csv" table: per line a key, one blank and the formula up to
// and including the line end. A missing file is reported and gives no rows.
ChemistryTable loadChemistryFile(const QString &path);

// The tables read in order and combined; a key of a later table hides the
// same key of an earlier one.
ChemistryTable loadChemistryTables(const QStringList &paths);

// The formula for an entry: the key of its name and ident number first, then
// the key of its name alone; empty when neither is in the table.
Chemistry lookupChemistry(const ChemistryTable &table, const rruff_infos &info);
