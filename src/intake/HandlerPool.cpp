/*
 * Runs queued jobs on a fixed set of threads that all wait on one condition variable: run() queues
 * a job and wakes one thread, and finish() sets the flag, wakes every thread and joins them once
 * the queue is empty.
 */
#include "intake/HandlerPool.h"

#include <algorithm>

namespace kelvora::intake {

HandlerPool::HandlerPool(unsigned threads) {
    // A count of 0 still gives one thread, so a queued job always has a runner.
    m_threads.reserve(std::max(1u, threads));
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        m_threads.emplace_back([this] { work(); });
}

HandlerPool::~HandlerPool() {
    finish();
}

void HandlerPool::run(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_finishing) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    job();
}

void HandlerPool::finish() {
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void HandlerPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_finishing || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // finishing, and nothing left to run
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The lock is dropped while the job runs, so run() and the other workers are not held up
        // meanwhile.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace kelvora::intake
