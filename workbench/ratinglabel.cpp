/*
 * Draws the rating as a row of linked stars whose link targets are the star numbers. Activating a
 * link makes updateRating parse the number back and set it as the rating.
 */
#include "ratinglabel.h"

RatingLabel::RatingLabel(QWidget *parent)
    : QLabel(parent)
    , m_star(starText())
{
    updateText();
    connect(this, &QLabel::linkActivated, this, &RatingLabel::updateRating);
    QFont bigger = font();
    // A font set in pixels has a point size of -1 and is left as it is.
    if (bigger.pointSizeF() > 0) {
        bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
        setFont(bigger);
    }
}

RatingLabel::~RatingLabel() = default;

int RatingLabel::rating() const
{
    return m_rating;
}

QString RatingLabel::starText()
{
    return QString(QChar(0x2605));
}

void RatingLabel::setRating(int value)
{
    if (value == m_rating)
        return;
    m_rating = value;
    updateText();
    emit ratingChanged(m_rating);
}

void RatingLabel::setMaxRating(int maximum)
{
    m_maxRating = maximum;
    // A rating above the new maximum is lowered to it and announced; a rating of -1 stays.
    const bool lowered = m_rating > m_maxRating;
    if (lowered)
        m_rating = m_maxRating;
    updateText();
    if (lowered)
        emit ratingChanged(m_rating);
}

void RatingLabel::updateRating(const QString &link)
{
    bool isNumber = false;
    const int value = link.toInt(&isNumber);
    if (isNumber)
        setRating(value);
}

void RatingLabel::updateText()
{
    QString text;
    for (int i = 1; i <= m_maxRating; ++i)
        text += QStringLiteral("<a style=\"text-decoration: none; color: %1\" href=\"%2\">%3</a>")
                    .arg(i <= m_rating ? QStringLiteral("#f1e900") : QStringLiteral("black"))
                    .arg(i)
                    .arg(m_star);
    setText(text);
}
