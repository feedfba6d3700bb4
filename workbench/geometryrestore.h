#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <optional>

class QWidget;

// Restores a window's geometry on its first show and saves it, with the sizes
// of its splitters (written only, never read back), 50 ms after the last move
// or resize while visible, under a settings group. A pending save dies with
// the object. A window is fitted into its screen at the restore, with its
// frame estimated, and again whenever the window manager's frame comes or
// changes, however late. A window given a neighbour is moved beside it at
// the restore where it would cover it and the screen has room, and shown
// where the restore put it; a place the user gives it later is saved as any.
class GeometryRestore : public QObject
{
    Q_OBJECT

public:
    GeometryRestore(QWidget *widget, const QString &settingsGroup);

    void keepClearOf(const QWidget *window) { neighbour = window; }

public slots:
    void restoreGeometry();
    void saveGeometry();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitFramedWindow();
    void placeShownWindow();

    QPointer<QWidget> widget;
    QPointer<const QWidget> neighbour;
    QString settingsGroup;
    QTimer saveTimer;
    bool restoring = false;
    bool restored = false;
    QMargins fittedFrame; // the window manager's frame at the last fit
    bool framedInside = false; // the last fit found the framed window inside
    std::optional<QRect> restoredPlace; // until the window is shown
};
