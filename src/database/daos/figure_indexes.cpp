/*
 * Builds one SQL script of index statements from the names and expressions the header shares with
 * the queries, and runs it on the database it is given.
 */
#include "database/daos/figure_indexes.h"

#include "database/core/database.h"

namespace figure_indexes {

namespace {

// Only the name and table are quoted here; `expression` must bring its own parentheses and
// `columns` its own quotes, as both go in verbatim.
QString index(const QString& name, const char* table, const QString& expression, const char* columns) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"") + name + QStringLiteral("\" ON \"") +
           QString::fromLatin1(table) + QStringLiteral("\" (") + expression + QStringLiteral(", ") +
           QString::fromLatin1(columns) + QStringLiteral(");\n");
}

} // namespace

// The indexed tables must already exist. IF NOT EXISTS compares names alone, so a changed
// definition under an old name leaves the stored index as it was.
void ensure(Database& db) { db.executeScript(script()); }

// The last statement is written out because index() would put an expression before its columns.
QString script() {
    return index(kStockedExpiry, "product_batches", kStockedBatch, "\"vendor_id\", \"status\", \"expiry_date\"") +
                     index(kLiveStock, "products", kLiveProduct, "\"vendor_id\", \"total_stock\"") +
                     index(kLiveName, "products", kLiveProduct, "\"vendor_id\", \"name\"") +
                     index(kProductCosts, "products", kCostedProduct, "\"product_id\", \"vendor_id\", \"cost_price\"") +
                     index(kOwingCustomers, "customers", kOwingParty, "\"vendor_id\", \"name\"") +
                     index(kOwingSuppliers, "suppliers", kOwingParty, "\"vendor_id\", \"name\"") +
                     index(kLiveEntryType, "journal_entries", kLiveEntry,
                           "\"vendor_id\", \"reference_type\", \"entry_date\"") +
                     QStringLiteral("CREATE INDEX IF NOT EXISTS \"") + kEntryAccountLines +
                     QStringLiteral("\" ON \"journal_entry_lines\" (\"entry_id\", \"account_id\");\n");
}

} // namespace figure_indexes
