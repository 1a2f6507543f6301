// Goods receipts through the books and the GST month, in a whole application: a receipt counts in
// the month its goods came in, and the inventory account holds what is on the shelf at what it cost,
// whether the supplier gives input credit or not, live and after a journal rebuild.

#include <QHash>
#include <QUuid>
#include <gtest/gtest.h>
#include <cmath>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "providers/report_services.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/books/journal_rebuild_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/reports/gst_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/money.h"

namespace {

// One vendor and its two suppliers. Shop's constructor files S1 with a GSTIN and S9 without one,
// and the expected amounts differ by that alone: tax on S1's goods becomes input credit, tax on
// S9's goods goes into the unit cost.
const QString kVendor = QStringLiteral("V1");
const QString kRegistered = QStringLiteral("S1");
const QString kUnregistered = QStringLiteral("S9");

// One journal line as a test expects it, with amounts in whole paise so that the defaulted
// equality is exact. A vector of these compares in order, so expected lines must be listed in the
// order the journal returns them.
struct Line {
    QString code;
    qint64 debit = 0;
    qint64 credit = 0;
    bool operator==(const Line&) const = default;
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Line.
void PrintTo(const Line& l, std::ostream* os) { *os << l.code.toStdString() << ' ' << l.debit << '/' << l.credit; }

// A shop with one product and two suppliers, living for one test. The order of setup matters: db()
// dereferences the database, so the user and initialize() come before the inserts, and the
// accounts are seeded before any document can post to them.
struct Shop {
    Shop() {
        ctx->auth().setCurrentUser(testUser(kVendor));
        ctx->database().initialize(kVendor);
        ctx->books().accounting().seedDefaultAccounts();
        ProductsCompanion p;
        p.productId = QStringLiteral("P1");
        p.vendorId = kVendor;
        p.name = QStringLiteral("Cough Syrup 100 ml");
        p.gstRate = 12;
        p.hsnCode = QStringLiteral("3004");
        sql::insert(db().connection(), p);
        supplier(kRegistered, QStringLiteral("29ABCDE1234F1ZW"));
        supplier(kUnregistered, std::nullopt);
    }
    // Runs before ctx is destroyed, so postings still under way finish while the database they
    // write to exists.
    ~Shop() { settle(); }

    AppDatabase& db() { return *ctx->database().db(); }
    void settle() { ctx->books().journalBridge().waitForPostings(); }

    void supplier(const QString& id, const std::optional<QString>& gstin) {
        SuppliersCompanion s;
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = QStringLiteral("Supplier ") + id;
        // Without a GSTIN the column is left out of the insert altogether, which is what makes the
        // supplier unregistered.
        if (gstin) s.gstNumber = gstin;
        sql::insert(db().connection(), s);
    }

    // Takes the cost before tax, as typed. For S9 the batch that comes back holds the cost with
    // tax, 25.00 becoming 28.00, so later steps should read costPrice from the returned batch and
    // not reuse the argument.
    ProductBatch receive(const QString& number, int quantity, double cost, const QString& supplierId,
                         std::optional<QDateTime> receivedDate = std::nullopt) {
        BatchExpiryService::Receipt r;
        r.productId = QStringLiteral("P1");
        r.batchNumber = number;
        // Counted from the test clock, so a batch received in a month set back in time is
        // unexpired when it is sold from. Two receipts at the same clock time also get the same
        // expiry.
        r.expiryDate = ctx.clock->now().addDays(400);
        r.quantity = quantity;
        r.costPrice = cost;
        r.mrp = 99;
        r.supplierId = supplierId;
        r.receivedDate = receivedDate;
        return ctx->inventory().batchExpiry().addBatch(r);
    }

