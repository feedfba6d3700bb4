#pragma once

#include "geometryrestore.h"

#include <QDialog>

#include <memory>

class NicePicWidget;

namespace Ui {
class DialogShowNicePic;
}

// Dialog around one picture browser, for showing a mineral's pictures.
class DialogShowNicePic : public QDialog
{
    Q_OBJECT

public:
    explicit DialogShowNicePic(QWidget *parent = nullptr);
    ~DialogShowNicePic() override;

    NicePicWidget *nicePicWidget() const;

private:
    std::unique_ptr<Ui::DialogShowNicePic> ui;
    GeometryRestore geometry;
};
