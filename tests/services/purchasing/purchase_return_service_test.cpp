/*
 * Tests a purchase return from create through update to cancel, checking that stock, the
 * supplier's balance, the money record and the journal move together or not at all. The usual path
 * is to stock a batch, return part of it, change or cancel that return, and compare those figures
 * with worked totals. Journal entries are posted apart from the call that causes them and send a
 * nudge of their own, so tests wait on the bridge where a late posting would spoil a count. Tests
 * with a case table build a new Terminal for each case, so no stock, balance or number carries
 * over.
 */
#include <gtest/gtest.h>

#include "services/purchasing/purchasing_fixture.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

using namespace purchasing_test;

namespace {

// Its credit was taken on receipt, so a return reverses it.
const QString kRegisteredGstin = QStringLiteral("29ABCDE1234F1ZW");

class PurchaseReturnTest : public PurchasingTest {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        // The 500 is the starting balance that later checks build on, as in 500 - 112 = 388. The
        // GSTIN matters too: with it a return splits off tax, without it the goods go back at full
        // cost.
        k7q.supplierRow("S1", "Ramesh Traders", 500, false, kRegisteredGstin);
    }

    // The message of the failure `body` throws, or a test failure when it throws none.
    template <class Body>
    static QString failureOf(Body&& body) {
        // Only an AppException becomes a message; an exception of another type escapes and gtest
        // fails the test. ADD_FAILURE does not stop the test, so the caller goes on with an empty
        // string, which fails its comparison as well.
        try {
            body();
        } catch (const AppException& e) {
            return e.message();
        }
        ADD_FAILURE() << "nothing was refused";
        return {};
    }

    // Nothing of a return is stored and nothing moved.
    void expectNothingStored(int available, const char* why) {
        // These counts cover whole tables, so the helper fits only a test in which no return has
        // succeeded yet. `available` is what B1 held before the refused call.
        EXPECT_EQ(k7q.countRows("purchase_returns"), 0) << why;
        EXPECT_EQ(k7q.countRows("purchase_return_line_items"), 0) << why;
        EXPECT_EQ(k7q.countRows("financial_transactions"), 0) << why;
        EXPECT_EQ(k7q.countRows("stock_ledgers"), 0) << why;
        EXPECT_EQ(k7q.available("B1"), available) << why;
        EXPECT_EQ(k7q.supplierBalance("S1"), 500) << why;
        // Without this wait an entry still being posted would be missed, and so would its nudge.
        k7q.bridge.waitForPostings();
        EXPECT_EQ(k7q.countRows("journal_entries"), 0) << why;
        EXPECT_EQ(k7q.gateway.nudges(), 0) << why;
    }
};

} // namespace

TEST_F(PurchaseReturnTest, NeverReturnsMoreThanWasReceivedLessWhatWasReturned) {
    struct Case {
        const char* name;
        double quantity;
        QString refusal; // empty: accepted
    };
    // Each case starts with 4 of 10 units already returned, so 6 are left. The message prints 6.5
    // as 6, yet the check compares the fraction and refuses it. An excess of 0.0000000001 is
    // within the tolerance and goes through as 6.
    const std::vector<Case> cases{
        {"what is left", 6, {}},
        {"half a unit more", 6.5,
         "Cannot return 6 unit(s) of batch B1: only 6 still returnable to the supplier (received 10, already "
         "returned 4)."},
        {"a rounding error more", 6.0000000001, {}},
    };
    for (const Case& c : cases) {
        Terminal t;
        t.accounting.seedDefaultAccounts();
        t.supplierRow("S1", "Ramesh Traders");
        t.batch("B1", 10);
        t.returns.processPurchaseReturn({t.line("B1", 4)}, std::nullopt, "first", "S1", "Ramesh Traders");
        if (c.refusal.isEmpty()) {
            t.returns.processPurchaseReturn({t.line("B1", c.quantity)}, std::nullopt, "", "S1", "Ramesh Traders");
            EXPECT_EQ(t.available("B1"), 0) << c.name;
            EXPECT_EQ(t.countRows("purchase_returns"), 2) << c.name;
        } else {
            EXPECT_EQ(failureOf([&] {
                          t.returns.processPurchaseReturn({t.line("B1", c.quantity)}, std::nullopt, "", "S1",
                                                          "Ramesh Traders");
                      }),
                      c.refusal)
                << c.name;
            // Only the first return counts: 10 - 4 = 6 in stock and one return stored.
            EXPECT_EQ(t.available("B1"), 6) << c.name;
            EXPECT_EQ(t.countRows("purchase_returns"), 1) << c.name;
        }
    }
}

