#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/ai_purchase_scan.h"
#include "models/party.h"
#include "models/product_batch.h"
#include "services/common/books_session.h"

class BatchExpiryService;
class ProductService;
class SupplierService;
class VendorTaxonomyService;

// One line of a supplier's bill as the user left it on the review: the scanned line (with the
// catalogue product it is mapped to, if any), whether it is to be procured, and the texts of its
// Qty, Cost, MRP and Batch fields with its expiry day.
struct ReviewedPurchaseLine {
    AiMatchedPurchaseItem item;
    bool selected = true;
    QString quantityText;
    QString costText;
    QString mrpText;
    QString batchText;
    std::optional<QDateTime> expiryDate;
};

// A reviewed bill: its lines in bill order, the supplier pane's texts and the stored supplier it
// is linked to (none: a new supplier is made of the texts).
struct ReviewedPurchaseBill {
    std::vector<ReviewedPurchaseLine> lines;
    std::optional<Supplier> linkedSupplier;
    QString supplierName;
    QString phone;
    QString email;
    QString gstNumber;
    QString address;
    QString city;
    QString district;
    QString state;
    QString pincode;
    QString invoiceNumber;
};

// Books a scanned supplier's bill as one goods receipt: the supplier (new, or the linked one with
// the pane's changes), the shop's taxonomy nodes and the products that the new lines need, and one
// receipt per selected line with its ledger row and the supplier's purchase. Everything is written
// in one transaction, or nothing; the other terminals, the journal and the cloud hear of it only
// after the commit.
//
// Blocking (database); never on the GUI thread.
class ScannedPurchaseBooking {
public:
    static inline const QString kNothingSelected = QStringLiteral("Please select at least one product to procure.");
    static inline const QString kNameRequired = QStringLiteral("Supplier name is required.");
    static inline const QString kAutoBatch = QStringLiteral("AUTO-BATCH");
    static constexpr qint64 kMostUnits = 1000000;
    // A unit cost or MRP above ₹10,00,000 on a scanned bill is a barcode or a total read as a price.
    static constexpr double kMostUnitPrice = 1000000.0;
    static inline const QString kMisreadCost = QStringLiteral("the cost looks misread — check it");

    ScannedPurchaseBooking(BooksSession session, SupplierService& suppliers, ProductService& products,
                           BatchExpiryService& batches,
                           std::function<std::shared_ptr<VendorTaxonomyService>()> taxonomy);

    // ---- What a line books (the review's summary reads the same) ----
    // The Qty text as a whole number, else the scanned quantity truncated.
    static double quantityOf(const ReviewedPurchaseLine& line);
    // The Cost (MRP) text when it reads as a number, else the scanned cost (MRP).
    static double costOf(const ReviewedPurchaseLine& line);
    static double mrpOf(const ReviewedPurchaseLine& line);
    // The trimmed Batch text, "AUTO-BATCH" when blank.
    static QString batchOf(const ReviewedPurchaseLine& line);
    // The selected lines and the sum of their quantity × cost.
    static int selectedCount(const ReviewedPurchaseBill& bill);
    static double estimatedTotal(const ReviewedPurchaseBill& bill);

    // Why the bill cannot be booked as it stands, checked in this order: nothing selected, a blank
    // supplier name, then each selected line ("Line <position on the bill>: <reason>"). None when
    // it can.
    static std::optional<QString> refusal(const ReviewedPurchaseBill& bill);

    struct Booked {
        Supplier supplier;
        std::vector<ProductBatch> batches; // one per selected line, in bill order
    };
    // Needs "procurement_add", and "inventory_add" as well when a selected line has no product;
    // refuses what `refusal` names with a ValidationException, writing nothing. Any failure of a
    // write undoes the whole booking.
    Booked book(const ReviewedPurchaseBill& bill);

    // The stored, live supplier a scanned bill is linked to by itself: the first by name whose GST
    // number equals the scanned one (trimmed, in capitals, 15 characters), else whose phone ends in
    // the same ten digits as the scanned phone (ten digits or more). A name alone links nothing.
    std::optional<Supplier> automaticLink(const AiScannedSupplier& scanned);

private:
    Supplier bookSupplier(const ReviewedPurchaseBill& bill);
    QString newProductFor(const ReviewedPurchaseLine& line, VendorTaxonomyService& taxonomy);

    BooksSession m_session;
    SupplierService& m_suppliers;
    ProductService& m_products;
    BatchExpiryService& m_batches;
    std::function<std::shared_ptr<VendorTaxonomyService>()> m_taxonomy;
};
