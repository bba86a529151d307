#pragma once
#include "chart/ChartModel.h"

namespace kelvora::core {
class Settings;
}

namespace kelvora::chart {

// The chart's start values from the Settings: PointsPerDay from the sample interval, PagePoints
// from the chart days, the axis limits from LeftMin/LeftMax/RightMin/RightMax.
ChartSetup chartSetupFrom(const core::Settings &settings);

// At close: the axis limits as the chart has them (widened during the run) back into the
// Settings, so the next start begins where this run ended.
void storeAxisLimits(const ChartModel &model, core::Settings &settings);

} // namespace kelvora::chart