// With 1200 earlier returns of one batch, a query that binds one value per return would exceed the
// engine's limit. The sum must still take in all of them.
TEST_F(PurchaseReturnTest, TheReturnedCountReadsPastTheEnginesLimitOfBoundValues) {
    k7q.batch("B1", 1300);
    // The rows are written straight to the tables, so the batch keeps its 1300 in stock while 1200
    // count as returned. A request for 101 therefore passes the stock limit and can be refused
    // only by the returned count.
    k7q.conn().transaction([&] {
        for (int i = 0; i < 1200; ++i) {
            PurchaseReturnsCompanion r;
            r.returnId = QStringLiteral("R%1").arg(i);
            r.vendorId = kVendor;
            r.supplierId = QStringLiteral("S1");
            sql::insert(k7q.conn(), r);
            PurchaseReturnLineItemsCompanion l;
            l.returnId = QStringLiteral("R%1").arg(i);
            l.vendorId = kVendor;
            l.productId = QStringLiteral("P1");
            l.batchId = QStringLiteral("B1");
            l.quantity = 1.0;
            sql::insert(k7q.conn(), l);
        }
    });
    EXPECT_EQ(failureOf([&] { k7q.returnOf({k7q.line("B1", 101)}); }),
              "Cannot return 101 unit(s) of batch B1: only 100 still returnable to the supplier (received 1300, "
              "already returned 1200).");
    // 1300 - 1200 = 100 is the exact limit and is accepted. Stock drops by this return alone, to
    // 1200, because the inserted rows did not move it.
    k7q.returnOf({k7q.line("B1", 100)});
    EXPECT_EQ(k7q.available("B1"), 1200);
}

// The debit note's number: the next of the terminal's series of the financial year, a return
// refused between two stored ones taking none, and a new year starting again at 1.
TEST_F(PurchaseReturnTest, DebitNotesRunConsecutivelyInTheTerminalsSeriesOfTheYear) {
    k7q.batch("B1", 10);
    EXPECT_EQ(k7q.returnOf({k7q.line("B1", 1)}).returnNo, "K7Q/DN2425/00001");
    // 50 is more than the batch received, so this one fails; the next return must get 00002, not
    // 00003.
    EXPECT_ANY_THROW(k7q.returnOf({k7q.line("B1", 50)}));
    EXPECT_EQ(k7q.returnOf({k7q.line("B1", 1)}).returnNo, "K7Q/DN2425/00002");
    // 1 April 2025 belongs to the year 2025-26, which turns DN2425 into DN2526.
    k7q.clock.set(QDateTime(QDate(2025, 4, 1), QTime(9, 0)));
    EXPECT_EQ(k7q.returnOf({k7q.line("B1", 1)}).returnNo, "K7Q/DN2526/00001");
}

