// Result table of SpectrumProcessingWidget: its filter and context menu.
#include "spectrumprocessingwidget.h"
#include "ui_spectrumprocessingwidget.h"

#include "dialogshownicepic.h"
#include "logcategories.h"
#include "mineralsortfilterproxymodel.h"
#include "newmineralpicdialog.h"
#include "nicepicinfos.h"
#include "nicepicwidget.h"
#include "rlibrary.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

namespace {

// Filters and re-sorts the library table from the two filter fields and updates the row count.
// Because the line-frequency histogram uses the visible rows, a filter change requests a redraw
// while it is shown. A context menu on a table row offers analysing that library spectrum, opening
// three mineral web sites, and showing or adding identification pictures for the row's mineral
// name. The menu is heap-allocated, deletes itself on close and does not block, so its actions
// capture the row, name and identifier by value.
const char *const rruffAddress = "https://rruff.info/";
const char *const mindatAddress = "https://www.mindat.org/";
const char *const mineralienatlasAddress = "https://www.mineralienatlas.de/";

// A failure to open the page is only logged.
void openWebPage(const QUrl &url, const char *failure)
{
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcUiGeneral) << failure;
}

} // namespace

// Keeps the part before the first '-' and percent-encodes it. For example, "ABC-2" becomes "ABC",
// and "a/b" becomes "a%2Fb", so the slash cannot start a new segment.
QUrl rruffPageUrl(const QString &rruffId)
{
    // The identifier comes from a file name: it may only add one path segment.
    const QString id = rruffId.section(QLatin1Char('-'), 0, 0);
    return QUrl(QLatin1String(rruffAddress) + QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

void SpectrumProcessingWidget::applyTableFilter()
{
    proxyModel->setFilter(ui->EditScrollToInput->text(), ui->elementFilter->text());
    updateSort();
    updateRowCountDisplay();
    if (ui->actionShowScatter->isChecked())
        requestUpdate(Redraw);
}

void SpectrumProcessingWidget::sampleInfoPictureMenuRequested(QPoint pos)
{
    const QModelIndex index = ui->TViewRaBib->indexAt(pos);
    // An invalid index maps to row -1, which the check below turns away.
    const int row = proxyModel->mapToSource(index).row();
    // Placeholder rows while the library loads are no library rows.
    if (!index.isValid() || !libraryLoaded() || row < 0 || row >= library->count())
        return;
    // Read from proxy columns 1 and 4 of the clicked row.
    const QString name = index.siblingAtColumn(1).data().toString();
    const QString rruffId = index.siblingAtColumn(4).data().toString();

    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *analyse = menu->addAction(tr("Dieses Spektrum analysieren"));
    menu->addSeparator();
    QAction *rruff = menu->addAction(tr("RRUFF-Seite im Browser anzeigen"));
    QAction *mindat = menu->addAction(tr("Mindat-Seite im Browser anzeigen"));
    QAction *atlas = menu->addAction(tr("Mineralienatlas-Seite im Browser anzeigen"));
    menu->addSeparator();
    QAction *showPicture = menu->addAction(tr("Erkennungs-Bild anzeigen"));
    QAction *addPicture = menu->addAction(tr("Erkennungs-Bild hinzufügen für %1").arg(name));
    qCDebug(lcUiGeneral) << "looking up picture collection for" << name;
    // Showing pictures is offered only when the collection for this name has any.
    showPicture->setEnabled(NicePicInfos(name).hasPictures());

    connect(analyse, &QAction::triggered, this,
            [this, row] { setSpectrum(library->spectrumData(row).normalizedToMaximum()); });
    connect(rruff, &QAction::triggered, this,
            [rruffId] { openWebPage(rruffPageUrl(rruffId), "RRUFF web page page could not be opened"); });
    connect(mindat, &QAction::triggered, this, [] {
        openWebPage(QUrl(QLatin1String(mindatAddress)), "Mindat web page could not be opened");
    });
    connect(atlas, &QAction::triggered, this, [] {
        openWebPage(QUrl(QLatin1String(mineralienatlasAddress)), "Mineralienatlas web page could not be opened");
    });
    connect(showPicture, &QAction::triggered, this, [name] {
        DialogShowNicePic dialog;
        dialog.nicePicWidget()->setMineralName(name);
        dialog.nicePicWidget()->setCurrentNumber(1);
        dialog.exec();
    });
    connect(addPicture, &QAction::triggered, this, [this, name] {
        // The shared dialog member is aimed at this mineral before the picture is added through
        // it.
        newPictureDialog->nicePicWidget()->setMineralName(name);
        NicePicInfos(name).addMineralPicture(newPictureDialog);
    });
    menu->popup(ui->TViewRaBib->viewport()->mapToGlobal(pos));
}
