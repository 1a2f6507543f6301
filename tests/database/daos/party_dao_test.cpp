// The customer and supplier access objects: keyed upserts, the searches and lists with their
// paging, counts, id lists past the engine's bound-value limit, and the change set.

#include <functional>

#include "database/daos/customer_dao.h"
#include "database/daos/supplier_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// Neutral record that customer() and supplier() each turn into their own companion, so one set of
// values can feed both tables. The tests fill it by position, so the order of the fields matters:
// {"C1", "x", {}, {}, {}, 1.0} leaves phone, e-mail and GST number empty and sets the balance.
struct Party {
    QString id;
    QString name;
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> gst = std::nullopt;
    double outstanding = 0.0;
    bool deleted = false;
    QString vendor = kVendor;
};

// Assigns the balance and the deleted flag even when the caller gave neither, so the result
// describes a whole row. Tests of a partial update build a companion by hand instead and leave the
// other fields unassigned.
CustomersCompanion customer(const Party& p) {
    CustomersCompanion c;
    c.customerId = p.id;
    c.vendorId = p.vendor;
    c.name = p.name;
    c.phone = p.phone;
    c.email = p.email;
    c.gstNumber = p.gst;
    c.outstandingBalance = p.outstanding;
    c.isDeleted = p.deleted;
    return c;
}

