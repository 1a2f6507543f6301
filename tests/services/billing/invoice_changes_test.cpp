// A stored bill changed: drafts finalized, rewritten and deleted, bills cancelled, each tested
// inside its own transaction; and the numbers bills are stored under.

#include <QRegularExpression>
#include <future>

#include "database/tables/return_tables.h"
#include "services/billing/billing_fixture.h"
#include "utils/app_exception.h"

namespace billing_test {
namespace {

// Drives InvoiceService through the life of a stored bill (finalizing, editing, deleting,
// cancelling) and through the numbering of its series, with a hub whose answers the tests can set.
// The InvoiceChangesTest cases use the fixture's counter, while the InvoiceNumbersTest tables
// build a new Counter for each row so that each series starts fresh. Refusals are mostly checked
// by comparing footprint() from before and after the call. The helper here turns a thrown
// exception into its text, or a fixed phrase when nothing was thrown, so both outcomes compare as
// strings.
QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

// The helpers store bills through createInvoice itself, so the tests start from rows the service
// wrote. One unit of the default line comes to 112 in total, which gives the amounts used below:
// 224 for two units and 336 for three.
class InvoiceChangesTest : public BillingTest {
protected:
    // The batch does not have to exist or hold enough units, because storing a draft takes no
    // stock; the tests of refused finalizes depend on that.
    Invoice draft(double quantity, const QString& batchId = QStringLiteral("B1")) {
        return c.invoices->createInvoice(c.bill({c.line(batchId, quantity)}, InvoiceStatus::draft, 0));
    }
    // The batch must already hold the quantity, since a completed bill takes its stock at once.
    // Whatever is not paid goes on the due of customer C1.
    Invoice completed(double quantity, double paid) {
        return c.invoices->createInvoice(
            c.bill({c.line(QStringLiteral("B1"), quantity)}, InvoiceStatus::completed, paid));
    }
};

// Three units come to 336 and 200 is paid, so 136 stays open both on the invoice and on the
// customer's balance, and the batch falls from 10 to 7. The draft's own row becomes the bill: it
// is read back under the same invoiceId.
TEST_F(InvoiceChangesTest, FinalizingADraftTakesItsStockAndRecordsItsMoney) {
    c.batch(QStringLiteral("B1"), 10);
    const Invoice d = draft(3);
    c.invoices->finalizeInvoice(d.invoiceId, QStringLiteral("UPI"), 200);
    const Invoice f = *c.invoices->getInvoice(d.invoiceId);
    EXPECT_EQ(f.status, InvoiceStatus::completed);
    EXPECT_EQ(f.paymentStatus, PaymentStatus::partiallyPaid);
    EXPECT_DOUBLE_EQ(f.balanceAmount, 136);
    EXPECT_EQ(f.paymentMode, QStringLiteral("UPI"));
    EXPECT_TRUE(f.completedAt.has_value());
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 7);
    EXPECT_DOUBLE_EQ(c.balance(QStringLiteral("C1")), 136);
    // Just one entry is filed under the invoice, even with a part payment, because a receipt's
    // entry is looked up under the payment's own transaction id.
    EXPECT_EQ(c.entries(QStringLiteral("invoice"), d.invoiceId).size(), 1u);
    EXPECT_EQ(c.invoices->getInvoiceItems(d.invoiceId).at(0).itemStatus, QStringLiteral("delivered"));
}


// finalizeInvoice asks the hub for units before it writes, so the lines can change in between. It
// then has to reserve again for the new lines and give up what it held for the old ones.
TEST_F(InvoiceChangesTest, FinalizingReservesWhatTheLinesItWritesTake) {
    c.batch(QStringLiteral("B1"), 10);
    const Invoice d = draft(2);
    // The draft is edited on its way to the hub: 2 units were asked for, the lines now take 5.
    bool edited = false;
    // The hook runs during the reservation, which places the edit after the draft was read and
    // before the sale is written.
    c.hub.onReserve = [&](const StockReservation&) {
        // exchange returns the old value, so only the first reservation triggers the edit and the
        // next attempt finds settled lines.
        if (std::exchange(edited, true)) return;
        c.invoices->updateInvoice(d, {c.line(QStringLiteral("B1"), 5)});
    };
    c.invoices->finalizeInvoice(d.invoiceId, QStringLiteral("Cash"), 0);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 5);
    // held() lists batch and units, so the 2 units of the first attempt would change this text if
    // they had not been given back.
    EXPECT_EQ(c.hub.held(), QStringList{QStringLiteral("B1:5")}) << "the hub holds what was taken";

