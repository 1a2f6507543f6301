// The first bill after an opening, rehearsed while the counter is quiet: the writer compiles every
// statement a bill runs and reads the pages of the tables a bill reaches once, beforehand, so the
// customer's first bill costs about what the next ones do. Nothing of it is kept.
#include "services/billing/invoice_service.h"

#include <QUuid>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "database/report_reads.h"
#include "services/billing/sale_rules.h"
#include "services/inventory/gst_rate_rules.h"
#include "utils/app_exception.h"
#include "utils/money.h"

namespace {

// The newest batches in stock looked at for the lines, each of a batch whose product may be sold
// today; as many lines as a counter's bill often has, so the statements of that many are compiled.
constexpr int kBatchesLookedAt = 20;
constexpr std::size_t kLines = 3;

} // namespace

std::optional<InvoiceService::NewInvoice> InvoiceService::rehearsalBill(AppDatabase& db) {
    const QString vendorId = m_deps.session.vendorId();
    const QDateTime now = m_deps.session.now();
    // What it sells is read beside the counter's writes, never on the writer.
    const ReportReads reads;
    std::vector<ProductBatchRow> batches = db.productDao().getNewestBatchesInStock(vendorId, now, kBatchesLookedAt);
    QStringList productIds;
    for (const ProductBatchRow& b : batches) productIds << b.productId;
    QHash<QString, Product> products;
    for (const ProductRow& p : db.productDao().getProductsByIds(vendorId, productIds))
        if (!p.isDeleted) products.insert(p.productId, ProductRowMapper::toModel(p));
    NewInvoice bill;
    BillTotals totals;
    for (const ProductBatchRow& row : batches) {
        if (bill.items.size() == kLines) break;
        const auto product = products.constFind(row.productId);
        if (product == products.constEnd() || !GstRateRules::inForce(product->gstRate, now.date())) continue;
        const ProductBatch batch = ProductBatchRowMapper::toModel(row);
        const double price = SaleRules::unitPriceFor(*product, batch);
        if (!(price > 0)) continue;
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = vendorId + QStringLiteral("-LI-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        a.productId = product->productId;
        a.productName = product->name;
        a.orderedQuantity = 1;
        a.gstRate = product->gstRate;
        a.mrp = batch.mrp;
        a.rate = price / (1 + product->gstRate.value_or(0) / 100);
        InvoiceLineItem line = InvoiceLineItem::create(a, now);
        line.batchId = batch.batchId;
        line.batchNumber = batch.batchNumber;
        totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
        bill.items.push_back(std::move(line));
    }
    if (bill.items.empty()) return std::nullopt;
    bill.customerId = kWalkInCustomerId;
    bill.customerName = QStringLiteral("Walk-in Customer");
    if (const auto customer = db.customerDao().getNewestCustomerWithinCredit(vendorId)) {
        bill.customerId = customer->customerId;
        bill.customerName = customer->name;
    }
    bill.status = InvoiceStatus::completed;
    bill.paymentMode = QStringLiteral("Cash");
    bill.paidAmount = totals.total().rupees();
    return bill;
}

InvoiceService::Rehearsal InvoiceService::rehearseBill(const std::function<bool()>& stop) {
    if (!m_deps.session.hasPermission || !m_deps.session.hasPermission(QStringLiteral("sales_add_invoice")))
        return Rehearsal::none;
    const auto db = m_deps.session.database();
    try {
        const std::optional<NewInvoice> bill = rehearsalBill(*db);
        if (!bill) return Rehearsal::none;
        if (stop()) return Rehearsal::gaveWay;
        Drafted drafted = draftOf(*bill);
        // No hub is asked: what it would hold for the bill could not be given back before another
        // counter's bill met it.
        const bool done =
            db->connection().rehearse([&] { db->connection().allOrNothing([&] { writeBill(*db, drafted); }); }, stop);
        return done ? Rehearsal::rehearsed : Rehearsal::gaveWay;
    } catch (const ValidationException&) {
        // Newest stock that cannot be sold as it stands (a rule of the day): the first bill is left
        // to warm the writer itself.
        return Rehearsal::none;
    } catch (const InsufficientStockException&) {
        return Rehearsal::none; // sold out since it was read
    }
}
