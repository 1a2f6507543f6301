#pragma once

#include <QDateTime>
#include <QString>

namespace DateForms {

// "05 Mar 2026": the day of `at` on this machine's clock, month names in English whatever the locale.
QString day(const QDateTime& at);
QString day(const QDate& date);

} // namespace DateForms
