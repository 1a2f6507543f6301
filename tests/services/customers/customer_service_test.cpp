/*
 * Runs the customer service against a real database in a temporary folder. The fixture hands the
 * service a session of callbacks that read the fixture's own fields, so a test changes the
 * signed-in shop, the rights, the clock or the state of the database by assigning a field between
 * calls. Rows are planted directly in the table, and the tests then compare the service's answers,
 * the stored rows and the number of peer nudges. They cover new ids, searching and paging, likely
 * duplicates, edits, soft deletes, rights, and the moment of a nudge relative to the commit.
 */
#include <QMutex>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "database/mappers/party_mapper.h"
#include "services/customers/customer_service.h"
#include "services/session/database_service.h"
#include "services/common/sync_gateway.h"
#include "support/fixtures.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

const QString kVendor = QStringLiteral("SHOP12");

// Sends nothing and records just the peer nudges; the user and bank account calls are ignored. The
// counter is atomic, so a nudge from another thread would still be counted correctly.
class CountingGateway : public SyncGateway {
public:
    void syncUserToCloud(const QString&) override {}
    void syncBankAccountToCloud(const QString&) override {}
    void broadcastPeerSyncRequest() override { ++nudges; }
    std::atomic<int> nudges{0};
};

// One counter of shop SHOP12 (terminal key K7Q) with its keyed database, a settable clock, who is
// signed in and what they may do, and a gateway that counts the peer nudges.
class CustomerServiceTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and read its fields at the time of each call, not when the
    // session is built. That is why assigning a field later affects the service that already
    // exists.
    BooksSession session() {
        BooksSession s;
        s.database = [this]() -> std::shared_ptr<AppDatabase> {
            // Plays a closed database: the failure comes when the service asks for the database,
            // before any query.
            if (!open) throw AppException(DatabaseService::kNotInitialized);
            // A shared pointer with an empty owner points at the fixture's member without owning
            // it, so dropping the last copy does not delete `app`. The pointer is good only while
            // the fixture lives.
            return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app);
        };
        s.vendorId = [this] { return vendorId; };
        // Clearing vendorId signs out completely, because the user id then becomes empty as well.
        s.userId = [this] { return vendorId.isEmpty() ? QString() : QStringLiteral("U7"); };
        s.hasPermission = [this](const QString& key) { return permissions.contains(key); };
        s.now = [this] { return clock.now(); };
        s.terminalKey = [this] { return terminalKey; };
        s.sync = [this]() -> SyncGateway* { return &gateway; };
        return s;
    }

    // A stored customer of `vendor`, written as another terminal or a sync would.
    void customerRow(const QString& id, const QString& name, double balance = 0, bool deleted = false,
                     const std::optional<QString>& phone = std::nullopt,
                     const std::optional<QString>& gst = std::nullopt, const QString& vendor = kVendor) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = vendor;
        c.name = name;
        c.phone = phone;
        c.gstNumber = gst;
        c.outstandingBalance = balance;
        c.isDeleted = deleted;
        // Planted as already synced, so a later false shows that the service marked the row as
        // changed.
        c.isSynced = true;
        // Inserting directly bypasses the service, so planting a row needs no right and sends no
        // nudge.
        sql::insert(app.connection(), c);
    }
    // Reads the stored row through the DAO, always for SHOP12 whatever vendorId holds at the
    // moment. Deleted rows are found too, which the delete tests depend on.
    std::optional<CustomerRow> row(const QString& id) { return app.customerDao().getCustomerById(kVendor, id); }
    // Without a condition this counts the rows of all shops, deleted ones included, so it shows
    // when a call has added or physically removed a row.
    qint64 countRows(const QString& where = QString()) {
        return app.connection()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM customers") +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .integer();
    }
    // Builds the record in memory for the shop now in vendorId; nothing is stored until
    // saveCustomer.
    Customer newCustomer(const QString& id, const QString& name) {
        Customer::CreateArgs args;
        args.customerId = id;
        args.name = name;
        args.vendorId = vendorId;
        args.createdBy = QStringLiteral("U7");
        return Customer::create(args, clock.now());
    }
    // Keeps the order of the list, so comparing names also checks the sorting.
    static QStringList namesOf(const std::vector<Customer>& customers) {
        QStringList out;
        for (const Customer& c : customers) out << c.name;
        return out;
    }

    QString vendorId = kVendor;
    QString terminalKey = QStringLiteral("K7Q");
    bool open = true;
    QStringList permissions{QStringLiteral("customer_create"), QStringLiteral("customer_edit"),
                            QStringLiteral("customer_delete")};
    // The order of these members matters. They are built from top to bottom, and the database
    // needs the folder and the clock, while the service comes last. They are destroyed in reverse,
    // so the service goes before the database and the database before its folder.
    TempFolder folder;
    // Stands still until a test sets or advances it, so time stamps can be compared exactly.
    FixedClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 30))};
    CountingGateway gateway;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    CustomerService service{session()};
};

