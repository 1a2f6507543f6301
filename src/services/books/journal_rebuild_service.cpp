#include "services/books/journal_rebuild_service.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>

#include "database/app_database.h"
#include "database/report_reads.h"
#include "database/core/table_ops.h"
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

// How one kind of record is walked: its table, the date its pages go by, the column naming a record
// in its journal entries, the reference type of those (empty: the money rows', from their type),
// and which of its rows have something to post, as SQL, so that the others' entries are not looked
// for (a sale's money row has none).
struct KindWalk {
    QString table;
    QString date;
    QString key;
    QString where;
    QString referenceType;
    QString posts = QStringLiteral("1");
};

// One page of a kind's keys after `after`, newest first: "<date> <row id> <key> <posts> <type>".
std::vector<ResultRow> keyPage(Database& db, const KindWalk& kind, const QString& vendorId,
                               const std::optional<WalkPlace>& after) {
    const QString date = u'"' + kind.date + u'"';
    QString sql = QStringLiteral("SELECT %1, \"id\", \"%2\", %3, %4 FROM \"%5\" WHERE %6")
                      .arg(date, kind.key, kind.posts,
                           kind.referenceType.isEmpty() ? QStringLiteral("\"type\"") : QStringLiteral("0"),
                           kind.table, kind.where);
    SqlParams params{vendorId};
    if (after) {
        sql += QStringLiteral(" AND %1 <= ? AND (%1 < ? OR \"id\" < ?)").arg(date);
        params.insert(params.end(), {SqlValue(after->date), SqlValue(after->date), SqlValue(after->rowId)});
    }
    sql += QStringLiteral(" ORDER BY %1 DESC, \"id\" DESC LIMIT ?").arg(date);
    params.push_back(SqlValue(qint64(JournalRebuildService::kPageSize)));
    return db.query(sql, params);
}

