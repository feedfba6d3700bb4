/*
 * Rewrites spectrum file names for the library. fileNameConverterForInstallHandler picks the
 * pigment rewrite by install-handler prefix, and safeFileName makes a name usable as one file
 * inside a folder.
 */
#include "libraryfilenames.h"

#include "logcategories.h"

#include <QRegularExpression>

FileNameConverter fileNameConverterForInstallHandler(const QString &installHandler)
{
    if (installHandler.startsWith(QLatin1String("chsopensource")))
        return convertPigmentFileName;
    return {};
}

QString convertPigmentFileName(const QString &fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([A-z\\s]*?)\\s?([A-Z\\d]+)?_(\\d+)(?:_(\\d))?(?:_[a-z]+)?\\.txt"));
    const QString layout = QStringLiteral("%1__BXXXXXX__Raman__%2__0__unoriented__Raman_Data_Processed__%3.txt");

    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) {
        qCWarning(lcDataLibraries) << "Expression did not match filename:" << fileName;
        // An unmatched name goes whole into the name slot, with "0" as wavelength and ident
        // number.
        return layout.arg(fileName, QStringLiteral("0"), QStringLiteral("0"));
    }
    // Traced on "Lead white PB1_785_1_baseline.txt": the lazy first group stops at "Lead white",
    // so the name slot gets "Lead white_1", the wavelength "785" and the ident "pigment_PB1"; the
    // "_baseline" suffix is dropped.
    return layout.arg(match.captured(1) + QLatin1Char('_') + match.captured(4), match.captured(3),
                      QStringLiteral("pigment_") + match.captured(2));
}

QString safeFileName(const QString &fileName)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString result = fileName;
    for (QChar &c : result) {
        const ushort code = c.unicode();
        // Control characters and DEL become "-", as do the refused characters.
        if (code < 0x20 || code == 0x7F || refused.contains(c))
            c = QLatin1Char('-');
    }
    // "." and ".." name the folder itself or its parent.
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        result.fill(QLatin1Char('-'));
    return result;
}
