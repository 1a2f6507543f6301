#include "services/inventory/stock_maintenance_service.h"

#include <QDebug>
#include <QSet>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "database/app_database.h"
#include "database/core/page_cache_room.h"
#include "database/core/read_stop.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/kept_user_days_dao.h"
#include "database/daos/product_dao.h"
#include "database/report_reads.h"
#include "services/common/stoppable_run.h"

namespace {

const std::vector<InvoiceStatus>& countedSales() {
    static const std::vector<InvoiceStatus> statuses{InvoiceStatus::completed, InvoiceStatus::delivered,
                                                     InvoiceStatus::partiallyReturned, InvoiceStatus::returned};
    return statuses;
}

// The run's readers get 64 MiB of page cache while it reads the whole history.
constexpr qint64 kRoomKibibytes = 64 * 1024;

// The comparison of the kept totals with their full statements, which read the whole history as
// the derivation does: run on helpers beside it, each with a reader of its own, so the run takes
// about as long as its longest read rather than their sum. The users' days read every bill line
// with its product and go alone; the other stores are small beside them. The helpers live only
// through the run's reads; each reads its own committed snapshot, which is enough, as the
// triggers keep the totals in the statement that writes their rows.
class KeptTotalsCheck {
public:
    KeptTotalsCheck(std::shared_ptr<AppDatabase> db, const std::atomic<bool>& stopping) : m_stopping(stopping) {
        QStringList others = KeptTotalsDao::comparedStores();
        others.removeAll(KeptUserDaysDao::table());
        try {
            for (const QStringList& stores : {QStringList{KeptUserDaysDao::table()}, others})
                m_helpers.emplace_back([this, db, stores] { compare(*db, stores); });
        } catch (...) {
            join();
            throw;
        }
    }
    ~KeptTotalsCheck() { join(); }
    KeptTotalsCheck(const KeptTotalsCheck&) = delete;
    KeptTotalsCheck& operator=(const KeptTotalsCheck&) = delete;

    // Whether a store disagrees; rethrows a helper's failure.
    bool off() {
        join();
        if (m_failure) std::rethrow_exception(m_failure);
        return m_off.load();
    }

private:
    void compare(AppDatabase& db, const QStringList& stores) {
        try {
            const ReportReads reads{ReportReads::OwnReader{}};
            const ReadStop cut(m_stopping);
            const PageCacheRoom cache(db.connection(), kRoomKibibytes);
            for (const QString& store : stores)
                if (!KeptTotalsDao(db).disagreementsIn(store).isEmpty()) m_off = true;
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_failure) m_failure = std::current_exception();
        }
    }
    void join() {
        for (std::thread& helper : m_helpers)
            if (helper.joinable()) helper.join();
    }

    const std::atomic<bool>& m_stopping;
    std::vector<std::thread> m_helpers;
    std::atomic<bool> m_off{false};
    std::mutex m_mutex;
    std::exception_ptr m_failure;
};

} // namespace

// What the run read from its snapshot: the batches off their documents or holding a reservation,
// the products off their batches, and whether the kept totals disagree with their tables.
struct StockMaintenanceService::Snapshot {
    std::vector<BatchStockFigures> batches;
    QStringList products;
    bool keptTotalsOff = false;
};

// The rows of the batches, the stock ledger and the products that the writer changes while the
// run watches it. A rolled-back change is kept: looking at its batch again costs one look-up.
class StockMaintenanceService::MovedRows : public RowChangeObserver {
public:
    void rowChanged(const char* table, qint64 rowId) override {
        std::lock_guard lock(m_mutex);
        if (std::strcmp(table, "product_batches") == 0)
            m_batches.push_back(rowId);
        else if (std::strcmp(table, "stock_ledgers") == 0)
            m_ledger.push_back(rowId);
        else if (std::strcmp(table, "products") == 0)
            m_products.push_back(rowId);
    }
    void unreportedChanges(const QString& table) override {
        std::lock_guard lock(m_mutex);
        if (table == QLatin1String("product_batches") || table == QLatin1String("stock_ledgers") ||
            table == QLatin1String("products"))
            m_lostTrack = true;
    }
    void rolledBack() override {}
    void committed() override {}

    // Read once the watch has ended, under the writer.
    bool lostTrack() const { return m_lostTrack; }
    // Whether what it saw so far is a few bills' worth, soon derived again by index; read while
    // it still watches.
    bool few() const {
        std::lock_guard lock(m_mutex);
        return !m_lostTrack && m_batches.size() + m_ledger.size() <= kFewChanges;
    }
    const std::vector<qint64>& batches() const { return m_batches; }
    const std::vector<qint64>& ledger() const { return m_ledger; }
    const std::vector<qint64>& products() const { return m_products; }

private:
    static constexpr std::size_t kFewChanges = 16;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_batches;
    std::vector<qint64> m_ledger;
    std::vector<qint64> m_products;
    bool m_lostTrack = false;
};

