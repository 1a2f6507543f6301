#include "services/books/journal_rebuild_service.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <thread>
#include <utility>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "database/app_database.h"
#include "database/report_reads.h"
#include "database/core/database_error.h"
#include "database/core/read_stop.h"
#include "database/core/row_view.h"
#include "database/core/table_ops.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/figure_indexes.h"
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

// The walk's threads give way to the counter's where they share a processor (a third of its time
// against one of the counter's): a bill or a search beside the walk waits less for one, while the
// walk still has every processor nothing else wants.
void yieldToTheCounter() { setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 5); }

// How one kind of record is walked: its table, the date its pages go by, the column naming a record
// in its journal entries, the reference type of those (empty: the money rows', from their type), the
// reference types its entries can have, and which of its rows have something to post, as SQL, so
// that the others' entries are not looked for (a sale's money row has none).
struct KindWalk {
    QString table;
    QString date;
    QString key;
    QString where;
    QString referenceType;
    QString posts = QStringLiteral("1");
    QStringList entryTypes = {referenceType};
};

// One record of a page: where it is, and for a record with something to post its key and its
// entry's "<type>::<id>".
struct PageRow {
    WalkPlace at;
    QString key;
    QString reference;
};

// A read of the walk cut short by its own stop (ReadStop), not a failure of the file: a page's
// statement reads thousands of rows, from the disk when the file is not in the cache, and a close
// is not kept waiting for its end.
bool cutByStop(const DatabaseException& e, const std::atomic<bool>& stopping) {
    return e.code() == ReadStop::kInterrupted && stopping.load();
}

// One page of a kind's keys after `after`, newest first.
std::vector<PageRow> keyPage(Database& db, const KindWalk& kind, const QString& vendorId,
                             const std::optional<WalkPlace>& after, int pageSize) {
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
    params.push_back(SqlValue(qint64(pageSize)));
    std::vector<PageRow> page;
    page.reserve(std::size_t(pageSize));
    db.queryEach(sql, params, [&](const RowView& r) {
        PageRow row{{r.integer(0), r.integer(1)}, {}, {}};
        if (!r.isNull(2) && !r.isNull(3) && r.integer(3) != 0) {
            row.key = QString::fromUtf8(r.utf8(2));
            row.reference = (kind.referenceType.isEmpty()
                                 ? storedEnumName(storedEnumFromIndex<FinancialTransactionType>(r.integer(4))
                                                      .value_or(FinancialTransactionType::adjustment))
                                 : kind.referenceType) +
                            QStringLiteral("::") + row.key;
        }
        page.push_back(std::move(row));
    });
    return page;
}

// "<type>::<id>" of the shop's live entries of the kind's types dated from `from` to `to`: an entry
// is dated as its record, so these answer a page whose records span those dates in one range of
// the journal's live-entry index, whose entries lie in the journal as the records do, where a look-up
// by reference would read a page of the reference index for each record. None when the range
// holds more than `most` entries (a page of records sharing a few dates with many others), which
// the caller looks up by reference instead of reading the range again for every such page.
std::optional<QSet<QString>> postedOnTheirDates(AppDatabase& db, const KindWalk& kind, const QString& vendorId,
                                                qint64 from, qint64 to, int most) {
    return db.accountingDao().getJournaledReferenceKeysDated(vendorId, kind.entryTypes, from, to, most);
}

