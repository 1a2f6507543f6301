/*
 * Receives, lists, cancels and writes off product batches, keeping stock, supplier balance and
 * books in step. Each change of stock writes the batch row and a stock ledger seed in the same
 * transaction; receipts and cancellations also carry the purchase record there, while write-offs
 * carry a damage record and hand a journal posting to the bridge. Peers are nudged once a change
 * is committed. The daily check walks the batches by row id in short steps, keeps its place in the
 * preferences so that an interrupted run can resume the same day, and is serialised by
 * m_dailyCheck.
 */
#include "services/inventory/batch_expiry_service.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/report_reads.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/product_mapper.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/gst/gst_rules.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/money.h"
#include "utils/preferences.h"
#include "utils/round.h"

namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::vector<ProductBatch> toBatches(const std::vector<ProductBatchRow>& rows) {
    std::vector<ProductBatch> out;
    out.reserve(rows.size());
    for (const ProductBatchRow& row : rows) out.push_back(ProductBatchRowMapper::toModel(row));
    return out;
}

// Makes " Kerala" and "kerala" compare equal. A missing state becomes empty, which addBatch takes
// as unknown and so as within the state.
QString normalState(const std::optional<QString>& state) { return state.value_or(QString()).trimmed().toLower(); }

// Compared in millionths of a rupee, so that 50.005 against 50 counts as the half paisa it reads as
// and not as the binary value just under it.
bool costsMatch(double a, double b) {
    return std::llround(std::abs(a - b) * 1e6) < std::llround(BatchExpiryService::kCostTolerance * 1e6);
}

} // namespace

// Apart from the session, which it holds itself, the service keeps references only, so the objects
// passed in must outlive it.
BatchExpiryService::BatchExpiryService(BooksSession session, FinancialService& financial,
                                       FinancialReconciler& moneyReconciler, JournalBridgeService& bridge,
                                       AccountingService& accounting, StockReconciler& stock, Preferences& preferences)
    : m_session(std::move(session)), m_financial(financial), m_moneyReconciler(moneyReconciler), m_bridge(bridge),
      m_accounting(accounting), m_stock(stock), m_preferences(preferences) {}

// A session without a permission function is refused too: the first test keeps an empty function
// from being called, and no answer counts as no.
void BatchExpiryService::requirePermission(const QString& key) const {
    if (!m_session.hasPermission || !m_session.hasPermission(key)) throw AppException(AppErrorHandler::kForbidden);
}

// ---- Helpers -----------------------------------------------------------------------------------

QString BatchExpiryService::fmtYmd(const QDateTime& date) {
    // The day is that of the local time zone: 20:00 UTC on 31 March is 01:30 on 1 April in India,
    // so the day written there is 1 April.
    const QDate d = date.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Two receipts without a typed number but with the same expiry day get the same number, which is
// what lets addBatch find the earlier batch and merge them. Without an expiry the manufacturing
// day serves, and without either the cost: 50 gives "50.00".
QString BatchExpiryService::autoBatchNumber(const std::optional<QDateTime>& expiryDate,
                                            const std::optional<QDateTime>& manufacturingDate, double costPrice) {
    if (expiryDate) return fmtYmd(*expiryDate);
    if (manufacturingDate) return fmtYmd(*manufacturingDate);
    return QString::number(costPrice, 'f', 2);
}

double BatchExpiryService::stockCost(double costPrice, double gstRate, bool registeredSupplier) {
    // A registered supplier's tax comes back as input credit; any other supplier's is part of what
    // each unit cost, and every sale, write-off and return of them takes it along.
    if (registeredSupplier || !(gstRate > 0)) return costPrice;
    // A unit at 100 with 18% tax from an unregistered supplier stands in the stock at 100 * 118 /
    // 100 = 118; from a registered one it stays at 100.
    return costPrice * (100.0 + gstRate) / 100.0;
}

bool BatchExpiryService::sameCalendarDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return a->toLocalTime().date() == b->toLocalTime().date();
}