// Hands every record of one kind that has something to post and no live entry to `each` (with the
// set of "<type>::<id>" of the page's records that have one), newest first, a page at a time from
// `from`; `moved` hears the last row of each page done. A page reads the records' keys only: a whole
// record is read only where its entry is missing, which in a journal kept whole is nowhere.
template <class Row, class Each>
void walkKind(AppDatabase& db, const KindWalk& kind, std::optional<WalkPlace> from, const QString& vendorId,
              const std::atomic<bool>& stopping, const std::function<void(const std::optional<WalkPlace>&)>& moved,
              Each each) {
    std::optional<WalkPlace> place = std::move(from);
    for (;;) {
        if (stopping.load()) throw Stopped{};
        const std::vector<ResultRow> page = keyPage(db.connection(), kind, vendorId, place);
        if (page.empty()) return;
        QStringList ids;
        QStringList references;
        std::vector<qint64> rowIds;
        for (const ResultRow& r : page) {
            if (r.at(3).isNull() || r.at(3).integer() == 0 || r.at(2).isNull()) continue;
            ids << r.at(2).toText();
            references << (kind.referenceType.isEmpty()
                               ? storedEnumName(storedEnumFromIndex<FinancialTransactionType>(r.at(4).integer())
                                                    .value_or(FinancialTransactionType::adjustment))
                               : kind.referenceType) +
                              QStringLiteral("::") + ids.back();
            rowIds.push_back(r.at(1).integer());
        }
        const QSet<QString> posted = db.accountingDao().getJournaledReferenceKeysAmong(vendorId, ids);
        std::vector<SqlValue> missing;
        for (qsizetype i = 0; i < references.size(); ++i)
            if (!posted.contains(references[i])) missing.emplace_back(rowIds[std::size_t(i)]);
        if (!missing.empty()) {
            std::vector<Row> rows = sql::selectIn<Row>(db.connection(), QStringLiteral("id"), missing);
            // In the page's order, newest first.
            QHash<qint64, qsizetype> at;
            for (qsizetype i = 0; i < qsizetype(rowIds.size()); ++i) at.insert(rowIds[std::size_t(i)], i);
            std::sort(rows.begin(), rows.end(), [&at](const Row& a, const Row& b) { return at[a.id] < at[b.id]; });
            for (const Row& row : rows) {
                if (stopping.load()) throw Stopped{};
                each(row, posted);
            }
        }
        const ResultRow& last = page.back();
        place = WalkPlace{last.at(0).integer(), last.at(1).integer()};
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
    // The walk's reads go to a reader of its own, so that a bill never waits behind a page; each
    // posting is a write transaction on the writer, whose statements stay there.
    const ReportReads beside{ReportReads::OwnReader{}};
    AccountingDao& journal = db->accountingDao();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;

    int saved = 0;
    const auto post = [&](const QSet<QString>& posted, const QString& type, const QString& id,
                          const QDateTime& createdAt, const std::function<bool()>& rule) {
        if (posted.contains(type + QStringLiteral("::") + id)) return;
        // A record older than the prune may have had its entry pruned with it: re-posting would
        // give it a second one wherever the old entry still lives.
        if (cut && createdAt < *cut) return;
        const bool entrySaved = db->writerConnection().transaction([&] {
            for (const JournalEntryRow& e : journal.getJournalEntriesByReference(vendorId, type, id))
                if (!e.isDeleted) return false;
            return rule();
        });
        if (entrySaved) ++saved;
    };
    // Each kind in turn from where `from` is; a kind walked to its end moves the place to the next.
    int kind = 0;
    const auto run = [&]<class Row>(std::type_identity<Row>, const KindWalk& walk, auto each) {
        const int mine = kind++;
        if (mine < from.kind) return;
        walkKind<Row>(*db, walk, mine == from.kind ? from.at : std::nullopt, vendorId, m_stopping,
                      [&](const std::optional<WalkPlace>& at) { if (moved) moved(Place{mine, at}); }, each);
        if (moved) moved(Place{mine + 1, std::nullopt});
    };
    const QString byVendor = QStringLiteral("\"vendor_id\" = ?");
    const QString live = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

    run(std::type_identity<InvoiceRow>(),
        {InvoiceRow::schema().sqlName, QStringLiteral("invoice_date"), QStringLiteral("invoice_id"), byVendor,
         QStringLiteral("invoice"),
         QStringLiteral("(\"is_deleted\" = 0 AND \"status\" NOT IN (%1, %2))")
             .arg(storedEnumIndex(InvoiceStatus::draft))
             .arg(storedEnumIndex(InvoiceStatus::cancelled))},
        [&](const InvoiceRow& row, const QSet<QString>& posted) {
            if (row.isDeleted || row.status == InvoiceStatus::draft || row.status == InvoiceStatus::cancelled) return;
            post(posted, QStringLiteral("invoice"), row.invoiceId, row.createdAt,
                 [&] { return m_bridge.bridgeInvoice(InvoiceRowMapper::toModel(row)); });
        });

    run(std::type_identity<FinancialTransactionRow>(),
        {FinancialTransactionRow::schema().sqlName, QStringLiteral("date"), QStringLiteral("transaction_id"), byVendor,
         QString(),
         QStringLiteral("(\"is_deleted\" = 0 AND (\"type\" IN (%1, %2, %3, %4) OR (\"type\" = %5 AND "
                        "(\"credit_amount\" != 0 OR \"debit_amount\" != 0))))")
             .arg(storedEnumIndex(FinancialTransactionType::paymentReceived))
             .arg(storedEnumIndex(FinancialTransactionType::paymentMade))
             .arg(storedEnumIndex(FinancialTransactionType::refundGiven))
             .arg(storedEnumIndex(FinancialTransactionType::refundReceived))
             .arg(storedEnumIndex(FinancialTransactionType::purchase))},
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

    run(std::type_identity<SalesReturnRow>(),
        {SalesReturnRow::schema().sqlName, QStringLiteral("return_date"), QStringLiteral("return_id"), live,
         QStringLiteral("salesReturn")},
        [&](const SalesReturnRow& r, const QSet<QString>& posted) {
            post(posted, QStringLiteral("salesReturn"), r.returnId, r.createdAt, [&] {
                return m_bridge.bridgeSalesReturn(r.returnDate, r.returnId, r.returnNo, r.cgst + r.sgst + r.igst,
                                                  r.subtotal, r.totalAmount);
            });
        });

    run(std::type_identity<PurchaseReturnRow>(),
        {PurchaseReturnRow::schema().sqlName, QStringLiteral("return_date"), QStringLiteral("return_id"), live,
         QStringLiteral("purchaseReturn")},
        [&](const PurchaseReturnRow& r, const QSet<QString>& posted) {
            post(posted, QStringLiteral("purchaseReturn"), r.returnId, r.createdAt, [&] {
                return m_bridge.bridgePurchaseReturn(r.returnDate, r.returnId, r.returnNo, r.totalAmount,
                                                     r.cgst + r.sgst + r.igst);
            });
        });

    run(std::type_identity<ExpenseRow>(),
        {ExpenseRow::schema().sqlName, QStringLiteral("expense_date"), QStringLiteral("expense_id"), live,
         QStringLiteral("expense")},
        [&](const ExpenseRow& row, const QSet<QString>& posted) {
            const Expense e = ExpenseRowMapper::toModel(row);
            post(posted, QStringLiteral("expense"), e.expenseId, e.createdAt, [&] { return m_bridge.bridgeExpense(e); });
        });

    run(std::type_identity<PayrollRunRow>(),
        {PayrollRunRow::schema().sqlName, QStringLiteral("run_date"), QStringLiteral("run_id"), live,
         QStringLiteral("wage"), QStringLiteral("(\"status\" = 'disbursed')")},
        [&](const PayrollRunRow& row, const QSet<QString>& posted) {
            if (row.status != QLatin1String("disbursed")) return;
            const PayrollRun r = PayrollRunRowMapper::toModel(row);
            post(posted, QStringLiteral("wage"), r.runId, r.createdAt, [&] { return m_bridge.bridgePayrollRun(r); });
        });

    run(std::type_identity<SalaryAdvanceRow>(),
        {SalaryAdvanceRow::schema().sqlName, QStringLiteral("advance_date"), QStringLiteral("advance_id"), live,
         QStringLiteral("advance")},
        [&](const SalaryAdvanceRow& row, const QSet<QString>& posted) {
            const SalaryAdvance a = SalaryAdvanceRowMapper::toModel(row);
            post(posted, QStringLiteral("advance"), a.advanceId, a.createdAt,
                 [&] { return m_bridge.bridgeAdvanceDisbursement(a); });
        });

    run(std::type_identity<DamageRecordRow>(),
        {DamageRecordRow::schema().sqlName, QStringLiteral("recorded_at"), QStringLiteral("damage_id"), byVendor,
         QStringLiteral("damage"), QStringLiteral("(\"is_deleted\" = 0)")},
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
