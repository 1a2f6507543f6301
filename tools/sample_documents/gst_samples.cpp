// The GSTR-1 and GSTR-3B workbooks of a sample month: four bills and one goods receipt made up in
// memory (a consumer, two registered buyers, one of them across states), not read from any shop.
#include "gst_samples.h"

#include <QSaveFile>
#include <cstdio>
#include <exception>

#include "services/documents/gst_workbooks.h"

namespace {

Vendor demoShop(const QDateTime& now) {
    Vendor v(now);
    v.vendorId = QStringLiteral("VND-DEMO01");
    v.businessName = QStringLiteral("DEMO Store");
    v.gstNumber = QStringLiteral("29ABCDE1234F1ZW");
    v.state = QStringLiteral("Karnataka");
    return v;
}

// One made-up bill in short form, expanded by addSale. The day counts from 1, and a null gstin
// marks a buyer without a registration.
struct Sale {
    const char* number;
    int day;
    const char* customer;
    const char* gstin;
    bool interState;
    std::vector<std::tuple<const char*, const char*, double, double, double>> lines; // name, HSN, qty, rate, GST %
};

void addSale(GstPeriodDocuments& d, const QDate& month, const Sale& s) {
    // The month is passed as its first day, so day 1 adds nothing and day 5 adds four days.
    const QDateTime date(month.addDays(s.day - 1), QTime(11, 30));
    Invoice inv(date);
    inv.invoiceId = QStringLiteral("VND-DEMO01-INV-") + QString::fromLatin1(s.number);
    inv.invoiceNo = QString::fromLatin1(s.number);
    inv.vendorId = QStringLiteral("VND-DEMO01");
    inv.customerName = QString::fromUtf8(s.customer);
    if (s.gstin) inv.customerGst = QString::fromLatin1(s.gstin);
    // Set only for a sale across states; Kerala differs from the demo shop's own state, Karnataka,
    // in agreement with the IGST charged below.
    if (s.interState) inv.deliveryState = QStringLiteral("Kerala");
    inv.status = InvoiceStatus::completed;
    std::vector<GstSaleLine> lines;
    int n = 0;
    for (const auto& [name, hsn, quantity, rate, gst] : s.lines) {
        InvoiceLineItem l(date);
        l.lineItemId = inv.invoiceId + QStringLiteral("-%1").arg(++n);
        l.invoiceId = inv.invoiceId;
        l.productId = QString::fromUtf8(name);
        l.productName = QString::fromUtf8(name);
        l.hsnCode = QString::fromLatin1(hsn);
        l.orderedQuantity = l.deliveredQuantity = quantity;
        l.rate = rate;
        l.amount = GstWorkbooks::fix2(quantity * rate);
        l.gstRate = gst;
        // The tax is worked out on the line amount and then charged either whole as IGST or in two
        // halves, never both. Two thermometers at 315 make 630, and 18 % is 113.40, so 56.70 each
        // for CGST and SGST; 50 strips at 40 across states make 2000 with 240 of IGST.
        const double tax = GstWorkbooks::fix2(l.amount * gst / 100);
        if (s.interState) {
            l.igst = tax;
        } else {
            l.cgst = GstWorkbooks::fix2(tax / 2);
            l.sgst = GstWorkbooks::fix2(tax / 2);
        }
        inv.subtotal += l.amount;
        inv.cgst += l.cgst;
        inv.sgst += l.sgst;
        inv.igst += l.igst;
        // The line is given away here, so its amounts must be added to the invoice before this
        // call.
        lines.push_back(GstSaleLine::of(std::move(l)));
    }
    inv.totalAmount = inv.subtotal + inv.cgst + inv.sgst + inv.igst;
    // The invoice is moved from as well: its totals must be complete and its id already copied
    // into the lines. The lines are attached to the bill afterwards, before the bill itself is
    // handed over.
    GstBill bill = GstBill::of(std::move(inv));
    bill.lines = std::move(lines);
    d.addInvoice(std::move(bill));
}

bool save(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "sample_documents: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

bool writeGstSamples(const QDir& dir, const QDateTime& now) {
    // The sample month is the one that holds now, so early in a month some bills are dated later
    // than today.
    const QDate month(now.date().year(), now.date().month(), 1);
    GstPeriodDocuments d;
    d.from = GstPeriodDocuments::monthStart(month.month(), month.year());
    d.to = GstPeriodDocuments::monthEnd(month.month(), month.year());
    const std::vector<Sale> sales{
        {"DEMO/0042", 2, "Ravi Kumar", nullptr, false,
         {{"Paracetamol 500 mg", "3004", 2, 45, 12}, {"Vitamin C 500 mg chewable", "3004", 1.5, 36, 5}}},
        {"DEMO/0043", 5, "Sri Clinic", "29AAACQ1234K1ZF", false,
         {{"Cough Syrup 100 ml", "3004", 10, 108, 12}, {"Digital Thermometer", "9025", 2, 315, 18}}},
        {"DEMO/0044", 9, "Kochi Pharma", "32ABCDE1234F1Z9", true, {{"Paracetamol 500 mg", "3004", 50, 40, 12}}},
        {"DEMO/0045", 12, "Walk-in", nullptr, false, {{"Hand Sanitiser 500 ml", "3808", 3, 90, 18}}},
    };
    for (const Sale& s : sales) addSale(d, month, s);
    // 200 units at ₹30 and 12 %: the supplier's bill of ₹6,720.00.
    GstReceipt batch;
    batch.batchId = QStringLiteral("VND-DEMO01-B-1");
    batch.productId = QStringLiteral("Paracetamol 500 mg");
    batch.supplierId = QStringLiteral("SUP-1");
    // The amount includes the tax: 6000 for the goods and 720 on top.
    batch.amount = 6720;
    batch.date = QDateTime(month.addDays(3), QTime(10, 0));
    batch.gstRate = 12;
    d.receipts.push_back(batch);

    GstLookups k;
    k.shop = demoShop(now);
    Product product(now);
    // The lookups are keyed by id, so product and supplier take theirs from the receipt; an id
    // typed differently would not be found. The product id is also the one addSale gives the
    // Paracetamol lines, as it uses the name for both.
    product.productId = batch.productId;
    product.gstRate = 12;
    k.products.insert(product.productId, product);
    Supplier supplier(now);
    supplier.supplierId = batch.supplierId;
    supplier.name = QStringLiteral("Bengaluru Pharma Distributors");
    supplier.gstNumber = QStringLiteral("29ABCDE1234F1ZW");
    supplier.state = QStringLiteral("Karnataka");
    k.suppliers.insert(supplier.supplierId, supplier);

    try {
        GstReportData report(month.month(), month.year());
        // Both flags are true because the shop in the lookups has a GSTIN and a state; they need
        // to change together with demoShop.
        report.hasGstin = report.hasState = true;
        // Adds the month's documents to the report, so it must run before the GSTR-3B bytes are
        // made from it. The GSTR-1 data is computed separately from the same documents and
        // lookups.
        GstComputation::addMonth(report, d, k);
        const Gstr1Data gstr1 = GstComputation::gstr1(month.month(), month.year(), d, k);
        return save(dir, GstWorkbooks::gstr1FileName(month.month(), month.year()), GstWorkbooks::gstr1Bytes(gstr1)) &&
               save(dir, GstWorkbooks::gstr3BFileName(report), GstWorkbooks::gstr3BBytes(report, 0, 0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample_documents: the GST workbooks failed: %s\n", e.what());
        return false;
    }
}
