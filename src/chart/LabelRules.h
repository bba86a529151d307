#pragma once
#include <QString>

namespace kelvora::chart {

// The x labels of the bottom axis. A label marks the first reading of an hour; with more days on
// screen fewer hours keep their label so the rotated texts do not overlap.

/// Hour label kept after the live thinning ("07:00"), or empty when `chartDays` hides that hour.
QString liveHourLabel(int hour, int chartDays);
/// The replay thins differently at ten days and more (multiples of 6 instead of 8).
QString restoreHourLabel(int hour, int chartDays);

/// "07:00" for hour 7: two digits and ":00".
QString hourText(int hour);

/// The text a point carries on the axis: CR, the label (possibly empty), one blank.
QString pointLabelText(const QString &label);

/// Day and month labels are drawn maroon, hour labels black: a label longer than three
/// characters whose first visible character is an upper-case A..W.
bool isMaroonLabel(const QString &pointLabel);

} // namespace kelvora::chart
