// Restore and recording timings over a generated history:
//   bench_store FILE [rounds]
// prints the median restore time next to the median of `wc -l FILE` run in the same process
// run, and the median PlotAndSave + SaveData time per reading without the flush to disk.
#include "BenchFigures.h"
#include "chart/ChartModel.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "pipeline/PlotUpdater.h"
#include "store/Recorder.h"
#include "store/Restorer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace kelvora;

using bench::childrenCpuMs;
using bench::median;
using bench::residentKiB;
using bench::threadCpuMs;

// Times two things: restoring the history file next to `wc -l` on the same file, then PlotAndSave
// per reading while recording into a temporary folder, first without and then with the flush to
// disk.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_store DATAFILE [rounds]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
    const QLocale locale(QLocale::English, QLocale::UnitedStates);

    // The set points and chart span are fixed, so every run alarms and plots alike. The data file
    // goes to a fresh temporary folder, so the timed saves never touch a real history.
    core::Settings settings;
    settings.set(core::Key::edHigh, "25.0");
    settings.set(core::Key::edLow, "3.5");
    settings.set(core::Key::edBattVolts, "3.15");
    settings.set(core::Key::spChartDays, 7);
    QTemporaryDir dir;
    settings.set(core::Key::edDataFile, dir.path());
    settings.set(core::Key::rbSaveData, true);
    core::SharedState shared;
    core::SystemClock clock;
    chart::ChartModel model;
    model.setup({288, 7 * 288, {0, 25}, {2.8, 4.25}});
    store::Recorder recorder(settings, shared, clock, locale);
    recorder.updateDataFilePath();
    store::Restorer restorer(model, recorder, settings, shared, locale);

    // Wall-clock times, and the processor time each took: on a loaded machine the wall clock
    // also counts the waits for a processor, the processor time does not.
    std::vector<double> restoreMs, wcMs, restoreCpuMs, wcCpuMs;
    qint64 records = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        // childrenCpuMs counts only children that have finished and been waited for, so the
        // difference taken after waitForFinished is the processor time of this one wc run.
        const double childrenBefore = childrenCpuMs();
        QProcess wc;
        wc.start("wc", {"-l", file});
        wc.waitForFinished();
        wcMs.push_back(t.nsecsElapsed() / 1e6);
        wcCpuMs.push_back(childrenCpuMs() - childrenBefore);
        // Restore runs on this thread, so the change in the calling thread's processor time is
        // restore's share.
        const double threadBefore = threadCpuMs();
        t.restart();
        // Every round restores the same file, so the count from the last round stands for all of
        // them.
        records = restorer.RestoreData(file).records;
        restoreMs.push_back(t.nsecsElapsed() / 1e6);
        restoreCpuMs.push_back(threadCpuMs() - threadBefore);
    }
    std::printf("records                 %lld\n", static_cast<long long>(records));
    // The first round is printed on its own, since the median over all rounds hides what the first
    // pass alone costs.
    std::printf("restore first run       %.1f ms\n", restoreMs.front());
    std::printf("restore median          %.1f ms\n", median(restoreMs));
    std::printf("wc -l median            %.1f ms (restore / wc = %.1f)\n", median(wcMs),
                median(restoreMs) / median(wcMs));
    std::printf("processor time medians  restore %.1f ms, wc -l %.1f ms (restore / wc = %.1f)\n",
                median(restoreCpuMs), median(wcCpuMs), median(restoreCpuMs) / median(wcCpuMs));
    // residentKiB gives -1 where /proc/self/status cannot be read, which prints as -0.0 MB.
    std::printf("resident with history   %.1f MB (model only, no widget)\n",
                residentKiB() / 1024.0);

    pipeline::PlotUpdater plot(model, recorder, settings, shared, clock, locale);
    // The first 2000 readings are saved without the flush to disk; the 50 readings below measure
    // the same work with the flush.
    recorder.setSyncToDisk(false);
    std::vector<double> perReading;
    for (int i = 0; i < 2000; ++i) {
        // The reading is written, and PlotAndSave runs, with ReadingLock held, as on the reading
        // path.
        std::lock_guard lock(shared.ReadingLock);
        // The left value cycles from 20.0 to 24.9 in steps of 0.1. For i = 37, 37 % 50 = 37 and 37
        // / 10 = 3.7, giving 23.7; the text and the value stay in step.
        shared.reading.LeftText = QString::number(20 + (i % 50) / 10.0);
        shared.reading.RightText = QStringLiteral("3.91");
        shared.reading.LeftValue = 20 + (i % 50) / 10.0f;
        shared.reading.RightValue = 3.91f;
        QElapsedTimer t;
        t.start();
        plot.PlotAndSave();
        perReading.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("PlotAndSave+SaveData    %.3f ms median per reading (no flush to disk)\n",
                median(perReading));
    recorder.setSyncToDisk(true);
    std::vector<double> synced;
    for (int i = 0; i < 50; ++i) {
        // The reading stays as the last pass above left it (i = 1999 gives 24.9); only the timing
        // changes.
        std::lock_guard lock(shared.ReadingLock);
        QElapsedTimer t;
        t.start();
        plot.PlotAndSave();
        synced.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("  with fdatasync        %.3f ms median per reading\n", median(synced));
    return 0;
}