// Tries "B7-2", "B7-3" and so on for a batch "B7" and takes the first number this product does not
// have yet. When all up to 9999 are taken, eight characters of a new UUID follow instead, without
// a lookup.
QString BatchExpiryService::uniqueSuffixedBatchNumber(AppDatabase& db, const QString& vendorId,
                                                      const QString& productId, const QString& batchNumber) const {
    for (int suffix = 2; suffix <= 9999; ++suffix) {
        const QString candidate = batchNumber + u'-' + QString::number(suffix);
        if (!db.productDao().findBatchByProductAndNumber(vendorId, productId, candidate)) return candidate;
    }
    return batchNumber + u'-' + newUuid().left(8);
}

// ---- Goods receipt -----------------------------------------------------------------------------

ProductBatch BatchExpiryService::addBatch(const Receipt& in) {
    // A receipt of nothing, of negative units or at a negative cost would leave the batch, its
    // product and its supplier below zero and a purchase that never posts.
    if (in.quantity < 1) throw ValidationException(QStringLiteral("Enter a quantity of at least 1."));
    // isfinite() is tested as well because a NaN is not below 0 and would pass the second test.
    if (!std::isfinite(in.costPrice) || in.costPrice < 0)
        throw ValidationException(QStringLiteral("Enter a cost of 0 or more."));
    requireRecordable({in.costPrice, in.mrp, double(in.quantity) * in.costPrice});
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    QString number = in.batchNumber.trimmed();
    if (number.isEmpty()) number = autoBatchNumber(in.expiryDate, in.manufacturingDate, in.costPrice);

    const auto db = database();
    ProductDao& products = db->productDao();

    const auto product = products.getProductById(vendorId, in.productId);
    const auto supplier = db->supplierDao().getSupplierById(vendorId, in.supplierId);
    const double rateNow = product ? product->gstRate : 0.0;
    const double unitCost = stockCost(in.costPrice, rateNow, supplier && GstRules::isRegistered(supplier->gstNumber));
    const auto found = products.findBatchByProductAndNumber(vendorId, in.productId, number);
    // A receipt taxed at another rate than the batch stores is a batch of its own: the batch's rate
    // is what its purchases are posted and claimed at. Units merge only at the cost they stand in
    // the stock at.
    const bool merge = found && !found->isDeleted && found->status == QLatin1String("active") &&
                       costsMatch(found->costPrice, unitCost) && sameCalendarDay(found->expiryDate, in.expiryDate) &&
                       found->gstRate.value_or(0.0) == rateNow;
    // The number is in use by a batch that cannot take these units, be it deleted, no longer
    // active, or of another cost, expiry or rate, so the receipt gets a suffixed number and a
    // batch of its own.
    if (found && !merge) number = uniqueSuffixedBatchNumber(*db, vendorId, in.productId, number);

    QString shopState;
    try {
        if (const auto vendor = db->vendorDao().getVendorById(vendorId)) shopState = vendor->state;
    } catch (const std::exception& e) {
        // Without the shop's state the receipt is taxed as within the state.
        qDebug() << "BatchExpiryService: shop state not read:" << e.what();
    }
    const std::optional<QString> supplierState = supplier ? supplier->state : std::nullopt;

    const QString ownState = normalState(shopState);
    const QString theirState = normalState(supplierState);
    const bool interState = !ownState.isEmpty() && !theirState.isEmpty() && ownState != theirState;
    // Tax is worked out on the price paid, not on unitCost, which may already contain it. For 10
    // units at 100 with 18% the goods come to 1000 and the tax to 180: all of it IGST between two
    // states, or 90 CGST and 90 SGST within one.
    const double purchaseAmount = double(in.quantity) * in.costPrice;
    const double tax = rateNow / 100.0 * purchaseAmount;
    const double igst = interState ? tax : 0.0;
    const double half = interState ? 0.0 : tax / 2;
    requireRecordable({purchaseAmount + tax});
    const QString supplierName = supplier ? supplier->name : QStringLiteral("Unknown Supplier");
    const QDateTime now = m_session.now();

    ProductBatch batch(now);
    QString ledgerKey;
    QString description;
    // What the merge adds to the batch, applied to the batch as it stands inside the write: a sale
    // between this read and the write must not be undone.
    const auto absorb = [&](const ProductBatchRow& row) {
        ProductBatch b = ProductBatchRowMapper::toModel(row);
        b.quantityReceived += in.quantity;
        b.quantityAvailable += in.quantity;
        // A receipt without an MRP or invoice number leaves the batch's own as they are.
        if (in.mrp > 0) b.mrp = in.mrp;
        if (in.invoiceNumber && !in.invoiceNumber->trimmed().isEmpty()) b.invoiceNumber = in.invoiceNumber;
        b.cgst += half;
        b.sgst += half;
        b.igst += igst;
        b.lastModifiedAt = now;
        b.lastModifiedBy = userId;
        b.isSynced = false;
        return b;
    };
    if (merge) {
        // Computed from the row read above to have the batch id and number for the records; inside
        // the transaction it is computed again from the fresh row.
        batch = absorb(*found);
        // Every merged receipt has a key of its own, so each is applied once.
        ledgerKey = QStringLiteral("RCV_") + batch.batchId + u'_' + newUuid();
        description = QStringLiteral("Stock Purchase (merge) - ") + batch.batchNumber;
    } else {
        ProductBatch::CreateArgs args;
        args.batchId = ProductBatch::makeId(vendorId, m_session.terminalKey(), userId, now);
        args.productId = in.productId;
        args.batchNumber = number;
        args.expiryDate = in.expiryDate;
        args.manufacturingDate = in.manufacturingDate;
        args.quantityReceived = in.quantity;
        args.costPrice = unitCost;
        args.mrp = in.mrp;
        args.supplierId = in.supplierId;
        args.supplierState = supplierState;
        args.vendorId = vendorId;
        args.createdBy = userId;
        if (product) args.gstRate = product->gstRate;
        args.cgst = half;
        args.sgst = half;
        args.igst = igst;
        args.invoiceNumber = in.invoiceNumber;
        batch = ProductBatch::create(args, now);
        if (in.receivedDate) batch.receivedDate = *in.receivedDate;
        ledgerKey = QStringLiteral("RCV_") + batch.batchId;
        description = QStringLiteral("Stock Purchase - ") + batch.batchNumber;
    }

    FinancialService::Record purchase;
    purchase.description = description;
    purchase.entityId = in.supplierId;
    purchase.entityName = supplierName;
    purchase.entityType = EntityType::supplier;
    purchase.referenceNo = in.invoiceNumber ? *in.invoiceNumber : batch.batchNumber;
    purchase.type = FinancialTransactionType::purchase;
    // The supplier's bill carries the tax: the shop owes it along with the goods.
    purchase.creditAmount = round2(purchaseAmount) + round2(tax);
    // cancelPurchase finds the purchases by this id, so a merged receipt must refer to the batch
    // it joined.
    purchase.referenceId = batch.batchId;
    // The goods count, for GST and in the books, in the month they came in, whenever typed.
    purchase.date = in.receivedDate;

    Database& conn = db->connection();
    // Batch, stock seed, supplier preference and purchase share one transaction, so that a receipt
    // cannot leave units in stock without the purchase that is owed for them.
    conn.transaction([&] {
        if (merge)
            if (const auto fresh = products.getBatchById(vendorId, batch.batchId)) batch = absorb(*fresh);
        products.upsertBatch(ProductBatchMapper::toCompanion(batch));
        // The ledger takes the units of this receipt, not the batch's total: 5 units merged into a
        // batch of 10 are seeded as 5.
        m_stock.seedLocalTransactionInTxn(*db, ledgerKey, batch.batchId, in.quantity, vendorId, 0);
        // A receipt without a supplier leaves the product's preferred supplier as it was.
        if (!in.supplierId.isEmpty()) {
            ProductsCompanion change;
            change.vendorId = vendorId;
            change.preferredSupplierId = std::optional<QString>(in.supplierId);
            change.lastModifiedAt = now;
            products.updateProductById(in.productId, change);
        }
        m_financial.recordTransaction(purchase);
        // The callback holds its own copies of the database handle and the batch id, so it does
        // not depend on this method's locals. It does use `this`, so the service must still exist
        // when the commit completes.
        conn.afterCommit([this, db, batchId = batch.batchId] {
            alertAfterCommit(*db, batchId);
            m_session.nudgePeers();
        });
    });
    return batch;
}

