/*
 * Builds a PageGenerator that needs no window, over its own Settings, SharedState and FixedClock,
 * with a Web/js folder and data.txt inside a QTemporaryDir that is removed when the rig is
 * destroyed. The constructor fills in the chart settings the page uses. It then gives the
 * generator two callbacks, for the data file path and the signalLost flag, which are read on each
 * call, so a test can write data.txt or flip signalLost at any time after construction. record and
 * records build data lines with store::formatRecord; tests store them with writeAll and read pages
 * back with readAll. The PrintTo overloads make gtest print QByteArray and QString values as
 * quoted text.
 */
#pragma once
// The page generator without a window: Settings, shared state and a fixed clock, with the Web
// folder and the data file in a temporary directory.
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "highchart/PageGenerator.h"
#include "store/RecordFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <ostream>

// These overloads sit at global scope next to the Qt types, where gtest finds them when it prints
// a failed comparison. Byte arrays longer than 400 bytes are cut and end with an ellipsis, so a
// whole page is not dumped.
inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << '"' << b.left(400).toStdString() << (b.size() > 400 ? "...\"" : "\"");
}
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kelvora::test {

// Wall-clock seconds of a local date and time.
inline qint64 stampOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // The date and time are built as UTC, so the result does not depend on the machine's zone:
    // stampOf(y, m, d, 15) is 15:00 UTC on that day.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// If the file cannot be opened, the result is an empty array, so a missing page reads the same as
// an empty one.
inline QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With append the file is opened for appending; otherwise it is truncated. The result is true only
// when the open succeeds and every byte is written.
inline bool writeAll(const QString &path, const QByteArray &bytes, bool append = false) {
    QFile f(path);
    if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

struct HighChartRig {
    explicit HighChartRig(QDateTime now = QDateTime(QDate(2016, 5, 5), QTime(15, 0)))
        : clock(now), generator(settings, shared, clock, dir.filePath(QStringLiteral("Web"))) {
        using core::Key;
        QDir(dir.path()).mkpath(QStringLiteral("Web/js"));
        settings.set(Key::edHighChartName, QStringLiteral("highchart.htm"));
        settings.set(Key::spHighChartDays, 1);
        settings.set(Key::edTitle, QStringLiteral("ESP8266 Chart"));
        settings.set(Key::edLeftAxis, QStringLiteral("Temperature (\u00b0c)"));
        settings.set(Key::edRightAxis, QStringLiteral("Battery Volts"));
        settings.set(Key::cbVGrid, true);
        settings.set(Key::cbTickInterval, QStringLiteral("Auto"));
        settings.set(Key::RightMin, 2.8);
        settings.set(Key::RightMax, 4.25);
        // The lambdas capture this, so the generator sees the rig's current data path and flag on
        // every run rather than values taken at construction.
        generator.setDataFilePath([this] { return dataFile(); });
        generator.setSignalLost([this] { return signalLost.load(); });
    }

    QString dataFile() const { return dir.filePath(QStringLiteral("data.txt")); }
    QString page() const { return generator.pagePath(); }
    QByteArray pageText() const { return readAll(page()); }

    // Only the stamp and the left and right texts vary; the three remaining fields are fixed for
    // every record.
    static QByteArray record(qint64 stamp, const char *left = "21.5", const char *right = "3.92") {
        return store::formatRecord(stamp, QString::fromUtf8(left), QString::fromUtf8(right), "25.0",
                                   "3.5", "3.15");
    }
    // Records every `step` seconds from `first`, `count` of them.
    static QByteArray records(qint64 first, qint64 step, int count) {
        // Left values cycle through 20.0 to 24.9 and right values through 3.5 to 3.56; for
        // example, i = 12 gives "21.2" and "3.55".
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += record(first + i * step, QByteArray::number(20.0 + (i % 50) / 10.0).constData(),
                          QByteArray::number(3.5 + (i % 7) / 100.0).constData());
        return out;
    }

    QTemporaryDir dir;
    core::Settings settings;
    core::SharedState shared;
    core::FixedClock clock;
    std::atomic<bool> signalLost{false};
    // Declared last because its constructor takes settings, shared, clock and a path in dir, and
    // all of these must be built earlier in declaration order.
    highchart::PageGenerator generator;
};

} // namespace kelvora::test
