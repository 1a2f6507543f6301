/*
 * Runs the supplier service of a test terminal against its database and checks what is stored,
 * listed, refused and nudged to the gateway. Tests insert rows directly when they need a state to
 * start from, then call the service and read back through the DAO, which returns deleted rows too.
 * Many share the fixture's k7q terminal, while the looping tests build a new Terminal for each
 * case so that counts and balances start at nothing. Rights are a list the tests edit between
 * calls, and the clock is moved by hand before an edit whose stamp matters.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "database/mappers/party_mapper.h"
#include "services/purchasing/purchasing_fixture.h"
#include "services/session/database_service.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

using namespace purchasing_test;

namespace {

// Keeps the order of the list, so comparing the result checks the sorting as well as which
// suppliers came back.
QStringList namesOf(const std::vector<Supplier>& suppliers) {
    QStringList out;
    for (const Supplier& s : suppliers) out << s.name;
    return out;
}

// Built in memory only, with no vendor given: saveSupplier fills that in. The fixed creation time
// lets a later save be told apart from the creation.
Supplier newSupplier(const QString& id, const QString& name) {
    Supplier::CreateArgs args;
    args.supplierId = id;
    args.name = name;
    args.createdBy = QStringLiteral("U1");
    return Supplier::create(args, QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
}

class SupplierServiceTest : public PurchasingTest {};

} // namespace

TEST_F(SupplierServiceTest, GeneratedIdsCountEveryStoredSupplier) {
    struct Case {
        const char* name;
        int live;
        int deleted;
        QString key;
        QString prefix;
    };
    // The number is the count of all rows plus one, padded to four digits: 40 live and 1 deleted
    // give 0042, and 12344 rows give 12345 with no padding. An empty terminal key is written as
    // UNK.
    const std::vector<Case> cases{
        {"no suppliers yet", 0, 0, QStringLiteral("K7Q"), QStringLiteral("V1-SUP-K7Q-0001-")},
        {"a deleted supplier still counts", 40, 1, QStringLiteral("K7Q"), QStringLiteral("V1-SUP-K7Q-0042-")},
        {"five digits are written whole", 12344, 0, QStringLiteral("K7Q"), QStringLiteral("V1-SUP-K7Q-12345-")},
        {"no terminal key yet", 0, 0, QString(), QStringLiteral("V1-SUP-UNK-0001-")},
    };
    for (const Case& c : cases) {
        Terminal t;
        t.terminalKey = c.key;
        // One transaction around the loop spares the largest case 12344 separate commits.
        t.conn().transaction([&] {
            // The last rows are the deleted ones: with 40 live and 1 deleted, only i = 40 is
            // flagged.
            for (int i = 0; i < c.live + c.deleted; ++i)
                t.supplierRow(QStringLiteral("S%1").arg(i), QStringLiteral("n"), 0, i >= c.live);
        });
        const QString id = t.suppliers.generateSupplierId();
        // Must stop here on a wrong prefix, because the suffix below is cut out by the prefix's
        // length and would mean nothing.
        ASSERT_TRUE(id.startsWith(c.prefix)) << c.name << ": " << id.toStdString();
        const int suffix = id.mid(c.prefix.size()).toInt();
        // Three characters and a value from 100 to 999 together rule out a leading zero. Text that
        // is not a number is caught too, since toInt gives 0 for it.
        EXPECT_EQ(id.size(), c.prefix.size() + 3) << c.name;
        EXPECT_GE(suffix, 100) << c.name;
        EXPECT_LE(suffix, 999) << c.name;
    }
}

TEST_F(SupplierServiceTest, SearchLooksAtNamePhoneAndGstinOfLiveSuppliersOnly) {
    k7q.supplierRow("S1", "Ramesh Traders");
    {
        // The name holds no "ram", so this supplier can be found only through the letters RAM
        // inside its GSTIN, which also shows that case is ignored.
        SuppliersCompanion gst;
        gst.supplierId = QStringLiteral("S2");
        gst.vendorId = kVendor;
        gst.name = QStringLiteral("Kumar Agencies");
        gst.gstNumber = QStringLiteral("29ABRAM1234F1Z5");
        sql::insert(k7q.conn(), gst);
        // Here "ram" stands only in the email, which the search does not look at: the supplier is
        // missing from the search but present in the full list.
        SuppliersCompanion mail;
        mail.supplierId = QStringLiteral("S3");
        mail.vendorId = kVendor;
        mail.name = QStringLiteral("Mail Only");
        mail.email = QStringLiteral("ram@example.in");
        sql::insert(k7q.conn(), mail);
    }
    k7q.supplierRow("S4", "Ramu Deleted", 0, true);

    // Both lists come back by name, not in the order of insertion, where Ramesh Traders was first.
    EXPECT_EQ(namesOf(k7q.suppliers.searchSuppliers("ram")), QStringList({"Kumar Agencies", "Ramesh Traders"}));
    EXPECT_EQ(namesOf(k7q.suppliers.getAllSuppliers()), QStringList({"Kumar Agencies", "Mail Only", "Ramesh Traders"}));
}

TEST_F(SupplierServiceTest, ThePagesAndSearchesNeedTheRightToSeeSuppliers) {
    k7q.supplierRow("S1", "Ramesh Traders", 500);
    k7q.permissions.removeAll("supplier_view");
    // The last entry has nothing to look for and could be answered with an empty list, yet it must
    // be refused too: the right is checked before the blank input is.
    const std::vector<std::pair<const char*, std::function<void()>>> reads{
        {"search", [&] { k7q.suppliers.searchSuppliers("ram"); }},
        {"all", [&] { k7q.suppliers.getAllSuppliers(); }},
        {"outstanding", [&] { k7q.suppliers.getOutstandingSuppliers(); }},
        {"duplicates by name", [&] { k7q.suppliers.findPotentialDuplicates("Ramesh", std::nullopt); }},
        {"duplicates by phone", [&] { k7q.suppliers.findPotentialDuplicates("", QStringLiteral("98450")); }},
        {"duplicates of nothing", [&] { k7q.suppliers.findPotentialDuplicates("  ", std::nullopt); }},
    };
    for (const auto& [what, read] : reads) {
        SCOPED_TRACE(what);
        // Caught by hand rather than with EXPECT_THROW because the message is compared as well;
        // another AppException, such as one from the database, would not do.
        try {
            read();
            ADD_FAILURE() << "read without the right";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
        }
    }
    // Given back to the same service object, so the reads that follow show that the right is
    // looked up at each call and not remembered.
    k7q.permissions << "supplier_view";
    EXPECT_EQ(namesOf(k7q.suppliers.getOutstandingSuppliers()), QStringList{"Ramesh Traders"});
    EXPECT_EQ(namesOf(k7q.suppliers.findPotentialDuplicates("Ramesh", std::nullopt)), QStringList{"Ramesh Traders"});
}

TEST_F(SupplierServiceTest, DuplicatesAreFoundByNameThenPhoneEachOnce) {
    // A blank name and no phone ask nothing of the database: a service without one answers too.
    BooksSession closed = k7q.session();
    // Changes a copy of the session, so k7q's own service keeps its database for the second half
    // of the test.
    closed.database = []() -> std::shared_ptr<AppDatabase> { throw AppException(DatabaseService::kNotInitialized); };
    SupplierService offline(closed, k7q.financial);
    EXPECT_TRUE(offline.findPotentialDuplicates("   ", std::nullopt).empty());
    EXPECT_TRUE(offline.findPotentialDuplicates("", QStringLiteral("  ")).empty());
    // A real name does reach the throwing provider, which proves that the two empty answers above
    // came without asking for a database.
    EXPECT_THROW(offline.findPotentialDuplicates("Ramesh", std::nullopt), AppException);

    k7q.supplierRow("S1", "Ramesh Traders");
    {
        // S2 can match by phone only, while S3 matches by name and by phone and would be listed
        // twice if the two results were simply joined.
        SuppliersCompanion phone;
        phone.supplierId = QStringLiteral("S2");
        phone.vendorId = kVendor;
        phone.name = QStringLiteral("Anand Pharma");
        phone.phone = QStringLiteral("9845012345");
        sql::insert(k7q.conn(), phone);
        SuppliersCompanion both;
        both.supplierId = QStringLiteral("S3");
        both.vendorId = kVendor;
        both.name = QStringLiteral("Ramesh Medicals");
        both.phone = QStringLiteral("9845099999");
        sql::insert(k7q.conn(), both);
    }
    // Name matches come first, sorted among themselves, then those found by phone alone. Anand
    // Pharma is therefore last although it sorts first by name.
    EXPECT_EQ(namesOf(k7q.suppliers.findPotentialDuplicates("Ramesh", QStringLiteral("98450"))),
              QStringList({"Ramesh Medicals", "Ramesh Traders", "Anand Pharma"}));
}

TEST_F(SupplierServiceTest, ANewSupplierNeverOverwritesAStoredOne) {
    k7q.supplierRow("V1-SUP-K7Q-0001-500", "Stored Supplier", 700);
    // Carries an id that is already taken but has not been stored itself, so the save has to treat
    // it as new and find it another id.
    Supplier fresh = newSupplier("V1-SUP-K7Q-0001-500", "Fresh Supplier");
    fresh.vendorId = QStringLiteral("OTHER");
    // Takes the record by reference and writes back what was stored: the new supplier id, the
    // session's vendor in place of OTHER, and the row id.
    k7q.suppliers.saveSupplier(fresh);

    EXPECT_NE(fresh.supplierId, "V1-SUP-K7Q-0001-500");
    // One supplier is stored, so the replacement id is numbered 0002; its random-looking end is
    // left out of the check.
    EXPECT_TRUE(fresh.supplierId.startsWith("V1-SUP-K7Q-0002-")) << fresh.supplierId.toStdString();
    EXPECT_EQ(fresh.vendorId, kVendor);
    EXPECT_GT(fresh.id, 0);
    const auto stored = k7q.app.supplierDao().getSupplierById(kVendor, "V1-SUP-K7Q-0001-500");
    EXPECT_EQ(stored->name, "Stored Supplier");
    EXPECT_EQ(stored->outstandingBalance, 700);
    EXPECT_EQ(k7q.app.supplierDao().getSupplierById(kVendor, fresh.supplierId)->name, "Fresh Supplier");
    EXPECT_EQ(k7q.gateway.nudges(), 1);
}

TEST_F(SupplierServiceTest, AnOpeningBalanceIsRecordedAsMoney) {
    struct Case {
        double opening;
        double credit;
        double debit;
    };
    // A positive opening balance is booked as credit and a negative one as debit without its sign:
    // 250 gives credit 250, and -80.5 gives debit 80.5.
    for (const Case& c : std::vector<Case>{{250, 250, 0}, {-80.5, 0, 80.5}}) {
        Terminal t;
        Supplier s = newSupplier("S9", "Opening");
        s.outstandingBalance = c.opening;
        t.suppliers.saveSupplier(s);
        // Guards against counting the opening twice, once from the supplier's own field and once
        // from the transaction: 250 must not become 500.
        EXPECT_EQ(t.supplierBalance("S9"), c.opening);
        EXPECT_EQ(s.outstandingBalance, c.opening);
        const auto rows = t.app.financialDao().getAllTransactions(kVendor, 10);
        // Has to hold before rows[0] is read, as an empty list has no first element.
        ASSERT_EQ(rows.size(), 1u) << c.opening;
        EXPECT_EQ(rows[0].description, SupplierService::kOpeningBalance);
        EXPECT_EQ(rows[0].creditAmount, c.credit);
        EXPECT_EQ(rows[0].debitAmount, c.debit);
        EXPECT_EQ(rows[0].entityId, "S9");
        // The supplier and its opening transaction are announced together, with one nudge and not
        // two.
        EXPECT_EQ(t.gateway.nudges(), 1);
    }
}

TEST_F(SupplierServiceTest, AnEditKeepsTheBalanceTheReceiptsMadeAndIsStampedForUpload) {
    Supplier s = newSupplier("S1", "Ramesh");
    k7q.suppliers.saveSupplier(s);
    // This copy holds a balance of 0 and goes stale as soon as the receipt below is recorded.
    Supplier form = *k7q.suppliers.getSupplierById("S1"); // the form opens
    FinancialService::Record receipt;
    receipt.description = QStringLiteral("Stock Purchase - B1");
    receipt.entityId = QStringLiteral("S1");
    receipt.entityName = QStringLiteral("Ramesh");
    receipt.entityType = EntityType::supplier;
    receipt.type = FinancialTransactionType::purchase;
    receipt.creditAmount = 560;
    // Raises the stored balance to 560 behind the form's back; saving the form's 0 over it would
    // lose the purchase.
    k7q.financial.recordTransaction(receipt);

    // Without this step the edit's stamp would equal the creation time, and the check on
    // lastModifiedAt could pass with nothing stamped.
    k7q.clock.advanceMs(60000);
    form.name = QStringLiteral("Ramesh & Sons");
    // Both this flag and the editor's name below are overruled by the save, which marks the row as
    // not synced and names the session's user, U1.
    form.isSynced = true;
    form.lastModifiedBy = QStringLiteral("someone else");
    k7q.suppliers.saveSupplier(form);

    const SupplierRow stored = *k7q.app.supplierDao().getSupplierById(kVendor, "S1");
    EXPECT_EQ(stored.name, "Ramesh & Sons");
    EXPECT_EQ(stored.outstandingBalance, 560);
    EXPECT_EQ(stored.lastModifiedAt, k7q.clock.now());
    EXPECT_EQ(stored.lastModifiedBy, "U1");
    EXPECT_FALSE(stored.isSynced);
    EXPECT_EQ(form.outstandingBalance, 560) << "the caller's record is given back as stored";
    EXPECT_EQ(k7q.countRows("suppliers"), 1);
}

TEST_F(SupplierServiceTest, AnEditWritesOnlyTheFormsFieldsOverWhatWasStoredSince) {
    Supplier s = newSupplier("S1", "Ramesh");
    k7q.suppliers.saveSupplier(s);
    Supplier form = *k7q.suppliers.getSupplierById("S1"); // the form opens
    // Meanwhile another counter's deletion arrives.
    k7q.conn().execute(QStringLiteral("UPDATE suppliers SET is_deleted = 1, deleted_by = 'U7', is_active = 0 "
                                      "WHERE supplier_id = 'S1'"));
    k7q.clock.advanceMs(60000);
    form.phone = QStringLiteral("9876543210");
    // The creator and creation time are not the form's to change, so these two values must be
    // dropped while the phone is kept.
    form.createdBy = QStringLiteral("forged");
    form.createdAt = QDateTime::fromMSecsSinceEpoch(1);
    k7q.suppliers.saveSupplier(form);

    const SupplierRow stored = *k7q.app.supplierDao().getSupplierById(kVendor, "S1");
    EXPECT_EQ(stored.phone, std::optional<QString>(QStringLiteral("9876543210")));
    EXPECT_TRUE(stored.isDeleted) << "a supplier deleted elsewhere does not come back";
    EXPECT_FALSE(stored.isActive);
    EXPECT_EQ(stored.deletedBy, std::optional<QString>(QStringLiteral("U7")));
    EXPECT_EQ(stored.createdBy, s.createdBy);
    EXPECT_EQ(stored.createdAt, s.createdAt);

    // A supplier not stored at all is not made by an edit.
    Supplier ghost = form;
    // The copy still has the row id of S1, which makes it an edit, but its supplier id matches no
    // row. The save must throw and not fall back to an insert.
    ghost.supplierId = QStringLiteral("S-GONE");
    EXPECT_THROW(k7q.suppliers.saveSupplier(ghost), AppException);
    EXPECT_FALSE(k7q.app.supplierDao().getSupplierById(kVendor, "S-GONE").has_value());
}

TEST_F(SupplierServiceTest, DeletingNeedsTheRightAndHidesTheSupplierFromTheLists) {
    k7q.supplierRow("S1", "Owed", 900);
    // deleteSupplier takes the database row id, not the supplier id used elsewhere.
    const qint64 rowId = k7q.app.supplierDao().getSupplierById(kVendor, "S1")->id;

    k7q.permissions.removeAll("supplier_delete");
    try {
        k7q.suppliers.deleteSupplier(rowId);
        ADD_FAILURE() << "deleted without the right";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
    }
    EXPECT_FALSE(k7q.app.supplierDao().getSupplierById(kVendor, "S1")->isDeleted);
    // The row was inserted past the service, so any nudge counted here would have come from the
    // refused delete.
    EXPECT_EQ(k7q.gateway.nudges(), 0);

    k7q.permissions << "supplier_delete";
    k7q.suppliers.deleteSupplier(rowId);
    EXPECT_TRUE(k7q.suppliers.getAllSuppliers().empty());
    EXPECT_TRUE(k7q.suppliers.searchSuppliers("Owed").empty());
    EXPECT_TRUE(k7q.suppliers.getOutstandingSuppliers().empty());
    // Lookup by id still finds a deleted supplier, unlike the lists above. Its balance of 900 is
    // kept, and the row is marked unsynced so that the deletion is uploaded as well.
    const auto kept = k7q.suppliers.getSupplierById("S1");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isDeleted);
    EXPECT_FALSE(kept->isSynced);
    EXPECT_EQ(kept->outstandingBalance, 900);
    EXPECT_EQ(k7q.gateway.nudges(), 1);

    // Another shop's row in this file is left alone.
    SuppliersCompanion other;
    other.supplierId = QStringLiteral("X1");
    other.vendorId = QStringLiteral("V2");
    other.name = QStringLiteral("Elsewhere");
    const qint64 otherRow = sql::insert(k7q.conn(), other);
    // Expected to return quietly: a row of another vendor is neither deleted nor reported with an
    // exception.
    k7q.suppliers.deleteSupplier(otherRow);
    EXPECT_FALSE(k7q.app.supplierDao().getSupplierByRowId(otherRow)->isDeleted);
}

TEST_F(SupplierServiceTest, TheWalkInSupplierIsStoredOnce) {
    const Supplier first = k7q.suppliers.ensureWalkInSupplier();
    const Supplier second = k7q.suppliers.ensureWalkInSupplier();
    EXPECT_EQ(first.supplierId, "SUPP000");
    EXPECT_EQ(first.name, "Walk-in Supplier");
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(k7q.countRows("suppliers", "supplier_id = 'SUPP000'"), 1);
    // Only the first call writes, so only it nudges; the second hands back the stored row.
    EXPECT_EQ(k7q.gateway.nudges(), 1);

    k7q.suppliers.deleteSupplier(first.id);
    // A deleted walk-in supplier is returned as it is, still deleted, and is neither revived nor
    // stored a second time.
    EXPECT_TRUE(k7q.suppliers.ensureWalkInSupplier().isDeleted);
    EXPECT_EQ(k7q.countRows("suppliers"), 1);
}
