/*
 * The settings hub is laid out from two fixed tables: the group headings and the cards below them.
 * SettingsScreen makes one section for each heading and finds a card's section by comparing the
 * group texts. A card's gate then decides whether it can be used, and its action, route or build
 * function decides what using it does. Both tables are made once, at the first call, and handed
 * out by const reference.
 */
#include "screens/settings/settings_cards.h"

#include "screens/documents/print_engine_screen.h"
#include "widgets/theme_tones.h"

namespace {

// The headings and the card rows share these constants, so a renamed group still matches its
// cards. A group used by a card but absent from settingsGroups() would leave that card out of
// every section.
constexpr const char* kCore = "CORE ADMINISTRATION";
constexpr const char* kRelations = "RELATIONSHIP MASTER";
constexpr const char* kInventory = "INVENTORY & RETURNS";
constexpr const char* kStaff = "STAFF & PAYROLL";
constexpr const char* kReports = "REPORTS & AUDIT";
constexpr const char* kSystem = "SYSTEM UTILITIES";

// Short names keep each card on one line of the table below.
constexpr CardAction kOpen = CardAction::open;
constexpr CardGate kAlways = CardGate::always;
constexpr CardGate kAdmin = CardGate::administrator;
// Rows with this gate need a permission name; for the other two gates the hub does not read that
// field, so it is left empty.
constexpr CardGate kKey = CardGate::permission;

// Used by the "Print Engine" card, whose route is empty. It is a plain function because
// SettingsCard::build is a function pointer, which cannot carry captured state; the context comes
// in as the argument.
QWidget* printEngine(AppContext& context) { return new PrintEngineScreen(context); }

} // namespace

// The position matters as well as the text: SettingsScreen keeps its grids in this order and uses
// the index of a heading to find its grid.
const std::vector<const char*>& settingsGroups() {
    static const std::vector<const char*> groups{kCore, kRelations, kInventory, kStaff, kReports, kSystem};
    return groups;
}

// Within a group the cards fill their grid row by row in the order given here. With four columns,
// the fifth card of "INVENTORY & RETURNS", "Purchase Returns", starts a second row. Fields are
// given by position, and a row that leaves out the last one gets no build function. Titles,
// subtitles and glyphs are read as UTF-8, but routes and permission names as Latin-1, so those two
// should stay plain ASCII. A row whose action is not `open` needs no route, because the hub runs a
// repair job for it instead.
const std::vector<SettingsCard>& settingsCards() {
    // clang-format off
    static const std::vector<SettingsCard> cards{
        {kCore, "Personal Profile", "KYC, address, & bank details", "👤", tone::accent, kAlways, "", kOpen, "/profile", "ProfileScreen"},
        {kCore, "Business Profile", "Shop name, address, & GSTIN", "🏪", tone::primary, kAdmin, "", kOpen, "/edit-vendor", "EditVendorScreen"},
        {kCore, "Access Control", "User roles & permissions", "🔐", tone::purple, kAdmin, "", kOpen, "/users", "UsersScreen"},
        {kCore, "Shop Taxonomy", "Create & manage categories", "🗂", tone::cyan, kAdmin, "", kOpen, "/vendor-taxonomy", "VendorTaxonomyManagerScreen"},
        {kRelations, "Customer Base", "Database & transaction history", "👥", tone::success, kKey, "settings_customer_base", kOpen, "/customers", "CustomersScreen"},
        {kRelations, "Vendor Registry", "Supplier info & procurement logs", "🚚", tone::warning, kKey, "settings_vendor_registry", kOpen, "/suppliers", "SuppliersScreen"},
        {kRelations, "Customer Refill Reminders", "Re-engage customers for repeat purchases", "🔔", tone::pink, kKey, "reminders_view", kOpen, "/refill-alerts", "RefillAlertsScreen"},
        {kInventory, "Inventory Loss", "Manage expired or damaged stock", "⚠", tone::danger, kKey, "settings_inventory_loss", kOpen, "/inventory-loss", "InventoryLossScreen"},
        {kInventory, "Low Stock Overview", "View all products below reorder level", "📉", tone::amber, kKey, "inventory_view", kOpen, "/low-stock", "LowStockScreen"},
        {kInventory, "Smart Reorder", "Generate supplier challans for low stock", "🧾", tone::teal, kKey, "settings_smart_reorder", kOpen, "/smart-reorder", "SmartChallanScreen"},
        {kInventory, "Sales Returns", "Process customer returns", "↩", tone::purple, kKey, "settings_sales_returns", kOpen, "/sales-returns", "SalesReturnsScreen"},
        {kInventory, "Purchase Returns", "Return stock to suppliers", "↪", tone::inkSoft, kKey, "settings_purchase_returns", kOpen, "/purchase-returns", "PurchaseReturnsScreen"},
        {kStaff, "Staff Directory", "Manage staff, designations & info", "🪪", tone::indigo, kAdmin, "", kOpen, "/staff", "StaffListScreen"},
        {kStaff, "Payroll", "Run payroll & view pay slips", "💰", tone::success, kKey, "payroll_view", kOpen, "/payroll", "PayrollRunScreen"},
        {kStaff, "Staff Attendance", "Manage check-ins & shifts", "🕘", tone::accent, kKey, "attendance_manage", kOpen, "/attendance", "AttendanceManagementScreen"},
        {kReports, "Daily Sales Report", "Per-staff sales breakdown by payment mode", "📊", tone::accent, kKey, "financials_view", kOpen, "/reports/daily-sales", "DailySalesReportScreen"},
        {kReports, "User Performance Audit", "Sales, profit & activity per staff member", "📈", tone::purple, kKey, "dashboard_view_user_performance", kOpen, "/reports/user-performance", "UserPerformanceScreen"},
        {kSystem, "Data Backup", "Cloud sync & local exports", "☁", tone::accent, kKey, "sync_view", kOpen, "/sync", "SyncScreen"},
        {kSystem, "Print Engine", "Printer type, paper & page setup", "🖨", tone::inkSoft, kAlways, "", kOpen, "", "PrintEngineScreen", printEngine},
        {kSystem, "App Permissions", "Camera, network, storage access", "🛡", tone::teal, kAlways, "", kOpen, "/permissions", "PermissionsScreen"},
        {kSystem, "Software Update", "Check for & install the latest version", "⬆", tone::accent, kAlways, "", kOpen, "/update", "UpdateScreen"},
        {kSystem, "Recalculate Stock", "Fix reservation & stock-total drift", "📦", tone::warning, kAdmin, "", CardAction::recalculateStock, "", ""},
        {kSystem, "Recalculate Balances", "Fix customer & supplier balance drift", "⚖", tone::teal, kAdmin, "", CardAction::recalculateBalances, "", ""},
        {kSystem, "Rebuild Journal", "Re-post any missing ledger entries", "📒", tone::purple, kAdmin, "", CardAction::rebuildJournal, "", ""},
    };
    // clang-format on
    return cards;
}
