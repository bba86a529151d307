/*
 * Runs page generation on the worker's single thread. request() merges origin bits into m_pending
 * under the mutex and wakes the thread. run() waits, settles when only readings are pending, takes
 * the bits and calls CreateHighChart outside the lock. waitIdle() and stop() coordinate through
 * the same mutex and two condition variables.
 */
#include "highchart/PageWorker.h"

#include "highchart/PageGenerator.h"

#include <exception>
#include <utility>

namespace kelvora::highchart {

PageWorker::PageWorker(PageGenerator &generator, QObject *parent)
    : QObject(parent), m_generator(generator), m_thread([this] { run(); }) {}

PageWorker::~PageWorker() {
    stop();
}

void PageWorker::request(unsigned origins) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        m_pending |= origins;
        ++m_requests;
    }
    m_wake.notify_one();
}

void PageWorker::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stop || (m_pending == 0 && !m_running); });
}

void PageWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_idle.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PageWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending != 0; });
        // Readings only: let a burst end (and the last reply leave) first, but not for ever.
        const auto latest = std::chrono::steady_clock::now() + MaxSettleTime;
        // Each new request changes m_requests and restarts the 25 ms wait; the loop gives up once
        // MaxSettleTime has passed since the wake.
        for (quint64 seen = m_requests;
             !m_stop && m_pending == AfterReading && std::chrono::steady_clock::now() < latest;
             seen = m_requests) {
            if (!m_wake.wait_for(lock, SettleTime, [&] { return m_stop || m_requests != seen; }))
                break;
        }
        if (m_stop)
            return;
        const unsigned origins = std::exchange(m_pending, 0u);
        m_running = true;
        // Unlocked during the run, so requests arriving meanwhile gather in m_pending and cause
        // exactly one further run.
        lock.unlock();
        QString error;
        try {
            m_generator.CreateHighChart();
        } catch (const std::exception &e) {
            error = QString::fromStdString(e.what());
        }
        if (!error.isEmpty() && (origins & Watchdog))
            Q_EMIT generationError(error);
        Q_EMIT pageFinished(origins, !error.isEmpty());
        lock.lock();
        m_running = false;
        // Waiters are released only when nothing arrived during the run.
        if (m_pending == 0)
            m_idle.notify_all();
    }
}

} // namespace kelvora::highchart
