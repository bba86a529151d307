/*
 * Maps an RSSI text to the gauge position, colour and caption, and supplies the state shown before
 * any reading.
 */
#include "chart/SignalStrength.h"

namespace kelvora::chart {

SignalStrength SignalStrength::fromRssiText(const QString &rssiText) {
    bool ok = false;
    int r = rssiText.toInt(&ok);
    if (!ok)
        r = -100;
    SignalStrength s;
    s.position = r;
    // -85 is still green; -86 turns red.
    s.colour = r < -85 ? QColor(Qt::red) : QColor(60, 179, 113);
    s.caption = rssiText + QStringLiteral(" dBm");
    return s;
}

SignalStrength SignalStrength::initial() {
    SignalStrength s;
    s.position = GaugeMin;
    s.colour = QColor(Qt::red);
    s.caption = QStringLiteral("dBm");
    return s;
}

} // namespace kelvora::chart
