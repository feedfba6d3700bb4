/*
 * Polls every 20 ms for a modal message box, records its text and clicks the next queued button on
 * it; while answers remain, a PendingAnswer keeps the unanswered-dialog watchdog from failing the
 * test.
 */
#include "dialogdriver.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxAnswerer::MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers)
    : m_answers(std::move(answers))
    , m_pending(m_answers.isEmpty() ? nullptr : std::make_unique<modal::PendingAnswer>())
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
    m_timer.start(20);
}

void MessageBoxAnswerer::answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || m_answers.isEmpty())
        return;
    texts.append(box->text());
    box->button(m_answers.takeFirst())->click();
    if (m_answers.isEmpty())
        m_pending.reset();
}
