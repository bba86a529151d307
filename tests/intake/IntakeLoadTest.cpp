// Many Senders at once while hundreds of idle and slow connections sit on the server: every
// accepted reading is processed exactly once, with its own values.
#include "intake/IntakeTestServer.h"

#include <Sender.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using kelvora::intake::test::IntakeTestServer;
using namespace std::chrono_literals;

namespace {

// Counts the connections the server has taken on.
class ConnectionCounter {
public:
    void changed(bool opened) {
        std::lock_guard lock(m_mutex);
        m_open += opened ? 1 : -1;
        if (opened)
            ++m_accepted;
        m_cv.notify_all();
    }
    bool waitForAccepted(int count) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, 30s, [&] { return m_accepted >= count; });
    }
    int accepted() {
        std::lock_guard lock(m_mutex);
        return m_accepted;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_open = 0;
    int m_accepted = 0;
};

// A client socket connected from `source` (an address of 127.0.0.0/8) to 127.0.0.1:port.
int connectFrom(const char *source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class LoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        s.writeWebFile(QStringLiteral("sample.htm"), "<html></html>");
        s.server.stop();
        s.server.setConnectionObserver([this](bool opened) { counter.changed(opened); });
        ASSERT_TRUE(s.server.start(QStringLiteral("127.0.0.1"), 0));
    }
    void TearDown() override {
        for (int fd : sockets)
            ::close(fd);
    }
    ConnectionCounter counter; // before the server: its event threads report here until it stops
    IntakeTestServer s;
    std::vector<int> sockets;
};

TEST_F(LoadFixture, EightSendersAmongTwoHundredIdleAndSlowConnections) {
    // 200 stuck clients from eight other addresses: even ones say nothing, odd ones trickle a
    // never-ending request header.
    std::vector<int> trickling;
    for (int i = 0; i < 200; ++i) {
        const std::string source = "127.0.0." + std::to_string(10 + i % 8);
        const int fd = connectFrom(source.c_str(), s.port());
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        if (i % 2) {
            ::send(fd, "GET /sample.htm HTTP/1.1\r\n", 26, MSG_NOSIGNAL);
            trickling.push_back(fd);
        }
    }
    ASSERT_TRUE(counter.waitForAccepted(200)) << counter.accepted();

    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stop = false;
    std::thread trickler([&] {
        static const char header[] = "X-Slow: 1\r\n";
        for (size_t at = 0;; at = (at + 1) % (sizeof header - 1)) {
            for (int fd : trickling)
                ::send(fd, header + at, 1, MSG_NOSIGNAL);
            std::unique_lock lock(stopMutex);
            if (stopCv.wait_for(lock, 100ms, [&] { return stop; }))
                return;
        }
    });

    // Each reading's values are tied to its sequence number; PlotAndSave takes a little time,
    // so readings overlap.
    s.processor.onPlot = [] { std::this_thread::sleep_for(50us); };
    const auto report = kelvora::sender::runLoad({"127.0.0.1", s.port(), ""}, "Fridge", 2000, 8);
    {
        std::lock_guard lock(stopMutex);
        stop = true;
    }
    stopCv.notify_all();
    trickler.join();

    for (const std::string &e : report.errors)
        ADD_FAILURE() << e;
    EXPECT_EQ(report.accepted, 2000);
    EXPECT_EQ(report.failed, 0);
    ASSERT_EQ(s.processor.calls, 2000);
    EXPECT_TRUE(s.processor.lockWasHeld);
    std::map<int, int> times;
    int mixed = 0;
    for (const auto &seen : s.processor.seen) {
        const auto n = kelvora::sender::sequenceNumber(seen.LeftText.toStdString(),
                                                       seen.RightText.toStdString());
        const auto sent = kelvora::sender::sequenceReading(n.value_or(0));
        if (!n || seen.RssiText.toStdString() != sent.rssi ||
            seen.LeftValue != seen.LeftText.toFloat() ||
            seen.RightValue != seen.RightText.toFloat()) {
            ++mixed;
            continue;
        }
        ++times[*n];
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(times.size(), 2000u);
    for (const auto &[n, count] : times)
        EXPECT_EQ(count, 1) << "reading " << n;
    EXPECT_EQ(s.state.ServerBusy, 0);
}

TEST_F(LoadFixture, OneAddressGetsNoMoreThanItsShareOfConnections) {
    const int limit = static_cast<int>(s.server.limits().perAddressLimit);
    for (int i = 0; i < limit + 5; ++i) {
        const int fd = connectFrom("127.0.0.30", s.port());
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
    }
    // The connections over the limit are closed at once; the others stay open.
    int closed = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<pollfd> fds;
    for (int fd : sockets)
        fds.push_back({fd, POLLIN, 0});
    while (closed < 5 && std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds.data(), fds.size(), 1000) <= 0)
            continue;
        for (pollfd &p : fds) {
            char byte;
            if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP)) && ::recv(p.fd, &byte, 1, 0) <= 0) {
                ++closed;
                p.fd = -1;
            }
        }
    }
    EXPECT_EQ(closed, 5);
    // The last of those within the limit may be reported after the refusals were seen.
    EXPECT_TRUE(counter.waitForAccepted(limit));
    EXPECT_EQ(counter.accepted(), limit);
    // The Sender, from its own address, is still served.
    kelvora::sender::Sender sender({"127.0.0.1", s.port(), ""}, "Fridge");
    EXPECT_EQ(sender.wake({"21.5", "3.9", "-60", ""}).data.status, 200);
}

} // namespace

