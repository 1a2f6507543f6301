// A bill stored whole: invoice, lines, stock, money and journal in one commit, or nothing at all,
// with the hub given back whatever it was asked to hold.

#include <QRegularExpression>
#include <functional>

#include "services/billing/billing_fixture.h"
#include "utils/app_exception.h"

namespace billing_test {
namespace {

using books_test::Posted;
using books_test::posted;

// Three units of 100 at 12% come to 336. The customer pays 200, so 136 stays owed, and each record
// the sale touches is read back and checked against those three figures.
TEST_F(BillingTest, ACompletedBillTakesItsStockMoneyAndJournalInOneCommit) {
    c.batch(QStringLiteral("B1"), 10);
    // Both timestamps are taken before the sale and the clock then moves on a minute, so a sale
    // that stamped either row would show up as a changed value. Without the advance, old and new
    // stamps could be equal and the check would prove nothing.
    const QDateTime received = c.batchRow(QStringLiteral("B1")).lastModifiedAt;
    const QDateTime customerVersion = c.app.customerDao().getCustomerById(kVendor, QStringLiteral("C1"))->lastModifiedAt;
    c.clock.advanceMs(60000);
    const Invoice inv =
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 200));
    // The batch and the customer move by figures only: an edit of either on another counter wins.
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).lastModifiedAt, received);
    // The row is still marked unsynced although its timestamp stands still, so the two must not be
    // tied together when either is changed.
    EXPECT_FALSE(c.batchRow(QStringLiteral("B1")).isSynced);
    EXPECT_EQ(c.app.customerDao().getCustomerById(kVendor, QStringLiteral("C1"))->lastModifiedAt, customerVersion);

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ABC/\\d{4}/\\d{6}$")).match(inv.invoiceNo).hasMatch())
        << inv.invoiceNo.toStdString();
    EXPECT_TRUE(inv.invoiceId.startsWith(QStringLiteral("V1-INV-ABC-")));
    EXPECT_DOUBLE_EQ(inv.totalAmount, 336);
    EXPECT_DOUBLE_EQ(inv.balanceAmount, 136);
    EXPECT_EQ(inv.paymentStatus, PaymentStatus::partiallyPaid);
    const ProductBatchRow b1 = c.batchRow(QStringLiteral("B1"));
    EXPECT_EQ(b1.quantityAvailable, 7);
    EXPECT_EQ(b1.quantitySold, 3);
    // The stock ledger is looked up by batch and invoice together and holds a signed change:
    // selling 3 is stored as -3, which matches the batch going from 10 to 7.
    const auto ledger = c.app.financialDao().getLedgerEntry(kVendor, QStringLiteral("B1"), inv.invoiceId);
    ASSERT_TRUE(ledger.has_value());
    EXPECT_EQ(ledger->appliedDelta, -3);

    const auto sale =
        c.app.financialDao().getTransactionByReferenceAndType(kVendor, inv.invoiceId, FinancialTransactionType::sale);
    const auto receipt = c.app.financialDao().getTransactionByReferenceAndType(
        kVendor, inv.invoiceId, FinancialTransactionType::paymentReceived);
    // Both rows must exist before they are dereferenced below, so this is an assertion that ends
    // the test and not an expectation that carries on.
    ASSERT_TRUE(sale && receipt);
    EXPECT_DOUBLE_EQ(sale->debitAmount, 336);
    EXPECT_DOUBLE_EQ(receipt->creditAmount, 200);
    // The customer's balance is the sale's debit less the receipt's credit, 336 - 200 = 136, the
    // same figure as the invoice's own balance.
    EXPECT_DOUBLE_EQ(c.balance(QStringLiteral("C1")), 136);

    // Both entries are there when the call returns: nothing is left to a posting after the commit.
    const auto saleEntries = c.entries(QStringLiteral("invoice"), inv.invoiceId);
    ASSERT_EQ(saleEntries.size(), 1u);
    // Journal amounts are in paise and the order of the lines counts in this comparison. The debit
    // of 33600 equals the credits of 30000 for goods and 3600 for tax. The full 336 is debited
    // here, because the 200 received has an entry of its own under the receipt's transaction id.
    EXPECT_EQ(posted(saleEntries[0]), (std::vector<Posted>{{QStringLiteral("1101"), 'D', 33600},
                                                           {QStringLiteral("4001"), 'C', 30000},
                                                           {QStringLiteral("2105"), 'C', 3600}}));
    EXPECT_EQ(c.entries(QStringLiteral("paymentReceived"), receipt->transactionId).size(), 1u);

    const auto line = c.app.invoiceDao().getLineItemsForInvoice(kVendor, inv.invoiceId);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].itemStatus, QStringLiteral("delivered"));
    EXPECT_DOUBLE_EQ(line[0].deliveredQuantity, 3);
    EXPECT_GE(c.gateway.nudges(), 1);
    // The hub's hold of 3 units outlives a successful bill. Only a bill that is refused gives its
    // hold back.
    EXPECT_EQ(c.hub.held(), QStringList{QStringLiteral("B1:3")});
}

