/*
 * Records the shop's money movements and reads them back as totals and pages. A recording builds
 * the transaction first, then stores it, moves the party's balance and seeds the reconciler's row
 * in one database transaction, and hands payments, refunds and purchases to the journal bridge.
 * Totals come from sums the database keeps in paise, so no transaction is read for them. Both
 * searches turn their filter into the database's form through one helper, so the same filter means
 * the same thing to each.
 */
#include "services/books/financial_service.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/party_mapper.h"
#include "services/books/financial_reconciler.h"
#include "services/books/journal_bridge_service.h"
#include "utils/money.h"
#include "utils/round.h"
#include "utils/unique_time.h"

// The reconciler and the bridge are held by reference, so both must outlive this service.
FinancialService::FinancialService(BooksSession session, FinancialReconciler& reconciler, JournalBridgeService& bridge)
    : m_session(std::move(session)), m_reconciler(reconciler), m_bridge(bridge) {}

// `now` is read once and serves as the id's time, the default date and the creation stamp, so the
// three agree. The finished record is built before the database transaction opens; inside it there
// are only reads and writes that stand or fall together.
FinancialTransaction FinancialService::recordTransaction(const Record& r) {
    requireRecordable({r.debitAmount, r.creditAmount});
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    const QDateTime now = m_session.now();
    FinancialTransaction::CreateArgs args;
    // Vendor and terminal come first, so two counters recording in the same millisecond still get
    // different ids. The last part is 100 plus 0 to 899, hence three digits whatever is drawn.
    args.transactionId = vendorId + QStringLiteral("-TXN-") + m_session.terminalKey() + QLatin1Char('-') +
                         QString::number(UniqueMillis::process().next(now)) + QLatin1Char('-') +
                         QString::number(100 + QRandomGenerator::global()->bounded(900));
    args.date = r.date.value_or(now);
    args.type = r.type;
    args.entityType = r.entityType;
    args.entityId = r.entityId;
    args.entityName = r.entityName;
    // Rounded before the record is made, so the stored amounts and the balance move worked out
    // from them below are the same figures.
    args.debitAmount = round2(r.debitAmount);
    args.creditAmount = round2(r.creditAmount);
    args.referenceId = r.referenceId;
    args.referenceNo = r.referenceNo;
    args.description = r.description;
    args.paymentMode = r.paymentMode;
    args.bankAccountId = r.bankAccountId;
    args.bankAccountName = r.bankAccountName;
    args.vendorId = vendorId;
    args.createdBy = userId;
    const FinancialTransaction t = FinancialTransaction::create(args, now);
    // A credit of 200 gives −200 for a customer and +200 for a supplier. The same figure goes into
    // the balance and into the reconciler's row, and the two must not differ.
    const double amount = FinancialReconciler::signedAmount(t);

    db->connection().transaction([&] {
        db->financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(t));
        // The balance is this terminal's figure, no edit of the party: only it and the upload mark
        // are written, so a real edit of the party made on another counter keeps its version.
        if (t.entityType == EntityType::customer) {
            // A party without a row here has no balance to move; the transaction is stored all the
            // same.
            if (const auto row = db->customerDao().getCustomerById(vendorId, t.entityId)) {
                CustomersCompanion move;
                move.outstandingBalance = round2(row->outstandingBalance + amount);
                move.isSynced = false;
                db->customerDao().updateCustomerByRowId(row->id, move);
            }
        } else if (t.entityType == EntityType::supplier) {
            if (const auto row = db->supplierDao().getSupplierById(vendorId, t.entityId)) {
                SuppliersCompanion move;
                move.outstandingBalance = round2(row->outstandingBalance + amount);
                move.isSynced = false;
                db->supplierDao().updateSupplierByRowId(row->id, move);
            }
        }
        // Must stay in this transaction with the balance move: the reconciler goes by this row to
        // know that the amount has been applied when the same transaction arrives by sync.
        m_reconciler.seedLocalTransactionInTxn(*db, t.transactionId, t.entityId, vendorId, amount);
        // The session is captured by value because, inside a caller's transaction, this runs after
        // the method has returned.
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
        // The result of a posting made at once is ignored, so a bridge that answers false leaves
        // the record and the balance in place.
        const auto post = [&](std::function<bool(JournalBridgeService&)> posting) {
            if (r.postInCallersTransaction)
                posting(m_bridge);
            else
                m_bridge.postLater(std::move(posting));
        };
        // Each posting holds its own copy of the record, as a postponed one runs when the local
        // `t` may be gone.
        switch (t.type) {
        case FinancialTransactionType::paymentReceived:
            post([t](JournalBridgeService& b) { return b.bridgePaymentReceived(t); });
            break;
        case FinancialTransactionType::paymentMade:
            post([t](JournalBridgeService& b) { return b.bridgePaymentMade(t); });
            break;
        case FinancialTransactionType::purchase:
            post([t](JournalBridgeService& b) { return b.bridgePurchase(t); });
            break;
        case FinancialTransactionType::refundGiven:
            post([t](JournalBridgeService& b) { return b.bridgeRefundGiven(t); });
            break;
        case FinancialTransactionType::refundReceived:
            post([t](JournalBridgeService& b) { return b.bridgeRefundReceived(t); });
            break;
        default: break; // invoices and returns are posted by their own services; adjustments not at all
        }
    });
    return t;
}

