#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "models/ai_scan.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/vendor.h"
#include "models/finalize_invoice_result.h"
#include "providers/invoice_creation_state.h"
#include "services/billing/invoice_service.h"

// The cart of one billing screen: it prices lines from the shop's GST-inclusive prices, keeps one
// line per product and batch, and re-prices a line when its quantity changes. It writes nothing;
// the screen saves it through the invoice service. Lives on the GUI thread; the two reads it makes
// (a product for a quantity change, the stored lines of an edited invoice) run on the global pool
// and come back as a new state, dropped when the cart is gone.
class InvoiceCreationNotifier : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Both are called off the GUI thread and may throw.
        std::function<std::optional<Product>(const QString& productId)> readProduct;
        std::function<std::vector<InvoiceLineItem>(const QString& invoiceId)> readLines;
        // The signed-in user's vendor id ("" when none).
        std::function<QString()> vendorId;
        // The server-corrected time lines are stamped with.
        std::function<QDateTime()> now;
        // The shop's state, for the inter-state decision.
        QString shopState;

        // What a save reads and writes; called off the GUI thread and may throw.
        // The vendor's customer of that id, deleted or not; none for the walk-in id.
        std::function<std::optional<Customer>(const QString& customerId)> readCustomer;
        std::function<std::optional<Vendor>()> readShop;
        // Gives the id of the invoice stored.
        std::function<QString(const InvoiceService::NewInvoice& bill)> createInvoice;
        std::function<void(const Invoice& invoice, const std::vector<InvoiceLineItem>& items)> updateInvoice;
        std::function<void(const QString& invoiceId, const FinalizeInvoiceResult& payment)> finalizeInvoice;
    };

    // What the save read of the bill's customer and the shop before it asks anything.
    struct SaveCheck {
        std::optional<Customer> customer;
        std::optional<Vendor> shop;
        // The customer or the shop could not be read: nothing was decided from them.
        bool readFailed = false;
    };

    static inline const QString kLoadFailedMessage = QStringLiteral("Could not load the lines of this invoice.");

    // A new bill, or the invoice to edit (its lines are read at once; saving waits for them).
    InvoiceCreationNotifier(Dependencies dependencies, std::optional<Invoice> existing = std::nullopt,
                            QObject* parent = nullptr);

    const InvoiceCreationState& state() const { return m_state; }

    // Adds a priced line, or raises the line of the same product and batch. Gives the refusal shown
    // to the cashier (and adds nothing) for an expired batch that may not be sold; empty otherwise.
    QString addItem(const Product& product, const ProductBatch& batch, int quantity, int refillDays = 0);
    // Lines without a product, without stock or without a batch are passed over.
    void addMatchedItems(const std::vector<AiMatchedItem>& items);
    // Re-prices the line for the new quantity once its product is read; 0 or less, or an id no line
    // carries, does nothing.
    void setItemQuantity(const QString& lineItemId, int quantity);
    // The line's quantity plus the change (+1, −1), truncated, taken when the product read returns;
    // never below 1 this way. Steps given meanwhile are added in order once the read is back.
    void updateItemQuantity(const QString& lineItemId, int change);
    void removeItem(const QString& lineItemId);
    void setPaymentMode(const QString& mode);
    void setCustomer(const Customer& customer);
    void resetCustomer(const QString& walkInName);
    // Marks a save running (or ended); the screen calls it around its save.
    void setLoading(bool loading);
    // The shop's state as read after the cart was made; used for the customers chosen from now on.
    void setShopState(const QString& shopState);

    // Re-reads the customer and the shop and, when the bill's inter-state decision has changed since
    // the customer was chosen, re-splits every line, so the total the cashier is then asked for is
    // the total stored. `done` gets what was read, on the GUI thread, unless the cart is gone.
    void checkBeforeSave(std::function<void(const SaveCheck&)> done);
    // Stores the cart: a new bill is created, an edited draft rewritten (and, unless `draft`,
    // finalized with `payment`). Lines keep the split they have. Gives false, and does nothing, when
    // the cart has no lines, is busy or could not load its lines; otherwise `isLoading` is set until
    // `done` gets the failure (null on success), on the GUI thread, unless the cart is gone.
    bool saveInvoice(bool draft, const std::optional<FinalizeInvoiceResult>& payment,
                     std::function<void(std::exception_ptr)> done);
    // The id of the invoice the last successful save stored (the edited one, or the new bill).
    const std::optional<QString>& savedInvoiceId() const { return m_savedInvoiceId; }

    // "GST rate not in force since 22 Sep 2025" for a line whose rate is not in force today (the
    // bill cannot be finalized with it), else empty.
    QString rateNoteOf(const InvoiceLineItem& line) const;
    // Whether any line has such a rate.
    bool holdsRateNotInForce() const;

    // "LI" + milliseconds + "_" + a process-wide running number that starts at a random value.
    static QString newLineItemId(const QDateTime& now);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(InvoiceCreationState next);
    void loadExistingItems(const QString& invoiceId);
    // Reads the line's product off the GUI thread, then calls `then` with it (none when unreadable).
    void withProductOf(const QString& lineItemId, std::function<void(const std::optional<Product>&)> then);
    // Re-prices the line for the quantity `quantityFor` gives from its quantity at that moment; a
    // quantity below 1 changes nothing.
    void applyQuantity(const QString& lineItemId, const std::function<int(double)>& quantityFor,
                       const std::optional<Product>& product);
    // Re-prices a line for a new quantity (the quantity discount from the product when given).
    void recompute(InvoiceLineItem& line, double quantity, const std::optional<Product>& product) const;
    void splitTaxes(InvoiceLineItem& line, bool interState) const;
    void setInterState(std::vector<InvoiceLineItem>& items, bool interState) const;

    Dependencies m_deps;
    InvoiceCreationState m_state;
    // The quantity steps of each line that wait for its product read.
    QHash<QString, std::vector<int>> m_pendingSteps;
    std::optional<QString> m_savedInvoiceId;
};
