#pragma once

#include <QMetaType>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

// One element symbol: the upper-case letter's Latin-1 code in the high byte,
// the following lower-case letter (or 0) in the low byte. Fe is 0x4665.
using ElementSymbol = quint16;

// A mineral's formula as HTML with <sub>/<sup> tags, the same text without
// tags, and the element symbols in order of appearance (repeats kept).
class Chemistry
{
public:
    Chemistry() = default;
    explicit Chemistry(const QString &formula);

    QString formula() const { return m_formula; }
    QString plainFormula() const { return m_plainFormula; }
    const QVarLengthArray<ElementSymbol, 8> &elements() const { return m_elements; }

    bool containsAllElements(const QVector<ElementSymbol> &required) const;
    bool isEmpty() const { return m_formula.isEmpty(); }

private:
    QVarLengthArray<ElementSymbol, 8> m_elements;
    QString m_formula;
    QString m_plainFormula;
};

Q_DECLARE_METATYPE(Chemistry)

// Lookup key of a mineral name: "Abenakiite-(Ce)" becomes "abenakiitece".
QString normalizeMineralName(const QString &name);
