// The stock recalculation: each batch's availability re-derived from the documents held here,
// reservations cleared, product totals brought in line, out-of-bounds figures deferred, and the
// settings screen's summary of it.

#include <future>

#include "database/report_reads.h"
#include "services/inventory/stock_maintenance_service.h"
#include "inventory_fixture.h"

namespace {

using namespace inventory_test;

// Runs StockMaintenanceService::healStockConsistency over hand-made books and checks both the
// stored figures and the counts it returns. The helpers insert documents straight into the tables
// without moving stock, so a test decides how far a batch or product total is off before the run.
// A run asks for the prune cut, takes a snapshot, catches up with what was written meanwhile and
// then makes its one write; the hooks let a test sell or stop between those steps. A
// StockHealResult lists reservations cleared, product totals corrected, availabilities corrected
// and batches deferred, in that order.
struct StockHealTest : ::testing::Test {
    Terminal k7q{QStringLiteral("K7Q")};
    // Declared after k7q because its initializer uses k7q. The lambda reads prunedBefore when the
    // run asks, so a test may set the cut after the fixture is built.
    StockMaintenanceService heal{k7q.session(), [this] { return k7q.prunedBefore; }};
    // One counter serves the invoices, returns and write-offs, so ids do not repeat within a test:
    // INV-1 may be followed by SR-2.
    int next = 0;

    // totalStock is stored as given, whether or not it agrees with the batches; a test passes a
    // wrong total when it wants one corrected.
    void product(const QString& id, qint64 totalStock) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Item ") + id;
        p.totalStock = totalStock;
        p.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
        sql::insert(k7q.conn(), p);
    }
    // Writes a header and one line, and leaves the batch's figures alone. A test that plays a real
    // sale has to lower the availability itself, as the sell lambdas below do. The line names P1
    // whichever batch it is on.
    void invoice(InvoiceStatus status, const QString& batchId, double quantity, bool deleted = false) {
        const QString id = QStringLiteral("INV-%1").arg(++next);
        InvoicesCompanion i;
        i.invoiceId = id;
        i.vendorId = kVendor;
        i.status = status;
        i.isDeleted = deleted;
        sql::insert(k7q.conn(), i);
        InvoiceLineItemsCompanion l;
        l.lineItemId = id + QStringLiteral("-L");
        l.invoiceId = id;
        l.vendorId = kVendor;
        l.productId = QStringLiteral("P1");
        l.batchId = batchId;
        l.orderedQuantity = quantity;
        sql::insert(k7q.conn(), l);
    }
    // The deleted flag goes on the header; the line itself carries none, so whether a return
    // counts is decided by its header.
    void salesReturn(const QString& batchId, double quantity, bool deleted = false) {
        const QString id = QStringLiteral("SR-%1").arg(++next);
        SalesReturnsCompanion r;
        r.returnId = id;
        r.vendorId = kVendor;
        r.isDeleted = deleted;
        sql::insert(k7q.conn(), r);
        SalesReturnLineItemsCompanion l;
        l.returnId = id;
        l.vendorId = kVendor;
        l.batchId = batchId;
        l.quantity = quantity;
        sql::insert(k7q.conn(), l);
    }
    void purchaseReturn(const QString& batchId, double quantity) {
        const QString id = QStringLiteral("PR-%1").arg(++next);
        PurchaseReturnsCompanion r;
        r.returnId = id;
        r.vendorId = kVendor;
        sql::insert(k7q.conn(), r);
        PurchaseReturnLineItemsCompanion l;
        l.returnId = id;
        l.vendorId = kVendor;
        l.batchId = batchId;
        l.quantity = quantity;
        sql::insert(k7q.conn(), l);
    }
    // A write-off is a single row without lines, and its quantity is a whole number, unlike the
    // double quantities of invoices and returns.
    void damage(const QString& batchId, qint64 quantity, bool deleted = false) {
        DamageRecordsCompanion d;
        d.damageId = QStringLiteral("DMG-%1").arg(++next);
        d.vendorId = kVendor;
        d.batchId = batchId;
        d.quantity = quantity;
        d.isDeleted = deleted;
        sql::insert(k7q.conn(), d);
    }
    // Plain SQL matching on the batch id alone. It does not touch the sync flag or the
    // modification time, so whatever a test sees change there comes from the run.
    void setReserved(const QString& batchId, qint64 reserved) {
        k7q.conn().execute(QStringLiteral("UPDATE product_batches SET quantity_reserved = ? WHERE batch_id = ?"),
                           {reserved, batchId});
    }
    void setStatus(const QString& batchId, const QString& status) {
        k7q.conn().execute(QStringLiteral("UPDATE product_batches SET status = ? WHERE batch_id = ?"),
                           {status, batchId});
    }
    // Dereferences the lookup without a check, so the product has to have been inserted first.
    qint64 totalStock(const QString& productId) {
        return k7q.app.productDao().getProductById(kVendor, productId)->totalStock;
    }
};

