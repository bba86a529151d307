// The time the Sender waits for the answer to its data request, measured as the Sender sees it:
// a new connection per request, through the real HTTP server, with the reading plotted and
// recorded and the data file flushed to disk before the reply. In the same run, InfluxDB 1.6
// (Debian's influxd, started here on 127.0.0.1 with temporary folders) answers a /write of one
// point the same way: one new connection per request, its write-ahead log synced per write.
//
//   bench_latency [requests per server, default 1000] [history data file] [--busy N]
//                                                       (run it from a folder on a real disk)
//
// The two servers take turns in blocks of 50 requests so that both see the same machine load.
// Kelvora's blocks alternate between the highchart page off and on (made after every reading,
// over the last 60 days of the history file when one is given, else the last day). --busy N
// adds N busy loops (one per core loads the machine fully) for the whole run, the state of a
// desktop that is also doing other work.
#include "app/Application.h"
#include "core/LocaleFormat.h"

#include "HttpClient.h"
#include "Sender.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace kelvora;
using namespace kelvora::sender;

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Figures {
    std::vector<double> ms;
    int failures = 0;
    double percentile(double p) {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        const size_t i = std::min(ms.size() - 1, static_cast<size_t>(p / 100.0 * ms.size()));
        return ms[i];
    }
};

