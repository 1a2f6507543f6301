// A month holding each kind of supply, read three ways: the report, the GSTR-1 and GSTR-3B
// workbooks read back from their files, and the GSTR-1 tables of the return screen. All three
// must put every bill and note in the same table and agree with the documents to the paisa.

#include "gst_return_fixture.h"

#include <QTableWidget>
#include <cmath>

#include "database/daos/customer_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "providers/inventory_services.h"
#include "providers/report_services.h"
#include "services/documents/gst_workbooks.h"
#include "services/inventory/batch_expiry_service.h"
#include "support/xlsx_reader.h"
#include "utils/round.h"

using namespace gst_screen;

namespace {

// The first two digits of a GSTIN are the state code, 29 for Karnataka and 32 for Kerala, so these
// constants have to agree with the states given to the customers and with the places of supply
// expected below.
const QString kKaGstin = QStringLiteral("29AAKFA1234C1ZW");
const QString kKlGstin = QStringLiteral("32ABCDE1234F1Z9");

// Helpers that store a month of documents and read tables back. Sales and returns are written
// straight through the DAOs, with their tax worked out here, so the expected figures do not lean
// on the billing code; receipts go through the batch service. Each sale and return also adds to
// the running totals below, which the test then holds against the report, so a document stored
// another way has to be added to them by hand.
class GstMonthTablesTest : public GstReturnScreenTest {
protected:
    // Both state and GSTIN may be absent. The GSTIN decides between a registered and an
    // unregistered buyer, while a missing state leaves the place of supply to be settled without
    // the customer's help.
    void customer(const QString& id, const std::optional<QString>& state, const std::optional<QString>& gstin) {
        Customer c(ctx().clock().now());
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Customer ") + id;
        c.state = state;
        c.gstNumber = gstin;
        db().customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
    }
    // A completed bill of one line, its tax split as billing splits it.
    Invoice bill(const QString& no, int day, const QString& customerId, const std::optional<QString>& gstin,
                 double amount, double rate, bool igst) {
        // The month is fixed to February 2026, so the day has to lie between 1 and 28; nothing
        // here checks it.
        const QDateTime at(QDate(2026, 2, day), QTime(11, 0));
        Invoice inv(at);
        inv.invoiceId = QStringLiteral("ID-") + no;
        inv.invoiceNo = no;
        inv.vendorId = kVendor;
        inv.invoiceDate = at;
        inv.customerId = customerId;
        inv.customerName = QStringLiteral("Customer ") + customerId;
        inv.customerGst = gstin;
        inv.status = InvoiceStatus::completed;
        InvoiceLineItem item(at);
        item.lineItemId = inv.invoiceId + QStringLiteral("-L1");
        item.invoiceId = inv.invoiceId;
        item.vendorId = kVendor;
        item.productId = QStringLiteral("P1");
        item.productName = QStringLiteral("Paracetamol");
        item.hsnCode = QStringLiteral("3004");
        item.unit = QStringLiteral("strip");
        item.orderedQuantity = item.deliveredQuantity = 1;
        item.rate = item.amount = amount;
        item.gstRate = rate;
        // Tax is rounded to the paisa before it is split, and each half is rounded again. 1000 at
        // 18 % gives 180, so 90 CGST and 90 SGST, or 180 IGST when the supply crosses the state
        // line. The unused heads are not assigned.
        const double tax = round2(amount * rate / 100);
        if (igst)
            item.igst = tax;
        else
            item.cgst = item.sgst = round2(tax / 2);
        inv.subtotal = amount;
        inv.cgst = item.cgst;
        inv.sgst = item.sgst;
        inv.igst = item.igst;
        // The total is added up from the stored tax heads, not from the unsplit tax, so the bill
        // agrees with its own line even where rounding the halves shifts a paisa. This total is
        // what places an unregistered interstate bill on one side or the other of the large-bill
        // limit.
        inv.totalAmount = amount + item.cgst + item.sgst + item.igst;
        db().invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(inv));
        db().invoiceDao().upsertLineItem(InvoiceLineItemMapper::toCompanion(item));
        // Running totals are of taxable value, before tax. A bill at 0 % counts in both sold and
        // nil, so taxed sales are the difference of the two.
        sold += amount;
        if (rate == 0) nil += amount;
        return inv;
    }
    // A return of part of a bill's line, taxed as that line was.
    void giveBack(const QString& no, int day, const Invoice& of, double amount, double rate, bool igst) {
        const QDateTime at(QDate(2026, 2, day), QTime(15, 0));
        SalesReturn r(at);
        r.returnId = QStringLiteral("RID-") + no;
        r.returnNo = no;
        r.originalInvoiceId = of.invoiceId;
        r.originalInvoiceNo = of.invoiceNo;
        r.vendorId = kVendor;
        r.returnDate = at;
        r.customerId = of.customerId;
        r.customerName = of.customerName;
        SalesReturnLineItem l(at);
        l.returnId = r.returnId;
        l.vendorId = kVendor;
        l.productId = QStringLiteral("P1");
        l.productName = QStringLiteral("Paracetamol");
        l.unit = QStringLiteral("strip");
        l.quantity = 1;
        l.rate = l.amount = amount;
        l.gstRate = rate;
        const double tax = round2(amount * rate / 100);
        if (igst)
            l.igst = tax;
        else
            l.cgst = l.sgst = round2(tax / 2);
        r.subtotal = amount;
        r.cgst = l.cgst;
        r.sgst = l.sgst;
        r.igst = l.igst;
        r.totalAmount = amount + l.cgst + l.sgst + l.igst;
        db().returnsDao().upsertSalesReturn(SalesReturnMapper::toCompanion(r));
        db().returnsDao().upsertSalesReturnLineItem(SalesReturnLineItemMapper::toCompanion(l));
        // Returned value is kept apart from sold, as a positive amount, because the report gives
        // gross sales and returns separately while the tables mostly give the net.
        returned += amount;
        if (rate == 0) nilReturned += amount;
    }
    void supplier(const QString& id, const QString& state, const std::optional<QString>& gstin) {
        Supplier s(ctx().clock().now());
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = QStringLiteral("Supplier ") + id;
        s.state = state;
        s.gstNumber = gstin;
        db().supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
    }
    // Cost is per unit, so 10 at 100 is a purchase of 1000. No receipt date is passed: the month a
    // receipt falls in follows the terminal's clock, which the test moves on before the top-up.
    // Giving a batch number already in stock is expected to return that same batch.
    ProductBatch receive(const QString& number, int quantity, double cost, const QString& supplierId) {
        BatchExpiryService::Receipt r;
        r.productId = QStringLiteral("P1");
        r.batchNumber = number;
        r.expiryDate = QDateTime(QDate(2027, 12, 31), QTime(0, 0));
        r.quantity = quantity;
        r.costPrice = cost;
        r.mrp = cost * 2;
        r.supplierId = supplierId;
        return onWorker([&] { return ctx().inventory().batchExpiry().addBatch(r); });
    }

