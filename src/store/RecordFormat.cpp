#include "store/RecordFormat.h"

#include "core/LocaleFormat.h"

#include <charconv>

namespace kelvora::store {

QByteArray formatRecord(qint64 stamp, const QString &left, const QString &right,
                        const QString &high, const QString &low, const QString &batt) {
    QByteArray line = QByteArray::number(stamp);
    for (const QString *field : {&left, &right, &high, &low, &batt}) {
        line += FieldSeparator;
        line += field->toUtf8();
    }
    line += "\r\n";
    return line;
}

int splitRecordLine(std::string_view line, std::string_view *fields, int maxFields) {
    int count = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        const std::size_t start = i;
        while (i < n && line[i] != FieldSeparator) {
            const char c = line[i];
            if (c == '"' || c == '\'') {
                const std::size_t close = line.find(c, i + 1);
                i = close == std::string_view::npos ? n : close + 1;
            } else {
                ++i;
            }
        }
        if (i > start) {
            if (count < maxFields)
                fields[count] = line.substr(start, i - start);
            ++count;
        }
        ++i; // past the separator
    }
    return count;
}

qint64 readStamp(std::string_view field) {
    qint64 value = 0;
    const char *end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return 0;
    return value;
}

bool isTimeStamp(std::string_view field) {
    if (field.empty() || field.size() > 18)
        return false;
    for (const char c : field)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isPlainNumber(std::string_view field) {
    std::size_t i = !field.empty() && field[0] == '-' ? 1 : 0;
    bool digits = false, separator = false;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else
            return false;
    }
    return digits;
}

NumberReader::NumberReader(const QLocale &locale) : m_locale(locale) {
    const QString point = locale.decimalPoint();
    m_asciiPoint = point.size() == 1 && point.at(0).unicode() < 0x80;
    if (m_asciiPoint)
        m_point = static_cast<char>(point.at(0).unicode());
}

std::optional<double> NumberReader::read(std::string_view text) const {
    // Plain form: optional minus, digits, optionally the separator and digits. Up to 15 digits
    // the mantissa and the power of ten are exact, so one division rounds exactly as the
    // locale's own conversion does.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    if (m_asciiPoint && !text.empty()) {
        std::size_t i = text[0] == '-' ? 1 : 0;
        const bool negative = i == 1;
        quint64 mantissa = 0;
        int digits = 0, decimals = 0;
        bool seenPoint = false, plain = i < text.size();
        for (; plain && i < text.size(); ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                mantissa = mantissa * 10 + static_cast<quint64>(c - '0');
                ++digits;
                decimals += seenPoint ? 1 : 0;
            } else if (c == m_point && !seenPoint && digits > 0) {
                seenPoint = true;
            } else {
                plain = false;
            }
        }
        if (plain && digits <= 15 && (!seenPoint || decimals > 0)) {
            const double v = static_cast<double>(mantissa) / powers[decimals];
            return negative ? -v : v;
        }
    }
    return core::parseNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                             m_locale);
}

} // namespace kelvora::store
