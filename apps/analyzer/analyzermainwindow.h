#pragma once

#include "geometryrestore.h"

#include <QMainWindow>
#include <QPointer>
#include <QSharedPointer>

class LibraryManagementDialog;
class RLibrary;

namespace Ui {
class AnalyzerMainWindow;
}

// Quilmet's window: one processing widget on the process-wide library, with
// opening and closing of spectrum files, plot pictures, the library manager,
// languages, the about box and the requests for more or no windows.
class AnalyzerMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    AnalyzerMainWindow(QSharedPointer<RLibrary> library, QWidget *parent = nullptr);
    ~AnalyzerMainWindow() override;

    QSharedPointer<RLibrary> sharedLibrary() const;

    void loadSpectrum(const QString &path);
    void openSpectrumFile();
    void saveGraphPicture();
    void updateWindowTitle(const QString &path);
    void openLibraryManagerIfEmpty();

signals:
    void newWindowRequested();
    void quitRequested();

private:
    void takeWidgetActions();
    void showLibraryManager();
    void showAbout();

    Ui::AnalyzerMainWindow *ui;
    GeometryRestore geometryRestore;
    QSharedPointer<RLibrary> library;
    QPointer<LibraryManagementDialog> libraryDialog; // exists while it is open
};
