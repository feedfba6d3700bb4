/*
 * Quilmet's main window puts one SpectrumProcessingWidget on a library that it shares with the
 * other windows. It moves some of the widget's actions into its own toolbar and menu, and it
 * connects its menu actions to loading, closing and exporting spectra, and to the library manager
 * and the about box. A loaded file's path goes into the window title, and the last paths chosen
 * are kept in QSettings. When the library's load ends with no entries, the library manager opens
 * once by itself. New windows and quitting are only signalled, and whoever created the window acts
 * on those signals.
 */
#include "analyzermainwindow.h"
#include "ui_analyzermainwindow.h"

#include "aboutdialog.h"
#include "filewriting.h"
#include "languages.h"
#include "librarymanagementdialog.h"
#include "logcategories.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "savefilename.h"
#include "sharedresources.h"
#include "spectrumfiles.h"
#include "spectrumprocessingwidget.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

namespace {

const QString loadSpectrumPathKey = QStringLiteral("analyzermain/loadSpectrumPath");
const QString saveGraphPictureKey = QStringLiteral("analyzermain/saveGraphPicture");
const char makerWebsite[] = "https://www.example.org/quilmet/";

// The picture in the format of the name's suffix; why not in *error.
bool writePicture(const QImage &image, const QString &fileName, QString *error)
{
    // The suffix chooses the encoding, so "plot.png" gives "png". An empty result means encoding
    // failed, and then the && skips writing the file.
    const QByteArray encoded = encodedImage(image, QFileInfo(fileName).suffix().toLatin1().constData(), -1, error);
    return !encoded.isEmpty() && writeFileContent(fileName, encoded, error);
}

} // namespace

AnalyzerMainWindow::AnalyzerMainWindow(QSharedPointer<RLibrary> library, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::AnalyzerMainWindow)
    , geometryRestore(this, QStringLiteral("analyzer-main-window"))
    , library(library)
{
    initSharedResources();
    ui->setupUi(this);
    updateWindowTitle(QString());
    populateLanguageMenu(ui->menuLanguage);
    ui->actionLoadSpectrum->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    ui->widget->setLibrary(library);
    takeWidgetActions();
    // Pictures are saved through actionExport and saveGraphPicture, which read spectrumPlotImage
    // from the widget.
    ui->widget->setSaveButtonHidden(true);

    connect(ui->actionNewWindow, &QAction::triggered, this, &AnalyzerMainWindow::newWindowRequested);
    connect(ui->actionQuitAll, &QAction::triggered, this, &AnalyzerMainWindow::quitRequested);
    connect(ui->actionLoadSpectrum, &QAction::triggered, this, &AnalyzerMainWindow::openSpectrumFile);
    connect(ui->actionCloseSpectrum, &QAction::triggered, this, [this] {
        // An empty RamanData clears the plot, and the title goes back to the bare program name.
        ui->widget->setSpectrum({});
        updateWindowTitle(QString());
    });
    connect(ui->widget, &SpectrumProcessingWidget::fileDroppedOnWidget, this, &AnalyzerMainWindow::loadSpectrum);
    connect(ui->actionManageLibrary, &QAction::triggered, this, &AnalyzerMainWindow::showLibraryManager);
    connect(ui->actionOpenWebsite, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(makerWebsite))); });
    connect(ui->actionExport, &QAction::triggered, this, &AnalyzerMainWindow::saveGraphPicture);
    connect(ui->actionAbout, &QAction::triggered, this, &AnalyzerMainWindow::showAbout);

    // Connected before the check, so that a load ending in between is not missed.
    connect(library.data(), &RLibrary::dataChanged, this, &AnalyzerMainWindow::openLibraryManagerIfEmpty);
    // If the load had ended before the connect, dataChanged may never come again, so the check
    // runs at once instead.
    if (library->loadHasEnded())
        openLibraryManagerIfEmpty();
}

AnalyzerMainWindow::~AnalyzerMainWindow()
{
    delete ui;
}

QSharedPointer<RLibrary> AnalyzerMainWindow::sharedLibrary() const
{
    return library;
}

void AnalyzerMainWindow::takeWidgetActions()
{
    // The actions are found by object name among the widget's children. Adding them to the toolbar
    // or menu shares them and does not move them out of the widget.
    auto action = [this](const char *name) { return ui->widget->findChild<QAction *>(QLatin1String(name)); };
    // The action is inserted in front of the export action. The next ones are appended after a
    // separator.
    ui->toolBar->insertAction(ui->actionExport, action("actionClearSelected"));
    ui->toolBar->addSeparator();
    ui->toolBar->addAction(action("actionResetZoom"));
    ui->toolBar->addAction(action("actionAutoYZoom"));
    ui->menuTools->addAction(action("actionShowScatter"));
    ui->menuTools->addAction(action("actionStartLCSearch"));
}

