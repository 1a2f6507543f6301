#include "database/daos/financial_search_levels.h"

#include "database/core/database.h"
#include "database/core/result_row.h"
#include "database/daos/financial_search_text.h"

namespace financial_search_levels {

bool settle(Database& db, long long leastBlocks) {
    const QString segmentsTable = financial_search_text::kTable + QStringLiteral("_segdir");
    // No full-text table, nothing to settle.
    if (db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                       {segmentsTable})
            .integer() == 0)
        return false;
    const QString segments = u'"' + segmentsTable + u'"';
    const std::vector<ResultRow> found =
        db.query(QStringLiteral("SELECT COALESCE(MAX(\"level\"), -1), COALESCE(SUM(CASE WHEN \"start_block\" > 0 THEN "
                                "\"leaves_end_block\" - \"start_block\" + 1 ELSE 0 END), 0) FROM ") +
                 segments);
    const qint64 highest = found.front().at(0).integer();
    const qint64 blocks = found.front().at(1).integer();
    if (highest < 0 || highest >= kBulkLevel || blocks < leastBlocks) return false;
    return db.savepoint([&] {
        // One segment, on the highest level there was: the engine's own merge of everything.
        db.execute(
            QStringLiteral("INSERT INTO \"%1\" (\"%1\") VALUES ('optimize')").arg(financial_search_text::kTable));
        const std::vector<ResultRow> left =
            db.query(QStringLiteral("SELECT COUNT(*), MAX(\"level\") FROM ") + segments);
        if (left.front().at(0).integer() != 1) return false;
        // Moved up as it is: a segment's level only says which folds take it in, and the bulk, the
        // oldest words, stays older than every segment the bills add below it.
        db.execute(QStringLiteral("UPDATE ") + segments + QStringLiteral(" SET \"level\" = ? WHERE \"level\" = ?"),
                   {qint64(kBulkLevel), left.front().at(1).integer()});
        return true;
    });
}

} // namespace financial_search_levels
