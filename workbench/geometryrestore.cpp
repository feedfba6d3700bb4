#include "geometryrestore.h"

#include "logcategories.h"
#include "screenfit.h"
#include "windowframewatcher.h"

#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int saveDelayMs = 50;

void collectSplitters(const QObject *parent, QList<QSplitter *> *found)
{
    for (QObject *child : parent->children()) {
        if (auto *splitter = qobject_cast<QSplitter *>(child))
            found->append(splitter);
        if (child->isWidgetType())
            collectSplitters(child, found);
    }
}

QString sizesText(const QList<int> &sizes)
{
    QString text;
    for (int size : sizes)
        text += QString::number(size) + QLatin1Char(',');
    return text;
}

} // namespace

GeometryRestore::GeometryRestore(QWidget *widget, const QString &settingsGroup)
    : QObject(widget)
    , widget(widget)
    , settingsGroup(settingsGroup)
{
    widget->installEventFilter(this);
    saveTimer.setSingleShot(true);
    saveTimer.setInterval(saveDelayMs);
    connect(&saveTimer, &QTimer::timeout, this, &GeometryRestore::saveGeometry);
    connect(new WindowFrameWatcher(widget, this), &WindowFrameWatcher::frameMayHaveChanged, this,
            &GeometryRestore::followWindowManager);
}

void GeometryRestore::restoreGeometry()
{
    qCDebug(lcUiGeneral) << "restoring geometry:" << settingsGroup;
    restoring = true;
    QSettings settings;
    settings.beginGroup(settingsGroup);
    const QByteArray geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
    if (widget) {
        widget->restoreGeometry(geometry);
        // The first size or a geometry saved on another screen may not fit this one.
        if (widget->isWindow() && livingNeighbours().isEmpty())
            fitWindowIntoScreen(widget);
        else if (widget->isWindow())
            placeClearOfNeighbours();
    }
    restoring = false;
    restored = true;
}

void GeometryRestore::followWindowManager()
{
    if (restoring)
        return;
    if (heldPlace)
        takeHeldPlace();
    else
        fitFramedWindow();
}

// The window manager adds its frame after the first show, and may tell its
// parts one after another, however late; the frame watcher and the moves and
// resizes of the widget and its native window tell of each. The fit at the
// restore could only estimate the frame, so the framed window is fitted
// again until it lies inside, and again at each new frame; each fit is saved
// as a move would be. A window the user moves later is left where it is,
// unless its title bar went above the screen, where no mouse can reach it.
void GeometryRestore::fitFramedWindow()
{
    if (restoring || !restored || heldPlace || !widget || !widget->isWindow() || !widget->isVisible()
        || !widget->windowHandle())
        return;
    const QMargins margins = widget->windowHandle()->frameMargins();
    if (margins.isNull())
        return;
    const int frameTop = widget->geometry().top() - margins.top();
    const bool titleBarAbove = frameTop < widget->screen()->availableGeometry().top();
    if (margins == fittedFrame && framedInside && !titleBarAbove)
        return;
    fittedFrame = margins;
    restoring = true;
    framedInside = !fitWindowIntoScreen(widget);
    restoring = false;
    saveTimer.start();
}

// Fitted into the screen and clear of the neighbours, from where the
// restore or the last show left the window; held there until it is shown.
void GeometryRestore::placeClearOfNeighbours()
{
    const QRect fitted = fittedIntoScreen(widget, widget->geometry());
    const QRect place = placeClearOf(widget, fitted, livingNeighbours());
    if (place != fitted)
        qCDebug(lcUiGeneral) << "placed beside its neighbours:" << settingsGroup << place;
    if (place != widget->geometry())
        widget->setGeometry(place);
    heldPlace = place;
}

// The window manager has framed the window and shown it: its own placing is
// over. It may show it where a step of its framing or an earlier request
// put it, so the held place is asked for again, fitted with the real frame
// and clear of the neighbours as they are now.
void GeometryRestore::takeHeldPlace()
{
    if (!widget || !widget->isVisible() || !widget->windowHandle() || !widget->windowHandle()->isExposed()
        || widget->windowHandle()->frameMargins().isNull())
        return;
    const QRect shown = widget->geometry();
    const QRect place = placeClearOf(widget, fittedIntoScreen(widget, *heldPlace), livingNeighbours());
    heldPlace.reset();
    if (shown != place)
        qCDebug(lcUiGeneral) << "shown elsewhere than placed:" << settingsGroup << shown << "moved to" << place;
    restoring = true;
    widget->setGeometry(place);
    restoring = false;
    saveTimer.start();
}

QVector<const QWidget *> GeometryRestore::livingNeighbours() const
{
    QVector<const QWidget *> living;
    for (const QPointer<const QWidget> &neighbour : neighbours)
        if (neighbour)
            living.append(neighbour.data());
    return living;
}

void GeometryRestore::saveGeometry()
{
    qCDebug(lcUiGeneral) << "saving geometry:" << settingsGroup << (widget ? widget->geometry() : QRect());
    if (!widget) {
        qCWarning(lcUiGeneral) << "Widget destroyed before GeometryRestore object was destroyed";
        return;
    }
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("Geometry"), widget->saveGeometry());
    QList<QSplitter *> splitters;
    collectSplitters(widget, &splitters);
    settings.beginWriteArray(QStringLiteral("splitters"), splitters.size());
    for (int i = 0; i < splitters.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("sizes"), sizesText(splitters[i]->sizes()));
    }
    settings.endArray();
}

bool GeometryRestore::eventFilter(QObject *watched, QEvent *event)
{
    if (restoring)
        return false;
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (watched != widget) {
        if (moved || event->type() == QEvent::Expose)
            followWindowManager();
        return false;
    }
    if (event->type() == QEvent::Show && !restored) {
        qCDebug(lcUiGeneral) << "restoring geometry on show:" << settingsGroup;
        restoreGeometry();
        if (widget->isWindow() && widget->windowHandle())
            widget->windowHandle()->installEventFilter(this);
    } else if (event->type() == QEvent::Show && widget->isWindow() && !livingNeighbours().isEmpty()) {
        restoring = true;
        placeClearOfNeighbours();
        restoring = false;
    } else if (moved && widget && widget->isVisible()) {
        fitFramedWindow();
        qCDebug(lcUiGeneral) << "storing geometry on resize:" << settingsGroup;
        saveTimer.start();
    }
    return false;
}
