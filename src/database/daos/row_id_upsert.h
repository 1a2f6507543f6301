#pragma once

#include <QString>

#include "database/core/table_ops.h"

namespace dao_detail {

// A row-id write that never makes a second copy of a record: the stored row named by the record's
// row id is updated; when the record has no row id (or one that names no row) the row found by
// `keyWhere` (the record's business key) is updated instead, keeping its own row id; with neither,
// the record is inserted. One transaction, or a savepoint inside the caller's. An empty `keyWhere`
// means the record has no business key to look for.
template <class Record>
qint64 upsertByRowIdOrKey(Database& db, const Record& record, const QString& keyWhere, const SqlParams& keyParams) {
    return sql::upsertByRowIdOrKey(db, record, keyWhere, keyParams);
}

}  // namespace dao_detail
