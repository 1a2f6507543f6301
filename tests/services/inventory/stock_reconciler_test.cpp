// The stock reconciler, one small shop per row: each document version moves its batches once, a
// newer one by the difference, a deletion back to nothing, and what cannot be applied waits.

#include <functional>
#include <map>

#include "services/inventory/inventory_fixture.h"

namespace inventory_test {
namespace {

// Times are whole minutes after one fixed instant, so at(2) is 60000 ms later than at(1) and which
// copy is newer depends on the minute alone. The cast to qint64 comes before the multiplication,
// so a large minute cannot overflow an int.
QDateTime at(int minute) { return QDateTime::fromMSecsSinceEpoch(1765800000000LL + qint64(minute) * 60000); }

// The quantity is a double because fractional lines are part of what is tested: 2.9 must move 2
// units.
struct L {
    const char* batch;
    double quantity;
};

// Lines built here carry a batch id, product P1 and an empty batch number. A case that needs a
// number, or no batch id, has to push its own StockLine.
StockDocument doc(StockDocumentKind kind, const char* id, int minute, std::initializer_list<L> lines,
                  bool deleted = false) {
    StockDocument d;
    d.kind = kind;
    d.id = QString::fromUtf8(id);
    d.vendorId = kVendor;
    d.lastModifiedAt = at(minute);
    d.isDeleted = deleted;
    for (const L& l : lines)
        d.lines.push_back(StockLine{QString::fromUtf8(l.batch), QStringLiteral("P1"), QString(), l.quantity});
    return d;
}
StockDocument invoice(const char* id, int minute, std::initializer_list<L> lines, bool deleted = false) {
    return doc(StockDocumentKind::invoice, id, minute, lines, deleted);
}

// Both counts are compared as one value, so a mismatch prints the pair and shows whether units
// left the shelf without being counted as sold.
struct Counts {
    int available;
    int sold;
    bool operator==(const Counts& o) const { return available == o.available && sold == o.sold; }
};
// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct
// as raw bytes.
void PrintTo(const Counts& c, std::ostream* os) { *os << "(available " << c.available << ", sold " << c.sold << ")"; }

// A batch missing from counts is not checked at the end, but markers is compared as a whole: an
// empty list asserts that nothing is left waiting.
struct Row {
    const char* name;
    std::function<void(Terminal&)> setUp; // the batches
    // An ASSERT in here returns from the lambda alone, so the final counts and markers are still
    // checked after it fails.
    std::function<void(Terminal&)> run;   // the arrivals, each checked as it comes
    std::map<QString, Counts> counts;
    QStringList markers;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const Row kRows[] = {
    {"a 2.9-unit line moves 2 units",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         // The version is kept and the clock then moved on a minute, so a reconciler that stamped
         // the batch with the current time would be noticed below.
         const QDateTime version = t.batchRow(QStringLiteral("B1")).lastModifiedAt;
         t.clock.advanceMs(60000);
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 2.9}})));
         const auto row = t.ledger(QStringLiteral("B1"), QStringLiteral("I1"));
         ASSERT_TRUE(row);
         // The delta is signed as the change to the available count, while the amount is the same
         // 2 units without a sign.
         EXPECT_EQ(row->appliedDelta, -2);
         EXPECT_EQ(row->appliedAmount, 2);
         // The ledger row takes the document's own time, not the clock's; later copies are judged
         // against it.
         EXPECT_EQ(row->lastModifiedAt, at(1));
         // A count this terminal derives: the batch keeps its version and waits for the next backup.
         EXPECT_EQ(t.batchRow(QStringLiteral("B1")).lastModifiedAt, version);
         EXPECT_FALSE(t.batchRow(QStringLiteral("B1")).isSynced);
     },
     {{QStringLiteral("B1"), {8, 2}}},
     {}},
    {"the same version again changes nothing",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 5}})));
         // Applied twice, 5 units would leave 0 available and 10 sold. The repeat still returns
         // true, because nothing is left to do.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 5}})));
     },
     {{QStringLiteral("B1"), {5, 5}}},
     {}},
    {"an edit from 5 to 3 units gives 2 back; the older copy after it changes nothing",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 5}})));
         // The recorded delta goes from -5 to -3, so 2 units return: available 5 to 7, sold 5 to
         // 3.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 2, {{"B1", 3}})));
         // Minute 1 is behind the recorded minute 2. Taking this copy as an edit would bring the
         // counts back to 5 and 5.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 5}})));
     },
     {{QStringLiteral("B1"), {7, 3}}},
     {}},
    {"a deletion and then a newer deletion give the units back once",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 4}})));
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 2, {{"B1", 4}}, true)));
         // The first deletion already brought 6 back to 10; giving the units back again would make
         // 14.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 3, {{"B1", 4}}, true)));
         // After a deletion there are two rows for the batch, one under the document's id and one
         // under that id with a DEL_ prefix.
         const auto plain = t.ledger(QStringLiteral("B1"), QStringLiteral("I1"));
         const auto gone = t.ledger(QStringLiteral("B1"), QStringLiteral("DEL_I1"));
         ASSERT_TRUE(plain && gone);
         EXPECT_EQ(plain->appliedDelta, 0);
         // The time moves on to the second deletion although no units move, so copies up to minute
         // 3 count as old.
         EXPECT_EQ(plain->lastModifiedAt, at(3));
         EXPECT_EQ(gone->appliedDelta, 0);
     },
     {{QStringLiteral("B1"), {10, 0}}},
     {}},
    {"a deletion first, then the older live copy: nothing moves",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 2, {{"B1", 4}}, true)));
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 4}})));
         // A live copy of the deletion's own time loses to it.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 2, {{"B1", 4}})));
         // The row has to exist even though no units moved: with no record of the deletion, a late
         // live copy would look like a first arrival and take 4 units.
         ASSERT_TRUE(t.ledger(QStringLiteral("B1"), QStringLiteral("I1")));
     },
     {{QStringLiteral("B1"), {10, 0}}},
     {}},
    {"a deletion of a document never applied needs no batch",
     [](Terminal&) {},
     [](Terminal& t) {
         // B9 does not exist here, yet the result is true and no marker is left: no units were
         // taken, so none are owed back. A live line on a missing batch returns false instead.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 2, {{"B9", 4}}, true)));
     },
     {},
     {}},
    {"a return above the received quantity waits",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         // All 10 units are still on the shelf, so 3 more would make 13. The refusal leaves a
         // marker but no ledger row, so the document does not count as applied.
         EXPECT_FALSE(t.reconciler.reconcileItems(doc(StockDocumentKind::salesReturn, "R1", 1, {{"B1", 3}})));
         EXPECT_FALSE(t.ledger(QStringLiteral("B1"), QStringLiteral("R1")));
     },
     {{QStringLiteral("B1"), {10, 0}}},
     {QStringLiteral("R1/salesReturn")}},
    {"a return on a batch received as 0 has no upper bound",
     [](Terminal& t) { t.batchWith(QStringLiteral("B0"), 0, 2, 5); },
     [](Terminal& t) {
         // The batch starts with 2 available and 5 sold; the 3 returned units make that 5 and 2. A
         // received quantity of 0 is not taken as a limit of 0.
         EXPECT_TRUE(t.reconciler.reconcileItems(doc(StockDocumentKind::salesReturn, "R1", 1, {{"B0", 3}})));
     },
     {{QStringLiteral("B0"), {5, 2}}},
     {}},
    {"a missing batch waits, and the retry applies it once the batch is here",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         const StockDocument sale = invoice("I1", 1, {{"B1", 1}, {"B9", 2}});
         // False means that some line is still waiting, not that nothing happened: the marker
         // stands for the whole document while B1 has already moved.
         EXPECT_FALSE(t.reconciler.reconcileItems(sale));
         EXPECT_EQ(t.markers(), QStringList{QStringLiteral("I1/invoice")});
         EXPECT_EQ(t.available(QStringLiteral("B1")), 9); // the batch that is here moved
         t.batch(QStringLiteral("B9"), 10);
         // The retry carries the same version. B1 has its ledger row and stays at 9, B9 has none
         // and goes from 10 to 8, and the marker is cleared.
         EXPECT_TRUE(t.reconciler.reconcileItems(sale));
     },
     {{QStringLiteral("B1"), {9, 1}}, {QStringLiteral("B9"), {8, 2}}},
     {}},
    {"lines of 2 and 3 on one batch move 5; a version of 4 gives 1 back",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         // Ledger rows are kept per batch and document, so two lines on one batch must be added up
         // first. Treated apart, the second would look like a repeat of the first.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 2}, {"B1", 3.5}})));
         EXPECT_EQ(t.available(QStringLiteral("B1")), 5);
         EXPECT_EQ(t.ledger(QStringLiteral("B1"), QStringLiteral("I1"))->appliedDelta, -5);
         // The target changes from -5 to -4, so one unit returns: 5 to 6 available, 5 to 4 sold.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 2, {{"B1", 4}})));
         EXPECT_EQ(t.ledger(QStringLiteral("B1"), QStringLiteral("I1"))->appliedAmount, 4);
     },
     {{QStringLiteral("B1"), {6, 4}}},
     {}},
    {"a newer version without batch A gives A its units back",
     [](Terminal& t) {
         t.batch(QStringLiteral("A"), 10);
         t.batch(QStringLiteral("B"), 10);
     },
     [](Terminal& t) {
         const StockDocument first = invoice("I1", 1, {{"A", 3}, {"B", 2}});
         EXPECT_TRUE(t.reconciler.reconcileItems(first));
         StockDocument second = invoice("I1", 2, {{"B", 2}});
         // The new lines no longer mention A; the previous ones do, which makes A's target 0 and
         // brings it from 7 back to 10. B is in both with 2 units and stays at 8.
         second.previousLines = first.lines;
         EXPECT_TRUE(t.reconciler.reconcileItems(second));
         EXPECT_EQ(t.ledger(QStringLiteral("A"), QStringLiteral("I1"))->appliedDelta, 0);
     },
     {{QStringLiteral("A"), {10, 0}}, {QStringLiteral("B"), {8, 2}}},
     {}},
    {"an invoice line without a batch id takes the batch of its number",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         StockDocument sale = invoice("I1", 1, {});
         // The line is pushed by hand because L has no field for a batch number. With the id
         // empty, the 3 units must still come off B1.
         sale.lines.push_back(StockLine{QString(), QStringLiteral("P1"), QStringLiteral("no-b1"), 3});
         EXPECT_TRUE(t.reconciler.reconcileItems(sale));
     },
     {{QStringLiteral("B1"), {7, 3}}},
     {}},
    {"a purchase return takes units off and leaves the sold count",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         // Available goes from 10 to 6 and sold stays 0, since these units went back rather than
         // to a customer. The 7 asked for next exceed those 6.
         EXPECT_TRUE(t.reconciler.reconcileItems(doc(StockDocumentKind::purchaseReturn, "PR1", 1, {{"B1", 4}})));
         // More than is left waits.
         EXPECT_FALSE(t.reconciler.reconcileItems(doc(StockDocumentKind::purchaseReturn, "PR2", 1, {{"B1", 7}})));
     },
     {{QStringLiteral("B1"), {6, 0}}},
     {QStringLiteral("PR2/purchaseReturn")}},
    {"skipDelta writes the ledger and no batch",
     [](Terminal& t) { t.batch(QStringLiteral("B1"), 10); },
     [](Terminal& t) {
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 4}}), true));
         // The ledger says 4 units were taken while the batch still has 10. That row is what makes
         // the ordinary call below a repeat.
         EXPECT_EQ(t.ledger(QStringLiteral("B1"), QStringLiteral("I1"))->appliedDelta, -4);
         // The same version later moves nothing either.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 4}})));
     },
     {{QStringLiteral("B1"), {10, 0}}},
     {}},
    {"challan lines move nothing and settle their marker",
     [](Terminal& t) {
         t.batch(QStringLiteral("B1"), 10);
         // The marker is put there beforehand, so the empty list expected at the end shows that
         // reconciling removed it.
         t.app.unreconciledTransactionDao().addUnreconciled(QStringLiteral("C1"), QStringLiteral("challan"), kVendor,
                                                            at(0));
     },
     [](Terminal& t) {
         StockDocument order = doc(StockDocumentKind::challan, "C1", 1, {});
         // The line has neither batch id nor number, yet the call succeeds, so a challan's lines
         // do not need to find a batch.
         order.lines.push_back(StockLine{QString(), QStringLiteral("P1"), QString(), 5});
         EXPECT_TRUE(t.reconciler.reconcileItems(order));
         EXPECT_EQ(t.countRows(QStringLiteral("stock_ledgers")), 0);
     },
     {{QStringLiteral("B1"), {10, 0}}},
     {}},
    {"a version older than the recorded prune cut without a row moves nothing",
     [](Terminal& t) {
         t.batch(QStringLiteral("B1"), 10);
         t.prunedBefore = at(5);
     },
     [](Terminal& t) {
         // With no row left, a version from before the cut may have been applied and its row
         // pruned since. It is reported as settled rather than risk taking the 4 units twice.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 4}})));
         EXPECT_EQ(t.countRows(QStringLiteral("stock_ledgers")), 0);
         // A version after the cut is applied.
         EXPECT_TRUE(t.reconciler.reconcileItems(invoice("I2", 6, {{"B1", 1}})));
     },
     {{QStringLiteral("B1"), {9, 1}}},
     {}},
};

