#pragma once
#include <QString>

namespace kelvora::highchart {

// The small rules of the HighChart settings and the Highchart tab, kept out of the widgets.

// The word after the period: "day" below 2, else "days".
QString periodWord(int days);
// True for the User template's file name in any mix of upper and lower case.
bool isTemplateName(const QString &name);
// What the tick interval box holds after it is left: "0", "0.0" and nothing mean "Auto".
QString tickIntervalOnExit(const QString &text);
// The period is drawn red while it asks for more days than the data file holds.
bool periodExceedsData(int period, qint64 daysAvailable);
// Captions that name one chart or two, depending on whether the Highchart tab shows.
QString settingsPageCaption(bool highchartTabVisible);
QString gridBoxCaption(bool highchartTabVisible);

// Fixed texts.
QString templateNameRefusal();
QString templateOverwriteQuestion();
QString noPageHtml(); // shown on the tab when there is no page file

} // namespace kelvora::highchart
