/*
 * Turns record lines into the two script arrays of the page. buildDataTexts splits each line into
 * stamp, left and right fields for DataTexts::add, which appends one element to each array through
 * appendElement; finish closes both arrays. Stamps become Date.UTC arguments through a day-count
 * to civil-date conversion without time zones.
 */
#include "highchart/DataText.h"

#include "store/RecordFormat.h"

#include <stdexcept>

namespace kelvora::highchart {

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian), without time zones: the
// stamps already count wall-clock seconds.
struct Civil {
    qint64 year;
    int month; // 1..12
    int day;   // 1..31
};

// Counts from 0000-03-01 so a leap day ends the year, in 400-year eras of 146097 days. E.g. z = 0
// gives era 4, doe 135080, yoe 369, doy 306 and mp 10, so day 1, month 1 and year 1970.
Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Takes 0..99 and keeps a leading zero, e.g. 9 as "09".
void appendTwoDigits(QByteArray &out, int value) {
    out += char('0' + value / 10);
    out += char('0' + value % 10);
}

} // namespace

DataTexts::DataTexts() : m_left("["), m_right("[") {}

void DataTexts::appendElement(QByteArray &out, qint64 stamp, std::string_view value) {
    qint64 days = stamp / 86400;
    qint64 secs = stamp % 86400;
    // Division truncates toward zero, so stamp -1 becomes day -1 at 86399 seconds, 23:59 of
    // 1969-12-31.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const Civil date = civilFromDays(days);
    out += "[Date.UTC(";
    out += QByteArray::number(date.year);
    out += ',';
    out += QByteArray::number(date.month - 1);
    out += ',';
    appendTwoDigits(out, date.day);
    out += ',';
    appendTwoDigits(out, static_cast<int>(secs / 3600));
    out += ',';
    appendTwoDigits(out, static_cast<int>(secs / 60 % 60));
    out += "),";
    const qsizetype at = out.size();
    out.append(value.data(), static_cast<qsizetype>(value.size()));
    // Only the appended value is scanned, so the commas between the Date.UTC arguments stay.
    for (qsizetype i = at; i < out.size(); ++i) {
        if (out[i] == ',')
            out[i] = '.';
    }
    out += "],";
}

void DataTexts::add(qint64 stamp, std::string_view left, std::string_view right) {
    appendElement(m_left, stamp, left);
    appendElement(m_right, stamp, right);
}

void DataTexts::reserve(std::size_t records) {
    // An element takes about 30 bytes plus its value.
    m_left.reserve(qsizetype(records) * 40 + 4);
    m_right.reserve(qsizetype(records) * 40 + 4);
}

void DataTexts::finish() {
    m_left += "],";
    m_right += "],";
}

DataTexts buildDataTexts(std::span<const std::string_view> lines) {
    DataTexts texts;
    texts.reserve(lines.size());
    std::string_view fields[3];
    for (std::string_view line : lines) {
        // fields[0] is the stamp; fields[1] and fields[2] are the left and right values.
        if (store::splitRecordLine(line, fields, 3) < 3)
            throw std::runtime_error("A record of the data file has fewer than three fields.");
        texts.add(store::readStamp(fields[0]), fields[1], fields[2]);
    }
    texts.finish();
    return texts;
}

} // namespace kelvora::highchart
