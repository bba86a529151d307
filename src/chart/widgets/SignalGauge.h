#pragma once
#include "chart/SignalStrength.h"

#include <QLabel>
#include <QWidget>

namespace kelvora::chart {

/// The vertical signal-strength bar `Gauge1` (-100 to -30 dBm).
class SignalGauge : public QWidget {
    Q_OBJECT
public:
    explicit SignalGauge(QWidget *parent = nullptr);
    int position() const { return m_position; }
    QColor colour() const { return m_colour; }
    void setStrength(int position, const QColor &colour);
    QSize sizeHint() const override { return {8, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position = SignalStrength::GaugeMin;
    QColor m_colour = Qt::red;
};

/// `Label72` and `Gauge1` for the right end of the tool bar: the caption right-aligned in
/// Courier New, the 8 x 30 bar at the edge.
class SignalStrengthView : public QWidget {
    Q_OBJECT
public:
    explicit SignalStrengthView(QWidget *parent = nullptr);
    SignalGauge *gauge() const { return m_gauge; }
    QLabel *caption() const { return m_caption; }

public Q_SLOTS:
    void showStrength(const kelvora::chart::SignalStrength &strength);
    // The signal is lost: "-100 dBm" and the bar at its minimum; the bar keeps its colour.
    void showSignalLost();

private:
    SignalGauge *m_gauge;
    QLabel *m_caption;
};

} // namespace kelvora::chart
