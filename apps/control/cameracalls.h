#pragma once

#include "camerainterface.h"

#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QSlider>
#include <QSpinBox>
#include <QtGlobal>

// A slider limited to the range of a camera control.
inline void setRangeFrom(QSlider *slider, const ControlRange &range)
{
    slider->setRange(range.min, range.max);
}

// The value within the range of a camera control.
inline int clampToRange(int value, const ControlRange &range)
{
    return qBound(range.min, value, range.max);
}

// A spin box typed into moves its slider; a value the slider clamps is set
// back in the box, so the box shows what the slider's handler sends.
inline void driveSlider(QSpinBox *box, QSlider *slider)
{
    QObject::connect(box, QOverload<int>::of(&QSpinBox::valueChanged), slider, [box, slider](int value) {
        slider->setValue(value);
        if (slider->value() != value)
            box->setValue(slider->value());
    });
}

// Calls of a camera's setter slots by name. The camera lives on the camera
// thread, so each call is queued there and runs after those posted before;
// results are not read.

inline void postCameraSetting(QObject *camera, const char *slot, int value)
{
    QMetaObject::invokeMethod(camera, slot, Qt::AutoConnection, Q_ARG(int, value));
}

inline void postCameraFlip(QObject *camera, bool horizontal, bool vertical)
{
    QMetaObject::invokeMethod(camera, "SetFlipImage", Qt::AutoConnection, Q_ARG(bool, horizontal),
                              Q_ARG(bool, vertical));
}

// The argument travels under the type name "ROIParams".
inline void postCameraRegion(QObject *camera, const QRect &region)
{
    QMetaObject::invokeMethod(camera, "SetROI", Qt::AutoConnection, QArgument<QRect>("ROIParams", region));
}