// ---- Lists -------------------------------------------------------------------------------------

std::vector<ProductBatch> BatchExpiryService::getBatchesForProduct(const QString& productId) {
    const auto db = database();
    std::vector<ProductBatch> out = toBatches(db->productDao().getBatchesForProduct(m_session.vendorId(), productId));
    // Puts the batch that expires first at the front and batches without expiry at the end; equal
    // expiries go by the earlier receipt, then by id, so ties have a fixed order. The first test
    // must come before the dates are dereferenced: once both sides agree on having a date, testing
    // one covers both.
    std::stable_sort(out.begin(), out.end(), [](const ProductBatch& a, const ProductBatch& b) {
        if (a.expiryDate.has_value() != b.expiryDate.has_value()) return a.expiryDate.has_value();
        if (a.expiryDate && *a.expiryDate != *b.expiryDate) return *a.expiryDate < *b.expiryDate;
        if (a.receivedDate != b.receivedDate) return a.receivedDate < b.receivedDate;
        return a.batchId < b.batchId;
    });
    return out;
}

std::vector<ProductBatch> BatchExpiryService::searchBatches(const BatchSearch& search) {
    const auto db = database();
    BatchSearchFilter filter;
    filter.vendorId = m_session.vendorId();
    filter.batchNumber = search.query;
    if (search.receivedRange) {
        filter.receivedFrom = QDateTime(search.receivedRange->first, QTime(0, 0));
        // The whole last day, up to its last millisecond.
        filter.receivedTo = QDateTime(search.receivedRange->second, QTime(23, 59, 59, 999));
    }
    filter.minCost = search.minCost;
    filter.maxCost = search.maxCost;
    filter.expiringSoon = search.expiringSoon;
    filter.lowStock = search.lowStock;
    filter.sortBy = search.sortBy;
    filter.ascending = search.ascending;
    return toBatches(db->productDao().searchBatches(filter));
}

