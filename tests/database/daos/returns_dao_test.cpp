// The returns access object: header and line upserts, the replacement of a return's lines (two
// lines of one product and batch stay two), the lists, counts and change sets, and the quantity of
// a batch already sent back to suppliers.

#include <functional>

#include "database/daos/returns_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// Only these five fields are set, and isDeleted is among them even when false, so writing a stored
// return through this helper also writes its deleted flag. A test that must leave stored fields
// alone builds its own companion instead.
SalesReturnsCompanion salesReturn(const QString& id, const QDateTime& date, const QString& customer = "CUST-1",
                                  bool deleted = false, const QString& vendor = kVendor) {
    SalesReturnsCompanion c;
    c.returnId = id;
    c.vendorId = vendor;
    c.returnDate = date;
    c.customerId = customer;
    c.isDeleted = deleted;
    return c;
}

// The purchase counterpart of salesReturn: the party is a supplier, and the five fields again
// include the deleted flag.
PurchaseReturnsCompanion purchaseReturn(const QString& id, const QDateTime& date, const QString& supplier = "SUP-1",
                                        bool deleted = false, const QString& vendor = kVendor) {
    PurchaseReturnsCompanion c;
    c.returnId = id;
    c.vendorId = vendor;
    c.returnDate = date;
    c.supplierId = supplier;
    c.isDeleted = deleted;
    return c;
}

// No row id is set, so two calls with the same return, product and batch give lines that differ in
// quantity alone. The tests use this to tell an upsert that adds a line from one that rewrites it.
SalesReturnLineItemsCompanion salesLine(const QString& returnId, const QString& product, const QString& batch,
                                        double quantity, const QString& vendor = kVendor) {
    SalesReturnLineItemsCompanion c;
    c.returnId = returnId;
    c.vendorId = vendor;
    c.productId = product;
    c.batchId = batch;
    c.quantity = quantity;
    return c;
}

PurchaseReturnLineItemsCompanion purchaseLine(const QString& returnId, const QString& product, const QString& batch,
                                              double quantity, const QString& vendor = kVendor) {
    PurchaseReturnLineItemsCompanion c;
    c.returnId = returnId;
    c.vendorId = vendor;
    c.productId = product;
    c.batchId = batch;
    c.quantity = quantity;
    return c;
}

// Keeps the order of the rows, so a test of newest-first lists can compare the result as it
// stands; where order is not under test the caller sorts it.
template <class Row>
QStringList returnIds(const std::vector<Row>& rows) {
    QStringList ids;
    for (const Row& r : rows) ids << r.returnId;
    return ids;
}

// Sorted so that the comparison does not hang on the order in which lines are read, while equal
// keys still count separately: lines of 3.0 and 2.0 give {2.0, 3.0}, not one value.
template <class Row>
std::vector<double> quantities(const std::vector<Row>& rows) {
    std::vector<double> out;
    for (const Row& r : rows) out.push_back(r.quantity);
    std::sort(out.begin(), out.end());
    return out;
}

class ReturnsDaoTest : public DocumentDaoTest {
protected:
    ReturnsDao& dao() { return db.returnsDao(); }
};

// The list upsert adds each line it is given, even when return, product and batch repeat. If it
// matched on those three, the first pair would end as a single line and the first expectation
// would fail.
TEST_F(ReturnsDaoTest, ReplacingLinesKeepsTwoLinesOfOneProductAndBatch) {
    dao().upsertSalesReturn(salesReturn("SR1", local(2025, 2, 1)));
    dao().upsertSalesReturnLineItems({salesLine("SR1", "P1", "B1", 2.0), salesLine("SR1", "P1", "B1", 3.0)});
    EXPECT_EQ(quantities(dao().getSalesReturnItems(kVendor, "SR1")), (std::vector<double>{2.0, 3.0}));

    // An edit deletes the return's lines and writes the new ones.
    EXPECT_EQ(dao().deleteSalesReturnItems(kVendor, "SR1"), 2);
    // The old lines have to be deleted first: the list upsert does not replace them, so without
    // the delete 2.0 and 3.0 would stand beside the three new quantities.
    dao().upsertSalesReturnLineItems(
        {salesLine("SR1", "P1", "B1", 1.0), salesLine("SR1", "P1", "B1", 4.0), salesLine("SR1", "P2", "B9", 5.0)});
    EXPECT_EQ(quantities(dao().getSalesReturnItems(kVendor, "SR1")), (std::vector<double>{1.0, 4.0, 5.0}));

    dao().upsertPurchaseReturn(purchaseReturn("PR1", local(2025, 2, 1)));
    dao().upsertPurchaseReturnLineItems({purchaseLine("PR1", "P1", "B1", 6.0), purchaseLine("PR1", "P1", "B1", 7.0)});
    EXPECT_EQ(quantities(dao().getPurchaseReturnItems(kVendor, "PR1")), (std::vector<double>{6.0, 7.0}));
    // 6.0 + 7.0 = 13.0. The sales lines of B1 still stored (1.0 and 4.0) stay out of the sum,
    // which covers goods sent back to suppliers.
    EXPECT_DOUBLE_EQ(dao().getReturnedQtyForBatch(kVendor, "B1"), 13.0);
}

