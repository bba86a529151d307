#pragma once
#include "HttpClient.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvora::sender {

/// The sampling parameters that an "UPDATE..." answer hands over.
struct SenderParams {
    int resolution = 10;   // bits
    int sampleMinutes = 5; // minutes between wake-ups
    int timeoutSeconds = 5;
};

/// One reading as the Sender sends it: decimal texts.
struct Reading {
    std::string left;  // temperature, "leftaxis"
    std::string right; // battery volts, "rightaxis"
    std::string rssi = "-67";
    std::string time; // optional "time"; left out when empty
};

struct Target {
    std::string host = "127.0.0.1";
    int port = 80;
    std::string sourceAddress; // connect from this local address (tests use 127.0.0.x)
};

// True for an address in 127.0.0.0/8.
bool isLoopback(const std::string &host);

// Reads "UPDATE<res>!<minutes>%<seconds>" into `params`; false (and no change) otherwise.
bool applyUpdate(const std::string &answer, SenderParams &params);

// Readings whose two values both carry the sequence number n, so that a receiver can tell
// whether the values of one reading stayed together: left "n/100" with two decimals, right
// "3.nnnn" (n below 10000).
Reading sequenceReading(int n, char decimalSeparator = '.');
// The sequence number of such a reading, or nullopt when the two values disagree.
std::optional<int> sequenceNumber(const std::string &left, const std::string &right);

/// Behaves as the ESP8266 Sender does on each wake-up: GET "/update" (taking over an
/// "UPDATE..." answer), then one data request with id, leftaxis, rightaxis, rssi and time.
class Sender {
public:
    struct Cycle {
        HttpResult poll;
        HttpResult data;
        bool updated = false; // the poll brought new parameters
    };

    Sender(Target target, std::string id) : m_target(std::move(target)), m_id(std::move(id)) {}

    Cycle wake(const Reading &reading);
    HttpResult sendData(const Reading &reading);
    const SenderParams &params() const { return m_params; }
    std::string baseUrl() const;

private:
    Target m_target;
    std::string m_id;
    SenderParams m_params;
};

// The reply that Kelvora gives an accepted reading.
std::string expectedReply(const std::string &id, const std::string &left, const std::string &right);

struct LoadReport {
    int sent = 0;
    int accepted = 0; // status 200 with the expected reply text
    int failed = 0;
    double seconds = 0.0;
    std::vector<double> latencies;   // data requests, seconds, sorted
    std::vector<std::string> errors; // the first few
    double percentile(double p) const;
};

// N readings from M senders working in parallel, each waking as fast as it is answered.
// The readings carry sequence numbers 0..N-1 (sequenceReading).
LoadReport runLoad(const Target &target, const std::string &id, int readings, int senders);

} // namespace kelvora::sender
