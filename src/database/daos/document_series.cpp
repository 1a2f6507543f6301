#include "database/daos/document_series.h"

#include <QStringList>

#include "database/core/database.h"

namespace document_series {

const NumberedTable kInvoices{"invoices", "invoice_no", "idx_invoices_series"};
const NumberedTable kSalesReturns{"sales_returns", "return_no", "idx_sales_returns_series"};
const NumberedTable kPurchaseReturns{"purchase_returns", "return_no", "idx_purchase_returns_series"};
const NumberedTable kChallans{"procurement_challans", "challan_no", "idx_procurement_challans_series"};

namespace {

const NumberedTable* const kAll[] = {&kInvoices, &kSalesReturns, &kPurchaseReturns, &kChallans};

// Where the series ends: the place of the number's second "/" (of its first, when it has one only;
// 0 when it has none). The look-up must name these very expressions, or the engine cannot use the
// index and reads every document again.
QString seriesEnd(const NumberedTable& t) {
    const QString c = u'"' + QLatin1String(t.column) + u'"';
    return QStringLiteral("(instr(%1, '/') + instr(substr(%1, instr(%1, '/') + 1), '/'))").arg(c);
}
QString seriesExpression(const NumberedTable& t) {
    return QStringLiteral("substr(\"%1\", 1, %2)").arg(QLatin1String(t.column), seriesEnd(t));
}
QString runningExpression(const NumberedTable& t) {
    return QStringLiteral("CAST(substr(\"%1\", %2 + 1) AS INTEGER)").arg(QLatin1String(t.column), seriesEnd(t));
}

} // namespace

QString seekStatement(const NumberedTable& t) {
    return QStringLiteral("SELECT ") + runningExpression(t) + QStringLiteral(" FROM \"") + QLatin1String(t.table) +
           QStringLiteral("\" WHERE \"vendor_id\" = ? AND ") + seriesExpression(t) + QStringLiteral(" = ? ORDER BY ") +
           runningExpression(t) + QStringLiteral(" DESC LIMIT 1");
}

qint64 highest(Database& db, const NumberedTable& t, const QString& vendorId, const QString& series) {
    const SqlValue value = db.queryScalar(seekStatement(t), {vendorId, series});
    return value.isNull() ? 0 : value.integer();
}

void ensureIndexes(Database& db) {
    dropEarlierIndexes(db);
    db.executeScript(indexScript());
}

void dropEarlierIndexes(Database& db) {
    // Earlier builds' indexes: the bill-number one read only the earlier form, and the series ones
    // led with the shop's column. A file holds one shop, but the engine, knowing nothing of that,
    // took the shop's equality for the most selective thing in any read of these tables and walked
    // every document through the numbering index instead of seeking the date's.
    for (const char* old : {"idx_invoices_running_number", "idx_invoices_series_number", "idx_sales_returns_series_number",
                            "idx_purchase_returns_series_number", "idx_procurement_challans_series_number"})
        db.executeScript(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(QLatin1String(old)));
}

QString indexScript() {
    QString script;
    for (const NumberedTable* t : kAll)
        script += QStringLiteral("CREATE INDEX IF NOT EXISTS \"") + QLatin1String(t->index) + QStringLiteral("\" ON \"") +
                  QLatin1String(t->table) + QStringLiteral("\" (") + seriesExpression(*t) + QStringLiteral(", ") +
                  runningExpression(*t) + QStringLiteral(", \"vendor_id\");\n");
    return script;
}

QStringList indexNames() {
    QStringList names;
    for (const NumberedTable* t : kAll) names << QLatin1String(t->index);
    return names;
}

} // namespace document_series