    // Lines that never stop changing: nothing is written and nothing stays held.
    c.batch(QStringLiteral("B2"), 10);
    const Invoice restless = draft(1, QStringLiteral("B2"));
    double quantity = 1;
    // Each reservation adds one more unit, 2, then 3 and so on, so what was reserved never matches
    // the lines found afterwards. The call has to give up after a limited number of attempts
    // instead of looping.
    c.hub.onReserve = [&](const StockReservation&) {
        quantity += 1;
        c.invoices->updateInvoice(restless, {c.line(QStringLiteral("B2"), quantity)});
    };
    try {
        c.invoices->finalizeInvoice(restless.invoiceId, QStringLiteral("Cash"), 0);
        ADD_FAILURE() << "finalized lines it did not reserve";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The invoice changed while it was being finalized. Please try again."));
    }
    EXPECT_EQ(c.invoices->getInvoice(restless.invoiceId)->status, InvoiceStatus::draft);
    EXPECT_EQ(c.batchRow(QStringLiteral("B2")).quantityAvailable, 10);
    // B1:5 remains from the first half of the test. No B2 entry means that each failed attempt
    // returned its units.
    EXPECT_EQ(c.hub.held(), QStringList{QStringLiteral("B1:5")});
}
TEST_F(InvoiceChangesTest, AFinalizeThatCannotBeMetChangesNothing) {
    c.batch(QStringLiteral("B1"), 2);
    const Invoice shortDraft = draft(3);
    const Invoice missingDraft = draft(1, QStringLiteral("GONE"));
    // Taken after both drafts are stored, so that a difference later can come only from the
    // finalize calls.
    const QString before = c.footprint();
    struct Case {
        QString invoiceId;
        QString message;
    };
    // The three refusals are too few units, an unknown batch and an unknown invoice. The texts
    // name the batch by its number, NO-B1, not by its id, and print the requested quantity as 3.0
    // because it is a double.
    const std::vector<Case> cases{
        {shortDraft.invoiceId, QStringLiteral("Only 2 unit(s) available in batch NO-B1 for Product P1. The order "
                                              "requested 3.0. Please update the invoice before finalizing.")},
        {missingDraft.invoiceId, QStringLiteral("Batch NO-GONE for product Product P1 not found.")},
        {QStringLiteral("V1-INV-NOPE"), QStringLiteral("Invoice not found")},
    };
    for (const Case& kase : cases)
        EXPECT_EQ(failureOf([&] { c.invoices->finalizeInvoice(kase.invoiceId, QStringLiteral("Cash"), 0); }),
                  kase.message);
    EXPECT_EQ(c.footprint(), before);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 2);
    EXPECT_EQ(c.invoices->getInvoice(shortDraft.invoiceId)->status, InvoiceStatus::draft);
    // A refusal must not leave units reserved on the hub, or other counters could not sell them.
    EXPECT_TRUE(c.hub.held().isEmpty());
}

// Both calls can find the bill still a draft, so only one may get as far as writing the sale. The
// other must fail with its own message and undo its reservation.
TEST_F(InvoiceChangesTest, TwoFinalizesAtOnceTakeTheStockOnce) {
    c.batch(QStringLiteral("B1"), 10);
    const Invoice d = draft(3);
    auto finalize = [&] {
        return failureOf([&] { c.invoices->finalizeInvoice(d.invoiceId, QStringLiteral("Cash"), 100); });
    };
    // launch::async forces two real threads; the default policy could defer both calls and run
    // them one after the other inside get().
    auto first = std::async(std::launch::async, finalize);
    auto second = std::async(std::launch::async, finalize);
    // Either thread may win, so the outcomes are counted by text and not tied to first or second.
    const QStringList outcomes{first.get(), second.get()};
    EXPECT_EQ(outcomes.count(QStringLiteral("(no failure)")), 1) << outcomes.join(u'|').toStdString();
    EXPECT_EQ(outcomes.count(QStringLiteral("Invoice is already finalized")), 1);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 7);
    EXPECT_EQ(c.countRows(QStringLiteral("financial_transactions")), 2); // one sale, one receipt
    EXPECT_EQ(c.entries(QStringLiteral("invoice"), d.invoiceId).size(), 1u);
    // 336 less the 100 paid is 236; a sale recorded twice would give 472.
    EXPECT_DOUBLE_EQ(c.balance(QStringLiteral("C1")), 236);
    // Exactly one reservation must stay: two would mean that the loser kept its units, none that
    // its release also dropped the winner's.
    EXPECT_TRUE(c.hub.held().size() == 1) << c.hub.held().join(u' ').toStdString(); // the loser gave its back
}

