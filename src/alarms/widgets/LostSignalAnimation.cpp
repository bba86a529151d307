/*
 * Draws a strip of twelve cells in which one bright red cell sweeps to the end and back, trailed
 * by two fading cells. A QTimer moves the frame on every 90 ms and asks for a repaint, but only
 * while the widget is shown.
 */
#include "alarms/widgets/LostSignalAnimation.h"

#include <QPainter>

namespace kelvora::alarms {

namespace {
// A row of small cells; one bright cell runs along it and back, like a search sweep.
constexpr int kCells = 12;
// 22 frames: 0 to 11 sweep forward, 12 to 21 come back without repeating either end cell.
constexpr int kFrames = 2 * (kCells - 1);
} // namespace

LostSignalAnimation::LostSignalAnimation(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Animate1"));
    setToolTip(QStringLiteral("No data is being received from the ESP8266 Sender"));
    setFixedSize(sizeHint());
    m_timer.setInterval(90);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

// Starting here and stopping on hide keeps the timer from ticking for a hidden widget.
void LostSignalAnimation::showEvent(QShowEvent *event) {
    m_timer.start();
    QWidget::showEvent(event);
}

void LostSignalAnimation::hideEvent(QHideEvent *event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void LostSignalAnimation::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(frame);
    // The bright cell and a fading trail of two behind it.
    const int lit = m_frame < kCells ? m_frame : kFrames - m_frame;
    const int back = m_frame < kCells ? -1 : 1;
    // At the fixed width of 137 each cell gets 135 / 12 = 11.25 px.
    const qreal pitch = (width() - 2.0) / kCells;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kCells; ++i) {
        int alpha = 45;
        if (i == lit)
            alpha = 255;
        else if (i == lit + back)
            alpha = 150;
        else if (i == lit + 2 * back)
            alpha = 90;
        QColor c(Qt::red);
        c.setAlpha(alpha);
        p.setBrush(c);
        p.drawRect(QRectF(1 + i * pitch + 1, 2.5, pitch - 2, height() - 5));
    }
}

} // namespace kelvora::alarms
