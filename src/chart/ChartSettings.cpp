/*
 * Turns the persisted Settings into the chart's start values and writes the model's axis limits
 * back. Call storeAxisLimits after the last widening so the next start sees the final limits.
 */
#include "chart/ChartSettings.h"

#include "core/Settings.h"

namespace kelvora::chart {

ChartSetup chartSetupFrom(const core::Settings &settings) {
    ChartSetup s;
    s.pointsPerDay = ChartModel::pointsPerDayFor(settings.spSample());
    s.pagePoints = settings.spChartDays() * s.pointsPerDay;
    // spSample is in minutes, so a 5-minute interval gives 300 seconds.
    s.sampleSeconds = static_cast<qint64>(settings.spSample()) * 60;
    s.left = {settings.LeftMin(), settings.LeftMax()};
    s.right = {settings.RightMin(), settings.RightMax()};
    return s;
}

void storeAxisLimits(const ChartModel &model, core::Settings &settings) {
    const AxisRange left = model.leftAxis();
    const AxisRange right = model.rightAxis();
    settings.set(core::Key::LeftMin, left.min);
    settings.set(core::Key::LeftMax, left.max);
    settings.set(core::Key::RightMin, right.min);
    settings.set(core::Key::RightMax, right.max);
}

} // namespace kelvora::chart
