// Sales returns: goods back into the batches they were sold from, the credit and the books in the
// same commit, and never more back than the bill sold.

#include <QRegularExpression>

#include "services/billing/sales_return_fixture.h"

namespace {

using namespace sales_return_test;

// Sells a bill in a fresh Shop, gives goods back, changes or cancels the return, and reads the
// outcome from the database as well as through the service. Many tests start from one bill: 3
// units of B1 at 100 plus 12 % tax, 336 in all with 200 paid, which leaves the stock text at 7/3
// and the customer owing 136. Refusals are compared as text, and several tests also take the
// shop's footprint before and after the call, so that a partial write shows up as a difference.
const QString kP1 = QStringLiteral("Product P1");

// Turns a refusal into text that a test can compare whole. Only AppException is caught, so a
// failure of another kind leaves the helper and fails the test instead of passing for a refusal. A
// call that succeeds gives a fixed text, which lets the same comparison cover both outcomes.
QString messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

TEST(SalesReturnService, AReturnPutsTheUnitsBackCreditsTheCustomerAndPostsInOneCommit) {
    Shop shop;
    const Invoice bill = shop.sellThree();
    ASSERT_EQ(bill.totalAmount, 336.0);
    ASSERT_EQ(shop.c.balance(QStringLiteral("C1")), 136.0);
    ASSERT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("7/3"));

    // The listener is added after the sale, so that only the return's own change sets are counted,
    // and removed before anything else is done with the shop. A count of 1 means that stock,
    // credit and books were announced together.
    int commits = 0;
    const int listener = shop.c.conn().addChangeListener([&](const TableChangeSet&) { ++commits; });
    const SalesReturn r = shop.giveBack(bill, 2);
    shop.c.conn().removeChangeListener(listener);
    EXPECT_EQ(commits, 1);

    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("9/1"));
    // The stock movement is recorded under the batch and the return's id, with the delta that was
    // really applied.
    const auto entry = shop.c.app.financialDao().getLedgerEntry(kVendor, QStringLiteral("B1"), r.returnId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->appliedDelta, 2);
    const InvoiceLineItem line = shop.linesOf(bill)[0];
    EXPECT_EQ(line.returnedQuantity, 2.0);
    EXPECT_EQ(line.itemStatus, QStringLiteral("partiallyReturned"));
    EXPECT_EQ(shop.stored(bill).status, InvoiceStatus::partiallyReturned);

    const SalesReturn kept = shop.storedReturn(r.returnId);
    // 2 of the 3 units at 100 give 200 taxable and 24 tax, 224 in all.
    EXPECT_EQ(kept.totalAmount, 224.0);
    EXPECT_EQ(kept.subtotal, 200.0);
    EXPECT_EQ(kept.cgst + kept.sgst, 24.0);
    EXPECT_EQ(kept.reason, QStringLiteral("Damaged"));
    EXPECT_EQ(shop.credit(r.returnId)->creditAmount, 224.0);
    // 136 owed less 224 credited: the balance may go below zero, which leaves the shop owing the
    // customer 88.
    EXPECT_EQ(shop.c.balance(QStringLiteral("C1")), -88.0);
    // The first three lines undo the sale (200 taxable and 24 tax against 224), and the last two
    // move the cost of the goods, 2 × 60 = 120. Debits and credits both come to 344.
    EXPECT_EQ(shop.entryLines(r.returnId), (QStringList{"4001:200.00/0.00", "2105:24.00/0.00", "1101:0.00/224.00",
                                                        "1201:120.00/0.00", "5001:0.00/120.00"}));
    ASSERT_EQ(shop.returns.getReturnItems(r.returnId).size(), 1u);
    EXPECT_EQ(shop.returns.getReturnItems(r.returnId)[0].returnId, r.returnId);
    EXPECT_EQ(shop.returns.getLastReturnForCustomer(QStringLiteral("C1"))->returnId, r.returnId);
    EXPECT_GE(shop.c.gateway.nudges(), 1);
}

