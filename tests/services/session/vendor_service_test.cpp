#include <QJsonDocument>
#include <QJsonObject>

#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "support/session_fixture.h"
#include "utils/error_handler.h"

namespace {

class VendorServiceTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        signInAdmin();
        // Emptied after the sign-in, so that `requests().last()` and `requests().isEmpty()` in a
        // test speak only of what that test sent.
        server.clearRequests();
    }

    // The cashier is created while the administrator is still signed in, and only then does the
    // session change hands. The helper returns void because ASSERT_TRUE needs that.
    void signInCashier() {
        NewUserInput in;
        in.password = QStringLiteral("till-pass");
        in.role = QStringLiteral("cashier");
        in.vendorId = demo.vendorId;
        in.fullName = QStringLiteral("Till");
        const User cashier = users->createUser(in);
        auth->logout();
        // Logs in with the plain password still held in `in`, under the id that createUser gave
        // back.
        ASSERT_TRUE(auth->login(cashier.userId, in.password).success);
        server.clearRequests();
    }

    // Only builds the object; nothing is stored until addBankAccount. No vendorId is given, since
    // the service is expected to fill in the shop.
    BankAccount account(const QString& id, bool isDefault) {
        BankAccount::CreateArgs args;
        args.accountId = id;
        args.bankName = QStringLiteral("Canara Bank");
        args.accountNumber = QStringLiteral("1234567890");
        args.ifscCode = QStringLiteral("CNRB0000123");
        args.isDefault = isDefault;
        return BankAccount::create(args, clock.now());
    }
};

TEST_F(VendorServiceTest, TheAdministratorUpdatesTheProfileInTheCloudAndLocally) {
    Vendor shop = *vendors->getCurrentVendor();
    shop.businessName = QStringLiteral("DEMO Store & Pharmacy");
    // Cleared to show that an empty value is sent as an explicit null.
    shop.latitude = std::nullopt;
    const int nudges = sync.nudges;
    vendors->updateVendor(shop);

    // Read from the caller's own object: updateVendor is expected to mark the `shop` passed in, as
    // well as the stored row.
    EXPECT_TRUE(shop.isSynced);
    const auto sent = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(sent.size(), 16);
    // A missing key would read as undefined, for which isNull() is false, so this passes only if
    // latitude is in the body with a JSON null.
    EXPECT_TRUE(sent.value(QStringLiteral("latitude")).isNull());
    EXPECT_EQ(server.shop(demo.vendorId).value(QStringLiteral("businessName")).toString(), shop.businessName);
    const Vendor stored = *vendors->getCurrentVendor();
    EXPECT_EQ(stored.businessName, shop.businessName);
    EXPECT_TRUE(stored.isSynced);
    EXPECT_EQ(sync.nudges, nudges + 1);
}

TEST_F(VendorServiceTest, WithoutNetworkTheProfileIsKeptUnsyncedAndTheFailureReported) {
    Vendor shop = *vendors->getCurrentVendor();
    build(unreachable());
    // The rebuilt services get their session from initialize() alone; no login is made here, so
    // the assertion below guards the rest of the test.
    auth->initialize();
    ASSERT_TRUE(auth->isLoggedIn());
    shop.phone = QStringLiteral("9000011111");
    const int nudges = sync.nudges;
    try {
        vendors->updateVendor(shop);
        ADD_FAILURE() << "the update without network succeeded";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(AppErrorHandler::toUserMessage(failure), AppErrorHandler::kNoInternet);
    }
    // The exception does not mean that nothing was saved: the new phone is in the local row,
    // marked unsynced, and one nudge asks for a later sync.
    const Vendor stored = *vendors->getCurrentVendor();
    EXPECT_EQ(stored.phone, QStringLiteral("9000011111"));
    EXPECT_FALSE(stored.isSynced);
    EXPECT_EQ(sync.nudges, nudges + 1);
}

