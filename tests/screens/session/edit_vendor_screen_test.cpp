// The shop profile editor: the address and coordinates it saves, the administrator's gate, a save
// without the cloud, a load that fails, and a terminal without a position source.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/vendor_dao.h"
#include "screens/session/edit_vendor_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"

namespace {

// The expected strings show the address order: location, landmark, pincode, district, state,
// joined by a comma and a blank. A missing landmark is dropped with its separator, so the first
// call gives "loc, 560001" and not "loc, , 560001".
TEST(EditVendorText, TheAddressAndCoordinatesAreComposedFromTheFields) {
    EXPECT_EQ(EditVendorScreen::composeAddress(QStringLiteral("loc"), QString(), QStringLiteral("560001"),
                                               QStringLiteral("dist"), QStringLiteral("state")),
              QStringLiteral("loc, 560001, dist, state"));
    EXPECT_EQ(EditVendorScreen::composeAddress(QStringLiteral("loc"), QStringLiteral("near temple"),
                                               QStringLiteral("560001"), QStringLiteral("dist"),
                                               QStringLiteral("state")),
              QStringLiteral("loc, near temple, 560001, dist, state"));
    // Text that is not a number, or only blanks, gives no value rather than zero, which would be a
    // real position. Blanks around a number are ignored.
    EXPECT_EQ(EditVendorScreen::coordinate(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(EditVendorScreen::coordinate(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(EditVendorScreen::coordinate(QStringLiteral(" 12.9716 ")), std::optional<double>(12.9716));
}

// The screen is built on the context, so it is declared after it: members are destroyed in reverse
// order, and the screen goes first.
struct EditVendorScreenTest : ::testing::Test {
    TestAppContext ctx;
    std::unique_ptr<EditVendorScreen> screen;

    // Must run before open(), since the screen loads the signed-in user's shop. The role is the
    // one thing the tests vary here, as it decides whether save() is let through.
    void openShop(const QString& role) {
        ctx->auth().setCurrentUser(testUser(QStringLiteral("V1"), role));
        onWorker([&] {
            ctx->database().initialize(QStringLiteral("V1"));
            VendorsCompanion v;
            v.vendorId = QStringLiteral("V1");
            v.businessName = QStringLiteral("Rao Medicals");
            v.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
            v.phone = QStringLiteral("9876543210");
            v.location = QStringLiteral("MG Road");
            v.pincode = QStringLiteral("56001");
            v.district = QStringLiteral("Bengaluru");
            v.state = QStringLiteral("Karnataka");
            // Stored as synced, so that finding false after a save proves the save itself cleared
            // the mark.
            v.isSynced = true;
            sql::insert(ctx->database().db()->connection(), v);
        });
    }
    // Returns once the first load has ended, so that a test never types into fields the load is
    // still going to fill. It returns nothing because ASSERT_TRUE can only be used in a void
    // function.
    void open() {
        screen = std::make_unique<EditVendorScreen>(*ctx, nullptr, std::make_shared<NoLocationSource>());
        screen->resize(1000, 900);
        screen->show();
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    }
    // Gives an empty string when no bar is up, which lets the tests wait for a message with
    // isEmpty().
    QString snack() {
        SnackBar* bar = SnackBar::current(screen.get());
        return bar ? bar->text() : QString();
    }
};

// With no cloud to reach, the edit must still land in the local shop file and stay marked as not
// yet sent.
TEST_F(EditVendorScreenTest, ASaveWithoutTheCloudKeepsTheRecordHereUnsynced) {
    openShop(QStringLiteral("admin"));
    open();
    EXPECT_EQ(screen->field(QStringLiteral("Registered Business Name"))->text(), QStringLiteral("Rao Medicals"));
    // Left blank so that the saved address has to skip it, as composeAddress does.
    screen->field(QStringLiteral("Landmark (Optional)"))->clear();
    // One unreadable and one good coordinate: the bad one is stored as no value and does not stop
    // the save or spoil the other.
    screen->field(QStringLiteral("Latitude"))->setText(QStringLiteral("abc"));
    screen->field(QStringLiteral("Longitude"))->setText(QStringLiteral("77.5946"));
    screen->field(QStringLiteral("Pincode"))->setText(QStringLiteral("560001"));
    screen->save();
    // The save runs on after save() returns. Waiting for both the end of loading and a message
    // avoids reading the row too early, and the long limit leaves room for the cloud attempt to
    // fail.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading() && !snack().isEmpty(); }, 20000));
    EXPECT_EQ(snack(), QStringLiteral("No internet connection detected. Please check your Wi-Fi or mobile data."));
    // The result is dereferenced unchecked, which holds because openShop() inserted V1.
    const VendorRow row = onWorker([&] { return *ctx->database().db()->vendorDao().getVendorById(QStringLiteral("V1")); });
    // Built from the stored location, district and state and the newly typed pincode: "MG Road",
    // no landmark, "560001", "Bengaluru", "Karnataka".
    EXPECT_EQ(row.address, QStringLiteral("MG Road, 560001, Bengaluru, Karnataka"));
    EXPECT_EQ(row.latitude, std::nullopt);
    EXPECT_EQ(row.longitude, std::optional<double>(77.5946));
    EXPECT_FALSE(row.isSynced);
}

TEST_F(EditVendorScreenTest, OnlyTheActiveAdministratorSaves) {
    openShop(QStringLiteral("manager"));
    open();
    screen->field(QStringLiteral("Registered Business Name"))->setText(QStringLiteral("Someone Else"));
    screen->save();
    // Read without waiting: the role is checked inside save() itself, before anything is started.
    EXPECT_EQ(snack(), QStringLiteral("Access Denied: Only the Shop Administrator can modify the business profile."));
    const VendorRow row = onWorker([&] { return *ctx->database().db()->vendorDao().getVendorById(QStringLiteral("V1")); });
    EXPECT_EQ(row.businessName, QStringLiteral("Rao Medicals"));
}

// Two blanks count as empty in a required field. Only the field at fault is marked, and the save
// stops before any loading begins.
TEST_F(EditVendorScreenTest, ABlankRequiredFieldIsMarked) {
    openShop(QStringLiteral("admin"));
    open();
    screen->field(QStringLiteral("GSTIN Number"))->setText(QStringLiteral("  "));
    screen->save();
    // isVisibleTo() asks whether the mark would show if the screen does, so the answer does not
    // depend on the state of the window.
    EXPECT_TRUE(screen->requiredMark(QStringLiteral("GSTIN Number"))->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->requiredMark(QStringLiteral("Contact Phone"))->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(EditVendorScreenTest, AFailedLoadSaysSoAndOffersRetry) {
    ctx->auth().setCurrentUser(testUser()); // no shop file opened
    screen = std::make_unique<EditVendorScreen>(*ctx, nullptr, std::make_shared<NoLocationSource>());
    screen->show();
    // open() is not used here because it waits only for loading to end; this test needs the
    // failure label itself to appear.
    ASSERT_TRUE(processEventsUntil([&] { return namedChild<QLabel>(&*screen, QStringLiteral("loadFailure"))->isVisible(); }));
    EXPECT_FALSE(namedChild<QLabel>(&*screen, QStringLiteral("loadFailure"))->text().isEmpty());
    EXPECT_NE(screen->findChild<QPushButton*>(QStringLiteral("retryButton")), nullptr);
}

TEST_F(EditVendorScreenTest, NoPositionSourceMeansLocationServicesAreOff) {
    openShop(QStringLiteral("admin"));
    open();
    // The screen was given NoLocationSource, so the request has to end in a message and leave the
    // screen usable, not loading for ever.
    screen->fetchCoordinates();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading() && !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Error fetching location: Location services are disabled."));
}

TEST_F(EditVendorScreenTest, TheFirstAccountIsTheDefault) {
    openShop(QStringLiteral("admin"));
    open();
    EXPECT_TRUE(screen->accountRows().isEmpty());
    QDialog* dialog = screen->openAddBankDialog();
    // With no accounts listed yet, the box starts ticked, and the test leaves it so to have the
    // new account stored as the default.
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("setDefault"))->isChecked());
    dialog->findChild<QLineEdit*>(QStringLiteral("Bank Name"))->setText(QStringLiteral("Canara Bank"));
    dialog->findChild<QLineEdit*>(QStringLiteral("Account Number"))->setText(QStringLiteral("0012345"));
    dialog->findChild<QLineEdit*>(QStringLiteral("IFSC Code"))->setText(QStringLiteral("CNRB0000012"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("addAccount")), Qt::LeftButton);
    // The row appears some time after the click, so the list is polled until it holds the account.
    ASSERT_TRUE(processEventsUntil([&] { return screen->accountRows().size() == 1; }, 20000));
    EXPECT_EQ(screen->accountRows().front(), QStringLiteral("Canara Bank | 0012345 • CNRB0000012 | DEFAULT"));
    // Now that one account exists, a further one must not take over as the default unless the user
    // ticks the box.
    QDialog* second = screen->openAddBankDialog();
    EXPECT_FALSE(second->findChild<QCheckBox*>(QStringLiteral("setDefault"))->isChecked());
}

} // namespace
