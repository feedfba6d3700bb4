#include "latexescape.h"

namespace {

bool isControl(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

bool isLineBreak(QChar c)
{
    const ushort code = c.unicode();
    return code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029;
}

} // namespace

QString escapeLatex(const QString &text)
{
    QString result;
    result.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isLineBreak(c)) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            result += QLatin1String("\\leavevmode\\newline{}");
            continue;
        }
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\textbackslash{}"); break;
        case '~': result += QLatin1String("\\textasciitilde{}"); break;
        case '^': result += QLatin1String("\\textasciicircum{}"); break;
        case '<': result += QLatin1String("\\textless{}"); break;
        case '>': result += QLatin1String("\\textgreater{}"); break;
        case '|': result += QLatin1String("\\textbar{}"); break;
        case '{':
        case '}':
        case '$':
        case '&':
        case '#':
        case '%':
        case '_':
            result += QLatin1Char('\\');
            result += c;
            break;
        case '[': result += QLatin1String("{[}"); break;
        case ']': result += QLatin1String("{]}"); break;
        case '-': result += QLatin1String("-{}"); break;
        case '\'': result += QLatin1String("'{}"); break;
        case '`': result += QLatin1String("{}`{}"); break;
        case '\t': result += c; break;
        default: result += isControl(c) ? QChar(QLatin1Char(' ')) : c; break;
        }
    }
    return result;
}