// Cancelling keeps most of the bill's rows and neutralises them: the stock ledger row stays with a
// delta of 0 and the money rows are marked deleted, while the journal entries are no longer found.
TEST_F(InvoiceChangesTest, CancellingGivesEverythingBack) {
    c.batch(QStringLiteral("B1"), 10);
    const Invoice inv = completed(3, 200);
    // Needed for the check of the receipt's journal entry further down, which is filed under this
    // id and not under the invoice's.
    const QString paymentId =
        c.app.financialDao()
            .getTransactionByReferenceAndType(kVendor, inv.invoiceId, FinancialTransactionType::paymentReceived)
            ->transactionId;
    c.invoices->cancelInvoice(inv.invoiceId);

    const ProductBatchRow b1 = c.batchRow(QStringLiteral("B1"));
    EXPECT_EQ(b1.quantityAvailable, 10);
    // The units must leave the sold count as well as return to the available one, or the two would
    // no longer add up to what was received.
    EXPECT_EQ(b1.quantitySold, 0);
    EXPECT_EQ(c.app.financialDao().getLedgerEntry(kVendor, QStringLiteral("B1"), inv.invoiceId)->appliedDelta, 0);
    for (const auto type : {FinancialTransactionType::sale, FinancialTransactionType::paymentReceived})
        EXPECT_TRUE(c.app.financialDao().getTransactionByReferenceAndType(kVendor, inv.invoiceId, type)->isDeleted);
    EXPECT_DOUBLE_EQ(c.balance(QStringLiteral("C1")), 0);
    EXPECT_TRUE(c.entries(QStringLiteral("invoice"), inv.invoiceId).empty());
    EXPECT_TRUE(c.entries(QStringLiteral("paymentReceived"), paymentId).empty());
    const Invoice cancelled = *c.invoices->getInvoice(inv.invoiceId);
    EXPECT_EQ(cancelled.status, InvoiceStatus::cancelled);
    EXPECT_TRUE(cancelled.cancelledAt.has_value());

    // Again: nothing moves.
    const QString after = c.footprint();
    // A second cancel is silent and must not return the units again, which would make 13. An
    // unknown id is ignored too, unlike in finalizeInvoice, which answers "Invoice not found".
    c.invoices->cancelInvoice(inv.invoiceId);
    c.invoices->cancelInvoice(QStringLiteral("V1-INV-NOPE"));
    EXPECT_EQ(c.footprint(), after);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 10);
}