void AnalyzerMainWindow::loadSpectrum(const QString &path)
{
    // This check rejects a single point and rejects x and y of unequal length, warns the user, and
    // leaves the shown spectrum and the title unchanged.
    const RamanData<Wavenumbers> spectrum = loadSpectrumDataFromCSV(path);
    // Fewer than two points is what a file with decimal commas gives.
    if (spectrum.x.size() < 2 || spectrum.x.size() != spectrum.y.size()) {
        QMessageBox::warning(this, tr("Datei konnte nicht geladen werden"),
                             tr("Datei konnte nicht geladen werden. Unterstützt ist an dieser Stelle nur das "
                                "CSV-Format."),
                             QMessageBox::Ok);
        return;
    }
    qCDebug(lcDataIo) << "loaded data:" << spectrum.x.size() << "values";
    ui->widget->setSpectrum(spectrum);
    updateWindowTitle(path);
}

void AnalyzerMainWindow::openSpectrumFile()
{
    QSettings settings;
    // The stored value is the full path of the last file chosen, so the dialog opens there. The
    // examples folder is used only before any file has been chosen.
    const QString start = settings.value(loadSpectrumPathKey, PathManager::instance()->examplesPath()).toString();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Öffene Vergleichsspektrum"), start,
        tr("Raman-Spektren im CSV-Format (*.csv *.txt) ;; Alle Dateien (*.*)"));
    if (path.isEmpty())
        return;
    qCDebug(lcDataIo) << "selected file : " << path.toUtf8();
    // The path is stored before loading, so a file that then fails to load is still the next
    // starting point.
    settings.setValue(loadSpectrumPathKey, path);
    loadSpectrum(path);
}

void AnalyzerMainWindow::saveGraphPicture()
{
    QSettings settings;
    const QString fileName = askSaveFileName(this, tr("Bild speichern unter"),
                                             settings.value(saveGraphPictureKey).toString(), tr("PNG-Bilder (*.png)"));
    // An empty name returns at once: nothing is stored and nothing is written.
    if (fileName.isEmpty())
        return;
    settings.setValue(saveGraphPictureKey, fileName);
    QString error;
    // error holds the reason from encodedImage or from writeFileContent, whichever of the two
    // failed, and that reason is shown to the user.
    if (!writePicture(ui->widget->spectrumPlotImage(), fileName, &error)) {
        qCWarning(lcDataIo) << "failed to save image to" << fileName << error;
        QMessageBox::warning(this, tr("Bild speichern"),
                             tr("Das Bild konnte nicht unter %1 gespeichert werden: %2")
                                 .arg(QDir::toNativeSeparators(fileName), error));
    }
}

void AnalyzerMainWindow::updateWindowTitle(const QString &path)
{
    // For example, on Windows "C:/d/a.csv" gives the title "[C:\d\a.csv] — Quilmet", and an empty
    // path gives just "Quilmet".
    if (path.isEmpty())
        setWindowTitle(QStringLiteral("Quilmet"));
    else
        setWindowTitle(QStringLiteral("[%1] \u2014 Quilmet").arg(QDir::toNativeSeparators(path)));
}

void AnalyzerMainWindow::openLibraryManagerIfEmpty()
{
    // Triggering the action goes through the connection to showLibraryManager, exactly as a menu
    // click would.
    if (library->count() == 0)
        ui->actionManageLibrary->activate(QAction::Trigger);
    // The disconnect keeps the check to one time per window, whether it ran from the constructor
    // or from the first dataChanged.
    disconnect(library.data(), &RLibrary::dataChanged, this, &AnalyzerMainWindow::openLibraryManagerIfEmpty);
}

void AnalyzerMainWindow::showLibraryManager()
{
    // A new manager each time, so that nothing left with Cancel comes back.
    if (!libraryDialog) {
        // The QPointer becomes null when WA_DeleteOnClose deletes a closed dialog. While the
        // dialog is open, it is only raised again.
        libraryDialog = new LibraryManagementDialog(library, this);
        libraryDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    libraryDialog->show();
    libraryDialog->raise();
    libraryDialog->activateWindow();
}

void AnalyzerMainWindow::showAbout()
{
    auto *dialog = new AboutDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // exec blocks until the box is closed, and WA_DeleteOnClose then deletes it.
    dialog->exec();
}
