/*
 * Writes expenses and reads them by key, by page or by date range. The range reads share one
 * condition and order, and hand rows to a visitor one at a time: forEachExpenseBetween() gives
 * whole rows, forEachListedExpenseBetween() only the columns a list needs. getExpensesBetween() is
 * the first of these collected into a vector.
 */
#include "database/daos/expenses_dao.h"

#include "database/core/column_subset.h"
#include "database/core/row_view.h"
#include "database/core/text_pool.h"

namespace {
// Must stay above kBetween, which is built from it: within one source file such objects are
// initialised in the order they are written.
const QString kLive = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");
// The conditions and order of every read of a range, so each walks the same index alike.
const QString kBetween = QStringLiteral(" FROM \"expenses\" WHERE ") + kLive +
                         QStringLiteral(" AND \"expense_date\" >= ? AND \"expense_date\" <= ? "
                                        "ORDER BY \"expense_date\" ASC");

// The order here is the order of reading: forEachListedExpenseBetween() fetches these columns by
// number, from 0 for "id" to 10 for "journal_entry_id". A column moved or inserted here must be
// renumbered there too.
const ColumnSubset& listColumns() {
    static const ColumnSubset c(ExpenseRow::schema(),
                                {"id", "expense_id", "expense_date", "expense_category", "custom_category", "amount",
                                 "description", "payment_mode", "vendor_name", "reference_no", "journal_entry_id"});
    return c;
}
} // namespace

qint64 ExpensesDao::upsertExpense(const ExpensesCompanion& record) {
    // The condition and its values grow together, the expense id first and then the vendor.
    // Without a vendor the expense id alone is matched, and without an expense id the condition
    // stays empty, so no stored row can be found by that key.
    QString where;
    SqlParams params;
    if (record.expenseId.present()) {
        where = QStringLiteral("\"expense_id\" = ?");
        params.push_back(record.expenseId.value());
        if (record.vendorId.present()) {
            where += QStringLiteral(" AND \"vendor_id\" = ?");
            params.push_back(record.vendorId.value());
        }
    }
    return sql::upsertByRowIdOrKey(conn(), record, where, params);
}

bool ExpensesDao::linkJournalEntry(const QString& vendorId, const QString& expenseId, qint64 lastModifiedAtMs,
                                   const QString& journalEntryId) {
    // Links the entry only if the expense is still as the caller read it. Read with stamp 1000 and
    // edited since to 1500, it matches no row and the result is false, as it is for a deleted or
    // unknown expense. The stamp itself is left unchanged, while clearing "is_synced" marks the
    // row for the next sync.
    return conn()
               .execute(QStringLiteral("UPDATE \"expenses\" SET \"journal_entry_id\" = ?, \"is_synced\" = 0 "
                                       "WHERE \"vendor_id\" = ? AND \"expense_id\" = ? AND \"is_deleted\" = 0 "
                                       "AND \"last_modified_at\" = ?"),
                        {journalEntryId, vendorId, expenseId, lastModifiedAtMs}, QStringLiteral("expenses"))
               .changes > 0;
}

std::optional<ExpenseRow> ExpensesDao::getExpenseById(const QString& vendorId, const QString& expenseId) {
    return getByKey<ExpenseRow>({vendorId, expenseId});
}

std::vector<ExpenseRow> ExpensesDao::getAllExpenses(const QString& vendorId, const std::optional<PageKey>& after) {
    // Many expenses can share one date, so the expense id gives each a fixed place; with the date
    // alone, a page break among them could skip or repeat some.
    static const sql::KeyOrder order =
        sql::byColumnThenKey(QStringLiteral("\"expense_date\""), QStringLiteral("\"expense_id\""), false);
    SqlParams params{vendorId};
    const QString tail = QStringLiteral("WHERE ") + kLive + sql::afterKey(after, order, params) + sql::keyOrder(order) +
                         QStringLiteral(" LIMIT ?");
    params.push_back(kPageSize);
    return sql::select<ExpenseRow>(conn(), tail, params);
}

std::vector<ExpenseRow> ExpensesDao::getExpensesBetween(const QString& vendorId, qint64 fromMs, qint64 toMs) {
    std::vector<ExpenseRow> rows;
    // Holds the whole range in memory; a caller that needs a single pass can use the visitor form
    // directly.
    forEachExpenseBetween(vendorId, fromMs, toMs, [&rows](ExpenseRow&& row) { rows.push_back(std::move(row)); });
    return rows;
}

void ExpensesDao::forEachExpenseBetween(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                        const std::function<void(ExpenseRow&&)>& visit) {
    // The list reads this on every opening and period change: its text is made once.
    static const QString sql = QStringLiteral("SELECT ") + ExpenseRow::schema().selectList() + kBetween;
    // Schema positions serve as result positions only because the statement selects the schema's
    // own list from its first column on.
    static const int idColumn = ExpenseRow::schema().columnIndex(u"expense_id");
    static const int entryColumn = ExpenseRow::schema().columnIndex(u"journal_entry_id");
    // A year's expenses repeat the shop, a few categories, modes, payees and users on every row:
    // those texts are made once for the read and shared, not made and freed again for each row.
    // Each row's own id and its posting's are never repeated.
    TextPool texts;
    texts.readAsUsual(idColumn);
    texts.readAsUsual(entryColumn);
    // `visit` is called while the query is still running, in date order, and owns the row it is
    // given. Both ends of the range are included.
    conn().queryEach(sql, {vendorId, fromMs, toMs},
                     [&visit, &texts](const RowView& r) { visit(ExpenseRow::readInOrder(r, &texts)); });
}

void ExpensesDao::forEachListedExpenseBetween(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                              const std::function<void(ExpenseListRow&&)>& visit) {
    const ColumnSubset& c = listColumns();
    static const QString sql = QStringLiteral("SELECT ") + c.selectList + kBetween;
    TextPool texts;
    // Columns 1 and 10 are the expense id and the journal entry id, which differ from row to row,
    // so sharing their texts would gain nothing.
    texts.readAsUsual(1);
    texts.readAsUsual(10);
    conn().queryEach(sql, {vendorId, fromMs, toMs}, [&](const RowView& r) {
        // Made anew for each row, as the visitor may move its contents away.
        ExpenseListRow e;
        e.id = c.read<RowIdCol>(r, 0, &texts);
        e.expenseId = c.read<TextCol>(r, 1, &texts);
        e.expenseDate = c.read<DateTimeCol>(r, 2, &texts);
        e.expenseCategory = c.read<TextCol>(r, 3, &texts);
        e.customCategory = c.read<NullableTextCol>(r, 4, &texts);
        e.amount = c.read<RealCol>(r, 5, &texts);
        e.description = c.read<NullableTextCol>(r, 6, &texts);
        e.paymentMode = c.read<TextCol>(r, 7, &texts);
        e.vendorName = c.read<NullableTextCol>(r, 8, &texts);
        e.referenceNo = c.read<NullableTextCol>(r, 9, &texts);
        e.journalEntryId = c.read<NullableTextCol>(r, 10, &texts);
        visit(std::move(e));
    });
}

std::vector<ExpenseRow> ExpensesDao::getExpensesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    // An expense just linked by linkJournalEntry() is included through its cleared sync flag, even
    // though its change stamp did not move.
    return changedSince<ExpenseRow>(vendorId, sinceMs);
}