// The single-line upsert, unlike the list one, looks for a stored line with the same vendor,
// return, product and batch and updates it. An unchanged row id proves the update; a new id proves
// an insert. No return header is written here, so the line calls do not need one.
TEST_F(ReturnsDaoTest, SingleLineUpsertRewritesTheLineOfItsReturnProductAndBatch) {
    const qint64 rowId = dao().upsertSalesReturnLineItem(salesLine("SR1", "P1", "B1", 2.0));
    SalesReturnLineItemsCompanion edit = salesLine("SR1", "P1", "B1", 8.0);
    edit.unit = QStringLiteral("strip");
    EXPECT_EQ(dao().upsertSalesReturnLineItem(edit), rowId);
    const auto stored = dao().getSalesReturnLineItemByReturnAndProduct(kVendor, "SR1", "P1", "B1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->quantity, 8.0);
    EXPECT_EQ(stored->unit, QStringLiteral("strip"));

    // Another batch, another return or another vendor is another line; so is a record that lacks a key.
    EXPECT_NE(dao().upsertSalesReturnLineItem(salesLine("SR1", "P1", "B2", 1.0)), rowId);
    EXPECT_NE(dao().upsertSalesReturnLineItem(salesLine("SR2", "P1", "B1", 1.0)), rowId);
    EXPECT_NE(dao().upsertSalesReturnLineItem(salesLine("SR1", "P1", "B1", 1.0, kOtherVendor)), rowId);
    // An unset batch leaves the key incomplete, so the record cannot be matched to the stored B1
    // line and is inserted as a new one.
    SalesReturnLineItemsCompanion noBatch = salesLine("SR1", "P1", "B1", 1.0);
    noBatch.batchId = Value<QString>();
    EXPECT_NE(dao().upsertSalesReturnLineItem(noBatch), rowId);
    // The three are the B1 line now at 8.0, the B2 line and the one without a batch. The lines of
    // SR2 and of the other vendor are outside this query.
    EXPECT_EQ(dao().getSalesReturnItems(kVendor, "SR1").size(), 3u);

    const qint64 purchaseRow = dao().upsertPurchaseReturnLineItem(purchaseLine("PR1", "P1", "B1", 2.0));
    EXPECT_EQ(dao().upsertPurchaseReturnLineItem(purchaseLine("PR1", "P1", "B1", 9.0)), purchaseRow);
    EXPECT_EQ(dao().getPurchaseReturnLineItemByReturnAndProduct(kVendor, "PR1", "P1", "B1")->quantity, 9.0);
}

TEST_F(ReturnsDaoTest, HeaderUpsertUpdatesItsVendorsRowAndRefusesAClashingId) {
    const qint64 rowId = dao().upsertSalesReturn(salesReturn("SR1", local(2025, 2, 1)));
    // Carries the two keys and the flag alone. The customer read back below is still CUST-1, which
    // shows that an upsert leaves the stored value of a field the companion does not set.
    SalesReturnsCompanion deletion;
    deletion.returnId = QStringLiteral("SR1");
    deletion.vendorId = kVendor;
    deletion.isDeleted = true;
    EXPECT_EQ(dao().upsertSalesReturn(deletion), rowId);
    const auto stored = dao().getSalesReturnById(kVendor, "SR1"); // deleted returns are still found
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isDeleted);
    EXPECT_EQ(stored->customerId, QStringLiteral("CUST-1"));

    // SR1 already belongs to kVendor, so the same id from another vendor must throw rather than
    // take over the row. The later read of CUST-1, not CUST-9, confirms that nothing was
    // overwritten.
    EXPECT_THROW(dao().upsertSalesReturn(salesReturn("SR1", local(2025, 2, 2), "CUST-9", false, kOtherVendor)),
                 std::exception);
    SalesReturnsCompanion noVendor;
    noVendor.returnId = QStringLiteral("SR1");
    EXPECT_THROW(dao().upsertSalesReturn(noVendor), std::exception);
    // The vendor is present and the return id is missing: each half of the key is required, here
    // on the purchase side.
    PurchaseReturnsCompanion noKey;
    noKey.vendorId = kVendor;
    EXPECT_THROW(dao().upsertPurchaseReturn(noKey), std::exception);
    EXPECT_EQ(dao().getSalesReturnById(kVendor, "SR1")->customerId, QStringLiteral("CUST-1"));
    EXPECT_TRUE(debugLines.take().isEmpty());
}

