#pragma once

#include <QDateTime>

// Converting a local date-time to epoch milliseconds asks the C library for the zone. With TZ unset,
// glibc re-reads /etc/localtime's status on every conversion (a file-system call per stored date);
// naming the same file in TZ once makes it keep what it read. Call before any thread starts.
void pinLocalTimeZone();

// The local date-time of an instant, as QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime) makes
// it; each thread keeps the last few it made, so the many fields of a record or a row that hold one
// instant ask the C library for the zone once.
QDateTime localMomentAt(qint64 millis);
