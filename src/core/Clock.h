#pragma once
#include <QDateTime>

namespace kelvora::core {

/// Source of the current local date and time; injected wherever the time is read so that
/// tests run at a fixed instant.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

/// A clock that stands still until it is moved.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime &at) { m_at = at; }
    void advanceSecs(qint64 secs) { m_at = m_at.addSecs(secs); }

private:
    QDateTime m_at;
};

// Time stamps count whole seconds since 1970-01-01 00:00:00 on the local wall clock, i.e. the
// local date and time read as if they were UTC. 64-bit, so no 2038 wrap.
qint64 wallClockStamp(const QDateTime &local);
QDateTime fromWallClockStamp(qint64 stamp); // local date and time (Qt::LocalTime) of a stamp

} // namespace kelvora::core
