#include "store/TrimRule.h"

#include "store/RecordFormat.h"

#include <charconv>

namespace kelvora::store {

namespace {
constexpr qint64 SecsPerDay = 86400;
// A first field longer than this is not a time stamp the trim reads.
constexpr std::size_t MaxStampChars = 13;
} // namespace

qint64 TrimRule::limitFor(qint64 now, int trimDays) {
    return now - (static_cast<qint64>(trimDays) * SecsPerDay + SecsPerDay);
}

bool TrimRule::keeps(std::string_view line) const {
    const std::size_t sep = line.find(FieldSeparator);
    if (sep == std::string_view::npos || sep == 0 || sep > MaxStampChars)
        return true;
    std::string_view field = line.substr(0, sep);
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    qint64 stamp = 0;
    const char *end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, stamp);
    if (field.empty() || ec != std::errc() || ptr != end)
        stamp = m_now; // not a number: kept
    return stamp >= m_limit;
}

QByteArray TrimRule::apply(std::string_view text, qint64 *kept, qint64 *removed) const {
    qint64 keptCount = 0, removedCount = 0;
    QByteArray out;
    // [runStart, runEnd) is a stretch of kept lines that already end in CR LF; it is copied in
    // one piece when it ends, or shared when it turns out to be the whole result.
    std::size_t runStart = 0, runEnd = 0;
    bool copied = false;
    auto flush = [&] {
        if (runEnd > runStart) {
            out.append(text.data() + runStart, static_cast<qsizetype>(runEnd - runStart));
            copied = true;
        }
        runStart = runEnd = 0;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view line = text.substr(pos, (lf == std::string_view::npos ? next : lf) - pos);
        const bool crlf = lf != std::string_view::npos && !line.empty() && line.back() == '\r';
        if (crlf)
            line.remove_suffix(1);
        if (!keeps(line)) {
            ++removedCount;
            flush();
        } else {
            ++keptCount;
            if (crlf) {
                if (runEnd != pos || runEnd == runStart) {
                    flush();
                    runStart = pos;
                }
                runEnd = next;
            } else {
                flush();
                out.append(line.data(), static_cast<qsizetype>(line.size()));
                out.append("\r\n", 2);
                copied = true;
            }
        }
        pos = next;
    }
    if (!copied && runEnd > runStart)
        out = QByteArray::fromRawData(text.data() + runStart,
                                      static_cast<qsizetype>(runEnd - runStart));
    else
        flush();
    if (kept)
        *kept = keptCount;
    if (removed)
        *removed = removedCount;
    return out;
}

} // namespace kelvora::store
