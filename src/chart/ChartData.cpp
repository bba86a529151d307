#include "chart/ChartData.h"

#include "chart/LabelRules.h"
#include "core/Clock.h"

#include <algorithm>
#include <cmath>

namespace kelvora::chart {

namespace {
// The chart keeps its points in pages of 250 and checks scroll limits against the first page.
constexpr qint64 LimitPage = 250;
} // namespace

void ChartData::clearSeries() {
    for (auto &s : series)
        s.clear();
    labels.clear();
    breaks.clear();
    lastStamp = -1;
}

void ChartData::reserve(std::size_t points) {
    for (auto &s : series)
        s.reserve(points);
}

QString ChartData::pointLabel(qint64 index) const {
    auto it = std::lower_bound(labels.begin(), labels.end(), index,
                               [](const PointLabel &l, qint64 i) { return l.index < i; });
    return pointLabelText(it != labels.end() && it->index == index ? it->text : QString());
}

std::pair<std::vector<PointLabel>::const_iterator, std::vector<PointLabel>::const_iterator>
ChartData::labelsBetween(double lo, double hi) const {
    auto first = std::lower_bound(labels.begin(), labels.end(), lo,
                                  [](const PointLabel &l, double v) { return l.index < v; });
    auto last = std::upper_bound(first, labels.end(), hi,
                                 [](double v, const PointLabel &l) { return v < l.index; });
    return {first, last};
}

void ChartData::scrollBottomChecked(double offset) {
    const qint64 n = count(SeriesId::Temperature);
    if (n == 0 || offset == 0.0)
        return;
    const double limitMin = 0.0;
    const double limitMax = static_cast<double>(std::min(n, LimitPage) - 1);
    if ((offset > 0.0 && limitMax > bottom.max) || (offset < 0.0 && limitMin < bottom.min)) {
        bottom.min += offset;
        bottom.max += offset;
    }
}

void ChartData::updatePanMode(qint64 pagePoints) {
    panMode = count(SeriesId::Temperature) < pagePoints ? PanMode::Vertical : PanMode::Both;
}

void ChartData::noteLongStep(qint64 stamp) {
    // The stamps count wall-clock seconds: a clock put forward for summer time looks like an
    // hour's gap. Only then is the real time between the two readings worked out.
    const qint64 real = core::fromWallClockStamp(stamp).toSecsSinceEpoch() -
                        core::fromWallClockStamp(lastStamp).toSecsSinceEpoch();
    if (real > gapSeconds)
        breaks.push_back(count(SeriesId::Temperature));
}

std::pair<std::vector<qint64>::const_iterator, std::vector<qint64>::const_iterator>
ChartData::breaksBetween(double lo, double hi) const {
    auto first = std::lower_bound(breaks.begin(), breaks.end(), lo,
                                  [](qint64 b, double v) { return static_cast<double>(b) < v; });
    auto last = std::upper_bound(first, breaks.end(), hi,
                                 [](double v, qint64 b) { return v < static_cast<double>(b); });
    return {first, last};
}

std::pair<qint64, qint64> ChartData::windowIndices(SeriesId id) const {
    const qint64 n = count(id);
    const qint64 first = std::max<qint64>(0, static_cast<qint64>(std::ceil(bottom.min)));
    const qint64 last = std::min<qint64>(n - 1, static_cast<qint64>(std::floor(bottom.max)));
    if (n == 0 || first > last)
        return {-1, -1};
    return {first, last};
}

qint64 ChartData::GetXValueIndex(SeriesId id, double x) const {
    const auto [first, last] = windowIndices(id);
    if (first < 0)
        return -1;
    if (!std::isfinite(x))
        return last;
    // The x of a point is its index, so the first x right of `x` is found without a scan.
    const qint64 next = static_cast<qint64>(std::floor(x)) + 1;
    if (next > last)
        return last;
    return std::max(first, next);
}

} // namespace kelvora::chart
