// Every route whose page or settings card needs a right, opened straight by its path after sign-in
// (as --route does), shows a user without that right only the page that says so, and builds none of
// the screen; a holder of the right gets the screen itself.

#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/app_routes.h"
#include "config/app_router.h"
#include "models/permissions.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"

namespace {

const QString kVendor = QStringLiteral("V1");

struct Case {
    const char* route;
    const char* screen;     // the object name of the screen, and of the page in its place
    QStringList rights;     // any one of them opens it; none: an administrator only
};

const Case kCases[] = {
    {"/staff", "StaffListScreen", {QStringLiteral("staff_view")}},
    {"/attendance", "AttendanceManagementScreen", {QStringLiteral("attendance_view"), QStringLiteral("attendance_manage")}},
    {"/payroll", "PayrollRunScreen", {QStringLiteral("payroll_view")}},
    {"/edit-vendor", "editVendorScreen", {}},
    {"/vendor-taxonomy", "VendorTaxonomyManagerScreen", {}},
    {"/inventory-loss", "InventoryLossScreen", {QStringLiteral("settings_inventory_loss")}},
    {"/low-stock", "LowStockScreen", {QStringLiteral("inventory_view")}},
    {"/smart-reorder", "SmartChallanScreen", {QStringLiteral("settings_smart_reorder")}},
    {"/purchase-returns", "PurchaseReturnsScreen", {QStringLiteral("settings_purchase_returns")}},
    {"/sync", "SyncScreen", {QStringLiteral("sync_view")}},
};

QStringList everyKey() {
    QStringList keys;
    for (const auto& [group, groupKeys] : permissions::catalogue()) keys << groupKeys;
    return keys;
}

class RouteRightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        onWorker([&] { (*terminal)->database().initialize(kVendor); });
        router = std::make_unique<AppRouter>(RedirectRule{});
        registerAppRoutes(*router, **terminal);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void signIn(const QString& role, const QStringList& permissions) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        (*terminal)->auth().setCurrentUser(user);
    }
    QWidget* open(const Case& c) {
        router->go(QString::fromLatin1(c.route));
        QCoreApplication::processEvents();
        return router->currentScreen();
    }

    std::unique_ptr<TestAppContext> terminal = std::make_unique<TestAppContext>();
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

TEST_F(RouteRightsTest, EachRouteShowsItsContentOnlyToAHolderOfItsPagesRight) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.route);
        // A cashier holding every right but the route's own.
        QStringList held = everyKey();
        for (const QString& right : c.rights) held.removeAll(right);
        signIn(QStringLiteral("cashier"), held);
        QWidget* denied = open(c);
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->objectName(), QString::fromLatin1(c.screen));
        const auto* title = denied->findChild<QLabel*>(QStringLiteral("deniedTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), QStringLiteral("Access Denied"));
        // Nothing of the screen is behind the lock: the page is a bare one holding only the notice.
        EXPECT_STREQ(denied->metaObject()->className(), "QWidget");
        for (const QWidget* child : denied->findChildren<QWidget*>())
            EXPECT_TRUE(qobject_cast<const QLabel*>(child)) << child->metaObject()->className();

        // With the right (or as the administrator where only the administrator may), the screen.
        if (c.rights.isEmpty())
            signIn(QStringLiteral("admin"), {});
        else
            signIn(QStringLiteral("cashier"), {c.rights.last()});
        QWidget* shown = open(c);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->objectName(), QString::fromLatin1(c.screen));
        EXPECT_STRNE(shown->metaObject()->className(), "QWidget");
        EXPECT_FALSE(shown->findChild<QLabel*>(QStringLiteral("deniedTitle")));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace
