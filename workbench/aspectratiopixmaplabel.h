#pragma once

#include <QLabel>
#include <QPixmap>

// Label that shows a picture scaled to its size with the aspect ratio kept,
// answers height-for-width from the picture, and says so when it has none.
class AspectRatioPixmapLabel : public QLabel
{
    Q_OBJECT

public:
    explicit AspectRatioPixmapLabel(QWidget *parent = nullptr);

    QPixmap scaledPixmap() const;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

public slots:
    void setPixmap(const QPixmap &p);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QPixmap pixmap; // unscaled, so repeated resizing does not degrade it
};
