// An online sign-in, or a sign-in with an unlock code that moves the session here, on a counter
// whose shop file is damaged: the restore from the cloud is offered, declining keeps every write
// refused, accepting keeps the damaged file aside and signs in into a new file that opens and bills.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include "database/core/database_error.h"
#include "services/session/shop_file_check.h"
#include "support/session_fixture.h"
#include "support/shop_file_damage.h"
#include "support/test_bill.h"

namespace {

class RestoreOfferTest : public SessionTest {
protected:
    QString filePath() const { return QDir(folder.path()).filePath(AppDatabase::fileNameFor(demo.vendorId)); }

    // The demo shop's file with some history, closed cleanly.
    void makeShop() {
        database->initialize(demo.vendorId);
        Database& c = database->db()->connection();
        testbill::addStockedProduct(c, demo.vendorId);
        for (int i = 0; i < 10; ++i) testbill::write(c, demo.vendorId, QStringLiteral("INV-%1").arg(i));
        c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                 "INSERT INTO customers (customer_id, vendor_id, name, address) "
                                 "SELECT 'C' || i, ?, 'Customer ' || i, printf('%0120d', i) FROM n"),
                  {demo.vendorId});
        database->db()->close();
    }

    QStringList keptFiles() const {
        // The damaged file under its dated name; its log, left as it was found, is kept beside it.
        QStringList out = QDir(folder.path()).entryList(
            {AppDatabase::fileNameFor(demo.vendorId) + QStringLiteral(".damaged-*")}, QDir::Files);
        out.removeIf([](const QString& name) { return name.endsWith(u"-wal") || name.endsWith(u"-journal"); });
        return out;
    }

    void billInto(const QString& number) {
        Database& c = database->db()->connection();
        testbill::write(c, demo.vendorId, number);
    }

    qint64 bills() { return database->db()->connection().queryScalar(QStringLiteral("SELECT count(*) FROM invoices")).integer(); }

    bool sessionTakenElsewhere = false;

    LoginResult onlineSignIn() { return auth->login(demo.userId, demo.password); }

    // The account's session held by another terminal (the password alone is refused for it), then
    // moved here with the e-mailed code; a later attempt moves it with a new code.
    LoginResult unlockSignIn() {
        if (!sessionTakenElsewhere) {
            sessionTakenElsewhere = true;
            server.issueAccessToken(demo.userId, QStringLiteral("device-elsewhere"), 3600);
            const LoginResult conflict = auth->login(demo.userId, demo.password);
            EXPECT_TRUE(conflict.sessionConflict) << conflict.message.toStdString();
        }
        const OtpSendResult sent = auth->requestSessionUnlock(demo.userId);
        const auto code = server.lastCode(OtpPurpose::sessionUnlock);
        if (!code) {
            ADD_FAILURE() << "no unlock code was sent";
            return {};
        }
        return auth->loginWithUnlock(demo.password, code->code, sent.sessionId, demo.userId);
    }

    // The shop's file made, damaged (found by the opening, or by the check after the first screen),
    // then signed in twice: declined, then accepted.
    void offerDeclineThenAccept(bool backgroundCheck, const std::function<LoginResult()>& signIn) {
        makeShop();
        std::unique_ptr<ShopFileCheck> check;
        if (backgroundCheck) {
            shopfile::rotMiddlePages(filePath());
            check = std::make_unique<ShopFileCheck>(*database, *preferences, [this] { return clock.now(); });
            database->db()->connection(); // a clean end: only the cheap checks, which pass
            check->firstScreenShown();
            check->waitUntilIdle();
            ASSERT_TRUE(database->db()->isDamaged());
            // Closed, so the log of what was written before the damage was found is folded in and
            // the bytes below are the file's for good.
            database->db()->close();
        } else {
            QFile::resize(filePath(), QFileInfo(filePath()).size() / 2 + 17);
        }
        const QByteArray damagedBytes = shopfile::readFile(filePath());

        const LoginResult offered = signIn();
        EXPECT_FALSE(offered.success);
        EXPECT_TRUE(offered.restoreOffered);
        EXPECT_EQ(offered.message, AuthService::kRestoreOffer);
        EXPECT_FALSE(store.contents().contains(AuthService::kAuthTokenKey)) << "no session stored into a damaged file";

        auth->declineRestoreOffer();
        EXPECT_THROW(billInto(QStringLiteral("INV-DECLINED")), DamagedDatabaseException);
        EXPECT_EQ(shopfile::readFile(filePath()), damagedBytes) << "declining writes nothing";
        EXPECT_TRUE(keptFiles().isEmpty());
        EXPECT_FALSE(auth->acceptRestoreOffer().success) << "a declined offer cannot be accepted later";

        ASSERT_TRUE(signIn().restoreOffered);
        const LoginResult restored = auth->acceptRestoreOffer();
        ASSERT_TRUE(restored.success) << restored.message.toStdString();
        EXPECT_EQ(auth->currentUserId(), demo.userId);
        auth->waitForBackgroundWork();

        const QStringList kept = keptFiles();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.damaged-\\d{8}-\\d{6}-\\d{3}$")).match(kept.front()).hasMatch())
            << "kept under a dated name: " << kept.front().toStdString();
        EXPECT_EQ(shopfile::readFile(QDir(folder.path()).filePath(kept.front())), damagedBytes)
            << "the damaged file is kept as it was";

        // The new file holds the signed-in user and none of the damaged file's bills, and takes a bill.
        EXPECT_FALSE(database->db()->isDamaged());
        EXPECT_TRUE(storedUser(demo.userId));
        EXPECT_EQ(bills(), 0);
        // The product as the restore brings it back.
        testbill::addStockedProduct(database->db()->connection(), demo.vendorId);
        EXPECT_NO_THROW(billInto(QStringLiteral("INV-AFTER")));
        EXPECT_EQ(bills(), 1);
        if (check) {
            check->waitUntilIdle();
            EXPECT_FALSE(check->isDamaged());
        }
    }
};

TEST_F(RestoreOfferTest, AFileCutMidPageIsRefusedAtTheOpeningAndTheSignInOffersTheRestore) {
    offerDeclineThenAccept(false, [this] { return onlineSignIn(); });
}

TEST_F(RestoreOfferTest, AFileFoundRottenByTheBackgroundCheckLeadsTheSignInToOfferTheRestore) {
    offerDeclineThenAccept(true, [this] { return onlineSignIn(); });
}

TEST_F(RestoreOfferTest, AnUnlockCodeSignInOnACutFileOffersTheRestore) {
    offerDeclineThenAccept(false, [this] { return unlockSignIn(); });
}

TEST_F(RestoreOfferTest, AnUnlockCodeSignInOnAFileFoundRottenInUseOffersTheRestore) {
    offerDeclineThenAccept(true, [this] { return unlockSignIn(); });
}

TEST_F(RestoreOfferTest, ASoundFileIsNeverSetAside) {
    makeShop();
    EXPECT_THROW(database->setAsideDamagedFile(), AppException);
    signInAdmin();
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_NO_THROW(billInto(QStringLiteral("INV-SOUND")));
    EXPECT_EQ(bills(), 11);
}

} // namespace
