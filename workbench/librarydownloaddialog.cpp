/*
 * Downloads a list of libraries one after another and installs them, with a download and an
 * install able to run at the same time. Each library moves from pendingDownloads, where its head
 * streams into a save file, to downloadedLibraries, installed one at a time on a worker thread
 * through installWatcher. It ends in installedLibraries or failedLibraries. After each move,
 * updateProgress recounts the four lists to set the labels, the bar and finally the buttons. The
 * cancelled flag is shared with the worker's installation and stops every chain. Cancelling or
 * destroying the dialog turns the remaining work into failures and deletes the downloaded
 * archives.
 */
#include "librarydownloaddialog.h"
#include "ui_librarydownloaddialog.h"

#include "libraryinstallation.h"
#include "logcategories.h"
#include "waitcursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

namespace {

const QByteArray userAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64; rv:62.0) Gecko/20100101 Firefox/62.0");

// The library's folder name.
QString folderName(const QString &path)
{
    // "/data/libs/minerals" gives "minerals"; a path ending in a slash gives an empty name.
    return path.section(QLatin1Char('/'), -1);
}

// The status line of a step that has ended: which libraries it failed for.
QString stepEndText(const QStringList &failed)
{
    if (failed.isEmpty())
        return LibraryDownloadDialog::tr("Fertig.");
    return LibraryDownloadDialog::tr("Fehlgeschlagen: %1").arg(failed.join(QStringLiteral(", ")));
}

} // namespace

LibraryDownloadDialog::LibraryDownloadDialog(const QVector<LibraryPathEntry> &libraries, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::LibraryDownloadDialog>())
    , pendingDownloads(libraries)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);
    // The first page shows the licence texts, and accepting them starts the downloads.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Akzeptieren und herunterladen"));
    ui->buttonBox_2->button(QDialogButtonBox::Close)->setEnabled(false);
    connect(ui->buttonBox_2->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &LibraryDownloadDialog::reject);
    connect(ui->buttonBox_2->button(QDialogButtonBox::Close), &QPushButton::clicked, this,
            &LibraryDownloadDialog::accept);
    connect(&installWatcher, &QFutureWatcher<bool>::finished, this, &LibraryDownloadDialog::installCompleted);
    // Queued so that a message showStatusMessage re-emits from the installation thread runs again
    // on the dialog's thread, where it may touch widgets.
    connect(this, &LibraryDownloadDialog::statusMessageAvailable, this, &LibraryDownloadDialog::showStatusMessage,
            Qt::QueuedConnection);

    QSet<QString> vendors;
    for (const LibraryPathEntry &library : libraries)
        vendors.insert(library.info.value(QStringLiteral("vendor-id")).toString());
    ui->licenseBlurb->setText(
        PathManager::instance()->vendorLicenseTexts(vendors, ui->licenseBlurb->text()).join(QString()));
    ui->details->hide();
}

LibraryDownloadDialog::~LibraryDownloadDialog()
{
    // Set first, so the running installation, which is given this flag, can stop and
    // updateProgress no longer touches the widgets.
    cancelled = true;
    if (reply)
        reply->disconnect(this);
    dropDownloadedLibraries();
}

QVector<LibraryPathEntry> LibraryDownloadDialog::installedLibraryFolders() const
{
    QVector<LibraryPathEntry> folders;
    for (const LibraryPathEntry &library : installedLibraries)
        folders.append(LibraryPathEntry(library.path, library.enabled, false, false, {}));
    return folders;
}

void LibraryDownloadDialog::accept()
{
    // On the result page, accept comes from the Close button and ends the dialog. On the licence
    // page, it starts the work instead.
    if (ui->stackedWidget->currentIndex() != 0) {
        QDialog::accept();
        return;
    }
    ui->stackedWidget->setCurrentIndex(1);
    // Every replace question is asked before the first download starts.
    checkLibrariesExist();
    downloadNext();
    // Also ends the dialog at once when the replace question left nothing.
    updateProgress();
}

