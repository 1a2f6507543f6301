// The shop profile and bank account tables: their shape, what a key-only insert stores, and that the
// bank details never show in a text form.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/vendor_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape;

namespace {

class VendorTablesTest : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        // Both create statements run as one script, so each has to end its own statement.
        db->executeScript(VendorRow::schema().createStatement() + BankAccountRow::schema().createStatement());
    }
};

// Rows written in braces give the SQL name, field name, type, NOT NULL and default, while key,
// flag and date fill in the usual values for their kind. Shop profile texts are mostly NOT NULL
// with an empty default; the trade licence, e-mail, website and coordinates may be NULL.
TEST_F(VendorTablesTest, TablesHaveTheDeclaredColumnsKeysAndChecks) {
    const std::vector<Table> tables = {
        {VendorRow::schema(),
         {rowId(),
          key("vendor_id", "vendorId"),
          {"business_name", "businessName", "TEXT", true, "''"},
          {"gst_number", "gstNumber", "TEXT", true, "''"},
          {"trade_license", "tradeLicense", "TEXT", false, nullptr},
          {"address", "address", "TEXT", true, "''"},
          {"location", "location", "TEXT", true, "''"},
          {"landmark", "landmark", "TEXT", true, "''"},
          {"pincode", "pincode", "TEXT", true, "''"},
          {"district", "district", "TEXT", true, "''"},
          {"state", "state", "TEXT", true, "''"},
          {"phone", "phone", "TEXT", true, "''"},
          {"email", "email", "TEXT", false, nullptr},
          {"website", "website", "TEXT", false, nullptr},
          {"latitude", "latitude", "REAL", false, nullptr},
          {"longitude", "longitude", "REAL", false, nullptr},
          flag("manager_sync_enabled", "managerSyncEnabled", "0"),
          date("last_synced_at", "lastSyncedAt"),
          flag("is_synced", "isSynced", "0"),
          date("created_at", "createdAt"),
          date("last_modified_at", "lastModifiedAt")},
         {}},
        {BankAccountRow::schema(),
         {rowId(),
          key("account_id", "accountId"),
          {"bank_name", "bankName", "TEXT", true, "''"},
          {"account_holder_name", "accountHolderName", "TEXT", true, "''"},
          {"account_number", "accountNumber", "TEXT", true, "''"},
          {"ifsc_code", "ifscCode", "TEXT", true, "''"},
          {"branch_name", "branchName", "TEXT", true, "''"},
          {"account_type", "accountType", "TEXT", true, "''"},
          {"upi_id", "upiId", "TEXT", true, "''"},
          flag("is_default", "isDefault", "0"),
          flag("is_active", "isActive", "1"),
          {"vendor_id", "vendorId", "TEXT", true, "''"},
          date("created_at", "createdAt"),
          date("last_modified_at", "lastModifiedAt"),
          flag("is_synced", "isSynced", "0"),
          flag("is_deleted", "isDeleted", "0")},
         {}},
    };
    for (const Table& t : tables) expectShape(*db, t);
    EXPECT_EQ(VendorsTable().entityName(), QStringLiteral("vendors"));
    EXPECT_EQ(BankAccountsTable().entityName(), QStringLiteral("bank_accounts"));
    // The business keys are unique through their own column, not through a table-wide key, so this
    // list is empty although BusinessKeysRefuseADuplicate sees repeats refused.
    EXPECT_TRUE(VendorsTable().uniqueKeys().empty());
    EXPECT_TRUE(BankAccountsTable().uniqueKeys().empty());
}

