#include "services/books/journal_rebuild_service.h"

#include <QDebug>
#include <QSet>
#include <chrono>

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

// The walk met stop(): it ends before its next record.
struct Stopped {};

// Hands every row of one kind to `each` newest first, a page at a time from `from`, with the set of
// "<type>::<id>" of the page's records that already have a live entry; `moved` hears the last row
// of each page done.
template <class Row, class ReadPage, class IdOf, class DateOf, class Each>
void walkKind(std::optional<WalkPlace> from, ReadPage readPage, IdOf idOf, DateOf dateOf, AccountingDao& journal,
              const QString& vendorId, const std::atomic<bool>& stopping,
              const std::function<void(const std::optional<WalkPlace>&)>& moved, Each each) {
    std::optional<WalkPlace> place = std::move(from);
    for (;;) {
        if (stopping.load()) throw Stopped{};
        const std::vector<Row> page = readPage(place);
        if (page.empty()) return;
        QStringList ids;
        for (const Row& row : page) ids << idOf(row);
        const QSet<QString> posted = journal.getJournaledReferenceKeysAmong(vendorId, ids);
        for (const Row& row : page) {
            if (stopping.load()) throw Stopped{};
            each(row, posted);
        }
        place = WalkPlace{dateOf(page.back()).toMSecsSinceEpoch(), page.back().id};
        moved(place);
        if (int(page.size()) < JournalRebuildService::kPageSize) return;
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
    try {
        const int saved = walk(Place{}, {});
        // The journal's triggers keep its running totals; summing them again here mends a file whose
        // totals were written without them.
        const auto db = m_session.database();
        JournalTotalsDao(*db).rebuild();
        CashbookKindsDao(*db).rebuild();
        JournalTypeDaysDao(*db).rebuild();
        KeptTotalsDao(*db).rebuild();
        KeptGstMonthsDao(*db).forget();
        return saved;
    } catch (const Stopped&) {
        return 0; // the program is closing; what was posted stays
    }
}

int JournalRebuildService::walk(const Place& from, const std::function<void(const Place&)>& moved) {
    std::lock_guard running(m_running);
    if (m_stopping.load()) throw Stopped{};
    const QString vendorId = m_session.vendorId();
    const auto db = m_session.database();
    AccountingDao& journal = db->accountingDao();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;

    int saved = 0;
    const auto post = [&](const QSet<QString>& posted, const QString& type, const QString& id,
                          const QDateTime& createdAt, const std::function<bool()>& rule) {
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
    // Each kind in turn from where `from` is; a kind walked to its end moves the place to the next.
    int kind = 0;
    const auto run = [&](auto readPage, auto idOf, auto dateOf, auto each) {
        const int mine = kind++;
        if (mine < from.kind) return;
        using Row = typename decltype(readPage(std::optional<WalkPlace>()))::value_type;
        walkKind<Row>(mine == from.kind ? from.at : std::nullopt, readPage, idOf, dateOf, journal, vendorId,
                      m_stopping, [&](const std::optional<WalkPlace>& at) { if (moved) moved(Place{mine, at}); },
                      each);
        if (moved) moved(Place{mine + 1, std::nullopt});
    };

    run([&](const std::optional<WalkPlace>& at) { return db->invoiceDao().getInvoicesAfter(vendorId, at, kPageSize); },
        [](const InvoiceRow& row) { return row.invoiceId; }, [](const InvoiceRow& row) { return row.invoiceDate; },
        [&](const InvoiceRow& row, const QSet<QString>& posted) {
            if (row.isDeleted || row.status == InvoiceStatus::draft || row.status == InvoiceStatus::cancelled) return;
            post(posted, QStringLiteral("invoice"), row.invoiceId, row.createdAt,
                 [&] { return m_bridge.bridgeInvoice(InvoiceRowMapper::toModel(row)); });
        });

    run([&](const std::optional<WalkPlace>& at) {
            return db->financialDao().getTransactionsAfter(vendorId, at, kPageSize);
        },
        [](const FinancialTransactionRow& row) { return row.transactionId; },
        [](const FinancialTransactionRow& row) { return row.date; },
        [&](const FinancialTransactionRow& row, const QSet<QString>& posted) {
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
            post(posted, storedEnumName(t.type), t.transactionId, t.createdAt, rule);
        });

    run([&](const std::optional<WalkPlace>& at) {
            return db->returnsDao().getSalesReturnsAfter(vendorId, at, kPageSize);
        },
        [](const SalesReturnRow& r) { return r.returnId; }, [](const SalesReturnRow& r) { return r.returnDate; },
        [&](const SalesReturnRow& r, const QSet<QString>& posted) {
            post(posted, QStringLiteral("salesReturn"), r.returnId, r.createdAt, [&] {
                return m_bridge.bridgeSalesReturn(r.returnDate, r.returnId, r.returnNo, r.cgst + r.sgst + r.igst,
                                                  r.subtotal, r.totalAmount);
            });
        });

    run([&](const std::optional<WalkPlace>& at) {
            return db->returnsDao().getPurchaseReturnsAfter(vendorId, at, kPageSize);
        },
        [](const PurchaseReturnRow& r) { return r.returnId; }, [](const PurchaseReturnRow& r) { return r.returnDate; },
        [&](const PurchaseReturnRow& r, const QSet<QString>& posted) {
            post(posted, QStringLiteral("purchaseReturn"), r.returnId, r.createdAt, [&] {
                return m_bridge.bridgePurchaseReturn(r.returnDate, r.returnId, r.returnNo, r.totalAmount,
                                                     r.cgst + r.sgst + r.igst);
            });
        });

    run([&](const std::optional<WalkPlace>& at) { return db->expensesDao().getExpensesAfter(vendorId, at, kPageSize); },
        [](const ExpenseRow& row) { return row.expenseId; }, [](const ExpenseRow& row) { return row.expenseDate; },
        [&](const ExpenseRow& row, const QSet<QString>& posted) {
            const Expense e = ExpenseRowMapper::toModel(row);
            post(posted, QStringLiteral("expense"), e.expenseId, e.createdAt, [&] { return m_bridge.bridgeExpense(e); });
        });

    run([&](const std::optional<WalkPlace>& at) {
            return db->payrollDao().getPayrollRunsAfter(vendorId, at, kPageSize);
        },
        [](const PayrollRunRow& row) { return row.runId; }, [](const PayrollRunRow& row) { return row.runDate; },
        [&](const PayrollRunRow& row, const QSet<QString>& posted) {
            if (row.status != QLatin1String("disbursed")) return;
            const PayrollRun r = PayrollRunRowMapper::toModel(row);
            post(posted, QStringLiteral("wage"), r.runId, r.createdAt, [&] { return m_bridge.bridgePayrollRun(r); });
        });

    run([&](const std::optional<WalkPlace>& at) { return db->payrollDao().getAdvancesAfter(vendorId, at, kPageSize); },
        [](const SalaryAdvanceRow& row) { return row.advanceId; },
        [](const SalaryAdvanceRow& row) { return row.advanceDate; },
        [&](const SalaryAdvanceRow& row, const QSet<QString>& posted) {
            const SalaryAdvance a = SalaryAdvanceRowMapper::toModel(row);
            post(posted, QStringLiteral("advance"), a.advanceId, a.createdAt,
                 [&] { return m_bridge.bridgeAdvanceDisbursement(a); });
        });

    run([&](const std::optional<WalkPlace>& at) {
            return db->miscDao().getDamageRecordsAfter(vendorId, at, kPageSize);
        },
        [](const DamageRecordRow& d) { return d.damageId; }, [](const DamageRecordRow& d) { return d.recordedAt; },
        [&](const DamageRecordRow& d, const QSet<QString>& posted) {
            if (d.isDeleted) return;
            QString narration =
                QStringLiteral("Inventory write-off (") + d.reason + QStringLiteral(") — ") + d.productName;
            if (!d.batchNumber.isEmpty()) narration += QStringLiteral(" [") + d.batchNumber + u']';
            post(posted, QStringLiteral("damage"), d.damageId, d.createdAt,
                 [&] { return m_bridge.bridgeInventoryWriteoff(d.recordedAt, narration, d.damageId, d.lossAmount); });
        });
    return saved;
}

namespace {

QString placeText(const JournalRebuildService::Place& place) {
    QString text = QString::number(place.kind);
    if (place.at) text += u':' + QString::number(place.at->date) + u':' + QString::number(place.at->rowId);
    return text;
}

// A place that does not read (written by something else) starts the walk again from the first row.
JournalRebuildService::Place placeOf(const std::optional<QString>& text) {
    if (!text) return {};
    const QStringList parts = text->split(u':');
    bool ok = parts.size() == 1 || parts.size() == 3;
    JournalRebuildService::Place place;
    if (ok) place.kind = parts[0].toInt(&ok);
    if (ok && parts.size() == 3) {
        bool dateOk = false, idOk = false;
        place.at = WalkPlace{parts[1].toLongLong(&dateOk), parts[2].toLongLong(&idOk)};
        ok = dateOk && idOk;
    }
    if (!ok || place.kind < 0) return {};
    return place;
}

} // namespace

void JournalRebuildService::markBackfillDone(Preferences& preferences, const QString& vendorId) {
    preferences.setBool(backfillDoneKey(vendorId), true);
    preferences.remove(backfillPlaceKey(vendorId));
}

void JournalRebuildService::backfillHistoricalTransactions() {
    const QString vendorId = m_session.vendorId();
    const QString key = backfillDoneKey(vendorId);
    try {
        if (m_preferences.getBool(key).value_or(false)) return;
        const QString placeKey = backfillPlaceKey(vendorId);
        const Place from = placeOf(m_preferences.getString(placeKey));
        qDebug().noquote() << QStringLiteral("[JournalBridge] ") +
                                  (from == Place{} ? QStringLiteral("Starting historical backfill for ")
                                                   : QStringLiteral("Resuming historical backfill for ")) +
                                  vendorId + QStringLiteral("…");
        // The place is written at most once a second (each write syncs the preferences file, far
        // longer than a page of records already posted) and whenever a kind of record is done, so a
        // kill loses at most a second's walk; a stop writes where it got to.
        Place reached = from;
        std::optional<std::chrono::steady_clock::time_point> writtenAt;
        const auto keep = [&] { m_preferences.setString(placeKey, placeText(reached)); };
        const auto moved = [&](const Place& place) {
            const bool kindDone = place.kind != reached.kind;
            reached = place;
            const auto now = std::chrono::steady_clock::now();
            if (!kindDone && writtenAt && now - *writtenAt < std::chrono::seconds(1)) return;
            keep();
            writtenAt = now;
        };
        int count = 0;
        try {
            // The postings' own statements keep the journal's stores: nothing is summed again here,
            // so the backfill's steps stay short however long the history.
            count = walk(from, moved);
        } catch (...) {
            if (!(reached == from)) keep();
            throw;
        }
        markBackfillDone(m_preferences, vendorId);
        qDebug().noquote() << QStringLiteral("[JournalBridge] Historical backfill complete (") +
                                  QString::number(count) + QStringLiteral(" posted).");
    } catch (const Stopped&) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill stopped by the close; it resumes at the next start");
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill error (will retry): ") +
                                  QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill error (will retry)");
    }
}
