// Local retention: the deletions of what the cloud holds and nobody changed for 540 days.
#include "database/daos/sync_pruning.h"

#include "database/core/database.h"

namespace {

// A document the cloud holds (synced) that nobody changed since before the cut.
const QString kSyncedAndOld = QStringLiteral("\"is_synced\" = 1 AND \"last_modified_at\" < ?1");

struct Step {
    const char* table;
    // The condition of the rows deleted; ?1 is the cut-off in milliseconds.
    QString condition;
};

// Lines of the parents that the next step deletes, selected by the same condition.
Step linesOf(const char* table, const char* key, const char* parent, const QString& parentCondition) {
    return {table, QStringLiteral("\"%1\" IN (SELECT \"%1\" FROM \"%2\" WHERE %3)")
                       .arg(QLatin1String(key), QLatin1String(parent), parentCondition)};
}

// In this order, so that lines go before their documents. The database holds one vendor.
const std::vector<Step>& steps() {
    static const QString settledInvoice = kSyncedAndOld + QStringLiteral(" AND \"balance_amount\" <= 0");
    static const std::vector<Step> kSteps{
        linesOf("invoice_line_items", "invoice_id", "invoices", settledInvoice),
        {"invoices", settledInvoice},
        linesOf("sales_return_line_items", "return_id", "sales_returns", kSyncedAndOld),
        {"sales_returns", kSyncedAndOld},
        linesOf("purchase_return_line_items", "return_id", "purchase_returns", kSyncedAndOld),
        {"purchase_returns", kSyncedAndOld},
        linesOf("challan_items", "challan_id", "procurement_challans", kSyncedAndOld),
        {"procurement_challans", kSyncedAndOld},
        {"payments", kSyncedAndOld},
        {"invoice_status_histories", kSyncedAndOld},
        {"damage_records", kSyncedAndOld},
        {"financial_transactions", kSyncedAndOld},
        // Ledger rows carry no synced mark; the reconcilers read the recorded cut for older ones.
        {"stock_ledgers", QStringLiteral("\"last_modified_at\" < ?1")},
        // A message the cloud does not hold yet stays, however old.
        {"chat_messages", QStringLiteral("\"is_synced\" = 1 AND \"timestamp\" < ?1")},
        {"attendance_records", kSyncedAndOld},
        {"payroll_runs", kSyncedAndOld},
        {"pay_slips", kSyncedAndOld},
        {"staff_leaves", kSyncedAndOld},
        {"salary_advances", kSyncedAndOld + QStringLiteral(" AND \"balance_amount\" <= 0")},
        linesOf("journal_entry_lines", "entry_id", "journal_entries", kSyncedAndOld),
        {"journal_entries", kSyncedAndOld},
        {"expenses", kSyncedAndOld},
    };
    return kSteps;
}

} // namespace

namespace sync_pruning {

QStringList prunedTables() {
    QStringList names;
    for (const Step& step : steps()) names << QLatin1String(step.table);
    return names;
}

qint64 pruneBefore(Database& conn, qint64 cutoffMs) {
    return conn.transaction([&] {
        qint64 deleted = 0;
        for (const Step& step : steps())
            deleted +=
                conn.execute(
                        QStringLiteral("DELETE FROM \"%1\" WHERE %2").arg(QLatin1String(step.table), step.condition),
                        {cutoffMs})
                    .changes;
        return deleted;
    });
}

} // namespace sync_pruning