class ReconcilerTable : public ::testing::TestWithParam<Row> {};

TEST_P(ReconcilerTable, Applies) {
    const Row& row = GetParam();
    // A new terminal for each row keeps one row's stock, ledger and markers out of the next.
    Terminal t(QStringLiteral("K7Q"));
    row.setUp(t);
    row.run(t);
    // The Counts value below is wrapped in parentheses because the macro would otherwise split it
    // at the comma inside the braces.
    for (const auto& [batch, counts] : row.counts)
        EXPECT_EQ((Counts{t.available(batch), t.sold(batch)}), counts) << batch.toStdString();
    EXPECT_EQ(t.markers(), row.markers);
}

// Test names may not hold spaces or punctuation, so the index is used and the readable name comes
// from PrintTo. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, ReconcilerTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return "Row" + std::to_string(info.index); });

TEST(StockReconcilerTest, ADatabaseFailureRollsBackEveryLineAndQueuesNothing) {
    Terminal t(QStringLiteral("K7Q"));
    t.batch(QStringLiteral("B1"), 10);
    t.batch(QStringLiteral("B2"), 10);
    // The second batch's write fails inside the document's transaction.
    t.conn().execute(QStringLiteral("CREATE TRIGGER fail_b2 BEFORE UPDATE ON product_batches WHEN "
                                    "NEW.batch_id = 'B2' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    // A database error is thrown to the caller, unlike a missing batch, which returns false. The
    // trigger stops updates of B2 alone, so B1 would end at 9 if its line were kept apart from the
    // failed one.
    EXPECT_ANY_THROW(t.reconciler.reconcileItems(invoice("I1", 1, {{"B1", 1}, {"B2", 1}})));
    EXPECT_EQ(t.available(QStringLiteral("B1")), 10);
    EXPECT_EQ(t.countRows(QStringLiteral("stock_ledgers")), 0);
    // Markers are for documents that cannot be applied yet; a failed write leaves none, so trying
    // again is up to the caller.
    EXPECT_TRUE(t.markers().isEmpty());
}

// What a terminal's stock holds: every batch's counts, every ledger row and every marker.
QStringList stockState(Terminal& t) {
    QStringList out;
    // Both queries are sorted, so two terminals compare equal whatever order their rows were
    // written in.
    for (const ResultRow& r : t.conn().query(QStringLiteral(
             "SELECT batch_id, quantity_available, quantity_sold, is_synced FROM product_batches ORDER BY batch_id")))
        out << QStringLiteral("batch %1: %2 %3 %4")
                   .arg(r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText());
    for (const ResultRow& r :
         t.conn().query(QStringLiteral("SELECT batch_id, transaction_id, applied_at, last_modified_at, applied_delta, "
                                       "applied_amount FROM stock_ledgers ORDER BY batch_id, transaction_id")))
        out << QStringLiteral("ledger %1 %2: %3 %4 %5 %6")
                   .arg(r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText(), r.at(4).toText(),
                        r.at(5).toText());
    out << t.markers();
    return out;
}

TEST(StockGroupTest, AGroupLeavesWhatItsDocumentsReconciledOneByOneLeaveAndARolledBackRecordLeavesNothing) {
    // I1 first took 3 of B1 and 2 of B2. This edit keeps 1 of B1, so 2 units of B1 and both of B2
    // go back.
    StockDocument edit = invoice("I1", 3, {{"B1", 1}});
    edit.previousLines = {StockLine{QStringLiteral("B1"), QStringLiteral("P1"), QString(), 3},
                          StockLine{QStringLiteral("B2"), QStringLiteral("P1"), QString(), 2}};
    // Two documents on one batch, an edit giving a dropped batch back, a line out of bounds, a
    // batch not here, a deletion, and an older copy after its newer one.
    const std::vector<StockDocument> docs{invoice("I1", 1, {{"B1", 3}, {"B2", 2}}),
                                          invoice("I2", 2, {{"B1", 4}}),
                                          edit,
                                          invoice("I3", 2, {{"B2", 9}}),
                                          invoice("I4", 2, {{"B9", 1}}),
                                          invoice("I2", 5, {{"B1", 4}}, true),
                                          invoice("I2", 4, {{"B1", 6}})};
    Terminal one(QStringLiteral("K7Q")), grouped(QStringLiteral("K7Q"));
    for (Terminal* t : {&one, &grouped}) {
        // The batches belong to P1, and the product row must exist for its total_stock to be
        // checked at the end.
        ProductsCompanion product;
        product.productId = QStringLiteral("P1");
        product.vendorId = kVendor;
        product.name = QStringLiteral("Dolo 650mg Tablet");
        sql::insert(t->conn(), product);
        t->batch(QStringLiteral("B1"), 10);
        t->batch(QStringLiteral("B2"), 5);
        t->clock.advanceMs(60000);
    }
    // The results are ignored because I3 and I4 are expected to return false; the markers show
    // that below.
    for (const StockDocument& d : docs) one.reconciler.reconcileItems(d);

    grouped.conn().transaction([&] {
        StockGroup group(grouped.app);
        // I3, I4, X1 and batch B9 are not in this load, though their documents go through the
        // group as well.
        group.load(StockDocumentKind::invoice, kVendor, {QStringLiteral("B1"), QStringLiteral("B2")},
                   {QStringLiteral("I1"), QStringLiteral("I2")});
        for (std::size_t i = 0; i < docs.size(); ++i) {
            grouped.reconciler.reconcileItems(grouped.app, group, docs[i]);
            if (i != 1) continue;
            // A record whose savepoint rolls back after it moved stock: the group forgets it too.
            const std::size_t mark = group.mark();
            EXPECT_THROW(grouped.conn().transaction([&] {
                grouped.reconciler.reconcileItems(grouped.app, group, invoice("X1", 1, {{"B1", 2}, {"B2", 1}}));
                throw std::runtime_error("refused");
            }),
                         std::runtime_error);
            // The database rollback cannot reach what the group holds in memory. Without this, X1
            // would still count, and B1 would end at 7 and B2 at 4.
            group.undo(mark);
        }
        // Nothing is written before the group ends.
        EXPECT_EQ(grouped.available(QStringLiteral("B1")), 10);
        EXPECT_EQ(grouped.countRows(QStringLiteral("stock_ledgers")), 0);
        // Flushing inside the transaction lets the counts, ledger rows and product total commit or
        // roll back together.
        group.flush();
    });
    EXPECT_EQ(stockState(grouped), stockState(one));
    // B1 goes 10, 7 after I1, 3 after I2, 5 after the edit and 9 after I2's deletion; the older I2
    // copy moves nothing. B2 goes 5, 3 and back to 5.
    EXPECT_EQ(grouped.available(QStringLiteral("B1")), 9);
    EXPECT_EQ(grouped.available(QStringLiteral("B2")), 5);
    // I3 asks for 9 units where B2 has 5, and I4 names a batch that is not here. X1 leaves no
    // marker.
    EXPECT_EQ(grouped.markers(), (QStringList{QStringLiteral("I3/invoice"), QStringLiteral("I4/invoice")}));
    // The product's total follows its batches once, at the end of the group.
    EXPECT_EQ(grouped.conn().queryScalar(QStringLiteral("SELECT total_stock FROM products")).integer(), 14);
}

} // namespace
} // namespace inventory_test