// Completed and delivered invoices take units and a sales return gives them back: 20 - 5 - 2 + 1 =
// 14, the 2.5 counting as 2 whole units.
TEST_F(StockHealTest, AvailabilityIsReceivedLessCountedDocumentsInWholeUnits) {
    product(QStringLiteral("P1"), 0);
    k7q.batchWith(QStringLiteral("B1"), 20, 20, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("B1"), 5);
    invoice(InvoiceStatus::delivered, QStringLiteral("B1"), 2.5);
    salesReturn(QStringLiteral("B1"), 1);
    // None of these moves stock.
    invoice(InvoiceStatus::draft, QStringLiteral("B1"), 3);
    invoice(InvoiceStatus::cancelled, QStringLiteral("B1"), 4);
    invoice(InvoiceStatus::confirmed, QStringLiteral("B1"), 1);
    invoice(InvoiceStatus::completed, QStringLiteral("B1"), 6, /*deleted*/ true);
    salesReturn(QStringLiteral("B1"), 2, /*deleted*/ true);
    damage(QStringLiteral("B1"), 3, /*deleted*/ true);
    // Lines on batches that are not here, or on none, are passed over.
    invoice(InvoiceStatus::completed, QStringLiteral("B-ELSEWHERE"), 7);
    invoice(InvoiceStatus::completed, QString(), 7);

    const StockHealResult r = heal.healStockConsistency();
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 14);
    // One product total (0 to 14) and one availability (20 to 14) are corrected. The lines on
    // B-ELSEWHERE and on no batch do not count as deferred.
    EXPECT_EQ(r, (StockHealResult{0, 1, 1, 0}));
    EXPECT_EQ(totalStock(QStringLiteral("P1")), 14);
    // Run again: nothing left to correct.
    EXPECT_EQ(heal.healStockConsistency(), StockHealResult{});
}

