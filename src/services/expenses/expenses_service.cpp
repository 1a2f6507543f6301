/*
 * Turns what the expense screens hand in into stored records, and database rows back into models.
 * Create and update each build a complete record and end in the same private write; a soft delete
 * is an update with the deleted flag set. That write upserts the row in a transaction and queues
 * the journal posting and the nudge to the other terminals. Only the writes check the permission;
 * the reads are just scoped by the session's vendor id.
 */
#include "services/expenses/expenses_service.h"

#include <QRandomGenerator>

#include "database/app_database.h"
#include "database/daos/expenses_dao.h"
#include "database/mappers/expense_mapper.h"
#include "database/report_reads.h"
#include "models/record_ids.h"
#include "services/books/journal_bridge_service.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/error_handler.h"
#include "utils/unique_time.h"

ExpensesService::ExpensesService(BooksSession session, JournalBridgeService& bridge)
    : m_session(std::move(session)), m_bridge(bridge) {}

void ExpensesService::requireManage() const {
    // A session that carries no permission check is refused like one whose check says no. Testing
    // for it first also keeps an empty function from being called.
    if (!m_session.hasPermission || !m_session.hasPermission(kManage)) throw AppException(AppErrorHandler::kForbidden);
}

// Runs inside updateExpense's transaction as well as on its own. There the queued work waits for
// the outer commit, after this method has returned, so both callbacks hold copies of what they
// use.
void ExpensesService::store(const Expense& expense) {
    requireRecordable({expense.amount});
    const auto db = m_session.database();
    Database& conn = db->connection();
    conn.transaction([&] {
        db->expensesDao().upsertExpense(ExpenseMapper::toCompanion(expense));
        // Both run once the outermost transaction has committed, the posting on the bridge's lane.
        m_bridge.postLater([expense](JournalBridgeService& bridge) { return bridge.bridgeExpense(expense); });
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

Expense ExpensesService::createExpense(const NewExpense& fields) {
    requireManage();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    // One reading serves the id and both stamps; two expenses of one millisecond still differ.
    const qint64 ms = UniqueMillis::process().next(m_session.now());
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms);

    // The constructor argument seeds the made and changed stamps; the expense date it also sets is
    // replaced below by the one given.
    Expense e(now);
    // `bounded` leaves out its upper end, so the tail runs from 100 to 999 and keeps three digits.
    // A shop V1 without a terminal key might get V1-EXP-UNK-1700000000000-427.
    e.expenseId = vendorId + QStringLiteral("-EXP-") + record_ids::terminalPiece(m_session.terminalKey()) +
                  QLatin1Char('-') + QString::number(ms) + QLatin1Char('-') +
                  QString::number(QRandomGenerator::global()->bounded(100, 1000));
    e.vendorId = vendorId;
    e.expenseDate = fields.expenseDate;
    e.expenseCategory = fields.expenseCategory;
    e.customCategory = fields.customCategory;
    e.amount = fields.amount;
    e.description = fields.description;
    e.paymentMode = fields.paymentMode;
    e.vendorName = fields.vendorName;
    e.referenceNo = fields.referenceNo;
    e.createdBy = userId;
    e.lastModifiedBy = userId;
    e.isSynced = false;
    e.isDeleted = false;
    store(e);
    return e;
}

void ExpensesService::updateExpense(const Expense& expense) {
    requireManage();
    Expense edited =
        expense.copyWith({.lastModifiedAt = m_session.now(), .lastModifiedBy = m_session.userId(), .isSynced = false});
    const auto db = m_session.database();
    // Read and written in one transaction, so what is kept is what the write replaces.
    db->connection().transaction([&] {
        // A record from the list carries its expense date as its made stamp and has no bank
        // account or receipt image. Without these four copies, editing one would write those gaps
        // over the stored values. An id that is not stored skips the block, and the upsert inserts
        // the record with what the caller gave.
        if (const auto row = db->expensesDao().getExpenseById(m_session.vendorId(), expense.expenseId)) {
            edited.createdAt = row->createdAt;
            edited.createdBy = row->createdBy;
            edited.bankAccountId = row->bankAccountId;
            edited.receiptImagePath = row->receiptImagePath;
        }
        store(edited);
    });
}

void ExpensesService::softDeleteExpense(const QString& expenseId) {
    // Checked here although updateExpense checks again, so a user without the permission is
    // refused even for an id that is not stored. An expense already deleted is still found below,
    // and is stamped and posted once more.
    requireManage();
    const std::optional<Expense> found = getExpenseById(expenseId);
    if (!found) return;
    updateExpense(found->copyWith({.isDeleted = true}));
}

std::optional<Expense> ExpensesService::getExpenseById(const QString& expenseId) {
    const auto db = m_session.database();
    const auto row = db->expensesDao().getExpenseById(m_session.vendorId(), expenseId);
    if (!row) return std::nullopt;
    return ExpenseRowMapper::toModel(*row);
}

std::vector<Expense> ExpensesService::getExpensesBetween(const QDateTime& from, const QDateTime& to) {
    // The expense list reads beside the counter's bills, never waiting for one.
    const ReportReads reads;
    const auto db = m_session.database();
    std::vector<Expense> out;
    // A year of a busy shop is a few thousand rows: each becomes its record as it is read.
    db->expensesDao().forEachExpenseBetween(m_session.vendorId(), from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(),
                                            [&out](ExpenseRow&& row) {
                                                out.push_back(ExpenseRowMapper::toModelMoved(std::move(row)));
                                            });
    return out;
}

std::vector<Expense> ExpensesService::getExpenseListBetween(const QDateTime& from, const QDateTime& to) {
    const ReportReads reads;
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    std::vector<Expense> out;
    db->expensesDao().forEachListedExpenseBetween(vendorId, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(),
                                                  [&](ExpenseListRow&& row) {
                                                      // Built in place from the expense date, which
                                                      // therefore fills the made and changed stamps too.
                                                      // The reference holds only until the next row is
                                                      // added, since the vector may then move its records.
                                                      Expense& e = out.emplace_back(row.expenseDate);
                                                      e.id = row.id;
                                                      e.expenseId = std::move(row.expenseId);
                                                      e.vendorId = vendorId;
                                                      e.expenseCategory = std::move(row.expenseCategory);
                                                      e.customCategory = std::move(row.customCategory);
                                                      e.amount = row.amount;
                                                      e.description = std::move(row.description);
                                                      e.paymentMode = std::move(row.paymentMode);
                                                      e.vendorName = std::move(row.vendorName);
                                                      e.referenceNo = std::move(row.referenceNo);
                                                      // updateExpense does not fetch this field from the
                                                      // stored row, so a list record without it would
                                                      // clear the stored link when edited.
                                                      e.journalEntryId = std::move(row.journalEntryId);
                                                  });
    return out;
}
