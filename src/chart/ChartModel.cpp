/*
 * Wraps ChartData in a mutex so that the reading path, the replay and the painting widget can
 * share it, with each accessor holding the lock only for its own copy or change. Changes to series
 * or axes call notify() after the lock is released. Page size, clock state, pan mode, axis
 * widening and reading stamps change without asking for a repaint. replaceData() and clearSeries()
 * also bump a generation count, so a reader can tell that the series were swapped out rather than
 * extended.
 */
#include "chart/ChartModel.h"

#include "chart/LabelRules.h"
#include "core/LocaleFormat.h"

#include <cmath>

namespace kelvora::chart {

ChartModel::ChartModel(QObject *parent) : QObject(parent) {}

// Divides the 1440 minutes of a day by the interval and rounds: 5 minutes gives 288, and 7 gives
// llround(205.7) = 206. Zero or a negative interval gives 0 instead of dividing by it.
qint64 ChartModel::pointsPerDayFor(int sampleMinutes) {
    if (sampleMinutes <= 0)
        return 0;
    return static_cast<qint64>(std::llround(1440.0 / sampleMinutes));
}

void ChartModel::setup(const ChartSetup &setup) {
    {
        std::lock_guard lock(m_lock);
        m_pointsPerDay = setup.pointsPerDay;
        m_pagePoints = setup.pagePoints;
        m_data.left = setup.left;
        m_data.right = setup.right;
        // The window starts at index 0 and spans one page, for example 0..288.
        m_data.bottom = {0.0, static_cast<double>(setup.pagePoints)};
        // Three sample intervals make a gap that breaks the lines: 300 s sampling gives 900 s.
        m_data.gapSeconds = 3 * setup.sampleSeconds;
    }
    notify();
}

qint64 ChartModel::pointsPerDay() const {
    std::lock_guard lock(m_lock);
    return m_pointsPerDay;
}

qint64 ChartModel::pagePoints() const {
    std::lock_guard lock(m_lock);
    return m_pagePoints;
}

void ChartModel::setPagePoints(qint64 pagePoints) {
    std::lock_guard lock(m_lock);
    m_pagePoints = pagePoints;
}

void ChartModel::setClockState(int lastHour, const QString &monthText) {
    std::lock_guard lock(m_lock);
    m_lastHour = lastHour;
    m_monthText = monthText;
}

int ChartModel::LastHour() const {
    std::lock_guard lock(m_lock);
    return m_lastHour;
}

QString ChartModel::MonthText() const {
    std::lock_guard lock(m_lock);
    return m_monthText;
}

QString ChartModel::LastMonthText() const {
    std::lock_guard lock(m_lock);
    return m_lastMonthText;
}

QString ChartModel::nextLiveLabel(const QDateTime &now, int chartDays, const QLocale &locale) {
    const QString monthText = core::formatDateTime(QStringLiteral("mmm"), now, locale);
    const QString dayOfMonth = core::formatDateTime(QStringLiteral("dd"), now, locale);
    const int hour = now.time().hour();

    // The lock is held across the whole update, so the last hour and both month texts change
    // together.
    std::lock_guard lock(m_lock);
    m_monthText = monthText;
    QString label;
    // Only the first reading of a new hour produces an hour label; later readings in the same hour
    // return an empty label unless the month rule below applies.
    if (hour != m_lastHour) {
        m_lastHour = hour;
        label = liveHourLabel(hour, chartDays);
    }
    // The midnight hour label is replaced by the weekday-and-day text.
    if (label == QLatin1String("00:00"))
        label = core::formatDateTime(QStringLiteral("ddd dd"), now, locale);
    // This is tested even when the hour did not change, so the first reading in hour 0 that sees a
    // new month text gets month plus day. Storing the month text keeps it from repeating.
    if (m_lastHour == 0 && m_lastMonthText != m_monthText) {
        m_lastMonthText = m_monthText;
        label = m_monthText + QLatin1Char(' ') + dayOfMonth;
    }
    return label;
}

void ChartModel::appendPoint(SeriesId id, double value) {
    {
        std::lock_guard lock(m_lock);
        m_data.append(id, value);
    }
    notify();
}

void ChartModel::appendLabelledPoint(double value, const QString &label) {
    {
        std::lock_guard lock(m_lock);
        m_data.appendLabelled(value, label);
    }
    notify();
}

void ChartModel::widenLeftAxis(double v) {
    std::lock_guard lock(m_lock);
    m_data.widenLeftAxis(v);
}

void ChartModel::noteReadingStamp(qint64 wallClockStamp) {
    std::lock_guard lock(m_lock);
    m_data.noteReadingStamp(wallClockStamp);
}

void ChartModel::followWindow() {
    {
        std::lock_guard lock(m_lock);
        m_data.followWindow();
    }
    notify();
}

void ChartModel::updatePanMode() {
    std::lock_guard lock(m_lock);
    m_data.updatePanMode(m_pagePoints);
}

AxisRange ChartModel::bottomAxis() const {
    std::lock_guard lock(m_lock);
    return m_data.bottom;
}

AxisRange ChartModel::leftAxis() const {
    std::lock_guard lock(m_lock);
    return m_data.left;
}

AxisRange ChartModel::rightAxis() const {
    std::lock_guard lock(m_lock);
    return m_data.right;
}

PanMode ChartModel::panMode() const {
    std::lock_guard lock(m_lock);
    return m_data.panMode;
}

void ChartModel::setBottomAxis(AxisRange range) {
    {
        std::lock_guard lock(m_lock);
        m_data.bottom = range;
    }
    notify();
}

void ChartModel::setLeftAxis(AxisRange range) {
    {
        std::lock_guard lock(m_lock);
        m_data.left = range;
    }
    notify();
}

void ChartModel::setRightAxis(AxisRange range) {
    {
        std::lock_guard lock(m_lock);
        m_data.right = range;
    }
    notify();
}

void ChartModel::setPanMode(PanMode mode) {
    std::lock_guard lock(m_lock);
    m_data.panMode = mode;
}

qint64 ChartModel::count(SeriesId id) const {
    std::lock_guard lock(m_lock);
    return m_data.count(id);
}

double ChartModel::value(SeriesId id, qint64 index) const {
    std::lock_guard lock(m_lock);
    return m_data.values(id).at(index);
}

QString ChartModel::pointLabel(qint64 index) const {
    std::lock_guard lock(m_lock);
    return m_data.pointLabel(index);
}

double ChartModel::lastValue(SeriesId id) const {
    std::lock_guard lock(m_lock);
    const auto &v = m_data.values(id);
    // An empty series reads as 0.0 rather than failing.
    return v.empty() ? 0.0 : v.back();
}

// Only the axes, window, pan mode, margin and gap length are copied. Series, labels and breaks
// stay empty, and lastStamp stays -1, so the replay rebuilds them from scratch.
ChartData ChartModel::replayBase() const {
    std::lock_guard lock(m_lock);
    ChartData d;
    d.bottom = m_data.bottom;
    d.left = m_data.left;
    d.right = m_data.right;
    d.panMode = m_data.panMode;
    d.bottomMarginPercent = m_data.bottomMarginPercent;
    d.gapSeconds = m_data.gapSeconds;
    return d;
}

void ChartModel::replaceData(ChartData &&data, const QString &monthText,
                             const QString &lastMonthText) {
    {
        std::lock_guard lock(m_lock);
        m_data = std::move(data);
        m_monthText = monthText;
        m_lastMonthText = lastMonthText;
        // The bump tells readers to reload every point rather than just pick up appended ones.
        ++m_generation;
    }
    notify();
}

void ChartModel::clearSeries() {
    {
        std::lock_guard lock(m_lock);
        m_data.clearSeries();
        ++m_generation;
    }
    notify();
}

quint64 ChartModel::generation() const {
    std::lock_guard lock(m_lock);
    return m_generation;
}

void ChartModel::notify() {
    // exchange(true) returns the previous flag, so only the first change after a read() emits.
    // Later changes fold into that pending repaint until read() clears the flag again.
    if (!m_repaintQueued.exchange(true))
        Q_EMIT repaintNeeded();
}

} // namespace kelvora::chart
