/*
 * Holds groups of permission keys under their titles, and the keys each staff role starts with.
 * Keys are plain text, and nothing here checks the role lists against the catalogue, so a renamed
 * key must be changed in both. label and viewKey depend on how keys are spelled: words joined by
 * underscores, the first dropped for display, and a "_view" ending for the key that viewKey looks
 * for.
 */
#include "models/permissions.h"

namespace permissions {

const PermissionGroups& catalogue() {
    // Built once, on the first call, and shared by all later ones, so the returned reference stays
    // good while the program runs. Key order within a group matters to viewKey, which takes the
    // first match: in the Accounting group "accounting_view" comes before "expenses_view".
    static const PermissionGroups groups{
        {QStringLiteral("Dashboard"),
         {"dashboard_view", "dashboard_export_analytics", "dashboard_view_user_performance"}},
        {QStringLiteral("Inventory"),
         {"inventory_view", "inventory_search", "inventory_add", "inventory_edit", "inventory_delete"}},
        {QStringLiteral("Procurement"),
         {"procurement_view", "procurement_search_filter", "procurement_export", "procurement_add", "procurement_edit",
          "procurement_delete"}},
        {QStringLiteral("Terminal (Sales)"),
         {"sales_view", "sales_search_filter", "sales_export", "sales_add_invoice", "sales_edit_invoice",
          "sales_delete_invoice", "sales_view_draft", "sales_finalize_draft", "ai_assistant"}},
        {QStringLiteral("Reminders"),
         {"reminders_view", "reminders_search_filter", "reminders_export", "reminders_add", "reminders_edit",
          "reminders_delete"}},
        {QStringLiteral("Financials"),
         {"financials_view", "financials_search_filter", "financials_export", "financials_payment_receipt",
          "financials_payment_made", "financials_refund_received", "financials_refund_given", "financials_gst_return",
          "financials_export_gst"}},
        {QStringLiteral("Customers"), {"customer_view", "customer_create", "customer_edit", "customer_delete"}},
        {QStringLiteral("Suppliers"), {"supplier_view", "supplier_create", "supplier_edit", "supplier_delete"}},
        {QStringLiteral("Settings"),
         {"settings_view", "settings_customer_base", "settings_vendor_registry", "settings_inventory_loss",
          "settings_smart_reorder", "settings_sales_returns", "settings_purchase_returns", "sync_view"}},
        {QStringLiteral("Staff & Attendance"), {"staff_view", "attendance_view", "attendance_manage"}},
        {QStringLiteral("Payroll & Advances"), {"payroll_view", "payroll_run", "payroll_disburse", "advance_manage"}},
        {QStringLiteral("Accounting"), {"accounting_view", "accounting_manage", "expenses_view", "expenses_manage"}},
    };
    return groups;
}

QStringList roleDefaults(const QString& role) {
    // Letter case is ignored, so "Manager" works, but spaces are not trimmed: "manager " gets the
    // empty list.
    const QString r = role.toLower();
    // A manager gets the catalogue less the delete keys, the two GST keys, "payroll_run",
    // "payroll_disburse", "accounting_manage" and "ai_assistant". A key newly added to the
    // catalogue does not reach managers until it is added here.
    if (r == QLatin1String("manager"))
        return {"dashboard_view",
                "dashboard_export_analytics",
                "dashboard_view_user_performance",
                "inventory_view",
                "inventory_search",
                "inventory_add",
                "inventory_edit",
                "procurement_view",
                "procurement_search_filter",
                "procurement_export",
                "procurement_add",
                "procurement_edit",
                "sales_view",
                "sales_search_filter",
                "sales_export",
                "sales_add_invoice",
                "sales_edit_invoice",
                "sales_view_draft",
                "sales_finalize_draft",
                "reminders_view",
                "reminders_search_filter",
                "reminders_add",
                "reminders_edit",
                "reminders_export",
                "financials_view",
                "financials_search_filter",
                "financials_export",
                "financials_payment_receipt",
                "financials_payment_made",
                "financials_refund_received",
                "financials_refund_given",
                "customer_view",
                "customer_create",
                "customer_edit",
                "supplier_view",
                "supplier_create",
                "supplier_edit",
                "settings_view",
                "settings_customer_base",
                "settings_vendor_registry",
                "settings_inventory_loss",
                "settings_smart_reorder",
                "settings_sales_returns",
                "settings_purchase_returns",
                "sync_view",
                "staff_view",
                "attendance_view",
                "attendance_manage",
                "payroll_view",
                "advance_manage",
                "accounting_view",
                "expenses_view",
                "expenses_manage"};
    // A cashier can add invoices and customers but not edit them, and has
    // "financials_payment_receipt" without "financials_view", so a check for the view key alone
    // would not find the receipt right.
    if (r == QLatin1String("cashier"))
        return {"dashboard_view",    "inventory_view",   "inventory_search",          "sales_view",
                "sales_add_invoice", "sales_view_draft", "sales_finalize_draft",      "reminders_view",
                "customer_view",     "customer_create",  "financials_payment_receipt"};
    // The role must be spelled with the underscore; "delivery person" falls through to the empty
    // list.
    if (r == QLatin1String("delivery_person")) return {"sales_view", "customer_view"};
    // An unknown, misspelled or empty role starts with no keys. The result does not tell such a
    // role from one that is meant to have none.
    return {};
}

QString label(const QString& key) {
    QStringList words = key.split(u'_');
    // split returns at least one piece, even for an empty key, so there is something to remove.
    // "sales_add_invoice" becomes "ADD INVOICE", and a key without an underscore gives an empty
    // label. Labels can repeat within a group: "staff_view" and "attendance_view" both become
    // "VIEW", so tell permissions apart by key, not by label.
    words.removeFirst();
    return words.join(u' ').toUpper();
}

QString viewKey(const QStringList& groupKeys) {
    for (const QString& key : groupKeys)
        if (key.endsWith(QLatin1String("_view"))) return key;
    // A group without such a key gives a null string, so test the result with isEmpty before using
    // it as a key.
    return QString();
}

} // namespace permissions
