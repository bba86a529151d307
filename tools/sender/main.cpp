// kelvora-sender: behaves as the ESP8266 Sender does towards Kelvora, for trying the program
// without the hardware and for load tests.
#include "Sender.h"

#include <getopt.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

using namespace kelvora::sender;

namespace {

// Usage goes to standard output, both for --help and for an unknown option.
void usage() {
    std::puts(
        "usage: kelvora-sender [options]\n"
        "  --host ADDR        Kelvora's address (default 127.0.0.1)\n"
        "  --port N           Kelvora's port (default 80)\n"
        "  --id TEXT          the Sender's id (default \"(ESP ID)\")\n"
        "  --count N          wake-ups to send, 0 for no end (default 1)\n"
        "  --interval SEC     seconds between wake-ups (default: the sample interval, which an\n"
        "                     UPDATE answer may change)\n"
        "  --pattern P        constant, ramp, sine or sequence (default constant)\n"
        "  --left X --right Y values of the constant pattern and bases of the others\n"
        "                     (default 21.50 and 3.92)\n"
        "  --rssi N           signal strength in dBm (default -67)\n"
        "  --time             send the time of day as \"time\"\n"
        "  --comma            write numbers with a decimal comma\n"
        "  --load N --senders M  send N readings from M parallel senders as fast as they are\n"
        "                     answered, then print the counts and latencies\n"
        "  --allow-remote     allow a target outside 127.0.0.0/8");
}

// interval -1 means waiting for the current sample interval, count 0 means sending without end,
// and load 0 selects the plain wake-up loop.
struct Options {
    Target target;
    std::string id = "(ESP ID)";
    int count = 1;
    double interval = -1;
    std::string pattern = "constant";
    double left = 21.5;
    double right = 3.92;
    std::string rssi = "-67";
    bool time = false;
    bool comma = false;
    int load = 0;
    int senders = 1;
    bool allowRemote = false;
};

// snprintf runs in the "C" locale, since the program never changes it, so it always writes a
// point; with comma set that point is replaced, so 21.5 with 2 decimals gives "21,50".
std::string number(double value, int decimals, bool comma) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (comma) {
        const auto dot = s.find('.');
        if (dot != std::string::npos)
            s[dot] = ',';
    }
    return s;
}

// The sequence pattern ignores --left, --right, --rssi and --time.
Reading makeReading(const Options &o, int i) {
    if (o.pattern == "sequence")
        return sequenceReading(i, o.comma ? ',' : '.');
    double left = o.left;
    // ramp climbs by 0.1 for each wake-up and starts over every 100, so i = 123 gives 21.5 + 2.3 =
    // 23.80; sine swings 5 either side of left, with a period of about 63 wake-ups.
    if (o.pattern == "ramp")
        left = o.left + 0.1 * (i % 100);
    else if (o.pattern == "sine")
        left = o.left + 5.0 * std::sin(i / 10.0);
    Reading r{number(left, 2, o.comma), number(o.right, 2, o.comma), o.rssi, ""};
    // The local time of day is taken when the reading is built, before the poll request.
    if (o.time) {
        const std::time_t now = std::time(nullptr);
        char text[16];
        std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
        r.time = text;
    }
    return r;
}

