#pragma once
#include "chart/ChartData.h"

#include <QString>

namespace kelvora::chart {

class ChartModel;

/// The user's moves of the live chart, as rules on the model: dragging (with the battery scale
/// put back after every step and Shift keeping the temperature minimum), the jumps to the newest
/// and the oldest readings, the window width when the page is shown, and the point under the
/// crosshair. Holds the temperature minimum taken at the last press. GUI thread.
class ChartNavigation {
public:
    // The battery scale after every drag step, whatever the Settings hold.
    static constexpr AxisRange RightAfterPan{2.8, 4.5};

    explicit ChartNavigation(ChartModel &model) : m_model(model) {}

    // Chart1MouseDown: remembers the temperature minimum for a Shift drag.
    void Chart1MouseDown();
    double LeftMinAtPress() const { return m_leftMinAtPress; }

    // One drag step: the axes of the allowed directions move by the given axis-value
    // differences (bottom; left and right together), then, if an axis moved, Chart1Scroll.
    // No limits apply.
    void pan(double dx, double dyLeft, double dyRight, bool shift);
    // Chart1MouseUp: the panning mode follows the number of points again.
    void Chart1MouseUp();

    // ">|": the last PagePoints readings, once the readings no longer fit the window.
    void btnResetChartClick();
    // "|<": the window 0..PagePoints, once the readings no longer fit the window.
    void btnRewindClick();
    // The "Chart" page is shown: the window gets its full width back.
    void TabSheet1Show();

    // What the crosshair reads at bottom-axis value `x`: the point found by GetXValueIndex and
    // its temperature and battery values (0 where there is no point).
    struct Readout {
        qint64 index = -1;
        double left = 0.0;
        double right = 0.0;
    };
    Readout readoutAt(double x) const;

    // "day" for one day (or fewer), else "days".
    static QString dayWord(int days);

private:
    ChartModel &m_model;
    double m_leftMinAtPress = 0.0;
};

} // namespace kelvora::chart