double FinancialService::partyTotal(bool customers, bool positive) {
    const auto db = m_session.database();
    // The kept sums of every live party's balance above zero and below it, whatever the party count.
    const auto [owed, owing] = KeptTotalsDao(*db).partyBalancesPaise(m_session.vendorId(), customers);
    // The second sum is zero or below, so it is negated to give a plain amount: −12550 paise
    // becomes 125.50.
    return positive ? double(owed) / 100.0 : double(-owing) / 100.0;
}

// A customer's balance above zero is owed to the shop, a supplier's above zero is owed by it;
// hence the opposite flags for receivables and payables.
double FinancialService::getTotalCustomerReceivables() { return partyTotal(true, true); }
double FinancialService::getTotalCustomerPayables() { return partyTotal(true, false); }
double FinancialService::getTotalSupplierPayables() { return partyTotal(false, true); }
double FinancialService::getTotalSupplierReceivables() { return partyTotal(false, false); }

namespace {

TransactionSearch transactionSearch(const QString& vendorId, const FinancialService::Search& s) {
    // Asked of all the vendor's live transactions, however many there are: a reversed
    // (soft-deleted) one is no longer money that moved.
    TransactionSearch search;
    search.vendorId = vendorId;
    search.query = s.query;
    // A range holds whole days: from the first day's midnight up to, not including, the midnight
    // after its last day, so nothing of the last second is lost.
    if (s.dateRange) {
        // Midnights are those of the local time zone: 1 to 3 March runs from 1 March 00:00 up to 4
        // March 00:00.
        search.fromMs = s.dateRange->first.startOfDay().toMSecsSinceEpoch();
        search.untilMs = s.dateRange->second.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    search.entityType = s.entityType;
    search.minAmount = s.minAmount;
    search.maxAmount = s.maxAmount;
    search.type = s.type;
    // "All" leaves the mode unset, which means no filter. Any sort text other than the two below,
    // "date" included, keeps the search's default order.
    if (s.paymentMode != QLatin1String("All")) search.paymentMode = s.paymentMode;
    if (s.sortBy == QLatin1String("amount"))
        search.order = TransactionSearch::Order::amount;
    else if (s.sortBy == QLatin1String("entityName"))
        search.order = TransactionSearch::Order::entityName;
    search.ascending = s.ascending;
    return search;
}

} // namespace

std::vector<FinancialTransaction> FinancialService::searchTransactions(const Search& s) {
    const auto db = m_session.database();
    std::vector<FinancialTransaction> page;
    for (const FinancialTransactionRow& row :
         db->financialDao().searchTransactions(transactionSearch(m_session.vendorId(), s), kPageSize, s.from.after))
        page.push_back(FinancialTransactionRowMapper::toModel(row));
    return page;
}

// Tries the read by stretches first and falls back to an ordinary page when the database layer
// gives none for this search.
FinancialService::Page FinancialService::searchPage(const Search& s, int scan) {
    Page page;
    const TransactionSearch search = transactionSearch(m_session.vendorId(), s);
    FinancialDao& dao = m_session.database()->financialDao();
    // A search read a stretch at a time is ordered by date and row id, its key those two.
    std::optional<std::pair<qint64, qint64>> from;
    if (s.from.after && s.from.after->values.size() == 2)
        from = std::make_pair(s.from.after->values[0].integer(), s.from.after->values[1].integer());
    std::optional<FinancialDao::TransactionStretch> stretch =
        dao.searchTransactionsStretch(search, kPageSize, from, scan);
    // The fallback uses the key as it came, not the pair made above, since other orders have other
    // key values.
    if (!stretch) {
        const std::vector<FinancialTransactionRow> rows = dao.searchTransactions(search, kPageSize, s.from.after);
        for (const FinancialTransactionRow& row : rows)
            page.rows.push_back(FinancialTransactionRowMapper::toModel(row));
        // Only a full page is followed by another. When exactly 50 rows were left, the next page
        // is empty and ends the list.
        if (int(rows.size()) == kPageSize) page.next = Resume{FinancialDao::pageAfter(search, rows.back())};
        return page;
    }
    for (const FinancialTransactionRow& row : stretch->rows)
        page.rows.push_back(FinancialTransactionRowMapper::toModel(row));
    // The place to go on from is the end of the stretch, not the last row found, so a page without
    // rows can still lead on.
    if (stretch->next) page.next = Resume{PageKey{{stretch->next->first, stretch->next->second}}};
    return page;
}