// Each row tries one forbidden change on bills set up beforehand. The calls run in table order
// against the same counter, so a row that changes the counter affects the rows after it.
TEST_F(InvoiceChangesTest, RefusedChangesOfAStoredBill) {
    c.batch(QStringLiteral("B1"), 10);
    const Invoice sold = completed(1, 0);
    const Invoice returned = completed(1, 0);
    // A return row that merely points at the invoice is enough to block the cancel; no returned
    // lines or amounts are needed.
    SalesReturnsCompanion sr;
    sr.returnId = QStringLiteral("SR-1");
    sr.vendorId = kVendor;
    sr.originalInvoiceId = returned.invoiceId;
    sql::insert(c.conn(), sr);
    const Invoice d = draft(1);

    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const std::vector<Case> cases{
        {"delete a bill", [&] { c.invoices->deleteInvoice(sold.invoiceId); },
         QStringLiteral("Only draft invoices can be deleted")},
        {"edit a bill", [&] { c.invoices->updateInvoice(sold, {c.line(QStringLiteral("B1"), 2)}); },
         QStringLiteral("Only draft invoices can be edited. This invoice is already completed")},
        {"cancel a draft", [&] { c.invoices->cancelInvoice(d.invoiceId); },
         QStringLiteral("Draft invoices cannot be cancelled — delete them instead.")},
        {"cancel a returned bill", [&] { c.invoices->cancelInvoice(returned.invoiceId); },
         QStringLiteral("This invoice has sales returns. Cancel them before cancelling the invoice.")},
        // A line id stored under another bill: written, it would move that bill's line here.
        {"a new bill with another bill's line",
         [&] {
             InvoiceLineItem taken = c.line(QStringLiteral("B1"), 1);
             taken.lineItemId = c.invoices->getInvoiceItems(sold.invoiceId)[0].lineItemId;
             c.invoices->createInvoice(c.bill({taken}, InvoiceStatus::completed, 0));
         },
         QStringLiteral("Line ") + c.invoices->getInvoiceItems(sold.invoiceId)[0].lineItemId +
             QStringLiteral(" belongs to another invoice.")},
        {"a draft edited with another bill's line",
         [&] {
             InvoiceLineItem taken = c.line(QStringLiteral("B1"), 2);
             // The same check as for a new bill, reached through updateInvoice, which writes lines
             // by a path of its own.
             taken.lineItemId = c.invoices->getInvoiceItems(sold.invoiceId)[0].lineItemId;
             c.invoices->updateInvoice(d, {taken});
         },
         QStringLiteral("Line ") + c.invoices->getInvoiceItems(sold.invoiceId)[0].lineItemId +
             QStringLiteral(" belongs to another invoice.")},
        {"a cashier cancels",
         [&] {
             // The permission is removed inside the call, and in the last row, because the earlier
             // cancel rows need it to get as far as their own refusals.
             c.permissions.removeAll(QStringLiteral("sales_delete_invoice"));
             c.invoices->cancelInvoice(sold.invoiceId);
         },
         QStringLiteral("You do not have permission to perform this action.")},
    };
    // Read after the table is built, since building it already queries the line ids used in the
    // expected messages.
    const QString before = c.footprint();
    for (const Case& kase : cases) EXPECT_EQ(failureOf(kase.call), kase.message) << kase.name;
    EXPECT_EQ(c.footprint(), before);
    EXPECT_EQ(c.invoices->getInvoice(sold.invoiceId)->status, InvoiceStatus::completed);
    // 10 less one unit for each of the two completed bills; the draft took none.
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 8);
}

// The line is 99.50 without tax and delivery adds 20, which makes 119.50. The total is rounded to
// 120, and the 0.50 added is kept as roundOff.
TEST_F(InvoiceChangesTest, UpdatingADraftReworksItsTotalsWithItsDeliveryCharge) {
    Invoice d = draft(1);
    // The charge travels on the Invoice passed in, not on the lines, so updateInvoice has to take
    // it from there when it reworks the totals.
    d.deliveryCharges = 20;
    c.invoices->updateInvoice(d, {c.line(QStringLiteral("B1"), 1, 99.50, 0)});
    const Invoice stored = *c.invoices->getInvoice(d.invoiceId);
    EXPECT_DOUBLE_EQ(stored.totalAmount, 120);
    EXPECT_DOUBLE_EQ(stored.roundOff, 0.50);
    EXPECT_DOUBLE_EQ(stored.balanceAmount, 120);
    EXPECT_FALSE(stored.isSynced);
    const auto lines = c.invoices->getInvoiceItems(d.invoiceId);
    ASSERT_EQ(lines.size(), 1u);
    // The line keeps its own amount; delivery and rounding belong to the invoice alone.
    EXPECT_DOUBLE_EQ(lines[0].amount, 99.50);

    c.invoices->deleteInvoice(d.invoiceId);
    EXPECT_FALSE(c.invoices->getInvoice(d.invoiceId).has_value());
    // Deleting a draft must take its lines along, or they would stay behind without an invoice.
    EXPECT_EQ(c.countRows(QStringLiteral("invoice_line_items")), 0);
}

