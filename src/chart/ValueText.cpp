/*
 * Formats chart values to three significant digits without group separators; the crosshair line is
 * built on that.
 */
#include "chart/ValueText.h"

#include <cmath>

namespace kelvora::chart {

QString threeDigitText(double value, int decimals, const QLocale &locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    if (value == 0.0 || !std::isfinite(value))
        return plain.toString(value, 'f', decimals);
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (magnitude >= 3)
        return plain.toString(value, 'E', 2);
    // Example: 25.46 has magnitude 1 and scale 10, so it becomes 25.5. 0.01234 has magnitude -2
    // and scale 10000, so it becomes 0.0123 before decimals apply.
    const double scale = std::pow(10.0, 2 - magnitude);
    return plain.toString(std::round(value * scale) / scale, 'f', decimals);
}

QString crosshairLine(const QString &axisTitle, double value, int decimals, const QLocale &locale) {
    return QLatin1Char(' ') + axisTitle + QStringLiteral(": ") +
           threeDigitText(value, decimals, locale) + QString(7, QLatin1Char(' '));
}

} // namespace kelvora::chart