// ---- ids ----

TEST_F(CustomerServiceTest, NewIdsCountEveryStoredCustomerOfTheShop) {
    struct Case {
        const char* name;
        int live;
        int deleted;
        QString vendor;
        QString key;
        QString pattern;
    };
    // The number is the shop's row count plus one: 40 live and 1 deleted give 0042. It is padded
    // to four digits but may grow, as 9,999 rows give 10000. The last part runs from 100 to 999.
    // With nobody signed in the prefix is empty, and the three planted rows belong to SHOP12, so
    // the count starts again at 0001.
    const std::vector<Case> cases{
        {"41 rows, one deleted", 40, 1, kVendor, QStringLiteral("K7Q"),
         QStringLiteral("^SHOP12-CUST-K7Q-0042-[1-9]\\d\\d$")},
        {"the first", 0, 0, kVendor, QStringLiteral("K7Q"), QStringLiteral("^SHOP12-CUST-K7Q-0001-[1-9]\\d\\d$")},
        {"9,999 rows", 9999, 0, kVendor, QStringLiteral("K7Q"), QStringLiteral("^SHOP12-CUST-K7Q-10000-[1-9]\\d\\d$")},
        {"nobody signed in", 3, 0, QString(), QStringLiteral("K7Q"), QStringLiteral("^-CUST-K7Q-0001-[1-9]\\d\\d$")},
        {"no terminal key", 0, 0, kVendor, QStringLiteral("UNK"), QStringLiteral("^SHOP12-CUST-UNK-0001-[1-9]\\d\\d$")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows left from the case before would raise the count.
        app.connection().execute(QStringLiteral("DELETE FROM customers"));
        // One transaction spares a commit for each row, which matters with 9,999 inserts.
        app.connection().transaction([&] {
            // Indexes below c.live are live and the rest deleted: with 40 and 1, only C40 is
            // deleted.
            for (int i = 0; i < c.live + c.deleted; ++i)
                customerRow(QStringLiteral("C%1").arg(i), QStringLiteral("n"), 0, i >= c.live);
            // Another shop's customers are not counted.
            customerRow(QStringLiteral("X1"), QStringLiteral("other"), 0, false, std::nullopt, std::nullopt,
                        QStringLiteral("SHOP99"));
        });
        vendorId = c.vendor;
        terminalKey = c.key;
        const QString id = service.generateCustomerId();
        EXPECT_TRUE(QRegularExpression(c.pattern).match(id).hasMatch()) << id.toStdString();
    }
}

TEST_F(CustomerServiceTest, ANewCustomerWhoseIdIsTakenDrawsAnotherAndLeavesTheStoredOneAlone) {
    customerRow(QStringLiteral("SHOP12-CUST-K7Q-0001-555"), QStringLiteral("Ravi Kumar"), 750);
    // Another shop's customer holds the other id: the column is unique across shops.
    customerRow(QStringLiteral("SHOP12-CUST-K7Q-0002-556"), QStringLiteral("Elsewhere"), 0, false, std::nullopt,
                std::nullopt, QStringLiteral("SHOP99"));
    // Both collisions must be settled by drawing a new id. Treating the first as an edit would
    // overwrite Ravi Kumar, and a check limited to the own shop would miss the second.
    for (const QString& taken :
         {QStringLiteral("SHOP12-CUST-K7Q-0001-555"), QStringLiteral("SHOP12-CUST-K7Q-0002-556")}) {
        Customer fresh = newCustomer(taken, QStringLiteral("Meena Iyer"));
        service.saveCustomer(fresh);
        // saveCustomer writes the id it settled on back into its argument, so the lookups below
        // use the new one.
        EXPECT_NE(fresh.customerId, taken);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^SHOP12-CUST-K7Q-\\d{4}-[1-9]\\d\\d$"))
                        .match(fresh.customerId)
                        .hasMatch())
            << fresh.customerId.toStdString();
        // The row id is filled in by the save as well.
        EXPECT_GT(fresh.id, 0);
        EXPECT_EQ(row(fresh.customerId)->name, QStringLiteral("Meena Iyer"));
    }
    const auto stored = row(QStringLiteral("SHOP12-CUST-K7Q-0001-555"));
    EXPECT_EQ(stored->name, QStringLiteral("Ravi Kumar"));
    EXPECT_DOUBLE_EQ(stored->outstandingBalance, 750);
    EXPECT_EQ(
        app.customerDao().getCustomerById(QStringLiteral("SHOP99"), QStringLiteral("SHOP12-CUST-K7Q-0002-556"))->name,
        QStringLiteral("Elsewhere"));
    // Two planted rows and two saved ones, counted across both shops.
    EXPECT_EQ(countRows(), 4);
}