namespace {

// The snapshot brought up to what the database now holds, read on the connection the DAOs are on
// (a reader's newer snapshot, or the writer in its transaction): the batches the watched writes
// moved are derived again by index, the others kept as the snapshot found them, and the products
// of both are listed for their totals' check. A change the watch could not follow has the whole
// shop derived again.
template <class Snapshot, class Moved>
Snapshot caughtUp(AppDatabase& db, const QString& vendorId, const Snapshot& snapshot, const Moved& moved) {
    ProductDao& products = db.productDao();
    Snapshot out;
    out.keptTotalsOff = snapshot.keptTotalsOff;
    if (moved.lostTrack()) {
        out.batches = products.getBatchesOffTheirDocuments(vendorId, countedSales());
        out.products = products.getProductsOffTheirBatches(vendorId);
        return out;
    }
    out.products = snapshot.products;
    QStringList touchedIds = products.getKeysOfRows("product_batches", "batch_id", moved.batches());
    touchedIds += products.getKeysOfRows("stock_ledgers", "batch_id", moved.ledger());
    touchedIds.removeDuplicates();
    const QSet<QString> touched(touchedIds.begin(), touchedIds.end());
    for (const BatchStockFigures& b : snapshot.batches)
        if (!touched.contains(b.batchId)) out.batches.push_back(b);
    for (BatchStockFigures& b : products.getBatchStockFigures(vendorId, countedSales(), touchedIds)) {
        out.products << b.productId;
        if (b.reserved != 0 || b.derived != b.available) out.batches.push_back(std::move(b));
    }
    out.products += products.getKeysOfRows("products", "product_id", moved.products());
    out.products.removeDuplicates();
    return out;
}

} // namespace

