#pragma once

#include "geometryrestore.h"
#include "savedatametadata.h"

#include <QDialog>

#include <memory>

class DateSelectDialog;

namespace Ui {
class GetSampleDataDialog;
}

// Asks for the specimen data of a measurement and remembers owner,
// collection, find spot and date format as defaults (settings group
// "DefaultSampleMetadata").
class SampleDataDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SampleDataDialog(QWidget *parent = nullptr);
    ~SampleDataDialog() override;

    // Fills identification and origin from the defaults; unconfirmed afterwards.
    void loadDefaults();
    void saveDefaults();
    // A record without a found date sets the date field to its lowest date,
    // which shows as "unbekannt" and gives back no date.
    void setMetadata(const SaveDataMetadata &metadata);
    // metadata with the dialog's values put in.
    SaveDataMetadata applyToMetadata(SaveDataMetadata metadata) const;
    // True after Ok, until the next loadDefaults().
    bool isDataConfirmed() const;

    void accept() override;

    static constexpr int maxRemarkLength = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseDate();
    void updateDateFormat();
    void limitRemark();
    bool foundDateUnknown() const;
    void startFoundDateToday();
    void leaveUnknownDateByStep(const QDate &date);

    DateSelectDialog *dateDialog;
    std::unique_ptr<Ui::GetSampleDataDialog> ui;
    GeometryRestore geometry;
    bool dataConfirmed = false;
    bool limitingRemark = false;
};

// a and b agree in every field that the dialog edits.
bool sameSpecimenData(const SaveDataMetadata &a, const SaveDataMetadata &b);