// ---- queries ----

TEST_F(CustomerServiceTest, SearchesMatchAnyContactFieldAndKeepDeletedCustomersOut) {
    customerRow(QStringLiteral("C1"), QStringLiteral("Anil Menon"), 0, false, QStringLiteral("9845012345"));
    customerRow(QStringLiteral("C2"), QStringLiteral("Bharat Stores"), 0, false, QStringLiteral("7012345678"),
                QStringLiteral("29AAKFA1298C1Z5"));
    customerRow(QStringLiteral("C3"), QStringLiteral("Chitra 5 Star"), 0, false, QStringLiteral("6012345671"));
    // Matches "98" by name and by phone, so only its deleted flag can keep it out of the results.
    customerRow(QStringLiteral("C4"), QStringLiteral("Deleted 98"), 0, true, QStringLiteral("9800000000"));
    customerRow(QStringLiteral("C5"), QStringLiteral("zeta clinic"), 0, false);
    customerRow(QStringLiteral("X1"), QStringLiteral("Other Shop 98"), 0, false, QStringLiteral("9811111111"),
                std::nullopt, QStringLiteral("SHOP99"));
    struct Case {
        const char* text;
        QStringList names;
    };
    // "98" finds Anil by phone and Bharat by the 98 inside the GST number. The case of letters is
    // ignored. The characters % and _ act as SQL wildcards: "5%" finds any field containing a 5,
    // and "C_i" finds "Chi" in Chitra and "cli" in clinic.
    const std::vector<Case> cases{
        {"98", {"Anil Menon", "Bharat Stores"}},
        {"anil", {"Anil Menon"}},
        {"ZETA", {"zeta clinic"}},
        {"5%", {"Anil Menon", "Bharat Stores", "Chitra 5 Star"}},
        {"C_i", {"Chitra 5 Star", "zeta clinic"}},
        {"nobody", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(service.searchCustomers(QString::fromUtf8(c.text))), c.names) << c.text;
    EXPECT_EQ(namesOf(service.getAllCustomers()),
              (QStringList{"Anil Menon", "Bharat Stores", "Chitra 5 Star", "zeta clinic"}));
    // By key, a deleted customer is still found; another shop's is not.
    EXPECT_TRUE(service.getCustomer(QStringLiteral("C4"))->isDeleted);
    EXPECT_FALSE(service.getCustomer(QStringLiteral("X1")));
    EXPECT_FALSE(service.getCustomer(QStringLiteral("missing")));
}

TEST_F(CustomerServiceTest, OutstandingCustomersOweSomethingAndComeFiftyAPage) {
    app.connection().transaction([&] {
        // Three padded digits make the order by name the same as the order by number. The balances
        // run from 10 to 129, so all 120 customers owe something.
        for (int i = 0; i < 120; ++i)
            customerRow(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("Owing %1").arg(i, 3, 10, QLatin1Char('0')), 10 + i);
        // Three customers that must stay out: one owes nothing, one has paid in advance, and one
        // owes 400 but is deleted.
        customerRow(QStringLiteral("Z0"), QStringLiteral("Settled"), 0);
        customerRow(QStringLiteral("Z1"), QStringLiteral("Advance"), -5);
        customerRow(QStringLiteral("Z2"), QStringLiteral("Gone"), 400, true);
    });
    // Each page begins after the last customer of the one before.
    const auto first = service.getOutstandingCustomers();
    // An assertion that ends the test, because front() and back() on an empty page would be
    // undefined.
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first.front().name, QStringLiteral("Owing 000"));
    const auto second = service.getOutstandingCustomers(CustomerService::pageAfter(first.back()));
    ASSERT_EQ(second.size(), 50u);
    // The first page ended with Owing 049, so starting at 050 shows that no customer is repeated
    // or skipped.
    EXPECT_EQ(second.front().name, QStringLiteral("Owing 050"));
    EXPECT_EQ(second.back().name, QStringLiteral("Owing 099"));
    const auto last = service.getOutstandingCustomers(CustomerService::pageAfter(second.back()));
    // 120 less two pages of 50 leaves 20, and a short page marks the end.
    EXPECT_EQ(last.size(), 20u);
    for (const auto& page : {first, second, last})
        for (const Customer& c : page) EXPECT_GT(c.outstandingBalance, 0) << c.name.toStdString();
    // A page of all customers begins after the one asked ("Advance" comes first by name).
    const auto head = service.getAllCustomers(41);
    // "Advance" and Owing 000 to 039 make up the 41, so the next page has to start at Owing 040.
    ASSERT_EQ(head.size(), 41u);
    const auto all = service.getAllCustomers(20, CustomerService::pageAfter(head.back()));
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front().name, QStringLiteral("Owing 040"));
}

