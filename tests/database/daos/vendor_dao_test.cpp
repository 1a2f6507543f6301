// The shop-profile access object: the profile upsert, bank accounts (active list, shop-scoped
// upsert, hard delete) and the change sets of both tables.

#include "database/daos/vendor_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// The defaults describe a live account of kVendor, so a test spells out just what differs. Fields
// are filled by position: {"B3", "HDFC", false} is inactive, not deleted and still kVendor's,
// which is why the field order matters.
struct Bank {
    QString id;
    QString bank;
    bool active = true;
    bool deleted = false;
    QString vendor = kVendor;
};

// Sets the same account number on whatever it builds, so a later partial upsert can be checked for
// leaving that number alone.
BankAccountsCompanion bankRecord(const Bank& b) {
    BankAccountsCompanion c;
    c.accountId = b.id;
    c.bankName = b.bank;
    c.accountNumber = QStringLiteral("001234567890");
    c.isActive = b.active;
    c.isDeleted = b.deleted;
    c.vendorId = b.vendor;
    return c;
}

// Sorted, so the comparisons hold whatever order the rows come back in; these tests say nothing
// about list order.
QStringList idsOf(const std::vector<BankAccountRow>& rows) {
    QStringList ids;
    for (const BankAccountRow& r : rows) ids << r.accountId;
    ids.sort();
    return ids;
}

class VendorDaoTest : public DocumentDaoTest {
protected:
    VendorDao& vendors() { return db.vendorDao(); }
};

TEST_F(VendorDaoTest, ProfileUpsertUpdatesPresentFieldsOfTheStoredShop) {
    VendorsCompanion profile;
    profile.vendorId = kVendor;
    profile.businessName = QStringLiteral("Sri Lakshmi Stores");
    profile.phone = QStringLiteral("080 2345 6789");
    const qint64 row = vendors().upsertVendor(profile);

    // Carries the key and two new fields. The name and phone are left unset here, and the checks
    // below expect them to survive from the first upsert.
    VendorsCompanion change;
    change.vendorId = kVendor;
    change.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    change.email = std::optional<QString>(QStringLiteral("shop@lakshmi.in"));
    // The same row id shows that the stored profile was updated and no second one was inserted.
    EXPECT_EQ(vendors().upsertVendor(change), row);

    const auto stored = vendors().getVendorById(kVendor);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, row);
    EXPECT_EQ(stored->businessName, QStringLiteral("Sri Lakshmi Stores"));
    EXPECT_EQ(stored->phone, QStringLiteral("080 2345 6789"));
    EXPECT_EQ(stored->gstNumber, QStringLiteral("29ABCDE1234F1Z5"));
    EXPECT_EQ(stored->email, QStringLiteral("shop@lakshmi.in"));
    EXPECT_FALSE(vendors().getVendorById(kOtherVendor));

    // Without its key the profile is an insert, which the required vendor id refuses.
    VendorsCompanion keyless;
    keyless.businessName = QStringLiteral("Nameless");
    EXPECT_ANY_THROW(vendors().upsertVendor(keyless));
}

TEST_F(VendorDaoTest, BankAccountListKeepsActiveAccountsEvenWhenDeleted) {
    // B1 is plain, B2 active but deleted, B3 inactive and B4 another shop's. The list goes by shop
    // and active flag and does not look at the deleted flag, so kVendor gets B1 and B2.
    for (const Bank& b : std::vector<Bank>{{"B1", "Canara"},
                                           {"B2", "SBI", true, true},
                                           {"B3", "HDFC", false},
                                           {"B4", "ICICI", true, false, kOtherVendor}})
        vendors().upsertBankAccount(bankRecord(b));
    EXPECT_EQ(idsOf(vendors().getBankAccounts(kVendor)), QStringList({"B1", "B2"}));
    EXPECT_EQ(idsOf(vendors().getBankAccounts(kOtherVendor)), QStringList({"B4"}));
}

