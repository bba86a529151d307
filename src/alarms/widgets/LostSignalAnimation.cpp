#include "alarms/widgets/LostSignalAnimation.h"

#include <QPainter>

namespace kelvora::alarms {

namespace {
constexpr int kFrames = 4;
}

LostSignalAnimation::LostSignalAnimation(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Animate1"));
    setToolTip(QStringLiteral("No data is being received from the ESP8266 Sender"));
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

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
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side / 32.0, side / 32.0);
    // Mast and base.
    p.setPen(QPen(Qt::darkGray, 2));
    p.drawLine(QPointF(16, 14), QPointF(16, 30));
    p.drawLine(QPointF(11, 30), QPointF(21, 30));
    // Waves: the current one bright red, the others faint.
    for (int i = 1; i < kFrames; ++i) {
        QColor c(Qt::red);
        c.setAlpha(i == m_frame ? 255 : 60);
        p.setPen(QPen(c, 2));
        const qreal r = 4.0 * i;
        const QRectF box(16 - r, 12 - r, 2 * r, 2 * r);
        p.drawArc(box, 30 * 16, 120 * 16);
    }
    p.setBrush(Qt::red);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 12), 2.5, 2.5);
}

} // namespace kelvora::alarms