// Cost is quantity times the cost of the line's own batch, in paise, debited to 5001 and credited
// to 1201 for the same amount. Each case gives its batches a cost, 12.34 for B1 and 7.5 for B2,
// and compares just that pair of lines.
TEST_F(BillingTest, TheSalesEntryCostsTheStoredLinesAtTheirBatchesCost) {
    struct Case {
        const char* name;
        // The lines are built by a function because they need the case's own counter, which does
        // not exist until the loop reaches the case.
        std::function<std::vector<InvoiceLineItem>(Counter&)> lines;
        qint64 costPaise;
    };
    const std::vector<Case> cases{
        {"two batches and a line without one",
         [](Counter& k) {
             InvoiceLineItem loose = k.line(QStringLiteral("B1"), 5);
             // With no batch there is no cost to look up, so these 5 units add nothing. The total
             // stays 3 x 1234 + 2.5 x 750 = 3702 + 1875 = 5577 paise.
             loose.batchId = std::nullopt;
             return std::vector<InvoiceLineItem>{k.line(QStringLiteral("B1"), 3), k.line(QStringLiteral("B2"), 2.5),
                                                 loose};
         },
         3 * 1234 + 1875},
        // The second line overwrites the first's row: the stock moves by both, the books by what is stored.
        {"two lines under one id",
         [](Counter& k) {
             InvoiceLineItem first = k.line(QStringLiteral("B1"), 2);
             InvoiceLineItem second = k.line(QStringLiteral("B2"), 1);
             // Sharing the id leaves one stored row, the second: 1 x 750 paise. Costing the lines
             // as they were passed in would add 2 x 1234 for the first and give 3218.
             second.lineItemId = first.lineItemId;
             return std::vector<InvoiceLineItem>{first, second};
         },
         750},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        Counter k;
        k.accounting.seedDefaultAccounts();
        k.product(QStringLiteral("P1"));
        k.customer(QStringLiteral("C1"), 0);
        k.batch(QStringLiteral("B1"), 10, QStringLiteral("P1"), std::nullopt, 12.34);
        k.batch(QStringLiteral("B2"), 10, QStringLiteral("P1"), std::nullopt, 7.5);
        const Invoice inv = k.invoices->createInvoice(k.bill(kase.lines(k), InvoiceStatus::completed, 0));
        const auto entries = k.entries(QStringLiteral("invoice"), inv.invoiceId);
        ASSERT_EQ(entries.size(), 1u);
        std::vector<Posted> cost;
        // The entry also carries the sale's own lines. They are filtered out so that a case states
        // nothing but its cost, while the order of the pair, debit first, is still checked.
        for (const Posted& p : posted(entries[0]))
            if (p.code == QStringLiteral("5001") || p.code == QStringLiteral("1201")) cost.push_back(p);
        EXPECT_EQ(cost, (std::vector<Posted>{{QStringLiteral("5001"), 'D', kase.costPaise},
                                             {QStringLiteral("1201"), 'C', kase.costPaise}}));
    }
}