TEST_F(PurchaseReturnTest, ACreatedReturnMovesStockMoneyAndBooksOnce) {
    k7q.batch("B1", 10);
    // Both times are read before the clock moves on by a minute. Otherwise a return that stamped
    // the rows with the current time would go unnoticed.
    const QDateTime received = k7q.batchRow("B1").lastModifiedAt;
    const QDateTime supplierVersion = k7q.app.supplierDao().getSupplierById(kVendor, "S1")->lastModifiedAt;
    k7q.clock.advanceMs(60000);
    const PurchaseReturn r = k7q.returnOf({k7q.line("B1", 2)});
    // The batch and the supplier move by figures only: an edit of either elsewhere keeps winning.
    EXPECT_EQ(k7q.batchRow("B1").lastModifiedAt, received);
    EXPECT_EQ(k7q.app.supplierDao().getSupplierById(kVendor, "S1")->lastModifiedAt, supplierVersion);
    // The row is still marked for sync although its modification time stays the same, so the two
    // must not be tied together.
    EXPECT_FALSE(k7q.app.supplierDao().getSupplierById(kVendor, "S1")->isSynced);

    EXPECT_TRUE(r.returnId.startsWith("V1-K7Q-PRET-")) << r.returnId.toStdString();
    EXPECT_EQ(r.returnNo, "K7Q/DN2425/00001");
    // 2 units at 50 make 100, plus 12 % tax makes 112.
    EXPECT_EQ(r.totalAmount, 112);
    EXPECT_EQ(k7q.available("B1"), 8);
    EXPECT_FALSE(k7q.batchRow("B1").isSynced);
    ASSERT_TRUE(k7q.ledger("B1", r.returnId));
    EXPECT_EQ(k7q.ledger("B1", r.returnId)->appliedDelta, -2);

    const auto money = k7q.moneyOf(r.returnId);
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].type, FinancialTransactionType::purchaseReturn);
    EXPECT_EQ(money[0].debitAmount, 112);
    EXPECT_EQ(money[0].description, "Purchase Return - " + r.returnNo);
    EXPECT_EQ(k7q.supplierBalance("S1"), 388);

    const auto entries = k7q.entries("purchaseReturn", r.returnId);
    ASSERT_EQ(entries.size(), 1u);
    // Postings are in hundredths: 2001 is debited the full 11200, against credits of 10000 for the
    // goods on 1201 and 1200 for the tax on 2105. Both sides must come to the same sum.
    EXPECT_EQ(posted(entries[0]),
              (std::vector<Posted>{{"2001", 'D', 11200}, {"1201", 'C', 10000}, {"2105", 'C', 1200}}));
    // The peers hear once of the return and once of its journal entry.
    EXPECT_EQ(k7q.gateway.nudges(), 2);

    const auto lines = k7q.returns.getReturnItems(r.returnId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].returnId, r.returnId);
    EXPECT_EQ(lines[0].vendorId, kVendor);
    EXPECT_EQ(k7q.returns.getLastReturnForSupplier("S1")->returnId, r.returnId);
}

TEST_F(PurchaseReturnTest, GoodsBackToASupplierWithoutAGstinGoAtTheirCostAndReverseNoCredit) {
    // Received from S2 at 50 + 12 % tax that no credit came back for: 56 a unit in the stock.
    k7q.supplierRow("S2", "Walk-in Wholesale", 560);
    k7q.batch("B1", 10, 56);
    // The lines come taxed as a registered supplier's would be.
    const auto giveBack = [&](double quantity) { return k7q.line("B1", quantity, 56); };
    const PurchaseReturn r =
        k7q.returns.processPurchaseReturn({giveBack(2)}, std::nullopt, QStringLiteral("Damaged"), QStringLiteral("S2"),
                                          QStringLiteral("Walk-in Wholesale"));
    // 2 × 56 = 112 is the same total as for a registered supplier, but all of it is cost: the
    // service takes the tax off the lines, and the balance goes from 560 to 448.
    EXPECT_EQ(r.totalAmount, 112);
    EXPECT_EQ(r.cgst + r.sgst + r.igst, 0);
    const auto lines = k7q.returns.getReturnItems(r.returnId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].amount, 112);
    EXPECT_EQ(lines[0].cgst + lines[0].sgst + lines[0].igst, 0);
    EXPECT_EQ(lines[0].gstRate, 0);
    EXPECT_EQ(k7q.supplierBalance("S2"), 448);
    auto entries = k7q.entries("purchaseReturn", r.returnId);
    ASSERT_EQ(entries.size(), 1u);
    // The whole amount is credited to 1201, with no line on 2105, since there is no credit to
    // reverse.
    EXPECT_EQ(posted(entries[0]), (std::vector<Posted>{{"2001", 'D', 11200}, {"1201", 'C', 11200}}));

    // Recounted to three, it stays without tax.
    k7q.clock.advanceMs(1000);
    k7q.returns.updatePurchaseReturn(r, {giveBack(3)}, QStringLiteral("recounted"));
    const PurchaseReturnRow stored = *k7q.app.returnsDao().getPurchaseReturnById(kVendor, r.returnId);
    // 3 × 56 = 168 replaces the earlier 112 and is not added to it, so the balance is 560 - 168 =
    // 392.
    EXPECT_EQ(stored.totalAmount, 168);
    EXPECT_EQ(stored.cgst + stored.sgst + stored.igst, 0);
    EXPECT_EQ(k7q.supplierBalance("S2"), 392);
    entries = k7q.entries("purchaseReturn", r.returnId);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(posted(entries[0]), (std::vector<Posted>{{"2001", 'D', 16800}, {"1201", 'C', 16800}}));
}

