#pragma once

#include "fonttextkey.h"

#include <QFont>
#include <QHash>
#include <QSharedPointer>
#include <QStyledItemDelegate>
#include <QTextDocument>

// Paints cells as rich text (formulas with sub- and superscripts); text
// wider than its cell is marked with a small triangle in the corner.
class RichTextItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RichTextItemDelegate(QObject *parent = nullptr);
    ~RichTextItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The row height formulas need.
    int sampleFormulaHeight(const QStyleOptionViewItem &option) const;
    // The width of the formula column.
    int sampleTextWidth(const QStyleOptionViewItem &option) const;

private:
    // The laid-out document of text in the cell's font and colours. Kept per
    // font, colours and text, so that repainting the same cells lays out no
    // text again.
    QSharedPointer<QTextDocument> document(const QStyleOptionViewItem &option, const QString &text) const;

    mutable QHash<FontTextKey, QSharedPointer<QTextDocument>> documents;
    QString selectedStyle;
    QString normalStyle;
};
