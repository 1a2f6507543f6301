#pragma once

#include <QString>

#include "models/enums.h"
#include "models/stored_enum.h"

// Pieces of SQL the kept totals' triggers, fills and readers share, over a row named by its prefix
// ("new.", "old.", "i." or none), so that what a trigger adds and what a full statement sums are
// the very same expressions.
namespace kept_sql {

// A sale: not deleted, neither draft nor cancelled.
inline QString saleOf(const QString& r) {
    return QStringLiteral("(%1\"is_deleted\" = 0 AND %1\"status\" NOT IN (%2, %3))")
        .arg(r)
        .arg(storedEnumIndex(InvoiceStatus::draft))
        .arg(storedEnumIndex(InvoiceStatus::cancelled));
}
// The bill's local day as YYYYMMDD, as the engine reads the zone (the one the application reads in).
inline QString dayOf(const QString& r) {
    return QStringLiteral("CAST(strftime('%Y%m%d', ") + r +
           QStringLiteral("\"invoice_date\" / 1000, 'unixepoch', 'localtime') AS INTEGER)");
}
inline QString paiseOf(const QString& amount) {
    return QStringLiteral("CAST(round(") + amount + QStringLiteral(" * 100) AS INTEGER)");
}

} // namespace kept_sql
