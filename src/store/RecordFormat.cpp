#include "store/RecordFormat.h"

#include "core/LocaleFormat.h"

#include <bit>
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

namespace {
// Moves `p` past the next LF; the line is not a Record.
bool skipLine(const char *&p, const char *end) {
    const void *lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    p = lf ? static_cast<const char *>(lf) + 1 : end;
    return false;
}

// The line ends at LF, or at CR LF, or at the end of the buffer.
inline bool lineEndAt(const char *q, const char *end) {
    return q == end || *q == '\n' || (*q == '\r' && (q + 1 == end || q[1] == '\n'));
}

// Digits, signs and separators lie above CR: one compare rules out a line end in most places.
inline bool lineEndNear(const char *q, const char *end) {
    return q == end || (static_cast<unsigned char>(*q) <= '\r' && lineEndAt(q, end));
}

inline bool fieldEndAt(const char *q, const char *end) {
    return q == end || *q == FieldSeparator || lineEndNear(q, end);
}

template <typename T> inline T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Fields are a few bytes long: word compares (overlapping at the end) beat a call to memcmp.
Q_ALWAYS_INLINE bool sameBytes(const char *a, const char *b, std::size_t n) {
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (load<quint64>(a + i) != load<quint64>(b + i))
                return false;
        }
        return load<quint64>(a + n - 8) == load<quint64>(b + n - 8);
    }
    if (n >= 4)
        return load<quint32>(a) == load<quint32>(b) &&
               load<quint32>(a + n - 4) == load<quint32>(b + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

constexpr quint64 HighHalves = 0xF0F0F0F0F0F0F0F0ULL;
constexpr quint64 Threes = 0x3030303030303030ULL;

// The bytes of the eight at `p` that are no ASCII digit, each marked by a non-zero byte. A
// byte is a digit when its high half is 3 and stays 3 with 6 added. Only bytes from 0xFA up
// carry into the next byte, and they are no digits themselves: the marks up to the first
// non-digit, and past a "." or "," and the digits behind it, are exact.
Q_ALWAYS_INLINE quint64 nonDigits(quint64 word) {
    return ((word & HighHalves) ^ Threes) |
           (((word + 0x0606060606060606ULL) & HighHalves) ^ Threes);
}

// Eight digit values (0..9, one per byte, the first byte the most significant) as a number:
// pairs, then quads, then the eight, in three multiplications.
Q_ALWAYS_INLINE quint64 eightDigitValues(quint64 v) {
    v = v * 10 + (v >> 8);
    constexpr quint64 mask = 0x000000FF000000FFULL;
    return ((v & mask) * 0x000F424000000064ULL + ((v >> 16) & mask) * 0x0000271000000001ULL) >> 32;
}

constexpr bool LittleEndian = std::endian::native == std::endian::little;

// Reads eight ASCII digits at `p` at once (a time stamp has ten); false when one is no digit.
Q_ALWAYS_INLINE bool eightDigits(const char *p, quint64 &value) {
    if constexpr (!LittleEndian) {
        return false;
    } else {
        const quint64 word = load<quint64>(p);
        if (nonDigits(word) != 0)
            return false;
        value = eightDigitValues(word ^ Threes);
        return true;
    }
}

/// A number whose digits, separator and end all lie in the eight bytes at `p`.
struct ShortNumber {
    quint64 mantissa = 0; // the digits before and after the separator as one integer
    int decimals = 0;
    char separator = 0;
    const char *end = nullptr; // the byte after the number
};

// Reads "digits[.digits]" (or with ",") of at most seven digits at `p` without a loop over
// the bytes: readings and set points nearly always have this form. False when the number does
// not end inside the eight bytes or has no digit; the byte walk then decides.
Q_ALWAYS_INLINE bool shortNumber(const char *p, ShortNumber &n) {
    if constexpr (!LittleEndian) {
        return false;
    } else {
        const quint64 word = load<quint64>(p);
        const quint64 marks = nonDigits(word);
        if (marks == 0)
            return false;
        const int intLength = std::countr_zero(marks) / 8; // 0..7
        const quint64 values = word ^ Threes; // digit bytes become 0..9, without borrows
        quint64 digits = values;
        int total = intLength;
        const char after = p[intLength];
        n.separator = 0;
        n.decimals = 0;
        if (after == '.' || after == ',') {
            if (intLength > 6)
                return false;
            const quint64 rest = marks >> (8 * (intLength + 1));
            if (rest == 0)
                return false; // the digits behind the separator run on past the eight bytes
            const int fracLength = std::countr_zero(rest) / 8;
            // The separator taken out: the digits behind it move down one byte.
            const quint64 low = (quint64(1) << (8 * intLength)) - 1;
            digits = (values & low) | ((values >> 8) & ~low);
            total += fracLength;
            n.separator = after;
            n.decimals = fracLength;
            n.end = p + intLength + 1 + fracLength;
        } else {
            n.end = p + intLength;
        }
        if (total == 0)
            return false;
        // Moved up so that the first digit is the most significant of eight; whatever lay
        // behind the number drops out at the top.
        n.mantissa = eightDigitValues(digits << (8 * (8 - total)));
        return true;
    }
}

// Up to 15 digits the mantissa and the power of ten are exact, so one division rounds exactly
// as the locale's own conversion does.
constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// One number field on the short path: an optional minus sign and a short number; `q` moves past
// it. A number with the other system's separator has no value.
Q_ALWAYS_INLINE bool readShortField(const char *&q, char point, std::optional<double> &value,
                                    std::string_view &text) {
    const char *const start = q;
    const bool negative = *q == '-';
    ShortNumber n;
    if (!shortNumber(q + (negative ? 1 : 0), n))
        return false;
    q = n.end;
    if (n.separator && n.separator != point) {
        value = std::nullopt;
    } else {
        const double v = static_cast<double>(n.mantissa) / powers[n.decimals];
        value = negative ? -v : v;
    }
    text = std::string_view(start, static_cast<std::size_t>(q - start));
    return true;
}
} // namespace

