#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/returns.h"
#include "services/common/books_session.h"
#include "services/common/document_numbers.h"

class AccountingService;
class AppDatabase;
class FinancialReconciler;
class FinancialService;
class JournalBridgeService;
class Preferences;
class StockReconciler;

// Goods sent back to the supplier they came from (a debit note): the return with its lines, the
// units taken out of their batches, the money the supplier owes back (a `purchaseReturn`
// transaction that lowers the supplier's balance), its journal entry, and the reads of the return
// screens.
//
// Creating, rewriting and cancelling each read, check and write in one database transaction, money
// included, so a refusal or a failure leaves nothing behind; the posting and the peer nudge follow
// the commit. A return never sends back more of a batch than was received less what the other live
// returns already send back. All three need "settings_purchase_returns".
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class PurchaseReturnService {
public:
    static inline const QString kRight = QStringLiteral("settings_purchase_returns");
    static inline const QString kBatchMissingOnCreate =
        QStringLiteral("Batch not found while creating purchase return.");
    static inline const QString kBatchMissingOnUpdate =
        QStringLiteral("Batch not found while updating purchase return.");
    static constexpr int kPageSize = 50;
    static constexpr int kSupplierSearchLimit = 20;

    // `preferences` keeps the high-water marks of the debit-note series.
    PurchaseReturnService(BooksSession session, FinancialService& financial, FinancialReconciler& money,
                          StockReconciler& stock, JournalBridgeService& bridge, AccountingService& accounting,
                          Preferences& preferences);

    // Stores a new return of these lines (stamped with its id and the vendor) and gives it back.
    PurchaseReturn processPurchaseReturn(std::vector<PurchaseReturnLineItem> lines,
                                         const std::optional<QString>& originalInvoiceNo, const QString& reason,
                                         const QString& supplierId, const QString& supplierName);
    // Replaces the stored return's lines and reason; its batches move by the difference and its
    // money record and journal entry follow the new total. Another vendor's return, or one not
    // stored, is left alone.
    void updatePurchaseReturn(const PurchaseReturn& stored, std::vector<PurchaseReturnLineItem> newLines,
                              const QString& newReason);
    // Cancels the return: its units go back to their batches, its money and journal entry are
    // withdrawn; the header and lines stay readable. An id the vendor has not does nothing.
    void deletePurchaseReturn(const QString& returnId);

    // ---- reads
    std::optional<PurchaseReturn> getLastReturnForSupplier(const QString& supplierId);
    // Live returns, newest first, kPageSize of them after `after` (pageAfter of the last one shown)
    // or from the newest.
    std::vector<PurchaseReturn> getAllReturns(const std::optional<PageKey>& after = std::nullopt);
    static PageKey pageAfter(const PurchaseReturn& last);
    // The lines of the vendor's return (a cancelled one included); none for an unknown id.
    std::vector<PurchaseReturnLineItem> getReturnItems(const QString& returnId);
    // The supplier's live batches with stock left, of any status, latest received first.
    std::vector<ProductBatch> getSupplierBatches(const QString& supplierId);
    // For an edit of a return holding `held`: the supplier's batches with stock left, then every
    // live batch the held lines name that is not among them (the return may have emptied it).
    std::vector<ProductBatch> getBatchesForEdit(const QString& supplierId,
                                                const std::vector<PurchaseReturnLineItem>& held);
    // The products of the batches, by product id, in one query; a product not found is absent.
    std::map<QString, Product> getProductsForBatches(const std::vector<ProductBatch>& batches);
    // Live suppliers by name, phone or GST number, kSupplierSearchLimit at most.
    std::vector<Supplier> searchSuppliers(const QString& query);

    // The form of the ids: "<vendor>-<terminal>-PRET-<ms>-<000..998>". The return's number is the
    // next debit note of the terminal's series ("<terminal>/DN<yyyy>/<n>"), taken when it is written.
    static QString makeReturnId(const QString& vendorId, const QString& terminalKey, qint64 ms, int random);

private:
    void requireRight() const;

    BooksSession m_session;
    FinancialService& m_financial;
    FinancialReconciler& m_money;
    StockReconciler& m_stock;
    JournalBridgeService& m_bridge;
    AccountingService& m_accounting;
    DocumentNumbers m_numbers;
};
