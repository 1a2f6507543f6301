#include "database/daos/financial_search_levels.h"

#include <algorithm>
#include <optional>

#include "database/core/database.h"
#include "database/core/result_row.h"
#include "database/core/row_view.h"
#include "database/daos/financial_search_text.h"

namespace financial_search_levels {

namespace {

// The full-text table's segments table, quoted; none without a full-text table (nothing to settle).
std::optional<QString> segmentsOf(Database& db) {
    const QString table = financial_search_text::kTable + QStringLiteral("_segdir");
    if (db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
            .integer() == 0)
        return std::nullopt;
    return u'"' + table + u'"';
}

} // namespace

bool settle(Database& db, long long leastBlocks) {
    const std::optional<QString> table = segmentsOf(db);
    if (!table) return false;
    const QString& segments = *table;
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

namespace {

// A level folds its segments into the next when it is to take one more than this.
constexpr qint64 kFoldAt = 16;

// The segments of the levels from `from` up to below kBulkLevel moved onto kBulkLevel and the
// levels above it, each level as a whole onto one of its own, and those already there moved up to
// make room: the engine reads segments oldest first by level, highest first, so their order of
// age stays as it was, and no level there holds the sixteen a merge would take.
void lift(Database& db, const QString& segments, qint64 from) {
    std::vector<qint64> lifted, bulk;
    db.queryEach(QStringLiteral("SELECT DISTINCT \"level\" FROM ") + segments +
                     QStringLiteral(" WHERE \"level\" >= ? ORDER BY \"level\" DESC"),
                 {from}, [&](const RowView& r) { (r.integer(0) >= kBulkLevel ? bulk : lifted).push_back(r.integer(0)); });
    const qint64 room = qint64(lifted.size());
    // Highest first, so no level is moved onto one still holding segments.
    for (const qint64 level : bulk)
        db.execute(QStringLiteral("UPDATE ") + segments + QStringLiteral(" SET \"level\" = ? WHERE \"level\" = ?"),
                   {level + room, level});
    // Without the size the engine keeps beside a segment's last block: a fold below moves segments
    // above it down to its own level when it can tell they are all smaller than it, and the lifted
    // ones are each a fold's size during the fill.
    for (qint64 i = 0; i < room; ++i)
        db.execute(QStringLiteral("UPDATE ") + segments +
                       QStringLiteral(" SET \"level\" = ?, \"end_block\" = CAST(\"end_block\" AS INTEGER) WHERE \"level\" = ?"),
                   {qint64(kBulkLevel) + room - 1 - i, lifted[std::size_t(i)]});
}

} // namespace

bool tidyStep(Database& db, bool allIn, long long leastBlocks) {
    const std::optional<QString> table = segmentsOf(db);
    if (!table) return false;
    const QString& segments = *table;
    const std::vector<ResultRow> found = db.query(
        QStringLiteral("SELECT COALESCE(SUM(\"level\" = 0), 0), COALESCE(SUM(\"level\" = 1), 0), COALESCE(SUM(\"level\" < ?), "
                       "0), COALESCE(SUM(\"level\" >= ?), 0), COALESCE(SUM(CASE WHEN \"start_block\" > 0 THEN "
                       "\"leaves_end_block\" - \"start_block\" + 1 ELSE 0 END), 0) FROM ") +
            segments,
        {qint64(kBulkLevel), qint64(kBulkLevel)});
    const qint64 onZero = found.front().at(0).integer();
    const qint64 onOne = found.front().at(1).integer();
    const qint64 below = found.front().at(2).integer();
    const qint64 bulk = found.front().at(3).integer();
    const qint64 leaves = found.front().at(4).integer();
    if (onZero >= kFoldAt) {
        // Only a full level holds as many: the engine's merge takes exactly that level, whole.
        db.execute(QStringLiteral("INSERT INTO \"%1\" (\"%1\") VALUES ('merge=%2,%3')")
                       .arg(financial_search_text::kTable)
                       .arg(qint64(1) << 30)
                       .arg(kFoldAt));
        return true;
    }
    // Lifted before level 1 is full, so no fold of level 1 ever takes in a bulk of 256 steps.
    const bool young = bulk == 0 && leaves < leastBlocks;
    if (allIn && below > 0 && !young) {
        lift(db, segments, 0);
        return true;
    }
    if (onOne >= kFoldAt - 1) {
        lift(db, segments, 1);
        return true;
    }
    return false;
}

} // namespace financial_search_levels
