#pragma once

// Converting a local date-time to epoch milliseconds asks the C library for the zone. With TZ unset,
// glibc re-reads /etc/localtime's status on every conversion (a file-system call per stored date);
// naming the same file in TZ once makes it keep what it read. Call before any thread starts.
void pinLocalTimeZone();