TEST_F(CustomerServiceTest, NobodySignedInSeesNoCustomerAndAClosedDatabaseSaysSo) {
    customerRow(QStringLiteral("C1"), QStringLiteral("Anil Menon"), 300);
    // The customer is still stored, so the empty answers come from the missing sign-in and not
    // from an empty table. These reads return nothing instead of throwing.
    vendorId.clear();
    EXPECT_TRUE(service.getAllCustomers().empty());
    EXPECT_TRUE(service.searchCustomers(QStringLiteral("Anil")).empty());
    EXPECT_TRUE(service.getOutstandingCustomers().empty());
    EXPECT_FALSE(service.getCustomer(QStringLiteral("C1")));

    // Signed in again, so that the closed database is the only reason left for a failure.
    vendorId = kVendor;
    open = false;
    Customer fresh = newCustomer(QStringLiteral("N1"), QStringLiteral("New"));
    // Wrapped as functions so that one loop can demand the same failure from reads, id generation,
    // saving and deleting.
    const std::vector<std::function<void()>> calls{
        [&] { service.getAllCustomers(); },
        [&] { service.searchCustomers(QStringLiteral("a")); },
        [&] { service.getCustomer(QStringLiteral("C1")); },
        [&] { service.generateCustomerId(); },
        [&] { service.saveCustomer(fresh); },
        [&] { service.deleteCustomer(1); },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Records the failure without throwing, so the catch below does not run and the loop
            // goes on. An exception of another type passes the catch and fails the test.
            ADD_FAILURE() << "no failure";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), DatabaseService::kNotInitialized);
        }
    }
}

// ---- duplicates ----

