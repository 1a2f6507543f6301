/*
 * Holds the fixed tables of expense categories and payment modes and looks up their colours, icons
 * and labels. Each lookup goes through a finder that scans its table and returns the matching row
 * or null, and the caller turns null into its fallback. The tables are built once, on the first
 * call, and never change afterwards.
 */
#include "models/expense_categories.h"

#include "models/tone_list.h"

namespace {

using C = ExpenseCategories;

// The same colour as the "Misc" row, and categoryIcon falls back to the icon of that row too, so
// an unknown category looks just like "Misc".
constexpr quint32 kFallbackCategoryColor = tone::argb::inkMuted;
constexpr quint32 kFallbackModeColor = tone::argb::purple;

// Returns a pointer into the static table, which stays valid because the table is const and lives
// until the program ends. The match is exact: "rent" does not find "Rent" and gives null.
const C::Category* findCategory(const QString& name) {
    for (const C::Category& c : C::categories())
        if (c.name == name) return &c;
    return nullptr;
}

const C::Mode* findMode(const QString& key) {
    for (const C::Mode& m : C::paymentModes())
        if (m.key == key) return &m;
    return nullptr;
}

} // namespace

const std::vector<ExpenseCategories::Category>& ExpenseCategories::categories() {
    // The strings in the name column are the lookup keys, so changing one sends expenses stored
    // under the old text to the fallback look.
    static const std::vector<Category> table{
        {QStringLiteral("Rent"), tone::argb::purple, CategoryIcon::house},
        {QStringLiteral("Electricity"), tone::argb::warning, CategoryIcon::lightningBolt},
        {QStringLiteral("Salary"), tone::argb::successDeep, CategoryIcon::people},
        {QStringLiteral("Transportation"), tone::argb::accent, CategoryIcon::deliveryTruck},
        {QStringLiteral("Maintenance"), tone::argb::warningDeep, CategoryIcon::wrench},
        {QStringLiteral("Marketing"), tone::argb::pink, CategoryIcon::megaphone},
        {QStringLiteral("Telephone"), tone::argb::teal, CategoryIcon::telephone},
        {QStringLiteral("Misc"), tone::argb::inkMuted, CategoryIcon::shapes},
        {QStringLiteral("Custom"), tone::argb::inkSoft, CategoryIcon::tag},
    };
    return table;
}

const std::vector<ExpenseCategories::Mode>& ExpenseCategories::paymentModes() {
    // The first text is the stored key and the second the label shown: "bank_transfer" appears as
    // "Bank".
    static const std::vector<Mode> table{
        {QStringLiteral("cash"), QStringLiteral("Cash"), tone::argb::successDeep, ModeIcon::banknotes},
        {QStringLiteral("bank_transfer"), QStringLiteral("Bank"), tone::argb::accent, ModeIcon::bankBuilding},
        {QStringLiteral("upi"), QStringLiteral("UPI"), tone::argb::purple, ModeIcon::qrCode},
        {QStringLiteral("card"), QStringLiteral("Card"), tone::argb::pink, ModeIcon::creditCard},
    };
    return table;
}

quint32 ExpenseCategories::categoryColor(const QString& category) {
    const Category* c = findCategory(category);
    return c ? c->color : kFallbackCategoryColor;
}

ExpenseCategories::CategoryIcon ExpenseCategories::categoryIcon(const QString& category) {
    const Category* c = findCategory(category);
    return c ? c->icon : CategoryIcon::shapes;
}

QString ExpenseCategories::modeLabel(const QString& mode) {
    const Mode* m = findMode(mode);
    // For example "upi" gives "UPI", while "cheque", which has no row, comes back as "cheque".
    return m ? m->label : mode;
}

quint32 ExpenseCategories::modeColor(const QString& mode) {
    const Mode* m = findMode(mode);
    return m ? m->color : kFallbackModeColor;
}

ExpenseCategories::ModeIcon ExpenseCategories::modeIcon(const QString& mode) {
    const Mode* m = findMode(mode);
    // No row of the table uses genericPayment, so this icon marks an unknown mode; the fallback
    // colour alone does not, as "upi" is purple too.
    return m ? m->icon : ModeIcon::genericPayment;
}
