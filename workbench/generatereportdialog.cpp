/*
 * Sets up report generation for one measuring point: the form is filled from stored settings, the
 * pdflatex path goes straight to ReportGenerator on every edit, and OK asks for a target PDF
 * before generating. Errors of a failed run land in the dialog, which stays open; notes of a
 * successful run are shown in a box before the dialog closes.
 */
#include "generatereportdialog.h"

#include "ui_generatereportdialog.h"

#include "savefilename.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace {

// Setting keys shared by the constructor, the checkbox handler and accept().
const QString openAfterKey = QStringLiteral("OpenReportAfterGenerating");
const QString logoKey = QStringLiteral("LastReportLogoUsed");
const QString templateKey = QStringLiteral("LastReportTemplateUsed");
const QString lastPathKey = QStringLiteral("LastExportedReportPath");

} // namespace

GenerateReportDialog::GenerateReportDialog(const SaveData *data, int sectorIndex, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DialogGenerateReport>())
    , generator(data)
    , sectorIndex(sectorIndex)
{
    ui->setupUi(this);
    QSettings settings;
    // Opening the finished report is on unless the user turned it off.
    ui->cBoxOpenWhenDone->setChecked(settings.value(openAfterKey, true).toBool());
    ui->logoPath->setText(settings.value(logoKey).toString());
    ui->templatePath->setText(settings.value(templateKey).toString());
    // Saved at each toggle, whether or not a report is made afterwards.
    connect(ui->cBoxOpenWhenDone, &QCheckBox::toggled, this,
            [](bool checked) { QSettings().setValue(openAfterKey, checked); });

    ui->pdflatexPath->setText(ReportGenerator::pdflatexExecutablePath());
    // Every keystroke in the field updates the generator's pdflatex path at once, so the dialog
    // needs no OK to change it.
    connect(ui->pdflatexPath, &QLineEdit::textChanged, this, &ReportGenerator::setPdflatexExecutablePath);

    connect(ui->buttonBrowse, &QPushButton::clicked, this, &GenerateReportDialog::choosePdflatex);
    connect(ui->buttonBrowseTemplate, &QPushButton::clicked, this, &GenerateReportDialog::chooseTemplate);
    connect(ui->buttonBrowseLogo, &QPushButton::clicked, this, &GenerateReportDialog::chooseLogo);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &GenerateReportDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The OK button is relabelled because OK first opens the save dialog.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Speichern unter ..."));
}

GenerateReportDialog::~GenerateReportDialog() = default;

void GenerateReportDialog::choosePdflatex()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("TeX-Compiler auswählen"));
    // canonicalFilePath resolves links and is empty for a missing file; the check uses the
    // resolved file, but the path as chosen is what gets shown.
    const QString resolved = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty() && QFileInfo(resolved).isExecutable()) {
        ui->pdflatexPath->setText(path);
        return;
    }
    QMessageBox::warning(this, tr("Kein gültiges Programm"), tr("Bitte wählen Sie eine ausführbare Datei aus."),
                         QMessageBox::Ok);
}

void GenerateReportDialog::chooseTemplate()
{
    ui->templatePath->setText(QFileDialog::getOpenFileName(this, tr("Template auswählen"), ui->templatePath->text(),
                                                           tr("LaTeX-Dateien (*.tex);;")));
}

void GenerateReportDialog::chooseLogo()
{
    // A cancelled file dialog returns an empty string, so the logo field is then emptied.
    ui->logoPath->setText(QFileDialog::getOpenFileName(this, tr("Logo auswählen")));
}

// A name without suffix gets ".pdf" before the dialog asks whether to
// replace an existing file.
QString GenerateReportDialog::askForTarget(const QString &start)
{
    const QString filter = tr("PDF-Dokumente (*.pdf) ;;");
    QFileDialog dialog(this, tr("Bericht speichern"), start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // A platform dialog may leave the default suffix out.
    return confirmedSaveName(this, dialog.windowTitle(), dialog.selectedFiles().first(), filter);
}

void GenerateReportDialog::accept()
{
    QSettings settings;
    // The save dialog opens at the last report written.
    const QString target = askForTarget(settings.value(lastPathKey).toString());
    if (target.isEmpty())
        return;
    // Target, logo and template are remembered before generating, so they stay even when
    // generation fails.
    settings.setValue(lastPathKey, target);
    settings.setValue(logoKey, ui->logoPath->text());
    settings.setValue(templateKey, ui->templatePath->text());

    generator.setOptions(ReportOptions{ui->logoPath->text(), ui->templatePath->text()});
    if (!generator.generate(target, unsigned(sectorIndex))) {
        QMessageBox::warning(this, tr("Bericht generieren fehlgeschlagen"),
                             tr("Das Generieren des Berichts ist fehlgeschlagen."), QMessageBox::Ok);
        // The dialog stays open with the generator's messages listed in its error box, so the user
        // can adjust paths and try again.
        for (const QString &message : generator.errors())
            ui->errors->appendPlainText(message);
        return;
    }
    if (!generator.errors().isEmpty()) {
        // The report was made, but shows some characters as placeholders or
        // a picture it could not read as an empty space.
        QMessageBox notes(QMessageBox::Information, tr("Bericht generiert"),
                          tr("Der Bericht wurde erstellt, mit diesen Hinweisen:") + QLatin1Char('\n')
                              + generator.errors().join(QLatin1Char('\n')),
                          QMessageBox::Ok, this);
        // Plain text, so messages containing "<" or "&" are not read as markup.
        notes.setTextFormat(Qt::PlainText);
        notes.exec();
    }
    if (ui->cBoxOpenWhenDone->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    QDialog::accept();
}