// The close meets a run between its reads and before its one write: the run ends saying it
// stopped and corrects nothing, and a run afterwards (a new one, as at the next start) corrects
// what one whole run does.
TEST_F(StockHealTest, ARunStoppedBeforeItsWriteCorrectsNothingAndTheNextCorrectsAll) {
    // stopThere sets up a service before its run: it either installs a hook that calls stop()
    // midway or calls stop() at once.
    struct Case {
        const char* where;
        std::function<void(StockMaintenanceService&)> stopThere;
    };
    // The second case depends on a catch-up taking place even when nothing was written since the
    // snapshot. The third depends on a stop() made before the run still holding when the run
    // begins.
    const std::vector<Case> cases{
        {"after the snapshot", [](StockMaintenanceService& s) { s.setAfterSnapshot([&s] { s.stop(); }); }},
        {"in a catch-up",
         [](StockMaintenanceService& s) { s.setDuringCatchUp([&s](int) { s.stop(); }); }},
        {"before it begins", [](StockMaintenanceService& s) { s.stop(); }},
    };
    product(QStringLiteral("P1"), 0);
    k7q.batchWith(QStringLiteral("B1"), 20, 20, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("B1"), 5);
    setReserved(QStringLiteral("B1"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Puts the wrong figures back, because the run at the end of the previous case corrected
        // them. The invoice for 5 units stays throughout.
        k7q.conn().executeScript(QStringLiteral("UPDATE product_batches SET quantity_available = 20, "
                                                "quantity_reserved = 2;\nUPDATE products SET total_stock = 0;"));
        StockMaintenanceService first{k7q.session()};
        c.stopThere(first);
        const StockHealResult stopped = first.healStockConsistency();
        // The counts left out of the initializer are zero: a stopped run reports no corrections,
        // not the ones it had worked out.
        EXPECT_EQ(stopped, (StockHealResult{.stopped = true}));
        EXPECT_EQ(StockMaintenanceService::resultText(stopped),
                  QStringLiteral("Stock recalculation stopped before its end: 0 figure(s) corrected so far. Run it "
                                 "again to finish."));
        EXPECT_EQ(k7q.available(QStringLiteral("B1")), 20);
        EXPECT_EQ(totalStock(QStringLiteral("P1")), 0);

        // A second service, because the first has been told to stop. Its run clears the
        // reservation of 2, lowers B1 from 20 to 15 and raises P1's total from 0 to 15, which
        // gives {1, 1, 1, 0}.
        StockMaintenanceService next{k7q.session()};
        EXPECT_EQ(next.healStockConsistency(), (StockHealResult{1, 1, 1, 0}));
        EXPECT_EQ(k7q.available(QStringLiteral("B1")), 15);
        EXPECT_EQ(totalStock(QStringLiteral("P1")), 15);
    }
}

// A returned or partly returned invoice still counts as a sale. Its status gives nothing back;
// units come back through sales return documents, and there are none here. The 1.9 counts as 1,
// leaving 10.
TEST_F(StockHealTest, PurchaseReturnsAndDamageTakeUnitsAndReturnedInvoicesStillCount) {
    product(QStringLiteral("P1"), 20);
    k7q.batchWith(QStringLiteral("B1"), 20, 20, 0);
    invoice(InvoiceStatus::returned, QStringLiteral("B1"), 2);
    invoice(InvoiceStatus::partiallyReturned, QStringLiteral("B1"), 1.9);
    purchaseReturn(QStringLiteral("B1"), 4);
    damage(QStringLiteral("B1"), 3);
    heal.healStockConsistency();
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 20 - 2 - 1 - 4 - 3);
}

// A derived figure has to lie between zero and what was received. LOW comes to 20 - 23 = -3 and
// HIGH to 20 + 5 = 25 of 20 received, so both keep their stored figures and are counted as
// deferred.
TEST_F(StockHealTest, OutOfBoundsFiguresAreDeferredAndKept) {
    product(QStringLiteral("P1"), 25);
    k7q.batchWith(QStringLiteral("LOW"), 20, 10, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("LOW"), 23); // derived −3
    k7q.batchWith(QStringLiteral("HIGH"), 20, 15, 0);
    salesReturn(QStringLiteral("HIGH"), 5); // derived 25
    // Equal to its stored figure though out of bounds: nothing to defer.
    k7q.batchWith(QStringLiteral("SAME"), 0, 0, 0);

    const StockHealResult r = heal.healStockConsistency();
    EXPECT_EQ(k7q.available(QStringLiteral("LOW")), 10);
    EXPECT_EQ(k7q.available(QStringLiteral("HIGH")), 15);
    // The product total is not corrected either: it is summed from the stored figures, 10 + 15 + 0
    // = 25, which is what P1 already holds.
    EXPECT_EQ(r, (StockHealResult{0, 0, 0, 2}));
    // Something was left to correct, so the run never says all is well.
    EXPECT_EQ(StockMaintenanceService::resultText(r),
              QStringLiteral("Stock recalculated: 0 batch availability, 0 batch reservation(s), and 0 product "
                             "total(s) corrected — 2 batch(es) deferred (sync this device and retry)."));
}

