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
    QSize sizeHint() const override { return {14, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position = SignalStrength::GaugeMin;
    QColor m_colour = Qt::red;
};

/// `Gauge1` with its caption `Label72` for the tool bar.
class SignalStrengthView : public QWidget {
    Q_OBJECT
public:
    explicit SignalStrengthView(QWidget *parent = nullptr);
    SignalGauge *gauge() const { return m_gauge; }
    QLabel *caption() const { return m_caption; }

public Q_SLOTS:
    void showStrength(const kelvora::chart::SignalStrength &strength);

private:
    SignalGauge *m_gauge;
    QLabel *m_caption;
};

} // namespace kelvora::chart
