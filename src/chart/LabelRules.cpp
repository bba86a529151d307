/*
 * Decides which hours keep an axis label as more days are shown, and formats and classifies
 * labels. Live drawing and replay thin by different thresholds but both end in hourText.
 */
#include "chart/LabelRules.h"

#include <array>

namespace kelvora::chart {

QString hourText(int hour) {
    // Built once on the first call; hours outside 0..23 give an empty string.
    static const std::array<QString, 24> texts = [] {
        std::array<QString, 24> t;
        for (int h = 0; h < 24; ++h)
            t[h] = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        return t;
    }();
    return (hour >= 0 && hour < 24) ? texts[hour] : QString();
}

QString liveHourLabel(int hour, int chartDays) {
    // The checks stack: at 5 days only multiples of 4 pass, so 8 keeps its label and 6 does not.
    if (chartDays > 2 && hour % 2 != 0)
        return {};
    if (chartDays > 4 && hour % 4 != 0)
        return {};
    if (chartDays > 9 && hour % 8 != 0)
        return {};
    return hourText(hour);
}

QString restoreHourLabel(int hour, int chartDays) {
    if (chartDays >= 3 && hour % 2 != 0)
        return {};
    if (chartDays >= 5 && hour % 4 != 0)
        return {};
    if (chartDays >= 10 && hour % 6 != 0)
        return {};
    return hourText(hour);
}

QString pointLabelText(const QString &label) {
    return QLatin1Char('\r') + label + QLatin1Char(' ');
}

bool isMaroonLabel(const QString &pointLabel) {
    if (pointLabel.size() <= 3)
        return false;
    for (const QChar c : pointLabel) {
        // The CR and blank that pointLabelText adds are skipped; the first other character
        // decides.
        if (c.isSpace() || c.category() == QChar::Other_Control)
            continue;
        return c >= QLatin1Char('A') && c <= QLatin1Char('W');
    }
    return false;
}

} // namespace kelvora::chart
