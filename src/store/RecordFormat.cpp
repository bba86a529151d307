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

RecordReader::RecordReader(const QLocale &locale) : m_numbers(locale) {
    const QString point = locale.decimalPoint();
    m_fast = point == QLatin1String(".") || point == QLatin1String(",");
    if (m_fast)
        m_point = static_cast<char>(point.at(0).unicode());
}

bool RecordReader::next(std::string_view text, std::size_t &pos, RecordLine &out) const {
    const char *p = text.data() + pos;
    const bool whole = parse(p, text.data() + text.size(), out);
    pos = static_cast<std::size_t>(p - text.data());
    return whole;
}

bool RecordReader::read(std::string_view line, RecordLine &out) const {
    const char *p = line.data();
    return parse(p, p + line.size(), out);
}

namespace {
// Moves `p` past the next LF; the line is not a Record.
bool skipLine(const char *&p, const char *end) {
    const void *lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    p = lf ? static_cast<const char *>(lf) + 1 : end;
    return false;
}
} // namespace

bool RecordReader::parse(const char *&p, const char *end, RecordLine &out) const {
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The line ends at LF, or at CR LF, or at the end of the buffer.
    auto lineEnd = [end](const char *q) {
        return q == end || *q == '\n' || (*q == '\r' && (q + 1 == end || q[1] == '\n'));
    };
    int field = 0;
    while (true) {
        while (p < end && *p == FieldSeparator) // empty pieces are dropped
            ++p;
        if (lineEnd(p))
            break;
        if (field == RecordLine::MaxFields)
            return skipLine(p, end); // more fields than a Record holds: lines glued together
        const char *const start = p;
        const bool negative = field > 0 && *p == '-';
        p += negative ? 1 : 0;
        // One walk checks the field (digits only for the time stamp; sign, digits and at most
        // one separator for a number) and converts it.
        quint64 mantissa = 0;
        const char *const intStart = p;
        while (p < end && static_cast<unsigned char>(*p - '0') <= 9)
            mantissa = mantissa * 10 + static_cast<quint64>(*p++ - '0');
        int digits = static_cast<int>(p - intStart);
        int decimals = 0;
        char separator = 0;
        if (field > 0 && p < end && (*p == '.' || *p == ',')) {
            separator = *p++;
            const char *const fracStart = p;
            while (p < end && static_cast<unsigned char>(*p - '0') <= 9)
                mantissa = mantissa * 10 + static_cast<quint64>(*p++ - '0');
            decimals = static_cast<int>(p - fracStart);
            digits += decimals;
        }
        // The field must end here: anything else (quotes, blanks, letters, a second separator,
        // control characters) makes the line no Record.
        if (p < end && *p != FieldSeparator && !lineEnd(p))
            return skipLine(p, end);
        if (digits == 0 || (field == 0 && digits > 18))
            return skipLine(p, end);
        const std::string_view piece(start, static_cast<std::size_t>(p - start));
        if (field == 0) {
            out.stamp = static_cast<qint64>(mantissa);
        } else if (piece == out.text[field]) {
            // The same text as in the line before (set points nearly always are): its value is
            // still in `out`, and a division saved per field is most of the time of a line.
        } else if (!m_fast || digits > 15) {
            out.value[field] = m_numbers.read(piece);
        } else if (separator && separator != m_point) {
            out.value[field] = std::nullopt;
        } else {
            // Up to 15 digits the mantissa and the power of ten are exact, so one division
            // rounds exactly as the locale's own conversion does.
            const double v = static_cast<double>(mantissa) / powers[decimals];
            out.value[field] = negative ? -v : v;
        }
        out.text[field] = piece;
        ++field;
    }
    if (p < end && *p == '\r')
        ++p;
    if (p < end && *p == '\n')
        ++p;
    out.fields = field;
    return field == 3 || field == RecordLine::MaxFields;
}

} // namespace kelvora::store
