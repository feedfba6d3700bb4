#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVector>

#include <optional>

class QWidget;

// Restores a window's geometry on its first show and saves it, with the sizes
// of its splitters (written only, never read back), 50 ms after the last move
// or resize while visible, under a settings group. A pending save dies with
// the object. A window is fitted into its screen at the restore, with its
// frame estimated, and again whenever the window manager's frame comes or
// changes, however late. A window given neighbours is placed clear of them
// at each show where it would cover them and the screen has room, and held
// at that place until the window manager has framed and shown it: until
// then the place it is seen at is a step of the window manager's framing
// or of an earlier request, which no fit follows; once it is shown, the
// place is asked for again, fitted with the real frame. A place the user
// gives it later is saved as any.
class GeometryRestore : public QObject
{
    Q_OBJECT

public:
    GeometryRestore(QWidget *widget, const QString &settingsGroup);

    // In their order: the first is kept clear of wherever the screen has
    // room, the later ones where it has room for them too.
    void keepClearOf(const QWidget *window) { neighbours.append(window); }

public slots:
    void restoreGeometry();
    void saveGeometry();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindowManager();
    void fitFramedWindow();
    void placeClearOfNeighbours();
    void takeHeldPlace();
    QVector<const QWidget *> livingNeighbours() const;

    QPointer<QWidget> widget;
    QVector<QPointer<const QWidget>> neighbours;
    QString settingsGroup;
    QTimer saveTimer;
    bool restoring = false;
    bool restored = false;
    QMargins fittedFrame; // the window manager's frame at the last fit
    bool framedInside = false; // the last fit found the framed window inside
    std::optional<QRect> heldPlace; // until the window manager has shown the window
};
