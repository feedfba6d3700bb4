#pragma once

#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent>

// Occupies every thread of a pool until released; always releases and waits
// for its tasks, also when a check ends the test early.
class PoolBlockers
{
public:
    explicit PoolBlockers(QThreadPool *pool)
    {
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            m_tasks.append(QtConcurrent::run(pool, [this] { m_release.acquire(); }));
    }
    ~PoolBlockers() { release(); }

    void release()
    {
        m_release.release(m_tasks.size());
        for (QFuture<void> &task : m_tasks)
            task.waitForFinished();
        m_tasks.clear();
    }

private:
    QSemaphore m_release;
    QVector<QFuture<void>> m_tasks;
};
