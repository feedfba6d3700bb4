#pragma once

#include <QDialog>
#include <QPointer>
#include <QVector>

class SaveDataBrowseModel;

namespace Ui {
class DialogSelectTableColumns;
}

// Lets the user choose the columns of the browse table; the choice is kept
// as the list of the chosen column titles.
class SelectTableColumnsDialog : public QDialog
{
    Q_OBJECT

public:
    SelectTableColumnsDialog(SaveDataBrowseModel *model, QWidget *parent = nullptr);
    ~SelectTableColumnsDialog() override;

    QVector<int> selectedColumns() const;
    // Selects the stored columns, all of them when nothing is stored.
    void restoreSelection();

public slots:
    void accept() override;

private:
    Ui::DialogSelectTableColumns *ui;
    QPointer<SaveDataBrowseModel> model;
    const char *const settingsKey = "SaveDataBrowseWidget/EnabledColumns";
};