// A private InfluxDB on 127.0.0.1; stopped when this goes.
class Influx {
public:
    bool start(const QString &folder, int port) {
        m_port = port;
        const QString conf = folder + QStringLiteral("/influxdb.conf");
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("reporting-disabled = true\n"
                               "bind-address = \"127.0.0.1:%1\"\n"
                               "[meta]\n  dir = \"%2/meta\"\n"
                               "[data]\n  dir = \"%2/data\"\n  wal-dir = \"%2/wal\"\n"
                               "  wal-fsync-delay = \"0s\"\n  query-log-enabled = false\n"
                               "[http]\n  bind-address = \"127.0.0.1:%3\"\n"
                               "  log-enabled = false\n"
                               "[monitor]\n  store-enabled = false\n")
                    .arg(freeLoopbackPort())
                    .arg(folder)
                    .arg(port)
                    .toUtf8());
        f.close();
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("influxd"), {QStringLiteral("-config"), conf});
        if (!m_process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (httpRequest(base() + "/ping").status == 204)
                return query("CREATE DATABASE bench");
            QThread::msleep(100);
        }
        return false;
    }
    ~Influx() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    bool query(const std::string &q) {
        HttpOptions post;
        post.method = "POST";
        post.body = "q=" + urlEncode(q);
        return httpRequest(base() + "/query", post).status == 200;
    }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int busyLoops = 0;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc)
            busyLoops = std::max(0, std::atoi(argv[++i]));
        else
            positional << QString::fromLocal8Bit(argv[i]);
    }
    const int requests = positional.size() > 0 ? std::max(50, positional[0].toInt()) : 1000;

    // Folders on the disk the benchmark runs from, not /tmp (often a RAM disk, where a flush
    // to disk costs nothing).
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/kelvora-bench-XXXXXX"));
    const int kelvoraPort = freeLoopbackPort();
    const QString history = positional.value(1);
    {
        QFile ini(dir.filePath(QStringLiteral("kelvora.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[ESPConfig]\nESPid=Bench\n[Server]\nPort=%1\n"
                                 "[Chart]\nHighChartDays=%2\n")
                      .arg(kelvoraPort)
                      .arg(history.isEmpty() ? 1 : 60)
                      .toLatin1());
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        if (!history.isEmpty() &&
            !QFile::copy(history, dir.filePath(QStringLiteral("Data/data.txt")))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(history));
            return 1;
        }
    }
    qputenv("KELVORA_LOCAL_IP", "127.0.0.1");
    core::SystemClock clock;
    kelvora::app::Application app(
        core::Paths::forExecutable(dir.filePath(QStringLiteral("kelvora"))), clock,
        core::systemLocale());
    app.start();
    app.serverControl().btnServerClick();
    if (!app.server().isActive()) {
        std::fprintf(stderr, "Kelvora's server did not start\n");
        return 1;
    }

    QTemporaryDir influxDir(QDir::currentPath() + QStringLiteral("/influx-bench-XXXXXX"));
    Influx influx;
    const int influxPort = freeLoopbackPort();
    const bool haveInflux = influx.start(influxDir.path(), influxPort);
    if (!haveInflux)
        std::fprintf(
            stderr,
            "influxd did not start (bench/setup.sh installs it); measuring Kelvora alone\n");

    // Busy loops at the same priority as both servers, for the whole measurement.
    std::atomic<bool> busy{true};
    std::vector<std::thread> loops;
    for (int i = 0; i < busyLoops; ++i)
        loops.emplace_back([&busy] {
            volatile unsigned long spin = 0;
            while (busy.load(std::memory_order_relaxed))
                spin = spin + 1;
        });

    const std::string kelvoraUrl = "http://127.0.0.1:" + std::to_string(kelvoraPort) +
                                   "/?id=Bench&leftaxis=21.50&rightaxis=3.92&rssi=-67";
    const std::string influxUrl = influx.base() + "/write?db=bench&precision=s";
    Figures ours, ourPage, theirs;
    std::time_t stamp = std::time(nullptr);
    for (int done = 0; done < requests; done += 50) {
        for (const bool page : {false, true}) {
            app.settings().set(core::Key::cbHighChart, page);
            Figures &f = page ? ourPage : ours;
            for (int i = 0; i < 50; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const HttpResult r = httpRequest(kelvoraUrl);
                const double ms = msSince(start);
                (r.status == 200 && !r.body.empty()) ? f.ms.push_back(ms) : void(++f.failures);
            }
            // The last page run of the block finishes before the page is switched off.
            app.pageWorker().waitIdle();
            QCoreApplication::processEvents(); // the window's queued updates
        }
        if (!haveInflux)
            continue;
        for (int i = 0; i < 50; ++i) {
            HttpOptions post;
            post.method = "POST";
            post.body = "reading,id=Bench leftaxis=21.5,rightaxis=3.92,rssi=-67i " +
                        std::to_string(stamp++);
            const auto start = std::chrono::steady_clock::now();
            const HttpResult r = httpRequest(influxUrl, post);
            const double ms = msSince(start);
            r.status == 204 ? theirs.ms.push_back(ms) : void(++theirs.failures);
        }
    }

    busy = false;
    for (std::thread &loop : loops)
        loop.join();

    std::printf("Sender's wait for its reply, %d requests each, a new connection per request, "
                "%d busy loops\n",
                requests, busyLoops);
    std::printf("%-34s %10s %10s %10s\n", "", "median ms", "p99 ms", "failures");
    std::printf("%-34s %10.3f %10.3f %10d\n", "Kelvora data request (fdatasync)",
                ours.percentile(50), ours.percentile(99), ours.failures);
    std::printf("%-34s %10.3f %10.3f %10d\n", "  the same, highchart page on",
                ourPage.percentile(50), ourPage.percentile(99), ourPage.failures);
    std::printf("%-34s %10.3f\n", "  page on / page off (medians)",
                ourPage.percentile(50) / std::max(1e-9, ours.percentile(50)));
    const QFile lastPage(app.pageGenerator().pagePath());
    std::printf("%-34s %10lld bytes, %d-day period\n", "  last page written",
                static_cast<long long>(lastPage.size()), app.settings().spHighChartDays());
    if (haveInflux)
        std::printf("%-34s %10.3f %10.3f %10d\n", "InfluxDB 1.6 /write of one point",
                    theirs.percentile(50), theirs.percentile(99), theirs.failures);

    // As the Sender sends: one reading at a time with a pause after it, long enough for the
    // page run it causes (the page waits for a quiet moment, so back to back it runs only
    // between the blocks above).
    Figures pacedOff, pacedOn;
    const int paced = std::max(20, requests / 10);
    for (int done = 0; done < paced; done += 10) {
        for (const bool page : {false, true}) {
            app.settings().set(core::Key::cbHighChart, page);
            Figures &f = page ? pacedOn : pacedOff;
            for (int i = 0; i < 10; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const HttpResult r = httpRequest(kelvoraUrl);
                const double ms = msSince(start);
                (r.status == 200 && !r.body.empty()) ? f.ms.push_back(ms) : void(++f.failures);
                QThread::msleep(80);
            }
            app.pageWorker().waitIdle();
            QCoreApplication::processEvents();
        }
    }
    std::printf("One reading every 80 ms, %d requests each\n", paced);
    std::printf("%-34s %10.3f %10.3f %10d\n", "Kelvora, highchart page off",
                pacedOff.percentile(50), pacedOff.percentile(99), pacedOff.failures);
    std::printf("%-34s %10.3f %10.3f %10d\n", "Kelvora, highchart page on", pacedOn.percentile(50),
                pacedOn.percentile(99), pacedOn.failures);
    std::printf("%-34s %10.3f\n", "  page on / page off (medians)",
                pacedOn.percentile(50) / std::max(1e-9, pacedOff.percentile(50)));
    app.close();
    return 0;
}