SuppliersCompanion supplier(const Party& p) {
    SuppliersCompanion c;
    c.supplierId = p.id;
    c.vendorId = p.vendor;
    c.name = p.name;
    c.phone = p.phone;
    c.email = p.email;
    c.gstNumber = p.gst;
    c.outstandingBalance = p.outstanding;
    c.isDeleted = p.deleted;
    return c;
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the selection.
template <class Row>
QStringList namesOf(const std::vector<Row>& rows) {
    QStringList names;
    for (const Row& r : rows) names << r.name;
    return names;
}

// The same small book of parties, for customers and suppliers alike.
const std::vector<Party>& book() {
    // The expected lists and counts below depend on these rows: five belong to kVendor, and four
    // of those are live because P4 is deleted. P3 owes a negative amount and P6 just 0.01, which
    // puts them on either side of the above-zero test. Capital and small initials are mixed to
    // show the sort order.
    static const std::vector<Party> parties = {
        {"P1", "alice", "98450 11111", "alice@shop.in", "29ABCDE1234F1Z5", 120.0},
        {"P2", "Bob", "98450 22222", std::nullopt, std::nullopt, 0.0},
        {"P3", "carol", std::nullopt, "carol_k@mail.in", std::nullopt, -40.0},
        {"P4", "Dave", "98450 44444", "dave@shop.in", std::nullopt, 75.5, true},
        {"P5", "Eve", "98450 55555", "eve@shop.in", std::nullopt, 10.0, false, kOtherVendor},
        {"P6", "frank 100%", std::nullopt, std::nullopt, "07XYZ", 0.01},
    };
    return parties;
}

// The counts expected in these tests presume that each test starts with no parties stored for
// either vendor.
class PartyDaoTest : public DocumentDaoTest {
protected:
    CustomerDao& customers() { return db.customerDao(); }
    SupplierDao& suppliers() { return db.supplierDao(); }
    void addBook() {
        for (const Party& p : book()) {
            customers().upsertCustomer(customer(p));
            suppliers().upsertSupplier(supplier(p));
        }
    }
};

// The first upsert inserts and the second, carrying both keys and a single value, must find that
// row and change just the balance. Name and phone are read back to show that unassigned fields
// keep what was stored.
TEST_F(PartyDaoTest, UpsertUpdatesOnlyPresentFieldsOfTheKeyedRowAndLogsFirst) {
    const qint64 rowId = customers().upsertCustomer(customer({"C1", "Asha", "98450 00001", "asha@shop.in"}));
    CustomersCompanion change;
    change.customerId = QStringLiteral("C1");
    change.vendorId = kVendor;
    change.outstandingBalance = 250.0;
    EXPECT_EQ(customers().upsertCustomer(change), rowId);

    const auto row = customers().getCustomerById(kVendor, QStringLiteral("C1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("Asha"));
    EXPECT_EQ(row->phone, QStringLiteral("98450 00001"));
    EXPECT_EQ(row->outstandingBalance, 250.0);
    // A count of one shows that the second upsert changed the row rather than adding another
    // beside it.
    EXPECT_EQ(customers().getCustomerCount(kVendor), 1);
    const QString line = QStringLiteral("CustomerDao: [LOCAL DB] Upserting customer C1 (Vendor: VEND-1)");
    // One line per upsert, the same for insert and update. Taking the lines also empties the
    // store, which is why the supplier check further down sees just its own two.
    EXPECT_EQ(debugLines.take(), QStringList({line, line}));

    const qint64 supplierRow = suppliers().upsertSupplier(supplier({"S1", "Ravi Traders"}));
    SuppliersCompanion supplierChange;
    supplierChange.supplierId = QStringLiteral("S1");
    supplierChange.vendorId = kVendor;
    supplierChange.phone = std::optional<QString>(QStringLiteral("080 2222"));
    EXPECT_EQ(suppliers().upsertSupplier(supplierChange), supplierRow);
    const auto storedSupplier = suppliers().getSupplierById(kVendor, QStringLiteral("S1"));
    ASSERT_TRUE(storedSupplier);
    EXPECT_EQ(storedSupplier->name, QStringLiteral("Ravi Traders"));
    EXPECT_EQ(storedSupplier->phone, QStringLiteral("080 2222"));
    EXPECT_EQ(debugLines.take(),
              QStringList(2, QStringLiteral("SupplierDao: [LOCAL DB] Upserting supplier S1 (Vendor: VEND-1)")));
}

// The keyed path needs both the customer id and the vendor id. With either one unassigned the
// companion goes straight to an insert that logs nothing, and each of the inserts tried here must
// throw.
TEST_F(PartyDaoTest, UpsertWithoutBothKeysInsertsSilentlyAndAClashingIdFails) {
    customers().upsertCustomer(customer({"C1", "Asha"}));
    // Drops the line logged by the setup upsert, so that the final check sees nothing but the
    // lines of the failing calls.
    debugLines.take();

    CustomersCompanion noVendor;
    noVendor.customerId = QStringLiteral("C1");
    noVendor.name = QStringLiteral("Impostor");
    EXPECT_THROW(customers().upsertCustomer(noVendor), std::exception);
    // Another vendor's record with the same id is not this vendor's customer: it may not overwrite it.
    EXPECT_THROW(customers().upsertCustomer(customer({"C1", "Impostor", {}, {}, {}, 0.0, false, kOtherVendor})),
                 std::exception);
    // Neither failed call may have touched the stored row.
    EXPECT_EQ(customers().getCustomerById(kVendor, QStringLiteral("C1"))->name, QStringLiteral("Asha"));

    CustomersCompanion noKey;
    noKey.vendorId = kVendor;
    noKey.name = QStringLiteral("Nameless");
    EXPECT_THROW(customers().upsertCustomer(noKey), std::exception); // the key is required on insert
    const QStringList lines = debugLines.take();
    // Three calls failed but one line remains: the one with both keys. It is there although its
    // write threw, so the line is logged before the write.
    EXPECT_EQ(lines, QStringList(QStringLiteral("CustomerDao: [LOCAL DB] Upserting customer C1 (Vendor: VEND-2)")));
}

// The entry without an id stands in the middle on purpose. C1 would survive if each entry were
// committed separately, and C3 would appear if the bad entry were merely skipped; both must be
// missing.
TEST_F(PartyDaoTest, PluralUpsertWritesTheWholeListInOneCommitOrNothing) {
    CustomersCompanion broken;
    broken.vendorId = kVendor;
    broken.name = QStringLiteral("no id");
    EXPECT_THROW(customers().upsertCustomers({customer({"C1", "one"}), broken, customer({"C3", "three"})}),
                 std::exception);
    EXPECT_FALSE(customers().getCustomerById(kVendor, QStringLiteral("C1")));
    EXPECT_FALSE(customers().getCustomerById(kVendor, QStringLiteral("C3")));

    SuppliersCompanion brokenSupplier;
    brokenSupplier.vendorId = kVendor;
    EXPECT_THROW(suppliers().upsertSuppliers({supplier({"S1", "one"}), brokenSupplier, supplier({"S3", "three"})}),
                 std::exception);
    EXPECT_FALSE(suppliers().getSupplierById(kVendor, QStringLiteral("S1")));
    EXPECT_FALSE(suppliers().getSupplierById(kVendor, QStringLiteral("S3")));

    // Each commit is announced once: a list of three is one commit, not three.
    int commits = 0;
    // Registered after the failing lists, so it counts just the two calls that follow. It holds a
    // reference to the local counter and therefore has to be removed before the test returns.
    const int listener = conn().addChangeListener([&](const TableChangeSet&) { ++commits; });
    customers().upsertCustomers({customer({"C1", "one"}), customer({"C2", "two"}), customer({"C3", "three"})});
    suppliers().upsertSuppliers({supplier({"S1", "one"}), supplier({"S2", "two"})});
    conn().removeChangeListener(listener);
    EXPECT_EQ(commits, 2);
    // Three and two are the sizes of the second lists alone; the rolled back lists added nothing.
    EXPECT_EQ(customers().getCustomerCount(kVendor), 3);
    EXPECT_EQ(suppliers().getSupplierCount(kVendor), 2);
}

TEST_F(PartyDaoTest, SearchesAndListsFilterAndOrderByName) {
    addBook();
    // The query is stored as a function and runs in the loop at the end, and the text names the
    // case when its comparison fails.
    struct Case {
        const char* what;
        std::function<QStringList()> run;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"empty customer search: every live customer, upper case first",
         [&] { return namesOf(customers().searchCustomers(kVendor, "", 100)); },
         {"Bob", "alice", "carol", "frank 100%"}},
        {"customer search within a limit, after a customer",
         [&] {
             // The first page holds just Bob. The key made from his name and id then starts the
             // next page behind him, giving alice and carol.
             const auto first = customers().searchCustomers(kVendor, "", 1);
             // Reading the last element of an empty list is undefined, so an empty page ends the
             // case early and it fails by comparison instead.
             if (first.empty()) return QStringList{};
             return namesOf(customers().searchCustomers(kVendor, "", 2,
                                                        CustomerDao::pageAfter(first.back().name, first.back().id)));
         },
         {"alice", "carol"}},
        {"customer search by part of the e-mail",
         [&] { return namesOf(customers().searchCustomers(kVendor, "AROL_K", 10)); },
         {"carol"}},
        {"customer search by phone",
         [&] { return namesOf(customers().searchCustomers(kVendor, "22222", 10)); },
         {"Bob"}},
        {"customer search by GST number",
         [&] { return namesOf(customers().searchCustomers(kVendor, "1234F", 10)); },
         {"alice"}},
        {"customer search: the deleted and the other vendor's are not found",
         [&] { return namesOf(customers().searchCustomers(kVendor, "shop.in", 10)); },
         {"alice"}},
        {"customer search: an underscore matches any character",
         [&] { return namesOf(customers().searchCustomers(kVendor, "a_i", 10)); },
         {"alice"}},
        {"customer search: a percent sign matches everything",
         [&] { return namesOf(customers().searchCustomers(kVendor, "%", 10)); },
         {"Bob", "alice", "carol", "frank 100%"}},
        {"supplier search leaves deleted suppliers out",
         [&] { return namesOf(suppliers().searchSuppliers(kVendor, "98450", 10)); },
         {"Bob", "alice"}},
        {"supplier search does not look at e-mail",
         [&] { return namesOf(suppliers().searchSuppliers(kVendor, "carol_k", 10)); },
         {}},
        {"supplier search by GST number",
         [&] { return namesOf(suppliers().searchSuppliers(kVendor, "07xyz", 10)); },
         {"frank 100%"}},
        {"all customers leave out the deleted",
         [&] { return namesOf(customers().getAllCustomers(kVendor, 10)); },
         {"Bob", "alice", "carol", "frank 100%"}},
        {"all suppliers without a key start at the first row",
         [&] { return namesOf(suppliers().getAllSuppliers(kVendor, 2)); },
         {"Bob", "alice"}},
        {"all suppliers after the third",
         [&] {
             // The first three are Bob, alice and carol, so one live supplier is left after the
             // key even though the limit allows ten.
             const auto first = suppliers().getAllSuppliers(kVendor, 3);
             if (first.size() < 3) return QStringList{};
             return namesOf(
                 suppliers().getAllSuppliers(kVendor, 10, SupplierDao::pageAfter(first.back().name, first.back().id)));
         },
         {"frank 100%"}},
        {"outstanding customers: above zero, live",
         [&] { return namesOf(customers().getOutstandingCustomers(kVendor)); },
         {"alice", "frank 100%"}},
        {"outstanding suppliers: above zero, live",
         [&] { return namesOf(suppliers().getOutstandingSuppliers(kVendor)); },
         {"alice", "frank 100%"}},
        {"the other vendor's book", [&] { return namesOf(customers().getAllCustomers(kOtherVendor, 10)); }, {"Eve"}},
    };
    // An expectation that fails does not stop the loop, so the remaining cases still run.
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

// The caller passes no page size here; the outstanding lists cut at fifty themselves. With 120
// parties that makes pages of 50, 50 and 20.
TEST_F(PartyDaoTest, OutstandingListsPageFiftyAtATime) {
    // Puts all 241 upserts into one transaction instead of committing each separately.
    conn().transaction([&] {
        for (int i = 0; i < 120; ++i) {
            customers().upsertCustomer(customer({numbered("C", i), numbered("owes ", i), {}, {}, {}, 1.0}));
            suppliers().upsertSupplier(supplier({numbered("S", i), numbered("owed ", i), {}, {}, {}, 1.0}));
        }
        // Sorts directly behind "owes 0050". If a zero balance were let through, it would take a
        // place on the second page, which would then end at "owes 0098" instead of "owes 0099".
        customers().upsertCustomer(customer({"C-zero", "owes 0050 zero", {}, {}, {}, 0.0}));
    });
    // Each page begins after the last party of the one before.
    const auto after = [](const auto& page) { return CustomerDao::pageAfter(page.back().name, page.back().id); };
    const auto first = customers().getOutstandingCustomers(kVendor);
    // Must stop the test on failure, because the next key is read from the last row of this page.
    ASSERT_EQ(first.size(), 50u);
    const auto page = customers().getOutstandingCustomers(kVendor, after(first));
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page.front().name, QStringLiteral("owes 0050"));
    EXPECT_EQ(page.back().name, QStringLiteral("owes 0099"));
    EXPECT_EQ(customers().getOutstandingCustomers(kVendor, after(page)).size(), 20u);
    auto supplierPage = suppliers().getOutstandingSuppliers(kVendor);
    // Two steps lead from the first page to the third. The size check ends the loop at a short
    // page, so no key is taken from an empty one.
    for (int n = 0; n < 2 && supplierPage.size() == 50u; ++n)
        supplierPage = suppliers().getOutstandingSuppliers(
            kVendor, SupplierDao::pageAfter(supplierPage.back().name, supplierPage.back().id));
    ASSERT_EQ(supplierPage.size(), 20u);
    EXPECT_EQ(supplierPage.front().name, QStringLiteral("owed 0100"));
}

TEST_F(PartyDaoTest, CountsIncludeDeletedRowsAndDateRangesIncludeBothEnds) {
    addBook();
    // Five of the six parties belong to kVendor. The deleted P4 is counted, unlike in the lists
    // and searches, and P5 is the other vendor's.
    EXPECT_EQ(customers().getCustomerCount(kVendor), 5);
    EXPECT_EQ(customers().getTotalCustomerCount(kVendor), 5);
    EXPECT_EQ(suppliers().getSupplierCount(kVendor), 5);
    EXPECT_EQ(suppliers().getSupplierCount(kOtherVendor), 1);

    const QDateTime from = local(2025, 4, 1);
    const QDateTime to = local(2025, 4, 30, 18);
    struct Made {
        const char* id;
        QDateTime at;
        const char* by;
        bool deleted;
    };
    // N1, N2 and N5 are in range, which gives three: both ends count, and so does a deleted row.
    // N3 and N4 miss by one millisecond. By creator that leaves N1 and N2 for u1 and N5 for u2.
    const std::vector<Made> made = {
        {"N1", from, "u1", false},              // at the start
        {"N2", to, "u1", true},                 // at the end, deleted
        {"N3", to.addMSecs(1), "u1", false},    // just after
        {"N4", from.addMSecs(-1), "u2", false}, // just before
        {"N5", from.addDays(3), "u2", false},
    };
    for (const Made& m : made) {
        CustomersCompanion c = customer({m.id, m.id});
        c.createdAt = m.at;
        c.createdBy = QString::fromLatin1(m.by);
        c.isDeleted = m.deleted;
        customers().upsertCustomer(c);
    }
    // The book's customers are still in the table with no creation time assigned by the test, and
    // they must not add to the three.
    EXPECT_EQ(customers().countCustomersInDateRange(kVendor, from, to), 3);
    EXPECT_EQ(customers().countCustomersCreatedBy(kVendor, "u1", from, to), 2);
    EXPECT_EQ(customers().countCustomersCreatedBy(kVendor, "u2", from, to), 1);
    EXPECT_EQ(customers().countCustomersInDateRange(kOtherVendor, from, to), 0);
}

// The row id alone finds the record of the other vendor, whereas the lookup by customer id under
// kVendor must not.
TEST_F(PartyDaoTest, RowIdLookupIgnoresTheVendor) {
    const qint64 rowId =
        customers().upsertCustomer(customer({"C9", "elsewhere", {}, {}, {}, 0.0, false, kOtherVendor}));
    const auto row = customers().getCustomerByRowId(rowId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->customerId, QStringLiteral("C9"));
    // The table holds a single customer, so the next row id is unused and the lookup comes back
    // empty.
    EXPECT_FALSE(customers().getCustomerByRowId(rowId + 1));
    EXPECT_FALSE(customers().getCustomerById(kVendor, QStringLiteral("C9")));

    const qint64 supplierRow =
        suppliers().upsertSupplier(supplier({"S9", "elsewhere", {}, {}, {}, 0.0, false, kOtherVendor}));
    ASSERT_TRUE(suppliers().getSupplierByRowId(supplierRow));
    EXPECT_EQ(suppliers().getSupplierByRowId(supplierRow)->supplierId, QStringLiteral("S9"));
}

TEST_F(PartyDaoTest, IdListsPastTheBoundValueLimitReturnEachRowOnce) {
    conn().transaction([&] {
        for (int i = 0; i < 1200; ++i) {
            customers().upsertCustomer(customer({numbered("C", i), numbered("n", i)}));
            suppliers().upsertSupplier(supplier({numbered("S", i), numbered("n", i)}));
        }
        customers().upsertCustomer(customer({"C-other", "x", {}, {}, {}, 0.0, false, kOtherVendor}));
    });
    QStringList customerIds, supplierIds;
    for (int i = 0; i < 1200; ++i) {
        customerIds << numbered("C", i);
        supplierIds << numbered("S", i);
    }
    // Brings the list to 1,203 ids for 1,200 expected rows. The repeated id stands far from its
    // first place, so a lookup that works through the list in pieces could meet it in two of them
    // and return the row twice. The other two ids must yield nothing.
    customerIds << numbered("C", 7) << QStringLiteral("C-other") << QStringLiteral("C-missing");
    const auto rows = customers().getCustomersByIds(kVendor, customerIds);
    ASSERT_EQ(rows.size(), 1200u);
    QSet<QString> seen;
    for (const CustomerRow& r : rows) seen.insert(r.customerId);
    // Together with the row count this proves that no customer came back twice and none was left
    // out.
    EXPECT_EQ(seen.size(), 1200);
    EXPECT_FALSE(seen.contains(QStringLiteral("C-other")));
    EXPECT_EQ(suppliers().getSuppliersByIds(kVendor, supplierIds).size(), 1200u);
    // An empty id list means no rows, not an unfiltered list.
    EXPECT_TRUE(customers().getCustomersByIds(kVendor, {}).empty());
    EXPECT_TRUE(suppliers().getSuppliersByIds(kVendor, {}).empty());
}

// A row belongs to the change set when it was modified strictly after `since` or is not yet
// synced, whether or not it is deleted.
TEST_F(PartyDaoTest, ChangeSetHoldsLaterChangesAndEveryUnsyncedRow) {
    const qint64 since = local(2025, 5, 1, 12).toMSecsSinceEpoch();
    struct Row {
        const char* id;
        qint64 modifiedAt;
        bool synced;
        bool deleted;
        bool expected;
    };
    // A and B share the same time and differ just in the synced flag, so the pair shows that the
    // time limit is exclusive and that an unsynced row passes regardless. D and E do the same for
    // older, deleted rows.
    const std::vector<Row> rows = {
        {"A", since, true, false, false},       // changed at `since`, already sent
        {"B", since, false, false, true},       // changed at `since`, not yet sent
        {"C", since + 1, true, false, true},    // changed later
        {"D", since - 1000, false, true, true}, // deleted, not yet sent
        {"E", since - 1000, true, true, false},
    };
    for (const Row& r : rows) {
        CustomersCompanion c = customer({r.id, r.id});
        // The time is assigned explicitly, so where a row falls relative to `since` does not
        // depend on when the test runs.
        c.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        c.isSynced = r.synced;
        c.isDeleted = r.deleted;
        customers().upsertCustomer(c);
        SuppliersCompanion s = supplier({r.id, r.id});
        s.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        s.isSynced = r.synced;
        s.isDeleted = r.deleted;
        suppliers().upsertSupplier(s);
    }
    // Belongs to the other vendor, so its id must not turn up in either result or in the count at
    // the end.
    customers().upsertCustomer(customer({"X", "X", {}, {}, {}, 0.0, false, kOtherVendor}));

    QSet<QString> expected;
    for (const Row& r : rows)
        if (r.expected) expected.insert(QString::fromLatin1(r.id));
    // Collected into sets because the order of the change set is not part of what is checked.
    QSet<QString> customerIds, supplierIds;
    for (const CustomerRow& r : customers().getCustomersModifiedSince(kVendor, since)) customerIds.insert(r.customerId);
    for (const SupplierRow& r : suppliers().getSuppliersModifiedSince(kVendor, since)) supplierIds.insert(r.supplierId);
    EXPECT_EQ(customerIds, expected);
    EXPECT_EQ(supplierIds, expected);
    // From time zero all five rows count as changed later, including the synced and the deleted
    // ones.
    EXPECT_EQ(customers().getCustomersModifiedSince(kVendor, 0).size(), rows.size());
}

} // namespace
