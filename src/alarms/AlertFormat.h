#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kelvora::alarms {

/// Texts that carry the send time of an alert, in the system's language and time format.
class AlertFormat {
public:
    // The locale's time separator (":" for most, "." for some).
    static QString timeSeparator(const QLocale &locale);
    // First body line of an alarm e-mail: "Thu 05 May 2016 - 14:30:05 - ".
    static QString mailTimeLine(const QDateTime &at, const QLocale &locale);
    // Title of a push notification: "Kelvora. 05 May 14:30".
    static QString pushTitle(const QDateTime &at, const QLocale &locale);
};

} // namespace kelvora::alarms
