// CSV conversion and the daily trim over a generated history, each next to its peer in the
// same run:
//   bench_retention FILE [rounds]
// CSV: CsvConverter::convertFile next to Miller (`mlr`) writing the same CSV (same header,
// date format, delimiter and CR LF line ends); the outputs are compared byte for byte.
// Trim: Retention::trimFile (the copy, then the trimmed file through a temporary file, flushed
// to disk and renamed) next to `cp` of the same file. The data file starts as recording leaves
// it, every Record on disk. Work files go to the current
// folder, so run it from a real disk.
#include "BenchFigures.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/FileSystem.h"
#include "store/CsvConverter.h"
#include "store/Recorder.h"
#include "store/Retention.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace kelvora;
using bench::median;
using bench::timeMs;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool run(const QString &program, const QStringList &args, const QString &stdoutFile = {}) {
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

qint64 lastStamp(const QByteArray &bytes) {
    const qsizetype end = bytes.lastIndexOf('\x01');
    const qsizetype start = bytes.lastIndexOf('\n', end) + 1;
    return bytes.mid(start, bytes.indexOf('\x01', start) - start).toLongLong();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_retention DATAFILE [rounds]\n");
        return 2;
    }
    const QString history = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/retention-bench-XXXXXX"));
    const QByteArray historyBytes = readAll(history);

    // CSV conversion with the default date format.
    store::CsvFormat format{QStringLiteral("ddd dd mmm yyyy-HH:mm"), QStringLiteral(","),
                            QStringLiteral("Temperature (\u00b0c)"),
                            QStringLiteral("Battery Volts"), locale};
    const QString ours = dir.filePath(QStringLiteral("kelvora.csv"));
    const QString theirs = dir.filePath(QStringLiteral("mlr.csv"));
    const QStringList mlrArgs = {
        "--icsv",
        "--implicit-csv-header",
        "--ifs",
        QStringLiteral("\x01"),
        "--ocsvlite",
        "--ofs",
        ",",
        "--ors",
        "crlf",
        "label",
        QStringLiteral("Date-Time,Temperature (\u00b0c),Battery Volts,High Temp. Alarm,"
                       "Low Temp. Alarm,Low Battery Volts Alarm"),
        "then",
        "put",
        "${Date-Time} = strftime(${Date-Time}, \"%a %d %b %Y-%H:%M\")",
        history};
    std::vector<double> csvMs, mlrMs;
    bool haveMlr = true;
    for (int i = 0; i < rounds; ++i) {
        QString error;
        csvMs.push_back(timeMs([&] {
            if (!store::CsvConverter::convertFile(history, ours, format, &error))
                std::fprintf(stderr, "conversion failed: %s\n", qPrintable(error));
        }));
        if (haveMlr) {
            bool ok = false;
            mlrMs.push_back(timeMs([&] { ok = run("mlr", mlrArgs, theirs); }));
            if (!ok) {
                std::fprintf(stderr, "mlr did not run (bench/retention/setup-peers.sh)\n");
                haveMlr = false;
                mlrMs.clear();
            }
        }
    }
    std::printf("CSV conversion median   %.1f ms (%d rounds)\n", median(csvMs), rounds);
    if (haveMlr) {
        const bool same = readAll(ours) == readAll(theirs);
        std::printf("mlr median              %.1f ms (mlr / Kelvora = %.1f), outputs %s\n",
                    median(mlrMs), median(mlrMs) / median(csvMs), same ? "identical" : "DIFFER");
    }

    // The trim: a fresh copy of the history each round (not timed), 30 days kept.
    core::Settings settings;
    core::SharedState shared;
    core::SystemClock clock;
    store::Recorder recorder(settings, shared, clock, locale);
    const QString data = dir.filePath(QStringLiteral("data.txt"));
    const QString backup = dir.filePath(QStringLiteral("DataBackup.txt"));
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    const qint64 now = lastStamp(historyBytes) + 60;
    for (int days : {30, 1825}) {
        std::vector<double> trimMs, cpMs;
        store::TrimReport report;
        for (int i = 0; i < rounds; ++i) {
            QFile::remove(data);
            QFile::remove(copy);
            QFile::copy(history, data);
            // As recording leaves it: every Record already on disk.
            QString ignored;
            platform::syncFile(data, &ignored);
            cpMs.push_back(timeMs([&] { run("cp", {history, copy}); }));
            trimMs.push_back(timeMs(
                [&] { report = store::Retention::trimFile(data, backup, now, days, recorder); }));
        }
        std::printf("trim, %4d days, median  %.1f ms (kept %lld, removed %lld)\n", days,
                    median(trimMs), static_cast<long long>(report.kept),
                    static_cast<long long>(report.removed));
        std::printf("cp median               %.1f ms (trim / cp = %.2f)\n", median(cpMs),
                    median(trimMs) / median(cpMs));
    }
    return 0;
}
