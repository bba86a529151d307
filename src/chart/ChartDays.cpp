/*
 * Applies a new chart span: the page becomes days times points per day, the data is reloaded when
 * the window is shown, and the chart image is saved. Exceptions in either block are dropped, so
 * the word is always returned.
 */
#include "chart/ChartDays.h"

#include "chart/ChartImage.h"
#include "chart/ChartModel.h"
#include "store/Recorder.h"
#include "store/Restorer.h"

namespace kelvora::chart {

QString spChartDaysChange(int days, bool windowVisible, ChartModel &model,
                          store::Restorer &restorer, store::Recorder &recorder, ChartImage &image) {
    // Days 0 or 1 give "day", and 3 gives "days".
    const QString word = days <= 1 ? QStringLiteral("day") : QStringLiteral("days");
    try {
        model.setPagePoints(days * model.pointsPerDay());
        if (windowVisible)
            restorer.RestoreData(recorder.DataFilePath());
    } catch (...) {
    }
    try {
        image.Bitmap(image.chartImagePath());
    } catch (...) {
    }
    return word;
}

} // namespace kelvora::chart
