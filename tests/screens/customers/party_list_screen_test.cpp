/*
 * Runs one scenario against the customers' list and the suppliers' list: a deletion that is
 * refused after the card has already offered its button. The fixture adds the purchasing routes to
 * the router of the customer screens, so that the suppliers' list can be opened beside the
 * customers'. The test signs in with the right to delete, opens the list, signs in again without
 * that right, and only then clicks and confirms.
 */
#include <QTimer>

#include "customer_screen_fixture.h"
#include "party_card_clicks.h"
#include "database/daos/supplier_dao.h"
#include "database/tables/party_tables.h"
#include "screens/customers/party_list_screen.h"
#include "screens/purchasing/purchasing_routes.h"
#include "utils/error_handler.h"
#include "widgets/confirmation_dialog.h"

using namespace customer_screens;

using namespace party_cards;

namespace {

// Both party lists over one router: the customers' and the suppliers'.
class PartyListScreenTest : public CustomerScreenTest {
protected:
    void SetUp() override {
        CustomerScreenTest::SetUp();
        registerPurchasingRoutes(*router, ctx());
    }
    void storeSupplier(const QString& id, const QString& name) {
        SuppliersCompanion c;
        c.supplierId = id;
        c.vendorId = kVendor;
        c.name = name;
        c.isActive = true;
        db().supplierDao().upsertSupplier(c);
    }
    // Confirms the confirmation dialog that the next call opens.
    static void confirmNext() {
        // Queued before the click, so that the confirmation still runs when the dialog holds the
        // click in an event loop of its own.
        QTimer::singleShot(0, [] {
            processEventsUntil([] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
            if (auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()))
                dialog->confirmButton()->click();
        });
    }
};

TEST_F(PartyListScreenTest, ADeletionTheServiceRefusesSaysWhyAndKeepsTheParty) {
    struct Case {
        const char* path;
        QString view;
        QString remove;
        QString table;
    };
    const std::vector<Case> cases{
        {"/customers", QStringLiteral("customer_view"), QStringLiteral("customer_delete"), QStringLiteral("customers")},
        {"/suppliers", QStringLiteral("supplier_view"), QStringLiteral("supplier_delete"), QStringLiteral("suppliers")},
    };
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"));
    storeSupplier(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        signIn(QStringLiteral("cashier"), {c.view, c.remove});
        auto* screen = open<PartyListScreen>(QString::fromLatin1(c.path));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        ASSERT_EQ(screen->rows().size(), 1u);
        ASSERT_TRUE(hasButton(screen, 0, PartyCardDelegate::Button::remove));
        // The right is taken away while the list is open.
        signIn(QStringLiteral("cashier"), {c.view});
        // A message still showing from before is put away, so that it is not taken for the refusal
        // of this deletion.
        if (SnackBar* shown = SnackBar::current(window.get())) shown->hide();
        confirmNext();
        clickButton(screen, 0, PartyCardDelegate::Button::remove);
        ASSERT_TRUE(processEventsUntil([&] { return snack() == AppErrorHandler::kForbidden; }));
        // The workers are waited for before the rows and the table are read, so that a deletion
        // still under way cannot land after the check.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(screen->rows().size(), 1u);
        // Counts rows not marked as deleted, so a row that was kept but marked would fail here
        // too.
        EXPECT_EQ(count(c.table, QStringLiteral("is_deleted = 0")), 1);
    }
}

} // namespace