TEST_F(ReturnsDaoTest, ListsLeaveOutDeletedReturnsAndOrderNewestFirst) {
    // Both ends are inclusive. S-to lies exactly on the upper end and S-after one millisecond past
    // it, so an end that was off by one would change the expected list.
    const QDateTime from = local(2025, 3, 1), to = local(2025, 3, 31, 23, 59, 59);
    conn().transaction([&] {
        dao().upsertSalesReturn(salesReturn("S-from", from));
        dao().upsertSalesReturn(salesReturn("S-to", to));
        dao().upsertSalesReturn(salesReturn("S-after", to.addMSecs(1)));
        dao().upsertSalesReturn(salesReturn("S-deleted", local(2025, 3, 15), "CUST-1", true));
        // Newer than any live return of CUST-1, so the lookup of the customer's last return would
        // pick it if it ignored the deleted flag. S-only-deleted likewise leaves CUST-2 with no
        // live return at all.
        dao().upsertSalesReturn(salesReturn("S-newer-deleted", local(2025, 4, 5), "CUST-1", true));
        dao().upsertSalesReturn(salesReturn("S-other", local(2025, 3, 15), "CUST-1", false, kOtherVendor));
        dao().upsertSalesReturn(salesReturn("S-only-deleted", local(2025, 3, 15), "CUST-2", true));
        // One return a day from 1 January, so number i falls i days later: 2 is 3 January, 3 is 4
        // January, and 119 is the newest live one.
        for (int i = 0; i < 120; ++i)
            dao().upsertPurchaseReturn(purchaseReturn(numbered("P", i), local(2025, 1, 1).addDays(i)));
        dao().upsertPurchaseReturn(purchaseReturn("P-deleted", local(2026, 1, 1), "SUP-1", true));
    });
    auto sortedIds = [](QStringList l) {
        l.sort();
        return l;
    };
    struct Case {
        const char* what;
        std::function<QStringList()> run;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"sales returns in range: both ends, not the deleted",
         [&] { return sortedIds(returnIds(dao().getSalesReturnsInDateRange(kVendor, from, to))); },
         {"S-from", "S-to"}},
        {"purchase returns in range",
         [&] {
             return sortedIds(
                 returnIds(dao().getPurchaseReturnsInDateRange(kVendor, local(2025, 1, 3), local(2025, 1, 4, 23))));
         },
         {numbered("P", 2), numbered("P", 3)}},
        {"all sales returns, newest first",
         [&] { return returnIds(dao().getAllSalesReturns(kVendor, 10)); },
         {"S-after", "S-to", "S-from"}},
        {"the 51st to the 100th purchase return, newest first",
         [&] {
             // The first page holds numbers 119 down to 70. Its last row's date and id form the
             // key from which the second page continues, giving 69 down to 20. The empty check
             // keeps back() from being called on an empty vector, and the empty list then fails
             // the comparison.
             const auto first = dao().getAllPurchaseReturns(kVendor, 50);
             if (first.empty()) return QStringList{};
             const QStringList ids = returnIds(
                 dao().getAllPurchaseReturns(kVendor, 50, PageKey{{first.back().returnDate, first.back().returnId}}));
             // value() gives an empty string for an index past the end, so a short page shows up
             // as a failed comparison instead of an out-of-range access.
             return QStringList{QString::number(ids.size()), ids.value(0), ids.value(49)};
         },
         {"50", numbered("P", 69), numbered("P", 20)}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;

    const auto lastOfCustomer = dao().getLastSalesReturnForCustomer(kVendor, "CUST-1"); // skips the newer deleted one
    ASSERT_TRUE(lastOfCustomer);
    EXPECT_EQ(lastOfCustomer->returnId, QStringLiteral("S-after"));
    EXPECT_FALSE(dao().getLastSalesReturnForCustomer(kVendor, "CUST-2"));
    const auto last = dao().getLastPurchaseReturnForSupplier(kVendor, "SUP-1");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->returnId, numbered("P", 119));

    // S-from, S-to and S-after. The three deleted returns and the other vendor's one are not
    // counted, just as P-deleted is missing from the 120 below.
    EXPECT_EQ(dao().getSalesReturnCount(kVendor), 3);
    EXPECT_EQ(dao().getPurchaseReturnCount(kVendor), 120);
    EXPECT_EQ(dao().getSalesReturnCount(kOtherVendor), 1);
}

