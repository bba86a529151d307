/*
 * Converts between local date-times and second counts that read the local wall-clock time as UTC,
 * so no zone offset enters the number.
 */
#include "core/Clock.h"

#include <QTimeZone>

namespace kelvora::core {

qint64 wallClockStamp(const QDateTime &local) {
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime fromWallClockStamp(qint64 stamp) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC);
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

} // namespace kelvora::core
