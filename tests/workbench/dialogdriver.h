#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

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
    QTimer m_timer;
};
