/*
 * Sets up a picture-browsing dialog from its form and hands out the form's browser widget; its
 * geometry is remembered.
 */
#include "dialogshownicepic.h"

#include "ui_dialogshownicepic.h"

DialogShowNicePic::DialogShowNicePic(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DialogShowNicePic>())
    , geometry(this, QStringLiteral("DialogShowNicePic"))
{
    ui->setupUi(this);
}

DialogShowNicePic::~DialogShowNicePic() = default;

NicePicWidget *DialogShowNicePic::nicePicWidget() const
{
    return ui->widget;
}