TEST_F(StockHealTest, ASaleCommittedAsTheRunStartsIsNotUndone) {
    product(QStringLiteral("P1"), 20);
    k7q.batchWith(QStringLiteral("B1"), 20, 20, 0);
    // The run asks for the prune cut as it starts; a counter's sale commits at that moment.
    StockMaintenanceService racing{k7q.session(), [this] {
                                       invoice(InvoiceStatus::completed, QStringLiteral("B1"), 3);
                                       k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B1"), 17);
                                       return std::optional<QDateTime>();
                                   }};
    // The bill and the lowered figure agree, 20 - 3 = 17, so the batch needs nothing. Only the
    // product total, still 20, is brought to 17.
    EXPECT_EQ(racing.healStockConsistency(), (StockHealResult{0, 1, 0, 0}));
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 17);
}

TEST_F(StockHealTest, BillsWrittenDuringTheRunAreNotUndoneAndOnlyWhatNeedsItIsCorrected) {
    product(QStringLiteral("P1"), 0);
    // Off their documents before the run: one left alone meanwhile, one the counter sells from.
    k7q.batchWith(QStringLiteral("OFF"), 20, 20, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("OFF"), 5);
    k7q.batchWith(QStringLiteral("OFF-SOLD"), 20, 20, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("OFF-SOLD"), 5);
    // Right before the run: one the counter sells from, one left alone, one whose figure is
    // knocked off after the snapshot, and one holding a reservation.
    k7q.batchWith(QStringLiteral("SOLD"), 20, 20, 0);
    k7q.batchWith(QStringLiteral("STILL"), 10, 10, 0);
    k7q.batchWith(QStringLiteral("KNOCKED"), 10, 10, 0);
    k7q.batchWith(QStringLiteral("HELD"), 10, 10, 0);
    setReserved(QStringLiteral("HELD"), 2);

    // The counter's bills commit between the run's reads and its write, from another thread.
    const auto sell = [this](const QString& batchId, int units) {
        invoice(InvoiceStatus::completed, batchId, units);
        k7q.app.productDao().setBatchAvailable(kVendor, batchId, k7q.available(batchId) - units);
    };
    // get() holds the run at this point until the other thread's writes are done, so they fall
    // after the snapshot and before the write in every execution. It also passes on an exception
    // thrown in that thread.
    heal.setAfterSnapshot([&] {
        std::async(std::launch::async, [&] {
            sell(QStringLiteral("OFF-SOLD"), 3);
            sell(QStringLiteral("SOLD"), 4);
            k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("KNOCKED"), 7);
        }).get();
    });

    const StockHealResult r = heal.healStockConsistency();
    EXPECT_TRUE(k7q.app.isReaderOpen()) << "the history was not read on a reader";
    struct Expected {
        const char* batch;
        int available;
    };
    // OFF-SOLD shows that the run must not write what it derived from the snapshot: that was 15,
    // and writing it would undo the sale of 3. KNOCKED changed without a document, so it goes back
    // from 7 to 10. SOLD already agrees with its bill at 16.
    for (const Expected& e : {Expected{"OFF", 15}, Expected{"OFF-SOLD", 12}, Expected{"SOLD", 16},
                              Expected{"STILL", 10}, Expected{"KNOCKED", 10}, Expected{"HELD", 10}})
        EXPECT_EQ(k7q.available(QString::fromLatin1(e.batch)), e.available) << e.batch;
    EXPECT_EQ(k7q.batchRow(QStringLiteral("HELD")).quantityReserved, 0);
    // OFF, OFF-SOLD and KNOCKED corrected, HELD's reservation cleared, P1 brought to its batches.
    EXPECT_EQ(r, (StockHealResult{1, 1, 3, 0}));
    EXPECT_EQ(totalStock(QStringLiteral("P1")), 15 + 12 + 16 + 10 + 10 + 10);
    // Without this the second run would sell again. The hook also refers to locals of this test,
    // while heal belongs to the fixture and outlives them.
    heal.setAfterSnapshot({});
    EXPECT_EQ(heal.healStockConsistency(), StockHealResult{});
}

