/*
 * Edits a measurement's specimen data and keeps owner, collection name, find spot and date format
 * in QSettings as defaults. setMetadata fills the widgets from a record, and applyToMetadata
 * writes them back into a copy. The lowest date of the date field stands for an unknown found date
 * in both directions: foundDateUnknown tests for it, and the step handler and event filter leave
 * it for today's date as soon as the user starts to edit. limitRemark cuts the remark back to
 * maxRemarkLength after every change. sameSpecimenData compares two records by the fields the
 * dialog edits.
 */
#include "sampledatadialog.h"

#include "dateselectdialog.h"
#include "ratinglabel.h"
#include "ui_sampledatadialog.h"

#include <QKeyEvent>
#include <QSettings>
#include <QTextCursor>

#include <algorithm>
#include <tuple>

namespace {

const QString settingsGroup = QStringLiteral("DefaultSampleMetadata");

} // namespace

SampleDataDialog::SampleDataDialog(QWidget *parent)
    : QDialog(parent)
    , dateDialog(new DateSelectDialog(this))
    , ui(std::make_unique<Ui::GetSampleDataDialog>())
    , geometry(this, QStringLiteral("GetSampleDataDialog"))
{
    ui->setupUi(this);
    // Sets the display format before the radio buttons are connected, so the field matches the
    // form's initial choice.
    updateDateFormat();
    connect(ui->rButtYear, &QRadioButton::toggled, this, &SampleDataDialog::updateDateFormat);
    connect(ui->rButtYearMonthDay, &QRadioButton::toggled, this, &SampleDataDialog::updateDateFormat);
    connect(ui->tButtDateChooser, &QToolButton::clicked, this, &SampleDataDialog::chooseDate);
    // A checked "no date" box disables the date field; the field's value is still read by
    // applyToMetadata.
    connect(ui->cBoxNoDate, &QCheckBox::toggled, ui->dEditFoundDate, &QWidget::setDisabled);
    connect(ui->dEditFoundDate, &QDateEdit::dateChanged, this, &SampleDataDialog::leaveUnknownDateByStep);
    // The filter lets eventFilter see key presses before the date field handles them.
    ui->dEditFoundDate->installEventFilter(this);
    connect(ui->tEditRemark, &QTextEdit::textChanged, this, &SampleDataDialog::limitRemark);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SampleDataDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs after the connections, so restoring the radio buttons also updates the date format
    // through their toggled signals.
    loadDefaults();
}

SampleDataDialog::~SampleDataDialog() = default;

void SampleDataDialog::loadDefaults()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    ui->EditOwner->setText(settings.value(QStringLiteral("owner")).toString());
    ui->EditCollectionName->setText(settings.value(QStringLiteral("collectionName")).toString());
    ui->EditLocation->setText(settings.value(QStringLiteral("Location")).toString());
    // The collection number is not kept as a default; each new sample starts with the placeholder
    // name.
    ui->EditCollectionNumber->setText(tr("Unbenannt"));
    ui->rButtYearMonthDay->setChecked(settings.value(QStringLiteral("rButtonYearMonthDay"), true).toBool());
    ui->rButtYear->setChecked(settings.value(QStringLiteral("rButtonYear"), false).toBool());
    // Each fresh start counts as unconfirmed until accept() runs again.
    dataConfirmed = false;
}

void SampleDataDialog::saveDefaults()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("owner"), ui->EditOwner->text());
    settings.setValue(QStringLiteral("collectionName"), ui->EditCollectionName->text());
    settings.setValue(QStringLiteral("Location"), ui->EditLocation->text());
    settings.setValue(QStringLiteral("rButtonYearMonthDay"), ui->rButtYearMonthDay->isChecked());
    settings.setValue(QStringLiteral("rButtonYear"), ui->rButtYear->isChecked());
    settings.setValue(QStringLiteral("FoundDate"), ui->dEditFoundDate->text());
}

void SampleDataDialog::setMetadata(const SaveDataMetadata &metadata)
{
    ui->EditOwner->setText(metadata.owner);
    ui->EditCollectionName->setText(metadata.collection_name);
    ui->EditCollectionNumber->setText(metadata.collection_id);
    ui->EditLocation->setText(metadata.location);
    if (metadata.found_date_year_only)
        ui->rButtYear->setChecked(true);
    else
        ui->rButtYearMonthDay->setChecked(true);
    // An invalid date becomes the field's minimum, which foundDateUnknown and applyToMetadata read
    // back as "no date".
    ui->dEditFoundDate->setDate(metadata.found_date.isValid() ? metadata.found_date
                                                              : ui->dEditFoundDate->minimumDate());
    ui->cBoxNoDate->setChecked(metadata.nodate);
    ui->tEditRemark->setPlainText(metadata.mineral_comment);
    ui->rating->setRating(metadata.rating);
}