// The empty short-option string allows only long options. The enum starts at 1, so no option value
// collides with getopt_long's 0.
bool parse(int argc, char **argv, Options &o) {
    enum {
        Host = 1,
        Port,
        Id,
        Count,
        Interval,
        Pattern,
        Left,
        Right,
        Rssi,
        Time,
        Comma,
        Load,
        Senders,
        Remote,
        Help
    };
    static const option longOptions[] = {{"host", required_argument, nullptr, Host},
                                         {"port", required_argument, nullptr, Port},
                                         {"id", required_argument, nullptr, Id},
                                         {"count", required_argument, nullptr, Count},
                                         {"interval", required_argument, nullptr, Interval},
                                         {"pattern", required_argument, nullptr, Pattern},
                                         {"left", required_argument, nullptr, Left},
                                         {"right", required_argument, nullptr, Right},
                                         {"rssi", required_argument, nullptr, Rssi},
                                         {"time", no_argument, nullptr, Time},
                                         {"comma", no_argument, nullptr, Comma},
                                         {"load", required_argument, nullptr, Load},
                                         {"senders", required_argument, nullptr, Senders},
                                         {"allow-remote", no_argument, nullptr, Remote},
                                         {"help", no_argument, nullptr, Help},
                                         {nullptr, 0, nullptr, 0}};
    int c;
    // Numbers go through atoi and atof, so non-numeric text becomes 0; an unknown option, a
    // missing argument and --help all reach the default case.
    while ((c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        switch (c) {
        case Host:
            o.target.host = optarg;
            break;
        case Port:
            o.target.port = std::atoi(optarg);
            break;
        case Id:
            o.id = optarg;
            break;
        case Count:
            o.count = std::atoi(optarg);
            break;
        case Interval:
            o.interval = std::atof(optarg);
            break;
        case Pattern:
            o.pattern = optarg;
            break;
        case Left:
            o.left = std::atof(optarg);
            break;
        case Right:
            o.right = std::atof(optarg);
            break;
        case Rssi:
            o.rssi = optarg;
            break;
        case Time:
            o.time = true;
            break;
        case Comma:
            o.comma = true;
            break;
        case Load:
            o.load = std::atoi(optarg);
            break;
        case Senders:
            o.senders = std::atoi(optarg);
            break;
        case Remote:
            o.allowRemote = true;
            break;
        default:
            usage();
            return false;
        }
    }
    // The pattern is checked only after all options are read, so its position on the command line
    // does not matter.
    if (o.pattern != "constant" && o.pattern != "ramp" && o.pattern != "sine" &&
        o.pattern != "sequence") {
        std::fprintf(stderr, "unknown pattern %s\n", o.pattern.c_str());
        return false;
    }
    return true;
}

int runLoadMode(const Options &o) {
    const LoadReport r = runLoad(o.target, o.id, o.load, std::max(1, o.senders));
    std::printf("readings sent %d, accepted %d, failed %d in %.3f s (%.1f readings/s)\n", r.sent,
                r.accepted, r.failed, r.seconds, r.seconds > 0 ? r.accepted / r.seconds : 0.0);
    std::printf("latency ms: p50 %.2f, p95 %.2f, p99 %.2f, max %.2f\n", 1000 * r.percentile(0.5),
                1000 * r.percentile(0.95), 1000 * r.percentile(0.99), 1000 * r.percentile(1.0));
    for (const std::string &e : r.errors)
        std::printf("error: %s\n", e.c_str());
    // Any failed reading makes the exit status 1.
    return r.failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parse(argc, argv, o))
        return 2;
    // isLoopback takes only IPv4 literals, so even "localhost" needs --allow-remote. The check
    // runs before any request is made.
    if (!o.allowRemote && !isLoopback(o.target.host)) {
        std::fprintf(stderr,
                     "refusing to send to %s: not in 127.0.0.0/8 (use --allow-remote to send to "
                     "a real Kelvora on the network)\n",
                     o.target.host.c_str());
        return 2;
    }
    // Load mode ignores --count, --interval and --pattern.
    if (o.load > 0)
        return runLoadMode(o);
    Sender sender(o.target, o.id);
    // count 0 loops without end. The first wake-up goes out without waiting.
    for (int i = 0; o.count == 0 || i < o.count; ++i) {
        if (i > 0) {
            // An --interval of 0 or more wins, and 0 means no pause; otherwise the pause follows
            // the current parameters, so after "UPDATE10!2%5" the next wait is 120 s.
            const double wait = o.interval >= 0 ? o.interval : 60.0 * sender.params().sampleMinutes;
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        const Reading reading = makeReading(o, i);
        const Sender::Cycle cycle = sender.wake(reading);
        if (cycle.updated)
            std::printf("update taken over: resolution %d bits, interval %d min, timeout %d s\n",
                        sender.params().resolution, sender.params().sampleMinutes,
                        sender.params().timeoutSeconds);
        // A failed transfer is reported and the loop goes on; in this mode the exit status stays 0
        // whatever happens.
        if (!cycle.data.ok) {
            std::printf("reading %d: %s\n", i, cycle.data.error.c_str());
            continue;
        }
        // Any status is printed together with the reply body, including 4xx and 5xx.
        std::printf("reading %d: %ld %s\n", i, cycle.data.status, cycle.data.body.c_str());
    }
    return 0;
}
