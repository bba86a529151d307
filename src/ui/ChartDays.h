#pragma once
#include <QString>

namespace kelvora::store {
class Recorder;
class Restorer;
} // namespace kelvora::store

namespace kelvora::chart {
class ChartImage;
class ChartModel;
} // namespace kelvora::chart

namespace kelvora::ui {

/// spChartDaysChange: a new window width. PagePoints follows the days; while the window is
/// visible the chart is rebuilt (errors ignored, the chart keeps what it shows); the chart image
/// is written in every case. Returns the text of Label22 ("day" or "days").
QString spChartDaysChange(int days, bool windowVisible, chart::ChartModel &model,
                          store::Restorer &restorer, store::Recorder &recorder,
                          chart::ChartImage &image);

/// cbVGridClick: with the window visible and the page of the box active, the chart is rebuilt
/// (which also rewrites the chart image with or without the lines), under the busy cursor.
void cbVGridClick(bool windowVisible, bool boxPageActive, store::Restorer &restorer,
                  store::Recorder &recorder);

} // namespace kelvora::ui
