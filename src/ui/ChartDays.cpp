/*
 * Handles two chart-option changes from the window: a new day count for the chart and a toggled
 * grid box. Both may rebuild the chart from the data file through the Restorer.
 */
#include "ui/ChartDays.h"

#include "chart/ChartModel.h"
#include "chart/widgets/ChartImage.h"
#include "store/Recorder.h"
#include "store/Restorer.h"

#include <QApplication>

namespace kelvora::ui {

QString spChartDaysChange(int days, bool windowVisible, chart::ChartModel &model,
                          store::Restorer &restorer, store::Recorder &recorder,
                          chart::ChartImage &image) {
    // Any value of 1 or less gives "day", so 0 does as well.
    const QString word = days <= 1 ? QStringLiteral("day") : QStringLiteral("days");
    try {
        // The page width in points is days times points per day; with 288 points a day, for
        // example, 3 days give 864.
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

void cbVGridClick(bool windowVisible, bool boxPageActive, store::Restorer &restorer,
                  store::Recorder &recorder) {
    // The cursor is restored by the destructor, so it comes back even if RestoreData throws.
    struct BusyCursor {
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    } busy;
    if (windowVisible && boxPageActive)
        restorer.RestoreData(recorder.DataFilePath());
}

} // namespace kelvora::ui