// Asks for a second return after an optional first one and checks the limit from both sides. Since
// 3 units were delivered, a first return of 2 leaves 1. Exactly 1 and 1.000000001 pass, so the
// check tolerates a tiny excess from floating point, while 1.1 is refused. A refusal must leave
// the footprint as it was, and an accepted return must end with all units back and the bill marked
// returned.
TEST(SalesReturnService, ABillGivesBackNoMoreThanItSold) {
    struct Case {
        const char* name;
        double first;  // returned before, 0 for none
        double second; // then asked for
        QString refusal;
    };
    const Case cases[] = {
        {"two more of the last one", 2, 2,
         QStringLiteral("Cannot return 2 of Product P1: only 1 unit(s) still returnable on this invoice (delivered 3, "
                        "already returned 2).")},
        {"exactly what is left", 2, 1, QString()},
        {"a hair above what is left", 2, 1.000000001, QString()},
        {"a tenth above what is left", 2, 1.1,
         QStringLiteral(
             "Cannot return 1.1 of Product P1: only 1 unit(s) still returnable on this invoice (delivered 3, "
             "already returned 2).")},
        {"more than was sold at once", 0, 4,
         QStringLiteral("Cannot return 4 of Product P1: only 3 unit(s) still returnable on this invoice (delivered 3, "
                        "already returned 0).")},
    };
    for (const Case& c : cases) {
        Shop shop;
        const Invoice bill = shop.sellThree();
        if (c.first > 0) shop.giveBack(bill, c.first);
        const QString before = shop.footprint(bill);
        const QString got = messageOf([&] { shop.giveBack(bill, c.second); });
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(got, QStringLiteral("(no failure)")) << c.name;
            EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("10/0")) << c.name;
            EXPECT_EQ(shop.stored(bill).status, InvoiceStatus::returned) << c.name;
        } else {
            EXPECT_EQ(got, c.refusal) << c.name;
            EXPECT_EQ(shop.footprint(bill), before) << c.name;
        }
    }
}

// Checks that the limit is counted per batch and not per line: the bill has two lines of 1 unit
// each, both from B1, so either line alone would give a limit of 1. On the asking side the
// quantities are summed as well, which is why the message speaks of 3 asked and 2 delivered.
TEST(SalesReturnService, TwoLinesOfOneBatchCountAsOneOnBothSides) {
    Shop shop;
    const Invoice bill = shop.sell({shop.line(QStringLiteral("B1"), 1), shop.line(QStringLiteral("B1"), 1)}, 224);
    const std::vector<InvoiceLineItem> lines = shop.linesOf(bill);
    // 2 + 1 asked of a batch the bill sold 2 of.
    std::vector<SalesReturnLineItem> three = shop.take(lines, 1);
    // Repeats the first line, so that the request holds three entries of 1 unit and no single
    // entry is above what its line sold.
    three.push_back(SalesReturnService::lineFor(lines[0], 1, shop.c.clock.now()));
    EXPECT_EQ(messageOf([&] {
                  shop.returns.processReturn(bill.invoiceId, bill.invoiceNo, bill.customerId, bill.customerName, three,
                                             QString());
              }),
              QStringLiteral("Cannot return 3 of Product P1: only 2 unit(s) still returnable on this invoice "
                             "(delivered 2, already returned 0)."));
    // One unit for each line is within the limit. Both bill lines must end as returned, so the
    // units are spread over the lines and not booked on the first one.
    shop.returns.processReturn(bill.invoiceId, bill.invoiceNo, bill.customerId, bill.customerName, shop.take(lines, 1),
                               QString());
    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("10/0"));
    for (const InvoiceLineItem& l : shop.linesOf(bill)) EXPECT_EQ(l.itemStatus, QStringLiteral("returned"));
}

