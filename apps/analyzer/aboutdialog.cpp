/*
 * Fills the version placeholders in the about label's text and opens the label's web links. The
 * constructor builds the form and replaces the placeholders in the label text once. It then routes
 * the label's link clicks to handleLinkClicked.
 */
#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include "suiteversion.h"

#include <QDesktopServices>
#include <QUrl>
#include <qwt_global.h>

QString fillAboutPlaceholders(QString text)
{
    text.replace(QStringLiteral("{APP_VERSION}"), QString::fromLatin1(suiteVersion));
    text.replace(QStringLiteral("{QWT_VERSION}"), QStringLiteral(QWT_VERSION_STR));
    text.replace(QStringLiteral("{QT_VERSION}"), QStringLiteral(QT_VERSION_STR));
    return text;
}

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    // The replacement runs once, on the text the form gave the label, so any text set on the label
    // later keeps its placeholders.
    ui->label->setText(fillAboutPlaceholders(ui->label->text()));
    connect(ui->label, &QLabel::linkActivated, this, &AboutDialog::handleLinkClicked);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::handleLinkClicked(const QString &link)
{
    if (link.startsWith(QLatin1String("http://")))
        QDesktopServices::openUrl(QUrl(link));
}
