/*
 * Builds the data file's name and path from the retention setting, the monthly choice and a date,
 * with weeks numbered within the month.
 */
#include "store/DataFileName.h"

#include "core/Settings.h"

namespace kelvora::store {

RetentionMode retentionMode(const core::Settings &settings) {
    // The first checked option wins when several are set.
    if (settings.rbSaveData())
        return RetentionMode::Retain;
    if (settings.rbDontTrim())
        return RetentionMode::DontTrim;
    if (settings.rbNewData())
        return RetentionMode::NewFile;
    return RetentionMode::Unset;
}

int weekOfMonth(const QDate &date) {
    const QDate first(date.year(), date.month(), 1);
    const int c = first.dayOfWeek(); // Monday 1 .. Sunday 7
    const int d = date.day();
    // e counts days from week 1's Monday: a month starting Friday (c = 5) gives day 4 e = 1 and
    // days 1 to 3 e <= 0.
    const int e = c >= 5 ? d + c - 8 : d + c - 1;
    if (e <= 0)
        return weekOfMonth(first.addDays(-1)); // last week of the previous month
    const int w = (e + 6) / 7;
    const int last = date.daysInMonth();
    const int v = QDate(date.year(), date.month(), last).dayOfWeek();
    // A month ending Monday to Wednesday hands its last days to the next month: ending Tuesday (v
    // = 2) on the 31st, days 30 and 31 give 1.
    if (v <= 3 && last - d < v)
        return 1; // first week of the next month
    return w;
}

QString dataFileName(RetentionMode mode, bool monthly, const QDate &today) {
    if (mode == RetentionMode::Retain || mode == RetentionMode::DontTrim)
        return QStringLiteral("data.txt");
    const QString ym =
        QStringLiteral("%1-%2").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0'));
    if (monthly)
        return ym + QStringLiteral("-data.txt");
    return ym + QStringLiteral("-%1-data.txt").arg(weekOfMonth(today), 2, 10, QLatin1Char('0'));
}

QString dataFilePath(RetentionMode mode, bool monthly, const QString &folder, const QDate &today) {
    return folder + QLatin1Char('/') + dataFileName(mode, monthly, today);
}

QString dataFilePath(const core::Settings &settings, const QDate &today) {
    return dataFilePath(retentionMode(settings), settings.rbMonth(), settings.edDataFile(), today);
}

} // namespace kelvora::store
