#include "cachedlabelscaledraw.h"
#include "fonttextkey.h"

#include <qwt_plot.h>
#include <qwt_text.h>
#include <qwt_text_engine.h>

#include <QFont>
#include <QHash>

#include <array>

namespace {

// The format under which the labels reach the remembering engine.
constexpr auto cachedPlainText = QwtText::TextFormat(QwtText::OtherFormat + 1);

// Plain text whose sizes and margins are measured once per font, flags and text.
class RememberingTextEngine : public QwtPlainTextEngine
{
public:
    QSizeF textSize(const QFont &font, int flags, const QString &text) const override
    {
        const FontTextKey key{font, flags, text};
        auto found = sizes.constFind(key);
        if (found == sizes.constEnd()) {
            limit(sizes);
            found = sizes.insert(key, QwtPlainTextEngine::textSize(font, flags, text));
        }
        return *found;
    }

    void textMargins(const QFont &font, const QString &text, double &left, double &right, double &top,
                     double &bottom) const override
    {
        const FontTextKey key{font, 0, text};
        auto found = margins.constFind(key);
        if (found == margins.constEnd()) {
            limit(margins);
            Margins measured;
            QwtPlainTextEngine::textMargins(font, text, measured[0], measured[1], measured[2], measured[3]);
            found = margins.insert(key, measured);
        }
        left = (*found)[0];
        right = (*found)[1];
        top = (*found)[2];
        bottom = (*found)[3];
    }

private:
    using Margins = std::array<double, 4>;

    // Zooming brings new labels; the oldest are not worth tracking, so a full table starts over.
    template<typename Table>
    static void limit(Table &table)
    {
        if (table.size() >= 4096)
            table.clear();
    }

    mutable QHash<FontTextKey, QSizeF> sizes;
    mutable QHash<FontTextKey, Margins> margins;
};

} // namespace

CachedLabelScaleDraw::CachedLabelScaleDraw()
{
    static const bool registered = [] {
        QwtText::setTextEngine(cachedPlainText, new RememberingTextEngine); // Qwt owns it
        return true;
    }();
    Q_UNUSED(registered)
}

QwtText CachedLabelScaleDraw::label(double value) const
{
    return QwtText(QwtScaleDraw::label(value).text(), cachedPlainText);
}

void useCachedLabelScaleDraws(QwtPlot *plot)
{
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        plot->setAxisScaleDraw(axis, new CachedLabelScaleDraw);
}