TEST_F(StockHealTest, BillsDuringEachCatchUpAreNotUndone) {
    product(QStringLiteral("P1"), 0);
    // Off its documents before the run, then sold from while the first catch-up reads.
    k7q.batchWith(QStringLiteral("OFF-SOLD"), 20, 20, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("OFF-SOLD"), 5);
    k7q.batchWith(QStringLiteral("BUSY"), 40, 40, 0);
    k7q.batchWith(QStringLiteral("KNOCKED"), 10, 10, 0);
    const auto sell = [this](const QString& batchId, int units) {
        invoice(InvoiceStatus::completed, batchId, units);
        k7q.app.productDao().setBatchAvailable(kVendor, batchId, k7q.available(batchId) - units);
    };
    // More than a few bills during the first catch-up, so that another one follows it; during
    // that one a sale and a figure knocked off, which only the write then sees.
    std::vector<int> rounds;
    // The run calls this in each catch-up with its number, counted from 0. Twenty-one bills in
    // round 0 are enough to bring on round 1, and the two changes made there are few enough to be
    // left to the write.
    heal.setDuringCatchUp([&](int round) {
        rounds.push_back(round);
        std::async(std::launch::async, [&] {
            if (round == 0) {
                sell(QStringLiteral("OFF-SOLD"), 2);
                for (int i = 0; i < 20; ++i) sell(QStringLiteral("BUSY"), 1);
            } else if (round == 1) {
                sell(QStringLiteral("BUSY"), 2);
                k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("KNOCKED"), 7);
            }
        }).get();
    });

    const StockHealResult r = heal.healStockConsistency();
    // Fixes the number of catch-ups. A change to the number of writes that calls for another round
    // can fail here although the stock figures are still right.
    EXPECT_EQ(rounds, (std::vector<int>{0, 1}));
    // OFF-SOLD had 5 units billed before the run and 2 during it, 20 - 7 = 13. BUSY lost 20 in the
    // first round and 2 in the second, 40 - 22 = 18, and its stored figure kept step, so it is not
    // among the corrections.
    for (const auto& [batch, available] :
         {std::pair{"OFF-SOLD", 13}, std::pair{"BUSY", 18}, std::pair{"KNOCKED", 10}})
        EXPECT_EQ(k7q.available(QString::fromLatin1(batch)), available) << batch;
    // OFF-SOLD and KNOCKED corrected, P1 brought to its batches.
    EXPECT_EQ(r, (StockHealResult{0, 1, 2, 0}));
    EXPECT_EQ(totalStock(QStringLiteral("P1")), 13 + 18 + 10);
    heal.setDuringCatchUp({});
    EXPECT_EQ(heal.healStockConsistency(), StockHealResult{});
}

