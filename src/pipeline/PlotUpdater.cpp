#include "pipeline/PlotUpdater.h"

#include "chart/ChartModel.h"
#include "core/Clock.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "store/RecordFormat.h"
#include "store/Recorder.h"

#include <stdexcept>

namespace kelvora::pipeline {

PlotUpdater::PlotUpdater(chart::ChartModel &model, store::Recorder &recorder,
                         core::Settings &settings, core::SharedState &shared,
                         const core::Clock &clock, QLocale locale, core::AlarmEvaluator *alarms,
                         QObject *parent)
    : QObject(parent), m_model(model), m_recorder(recorder), m_settings(settings), m_shared(shared),
      m_clock(clock), m_locale(std::move(locale)), m_alarms(alarms) {
    qRegisterMetaType<chart::SignalStrength>();
}

void PlotUpdater::PlotAndSave() {
    const core::LatestReading &reading = m_shared.reading;
    const QDateTime now = m_clock.now();
    const QString label = m_model.nextLiveLabel(now, m_settings.spChartDays(), m_locale);
    m_model.noteReadingStamp(core::wallClockStamp(now));

    // One point per series; a set point that is not a number ends the update where it is read.
    m_model.appendLabelledPoint(core::numberOrThrow(m_settings.edBattVolts(), m_locale), label);
    m_model.appendPoint(chart::SeriesId::HighSetPoint,
                        core::numberOrThrow(m_settings.edHigh(), m_locale));
    m_model.appendPoint(chart::SeriesId::LowSetPoint,
                        core::numberOrThrow(m_settings.edLow(), m_locale));
    m_model.appendPoint(chart::SeriesId::Battery, reading.RightValue);
    m_model.appendPoint(chart::SeriesId::Temperature, reading.LeftValue);
    m_model.widenLeftAxis(reading.LeftValue);

    const QString notRecorded = m_recorder.SaveData();

    Q_EMIT signalStrengthChanged(chart::SignalStrength::fromRssiText(reading.RssiText));
    m_model.followWindow();
    m_model.updatePanMode();
    if (m_alarms)
        m_alarms->evaluateAlarms();
    // The reading stays on the chart and is checked for alarms, but the Sender must not be
    // told it was received when its Record is not on disk.
    if (!notRecorded.isEmpty())
        throw std::runtime_error(notRecorded.toStdString());
}

} // namespace kelvora::pipeline