TEST_F(PurchaseReturnTest, TwoLinesOfOneBatchAreOneLedgerRow) {
    k7q.batch("B1", 10);
    // Stock moves in whole units, rounded down: 2 + 3.7 takes 5, where rounding to the nearest
    // would take 6. The lines stay two while the ledger sums them into one row for the batch and
    // return.
    const PurchaseReturn r = k7q.returnOf({k7q.line("B1", 2), k7q.line("B1", 3.7)});
    EXPECT_EQ(k7q.available("B1"), 5);
    EXPECT_EQ(k7q.ledger("B1", r.returnId)->appliedDelta, -5);
    EXPECT_EQ(k7q.countRows("stock_ledgers", "transaction_id = '" + r.returnId + "'"), 1);
    EXPECT_EQ(k7q.returns.getReturnItems(r.returnId).size(), 2u);
}

TEST_F(PurchaseReturnTest, ARefusedCreateStoresNothing) {
    k7q.batch("B1", 10);
    k7q.batch("B2", 10);
    // Only the available stock is lowered; the received 10 stay. The 3 units are thus within what
    // may be returned, and the stock check is the one that refuses them.
    k7q.conn().execute(QStringLiteral("UPDATE product_batches SET quantity_available = 1 WHERE batch_id = 'B2'"));
    // The valid B1 line comes first on purpose: if the service wrote line by line without undoing
    // it, B1 would end at 8.
    EXPECT_EQ(failureOf([&] {
                  k7q.returnOf({k7q.line("B1", 2), k7q.line("B2", 3)});
              }),
              "Insufficient stock in batch B2 for Paracetamol");
    expectNothingStored(10, "the second line has too little stock");

    EXPECT_EQ(failureOf([&] {
                  k7q.returnOf({k7q.line("B1", 2), k7q.line("GONE", 1)});
              }),
              PurchaseReturnService::kBatchMissingOnCreate);
    expectNothingStored(10, "the second line's batch is not here");

    // The stock would allow this return, so the missing right is the only reason left to refuse
    // it.
    k7q.permissions.removeAll(PurchaseReturnService::kRight);
    EXPECT_EQ(failureOf([&] { k7q.returnOf({k7q.line("B1", 2)}); }), AppErrorHandler::kForbidden);
    expectNothingStored(10, "without the right");
}

TEST_F(PurchaseReturnTest, AnUpdateMovesEachBatchByTheDifference) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, double>> lines; // after the update
        int b1, b2;                                    // available after it
        double total;
    };
    // A unit costs 56 with tax, so 3 units are 168, 6 are 336 and 2 are 112. Stock follows the
    // change against the old lines: B1 going from 2 to 5 takes 3 more, 8 to 5, and the dropped B2
    // line gives its unit back, 9 to 10.
    const std::vector<Case> cases{
        {"the same lines", {{"B1", 2}, {"B2", 1}}, 8, 9, 168},
        {"three more of one", {{"B1", 5}, {"B2", 1}}, 5, 9, 336},
        {"a line dropped", {{"B1", 2}}, 8, 10, 112},
    };
    for (const Case& c : cases) {
        Terminal t;
        t.accounting.seedDefaultAccounts();
        t.supplierRow("S1", "Ramesh Traders", 500, false, kRegisteredGstin);
        t.batch("B1", 10);
        t.batch("B2", 10);
        const PurchaseReturn r = t.returnOf({t.line("B1", 2), t.line("B2", 1)});
        // The entry of the create sends a nudge too; it has to be in the baseline, or the check
        // for two more at the end would count it.
        t.bridge.waitForPostings();
        const int nudges = t.gateway.nudges();
        t.clock.advanceMs(1000);

        std::vector<PurchaseReturnLineItem> lines;
        for (const auto& [batch, quantity] : c.lines) lines.push_back(t.line(batch, quantity));
        t.returns.updatePurchaseReturn(r, lines, "recounted");

        EXPECT_EQ(t.available("B1"), c.b1) << c.name;
        EXPECT_EQ(t.available("B2"), c.b2) << c.name;
        const PurchaseReturnRow stored = *t.app.returnsDao().getPurchaseReturnById(kVendor, r.returnId);
        EXPECT_EQ(stored.totalAmount, c.total) << c.name;
        EXPECT_EQ(stored.reason.value_or(QString()), "recounted") << c.name;
        EXPECT_EQ(stored.returnNo, r.returnNo) << c.name;
        EXPECT_FALSE(stored.isSynced) << c.name;
        EXPECT_EQ(t.returns.getReturnItems(r.returnId).size(), c.lines.size()) << c.name;

        const auto money = t.moneyOf(r.returnId);
        // The update leaves one money record with the new total; a second one would charge the
        // supplier twice.
        ASSERT_EQ(money.size(), 1u) << c.name;
        EXPECT_EQ(money[0].description, "Updated Purchase Return - " + r.returnNo) << c.name;
        EXPECT_EQ(money[0].debitAmount, c.total) << c.name;
        EXPECT_EQ(t.supplierBalance("S1"), 500 - c.total) << c.name;

        const auto entries = t.entries("purchaseReturn", r.returnId);
        ASSERT_EQ(entries.size(), 1u) << c.name;
        // The amount is compared in hundredths, so 168 is 16800. Only the first posting is
        // checked, which is the debit on 2001 for the whole return.
        EXPECT_EQ(posted(entries[0]).front(), (Posted{"2001", 'D', qint64(c.total * 100)})) << c.name;
        EXPECT_EQ(t.gateway.nudges(), nudges + 2) << c.name << ": the return's and its entry's";
    }
}

