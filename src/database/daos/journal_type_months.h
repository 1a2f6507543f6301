#pragma once

#include <QDate>
#include <QString>

#include "database/daos/background_fill.h"

class Database;

// The journal's days by type (JournalTypeDaysDao) summed by month: journal_type_months holds, per
// vendor, local month (YYYYMM) and reference type, the first day holding an entry, the entries and
// their debits and credits in paise, for the past months the background keeps once the days are
// filled. Its triggers are on the days: a write to any day of a kept month lets that month's rows
// go, all its types, so a month is kept whole or not at all and its readers then take its days.
// Nothing a bill writes adds to it; a bill's day, in the current month, only probes its key.
// Local to the terminal, never synced.
namespace journal_type_months {

// Made when its table or one of its triggers is missing, then with no month kept; after the days'
// store is made (inside the opening's transaction).
void ensure(Database& db);
// Keeps every month before `beforeMonth` (YYYYMM) whose days hold entries and that is not kept,
// in one transaction; nothing while the days are not filled. Whether it kept any.
bool keep(Database& db, qint64 beforeMonth);
// The background's step once every store is filled: the months before `today`'s kept.
background_fill::StepDone keepStep(Database& db, const QDate& today);
// Whether every kept month is the sum of its days.
bool agreeWithDays(Database& db);
// Whether the vendor's month (YYYYMM) is kept.
bool isKept(Database& db, const QString& vendorId, qint64 month);

} // namespace journal_type_months
