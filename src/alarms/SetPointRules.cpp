#include "alarms/SetPointRules.h"

#include "core/LocaleFormat.h"

#include <algorithm>
#include <cmath>

namespace kelvora::alarms::SetPointRules {

namespace {
// Rounds half away from zero at the decimal digit that keeps 4 significant digits and at most
// `decimals` decimals. The value is first read back from 12 significant digits, so binary noise
// (2.675 held as 2.67499999...) does not decide a half.
double roundForText(double value, int decimals) {
    if (value == 0.0 || !std::isfinite(value))
        return value;
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int places = std::min(decimals, 3 - magnitude);
    const double scale = std::pow(10.0, places);
    const double scaled = QString::number(value * scale, 'g', 12).toDouble();
    return std::round(scaled) / scale;
}
} // namespace

QString stepped(const QString &text, Direction direction, const Step &row, const QLocale &locale) {
    const double v = core::numberOrThrow(text, locale);
    double next = v;
    if (direction == Direction::Up && v < row.upLimit)
        next = v + row.step;
    else if (direction == Direction::Down && v > row.downLimit)
        next = v - row.step;
    else
        return text;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    double rounded = roundForText(next, row.decimals);
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"
    return plain.toString(rounded, 'f', row.decimals);
}

std::optional<bool> percentAllowed(const QString &lowText, const QLocale &locale) {
    const auto low = core::parseNumber(lowText, locale);
    if (!low)
        return std::nullopt;
    return *low > 0.0;
}

QString lostSamplesWords(int samples) {
    return samples == 1 ? QStringLiteral("sample interval") : QStringLiteral("sample intervals");
}

} // namespace kelvora::alarms::SetPointRules
