/*
 * Swaps the first foreign decimal mark in a number's text for the locale's own, so that "3,5"
 * reads as "3.5" on a "." system.
 */
#include "intake/FixDecimalSeparator.h"

namespace kelvora::intake {

QString FixDecimalSeparator(const QString &text, const QLocale &locale) {
    const QString separator = locale.decimalPoint();
    QChar foreign;
    if (separator == QLatin1String("."))
        foreign = QLatin1Char(',');
    else if (separator == QLatin1String(","))
        foreign = QLatin1Char('.');
    else
        return text;
    QString fixed = text;
    // For example, "1,2,3" on a "." system becomes "1.2,3".
    const qsizetype at = fixed.indexOf(foreign);
    if (at >= 0)
        fixed.replace(at, 1, separator);
    return fixed;
}

} // namespace kelvora::intake