// The GST rules' tax invoice number: "<terminal>/<financial year>/<six digits>", consecutive in
// the terminal's series for the year, whatever drafts, refusals and deletions come between.
TEST_F(InvoiceChangesTest, BillNumbersRunConsecutivelyInTheTerminalsSeriesOfTheYear) {
    c.batch(QStringLiteral("B1"), 100);
    const QString year = QStringLiteral("ABC/2526/");
    EXPECT_EQ(completed(1, 0).invoiceNo, year + QStringLiteral("000001"));
    // A draft holds no number, and deleting one leaves no gap.
    const Invoice kept = draft(1);
    // The stored number of a draft is empty, and the word Draft comes only from shownNo(), so it
    // can never be mistaken for a number of the series.
    EXPECT_EQ(kept.invoiceNo, QString());
    EXPECT_EQ(kept.shownNo(), QStringLiteral("Draft"));
    c.invoices->deleteInvoice(draft(1).invoiceId);
    EXPECT_EQ(completed(1, 0).invoiceNo, year + QStringLiteral("000002"));
    // A refused bill takes no number.
    EXPECT_THROW(c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 500)}, InvoiceStatus::completed, 0)),
                 InsufficientStockException);
    // A draft completed later takes the next number then, not one from when it was made.
    c.invoices->finalizeInvoice(kept.invoiceId, QStringLiteral("Cash"), 0);
    EXPECT_EQ(c.invoices->getInvoice(kept.invoiceId)->invoiceNo, year + QStringLiteral("000003"));
    EXPECT_EQ(completed(1, 0).invoiceNo, year + QStringLiteral("000004"));

    // A new service over the same preferences goes on, even with the stored bills gone.
    c.conn().execute(QStringLiteral("DELETE FROM invoices WHERE 1"));
    // The new service has no count in memory and the table is empty, so 000005 can come only from
    // the mark kept in the preferences.
    c.invoices = c.makeService();
    EXPECT_EQ(completed(1, 0).invoiceNo, year + QStringLiteral("000005"));
    // The last day of the year, then the first of the next: its series starts at 1. (A rate in
    // force on those days.)
    const auto at5 = [&] {
        return c.invoices
            ->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1, 100, 5)}, InvoiceStatus::completed, 0))
            .invoiceNo;
    };
    // The clock moves by just two minutes between the two bills, yet the first ends series 2526 at
    // 6 and the second opens 2627 at 1.
    c.clock.set(QDateTime(QDate(2026, 3, 31), QTime(23, 59)));
    EXPECT_EQ(at5(), year + QStringLiteral("000006"));
    c.clock.set(QDateTime(QDate(2026, 4, 1), QTime(0, 1)));
    EXPECT_EQ(at5(), QStringLiteral("ABC/2627/000001"));
}

