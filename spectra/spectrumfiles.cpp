/*
 * Reads and writes spectra as text and as binary (x, y) pairs. A text load reads the whole file
 * within the size limit and skips a UTF-8 byte order mark. readHeader() then collects "# key:
 * value" pairs up to the first line that starts with a number pair, and DataCursor walks the rest
 * as x, separator, y records until a token is no number. The points are put in ascending x order
 * or the load is refused. Both writers go through QSaveFile, so a failed write leaves an existing
 * file at path as it was.
 */
#include "spectrumfiles.h"

#include "logcategories.h"
#include "regularfile.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Reads numbers the way a text stream in the C locale does: optional sign,
// digits with "." as decimal point, optional exponent, or nan / inf.
class DataCursor
{
public:
    DataCursor(const char *begin, const char *end)
        : m_pos(begin)
        , m_end(end)
    {
    }

    bool atEnd() const { return m_pos == m_end; }

    void skipWhiteSpace()
    {
        while (m_pos != m_end && isSpace(*m_pos))
            ++m_pos;
    }

    char takeChar() { return *m_pos++; }

    // On failure the cursor goes back to where the number would start (the white space stays
    // skipped) and value is left as it was. The sign is read here and applied last because
    // std::from_chars rejects a leading '+'; this also covers "-inf".
    bool readNumber(double &value)
    {
        skipWhiteSpace();
        const char *start = m_pos;
        const char *p = m_pos;
        bool negative = false;
        if (p != m_end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        const char *numberStart = p;
        // Matched without regard to case: or-ing 0x20 lowercases an ASCII letter, and p still
        // points at the first letter since matchWord() takes a copy. Exactly three characters are
        // consumed.
        if (matchWord(p, "nan") || matchWord(p, "inf")) {
            const bool isNan = (*p | 0x20) == 'n';
            p += 3;
            value = isNan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        } else {
            bool hasDigits = false;
            while (p != m_end && isDigit(*p)) {
                ++p;
                hasDigits = true;
            }
            if (p != m_end && *p == '.') {
                ++p;
                while (p != m_end && isDigit(*p)) {
                    ++p;
                    hasDigits = true;
                }
            }
            // One digit on either side of the point suffices: "5.", ".5" and "5" are numbers, a
            // lone "." is not.
            if (!hasDigits) {
                m_pos = start;
                return false;
            }
            // The exponent counts only when digits follow; in "2.5e" the number ends before the
            // "e".
            if (p != m_end && (*p == 'e' || *p == 'E')) {
                const char *q = p + 1;
                if (q != m_end && (*q == '+' || *q == '-'))
                    ++q;
                if (q != m_end && isDigit(*q)) {
                    while (q != m_end && isDigit(*q))
                        ++q;
                    p = q;
                }
            }
            const auto parsed = std::from_chars(numberStart, p, value);
            if (parsed.ec == std::errc::invalid_argument) {
                m_pos = start;
                return false;
            }
            // from_chars leaves value unchanged when the result is out of range. An "e-" in the
            // token means underflow, so "1e-400" gives 0 and "1e400" gives infinity, which
            // readDataRecords() drops with a warning.
            if (parsed.ec == std::errc::result_out_of_range)
                value = exponentIsNegative(numberStart, p) ? 0.0 : std::numeric_limits<double>::infinity();
        }
        if (negative)
            value = -value;
        m_pos = p;
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // For a number too large or too small for a double: underflow or overflow?
    static bool exponentIsNegative(const char *begin, const char *end)
    {
        for (const char *p = begin; p + 1 < end; ++p) {
            if ((*p == 'e' || *p == 'E') && p[1] == '-')
                return true;
        }
        return false;
    }

    bool matchWord(const char *p, const char *word) const
    {
        for (; *word; ++word, ++p) {
            if (p == m_end || (*p | 0x20) != *word)
                return false;
        }
        return true;
    }

    const char *m_pos;
    const char *m_end;
};

// Built once; captures the key (word characters with inner spaces) and the value after the colon,
// so "# Laser wavelength : 532 nm" gives "Laser wavelength" and "532 nm".
const QRegularExpression &headerLinePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\#\\s*([\\w\\s]*\\w)\\s*\\:\\s*(.*)"));
    return pattern;
}

// True when the line starts with x, one separator and y, as a data record does.
bool startsWithNumberPair(const char *begin, const char *end)
{
    // The cursor stops at the line end, so a line holding a single number fails here and stays
    // header text.
    DataCursor cursor(begin, end);
    double x = 0.0;
    double y = 0.0;
    if (!cursor.readNumber(x) || cursor.atEnd())
        return false;
    cursor.takeChar();
    return cursor.readNumber(y);
}

// Splits off the header: "#" lines, and lines before the first data record
// that hold no number pair (RRUFF continues header values on such lines).
// Returns the offset at which data begin.
int readHeader(const QByteArray &content, int start, QMap<QString, QString> &header)
{
    int pos = start;
    while (pos < content.size()) {
        int lineEnd = pos;
        while (lineEnd < content.size() && content.at(lineEnd) != '\n' && content.at(lineEnd) != '\r')
            ++lineEnd;
        // '#' lines that do not match the pattern are dropped; empty lines fail the number-pair
        // test and are passed over.
        if (content.at(pos) == '#') {
            const QString line = QString::fromUtf8(content.constData() + pos, lineEnd - pos);
            const QRegularExpressionMatch match = headerLinePattern().match(line);
            if (match.hasMatch())
                header.insert(match.captured(1), match.captured(2));
        } else if (startsWithNumberPair(content.constData() + pos, content.constData() + lineEnd)) {
            // pos stays at the start of the record line, so readDataRecords() reads it as the
            // first point. Without any record pos reaches content.size() and the data are empty.
            break;
        }
        if (lineEnd < content.size() && content.at(lineEnd) == '\r')
            ++lineEnd;
        if (lineEnd < content.size() && content.at(lineEnd) == '\n')
            ++lineEnd;
        pos = lineEnd;
    }
    return pos;
}

RamanData<Wavenumbers> readDataRecords(const QByteArray &content, int start, const QString &path)
{
    RamanData<Wavenumbers> data;
    data.reserve(5000);
    DataCursor cursor(content.constData() + start, content.constData() + content.size());
    for (int item = 0;; ++item) {
        double x = 0.0;
        double y = 0.0;
        // The first token that is no number ends the data and the rest is ignored; an x at the
        // very end of the content is dropped.
        if (!cursor.readNumber(x) || cursor.atEnd())
            break;
        // The separator is the one character right after x, so "100,5", "100;5" and "100 5" all
        // read; white space after it is skipped by readNumber().
        const char separator = cursor.takeChar();
        // A line end right after x (LF, or the CR of CR LF) ends the data.
        if (separator == '\n' || separator == '\r')
            break;
        if (!cursor.readNumber(y))
            break;
        // A non-finite point is dropped and reading goes on; item still counts it.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            qCWarning(lcDataIo) << "invalid value read from" << path << "at item" << item << ":" << x << y;
            continue;
        }
        data.x.append(x);
        data.y.append(y);
    }
    return data;
}

} // namespace