// Starts from the given record, so fields the dialog does not show keep their values.
SaveDataMetadata SampleDataDialog::applyToMetadata(SaveDataMetadata metadata) const
{
    metadata.owner = ui->EditOwner->text();
    metadata.collection_name = ui->EditCollectionName->text();
    metadata.collection_id = ui->EditCollectionNumber->text();
    metadata.location = ui->EditLocation->text();
    metadata.nodate = ui->cBoxNoDate->isChecked();
    const QDate date = ui->dEditFoundDate->date();
    // Unknown takes precedence over the chosen format. With neither radio button checked, the
    // record's date and flag stay as they came in.
    if (foundDateUnknown()) {
        metadata.found_date = QDate();
        metadata.found_date_year_only = false;
    } else if (ui->rButtYear->isChecked()) {
        // Example: 14.06.2019 under "year only" is stored as 01.01.2019 with the flag set.
        metadata.found_date = QDate(date.year(), 1, 1);
        metadata.found_date_year_only = true;
    } else if (ui->rButtYearMonthDay->isChecked()) {
        metadata.found_date = date;
        metadata.found_date_year_only = false;
    }
    metadata.mineral_comment = ui->tEditRemark->toPlainText();
    metadata.rating = ui->rating->rating();
    return metadata;
}

namespace {

// Of a date known by its year alone, the year counts.
QDate knownFoundDate(const SaveDataMetadata &metadata)
{
    const QDate &date = metadata.found_date;
    // Example: 14.06.2019 and 03.02.2019, both year-only, both give 01.01.2019 and count as the
    // same. Invalid dates are passed through unchanged.
    return metadata.found_date_year_only && date.isValid() ? QDate(date.year(), 1, 1) : date;
}

} // namespace

bool sameSpecimenData(const SaveDataMetadata &a, const SaveDataMetadata &b)
{
    // Comparing tuples compares the fields one by one in this order, and is true only if every
    // pair is equal.
    return std::make_tuple(a.owner, a.collection_name, a.collection_id, a.location, a.nodate, knownFoundDate(a),
                           a.found_date_year_only, a.mineral_comment, a.rating)
           == std::make_tuple(b.owner, b.collection_name, b.collection_id, b.location, b.nodate, knownFoundDate(b),
                              b.found_date_year_only, b.mineral_comment, b.rating);
}

bool SampleDataDialog::foundDateUnknown() const
{
    return ui->dEditFoundDate->date() == ui->dEditFoundDate->minimumDate();
}

// Editing starts from today's date, with its first part selected, so that
// typing replaces it.
void SampleDataDialog::startFoundDateToday()
{
    ui->dEditFoundDate->setDate(QDate::currentDate());
    // sectionAt(0) is the first section of the current display format: the day, or the year under
    // "year only".
    ui->dEditFoundDate->setSelectedSection(ui->dEditFoundDate->sectionAt(0));
}

// A step up from the unknown date (arrow key, button or wheel) would give
// a day in the year 100.
void SampleDataDialog::leaveUnknownDateByStep(const QDate &date)
{
    const QDate unknown = ui->dEditFoundDate->minimumDate();
    // Only a date in the minimum's year counts as a step. Dates typed or chosen in other years are
    // kept as they are.
    if (date != unknown && date.year() == unknown.year())
        startFoundDateToday();
}

// The unknown date shows as text that takes no digits: the first digit
// typed starts from today's date.
bool SampleDataDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dEditFoundDate && event->type() == QEvent::KeyPress && foundDateUnknown()) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only a digit starts today's date; other keys act on the unknown value unchanged.
        if (!text.isEmpty() && text.at(0).isDigit())
            startFoundDateToday();
    }
    // The event is not consumed, so the digit then goes into the selected first section of today's
    // date.
    return QDialog::eventFilter(watched, event);
}

bool SampleDataDialog::isDataConfirmed() const
{
    return dataConfirmed;
}

void SampleDataDialog::accept()
{
    // The defaults are written before the dialog closes, so they include values entered in this
    // session.
    saveDefaults();
    dataConfirmed = true;
    QDialog::accept();
}

void SampleDataDialog::chooseDate()
{
    if (dateDialog->exec() != QDialog::Accepted)
        return;
    const QDate date = dateDialog->selectedDate();
    updateDateFormat();
    ui->dEditFoundDate->setDate(date); // an invalid date is ignored
}

void SampleDataDialog::updateDateFormat()
{
    ui->dEditFoundDate->setDisplayFormat(ui->rButtYear->isChecked() ? QStringLiteral("yyyy")
                                                                    : QStringLiteral("dd.MM.yyyy"));
}

// Cuts everything beyond the limit in one edit, taking the characters just
// before the cursor (what was just typed or pasted).
void SampleDataDialog::limitRemark()
{
    if (limitingRemark)
        return;
    const int excess = ui->tEditRemark->toPlainText().length() - maxRemarkLength;
    if (excess <= 0)
        return;
    // removeSelectedText emits textChanged again; the flag makes that nested call return at once.
    limitingRemark = true;
    QTextCursor cursor = ui->tEditRemark->textCursor();
    const int end = cursor.position();
    // Example: with 305 characters the excess is 5. With the cursor at 10, characters 5 to 10 go.
    // With the cursor at 2, characters 0 to 2 go, and so do the 3 after the cursor, since the
    // selection is widened to position 5.
    const int before = std::min(excess, end);
    cursor.setPosition(end - before);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (before < excess)
        cursor.setPosition(end + excess - before, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    ui->tEditRemark->setTextCursor(cursor);
    limitingRemark = false;
}