// A failed sale entry does not undo the bill. Stock, balance and receipt stand as for any
// completed sale, and only the sale's entry is taken back, whole. The trigger matches entry ids
// containing -JE-invoice-, so the receipt's entry is not refused.
TEST_F(BillingTest, ASaleEntryThatFailsHalfWrittenLeavesTheBillAndNoPartOfTheEntry) {
    c.batch(QStringLiteral("B1"), 10, QStringLiteral("P1"), std::nullopt, 50);
    // The sale's entry and its first line are written before its second line is refused.
    c.conn().executeScript(QStringLiteral(
        "CREATE TRIGGER refuse_sale_lines BEFORE INSERT ON journal_entry_lines WHEN NEW.entry_id LIKE '%-JE-invoice-%' "
        "AND NEW.sort_order = 1 BEGIN SELECT RAISE(ABORT, 'sale line refused'); END;"));
    const Invoice inv =
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 200));

    EXPECT_EQ(c.countRows(QStringLiteral("invoices")), 1);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 7);
    EXPECT_DOUBLE_EQ(c.balance(QStringLiteral("C1")), 136);
    EXPECT_TRUE(c.entries(QStringLiteral("invoice"), inv.invoiceId).empty());
    // Lines are counted straight from their table, because a search by entry would not find lines
    // whose header is gone. SQLite's ABORT undoes just the failing statement, so a zero here means
    // the header and first line, already written, were rolled back by the posting itself.
    EXPECT_EQ(c.conn()
                  .queryScalar(QStringLiteral("SELECT COUNT(*) FROM journal_entry_lines WHERE entry_id LIKE "
                                              "'%-JE-invoice-%'"))
                  .integer(),
              0);
    const auto receipt = c.app.financialDao().getTransactionByReferenceAndType(
        kVendor, inv.invoiceId, FinancialTransactionType::paymentReceived);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(c.entries(QStringLiteral("paymentReceived"), receipt->transactionId).size(), 1u);
}

// The GSTIN is copied from the customer to the bill after trimming and upper-casing. A value that
// is malformed or has a wrong check character is left off, and the bill is still stored.
TEST_F(BillingTest, TheBillKeepsItsBuyersGstinAsTheReturnAcceptsIt) {
    struct Case {
        const char* customer;
        std::optional<QString> stored;
        std::optional<QString> kept;
    };
    const Case cases[] = {
        {"TRIMMED", QStringLiteral("  29abcde1234f1zw "), QStringLiteral("29ABCDE1234F1ZW")},
        {"BAD-CHECK", QStringLiteral("29ABCDE1234F1ZX"), std::nullopt},
        {"MALFORMED", QStringLiteral("29-ABCDE"), std::nullopt},
        {"NONE", std::nullopt, std::nullopt},
    };
    c.batch(QStringLiteral("B1"), 100);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.customer);
        const QString id = QString::fromLatin1(k.customer);
        c.customer(id, 0);
        // The column is written directly so that the raw text, with its blanks and lower case, is
        // what the billing code reads. A case without a value binds SQL NULL.
        c.conn().execute(QStringLiteral("UPDATE customers SET gst_number = ? WHERE customer_id = ?"),
                         {k.stored ? SqlValue(*k.stored) : SqlValue(), id});
        const Invoice inv =
            c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::completed, 112, id));
        EXPECT_EQ(inv.customerGst, k.kept);
        // The returned object and the stored row are checked separately, since either could carry
        // the raw value while the other is right.
        EXPECT_EQ(c.invoices->getInvoice(inv.invoiceId)->customerGst, k.kept);
    }
    const Invoice walkIn = c.invoices->createInvoice(
        c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::completed, 112, InvoiceService::kWalkInCustomerId));
    EXPECT_EQ(walkIn.customerGst, std::nullopt);

    // A draft takes the GSTIN the customer has when it is finalized.
    c.customer(QStringLiteral("LATER"), 0);
    const Invoice draft = c.invoices->createInvoice(
        c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::draft, 0, QStringLiteral("LATER")));
    EXPECT_EQ(draft.customerGst, std::nullopt);
    c.conn().execute(QStringLiteral("UPDATE customers SET gst_number = ? WHERE customer_id = ?"),
                     {QStringLiteral("32ABCDE1234F1Z9"), QStringLiteral("LATER")});
    c.invoices->finalizeInvoice(draft.invoiceId, QStringLiteral("Cash"), 0);
    EXPECT_EQ(c.invoices->getInvoice(draft.invoiceId)->customerGst, std::optional<QString>(QStringLiteral("32ABCDE1234F1Z9")));
}

