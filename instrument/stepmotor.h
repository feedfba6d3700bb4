#pragma once

#include "hardwaredescription.h"
#include "tmcl.h"

#include <QMap>
#include <QObject>

class ControllerInterface;

// One motor axis of the card, with its own copy of the hardware description.
class StepMotor : public QObject
{
    Q_OBJECT

public:
    StepMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    int position();
    quint8 axis() const { return m_axis; }
    static QMap<TMCL::AxisParameters, int> defaultAxisParameters();

public slots:
    // Writes the shared motor settings into the card.
    virtual void initializeParameters();

public:
    // A card program referencing the axis was started, and it completed
    // successfully: the axis takes the state the run left it in.
    virtual void referenceStarted();
    virtual void referenceCompleted();

protected:
    HardwareDescription hardwareDescription;
    quint8 m_axis;
    ControllerInterface *controller;
};
