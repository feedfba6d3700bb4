#pragma once

#include <QString>

// text as LaTeX source that prints it as typed, made in one pass: every
// character LaTeX reads as markup becomes a command or an escaped character,
// "[" and "]" are braced (never an optional argument), "-", "'" and "`" cannot
// form ligatures, line breaks become \newline (which takes no argument), and
// other control characters become blanks. Nothing in the result can run a
// command.
QString escapeLatex(const QString &text);
