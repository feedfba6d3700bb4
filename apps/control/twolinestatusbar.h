#pragma once

#include <QStatusBar>

// A status bar with room for two lines of a message, so that a long text
// (a warning of the beam) keeps its meaning in a narrow window: the message
// wraps at words, one too long for both lines ends with "…" after its last
// whole word, and the tooltip holds it whole. The message itself
// (currentMessage) stays as given.
class TwoLineStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TwoLineStatusBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect messageRoom() const;
};

// The text as far as it fits the room wrapped at words, cut after a whole
// word with "…" when it does not fit whole.
QString wrappedToFit(const QString &text, const QFontMetrics &metrics, const QSize &room);
