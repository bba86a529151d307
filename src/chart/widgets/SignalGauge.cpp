#include "chart/widgets/SignalGauge.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace kelvora::chart {

SignalGauge::SignalGauge(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Gauge1"));
    setToolTip(QStringLiteral("ESP8266 signal strength from router"));
}

void SignalGauge::setStrength(int position, const QColor &colour) {
    m_position = std::clamp(position, SignalStrength::GaugeMin, SignalStrength::GaugeMax);
    m_colour = colour;
    update();
}

void SignalGauge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, Qt::white);
    const double share = double(m_position - SignalStrength::GaugeMin) /
                         double(SignalStrength::GaugeMax - SignalStrength::GaugeMin);
    const int h = static_cast<int>(share * r.height());
    p.fillRect(QRect(r.left(), r.bottom() - h, r.width(), h), m_colour);
    p.setPen(Qt::gray);
    p.drawRect(r);
}

SignalStrengthView::SignalStrengthView(QWidget *parent)
    : QWidget(parent), m_gauge(new SignalGauge(this)), m_caption(new QLabel(this)) {
    m_caption->setObjectName(QStringLiteral("Label72"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gauge);
    layout->addWidget(m_caption);
    showStrength(SignalStrength::initial());
}

void SignalStrengthView::showStrength(const SignalStrength &strength) {
    m_gauge->setStrength(strength.position, strength.colour);
    m_caption->setText(strength.caption);
}

} // namespace kelvora::chart