TEST_F(ReturnsDaoTest, ReturnedQuantityOfABatch) {
    struct Return {
        const char* id;
        bool deleted;
        QString vendor;
        std::vector<std::pair<const char*, double>> lines; // batch, quantity
    };
    // With exclude unset, each live return of the vendor counts; with an id, that return's lines
    // are left out, as when its quantities are being edited.
    struct Case {
        const char* what;
        std::vector<Return> returns;
        std::optional<QString> exclude;
        double expected;
    };
    // In the third case B1 sums to 1.5 + 2.0 + 3.0 = 6.5: both lines of R1 count, and the 9.0 of
    // batch B2 does not.
    const std::vector<Case> cases = {
        {"no purchase return", {}, std::nullopt, 0.0},
        {"returns without a line of the batch", {{"R1", false, kVendor, {{"B2", 4.0}}}}, std::nullopt, 0.0},
        {"lines of every live return, two on one return",
         {{"R1", false, kVendor, {{"B1", 1.5}, {"B1", 2.0}, {"B2", 9.0}}}, {"R2", false, kVendor, {{"B1", 3.0}}}},
         std::nullopt,
         6.5},
        {"a deleted return counts not at all",
         {{"R1", false, kVendor, {{"B1", 1.0}}}, {"R2", true, kVendor, {{"B1", 5.0}}}},
         std::nullopt,
         1.0},
        {"the return being edited is left out",
         {{"R1", false, kVendor, {{"B1", 1.0}}}, {"R2", false, kVendor, {{"B1", 5.0}}}},
         QStringLiteral("R2"),
         1.0},
        {"excluding the only return", {{"R1", false, kVendor, {{"B1", 1.0}}}}, QStringLiteral("R1"), 0.0},
        {"another vendor's returns and lines",
         {{"R1", false, kOtherVendor, {{"B1", 4.0}}}, {"R2", false, kVendor, {{"B1", 0.5}}}},
         std::nullopt,
         0.5},
    };
    for (const Case& c : cases) {
        // The cases reuse the ids R1 and R2, so both tables are emptied. Lines left behind would
        // join the next case's return of the same id and add to its sum.
        conn().execute(QStringLiteral("DELETE FROM \"purchase_returns\""));
        conn().execute(QStringLiteral("DELETE FROM \"purchase_return_line_items\""));
        for (const Return& r : c.returns) {
            dao().upsertPurchaseReturn(purchaseReturn(r.id, local(2025, 1, 1), "SUP-1", r.deleted, r.vendor));
            std::vector<PurchaseReturnLineItemsCompanion> lines;
            for (const auto& [batch, quantity] : r.lines)
                lines.push_back(purchaseLine(r.id, "P1", batch, quantity, r.vendor));
            dao().upsertPurchaseReturnLineItems(lines);
        }
        EXPECT_DOUBLE_EQ(dao().getReturnedQtyForBatch(kVendor, "B1", c.exclude), c.expected) << c.what;
    }
}

// With 1100 returns of quantity 1.0 and one excluded, 1099.0 is right only if no return is dropped
// or counted twice, however the work is divided among statements.
TEST_F(ReturnsDaoTest, ReturnedQuantityOverMoreReturnsThanOneStatementMayBind) {
    conn().transaction([&] {
        for (int i = 0; i < 1100; ++i) {
            dao().upsertPurchaseReturn(purchaseReturn(numbered("R", i), local(2025, 1, 1)));
            dao().upsertPurchaseReturnLineItems({purchaseLine(numbered("R", i), "P1", "B1", 1.0)});
        }
    });
    EXPECT_DOUBLE_EQ(dao().getReturnedQtyForBatch(kVendor, "B1", numbered("R", 0)), 1099.0);
}