TEST_F(StockHealTest, AProductTotalPutOffDuringTheRunIsCorrectedAndOneKeptInStepIsNot) {
    // Each product agrees with its batches and documents as the run starts.
    product(QStringLiteral("P1"), 20);
    k7q.batchWith(QStringLiteral("B1"), 20, 20, 0);
    product(QStringLiteral("P2"), 10);
    k7q.batchWith(QStringLiteral("B2"), 10, 10, 0, QStringLiteral("P2"));
    product(QStringLiteral("P3"), 8);
    k7q.batchWith(QStringLiteral("B3"), 8, 8, 0, QStringLiteral("P3"));
    // Meanwhile the counter sells from P1 and keeps its total, while P2's total is put off with
    // its batch untouched and P3's batch is moved and put back.
    heal.setAfterSnapshot([&] {
        std::async(std::launch::async, [&] {
            invoice(InvoiceStatus::completed, QStringLiteral("B1"), 3);
            k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B1"), 17);
            k7q.app.productDao().updateProductTotalStock(kVendor, QStringLiteral("P1"));
            k7q.conn().execute(QStringLiteral("UPDATE products SET total_stock = 4 WHERE product_id = 'P2'"));
            k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B3"), 5);
            k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B3"), 8);
        }).get();
    });

    // Only P2 counts, going from 4 back to 10. Counting P1 or P3 would mean that the run had
    // compared totals with figures from before the hook.
    EXPECT_EQ(heal.healStockConsistency(), (StockHealResult{0, 1, 0, 0}));
    for (const auto& [id, total] : {std::pair{"P1", 17}, std::pair{"P2", 10}, std::pair{"P3", 8}})
        EXPECT_EQ(totalStock(QString::fromLatin1(id)), total) << id;
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 17);
    heal.setAfterSnapshot({});
    EXPECT_EQ(heal.healStockConsistency(), StockHealResult{});
}

// A reservation is cleared whether or not the availability is right. P1's total follows its
// corrected batches, 30 + 18 = 48.
TEST_F(StockHealTest, ReservationsClearOnceAndTotalsFollowActiveBatches) {
    product(QStringLiteral("P1"), 50);
    k7q.batchWith(QStringLiteral("B1"), 30, 30, 0);
    k7q.batchWith(QStringLiteral("B2"), 20, 20, 0);
    invoice(InvoiceStatus::completed, QStringLiteral("B2"), 2); // 48 in all
    setReserved(QStringLiteral("B2"), 4);
    product(QStringLiteral("P2"), 9);
    k7q.batchWith(QStringLiteral("OLD"), 9, 9, 0, QStringLiteral("P2"));
    // The expired batch keeps its 9 units but adds nothing to the total, so P2 goes to 0. This
    // differs from a product whose only batch is deleted, which keeps its total.
    setStatus(QStringLiteral("OLD"), QStringLiteral("expired"));

    const StockHealResult r = heal.healStockConsistency();
    EXPECT_EQ(r, (StockHealResult{1, 2, 1, 0}));
    EXPECT_EQ(k7q.batchRow(QStringLiteral("B2")).quantityReserved, 0);
    EXPECT_EQ(totalStock(QStringLiteral("P1")), 48);
    EXPECT_EQ(totalStock(QStringLiteral("P2")), 0);
}

TEST_F(StockHealTest, CorrectionsKeepModificationTimesAndMarkForUpload) {
    product(QStringLiteral("P1"), 99);
    k7q.batchWith(QStringLiteral("B1"), 20, 20, 0);
    // Both tables are marked as synced first, so a cleared flag afterwards can only come from the
    // run.
    k7q.conn().execute(QStringLiteral("UPDATE product_batches SET is_synced = 1"));
    k7q.conn().execute(QStringLiteral("UPDATE products SET is_synced = 1"));
    invoice(InvoiceStatus::completed, QStringLiteral("B1"), 5);
    setReserved(QStringLiteral("B1"), 1);
    const ProductRow productBefore = *k7q.app.productDao().getProductById(kVendor, QStringLiteral("P1"));
    const ProductBatchRow batchBefore = k7q.batchRow(QStringLiteral("B1"));
    // The clock moves on a minute between the copies taken above and the run, so a correction that
    // stamped the current time would show up as a difference.
    k7q.clock.advanceMs(60000);

    heal.healStockConsistency();
    const ProductRow productAfter = *k7q.app.productDao().getProductById(kVendor, QStringLiteral("P1"));
    const ProductBatchRow batchAfter = k7q.batchRow(QStringLiteral("B1"));
    EXPECT_EQ(productAfter.totalStock, 15);
    EXPECT_EQ(productAfter.lastModifiedAt, productBefore.lastModifiedAt);
    EXPECT_EQ(batchAfter.lastModifiedAt, batchBefore.lastModifiedAt);
    // The corrected batch is due for upload although its modification time is unchanged, so a row
    // needing upload cannot be recognised by its time alone.
    EXPECT_FALSE(batchAfter.isSynced);
    // A correction sets the figure itself and is not entered as a stock movement, so the ledger
    // stays empty.
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 0);
}

