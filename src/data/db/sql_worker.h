#pragma once

// The database's own thread: it runs one job at a time, in the order they were posted. A coroutine
// awaits a job with `WorkerCall` and resumes on its own thread once the job is done; an exception
// thrown by the job comes back to it there.

#include <QThread>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class SqlWorker {
public:
    SqlWorker() = default;
    // Stops the thread once the job in hand is done. Posted jobs each belong to a suspended caller
    // that keeps the worker alive, so none is left waiting here.
    ~SqlWorker();
    SqlWorker(const SqlWorker &) = delete;
    SqlWorker &operator=(const SqlWorker &) = delete;

    // Queues a job; the thread starts with the first one.
    void post(std::function<void()> job);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

class WorkerCall {
public:
    WorkerCall(SqlWorker &worker, std::function<void()> job) : m_worker(worker), m_job(std::move(job)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const {
        if (m_error) std::rethrow_exception(m_error);
    }

private:
    SqlWorker &m_worker;
    std::function<void()> m_job;
    std::exception_ptr m_error;
};
