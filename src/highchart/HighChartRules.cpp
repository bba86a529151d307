/*
 * Small stateless rules and fixed texts for the HighChart settings and tab.
 */
#include "highchart/HighChartRules.h"

#include "highchart/PageTemplate.h"

namespace kelvora::highchart {

QString periodWord(int days) {
    // Both 0 and 1 give "day".
    return days < 2 ? QStringLiteral("day") : QStringLiteral("days");
}

bool isTemplateName(const QString &name) {
    return name.compare(QLatin1String(TemplateFileName), Qt::CaseInsensitive) == 0;
}

QString tickIntervalOnExit(const QString &text) {
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("0.0"))
        return QStringLiteral("Auto");
    // Any other text, such as "0.00", is kept unchanged.
    return text;
}

bool periodExceedsData(int period, qint64 daysAvailable) {
    // Strict, so a period equal to the days available is not flagged.
    return period > daysAvailable;
}

QString settingsPageCaption(bool highchartTabVisible) {
    // A doubled ampersand shows as one in a Qt label instead of marking a shortcut key.
    return highchartTabVisible ? QStringLiteral("Configure Charts && Alarms")
                               : QStringLiteral("Configure Chart && Alarms");
}

QString gridBoxCaption(bool highchartTabVisible) {
    return highchartTabVisible ? QStringLiteral("Show vertical grid lines on charts")
                               : QStringLiteral("Show vertical grid lines on chart");
}

QString templateNameRefusal() {
    return QStringLiteral("Highchart filename cannot be the same as the Highchart template name.");
}

QString templateOverwriteQuestion() {
    // The doubled backslash puts a single backslash before Web.
    return QStringLiteral("A 'highchart-template.htm' file already exists in the \\Web folder.\n"
                          "Do you want to overwrite it?");
}

QString noPageHtml() {
    return QStringLiteral("<html><body><p>&nbsp;<p><center><b>Unable to locate any data to "
                          "display.</b><center></body></html>");
}

} // namespace kelvora::highchart
