#pragma once
// The reading pipeline without a window: Settings, shared state, a fixed clock, the chart model,
// the recorder, PlotAndSave and the restore, with the data folder in a temporary directory.
#include "chart/ChartModel.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "pipeline/PlotUpdater.h"
#include "store/Recorder.h"
#include "store/Restorer.h"

#include <QTemporaryDir>

#include <mutex>
#include <ostream>

// Readable test output for Qt texts.
inline std::ostream &operator<<(std::ostream &os, const QString &s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << '"' << b.toStdString() << '"';
}

namespace kelvora::test {

struct PipelineRig {
    explicit PipelineRig(QLocale loc = QLocale(QLocale::English, QLocale::UnitedStates),
                         QDateTime start = QDateTime(QDate(2024, 6, 15), QTime(12, 0)))
        : locale(loc), clock(start), recorder(settings, shared, clock, locale),
          plot(model, recorder, settings, shared, clock, locale),
          restorer(model, recorder, settings, shared, locale) {
        using core::Key;
        const bool comma = locale.decimalPoint() == QLatin1String(",");
        settings.set(Key::edHigh, comma ? "20,0" : "20.0");
        settings.set(Key::edLow, comma ? "3,5" : "3.5");
        settings.set(Key::edBattVolts, comma ? "3,00" : "3.00");
        settings.set(Key::edDataFile, dir.path());
        settings.set(Key::rbSaveData, true);
        settings.set(Key::spChartDays, 1);
        model.setup({288, 288, {0, 25}, {2.8, 4.25}});
        model.setClockState(start.time().hour(),
                            locale.monthName(start.date().month(), QLocale::ShortFormat));
        recorder.updateDataFilePath();
    }

    // One accepted reading, as the request handler delivers it.
    void reading(const QString &left, const QString &right, const QString &rssi = "-60") {
        std::lock_guard lock(shared.ReadingLock);
        shared.reading.LeftText = left;
        shared.reading.RightText = right;
        if (auto v = locale.toFloat(left); !left.isEmpty())
            shared.reading.LeftValue = v;
        if (auto v = locale.toFloat(right); !right.isEmpty())
            shared.reading.RightValue = v;
        shared.reading.RssiText = rssi;
        plot.PlotAndSave();
    }

    QString dataFile() const { return recorder.DataFilePath(); }

    QTemporaryDir dir;
    QLocale locale;
    core::Settings settings;
    core::SharedState shared;
    core::FixedClock clock;
    chart::ChartModel model;
    store::Recorder recorder;
    pipeline::PlotUpdater plot;
    store::Restorer restorer;
};

} // namespace kelvora::test