CSVSpectrum loadSpectrumFromCSV(const QString &path)
{
    QByteArray content;
    if (!readBoundedRegularFile(path, maxTextFileBytes, &content)) {
        qCWarning(lcDataIo) << "loadSpectrumFromCSV: failed to open file:" << path;
        return {};
    }
    const int start = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;

    CSVSpectrum result;
    const int dataStart = readHeader(content, start, result.header);
    RamanData<Wavenumbers> data = readDataRecords(content, dataStart, path);

    // A false result from makeAscending() refuses the whole load, the header included.
    if (data.x.size() >= 2 && data.x.first() > data.x.last())
        qCInfo(lcDataLibraries) << "reverting x-axis order for" << path;
    if (!makeAscending(data)) {
        qCWarning(lcDataLibraries) << "Data from" << path << "is not sorted either way, refusing to load.";
        return {};
    }
    data.x.squeeze();
    data.y.squeeze();
    result.spectrum = data;
    return result;
}

RamanData<Wavenumbers> loadSpectrumDataFromCSV(const QString &path)
{
    return loadSpectrumFromCSV(path).spectrum;
}

// Numbers get QTextStream's default of six significant digits: 1234.5678 is written as 1234.57.
std::optional<QByteArray> spectrumText(const RamanData<Wavenumbers> &data, const QString &header)
{
    if (data.x.size() != data.y.size())
        return std::nullopt;
    QByteArray text;
    QTextStream stream(&text);
    stream.setCodec("UTF-8");
    if (!header.isEmpty())
        stream << header << '\n';
    for (int i = 0; i < data.x.size(); ++i)
        stream << data.x[i] << ' ' << data.y[i] << '\n';
    stream.flush();
    return text;
}

bool writeSpectrumText(const RamanData<Wavenumbers> &data, const QString &path, const QString &header)
{
    const std::optional<QByteArray> text = spectrumText(data, header);
    if (!text) {
        qCWarning(lcDataIo) << "refusing to write" << path << ": x and y differ in length" << data.x.size()
                            << data.y.size();
        return false;
    }
    // QSaveFile replaces path only on commit(). Text mode writes the platform's line ends, which
    // the reader's CR LF handling accepts.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcDataIo) << "failed to open" << path << "for writing";
        return false;
    }
    if (file.write(*text) != text->size() || !file.commit()) {
        qCWarning(lcDataIo) << "failed to write" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

RamanData<Wavenumbers> readBinarySpectrum(QDataStream &stream)
{
    RamanData<Wavenumbers> data;
    data.reserve(5000);
    // Byte order and precision are whatever the caller set on the stream. A stream that ends after
    // x leaves the status not Ok, which ends the loop and stays set for the caller.
    while (!stream.atEnd()) {
        double x = 0.0;
        double y = 0.0;
        stream >> x >> y;
        if (stream.status() != QDataStream::Ok) {
            qCWarning(lcDataIo) << "binary spectrum ends in an incomplete point, dropped after" << data.x.size()
                                << "points";
            break;
        }
        data.x.append(x);
        data.y.append(y);
    }
    return data;
}

bool writeBinarySpectrum(const RamanData<Wavenumbers> &data, const QString &path)
{
    if (data.x.size() != data.y.size()) {
        qCWarning(lcDataIo) << "refusing to write" << path << ": x and y differ in length" << data.x.size()
                            << data.y.size();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    for (int i = 0; i < data.x.size(); ++i)
        stream << data.x[i] << data.y[i];
    // The status is sticky, so one check covers every write. When it fails, commit() is skipped
    // and the temporary file is discarded, leaving path as it was.
    if (stream.status() != QDataStream::Ok || !file.commit()) {
        qCWarning(lcDataIo) << "failed to write" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
