/*
 * Tracks open connections with counts per address and per thread for admission, and runs a reaper
 * thread that shuts down the socket of any connection past its deadline. opened() records a
 * connection with a request deadline, requestComplete() moves it to the reply deadline and
 * closed() removes it. All share one mutex, and m_changed wakes the reaper when an entry or the
 * stop flag changes.
 */
#include "intake/ConnectionTable.h"

#include "platform/Socket.h"

namespace kelvora::intake {

ConnectionTable::ConnectionTable(const ServerLimits &limits)
    : m_limits(limits), m_reaper([this] { reap(); }) {}

ConnectionTable::~ConnectionTable() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Joined before the members go, since the reaper reads the entries and limits.
    m_reaper.join();
}

bool ConnectionTable::admit(std::uint32_t address) const {
    std::lock_guard lock(m_mutex);
    const std::size_t total = m_entries.size();
    const auto it = m_perAddress.find(address);
    const unsigned mine = it == m_perAddress.end() ? 0 : it->second;
    if (total >= m_limits.connectionLimit || mine >= m_limits.perAddressLimit)
        return false;
    const std::size_t free = m_limits.connectionLimit - total;
    // With connectionLimit 100, reservedSlots 10 and newcomerConnections 1: at 95 open (5 free) an
    // address with no connection gets in and one already holding one is refused; at 80 open (20
    // free) both get in, up to perAddressLimit.
    return free > m_limits.reservedSlots || mine < m_limits.newcomerConnections;
}

void ConnectionTable::opened(const void *key, int fd, std::uint32_t address) {
    {
        std::lock_guard lock(m_mutex);
        Entry entry;
        entry.fd = fd;
        entry.address = address;
        entry.thread = std::this_thread::get_id();
        entry.deadline = Clock::now() + std::chrono::milliseconds(m_limits.requestDeadlineMs);
        const auto [it, added] = m_entries.try_emplace(key, entry);
        // A key already present is replaced; its old counts are dropped first, so the address and
        // thread totals keep matching the entries.
        if (!added) {
            forget(it->second);
            it->second = entry;
        }
        ++m_perAddress[address];
        ++m_perThread[entry.thread];
    }
    m_changed.notify_all(); // the reaper may have to wake earlier
}

void ConnectionTable::requestComplete(const void *key) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    // A connection the reaper has already cut keeps its passed deadline.
    if (it != m_entries.end() && !it->second.cut)
        it->second.deadline = Clock::now() + std::chrono::milliseconds(m_limits.replyDeadlineMs);
}

void ConnectionTable::closed(const void *key) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    forget(it->second);
    m_entries.erase(it);
}

void ConnectionTable::forget(const Entry &entry) {
    const auto count = m_perAddress.find(entry.address);
    if (count != m_perAddress.end() && --count->second == 0)
        m_perAddress.erase(count);
    const auto onThread = m_perThread.find(entry.thread);
    if (onThread != m_perThread.end() && --onThread->second == 0)
        m_perThread.erase(onThread);
}

bool ConnectionTable::aloneOnThisThread(const void *key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    // False when the key is unknown or was opened on another thread.
    if (it == m_entries.end() || it->second.thread != std::this_thread::get_id())
        return false;
    const auto onThread = m_perThread.find(it->second.thread);
    return onThread != m_perThread.end() && onThread->second == 1;
}

std::size_t ConnectionTable::size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::size_t ConnectionTable::countFrom(std::uint32_t address) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_perAddress.find(address);
    return it == m_perAddress.end() ? 0 : it->second;
}

void ConnectionTable::reap() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (auto &[key, entry] : m_entries) {
            // Cut entries are skipped, so a socket is shut down only once; they stay until
            // closed() erases them.
            if (entry.cut)
                continue;
            if (entry.deadline <= now) {
                // Under the lock: closed() runs before the socket is closed, so the
                // descriptor still belongs to this connection.
                platform::shutdownSocket(entry.fd);
                entry.cut = true;
            } else if (entry.deadline < next) {
                next = entry.deadline;
            }
        }
        // With no live deadline the reaper sleeps until notified; otherwise it wakes at the
        // earliest deadline.
        if (next == Clock::time_point::max())
            m_changed.wait(lock);
        else
            m_changed.wait_until(lock, next);
    }
}

} // namespace kelvora::intake