// Inlined into parse(), and parse() into next(): one call per line of a long history.
Q_ALWAYS_INLINE bool RecordReader::readCommonLine(const char *&pos, const char *end,
                                                  RecordLine &out) const {
    // The usual line: a time stamp of 8 to 18 digits, two short numbers, and the line end or
    // the set points of the line before, byte for byte; single separators. It ends well before
    // the buffer does, so the word reads below stay inside it. Anything else goes the long way,
    // which reads the line again from its start: what this path took into `out` before giving
    // up (a field's text with its value, the stamp) is then simply read once more.
    const char *const p = pos;
    if (!m_fast || end - p < 64)
        return false;
    quint64 stamp = 0;
    if (!eightDigits(p, stamp))
        return false;
    const char *q = p + 8;
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
    if (isDigit(q[0]) && isDigit(q[1]) && !isDigit(q[2])) { // ten digits, as for decades yet
        stamp = stamp * 100 + static_cast<quint64>((q[0] - '0') * 10 + (q[1] - '0'));
        q += 2;
    } else {
        while (isDigit(*q)) {
            stamp = stamp * 10 + static_cast<quint64>(*q++ - '0');
            if (q - p > 18)
                return false;
        }
    }
    const auto separator = [&q] {
        if (q[0] != FieldSeparator || q[1] == FieldSeparator)
            return false;
        ++q;
        return true;
    };
    if (!separator() || !readShortField(q, m_point, out.value[1], out.text[1]) || !separator() ||
        !readShortField(q, m_point, out.value[2], out.text[2]))
        return false;
    out.stamp = static_cast<qint64>(stamp);
    if (q[0] == '\n' || (q[0] == '\r' && q[1] == '\n')) {
        out.fields = 3;
        pos = q + (q[0] == '\r' ? 2 : 1);
        return true;
    }
    const std::string_view tail = out.setPointTail;
    const std::size_t length = tail.size();
    if (!separator() || length == 0 || static_cast<std::size_t>(end - q) < length + 2 ||
        !sameBytes(q, tail.data(), length))
        return false;
    const char *const e = q + length;
    if (e[0] != '\n' && !(e[0] == '\r' && e[1] == '\n'))
        return false;
    // The set-point texts and the tail keep viewing the earlier line: the same bytes.
    out.fields = RecordLine::MaxFields;
    pos = e + (e[0] == '\r' ? 2 : 1);
    return true;
}

