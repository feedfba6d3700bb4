#pragma once

#include <QObject>

// A request that moves hardware: reports exactly once through completed,
// then deletes itself. Connect right after receiving the pointer; never
// delete it and do not touch it after completed was delivered.
class PendingMotion : public QObject
{
    Q_OBJECT

public:
    explicit PendingMotion(QObject *parent = nullptr);

    // A motion already decided; completed arrives through the event loop.
    static PendingMotion *finished(bool success);
    static PendingMotion *failed();
    static PendingMotion *succeeded();

signals:
    void completed(bool success);

protected:
    // Posts completed(success), so that the creator can connect first.
    void completeLater(bool success);
};
