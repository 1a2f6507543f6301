/*
 * Books a purchase bill that was scanned and then reviewed. The static helpers settle what a line
 * is worth from its typed text or, failing that, its scanned values; the estimate, the refusal and
 * the booking read lines through them, so they agree on the figures. book() checks rights, then
 * refusal(), then writes in one transaction: the supplier first, then for each selected line a
 * product where none was matched, and its receipt, which needs both ids. automaticLink() stands
 * apart and only reads: it looks for a stored supplier that fits the scanned one, by GST number
 * first and by phone second.
 */
#include "services/purchasing/scanned_purchase_booking.h"

#include <QDebug>
#include <cmath>
#include <map>

#include "database/app_database.h"
#include "database/core/database.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

void log(const QString& line) { qDebug().noquote() << QStringLiteral("ScannedPurchaseBooking: ") + line; }

std::optional<QString> noneIfBlank(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Absent when the text is blank or no number, so a typed "0" stays a real 0 and does not fall back
// to the scanned value. Text such as "nan" or "inf" can parse, which is why refusal() tests for
// finite values.
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A taxonomy level as the scan names it: trimmed, "General" when it names none.
QString level(const QString& name) {
    const QString t = name.trimmed();
    return t.isEmpty() ? QStringLiteral("General") : t;
}

// The first row whose name equals the given one, ignoring case and outer blanks; null when there
// is none. The pointer leads into the caller's vector, so that vector must outlive it.
template <class Row>
const Row* named(const std::vector<Row>& rows, const QString& name) {
    const QString key = name.trimmed().toLower();
    for (const Row& row : rows)
        if (row.name.trimmed().toLower() == key) return &row;
    return nullptr;
}

// Reduces a phone to a comparable key: "+91 98765-43210" gives the digits 919876543210 and so
// 9876543210. Fewer than ten digits give an empty key, which callers must treat as no phone rather
// than compare.
QString lastTenDigits(const std::optional<QString>& phone) {
    if (!phone) return {};
    QString digits;
    for (const QChar c : *phone)
        if (c.isDigit()) digits += c;
    return digits.size() >= 10 ? digits.right(10) : QString();
}

// The number trimmed and in capitals, or empty unless it has exactly 15 characters. Only the
// length is tested, not the pattern.
QString gstinKey(const std::optional<QString>& gstin) {
    if (!gstin) return {};
    const QString key = gstin->trimmed().toUpper();
    return key.size() == 15 ? key : QString();
}

} // namespace

ScannedPurchaseBooking::ScannedPurchaseBooking(BooksSession session, SupplierService& suppliers,
                                               ProductService& products, BatchExpiryService& batches,
                                               std::function<std::shared_ptr<VendorTaxonomyService>()> taxonomy)
    : m_session(std::move(session)), m_suppliers(suppliers), m_products(products), m_batches(batches),
      m_taxonomy(std::move(taxonomy)) {}

// ---- What a line books ---------------------------------------------------------------------------

double ScannedPurchaseBooking::quantityOf(const ReviewedPurchaseLine& line) {
    bool ok = false;
    // Only whole numbers parse here. Any other text, blank included, falls back to the scanned
    // quantity cut towards zero: 12.9 books 12, and 0.6 becomes 0, which refusal() turns down.
    const qint64 typed = line.quantityText.trimmed().toLongLong(&ok);
    if (ok) return double(typed);
    return std::trunc(line.item.quantity);
}

double ScannedPurchaseBooking::costOf(const ReviewedPurchaseLine& line) {
    return number(line.costText).value_or(line.item.costPrice);
}

double ScannedPurchaseBooking::mrpOf(const ReviewedPurchaseLine& line) {
    return number(line.mrpText).value_or(line.item.mrp);
}

QString ScannedPurchaseBooking::batchOf(const ReviewedPurchaseLine& line) {
    const QString batch = line.batchText.trimmed();
    return batch.isEmpty() ? kAutoBatch : batch;
}

int ScannedPurchaseBooking::selectedCount(const ReviewedPurchaseBill& bill) {
    int n = 0;
    for (const ReviewedPurchaseLine& line : bill.lines) n += line.selected ? 1 : 0;
    return n;
}

// Sums quantity times cost over the selected lines: 10 at 12.50 and 3 at 40 give 245. Nothing is
// validated here, so a line that refusal() would reject still counts.
double ScannedPurchaseBooking::estimatedTotal(const ReviewedPurchaseBill& bill) {
    double total = 0;
    for (const ReviewedPurchaseLine& line : bill.lines)
        if (line.selected) total += quantityOf(line) * costOf(line);
    return total;
}

