#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// The named child of a dialog; aborts the test program when it is missing.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// Runs answer on the next modal widget of type T, polling until it is up.
template <typename T>
void answerNextModal(const std::function<void(T *)> &answer, int attemptsLeft = 400)
{
    QTimer::singleShot(25, [answer, attemptsLeft] {
        if (auto *modal = qobject_cast<T *>(QApplication::activeModalWidget()))
            answer(modal);
        else if (attemptsLeft > 0)
            answerNextModal<T>(answer, attemptsLeft - 1);
    });
}
