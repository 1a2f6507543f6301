// The shop profile and bank account mappers.

#include "database/mappers/vendor_mapper.h"

#include <gtest/gtest.h>

#include "database/mappers/bank_account_mapper.h"
#include "support/mapper_round_trip.h"

using namespace mapper_round_trip;

namespace {

// No field needs a rename or list handling here, so the empty braces are enough.
TEST(VendorMapperRoundTrip, ShopProfile) { expectRoundTrips<VendorMapper, VendorRowMapper, VendorRow>({}); }

TEST(VendorMapperRoundTrip, BankAccount) {
    expectRoundTrips<BankAccountMapper, BankAccountRowMapper, BankAccountRow>({});
}

class VendorMapperTest : public ::testing::Test {
protected:
    VendorMapperTest()
        : app(QStringLiteral("VND-SHP"), folder.path(), [](const QString&) { return kTestPassphrase; }) {}

    // The folder comes before the database, which opens a file in it and must be destroyed first.
    TempFolder folder;
    AppDatabase app;
    // One fixed moment serves all the models, so no result depends on the clock.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
};

TEST_F(VendorMapperTest, ProfileWithoutContactOrPositionClearsThemOverAStoredOne) {
    Database& db = app.connection();
    Vendor v(at);
    v.vendorId = QStringLiteral("VND-SHP");
    v.businessName = QStringLiteral("Shree Medicals");
    v.email = QStringLiteral("shop@example.in");
    v.website = QStringLiteral("https://shop.example.in");
    v.latitude = 12.9716;
    v.longitude = 77.5946;
    // The licence is never reset. It is the control value that shows the later update clears only
    // what was unset.
    v.tradeLicense = QStringLiteral("TL-1");
    sql::insert(db, VendorMapper::toCompanion(v));

    // This first read proves that the values were stored. Without it, the NULLs found later could
    // come from an insert that never wrote them.
    const auto stored = sql::selectSingle<VendorRow>(db, QStringLiteral("WHERE vendor_id = ?"), {SqlValue(v.vendorId)});
    ASSERT_TRUE(stored.has_value());
    const Vendor full = VendorRowMapper::toModel(*stored);
    EXPECT_EQ(full.email, v.email);
    EXPECT_EQ(full.website, v.website);
    // The coordinates are compared without a tolerance, so the stored number must come back as
    // exactly the same double.
    EXPECT_EQ(full.latitude, v.latitude);
    EXPECT_EQ(full.longitude, v.longitude);

    v.email.reset();
    v.website.reset();
    v.latitude.reset();
    v.longitude.reset();
    // The same row is updated by vendor_id, with the four unset fields now expected to be written
    // as NULL.
    sql::update(db, VendorMapper::toCompanion(v), QStringLiteral("vendor_id = ?"), {SqlValue(v.vendorId)});
    const auto raw = db.query(QStringLiteral("SELECT email IS NULL, website IS NULL, latitude IS NULL, "
                                             "longitude IS NULL, trade_license FROM vendors WHERE vendor_id = ?"),
                              {SqlValue(v.vendorId)});
    ASSERT_EQ(raw.size(), 1u);
    // The first four columns answer IS NULL with 1 for true; the licence follows at index 4.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(raw.front().at(i).integer(), 1) << "column " << i;
    EXPECT_EQ(raw.front().at(4).toText(), QStringLiteral("TL-1"));
}

// A missing UPI id is stored differently from the shop's optional details: the column holds empty
// text and not NULL. A query for accounts without one must therefore not rely on IS NULL.
TEST_F(VendorMapperTest, BankAccountWithoutUpiIdStoresEmptyText) {
    Database& db = app.connection();
    // The list holds no UPI id. Its single true is the default flag, read back below as 1.
    BankAccount a = BankAccount::create({QStringLiteral("ACC-1765800000000"), QStringLiteral("State Bank"),
                                         QStringLiteral("Shree Medicals"), QStringLiteral("00112233445566"),
                                         QStringLiteral("SBIN0000001"), true, QStringLiteral("VND-SHP")},
                                        at);
    sql::insert(db, BankAccountMapper::toCompanion(a));
    const auto raw = db.query(QStringLiteral("SELECT upi_id IS NULL, upi_id, account_number, is_default FROM "
                                             "bank_accounts WHERE account_id = ?"),
                              {SqlValue(a.accountId)});
    ASSERT_EQ(raw.size(), 1u);
    // This check is needed beside the next one, because Qt treats a null QString and an empty one
    // as equal.
    EXPECT_EQ(raw.front().at(0).integer(), 0);
    EXPECT_EQ(raw.front().at(1).toText(), QString());
    // The leading zeros matter: kept as a number, 00112233445566 would come back as 112233445566.
    EXPECT_EQ(raw.front().at(2).toText(), a.accountNumber);
    EXPECT_EQ(raw.front().at(3).integer(), 1);
}

} // namespace
