#pragma once

#include <QLabel>

// A label of one line of plain text that never widens its window: it takes
// the width its layout gives and ends a text too long for it with "…".
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