// A GST series runs without gaps: whatever refuses a bill after it was asked for, on a counter
// or on the hub itself, the bills before and after it carry consecutive numbers and the
// preferences' mark stays at the last stored one.
TEST(InvoiceNumbersTest, ARefusedBillBetweenTwoStoredOnesLeavesTheSeriesWithoutAGap) {
    struct Case {
        const char* name;
        bool onTheHub;
        // A function instead of a ready bill, because each row gets its own Counter and one row
        // must also tell the hub to refuse.
        std::function<InvoiceService::NewInvoice(Counter&)> refused;
    };
    const std::vector<Case> cases = {
        {"the last unit gone from this counter's batch", false,
         [](Counter& c) { return c.bill({c.line(QStringLiteral("B1"), 50)}, InvoiceStatus::completed, 0); }},
        {"the last unit gone on the hub itself", true,
         [](Counter& c) { return c.bill({c.line(QStringLiteral("B1"), 50)}, InvoiceStatus::completed, 0); }},
        {"the hub refusing the units", false,
         [](Counter& c) {
             // The counter itself holds 10 of B2, so its own check passes and the refusal comes
             // from the hub.
             c.hub.refuse.insert(QStringLiteral("B2"));
             return c.bill({c.line(QStringLiteral("B2"), 1)}, InvoiceStatus::completed, 0);
         }},
        {"the customer's credit limit passed", false,
         [](Counter& c) { return c.bill({c.line(QStringLiteral("B1"), 5)}, InvoiceStatus::completed, 0, QStringLiteral("C2")); }},
        {"a walk-in bill not paid in full", true,
         [](Counter& c) {
             // The bill comes to 112 and only 10 is paid; a walk-in customer has no account to
             // carry the rest.
             return c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::completed, 10,
                           InvoiceService::kWalkInCustomerId);
         }},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        Counter c;
        // Makes this counter the hub, so that the refusal is met without asking another terminal.
        c.hub.leader = kase.onTheHub;
        c.accounting.seedDefaultAccounts();
        c.product(QStringLiteral("P1"));
        c.customer(QStringLiteral("C1"), 0);
        // C2 starts with 100 due and a limit of 200, so the five unpaid units, 560, go well past
        // it.
        c.customer(QStringLiteral("C2"), 100, 200);
        c.batch(QStringLiteral("B1"), 10);
        c.batch(QStringLiteral("B2"), 10);
        const auto sell = [&c] {
            return c.invoices
                ->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::completed, 0))
                .invoiceNo;
        };
        EXPECT_EQ(sell(), QStringLiteral("ABC/2526/000001"));
        const QString before = c.footprint();
        // The refusals throw different types, so any exception will do; what counts here is the
        // state left behind.
        EXPECT_ANY_THROW(c.invoices->createInvoice(kase.refused(c)));
        EXPECT_EQ(c.footprint(), before);
        // Has the service write its mark out before it is read below; otherwise the preferences
        // could still hold an older value and the check would prove little.
        c.invoices->flushNumbers();
        // A missing mark reads as 0 and fails the comparison with 1. A value of 2 would mean that
        // the refused bill had used up a number.
        EXPECT_EQ(c.preferences
                      .getInt(DocumentNumbers::markKey(kVendor, DocumentKind::taxInvoice, QStringLiteral("ABC"),
                                                       c.clock.now().date()))
                      .value_or(0),
                  1);
        EXPECT_EQ(sell(), QStringLiteral("ABC/2526/000002"));
    }
}

// Each case on a counter of its own: what the file and the preferences hold before the first
// bill, what happens before the second, and the numbers the two bills get.
TEST(InvoiceNumbersTest, TheNextNumberFollowsEveryNumberOfTheSeriesStoredOrGiven) {
    // Inserts the row directly, past the service, so that the file holds a number the service
    // never gave out, as after a restore. The id is made from the number to keep the rows
    // distinct.
    const auto store = [](Counter& c, const QString& number, const QString& vendor = kVendor) {
        InvoicesCompanion row;
        row.invoiceId = number + QStringLiteral("-id");
        row.vendorId = vendor;
        row.invoiceNo = number;
        sql::insert(c.conn(), row);
    };
    const auto nothing = [](Counter&) {};
    // The key depends on the date, so it must fall in the same financial year as the bills the
    // rows store, 2025-26.
    const QString mark = DocumentNumbers::markKey(kVendor, DocumentKind::taxInvoice, QStringLiteral("ABC"),
                                                  QDate(2025, 9, 15));
    struct Case {
        const char* name;
        std::function<void(Counter&)> before;
        const char* first;
        std::function<void(Counter&)> meanwhile;
        const char* second;
    };
    // The next number is one past the highest found, whether stored in the series or kept as the
    // mark: a stored 77 gives 78, a mark of 300 gives 301. The restore row shows that stored bills
    // are looked at again later on: after number 1, a restored 120 leads to 121.
    const std::vector<Case> cases = {
        {"a file with this series' bills", [&](Counter& c) { store(c, QStringLiteral("ABC/2526/000077")); },
         "ABC/2526/000078", nothing, "ABC/2526/000079"},
        {"bills of the earlier form start no count", [&](Counter& c) { store(c, QStringLiteral("V1-ABC-PH/2509/0077")); },
         "ABC/2526/000001", nothing, "ABC/2526/000002"},
        {"a restore after the first bill brings later numbers of the series", nothing, "ABC/2526/000001",
         [&](Counter& c) { store(c, QStringLiteral("ABC/2526/000120")); }, "ABC/2526/000121"},
        {"other terminals, other years, other shops and other kinds are not followed", nothing, "ABC/2526/000001",
         [&](Counter& c) {
             // Each of the four rows differs from the series in one part, the terminal, year, shop
             // or kind, and all have higher numbers, so following any of them would show in the
             // second bill.
             store(c, QStringLiteral("XYZ/2526/000500"));
             store(c, QStringLiteral("ABC/2425/000600"));
             store(c, QStringLiteral("ABC/2526/000900"), QStringLiteral("V2"));
             store(c, QStringLiteral("ABC/CN2526/00700"));
         },
         "ABC/2526/000002"},
        {"the mark outlives the bills it numbered", [&](Counter& c) { c.preferences.setInt(mark, 300); },
         "ABC/2526/000301", [](Counter& c) { c.conn().execute(QStringLiteral("DELETE FROM invoices WHERE 1")); },
         "ABC/2526/000302"},
    };
    for (const Case& kase : cases) {
        Counter c;
        c.accounting.seedDefaultAccounts();
        c.product(QStringLiteral("P1"));
        c.customer(QStringLiteral("C1"), 0);
        c.batch(QStringLiteral("B1"), 10);
        // Returns std::string so that the comparison with the table's const char* is by content
        // and a failure prints readable text.
        const auto sell = [&c] {
            return c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1)}, InvoiceStatus::completed, 0))
                .invoiceNo.toStdString();
        };
        // Runs before the first sale, so the service meets this state when it first has to number
        // a bill.
        kase.before(c);
        EXPECT_EQ(sell(), kase.first) << kase.name;
        kase.meanwhile(c);
        EXPECT_EQ(sell(), kase.second) << kase.name;
    }
}

