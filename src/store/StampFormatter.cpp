/*
 * Turns time stamps that count wall-clock seconds since 1970-01-01 into text that follows a
 * date-time pattern. The constructor reads the pattern once into a list of tokens and stores the
 * locale's short month and day names. append then walks the tokens for each stamp. updateDay
 * caches the date strings by day number, so a run of stamps from one day computes the calendar
 * date once. A pattern of only hours, minutes and text never computes it.
 */
#include "store/StampFormatter.h"

#include <charconv>

namespace kelvora::store {

namespace {
constexpr qint64 SecsPerDay = 86400;

// Rounds toward minus infinity: floorDiv(-1, 86400) is -1 where plain division gives 0. A stamp
// before 1970 therefore falls on the previous day with a second count that is not negative.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian), for any 64-bit count.
void civilFromDays(qint64 z, qint64 &year, int &month, int &day) {
    // Shifts the count so each computed year starts in March and the leap day comes last; 146097
    // is the number of days in 400 Gregorian years. Day 0 traces to era 4, doe 135080, yoe 369,
    // doy 306 and mp 10, which gives 1970-01-01.
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Negates through unsigned so that even the lowest qint64 has a magnitude. Zeros pad up to width
// but never cut: digits(-5, 4) is -0005 and digits(12345, 4) stays 12345.
std::string digits(qint64 v, int width) {
    char buf[32];
    const bool negative = v < 0;
    const auto magnitude = negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    std::string s(buf, res.ptr);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return negative ? "-" + s : s;
}

// Expects 0 to 99; the hours and minutes it is given lie within 0 to 23 and 0 to 59.
void two(int v, std::string &out) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}
} // namespace

StampFormatter::StampFormatter(const QString &pattern, const QLocale &locale) {
    for (int m = 1; m <= 12; ++m)
        m_monthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat).toStdString();
    for (int d = 1; d <= 7; ++d)
        m_dayNames[d - 1] = locale.dayName(d, QLocale::ShortFormat).toStdString();
    // The same reading of the pattern as core::formatDateTime: longest code first, "mm" is the
    // minute when the code before it was an hour.
    bool afterHour = false;
    auto add = [&](Code code) {
        m_tokens.push_back({code, {}});
        // Only hour and minute codes leave the date unused, and text tokens never pass through
        // add.
        m_usesDate = m_usesDate || (code != Code::Hour2 && code != Code::Minute2);
        afterHour = code == Code::Hour2;
    };
    for (int i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        auto starts = [&](const char *code) { return rest.startsWith(QLatin1String(code)); };
        if (starts("yyyy")) {
            add(Code::Year4);
            i += 4;
        } else if (starts("yy")) {
            add(Code::Year2);
            i += 2;
        } else if (starts("mmm")) {
            add(Code::MonthName);
            i += 3;
        } else if (starts("mm")) {
            // In HH:mm the colon is text and leaves afterHour set, so the mm is the minute. After
            // any other code, a minute included, mm is the month again.
            add(afterHour ? Code::Minute2 : Code::Month2);
            i += 2;
        } else if (starts("ddd")) {
            add(Code::DayName);
            i += 3;
        } else if (starts("dd")) {
            add(Code::Day2);
            i += 2;
        } else if (starts("HH") || starts("hh")) {
            add(Code::Hour2);
            i += 2;
        } else {
            // Copied text; an hour code before it still makes a later "mm" the minute.
            const std::string ch = QString(pattern[i]).toStdString();
            // Consecutive copied characters share one Text token.
            if (!m_tokens.empty() && m_tokens.back().code == Code::Text)
                m_tokens.back().text += ch;
            else
                m_tokens.push_back({Code::Text, ch});
            ++i;
        }
    }
}

void StampFormatter::updateDay(qint64 day) {
    m_day = day;
    m_dayValid = true;
    qint64 year = 0;
    int dayOfMonth = 1;
    civilFromDays(day, year, m_month, dayOfMonth);
    m_year4 = digits(year, 4);
    // Stays within 0 to 99 for negative years too: year -1 gives 99.
    m_year2 = digits(((year % 100) + 100) % 100, 2);
    m_month2 = digits(m_month, 2);
    m_day2 = digits(dayOfMonth, 2);
    // 1970-01-01 was a Thursday (4, Monday being 1).
    m_weekday = static_cast<int>(((day + 3) % 7 + 7) % 7) + 1;
}

void StampFormatter::append(qint64 stamp, std::string &out) {
    const qint64 day = floorDiv(stamp, SecsPerDay);
    // secs lies in 0 to 86399. Stamp 90061 is day 1 with secs 3661, which HH:mm writes as 01:01.
    const int secs = static_cast<int>(stamp - day * SecsPerDay);
    if (m_usesDate && (!m_dayValid || day != m_day))
        updateDay(day);
    for (const Token &t : m_tokens) {
        switch (t.code) {
        case Code::Text:
            out += t.text;
            break;
        case Code::Year4:
            out += m_year4;
            break;
        case Code::Year2:
            out += m_year2;
            break;
        case Code::MonthName:
            // m_month and m_weekday start at 1, so the name lookups stay in range before any day
            // has been computed.
            out += m_monthNames[m_month - 1];
            break;
        case Code::Month2:
            out += m_month2;
            break;
        case Code::DayName:
            out += m_dayNames[m_weekday - 1];
            break;
        case Code::Day2:
            out += m_day2;
            break;
        case Code::Hour2:
            two(secs / 3600, out);
            break;
        case Code::Minute2:
            two(secs / 60 % 60, out);
            break;
        }
    }
}

std::string StampFormatter::format(qint64 stamp) {
    std::string out;
    append(stamp, out);
    return out;
}

} // namespace kelvora::store
