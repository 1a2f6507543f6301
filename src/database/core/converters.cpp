/*
 * Turns stored millisecond counts into local date-times, accepting both limits themselves and
 * throwing beyond them.
 */
#include "database/core/converters.h"

#include "utils/local_time_zone.h"

QDateTime DateTimeConverter::fromSql(qint64 millis) {
    if (millis > kMaxMillis || millis < -kMaxMillis)
        throw RowReadException(QStringLiteral("Stored date-time %1 ms is outside the supported range").arg(millis));
    return localMomentAt(millis);
}
