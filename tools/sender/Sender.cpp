/*
 * Acts as a sensor node towards the server and measures it under load. A Sender holds a target, an
 * id and the current sampling parameters; each wake polls "/update", may take over new parameters,
 * and then sends one reading as a query string. Sequence readings encode one number in both values
 * so that sequenceNumber can check that they arrived together. runLoad starts worker threads that
 * take numbers from a shared atomic counter and record results in one report under a mutex.
 */
#include "Sender.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace kelvora::sender {

// Only dotted IPv4 literals are accepted, so "localhost" and "::1" give false.
bool isLoopback(const std::string &host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

// "UPDATE12!10%30" gives resolution 12, 10 minutes and 30 seconds. The trailing %c catches
// anything after the seconds, such as "\r\n", making sscanf return 4, so the answer is rejected.
bool applyUpdate(const std::string &answer, SenderParams &params) {
    int resolution = 0, minutes = 0, seconds = 0;
    char tail = 0;
    if (answer.rfind("UPDATE", 0) != 0 ||
        std::sscanf(answer.c_str() + 6, "%d!%d%%%d%c", &resolution, &minutes, &seconds, &tail) != 3)
        return false;
    params = SenderParams{resolution, minutes, seconds};
    return true;
}

// For n = 1234 with '.' this gives left "12.34", right "3.1234" and rssi "-74" (40 + 1234 % 50),
// with no time.
Reading sequenceReading(int n, char decimalSeparator) {
    char left[32], right[32];
    std::snprintf(left, sizeof left, "%d%c%02d", n / 100, decimalSeparator, n % 100);
    std::snprintf(right, sizeof right, "3%c%04d", decimalSeparator, n % 10000);
    return Reading{left, right, "-" + std::to_string(40 + n % 50), ""};
}

// Reads the two values back: "12.34" gives 12 * 100 + 34 = 1234, and "3.1234" gives 1234, so the
// pair matches. The two separators are not compared with each other.
std::optional<int> sequenceNumber(const std::string &left, const std::string &right) {
    int whole = 0, hundredths = 0, battery = 0;
    char sep1 = 0, sep2 = 0;
    if (std::sscanf(left.c_str(), "%d%c%d", &whole, &sep1, &hundredths) != 3 ||
        std::sscanf(right.c_str(), "3%c%d", &sep2, &battery) != 2)
        return std::nullopt;
    const int n = whole * 100 + hundredths;
    if (n % 10000 != battery)
        return std::nullopt;
    return n;
}

std::string Sender::baseUrl() const {
    return "http://" + m_target.host + ":" + std::to_string(m_target.port);
}

// The data request is sent whatever the poll brought; m_params change only on a 200 answer that
// applyUpdate accepts.
Sender::Cycle Sender::wake(const Reading &reading) {
    Cycle cycle;
    HttpOptions options;
    options.sourceAddress = m_target.sourceAddress;
    cycle.poll = httpRequest(baseUrl() + "/update", options);
    if (cycle.poll.ok && cycle.poll.status == 200)
        cycle.updated = applyUpdate(cycle.poll.body, m_params);
    cycle.data = sendData(reading);
    return cycle;
}

// Every value is percent-encoded, so a decimal comma reaches the server as %2C; time is added only
// when it is non-empty.
HttpResult Sender::sendData(const Reading &reading) {
    std::string url = baseUrl() + "/?id=" + urlEncode(m_id) +
                      "&leftaxis=" + urlEncode(reading.left) +
                      "&rightaxis=" + urlEncode(reading.right) + "&rssi=" + urlEncode(reading.rssi);
    if (!reading.time.empty())
        url += "&time=" + urlEncode(reading.time);
    HttpOptions options;
    options.sourceAddress = m_target.sourceAddress;
    options.timeoutMs = 30000; // the answer waits for e-mail and push sends
    return httpRequest(url, options);
}

// The reply is compared byte for byte in runLoad, so the two spaces after the first comma and the
// three after the second must match exactly.
std::string expectedReply(const std::string &id, const std::string &left,
                          const std::string &right) {
    return "\"Kelvora\" received: " + id + ",  " + left + ",   " + right;
}

// Nearest rank on the sorted list: with 101 latencies, p = 0.95 gives index 95.5, truncated to 95,
// and p = 1.0 gives the maximum; an empty list gives 0.
double LoadReport::percentile(double p) const {
    if (latencies.empty())
        return 0.0;
    const auto index = static_cast<size_t>(p * static_cast<double>(latencies.size() - 1) + 0.5);
    return latencies[std::min(index, latencies.size() - 1)];
}

// Each thread has its own Sender, and so its own parameters, and the shared atomic counter hands
// each number 0..readings-1 to exactly one thread. sent always equals accepted plus failed, and
// seconds is the wall time from before the first thread starts until the last one joins.
LoadReport runLoad(const Target &target, const std::string &id, int readings, int senders) {
    LoadReport report;
    std::mutex mutex;
    std::atomic<int> next{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int s = 0; s < senders; ++s) {
        workers.emplace_back([&] {
            Sender sender(target, id);
            // next++ returns the old value, so a thread stops as soon as it draws a number at or
            // above readings.
            for (int n = next++; n < readings; n = next++) {
                const Reading reading = sequenceReading(n);
                const Sender::Cycle cycle = sender.wake(reading);
                // A reading counts as accepted only with status 200 and exactly the expected reply
                // text.
                const bool good = cycle.data.ok && cycle.data.status == 200 &&
                                  cycle.data.body == expectedReply(id, reading.left, reading.right);
                std::lock_guard lock(mutex);
                ++report.sent;
                if (good) {
                    ++report.accepted;
                    report.latencies.push_back(cycle.data.seconds);
                } else {
                    ++report.failed;
                    // Only the first five failures keep a message: the status and body when a
                    // reply arrived, otherwise the curl error.
                    if (report.errors.size() < 5)
                        report.errors.push_back(
                            cycle.data.ok ? "status " + std::to_string(cycle.data.status) + ": " +
                                                cycle.data.body
                                          : cycle.data.error);
                }
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Sorting after all threads have joined gives percentile its ordered list.
    std::sort(report.latencies.begin(), report.latencies.end());
    return report;
}

} // namespace kelvora::sender
