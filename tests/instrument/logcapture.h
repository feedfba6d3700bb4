#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Records every log line of the process while it lives; earlier handlers
// still see them.
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    QList<Line> lines() const;
    // The texts of one category (all levels), in order.
    QStringList texts(const QString &category) const;
    QStringList warnings() const;
    // Lines of the type whose text contains the fragment.
    int count(QtMsgType type, const QString &fragment = QString()) const;
    void clear();
};
