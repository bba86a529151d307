#pragma once
#include <QByteArray>

#include <string_view>

namespace kelvora::store {

/// What a trim keeps of the data file: every line whose time stamp is at least `limit`, and every
/// line that does not start with a short time stamp field (no separator, a separator first, or a
/// first field of 14 characters or more), so that nothing the trim cannot read is thrown away.
class TrimRule {
public:
    // now - (trimDays + 1) days: the trim keeps one day more than the number shown.
    static qint64 limitFor(qint64 now, int trimDays);

    TrimRule(qint64 now, qint64 limit) : m_now(now), m_limit(limit) {}

    // Whether one line (without its line end) survives.
    bool keeps(std::string_view line) const;

    // The kept lines of `text`, in order, each ended by CR LF. Lines end at LF; a CR before the
    // LF belongs to the line end. When the kept lines are one stretch of `text` that already
    // ends every line with CR LF (the usual case: old records at the front), the result shares
    // the bytes of `text` instead of copying them, so `text` must outlive it.
    QByteArray apply(std::string_view text, qint64 *kept = nullptr,
                     qint64 *removed = nullptr) const;

private:
    qint64 m_now;
    qint64 m_limit;
};

} // namespace kelvora::store
