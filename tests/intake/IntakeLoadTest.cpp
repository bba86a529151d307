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
    IntakeTestServer s;
    ConnectionCounter counter;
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
    EXPECT_EQ(counter.accepted(), limit);
    // The Sender, from its own address, is still served.
    kelvora::sender::Sender sender({"127.0.0.1", s.port(), ""}, "Fridge");
    EXPECT_EQ(sender.wake({"21.5", "3.9", "-60", ""}).data.status, 200);
}

} // namespace
