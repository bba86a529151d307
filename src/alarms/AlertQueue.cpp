/*
 * Runs posted jobs on one worker thread that the constructor starts. post, waitIdle and close
 * share the job list and the running and closing flags under one mutex; m_wake wakes the worker
 * and m_idle tells waiters that a job has ended.
 */
#include "alarms/AlertQueue.h"

namespace kelvora::alarms {

AlertQueue::AlertQueue() : m_worker([this] { run(); }) {}

AlertQueue::~AlertQueue() {
    close(std::chrono::milliseconds::max());
}

bool AlertQueue::post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void AlertQueue::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

void AlertQueue::close(std::chrono::milliseconds grace, const std::function<void()> &abort) {
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_wake.notify_one();
    auto idle = [this] { return m_jobs.empty() && !m_running; };
    // The maximum grace means no deadline, so it waits without a timeout.
    const bool done = grace == std::chrono::milliseconds::max()
                          ? (m_idle.wait(lock, idle), true)
                          : m_idle.wait_for(lock, grace, idle);
    // On timeout, jobs not yet started are dropped and abort runs outside the lock, so the job it
    // cuts short can finish and the join below can return.
    if (!done) {
        m_jobs.clear();
        lock.unlock();
        if (abort)
            abort();
    } else {
        lock.unlock();
    }
    // A job that closes its own queue must not join itself; a second close finds the worker
    // already joined.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void AlertQueue::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_closing; });
        // While closing, the worker keeps running queued jobs until the list is empty.
        if (m_jobs.empty())
            return; // closing, nothing left
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
        }
        // The job's captures are released before relocking.
        job = nullptr;
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
}

} // namespace kelvora::alarms
