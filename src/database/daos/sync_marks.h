#pragma once

#include <QString>

#include "database/core/sql_value.h"

class Database;

// The synced marks an upload's acknowledgement sets. A row is marked only while it still holds the
// version that went up: an edit made while the upload was on its way keeps it unsynced, for the
// next upload to carry.
namespace sync_marks {

// The row of `table` whose `keyColumn` is `key` (within `vendorId` when one is given) and whose
// `versionColumn` still is `version` (a NULL version matches a NULL column).
void markUploaded(Database& connection, const QString& table, const QString& keyColumn, const QString& key,
                  const QString& versionColumn, const SqlValue& version, const QString& vendorId = QString());

// A status change has no key of its own: the vendor's first row of its bill and time.
void markStatusChangeUploaded(Database& connection, const QString& vendorId, const QString& invoiceId,
                              qint64 changedAtMs, const SqlValue& version);

} // namespace sync_marks
