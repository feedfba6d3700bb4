#pragma once

#include <QLabel>

// A rating shown as a row of clickable stars; clicking star k sets rating k.
// -1 means not rated.
class RatingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit RatingLabel(QWidget *parent = nullptr);
    ~RatingLabel() override;

    int rating() const;
    // The star character U+2605 that the label draws.
    static QString starText();

public slots:
    void setRating(int value);
    void setMaxRating(int maximum);
    void updateRating(const QString &link);
    void updateText();

signals:
    void ratingChanged(int newRating);

private:
    int m_rating = -1;
    int m_maxRating = 5;
    QString m_star;
};
