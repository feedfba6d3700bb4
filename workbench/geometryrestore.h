#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// Restores a window's geometry on its first show and saves it, with the sizes
// of its splitters (written only, never read back), 50 ms after the last move
// or resize while visible, under a settings group. A pending save dies with
// the object. A window is fitted into its screen at the restore, with its
// frame estimated, and once more when the window manager has framed it.
class GeometryRestore : public QObject
{
    Q_OBJECT

public:
    GeometryRestore(QWidget *widget, const QString &settingsGroup);

public slots:
    void restoreGeometry();
    void saveGeometry();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitFramedWindow();

    QPointer<QWidget> widget;
    QString settingsGroup;
    QTimer saveTimer;
    bool restoring = false;
    bool restored = false;
    bool awaitingFrame = false;
};