    // The cells of a screen table, by heading.
    static QString shown(const QTableWidget* t, int row, const QString& heading) {
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == heading) return t->item(row, c) ? t->item(row, c)->text() : QString();
        ADD_FAILURE() << "no column " << heading.toStdString();
        return {};
    }
    // One letter per column, 0 for A and 25 for Z; a table wider than 26 columns would need
    // two-letter references.
    static QString column(int c) { return QString(QChar(u'A' + c)); }

    // Every cell of a workbook sheet equals the screen's table: texts as texts, amounts to the paisa.
    void expectSame(const QString& path, int sheet, const QTableWidget* table) {
        const XlsxReader::Book book = XlsxReader::read(path, sheet);
        ASSERT_TRUE(table);
        // Row 1 of the sheet holds the headings, hence one row more than the table; table row 0 is
        // therefore sheet row 2, which is the r + 2 below.
        EXPECT_EQ(book.lastRow - 1, table->rowCount()) << table->objectName().toStdString();
        for (int c = 0; c < table->columnCount(); ++c)
            EXPECT_EQ(book.text(column(c) + u'1'), table->horizontalHeaderItem(c)->text());
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c) {
                const QString ref = column(c) + QString::number(r + 2);
                const QString onScreen = table->item(r, c) ? table->item(r, c)->text() : QString();
                // A numeric cell may be stored without trailing zeros, 400 against the screen's
                // 400.00, so numbers are compared as whole paise and the rest as exact text.
                if (book.cells.value(ref).type == QLatin1String("n"))
                    EXPECT_EQ(std::llround(book.text(ref).toDouble() * 100), std::llround(onScreen.toDouble() * 100))
                        << ref.toStdString() << " of " << table->objectName().toStdString();
                else
                    EXPECT_EQ(book.text(ref), onScreen) << ref.toStdString();
            }
    }
    // A column of a screen table summed.
    static double sum(const QTableWidget* t, const QString& heading) {
        double total = 0;
        for (int r = 0; r < t->rowCount(); ++r) total += shown(t, r, heading).toDouble();
        return total;
    }

    // Taxable values in rupees. GoogleTest builds a new fixture object for each test, so they
    // start from 0 every time.
    double sold = 0, returned = 0, nil = 0, nilReturned = 0;
};

