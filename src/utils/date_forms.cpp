/*
 * Formats a day for display; a date-time is moved to local time first, so 20:00 UTC shows the next
 * day at UTC+5:30.
 */
#include "utils/date_forms.h"

#include <QLocale>

namespace DateForms {

QString day(const QDate& date) { return QLocale(QLocale::English).toString(date, QStringLiteral("dd MMM yyyy")); }

QString day(const QDateTime& at) { return day(at.toLocalTime().date()); }

} // namespace DateForms
