#pragma once
#include <QtGlobal>

#include <vector>

namespace kelvora::chart {

/// The y values of one series, indexed by x. Readings are kept as 32-bit floats (that is what a
/// reading carries); set-point lines, which change rarely, are kept as runs of equal values so
/// that years of history cost next to nothing.
class SeriesValues {
public:
    enum class Storage { Dense, Runs };
    struct Run {
        qint64 first; // index of the run's first point
        double value;
    };

    explicit SeriesValues(Storage storage = Storage::Dense) : m_storage(storage) {}

    qint64 size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    double at(qint64 index) const;
    double back() const { return at(m_size - 1); }
    void push_back(double value);
    void clear();
    void reserve(std::size_t points);

    Storage storage() const { return m_storage; }
    const std::vector<float> &dense() const { return m_dense; }
    const std::vector<Run> &runs() const { return m_runs; }
    // Index of the run holding point `index` (Runs storage).
    std::size_t runAt(qint64 index) const;

    // Values of points first..last (inclusive, clipped) as the polyline needs them: every
    // point for dense series, the ends of each run for set-point lines.
    template <typename Out> void forPolyline(qint64 first, qint64 last, Out out) const;

    std::vector<double> toVector() const;

private:
    Storage m_storage;
    qint64 m_size = 0;
    std::vector<float> m_dense;
    std::vector<Run> m_runs;
};

// Always inline: the replay of a long history calls it five times per Record.
Q_ALWAYS_INLINE void SeriesValues::push_back(double value) {
    if (m_storage == Storage::Dense)
        m_dense.push_back(static_cast<float>(value));
    else if (m_runs.empty() || m_runs.back().value != value)
        m_runs.push_back({m_size, value});
    ++m_size;
}

template <typename Out> void SeriesValues::forPolyline(qint64 first, qint64 last, Out out) const {
    first = std::max<qint64>(first, 0);
    last = std::min<qint64>(last, m_size - 1);
    if (first > last)
        return;
    if (m_storage == Storage::Dense) {
        for (qint64 i = first; i <= last; ++i)
            out(i, static_cast<double>(m_dense[static_cast<std::size_t>(i)]));
        return;
    }
    // Points inside a run lie on one flat line: its two ends draw the same picture.
    for (std::size_t r = runAt(first); r < m_runs.size() && m_runs[r].first <= last; ++r) {
        const qint64 runEnd = r + 1 < m_runs.size() ? m_runs[r + 1].first - 1 : m_size - 1;
        const qint64 a = std::max(first, m_runs[r].first);
        const qint64 b = std::min(last, runEnd);
        out(a, m_runs[r].value);
        if (b != a)
            out(b, m_runs[r].value);
    }
}

} // namespace kelvora::chart
