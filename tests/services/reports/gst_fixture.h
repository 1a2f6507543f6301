/*
 * Builds a GstService whose dependencies are callbacks into the fixture, so a test can change the
 * shop, the clock, the connection or the refused rights after SetUp and the service meets the
 * change at its next call. Bills are made in two steps: bill() works out the invoice and remembers
 * its lines by invoice id, then store() or storeInCloud() writes both, which leaves room to alter
 * the header in between. Batches are likewise built first and stored after, while returns,
 * products and parties are inserted at once. Bills and returns share one tax routine, so their
 * totals agree with their lines.
 */
#pragma once

// A shop in Karnataka with a GSTIN over a keyed database, a fixed device clock and the stand-in
// cloud's history, and the few documents the GST figures are made of, written as the counter
// writes them.

#include "database/core/table_ops.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "services/reports/gst_service.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/sync/sync_cloud_fixture.h"
#include "utils/round.h"

namespace gst_test {

// A GSTIN begins with the state's code and ends with a check character over the rest. That is why
// the two differ at both ends, 29 with W and 32 with 9, and why editing one digit breaks the
// number.
inline const QString kShopGstin = QStringLiteral("29ABCDE1234F1ZW");   // Karnataka, check digit holds
inline const QString kKeralaGstin = QStringLiteral("32ABCDE1234F1Z9"); // Kerala, check digit holds

// Local time. The default of ten in the morning keeps the date the same in UTC for zones up to ten
// hours ahead; in India it is 04:30 UTC.
inline QDateTime at(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

class GstTest : public sync_cloud_test::SyncCloudTest {
protected:
    void SetUp() override {
        // Has to come first, since the lines below use the base's clock and its demo vendor.
        SyncCloudTest::SetUp();
        // Late enough that March 2025 is a local month.
        clock.set(at(2025, 6, 15));
        shop.vendorId = vendor();
        shop.businessName = QStringLiteral("Asha Medicals");
        shop.gstNumber = kShopGstin;
        shop.state = QStringLiteral("Karnataka");
        GstService::Dependencies d;
        d.session.database = [this] { return lent(); };
        d.session.vendorId = [this] { return vendor(); };
        d.session.userId = [] { return QStringLiteral("U1"); };
        // Everything is allowed except the keys a test puts into refused.
        d.session.hasPermission = [this](const QString& key) { return !refused.contains(key); };
        d.session.now = [this] { return clock.now(); };
        d.currentVendor = [this]() -> std::optional<Vendor> {
            if (!hasShop) return std::nullopt;
            return shop;
        };
        // Lends a plain pointer that sync goes on owning; it is null while sync is empty.
        d.history = [this]() -> HistoricalJournalSource* { return sync.get(); };
        d.isOnline = [this] { return online.load(); };
        // A shared_ptr built on an empty owner points at the clock without owning it, so nothing
        // tries to delete a member. The clock lives in the base class and so outlasts gst.
        d.deviceClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>(), &clock);
        gst = std::make_unique<GstService>(std::move(d));
    }

    QString vendor() const { return demo.vendorId; }

    // A rate of nullopt is stored as no rate at all, which is not the same as a rate of 0.
    void addProduct(const QString& id, std::optional<double> rate, bool hsnApplicable = true,
                    const QString& hsn = QStringLiteral("3004")) {
        Product p(clock.now());
        p.productId = id;
        p.vendorId = vendor();
        p.name = QStringLiteral("Product ") + id;
        p.gstRate = rate;
        p.hsnApplicable = hsnApplicable;
        p.hsnCode = hsn;
        sql::insert(conn(), ProductMapper::toCompanion(p));
    }
    // Changes the product alone. Bill lines carry their own copy of the rate, so bills made
    // earlier keep the tax they were given.
    void setProductRate(const QString& id, double rate) {
        conn().execute(QStringLiteral("UPDATE products SET gst_rate = ? WHERE product_id = ?"), {rate, id});
    }
    void addSupplier(const QString& id, std::optional<QString> gstin, const QString& state) {
        Supplier s(clock.now());
        s.supplierId = id;
        s.vendorId = vendor();
        s.name = QStringLiteral("Supplier ") + id;
        s.gstNumber = std::move(gstin);
        s.state = state;
        sql::insert(conn(), SupplierMapper::toCompanion(s));
    }
    // Unlike a supplier, a customer may lack a state; without a GSTIN it stands for an
    // unregistered buyer.
    void addCustomer(const QString& id, std::optional<QString> state, std::optional<QString> gstin = std::nullopt) {
        Customer c(clock.now());
        c.customerId = id;
        c.vendorId = vendor();
        c.name = QStringLiteral("Customer ") + id;
        c.state = std::move(state);
        c.gstNumber = std::move(gstin);
        sql::insert(conn(), CustomerMapper::toCompanion(c));
    }

    // The amount is before tax. With igst set the whole tax goes to IGST, otherwise it is halved
    // between CGST and SGST.
    struct Line {
        double amount;
        double rate;
        QString productId = QStringLiteral("P1");
        QString hsn = QStringLiteral("3004");
        bool igst = false;
    };
    // A bill with its lines, tax as billing splits it; the total is the amount plus the tax.
    Invoice bill(const QString& no, const QDateTime& date, const std::vector<Line>& lines,
                 std::optional<QString> gstin = std::nullopt, const QString& customerId = QStringLiteral("C1")) {
        Invoice inv(date);
        // The id is derived from the number, so bills in one test need different numbers: a second
        // one with the same number would replace the remembered lines of the first.
        inv.invoiceId = QStringLiteral("ID-") + no;
        inv.invoiceNo = no;
        inv.vendorId = vendor();
        inv.invoiceDate = date;
        inv.customerId = customerId;
        inv.customerName = QStringLiteral("Customer ") + customerId;
        inv.customerGst = std::move(gstin);
        inv.status = InvoiceStatus::completed;
        std::vector<InvoiceLineItem> items;
        int n = 0;
        for (const Line& l : lines) {
            InvoiceLineItem item(date);
            item.lineItemId = inv.invoiceId + QStringLiteral("-L%1").arg(++n);
            item.invoiceId = inv.invoiceId;
            item.vendorId = vendor();
            item.productId = l.productId;
            item.productName = QStringLiteral("Product ") + l.productId;
            item.hsnCode = l.hsn;
            item.unit = QStringLiteral("strip");
            // With a quantity of one, a line's rate and its amount are the same figure, as taxInto
            // sets them.
            item.orderedQuantity = item.deliveredQuantity = 1;
            taxInto(item, l, inv);
            items.push_back(item);
        }
        // Right only after the loop, when taxInto has added up every line: one line of 100 at 5
        // percent gives 100 + 2.5 + 2.5 = 105.
        inv.totalAmount = inv.subtotal + inv.cgst + inv.sgst + inv.igst;
        m_lines[inv.invoiceId] = items;
        return inv;
    }
    // A line taxed as billing splits it, added into its document's totals.
    template <class Item, class Document>
    static void taxInto(Item& item, const Line& l, Document& document) {
        item.rate = item.amount = l.amount;
        item.gstRate = l.rate;
        const double tax = l.amount * l.rate / 100;
        if (l.igst)
            item.igst = tax;
        else
            item.cgst = item.sgst = tax / 2;
        document.subtotal += item.amount;
        document.cgst += item.cgst;
        document.sgst += item.sgst;
        document.igst += item.igst;
    }
    void store(const Invoice& inv) {
        sql::insert(conn(), InvoiceMapper::toCompanion(inv));
        // Lines are found by invoice id, so changing the id after bill() would store the header
        // without them: the lookup makes an empty list for an unknown key.
        for (const InvoiceLineItem& l : m_lines[inv.invoiceId])
            sql::insert(conn(), InvoiceLineItemMapper::toCompanion(l));
    }
    // Sends the header and its lines as one JSON object, where store() writes them as separate
    // rows.
    void storeInCloud(const Invoice& inv) {
        backUpElsewhere(
            QStringLiteral("invoices"),
            ChangeSetEncoders::invoiceWithItemsToJson(inv, m_lines[inv.invoiceId]).toJsonValue().toObject());
    }
    // A completed sales return of this date against the bill of `invoiceId` (stored or not), each
    // line taxed as billing splits it.
    void storeReturn(const QString& no, const QString& invoiceId, const QDateTime& date,
                     const std::vector<Line>& lines) {
        SalesReturn ret(date);
        ret.returnId = QStringLiteral("RET-") + no;
        ret.returnNo = no;
        // To point at a bill made by bill(), pass its id, which is "ID-" and the number, not the
        // number alone.
        ret.originalInvoiceId = invoiceId;
        ret.originalInvoiceNo = invoiceId;
        ret.vendorId = vendor();
        ret.customerId = QStringLiteral("C1");
        ret.customerName = QStringLiteral("Customer C1");
        // The lines are inserted before the return itself, whose totals are known only once the
        // last line has been added.
        for (const Line& l : lines) {
            SalesReturnLineItem item(date);
            item.returnId = ret.returnId;
            item.vendorId = vendor();
            item.productId = l.productId;
            item.productName = QStringLiteral("Product ") + l.productId;
            item.unit = QStringLiteral("strip");
            item.quantity = 1;
            taxInto(item, l, ret);
            sql::insert(conn(), SalesReturnLineItemMapper::toCompanion(item));
        }
        ret.totalAmount = ret.subtotal + ret.cgst + ret.sgst + ret.igst;
        sql::insert(conn(), SalesReturnMapper::toCompanion(ret));
    }
    // Only builds the batch, with nothing sold from it yet; pass it to store() to write it along
    // with its purchase.
    ProductBatch batch(const QString& id, const QString& productId, const QString& supplierId, int quantity,
                       double cost, const QDateTime& received, std::optional<double> rate) {
        ProductBatch b(received);
        b.batchId = id;
        b.productId = productId;
        b.batchNumber = id;
        b.supplierId = supplierId;
        b.quantityReceived = b.quantityAvailable = quantity;
        b.costPrice = cost;
        b.receivedDate = received;
        b.vendorId = vendor();
        b.gstRate = rate;
        return b;
    }
    // The batch and the supplier's purchase its receipt made (goods plus tax, dated as received).
    void store(const ProductBatch& b) {
        sql::insert(conn(), ProductBatchMapper::toCompanion(b));
        // Goods and tax are rounded separately and then added: 10 pieces at 100 with 5 percent
        // make 1000 + 50 = 1050. A batch without a rate is bought at the goods value alone.
        const double value = b.costPrice * b.quantityReceived;
        receipt(QStringLiteral("PUR-") + b.batchId, b.batchId, b.supplierId, b.receivedDate,
                round2(value) + round2(value * b.gstRate.value_or(0) / 100));
    }
    // One more receipt into a batch already stored (a top-up), with its own supplier and date.
    void receipt(const QString& id, const QString& batchId, const QString& supplierId, const QDateTime& date,
                 double amount, bool deleted = false) {
        // The purchase is a credit to the supplier, tied to the batch through referenceId. Its
        // supplier and date may differ from the batch's own, and deleted stores it as an already
        // deleted entry.
        FinancialTransaction t(date);
        t.transactionId = id;
        t.vendorId = vendor();
        t.type = FinancialTransactionType::purchase;
        t.entityType = EntityType::supplier;
        t.entityId = supplierId;
        t.entityName = QStringLiteral("Supplier ") + supplierId;
        t.creditAmount = amount;
        t.referenceId = batchId;
        t.isDeleted = deleted;
        sql::insert(conn(), FinancialTransactionMapper::toCompanion(t));
    }

    std::unique_ptr<GstService> gst;
    // Filled in by SetUp and copied out at each call, so a test may edit it at any time; setting
    // hasShop to false makes the service see no vendor.
    Vendor shop{QDateTime::fromMSecsSinceEpoch(0)};
    bool hasShop = true;
    QSet<QString> refused;

private:
    // Invoice lines by invoice id, kept from bill() until the invoice is stored or sent to the
    // cloud.
    QHash<QString, std::vector<InvoiceLineItem>> m_lines;
};

} // namespace gst_test
