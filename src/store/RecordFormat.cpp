#include "store/RecordFormat.h"

#include "core/LocaleFormat.h"

#include <charconv>
#include <cstring>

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

NumberReader::NumberReader(const QLocale &locale) : m_locale(locale) {
    const QString point = locale.decimalPoint();
    m_asciiPoint = point.size() == 1 && point.at(0).unicode() < 0x80;
    if (m_asciiPoint)
        m_point = static_cast<char>(point.at(0).unicode());
}

std::optional<double> NumberReader::read(std::string_view text) const {
    // Plain form: optional minus, digits, optionally the separator and digits.
    char buffer[32];
    bool plain = m_asciiPoint && !text.empty() && text.size() < sizeof buffer;
    std::size_t digitsBefore = 0, digitsAfter = 0;
    bool seenPoint = false;
    for (std::size_t i = 0; plain && i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            (seenPoint ? digitsAfter : digitsBefore)++;
            buffer[i] = c;
        } else if (c == '-' && i == 0) {
            buffer[i] = c;
        } else if (c == m_point && !seenPoint) {
            seenPoint = true;
            buffer[i] = '.';
        } else {
            plain = false;
        }
    }
    if (plain && digitsBefore > 0 && (!seenPoint || digitsAfter > 0)) {
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(buffer, buffer + text.size(), value);
        if (ec == std::errc() && ptr == buffer + text.size())
            return value;
    }
    return core::parseNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                             m_locale);
}

std::runtime_error conversionError(const QString &text) {
    return std::runtime_error(
        QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
}

} // namespace kelvora::store