// Three bills of one customer, one completed, one draft and one cancelled, show which queries look
// at the status and which do not.
TEST_F(InvoiceChangesTest, QueriesReadWhatIsStored) {
    c.batch(QStringLiteral("B1"), 10);
    const Invoice bill = completed(1, 0); // 112
    const Invoice d = draft(2);           // 224
    const Invoice cancelled = completed(3, 0);
    c.invoices->cancelInvoice(cancelled.invoiceId);

    // Without a status filter only the completed bill counts: the draft's 224 and the cancelled
    // bill's 336 are left out.
    EXPECT_DOUBLE_EQ(c.invoices->getTotalRevenue(QString()), 112);
    InvoiceSearchFilters drafts;
    drafts.status = InvoiceStatus::draft;
    // Asking for drafts by status brings in the amount the plain total leaves out.
    EXPECT_DOUBLE_EQ(c.invoices->getTotalRevenue(QString(), drafts), 224);
    // The whole last day is inside a range, its final second too.
    c.conn().execute(QStringLiteral("UPDATE invoices SET invoice_date = ? WHERE invoice_id = ?"),
                     {QDateTime(QDate(2025, 9, 15), QTime(23, 59, 59, 500)), bill.invoiceId});
    InvoiceSearchFilters today;
    // Both ends are 08:00 on the same day, so taken literally the range would be a single instant;
    // the bill at 23:59:59.500 is found only because the range is widened to whole days.
    today.dateRange = InvoiceSearchFilters::DateRange{QDateTime(QDate(2025, 9, 15), QTime(8, 0)),
                                                      QDateTime(QDate(2025, 9, 15), QTime(8, 0))};
    EXPECT_DOUBLE_EQ(c.invoices->getTotalRevenue(QString(), today), 112);
    // Searching returns bills of each status, the draft and the cancelled one included, whereas
    // the revenue for the same range stays at 112.
    EXPECT_EQ(c.invoices->searchInvoices(QString(), today).size(), 3u);

    EXPECT_EQ(c.invoices->getCustomerInvoices(QStringLiteral("C1")).size(), 3u);
    EXPECT_EQ(c.invoices->getProductSales(QStringLiteral("P1")).size(), 3u); // the draft's line included
    EXPECT_EQ(c.invoices->getLastInvoiceForCustomer(QStringLiteral("C1"))->invoiceId, bill.invoiceId);
    // Lines whose invoice row is gone are not an invoice's lines.
    c.conn().execute(QStringLiteral("DELETE FROM invoices WHERE invoice_id = ?"), {d.invoiceId});
    EXPECT_TRUE(c.invoices->getInvoiceItems(d.invoiceId).empty());
    // The completed and the cancelled bill remain, since cancelling keeps the row in the list.
    EXPECT_EQ(c.invoices->getAllInvoices().size(), 2u);
}

} // namespace
} // namespace billing_test
