// The demo shop's bills on paper: tax invoice, challan, both rolls, the invoice text and both notes.
#include "bill_samples.h"

#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

#include "services/documents/pdf_service.h"
#include "services/purchasing/challan_service.h"

namespace {

// The demo shop of the stand-in cloud.
Vendor demoShop(const QDateTime& now) {
    Vendor v(now);
    v.vendorId = QStringLiteral("VND-DEMO01");
    v.businessName = QStringLiteral("DEMO Store");
    v.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    v.address = QStringLiteral("12 Market Road, Jayanagar");
    v.pincode = QStringLiteral("560041");
    v.state = QStringLiteral("Karnataka");
    v.phone = QStringLiteral("9876543210");
    return v;
}

// Builds one bill line and derives its money from the unit prices: two strips with an MRP of 56
// sold at 45 give a discount of 22 and an amount of 90. The rate is before tax, and all lines
// share one fixed expiry date.
InvoiceLineItem item(const QDateTime& now, const QString& name, const QString& batch, double quantity,
                     const QString& unit, double mrp, double rate, double gstRate, int warranty = 0) {
    InvoiceLineItem l(now);
    l.productName = name;
    l.batchNumber = batch;
    l.expiryDate = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
    l.orderedQuantity = quantity;
    l.unit = unit;
    l.mrp = mrp;
    l.rate = rate;
    l.discount = (mrp - rate) * quantity;
    l.amount = rate * quantity;
    l.gstRate = gstRate;
    // Dividing by 200 takes the percentage and halves it in one step: 90 at 12 % gives 5.40 for
    // each of the two taxes. Nothing is rounded here.
    l.cgst = l.sgst = l.amount * gstRate / 200;
    l.warrantyPeriodMonths = warranty;
    return l;
}

struct DemoBill {
    Invoice invoice;
    std::vector<InvoiceLineItem> lines;
};

DemoBill demoBill(const QDateTime& now, InvoiceStatus status) {
    DemoBill b{Invoice(now), {}};
    b.lines = {
        item(now, QStringLiteral("Paracetamol 500 mg"), QStringLiteral("PCM2401"), 2, QStringLiteral("strip"), 56, 45,
             12),
        item(now, QStringLiteral("Cough Syrup 100 ml"), QStringLiteral("CS0932"), 1, QStringLiteral("bottle"), 120, 108,
             12),
        item(now, QStringLiteral("Digital Thermometer"), QStringLiteral("DT77"), 1, QStringLiteral("piece"), 350, 315,
             18, 12),
        item(now, QStringLiteral("Vitamin C 500 mg chewable"), QStringLiteral("VC118"), 1.5, QStringLiteral("strip"),
             40, 36, 5),
    };
    Invoice& inv = b.invoice;
    inv.invoiceNo = QStringLiteral("DEMO/2603/0042");
    inv.status = status;
    inv.customerName = QStringLiteral("Ravi Kumar");
    inv.customerPhone = QStringLiteral("9000000001");
    // The sums add to what a new Invoice starts with, so they rely on its totals being zero. The
    // four lines come to 567 before tax and 41.58 for each tax.
    for (const InvoiceLineItem& l : b.lines) {
        inv.subtotal += l.amount;
        inv.cgst += l.cgst;
        inv.sgst += l.sgst;
    }
    // 567 + 83.16 is 650.16, stored as 650. The three sums keep their paise, so they need not add
    // up exactly to the total.
    inv.totalAmount = std::round(inv.subtotal + inv.cgst + inv.sgst);
    // Paid is derived from the rounded total so that paid and balance add up to it: 550 + 100 =
    // 650.
    inv.paidAmount = inv.totalAmount - 100;
    inv.balanceAmount = 100;
    inv.paymentMode = QStringLiteral("upi");
    return b;
}

bool write(const QDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QSaveFile file(path);
    // QSaveFile collects the bytes in a temporary file and puts it under the real name only on
    // commit, so a failure leaves an earlier file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        std::fprintf(stderr, "sample_documents: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

bool writeBillSamples(const QDir& dir, const QDateTime& now) {
    const Vendor shop = demoShop(now);
    const DemoBill sale = demoBill(now, InvoiceStatus::completed);
    const DemoBill draft = demoBill(now, InvoiceStatus::draft);
    using Layout = PdfService::InvoiceLayout;
    PrintSettings roll58;
    roll58.printerType = PrinterType::Thermal;
    roll58.thermalPaperWidth = ThermalPaperWidth::Mm58;
    PrintSettings roll80 = roll58;
    roll80.thermalPaperWidth = ThermalPaperWidth::Mm80;

    // The customer returns one of the two strips on the sale's first line. Name, batch and unit
    // are copied from that line, but the money is typed in: 45 at 12 % is 2.70 for each tax, 50.40
    // in all. A new rate in demoBill must be carried over here by hand.
    SalesReturn credit(now);
    credit.returnNo = QStringLiteral("SR-0007");
    credit.originalInvoiceNo = sale.invoice.invoiceNo;
    credit.customerName = sale.invoice.customerName;
    credit.reason = QStringLiteral("Damaged strip");
    SalesReturnLineItem returned(now);
    returned.productName = sale.lines[0].productName;
    // The batch is an optional value; item sets it on every line, so there is one to read here.
    returned.batchNumber = *sale.lines[0].batchNumber;
    returned.quantity = 1;
    returned.unit = sale.lines[0].unit;
    returned.rate = 45;
    returned.amount = 45;
    returned.gstRate = 12;
    returned.cgst = returned.sgst = 2.70;
    credit.subtotal = 45;
    credit.cgst = credit.sgst = 2.70;
    credit.totalAmount = 50.40;

    PurchaseReturn debit(now);
    debit.returnNo = QStringLiteral("PR-0003");
    debit.supplierName = QStringLiteral("Medico Distributors");
    debit.reason = QStringLiteral("Near expiry");
    PurchaseReturnLineItem sentBack(now);
    sentBack.productName = QStringLiteral("Cough Syrup 100 ml");
    sentBack.batchNumber = QStringLiteral("CS0932");
    sentBack.quantity = 6;
    sentBack.unit = QStringLiteral("bottle");
    // 6 bottles at a cost of 80 make 480; 12 % of that is 57.60, split into 28.80 twice, for a
    // total of 537.60. A changed quantity or rate means changing these amounts and those in debit.
    sentBack.costRate = 80;
    sentBack.amount = 480;
    sentBack.gstRate = 12;
    sentBack.cgst = sentBack.sgst = 28.80;
    debit.subtotal = 480;
    debit.cgst = debit.sgst = 28.80;
    debit.totalAmount = 537.60;

    ProcurementChallan order(now);
    order.challanNo = QStringLiteral("VND-DEMO01-K7Q-CHL/2503/00001");
    order.supplierName = QStringLiteral("Medico Distributors");
    std::vector<ChallanItem> ordered;
    // The range-for keeps this unnamed vector alive for the whole loop, so the bound references
    // stay valid. The third product has no generic name.
    for (const auto& [name, generic, unit, quantity] : std::vector<std::tuple<QString, QString, QString, int>>{
             {QStringLiteral("Paracetamol 500 mg"), QStringLiteral("Paracetamol"), QStringLiteral("strip"), 40},
             {QStringLiteral("Cough Syrup 100 ml"), QStringLiteral("Dextromethorphan"), QStringLiteral("bottle"), 12},
             {QStringLiteral("Cotton Roll 50 g"), QString(), QStringLiteral("piece"), 25}}) {
        ChallanItem i(now);
        i.productName = name;
        i.genericName = generic;
        i.unit = unit;
        i.orderQuantity = quantity;
        ordered.push_back(i);
    }

    const PrintSettings page{};
    // Each document is built only when its turn comes, and && ends the chain at the first failed
    // write: later ones are not built, while files already written stay. The tax invoice and both
    // rolls print the same sale under different settings; the draft goes only to the delivery
    // challan.
    return write(dir, "purchase_challan.pdf",
                 ChallanService::challanDocument(order, ordered, shop, now.date()).toPdf()) &&
           write(dir, "tax_invoice.pdf",
                 PdfService::invoiceDocument(sale.invoice, sale.lines, shop, page, Layout::TaxInvoice).toPdf()) &&
           write(dir, "delivery_challan.pdf",
                 PdfService::invoiceDocument(draft.invoice, draft.lines, shop, page, Layout::Challan).toPdf()) &&
           write(dir, "receipt_58mm.pdf",
                 PdfService::invoiceDocument(sale.invoice, sale.lines, shop, roll58, Layout::TaxInvoice).toPdf()) &&
           write(dir, "receipt_80mm.pdf",
                 PdfService::invoiceDocument(sale.invoice, sale.lines, shop, roll80, Layout::TaxInvoice).toPdf()) &&
           write(dir, "invoice_text.txt", PdfService::buildInvoiceText(sale.invoice, sale.lines, shop).toUtf8()) &&
           write(dir, "credit_note.pdf", PdfService::salesReturnDocument({returned}, credit, shop, page).toPdf()) &&
           write(dir, "debit_note.pdf", PdfService::purchaseReturnDocument({sentBack}, debit, shop, page).toPdf());
}
