#include "services/books/journal_rebuild_service.h"

#include <QDebug>
#include <QSet>

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/daos/journal_totals_dao.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/expense_mapper.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "models/stored_enum.h"
#include "services/books/journal_bridge_service.h"
#include "utils/preferences.h"

namespace {

// Hands every row of a newest-first listing to `each`, a page at a time, until a short page.
template <class ReadPage, class Each>
void walk(ReadPage readPage, Each each) {
    int offset = 0;
    for (;;) {
        const auto page = readPage(offset);
        for (const auto& row : page) each(row);
        if (int(page.size()) < JournalRebuildService::kPageSize) return;
        offset += int(page.size());
    }
}

} // namespace

JournalRebuildService::JournalRebuildService(BooksSession session, JournalBridgeService& bridge,
                                             Preferences& preferences,
                                             std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_bridge(bridge), m_preferences(preferences),
      m_prunedBefore(std::move(prunedBefore)) {}

QString JournalRebuildService::resultText(int posted) {
    if (posted < 1) return QStringLiteral("Journal is already complete — nothing to post.");
    return QStringLiteral("Journal rebuilt: ") + QString::number(posted) + QStringLiteral(" missing ledger entr") +
           (posted == 1 ? QStringLiteral("y") : QStringLiteral("ies")) + QStringLiteral(" posted.");
}

int JournalRebuildService::reconcileJournal() {
    std::lock_guard running(m_running);
    const QString vendorId = m_session.vendorId();
    const auto db = m_session.database();
    AccountingDao& journal = db->accountingDao();
    // Read once: what this run posts itself is never met twice, since each record is read once.
    const QSet<QString> posted = journal.getJournaledReferenceKeys(vendorId);
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;

    int saved = 0;
    const auto post = [&](const QString& type, const QString& id, const QDateTime& createdAt,
                          const std::function<bool()>& rule) {
        if (posted.contains(type + QStringLiteral("::") + id)) return;
        // A record older than the prune may have had its entry pruned with it: re-posting would
        // give it a second one wherever the old entry still lives.
        if (cut && createdAt < *cut) return;
        const bool entrySaved = db->connection().transaction([&] {
            for (const JournalEntryRow& e : journal.getJournalEntriesByReference(vendorId, type, id))
                if (!e.isDeleted) return false;
            return rule();
        });
        if (entrySaved) ++saved;
    };

    walk([&](int offset) { return db->invoiceDao().getAllInvoices(vendorId, kPageSize, offset); },
         [&](const InvoiceRow& row) {
             if (row.isDeleted || row.status == InvoiceStatus::draft || row.status == InvoiceStatus::cancelled) return;
             post(QStringLiteral("invoice"), row.invoiceId, row.createdAt,
                  [&] { return m_bridge.bridgeInvoice(InvoiceRowMapper::toModel(row)); });
         });

    walk([&](int offset) { return db->financialDao().getAllTransactions(vendorId, kPageSize, offset); },
         [&](const FinancialTransactionRow& row) {
             if (row.isDeleted) return;
             const FinancialTransaction t = FinancialTransactionRowMapper::toModel(row);
             std::function<bool()> rule;
             switch (t.type) {
             case FinancialTransactionType::paymentReceived:
                 rule = [&] { return m_bridge.bridgePaymentReceived(t); };
                 break;
             case FinancialTransactionType::paymentMade: rule = [&] { return m_bridge.bridgePaymentMade(t); }; break;
             case FinancialTransactionType::purchase:
                 // Free goods have no entry to post: nothing is missing.
                 if (t.creditAmount == 0 && t.debitAmount == 0) return;
                 rule = [&] { return m_bridge.bridgePurchase(t); };
                 break;
             case FinancialTransactionType::refundGiven: rule = [&] { return m_bridge.bridgeRefundGiven(t); }; break;
             case FinancialTransactionType::refundReceived:
                 rule = [&] { return m_bridge.bridgeRefundReceived(t); };
                 break;
             default: return;
             }
             post(storedEnumName(t.type), t.transactionId, t.createdAt, rule);
         });

    walk([&](int offset) { return db->returnsDao().getAllSalesReturns(vendorId, kPageSize, offset); },
         [&](const SalesReturnRow& r) {
             post(QStringLiteral("salesReturn"), r.returnId, r.createdAt, [&] {
                 return m_bridge.bridgeSalesReturn(r.returnDate, r.returnId, r.returnNo, r.cgst + r.sgst + r.igst,
                                                   r.subtotal, r.totalAmount);
             });
         });

    walk([&](int offset) { return db->returnsDao().getAllPurchaseReturns(vendorId, kPageSize, offset); },
         [&](const PurchaseReturnRow& r) {
             post(QStringLiteral("purchaseReturn"), r.returnId, r.createdAt, [&] {
                 return m_bridge.bridgePurchaseReturn(r.returnDate, r.returnId, r.returnNo, r.totalAmount,
                                                      r.cgst + r.sgst + r.igst);
             });
         });

    walk([&](int offset) { return db->expensesDao().getAllExpenses(vendorId, offset); },
         [&](const ExpenseRow& row) {
             const Expense e = ExpenseRowMapper::toModel(row);
             post(QStringLiteral("expense"), e.expenseId, e.createdAt, [&] { return m_bridge.bridgeExpense(e); });
         });

    walk([&](int offset) { return db->payrollDao().getPayrollRuns(vendorId, offset); },
         [&](const PayrollRunRow& row) {
             if (row.status != QLatin1String("disbursed")) return;
             const PayrollRun run = PayrollRunRowMapper::toModel(row);
             post(QStringLiteral("wage"), run.runId, run.createdAt, [&] { return m_bridge.bridgePayrollRun(run); });
         });

    walk([&](int offset) { return db->payrollDao().getAllAdvances(vendorId, offset); },
         [&](const SalaryAdvanceRow& row) {
             const SalaryAdvance a = SalaryAdvanceRowMapper::toModel(row);
             post(QStringLiteral("advance"), a.advanceId, a.createdAt,
                  [&] { return m_bridge.bridgeAdvanceDisbursement(a); });
         });

    walk([&](int offset) { return db->miscDao().getDamageRecords(vendorId, kPageSize, offset); },
         [&](const DamageRecordRow& d) {
             if (d.isDeleted) return;
             QString narration =
                 QStringLiteral("Inventory write-off (") + d.reason + QStringLiteral(") — ") + d.productName;
             if (!d.batchNumber.isEmpty()) narration += QStringLiteral(" [") + d.batchNumber + u']';
             post(QStringLiteral("damage"), d.damageId, d.createdAt,
                  [&] { return m_bridge.bridgeInventoryWriteoff(d.recordedAt, narration, d.damageId, d.lossAmount); });
         });

    // The journal's triggers keep its running totals; summing them again here mends a file whose
    // totals were written without them.
    JournalTotalsDao(*db).rebuild();
    CashbookKindsDao(*db).rebuild();
    JournalTypeDaysDao(*db).rebuild();
    KeptTotalsDao(*db).rebuild();
    KeptGstMonthsDao(*db).forget();
    return saved;
}

void JournalRebuildService::backfillHistoricalTransactions() {
    const QString vendorId = m_session.vendorId();
    const QString key = backfillDoneKey(vendorId);
    if (m_preferences.getBool(key).value_or(false)) return;
    qDebug().noquote() << QStringLiteral("[JournalBridge] Starting historical backfill for ") + vendorId +
                              QStringLiteral("…");
    try {
        const int count = reconcileJournal();
        m_preferences.setBool(key, true);
        qDebug().noquote() << QStringLiteral("[JournalBridge] Historical backfill complete (") +
                                  QString::number(count) + QStringLiteral(" posted).");
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill error (will retry): ") +
                                  QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill error (will retry)");
    }
}
