#pragma once

#include "geometryrestore.h"

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class DialogDate;
}

// A calendar from which a found date is picked.
class DateSelectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DateSelectDialog(QWidget *parent = nullptr);
    ~DateSelectDialog() override;

    // The year and month shown with the day selected: paging to a year and
    // confirming gives that year. A day the shown month lacks gives an
    // invalid date.
    QDate selectedDate();

private:
    std::unique_ptr<Ui::DialogDate> ui;
    GeometryRestore geometry;
};
