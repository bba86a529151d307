#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <string>
#include <vector>

namespace kelvora::store {

/// Writes data file time stamps with a date-time pattern ("ddd dd mmm yyyy-HH:mm"; the codes of
/// core::formatDateTime) as UTF-8. A time stamp already counts the local wall clock, so the date
/// is computed from it directly: the result never depends on the computer's time zone or its
/// daylight-saving rules. The pattern is compiled once and the date part is kept from one stamp
/// to the next while the day stays the same, which makes long conversions cheap.
class StampFormatter {
public:
    StampFormatter(const QString &pattern, const QLocale &locale);

    // Appends the text of `stamp` to `out`.
    void append(qint64 stamp, std::string &out);
    std::string format(qint64 stamp);

private:
    enum class Code { Text, Year4, Year2, MonthName, Month2, DayName, Day2, Hour2, Minute2 };
    struct Token {
        Code code;
        std::string text; // Code::Text
    };
    void updateDay(qint64 day);

    std::vector<Token> m_tokens;
    std::string m_monthNames[12];
    std::string m_dayNames[7]; // Monday first
    bool m_usesDate = false;
    qint64 m_day = 0;
    bool m_dayValid = false;
    // The date codes of the current day, by code.
    std::string m_year4, m_year2, m_month2, m_day2;
    int m_month = 1, m_weekday = 1;
};

} // namespace kelvora::store
