/*
 * Edits the records of a mineral's pictures and files new pictures under paths built by
 * NicePicInfos from the mineral name, which setMineralName must set first. newPicture lets the
 * user choose a JPEG and clears the fields. It then emits infoNicePicChanged, which is connected
 * to storeNewPicture; that slot copies the file to the next free number and writes its JSON
 * record. savePicture rewrites only the JSON of the picture currently shown. Each field edit
 * re-renders the preview through infoFromDialog, and moving the embedded browser's index reloads
 * the fields from the stored record of that picture.
 */
#include "newmineralpicdialog.h"

#include "logcategories.h"
#include "nicepicinfos.h"
#include "nicepicwidget.h"
#include "ui_newmineralpicdialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>

namespace {

// QSettings key for the last chosen file; its path is the start folder of the next file dialog.
const QString lastSourceKey = QStringLiteral("lastNicePicSourcePath");
// Offsets of infoNicePicChanged: a file was chosen / store it as the next picture.
constexpr int fileChosen = 777;
constexpr int storeAsNext = 0;

} // namespace

NewMineralPicDialog::NewMineralPicDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::NewMineralPicDialog>())
    , geometry(this, QStringLiteral("NewMineralPicDialog"))
{
    ui->setupUi(this);
    // The save button is enabled only once a field changes or a new picture is filed.
    ui->ButtAddNicePic->setEnabled(false);
    for (QLineEdit *edit : {ui->lEditCopyright, ui->lEditCollection, ui->lEditLocation})
        connect(edit, &QLineEdit::textChanged, this, &NewMineralPicDialog::updatePreview);
    connect(ui->tEditComment, &QTextEdit::textChanged, this, &NewMineralPicDialog::updatePreview);
    // Both offsets arrive here; storeNewPicture does nothing for fileChosen and files the picture
    // only for storeAsNext.
    connect(this, &NewMineralPicDialog::infoNicePicChanged, this, &NewMineralPicDialog::storeNewPicture);
    connect(ui->ButtAddNicePic, &QPushButton::clicked, this, &NewMineralPicDialog::savePicture);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &NewMineralPicDialog::closePressed);
    connect(ui->ButtNewNicePic, &QPushButton::clicked, this, &NewMineralPicDialog::newPicture);
    // Moving the browser reloads every field from that picture's stored record.
    connect(ui->widget_add_mineral, &NicePicWidget::indexChanged, this, &NewMineralPicDialog::displayRecord);
}

NewMineralPicDialog::~NewMineralPicDialog() = default;

void NewMineralPicDialog::setMineralName(const QString &mineralName)
{
    name = mineralName;
}

QString NewMineralPicDialog::mineralName() const
{
    return name;
}

QString NewMineralPicDialog::copyrightText() const
{
    return ui->lEditCopyright->text();
}

NicePicWidget *NewMineralPicDialog::nicePicWidget() const
{
    return ui->widget_add_mineral;
}

NicePicInfo NewMineralPicDialog::infoFromDialog()
{
    // Only these five fields are filled in. Every other field of workingInfo keeps its NicePicInfo
    // default, since this is the only place that writes to it.
    workingInfo.mineral_name = name;
    workingInfo.pic_copyright = ui->lEditCopyright->text();
    workingInfo.remark = ui->tEditComment->toPlainText();
    workingInfo.collection = ui->lEditCollection->text();
    workingInfo.locality = ui->lEditLocation->text();
    return workingInfo;
}

NicePicInfo NewMineralPicDialog::recordFor(int number)
{
    NicePicInfo record = infoFromDialog();
    record.mineral_pic_number = number;
    // For example, name "Quartz" and number 2 give "Quartz_2", without extension; the number is
    // the zero-based store index.
    record.filename = name + QLatin1Char('_') + QString::number(number);
    return record;
}

