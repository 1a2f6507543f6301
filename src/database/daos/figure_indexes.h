#pragma once

#include <QString>

class Database;

// The indexes the back office's opening figures and first pages are read by: the expired batches,
// low and out of stock, the products list's first page, the dues' first pages, the cost of a part
// day's lines. Each leads with an expression of the rows it serves, which no other look-up names,
// so the planner never takes one of them for a barcode's, a product's batches, a product by its id
// or a customer's phone; a table's declared indexes cannot name expressions, so they are made here,
// when missing, at every opening. A statement reads one by naming its leading expression as
// `<expression> = 1`.
namespace figure_indexes {

// Batches in stock and not deleted: (expression, vendor_id, status, expiry_date).
inline const QString kStockedBatch = QStringLiteral("(\"quantity_available\" > 0 AND \"is_deleted\" = 0)");
inline const QString kStockedExpiry = QStringLiteral("idx_product_batches_stocked_expiry");
// Live products: (expression, vendor_id, total_stock) and (expression, vendor_id, name).
inline const QString kLiveProduct = QStringLiteral("(\"is_active\" = 1 AND \"is_deleted\" = 0)");
inline const QString kLiveStock = QStringLiteral("idx_products_live_stock");
inline const QString kLiveName = QStringLiteral("idx_products_live_name");
// Every product's cost price by its id, of which a bill's lines read the cost of what they sold
// (the expression holds for every row: the column is NOT NULL): (expression, product_id, vendor_id,
// cost_price). A part day's lines look their products up here in the catalogue's order, a few
// small pages for a thousand lines where the products' own rows would be a page each.
inline const QString kCostedProduct = QStringLiteral("(\"cost_price\" IS NOT NULL)");
inline const QString kProductCosts = QStringLiteral("idx_products_costs");
// Live parties owed money: (expression, vendor_id, name), of customers and of suppliers alike.
inline const QString kOwingParty = QStringLiteral("(\"is_deleted\" = 0 AND \"outstanding_balance\" > 0.0)");
inline const QString kOwingCustomers = QStringLiteral("idx_customers_owing_name");
inline const QString kOwingSuppliers = QStringLiteral("idx_suppliers_owing_name");

// Live journal entries by type: (expression, vendor_id, reference_type, entry_date), so that a page
// of one type's entries walks only that type's entries of the range, in either order.
inline const QString kLiveEntry = QStringLiteral("(\"is_deleted\" = 0)");
inline const QString kLiveEntryType = QStringLiteral("idx_journal_entries_live_type");

// Journal lines by entry and account: (entry_id, account_id). Whether an entry touches cash in hand
// or the bank is answered from it alone as the cashbook pages through the entries by date. It names
// plain columns, so the statement that reads it names it too (INDEXED BY).
inline const QString kEntryAccountLines = QStringLiteral("idx_journal_entry_lines_entry_account");

void ensure(Database& db);
// The statements ensure() runs, one CREATE INDEX IF NOT EXISTS each.
QString script();

} // namespace figure_indexes
