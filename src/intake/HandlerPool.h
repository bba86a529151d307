#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvora::intake {

/// A few long-lived threads for the handlers that may wait (a reading is flushed to disk
/// before its reply), so that the server's event threads, which serve every other
/// connection, never wait with them. The threads exist before the first request: a thread
/// started per request queues behind whatever else keeps the processor busy.
class HandlerPool {
public:
    explicit HandlerPool(unsigned threads);
    ~HandlerPool(); // finish()
    HandlerPool(const HandlerPool &) = delete;
    HandlerPool &operator=(const HandlerPool &) = delete;

    // Runs `job` on one of the threads; once finish() has begun, on the calling thread, so
    // that every job handed in runs to its end.
    void run(std::function<void()> job);
    // Runs the jobs already handed in, then ends the threads. Waits for them.
    void finish();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_finishing = false;
    std::vector<std::thread> m_threads; // last: started once the members above exist
};

} // namespace kelvora::intake