Q_ALWAYS_INLINE bool RecordReader::parse(const char *&pos, const char *end, RecordLine &out) const {
    if (readCommonLine(pos, end, out))
        return true;
    // A local cursor stays in a register; `pos` is written once per line.
    const char *p = pos;
    const auto reject = [&] {
        skipLine(p, end);
        pos = p;
        // Values of this line may have been taken in: the tail no longer matches them.
        out.setPointTail = {};
        return false;
    };
    int field = 0;
    bool tailReused = false;
    while (true) {
        while (p < end && *p == FieldSeparator) // empty pieces are dropped
            ++p;
        if (lineEndNear(p, end))
            break;
        if (field == RecordLine::MaxFields)
            return reject(); // more fields than a Record holds: lines glued together
        if (field == 3) {
            // The set points are nearly always those of the line before: the same bytes up to
            // the line end read as the same three fields.
            const std::string_view tail = out.setPointTail;
            const std::size_t n = tail.size();
            if (n > 0 && static_cast<std::size_t>(end - p) >= n && sameBytes(p, tail.data(), n) &&
                lineEndAt(p + n, end)) {
                p += n;
                field = RecordLine::MaxFields;
                tailReused = true;
                break;
            }
        }
        if (field > 0) {
            // The same text as in the line before (the battery often is): it passed the checks
            // then and its value is still in `out`.
            const std::string_view before = out.text[field];
            const std::size_t n = before.size();
            if (n > 0 && static_cast<std::size_t>(end - p) >= n && sameBytes(p, before.data(), n) &&
                fieldEndAt(p + n, end)) {
                out.text[field] = std::string_view(p, n);
                p += n;
                ++field;
                continue;
            }
        }
        const char *const start = p;
        const bool negative = field > 0 && *p == '-';
        p += negative ? 1 : 0;
        ShortNumber number;
        if (field > 0 && m_fast && end - p >= 8 && shortNumber(p, number) &&
            fieldEndAt(number.end, end)) {
            p = number.end;
            if (number.separator && number.separator != m_point) {
                out.value[field] = std::nullopt;
            } else {
                const double v = static_cast<double>(number.mantissa) / powers[number.decimals];
                out.value[field] = negative ? -v : v;
            }
            out.text[field] = std::string_view(start, static_cast<std::size_t>(p - start));
            ++field;
            continue;
        }
        // One walk checks the field (digits only for the time stamp; sign, digits and at most
        // one separator for a number) and converts it.
        quint64 mantissa = 0;
        if (field == 0 && end - p >= 8 && eightDigits(p, mantissa))
            p += 8;
        const char *const intStart = field == 0 ? start : p;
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
        if (!fieldEndAt(p, end) || digits == 0 || (field == 0 && digits > 18))
            return reject();
        const std::string_view piece(start, static_cast<std::size_t>(p - start));
        if (field == 0) {
            out.stamp = static_cast<qint64>(mantissa);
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
    // Set points read from this line: a whole Record's become the tail to compare with; a line
    // of four or five fields is none and must not leave values that a later tail would reuse.
    if (field > 3 && !tailReused) {
        const auto length = static_cast<std::size_t>(p - out.text[3].data());
        out.setPointTail = field == RecordLine::MaxFields
                               ? std::string_view(out.text[3].data(), length)
                               : std::string_view();
    }
    if (p < end && *p == '\r')
        ++p;
    if (p < end && *p == '\n')
        ++p;
    pos = p;
    out.fields = field;
    return field == 3 || field == RecordLine::MaxFields;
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

} // namespace kelvora::store