std::vector<ProductBatch> BatchExpiryService::getExpiredBatches(const std::optional<PageKey>& after) {
    const auto db = database();
    return toBatches(
        db->productDao().getExpiredBatches(m_session.vendorId(), m_session.now().toMSecsSinceEpoch(), after));
}

std::vector<DamageRecord> BatchExpiryService::getDamageRecords(const std::optional<PageKey>& after) {
    const auto db = database();
    std::vector<DamageRecord> out;
    for (const DamageRecordRow& row : db->miscDao().getDamageRecords(m_session.vendorId(), kLossPageSize, after))
        out.push_back(DamageRecordRowMapper::toModel(row));
    return out;
}

PageKey BatchExpiryService::pageAfter(const ProductBatch& last) {
    return ProductDao::expiredPageAfter(last.expiryDate, last.batchId);
}

PageKey BatchExpiryService::pageAfter(const DamageRecord& last) { return {{last.recordedAt, last.damageId}}; }

// ---- Purchase cancellation ---------------------------------------------------------------------

void BatchExpiryService::cancelPurchase(const QString& batchId) {
    // Withdraws a purchase by marking its batch and purchase records deleted rather than removing
    // the rows. They are also marked unsynced, so the withdrawal still has to go out like any
    // other change.
    requirePermission(QStringLiteral("procurement_delete"));
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    // A purchase posting still waiting on the lane would land after its withdrawal.
    m_bridge.waitForPostings();

    Database& conn = db->connection();
    conn.transaction([&] {
        // Read inside the transaction, so the checks hold for the figures written below. A missing
        // or already cancelled batch ends here quietly, so a second cancellation changes nothing.
        const auto row = db->productDao().getBatchById(vendorId, batchId);
        if (!row || row->isDeleted) return;
        // The third comparison catches what the first two miss: 10 received with 2 written off as
        // damaged shows 0 sold and 0 reserved, but 8 available.
        if (row->quantitySold != 0 || row->quantityReserved != 0 || row->quantityAvailable != row->quantityReceived)
            throw InsufficientStockException(
                QStringLiteral("This purchase cannot be cancelled because some of its stock has already been sold, "
                               "reserved, or written off (received %1, available %2, sold %3, reserved %4). Use a "
                               "purchase return or stock adjustment instead.")
                    .arg(row->quantityReceived)
                    .arg(row->quantityAvailable)
                    .arg(row->quantitySold)
                    .arg(row->quantityReserved));

        const QDateTime now = m_session.now();
        ProductBatch batch = ProductBatchRowMapper::toModel(*row);
        batch.quantityAvailable = 0;
        batch.status = QStringLiteral("cancelled");
        batch.isDeleted = true;
        batch.deletedAt = now;
        batch.deletedBy = userId;
        batch.isSynced = false;
        batch.lastModifiedAt = now;
        batch.lastModifiedBy = userId;
        db->productDao().upsertBatch(ProductBatchMapper::toCompanion(batch));
        // Takes back all receipts at once: 10 units and a merged 5 were seeded under two RCV_
        // keys, and one PCANCEL_ entry of -15 answers both. The check above has proved that all 15
        // are still available.
        m_stock.seedLocalTransactionInTxn(*db, QStringLiteral("PCANCEL_") + batchId, batchId, -batch.quantityReceived,
                                          vendorId, 0);

        // A merged batch carries one purchase per receipt: all of them go.
        for (const FinancialTransactionRow& t : db->financialDao().getTransactionsByReferenceAndType(
                 vendorId, batchId, FinancialTransactionType::purchase)) {
            if (t.isDeleted) continue;
            FinancialTransaction withdrawn = FinancialTransactionRowMapper::toModel(t);
            withdrawn.isDeleted = true;
            withdrawn.deletedAt = now;
            withdrawn.deletedBy = userId;
            // The withdrawal must read as newer than the version this terminal applied, also when
            // the clock has not moved on since (or was set back).
            QDateTime stamp = std::max(now, withdrawn.lastModifiedAt.addMSecs(1));
            // With the clock at 10:00:00.000 and the stored version at 10:00:05.000, the stamp is
            // 10:00:05.001; a ledger entry stamped 10:00:07.000 raises it to 10:00:07.001.
            if (const auto applied = db->financialDao().getLedgerEntry(vendorId, t.entityId, t.transactionId))
                stamp = std::max(stamp, applied->lastModifiedAt.addMSecs(1));
            withdrawn.lastModifiedAt = stamp;
            withdrawn.lastModifiedBy = userId;
            withdrawn.isSynced = false;
            db->financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(withdrawn));
            // The stamp must be final before this call, since the reconciler receives the
            // withdrawn copy with it. The journal entries are then looked up by the transaction's
            // id, not by the batch's.
            m_moneyReconciler.reconcileTransactionInTxn(withdrawn);
            m_accounting.softDeleteJournalEntriesByReference(QStringLiteral("purchase"), withdrawn.transactionId);
        }
        // The session is captured by copy, so the callback does not need this service to be alive.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

// ---- Expiry alerts -----------------------------------------------------------------------------

void BatchExpiryService::writeAlert(AppDatabase& db, const ProductBatchRow& batch) {
    db.miscDao().writeExpiryAlert(batch, m_session.now());
}

void BatchExpiryService::alertAfterCommit(AppDatabase& db, const QString& batchId) {
    // The receipt is committed; a failed alert is only logged, and the next daily check makes it.
    try {
        // The row is read again so that the alert reflects the batch as committed. A failure must
        // not escape from here, because the caller still has to nudge the peers.
        if (const auto row = db.productDao().getBatchById(m_session.vendorId(), batchId)) writeAlert(db, *row);
    } catch (const std::exception& e) {
        qDebug() << "BatchExpiryService: expiry alert not written:" << e.what();
    }
}

void BatchExpiryService::checkAndCreateExpiryAlert(const ProductBatch& batch) {
    if (!batch.expiryDate) return;
    const auto db = database();
    // The alert is made from the stored row, not from the batch passed in, which may be out of
    // date; a batch no longer stored gets none.
    if (const auto row = db->productDao().getBatchById(m_session.vendorId(), batch.batchId)) writeAlert(*db, *row);
}

// ---- The daily check ---------------------------------------------------------------------------

void BatchExpiryService::runDailyExpiryCheckIfDue() {
    const QString vendorId = m_session.vendorId();
    if (vendorId.isEmpty()) return;
    try {
        // m_dailyCheck is taken here and again by performDailyExpiryCheck on the same thread, so
        // it has to be a recursive mutex. Holding it from before the stored date is read makes a
        // second caller wait and then find the check done.
        std::lock_guard lock(m_dailyCheck);
        const QString today = fmtYmd(m_session.now());
        if (m_preferences.getString(lastCheckKey(vendorId)) == today) return;
        // A stopped or failed check leaves the date unwritten, so the next call tries again on the
        // same day.
        if (!performDailyExpiryCheck()) {
            qDebug().noquote() << QStringLiteral("BatchExpiryService: daily expiry check stopped by the close; it "
                                                 "resumes at the next start");
            return;
        }
        // Writes the day the check began, not the day it ended: a run past midnight leaves the new
        // day's check due.
        m_preferences.setString(lastCheckKey(vendorId), today);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("BatchExpiryService: daily expiry check failed: ") +
                                  QString::fromUtf8(e.what());
    }
}

namespace {

// Batches further from their expiry than this have neither a write-off nor an alert to refresh.
constexpr qint64 kAlertHorizonMs = 180LL * 24 * 60 * 60 * 1000;

} // namespace

// Walks the row ids from `done` to `last` in steps, each with a write transaction of its own, so
// that no single write spans the whole shop. An expired batch gets the status "expired" and 0
// units, and the units it had go into a damage record; one still in date has its alert refreshed.
// Returns false only when stopped early.
bool BatchExpiryService::performDailyExpiryCheck() {
    std::lock_guard lock(m_dailyCheck);
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    ProductDao& products = db->productDao();
    MiscDao& misc = db->miscDao();
    Database& writer = db->writerConnection();

    // Where an unfinished check of today got to; another day's place is no longer of use.
    const QString today = fmtYmd(m_session.now());
    qint64 done = 0;
    // The place is stored as the day, a blank and the last row id finished. If the day is today
    // and the number 4000, the walk resumes after row 4000; with another day, or a number that
    // does not parse, it starts from 0.
    if (const auto place = m_preferences.getString(checkPlaceKey(vendorId))) {
        const QStringList parts = place->split(u' ');
        if (parts.size() == 2 && parts[0] == today) done = parts[1].toLongLong();
    }

    struct WriteOff {
        QDateTime at;
        QString narration;
        QString damageId;
        double loss = 0;
    };

    qint64 last = 0;
    {
        const ReportReads beside{ReportReads::OwnReader{}};
        // Fixed before the walk, so batches stored meanwhile do not lengthen it.
        last = products.lastBatchRowId();
    }
    int total = 0;
    // The place is kept at most once a second: each keeping writes the preferences file through to
    // the disk, and a large shop's walk has thousands of steps. A resume redoes at most that second's
    // steps, which find their write-offs made and their alerts as they left them.
    QElapsedTimer sinceKept;
    sinceKept.start();
    qint64 kept = done;
    const auto keepPlace = [&] {
        if (done == kept) return;
        m_preferences.setString(checkPlaceKey(vendorId), today + u' ' + QString::number(done));
        kept = done;
        sinceKept.restart();
    };
    while (done < last) {
        // Looked at between steps only, so a step is finished with its postings before the check
        // stops. On false the caller must not record the day as checked.
        if (m_stopping.load()) {
            keepPlace();
            return false;
        }
        // If a step were 500 rows and `last` 1200, the steps would end at 500, 1000 and 1200.
        const qint64 through = std::min(last, done + kRowsPerStep);
        std::vector<ProductBatchRow> candidates;
        {
            // The range is read beside the writer; each batch found is read again inside the write.
            const ReportReads beside{ReportReads::OwnReader{}};
            candidates = products.getActiveBatchesExpiringBefore(
                vendorId, m_session.now().addMSecs(kAlertHorizonMs), done, through);
        }
        std::vector<WriteOff> writeOffs;
        if (!candidates.empty()) writer.transaction([&] {
            for (const ProductBatchRow& candidate : candidates) {
                // A sale or a synced change may have moved it meanwhile.
                const auto row = products.getBatchById(vendorId, candidate.batchId);
                if (!row || row->isDeleted || row->status != QLatin1String("active")) continue;
                const QDateTime now = m_session.now();
                ProductBatch batch = ProductBatchRowMapper::toModel(*row);
                // Still in date, but within kAlertHorizonMs: only its alert is brought up to date.
                if (!batch.isExpired(now)) {
                    writeAlert(*db, *row);
                    continue;
                }
                const int quantity = batch.quantityAvailable;
                batch.status = QStringLiteral("expired");
                batch.lastModifiedAt = now;
                batch.isSynced = false;
                // Nothing left to lose: the status changes, but no damage record or posting is
                // made.
                if (quantity <= 0) {
                    products.upsertBatch(ProductBatchMapper::toCompanion(batch));
                    continue;
                }
                batch.quantityAvailable = 0;
                products.upsertBatch(ProductBatchMapper::toCompanion(batch));

                const auto product = products.getProductById(vendorId, batch.productId);
                const QString productName = product ? product->name : QStringLiteral("Unknown");
                // Derived from the batch id, so a later write-off of the same batch arrives at the
                // same record.
                const QString damageId = DamageRecord::expiryWriteOffId(batch.batchId);
                DamageRecord record(now);
                // Another terminal may have written this batch off already and sent its record: there
                // is one record per batch, grown by what is written off here.
                const auto stored = misc.getDamagesByDamageIds(vendorId, {damageId});
                // A deleted record does not count; the write-off then fills a new one under the
                // same id.
                const auto live =
                    std::find_if(stored.begin(), stored.end(), [](const DamageRecordRow& r) { return !r.isDeleted; });
                if (live != stored.end()) {
                    record = DamageRecordRowMapper::toModel(*live);
                    // A record of 4 units and 200 grows by 3 units at 50 to 7 units and 350. The
                    // cost is the batch's stock cost, so tax that could not be claimed back is
                    // part of the loss.
                    record.quantity += quantity;
                    record.lossAmount += batch.costPrice * quantity;
                } else {
                    record.damageId = damageId;
                    record.productId = batch.productId;
                    record.batchId = batch.batchId;
                    record.vendorId = vendorId;
                    record.batchNumber = batch.batchNumber;
                    record.quantity = quantity;
                    record.reason = QStringLiteral("Expired");
                    record.lossAmount = batch.costPrice * quantity;
                    record.recordedBy = userId;
                    record.recordedAt = now;
                    record.createdAt = now;
                    record.createdBy = userId;
                }
                record.productName = productName;
                record.lastModifiedAt = now;
                record.lastModifiedBy = userId;
                record.isSynced = false;
                misc.upsertDamageRecord(DamageRecordMapper::toCompanion(record));
                m_stock.seedLocalDamageInTxn(*db, record);

                QString narration = QStringLiteral("Inventory write-off (Expired) — ") + productName;
                if (!batch.batchNumber.isEmpty()) narration += QStringLiteral(" [") + batch.batchNumber + u']';
                // The loss handed on is the record's total under the record's id: 350 in that
                // example, not the 150 added here.
                writeOffs.push_back(WriteOff{now, narration, record.damageId, record.lossAmount});
            }
        });
        for (const WriteOff& w : writeOffs) m_bridge.bridgeInventoryWriteoff(w.at, w.narration, w.damageId, w.loss);
        total += int(writeOffs.size());
        done = through;
        if (sinceKept.elapsed() >= kKeepPlaceMs) keepPlace();
    }
    // A finished check has no place to resume; one left behind would make another run on the same
    // day skip the rows before it.
    m_preferences.remove(checkPlaceKey(vendorId));

    if (total > 0)
        qDebug().noquote() << QStringLiteral("BatchExpiryService: wrote off %1 expired batch(es)").arg(total);
    m_session.nudgePeers();
    return true;
}

// ---- Damage ------------------------------------------------------------------------------------

void BatchExpiryService::markAsDamaged(const QString& batchId, int quantity, const QString& reason) {
    requirePermission(QStringLiteral("settings_inventory_loss"));
    if (quantity < 1) throw ValidationException(QStringLiteral("Enter a quantity of at least 1."));
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    ProductDao& products = db->productDao();

    Database& conn = db->connection();
    conn.transaction([&] {
        // Read inside the transaction, so the quantity is checked against the same figure it is
        // taken from.
        const auto row = products.getBatchById(vendorId, batchId);
        if (!row) throw AppException(QStringLiteral("Batch not found"));
        if (row->quantityAvailable < quantity)
            throw InsufficientStockException(
                QStringLiteral("Only %1 units available in this batch").arg(row->quantityAvailable));

        const QDateTime now = m_session.now();
        const ProductBatch batch = ProductBatchRowMapper::toModel(*row);
        // Figures only: the batch keeps its version and is marked for upload.
        ProductBatchesCompanion move;
        move.vendorId = vendorId;
        move.batchId = batch.batchId;
        move.productId = batch.productId;
        // With 10 available and 3 damaged, 7 remain. Even at 0 the status is not touched here.
        move.quantityAvailable = batch.quantityAvailable - quantity;
        move.isSynced = false;
        products.upsertBatch(move);

        const auto product = products.getProductById(vendorId, batch.productId);
        DamageRecord record(now);
        // Not derived from the batch, unlike the expiry write-off: damage entered by hand is not
        // added to the batch's expiry record.
        record.damageId = DamageRecord::enteredId();
        record.productId = batch.productId;
        record.productName = product ? product->name : QStringLiteral("Unknown");
        record.batchId = batch.batchId;
        record.vendorId = vendorId;
        record.batchNumber = batch.batchNumber;
        record.quantity = quantity;
        record.reason = reason;
        // Valued at the batch's stock cost: 3 units at 118 make a loss of 354.
        record.lossAmount = batch.costPrice * quantity;
        record.recordedBy = userId;
        record.createdBy = userId;
        record.lastModifiedBy = userId;
        db->miscDao().upsertDamageRecord(DamageRecordMapper::toCompanion(record));
        m_stock.seedLocalDamageInTxn(*db, record);

        const QString narration = QStringLiteral("Inventory write-off (") + reason + QStringLiteral(") — ") +
                                  record.productName + QStringLiteral(" [") + record.batchNumber + u']';
        // The posting is run later, when this method's locals may be gone, so everything it uses
        // is captured by value, the id and the loss as copies of the record's fields.
        m_bridge.postLater([now, narration, id = record.damageId, loss = record.lossAmount](JournalBridgeService& b) {
            return b.bridgeInventoryWriteoff(now, narration, id, loss);
        });
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}