TEST_F(CustomerServiceTest, LikelyDuplicatesListNameHitsFirstAndEachCustomerOnce) {
    customerRow(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 0, false, QStringLiteral("9876543210"));
    customerRow(QStringLiteral("C2"), QStringLiteral("Ravi Traders"), 0, false);
    customerRow(QStringLiteral("C3"), QStringLiteral("Anita"), 0, false, QStringLiteral("9876543210"));
    customerRow(QStringLiteral("C4"), QStringLiteral("Ravi Gone"), 0, true, QStringLiteral("9876543210"));
    struct Case {
        const char* name;
        std::optional<QString> phone;
        QStringList names;
    };
    // Name hits come first, sorted by name, followed by customers that match by phone alone. Ravi
    // Kumar matches both ways and is listed once, ahead of Anita. With a blank name only the phone
    // counts, and the order is plainly by name. The deleted C4 matches both and never appears.
    const std::vector<Case> cases{
        {"Ravi", QStringLiteral("9876543210"), {"Ravi Kumar", "Ravi Traders", "Anita"}},
        {"Ravi", std::nullopt, {"Ravi Kumar", "Ravi Traders"}},
        {"  ", QStringLiteral("9876543210"), {"Anita", "Ravi Kumar"}},
        {"", QStringLiteral("  "), {}},
        {"Nobody", std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(service.findPotentialDuplicates(QString::fromUtf8(c.name), c.phone)), c.names) << c.name;
    // Blank name and phone ask nothing, so not even a closed database fails.
    open = false;
    EXPECT_TRUE(service.findPotentialDuplicates(QStringLiteral(" "), std::nullopt).empty());
}

// ---- saving and deleting ----

TEST_F(CustomerServiceTest, AnEditWritesTheFormsFieldsOverTheStoredCustomer) {
    customerRow(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 0, false, QStringLiteral("9876543210"));
    // Read before the balance moves, so this copy still holds 0 and is stale by the time it is
    // saved.
    Customer opened = *service.getCustomer(QStringLiteral("C1"));
    // A receipt posted while the form was open moved the balance; the row had been uploaded since.
    app.connection().execute(
        QStringLiteral("UPDATE customers SET outstanding_balance = 1250.5, is_synced = 1 WHERE customer_id = 'C1'"));
    // Moves to the next day, so the modification stamp checked below can only come from the save.
    clock.set(QDateTime(QDate(2025, 3, 6), QTime(8, 15)));
    const int nudgesBefore = gateway.nudges;

    // A second copy, because `opened` is needed unchanged for the last part of the test.
    Customer edited = opened;
    edited.name = QStringLiteral("Ravi Kumar Rao");
    edited.city = QStringLiteral("Mysuru");
    edited.creditLimit = 5000;
    // Fields the form does not own, as a stale or foreign copy might hold them.
    edited.outstandingBalance = 0;
    edited.vendorId = QStringLiteral("SHOP99");
    edited.isDeleted = true;
    edited.createdBy = QStringLiteral("intruder");
    service.saveCustomer(edited);

    const auto stored = row(QStringLiteral("C1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Ravi Kumar Rao"));
    EXPECT_EQ(stored->city, QStringLiteral("Mysuru"));
    EXPECT_DOUBLE_EQ(stored->creditLimit, 5000);
    // The stale 0 must not win, or the receipt would be lost from the balance.
    EXPECT_DOUBLE_EQ(stored->outstandingBalance, 1250.5);
    EXPECT_FALSE(stored->isDeleted);
    // The planted row names no creator, so anything else here would be the form's value written
    // through.
    EXPECT_EQ(stored->createdBy, QString());
    // The row was marked as synced above; the edit has to clear that mark so the change counts as
    // not yet synced.
    EXPECT_FALSE(stored->isSynced);
    EXPECT_EQ(stored->lastModifiedAt, clock.now());
    EXPECT_EQ(stored->lastModifiedBy, QStringLiteral("U7"));
    // The edit changed the row in place and did not add a second one.
    EXPECT_EQ(countRows(), 1);
    // The caller gets the stored record back, and the peers hear of it.
    EXPECT_DOUBLE_EQ(edited.outstandingBalance, 1250.5);
    EXPECT_EQ(edited.vendorId, kVendor);
    EXPECT_EQ(gateway.nudges, nudgesBefore + 1);

    // A customer that is not stored here cannot be edited into being.
    Customer stranger = opened;
    stranger.customerId = QStringLiteral("C404");
    try {
        service.saveCustomer(stranger);
        ADD_FAILURE() << "saved";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), CustomerService::kNotFound);
    }
    EXPECT_EQ(countRows(), 1);
}

TEST_F(CustomerServiceTest, SavingAndDeletingNeedTheirRights) {
    customerRow(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"));
    // deleteCustomer takes the numeric row id, not the customer id.
    const qint64 rowId = row(QStringLiteral("C1"))->id;
    struct Case {
        const char* name;
        QStringList held;
        std::function<void()> call;
    };
    // Each case holds the two other rights, so it fails only if the service asks for exactly the
    // missing one. A check for just any customer right would let all three calls through.
    const std::vector<Case> cases{
        {"create",
         {QStringLiteral("customer_edit"), QStringLiteral("customer_delete")},
         [&] {
             Customer c = newCustomer(QStringLiteral("N1"), QStringLiteral("New"));
             service.saveCustomer(c);
         }},
        {"edit",
         {QStringLiteral("customer_create"), QStringLiteral("customer_delete")},
         [&] {
             Customer c = *service.getCustomer(QStringLiteral("C1"));
             c.name = QStringLiteral("Changed");
             service.saveCustomer(c);
         }},
        {"delete",
         {QStringLiteral("customer_create"), QStringLiteral("customer_edit")},
         [&] { service.deleteCustomer(rowId); }},
    };
    for (const Case& c : cases) {
        // Takes effect at once, because the session looks up the rights at each call.
        permissions = c.held;
        try {
            c.call();
            ADD_FAILURE() << c.name << " went through";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), AppErrorHandler::kForbidden) << c.name;
        }
    }
    // A refusal must come before the write: no row added, the name unchanged, nothing deleted and
    // no nudge sent.
    EXPECT_EQ(countRows(), 1);
    EXPECT_EQ(row(QStringLiteral("C1"))->name, QStringLiteral("Ravi Kumar"));
    EXPECT_FALSE(row(QStringLiteral("C1"))->isDeleted);
    EXPECT_EQ(gateway.nudges, 0);
}

