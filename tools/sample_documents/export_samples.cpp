/*
 * Fills export documents with made-up shop records and saves them, the stock table both as a PDF
 * and as a workbook. writeExportSamples is the way in: it runs writeAll and turns a thrown
 * exception into a message and false. writeAll reads the clock once and uses that moment
 * throughout, then builds and saves one document after another, returning at the first that save
 * cannot write. The table, the workbook and the voucher share one letterhead made from the sample
 * shop, while the two reports are given the shop itself.
 */
#include "export_samples.h"

#include <QDir>
#include <QSaveFile>
#include <cstdio>
#include <exception>

#include "services/documents/procurement_audit_report.h"
#include "services/documents/table_document.h"
#include "services/documents/table_workbook.h"
#include "services/documents/export_names.h"
#include "services/documents/transaction_voucher.h"
#include "services/documents/user_performance_report.h"

namespace {

Vendor sampleShop(const QDateTime& now) {
    Vendor shop(now);
    shop.businessName = QStringLiteral("Asha General Stores");
    shop.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    shop.address = QStringLiteral("12 Main Road, Jayanagar, Bengaluru 560041");
    shop.phone = QStringLiteral("+91 98450 12345");
    return shop;
}

bool save(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QSaveFile file(path);
    // A short write counts as a failure too. Without a successful commit nothing appears under the
    // final name, and an older file there is kept.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "sample_documents: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The row loop picks from these with i % 8, so the divisor has to follow the number of names.
const char* const kProducts[] = {"Basmati Rice 5 kg", "Toor Dal 1 kg", "Sunflower Oil 1 L", "Jaggery 500 g",
                                 "Tea Powder 250 g",  "Rava 1 kg",     "Ghee 500 ml",       "Coriander Powder 100 g"};

bool writeAll(const QDir& dir) {
    const QDateTime now = QDateTime::currentDateTime();
    const Vendor shop = sampleShop(now);
    const ExportLetterhead letterhead = ExportLetterhead::from(shop);

    TableDocument::Content table;
    table.title = QStringLiteral("Stock Summary");
    table.subtitle = QStringLiteral("All categories");
    table.headers = {QStringLiteral("Product"), QStringLiteral("Batch"), QStringLiteral("Qty"), QStringLiteral("Cost"),
                     QStringLiteral("Value")};
    table.columnWidths = {3, 1.5, 1, 1, 1.2};
    // Copies the headers, so the table's must be filled in before this line for both formats to
    // show the same columns.
    TableWorkbook::Content book{QStringLiteral("Stock Summary"), table.headers, {}, std::nullopt};
    double total = 0;
    for (int i = 0; i < 60; ++i) {
        const QString product = QString::fromUtf8(kProducts[i % 8]);
        // Quantities run from 5 to 44 and costs end in .50. Row i = 23 is Coriander Powder, batch
        // B-123, with 6 units at 319.50, worth 1917.00. The PDF rows take these as formatted text,
        // the workbook rows as numbers.
        const qint64 quantity = 5 + (i * 7) % 40;
        const double cost = 20 + (i * 13) % 300 + 0.5;
        total += cost * double(quantity);
        table.rows.push_back({product, QStringLiteral("B-%1").arg(100 + i), QString::number(quantity),
                              QString::number(cost, 'f', 2), QString::number(cost * double(quantity), 'f', 2)});
        book.rows.push_back({product, QStringLiteral("B-%1").arg(100 + i), quantity, cost, cost * double(quantity)});
    }
    table.footer = QStringLiteral("Total stock value: ₹") + QString::number(total, 'f', 2);
    book.summaryLine = table.footer;
    if (!save(dir, TableDocument::fileName(table.title, now), TableDocument::build(table, letterhead, now).toPdf()))
        return false;
    const QString workbook = ExportNames::fileName(book.title, now, QStringLiteral(".xlsx"));
    if (!save(dir, workbook, TableWorkbook::bytes(book, letterhead, now))) return false;

    FinancialTransaction tx(now.addDays(-1));
    tx.transactionId = QStringLiteral("TXN-20261214-0042");
    tx.type = FinancialTransactionType::paymentReceived;
    tx.entityType = EntityType::customer;
    tx.entityName = QStringLiteral("Ravi Kumar");
    tx.creditAmount = 1234567.5;
    tx.referenceNo = QStringLiteral("INV-2412-0007");
    tx.paymentMode = QStringLiteral("upi");
    tx.bankAccountName = QStringLiteral("Current Account ••4521");
    tx.description = QStringLiteral("Part payment against the November bills.");
    if (!save(dir, QStringLiteral("transaction_voucher.pdf"), TransactionVoucher::build(tx, letterhead, now).toPdf()))
        return false;

    ProductBatch batch(now.addDays(-30));
    // The slash matters if the number goes into the file name: left as it is, dir.filePath would
    // point into a subfolder.
    batch.batchNumber = QStringLiteral("B/12 A");
    batch.supplierId = QStringLiteral("SUP-9");
    batch.invoiceNumber = QStringLiteral("PI-7781");
    batch.costPrice = 42.5;
    batch.mrp = 60;
    // The counts balance: 84 available, 6 reserved and 30 sold make the 120 received. Keep that
    // sum when changing one of them.
    batch.quantityReceived = 120;
    batch.quantityAvailable = 84;
    batch.quantityReserved = 6;
    batch.quantitySold = 30;
    batch.expiryDate = now.addDays(90);
    batch.manufacturingDate = now.addDays(-60);
    Product product(now);
    product.name = QStringLiteral("Toor Dal 1 kg");
    Supplier supplier(now);
    supplier.name = QStringLiteral("Kaveri Traders");
    if (!save(dir, ProcurementAuditReport::proposedFileName(batch),
              ProcurementAuditReport::build({batch, product, supplier, shop}, now).toPdf()))
        return false;

    // The period runs from the first of the current month to today, so on the first both ends are
    // the same day. The empty list is filled by the loop below.
    UserPerformanceDocument::Input performance{QDate(now.date().year(), now.date().month(), 1), now.date(), {}, shop};
    const char* const names[] = {"Asha Rao", "Vikram Shetty", "Meena Iyer", "Farhan Ali"};
    const char* const roles[] = {"admin", "manager", "cashier", "delivery_person"};
    // Each user does less than the one before but picks and delivers more: the last has 13
    // invoices, 3 new customers, 18 picked and 15 delivered. Further users need an entry in both
    // arrays and new formulas, since at i = 5 the invoice count would be -5.
    for (int i = 0; i < 4; ++i) {
        User user(now);
        user.fullName = QString::fromUtf8(names[i]);
        user.role = QString::fromUtf8(roles[i]);
        UserPerformanceReport report(user);
        report.invoicesCreated = 40 - i * 9;
        report.totalRevenue = 185000.75 - i * 41000;
        report.totalProfit = 21000 - i * 4800;
        report.customersCreated = 12 - i * 3;
        report.invoicesPicked = i * 6;
        report.invoicesDelivered = i * 5;
        performance.reports.push_back(report);
    }
    return save(dir, UserPerformanceDocument::proposedFileName(performance.firstDay, performance.lastDay),
                UserPerformanceDocument::build(performance, now).toPdf());
}

} // namespace

bool writeExportSamples(const QDir& dir) {
    try {
        // Files saved before an exception stay in the directory; only the result tells the caller
        // that the set is incomplete.
        return writeAll(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample_documents: %s\n", e.what());
        return false;
    }
}
