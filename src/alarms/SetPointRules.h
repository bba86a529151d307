#pragma once
#include <QLocale>
#include <QString>

#include <optional>

namespace kelvora::alarms {

/// The rules of the alarm settings page that need no widget: the step buttons beside the
/// number fields, the percentage-hysteresis rule and the words after the lost-samples count.
/// The fields stay plain texts; these read them the way the alarm engine does.
namespace SetPointRules {

enum class Direction { Up, Down };

// One row of step buttons: the step, the limits (tested on the value before the step, so a
// value may pass a limit by less than one step) and the decimals of the new text.
struct Step {
    double step;
    double upLimit;
    double downLimit;
    int decimals;
};
inline constexpr Step Battery{0.05, 4.0, 2.8, 2};
inline constexpr Step Temperature{0.5, 1000.0, -100.0, 1};
inline constexpr Step Hysteresis{0.5, 10.0, 0.0, 1};

// The field's text after one click: the value moved by one step, rounded to 4 significant
// digits and written with the row's decimals (3.15 up gives "3.20"); the text unchanged when
// the limit stops the step. Throws std::runtime_error with the conversion error text when the
// text is not a number.
QString stepped(const QString &text, Direction direction, const Step &row, const QLocale &locale);

// A percentage hysteresis makes sense only for a positive low set point (a percentage of a
// negative or zero set point would shrink or vanish). nullopt while the text is not a number.
std::optional<bool> percentAllowed(const QString &lowText, const QLocale &locale);

// The words after the lost-samples count (Label38).
QString lostSamplesWords(int samples);

} // namespace SetPointRules
} // namespace kelvora::alarms
