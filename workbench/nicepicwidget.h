#pragma once

#include "nicepicinfos.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QSpinBox;

namespace Ui {
class NicePicWidget;
}

// Pages through the stored pictures of one mineral: number spin box with
// previous and next buttons, delete button, and the picture with its record
// in a text browser.
class NicePicWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NicePicWidget(QWidget *parent = nullptr);
    ~NicePicWidget() override;

    void setMineralName(const QString &mineralName);
    void setCurrentNumber(int number);
    void setMaximumNumber(int number);
    int currentNumber() const;
    QSpinBox *spinBox() const;
    QPushButton *deleteButton() const;
    NicePicInfos infos() const;

signals:
    void indexChanged(int newIndex);

public slots:
    void setIndex(int index);
    // Shows the record with the picture of the current number.
    void showInfo(const NicePicInfo &record);
    // Deletes the picture shown, without asking, and shows the one before it.
    void deleteCurrent();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    std::unique_ptr<Ui::NicePicWidget> ui;
    NicePicInfos pictures;
    NicePicInfo shownInfo;
};
