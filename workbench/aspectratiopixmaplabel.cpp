/*
 * Keeps the unscaled picture and hands QLabel a copy scaled to the current size, both when a
 * picture is set and at each resize, so the shown copy always comes from the full-size picture.
 */
#include "aspectratiopixmaplabel.h"

AspectRatioPixmapLabel::AspectRatioPixmapLabel(QWidget *parent)
    : QLabel(parent)
{
    // A fixed minimum of 1x1 lets layouts shrink the label below the picture's own size.
    setMinimumSize(1, 1);
    setScaledContents(false);
}

void AspectRatioPixmapLabel::setPixmap(const QPixmap &p)
{
    pixmap = p;
    if (pixmap.isNull())
        setText(tr("<i>Kein Bild vorhanden</i>"));
    else
        QLabel::setPixmap(scaledPixmap());
}

QPixmap AspectRatioPixmapLabel::scaledPixmap() const
{
    return pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

int AspectRatioPixmapLabel::heightForWidth(int width) const
{
    if (pixmap.isNull())
        return height();
    // A 400x300 picture asked for width 200 gives height 150.
    return int(double(pixmap.height()) * width / pixmap.width());
}

QSize AspectRatioPixmapLabel::sizeHint() const
{
    return QSize(width(), heightForWidth(width()));
}

void AspectRatioPixmapLabel::resizeEvent(QResizeEvent *)
{
    if (!pixmap.isNull())
        QLabel::setPixmap(scaledPixmap());
}
