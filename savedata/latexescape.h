#pragma once

#include <QString>
#include <QVector>

// text as LaTeX source that prints it as typed, made in one pass: every
// character LaTeX reads as markup becomes a command or an escaped character,
// "[" and "]" are braced (never an optional argument), "-", "'" and "`" cannot
// form ligatures, line breaks become \newline (which takes no argument), and
// other control characters become blanks. Nothing in the result can run a
// command.
//
// Greek letters, typographic quotes and dashes, degree, micro, per mille,
// sub- and superscript digits and similar signs are set with the Computer
// Modern text and math fonts of every LaTeX installation; accented Latin
// letters are left to LaTeX's UTF-8 input. Any other character becomes a
// framed question mark and is appended to unsettable when that is given.
QString escapeLatex(const QString &text, QVector<uint> *unsettable = nullptr);
