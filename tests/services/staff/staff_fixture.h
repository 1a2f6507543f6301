/*
 * Gives the staff tests a fresh terminal per test: SetUp opens the shop's database, stores three
 * logins and signs in the administrator, and TearDown drains the thread pool before the terminal
 * goes. Tests reach the services through ctx() and the stored rows through db(), and both need
 * SetUp to have run. Signing in and storing a login are separate steps: signInAs changes the
 * session's user, addUser writes a row. storeStaff writes through the DAO, past the staff service.
 */
#pragma once

// A terminal of shop V1 with its keyed database open, its server clock fixed at 05 Mar 2025 09:15,
// and the shop's logins: the administrator A, the cashier U7 and the manager M.

#include <QThreadPool>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/staff_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/staff_mapper.h"
#include "database/mappers/user_mapper.h"
#include "models/staff.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"

namespace staff_tests {

inline const QString kVendor = QStringLiteral("V1");
inline const QDateTime kNow(QDate(2025, 3, 5), QTime(9, 15));

class StaffTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kNow);
        // Has to come before addUser, which writes through db() and so needs the open database.
        onWorker([&] { ctx().database().initialize(kVendor); });
        addUser(QStringLiteral("A"), QStringLiteral("admin"), QStringLiteral("Asha Admin"));
        addUser(QStringLiteral("U7"), QStringLiteral("cashier"), QStringLiteral("Uma Cashier"));
        addUser(QStringLiteral("M"), QStringLiteral("manager"), QStringLiteral("Mohan Manager"));
        signInAs(QStringLiteral("A"), QStringLiteral("admin"));
    }
    void TearDown() override {
        // Work still queued on the global pool may use the context, so it has to finish before the
        // terminal is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }
    void setNow(const QDateTime& now) { terminal->clock->set(now); }

    void addUser(const QString& id, const QString& role, const QString& name) {
        User::CreateArgs args;
        args.userId = id;
        args.vendorId = kVendor;
        args.fullName = name;
        args.role = role;
        args.passwordHash = QStringLiteral("$2b$10$x");
        args.email = id.toLower() + QStringLiteral("@shop.test");
        db().userDao().upsertUser(UserMapper::toCompanion(User::create(args, kNow)));
    }
    // Builds the user in memory and does not read the stored login, so the role and permissions
    // are exactly those passed in, and by default the permission list is empty.
    void signInAs(const QString& id, const QString& role, const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.userId = id;
        user.fullName = id + QStringLiteral(" Name");
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
    }

    // A member as the sync would bring it: stored as given.
    Staff storeStaff(const QString& staffId, const QString& name, const QString& code = {},
                     const std::optional<QString>& userId = std::nullopt, bool active = true, bool deleted = false) {
        // Bypasses the service, so no right is checked, no code is assigned, and a member can be
        // stored as already deleted or already synced.
        Staff s(kNow);
        s.staffId = staffId;
        s.vendorId = kVendor;
        s.name = name;
        s.employeeCode = code;
        s.userId = userId;
        s.designation = QStringLiteral("Helper");
        s.isActive = active;
        s.isDeleted = deleted;
        s.isSynced = true;
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
        return s;
    }
    std::vector<StaffRow> staffRows(const QString& staffId) {
        return sql::select<StaffRow>(db().connection(), QStringLiteral("WHERE \"staff_id\" = ?"), {staffId});
    }

    std::unique_ptr<TestAppContext> terminal;
};

} // namespace staff_tests
