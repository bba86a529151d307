/*
 * Formats and reads numbers, times and date-time patterns for a given locale, with group
 * separators switched off by plain(). Setting numbers are tried in the locale's own format first,
 * then with the other decimal separator, so text written under "." reads under "," and the
 * reverse. Times are tried against several formats in turn. formatDateTime scans its pattern by
 * hand.
 */
#include "core/LocaleFormat.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace kelvora::core {

namespace {
QLocale plain(QLocale locale) {
    // With group separators, 1234.5 would be written as "1,234.5", and plain input could be
    // refused, so both directions are turned off.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}
} // namespace

QLocale systemLocale() {
    return plain(QLocale::system());
}

QString formatNumber(double value, const QLocale &locale) {
    return plain(locale).toString(value, 'g', 15);
}

QString formatFixed(double value, const QLocale &locale) {
    double rounded = value;
    // Zero and non-finite values skip the scaling, because log10 would give -inf or NaN.
    if (value != 0.0 && std::isfinite(value)) {
        // Example: 2.875 has magnitude 0 and scale 100, so it rounds to 2.88. 123.4 has magnitude
        // 2 and scale 1, so it rounds to 123 and shows as "123.00".
        const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        const double scale = std::pow(10.0, 2 - magnitude);
        rounded = std::round(value * scale) / scale;
    }
    return plain(locale).toString(rounded, 'f', 2);
}

std::optional<double> parseNumber(const QString &text, const QLocale &locale) {
    bool ok = false;
    const double v = plain(locale).toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

namespace {
// The text with its one decimal separator swapped for the other ("." and ","); empty when it
// is not a plain number with exactly one of them.
QString withOtherSeparator(const QString &text, const QLocale &locale) {
    const QString t = text.trimmed();
    const QString point = locale.decimalPoint();
    if (point != QLatin1String(".") && point != QLatin1String(","))
        return {};
    const QChar other = point == QLatin1String(".") ? QLatin1Char(',') : QLatin1Char('.');
    // The text needs exactly one of the other separator and none of the locale's own. Under ",",
    // "1.5" passes but "1.234,5" does not.
    if (t.count(other) != 1 || t.contains(point.at(0)))
        return {};
    // Only digits, the separator and signs are allowed, so exponents and inner spaces are refused.
    for (const QChar c : t)
        if (!c.isDigit() && c != other && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return {};
    QString swapped = t;
    swapped.replace(other, point.at(0));
    return swapped;
}
} // namespace

std::optional<double> parseSettingNumber(const QString &text, const QLocale &locale) {
    auto value = parseNumber(text, locale);
    if (!value) {
        const QString swapped = withOtherSeparator(text, locale);
        if (!swapped.isEmpty())
            value = parseNumber(swapped, locale);
    }
    // Texts such as "inf" or "nan" parse, but are still refused here.
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

QString inLocaleFormat(const QString &text, const QLocale &locale) {
    if (parseNumber(text, locale))
        return text;
    const QString swapped = withOtherSeparator(text, locale);
    // When neither form reads, the original text comes back unchanged.
    return !swapped.isEmpty() && parseNumber(swapped, locale) ? swapped : text;
}

QString notAFloatText(const QString &text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

QString notAnIntegerText(const QString &text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

double numberOrThrow(const QString &text, const QLocale &locale) {
    const auto value = parseSettingNumber(text, locale);
    if (!value)
        throw std::runtime_error(notAFloatText(text).toStdString());
    return *value;
}

QString longTimeFormat(const QLocale &locale) {
    QString f = locale.timeFormat(QLocale::LongFormat);
    // Drop the time-zone part ("t" or "tttt" with the blanks before it).
    f.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return f.trimmed();
}

QString formatLongTime(const QTime &time, const QLocale &locale) {
    return locale.toString(time, longTimeFormat(locale));
}

std::optional<QTime> parseTime(const QString &text, const QLocale &locale) {
    const QString t = text.trimmed();
    const QStringList formats = {longTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat),
                                 QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")};
    for (const QString &f : formats) {
        const QTime parsed = locale.toTime(t, f);
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

QString formatDateTime(const QString &pattern, const QDateTime &at, const QLocale &locale) {
    QString out;
    bool afterHour = false;
    const QDate d = at.date();
    const QTime t = at.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (int i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        // At each position the longer codes are tried first, so "yyyy" is never read as two "yy".
        auto starts = [&](const char *code) {
            return rest.startsWith(QLatin1String(code), Qt::CaseSensitive);
        };
        if (starts("yyyy")) {
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            afterHour = false;
            i += 4;
        } else if (starts("yy")) {
            out += two(d.year() % 100);
            afterHour = false;
            i += 2;
        } else if (starts("mmm")) {
            out += locale.monthName(d.month(), QLocale::ShortFormat);
            afterHour = false;
            i += 3;
        } else if (starts("mm")) {
            // Only another code resets afterHour, and characters such as ":" do not. So "HH:mm"
            // gives minutes, and "dd.mm.yy" gives the month.
            out += afterHour ? two(t.minute()) : two(d.month());
            afterHour = false;
            i += 2;
        } else if (starts("ddd")) {
            out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            afterHour = false;
            i += 3;
        } else if (starts("dd")) {
            out += two(d.day());
            afterHour = false;
            i += 2;
        } else if (starts("HH") || starts("hh")) {
            out += two(t.hour());
            afterHour = true;
            i += 2;
        } else {
            // Any other character, single code letters included, is copied as it is.
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

} // namespace kelvora::core
