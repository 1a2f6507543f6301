// Two counters of one shop, each with its own keyed file, exchanging the change sets their builders
// make: a figure one counter derives (a party's balance moved by a bill) must never beat a real edit
// of the same record made on the other.

#include <QJsonDocument>
#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/daos/supplier_dao.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/merge/catalogue_fixture.h"
#include "services/change_sets/change_set_builder.h"

using namespace merge_test;

namespace {

// One shop counter with its own books: the base Terminal supplies the session and the reconciler,
// and the members after it are built in declaration order, each on the one before. The bridge
// holds on to accounting and financial takes the bridge, so reordering these fields would hand out
// objects not yet constructed.
struct Counter : Terminal {
    QJsonObject changes() {
        const ChangeSet set = builder.build(QDateTime::fromMSecsSinceEpoch(0));
        return QJsonDocument::fromJson(set.json).object();
    }

    // Both options are switched off for these tests: the first callback answers false and the
    // second yields a null journal source. The cast gives that lambda a real pointer return type
    // instead of std::nullptr_t.
    AccountingService accounting{session(), AccountingService::Options{[] { return false; }, [] {
                                                                           return static_cast<HistoricalJournalSource*>(
                                                                               nullptr);
                                                                       }}};
    JournalBridgeService bridge{accounting};
    FinancialService financial{session(), reconciler, bridge};
    ChangeSetBuilder builder{[this] { return handle(); }, [] { return ChangeSetSession{kVendor, "admin"}; }};
};

// The name serves only as the suffix of the generated test; the type picks the branch taken in the
// helpers and the test body.
struct PartyCase {
    const char* name;
    EntityType type;
};

class CounterFigures : public ::testing::TestWithParam<PartyCase> {};

// The party's phone as stored on a counter.
std::optional<QString> phoneOf(Counter& t, EntityType type, const QString& id) {
    if (type == EntityType::customer) return t.app.customerDao().getCustomerById(kVendor, id)->phone;
    return t.app.supplierDao().getSupplierById(kVendor, id)->phone;
}

// The party must already be stored, since both branches dereference the lookup.
double balanceOf(Counter& t, EntityType type, const QString& id) {
    if (type == EntityType::customer) return *t.balance(id);
    return t.app.supplierDao().getSupplierById(kVendor, id)->outstandingBalance;
}

TEST_P(CounterFigures, APhoneEditedOnOneCounterSurvivesABillOnTheOtherOnBoth) {
    const PartyCase c = GetParam();
    const QString id = c.type == EntityType::customer ? QStringLiteral("C1") : QStringLiteral("S1");
    Counter a, b;
    for (Counter* t : {&a, &b}) {
        if (c.type == EntityType::customer) {
            t->addCustomer(id, 0);
        } else {
            // The supplier goes straight into the table, stamped with the counter's own clock
            // before either clock is advanced, so both counters start from the same unedited
            // party.
            SuppliersCompanion s;
            s.supplierId = id;
            s.vendorId = kVendor;
            s.name = QStringLiteral("Supplier S1");
            s.lastModifiedAt = t->clock.now();
            sql::insert(t->conn(), s);
        }
    }

    // B edits the phone a minute later; A bills the party a minute after that.
    b.clock.advanceMs(60000);
    if (c.type == EntityType::customer) {
        CustomersCompanion edit;
        edit.phone = QStringLiteral("9876543210");
        // The edit carries its own time and sync flag. It is later than the stored row but earlier
        // than the bill on A, which is the case where a derived balance could wrongly win.
        edit.lastModifiedAt = b.clock.now();
        edit.isSynced = false;
        b.app.customerDao().updateCustomerByRowId(b.app.customerDao().getCustomerById(kVendor, id)->id, edit);
    } else {
        SuppliersCompanion edit;
        edit.phone = QStringLiteral("9876543210");
        edit.lastModifiedAt = b.clock.now();
        edit.isSynced = false;
        b.app.supplierDao().updateSupplierByRowId(b.app.supplierDao().getSupplierById(kVendor, id)->id, edit);
    }
    a.clock.advanceMs(120000);
    FinancialService::Record bill;
    bill.entityId = id;
    bill.entityName = QStringLiteral("Party");
    bill.entityType = c.type;
    // A sale debits the customer and a purchase credits the supplier, so in both cases the balance
    // rises from 0 to 1000.
    bill.type = c.type == EntityType::customer ? FinancialTransactionType::sale : FinancialTransactionType::purchase;
    (c.type == EntityType::customer ? bill.debitAmount : bill.creditAmount) = 1000;
    bill.description = QStringLiteral("Bill");
    a.financial.recordTransaction(bill);
    EXPECT_EQ(balanceOf(a, c.type, id), 1000);

    // Both sets are built before either is applied, so neither contains anything learned from the
    // other counter.
    const QJsonObject fromA = a.changes(), fromB = b.changes();
    for (Counter* t : {&a, &b}) {
        // Each counter also gets its own set back. The balance must still read 1000, not 2000, so
        // a bill already held may not be counted again.
        t->fromCloud(fromA);
        t->fromCloud(fromB);
    }
    for (Counter* t : {&a, &b}) {
        EXPECT_EQ(phoneOf(*t, c.type, id), QStringLiteral("9876543210"));
        EXPECT_EQ(balanceOf(*t, c.type, id), 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Parties, CounterFigures,
                         ::testing::Values(PartyCase{"customer", EntityType::customer},
                                           PartyCase{"supplier", EntityType::supplier}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
