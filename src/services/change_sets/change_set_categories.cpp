/*
 * One constant table holds each category once, and the functions below are read-only views of it:
 * the whole list, a lookup by member key, a lookup by table name and a filtered list of keys.
 * Nothing changes after compile time, so calls need no order and no lock. The order of the rows is
 * itself data: it is the order that all() and keys() hand to their callers, so moving a row
 * changes when its records are merged.
 */
#include "services/change_sets/change_set_categories.h"

#include "utils/app_exception.h"

namespace change_set_categories {

namespace {

using C = Category;

// The merge order: the catalogue before the documents that name it, a document before what follows
// from it, the taxonomy before the shop profile that hydrates from it.
constexpr Category kCategories[] = {
    C{"products", "products", "productId", "product_id", false, false, false, 11, "product", "products"},
    C{"batches", "product_batches", "batchId", "batch_id", false, false, false, 3, "batch of stock received",
      "batches of stock received"},
    C{"users", "users", "userId", "user_id", false, true, true},
    C{"customers", "customers", "customerId", "customer_id", false, false, false, 9, "customer", "customers"},
    C{"suppliers", "suppliers", "supplierId", "supplier_id", false, false, false, 10, "supplier", "suppliers"},
    C{"invoices", "invoices", "invoiceId", "invoice_id", false, false, false, 1, "bill", "bills"},
    C{"salesReturns", "sales_returns", "returnId", "return_id", false, false, false, 5, "sales return",
      "sales returns"},
    C{"purchaseReturns", "purchase_returns", "returnId", "return_id", false, false, false, 6, "purchase return",
      "purchase returns"},
    C{"challans", "procurement_challans", "challanId", "challan_id", false, false, false, 7, "challan", "challans"},
    C{"payments", "payments", "paymentId", "payment_id", false, false, false, 2, "payment", "payments"},
    C{"damages", "damage_records", "damageId", "damage_id", false, false, false, 4, "stock write-off",
      "stock write-offs"},
    C{"expiryAlerts", "expiry_alerts"},
    C{"attendance", "attendance_records", "recordId", "record_id"},
    C{"categories", "categories"},
    C{"subCategories", "sub_categories"},
    C{"productTypes", "product_types"},
    C{"attributes", "attribute_definitions"},
    C{"vendorCategories", "vendor_categories"},
    C{"vendorSubcategories", "vendor_subcategories"},
    C{"vendorProductTypes", "vendor_product_types"},
    C{"vendors", "vendors", "vendorId", "vendor_id", false, true, true},
    C{"staff", "staff", "staffId", "staff_id"},
    C{"staffLeaves", "staff_leaves", "leaveId", "leave_id"},
    C{"statusHistory", "invoice_status_histories"},
    C{"chatMessages", "chat_messages", "messageId", "message_id"},

    C{"transactions", "financial_transactions", "transactionId", "transaction_id", true, false, false, 8,
      "money record", "money records"},
    C{"bankAccounts", "bank_accounts", "accountId", "account_id", true, true, true},
    C{"salaryStructures", "salary_structures", "structureId", "structure_id", true, true},
    C{"accounts", "accounts", "accountId", "account_id", true, true, true},
    C{"journalEntries", "journal_entries", "entryId", "entry_id", true, false, false, 13, "journal entry",
      "journal entries"},
    C{"payrollRuns", "payroll_runs", "runId", "run_id", true, true},
    C{"paySlips", "pay_slips", "slipId", "slip_id", true, true},
    C{"staffLeaveBalances", "staff_leave_balances", "balanceId", "balance_id", true, true},
    C{"salaryAdvances", "salary_advances", "advanceId", "advance_id", true, true},
    C{"expenses", "expenses", "expenseId", "expense_id", true, false, false, 12, "expense", "expenses"},
};

} // namespace

// The span views the static table without copying it, so it stays valid for the life of the
// program.
std::span<const Category> all() { return kCategories; }

// The match is exact and case-sensitive, on the member key and not the table: "salesReturns" finds
// its row, while "sales_returns" gives nullptr. The pointer leads into the static table, so the
// caller must not free it.
const Category* find(QStringView key) {
    for (const Category& c : kCategories)
        if (key == QLatin1StringView(c.key)) return &c;
    return nullptr;
}

// The same scan, but on the table name: "product_batches" gives the row whose key is "batches".
const Category& ofTable(QStringView table) {
    for (const Category& c : kCategories)
        if (table == QLatin1StringView(c.table)) return c;
    // A reference has no empty value to return, so an unknown table has to end in an exception,
    // which carries the table's name.
    throw AppException(QStringLiteral("change_set_categories: no category keeps the table ") + table.toString());
}

// `pick` is a plain function pointer, so a lambda passed here cannot capture, and it must not be
// null. Picking by cloudOnly, for example, gives users, vendors, bankAccounts, accounts.
QStringList keys(bool (*pick)(const Category&)) {
    QStringList out;
    for (const Category& c : kCategories)
        if (pick(c)) out << QString::fromLatin1(c.key);
    return out;
}

} // namespace change_set_categories
