/*
 * Draws a thin vertical bar whose filled height follows a position clamped to
 * SignalStrength::GaugeMin..GaugeMax, and sets it beside a right-aligned fixed-pitch caption.
 * SignalStrengthView passes each SignalStrength on: position and colour go to the gauge, and the
 * caption goes to the label. The gauge only stores values and calls update(), and painting happens
 * in paintEvent.
 */
#include "chart/widgets/SignalGauge.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace kelvora::chart {

SignalGauge::SignalGauge(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Gauge1"));
    setToolTip(QStringLiteral("ESP8266 signal strength from router"));
    // The fixed 8 x 30 size keeps the layout from stretching the bar and matches sizeHint.
    setFixedSize(8, 30);
}

void SignalGauge::setStrength(int position, const QColor &colour) {
    // Clamping keeps the share computed in paintEvent within 0..1.
    m_position = std::clamp(position, SignalStrength::GaugeMin, SignalStrength::GaugeMax);
    m_colour = colour;
    update();
}

void SignalGauge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The rect is shrunk by one pixel so the gray outline from drawRect stays inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, Qt::white);
    const double share = double(m_position - SignalStrength::GaugeMin) /
                         double(SignalStrength::GaugeMax - SignalStrength::GaugeMin);
    // Example: the rect is 29 pixels tall, so a share of 0.5 gives h = 14 and the bottom 14 rows
    // are filled. At GaugeMin, h is 0.
    const int h = static_cast<int>(share * r.height());
    p.fillRect(QRect(r.left(), r.bottom() - h, r.width(), h), m_colour);
    p.setPen(Qt::gray);
    p.drawRect(r);
}

SignalStrengthView::SignalStrengthView(QWidget *parent)
    : QWidget(parent), m_gauge(new SignalGauge(this)), m_caption(new QLabel(this)) {
    m_caption->setObjectName(QStringLiteral("Label72"));
    QFont courier = m_caption->font();
    courier.setFamily(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter); // a fixed-pitch face where Courier New is missing
    m_caption->setFont(courier);
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the longest caption ("-100 dBm"), so the bar does not move with the text.
    m_caption->setMinimumWidth(
        m_caption->fontMetrics().horizontalAdvance(QStringLiteral("-100 dBm")));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_caption);
    layout->addWidget(m_gauge);
    showStrength(SignalStrength::initial());
}

void SignalStrengthView::showStrength(const SignalStrength &strength) {
    m_gauge->setStrength(strength.position, strength.colour);
    m_caption->setText(strength.caption);
}

void SignalStrengthView::showSignalLost() {
    m_gauge->setStrength(SignalStrength::GaugeMin, m_gauge->colour());
    m_caption->setText(QStringLiteral("-100 dBm"));
}

} // namespace kelvora::chart
