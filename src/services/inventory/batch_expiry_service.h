#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "database/core/page_key.h"
#include "models/product_batch.h"
#include "models/stock_ledger.h"
#include "services/common/books_session.h"

class AccountingService;
class AppDatabase;
class FinancialReconciler;
class FinancialService;
class JournalBridgeService;
class Preferences;
class StockReconciler;
struct ProductBatchRow;

// The life of a batch: goods receipts that create or top up batches (with their supplier purchase
// and its tax), the first-expiry-first-out lists billing sells from, the voiding of an untouched
// receipt, expiry alerts, the once-a-day write-off of expired stock and the write-off of damaged
// units. Every write moves the batch and seeds the stock ledger in one transaction, so the change
// is applied exactly once on every terminal; postings and peer nudges follow the commit.
//
// Every operation works for the signed-in user's shop (the empty vendor without one) and fails
// with the database service's not-initialized message when no database is open.
class BatchExpiryService {
public:
    BatchExpiryService(BooksSession session, FinancialService& financial, FinancialReconciler& moneyReconciler,
                       JournalBridgeService& bridge, AccountingService& accounting, StockReconciler& stock,
                       Preferences& preferences);

    // ---- Goods receipt ----
    struct Receipt {
        QString productId{};
        QString batchNumber{}; // blank: made from the expiry, the manufacturing date or the cost
        std::optional<QDateTime> expiryDate{};
        std::optional<QString> invoiceNumber{}; // the supplier's bill number
        int quantity = 0;
        double costPrice = 0;
        double mrp = 0;
        QString supplierId{}; // empty: no supplier chosen
        std::optional<QDateTime> manufacturingDate{};
        std::optional<QDateTime> receivedDate{};
    };
    // Tops up the product's active batch of the same number (any letter case), cost (within half a
    // paisa) and expiry day, or creates a batch, under a numbered variant when the number is taken.
    // The batch, its ledger row, the preferred supplier and the supplier's purchase (with its GST,
    // dated the received date when given) are written in one transaction. Gives the written batch
    // with its tax split; its cost is the stock cost (see stockCost).
    ProductBatch addBatch(const Receipt& receipt);

    // ---- Lists ----
    // The product's active, live batches: earliest expiry first, undated ones last, equal expiries
    // by received date then batch id. Batches without stock, and expired ones not yet written off,
    // are included: callers that sell filter them.
    std::vector<ProductBatch> getBatchesForProduct(const QString& productId);

    // The procurement history's search.
    struct BatchSearch {
        bool ascending = false;
        std::optional<std::pair<QDate, QDate>> receivedRange{}; // both days whole, local
        bool expiringSoon = false;                              // within 90 days from today's midnight
        bool lowStock = false;                                  // 1 to 9 units available
        std::optional<double> maxCost{};
        std::optional<double> minCost{};
        QString query{};                                 // anywhere in the batch number
        QString sortBy = QStringLiteral("receivedDate"); // or "expiryDate", "costPrice", "quantityAvailable"
    };
    static constexpr int kSearchLimit = 100;
    // Live batches of any status; at most 100.
    std::vector<ProductBatch> searchBatches(const BatchSearch& search);

    static constexpr int kLossPageSize = 50;
    // Live batches with stock that are marked expired or whose expiry has passed, earliest first;
    // a page, the one after `after` (pageAfter of the last shown) or the first.
    std::vector<ProductBatch> getExpiredBatches(const std::optional<PageKey>& after = std::nullopt);
    // Every write-off, deleted ones included, newest first; a page as above.
    std::vector<DamageRecord> getDamageRecords(const std::optional<PageKey>& after = std::nullopt);
    static PageKey pageAfter(const ProductBatch& last);
    static PageKey pageAfter(const DamageRecord& last);