TEST_F(VendorDaoTest, BankAccountUpsertIsScopedByTheRecordsShop) {
    const qint64 own = vendors().upsertBankAccount(bankRecord({"B1", "Canara"}));
    const qint64 theirs = vendors().upsertBankAccount(bankRecord({"B9", "ICICI", true, false, kOtherVendor}));

    struct Case {
        const char* what;
        BankAccountsCompanion record;
        std::optional<qint64> expectedRow; // none: must fail
        QString expectedBank;
    };
    // Without a vendor the shop field stays unset rather than being written as null. The account
    // number is never set, so the loop can check that it is kept.
    auto change = [](const QString& id, std::optional<QString> vendor, const QString& bank) {
        BankAccountsCompanion c;
        c.accountId = id;
        if (vendor) c.vendorId = *vendor;
        c.bankName = bank;
        return c;
    };
    // The order matters: the refused change to B9 expects the bank to be still "ICICI", and the
    // case after it renames that same account. With no shop named, the account id alone finds the
    // row.
    const std::vector<Case> cases = {
        {"own account", change("B1", kVendor, "Canara Bank"), own, "Canara Bank"},
        {"another shop's account", change("B9", kVendor, "Taken"), std::nullopt, "ICICI"},
        {"no shop named", change("B9", std::nullopt, "ICICI Bank"), theirs, "ICICI Bank"},
    };
    for (const Case& c : cases) {
        if (c.expectedRow)
            EXPECT_EQ(vendors().upsertBankAccount(c.record), *c.expectedRow) << c.what;
        else
            EXPECT_ANY_THROW(vendors().upsertBankAccount(c.record)) << c.what;
        // Read back after a refused upsert too, to show that the failure changed nothing.
        const auto stored = vendors().getBankAccountById(c.record.accountId.value());
        ASSERT_TRUE(stored) << c.what;
        EXPECT_EQ(stored->bankName, c.expectedBank) << c.what;
        EXPECT_EQ(stored->accountNumber, QStringLiteral("001234567890")) << c.what;
    }
    // Neither the refused change nor the one without a shop moved the account to another owner.
    EXPECT_EQ(vendors().getBankAccountById("B9")->vendorId, kOtherVendor);
}

TEST_F(VendorDaoTest, HardDeleteCountsRemovedAccounts) {
    vendors().upsertBankAccount(bankRecord({"B1", "Canara"}));
    vendors().upsertBankAccount(bankRecord({"B2", "SBI"}));
    EXPECT_EQ(vendors().deleteBankAccountById("B1"), 1);
    // Deleting an account that is already gone is no error; it reports zero rows.
    EXPECT_EQ(vendors().deleteBankAccountById("B1"), 0);
    EXPECT_FALSE(vendors().getBankAccountById("B1"));
    EXPECT_TRUE(vendors().getBankAccountById("B2"));
}

TEST_F(VendorDaoTest, ChangeSetsOfProfileAndAccounts) {
    const QDateTime since = local(2025, 6, 1, 12);
    struct Row {
        const char* id;
        QDateTime modified;
        bool synced;
        QString vendor;
    };
    // An account belongs to the change set when it was modified strictly after the given time or
    // is unsynced. One millisecond later is enough for "newer", while "at since, synced" meets
    // neither condition.
    const std::vector<Row> rows = {
        {"newer", since.addMSecs(1), true, kVendor},           {"at since, synced", since, true, kVendor},
        {"at since, unsynced", since, false, kVendor},         {"older, synced", since.addDays(-1), true, kVendor},
        {"other shop", since.addDays(1), false, kOtherVendor},
    };
    for (const Row& r : rows) {
        BankAccountsCompanion c = bankRecord({r.id, "Canara", true, false, r.vendor});
        c.lastModifiedAt = r.modified;
        c.isSynced = r.synced;
        vendors().upsertBankAccount(c);
    }
    EXPECT_EQ(idsOf(vendors().getBankAccountsModifiedSince(kVendor, since.toMSecsSinceEpoch())),
              QStringList({"at since, unsynced", "newer"}));
    // From time zero all four accounts of the shop qualify; the other shop's stays out although it
    // is both later and unsynced.
    EXPECT_EQ(vendors().getBankAccountsModifiedSince(kVendor, 0).size(), 4u);

    VendorsCompanion profile;
    profile.vendorId = kVendor;
    profile.lastModifiedAt = since;
    profile.isSynced = true;
    vendors().upsertVendor(profile);
    // The profile follows the same strict comparison: modified exactly at the given time and
    // synced it is left out, and asking from one millisecond earlier brings it in.
    EXPECT_TRUE(vendors().getVendorsModifiedSince(kVendor, since.toMSecsSinceEpoch()).empty());
    EXPECT_EQ(vendors().getVendorsModifiedSince(kVendor, since.toMSecsSinceEpoch() - 1).size(), 1u);
    VendorsCompanion edited;
    edited.vendorId = kVendor;
    edited.isSynced = false;
    vendors().upsertVendor(edited);
    // After the edit to unsynced, the very time that left the profile out now returns it.
    EXPECT_EQ(vendors().getVendorsModifiedSince(kVendor, since.toMSecsSinceEpoch()).size(), 1u);
    EXPECT_TRUE(vendors().getVendorsModifiedSince(kOtherVendor, 0).empty());
}

} // namespace
