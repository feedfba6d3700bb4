/*
 * Builds a top-level main window from the generated form around the processing widget. It forwards
 * the widget's save request and withdraws any status notice whenever the widget's result changes.
 * Its tool bar and its Extras menu reuse actions that the processing widget already owns, found by
 * object name.
 */
#include "spectrumanalysiswindow.h"
#include "ui_spectrumanalysiswindow.h"

#include "geometryrestore.h"
#include "spectrumprocessingwidget.h"

#include <QCloseEvent>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

SpectrumAnalysisWindow::SpectrumAnalysisWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::DialogSearchLib)
{
    new GeometryRestore(this, QStringLiteral("DialogSearchLibMain"));
    // Adding Qt::Window keeps it a separate top-level window even when it is given a parent.
    setWindowFlags(windowFlags() | Qt::Window);
    ui->setupUi(this);
    connect(ui->widget, &SpectrumProcessingWidget::saveRequested, this, &SpectrumAnalysisWindow::saveRequested);
    connect(ui->widget, &SpectrumProcessingWidget::resultChanged, this, [this] { showNotice(QString()); });

    // The actions belong to the processing widget, so the tool bar and the menu show the same
    // action objects and stay in step with them.
    auto action = [this](const char *name) { return ui->widget->findChild<QAction *>(QLatin1String(name)); };
    ui->toolBar->addAction(action("actionClearSelected"));
    ui->toolBar->addSeparator();
    ui->toolBar->addAction(action("actionResetZoom"));
    ui->toolBar->addAction(action("actionAutoYZoom"));

    auto *extras = new QToolButton(this);
    extras->setText(tr("Extras ..."));
    extras->setPopupMode(QToolButton::InstantPopup);
    extras->setIcon(QIcon(QStringLiteral(":/icons/mode-preview.png")));
    extras->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *menu = new QMenu(extras);
    menu->addAction(action("actionShowScatter"));
    menu->addAction(action("actionStartLCSearch"));
    extras->setMenu(menu);
    ui->toolBar->addSeparator();
    ui->toolBar->addWidget(extras);
}

SpectrumAnalysisWindow::~SpectrumAnalysisWindow()
{
    delete ui;
}

SpectrumProcessingWidget *SpectrumAnalysisWindow::processingWidget() const
{
    return ui->widget;
}

// The status bar comes with the first notice.
void SpectrumAnalysisWindow::showNotice(const QString &text)
{
    // statusBar() creates a bar when there is none. Withdrawing only looks one up, so an empty
    // notice never adds a status bar.
    if (!text.isEmpty())
        statusBar()->showMessage(text);
    else if (auto *bar = findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
        bar->clearMessage();
}

void SpectrumAnalysisWindow::closeEvent(QCloseEvent *event)
{
    // Listeners hear of the close before the event is accepted.
    emit dialogClosed();
    event->accept();
}
