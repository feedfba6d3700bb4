#pragma once

#include "modaldialogs.h"

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// Answers each message box that comes up modally with the next of the given
// buttons, and keeps the texts of the boxes it answered.
class MessageBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers);

    QStringList texts;

private:
    void answer();

    QList<QMessageBox::StandardButton> m_answers;
    std::unique_ptr<modal::PendingAnswer> m_pending;
    QTimer m_timer;
};
