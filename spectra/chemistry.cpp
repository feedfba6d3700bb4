#include "chemistry.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QRegularExpression &markupTagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("<\\s*\\/?\\w+\\s*(\\w+=\"?.*\"?)*\\s*>"));
    return pattern;
}

const QRegularExpression &hyphenatedNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\w+)\\-\\(?(\\w+)\\)?"));
    return pattern;
}

} // namespace

Chemistry::Chemistry(const QString &formula)
    : m_formula(formula)
    , m_plainFormula(QString(formula).remove(markupTagPattern()))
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
