/*
 * Turns mouse drags and the navigation buttons into changes of the ChartModel's axes, each made
 * inside one change() call so that a step repaints once. A drag starts with Chart1MouseDown(),
 * which remembers the left minimum that a Shift-drag keeps. It ends with Chart1MouseUp(), which
 * recomputes the pan mode. readoutAt() reads the temperature and battery values at an x position
 * under the model's lock.
 */
#include "chart/ChartNavigation.h"

#include "chart/ChartModel.h"

namespace kelvora::chart {

namespace {
bool horizontal(PanMode m) {
    return m == PanMode::Horizontal || m == PanMode::Both;
}
bool vertical(PanMode m) {
    return m == PanMode::Vertical || m == PanMode::Both;
}
} // namespace

void ChartNavigation::Chart1MouseDown() {
    m_leftMinAtPress = m_model.leftAxis().min;
}

void ChartNavigation::pan(double dx, double dyLeft, double dyRight, bool shift) {
    // Copied before the lambda, so the value from the press is used for every move of the drag.
    const double keptMin = m_leftMinAtPress;
    m_model.change([&](ChartData &d, qint64) {
        bool moved = false;
        if (horizontal(d.panMode) && dx != 0.0) {
            d.bottom.min += dx;
            d.bottom.max += dx;
            moved = true;
        }
        if (vertical(d.panMode) && (dyLeft != 0.0 || dyRight != 0.0)) {
            d.left.min += dyLeft;
            d.left.max += dyLeft;
            d.right.min += dyRight;
            d.right.max += dyRight;
            moved = true;
        }
        // When nothing moved, the axes stay as they were, though change() still asks for a
        // repaint.
        if (!moved)
            return;
        // Chart1Scroll: the battery scale never pans; with Shift only the maximum of the
        // temperature scale moves, which stretches or squeezes it.
        d.right = RightAfterPan;
        if (shift)
            d.left.min = keptMin;
    });
}

void ChartNavigation::Chart1MouseUp() {
    m_model.updatePanMode();
}

void ChartNavigation::btnResetChartClick() {
    m_model.change([](ChartData &d, qint64 pagePoints) {
        d.updatePanMode(pagePoints);
        const auto n = static_cast<double>(d.count(SeriesId::Temperature));
        // With 1000 points and a page of 288, the window becomes 712..999. When every point
        // already fits in the window, it is left alone.
        if (d.bottom.max - d.bottom.min < n)
            d.bottom = {n - static_cast<double>(pagePoints), n - 1.0};
    });
}

void ChartNavigation::btnRewindClick() {
    m_model.change([](ChartData &d, qint64 pagePoints) {
        d.updatePanMode(pagePoints);
        const auto n = static_cast<double>(d.count(SeriesId::Temperature));
        // With 1000 points and a page of 288, the window becomes 0..288.
        if (d.bottom.max - d.bottom.min < n)
            d.bottom = {0.0, static_cast<double>(pagePoints)};
    });
}

void ChartNavigation::TabSheet1Show() {
    m_model.change([](ChartData &d, qint64 pagePoints) {
        // Keeps the start of the window and resets its width to one page.
        d.bottom.max = d.bottom.min + static_cast<double>(pagePoints);
    });
}

ChartNavigation::Readout ChartNavigation::readoutAt(double x) const {
    return m_model.read([x](const ChartData &d, quint64) {
        Readout r;
        r.index = d.GetXValueIndex(SeriesId::Temperature, x);
        if (r.index < 0)
            return r;
        r.left = d.values(SeriesId::Temperature).at(r.index);
        // The battery value is read only when that series reaches this index; otherwise r.right
        // keeps the value Readout was built with.
        if (r.index < d.count(SeriesId::Battery))
            r.right = d.values(SeriesId::Battery).at(r.index);
        return r;
    });
}

QString ChartNavigation::dayWord(int days) {
    return days <= 1 ? QStringLiteral("day") : QStringLiteral("days");
}

} // namespace kelvora::chart
