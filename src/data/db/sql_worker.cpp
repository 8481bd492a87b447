/*
 * Runs posted jobs in order on one lazily started thread and hands results back to coroutines. A
 * job awaited through WorkerCall runs on that thread, and the caller's resumption is then queued
 * to its home thread.
 */
#include "data/db/sql_worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>

SqlWorker::~SqlWorker() {
    {
        // The flag changes under the mutex so the loop cannot test it, miss the notification and
        // sleep on.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread) m_thread->wait();
}

void SqlWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread) {
            m_thread.reset(QThread::create([this] { loop(); }));
            m_thread->setObjectName(QStringLiteral("tavrilo-database"));
            m_thread->start();
        }
    }
    m_wake.notify_one();
}

void SqlWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Empty after the wait means stopping, so jobs still queued run before the thread
            // ends.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs unlocked, so other threads can post meanwhile.
        job();
    }
}

void WorkerCall::await_suspend(std::coroutine_handle<> awaiting) {
    // The awaiting coroutine resumes on the thread it awaited on; that thread's event dispatcher
    // lives as long as the thread, so it can carry the resumption.
    QObject *home = QAbstractEventDispatcher::instance();
    if (!home) home = QCoreApplication::instance();
    m_worker.post([this, awaiting, home] {
        try {
            m_job();
        } catch (...) {
            m_error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            home, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    });
}