void NewMineralPicDialog::keyPressEvent(QKeyEvent *e)
{
    // Swallowed so that Enter in a line edit does not trigger the dialog's default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void NewMineralPicDialog::updatePreview()
{
    ui->widget_add_mineral->showInfo(infoFromDialog());
    ui->ButtAddNicePic->setEnabled(true);
}

void NewMineralPicDialog::displayRecord()
{
    const int number = ui->widget_add_mineral->currentNumber();
    // The browser number is one-based and the store is zero-based, so shown number 3 reads record
    // 2, and 0 is clamped to record 0. A missing JSON file leaves the record at its defaults, so
    // the fields are emptied.
    const NicePicInfo record = NicePicInfos(name).info(uint(std::max(number - 1, 0)));
    qCDebug(lcDataIoNicepics) << "displaying:" << number << record.mineral_name << record.filename;
    ui->lEditMineralName->setText(record.mineral_name);
    ui->lEditLocation->setText(record.locality);
    ui->lEditCollection->setText(record.collection);
    ui->lEditCopyright->setText(record.pic_copyright);
    ui->tEditComment->setPlainText(record.remark);
}

bool NewMineralPicDialog::checkMineralName()
{
    if (NicePicInfos::isValidMineralName(name))
        return true;
    QMessageBox::warning(this, tr("Ungültiger Mineralname"),
                         tr("Unter dem Namen „%1“ können keine Bilder abgelegt werden.").arg(name));
    return false;
}

void NewMineralPicDialog::newPicture()
{
    if (!checkMineralName())
        return;
    // Nothing changes until a file is chosen.
    if (choosePicture().isEmpty())
        return;
    // Each clear fires textChanged, which refreshes the preview.
    ui->lEditCollection->clear();
    ui->lEditCopyright->clear();
    ui->lEditLocation->clear();
    ui->tEditComment->clear();
    ui->ButtAddNicePic->setEnabled(true);
    ui->widget_add_mineral->deleteButton()->setEnabled(false);
    // With a direct connection, storeNewPicture runs before the next line. It writes the record
    // with the fields just cleared, and savePicture fills them in later.
    emit infoNicePicChanged(storeAsNext);
    // A minimum of 1 keeps the browser off number 0, which would show nothing.
    ui->widget_add_mineral->spinBox()->setMinimum(1);
}

QString NewMineralPicDialog::choosePicture()
{
    QSettings settings;
    const QString path = QFileDialog::getOpenFileName(this, tr("Mineralbild zur Aufnahme in die Datenbank auswählen"),
                                                      settings.value(lastSourceKey).toString(),
                                                      tr("Bilder im jpg-Format (*.jpg) ;; Alle Dateien (*.*)"));
    if (path.isEmpty()) {
        qCDebug(lcUiGeneral) << "no file selected";
        return QString();
    }
    settings.setValue(lastSourceKey, path);
    // storeNewPicture later copies from this path.
    sourcePath = path;
    qCDebug(lcUiGeneral) << "file selected - now to be shown Emitting index changed";
    emit infoNicePicChanged(fileChosen);
    return path;
}

void NewMineralPicDialog::storeNewPicture(int offset)
{
    if (offset == fileChosen) {
        qCDebug(lcDataLibraries) << "====== not writing to database offset 777 displaying temp.jpg";
        return;
    }
    // The count is the next free number. With pictures 0 to 2 stored, n is 3, and the new files
    // become "<name>_3.jpg" and "<name>_3.json".
    const int n = NicePicInfos(name).count();
    const QString jpgPath = NicePicInfos::jpgFilePath(name, uint(n));
    qCDebug(lcDataLibraries) << "0. copy" << sourcePath << jpgPath;
    // An existing file under that number is never overwritten; both that case and a failed copy
    // end with a warning.
    if (QFile::exists(jpgPath) || !QFile::copy(sourcePath, jpgPath)) {
        qCWarning(lcDataLibraries) << "nicepic could not be copied from" << sourcePath << "to" << jpgPath;
        QMessageBox::warning(this, tr("Bild nicht gespeichert"),
                             tr("Das Bild konnte nicht als %1 abgelegt werden.").arg(QDir::toNativeSeparators(jpgPath)));
        return;
    }
    const QString jsonPath = NicePicInfos::jsonFilePath(name, uint(n));
    qCDebug(lcDataLibraries) << "1. read QJson object from dialog and write it to file - pathname" << jsonPath;
    const NicePicInfo record = recordFor(n);
    if (!NicePicInfo::writeJsonFile(jsonPath, record)) {
        QFile::remove(jpgPath); // a picture without record would block its number
        QMessageBox::warning(this, tr("Bild nicht gespeichert"),
                             tr("Die Bildinformationen konnten nicht als %1 gespeichert werden.")
                                 .arg(QDir::toNativeSeparators(jsonPath)));
        return;
    }
    ui->lEditMineralName->setText(record.mineral_name);
    // The spin box range and suffix follow the browser's info count. For example, c = 4 gives a
    // maximum of 4 and the suffix "/4", and the view jumps to that last number.
    const int c = ui->widget_add_mineral->infos().count();
    QSpinBox *spinBox = ui->widget_add_mineral->spinBox();
    spinBox->setMaximum(c);
    spinBox->setSuffix(QStringLiteral("/%1").arg(c));
    spinBox->setValue(c);
    ui->widget_add_mineral->showInfo(record);
}

void NewMineralPicDialog::savePicture()
{
    if (!checkMineralName())
        return;
    if (copyrightText().isEmpty()) {
        QMessageBox::information(this, tr("kein copyright eingegeben"),
                                 tr("bitte sicherstellen, dass keine Rechte verletzt werden"), QMessageBox::Ok);
        return;
    }
    // n converts the browser's one-based number to a store index; c is the number of stored pairs.
    const int n = ui->widget_add_mineral->currentNumber() - 1;
    const int c = NicePicInfos(name).count();
    qCDebug(lcDataLibraries) << "inserting to database" << n << c;
    if (n != c)
        qCDebug(lcDataLibraries) << "unsaved chages discarded" << n << c;
    // Only the record of a stored picture is rewritten; its image stays.
    if (n < 0 || n >= c) {
        QMessageBox::information(this, tr("Kein Bild gespeichert"),
                                 tr("Unter dieser Nummer ist noch kein Bild gespeichert. Bitte zuerst mit "
                                    "„Neues Bild“ ein Bild aufnehmen."));
        return;
    }
    const QString jsonPath = NicePicInfos::jsonFilePath(name, uint(n));
    // The filename is rebuilt from n, so the image itself is neither moved nor renamed.
    const NicePicInfo record = recordFor(n);
    qCDebug(lcDataLibraries) << "push button destination" << jsonPath << record.filename;
    if (!NicePicInfo::writeJsonFile(jsonPath, record)) {
        QMessageBox::warning(this, tr("Bild nicht gespeichert"),
                             tr("Die Bildinformationen konnten nicht als %1 gespeichert werden.")
                                 .arg(QDir::toNativeSeparators(jsonPath)));
        return;
    }
    ui->ButtNewNicePic->setEnabled(true);
    ui->widget_add_mineral->deleteButton()->setEnabled(true);
    ui->widget_add_mineral->spinBox()->setMinimum(1);
}

void NewMineralPicDialog::closePressed()
{
    qCDebug(lcDataLibraries) << "close^ button";
    // Restores the button states, so a later opening starts with the new-picture button active and
    // saving disabled.
    ui->ButtNewNicePic->setEnabled(true);
    ui->ButtAddNicePic->setEnabled(false);
    ui->widget_add_mineral->deleteButton()->setEnabled(true);
}
