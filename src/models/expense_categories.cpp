#include "models/expense_categories.h"

namespace {

using C = ExpenseCategories;

constexpr quint32 kFallbackCategoryColor = 0xFF546E7A;
constexpr quint32 kFallbackModeColor = 0xFF6A1B9A;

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
    static const std::vector<Category> table{
        {QStringLiteral("Rent"), 0xFF6A1B9A, CategoryIcon::house},
        {QStringLiteral("Electricity"), 0xFFE65100, CategoryIcon::lightningBolt},
        {QStringLiteral("Salary"), 0xFF1B5E20, CategoryIcon::people},
        {QStringLiteral("Transportation"), 0xFF1565C0, CategoryIcon::deliveryTruck},
        {QStringLiteral("Maintenance"), 0xFF827717, CategoryIcon::wrench},
        {QStringLiteral("Marketing"), 0xFFAD1457, CategoryIcon::megaphone},
        {QStringLiteral("Telephone"), 0xFF00695C, CategoryIcon::telephone},
        {QStringLiteral("Misc"), 0xFF546E7A, CategoryIcon::shapes},
        {QStringLiteral("Custom"), 0xFF37474F, CategoryIcon::tag},
    };
    return table;
}

const std::vector<ExpenseCategories::Mode>& ExpenseCategories::paymentModes() {
    static const std::vector<Mode> table{
        {QStringLiteral("cash"), QStringLiteral("Cash"), 0xFF1B5E20, ModeIcon::banknotes},
        {QStringLiteral("bank_transfer"), QStringLiteral("Bank"), 0xFF1565C0, ModeIcon::bankBuilding},
        {QStringLiteral("upi"), QStringLiteral("UPI"), 0xFF6A1B9A, ModeIcon::qrCode},
        {QStringLiteral("card"), QStringLiteral("Card"), 0xFFAD1457, ModeIcon::creditCard},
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
    return m ? m->label : mode;
}

quint32 ExpenseCategories::modeColor(const QString& mode) {
    const Mode* m = findMode(mode);
    return m ? m->color : kFallbackModeColor;
}

ExpenseCategories::ModeIcon ExpenseCategories::modeIcon(const QString& mode) {
    const Mode* m = findMode(mode);
    return m ? m->icon : ModeIcon::genericPayment;
}