void LibraryDownloadDialog::reject()
{
    cancelled = true;
    // cancelled is already set, so any handler the abort reaches neither starts another download
    // nor updates the labels.
    if (reply && !reply->isFinished())
        reply->abort();
    // Downloads that never started count as failed.
    failedLibraries += pendingDownloads;
    pendingDownloads.clear();
    dropDownloadedLibraries();
    QDialog::reject();
}

void LibraryDownloadDialog::dropDownloadedLibraries()
{
    // The list is emptied before waiting for the running installation, so its later finished
    // signal finds nothing to take.
    const QVector<LibraryPathEntry> dropped = downloadedLibraries;
    failedLibraries += dropped;
    downloadedLibraries.clear();
    stopInstallation();
    // Archives are removed only after the worker has stopped, because it may still be reading one.
    for (const LibraryPathEntry &library : dropped)
        QFile::remove(libraryDownloadPath(library.path));
}

void LibraryDownloadDialog::stopInstallation()
{
    if (installWatcher.isFinished())
        return;
    // waitForFinished blocks the dialog's thread. Both callers set cancelled first, and the
    // running installation is given that flag.
    const WaitCursor waitCursor;
    installWatcher.waitForFinished();
}

void LibraryDownloadDialog::checkLibrariesExist()
{
    QVector<LibraryPathEntry> kept;
    for (const LibraryPathEntry &library : qAsConst(pendingDownloads)) {
        if (!isReplacementDeclined(library))
            kept.append(library);
    }
    pendingDownloads = kept;
}