std::optional<QString> ScannedPurchaseBooking::refusal(const ReviewedPurchaseBill& bill) {
    if (selectedCount(bill) == 0) return kNothingSelected;
    if (bill.supplierName.trimmed().isEmpty()) return kNameRequired;
    for (std::size_t i = 0; i < bill.lines.size(); ++i) {
        const ReviewedPurchaseLine& line = bill.lines[i];
        if (!line.selected) continue;
        const QString prefix = QStringLiteral("Line %1: ").arg(i + 1);
        // A receipt of no units, of parts of a unit or of units taken back would leave the batch,
        // the product and the supplier's balance wrong; a negative price is no price.
        const double quantity = quantityOf(line);
        // The finite test is needed by itself: NaN compares false with both bounds and would pass
        // them. The upper bound also matters later, as book() narrows this value to an int.
        if (!std::isfinite(quantity) || quantity < 1 || quantity > double(kMostUnits))
            return prefix + QStringLiteral("Enter a quantity from 1 to 1,000,000.");
        const double cost = costOf(line);
        if (!std::isfinite(cost) || cost < 0) return prefix + QStringLiteral("Enter a cost of 0 or more.");
        const double mrp = mrpOf(line);
        if (!std::isfinite(mrp) || mrp < 0) return prefix + QStringLiteral("Enter an MRP of 0 or more.");
        // Reached only with both prices finite and not negative; a price exactly at the limit is
        // accepted.
        if (cost > kMostUnitPrice || mrp > kMostUnitPrice) return prefix + kMisreadCost;
    }
    return std::nullopt;
}

// ---- The booking ---------------------------------------------------------------------------------

ScannedPurchaseBooking::Booked ScannedPurchaseBooking::book(const ReviewedPurchaseBill& bill) {
    if (!m_session.hasPermission(QStringLiteral("procurement_add"))) throw AppException(AppErrorHandler::kForbidden);
    if (const auto reason = refusal(bill)) throw ValidationException(*reason);
    bool anyNew = false;
    // Deselected lines do not count, so a bill whose unmatched lines are all deselected needs no
    // right to add products.
    for (const ReviewedPurchaseLine& line : bill.lines) anyNew = anyNew || (line.selected && !line.item.matchedProduct);
    // A new line becomes a catalogue product, which takes the right to add products; asked here,
    // the refusal comes before the supplier and the taxonomy are written and taken back again.
    if (anyNew && !m_session.hasPermission(QStringLiteral("inventory_add")))
        throw AppException(AppErrorHandler::kForbidden);

    const auto db = m_session.database();
    // Made before the transaction: the shop's taxonomy writer belongs to the open database.
    const std::shared_ptr<VendorTaxonomyService> taxonomy = anyNew ? m_taxonomy() : nullptr;
    const std::optional<QString> invoiceNumber = noneIfBlank(bill.invoiceNumber);
    const QString supplierName = bill.supplierName.trimmed();
    log(QStringLiteral("Booking %1 of %2 lines from %3")
            .arg(selectedCount(bill))
            .arg(bill.lines.size())
            .arg(supplierName));

    // This supplier is only a placeholder until bookSupplier() replaces it as the first step of
    // the transaction.
    Booked booked{Supplier(m_session.now()), {}};
    // An exception from any step undoes the supplier, taxonomy, products and receipts together.
    // The services called inside must therefore write through this same database.
    db->connection().transaction([&] {
        booked.supplier = bookSupplier(bill);
        // Two new lines of one name are one product: the later ones are received into it.
        std::map<QString, QString> madeByName;
        for (const ReviewedPurchaseLine& line : bill.lines) {
            if (!line.selected) continue;
            QString productId;
            if (line.item.matchedProduct) {
                productId = line.item.matchedProduct->productId;
            } else {
                // Normalised in the same way as in named(), so "Soap " and "soap" on one bill
                // share a key.
                const QString key = line.item.scannedItem.name.trimmed().toLower();
                auto made = madeByName.find(key);
                // Dereferencing the taxonomy is sound because a selected line without a match is
                // exactly what makes anyNew true. The product takes its prices and levels from the
                // first line of that name; a later line's cost and MRP reach only its own receipt.
                if (made == madeByName.end()) made = madeByName.emplace(key, newProductFor(line, *taxonomy)).first;
                productId = made->second;
            }
            BatchExpiryService::Receipt receipt;
            receipt.productId = productId;
            receipt.batchNumber = batchOf(line);
            receipt.expiryDate = line.expiryDate;
            receipt.invoiceNumber = invoiceNumber;
            // The cast loses nothing: quantityOf() yields whole numbers and refusal() has already
            // bounded them.
            receipt.quantity = int(quantityOf(line));
            receipt.costPrice = costOf(line);
            receipt.mrp = mrpOf(line);
            receipt.supplierId = booked.supplier.supplierId;
            receipt.receivedDate = m_session.now();
            // One batch is kept for each selected line, in bill order, even when several lines
            // receive the same product.
            booked.batches.push_back(m_batches.addBatch(receipt));
        }
    });
    log(QStringLiteral("✓ Booked %1 receipts for %2").arg(booked.batches.size()).arg(booked.supplier.supplierId));
    return booked;
}

