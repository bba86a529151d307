/*
 * Simulates a serial device on a pseudo-terminal: the constructor opens the pair, makes the slave
 * raw and starts a reader thread in run(), which polls the master and feeds the bytes it reads to
 * handle(). handle() counts "OK" answers, cuts records at STX and splits them on SOH, then
 * sendEcho() writes back a copy, possibly with a fault applied. One mutex guards the master
 * descriptor, the counters and the settings. A condition variable wakes the waitFor calls when a
 * count grows. Both the public calls and the reader thread write through writeAll().
 */
#include "SerialSender.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace kelvora::tools {

namespace {
constexpr char kSoh = '\x01';
constexpr char kStx = '\x02';
} // namespace

SerialSender::SerialSender() {
    // openpty fills this buffer with the slave device path, which becomes slavePath().
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = name;
    // Raw bytes both ways: no echo, no line editing, no CR/LF translation. The simulator keeps
    // its slave descriptor open so that the settings hold until Kelvora opens the port.
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    // The thread starts last because run() reads m_master at once.
    m_thread = std::thread([this] { run(); });
}

SerialSender::~SerialSender() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Nothing notifies the reader here; it sees m_stop within its 50 ms poll or wait. The join
    // must come before the descriptors close.
    m_thread.join();
    // The master is already -1 when unplug() has run.
    if (m_master >= 0)
        ::close(m_master);
    ::close(m_slave);
}

void SerialSender::setEchoFault(EchoFault fault, int field) {
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultField = field;
}

void SerialSender::setChunkSize(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_chunk = bytes;
}

void SerialSender::setNoise(std::string noise) {
    std::lock_guard lock(m_mutex);
    m_noise = std::move(noise);
}

void SerialSender::boot(const std::string &text) {
    std::string noise;
    {
        std::lock_guard lock(m_mutex);
        noise = m_noise;
    }
    // The noise is copied and the lock released first, because writeAll() locks the same
    // non-recursive mutex. With noise "xx" and the default text, this writes
    // "xxSTARTtestCheckENDtest".
    writeAll(noise + "STARTtest" + text + "ENDtest");
}

void SerialSender::writeRaw(const std::string &bytes) {
    writeAll(bytes);
}

// The reader thread also calls this, from sendEcho(), while holding no lock.
void SerialSender::unplug() {
    std::lock_guard lock(m_mutex);
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void SerialSender::writeAll(const std::string &bytes) {
    std::lock_guard lock(m_mutex);
    std::size_t done = 0;
    // The lock is held for the whole message, so writes from different threads never interleave. A
    // partial write loops, and an error other than EINTR drops the rest silently.
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

bool SerialSender::waitForOk(int count, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // Counts accumulate from construction, so count is a running total, not a number of new
    // answers.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return m_okCount >= count; });
}

bool SerialSender::waitForRecord(int count, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return m_recordCount >= count; });
}

int SerialSender::okCount() const {
    std::lock_guard lock(m_mutex);
    return m_okCount;
}

std::vector<std::string> SerialSender::lastRecord() const {
    std::lock_guard lock(m_mutex);
    return m_lastRecord;
}

std::string SerialSender::lastRecordBytes() const {
    std::lock_guard lock(m_mutex);
    return m_lastRecordBytes;
}

void SerialSender::run() {
    std::string buffer;
    for (;;) {
        int fd;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            fd = m_master;
        }
        // After an unplug, the thread sleeps on the condition variable instead of polling a closed
        // descriptor.
        if (fd < 0) {
            std::unique_lock lock(m_mutex);
            m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        // A short poll so that a stop or an unplug is noticed promptly.
        if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
            continue;
        char bytes[512];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0)
            continue; // EIO while Kelvora has the port closed
        buffer.append(bytes, static_cast<std::size_t>(n));
        handle(buffer);
    }
}

void SerialSender::handle(std::string &buffer) {
    for (;;) {
        // "OK" is only recognised at the buffer's start. A lone "O" finds no STX and waits for
        // more bytes.
        if (buffer.rfind("OK", 0) == 0) {
            buffer.erase(0, 2);
            std::lock_guard lock(m_mutex);
            ++m_okCount;
            m_cv.notify_all();
            continue;
        }
        // Everything before the first STX belongs to the record, stray bytes included.
        const std::size_t end = buffer.find(kStx);
        if (end == std::string::npos)
            return;
        const std::string record = buffer.substr(0, end + 1);
        buffer.erase(0, end + 1);
        std::vector<std::string> fields;
        std::string field;
        // The loop stops one short to drop the STX. "a\x01b\x02" gives {"a","b"}, and a bare
        // "\x02" gives one empty field.
        for (std::size_t i = 0; i + 1 < record.size(); ++i) {
            if (record[i] == kSoh) {
                fields.push_back(field);
                field.clear();
            } else {
                field += record[i];
            }
        }
        fields.push_back(field);
        {
            std::lock_guard lock(m_mutex);
            m_lastRecord = fields;
            m_lastRecordBytes = record;
        }
        // The count rises only after the echo is written or skipped, so a true waitForRecord means
        // the reply is out.
        sendEcho(fields);
        std::lock_guard lock(m_mutex);
        ++m_recordCount;
        m_cv.notify_all();
    }
}

void SerialSender::sendEcho(const std::vector<std::string> &stored) {
    EchoFault fault;
    int which;
    std::size_t chunk;
    std::string noise;
    {
        std::lock_guard lock(m_mutex);
        fault = m_fault;
        which = m_faultField;
        chunk = m_chunk;
        noise = m_noise;
    }
    // Faults change this copy, never m_lastRecord.
    std::vector<std::string> fields = stored;
    switch (fault) {
    case EchoFault::None:
        break;
    case EchoFault::WrongField:
        // An index out of range leaves the fields unchanged.
        if (which >= 0 && static_cast<std::size_t>(which) < fields.size())
            fields[static_cast<std::size_t>(which)] += "x";
        break;
    case EchoFault::MissingField:
        if (which >= 0 && static_cast<std::size_t>(which) < fields.size())
            fields.erase(fields.begin() + which);
        break;
    case EchoFault::ExtraField:
        fields.push_back("extra");
        break;
    case EchoFault::Silent:
        return;
    case EchoFault::Unplug:
        unplug();
        return;
    }
    // No STX is added: {"a","b"} becomes "STARTa\x01bEND" after the noise.
    std::string echo = noise + "START";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            echo += kSoh;
        echo += fields[i];
    }
    echo += "END";
    if (chunk == 0) {
        writeAll(echo);
        return;
    }
    // With chunk 3, an 11-byte echo goes out as 3, 3, 3 and 2 bytes, since substr clamps the last
    // piece.
    for (std::size_t i = 0; i < echo.size(); i += chunk) {
        writeAll(echo.substr(i, chunk));
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // separate reads on the far side
    }
}

} // namespace kelvora::tools
