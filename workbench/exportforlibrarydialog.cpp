/*
 * Collects what a spectrum needs to enter a user library, refuses OK until the name is valid and
 * the folder exists, and remembers the folder. exportSpectrumForLibrary runs the dialog, writes
 * the spectrum file named from libraryInfo(), appends the chemistry line through
 * appendChemistry(), and optionally rebuilds the folder's cache. Each step after the spectrum file
 * reports its own failure, and the later steps still run after a chemistry failure.
 */
#include "exportforlibrarydialog.h"

#include "chemistrytable.h"
#include "filewriting.h"
#include "librarycache.h"
#include "logcategories.h"
#include "regularfile.h"
#include "spectrumfiles.h"
#include "ui_exportforlibrarydialog.h"
#include "waitcursor.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpression>
#include <QSettings>
#include <QToolTip>

namespace {

// Holds the last accepted library folder; it is written only in accept().
const QString lastUsedPathKey = QStringLiteral("ExportForLibrary/lastUsedPath");

// Both texts go straight into the library file name fields.
struct Orientation
{
    const char *orientation;
    const char *angle;
};

// By index of the combo box "orientation".
const Orientation orientations[] = {
    {"unoriented", "0"}, {"oriented", "0"}, {"oriented", "45"}, {"oriented", "90"}};

// A relative path is refused even when it names an existing folder.
bool isExistingFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isDir();
}

} // namespace

ExportForLibraryDialog::ExportForLibraryDialog(const QString &id, const QString &proposedName, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ExportForLibrary>())
    , id(id)
{
    ui->setupUi(this);
    // Without a meta object of its own the dialog's texts are in QDialog's context.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QDialog::tr("Exportieren"));
    // QRegExpValidator matches the whole text, so only letters, digits and underscores are
    // acceptable.
    ui->name->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\w+"), Qt::CaseSensitive), this));
    ui->name->setText(proposedName);
    // setText bypasses the validator, so a proposed name such as "a b" or "a__b" is checked
    // afterwards and cleared.
    if (!hasValidName())
        ui->name->clear();
    QSettings settings;
    ui->libraryPath->setText(settings.value(lastUsedPathKey).toString());

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ExportForLibraryDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->buttonBrowse, &QPushButton::clicked, this, &ExportForLibraryDialog::browseLibraryFolder);
    connect(ui->chemistry, &QLineEdit::textChanged, this, &ExportForLibraryDialog::updateChemistryPreview);
    connect(ui->labelChemistryTip, &QLabel::linkHovered, this, &ExportForLibraryDialog::showChemistryTip);
}

ExportForLibraryDialog::~ExportForLibraryDialog() = default;

bool ExportForLibraryDialog::hasValidName() const
{
    // "a__b" and "a_" would both split at the wrong "__" when the file name
    // is read back.
    const QString name = ui->name->text();
    return ui->name->hasAcceptableInput() && !name.contains(QLatin1String("__")) && !name.endsWith(QLatin1Char('_'));
}

rruff_infos ExportForLibraryDialog::libraryInfo() const
{
    // An empty combo box reports index -1, which the clamp turns into "unoriented".
    const Orientation &orientation = orientations[qBound(0, ui->orientation->currentIndex(), 3)];
    rruff_infos info;
    info.name = ui->name->text();
    info.wavelength = QString::number(ui->wavelength->value());
    info.orientation = QString::fromLatin1(orientation.orientation);
    info.angle = QString::fromLatin1(orientation.angle);
    info.processing = QStringLiteral("processed");
    info.identNumber = id;
    return info;
}

QString ExportForLibraryDialog::libraryPath() const
{
    return ui->libraryPath->text();
}

bool ExportForLibraryDialog::rebuildCacheRequested() const
{
    return ui->clearCache->isChecked();
}

bool ExportForLibraryDialog::appendChemistry(const QString &libraryDir) const
{
    if (ui->chemistry->text().isEmpty())
        return true;
    // With the first choice of chemistryValidFor the key is "name-id", so the formula applies only
    // to this spectrum; otherwise it is the bare name.
    QString key = ui->name->text();
    if (ui->chemistryValidFor->currentIndex() == 0)
        key += QLatin1Char('-') + id;
    // One line per entry, whatever was pasted.
    QString formula = ui->chemistry->text();
    formula.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));

    const QString path = chemistryFilePath(libraryDir);
    QByteArray content;
    // A missing file counts as empty; an existing one must be readable within maxTextFileBytes, or
    // nothing is written.
    bool ok = !QFileInfo::exists(path) || readBoundedRegularFile(path, maxTextFileBytes, &content);
    if (ok) {
        // An existing last line without a newline is closed first, so the new entry starts on its
        // own line.
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += '\n';
        content += (key + QLatin1Char(' ') + formula + QLatin1Char('\n')).toUtf8();
        ok = writeFileContent(path, content);
    }
    if (!ok)
        qCWarning(lcDataIo) << "Failed to append to chemistry file for library dir" << libraryDir;
    return ok;
}

