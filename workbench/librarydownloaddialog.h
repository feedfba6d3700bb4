#pragma once

#include "pathmanager.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QSharedPointer>
#include <QVector>

#include <atomic>
#include <memory>

class QNetworkReply;
class QSaveFile;

namespace Ui {
class LibraryDownloadDialog;
}

// Shows the licence terms of the given libraries, then downloads each
// library's archive beside its folder and installs it on the thread pool,
// which makes it the folder's "data.zip": one download and one installation
// at a time. A failed or cancelled library keeps its earlier installation.
class LibraryDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LibraryDownloadDialog(const QVector<LibraryPathEntry> &libraries, QWidget *parent = nullptr);
    // Waits for a running installation.
    ~LibraryDownloadDialog() override;

    // The installed libraries as plain folder entries.
    QVector<LibraryPathEntry> installedLibraryFolders() const;

    void accept() override;
    // Stops everything: aborts the download, drops the queued libraries and
    // waits for a running installation, whose library is not returned.
    void reject() override;

signals:
    void statusMessageAvailable(QString message, int type);

private slots:
    void queueDownloadNext();
    void downloadNext();
    void checkLibrariesExist();
    void installNext();
    void updateProgress();
    void installCompleted();
    void showDownloadProgress(qlonglong received, qlonglong total);
    void writeDownloadedData();
    void downloadFinished();
    void downloadFailed();
    // type: 0 info, 1 success, 2 error. Safe to call from any thread.
    void showStatusMessage(QString message, int type);

private:
    bool isReplacementDeclined(const LibraryPathEntry &entry);
    bool installLibrary(LibraryPathEntry entry);
    // Reports the head's download as failed and moves on to the next one.
    void failHead(const QString &reason);
    void stopInstallation();
    // Fails the downloaded libraries not yet installed, waits for a running
    // installation and deletes the archives that were not installed.
    void dropDownloadedLibraries();

    std::unique_ptr<Ui::LibraryDownloadDialog> ui;
    QVector<LibraryPathEntry> pendingDownloads;
    QVector<LibraryPathEntry> downloadedLibraries;
    QVector<LibraryPathEntry> installedLibraries;
    QVector<LibraryPathEntry> failedLibraries;
    // Folder names of the failed libraries by the step that failed, for the
    // status lines.
    QStringList failedDownloads;
    QStringList failedInstallations;
    QNetworkAccessManager network;
    QSharedPointer<QNetworkReply> reply;
    // The archive being downloaded, under a temporary name until complete.
    std::unique_ptr<QSaveFile> downloadFile;
    QString downloadWriteError;
    QFutureWatcher<bool> installWatcher;
    std::atomic<bool> cancelled{false};
};