Supplier ScannedPurchaseBooking::bookSupplier(const ReviewedPurchaseBill& bill) {
    const QString name = bill.supplierName.trimmed();
    // The values are positional and all of one type, so they must follow the field order of
    // PartyContact; a swapped pair would still compile.
    const PartyContact typed{noneIfBlank(bill.phone),   noneIfBlank(bill.email),    noneIfBlank(bill.gstNumber),
                             noneIfBlank(bill.address), noneIfBlank(bill.city),     noneIfBlank(bill.district),
                             noneIfBlank(bill.state),   noneIfBlank(bill.pincode)};
    if (!bill.linkedSupplier) {
        Supplier::CreateArgs args;
        args.supplierId = m_suppliers.generateSupplierId();
        args.name = name;
        args.vendorId = m_session.vendorId();
        args.createdBy = m_session.userId();
        args.contact = typed;
        Supplier supplier = Supplier::create(args, m_session.now());
        m_suppliers.saveSupplier(supplier);
        return supplier;
    }
    // The supplier as stored now, with what the pane changed: a field left blank keeps what the
    // shop knows of it rather than wipe it because the bill did not show it.
    auto stored = m_suppliers.getSupplierById(bill.linkedSupplier->supplierId);
    // Throwing here, as the transaction's first step, ends the booking before any product or
    // receipt is written.
    if (!stored) throw AppException(QStringLiteral("Supplier not found"));
    Supplier supplier = *stored;
    // Unlike the contact fields, the name is replaced unconditionally; refusal() has already ruled
    // out a blank one.
    supplier.name = name;
    const auto keep = [](std::optional<QString>& field, const std::optional<QString>& value) {
        if (value) field = value;
    };
    keep(supplier.phone, typed.phone);
    keep(supplier.email, typed.email);
    keep(supplier.gstNumber, typed.gstNumber);
    keep(supplier.address, typed.address);
    keep(supplier.city, typed.city);
    keep(supplier.district, typed.district);
    keep(supplier.state, typed.state);
    keep(supplier.pincode, typed.pincode);
    m_suppliers.saveSupplier(supplier);
    return supplier;
}

// Finds or creates the three taxonomy levels from the top down, since each lower level needs its
// parent's id, then creates the product and returns its id. A scan that names no levels lands in
// General under General under General. It runs inside the transaction of book(), so levels made
// here vanish if a later line fails.
QString ScannedPurchaseBooking::newProductFor(const ReviewedPurchaseLine& line, VendorTaxonomyService& taxonomy) {
    const AiScannedPurchaseItem& scanned = line.item.scannedItem;
    const QString category = level(scanned.category);
    const QString subCategory = level(scanned.subCategory);
    const QString productType = level(scanned.productType);
    const VendorTaxonomyService::CallerChecked checked;

    const auto categories = taxonomy.getCategories();
    const VendorCategoryRow* foundCategory = named(categories, category);
    const qint64 categoryId = foundCategory ? foundCategory->id : taxonomy.createCategory(category, checked).id;
    const auto subs = taxonomy.getSubcategories(categoryId);
    const VendorSubcategoryRow* foundSub = named(subs, subCategory);
    const qint64 subId = foundSub ? foundSub->id : taxonomy.createSubcategory(categoryId, subCategory, checked).id;
    // The searched list is a temporary, so the returned pointer may only be tested, not kept. No
    // id is needed from this level because the product stores the level names.
    if (!named(taxonomy.getProductTypes(subId), productType)) taxonomy.createProductType(productType, subId, checked);

    ProductService::NewProduct product;
    product.name = scanned.name.trimmed();
    product.category = category;
    product.subCategory = subCategory;
    product.productType = productType;
    product.gstRate = scanned.gstRate;
    product.hsnCode = scanned.hsnCode;
    product.unit = scanned.unit;
    product.costPrice = costOf(line);
    product.mrp = mrpOf(line);
    // A new product starts out selling at its MRP, typed or scanned.
    product.sellingPrice = product.mrp;
    product.sku = m_products.generateSKU();
    return m_products.createProduct(product).productId;
}

// ---- The automatic link ----------------------------------------------------------------------------

std::optional<Supplier> ScannedPurchaseBooking::automaticLink(const AiScannedSupplier& scanned) {
    // Linking reads the shop's suppliers; without the right to see them the bill names a new one.
    if (!m_session.hasPermission || !m_session.hasPermission(SupplierService::kViewRight)) return std::nullopt;
    // Searching by the code itself reaches every supplier that holds it; the exact test follows.
    if (const QString gstin = gstinKey(scanned.gstNumber); !gstin.isEmpty())
        for (const Supplier& s : m_suppliers.searchSuppliers(gstin))
            if (gstinKey(s.gstNumber) == gstin) return s;
    // A stored phone may be written with blanks, dashes or a prefix, which no text search sees
    // past: every live supplier is read, a page at a time, in name order.
    const QString phone = lastTenDigits(scanned.phone);
    // Going on with an empty key would match the first supplier whose own phone has no usable key.
    if (phone.isEmpty()) return std::nullopt;
    constexpr int kPage = 200;
    for (std::optional<PageKey> after;;) {
        const auto page = m_suppliers.getAllSuppliers(kPage, after);
        for (const Supplier& s : page)
            if (lastTenDigits(s.phone) == phone) return s;
        // A short page is the last one. With exactly 400 suppliers the third read comes back empty
        // and ends the search here, so page.back() below is never called on an empty page.
        if (int(page.size()) < kPage) return std::nullopt;
        after = SupplierService::pageAfter(page.back());
    }
}
