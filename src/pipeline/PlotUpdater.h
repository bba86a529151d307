#pragma once
#include "chart/SignalStrength.h"
#include "core/ReadingHooks.h"

#include <QLocale>
#include <QObject>

namespace kelvora::core {
class Clock;
class Settings;
struct SharedState;
} // namespace kelvora::core
namespace kelvora::store {
class Recorder;
}

namespace kelvora::chart {
class ChartModel;
}

namespace kelvora::pipeline {

/// Turns one accepted reading into chart points, a Record and an alarm check (PlotAndSave).
/// Called by the request handler on an HTTP thread with ReadingLock held and LatestReading
/// filled; the signal-strength display reaches the window through a queued signal.
class PlotUpdater : public QObject, public core::ReadingProcessor {
    Q_OBJECT
public:
    PlotUpdater(chart::ChartModel &model, store::Recorder &recorder, core::Settings &settings,
                core::SharedState &shared, const core::Clock &clock, QLocale locale,
                core::AlarmEvaluator *alarms = nullptr, QObject *parent = nullptr);

    void setAlarmEvaluator(core::AlarmEvaluator *alarms) { m_alarms = alarms; }

    // Throws std::runtime_error when a set-point text is not a number (the steps before it stay)
    // or when the Record could not be written (after every other step has run).
    void PlotAndSave() override;

Q_SIGNALS:
    void signalStrengthChanged(const kelvora::chart::SignalStrength &strength);

private:
    chart::ChartModel &m_model;
    store::Recorder &m_recorder;
    core::Settings &m_settings;
    core::SharedState &m_shared;
    const core::Clock &m_clock;
    QLocale m_locale;
    core::AlarmEvaluator *m_alarms;
};

} // namespace kelvora::pipeline
