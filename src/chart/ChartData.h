#pragma once
#include "chart/SeriesValues.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <cmath>
#include <vector>

namespace kelvora::chart {

/// The five series of the live chart (the form's Series1..Series5, in this order). The battery
/// set point is drawn first and carries the x labels.
enum class SeriesId {
    Temperature = 0, // left axis
    Battery,         // battery volts, right axis
    LowSetPoint,     // left axis
    HighSetPoint,    // left axis
    BatterySetPoint, // right axis; labels
};
constexpr int SeriesCount = 5;

/// Directions in which the user may drag the chart.
enum class PanMode { None, Horizontal, Vertical, Both };

struct AxisRange {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const AxisRange &) const = default;
};

/// A point's x label; only points with a visible label are kept (most readings have none).
struct PointLabel {
    qint64 index;
    QString text; // without the CR in front and the blank behind
};

/// Points, axes and window of the chart as plain values. The x of a point is its index. The rules
/// that the live plot and the replay share (window follow, axis widening, pan mode) live here so
/// that both apply them to the same state without any locking of their own.
struct ChartData {
    std::array<SeriesValues, SeriesCount> series{
        SeriesValues(SeriesValues::Storage::Dense), SeriesValues(SeriesValues::Storage::Dense),
        SeriesValues(SeriesValues::Storage::Runs), SeriesValues(SeriesValues::Storage::Runs),
        SeriesValues(SeriesValues::Storage::Runs)};
    std::vector<PointLabel> labels; // ascending index
    AxisRange bottom{0.0, 0.0};
    AxisRange left{0.0, 25.0};
    AxisRange right{2.8, 4.25};
    PanMode panMode = PanMode::Vertical;
    int bottomMarginPercent = 8;
    // Breaks in the reading lines: index i means no line between point i - 1 and point i,
    // because the readings were further apart in time than `gapSeconds` (ascending).
    std::vector<qint64> breaks;
    qint64 gapSeconds = 900;
    qint64 lastStamp = -1; // wall-clock stamp of the newest reading, -1 before the first

    SeriesValues &values(SeriesId id) { return series[static_cast<int>(id)]; }
    const SeriesValues &values(SeriesId id) const { return series[static_cast<int>(id)]; }
    qint64 count(SeriesId id) const { return values(id).size(); }

    Q_ALWAYS_INLINE void append(SeriesId id, double value) { values(id).push_back(value); }
    // Appends to the battery set point with the given label (empty: no label).
    void appendLabelled(double value, const QString &label) {
        auto &s5 = values(SeriesId::BatterySetPoint);
        if (!label.isEmpty())
            labels.push_back({s5.size(), label});
        s5.push_back(value);
    }
    void clearSeries();
    void reserve(std::size_t points);

    // The label of point `index` of the battery set point as the axis shows it (CR + label +
    // blank).
    QString pointLabel(qint64 index) const;
    // Labels with lo <= index <= hi.
    std::pair<std::vector<PointLabel>::const_iterator, std::vector<PointLabel>::const_iterator>
    labelsBetween(double lo, double hi) const;

    // Raises the left maximum / lowers the left minimum by a tenth of |v| when v reaches them.
    void widenLeftAxis(double v) {
        if (v >= left.max)
            left.max = v + std::fabs(v) / 10.0;
        if (v <= left.min)
            left.min = v - std::fabs(v) / 10.0;
    }
    // Keeps the window on the newest temperature point once the data no longer fits.
    void followWindow() {
        const qint64 n = count(SeriesId::Temperature);
        if (bottom.max - bottom.min >= static_cast<double>(n))
            return;
        bottom.min += 1.0;
        bottom.max += 1.0;
        const double offset = static_cast<double>(n) - (bottom.max + 1.0);
        if (offset != 0.0) // nearly always: the window ends at the newest point
            scrollBottomChecked(offset);
    }
    // Moves the bottom axis by `offset` if the limits taken from the first 250 points allow.
    void scrollBottomChecked(double offset);
    // Vertical only while fewer than a page of readings is plotted.
    void updatePanMode(qint64 pagePoints);

    // Called with a reading's wall-clock stamp before its points are appended: a reading that
    // comes more than `gapSeconds` after the previous one starts a new piece of line.
    void noteReadingStamp(qint64 stamp) {
        if (lastStamp >= 0 && gapSeconds > 0 && stamp - lastStamp > gapSeconds)
            noteLongStep(stamp);
        lastStamp = stamp;
    }
    // The rare case of noteReadingStamp: a step longer than `gapSeconds` on the wall clock.
    void noteLongStep(qint64 stamp);
    // Breaks with lo <= index <= hi.
    std::pair<std::vector<qint64>::const_iterator, std::vector<qint64>::const_iterator>
    breaksBetween(double lo, double hi) const;

    // First and last index of the points of `id` inside the bottom window; {-1, -1} when none.
    std::pair<qint64, qint64> windowIndices(SeriesId id) const;
    // GetXValueIndex: the first point inside the window whose x lies right of `x`, else the
    // last one inside the window; -1 when the window holds no point.
    qint64 GetXValueIndex(SeriesId id, double x) const;
};

} // namespace kelvora::chart