TEST_F(VendorServiceTest, OnlyTheAdministratorChangesTheProfileOrItsAccounts) {
    signInCashier();
    Vendor shop = *vendors->getCurrentVendor();
    const QString before = shop.businessName;
    shop.businessName = QStringLiteral("Taken over");
    EXPECT_EQ(failureMessage([&] { vendors->updateVendor(shop); }), VendorService::kProfileDenied);
    BankAccount acc = account(QStringLiteral("ACC-1"), true);
    EXPECT_EQ(failureMessage([&] { vendors->addBankAccount(acc); }), VendorService::kProfileDenied);

    EXPECT_EQ(vendors->getCurrentVendor()->businessName, before);
    EXPECT_TRUE(vendors->getBankAccounts().empty());
    // signInCashier ended by clearing the log, so an empty one shows that both calls were refused
    // before any request went out.
    EXPECT_TRUE(server.requests().isEmpty());
    // Reading stays open to every user.
    EXPECT_EQ(vendors->getCurrentVendor()->vendorId, demo.vendorId);
}

TEST_F(VendorServiceTest, AccountsAreStoredForTheShopAndAPushFailureIsNotTheCallersProblem) {
    BankAccount first = account(QStringLiteral("ACC-1"), true);
    // A foreign shop id, to show that the signed-in shop's id replaces whatever the caller put
    // there.
    first.vendorId = QStringLiteral("SOMEONE-ELSE");
    vendors->addBankAccount(first);
    // Set between the two calls, so only ACC-2 meets the failing push. An exception out of
    // addBankAccount would fail the test.
    sync.failAccountPush = true;
    BankAccount second = account(QStringLiteral("ACC-2"), true);
    vendors->addBankAccount(second);

    const auto accounts = vendors->getBankAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    for (const auto& a : accounts) {
        EXPECT_EQ(a.vendorId, demo.vendorId);
        EXPECT_TRUE(a.isDefault); // the other account's default flag is left as it was
        // Holds for ACC-1 too, whose push was not made to fail: adding an account leaves it
        // unsynced either way.
        EXPECT_FALSE(a.isSynced);
    }
    EXPECT_EQ(sync.accountPushes, (QStringList{QStringLiteral("ACC-1"), QStringLiteral("ACC-2")}));
}

TEST_F(VendorServiceTest, NobodySignedInReadsNoShopAndSavesNothing) {
    auth->logout();
    EXPECT_FALSE(vendors->getCurrentVendor());
    Vendor shop(clock.now());
    shop.vendorId = demo.vendorId;
    shop.businessName = QStringLiteral("Nobody's");
    // Returns without an exception although nobody is signed in; the check below shows that the
    // row kept its old name.
    vendors->updateVendor(shop);
    // Read through the DAO because getCurrentVendor gives nothing while signed out.
    EXPECT_EQ(VendorRowMapper::toModel(*database->db()->vendorDao().getVendorById(demo.vendorId)).businessName,
              QStringLiteral("DEMO Store"));
}

TEST_F(VendorServiceTest, TheSignInCopyKeepsLocalValuesTheCloudLeavesOut) {
    CloudStandinServer::Override answer;
    answer.status = 200;
    // Three kinds of field in one answer: a null name keeps the local one, a given gstNumber
    // replaces it, and the integer 13 is read as latitude 13.0. The absent longitude stays at
    // 77.5938.
    answer.body = R"({"vendorId":"VND-DEMO01","businessName":null,"latitude":13,"gstNumber":"29NEW"})";
    server.setOverride("GET", QStringLiteral("/api/v1/auth/shop"), answer);
    auth->fetchShopProfile(*auth->getAuthToken());
    Vendor v = *vendors->getCurrentVendor();
    EXPECT_EQ(v.businessName, QStringLiteral("DEMO Store"));
    EXPECT_EQ(v.gstNumber, QStringLiteral("29NEW"));
    EXPECT_EQ(v.latitude, 13.0);
    EXPECT_EQ(v.longitude, 77.5938);

    // An answer that names no shop, or carries a date that cannot be read, changes nothing.
    for (const QByteArray& body :
         {QByteArray(R"({"businessName":"X"})"),
          QByteArray(R"({"vendorId":"VND-DEMO01","businessName":"X","lastModifiedAt":"soon"})")}) {
        answer.body = body;
        server.setOverride("GET", QStringLiteral("/api/v1/auth/shop"), answer);
        auth->fetchShopProfile(*auth->getAuthToken());
        EXPECT_EQ(vendors->getCurrentVendor()->businessName, QStringLiteral("DEMO Store")) << body.toStdString();
    }
}

} // namespace