// Lowers a return from 2 units to 1 and then cancels it, following stock, credit, journal and bill
// through both steps. The update rewrites the return in place: id and number stay, and there is
// still one credit and one live journal entry. The cancel marks the rows deleted instead of
// removing them, so they can still be read by id, while getAllReturns leaves them out.
TEST(SalesReturnService, AnUpdateMovesTheBatchAndTheMoneyByTheDifferenceAndACancelTakesItAllBack) {
    Shop shop;
    const Invoice bill = shop.sellThree();
    const SalesReturn r = shop.giveBack(bill, 2);
    // take prices the unit as if nothing had been returned before, which fits here because the new
    // lines replace the return's old ones.
    shop.returns.updateReturn(shop.storedReturn(r.returnId), shop.take(shop.linesOf(bill), 1),
                              QStringLiteral("Wrong item"));
    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("8/2"));
    const SalesReturn updated = shop.storedReturn(r.returnId);
    EXPECT_EQ(updated.totalAmount, 112.0);
    EXPECT_EQ(updated.reason, QStringLiteral("Wrong item"));
    EXPECT_EQ(updated.returnNo, r.returnNo);
    EXPECT_EQ(shop.credit(r.returnId)->creditAmount, 112.0);
    EXPECT_EQ(shop.credit(r.returnId)->description,
              QStringLiteral("Updated Sales Return for Invoice ") + bill.invoiceNo);
    EXPECT_EQ(shop.c.countRows(QStringLiteral("financial_transactions")), 3); // sale, payment, the one credit
    // 136 owed less the new credit of 112. Had the old credit of 224 stayed in force as well, the
    // balance would be far below zero.
    EXPECT_EQ(shop.c.balance(QStringLiteral("C1")), 24.0);
    ASSERT_EQ(shop.c.entries(QStringLiteral("salesReturn"), r.returnId).size(), 1u);
    EXPECT_EQ(shop.entryLines(r.returnId), (QStringList{"4001:100.00/0.00", "2105:12.00/0.00", "1101:0.00/112.00",
                                                        "1201:60.00/0.00", "5001:0.00/60.00"}));
    EXPECT_EQ(shop.linesOf(bill)[0].returnedQuantity, 1.0);

    shop.returns.deleteReturn(r.returnId);
    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("7/3"));
    EXPECT_TRUE(shop.storedReturn(r.returnId).isDeleted);
    EXPECT_TRUE(shop.credit(r.returnId)->isDeleted);
    EXPECT_TRUE(shop.c.entries(QStringLiteral("salesReturn"), r.returnId).empty());
    EXPECT_EQ(shop.c.balance(QStringLiteral("C1")), 136.0);
    // Completed again: it may be cancelled or returned against as before.
    EXPECT_EQ(shop.stored(bill).status, InvoiceStatus::completed);
    EXPECT_EQ(shop.linesOf(bill)[0].returnedQuantity, 0.0);
    EXPECT_TRUE(shop.returns.getAllReturns().empty());

    const QString cancelled = shop.footprint(bill);
    // Cancelling a second time is accepted quietly and changes nothing; an exception here would
    // end the test. An update of the cancelled return, by contrast, is refused as not found.
    shop.returns.deleteReturn(r.returnId);
    EXPECT_EQ(shop.footprint(bill), cancelled);
    EXPECT_EQ(messageOf([&] {
                  shop.returns.updateReturn(shop.storedReturn(r.returnId), shop.take(shop.linesOf(bill), 1), QString());
              }),
              SalesReturnService::kNotFound);
    EXPECT_EQ(shop.footprint(bill), cancelled);
}

// Without leaving out the return's own 3 units, nothing would be returnable and even an unchanged
// update would fail. The refusal text shows the rule at work: it reports 0 already returned
// although the stored return holds 3.
TEST(SalesReturnService, AnUpdateLeavesItsOwnOldQuantitiesOutOfTheCheck) {
    Shop shop;
    const Invoice bill = shop.sellThree();
    const SalesReturn r = shop.giveBack(bill, 3);
    // Everything sold is back; lowering and keeping the quantity are both within the bill.
    shop.returns.updateReturn(shop.storedReturn(r.returnId), shop.take(shop.linesOf(bill), 3), QString());
    // The old 3 units go out and the new 3 come in, so the batch ends where it was.
    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("10/0"));
    EXPECT_EQ(
        messageOf([&] {
            shop.returns.updateReturn(shop.storedReturn(r.returnId), shop.take(shop.linesOf(bill), 4), QString());
        }),
        QStringLiteral("Cannot return 4 of Product P1: only 3 unit(s) still returnable on this invoice (delivered "
                       "3, already returned 0)."));
}

// Voiding a return takes its units out of the batch again, which is impossible once they have been
// sold on. B1 goes from 10 to 7 with the bill, to 9 with the return and to 1 with the second sale,
// while the void needs 2.
TEST(SalesReturnService, StockThatLeftTheBatchSinceCannotBeVoided) {
    Shop shop;
    const Invoice bill = shop.sellThree();
    const SalesReturn r = shop.giveBack(bill, 2);
    // 8 units at 112 each are 896, paid in full.
    shop.sell({shop.line(QStringLiteral("B1"), 8)}, 896); // B1 down to 1
    const QString before = shop.footprint(bill);
    EXPECT_EQ(messageOf([&] { shop.returns.deleteReturn(r.returnId); }),
              QStringLiteral("Cannot delete return: voiding returned item Product P1 requires subtracting 2 units "
                             "from stock, but only 1 units are available."));
    // The update asks for the same 2 units, so its net effect on stock would be nothing, yet it is
    // refused: the check looks at the whole old quantity and not at the difference.
    EXPECT_EQ(messageOf([&] {
                  shop.returns.updateReturn(shop.storedReturn(r.returnId), shop.take(shop.linesOf(bill), 2), QString());
              }),
              QStringLiteral("Cannot update return: voiding returned item Product P1 requires subtracting 2 units "
                             "from stock, but only 1 units are available."));
    EXPECT_EQ(shop.footprint(bill), before);
}

