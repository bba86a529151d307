#pragma once
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvora::highchart {

class PageGenerator;

/// Runs the page generation on a thread of its own, so the reading path only leaves a request
/// and the Sender's reply never waits for the page. A reading's request waits until no other
/// reading has come for a short settling time, so a run does not compete with a reading still
/// being answered and a burst of readings costs one run; the tab and the watchdog are served at
/// once. Requests that arrive while a run is under way are merged into one more run, and a run
/// waits until the reading being processed is done.
/// Owned by the application object; stop() before the generator goes.
class PageWorker : public QObject {
    Q_OBJECT
public:
    // Who asked: they differ in what happens to a failure and to the finished page.
    enum Origin : unsigned {
        AfterReading = 1, // failures ignored
        Watchdog = 2,     // failures go to the general error report
        TabShown = 4,     // failures ignored
    };

    explicit PageWorker(PageGenerator &generator, QObject *parent = nullptr);
    // Quiet time after a reading's request before its run starts.
    static constexpr std::chrono::milliseconds SettleTime{25};
    // A steady stream of readings still gets a page this often.
    static constexpr std::chrono::milliseconds MaxSettleTime{1000};
    ~PageWorker() override;

    // Any thread; returns at once.
    void request(unsigned origins);
    // Waits until every request made so far has been run (tests, close sequence).
    void waitIdle();
    void stop();

Q_SIGNALS:
    // After every run, from the worker's thread; `origins` are the requests it served. A run
    // that stopped quietly (nothing to show) is not a failure.
    void pageFinished(unsigned origins, bool failed);
    void generationError(const QString &text); // a failed run that the watchdog asked for

private:
    void run();

    PageGenerator &m_generator;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    unsigned m_pending = 0;
    quint64 m_requests = 0; // requests so far, to see whether one came while settling
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace kelvora::highchart
