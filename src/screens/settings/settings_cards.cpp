#include "screens/settings/settings_cards.h"

#include "screens/documents/print_engine_screen.h"

namespace {

constexpr const char* kCore = "CORE ADMINISTRATION";
constexpr const char* kRelations = "RELATIONSHIP MASTER";
constexpr const char* kInventory = "INVENTORY & RETURNS";
constexpr const char* kStaff = "STAFF & PAYROLL";
constexpr const char* kReports = "REPORTS & AUDIT";
constexpr const char* kSystem = "SYSTEM UTILITIES";

constexpr CardAction kOpen = CardAction::open;
constexpr CardGate kAlways = CardGate::always;
constexpr CardGate kAdmin = CardGate::administrator;
constexpr CardGate kKey = CardGate::permission;

QWidget* printEngine(AppContext& context) { return new PrintEngineScreen(context); }

} // namespace

const std::vector<const char*>& settingsGroups() {
    static const std::vector<const char*> groups{kCore, kRelations, kInventory, kStaff, kReports, kSystem};
    return groups;
}

const std::vector<SettingsCard>& settingsCards() {
    // clang-format off
    static const std::vector<SettingsCard> cards{
        {kCore, "Personal Profile", "KYC, address, & bank details", "👤", 0x1565C0, kAlways, "", kOpen, "/profile", "ProfileScreen"},
        {kCore, "Business Profile", "Shop name, address, & GSTIN", "🏪", 0x0D47A1, kAdmin, "", kOpen, "/edit-vendor", "EditVendorScreen"},
        {kCore, "Access Control", "User roles & permissions", "🔐", 0x6A1B9A, kAdmin, "", kOpen, "/users", "UsersScreen"},
        {kCore, "Shop Taxonomy", "Create & manage categories", "🗂", 0x00838F, kAdmin, "", kOpen, "/vendor-taxonomy", "VendorTaxonomyManagerScreen"},
        {kRelations, "Customer Base", "Database & transaction history", "👥", 0x2E7D32, kKey, "settings_customer_base", kOpen, "/customers", "CustomersScreen"},
        {kRelations, "Vendor Registry", "Supplier info & procurement logs", "🚚", 0xEF6C00, kKey, "settings_vendor_registry", kOpen, "/suppliers", "SuppliersScreen"},
        {kRelations, "Customer Refill Reminders", "Re-engage customers for repeat purchases", "🔔", 0xAD1457, kKey, "reminders_view", kOpen, "/refill-alerts", "RefillAlertsScreen"},
        {kInventory, "Inventory Loss", "Manage expired or damaged stock", "⚠", 0xC62828, kKey, "settings_inventory_loss", kOpen, "/inventory-loss", "InventoryLossScreen"},
        {kInventory, "Low Stock Overview", "View all products below reorder level", "📉", 0xF9A825, kKey, "inventory_view", kOpen, "/low-stock", "LowStockScreen"},
        {kInventory, "Smart Reorder", "Generate supplier challans for low stock", "🧾", 0x00695C, kKey, "settings_smart_reorder", kOpen, "/smart-reorder", "SmartChallanScreen"},
        {kInventory, "Sales Returns", "Process customer returns", "↩", 0x4527A0, kKey, "settings_sales_returns", kOpen, "/sales-returns", "SalesReturnsScreen"},
        {kInventory, "Purchase Returns", "Return stock to suppliers", "↪", 0x5D4037, kKey, "settings_purchase_returns", kOpen, "/purchase-returns", "PurchaseReturnsScreen"},
        {kStaff, "Staff Directory", "Manage staff, designations & info", "🪪", 0x283593, kAdmin, "", kOpen, "/staff", "StaffListScreen"},
        {kStaff, "Payroll", "Run payroll & view pay slips", "💰", 0x2E7D32, kKey, "payroll_view", kOpen, "/payroll", "PayrollRunScreen"},
        {kStaff, "Staff Attendance", "Manage check-ins & shifts", "🕘", 0x0277BD, kKey, "attendance_manage", kOpen, "/attendance", "AttendanceManagementScreen"},
        {kReports, "Daily Sales Report", "Per-staff sales breakdown by payment mode", "📊", 0x1565C0, kKey, "financials_view", kOpen, "/reports/daily-sales", "DailySalesReportScreen"},
        {kReports, "User Performance Audit", "Sales, profit & activity per staff member", "📈", 0x6A1B9A, kKey, "dashboard_view_user_performance", kOpen, "/reports/user-performance", "UserPerformanceScreen"},
        {kSystem, "Data Backup", "Cloud sync & local exports", "☁", 0x0288D1, kKey, "sync_view", kOpen, "/sync", "SyncScreen"},
        {kSystem, "Print Engine", "Printer type, paper & page setup", "🖨", 0x455A64, kAlways, "", kOpen, "", "PrintEngineScreen", printEngine},
        {kSystem, "App Permissions", "Camera, network, storage access", "🛡", 0x00796B, kAlways, "", kOpen, "/permissions", "PermissionsScreen"},
        {kSystem, "Software Update", "Check for & install the latest version", "⬆", 0x1976D2, kAlways, "", kOpen, "/update", "UpdateScreen"},
        {kSystem, "Recalculate Stock", "Fix reservation & stock-total drift", "📦", 0xE65100, kAdmin, "", CardAction::recalculateStock, "", ""},
        {kSystem, "Recalculate Balances", "Fix customer & supplier balance drift", "⚖", 0x00897B, kAdmin, "", CardAction::recalculateBalances, "", ""},
        {kSystem, "Rebuild Journal", "Re-post any missing ledger entries", "📒", 0x5E35B1, kAdmin, "", CardAction::rebuildJournal, "", ""},
    };
    // clang-format on
    return cards;
}
