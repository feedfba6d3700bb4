#pragma once

#include "geometryrestore.h"

#include <QWidget>

class SaveDataDisplayWidget;
class SaveDataModel;

// A window around one measurement display; its geometry is kept under the
// display's settings group.
class DialogDisplaySaveData : public QWidget
{
    Q_OBJECT

public:
    DialogDisplaySaveData(SaveDataModel *model, QWidget *parent = nullptr);

    SaveDataDisplayWidget *displayWidget() const;

private:
    GeometryRestore geometry;
    SaveDataDisplayWidget *widget;
};
