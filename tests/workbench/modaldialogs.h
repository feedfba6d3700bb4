#pragma once

// Answering modal dialogs from tests. A dialog that nobody can answer, or that
// stays open after its answer, ends the test program at once with the
// dialog's title, instead of leaving the test waiting in exec() for ever.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The named child of a dialog; aborts the test program when it is missing.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

namespace modal {

constexpr int pollInterval = 25;
// How long an answer waits for its dialog to come up.
constexpr int appearTimeout = 60000;
// How long another dialog may stand on top while an answer waits for its own.
constexpr int foreignTimeout = 10000;
// How long an answered dialog may stay the topmost one.
constexpr int closeTimeout = 5000;
// How long an answered dialog may stay open under dialogs of its own.
constexpr int nestedTimeout = 60000;
// How long a message box or file dialog may stand open while no answer waits.
constexpr int unansweredTimeout = 5000;

[[noreturn]] inline void fail(const char *why, QWidget *dialog)
{
    qFatal("%s: \"%s\" (%s)", why, qPrintable(dialog->windowTitle()), dialog->metaObject()->className());
}

inline int &pendingAnswers()
{
    static int count = 0;
    return count;
}

// Fails when a message box or a file dialog, which only a user closes, stands
// open while no answer waits for a dialog.
inline void watchForUnansweredDialogs()
{
    static QPointer<QTimer> watchdog;
    if (watchdog)
        return;
    watchdog = new QTimer(qApp);
    QObject::connect(watchdog, &QTimer::timeout, [] {
        static QPointer<QWidget> seen;
        static int unansweredMs = 0;
        QWidget *top = QApplication::activeModalWidget();
        const bool waitsForUser = qobject_cast<QMessageBox *>(top) || qobject_cast<QFileDialog *>(top);
        if (!waitsForUser || top != seen || pendingAnswers() > 0) {
            seen = top;
            unansweredMs = 0;
            return;
        }
        unansweredMs += pollInterval;
        if (unansweredMs >= unansweredTimeout)
            fail("nobody answers the dialog", top);
    });
    watchdog->start(pollInterval);
}

// Counts as an answer waiting for its dialog for as long as it lives.
class PendingAnswer
{
public:
    PendingAnswer()
    {
        ++pendingAnswers();
        watchForUnansweredDialogs();
    }
    ~PendingAnswer() { --pendingAnswers(); }
    PendingAnswer(const PendingAnswer &) = delete;
    PendingAnswer &operator=(const PendingAnswer &) = delete;
};

// Polls until the answered dialog has closed; fails when it stays open.
inline void expectClosed(const QPointer<QWidget> &dialog, int onTopMs = 0, int openMs = 0)
{
    QTimer::singleShot(pollInterval, [dialog, onTopMs, openMs] {
        if (!dialog || !dialog->isVisible())
            return;
        QWidget *top = QApplication::activeModalWidget();
        const int onTop = top == dialog ? onTopMs + pollInterval : 0;
        if (onTop >= closeTimeout)
            fail("dialog still open after it was answered", dialog);
        if (openMs >= nestedTimeout)
            fail("dialog above an answered one was never answered", top ? top : dialog.data());
        expectClosed(dialog, onTop, openMs + pollInterval);
    });
}

template <typename T>
void pollForModal(const std::function<void(T *)> &answer, const QString &title,
                  std::shared_ptr<PendingAnswer> pending, int waitedMs, int foreignMs)
{
    QTimer::singleShot(pollInterval, [=]() mutable {
        QWidget *top = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<T *>(top);
        if (dialog && (title.isEmpty() || dialog->windowTitle() == title)) {
            // Watched from before the answer, which may open dialogs of its own.
            expectClosed(dialog);
            pending.reset();
            answer(dialog);
            return;
        }
        const int foreign = top ? foreignMs + pollInterval : 0;
        if (foreign >= foreignTimeout)
            fail(qPrintable(QStringLiteral("waited for a %1%2, but another dialog is open")
                                .arg(QString::fromLatin1(T::staticMetaObject.className()),
                                     title.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(title))),
                 top);
        if (waitedMs < appearTimeout)
            pollForModal<T>(answer, title, pending, waitedMs + pollInterval, foreign);
    });
}

} // namespace modal

// Runs answer on the next modal widget of type T (with the given title, when
// one is given), polling until it is up, and expects the answer to close it.
template <typename T>
void answerNextModal(const std::function<void(T *)> &answer, const QString &title = QString())
{
    modal::pollForModal<T>(answer, title, std::make_shared<modal::PendingAnswer>(), 0, 0);
}

// What a file dialog showed when it was answered.
struct FileDialogSeen
{
    bool shown = false;
    QString title;
    QString directory;
    QString selected;
    QStringList filters;
};

// Answers the next file dialog with path, or cancels it when path is empty.
inline void answerFileDialog(const QString &path, FileDialogSeen *seen = nullptr)
{
    answerNextModal<QFileDialog>([path, seen](QFileDialog *dialog) {
        if (seen) {
            seen->shown = true;
            seen->title = dialog->windowTitle();
            seen->directory = dialog->directory().absolutePath();
            seen->selected = dialog->selectedFiles().value(0);
            seen->filters = dialog->nameFilters();
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // selectFile() leaves the name field alone while it has the focus.
        child<QLineEdit>(dialog, "fileNameEdit")->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}