    // ---- Purchase cancellation ----
    // Needs "procurement_delete". Voids a receipt whose stock is untouched: the batch is cancelled
    // and emptied, and every live purchase of it is withdrawn from the supplier's balance and the
    // journal, all in one transaction. An unknown or already cancelled batch does nothing. A batch
    // with sold, reserved or written-off units is refused with InsufficientStockException.
    void cancelPurchase(const QString& batchId);

    // ---- Expiry ----
    // Keeps the batch's one alert at the level its shelf life calls for: "critical" under 30 days,
    // "warning" under 90, "info" under 180. A batch without expiry, stock or a level leaves its
    // alert as it is; an acknowledgement survives a change of level.
    void checkAndCreateExpiryAlert(const ProductBatch& batch);
    // At most one completed check per shop, terminal and local day; a failure is logged and the
    // next call tries again. Never throws. A second caller waits for a running check.
    void runDailyExpiryCheckIfDue();
    // Writes off the whole stock of every active batch whose expiry has passed and refreshes the
    // alerts of the others, a bounded range of the batches' rows at a time: each range is written
    // in one transaction, its write-offs posted after that commit, and the walk's place kept in the
    // preferences, so a stop, a failure or a killed program resumes after the last range done the
    // same day. Answers whether the walk reached the last batch (false once stop() met it).
    bool performDailyExpiryCheck();
    // The walk ends before its next range; a later check of the same day resumes where it stopped.
    // For good: the program is closing.
    void stop() { m_stopping.store(true); }

    // How many of the batches' rows one step of the check reads.
    static constexpr qint64 kRowsPerStep = 100;
    // How often, at most, the walk keeps its place (and at its stop).
    static constexpr qint64 kKeepPlaceMs = 1000;
    // Needs "settings_inventory_loss". Writes off `quantity` (1 or more, at most what is available)
    // units of the batch for the user's reason; the batch keeps its status.
    void markAsDamaged(const QString& batchId, int quantity, const QString& reason);

    // The preference holding the local day of the last completed check.
    static QString lastCheckKey(const QString& vendorId) { return QStringLiteral("lastExpiryCheck_") + vendorId; }
    // The preference holding where an unfinished check of a day got to: "<day> <last row id done>".
    static QString checkPlaceKey(const QString& vendorId) { return QStringLiteral("expiryCheckPlace_") + vendorId; }

    // ---- Helpers ----
    // The local calendar date as "yyyy-MM-dd".
    static QString fmtYmd(const QDateTime& date);
    // The expiry day, else the manufacturing day, else the cost with two decimals.
    static QString autoBatchNumber(const std::optional<QDateTime>& expiryDate,
                                   const std::optional<QDateTime>& manufacturingDate, double costPrice);
    // Two absent dates are one day; one absent date is not; otherwise the local days compare.
    static bool sameCalendarDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
    // What one received unit stands in the stock at: the supplier's cost, with the GST on it when
    // the supplier has no valid GSTIN (that tax is never claimed back).
    static double stockCost(double costPrice, double gstRate, bool registeredSupplier);

    static constexpr double kCostTolerance = 0.005;

private:
    std::shared_ptr<AppDatabase> database() const { return m_session.database(); }
    void requirePermission(const QString& key) const;
    QString uniqueSuffixedBatchNumber(AppDatabase& db, const QString& vendorId, const QString& productId,
                                      const QString& batchNumber) const;
    void writeAlert(AppDatabase& db, const ProductBatchRow& batch);
    void alertAfterCommit(AppDatabase& db, const QString& batchId);

    BooksSession m_session;
    FinancialService& m_financial;
    FinancialReconciler& m_moneyReconciler;
    JournalBridgeService& m_bridge;
    AccountingService& m_accounting;
    StockReconciler& m_stock;
    Preferences& m_preferences;
    // One daily check at a time on this terminal; held across the check's work, above every
    // database lock.
    std::recursive_mutex m_dailyCheck;
    std::atomic<bool> m_stopping = false;
};
