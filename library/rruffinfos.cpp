/*
 * Turns a library entry's record into its library file name and parses such a name back into a
 * record.
 */
#include "rruffinfos.h"

#include "libraryfilenames.h"

#include <QStringList>

QString rruff_infos::libraryFileName() const
{
    // Placeholders are filled one after another, as the stored names were.
    const QString fileName = QStringLiteral("%1__RXXXXXX__Raman__%2__%3__%4__Raman_Data_Processed__%5.txt")
                                 .arg(name)
                                 .arg(wavelength)
                                 .arg(angle)
                                 .arg(orientation)
                                 .arg(identNumber);
    return safeFileName(fileName);
}

rruff_infos parseLibraryFileName(const QString &fileName)
{
    const int lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is dropped; a name without a dot gives an empty base, so every field
    // is empty.
    const QString base = lastDot < 0 ? QString() : fileName.left(lastDot);
    const QStringList sections = base.split(QStringLiteral("__"));
    const auto section = [&sections](int k) { return k < sections.size() ? sections.at(k) : QString(); };

    rruff_infos info;
    info.name = section(0);
    info.rruffId = section(1);
    // Section 2 is skipped. For example, "A__B__C__D.txt" gives name A, rruffId B, wavelength D,
    // and empty later fields.
    info.wavelength = section(3);
    info.angle = section(4);
    info.orientation = section(5);
    info.processing = section(6);
    info.identNumber = section(7);
    return info;
}
