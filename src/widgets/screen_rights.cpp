/*
 * Lists which permission keys open each gated screen, decides whether a user holds one, and builds
 * the page shown on a refusal. gated() in the header asks holds() first and calls deniedPage()
 * only when that says no. The entries live as long as the program, which gatedScreen() relies on:
 * its builder keeps a reference to the entry, not a copy.
 */
#include "widgets/screen_rights.h"

#include "services/session/auth_service.h"
#include "widgets/access_denied_page.h"

namespace screen_rights {

const ScreenRight staff{QStringLiteral("StaffListScreen"), {QStringLiteral("staff_view")},
                        QStringLiteral("You do not have permission to view staff records.")};
// Either key is enough: a user with attendance_view alone gets in.
const ScreenRight attendance{QStringLiteral("AttendanceManagementScreen"),
                             {QStringLiteral("attendance_view"), QStringLiteral("attendance_manage")},
                             QStringLiteral("You do not have permission to view attendance.")};
const ScreenRight payroll{QStringLiteral("PayrollRunScreen"), {QStringLiteral("payroll_view")},
                          QStringLiteral("You do not have permission to view payroll.")};
// With the key list empty, no permission opens this screen; holds() asks for an active
// administrator instead.
const ScreenRight businessProfile{QStringLiteral("editVendorScreen"), {},
                                  QStringLiteral("Only the shop administrator can view the business profile.")};
const ScreenRight taxonomy{QStringLiteral("VendorTaxonomyManagerScreen"), {},
                           QStringLiteral("Only the shop administrator can manage the shop's taxonomy.")};
const ScreenRight inventoryLoss{QStringLiteral("InventoryLossScreen"), {QStringLiteral("settings_inventory_loss")},
                                QStringLiteral("You do not have permission to manage inventory loss.")};
const ScreenRight lowStock{QStringLiteral("LowStockScreen"), {QStringLiteral("inventory_view")},
                           QStringLiteral("You do not have permission to view inventory.")};
const ScreenRight smartReorder{QStringLiteral("SmartChallanScreen"), {QStringLiteral("settings_smart_reorder")},
                               QStringLiteral("You do not have permission to use smart reorder.")};
const ScreenRight purchaseReturns{QStringLiteral("PurchaseReturnsScreen"),
                                  {QStringLiteral("settings_purchase_returns")},
                                  QStringLiteral("You do not have permission to view purchase returns.")};
const ScreenRight sync{QStringLiteral("SyncScreen"), {QStringLiteral("sync_view")},
                       QStringLiteral("You do not have permission to view data backup and sync.")};

bool holds(const AuthService& auth, const ScreenRight& right) {
    // Has to come before the loop, which finds nothing in an empty list and would turn the
    // administrator away too.
    if (right.anyOf.isEmpty()) return auth.isActiveAdministrator();
    for (const QString& key : right.anyOf)
        if (auth.hasPermission(key)) return true;
    return false;
}

QWidget* deniedPage(const ScreenRight& right) {
    // Made without a parent, so whoever receives the page has to place it or delete it.
    auto* page = new QWidget;
    page->setObjectName(right.screen);
    layOutAccessDenied(page, right.deniedText);
    return page;
}

} // namespace screen_rights
