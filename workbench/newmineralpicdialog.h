#pragma once

#include "geometryrestore.h"
#include "nicepicinfo.h"

#include <QDialog>

#include <memory>

class NicePicWidget;

namespace Ui {
class NewMineralPicDialog;
}

// Adds photographs of a mineral to the picture store ("Neues Bild") and
// rewrites the records of its stored pictures ("Speichern"); the embedded
// browser shows the mineral's pictures, the fields the record of the one shown.
class NewMineralPicDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewMineralPicDialog(QWidget *parent = nullptr);
    ~NewMineralPicDialog() override;

    void setMineralName(const QString &name);
    QString mineralName() const;
    QString copyrightText() const;
    NicePicWidget *nicePicWidget() const;
    // The working record with the fields of the dialog and its mineral.
    NicePicInfo infoFromDialog();

signals:
    void infoNicePicChanged(int newindex);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void updatePreview();
    void displayRecord();
    void newPicture();
    QString choosePicture();
    void storeNewPicture(int offset);
    void savePicture();
    void closePressed();
    // Says so and returns false when no pictures can be filed under the name.
    bool checkMineralName();
    NicePicInfo recordFor(int number);

    NicePicInfo workingInfo;
    std::unique_ptr<Ui::NewMineralPicDialog> ui;
    GeometryRestore geometry;
    QString sourcePath;
    QString name;
};
