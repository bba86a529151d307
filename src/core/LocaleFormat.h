#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace kelvora::core {

// Number and time texts in the system's format. Every function takes the locale so that the
// same code runs for a "." system and a "," system.

// Shortest general form with up to 15 significant digits: 4.25 -> "4.25", -50 -> "-50".
QString formatNumber(double value, const QLocale &locale);
// Rounded to 3 significant digits and shown with exactly 2 decimals: 2.875 -> "2.88",
// 123.4 -> "123.00", 25 -> "25.00".
QString formatFixed(double value, const QLocale &locale);
// A number in the locale's format (no group separators); nullopt when it is not a number.
std::optional<double> parseNumber(const QString &text, const QLocale &locale);

// A number text that comes from the Settings file or a default (set points, hysteresis, axis
// limits): the locale's format, or a plain number with the other decimal separator, so that a
// file or a default written on a "." system reads on a "," system and the reverse. Infinities
// and NaN are not numbers here.
std::optional<double> parseSettingNumber(const QString &text, const QLocale &locale);
// The same text in the locale's format when only the other separator made it readable.
QString inLocaleFormat(const QString &text, const QLocale &locale);

// The texts of a conversion error the user sees for a text that should be a number.
QString notAFloatText(const QString &text);    // "'abc' is not a valid floating point value"
QString notAnIntegerText(const QString &text); // "'abc' is not a valid integer value"
// A setting's number text (parseSettingNumber); throws std::runtime_error with notAFloatText
// otherwise.
double numberOrThrow(const QString &text, const QLocale &locale);

// The locale's long time format without a time-zone part (e.g. "HH:mm:ss").
QString longTimeFormat(const QLocale &locale);
QString formatLongTime(const QTime &time, const QLocale &locale);
// Reads a time of day in the locale's long or short format; seconds may be left out.
std::optional<QTime> parseTime(const QString &text, const QLocale &locale);

// Date-time patterns: "yyyy", "yy", "mmm" (short month name), "mm" (month, or minutes right
// after an hour code), "ddd" (short day name), "dd", "HH"/"hh" (hour 00..23); every other
// character is copied.
QString formatDateTime(const QString &pattern, const QDateTime &at, const QLocale &locale);

// The locale the program runs with (the system's), without group separators in numbers.
QLocale systemLocale();

} // namespace kelvora::core
