/*
 * Makes a parented widget into its own top-level window that holds one measurement display filling
 * it.
 */
#include "dialogdisplaysavedata.h"

#include "savedatadisplaywidget.h"

#include <QHBoxLayout>

DialogDisplaySaveData::DialogDisplaySaveData(SaveDataModel *model, QWidget *parent)
    : QWidget(parent)
    , geometry(this, QStringLiteral("SaveDataDisplayWidget"))
    , widget(new SaveDataDisplayWidget(this))
{
    // Adding Qt::Window keeps the parent but shows the widget in a window of its own.
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowTitle(tr("Ergebnis-Browser"));
    widget->setModel(model);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(widget);
}

SaveDataDisplayWidget *DialogDisplaySaveData::displayWidget() const
{
    return widget;
}
