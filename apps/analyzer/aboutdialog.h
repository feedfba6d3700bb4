#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class AboutDialog;
}

// The about text with "{APP_VERSION}", "{QWT_VERSION}" and "{QT_VERSION}"
// replaced (every occurrence, case-sensitive) by the versions built with.
QString fillAboutPlaceholders(QString text);

// Quilmet's about box: program version, makers and the libraries built with.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

public slots:
    // Opens plain "http://" links in the web browser and ignores all others.
    void handleLinkClicked(const QString &link);

private:
    Ui::AboutDialog *ui;
};