bool LibraryDownloadDialog::isReplacementDeclined(const LibraryPathEntry &entry)
{
    // A library whose folder does not exist is kept without a question.
    if (!QFileInfo::exists(entry.path))
        return false;
    const auto answer = QMessageBox::question(
        this, tr("Bibliothek schon vorhanden"),
        tr("Diese Bibliothek war schon einmal installiert, soll die bestehende Installation in '%1' ersetzt werden?")
            .arg(QDir::toNativeSeparators(entry.path)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        // The old installation stays usable until the new one is complete.
        qCInfo(lcDataLibraries) << "library" << entry.path << "will be replaced once its new archive is installed";
        return false;
    }
    qCInfo(lcDataLibraries) << "library" << entry.path << "will not be installed, user denied overwrite";
    return true;
}

void LibraryDownloadDialog::queueDownloadNext()
{
    // Queued so that the next download starts after the current reply's handler has returned, not
    // inside it.
    QMetaObject::invokeMethod(this, &LibraryDownloadDialog::downloadNext, Qt::QueuedConnection);
}

void LibraryDownloadDialog::downloadNext()
{
    // Destroying a QSaveFile that was never committed discards its temporary file, so an aborted
    // download leaves no partial archive.
    downloadFile.reset(); // an unfinished download leaves no file behind
    if (cancelled || pendingDownloads.isEmpty())
        return;
    const LibraryPathEntry &head = pendingDownloads.first();
    removeInstallationLeftovers(head.path);
    QDir().mkpath(head.path);
    downloadFile = std::make_unique<QSaveFile>(libraryDownloadPath(head.path));
    downloadWriteError.clear();
    if (!downloadFile->open(QIODevice::WriteOnly)) {
        // If the archive file cannot be opened, this library fails without a request and the next
        // one is queued.
        failedDownloads.append(folderName(head.path));
        failedLibraries.append(pendingDownloads.takeFirst());
        emit statusMessageAvailable(tr("Konnte Datei '%1' nicht öffnen.").arg(downloadFile->fileName()), 2);
        downloadFile.reset();
        queueDownloadNext();
        updateProgress();
        return;
    }

    const QUrl url(head.info.value(QStringLiteral("url")).toString());
    // Any other scheme, such as "file" or "ftp", fails the head before a request is made.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        failHead(QStringLiteral("not a web address: '%1'").arg(url.toString()));
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed unless they go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("User-Agent", userAgent);
    // The reply is deleted later rather than at once, because it may be replaced from inside one
    // of its own signals.
    reply.reset(network.get(request), &QObject::deleteLater);
    connect(reply.data(), &QNetworkReply::finished, this, &LibraryDownloadDialog::downloadFinished);
    connect(reply.data(), &QNetworkReply::errorOccurred, this, &LibraryDownloadDialog::downloadFailed);
    connect(reply.data(), &QNetworkReply::downloadProgress, this, &LibraryDownloadDialog::showDownloadProgress);
    connect(reply.data(), &QNetworkReply::readyRead, this, &LibraryDownloadDialog::writeDownloadedData);
    updateProgress();
}

void LibraryDownloadDialog::writeDownloadedData()
{
    // Guards against readyRead arriving after an abort, after the reply has closed or after the
    // file was reset.
    if (!reply || !reply->isReadable() || !downloadFile)
        return;
    const QByteArray data = reply->readAll();
    // A short write aborts the reply. downloadFailed then reports the saved write error instead of
    // the abort's network error.
    if (downloadFile->write(data) != data.size()) {
        downloadWriteError = downloadFile->errorString();
        reply->abort();
    }
}

void LibraryDownloadDialog::showDownloadProgress(qlonglong received, qlonglong total)
{
    if (pendingDownloads.isEmpty())
        return;
    const QString percent = total < 1 ? QStringLiteral("??") : QString::number(received * 100 / total, 'g', 3);
    ui->downloadProgressLabel->setText(tr("%1 (%2%)").arg(folderName(pendingDownloads.first().path), percent));
}

void LibraryDownloadDialog::downloadFinished()
{
    // Returns for a reply that errored or was aborted, whose failure goes through downloadFailed,
    // and after reject has emptied the list.
    if (!reply || !reply->isOpen() || reply->error() != QNetworkReply::NoError || pendingDownloads.isEmpty())
        return;
    const QByteArray rest = reply->isReadable() ? reply->readAll() : QByteArray();
    // commit replaces the archive path with the temporary file only if every write succeeded.
    if (downloadFile->write(rest) != rest.size() || !downloadFile->commit()) {
        failHead(downloadFile->errorString());
        return;
    }
    downloadFile.reset();
    const LibraryPathEntry head = pendingDownloads.takeFirst();
    // Called directly, since this runs on the dialog's thread.
    showStatusMessage(QStringLiteral("Download finished for target path '%1'").arg(head.path), 0);
    downloadedLibraries.append(head);
    queueDownloadNext();
    // installNext does nothing while an installation runs, and installCompleted starts the next
    // one.
    installNext();
    updateProgress();
}

void LibraryDownloadDialog::downloadFailed()
{
    if (pendingDownloads.isEmpty())
        return;
    failHead(downloadWriteError.isEmpty() ? reply->errorString() : downloadWriteError);
}

void LibraryDownloadDialog::failHead(const QString &reason)
{
    // The first pending entry is the one whose reply failed, since only the head is ever
    // downloading.
    showStatusMessage(QStringLiteral("download failed for path '%1': %2").arg(pendingDownloads.first().path, reason),
                      2);
    downloadFile.reset();
    const QString name = folderName(pendingDownloads.first().path);
    failedDownloads.append(name);
    ui->downloadProgressLabel->setText(tr("%1: fehlgeschlagen").arg(name));
    failedLibraries.append(pendingDownloads.takeFirst());
    queueDownloadNext();
    updateProgress();
}

void LibraryDownloadDialog::installNext()
{
    // Only one installation runs at a time; the others wait in downloadedLibraries, head first.
    if (cancelled || !installWatcher.isFinished() || downloadedLibraries.isEmpty())
        return;
    const LibraryPathEntry library = downloadedLibraries.first();
    // The worker gets its own copy of the entry and runs off the dialog's thread, which is why its
    // messages pass through showStatusMessage's thread check.
    installWatcher.setFuture(QtConcurrent::run([this, library]() { return installLibrary(library); }));
    updateProgress();
}

bool LibraryDownloadDialog::installLibrary(LibraryPathEntry entry)
{
    const QString archive = libraryDownloadPath(entry.path);
    const bool installed = installLibraryArchive(
        entry, archive, [this](const QString &message, int type) { showStatusMessage(message, type); }, cancelled);
    if (!installed)
        QFile::remove(archive);
    return installed;
}

void LibraryDownloadDialog::installCompleted()
{
    if (cancelled || downloadedLibraries.isEmpty())
        return;
    // The first downloaded entry is the one whose installation just ended, since installNext
    // always installs downloadedLibraries.first().
    const LibraryPathEntry library = downloadedLibraries.takeFirst();
    if (installWatcher.future().result()) {
        showStatusMessage(QStringLiteral("Successfully installed: %1").arg(library.path), 1);
        installedLibraries.append(library);
    } else {
        showStatusMessage(QStringLiteral("Installation failed: %1").arg(library.path), 2);
        failedInstallations.append(folderName(library.path));
        failedLibraries.append(library);
    }
    installNext();
    updateProgress();
}

void LibraryDownloadDialog::updateProgress()
{
    if (cancelled)
        return;
    const int pending = pendingDownloads.size();
    const int downloaded = downloadedLibraries.size();
    const int installed = installedLibraries.size();
    const int failed = failedLibraries.size();
    // A failed download's reply may still be finishing: its library is done.
    if (pending == 0)
        ui->downloadProgressLabel->setText(stepEndText(failedDownloads));
    if (downloaded > 0)
        ui->installProgressLabel->setText(folderName(downloadedLibraries.first().path));
    else if (pending > 0)
        ui->installProgressLabel->setText(tr("Warte auf Download ..."));
    else if (installed == 0 && failed > 0 && failedInstallations.isEmpty())
        ui->installProgressLabel->setText(tr("Nichts installiert."));
    else
        ui->installProgressLabel->setText(stepEndText(failedInstallations));

    // Each library weighs 2, one for its download and one for its install, and a failure counts as
    // done. One installed, one downloaded and one pending library give a maximum of 6 and a value
    // of 1 + 2 = 3.
    const int maximum = 2 * (pending + downloaded + installed + failed);
    const int value = downloaded + 2 * (installed + failed);
    qCDebug(lcUiGeneral) << "setting progress:" << value << maximum;
    ui->progressBar->setMaximum(maximum);
    ui->progressBar->setValue(value);
    ui->progressBar->setFormat(failed == 0 ? tr("Fertig: %v von %m")
                                           : tr("Fertig: %v von %m, davon %1 fehlgeschlagen").arg(failed));
    // With nothing to do the bar would turn into a busy indicator.
    ui->progressBar->setVisible(maximum > 0);
    // The dialog is finished only when every library is installed or failed.
    if (value != maximum)
        return;
    ui->buttonBox_2->button(QDialogButtonBox::Close)->setEnabled(true);
    ui->buttonBox_2->button(QDialogButtonBox::Cancel)->setEnabled(false);
    if (failed > 0)
        QMessageBox::information(this, tr("Installation fehlgeschlagen"),
                                 tr("Die Installation von %1 Bibliotheken ist fehlgeschlagen (%2 erfolgreich "
                                    "installiert)<br>Klicken Sie 'Details' für weitere Informationen.")
                                     .arg(failed)
                                     .arg(installed),
                                 QMessageBox::Ok);
}

void LibraryDownloadDialog::showStatusMessage(QString message, int type)
{
    // A message from the installation thread is sent back through the queued signal and handled
    // again on the dialog's thread.
    if (QThread::currentThread() != thread()) {
        emit statusMessageAvailable(message, type);
        return;
    }
    static const QString lines[] = {QStringLiteral("[info] %1"),
                                    QStringLiteral("[success] <span style='color: darkgreen;'>%1</span>"),
                                    QStringLiteral("[error] <span style='color: darkred;'>%1</span>")};
    // Type 0 means info, 1 success and 2 error, and other values are clamped, so 5 shows as an
    // error. The message is escaped because the details view renders markup.
    ui->details->append(lines[qBound(0, type, 2)].arg(message.toHtmlEscaped()));
    // The view scrolls to the newest line.
    ui->details->verticalScrollBar()->setValue(ui->details->verticalScrollBar()->maximum());
}
