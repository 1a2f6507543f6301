#pragma once

// A terminal of shop V1 for the staff directory's screens: its keyed database open, the device and
// server clocks fixed at 05 Mar 2025 09:15, the logins A (administrator), M (manager with
// "staff_view" and "advance_manage") and U7 (cashier), and a router whose root is a blank page with
// the staff routes under it, shown in a 1280 px window.

#include <QLabel>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/staff_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/staff_mapper.h"
#include "database/mappers/user_mapper.h"
#include "models/staff.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_routes.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/error_handler.h"
#include "widgets/snack_bar.h"

namespace staff_screens {

inline const QString kVendor = QStringLiteral("V1");
inline const QDateTime kNow(QDate(2025, 3, 5), QTime(9, 15));

class StaffScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kNow);
        if (startsOpen()) openShop();
        signInAdmin();
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerStaffRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        router->go(QStringLiteral("/"));
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    // Whether the shop's database is open from the start.
    virtual bool startsOpen() const { return true; }
    void openShop() {
        onWorker([&] { ctx().database().initialize(kVendor); });
        addUser(QStringLiteral("A"), QStringLiteral("admin"));
        addUser(QStringLiteral("M"), QStringLiteral("manager"));
        addUser(QStringLiteral("U7"), QStringLiteral("cashier"));
    }

    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }

    void addUser(const QString& id, const QString& role) {
        User::CreateArgs a;
        a.userId = id;
        a.vendorId = kVendor;
        a.role = role;
        a.fullName = id + QStringLiteral(" Name");
        a.passwordHash = QStringLiteral("$2b$10$x");
        db().userDao().upsertUser(UserMapper::toCompanion(User::create(a, kNow)));
    }
    void signIn(const QString& id, const QString& role, const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.userId = id;
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
    }
    void signInAdmin() { signIn(QStringLiteral("A"), QStringLiteral("admin")); }
    void signInManager() {
        signIn(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("staff_view"), QStringLiteral("advance_manage")});
    }
    void signInCashier() { signIn(QStringLiteral("U7"), QStringLiteral("cashier"), {QStringLiteral("billing_create")}); }

    // A member as the sync would bring it.
    Staff member(const QString& id, const QString& name, const QString& employmentType = QStringLiteral("permanent"),
                 bool active = true, const QString& phone = {}) {
        Staff s(kNow);
        s.staffId = id;
        s.vendorId = kVendor;
        s.name = name;
        s.phone = phone;
        s.employeeCode = QStringLiteral("EMP-") + id;
        s.designation = QStringLiteral("Helper");
        s.employmentType = employmentType;
        s.isActive = active;
        s.state = QStringLiteral("Karnataka");
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
        return s;
    }
    std::vector<StaffRow> staffRows() { return sql::select<StaffRow>(db().connection(), QString(), {}); }

    // Pushes `screen` over the root and gives it.
    template <class S>
    S* push(S* screen) {
        router->pushScreen(screen);
        return screen;
    }
    template <class S>
    static bool settle(S* screen) {
        return processEventsUntil([&] { return !screen->isLoading(); });
    }
    QString snack() const {
        const SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

} // namespace staff_screens