void ExportForLibraryDialog::accept()
{
    if (!hasValidName()) {
        QMessageBox::information(this, QDialog::tr("Ungültiger Name"),
                                 QDialog::tr("Bitte geben Sie einen gültigen Namen an."), QMessageBox::Ok);
        return;
    }
    if (!isExistingFolder(libraryPath())) {
        QMessageBox::information(this, QDialog::tr("Ungültiger Ordner"),
                                 QDialog::tr("Bitte wählen Sie einen vorhandenen Bibliotheksordner aus."),
                                 QMessageBox::Ok);
        return;
    }
    QSettings settings;
    // Stored only after both checks passed, so a refused folder is never remembered.
    settings.setValue(lastUsedPathKey, libraryPath());
    QDialog::accept();
}

void ExportForLibraryDialog::browseLibraryFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QDialog::tr("Bibliotheksordner auswählen"),
                                                             ui->libraryPath->text(), QFileDialog::ShowDirsOnly);
    // Cancelling the folder dialog returns an empty string, which leaves the typed path as it was.
    if (!folder.isEmpty())
        ui->libraryPath->setText(folder);
}

void ExportForLibraryDialog::updateChemistryPreview(const QString &text)
{
    const int cursor = ui->chemistry->cursorPosition();
    QString html = text;
    // Typing "^" after "Ca" at cursor 3 gives "Ca<sup></sup>", and cursor 3 + 4 = 7 lands between
    // the two tags; "_" works the same with <sub>.
    html.replace(QLatin1Char('^'), QLatin1String("<sup></sup>"));
    html.replace(QLatin1Char('_'), QLatin1String("<sub></sub>"));
    ui->labelPreviewChemistry->setText(html);
    // The second call finds no "^" or "_" left, so html equals text and the recursion ends.
    if (html != text) {
        // Calls this function again, which then only refreshes the preview.
        ui->chemistry->setText(html);
        ui->chemistry->setCursorPosition(cursor + 4);
    }
}

void ExportForLibraryDialog::showChemistryTip()
{
    const QLabel *label = ui->labelChemistryTip;
    // The hint appears just below the label, while its link is hovered.
    QToolTip::showText(
        mapToGlobal(QPoint(label->x(), label->y() + label->height())),
        QDialog::tr("Tippen Sie ^ oder _, um den HTML-Code für hoch- bzw. tiefgestellten Text einzufügen."));
}

void exportSpectrumForLibrary(const RamanData<Wavenumbers> &spectrum, const QString &proposedName, QWidget *parent)
{
    // The spectrum's hash serves as the id that may extend the chemistry key.
    ExportForLibraryDialog dialog(spectrumHash(spectrum), proposedName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString folder = dialog.libraryPath();
    const QString path = QDir(folder).filePath(dialog.libraryInfo().libraryFileName());
    const QString title = QDialog::tr("Export fehlgeschlagen");
    if (!writeSpectrumText(spectrum, path, QString())) {
        QMessageBox::warning(parent, title, QDialog::tr("Das Spektrum konnte nicht nach %1 geschrieben werden.")
                                                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // A failed chemistry entry only warns; the spectrum file stays and the cache may still be
    // rebuilt.
    if (!dialog.appendChemistry(folder)) {
        QMessageBox::warning(
            parent, title,
            QDialog::tr("Die chemische Zusammensetzung konnte nicht in %1 eingetragen werden.")
                .arg(QDir::toNativeSeparators(chemistryFilePath(folder))));
    }
    if (!dialog.rebuildCacheRequested())
        return;
    bool rebuilt = false;
    {
        // Scoped to the rebuild, so the normal cursor is back before any warning box opens.
        const WaitCursor waitCursor;
        // Libraries that load this folder notice the new archive and reload.
        rebuilt = rebuildLibraryCache(folder);
    }
    if (!rebuilt) {
        QMessageBox::warning(parent, title,
                             QDialog::tr("Der Cache der Bibliothek %1 konnte nicht neu erzeugt werden.")
                                 .arg(QDir::toNativeSeparators(folder)));
    }
}
