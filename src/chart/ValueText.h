#pragma once
#include <QLocale>
#include <QString>

namespace kelvora::chart {

/// A value rounded to three significant digits and shown with `decimals` decimals (25.46 with
/// one decimal is "25.5", 3.456 with two is "3.46"); beyond three integer digits the scientific
/// form is used.
QString threeDigitText(double value, int decimals, const QLocale &locale);

/// One line of the crosshair read-out: a blank, the axis title, ": ", the value as above and
/// seven blanks (" Temperature: 21.5       ").
QString crosshairLine(const QString &axisTitle, double value, int decimals, const QLocale &locale);

} // namespace kelvora::chart
