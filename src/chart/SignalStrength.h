#pragma once
#include <QColor>
#include <QMetaType>
#include <QString>

namespace kelvora::chart {

/// What the signal gauge (Gauge1) and its caption (Label72) show for one RSSI text.
struct SignalStrength {
    int position = -100; // dBm; the gauge clips to -100..-30
    QColor colour;       // red below -85 dBm, otherwise green
    QString caption;     // the received text + " dBm"

    static constexpr int GaugeMin = -100;
    static constexpr int GaugeMax = -30;

    // A text that is not an integer counts as -100 and is shown as received.
    static SignalStrength fromRssiText(const QString &rssiText);
    // Before the first reading: "dBm" and the gauge at its minimum.
    static SignalStrength initial();
};

} // namespace kelvora::chart

Q_DECLARE_METATYPE(kelvora::chart::SignalStrength)