TEST_F(StockHealTest, BatchesReceivedBeforeThePruneAreLeftAlone) {
    product(QStringLiteral("P1"), 40);
    k7q.batchWith(QStringLiteral("OLD"), 20, 20, 0);
    // This update has no WHERE, so it has to run while OLD is the one batch in the table. Run
    // after NEW is added, it would reserve 2 units there as well and change the expected counts.
    k7q.conn().execute(QStringLiteral("UPDATE product_batches SET received_date = 1000, quantity_reserved = 2"));
    k7q.batchWith(QStringLiteral("NEW"), 20, 20, 0);
    k7q.conn().execute(QStringLiteral("UPDATE product_batches SET received_date = 9000 WHERE batch_id = 'NEW'"));
    // The old batch's sale is kept, its receipt's sales returns were pruned.
    invoice(InvoiceStatus::completed, QStringLiteral("OLD"), 5);
    invoice(InvoiceStatus::completed, QStringLiteral("NEW"), 5);
    // The cut falls between the two received dates, 1000 for OLD and 9000 for NEW. The documents
    // of a batch from before the cut may be incomplete, so a figure derived from them cannot be
    // relied on.
    k7q.prunedBefore = QDateTime::fromMSecsSinceEpoch(5000);

    const StockHealResult r = heal.healStockConsistency();
    EXPECT_EQ(k7q.available(QStringLiteral("OLD")), 20);
    EXPECT_EQ(k7q.batchRow(QStringLiteral("OLD")).quantityReserved, 2);
    EXPECT_EQ(k7q.available(QStringLiteral("NEW")), 15);
    // OLD counts as deferred and its reservation is not cleared. NEW goes from 20 to 15, and P1's
    // total becomes 20 + 15 = 35, with OLD's stored figure included.
    EXPECT_EQ(r, (StockHealResult{0, 1, 1, 1}));
}

TEST_F(StockHealTest, DeletedBatchesAndAnotherShopsLinesStayOutside) {
    product(QStringLiteral("P1"), 5);
    k7q.batchWith(QStringLiteral("B1"), 5, 5, 0);
    // A deleted batch keeps its figures and reservation, and adds nothing to its product's total.
    k7q.batchWith(QStringLiteral("GONE"), 20, 20, 0);
    setReserved(QStringLiteral("GONE"), 3);
    invoice(InvoiceStatus::completed, QStringLiteral("GONE"), 4);
    // A product whose only batch is deleted keeps its total.
    product(QStringLiteral("P2"), 7);
    k7q.batchWith(QStringLiteral("GONE2"), 9, 9, 0, QStringLiteral("P2"));
    // The pattern marks both GONE and GONE2 as deleted. It runs after their stock, reservation and
    // bill are in place, so each would need a correction if deletion were ignored.
    k7q.conn().execute(QStringLiteral("UPDATE product_batches SET is_deleted = 1 WHERE batch_id LIKE 'GONE%'"));
    // Another shop's bill naming this shop's batch.
    InvoicesCompanion other;
    // Written out by hand because the invoice helper uses this shop's vendor id. If the run
    // matched lines by batch id alone, B1 would drop to 5 - 2 = 3.
    other.invoiceId = QStringLiteral("INV-OTHER");
    other.vendorId = QStringLiteral("OTHER-SHOP");
    other.status = InvoiceStatus::completed;
    sql::insert(k7q.conn(), other);
    InvoiceLineItemsCompanion line;
    line.lineItemId = QStringLiteral("INV-OTHER-L");
    line.invoiceId = QStringLiteral("INV-OTHER");
    line.vendorId = QStringLiteral("OTHER-SHOP");
    line.productId = QStringLiteral("P1");
    line.batchId = QStringLiteral("B1");
    line.orderedQuantity = 2.0;
    sql::insert(k7q.conn(), line);

    EXPECT_EQ(heal.healStockConsistency(), StockHealResult{});
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 5);
    EXPECT_EQ(totalStock(QStringLiteral("P1")), 5);
    EXPECT_EQ(totalStock(QStringLiteral("P2")), 7);
    // Reads the columns with a plain query by batch id, so the deleted flag has no say in whether
    // the row is found.
    const auto stored = k7q.conn().query(
        QStringLiteral("SELECT quantity_available, quantity_reserved FROM product_batches WHERE batch_id = 'GONE'"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().at(0).integer(), 20);
    EXPECT_EQ(stored.front().at(1).integer(), 3);
}

