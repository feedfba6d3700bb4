/*
 * Turns any text into LaTeX that the OT1 fonts can set. LaTeX specials become escapes or text
 * commands, line breaks become forced new lines, and printable ASCII and the accented letters OT1
 * has pass through; every other character is looked up in a table sorted by code. A character with
 * no form becomes a small boxed question mark, and its code is reported when the caller asks. The
 * text is first composed to NFC, so a letter with a combining accent is looked up as one code.
 */
#include "latexescape.h"

#include <algorithm>
#include <iterator>

namespace {

// A character with the LaTeX that sets it in Computer Modern: text commands
// of the OT1 encoding, math symbols, or glyphs put together from both. Double
// quotes are two single ones, which the roman fonts join and the typewriter
// fonts (which lack them) show side by side; "{}" keeps a left quote from
// joining "!" or "?" before it. \ooalign must not be expanded in captions.
struct LatexForm
{
    char32_t code;
    const char *latex;
};

// Low quotes are right quotes lowered, guillemets are raised small math symbols, and circled
// letters are a letter overlaid on a math font glyph.
#define LOWERED_QUOTE(quote) "\\raisebox{-.588em}[.1em][.2em]{" quote "}"
#define GUILLEMET(symbol) "\\raisebox{.25ex}{\\ensuremath{\\scriptscriptstyle" symbol "}}"
#define CIRCLED(letter) "{\\protect\\ooalign{\\hfil\\raise.07ex\\hbox{" letter "}\\hfil\\crcr\\mathhexbox20D}}"

// Sorted by code.
constexpr LatexForm latexForms[] = {
    {0x00a0, "~"},
    {0x00a1, "\\textexclamdown{}"},
    {0x00a3, "\\ensuremath{\\pounds}"},
    {0x00a7, "\\ensuremath{\\S}"},
    {0x00a8, "\\\"{}"},
    {0x00a9, CIRCLED("c")},
    {0x00aa, "\\textsuperscript{a}"},
    {0x00ab, GUILLEMET("\\ll")},
    {0x00ac, "\\ensuremath{\\neg}"},
    {0x00ad, "\\-"},
    {0x00ae, CIRCLED("\\scshape r")},
    {0x00af, "\\={}"},
    {0x00b0, "\\ensuremath{^\\circ}"},
    {0x00b1, "\\ensuremath{\\pm}"},
    {0x00b2, "\\textsuperscript{2}"},
    {0x00b3, "\\textsuperscript{3}"},
    {0x00b4, "\\'{}"},
    {0x00b5, "\\ensuremath{\\mu}"},
    {0x00b6, "\\ensuremath{\\P}"},
    {0x00b7, "\\ensuremath{\\cdot}"},
    {0x00b8, "\\c{}"},
    {0x00b9, "\\textsuperscript{1}"},
    {0x00ba, "\\textsuperscript{o}"},
    {0x00bb, GUILLEMET("\\gg")},
    {0x00bc, "\\ensuremath{\\frac{1}{4}}"},
    {0x00bd, "\\ensuremath{\\frac{1}{2}}"},
    {0x00be, "\\ensuremath{\\frac{3}{4}}"},
    {0x00bf, "\\textquestiondown{}"},
    {0x00d7, "\\ensuremath{\\times}"},
    {0x00f7, "\\ensuremath{\\div}"},
    {0x0391, "A"},
    {0x0392, "B"},
    {0x0393, "\\ensuremath{\\Gamma}"},
    {0x0394, "\\ensuremath{\\Delta}"},
    {0x0395, "E"},
    {0x0396, "Z"},
    {0x0397, "H"},
    {0x0398, "\\ensuremath{\\Theta}"},
    {0x0399, "I"},
    {0x039a, "K"},
    {0x039b, "\\ensuremath{\\Lambda}"},
    {0x039c, "M"},
    {0x039d, "N"},
    {0x039e, "\\ensuremath{\\Xi}"},
    {0x039f, "O"},
    {0x03a0, "\\ensuremath{\\Pi}"},
    {0x03a1, "P"},
    {0x03a3, "\\ensuremath{\\Sigma}"},
    {0x03a4, "T"},
    {0x03a5, "\\ensuremath{\\Upsilon}"},
    {0x03a6, "\\ensuremath{\\Phi}"},
    {0x03a7, "X"},
    {0x03a8, "\\ensuremath{\\Psi}"},
    {0x03a9, "\\ensuremath{\\Omega}"},
    {0x03b1, "\\ensuremath{\\alpha}"},
    {0x03b2, "\\ensuremath{\\beta}"},
    {0x03b3, "\\ensuremath{\\gamma}"},
    {0x03b4, "\\ensuremath{\\delta}"},
    {0x03b5, "\\ensuremath{\\varepsilon}"},
    {0x03b6, "\\ensuremath{\\zeta}"},
    {0x03b7, "\\ensuremath{\\eta}"},
    {0x03b8, "\\ensuremath{\\theta}"},
    {0x03b9, "\\ensuremath{\\iota}"},
    {0x03ba, "\\ensuremath{\\kappa}"},
    {0x03bb, "\\ensuremath{\\lambda}"},
    {0x03bc, "\\ensuremath{\\mu}"},
    {0x03bd, "\\ensuremath{\\nu}"},
    {0x03be, "\\ensuremath{\\xi}"},
    {0x03bf, "o"},
    {0x03c0, "\\ensuremath{\\pi}"},
    {0x03c1, "\\ensuremath{\\rho}"},
    {0x03c2, "\\ensuremath{\\varsigma}"},
    {0x03c3, "\\ensuremath{\\sigma}"},
    {0x03c4, "\\ensuremath{\\tau}"},
    {0x03c5, "\\ensuremath{\\upsilon}"},
    {0x03c6, "\\ensuremath{\\varphi}"},
    {0x03c7, "\\ensuremath{\\chi}"},
    {0x03c8, "\\ensuremath{\\psi}"},
    {0x03c9, "\\ensuremath{\\omega}"},
    {0x03d1, "\\ensuremath{\\vartheta}"},
    {0x03d5, "\\ensuremath{\\phi}"},
    {0x03d6, "\\ensuremath{\\varpi}"},
    {0x03f1, "\\ensuremath{\\varrho}"},
    {0x03f5, "\\ensuremath{\\epsilon}"},
    {0x2002, " "},
    {0x2003, " "},
    {0x2004, " "},
    {0x2005, " "},
    {0x2006, " "},
    {0x2007, " "},
    {0x2008, " "},
    {0x2009, "\\,"},
    {0x200a, "\\,"},
    {0x200b, ""},
    {0x200c, ""},
    {0x200d, ""},
    {0x2010, "-{}"},
    {0x2011, "-{}"},
    {0x2012, "\\textendash{}"},
    {0x2013, "\\textendash{}"},
    {0x2014, "\\textemdash{}"},
    {0x2015, "\\textemdash{}"},
    {0x2018, "{}\\textquoteleft{}"},
    {0x2019, "\\textquoteright{}"},
    {0x201a, LOWERED_QUOTE("\\textquoteright")},
    {0x201c, "{}\\textquoteleft\\textquoteleft{}"},
    {0x201d, "\\textquoteright\\textquoteright{}"},
    {0x201e, LOWERED_QUOTE("\\textquoteright\\textquoteright")},
    {0x2020, "\\ensuremath{\\dagger}"},
    {0x2021, "\\ensuremath{\\ddagger}"},
    {0x2022, "\\ensuremath{\\bullet}"},
    {0x2026, "\\ldots{}"},
    {0x202f, "\\,"},
    {0x2030, "\\%\\kern-.1em\\raisebox{-.05ex}{\\ensuremath{\\scriptstyle\\mathrm{o}}}"},
    {0x2032, "\\ensuremath{'}"},
    {0x2033, "\\ensuremath{''}"},
    {0x2039, GUILLEMET("<")},
    {0x203a, GUILLEMET(">")},
    {0x2060, ""},
    {0x2070, "\\textsuperscript{0}"},
    {0x2074, "\\textsuperscript{4}"},
    {0x2075, "\\textsuperscript{5}"},
    {0x2076, "\\textsuperscript{6}"},
    {0x2077, "\\textsuperscript{7}"},
    {0x2078, "\\textsuperscript{8}"},
    {0x2079, "\\textsuperscript{9}"},
    {0x207a, "\\textsuperscript{+}"},
    {0x207b, "\\textsuperscript{\\ensuremath{-}}"},
    {0x2080, "\\textsubscript{0}"},
    {0x2081, "\\textsubscript{1}"},
    {0x2082, "\\textsubscript{2}"},
    {0x2083, "\\textsubscript{3}"},
    {0x2084, "\\textsubscript{4}"},
    {0x2085, "\\textsubscript{5}"},
    {0x2086, "\\textsubscript{6}"},
    {0x2087, "\\textsubscript{7}"},
    {0x2088, "\\textsubscript{8}"},
    {0x2089, "\\textsubscript{9}"},
    {0x208a, "\\textsubscript{+}"},
    {0x208b, "\\textsubscript{\\ensuremath{-}}"},
    {0x2103, "\\ensuremath{^\\circ}C"},
    {0x2126, "\\ensuremath{\\Omega}"},
    {0x212a, "K"},
    {0x212b, "\\AA{}"},
    {0x2190, "\\ensuremath{\\leftarrow}"},
    {0x2191, "\\ensuremath{\\uparrow}"},
    {0x2192, "\\ensuremath{\\rightarrow}"},
    {0x2193, "\\ensuremath{\\downarrow}"},
    {0x2194, "\\ensuremath{\\leftrightarrow}"},
    {0x21cc, "\\ensuremath{\\rightleftharpoons}"},
    {0x21d2, "\\ensuremath{\\Rightarrow}"},
    {0x21d4, "\\ensuremath{\\Leftrightarrow}"},
    {0x2202, "\\ensuremath{\\partial}"},
    {0x2206, "\\ensuremath{\\Delta}"},
    {0x2212, "\\ensuremath{-}"},
    {0x2213, "\\ensuremath{\\mp}"},
    {0x2219, "\\ensuremath{\\cdot}"},
    {0x221a, "\\ensuremath{\\surd}"},
    {0x221d, "\\ensuremath{\\propto}"},
    {0x221e, "\\ensuremath{\\infty}"},
    {0x223c, "\\ensuremath{\\sim}"},
    {0x2248, "\\ensuremath{\\approx}"},
    {0x2260, "\\ensuremath{\\neq}"},
    {0x2261, "\\ensuremath{\\equiv}"},
    {0x2264, "\\ensuremath{\\leq}"},
    {0x2265, "\\ensuremath{\\geq}"},
    {0x22c5, "\\ensuremath{\\cdot}"},
    {0xfeff, ""},
};

#undef LOWERED_QUOTE
#undef GUILLEMET
#undef CIRCLED

constexpr bool sortedByCode()
{
    for (std::size_t i = 1; i < std::size(latexForms); ++i) {
        if (latexForms[i - 1].code >= latexForms[i].code)
            return false;
    }
    return true;
}
// Checked at compile time because latexForm's binary search gives wrong answers on an unsorted
// table; the >= also rejects a duplicate code.
static_assert(sortedByCode(), "latexForms must be sorted by code");

const char *latexForm(uint code)
{
    // lower_bound finds the first entry whose code is not below code; only an exact match gives a
    // form.
    const auto form = std::lower_bound(std::begin(latexForms), std::end(latexForms), code,
                                       [](const LatexForm &entry, uint value) { return entry.code < value; });
    return form != std::end(latexForms) && form->code == code ? form->latex : nullptr;
}

// The accented Latin letters that LaTeX's UTF-8 input sets in the OT1
// encoding; the missing ones need other encodings' fonts.
bool isSetLatinLetter(uint code)
{
    // The array ends with its terminating null, which the end()-1 bound keeps out of the search.
    // 0xd7 and 0xf7 are excluded here because the table sets them as math symbols.
    static const char16_t missing[] = u"ÐÞðþĄąĐđĘęĦħĮįĸĿŀŉŊŋŦŧŲųſ";
    return code >= 0xc0 && code <= 0x17f && code != 0xd7 && code != 0xf7
           && std::find(std::begin(missing), std::end(missing) - 1, char16_t(code)) == std::end(missing) - 1;
}

bool isControl(uint code)
{
    // Tab and line breaks are handled before this test, so every code it matches becomes a space.
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

bool isLineBreak(uint code)
{
    return code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029;
}

// \allowbreak lets a line break after a run of unsettable characters.
const QLatin1String placeholder("{\\fboxsep=.5pt\\fbox{?}}\\allowbreak{}");

} // namespace

QString escapeLatex(const QString &text, QVector<uint> *unsettable)
{
    const QVector<uint> codes = text.normalized(QString::NormalizationForm_C).toUcs4();
    QString result;
    // Most escapes are longer than one character, so twice the code count saves some reallocation.
    result.reserve(codes.size() * 2);
    for (int i = 0; i < codes.size(); ++i) {
        const uint code = codes.at(i);
        if (isLineBreak(code)) {
            // CR followed by LF counts as one break, so a Windows line end gives one new line, not
            // two.
            if (code == '\r' && i + 1 < codes.size() && codes.at(i + 1) == '\n')
                ++i;
            // \leavevmode lets \newline work at the start of a paragraph, where it would otherwise
            // give an error.
            result += QLatin1String("\\leavevmode\\newline{}");
            continue;
        }
        switch (code) {
        // These characters are LaTeX specials or set other glyphs in OT1 text fonts, so they get
        // text commands.
        case '\\': result += QLatin1String("\\textbackslash{}"); continue;
        case '~': result += QLatin1String("\\textasciitilde{}"); continue;
        case '^': result += QLatin1String("\\textasciicircum{}"); continue;
        case '<': result += QLatin1String("\\textless{}"); continue;
        case '>': result += QLatin1String("\\textgreater{}"); continue;
        case '|': result += QLatin1String("\\textbar{}"); continue;
        case '{':
        case '}':
        case '$':
        case '&':
        case '#':
        case '%':
        case '_':
            // A backslash before these is enough to set them literally.
            result += QLatin1Char('\\');
            result += QChar(code);
            continue;
        // Braced so that a command before them does not read them as an optional argument.
        case '[': result += QLatin1String("{[}"); continue;
        case ']': result += QLatin1String("{]}"); continue;
        // The empty group stops the -- and --- ligatures: "--" becomes "-{}-{}", two hyphens.
        case '-': result += QLatin1String("-{}"); continue;
        // The empty group keeps two quotes from joining into a closing double quote.
        case '\'': result += QLatin1String("'{}"); continue;
        // The leading group keeps a backtick from joining "!" or "?" before it; the trailing one
        // keeps it from joining a following backtick.
        case '`': result += QLatin1String("{}`{}"); continue;
        case '\t': result += QLatin1Char('\t'); continue;
        default: break;
        }
        if (isControl(code)) {
            result += QLatin1Char(' ');
        } else if (code < 0x7f || isSetLatinLetter(code)) {
            result += QChar(code);
        } else if (const char *form = latexForm(code)) {
            result += QLatin1String(form);
        } else {
            // Each occurrence is appended, so a code that appears twice is reported twice.
            result += placeholder;
            if (unsettable)
                unsettable->append(code);
        }
    }
    return result;
}
