#pragma once

#include <QScrollArea>

// A scroll area that scrolls its widget up and down only: it is never
// narrower than the widget's minimum width plus the scroll bar, and its size
// hints follow the widget's when the widget's layout changes (QScrollArea
// keeps the first ones).
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The width beside the widget: scroll bar and frame.
    int extraWidth() const;
};