TEST_F(StockHealTest, NobodySignedInTouchesNothingAndNoDatabaseFails) {
    Terminal none{QStringLiteral("K7Q")};
    BooksSession s = none.session();
    // With no vendor id the run returns an empty result before it asks for the database. The
    // callback that throws proves the order: had it been called, the exception would have come out
    // here.
    s.vendorId = [] { return QString(); };
    s.database = []() -> std::shared_ptr<AppDatabase> { throw AppException(QStringLiteral("not opened")); };
    EXPECT_EQ(StockMaintenanceService(s).healStockConsistency(), StockHealResult{});
    s.vendorId = [] { return kVendor; };
    // Once a shop is signed in, the failure to open reaches the caller as an exception and is not
    // turned into an empty result, which would read as stock already consistent.
    EXPECT_THROW(StockMaintenanceService(s).healStockConsistency(), AppException);
}

TEST_F(StockHealTest, TheReadersGiveBackThePageCacheTheRunTook) {
    product(QStringLiteral("P1"), 0);
    const auto db = k7q.session().database();
    // Every reader of the pool, each thread being given the next one.
    const auto cacheSizes = [&] {
        std::vector<qint64> sizes;
        for (int i = 0; i < 2 * AppDatabase::readerPoolSize(); ++i)
            std::async(std::launch::async, [&] {
                const ReportReads reads;
                sizes.push_back(db->connection().queryScalar(QStringLiteral("PRAGMA cache_size")).integer());
            }).get();
        return sizes;
    };
    const std::vector<qint64> before = cacheSizes();
    heal.healStockConsistency();
    // Equal sizes would prove nothing if the run had not used a reader, so this is checked before
    // they are compared.
    ASSERT_TRUE(db->isReaderOpen());
    EXPECT_EQ(cacheSizes(), before);
}

// The first case gives its counts four different values, so two of them swapped in the text would
// show. The deferred part appears only when something was deferred, and deferred batches alone are
// enough to keep the text from saying that stock is consistent.
TEST(StockHealText, TheSummaryNamesEachCountInItsPlace) {
    struct Case {
        StockHealResult result;
        const char* text;
    };
    for (const Case& c : {
             Case{
                 {0, 2, 1, 3},
                 "Stock recalculated: 1 batch availability, 0 batch reservation(s), and 2 product total(s) corrected — "
                 "3 batch(es) deferred (sync this device and retry)."},
             Case{
                 {4, 0, 0, 0},
                 "Stock recalculated: 0 batch availability, 4 batch reservation(s), and 0 product total(s) corrected."},
             Case{{0, 0, 0, 4},
                  "Stock recalculated: 0 batch availability, 0 batch reservation(s), and 0 product total(s) corrected — "
                  "4 batch(es) deferred (sync this device and retry)."},
             Case{{}, "Stock is already consistent — nothing to correct."},
         })
        EXPECT_EQ(StockMaintenanceService::resultText(c.result), QString::fromUtf8(c.text));
    EXPECT_EQ(StockMaintenanceService::failureText(QStringLiteral("disk full")),
              QStringLiteral("Recalculation failed: disk full"));
}

} // namespace