namespace {

// Clients that hold as many connections as they can from several addresses and send one
// header line a second, never finishing the request; a connection the server ends is opened
// again. Records how long each of them was allowed to live.
class Tricklers {
public:
    Tricklers(int port, int addresses, int perAddress) : m_port(port) {
        for (int a = 0; a < addresses; ++a)
            for (int i = 0; i < perAddress; ++i)
                m_slots.push_back({"127.0.0." + std::to_string(2 + a)});
    }
    ~Tricklers() { stop(); }

    void start(std::chrono::milliseconds span) {
        m_thread = std::thread([this, span] { run(span); });
    }
    void stop() {
        if (m_thread.joinable())
            m_thread.join();
        for (Slot &slot : m_slots)
            if (slot.fd >= 0)
                ::close(slot.fd);
        m_slots.clear();
    }
    // Lifetimes of the connections the server ended after taking them (refused ones excluded).
    std::vector<double> cutLifetimes() const { return m_cut; }
    double longestOpen() const { return m_longestOpen; }

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        std::string source;
        int fd = -1;
        Clock::time_point opened{};
        Clock::time_point nextLine{};
        int lines = 0;
    };

    void open(Slot &slot, Clock::time_point now) {
        slot.fd = connectFrom(slot.source.c_str(), m_port);
        slot.opened = now;
        slot.lines = 0;
        slot.nextLine = now; // the request line at once, then a header line a second
    }

