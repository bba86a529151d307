/*
 * Reads and resets both storages of SeriesValues: dense floats are indexed directly, while runs
 * are located by a binary search on each run's first index. toVector expands either form point by
 * point.
 */
#include "chart/SeriesValues.h"

#include <algorithm>

namespace kelvora::chart {

double SeriesValues::at(qint64 index) const {
    // Out-of-range indices, including back() on an empty series, read as 0.
    if (index < 0 || index >= m_size)
        return 0.0;
    if (m_storage == Storage::Dense)
        return m_dense[static_cast<std::size_t>(index)];
    return m_runs[runAt(index)].value;
}

std::size_t SeriesValues::runAt(qint64 index) const {
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                               [](qint64 i, const Run &r) { return i < r.first; });
    return it == m_runs.begin() ? 0 : static_cast<std::size_t>(it - m_runs.begin() - 1);
}

void SeriesValues::clear() {
    m_dense.clear();
    m_runs.clear();
    m_size = 0;
}

void SeriesValues::reserve(std::size_t points) {
    // Runs storage grows only when the value changes, so nothing is reserved.
    if (m_storage == Storage::Dense)
        m_dense.reserve(points);
}

std::vector<double> SeriesValues::toVector() const {
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(m_size));
    for (qint64 i = 0; i < m_size; ++i)
        v.push_back(at(i));
    return v;
}

} // namespace kelvora::chart
