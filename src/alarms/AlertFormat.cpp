/*
 * Builds the alert texts that carry a send time; both mailTimeLine and pushTitle take the
 * hour-minute separator from timeSeparator and hand the date part to core::formatDateTime.
 */
#include "alarms/AlertFormat.h"

#include "core/LocaleFormat.h"

namespace kelvora::alarms {

QString AlertFormat::timeSeparator(const QLocale &locale) {
    const QString format = core::longTimeFormat(locale);
    int i = 0;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    QString sep;
    // After the hour letters, every non-letter up to the minutes is kept except quote marks:
    // "HH.mm" gives ".", while "ap h:mm" stops at the letter 'a', keeps nothing and falls back to
    // ":".
    while (i < format.size() && !format[i].isLetter()) {
        if (format[i] != u'\'')
            sep += format[i];
        ++i;
    }
    return sep.isEmpty() ? QStringLiteral(":") : sep;
}

QString AlertFormat::mailTimeLine(const QDateTime &at, const QLocale &locale) {
    const QString sep = timeSeparator(locale);
    return core::formatDateTime(QStringLiteral("ddd dd mmm yyyy - HH") + sep + QStringLiteral("mm"),
                                at, locale) +
           sep + QStringLiteral("%1").arg(at.time().second(), 2, 10, QLatin1Char('0')) +
           QStringLiteral(" - ");
}

QString AlertFormat::pushTitle(const QDateTime &at, const QLocale &locale) {
    return QStringLiteral("Kelvora.") +
           core::formatDateTime(QStringLiteral(" dd mmm HH") + timeSeparator(locale) +
                                    QStringLiteral("mm"),
                                at, locale);
}

} // namespace kelvora::alarms