// The limit of an update is the stock on hand plus what this return already took.
TEST_F(PurchaseReturnTest, AnUpdateMayTakeWhatThisReturnHoldsButNoMore) {
    k7q.batch("B1", 5);
    const PurchaseReturn r = k7q.returnOf({k7q.line("B1", 5)});
    ASSERT_EQ(k7q.available("B1"), 0);

    // With 0 on hand and 5 held by the return, the limit is 5. Checking against the 0 alone would
    // refuse even an unchanged return.
    k7q.returns.updatePurchaseReturn(r, {k7q.line("B1", 5)}, "same");
    EXPECT_EQ(k7q.available("B1"), 0);
    EXPECT_EQ(failureOf([&] { k7q.returns.updatePurchaseReturn(r, {k7q.line("B1", 6)}, "more"); }),
              "Insufficient stock in batch B1 to update this return. Available: 5, requested: 6.");
    EXPECT_EQ(failureOf([&] { k7q.returns.updatePurchaseReturn(r, {k7q.line("GONE", 1)}, "other"); }),
              PurchaseReturnService::kBatchMissingOnUpdate);
    // Neither refused update left its reason behind, so the stored one is still that of the last
    // good update.
    EXPECT_EQ(k7q.app.returnsDao().getPurchaseReturnById(kVendor, r.returnId)->reason.value_or(QString()), "same");
    EXPECT_EQ(k7q.available("B1"), 0);
}

TEST_F(PurchaseReturnTest, AnUpdateWithoutAMoneyRecordRecordsOne) {
    k7q.batch("B1", 10);
    const PurchaseReturn r = k7q.returnOf({k7q.line("B1", 2)});
    // As a return that came from a terminal whose money record has not arrived.
    k7q.conn().execute(QStringLiteral("DELETE FROM financial_transactions"));
    // The balance is put back by hand because deleting the money record does not undo the 112
    // already taken from it.
    k7q.conn().execute(QStringLiteral("UPDATE suppliers SET outstanding_balance = 500"));

    k7q.returns.updatePurchaseReturn(r, {k7q.line("B1", 2)}, "again");
    const auto money = k7q.moneyOf(r.returnId);
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].description, "Updated Purchase Return - " + r.returnNo);
    // The full 112 is taken, 500 - 112 = 388, as there is no earlier record to set it off against.
    // Stock stays at 8, since the quantity is the same.
    EXPECT_EQ(k7q.supplierBalance("S1"), 388);
    EXPECT_EQ(k7q.available("B1"), 8);
}