TEST_F(CustomerServiceTest, DeletingIsSoftWhateverIsOwedAndLeavesOtherShopsAlone) {
    customerRow(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 900);
    customerRow(QStringLiteral("X1"), QStringLiteral("Other"), 0, false, std::nullopt, std::nullopt,
                QStringLiteral("SHOP99"));
    const qint64 rowId = row(QStringLiteral("C1"))->id;
    // Row ids are shared by all shops in the table, so the service itself has to check that a row
    // belongs to the signed-in shop.
    const qint64 otherRowId = app.customerDao().getCustomerById(QStringLiteral("SHOP99"), QStringLiteral("X1"))->id;

    service.deleteCustomer(rowId);
    auto stored = row(QStringLiteral("C1"));
    EXPECT_TRUE(stored->isDeleted);
    // Clearing the mark makes the deletion a change still to be synced, like an edit.
    EXPECT_FALSE(stored->isSynced);
    // The debt of 900 neither blocks the deletion nor is wiped by it.
    EXPECT_DOUBLE_EQ(stored->outstandingBalance, 900);
    EXPECT_EQ(stored->lastModifiedAt, clock.now());
    EXPECT_EQ(gateway.nudges, 1);
    EXPECT_TRUE(service.getAllCustomers().empty());

    // Again: stamped again, still deleted, the peers told again.
    clock.advanceMs(60000);
    service.deleteCustomer(rowId);
    // Read again, because `stored` is a copy that does not follow the table.
    stored = row(QStringLiteral("C1"));
    EXPECT_TRUE(stored->isDeleted);
    EXPECT_EQ(stored->lastModifiedAt, clock.now());
    EXPECT_EQ(gateway.nudges, 2);

    // Another shop's row and an unknown row change nothing and tell nobody.
    service.deleteCustomer(otherRowId);
    service.deleteCustomer(987654);
    EXPECT_FALSE(app.customerDao().getCustomerById(QStringLiteral("SHOP99"), QStringLiteral("X1"))->isDeleted);
    EXPECT_EQ(gateway.nudges, 2);
    // Both rows are still in the table: a deletion only sets the flag.
    EXPECT_EQ(countRows(), 2);
}

// A nudge sent before the commit would invite peers to fetch a row that is not visible yet and may
// still be rolled back. The save therefore holds it until the outermost transaction ends, even
// when that transaction belongs to the caller.
TEST_F(CustomerServiceTest, APeerIsNudgedOnlyAfterTheOuterTransactionCommits) {
    // Rolled back with the caller's transaction: nothing stored, nobody told.
    try {
        app.connection().transaction([&] {
            Customer fresh = newCustomer(QStringLiteral("N1"), QStringLiteral("Meena Iyer"));
            service.saveCustomer(fresh);
            EXPECT_EQ(gateway.nudges, 0);
            // Leaves the block by an exception after the save has succeeded, which makes the
            // transaction roll back and takes the saved row with it.
            throw AppException(QStringLiteral("caller failed"));
        });
    } catch (const AppException&) {
    }
    EXPECT_EQ(countRows(), 0);
    EXPECT_EQ(gateway.nudges, 0);

    // The same steps without the exception. The count of one nudge afterwards also shows that the
    // one from the rolled-back save was dropped, not merely delayed until the next commit.
    app.connection().transaction([&] {
        Customer fresh = newCustomer(QStringLiteral("N1"), QStringLiteral("Meena Iyer"));
        service.saveCustomer(fresh);
        EXPECT_EQ(gateway.nudges, 0);
    });
    EXPECT_EQ(countRows(), 1);
    EXPECT_EQ(gateway.nudges, 1);
}

} // namespace
