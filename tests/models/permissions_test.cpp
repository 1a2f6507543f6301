/*
 * Decides what a user may do from role, account state and held keys, and pins the key catalogue
 * and role defaults behind that. The manager's expected defaults are derived from
 * User::groupedPermissions, so they follow the catalogue's order as well as its content.
 * User::create leaves the permission list empty even for a manager: the role defaults are a
 * separate call.
 */
#include "models/permissions.h"
#include "models/user.h"

#include <gtest/gtest.h>
#include <set>

namespace {
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

// Takes role, flags and keys exactly as given, so a test can build combinations such as a blocked
// administrator, which User::create would not give because it starts accounts active and
// unblocked.
User userWith(const QString& role, bool blocked, bool active, const QStringList& permissions) {
    User u(kNow);
    u.userId = QStringLiteral("U-1");
    u.role = role;
    u.isBlocked = blocked;
    u.isActive = active;
    u.permissions = permissions;
    return u;
}
} // namespace

TEST(Permissions, AnswersPermissionQuestions) {
    struct Case {
        const char* what;
        QString role;
        bool blocked;
        bool active;
        QStringList permissions;
        QString key;
        bool granted;
    };
    const QStringList inventory{"inventory_view"};
    // A blocked or inactive account is refused whatever its role or keys. After that, an
    // administrator in any letter case gets every key, even an unknown one, and an empty role gets
    // nothing. Any other role, known or not, depends on an exact match in its list: with
    // inventory_view held, inventory_view is granted and inventory_edit refused.
    const std::vector<Case> cases{
        {"administrator, any key", "admin", false, true, {}, "payroll_disburse", true},
        {"administrator in capitals", "ADMIN", false, true, {}, "inventory_delete", true},
        {"administrator, mixed case", "Admin", false, true, {}, "unknown_key", true},
        {"blocked administrator", "admin", true, true, {}, "dashboard_view", false},
        {"inactive administrator", "Admin", false, false, inventory, "inventory_view", false},
        {"manager holding the key", "manager", false, true, inventory, "inventory_view", true},
        {"manager without the key", "manager", false, true, inventory, "inventory_edit", false},
        {"blocked manager", "manager", true, true, inventory, "inventory_view", false},
        {"inactive manager", "manager", false, false, inventory, "inventory_view", false},
        {"keys compared exactly", "cashier", false, true, {"sales_view"}, "Sales_View", false},
        {"no role, key held", "", false, true, inventory, "inventory_view", false},
        {"unknown role, key held", "auditor", false, true, inventory, "inventory_view", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userWith(c.role, c.blocked, c.active, c.permissions).hasPermission(c.key), c.granted) << c.what;
}

TEST(Permissions, CatalogueHoldsSixtyFiveDistinctKeysInTwelveGroups) {
    const PermissionGroups& groups = User::groupedPermissions();
    // Stops the test on a wrong count, because the indexed access below would run past the end of
    // a shorter list.
    ASSERT_EQ(groups.size(), 12u);
    EXPECT_EQ(groups.front().first, "Dashboard");
    EXPECT_EQ(groups[3].first, "Terminal (Sales)");
    EXPECT_EQ(groups.back().first, "Accounting");
    // The set drops repeated keys and the counter does not, so 65 in both shows that no key occurs
    // twice, within a group or across groups.
    std::set<QString> keys;
    int count = 0;
    for (const auto& [group, groupKeys] : groups) {
        // viewKey returns empty text when no key ends in _view, so each group must have such a
        // key.
        EXPECT_FALSE(permissions::viewKey(groupKeys).isEmpty()) << group.toStdString();
        for (const QString& key : groupKeys) {
            keys.insert(key);
            ++count;
        }
    }
    EXPECT_EQ(count, 65);
    EXPECT_EQ(keys.size(), 65u);
}

TEST(Permissions, RoleDefaults) {
    // The manager gets the catalogue in its order less twelve keys, with the reminders export after
    // the reminders edit.
    const std::set<QString> withheld{"inventory_delete",      "procurement_delete", "sales_delete_invoice",
                                     "ai_assistant",          "reminders_delete",   "financials_gst_return",
                                     "financials_export_gst", "customer_delete",    "supplier_delete",
                                     "payroll_run",           "payroll_disburse",   "accounting_manage"};
    QStringList expectedManager;
    for (const auto& group : User::groupedPermissions())
        for (const QString& key : group.second)
            if (!withheld.count(key)) expectedManager.append(key);
    // The key is taken out before the position is looked up, since removing it could shift
    // reminders_edit. If reminders_edit were absent, indexOf would give -1 and the key would land
    // at the front.
    expectedManager.removeOne(QStringLiteral("reminders_export"));
    expectedManager.insert(expectedManager.indexOf(QStringLiteral("reminders_edit")) + 1,
                           QStringLiteral("reminders_export"));
    // 65 keys less 12 withheld leaves 53, and moving one key does not change that. A misspelt
    // withheld key would remove nothing and show up here as 54.
    ASSERT_EQ(expectedManager.size(), 53);

    struct Case {
        QString role;
        QStringList keys;
    };
    // Role names match in any letter case, and the lists are compared in order. An administrator
    // gets an empty list because hasPermission grants by role alone; an unknown name such as
    // "delivery" also gets an empty list, not an error.
    const std::vector<Case> cases{
        {"manager", expectedManager},
        {"Manager", expectedManager},
        {"CASHIER",
         {"dashboard_view", "inventory_view", "inventory_search", "sales_view", "sales_add_invoice", "sales_view_draft",
          "sales_finalize_draft", "reminders_view", "customer_view", "customer_create", "financials_payment_receipt"}},
        {"delivery_person", {"sales_view", "customer_view"}},
        {"admin", {}},
        {"", {}},
        {"delivery", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(User::roleDefaultPermissions(c.role), c.keys) << c.role.toStdString();
}

TEST(Permissions, RoleDefaultsAreFreshCopies) {
    // Changing a returned list must not reach later callers, otherwise one edit would alter the
    // defaults for every later cashier.
    QStringList first = User::roleDefaultPermissions(QStringLiteral("cashier"));
    first.clear();
    first.append(QStringLiteral("payroll_run"));
    EXPECT_EQ(User::roleDefaultPermissions(QStringLiteral("cashier")).size(), 11);
    EXPECT_FALSE(User::roleDefaultPermissions(QStringLiteral("cashier")).contains(QStringLiteral("payroll_run")));
}

TEST(Permissions, LabelsDropTheModuleWord) {
    struct Case {
        QString key;
        QString label;
    };
    // The text up to the first underscore goes, the remaining underscores become blanks and the
    // rest is upper-cased: settings_purchase_returns gives PURCHASE RETURNS.
    const std::vector<Case> cases{
        {"dashboard_export_analytics", "EXPORT ANALYTICS"},
        {"sales_view", "VIEW"},
        {"ai_assistant", "ASSISTANT"},
        {"settings_purchase_returns", "PURCHASE RETURNS"},
    };
    for (const Case& c : cases) EXPECT_EQ(permissions::label(c.key), c.label);
}

TEST(Permissions, ViewKeyIsTheFirstEndingInView) {
    // The third key contains "view" but does not end in it, so it does not count.
    EXPECT_EQ(permissions::viewKey({"dashboard_view", "dashboard_export_analytics", "dashboard_view_user_performance"}),
              "dashboard_view");
    // Both keys qualify here; the earlier one in the list wins.
    EXPECT_EQ(permissions::viewKey({"settings_view", "sync_view"}), "settings_view");
    EXPECT_EQ(permissions::viewKey({"payroll_run", "payroll_view"}), "payroll_view");
    EXPECT_EQ(permissions::viewKey({"payroll_run"}), "");
}

TEST(User, CreateMakesAnActiveUnsyncedAccount) {
    // The role is given as "Manager" and stored in lower case.
    const User u = User::create({.userId = "U-7",
                                 .vendorId = "V1",
                                 .fullName = "Meena",
                                 .email = std::nullopt,
                                 .phone = QStringLiteral("9800000000"),
                                 .passwordHash = "$2b$10$abc",
                                 .role = "Manager"},
                                kNow);
    EXPECT_TRUE(u.isActive);
    EXPECT_FALSE(u.isBlocked);
    EXPECT_FALSE(u.isSynced);
    EXPECT_FALSE(u.isDeleted);
    EXPECT_TRUE(u.permissions.isEmpty());
    EXPECT_EQ(u.role, "manager");
    // The sync time starts at the creation time although nothing has been synced, so only the
    // isSynced flag tells the two states apart.
    EXPECT_EQ(u.lastSyncedAt, kNow);
    EXPECT_EQ(u.createdAt, kNow);
    EXPECT_EQ(u.lastModifiedAt, kNow);
    EXPECT_EQ(u.phone, QStringLiteral("9800000000"));
    EXPECT_FALSE(u.email.has_value());
    EXPECT_FALSE(u.panNo.has_value());
    EXPECT_FALSE(u.accountNo.has_value());
}
