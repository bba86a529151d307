// Highchart page generation over a long history:
//   bench_highchart FILE [days, default 60] [runs, default 200]
// The data file is copied into a scratch folder in the current folder (run it on a real disk).
// Prints the median time of one page run as it happens after each reading (one Record appended,
// then the page made from the tail), the first run (which indexes the whole file once) and, in the
// same process, the median of a run that reads the whole file as the page generation did before
// tail reading.
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "highchart/DataFileTail.h"
#include "highchart/PageGenerator.h"
#include "store/RecordFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvora;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timedRun(highchart::PageGenerator &generator) {
    QElapsedTimer t;
    t.start();
    if (!generator.CreateHighChart()) {
        std::fprintf(stderr, "no page was written\n");
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_highchart DATAFILE [days] [runs]\n");
        return 2;
    }
    const int days = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 60) : 60;
    const int runs = argc > 3 ? std::max(11, std::atoi(argv[3])) : 200;
    // On the disk the benchmark runs from: the page is flushed to disk like the real one.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/kelvora-bench-XXXXXX"));
    const QString data = dir.filePath(QStringLiteral("data.txt"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), data)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }
    const highchart::DataSlice last = highchart::DataFileTail::readWhole(data);
    if (last.empty)
        return 1;
    qint64 stamp = last.lastStamp;

    core::Settings settings;
    settings.set(core::Key::edHighChartName, QStringLiteral("highchart.htm"));
    settings.set(core::Key::spHighChartDays, days);
    settings.set(core::Key::edTitle, QStringLiteral("ESP8266 Chart"));
    settings.set(core::Key::edLeftAxis, QStringLiteral("Temperature (\u00b0c)"));
    settings.set(core::Key::edRightAxis, QStringLiteral("Battery Volts"));
    settings.set(core::Key::cbTickInterval, QStringLiteral("Auto"));
    core::SharedState shared;
    core::FixedClock clock(core::fromWallClockStamp(stamp + 60));
    highchart::PageGenerator tail(settings, shared, clock, dir.path());
    tail.setDataFilePath([&data] { return data; });
    highchart::PageGenerator whole(settings, shared, clock, dir.path());
    whole.setDataFilePath([&data] { return data; });
    whole.setTailReading(false);

    const double first = timedRun(tail);
    std::vector<double> tailMs, wholeMs;
    qint64 bytes = 0;
    for (int i = 0; i < runs; ++i) {
        stamp += 300;
        clock.set(core::fromWallClockStamp(stamp + 60));
        QFile f(data);
        if (!f.open(QIODevice::Append) ||
            f.write(store::formatRecord(stamp, "21.5", "3.92", "25.0", "3.5", "3.15")) < 0)
            return 1;
        f.close();
        tailMs.push_back(timedRun(tail));
        bytes += tail.tail().bytesReadLastRun();
        if (i % 10 == 0)
            wholeMs.push_back(timedRun(whole));
    }
    const qint64 pageBytes = QFile(tail.pagePath()).size();
    std::printf("Highchart page for %d days out of %s (%lld bytes), page %lld bytes, %d runs\n",
                days, argv[1], static_cast<long long>(QFile(data).size()),
                static_cast<long long>(pageBytes), runs);
    std::printf("%-46s %10s\n", "", "median ms");
    std::printf("%-46s %10.2f   (%lld bytes read per run)\n",
                "page run after a reading (tail reading)", median(tailMs),
                static_cast<long long>(bytes / runs));
    std::printf("%-46s %10.2f   (once per data file)\n", "first run (indexes the whole file)",
                first);
    std::printf("%-46s %10.2f   (%zu runs)\n", "page run reading the whole file", median(wholeMs),
                wholeMs.size());
    return 0;
}