// A draft for 3 units is accepted with 1 in stock, and the 500 offered with it is ignored: nothing
// is paid and the full 336 is owed. No stock, money, journal or hub reservation is touched.
TEST_F(BillingTest, ADraftWritesOnlyTheInvoiceAndItsLines) {
    c.batch(QStringLiteral("B1"), 1);
    const Invoice inv = c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 3)}, InvoiceStatus::draft, 500));
    EXPECT_EQ(c.footprint(), QStringLiteral("invoices=1 invoice_line_items=1 financial_transactions=0 "
                                            "journal_entries=0 stock_ledgers=0"));
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 1);
    EXPECT_DOUBLE_EQ(inv.paidAmount, 0);
    EXPECT_DOUBLE_EQ(inv.balanceAmount, 336);
    EXPECT_EQ(inv.paymentStatus, PaymentStatus::unpaid);
    EXPECT_TRUE(c.hub.reserved.empty());
}

TEST_F(BillingTest, TotalsAreAddedInPaise) {
    // 84.27 + 7.59 + 7.58 and 64.83 + 1.62 + 1.62 make the shelf prices' 167.51: the bill is 168, as
    // the cart shows it.
    c.batch(QStringLiteral("B1"), 5);
    c.batch(QStringLiteral("B2"), 5);
    // The total of 167.51 lies just above the half rupee, so two lost paise would round the bill
    // to 167. A walk-in may not pay more than the total, so the 168 handed over here would then be
    // refused. The round-off is 168 - 167.51 = 0.49.
    const Invoice inv = c.invoices->createInvoice(
        c.bill({c.line(QStringLiteral("B1"), 1, 99.44 / 1.18, 18), c.line(QStringLiteral("B2"), 1, 68.07 / 1.05, 5)},
               InvoiceStatus::completed, 168, InvoiceService::kWalkInCustomerId));
    EXPECT_DOUBLE_EQ(inv.totalAmount, 168);
    EXPECT_DOUBLE_EQ(inv.roundOff, 0.49);
    EXPECT_EQ(inv.paymentStatus, PaymentStatus::paid);
    EXPECT_DOUBLE_EQ(c.app.invoiceDao().getInvoiceById(kVendor, inv.invoiceId)->totalAmount, 168);
}

