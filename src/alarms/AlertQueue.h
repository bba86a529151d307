#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvora::alarms {

/// Runs alert sends one after another on a worker thread of its own, so that neither the
/// reading path nor the GUI thread ever waits for a mail host or a push server. Jobs run in
/// the order they were posted; an exception thrown by a job is swallowed (jobs report their
/// own failures).
class AlertQueue {
public:
    using Job = std::function<void()>;

    AlertQueue();
    ~AlertQueue(); // closes with no grace and no abort hook: waits for the job in flight
    AlertQueue(const AlertQueue &) = delete;
    AlertQueue &operator=(const AlertQueue &) = delete;

    // Queues a job; false (and the job is dropped) once the queue is closing.
    bool post(Job job);
    // Blocks until every job posted so far has run.
    void waitIdle();
    // Takes no more jobs and lets the queued ones run for up to `grace`. What is still
    // running then is cut short through `abort`, jobs not yet started are dropped, and the
    // worker ends. Safe to call more than once.
    void close(std::chrono::milliseconds grace, const std::function<void()> &abort = {});

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job was posted, or the queue closes
    std::condition_variable m_idle; // a job has finished
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_closing = false;
    std::thread m_worker;
};

} // namespace kelvora::alarms