    void sell(const ProductBatch& batch, int quantity) {
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = QStringLiteral("L-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        a.productId = batch.productId;
        a.productName = QStringLiteral("Cough Syrup 100 ml");
        a.orderedQuantity = quantity;
        a.mrp = 99;
        a.rate = 80;
        a.gstRate = 12;
        InvoiceLineItem item = InvoiceLineItem::create(a, ctx.clock->now());
        // Ties the sale to one batch, so a test knows whose units leave the shelf and at which
        // cost.
        item.batchId = batch.batchId;
        item.batchNumber = batch.batchNumber;
        item.expiryDate = batch.expiryDate;
        InvoiceService::NewInvoice bill;
        bill.customerId = InvoiceService::kWalkInCustomerId;
        bill.customerName = QStringLiteral("Walk-in Customer");
        bill.status = InvoiceStatus::completed;
        bill.paymentMode = QStringLiteral("Cash");
        BillTotals totals;
        // The line's amounts have to be added up before the item is moved into the bill below.
        totals.addLine(item.amount, item.cgst, item.sgst, item.igst, item.discount);
        bill.items.push_back(std::move(item));
        // Paid in full, so the sale leaves nothing owing from the customer.
        bill.paidAmount = totals.total().rupees();
        ctx->billing().invoices().createInvoice(bill);
    }

    // Back to the batch's supplier, with the lines as a caller that taxes every return would write.
    void giveBack(const ProductBatch& batch, int quantity, const QString& supplierId) {
        // The batch passed in is a copy from the time of receipt. Its id and cost still hold after
        // sales, but its quantity may be out of date, so callers must know that enough units are
        // left.
        PurchaseReturnLineItem line(ctx.clock->now());
        line.productId = batch.productId;
        line.productName = QStringLiteral("Cough Syrup 100 ml");
        line.batchId = batch.batchId;
        line.batchNumber = batch.batchNumber;
        line.quantity = quantity;
        line.costRate = batch.costPrice;
        line.amount = batch.costPrice * quantity;
        line.gstRate = 12;
        // Half of the 12 % on each head, even for the unregistered supplier. Four units at 44.912
        // arrive here with about 21.56 of tax, and the test expects the stored return to carry
        // none.
        line.cgst = line.sgst = line.amount * 0.06;
        ctx->purchasing().purchaseReturns().processPurchaseReturn({line}, std::nullopt, QStringLiteral("Damaged"),
                                                                  supplierId, QStringLiteral("Supplier ") + supplierId);
    }

    // Each account's debits and credits, in paise, over every date.
    std::map<QString, std::pair<qint64, qint64>> ledger() {
        // Postings are made in the background, so totals read without waiting could miss the
        // latest documents.
        settle();
        const QDateTime now = ctx.clock->now();
        std::map<QString, std::pair<qint64, qint64>> out;
        for (const auto& [accountId, sides] :
             ctx->books().accounting().getLedgerTotals(now.addYears(-5), now.addYears(1)))
            out[accountId] = {Money::of(sides.first).paise(), Money::of(sides.second).paise()};
        return out;
    }
    // An account with no postings in the ledger gives zero on both sides. An unknown code is
    // reported with EXPECT and then also gives zeros, because GoogleTest's ASSERT macros can't be
    // used in a function that returns a value.
    std::pair<qint64, qint64> sides(const char* code) {
        const auto account = ctx->books().accounting().getAccountByCode(QString::fromLatin1(code));
        EXPECT_TRUE(account) << code;
        if (!account) return {0, 0};
        const auto all = ledger();
        const auto it = all.find(account->accountId);
        return it == all.end() ? std::pair<qint64, qint64>{0, 0} : it->second;
    }
    // The units on the shelf at the cost each batch holds them at.
    qint64 stockAtCost() {
        double sum = 0;
        for (const ProductBatchRow& b : db().productDao().getBatchesForProduct(kVendor, QStringLiteral("P1")))
            sum += double(b.quantityAvailable) * b.costPrice;
        // Rounded once, after summing. Unit costs may have fractions of a paisa, such as 44.912,
        // and rounding them one by one would drift from the ledger.
        return Money::of(sum).paise();
    }
    // The live entries' lines of a reference, by account code, in paise.
    std::vector<Line> posted(const QString& referenceType, const QString& referenceId) {
        settle();
        QHash<QString, QString> codes;
        // Journal lines name accounts by id, which the tests don't know in advance, so they are
        // translated to codes here.
        for (const Account& a : ctx->books().accounting().getAllAccounts()) codes.insert(a.accountId, a.accountCode);
        std::vector<Line> out;
        AccountingDao& journal = db().accountingDao();
        for (const JournalEntryRow& e : journal.getJournalEntriesByReference(kVendor, referenceType, referenceId))
            if (!e.isDeleted)
                for (const JournalEntryLineRow& l : journal.getLinesForEntry(e.entryId))
                    out.push_back({codes.value(l.accountId), Money::of(l.debitAmount).paise(),
                                   Money::of(l.creditAmount).paise()});
        return out;
    }
    GstReportData month(const QDate& day) {
        return ctx->reports().gst().generateMonthlyReport(day.month(), day.year());
    }

    TestAppContext ctx;
};

// Debits less credits: positive for stock held in 1201, and positive in 2105 when input credit
// exceeds the output tax.
qint64 balanceOf(const std::pair<qint64, qint64>& sides) { return sides.first - sides.second; }

TEST(PurchaseBooks, AReceiptTypedLaterCountsInTheMonthItsGoodsCameIn) {
    onWorker([] {
        Shop shop;
        const QDateTime typedAt = shop.ctx.clock->now(); // in December
        const QDateTime received = typedAt.addMonths(-1).addDays(-5);
        // If both dates fell in one month, the checks below could not tell the goods' date from
        // the typing date.
        ASSERT_NE(received.date().month(), typedAt.date().month());
        shop.receive(QStringLiteral("LATE"), 24, 50, kRegistered, received);
        shop.receive(QStringLiteral("TODAY"), 10, 20, kRegistered);
        shop.settle();

        const GstReportData then = shop.month(received.date());
        EXPECT_DOUBLE_EQ(then.purchaseTaxableValue, 1200);
        EXPECT_DOUBLE_EQ(then.itcCgst + then.itcSgst + then.itcIgst, 144);
        const GstReportData now = shop.month(typedAt.date());
        EXPECT_DOUBLE_EQ(now.purchaseTaxableValue, 200);
        EXPECT_DOUBLE_EQ(now.itcCgst + now.itcSgst + now.itcIgst, 24);

        // The books see the same months.
        AccountingService& books = shop.ctx->books().accounting();
        const QDate first(received.date().year(), received.date().month(), 1);
        // The window closes one millisecond before the next month starts. The receipt of 24 × 50 =
        // 1200 with 144 of tax lies inside it, and the one typed today lies outside.
        const auto inMonth = books.getLedgerTotals(first.startOfDay(), first.addMonths(1).startOfDay().addMSecs(-1));
        const auto credit = books.getAccountByCode(QStringLiteral("2105"));
        const auto stock = books.getAccountByCode(QStringLiteral("1201"));
        ASSERT_TRUE(credit && stock);
        EXPECT_DOUBLE_EQ(inMonth.at(credit->accountId).first, 144);
        EXPECT_DOUBLE_EQ(inMonth.at(stock->accountId).first, 1200);
        const auto transactions = shop.db().financialDao().getTransactionsByReferenceAndType(
            kVendor, shop.db().productDao().findBatchByProductAndNumber(kVendor, QStringLiteral("P1"), "LATE")->batchId,
            FinancialTransactionType::purchase);
        ASSERT_EQ(transactions.size(), 1u);
        EXPECT_EQ(transactions[0].date, received);
        // Exact equality holds because the test clock stands still until a test sets it.
        EXPECT_EQ(transactions[0].createdAt, typedAt) << "still stamped when it was typed";
    });
}

// A quarter of receipts from both kinds of supplier, sales and a return to a supplier, with no tax
// paid in cash: the credit the return carries out of each month is what the books' GST account holds.
TEST(PurchaseBooks, TheReturnsCreditCarriedOutIsWhatTheBooksGstAccountHolds) {
    onWorker([] {
        Shop shop;
        // Months before the 12 % rate went out of force.
        const QDateTime today = shop.ctx.clock->now();
        const auto inMonth = [&](int back, int day) {
            const QDate d = today.date().addMonths(-back);
            return QDateTime(QDate(d.year(), d.month(), day), QTime(11, 0));
        };
        // The clock is moved before each month's documents, since sales and returns take no date
        // of their own here.
        shop.ctx.clock->set(inMonth(6, 5));
        const ProductBatch lot = shop.receive(QStringLiteral("LOT-A"), 100, 50, kRegistered, inMonth(6, 5));
        // Credit must stay ahead of tax: receipts give 600 + 72 and the return takes back 60,
        // leaving 612, while 35 units sold at 80 bear at most 336. LOT-B adds no credit, its
        // supplier being unregistered.
        shop.sell(lot, 5);
        shop.ctx.clock->set(inMonth(5, 8));
        shop.receive(QStringLiteral("LOT-B"), 10, 20, kUnregistered, inMonth(5, 8));
        shop.sell(lot, 10);
        shop.ctx.clock->set(inMonth(4, 12));
        shop.receive(QStringLiteral("LOT-C"), 20, 30, kRegistered, inMonth(4, 12));
        shop.sell(lot, 20);
        shop.giveBack(lot, 10, kRegistered);
        shop.ctx.clock->set(today);
        shop.settle();

        std::optional<GstHeads> carried;
        // Oldest month first, because each month's opening credit is checked against the closing
        // credit of the one before. The last month has no documents and must hand the credit on
        // unchanged.
        for (int back = 6; back >= 3; --back) {
            const GstReportData m = shop.month(inMonth(back, 1).date());
            SCOPED_TRACE(m.periodLabel().toStdString());
            ASSERT_TRUE(m.setOff);
            EXPECT_EQ(m.setOff->cash.total(), 0);
            if (carried) {
                EXPECT_TRUE(m.setOff->creditIn == *carried);
            }
            carried = m.setOff->creditOut;
        }
        ASSERT_GT(carried->total(), 0) << "the credit outlasts the quarter's tax";
        EXPECT_EQ(balanceOf(shop.sides("2105")), carried->total());
        EXPECT_EQ((*carried)[GstHeads::cgst], (*carried)[GstHeads::sgst]);
    });
}

TEST(PurchaseBooks, StockFromEitherKindOfSupplierLeavesTheInventoryAccountAtTheShelfsCostLiveAndRebuilt) {
    onWorker([] {
        Shop shop;
        // A day when 12 % could still be billed, so the goods can be sold at the rate they came in at.
        shop.ctx.clock->set(QDateTime(QDate(2025, 9, 15), QTime(12, 0)));
        // Three receipts of 24 units at 12 % from a supplier without a GSTIN, one from a registered one.
        const ProductBatch a = shop.receive(QStringLiteral("U1"), 24, 25.00, kUnregistered);
        const ProductBatch b = shop.receive(QStringLiteral("U2"), 24, 31.25, kUnregistered);
        const ProductBatch c = shop.receive(QStringLiteral("U3"), 24, 40.10, kUnregistered);
        const ProductBatch r = shop.receive(QStringLiteral("R1"), 24, 50.00, kRegistered);
        EXPECT_DOUBLE_EQ(a.costPrice, 28.00) << "the tax is part of the unit's cost";
        // The cost is stored unrounded, 44.912, and not cut to 44.91. Over 24 units that would
        // lose about 5 paise against the amount owed.
        EXPECT_DOUBLE_EQ(shop.db().productDao().getBatchById(kVendor, c.batchId)->costPrice, 40.10 * 1.12);
        EXPECT_DOUBLE_EQ(r.costPrice, 50.00) << "a registered supplier's tax is input credit";
        // The same cost typed again from the unregistered supplier tops up its batch.
        EXPECT_EQ(shop.receive(QStringLiteral("U1"), 1, 25.00, kUnregistered).batchId, a.batchId);

        shop.sell(a, 10);
        shop.sell(r, 5);
        // The three broken units must leave the inventory account too, at 35.00 each with the tax
        // in their cost, or it would stay 105 above the shelf.
        shop.ctx->inventory().batchExpiry().markAsDamaged(b.batchId, 3, QStringLiteral("Broken"));
        shop.giveBack(c, 4, kUnregistered);
        shop.giveBack(r, 2, kRegistered);
        shop.settle();

        // 15 × 28 + 21 × 35 + 20 × 44.912 + 17 × 50 on the shelf
        EXPECT_EQ(shop.stockAtCost(), 290324);
        // Document amounts are rounded to paise and still agree with the shelf: U3 came in at
        // 1077.89 and went back at 179.65, leaving 898.24, which is 20 × 44.912.
        EXPECT_EQ(balanceOf(shop.sides("1201")), shop.stockAtCost());

        // The only input credit is the registered receipt's, less what went back to that supplier.
        const auto credit = shop.sides("2105");
        EXPECT_EQ(credit.first, 14400);
        const GstReportData month = shop.month(shop.ctx.clock->now().date());
        EXPECT_DOUBLE_EQ(month.itcCgst + month.itcSgst + month.itcIgst, 144);
        EXPECT_DOUBLE_EQ(month.purchaseReturnCgst + month.purchaseReturnSgst + month.purchaseReturnIgst, 12);
        EXPECT_EQ(credit.second, 1200 + Money::of(month.outputCgst + month.outputSgst + month.outputIgst).paise())
            << "the registered return's reversal and the sales' output tax";

        // The unregistered supplier takes the goods back at what they came in at, with no tax.
        const auto returned = shop.db().returnsDao().getAllPurchaseReturns(kVendor, 10);
        ASSERT_EQ(returned.size(), 2u);
        for (const PurchaseReturnRow& ret : returned) {
            // The registered return is skipped here; its tax of 12 on 2 × 50 was checked through
            // the month's report.
            if (ret.supplierId != kUnregistered) continue;
            EXPECT_DOUBLE_EQ(ret.cgst + ret.sgst + ret.igst, 0);
            EXPECT_NEAR(ret.totalAmount, 179.648, 1e-9);
            EXPECT_EQ(shop.posted(QStringLiteral("purchaseReturn"), ret.returnId),
                      (std::vector<Line>{{"2001", 17965, 0}, {"1201", 0, 17965}}));
        }
        const double owed = shop.db().supplierDao().getSupplierById(kVendor, kUnregistered)->outstandingBalance;
        // In order: 24 units of U1 at 28, the unit that topped it up, 24 of U2 at 35, 24 of U3 at
        // 44.912 rounded to paise, less the four returned.
        EXPECT_NEAR(owed, 672 + 28 + 840 + 1077.89 - 179.65, 0.001);

        // The stock recalculation finds every batch as its documents leave it.
        const StockHealResult heal = shop.ctx->inventory().stockMaintenance().healStockConsistency();
        EXPECT_EQ(heal.availabilityCorrected, 0);
        EXPECT_EQ(heal.productTotalsCorrected, 0);
        EXPECT_EQ(balanceOf(shop.sides("1201")), shop.stockAtCost());

        // A shop whose journal is rebuilt from its records keeps the same books.
        const auto lived = shop.ledger();
        shop.db().connection().execute(QStringLiteral("DELETE FROM journal_entry_lines"));
        shop.db().connection().execute(QStringLiteral("DELETE FROM journal_entries"));
        ASSERT_EQ(balanceOf(shop.sides("1201")), 0);
        EXPECT_GT(shop.ctx->books().journalRebuild().reconcileJournal(), 0);
        // Compares both sides of every account, not just balances, so a rebuild that posted
        // something twice and reversed it would fail.
        EXPECT_EQ(shop.ledger(), lived);
    });
}

} // namespace