// Each case sets up its own counter, tries one bill that must be refused for the given reason, and
// then finds every count as it was before the attempt.
TEST_F(BillingTest, ARefusedBillLeavesNothingAndGivesTheHubBackWhatItTook) {
    struct Case {
        const char* name;
        std::function<InvoiceService::NewInvoice(Counter&)> arrange;
        QString message;
    };
    const std::vector<Case> cases{
        {"second batch short",
         [](Counter& k) {
             k.batch(QStringLiteral("B1"), 10);
             k.batch(QStringLiteral("B2"), 1);
             return k.bill({k.line(QStringLiteral("B1"), 1), k.line(QStringLiteral("B2"), 2)}, InvoiceStatus::completed,
                           0);
         },
         QStringLiteral("Insufficient stock: 1 unit(s) available in batch NO-B2 for Product P1, but 2 requested.")},
        {"two lines of one batch summed",
         [](Counter& k) {
             k.batch(QStringLiteral("B3"), 3);
             // Each line fits the 3 units on its own, so only the sum of 4.7 breaks the limit. The
             // message speaks in whole units and therefore says 4.
             return k.bill({k.line(QStringLiteral("B3"), 2), k.line(QStringLiteral("B3"), 2.7)},
                           InvoiceStatus::completed, 0);
         },
         QStringLiteral("Insufficient stock: 3 unit(s) available in batch NO-B3 for Product P1, but 4 requested.")},
        {"the hub refuses",
         [](Counter& k) {
             k.batch(QStringLiteral("B1"), 10);
             k.batch(QStringLiteral("B2"), 10, QStringLiteral("P2"));
             // Only the second batch is refused, so a hold already taken for B1 has to be released
             // when the bill fails.
             k.hub.refuse.insert(QStringLiteral("B2"));
             return k.bill(
                 {k.line(QStringLiteral("B1"), 1), k.line(QStringLiteral("B2"), 1, 100, 12, QStringLiteral("P2"))},
                 InvoiceStatus::completed, 0);
         },
         QStringLiteral("Cannot verify stock for Product P2: hub is unreachable or another terminal just sold the "
                        "last unit. Please try again or contact your manager.")},
        {"walk-in part paid",
         [](Counter& k) {
             k.batch(QStringLiteral("B1"), 10);
             return k.bill({k.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 200,
                           InvoiceService::kWalkInCustomerId);
         },
         QStringLiteral("A walk-in bill must be paid in full. Choose a customer to sell on credit.")},
        {"walk-in paid more",
         [](Counter& k) {
             k.batch(QStringLiteral("B1"), 10);
             return k.bill({k.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 340,
                           InvoiceService::kWalkInCustomerId);
         },
         QStringLiteral("Amount received cannot exceed the bill total for a walk-in customer.")},
        {"credit limit",
         [](Counter& k) {
             k.batch(QStringLiteral("B1"), 10);
             // The customer already owes 900 against a limit of 1000. The unpaid part, 336 - 200 =
             // 136, brings that to 1036, so it is the unpaid part and not the bill's total that is
             // weighed against the limit.
             k.customer(QStringLiteral("C9"), 900, 1000);
             return k.bill({k.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 200, QStringLiteral("C9"));
         },
         QStringLiteral("Credit limit exceeded for Customer C9: limit ₹1,000.00, outstanding ₹900.00, unpaid on this "
                        "bill ₹136.00.")},
        {"expired prescription batch",
         [](Counter& k) {
             k.product(QStringLiteral("RX"), true);
             // The expiry is set from the counter's clock, one day back, so the date in the
             // message follows from the clock's fixed start and not from the day the test runs.
             k.batch(QStringLiteral("B4"), 10, QStringLiteral("RX"), k.clock.now().addDays(-1));
             return k.bill({k.line(QStringLiteral("B4"), 1, 100, 12, QStringLiteral("RX"))}, InvoiceStatus::completed,
                           0);
         },
         QStringLiteral("Batch NO-B4 of Product RX expired on 14 Sep 2025 and cannot be sold.")},
        {"the payment's write fails",
         [](Counter& k) {
             k.batch(QStringLiteral("B1"), 10);
             // The trigger looks at the credit amount, so it catches the receipt of 200 and lets
             // the sale's debit row through. The failure thus comes from the database in the
             // middle of the writing, unlike the cases refused by a rule.
             k.conn().executeScript(QStringLiteral(
                 "CREATE TRIGGER refuse_payments BEFORE INSERT ON financial_transactions WHEN NEW.credit_amount > 0 "
                 "BEGIN SELECT RAISE(ABORT, 'payment write refused'); END;"));
             return k.bill({k.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 200);
         },
         QStringLiteral("payment write refused")},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        Counter k;
        k.accounting.seedDefaultAccounts();
        k.product(QStringLiteral("P1"));
        k.product(QStringLiteral("P2"));
        k.customer(QStringLiteral("C1"), 0);
        const InvoiceService::NewInvoice bill = kase.arrange(k);
        // Both baselines are read after the case is arranged, because arranging may itself post
        // entries or nudge the gateway, as setting up a customer who already owes money could.
        const qint64 entriesBefore = k.countRows(QStringLiteral("journal_entries"));
        const int nudgesBefore = k.gateway.nudges();
        try {
            k.invoices->createInvoice(bill);
            ADD_FAILURE() << "the bill was stored";
        } catch (const std::exception& e) {
            // The message is searched for and not compared whole, since a database error may wrap
            // the trigger's text in words of its own.
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(kase.message), -1) << e.what();
        }
        EXPECT_EQ(k.footprint(), QStringLiteral("invoices=0 invoice_line_items=0 financial_transactions=0 "
                                                "journal_entries=%1 stock_ledgers=0")
                                     .arg(entriesBefore));
        for (const QString& id : {QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")}) {
            // The cases create different batches, so an id that a case never made is passed over.
            // For those that exist, nothing may count as sold.
            if (const auto b = k.app.productDao().getBatchById(kVendor, id)) {
                EXPECT_EQ(b->quantitySold, 0);
            }
        }
        EXPECT_TRUE(k.hub.held().isEmpty()) << k.hub.held().join(u' ').toStdString();
        EXPECT_EQ(k.gateway.nudges(), nudgesBefore);
    }
}

// The hub is asked only when one is registered, the LAN side is running and this counter is not
// the leader itself. In the other three cases the bill is stored on local stock alone.
TEST_F(BillingTest, StockIsReservedOnTheHubOnlyWhereItCounts) {
    struct Case {
        const char* name;
        bool registered;
        bool running;
        bool leader;
        bool reserved;
    };
    const std::vector<Case> cases{{"none registered", false, true, false, false},
                                  {"the LAN side is down", true, false, false, false},
                                  {"this counter is the hub", true, true, true, false},
                                  {"another counter is the hub", true, true, false, true}};
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        Counter k;
        k.product(QStringLiteral("P1"));
        k.batch(QStringLiteral("B1"), 10);
        k.hubRegistered = kase.registered;
        k.hub.running = kase.running;
        k.hub.leader = kase.leader;
        // The refusal works as a probe: a bill that goes through shows the hub was not asked, and
        // one that throws shows it was. The bills are walk-in sales paid in full, 2 x 112 = 224,
        // so no credit rule can interfere.
        k.hub.refuse.insert(QStringLiteral("B1")); // were it asked, it would refuse
        if (kase.reserved) {
            EXPECT_THROW(k.invoices->createInvoice(k.bill({k.line(QStringLiteral("B1"), 2)}, InvoiceStatus::completed,
                                                          224, InvoiceService::kWalkInCustomerId)),
                         InsufficientStockException);
        } else {
            k.invoices->createInvoice(k.bill({k.line(QStringLiteral("B1"), 2)}, InvoiceStatus::completed, 224,
                                             InvoiceService::kWalkInCustomerId));
            EXPECT_EQ(k.batchRow(QStringLiteral("B1")).quantityAvailable, 8);
            EXPECT_TRUE(k.hub.reserved.empty());
        }
    }
}

// Even a draft, which moves no stock or money, needs the right to add invoices.
TEST_F(BillingTest, AUserWithoutTheRightStoresNothing) {
    c.batch(QStringLiteral("B1"), 10);
    c.permissions.removeAll(QStringLiteral("sales_add_invoice"));
    try {
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::draft, 0));
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("You do not have permission to perform this action."));
    }
    EXPECT_EQ(c.countRows(QStringLiteral("invoices")), 0);
}

} // namespace
} // namespace billing_test