    void run(std::chrono::milliseconds span) {
        const Clock::time_point end = Clock::now() + span;
        for (Slot &slot : m_slots)
            open(slot, Clock::now());
        while (Clock::now() < end) {
            std::vector<pollfd> fds;
            for (Slot &slot : m_slots)
                fds.push_back({slot.fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 100);
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < m_slots.size(); ++i) {
                Slot &slot = m_slots[i];
                const double age = std::chrono::duration<double>(now - slot.opened).count();
                m_longestOpen = std::max(m_longestOpen, slot.fd >= 0 ? age : 0.0);
                char byte;
                if (slot.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) &&
                    ::recv(slot.fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                    ::close(slot.fd);
                    slot.fd = -1;
                    if (slot.lines > 1) // it was taken and trickled: the server cut it
                        m_cut.push_back(age);
                    // A refused client tries again a little later, a cut one at once.
                    slot.nextLine = now + (slot.lines > 1 ? 0ms : 200ms);
                }
                if (slot.fd < 0 && now >= slot.nextLine) {
                    open(slot, now);
                } else if (slot.fd >= 0 && now >= slot.nextLine) {
                    const std::string line =
                        slot.lines == 0 ? std::string("GET /sample.htm HTTP/1.1\r\n")
                                        : "X-Trickle-" + std::to_string(slot.lines) + ": 1\r\n";
                    ::send(slot.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    ++slot.lines;
                    slot.nextLine = now + 1s;
                }
            }
        }
    }

    int m_port;
    std::vector<Slot> m_slots;
    std::thread m_thread;
    std::vector<double> m_cut;
    double m_longestOpen = 0.0;
};

TEST_F(LoadFixture, TheSenderIsAnsweredWhileTricklingClientsFillTheTable) {
    // 17 addresses x 32 connections: more than the whole table.
    const kelvora::intake::ServerLimits limits = s.server.limits();
    Tricklers tricklers(s.port(), 17, 32);
    tricklers.start(10s);
    ASSERT_TRUE(counter.waitForAccepted(int(limits.connectionLimit - limits.reservedSlots)));

    kelvora::sender::Sender sender({"127.0.0.1", s.port(), "127.0.0.100"}, "Fridge");
    std::vector<double> waits;
    for (int i = 0; i < 8; ++i) {
        const auto began = std::chrono::steady_clock::now();
        const auto cycle = sender.wake(kelvora::sender::sequenceReading(i));
        waits.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        EXPECT_EQ(cycle.data.status, 200) << cycle.data.error;
        EXPECT_LE(s.server.connectionCount(), limits.connectionLimit);
        std::this_thread::sleep_for(800ms); // the Sender's pace, shortened
    }
    tricklers.stop();
    for (double w : waits)
        EXPECT_LT(w, 5.0) << "the Sender gives up after 5 s";
    EXPECT_EQ(s.processor.calls, 8);

    // Every trickling connection was ended by its request deadline, not kept alive by bytes.
    const std::vector<double> cut = tricklers.cutLifetimes();
    ASSERT_FALSE(cut.empty());
    const double deadline = limits.requestDeadlineMs / 1000.0;
    for (double lifetime : cut)
        EXPECT_LT(lifetime, deadline + 1.5);
    EXPECT_LT(tricklers.longestOpen(), deadline + 1.5);
}

} // namespace

namespace {

const std::string kReading = "/?id=Fridge&leftaxis=21.50&rightaxis=3.92&rssi=-67";

// Holds every reading inside PlotAndSave (under ReadingLock) until released.
class HeldReadings {
public:
    explicit HeldReadings(IntakeTestServer &s) {
        s.processor.onPlot = [this] {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_released; });
        };
    }
    ~HeldReadings() { release(); }
    bool waitForFirst() {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, 10s, [this] { return m_entered > 0; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_entered = 0;
    bool m_released = false;
};

// ServerBusy counts handlers in flight, also those waiting for ReadingLock; nothing signals
// that count, so it is polled.
bool waitForBusy(IntakeTestServer &s, int handlers) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (s.state.ServerBusy.load() < handlers)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(1ms);
    return true;
}

// Sends `text` on `fd`, then reads until the server closes; the reply's status line, or ""
// when nothing came within 5 s.
std::string sendAndReadStatus(int fd, const std::string &text) {
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
        return {};
    std::string reply;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply.substr(0, reply.find("\r\n"));
}

