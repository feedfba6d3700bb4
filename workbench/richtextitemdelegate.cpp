/*
 * Paints item text as rich text, such as formulas with sub- and superscripts, through cached
 * QTextDocuments. document builds or reuses one document per font, selection state and text,
 * coloured by a style sheet taken from the application palette at construction. paint, sizeHint
 * and the two sample measurements all go through it. paint marks a cell whose text is cut off with
 * a small triangle in its bottom-right corner.
 */
#include "richtextitemdelegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace {

QString styleSheetFor(const QColor &colour)
{
    return QStringLiteral("html { color: %1; }").arg(colour.name());
}

} // namespace

RichTextItemDelegate::RichTextItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    const QPalette palette = QGuiApplication::palette();
    selectedStyle = styleSheetFor(palette.color(QPalette::HighlightedText));
    normalStyle = styleSheetFor(palette.color(QPalette::Text));
}

RichTextItemDelegate::~RichTextItemDelegate() = default;

QSharedPointer<QTextDocument> RichTextItemDelegate::document(const QStyleOptionViewItem &option,
                                                             const QString &text) const
{
    // Selected text takes the highlighted colour only in an active window; otherwise it takes the
    // normal colour.
    const bool selected = option.state.testFlag(QStyle::State_Selected) && option.state.testFlag(QStyle::State_Active);
    const FontTextKey key{option.font, selected, text};
    QSharedPointer<QTextDocument> &kept = documents[key];
    if (!kept) {
        kept.reset(new QTextDocument);
        kept->setDocumentMargin(1.0);
        kept->setDefaultFont(option.font);
        kept->setDefaultStyleSheet(selected ? selectedStyle : normalStyle);
        kept->setHtml(QStringLiteral("<html>%1</html>").arg(text));
    }
    // The pointer is copied before the cache may be cleared, since kept refers to an entry in the
    // hash.
    const QSharedPointer<QTextDocument> found = kept;
    // A table shows a few dozen formulas at a time; scrolling far starts over.
    if (documents.size() > 1024)
        documents.clear();
    return found;
}

void RichTextItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // The text is cleared so the style draws only the background and selection, not the raw HTML.
    panel.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);

    const QSharedPointer<QTextDocument> text = document(option, index.data(Qt::DisplayRole).toString());
    const QRect rect = option.rect;
    constexpr int indent = 3;
    painter->save();
    painter->setClipRect(rect);
    painter->translate(rect.left() + indent, rect.top());
    text->drawContents(painter);
    painter->restore();

    // Cut off when the text runs past the cell's right edge after the indent.
    if (indent + text->size().width() > rect.width()) {
        const qreal leg = rect.height() / 2.5;
        // QRect's right and bottom lie one pixel inside the cell, so adding 1 puts the corner on
        // its outer edge; a 20 px row gives legs of 8 px.
        const QPointF corner(rect.right() + 1, rect.bottom() + 1);
        QPainterPath triangle(corner);
        triangle.lineTo(corner.x(), corner.y() - leg);
        triangle.lineTo(corner.x() - leg, corner.y());
        triangle.closeSubpath();
        const QPalette palette = style->standardPalette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette.color(QPalette::Window), 1, Qt::SolidLine));
        painter->setBrush(palette.color(QPalette::WindowText));
        painter->drawPath(triangle);
        painter->restore();
    }
}

QSize RichTextItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSizeF size = document(option, index.data(Qt::DisplayRole).toString())->size();
    return QSize(int(std::round(size.width())), int(std::round(size.height())));
}

int RichTextItemDelegate::sampleFormulaHeight(const QStyleOptionViewItem &option) const
{
    // One character carrying both a subscript and a superscript makes the sample as tall as a
    // formula line that uses both; one pixel is added.
    return int(std::round(document(option, QStringLiteral("?<sub>M</sub><sup>M</sup>"))->size().height())) + 1;
}

int RichTextItemDelegate::sampleTextWidth(const QStyleOptionViewItem &option) const
{
    // Eleven wide letters serve as a reference width.
    return int(std::round(document(option, QStringLiteral("MMMMMMMMMMM"))->size().width()));
}
