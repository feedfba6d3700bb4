/*
 * Wraps a calendar in a dialog whose geometry is remembered, logs the year on OK, and builds the
 * returned date from the page the calendar shows rather than from its selection alone.
 */
#include "dateselectdialog.h"

#include "logcategories.h"
#include "ui_dateselectdialog.h"

DateSelectDialog::DateSelectDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DialogDate>())
    , geometry(this, QStringLiteral("DialogDate"))
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after accept, so the year is logged after the dialog has been accepted.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        qCDebug(lcUiGeneral) << "Ok button gedrückt" << ui->calendarWidget->selectedDate().year();
    });
}

DateSelectDialog::~DateSelectDialog() = default;

QDate DateSelectDialog::selectedDate()
{
    QCalendarWidget *calendar = ui->calendarWidget;
    calendar->setDateRange(QDate(1, 1, 1), QDate(2200, 1, 1));
    const int day = calendar->selectedDate().day();
    qCDebug(lcUiGeneral) << " returning day" << day;
    qCDebug(lcUiGeneral) << " returning month" << calendar->monthShown();
    qCDebug(lcUiGeneral) << " returning year" << calendar->yearShown();
    // The day comes from the selection, but year and month come from the page shown, so paging to
    // another year without clicking a day keeps the old day.
    return QDate(calendar->yearShown(), calendar->monthShown(), day);
}
