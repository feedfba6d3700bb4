#include "reportgenerator.h"

#include "filewriting.h"
#include "latexescape.h"
#include "logcategories.h"
#include "regularfile.h"
#include "savedata.h"
#include "sharedresources.h"
#include "suiteversion.h"
#include "waitcursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

#include <sys/stat.h>

namespace {

const char builtInTemplate[] = ":/report-templates/basic.tex";
const char builtInLogo[] = ":/icons/logo_Galvenor.png";
constexpr qint64 maximumTemplateSize = 1024 * 1024;
constexpr qint64 maxPictureFileBytes = qint64(256) << 20; // far above any real picture
int pdflatexTimeLimitSetting = ReportGenerator::defaultPdflatexTimeLimit;

const QString executablePathKey = QStringLiteral("pdflatexExecutablePath");
const QString argumentsKey = QStringLiteral("pdflatexArguments");

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString shortDateTime(const QDateTime &dateTime)
{
    return QLocale().toString(dateTime, QLocale::ShortFormat);
}

QString foundDate(const SaveDataMetadata &metadata)
{
    if (metadata.nodate || !metadata.found_date.isValid())
        return QString();
    if (metadata.found_date_year_only)
        return QString::number(metadata.found_date.year());
    return QLocale().toString(metadata.found_date, QLocale::ShortFormat);
}

// How the final identification was chosen; empty for an empty result.
QString resultMethod(const IdentificationData &identification)
{
    if (identification.mineral_final_identification.isEmpty())
        return QString();
    if (isTypedByHand(identification))
        return QObject::tr("Von Hand eingegeben");
    return identification.mineral_suggested_manual.isEmpty() ? QObject::tr("Automatisch identifiziert")
                                                             : QObject::tr("Manuell ausgewählt");
}

// pdflatex takes a picture's size from its resolution and fails when that
// size is beyond TeX's largest dimension, or so small that scaling it up
// overflows. The size of the larger side in TeX points is kept within these.
constexpr double smallestPictureSide = 0.5;
constexpr double largestPictureSide = 10000.0;
constexpr double texPointsPerMeter = 72.27 / 0.0254;

// The resolution in dots per metre, the same in both directions, nearest to
// the picture's own that keeps its size within the limits; 0 when its own
// does.
int resolutionForTex(const QImage &image)
{
    const int dotsX = image.dotsPerMeterX();
    const int dotsY = image.dotsPerMeterY();
    if (dotsX > 0 && dotsY > 0) {
        const double larger = std::max(double(image.width()) / dotsX, double(image.height()) / dotsY)
                              * texPointsPerMeter;
        if (larger >= smallestPictureSide && larger <= largestPictureSide)
            return 0;
    }
    const double largerPixels = std::max(image.width(), image.height()) * texPointsPerMeter;
    const int fewest = int(std::ceil(largerPixels / largestPictureSide));
    const int most = std::max(fewest, int(std::floor(largerPixels / smallestPictureSide)));
    return std::clamp(dotsX, fewest, most);
}

// Copies source, whose picture as read is image in format (PNG or JPEG), to
// destination; one whose resolution makes it too large or too small for TeX
// is saved there at a resolution that fits.
bool placePicture(const QString &source, QImage image, const QByteArray &format, const QString &destination)
{
    const int resolution = image.isNull() ? 0 : resolutionForTex(image);
    if (resolution == 0)
        return QFile::copy(source, destination);
    qCInfo(lcDataIo) << "picture" << source << "set at" << resolution << "dots per metre for LaTeX";
    image.setDotsPerMeterX(resolution);
    image.setDotsPerMeterY(resolution);
    return image.save(destination, format.constData(), format == "jpeg" ? 95 : -1);
}

// Copies source to destination, a PNG or JPEG picture as placePicture() does.
bool copyPicture(const QString &source, const QString &destination)
{
    QImageReader reader(source);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg")
        return QFile::copy(source, destination);
    return placePicture(source, reader.read(), format, destination);
}

// Saves the 1 x 1 picture that stands in for one the report cannot show.
bool saveStandIn(const QString &destination)
{
    QImage standIn(1, 1, QImage::Format_RGB888);
    standIn.fill(QColor(230, 230, 230));
    return standIn.save(destination);
}

// Whether nothing is stored at path; a folder that cannot be searched
// cannot tell, so that its pictures count as there.
bool isAbsent(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

// Whether the file ends as a JPEG stream ends, with the end-of-image marker:
// Qt's reader fills in a truncated stream and reports success.
bool endsAsJpeg(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() >= 2 && file.seek(file.size() - 2)
           && file.read(2) == QByteArray("\xff\xd9", 2);
}

// Provides a picture of the location's folder at destination: source, when
// it reads whole as PNG or JPEG; else a stand-in, so that the template
// always finds its file. unreadable says whether a picture was there that
// could not be read (a missing one was never taken).
bool provideLocationPicture(const QString &source, const QString &destination, bool *unreadable)
{
    *unreadable = false;
    if (source.isEmpty() || isAbsent(source))
        return saveStandIn(destination);
    if (isBoundedRegularFile(source, maxPictureFileBytes)) {
        QImageReader reader(source);
        const QByteArray format = reader.format();
        const QImage image = format == "png" || format == "jpeg" ? reader.read() : QImage();
        if (!image.isNull() && (format != "jpeg" || endsAsJpeg(source)))
            return placePicture(source, image, format, destination);
    }
    *unreadable = true;
    return saveStandIn(destination);
}

// The distinct characters of codes with their code points, the first few of
// them, e.g. "中 (U+4E2D), 文 (U+6587)".
QString characterList(const QVector<uint> &codes)
{
    constexpr int listed = 10;
    QSet<uint> seen;
    QStringList names;
    for (const uint code : codes) {
        if (seen.contains(code))
            continue;
        seen.insert(code);
        if (names.size() == listed) {
            names << QStringLiteral("...");
            break;
        }
        const QString character = QChar::isPrint(code) ? QString::fromUcs4(&code, 1) + QLatin1Char(' ') : QString();
        names << character + QStringLiteral("(U+%1)").arg(code, 4, 16, QLatin1Char('0')).toUpper();
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

ReportGenerator::ReportGenerator(const SaveData *data)
    : m_data(data)
{
}

void ReportGenerator::setOptions(const ReportOptions &options)
{
    m_logoPath = options.logoPath;
    m_templatePath = options.templatePath;
}

ReportOptions ReportGenerator::options() const
{
    return {m_logoPath, m_templatePath};
}

QStringList ReportGenerator::errors() const
{
    return m_errors;
}

QString ReportGenerator::pdflatexExecutablePath()
{
    const QSettings settings;
    if (settings.contains(executablePathKey))
        return settings.value(executablePathKey).toString();
    return QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
}

void ReportGenerator::setPdflatexExecutablePath(const QString &path)
{
    QSettings().setValue(executablePathKey, path);
}

QStringList ReportGenerator::pdflatexArguments()
{
    return QSettings().value(argumentsKey, defaultPdflatexArguments()).toStringList();
}

QStringList ReportGenerator::defaultPdflatexArguments()
{
    return {QStringLiteral("-interaction"), QStringLiteral("nonstopmode")};
}

void ReportGenerator::setPdflatexTimeLimit(int msecs)
{
    pdflatexTimeLimitSetting = msecs;
}

int ReportGenerator::pdflatexTimeLimit()
{
    return pdflatexTimeLimitSetting;
}

bool ReportGenerator::generate(const QString &destinationPdf, unsigned int sectorIndex)
{
    m_errors.clear();
    if (sectorIndex >= unsigned(m_data->sectors().size())) {
        addError(QStringLiteral("There is no measured location with index %1").arg(sectorIndex));
        return false;
    }
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        addError(QStringLiteral("Failed to create a temporary directory: ") + folder.errorString());
        return false;
    }
    if (!copyImages(sectorIndex, folder.path())) {
        addError(QStringLiteral("Failed to copy image files to temporary directory"));
        return false;
    }
    fillReplacements(sectorIndex);
    const QString templateText = loadTemplate();
    if (templateText.isEmpty()) {
        addError(QStringLiteral("Got empty LaTeX template file"));
        return false;
    }
    const QString source = replacePlaceholders(translateTemplate(templateText));
    const WaitCursor waitCursor;
    return runPdflatex(source, folder.path(), destinationPdf);
}

bool ReportGenerator::copyImages(unsigned int sectorIndex, const QString &folder)
{
    // A measurement that was never stored has no location folder.
    const QString sectorFolder = m_data->path().isEmpty() ? QString() : m_data->sectorFolderPath(int(sectorIndex));
    for (const QString &name : {QStringLiteral("searchresult.png"), QStringLiteral("with_laser.jpg")}) {
        const QString source = sectorFolder.isEmpty() ? QString() : sectorFolder + name;
        bool unreadable = false;
        if (!provideLocationPicture(source, folder + QLatin1Char('/') + name, &unreadable))
            return false;
        if (unreadable)
            addError(QObject::tr("Das Bild %1 ließ sich nicht lesen; der Bericht zeigt an seiner Stelle eine "
                                 "leere Fläche.")
                         .arg(QDir::toNativeSeparators(QDir::cleanPath(source))));
    }
    initSharedResources();
    const QString logo = m_logoPath.isEmpty() ? QString::fromLatin1(builtInLogo) : m_logoPath;
    return copyPicture(logo, folder + QStringLiteral("/logo.png"));
}

void ReportGenerator::fillReplacements(unsigned int sectorIndex)
{
    const SaveDataMetadata &metadata = m_data->metadata();
    const SaveDataSector &sector = m_data->sectors().at(int(sectorIndex));
    const ExposureData &exposure = sector.exposure_data;
    const IdentificationData &identification = sector.identification_data;
    const bool yearOnly = metadata.found_date_year_only && !metadata.nodate;
    // A location without an exposure leaves its values empty.
    const bool exposed = hasExposure(exposure);
    const auto measured = [exposed](const QString &value) { return exposed ? value : QString(); };
    // No slit is 0 wide: 0 is what a location keeps where none was given.
    const QString slitWidth = exposure.slitwidth > 0 ? measured(number(exposure.slitwidth)) : QString();

    const QMap<QString, QString> texts{
        {QStringLiteral("ANALYSIS_RESULT"), identification.mineral_final_identification},
        {QStringLiteral("ANALYSIS_RESULT_METHOD"), resultMethod(identification)},
        {QStringLiteral("COMMENT_TEXT"),
         metadata.mineral_comment.isEmpty() ? QObject::tr("Kein Kommentar angegeben.") : metadata.mineral_comment},
        {QStringLiteral("CREATED_DATE"), shortDateTime(metadata.created_date)},
        {QStringLiteral("IMAGE_WIDTH"), sector.image_width},
        {QStringLiteral("LASER_WAVELENGTH"), measured(number(exposure.laser_wavelength))},
        {QStringLiteral("LOCATION_NUMBER"), QString::number(sectorIndex + 1)},
        {QStringLiteral("SAMPLE_COLLECTION"), metadata.collection_name},
        {QStringLiteral("SAMPLE_FOUND_LOCATION"), metadata.location},
        {QStringLiteral("SAMPLE_ID"), metadata.collection_id},
        {QStringLiteral("SAMPLE_OWNER"), metadata.owner},
        {QStringLiteral("SAVED_DATE"), shortDateTime(metadata.saved_date)},
        {QStringLiteral("SOFTWARE_VERSION"), QString::fromLatin1(suiteVersion)},
        {QStringLiteral("SPECTRUM_CCD_TEMPERATURE"), measured(number(exposure.cam_temp))},
        {QStringLiteral("SPECTRUM_EXPOSURE_TIME"), measured(QString::number(exposure.exp_time))},
        {QStringLiteral("SPECTRUM_GAIN"), measured(QString::number(exposure.gain))},
        {QStringLiteral("SPECTRUM_ND_FILTER"), exposure.ND_filter_used},
        {QStringLiteral("SPECTRUM_SLIT_WIDTH"), slitWidth},
        {QStringLiteral("UNIQUE_ID"), metadata.unique_ident},
        {QStringLiteral("VISUAL_IMAGE_OBJECTIVE"), sector.exposure_objective},
        {QStringLiteral("SAMPLE_FOUND_DATE_TEXT"), yearOnly ? QObject::tr("Fundjahr") : QObject::tr("Funddatum")},
        {QStringLiteral("SAMPLE_FOUND_DATE"), foundDate(metadata)},
    };
    QVector<uint> unsettable;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        m_replacements.insert(it.key(), escapeLatex(it.value(), &unsettable));
    if (!unsettable.isEmpty())
        addError(QObject::tr("Zeichen, die LaTeX nicht setzen kann, erscheinen als eingerahmtes Fragezeichen: ")
                 + characterList(unsettable));
    // The file names of copyImages(), which must stay as they are.
    m_replacements.insert(QStringLiteral("LOGO_PATH"), QStringLiteral("logo.png"));
    m_replacements.insert(QStringLiteral("SPECTRUM_IMAGE_PATH"), QStringLiteral("searchresult.png"));
    m_replacements.insert(QStringLiteral("VISUAL_IMAGE_PATH"), QStringLiteral("with_laser.jpg"));
}

QString ReportGenerator::loadTemplate()
{
    QString path = m_templatePath;
    if (path.isEmpty()) {
        qCInfo(lcDataIo) << "no template path set, using default";
        initSharedResources();
        path = QString::fromLatin1(builtInTemplate);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        addError(QStringLiteral("Could not open TeX template file"));
        return QString();
    }
    // Reads one byte more than allowed, so that endless devices end too.
    const QByteArray bytes = file.read(maximumTemplateSize + 1);
    if (bytes.size() > maximumTemplateSize) {
        addError(QStringLiteral("The file to be used as TeX template is unreasonably large, not loading it"));
        return QString();
    }
    return QString::fromUtf8(bytes);
}

namespace {

// Replaces every match of pattern in one pass by what replacement returns for
// it; a null result leaves the match as it is. Inserted text is never scanned.
QString replaceEachMatch(const QString &text, const QRegularExpression &pattern,
                         const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString result;
    int copied = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString value = replacement(match);
        if (value.isNull())
            continue;
        result += text.midRef(copied, match.capturedStart() - copied);
        result += value;
        copied = match.capturedEnd();
    }
    result += text.midRef(copied);
    return result;
}

} // namespace

// Replaces each "tr(...)" by the translation of its inner text; a match runs
// to the last ")" on its line.
QString ReportGenerator::translateTemplate(const QString &text) const
{
    static const QRegularExpression pattern(QStringLiteral("tr\\((.*)\\)"));
    return replaceEachMatch(text, pattern, [](const QRegularExpressionMatch &match) {
        const QString inner = match.captured(1);
        const QString translation = QCoreApplication::translate("ReportTemplate", inner.toUtf8().constData());
        qCDebug(lcDataIo) << "translating:" << inner << translation << match.capturedStart()
                          << match.capturedLength();
        return translation.isNull() ? QStringLiteral("") : translation;
    });
}

// Fills every "[KEY]" with a value in one pass, so that no inserted value is
// scanned again; unknown keys stay as they are.
QString ReportGenerator::replacePlaceholders(const QString &text) const
{
    static const QRegularExpression placeholder(QStringLiteral("\\[([A-Z0-9_]+)\\]"));
    return replaceEachMatch(text, placeholder, [this](const QRegularExpressionMatch &match) {
        const auto value = m_replacements.constFind(match.captured(1));
        return value == m_replacements.cend() ? QString() : value.value();
    });
}

bool ReportGenerator::runPdflatex(const QString &source, const QString &folder, const QString &destinationPdf)
{
    if (!writeFileContent(folder + QStringLiteral("/report.tex"), source.toUtf8())) {
        addError(QStringLiteral("Failed to write source file, something is wrong with your setup"));
        return false;
    }
    const QString program = pdflatexExecutablePath();
    const QFileInfo executable(QFileInfo(program).canonicalFilePath());
    if (program.isEmpty() || !executable.isFile() || !executable.isExecutable()) {
        addError(QStringLiteral("The given TeX compiler is not an executable program"));
        return false;
    }

    // No shell: a program and its arguments. Shell escapes stay off unless
    // the arguments of the settings turn them on.
    const QStringList arguments = QStringList{QStringLiteral("-no-shell-escape")} + pdflatexArguments()
                                  + QStringList{QStringLiteral("report.tex")};
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProgram(QFileInfo(program).absoluteFilePath());
    process.setArguments(arguments);
    qCDebug(lcDataIo) << "calling:" << program << arguments << "in directory" << folder;
    process.start();
    if (!process.waitForStarted()) {
        addError(QStringLiteral("The given TeX compiler is not an executable program"));
        addError(process.errorString());
        return false;
    }
    process.closeWriteChannel(); // a compiler asking for input reads the end instead of waiting
    const int timeLimit = pdflatexTimeLimit();
    if (!process.waitForFinished(timeLimit) && process.state() != QProcess::NotRunning) {
        addError(QStringLiteral("The given TeX compiler did not finish within %1 seconds").arg(timeLimit / 1000.0));
        addError(QString::fromUtf8(process.readAllStandardError()));
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        addError(QStringLiteral("The given TeX compiler exited with non-zero status"));
        addError(QString::fromUtf8(process.readAllStandardOutput()));
        addError(QString::fromUtf8(process.readAllStandardError()));
        return false;
    }

    QFile pdf(folder + QStringLiteral("/report.pdf"));
    if (!pdf.exists()) {
        addError(QStringLiteral("The given TeX compiler claims to have succeeded, but did not create the expected "
                                "output file"));
        return false;
    }
    // Written to a temporary name and renamed over the destination.
    if (!pdf.open(QIODevice::ReadOnly) || !writeFileContent(destinationPdf, pdf.readAll())) {
        addError(QStringLiteral("Failed to copy output file to the given destination"));
        return false;
    }
    return true;
}

void ReportGenerator::addError(const QString &message)
{
    qCWarning(lcDataIo).noquote() << message;
    m_errors.append(message);
}
