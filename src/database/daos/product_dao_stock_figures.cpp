// The stock recalculation's reads: each batch's available units as its documents give them, and
// the products whose total is off their batches, for the whole shop or for a few batches.

#include "database/core/row_view.h"
#include "database/daos/product_dao.h"
#include "models/stored_enum.h"

namespace {

// Derives a batch's stock by adding signed moves from bills, returns and damage records to the
// quantity received, and compares stored product totals with the sums of their batches. The batch
// readings each build a moves query, figuresSql wraps it and collect appends the rows; the product
// readings make their comparison inside the SQL. Everything here only reads, so correcting a
// figure is left to the caller. Lists of ids go 500 to a statement, which bounds the values bound
// at once: 1200 ids run as 500, 500 and 200.
constexpr qsizetype kIdsPerStatement = 500;

// The counted statuses as marks bound after what `params` holds ("NULL" for none, which counts none).
QString statusMarks(const std::vector<InvoiceStatus>& countedSales, SqlParams& params) {
    QString marks;
    for (InvoiceStatus s : countedSales) {
        // Bound before its mark is written, so params.size() is already the value's 1-based
        // position: with the vendor as ?1, two statuses give "?2, ?3".
        params.emplace_back(qint64(storedEnumIndex(s)));
        marks += (marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?")) + QString::number(params.size());
    }
    // IN (NULL) is never true, so without counted statuses no bill takes anything off, and the
    // statement stays well formed.
    return marks.isEmpty() ? QStringLiteral("NULL") : marks;
}

// Numbered marks let one bound list stand in several places of a statement, as the batch ids do in
// getBatchStockFigures. Numbering continues from what params holds: after a vendor and two
// statuses, three ids give "?4, ?5, ?6". An empty list gives empty text, so callers pass slices
// holding at least one id.
QString idMarks(const QStringList& ids, SqlParams& params) {
    QString marks;
    for (const QString& id : ids) {
        params.emplace_back(id);
        marks += (marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?")) + QString::number(params.size());
    }
    return marks;
}

// The figures of the batches `batchWhere` selects (over "product_batches" b, the vendor bound as ?1),
// with the documents' moves `moves` names (batch_id, delta) summed per batch.
QString figuresSql(const QString& moves, const QString& batchWhere) {
    // Moves are summed per batch before the join, so each batch stays one row however many lines
    // it has. The LEFT JOIN keeps batches without moves, and COALESCE makes their derived figure
    // the quantity received; a NULL there would also make the "off" comparison miss them. Example:
    // 100 received, 30 sold, 5 returned by customers and 2 damaged derive 100 - 30 + 5 - 2 = 73.
    return QStringLiteral("WITH \"moves\"(\"batch_id\", \"delta\") AS (") + moves +
           QStringLiteral(") SELECT b.\"batch_id\", b.\"received_date\", b.\"quantity_received\", "
                          "b.\"quantity_available\", b.\"quantity_reserved\", b.\"quantity_received\" + "
                          "COALESCE(m.\"total\", 0), b.\"product_id\" FROM \"product_batches\" b LEFT JOIN (SELECT "
                          "\"batch_id\", SUM(\"delta\") AS \"total\" FROM \"moves\" GROUP BY \"batch_id\") m ON "
                          "m.\"batch_id\" = b.\"batch_id\" WHERE b.\"vendor_id\" = ?1 AND b.\"is_deleted\" = 0 AND ") +
           batchWhere + QStringLiteral(" ORDER BY b.\"id\"");
}

// Appends without clearing, so a caller can gather several statements' rows in one vector.
void collect(Database& db, const QString& sql, const SqlParams& params, std::vector<BatchStockFigures>& out) {
    db.queryEach(sql, params, [&](const RowView& r) {
        // The values follow both the SELECT list in figuresSql and the member order of
        // BatchStockFigures. The five integers sit side by side, so a swap in one place would
        // still compile and silently mix up the figures.
        out.push_back({QString::fromUtf8(r.utf8(0)), r.integer(1), r.integer(2), r.integer(3), r.integer(4),
                       r.integer(5), QString::fromUtf8(r.utf8(6))});
    });
}

} // namespace

std::vector<BatchStockFigures> ProductDao::getBatchesOffTheirDocuments(const QString& vendorId,
                                                                      const std::vector<InvoiceStatus>& countedSales) {
    // The vendor has to go in first, because the SQL refers to it as ?1 throughout.
    SqlParams params{vendorId};
    const QString statuses = statusMarks(countedSales, params);
    // Every document's lines added up per batch by the engine, in one pass over each table: only
    // the few batches that need a correction or hold a reservation come back.
    const QString moves = QStringLiteral(
        " SELECT \"batch_id\", -CAST(\"ordered_quantity\" AS INTEGER) FROM \"invoice_line_items\""
        "  WHERE \"vendor_id\" = ?1 AND \"batch_id\" <> '' AND \"invoice_id\" IN (SELECT \"invoice_id\" FROM"
        "  \"invoices\" WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0 AND \"status\" IN (%1))"
        " UNION ALL SELECT \"batch_id\", CAST(\"quantity\" AS INTEGER) FROM \"sales_return_line_items\""
        "  WHERE \"vendor_id\" = ?1 AND \"batch_id\" <> '' AND \"return_id\" IN (SELECT \"return_id\" FROM"
        "  \"sales_returns\" WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0)"
        " UNION ALL SELECT \"batch_id\", -CAST(\"quantity\" AS INTEGER) FROM \"purchase_return_line_items\""
        "  WHERE \"vendor_id\" = ?1 AND \"batch_id\" <> '' AND \"return_id\" IN (SELECT \"return_id\" FROM"
        "  \"purchase_returns\" WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0)"
        " UNION ALL SELECT \"batch_id\", -CAST(\"quantity\" AS INTEGER) FROM \"damage_records\""
        "  WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0")
                              .arg(statuses);
    std::vector<BatchStockFigures> out;
    // A reservation alone is enough to bring a batch back, even when its units agree. With 73
    // derived, a batch storing 73 available and 0 reserved is left out; one storing 70, or 73 with
    // 2 reserved, is returned.
    collect(conn(), figuresSql(moves, QStringLiteral("(b.\"quantity_reserved\" <> 0 OR b.\"quantity_received\" + "
                                                     "COALESCE(m.\"total\", 0) <> b.\"quantity_available\")")),
            params, out);
    return out;
}

// Agrees with getBatchesOffTheirDocuments on a bill line only while the line carries its batch's
// product, since lines are looked up by product first. Changes to what counts as a move belong in
// both queries.
std::vector<BatchStockFigures> ProductDao::getBatchStockFigures(const QString& vendorId,
                                                               const std::vector<InvoiceStatus>& countedSales,
                                                               const QStringList& batchIds) {
    std::vector<BatchStockFigures> out;
    for (qsizetype start = 0; start < batchIds.size(); start += kIdsPerStatement) {
        // Started afresh for each slice, so the vendor is ?1 again and the marks match this
        // statement's own values. An empty id list runs no statement.
        SqlParams params{vendorId};
        const QString statuses = statusMarks(countedSales, params);
        const QString ids = idMarks(batchIds.mid(start, kIdsPerStatement), params);
        // The bills' lines are found by the products of these batches (the lines' product index),
        // each line's bill by its id; the returns and write-offs, a small part of the history, are
        // read whole. Nothing reads every bill line, so a few batches cost a few look-ups.
        const QString moves =
            QStringLiteral(
                " SELECT l.\"batch_id\", -CAST(l.\"ordered_quantity\" AS INTEGER) FROM \"invoice_line_items\" l"
                "  WHERE l.\"product_id\" IN (SELECT \"product_id\" FROM \"product_batches\" WHERE \"batch_id\" IN (%2))"
                "  AND l.\"vendor_id\" = ?1 AND l.\"batch_id\" IN (%2) AND EXISTS (SELECT 1 FROM \"invoices\" i WHERE"
                "  i.\"invoice_id\" = l.\"invoice_id\" AND i.\"vendor_id\" = ?1 AND i.\"is_deleted\" = 0 AND"
                "  i.\"status\" IN (%1))"
                " UNION ALL SELECT \"batch_id\", CAST(\"quantity\" AS INTEGER) FROM \"sales_return_line_items\""
                "  WHERE \"vendor_id\" = ?1 AND \"batch_id\" IN (%2) AND \"return_id\" IN (SELECT \"return_id\" FROM"
                "  \"sales_returns\" WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0)"
                " UNION ALL SELECT \"batch_id\", -CAST(\"quantity\" AS INTEGER) FROM \"purchase_return_line_items\""
                "  WHERE \"vendor_id\" = ?1 AND \"batch_id\" IN (%2) AND \"return_id\" IN (SELECT \"return_id\" FROM"
                "  \"purchase_returns\" WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0)"
                " UNION ALL SELECT \"batch_id\", -CAST(\"quantity\" AS INTEGER) FROM \"damage_records\""
                "  WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0 AND \"batch_id\" IN (%2)")
                .arg(statuses, ids);
        // No "off" condition here, so batches that agree with their documents come back too.
        collect(conn(), figuresSql(moves, QStringLiteral("b.\"batch_id\" IN (") + ids + u')'), params, out);
    }
    return out;
}

// Looks rows up by row id alone, with no check of vendor or deletion mark. The names become part
// of the SQL text because identifiers can't be bound as values.
QStringList ProductDao::getKeysOfRows(const char* table, const char* keyColumn, const std::vector<qint64>& rowIds) {
    QStringList out;
    for (std::size_t start = 0; start < rowIds.size(); start += std::size_t(kIdsPerStatement)) {
        SqlParams params;
        QString marks;
        for (std::size_t i = start; i < std::min(rowIds.size(), start + std::size_t(kIdsPerStatement)); ++i) {
            params.emplace_back(rowIds[i]);
            // Plain marks are enough, as each value is used once and in order.
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        }
        const QString key = u'"' + QLatin1String(keyColumn) + u'"';
        // The comparison with '' drops NULL keys as well, since NULL <> '' is not true.
        conn().queryEach(QStringLiteral("SELECT DISTINCT ") + key + QStringLiteral(" FROM \"") + QLatin1String(table) +
                             QStringLiteral("\" WHERE \"id\" IN (") + marks + QStringLiteral(") AND ") + key +
                             QStringLiteral(" <> ''"),
                         params, [&](const RowView& r) { out << QString::fromUtf8(r.utf8(0)); });
    }
    // DISTINCT works within one statement only, so a key found by two slices is still there twice
    // until this.
    out.removeDuplicates();
    return out;
}

QStringList ProductDao::getProductsOffTheirBatches(const QString& vendorId) {
    QStringList out;
    // Inactive batches count as 0 instead of being filtered out, so a product whose live batches
    // are all inactive still gets a total of 0 to compare with. Example: 10 units active and 4
    // inactive sum to 10, so a stored total of 14 is reported. The inner join leaves out products
    // without a live batch.
    conn().queryEach(
        QStringLiteral("SELECT p.\"product_id\" FROM (SELECT \"product_id\", SUM(CASE WHEN \"status\" = 'active' "
                       "THEN \"quantity_available\" ELSE 0 END) AS \"total\", MIN(\"id\") AS \"first\" FROM "
                       "\"product_batches\" WHERE \"vendor_id\" = ?1 AND \"is_deleted\" = 0 GROUP BY \"product_id\") b "
                       "JOIN \"products\" p ON p.\"product_id\" = b.\"product_id\" WHERE p.\"vendor_id\" = ?1 AND "
                       "p.\"total_stock\" <> b.\"total\" ORDER BY b.\"first\""),
        {vendorId}, [&](const RowView& r) { out << QString::fromUtf8(r.utf8(0)); });
    return out;
}

QStringList ProductDao::getProductsOffTheirBatches(const QString& vendorId, const QStringList& productIds) {
    QStringList out;
    // Slicing by product keeps all of a product's batches in one statement, so no sum is ever
    // split.
    for (qsizetype start = 0; start < productIds.size(); start += kIdsPerStatement) {
        SqlParams params{vendorId};
        // The ids take ?2 onwards, behind the vendor. The status and deletion rules match the
        // whole-shop query above and have to change together with it.
        const QString ids = idMarks(productIds.mid(start, kIdsPerStatement), params);
        // Each product's batches by the batches' product index.
        conn().queryEach(
            QStringLiteral("SELECT p.\"product_id\" FROM \"products\" p JOIN (SELECT \"product_id\", SUM(CASE WHEN "
                           "\"status\" = 'active' THEN \"quantity_available\" ELSE 0 END) AS \"total\", MIN(\"id\") AS "
                           "\"first\" FROM \"product_batches\" WHERE \"product_id\" IN (") +
                ids +
                QStringLiteral(") AND \"vendor_id\" = ?1 AND \"is_deleted\" = 0 GROUP BY \"product_id\") b ON "
                               "p.\"product_id\" = b.\"product_id\" WHERE p.\"vendor_id\" = ?1 AND p.\"total_stock\" "
                               "<> b.\"total\" ORDER BY b.\"first\""),
            params, [&](const RowView& r) { out << QString::fromUtf8(r.utf8(0)); });
    }
    return out;
}