TEST_F(PurchaseReturnTest, AFailingMoneyWriteLeavesTheStockAsItWas) {
    k7q.batch("B1", 10);
    const PurchaseReturn r = k7q.returnOf({k7q.line("B1", 2)});
    k7q.bridge.waitForPostings();
    const int nudges = k7q.gateway.nudges();
    // The trigger stops any change of an existing money record but not an insert, so it hits the
    // update after the create has gone through.
    k7q.conn().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON financial_transactions "
                                      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    k7q.clock.advanceMs(1000);

    EXPECT_THROW(k7q.returns.updatePurchaseReturn(r, {k7q.line("B1", 5)}, "more"), std::exception);
    // Had the stock part been kept, B1 would be at 5 and its ledger row at -5. The lines, total,
    // balance and entry below must likewise still be those of the 2 units.
    EXPECT_EQ(k7q.available("B1"), 8);
    EXPECT_EQ(k7q.ledger("B1", r.returnId)->appliedDelta, -2);
    const auto lines = k7q.returns.getReturnItems(r.returnId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(k7q.app.returnsDao().getPurchaseReturnById(kVendor, r.returnId)->totalAmount, 112);
    EXPECT_EQ(k7q.supplierBalance("S1"), 388);
    EXPECT_EQ(posted(k7q.entries("purchaseReturn", r.returnId).at(0)).front(), (Posted{"2001", 'D', 11200}));
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
}

TEST_F(PurchaseReturnTest, ACancelGivesEverythingBack) {
    k7q.batch("B1", 10);
    const PurchaseReturn r = k7q.returnOf({k7q.line("B1", 2)});
    k7q.returns.deletePurchaseReturn(r.returnId);

    EXPECT_EQ(k7q.available("B1"), 10);
    EXPECT_EQ(k7q.supplierBalance("S1"), 500);
    EXPECT_TRUE(k7q.returns.getAllReturns().empty());
    EXPECT_FALSE(k7q.returns.getLastReturnForSupplier("S1"));
    // A cancel marks the return and its money record as deleted and keeps the rows. The lists pass
    // over it, but its lines can still be read by id.
    EXPECT_EQ(k7q.returns.getReturnItems(r.returnId).size(), 1u);
    EXPECT_TRUE(k7q.entries("purchaseReturn", r.returnId).empty());
    EXPECT_TRUE(k7q.moneyOf(r.returnId).at(0).isDeleted);
    EXPECT_TRUE(k7q.app.returnsDao().getPurchaseReturnById(kVendor, r.returnId)->isDeleted);

    // Its units count as returnable again; a second cancel changes nothing.
    k7q.returns.deletePurchaseReturn(r.returnId);
    EXPECT_EQ(k7q.available("B1"), 10);
    // All 10 can go back only if the cancelled 2 no longer count as returned; otherwise the limit
    // would be 8.
    k7q.returnOf({k7q.line("B1", 10)});
    EXPECT_EQ(k7q.available("B1"), 0);

    k7q.permissions.removeAll(PurchaseReturnService::kRight);
    // The right is checked even for a return that is already cancelled, where the call would
    // change nothing.
    EXPECT_EQ(failureOf([&] { k7q.returns.deletePurchaseReturn(r.returnId); }), AppErrorHandler::kForbidden);
}

TEST_F(PurchaseReturnTest, TheEntryScreenReadsTheSuppliersBatchesWithStock) {
    k7q.batch("B1", 10);
    k7q.batch("B2", 4, 50, 12, "P2");
    k7q.batch("B3", 5);
    k7q.returnOf({k7q.line("B3", 5)}); // nothing left of it
    ProductsCompanion p;
    p.productId = QStringLiteral("P1");
    p.vendorId = kVendor;
    p.name = QStringLiteral("Paracetamol");
    sql::insert(k7q.conn(), p);

    const auto batches = k7q.returns.getSupplierBatches("S1");
    QStringList ids;
    for (const ProductBatch& b : batches) ids << b.batchId;
    // Sorted here so that the test does not depend on the order of the batches.
    ids.sort();
    EXPECT_EQ(ids, QStringList({"B1", "B2"}));
    const auto products = k7q.returns.getProductsForBatches(batches);
    // B2 is still offered although its product is not in the catalogue; the product is just absent
    // from the map, so a caller must be ready for a missing key.
    ASSERT_EQ(products.size(), 1u) << "P2 is not in the catalogue";
    EXPECT_EQ(products.at("P1").name, "Paracetamol");
    EXPECT_TRUE(k7q.returns.getProductsForBatches({}).empty());
    // The stored name is "Ramesh Traders", so the search ignores case and matches a part of the
    // name.
    EXPECT_EQ(k7q.returns.searchSuppliers("ramesh").size(), 1u);
}
