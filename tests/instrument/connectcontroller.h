#pragma once

#include "controllerinterface.h"

#include <QEventLoop>
#include <QTimer>

// A whole connection: tryConnect and the version read it starts, served by
// a plain event loop as in the program. True when the card was accepted.
inline bool connectController(ControllerInterface &controller)
{
    if (controller.tryConnect())
        return true;
    QEventLoop loop;
    QObject::connect(&controller, &ControllerInterface::connectionEstablished, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!controller.isConnecting())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return controller.isConnected();
}
