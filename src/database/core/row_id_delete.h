#pragma once

#include <vector>

#include "database/core/database.h"
#include "database/core/table.h"

namespace sql {

// DELETE of the rows with these row ids, 500 to a statement; gives how many went. Line tables have
// no index on their parent document, so a caller that read a group's lines once deletes by row id.
qint64 deleteByRowIds(Database& db, const TableSchema& schema, const std::vector<qint64>& rowIds);

} // namespace sql