TEST_F(GstMonthTablesTest, EachSupplySitsInItsTableAlikeInTheReportTheWorkbookAndTheScreen) {
    Product p(ctx().clock().now());
    p.productId = QStringLiteral("P1");
    p.vendorId = kVendor;
    p.name = QStringLiteral("Paracetamol");
    // The bills carry their own rates, from 0 to 18 %; this 12 % is what the input credit on the
    // receipts is checked against.
    p.gstRate = 12;
    p.hsnCode = QStringLiteral("3004");
    db().productDao().upsertProduct(ProductMapper::toCompanion(p));
    customer(QStringLiteral("REG-IN"), QStringLiteral("Karnataka"), kKaGstin);
    customer(QStringLiteral("REG-OUT"), QStringLiteral("Kerala"), kKlGstin);
    customer(QStringLiteral("CON-KL"), QStringLiteral("Kerala"), std::nullopt);
    // Neither state nor GSTIN: a walk-in buyer, whose bills are expected under 29-Karnataka with
    // CGST and SGST.
    customer(QStringLiteral("COUNTER"), std::nullopt, std::nullopt);

    struct Case {
        const char* no;
        const char* customer;
        bool registered;
        double amount, rate;
        bool igst;
        const char* table; // where the bill's taxed value goes
        const char* place;
    };
    // 84,745.76 at 18 % is a bill of exactly 1,00,000; a paisa short of 84,746.61 one of 1,00,001.
    const Case cases[] = {
        {"B2B-IN", "REG-IN", true, 1000, 18, false, "b2b", "29-Karnataka"},
        {"B2B-OUT", "REG-OUT", true, 2000, 12, true, "b2b", "32-Kerala"},
        {"AT-LIMIT", "CON-KL", false, 84745.76, 18, true, "b2cs", "32-Kerala"},
        {"OVER-LIMIT", "CON-KL", false, 84746.61, 18, true, "b2cl", "32-Kerala"},
        {"COUNTER-5", "COUNTER", false, 500, 5, false, "b2cs", "29-Karnataka"},
        {"NIL", "COUNTER", false, 300, 0, false, "exemp", ""},
    };
    std::map<QString, Invoice> bills;
    // Incremented before use, so the bills fall on 2 to 7 February, ahead of the returns on 20 to
    // 24 February.
    int day = 1;
    for (const Case& c : cases)
        bills.emplace(QString::fromLatin1(c.no),
                      bill(QString::fromLatin1(c.no), ++day, QString::fromLatin1(c.customer),
                           c.registered ? std::optional<QString>(c.customer == QLatin1String("REG-IN") ? kKaGstin : kKlGstin)
                                        : std::nullopt,
                           c.amount, c.rate, c.igst));
    // 18 % of 84,745.76 is 15,254.2368, rounded to 15,254.24, which makes exactly 1,00,000.00;
    // 84,746.61 with 15,254.39 makes 1,00,001.00. The pair shows that a bill at the limit stays in
    // b2cs and one above it goes to b2cl.
    EXPECT_DOUBLE_EQ(bills.at("AT-LIMIT").totalAmount, 100000);
    EXPECT_DOUBLE_EQ(bills.at("OVER-LIMIT").totalAmount, 100001);
    // One return against each kind of bill.
    giveBack(QStringLiteral("R-B2B"), 20, bills.at("B2B-IN"), 100, 18, false);
    // Against a large bill the return becomes a note of its own in cdnur, whereas the next one,
    // against the bill at the limit, lowers the b2cs row instead.
    giveBack(QStringLiteral("R-B2CL"), 21, bills.at("OVER-LIMIT"), 1000, 18, true);
    giveBack(QStringLiteral("R-B2CS"), 22, bills.at("AT-LIMIT"), 500, 18, true);
    giveBack(QStringLiteral("R-COUNTER"), 23, bills.at("COUNTER-5"), 100, 5, false);
    giveBack(QStringLiteral("R-NIL"), 24, bills.at("NIL"), 50, 0, false);

    // Receipts: one from a registered supplier, one voided, one from a supplier without a GSTIN,
    // and next month a top-up of the first batch from another state's supplier.
    supplier(QStringLiteral("REG-KA"), QStringLiteral("Karnataka"), QStringLiteral("29AAGFS4821K1ZU"));
    supplier(QStringLiteral("REG-KL"), QStringLiteral("Kerala"), QStringLiteral("32AAHFM7315P1ZZ"));
    supplier(QStringLiteral("UNREG"), QStringLiteral("Karnataka"), std::nullopt);
    const ProductBatch first = receive(QStringLiteral("LOT-1"), 10, 100, QStringLiteral("REG-KA"));
    const ProductBatch voided = receive(QStringLiteral("LOT-2"), 20, 50, QStringLiteral("REG-KA"));
    // If the voided lot were still counted, purchases would come to 2100 instead of 1100.
    onWorker([&] { ctx().inventory().batchExpiry().cancelPurchase(voided.batchId); });
    receive(QStringLiteral("LOT-3"), 4, 25, QStringLiteral("UNREG"));

    // The screen is opened after all documents are stored, since the checks below read the report
    // it has loaded.
    open(GstReturnBackend::of(ctx()));
    ASSERT_TRUE(screen->report()) << snackText().toStdString();
    // A reference to the screen's own report, still read at the very end when February is compared
    // again; do not make the screen load another month in between.
    const GstReportData& r = *screen->report();
    EXPECT_TRUE(shows(tab(2), QStringLiteral("GSTR-1 tables as exported")));
    const auto table = [this](const char* sheet) {
        return tab(2)->findChild<QTableWidget*>(QStringLiteral("gstr1_") + QString::fromLatin1(sheet));
    };

    // Which table each bill went to, on the screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.no);
        const QString table1 = QString::fromLatin1(c.table);
        // These two tables list bills one by one, so each can be looked up by number. b2cs and
        // exemp pool their bills and are checked by amount further down.
        if (table1 == QLatin1String("b2b") || table1 == QLatin1String("b2cl")) {
            const QTableWidget* t = table(c.table);
            bool found = false;
            for (int row = 0; row < t->rowCount(); ++row)
                if (shown(t, row, QStringLiteral("Invoice Number")) == QLatin1String(c.no)) {
                    found = true;
                    EXPECT_EQ(shown(t, row, QStringLiteral("Place Of Supply")), QLatin1String(c.place));
                    // Exact comparison holds here because the two-decimal text and the literal in
                    // the case table parse to the same double.
                    EXPECT_EQ(shown(t, row, QStringLiteral("Taxable Value")).toDouble(), c.amount);
                }
            EXPECT_TRUE(found);
        }
    }
    const QTableWidget* b2cs = table("b2cs");
    ASSERT_EQ(b2cs->rowCount(), 2);
    EXPECT_EQ(shown(b2cs, 0, QStringLiteral("Place Of Supply")), QStringLiteral("32-Kerala"));
    // One row per place and rate, net of returns: 84,745.76 less 500 leaves 84,245.76 for Kerala,
    // and 500 less 100 leaves 400 for Karnataka.
    EXPECT_EQ(shown(b2cs, 0, QStringLiteral("Taxable Value")), QString::number(84745.76 - 500, 'f', 2));
    EXPECT_EQ(shown(b2cs, 1, QStringLiteral("Place Of Supply")), QStringLiteral("29-Karnataka"));
    EXPECT_EQ(shown(b2cs, 1, QStringLiteral("Rate")), QStringLiteral("5"));
    EXPECT_EQ(shown(b2cs, 1, QStringLiteral("Taxable Value")), QStringLiteral("400.00"));
    ASSERT_EQ(table("cdnr")->rowCount(), 1);
    EXPECT_EQ(shown(table("cdnr"), 0, QStringLiteral("Note Number")), QStringLiteral("R-B2B"));
    EXPECT_EQ(shown(table("cdnr"), 0, QStringLiteral("GSTIN/UIN of Recipient")), kKaGstin);
    ASSERT_EQ(table("cdnur")->rowCount(), 1) << "a counter return is no note against a large bill";
    EXPECT_EQ(shown(table("cdnur"), 0, QStringLiteral("Note Number")), QStringLiteral("R-B2CL"));
    EXPECT_EQ(shown(table("cdnur"), 0, QStringLiteral("UR Type")), QStringLiteral("B2CL"));
    const QTableWidget* exemp = table("exemp");
    EXPECT_EQ(shown(exemp, 3, QStringLiteral("Nil Rated Supplies")), QStringLiteral("250.00"));
    // 300 sold less 50 returned. With the fourth row already holding 250, a sum of 250 shows that
    // the other rows add nothing.
    EXPECT_DOUBLE_EQ(sum(exemp, QStringLiteral("Nil Rated Supplies")), 250);
    // From May 2025 the summary comes in two parts, registered buyers and all others.
    const QTableWidget* hsnB2b = table("hsn(b2b)");
    const QTableWidget* hsnB2c = table("hsn(b2c)");
    ASSERT_TRUE(hsnB2b && hsnB2c);
    EXPECT_FALSE(table("hsn"));
    // The bills are stored in strips, yet the summary has to show a unit code of the return.
    EXPECT_EQ(shown(hsnB2c, 0, QStringLiteral("UQC")), QStringLiteral("NOS-NUMBERS"));

    // The report, the screen's tables and the bills agree to the paisa.
    const auto paise = [](double v) { return std::llround(v * 100); };
    EXPECT_EQ(paise(r.totalTaxableValue), paise(sold));
    EXPECT_EQ(paise(r.salesReturnTaxable), paise(returned));
    EXPECT_EQ(paise(r.netNilRated()), paise(nil - nilReturned));
    // Notes are listed as positive amounts, so they are subtracted, while b2cs is already net. In
    // figures: 3,000 + 84,746.61 + 84,645.76 - 100 - 1,000 = 1,71,292.37.
    const double taxedOnScreen = sum(table("b2b"), QStringLiteral("Taxable Value")) +
                                 sum(table("b2cl"), QStringLiteral("Taxable Value")) +
                                 sum(b2cs, QStringLiteral("Taxable Value")) -
                                 sum(table("cdnr"), QStringLiteral("Taxable Value")) -
                                 sum(table("cdnur"), QStringLiteral("Taxable Value"));
    EXPECT_EQ(paise(taxedOnScreen), paise(r.netTaxedOutward()));
    EXPECT_EQ(paise(taxedOnScreen), paise(sold - returned - (nil - nilReturned)));
    // The HSN summary takes in nil-rated goods too, so it comes out 250 above the taxed figure, at
    // 1,71,542.37. Its registered part is 3,000 less the 100 returned, 2,900.
    EXPECT_EQ(paise(sum(hsnB2b, QStringLiteral("Taxable Value")) + sum(hsnB2c, QStringLiteral("Taxable Value"))),
              paise(sold - returned));
    EXPECT_EQ(paise(sum(hsnB2b, QStringLiteral("Taxable Value"))),
              paise(sum(table("b2b"), QStringLiteral("Taxable Value")) -
                    sum(table("cdnr"), QStringLiteral("Taxable Value"))));
    const QTableWidget* docs = table("docs");
    ASSERT_TRUE(docs);
    ASSERT_GE(docs->rowCount(), 1);
    EXPECT_EQ(shown(docs, 0, QStringLiteral("Nature of Document")), QStringLiteral("Invoices for outward supply"));

    // Receipts as received: the voided one nowhere, the unregistered one without credit.
    EXPECT_EQ(paise(r.purchaseTaxableValue), paise(10 * 100.0 + 4 * 25.0));
    // Credit comes from LOT-1 alone: 12 % of 1000 is 120, shared between CGST and SGST because its
    // supplier is in Karnataka.
    EXPECT_EQ(paise(r.itcCgst + r.itcSgst), paise(10 * 100.0 * 0.12));
    EXPECT_EQ(paise(r.unregisteredPurchaseValue), paise(4 * 25.0));
    EXPECT_EQ(r.unregisteredBatchCount, 1);
    EXPECT_FALSE(shows(tab(1), QStringLiteral("yourself")));

    // The workbooks read back from their files say the same.
    const QString gstr1 = onWorker([&] { return ctx().gstWorkbooks().exportGstr1(2, 2026); });
    // The order here is the order of sheets in the workbook, as the position in the list gives the
    // sheet number.
    const char* const sheets[] = {"b2b", "b2cl", "b2cs", "cdnr", "cdnur", "exemp", "hsn(b2b)", "hsn(b2c)", "docs"};
    for (int i = 0; i < 9; ++i) expectSame(gstr1, i + 1, table(sheets[i]));
    const QString gstr3b = onWorker([&] { return ctx().gstWorkbooks().exportGstr3B(r, 0, 0); });
    const XlsxReader::Book outward = XlsxReader::read(gstr3b, 1);
    EXPECT_EQ(paise(outward.text("C2").toDouble()), paise(taxedOnScreen)) << "3.1(a)";
    EXPECT_EQ(paise(outward.text("C4").toDouble()), paise(nil - nilReturned)) << "3.1(c)";
    const XlsxReader::Book payable = XlsxReader::read(gstr3b, 5);
    const std::vector<GstPaymentRow> rows = r.paymentRows();
    // The loop below indexes five rows, so a different count has to stop the test here. Payment
    // row 0 sits in sheet row 2, beneath the headings.
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(paise(payable.text(QStringLiteral("I%1").arg(i + 2)).toDouble()), paise(rows[size_t(i)].cash)) << i;
        EXPECT_EQ(paise(payable.text(QStringLiteral("J%1").arg(i + 2)).toDouble()), paise(rows[size_t(i)].creditOut))
            << i;
    }

    // The top-up of next month from the Kerala supplier counts there, across the state line.
    terminal->clock->set(QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
    const ProductBatch topUp = receive(QStringLiteral("LOT-1"), 5, 100, QStringLiteral("REG-KL"));
    // The batch now holds receipts from two months and two suppliers. Purchases therefore have to
    // be counted by receipt, not by batch: March gets 5 × 100 = 500 with 60 of IGST, and February
    // stays at 1100.
    EXPECT_EQ(topUp.batchId, first.batchId);
    const GstReportData march = onWorker([&] { return ctx().reports().gst().generateMonthlyReport(3, 2026); });
    EXPECT_EQ(paise(march.purchaseTaxableValue), paise(5 * 100.0));
    EXPECT_EQ(paise(march.itcIgst), paise(5 * 100.0 * 0.12));
    const GstReportData february = onWorker([&] { return ctx().reports().gst().generateMonthlyReport(2, 2026); });
    EXPECT_EQ(paise(february.purchaseTaxableValue), paise(r.purchaseTaxableValue)) << "February keeps its own";
}

// The report itself still loads; it is the export tables that are withheld, with a message naming
// the product and the bill to correct.
TEST_F(GstMonthTablesTest, ATaxedLineWithoutHsnShowsTheExportsRefusalInPlaceOfTheTables) {
    storeBill(QStringLiteral("B-9"), QDate(2026, 2, 3), 100, 18, std::nullopt, QString());
    open(GstReturnBackend::of(ctx()));
    ASSERT_TRUE(screen->report());
    const auto* problem = tab(2)->findChild<QLabel*>(QStringLiteral("gstr1Problem"));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(),
              QStringLiteral("GSTR-1 cannot be exported: Paracetamol on bill B-9 is taxed but has no HSN code."));
    // Refusal and tables exclude each other: a b2b table left standing beside the message would
    // fail here.
    EXPECT_FALSE(tab(2)->findChild<QTableWidget*>(QStringLiteral("gstr1_b2b")));
}

} // namespace