// A reading may wait for ReadingLock and the disk. Whatever event thread it lands on and
// however many wait, the file requests already open and those that come meanwhile are served.
TEST(ServerThreads, FilesAreServedWhileReadingsWait) {
    for (const unsigned eventThreads : {1u, 2u, 3u}) {
        SCOPED_TRACE(eventThreads);
        kelvora::intake::ServerLimits limits;
        limits.eventThreads = eventThreads;
        // Enough handler threads for every reading below: each one then waits inside the
        // handler, where ServerBusy counts it, whichever event thread took its connection.
        limits.handlerThreads = eventThreads + 2;
        ConnectionCounter counter; // outlives the server, whose event threads report to it
        IntakeTestServer s(QLocale(QLocale::English, QLocale::UnitedStates), limits);
        s.writeWebFile(QStringLiteral("chart1.jpg"), QByteArray(1000, 'j'));
        s.server.stop();
        s.server.setConnectionObserver([&counter](bool opened) { counter.changed(opened); });
        ASSERT_TRUE(s.server.start(QStringLiteral("127.0.0.1"), 0));

        // Unfinished file requests, on whichever threads took them, before any reading.
        std::vector<int> open;
        for (unsigned i = 0; i < 2 * eventThreads; ++i) {
            open.push_back(connectFrom("127.0.0.1", s.port()));
            ASSERT_GE(open.back(), 0);
            const std::string head = "GET /chart1.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            ASSERT_EQ(::send(open.back(), head.data(), head.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(head.size()));
        }
        ASSERT_TRUE(counter.waitForAccepted(static_cast<int>(open.size())));

        HeldReadings held(s);
        std::vector<std::future<kelvora::sender::HttpResult>> readings;
        readings.push_back(std::async(std::launch::async, [&s] { return s.get(kReading); }));
        ASSERT_TRUE(held.waitForFirst());
        // One more reading than there are event threads, all waiting for ReadingLock.
        for (unsigned i = 0; i < eventThreads + 1; ++i)
            readings.push_back(std::async(std::launch::async, [&s] { return s.get(kReading); }));
        ASSERT_TRUE(waitForBusy(s, static_cast<int>(readings.size())));

        for (int fd : open) {
            EXPECT_EQ(sendAndReadStatus(fd, "\r\n"), "HTTP/1.1 200 OK");
            ::close(fd);
        }
        kelvora::sender::HttpOptions quick;
        quick.timeoutMs = 5000;
        EXPECT_EQ(s.get("/chart1.jpg", quick).status, 200);
        EXPECT_EQ(s.state.ServerBusy, static_cast<int>(readings.size())); // all still waiting

        held.release();
        for (auto &reading : readings)
            EXPECT_EQ(reading.get().status, 200);
        EXPECT_EQ(s.processor.calls, static_cast<int>(readings.size()));
    }
}

// Readings that wait when the server stops, one of them given up by its client meanwhile:
// stop() lets each finish (its reading is recorded) and the server starts again cleanly.
TEST(ServerThreads, StopWaitsForReadingsInFlightEvenWhenTheirClientLeft) {
    IntakeTestServer s;
    auto held = std::make_unique<HeldReadings>(s);
    auto first = std::async(std::launch::async, [&s] { return s.get(kReading); });
    ASSERT_TRUE(held->waitForFirst());
    kelvora::sender::HttpOptions impatient;
    impatient.timeoutMs = 300;
    auto leaving = std::async(std::launch::async, [&] { return s.get(kReading, impatient); });
    auto waiting = std::async(std::launch::async, [&s] { return s.get(kReading); });
    ASSERT_TRUE(waitForBusy(s, 3));
    EXPECT_FALSE(leaving.get().ok); // its client is gone while its reading waits

    auto stopping = std::async(std::launch::async, [&s] { s.server.stop(); });
    EXPECT_EQ(stopping.wait_for(200ms), std::future_status::timeout); // readings in flight
    held->release();
    stopping.get();
    EXPECT_EQ(s.processor.calls, 3);
    EXPECT_EQ(s.state.ServerBusy, 0);
    for (auto *reply : {&first, &waiting}) {
        const kelvora::sender::HttpResult r = reply->get();
        EXPECT_TRUE(!r.ok || r.status == 200) << r.status; // answered, or cut by the stop
    }

    held.reset();
    s.processor.onPlot = nullptr;
    ASSERT_TRUE(s.server.start(QStringLiteral("127.0.0.1"), 0));
    EXPECT_EQ(s.get(kReading).status, 200);
    EXPECT_EQ(s.processor.calls, 4);
}

} // namespace