// Inserts with the business key alone and compares the whole stored row with a default-built one,
// so a schema default that differs from the struct's initial value shows up here.
TEST_F(VendorTablesTest, KeyOnlyInsertsTakeTheDefaults) {
    VendorsCompanion vendor;
    vendor.vendorId = QStringLiteral("V1");
    VendorRow wantVendor;
    wantVendor.id = sql::insert(*db, vendor);
    wantVendor.vendorId = QStringLiteral("V1");
    wantVendor.lastSyncedAt = wantVendor.createdAt = wantVendor.lastModifiedAt = epoch();
    const auto gotVendor = sql::selectSingle<VendorRow>(*db, QStringLiteral("WHERE \"vendor_id\" = 'V1'"));
    ASSERT_TRUE(gotVendor);
    // The expected id is whatever insert returned, so equality alone would accept an id of zero on
    // both sides; this check rules that out.
    EXPECT_GT(gotVendor->id, 0);
    EXPECT_EQ(*gotVendor, wantVendor) << gotVendor->toString().toStdString();
    EXPECT_FALSE(gotVendor->email.has_value()) << "a NULL e-mail reads as none, not as empty text";

    BankAccountsCompanion account;
    account.accountId = QStringLiteral("ACC-1");
    BankAccountRow wantAccount;
    wantAccount.id = sql::insert(*db, account);
    wantAccount.accountId = QStringLiteral("ACC-1");
    // An account starts active because is_active defaults to 1, unlike the other flags, which
    // default to 0.
    wantAccount.isActive = true;
    wantAccount.createdAt = wantAccount.lastModifiedAt = epoch();
    const auto gotAccount = sql::selectSingle<BankAccountRow>(*db, QStringLiteral("WHERE \"account_id\" = 'ACC-1'"));
    ASSERT_TRUE(gotAccount);
    EXPECT_EQ(*gotAccount, wantAccount) << gotAccount->toJson().toJson().toStdString();

    // The shape above has one NOT NULL column without a default in each table besides the row id,
    // so the business key is all a caller must supply.
    EXPECT_EQ(missingOnInsert<VendorsTable>(), QStringList{QStringLiteral("vendorId")});
    EXPECT_EQ(missingOnInsert<BankAccountsTable>(), QStringList{QStringLiteral("accountId")});
}

// Changing the business name before the second insert shows that the key alone decides: V1 is
// refused even when the rest of the row differs.
TEST_F(VendorTablesTest, BusinessKeysRefuseADuplicate) {
    VendorsCompanion vendor;
    vendor.vendorId = QStringLiteral("V1");
    sql::insert(*db, vendor);
    vendor.businessName = QStringLiteral("Second");
    EXPECT_THROW(sql::insert(*db, vendor), DatabaseException);

    BankAccountsCompanion account;
    account.accountId = QStringLiteral("ACC-1");
    sql::insert(*db, account);
    EXPECT_THROW(sql::insert(*db, account), DatabaseException);
    // One row left means the refused insert stored nothing.
    EXPECT_EQ(sql::select<BankAccountRow>(*db).size(), 1u);
}

// The account number, bank code and UPI id must be masked both in the full row and in a companion,
// as either may be printed on its own.
TEST_F(VendorTablesTest, BankDetailsNeverShowInTextForms) {
    BankAccountRow row;
    row.accountId = QStringLiteral("ACC-1");
    row.bankName = QStringLiteral("Coastal Bank");
    row.accountNumber = QStringLiteral("918273645501");
    row.ifscCode = QStringLiteral("CSTL0004321");
    row.upiId = QStringLiteral("shop@coastal");
    // Only the three masked fields are set, so the other fields of the companion are absent and
    // cannot add a mask to the count below.
    BankAccountsCompanion partial;
    partial.accountNumber = row.accountNumber;
    partial.ifscCode = row.ifscCode;
    partial.upiId = row.upiId;

    for (const QString& text : {row.toString(), partial.toString()}) {
        // Adds the text under test to any failure message, which tells the row form from the
        // companion form.
        SCOPED_TRACE(text.toStdString());
        for (const QString& secret : {row.accountNumber, row.ifscCode, row.upiId}) EXPECT_FALSE(text.contains(secret));
        // Exactly three masks means one for each secret and none for another field. In the row,
        // the bank name is set and the remaining texts are empty, so masking one of those would
        // raise the count.
        EXPECT_EQ(text.count(QStringLiteral("***")), 3);
    }
    EXPECT_TRUE(row.toString().contains(QStringLiteral("Coastal Bank"))) << "other fields print as they are";
}

} // namespace
