#include "chemistry.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The character classes \w and \s of a regular expression without Unicode
// properties.
bool isWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool isSpaceChar(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// Removes, left to right, every match of the tag expression
//   <\s*\/?\w+\s*(\w+="?.*"?)*\s*>
// with the result a backtracking matcher gives, in linear time: the
// expression itself backtracks quadratically over a "<" that never closes.
// Once "name=" follows the tag name, the match reaches greedily to the first
// ">" after the line's end and white space, else to the line's last ">".
class MarkupTagRemover
{
public:
    explicit MarkupTagRemover(const QString &text)
        : t(text)
        , n(text.size())
        , lastTagEndInLine(n + 1, -1)
        , nextNonSpace(n + 1, n)
        , lineEnd(n + 1, n)
    {
        int last = -1;
        for (int i = n - 1; i >= 0; --i) {
            lineEnd[i] = t[i] == QLatin1Char('\n') ? i : lineEnd[i + 1];
            if (t[i] == QLatin1Char('\n'))
                last = -1;
            else if (t[i] == QLatin1Char('>') && last < 0)
                last = i;
            lastTagEndInLine[i] = last;
            nextNonSpace[i] = isSpaceChar(t[i]) ? nextNonSpace[i + 1] : i;
        }
    }

    QString result() const
    {
        QString out;
        out.reserve(n);
        int copied = 0;
        for (int s = 0; s < n; ++s) {
            if (t[s] != QLatin1Char('<'))
                continue;
            const int end = matchEnd(s);
            if (end < 0)
                continue;
            out.append(t.midRef(copied, s - copied));
            copied = end;
            s = end - 1;
        }
        out.append(t.midRef(copied));
        return out;
    }

private:
    bool at(int i, char c) const { return i < n && t[i] == QLatin1Char(c); }
    int skipWord(int i) const
    {
        while (i < n && isWordChar(t[i]))
            ++i;
        return i;
    }

    // End (exclusive) of the match starting at the "<" at s, or -1.
    int matchEnd(int s) const
    {
        int i = nextNonSpace[s + 1];
        if (at(i, '/'))
            ++i;
        const int nameEnd = skipWord(i);
        if (nameEnd == i)
            return -1;
        const int afterName = nextNonSpace[nameEnd];
        int valueStart = -1;
        if (at(nameEnd, '=') && nameEnd - i >= 2) {
            valueStart = nameEnd + 1; // "name=" split off the tag name
        } else {
            const int attributeEnd = skipWord(afterName);
            if (attributeEnd > afterName && at(attributeEnd, '='))
                valueStart = attributeEnd + 1;
        }
        if (valueStart < 0)
            return at(afterName, '>') ? afterName + 1 : -1;
        if (at(valueStart, '"'))
            ++valueStart;
        const int beyondLine = nextNonSpace[lineEnd[valueStart]];
        if (at(beyondLine, '>'))
            return beyondLine + 1;
        const int lastInLine = lastTagEndInLine[valueStart];
        return lastInLine >= 0 ? lastInLine + 1 : -1;
    }

    const QString &t;
    const int n;
    QVector<int> lastTagEndInLine; // last ">" at or after i before the line end
    QVector<int> nextNonSpace;     // first non-space at or after i
    QVector<int> lineEnd;          // first line feed (or the end) at or after i
};

const QRegularExpression &hyphenatedNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\w+)\\-\\(?(\\w+)\\)?"));
    return pattern;
}

} // namespace

Chemistry::Chemistry(const QString &formula)
    : m_formula(formula)
    , m_plainFormula(MarkupTagRemover(formula).result())
{
    const QString &text = m_plainFormula;
    for (int i = 0; i < text.size(); ++i) {
        if (!text.at(i).isUpper())
            continue;
        const quint8 high = quint8(text.at(i).toLatin1());
        quint8 low = 0;
        if (i + 1 < text.size() && text.at(i + 1).isLower())
            low = quint8(text.at(i + 1).toLatin1());
        m_elements.append(ElementSymbol((high << 8) | low));
    }
}

bool Chemistry::containsAllElements(const QVector<ElementSymbol> &required) const
{
    return std::all_of(required.cbegin(), required.cend(), [this](ElementSymbol symbol) {
        return std::find(m_elements.cbegin(), m_elements.cend(), symbol) != m_elements.cend();
    });
}

QString normalizeMineralName(const QString &name)
{
    QString key = name;
    key.replace(hyphenatedNamePattern(), QStringLiteral("\\1\\2"));
    key.remove(QLatin1Char('-'));
    return key.toLower();
}