TEST_F(ReturnsDaoTest, LinesByReturnIdsAndDeletesAreScopedByVendor) {
    QStringList ids;
    conn().transaction([&] {
        for (int i = 0; i < 1100; ++i) {
            ids << numbered("R", i);
            dao().upsertSalesReturnLineItems({salesLine(numbered("R", i), "P1", "B1", 1.0)});
            dao().upsertPurchaseReturnLineItems({purchaseLine(numbered("R", i), "P1", "B1", 1.0)});
        }
        dao().upsertSalesReturnLineItems({salesLine(numbered("R", 1), "P1", "B1", 1.0, kOtherVendor)});
        dao().upsertPurchaseReturnLineItems({purchaseLine(numbered("R", 1), "P1", "B1", 1.0, kOtherVendor)});
    });
    // This id is now in the list twice, far apart: 1101 ids, yet 1100 lines are expected. A
    // repeated id must not bring its line back twice, and the other vendor's line for the same
    // return must not appear.
    ids << numbered("R", 1);
    EXPECT_EQ(dao().getSalesReturnItemsByReturnIds(kVendor, ids).size(), 1100u);
    EXPECT_EQ(dao().getPurchaseReturnItemsByReturnIds(kVendor, ids).size(), 1100u);
    EXPECT_TRUE(dao().getSalesReturnItemsByReturnIds(kVendor, {}).empty());
    EXPECT_TRUE(dao().getPurchaseReturnItemsByReturnIds(kVendor, {}).empty());

    // R2 has a line under kVendor but none under the other vendor, so the delete finds nothing.
    // The next deletes remove kVendor's line of R1 and leave the other vendor's line with that id
    // in place.
    EXPECT_EQ(dao().deleteSalesReturnItems(kOtherVendor, numbered("R", 2)), 0);
    EXPECT_EQ(dao().deleteSalesReturnItems(kVendor, numbered("R", 1)), 1);
    EXPECT_EQ(dao().getSalesReturnItems(kOtherVendor, numbered("R", 1)).size(), 1u);
    EXPECT_EQ(dao().deletePurchaseReturnItems(kVendor, numbered("R", 1)), 1);
    EXPECT_EQ(dao().getPurchaseReturnItems(kOtherVendor, numbered("R", 1)).size(), 1u);
}

TEST_F(ReturnsDaoTest, ChangeSetsHoldLaterChangesAndEveryUnsyncedReturn) {
    const qint64 since = local(2025, 8, 1).toMSecsSinceEpoch();
    struct Row {
        const char* id;
        qint64 modifiedAt;
        bool synced;
        bool deleted;
        bool expected;
    };
    // A change counts as later only when strictly after since: A, at that very instant and synced,
    // is out, while C, one millisecond on, is in. Being unsynced is enough by itself, so B and the
    // old, deleted D are in; E is old and synced, so out.
    const std::vector<Row> rows = {
        {"A", since, true, false, false},    {"B", since, false, false, true},    {"C", since + 1, true, false, true},
        {"D", since - 9, false, true, true}, {"E", since - 9, true, true, false},
    };
    QStringList expected;
    for (const Row& r : rows) {
        SalesReturnsCompanion s = salesReturn(r.id, local(2025, 8, 1), "CUST-1", r.deleted);
        s.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        s.isSynced = r.synced;
        dao().upsertSalesReturn(s);
        PurchaseReturnsCompanion p = purchaseReturn(r.id, local(2025, 8, 1), "SUP-1", r.deleted);
        p.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        p.isSynced = r.synced;
        dao().upsertPurchaseReturn(p);
        if (r.expected) expected << QString::fromLatin1(r.id);
    }
    dao().upsertSalesReturn(salesReturn("X", local(2025, 8, 1), "CUST-1", false, kOtherVendor));
    auto sortedIds = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sortedIds(returnIds(dao().getSalesReturnsModifiedSince(kVendor, since))), expected);
    EXPECT_EQ(sortedIds(returnIds(dao().getPurchaseReturnsModifiedSince(kVendor, since))), expected);
    // From time 0 all five rows qualify, the deleted D and E included, because other devices must
    // learn of deletions too; X belongs to another vendor and is not among them.
    EXPECT_EQ(dao().getSalesReturnsModifiedSince(kVendor, 0).size(), rows.size());
}

// The access object's writes join the transaction opened around them instead of committing alone.
// The throw after the header, list and single-line upserts must undo all three, and the exception
// must still reach the caller.
TEST_F(ReturnsDaoTest, AServiceTransactionThatFailsLeavesNothing) {
    EXPECT_THROW(conn().transaction([&] {
        dao().upsertSalesReturn(salesReturn("SR1", local(2025, 1, 1)));
        dao().upsertSalesReturnLineItems({salesLine("SR1", "P1", "B1", 1.0)});
        dao().upsertSalesReturnLineItem(salesLine("SR1", "P1", "B1", 2.0));
        throw AppException(QStringLiteral("refund failed"));
    }),
                 AppException);
    EXPECT_FALSE(dao().getSalesReturnById(kVendor, "SR1"));
    EXPECT_TRUE(dao().getSalesReturnItems(kVendor, "SR1").empty());
}

} // namespace