// Reads a kind's pages of keys one page ahead of their checking, on a thread and a reader of its
// own: reading a page of records and reading the journal's answers for it take about as long as each
// other, and so run side by side.
class PagesAhead {
public:
    PagesAhead(AppDatabase& db, const KindWalk& kind, const QString& vendorId, std::optional<WalkPlace> from,
               int pageSize, const std::atomic<bool>& stopping)
        : m_thread([this, &db, &kind, vendorId, from, pageSize, &stopping] {
              read(db, kind, vendorId, from, pageSize, stopping);
          }) {}
    ~PagesAhead() {
        {
            std::lock_guard l(m_mutex);
            m_abandoned = true;
        }
        m_ready.notify_all();
        m_thread.join();
    }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The next page (one shorter than a whole page is the kind's last), or none once the reading
    // stopped before the kind's end; throws what the reading threw.
    std::optional<std::vector<PageRow>> next() {
        std::unique_lock l(m_mutex);
        m_ready.wait(l, [this] { return m_page || m_ended; });
        if (!m_page) {
            if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
            return std::nullopt;
        }
        std::optional<std::vector<PageRow>> page = std::exchange(m_page, std::nullopt);
        m_ready.notify_all();
        return page;
    }

private:
    void read(AppDatabase& db, const KindWalk& kind, const QString& vendorId, std::optional<WalkPlace> place,
              int pageSize, const std::atomic<bool>& stopping) {
        yieldToTheCounter();
        const ReportReads beside{ReportReads::OwnReader{}};
        const ReadStop cut(stopping);
        try {
            while (!stopping.load()) {
                std::vector<PageRow> page = keyPage(db.connection(), kind, vendorId, place, pageSize);
                const bool last = int(page.size()) < pageSize;
                if (!page.empty()) place = page.back().at;
                std::unique_lock l(m_mutex);
                m_ready.wait(l, [this] { return !m_page || m_abandoned; });
                if (m_abandoned) break;
                m_page = std::move(page);
                m_ready.notify_all();
                if (last) break;
            }
        } catch (const DatabaseException& e) {
            // Cut by the stop, the reading ends before the kind's end, as a stop between pages does.
            if (!cutByStop(e, stopping)) {
                std::lock_guard l(m_mutex);
                m_failure = std::current_exception();
            }
        } catch (...) {
            std::lock_guard l(m_mutex);
            m_failure = std::current_exception();
        }
        std::lock_guard l(m_mutex);
        m_ended = true;
        m_ready.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<std::vector<PageRow>> m_page;
    bool m_ended = false;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts once the rest is made
};

// Hands every record of one kind that has something to post and no live entry to `each` (with the
// set of "<type>::<id>" of the page's records that have one), newest first, a page at a time from
// `from`; `moved` hears the place each page ends at, the kind's end, and on a stop the last record
// gone through. A page reads the records' keys only, and a whole record only where its entry is
// missing, which in a journal kept whole is nowhere.
template <class Row, class Each>
void walkKind(AppDatabase& db, const KindWalk& kind, const JournalRebuildService::KindPlace& from,
              const QString& vendorId, int pageSize, const std::atomic<bool>& stopping,
              const std::function<void(const JournalRebuildService::KindPlace&)>& moved, Each each) {
    using KindPlace = JournalRebuildService::KindPlace;
    if (from.done) return;
    PagesAhead pages(db, kind, vendorId, from.at, pageSize, stopping);
    for (;;) {
        if (stopping.load()) throw Stopped{};
        const std::optional<std::vector<PageRow>> next = pages.next();
        if (!next) throw Stopped{}; // the reading stopped before the kind's end
        const std::vector<PageRow>& page = *next;
        if (page.empty()) break;
        int posting = 0;
        for (const PageRow& r : page) posting += r.key.isEmpty() ? 0 : 1;
        QSet<QString> posted;
        if (posting > 0)
            posted = postedOnTheirDates(db, kind, vendorId, page.back().at.date, page.front().at.date,
                                        2 * posting + 16)
                         .value_or(QSet<QString>());
        // An entry dated otherwise than its record (the record's date changed after it was posted)
        // is found by its reference.
        QStringList unsure;
        for (const PageRow& r : page)
            if (!r.key.isEmpty() && !posted.contains(r.reference)) unsure << r.key;
        if (!unsure.isEmpty()) posted.unite(db.accountingDao().getJournaledReferenceKeysAmong(vendorId, unsure));
        std::vector<SqlValue> missing;
        QHash<qint64, qsizetype> at;
        for (qsizetype i = 0; i < qsizetype(page.size()); ++i) {
            const PageRow& r = page[std::size_t(i)];
            if (r.key.isEmpty() || posted.contains(r.reference)) continue;
            missing.emplace_back(r.at.rowId);
            at.insert(r.at.rowId, i);
        }
        if (!missing.empty()) {
            std::vector<Row> rows = sql::selectIn<Row>(db.connection(), QStringLiteral("id"), missing);
            // In the page's order, newest first.
            std::sort(rows.begin(), rows.end(), [&at](const Row& a, const Row& b) { return at[a.id] < at[b.id]; });
            for (const Row& row : rows) {
                const qsizetype index = at.value(row.id);
                try {
                    if (stopping.load()) throw Stopped{};
                    each(row, posted);
                } catch (const Stopped&) {
                    // Every record before this one is gone through: a close loses none of them.
                    if (index > 0) moved(KindPlace{false, page[std::size_t(index - 1)].at});
                    throw;
                }
            }
        }
        if (int(page.size()) < pageSize) break;
        moved(KindPlace{false, page.back().at});
    }
    moved(KindPlace{true, std::nullopt});
}

// How many threads walk the kinds side by side: the bills and the money rows, which hold nearly all
// the history, and one for the rest in turn.
constexpr int kWalkers = 3;

} // namespace

JournalRebuildService::JournalRebuildService(BooksSession session, JournalBridgeService& bridge,
                                             Preferences& preferences,
                                             std::function<std::optional<QDateTime>()> prunedBefore, int pageSize)
    : m_session(std::move(session)), m_bridge(bridge), m_preferences(preferences),
      m_prunedBefore(std::move(prunedBefore)), m_pageSize(std::max(1, pageSize)) {}

QString JournalRebuildService::resultText(int posted) {
    if (posted < 1) return QStringLiteral("Journal is already complete — nothing to post.");
    return QStringLiteral("Journal rebuilt: ") + QString::number(posted) + QStringLiteral(" missing ledger entr") +
           (posted == 1 ? QStringLiteral("y") : QStringLiteral("ies")) + QStringLiteral(" posted.");
}

int JournalRebuildService::reconcileJournal() {
    try {
        const int saved = walk(Place{}, {});
        // The journal's triggers keep its running totals; summing them again here mends a file whose
        // totals were written without them, a step at a time; the close ends it between two steps.
        const auto db = m_session.database();
        const auto betweenSteps = [this] {
            if (m_stopping.load()) throw Stopped{};
        };
        JournalTotalsDao(*db).rebuild(betweenSteps);
        CashbookKindsDao(*db).rebuild(betweenSteps);
        JournalTypeDaysDao(*db).rebuild(betweenSteps);
        KeptTotalsDao(*db).rebuild(betweenSteps);
        KeptGstMonthsDao(*db).forget();
        return saved;
    } catch (const Stopped&) {
        return 0; // the program is closing; what was posted stays
    }
}

int JournalRebuildService::walk(const Place& from, const std::function<void(int, const KindPlace&)>& moved) {
    std::lock_guard running(m_running);
    if (m_stopping.load()) throw Stopped{};
    const QString vendorId = m_session.vendorId();
    const auto db = m_session.database();
    AccountingDao& journal = db->accountingDao();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;

    // One posting at a time, whichever kind's: a stop seen by one is seen before the next.
    std::mutex posting;
    int saved = 0;
    const auto post = [&](const QSet<QString>& posted, const QString& type, const QString& id,
                          const QDateTime& createdAt, const std::function<bool()>& rule) {
        if (posted.contains(type + QStringLiteral("::") + id)) return;
        // A record older than the prune may have had its entry pruned with it: re-posting would
        // give it a second one wherever the old entry still lives.
        if (cut && createdAt < *cut) return;
        std::lock_guard one(posting);
        if (m_stopping.load()) throw Stopped{};
        const bool entrySaved = db->writerConnection().transaction([&] {
            for (const JournalEntryRow& e : journal.getJournalEntriesByReference(vendorId, type, id))
                if (!e.isDeleted) return false;
            return rule();
        });
        if (entrySaved) ++saved;
    };
    // Each kind's walk, from where `from` has it, run by whichever walker takes it.
    std::vector<std::function<void()>> kinds;
    const auto run = [&]<class Row>(std::type_identity<Row>, const KindWalk& walk, auto each) {
        const int mine = int(kinds.size());
        kinds.push_back([&, mine, walk, each] {
            walkKind<Row>(*db, walk, from[std::size_t(mine)], vendorId, m_pageSize, m_stopping,
                          [&](const KindPlace& at) { if (moved) moved(mine, at); }, each);
        });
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
             .arg(storedEnumIndex(FinancialTransactionType::purchase)),
         {storedEnumName(FinancialTransactionType::paymentReceived), storedEnumName(FinancialTransactionType::paymentMade),
          storedEnumName(FinancialTransactionType::refundGiven), storedEnumName(FinancialTransactionType::refundReceived),
          storedEnumName(FinancialTransactionType::purchase)}},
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

    // The walkers read on readers of their own, so that a bill never waits behind a page; each
    // posting is a write transaction on the writer, whose statements stay there.
    std::atomic<int> next = 0;
    std::mutex failures;
    std::exception_ptr failure;
    bool stopped = false;
    std::vector<std::thread> walkers;
    for (int w = 0; w < std::min<int>(kWalkers, int(kinds.size())); ++w)
        walkers.emplace_back([&] {
            yieldToTheCounter();
            const ReportReads beside{ReportReads::OwnReader{}};
            const ReadStop cut(m_stopping);
            // A kind that fails leaves the others to be walked; the first failure is thrown after.
            for (int k = next++; k < int(kinds.size()); k = next++) {
                try {
                    kinds[std::size_t(k)]();
                } catch (const Stopped&) {
                    std::lock_guard l(failures);
                    stopped = true;
                } catch (const DatabaseException& e) {
                    std::lock_guard l(failures);
                    if (cutByStop(e, m_stopping))
                        stopped = true;
                    else if (!failure)
                        failure = std::current_exception();
                } catch (...) {
                    std::lock_guard l(failures);
                    if (!failure) failure = std::current_exception();
                }
            }
        });
    for (std::thread& t : walkers) t.join();
    if (failure) std::rethrow_exception(failure);
    if (stopped) throw Stopped{};
    return saved;
}

QString JournalRebuildService::placeText(const Place& place) {
    QStringList kinds;
    for (const KindPlace& k : place)
        kinds << (k.done  ? QStringLiteral("done")
                  : k.at ? QString::number(k.at->date) + u':' + QString::number(k.at->rowId)
                         : QStringLiteral("-"));
    return kinds.join(u';');
}

JournalRebuildService::Place JournalRebuildService::placeOf(const std::optional<QString>& text) {
    if (!text) return {};
    const auto rowOf = [](const QString& date, const QString& rowId) -> std::optional<WalkPlace> {
        bool dateOk = false, idOk = false;
        const WalkPlace at{date.toLongLong(&dateOk), rowId.toLongLong(&idOk)};
        if (!dateOk || !idOk) return std::nullopt;
        return at;
    };
    Place place;
    if (!text->contains(u';')) {
        // An earlier build's: the kind it walked, the kinds before it done.
        const QStringList parts = text->split(u':');
        bool ok = parts.size() == 1 || parts.size() == 3;
        const int kind = ok ? parts[0].toInt(&ok) : 0;
        if (!ok || kind < 0 || kind > kKinds) return {};
        for (int k = 0; k < kind; ++k) place[std::size_t(k)].done = true;
        if (parts.size() == 3) {
            if (kind == kKinds) return {};
            place[std::size_t(kind)].at = rowOf(parts[1], parts[2]);
            if (!place[std::size_t(kind)].at) return {};
        }
        return place;
    }
    const QStringList kinds = text->split(u';');
    if (kinds.size() != kKinds) return {};
    for (int k = 0; k < kKinds; ++k) {
        const QString& one = kinds[k];
        KindPlace& at = place[std::size_t(k)];
        if (one == QLatin1String("done")) {
            at.done = true;
        } else if (one != QLatin1String("-")) {
            const QStringList parts = one.split(u':');
            if (parts.size() != 2) return {};
            at.at = rowOf(parts[0], parts[1]);
            if (!at.at) return {};
        }
    }
    return place;
}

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
        // The place is written after each page of each kind, before that kind's walk goes on, so
        // a kill walks at most one page again; a stop writes where it got to. The kinds' walkers
        // write one at a time, each what all have reached.
        std::mutex keeping;
        Place reached = from;
        const auto moved = [&](int kind, const KindPlace& place) {
            std::lock_guard l(keeping);
            reached[std::size_t(kind)] = place;
            m_preferences.setString(placeKey, placeText(reached));
        };
        // The postings' own statements keep the journal's stores: nothing is summed again here,
        // so the backfill's steps stay short however long the history.
        QElapsedTimer took;
        took.start();
        const int count = walk(from, moved);
        markBackfillDone(m_preferences, vendorId);
        qDebug().noquote() << QStringLiteral("[JournalBridge] Historical backfill complete (") +
                                  QString::number(count) + QStringLiteral(" posted) after ") +
                                  QString::number(took.elapsed()) + QStringLiteral(" ms of walking.");
    } catch (const Stopped&) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill stopped by the close; it resumes at the next start");
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill error (will retry): ") +
                                  QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[JournalBridge] Backfill error (will retry)");
    }
}