StockMaintenanceService::StockMaintenanceService(BooksSession session,
                                                 std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

QString StockMaintenanceService::resultText(const StockHealResult& r) {
    if (r.stopped)
        return QStringLiteral("Stock recalculation stopped before its end: ") +
               QString::number(r.availabilityCorrected + r.reservationsCorrected + r.productTotalsCorrected) +
               QStringLiteral(" figure(s) corrected so far. Run it again to finish.");
    if (r.availabilityCorrected < 1 && r.reservationsCorrected < 1 && r.productTotalsCorrected < 1 &&
        r.availabilityDeferred < 1)
        return QStringLiteral("Stock is already consistent — nothing to correct.");
    QString text = QStringLiteral("Stock recalculated: ") + QString::number(r.availabilityCorrected) +
                   QStringLiteral(" batch availability, ") + QString::number(r.reservationsCorrected) +
                   QStringLiteral(" batch reservation(s), and ") + QString::number(r.productTotalsCorrected) +
                   QStringLiteral(" product total(s) corrected");
    if (r.availabilityDeferred < 1) return text + u'.';
    return text + QStringLiteral(" — ") + QString::number(r.availabilityDeferred) +
           QStringLiteral(" batch(es) deferred (sync this device and retry).");
}

StockMaintenanceService::Snapshot StockMaintenanceService::readSnapshot(AppDatabase& db, const QString& vendorId) {
    Snapshot s;
    s.batches = db.productDao().getBatchesOffTheirDocuments(vendorId, countedSales());
    s.products = db.productDao().getProductsOffTheirBatches(vendorId);
    return s;
}

StockHealResult StockMaintenanceService::healStockConsistency() {
    StockHealResult result;
    const QString vendorId = m_session.vendorId();
    if (vendorId.isEmpty()) return result;
    // The close ends the run between its steps and cuts its long reads short; the corrections are
    // one write, made whole or not at all.
    result.stopped = runStoppable(m_stopping, [&](const std::function<void()>& stopPoint) {
        runSteps(vendorId, result, stopPoint);
    });
    return result;
}

void StockMaintenanceService::runSteps(const QString& vendorId, StockHealResult& result,
                                       const std::function<void()>& stopPoint) {
    stopPoint();
    const auto db = m_session.database();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;

    // The run's long reads keep readers of their own, which no screen's read is given meanwhile.
    const ReportReads reads{ReportReads::OwnReader{}};
    Database& writer = db->writerConnection();
    Database& reader = db->connection();
    if (&reader == &writer) {
        // No reader beside the writer: derived and corrected in one transaction, all or none, so
        // that a sale committed while the run reads is not undone by a figure derived before it.
        writer.transaction([&] {
            const Snapshot snapshot = readSnapshot(*db, vendorId);
            correct(*db, vendorId, cut, snapshot, nullptr, result);
        });
        return;
    }

    // Every watch the run made, kept to its end, and let go of all on any way out.
    std::vector<std::unique_ptr<MovedRows>> watches;
    watches.push_back(std::make_unique<MovedRows>());
    struct Watch {
        Database& writer;
        const std::vector<std::unique_ptr<MovedRows>>& watches;
        ~Watch() {
            for (const auto& w : watches) writer.removeRowChangeObserver(w.get());
        }
    } watch{writer, watches};
    // Made before the snapshot's transaction, so that a failure there has the helpers joined
    // only once that reader is let go.
    KeptTotalsCheck keptCheck(db, m_stopping);
    const PageCacheRoom cache(reader, kRoomKibibytes);
    Snapshot snapshot = reader.transaction([&] {
        // The snapshot is pinned by the reader's first read, and the watch begins, while the writer
        // is held for a moment: no commit falls between the two, so every change the snapshot does
        // not hold is seen.
        writer.transaction([&] {
            writer.addRowChangeObserver(watches.back().get());
            reader.probe();
        });
        return readSnapshot(*db, vendorId);
    });
    snapshot.keptTotalsOff = keptCheck.off();
    if (m_afterSnapshot) m_afterSnapshot();
    stopPoint();
    // What the counter moved during the long read is derived again on a newer snapshot of the
    // reader, still outside any write (at a large shop that is thousands of batches by index, some
    // seconds, while the counter moves hundreds more): so again, on a newer snapshot each time,
    // until what moved during the last catch-up is a few bills' worth. The write then derives
    // again only that, and holds the writer for milliseconds rather than for the last catch-up's
    // whole length.
    for (int round = 0;; ++round) {
        MovedRows& moved = *watches.back();
        watches.push_back(std::make_unique<MovedRows>());
        snapshot = reader.transaction([&] {
            writer.transaction([&] {
                writer.removeRowChangeObserver(&moved);
                writer.addRowChangeObserver(watches.back().get());
                reader.probe();
            });
            Snapshot now = caughtUp(*db, vendorId, snapshot, moved);
            // The products' totals are checked here too, against the batches of this newer snapshot,
            // so that the write looks again only at those found off and at the products of what
            // moves during the last catch-up: the counter's products of a long read are hundreds of
            // look-ups.
            now.products = db->productDao().getProductsOffTheirBatches(vendorId, now.products);
            if (m_duringCatchUp) m_duringCatchUp(round);
            return now;
        });
        // Where the counter moves stock faster than it can be derived again, the write takes
        // what is left after a few rounds.
        if (watches.back()->few() || round + 1 >= kMostCatchUps) break;
        stopPoint();
    }
    stopPoint();
    MovedRows& movedAgain = *watches.back();
    writer.transaction([&] {
        writer.removeRowChangeObserver(&movedAgain);
        correct(*db, vendorId, cut, snapshot, &movedAgain, result);
    });
    // Summed again after the write, the tables behind each store found off a few rows at a step.
    stopPoint();
    if (snapshot.keptTotalsOff) KeptTotalsDao(*db).rebuild(stopPoint);
}

void StockMaintenanceService::correct(AppDatabase& db, const QString& vendorId, const std::optional<QDateTime>& cut,
                                      const Snapshot& snapshot, const MovedRows* moved, StockHealResult& result) {
    ProductDao& products = db.productDao();
    const auto beforePrune = [&](const BatchStockFigures& b) {
        return cut && b.receivedDateMs < cut->toMSecsSinceEpoch();
    };
    // The batches to look at: those the snapshot found off, and those the counter moved since,
    // derived again here.
    std::vector<BatchStockFigures> batches = snapshot.batches;
    QStringList productIds = snapshot.products;
    if (moved) {
        Snapshot now = caughtUp(db, vendorId, snapshot, *moved);
        batches = std::move(now.batches);
        productIds = std::move(now.products);
    }

    for (const BatchStockFigures& b : batches) {
        if (b.derived == b.available) continue;
        if (beforePrune(b) || b.derived < 0 || b.derived > b.received) {
            ++result.availabilityDeferred;
            qDebug().noquote() << QStringLiteral("StockMaintenance: availability heal DEFERRED for batch %1 "
                                                 "(stored %2, derived %3, received %4) — source documents "
                                                 "likely not all synced to this device yet.")
                                      .arg(b.batchId)
                                      .arg(b.available)
                                      .arg(b.derived)
                                      .arg(b.received);
            continue;
        }
        products.setBatchAvailable(vendorId, b.batchId, b.derived);
        productIds << b.productId;
        ++result.availabilityCorrected;
    }
    for (const BatchStockFigures& b : batches) {
        if (b.reserved == 0 || beforePrune(b)) continue;
        products.setBatchReserved(vendorId, b.batchId);
        ++result.reservationsCorrected;
    }
    // Read after the corrections above, which the totals then follow.
    productIds.removeDuplicates();
    for (const QString& productId : products.getProductsOffTheirBatches(vendorId, productIds)) {
        products.updateProductTotalStock(vendorId, productId);
        ++result.productTotalsCorrected;
    }
    // The back office's kept totals are summed again when they no longer agree with their tables
    // (a file written without their triggers). Beside a reader that is done after the write, by
    // what the snapshot found (the triggers keep them through the counter's writes, so it holds).
    if (!moved) KeptTotalsDao(db).rebuild();
}
