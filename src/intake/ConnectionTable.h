#pragma once
#include "intake/ServerLimits.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kelvora::intake {

/// The web server's open connections with their client addresses and deadlines. It decides
/// which new connections to take (a cap per address, and the last slots kept for addresses
/// that hold few), and a thread of its own ends every connection whose deadline has passed:
/// the request headers must be in within a fixed time from the accept, however slowly they
/// trickle, and the reply must be out within a fixed time after them.
class ConnectionTable {
public:
    using Clock = std::chrono::steady_clock;

    explicit ConnectionTable(const ServerLimits &limits);
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable &) = delete;
    ConnectionTable &operator=(const ConnectionTable &) = delete;

    // Whether a new connection from `address` (IPv4, host order) may be taken now.
    bool admit(std::uint32_t address) const;
    // A connection was taken (`key` names it until closed(); `fd` is its socket), on the
    // event thread that will serve it.
    void opened(const void *key, int fd, std::uint32_t address);
    // Its request headers are in: from now on the reply deadline counts.
    void requestComplete(const void *key);
    // It is gone; called before its socket is closed.
    void closed(const void *key);

    // Whether the calling thread serves this connection and no other one, so that waiting
    // here keeps no other client waiting.
    bool aloneOnThisThread(const void *key) const;

    std::size_t size() const;
    std::size_t countFrom(std::uint32_t address) const;

private:
    struct Entry {
        int fd = -1;
        std::uint32_t address = 0;
        std::thread::id thread;
        Clock::time_point deadline;
        bool cut = false;
    };
    void reap();
    void forget(const Entry &entry); // its counts; under m_mutex

    const ServerLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unordered_map<const void *, Entry> m_entries;
    std::unordered_map<std::uint32_t, unsigned> m_perAddress;
    std::unordered_map<std::thread::id, unsigned> m_perThread;
    bool m_stopping = false;
    std::thread m_reaper; // last: started once the members above exist
};

} // namespace kelvora::intake
