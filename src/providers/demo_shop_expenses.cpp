// The demo shop's expenses: part of DemoShopSeeder, kept apart from its catalogue and bills.

#include "providers/app_context.h"
#include "providers/demo_shop_seeder.h"
#include "providers/expense_services.h"
#include "services/expenses/expenses_service.h"

namespace {

// One expense dated relative to the day of seeding; an empty custom, payee or description means
// the expense has none.
struct DemoExpense {
    int daysAgo;
    int hour;
    const char* category;
    const char* custom;
    double amount;
    const char* mode;
    const char* payee;
    const char* description;
};

// Keep daysAgo below 60: the owner's capital is booked 60 days back, and an older expense would
// precede the money that pays for it. The cash rows come to 13,050 against 50,000 of opening cash.
constexpr DemoExpense kExpenses[] = {
    {52, 10, "Rent", "", 18000, "bank_transfer", "Mehta Estates", "Shop rent"},
    {45, 18, "Electricity", "", 3420, "upi", "BESCOM", ""},
    {38, 19, "Salary", "", 12000, "cash", "Ravi (helper)", "Monthly salary"},
    {30, 12, "Transportation", "", 650, "cash", "", "Stock pick-up from the distributor"},
    {22, 11, "Rent", "", 18000, "bank_transfer", "Mehta Estates", "Shop rent"},
    {15, 16, "Telephone", "", 799, "card", "", "Counter phone and internet"},
    {9, 15, "Maintenance", "", 1250, "upi", "Sri Sai Electricals", "Fridge repair"},
    {4, 17, "Custom", "Cleaning", 400, "cash", "", ""},
};

// Reads the first character, so the text may be empty but not null.
std::optional<QString> textOrNone(const char* text) {
    if (!*text) return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

// Called inside the transaction of seedIfEmpty, so the expenses are committed together with the
// catalogue.
void DemoShopSeeder::seedExpenses(const QDateTime& now) {
    ExpensesService& expenses = m_context.expenses().service();
    for (const DemoExpense& d : kExpenses) {
        ExpensesService::NewExpense n;
        // Counts calendar days and sets a fixed local hour: seeded on 10 March, {9, 15} gives 1
        // March at 15:00.
        n.expenseDate = QDateTime(now.date().addDays(-d.daysAgo), QTime(d.hour, 0));
        n.expenseCategory = QString::fromUtf8(d.category);
        n.customCategory = textOrNone(d.custom);
        n.amount = d.amount;
        n.paymentMode = QString::fromUtf8(d.mode);
        n.vendorName = textOrNone(d.payee);
        n.description = textOrNone(d.description);
        expenses.createExpense(n);
    }
}