// Runs each refusal in its own shop, in two stages: setUp writes whatever the case needs and hands
// back the call, and the footprint is taken between the two. This keeps the writes of the
// preparation out of the comparison. The returned calls hold the shop by reference, as it outlives
// them within one round of the loop, but hold invoices and returns by value, since those are
// locals of setUp.
TEST(SalesReturnService, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        // Writes what the case needs and gives the call to refuse.
        std::function<std::function<void()>(Shop&, const Invoice& bill)> setUp;
        QString refusal; // the failure's message holds it
    };
    const Case cases[] = {
        {"a draft",
         [](Shop& s, const Invoice&) -> std::function<void()> {
             const Invoice draft = s.sell({s.line(QStringLiteral("B1"), 3)}, 0, InvoiceStatus::draft);
             return [&s, draft] { s.giveBack(draft, 2); };
         },
         SalesReturnService::kNotCompleted},
        {"a cancelled bill",
         [](Shop& s, const Invoice&) -> std::function<void()> {
             const Invoice other = s.sell({s.line(QStringLiteral("B1"), 3)});
             // Cancelling goes through the invoice service, so the bill is refused for its stored
             // status and not for missing rows.
             s.c.invoices->cancelInvoice(other.invoiceId);
             return [&s, other] { s.giveBack(other, 2); };
         },
         SalesReturnService::kNotCompleted},
        {"a batch that is not here",
         [](Shop& s, const Invoice&) -> std::function<void()> {
             s.c.batch(QStringLiteral("B2"), 5);
             const Invoice other = s.sell({s.line(QStringLiteral("B2"), 3)});
             // The batch row is removed directly after the sale, leaving a bill line that points
             // at a batch this database no longer holds.
             s.c.conn().execute(QStringLiteral("DELETE FROM product_batches WHERE batch_id = 'B2'"));
             return [&s, other] { s.giveBack(other, 2); };
         },
         QStringLiteral("Cannot process return for Product P1: its original batch (NO-B2) was not found on this "
                        "device. Sync this device and try again.")},
        {"a return of another shop",
         [](Shop& s, const Invoice& bill) -> std::function<void()> {
             SalesReturn foreign = s.giveBack(bill, 1);
             // Only the object passed in is changed; the stored return still belongs to the shop.
             // The update must therefore look at the vendor it is given and not at the id alone.
             foreign.vendorId = QStringLiteral("V2");
             return [&s, foreign, bill] { s.returns.updateReturn(foreign, s.take(s.linesOf(bill), 2), QString()); };
         },
         SalesReturnService::kNotFound},
        {"a return id the shop does not hold",
         [](Shop& s, const Invoice&) -> std::function<void()> {
             return [&s] { s.returns.deleteReturn(QStringLiteral("NOPE")); };
         },
         SalesReturnService::kNotFound},
        // A cashier without the returns key, whichever call reaches the service.
        {"a new return without the returns key",
         [](Shop& s, const Invoice& bill) -> std::function<void()> {
             s.c.permissions.removeAll(QStringLiteral("settings_sales_returns"));
             return [&s, bill] { s.giveBack(bill, 2); };
         },
         QStringLiteral("You do not have permission to perform this action.")},
        {"an edit without the returns key",
         [](Shop& s, const Invoice& bill) -> std::function<void()> {
             // The return has to be made while the key is still held, or the preparation itself
             // would be refused.
             const SalesReturn r = s.giveBack(bill, 1);
             s.c.permissions.removeAll(QStringLiteral("settings_sales_returns"));
             return [&s, r, bill] {
                 s.returns.updateReturn(s.storedReturn(r.returnId), s.take(s.linesOf(bill), 2), QString());
             };
         },
         QStringLiteral("You do not have permission to perform this action.")},
        {"a cancel without the returns key",
         [](Shop& s, const Invoice& bill) -> std::function<void()> {
             const SalesReturn r = s.giveBack(bill, 1);
             s.c.permissions.removeAll(QStringLiteral("settings_sales_returns"));
             return [&s, r] { s.returns.deleteReturn(r.returnId); };
         },
         QStringLiteral("You do not have permission to perform this action.")},
        {"a failure after the stock step",
         [](Shop& s, const Invoice& bill) -> std::function<void()> {
             // The trigger is created after the bill is stored, so the first insert it can stop is
             // the return's own credit. An unchanged footprint then shows that what the return
             // wrote before that point was rolled back with it.
             s.c.conn().execute(QStringLiteral("CREATE TRIGGER refuse_money BEFORE INSERT ON financial_transactions "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
             return [&s, bill] { s.giveBack(bill, 2); };
         },
         QStringLiteral("disk full")},
    };
    for (const Case& c : cases) {
        Shop shop;
        const Invoice bill = shop.sellThree();
        const std::function<void()> call = c.setUp(shop, bill);
        const QString before = shop.footprint(bill);
        QString got;
        // Wider than messageOf: the trigger's failure comes from the database and need not be an
        // AppException. The text is searched and not compared whole, because such an error may
        // carry more than the trigger's own words.
        try {
            call();
            got = QStringLiteral("(no failure)");
        } catch (const std::exception& e) {
            got = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(got.contains(c.refusal)) << c.name << ": " << got.toStdString();
        EXPECT_EQ(shop.footprint(bill), before) << c.name;
    }
}

// Returns goods against a bill that this database lacks, with the sold line coming from the cloud.
// Three things are checked in turn: the cloud's delivered quantity sets the limit, no answer from
// the cloud means a refusal, and returns stored here are added to what the cloud reports.
TEST(SalesReturnService, AnInvoiceOnlyTheCloudHoldsIsCheckedAgainstTheCloudsLines) {
    Shop shop;
    // Sold on another counter: one unit from B1, which this counter holds too.
    Invoice remote = InvoiceRowMapper::toModel(*shop.c.app.invoiceDao().getInvoiceById(
        kVendor, shop.sellThree().invoiceId)); // a stored bill as the template of the remote one
    // The new id and number make the copy a different bill. Under the old id the service would
    // find the local one and have no need of the cloud.
    remote.invoiceId = QStringLiteral("V1-INV-XYZ-1");
    remote.invoiceNo = QStringLiteral("V1-XYZ-PH/2612/0001");
    InvoiceLineItem sold = shop.line(QStringLiteral("B1"), 1);
    sold.invoiceId = remote.invoiceId;
    sold.vendorId = kVendor;
    sold.deliveredQuantity = 1;
    shop.cloud.hold(remote, {sold});

    const auto attempt = [&](double quantity) {
        return messageOf([&] {
            shop.returns.processReturn(remote.invoiceId, remote.invoiceNo, remote.customerId, remote.customerName,
                                       {SalesReturnService::lineFor(sold, quantity, shop.c.clock.now())}, QString());
        });
    };
    EXPECT_EQ(attempt(2), QStringLiteral("Cannot return 2 of Product P1: only 1 unit(s) still returnable on this "
                                         "invoice (delivered 1, already returned 0)."));
    // The fake gives an empty optional when silent, the same as for an id it does not hold, so the
    // service has no lines to check against and must not accept the return unchecked.
    shop.cloud.silent = true;
    EXPECT_EQ(attempt(1),
              QStringLiteral("Invoice V1-XYZ-PH/2612/0001 is not on this device. Sync this device and try again."));
    EXPECT_EQ(shop.c.countRows(QStringLiteral("sales_returns")), 0);

    shop.cloud.silent = false;
    EXPECT_EQ(attempt(1), QStringLiteral("(no failure)"));
    // The shop's own sale left 7/3, and the one returned unit makes it 8/2.
    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("8/2"));
    // The return held here counts the next time, whatever the cloud's copy says.
    EXPECT_EQ(attempt(1), QStringLiteral("Cannot return 1 of Product P1: only 0 unit(s) still returnable on this "
                                         "invoice (delivered 1, already returned 1)."));
    // Going offline gives the same refusal as a silent cloud, even though a return for this
    // invoice is already stored here.
    shop.online = false;
    EXPECT_EQ(attempt(1),
              QStringLiteral("Invoice V1-XYZ-PH/2612/0001 is not on this device. Sync this device and try again."));
}

// Varies one thing per case against a bill of 3 units. With IGST, 200 plus 24 tax gives 224. At 80
// % refund, 160 plus 19.2 gives 179.2, so the share applies to the tax too. For 2.5 units, 250
// plus 30 gives 280, but the batch takes back only the 2 whole units, while the return and the
// bill line keep 2.5.
TEST(SalesReturnService, AmountsFollowTheBillsTaxSplitTheRefundShareAndWholeUnits) {
    struct Case {
        const char* name;
        double quantity;
        double refund;
        bool igst;
        double total;
        double igstTotal;
        QString stock;
    };
    const Case cases[] = {
        {"an IGST bill", 2, 100, true, 224.0, 24.0, QStringLiteral("9/1")},
        {"an 80 % refund", 2, 80, false, 179.2, 0.0, QStringLiteral("9/1")},
        {"two and a half units", 2.5, 100, false, 280.0, 0.0, QStringLiteral("9/1")},
    };
    for (const Case& c : cases) {
        Shop shop;
        InvoiceLineItem line = shop.line(QStringLiteral("B1"), 3);
        line.refundPercentage = c.refund;
        // Moves the tax from its two halves into the single inter-state one before the sale, so
        // the total stays the same and only the split differs. The return must then leave cgst at
        // zero.
        if (c.igst) {
            line.igst = line.cgst + line.sgst;
            line.cgst = line.sgst = 0;
        }
        const Invoice bill = shop.sell({line}, 0);
        const SalesReturn r = shop.giveBack(bill, c.quantity);
        const SalesReturn kept = shop.storedReturn(r.returnId);
        EXPECT_EQ(kept.totalAmount, c.total) << c.name;
        EXPECT_EQ(kept.igst, c.igstTotal) << c.name;
        EXPECT_EQ(kept.cgst == 0, c.igst) << c.name;
        EXPECT_EQ(shop.credit(r.returnId)->creditAmount, c.total) << c.name;
        EXPECT_EQ(shop.stock(QStringLiteral("B1")), c.stock) << c.name;
        EXPECT_EQ(shop.returns.getReturnItems(r.returnId)[0].quantity, c.quantity) << c.name;
        EXPECT_EQ(shop.linesOf(bill)[0].returnedQuantity, c.quantity) << c.name;
    }
}

// Credits are worked out from what is left of the line, which is why each strip comes to 38.00:
// 33.93 plus 4.07 tax. At 38.01 a strip, two returns would refund 76.02 on a bill of 76.00.
TEST(SalesReturnService, ReturnsOneAtATimeNeverPayBackMoreThanTheBillTook) {
    // Two strips at ₹38 with 12 % GST: the bill's tax halves are 4.07 each on 67.86. Rounding each
    // half again on a returned 33.93 would give 2.04 + 2.04 and refund 38.01 a strip.
    Shop shop;
    InvoiceLineItem line = shop.c.line(QStringLiteral("B1"), 2, 38.0 / 1.12);
    line.refundPercentage = 100;
    line.returnPeriodDays = 30;
    const Invoice bill = shop.sell({line}, 0);
    const double billTotal = shop.linesOf(bill)[0].amount + shop.linesOf(bill)[0].cgst + shop.linesOf(bill)[0].sgst;
    ASSERT_DOUBLE_EQ(billTotal, 76.0);
    double refunded = 0;
    for (int i = 0; i < 2; ++i) {
        // giveBack reads the bill's lines again each time, so the second round sees 1 unit already
        // returned and credits the remainder.
        const SalesReturn r = shop.giveBack(bill, 1);
        const SalesReturn kept = shop.storedReturn(r.returnId);
        EXPECT_DOUBLE_EQ(kept.totalAmount, 38.0) << i;
        EXPECT_DOUBLE_EQ(shop.credit(r.returnId)->creditAmount, 38.0) << i;
        const SalesReturnLineItem returned = shop.returns.getReturnItems(r.returnId)[0];
        EXPECT_NEAR(returned.amount + returned.cgst + returned.sgst, 38.0, 1e-9) << i;
        refunded += kept.totalAmount;
    }
    EXPECT_DOUBLE_EQ(refunded, billTotal);
}

// Deletes the batch behind the service's back, with its expiry one day before or after the shop's
// clock. The 2 units are added in both cases, 7 becoming 9, but only the batch still in date loses
// its deleted mark and turns active. An expired one stays cancelled, so its units do not go back
// on sale.
TEST(SalesReturnService, ADeletedBatchThatHasNotExpiredComesBackToTheShelf) {
    for (const bool expired : {false, true}) {
        Shop shop;
        const Invoice bill = shop.sellThree();
        shop.c.conn().execute(QStringLiteral("UPDATE product_batches SET is_deleted = 1, status = 'cancelled', "
                                             "expiry_date = ? WHERE batch_id = 'B1'"),
                              {shop.c.clock.now().addDays(expired ? -1 : 1).toMSecsSinceEpoch()});
        shop.giveBack(bill, 2);
        const ProductBatchRow b = shop.c.batchRow(QStringLiteral("B1"));
        EXPECT_EQ(b.quantityAvailable, 9) << expired;
        EXPECT_EQ(b.isDeleted, expired) << expired;
        EXPECT_EQ(b.status, expired ? QStringLiteral("cancelled") : QStringLiteral("active")) << expired;
    }
}

// Pins the shape of the return id, the run of credit note numbers and the way quantities are
// written in messages.
TEST(SalesReturnService, IdsNumbersAndQuantityTexts) {
    Shop shop;
    const Invoice bill = shop.sellThree();
    const SalesReturn r = shop.giveBack(bill, 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V1-ABC-RET-\\d{13}-\\d{3}$")).match(r.returnId).hasMatch())
        << r.returnId.toStdString();
    // The credit note's number: the next of the terminal's series of the year, sixteen characters
    // at most, and none taken by a return refused between two stored ones.
    EXPECT_EQ(r.returnNo, QStringLiteral("ABC/CN2526/00001"));
    // Asks for 3 when 2 are left. The next return still gets 00002, so a refusal leaves no gap in
    // the series.
    EXPECT_THROW(shop.giveBack(bill, 3), AppException);
    EXPECT_EQ(shop.giveBack(bill, 1).returnNo, QStringLiteral("ABC/CN2526/00002"));
    // Whole numbers lose their decimals, and 1.000000001 keeps all of its digits, where Qt's
    // default of six significant digits would show it as 1.
    const std::pair<double, const char*> texts[] = {{2.0, "2"}, {2.5, "2.5"}, {0, "0"}, {1.000000001, "1.000000001"}};
    for (const auto& [value, text] : texts) EXPECT_EQ(SalesReturnService::qtyStr(value), QString::fromLatin1(text));
}

// Searches a shop whose cloud holds both a copy of the local bill and one bill from elsewhere. The
// local bill must be listed once and first, so results are merged by invoice id. Offline, the same
// search still works but gives local bills only.
TEST(SalesReturnService, TheLookupAddsTheCloudsInvoicesAfterTheShopsOwn) {
    Shop shop;
    const Invoice here = shop.sellThree();
    Invoice elsewhere = here;
    elsewhere.invoiceId = QStringLiteral("V1-INV-XYZ-9");
    elsewhere.invoiceNo = QStringLiteral("V1-XYZ-PH/2612/0009");
    shop.cloud.hold(here, shop.linesOf(here)); // the cloud has this counter's bill too
    shop.cloud.hold(elsewhere, {});
    QStringList ids;
    for (const Invoice& i : shop.returns.searchInvoices(QStringLiteral("Customer"))) ids << i.invoiceId;
    EXPECT_EQ(ids, (QStringList{here.invoiceId, elsewhere.invoiceId}));
    // A lookup by id falls through to the cloud when the database has no such invoice.
    EXPECT_EQ(shop.returns.getInvoice(elsewhere.invoiceId)->invoiceNo, elsewhere.invoiceNo);
    EXPECT_EQ(shop.returns.getInvoiceItems(here.invoiceId).size(), 1u);

    shop.online = false;
    ids.clear();
    for (const Invoice& i : shop.returns.searchInvoices(QStringLiteral("Customer"))) ids << i.invoiceId;
    EXPECT_EQ(ids, QStringList{here.invoiceId});
    EXPECT_FALSE(shop.returns.getInvoice(elsewhere.invoiceId));
    EXPECT_TRUE(shop.returns.getInvoiceItems(elsewhere.invoiceId).empty());
}

} // namespace
