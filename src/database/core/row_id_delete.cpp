/*
 * Cuts the id list into runs of at most kInListChunk and deletes each run with one IN list of
 * bound parameters, adding up the counts.
 */
#include "database/core/row_id_delete.h"

#include <algorithm>

#include "database/core/table_ops.h"

namespace sql {

qint64 deleteByRowIds(Database& db, const TableSchema& schema, const std::vector<qint64>& rowIds) {
    qint64 removed = 0;
    // With 1200 ids and a chunk of 500 the runs are [0, 500), [500, 1000) and [1000, 1200); an
    // empty list runs no statement and gives 0.
    for (std::size_t from = 0; from < rowIds.size(); from += std::size_t(kInListChunk)) {
        const std::size_t to = std::min(rowIds.size(), from + std::size_t(kInListChunk));
        const SqlParams ids(rowIds.begin() + std::ptrdiff_t(from), rowIds.begin() + std::ptrdiff_t(to));
        removed += deleteRows(db, schema, QStringLiteral("\"id\" IN (") + placeholders(ids.size()) + u')', ids);
    }
    return removed;
}

} // namespace sql
