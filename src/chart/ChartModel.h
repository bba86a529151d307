#pragma once
#include "chart/ChartData.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>

#include <atomic>
#include <mutex>

namespace kelvora::chart {

/// Start values of the chart (axis limits from the Settings, readings per day and window).
struct ChartSetup {
    qint64 pointsPerDay = 288;
    qint64 pagePoints = 288;
    AxisRange left{0.0, 25.0};
    AxisRange right{2.8, 4.25};
    qint64 sampleSeconds = 300; // a reading further apart than three of these breaks the lines
};

/// The live chart without widgets: series, axes, window, labels and the plot state (LastHour,
/// MonthText, LastMonthText, PointsPerDay, PagePoints). Owned by the application object.
///
/// Written on the reading path (under ReadingLock, on HTTP threads) and by the restore; read by
/// the chart widget when it paints. Every access takes the model's own short lock, never
/// ReadingLock, so painting never waits for a slow reading. repaintNeeded() is emitted at most
/// once until the widget has taken a snapshot, and reaches the widget queued.
class ChartModel : public QObject {
    Q_OBJECT
public:
    explicit ChartModel(QObject *parent = nullptr);

    // Start: axis limits, PointsPerDay, PagePoints and the window 0..PagePoints.
    void setup(const ChartSetup &setup);
    static qint64 pointsPerDayFor(int sampleMinutes);

    qint64 pointsPerDay() const;
    qint64 pagePoints() const;
    void setPagePoints(qint64 pagePoints);

    // Plot state of the live labels.
    void setClockState(int lastHour, const QString &monthText);
    int LastHour() const;
    QString MonthText() const;
    QString LastMonthText() const;

    // Steps 1 to 4 of a reading: month text, hour label with its thinning, day and month label.
    QString nextLiveLabel(const QDateTime &now, int chartDays, const QLocale &locale);

    // One point; the battery set point carries the label.
    void appendPoint(SeriesId id, double value);
    void appendLabelledPoint(double value, const QString &label);
    void widenLeftAxis(double v);
    void noteReadingStamp(qint64 wallClockStamp);
    void followWindow();
    void updatePanMode();

    AxisRange bottomAxis() const;
    AxisRange leftAxis() const;
    AxisRange rightAxis() const;
    PanMode panMode() const;
    // Set by the user's panning and the navigation buttons.
    void setBottomAxis(AxisRange range);
    void setLeftAxis(AxisRange range);
    void setRightAxis(AxisRange range);
    void setPanMode(PanMode mode);

    qint64 count(SeriesId id) const;
    double value(SeriesId id, qint64 index) const; // 0 when out of range
    QString pointLabel(qint64 index) const;
    double lastValue(SeriesId id) const; // 0 when empty

    // For the replay: empty series with the current axes, window and bottom margin.
    ChartData replayBase() const;
    // Puts the replayed points in place and takes the month texts of the replay.
    void replaceData(ChartData &&data, const QString &monthText, const QString &lastMonthText);
    void clearSeries();

    // Increases whenever the series were replaced or cleared (a widget then reloads everything).
    quint64 generation() const;

    // Runs `f(const ChartData &, quint64 generation)` under the model's lock; keep it short.
    // Clears the pending repaint, so a change after this call asks for the next one.
    template <typename F> auto read(F &&f) const {
        m_repaintQueued.store(false);
        std::lock_guard lock(m_lock);
        return f(m_data, m_generation);
    }

    // Runs `f(ChartData &, qint64 pagePoints)` under the model's lock, then asks for one repaint:
    // a navigation step changes several axes at once but draws once.
    template <typename F> void change(F &&f) {
        {
            std::lock_guard lock(m_lock);
            f(m_data, m_pagePoints);
        }
        notify();
    }

Q_SIGNALS:
    void repaintNeeded();

private:
    void notify();

    mutable std::mutex m_lock;
    mutable std::atomic<bool> m_repaintQueued{false};
    ChartData m_data;
    quint64 m_generation = 0;
    qint64 m_pointsPerDay = 288;
    qint64 m_pagePoints = 288;
    int m_lastHour = 0;
    QString m_monthText;
    QString m_lastMonthText;
};

} // namespace kelvora::chart
