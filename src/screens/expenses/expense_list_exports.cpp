/*
 * Turns the expense list's figures into the text and cells of its two exports. Each function takes
 * its title from the period, walks the filtered expenses once to build one row per expense while
 * summing the amounts, then closes with a line giving that total and the number of entries. Rows,
 * total and count come from the same list, so they agree with one another. The figures are only
 * read, and neither function depends on the other.
 */
#include "screens/expenses/expense_list_exports.h"

#include <QLocale>

#include "models/expense_categories.h"
#include "services/expenses/expense_list_figures.h"

namespace {

// A fixed locale keeps the PDF's month names English whatever the system language; the static is
// built on first use and shared by later calls.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

ExpenseListExports::PdfTable ExpenseListExports::pdf(const ExpenseListFigures& figures) {
    PdfTable t;
    t.title = QStringLiteral("Expense Report · ") + figures.periodTitle();
    t.headers = {QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Description"),
                 QStringLiteral("Mode"), QStringLiteral("Amount (₹)")};
    // One width per header, in the order of the cells pushed below: a column added to one must be
    // added to all three.
    t.columnWidths = {1.0, 1.2, 2.5, 1.0, 1.4};
    const std::vector<Expense> list = figures.filtered();
    double total = 0.0;
    for (const Expense& e : list) {
        total = ExpenseMoney::plus(total, e.amount);
        t.rows.push_back({english().toString(e.expenseDate.date(), QStringLiteral("dd MMM")), e.expenseCategory,
                          e.description.value_or(QString()), ExpenseCategories::modeLabel(e.paymentMode),
                          ExpenseMoney::money(e.amount)});
    }
    t.subtitle = english().toString(figures.from().date(), QStringLiteral("dd MMM yyyy")) + QStringLiteral(" — ") +
                 english().toString(figures.to().date(), QStringLiteral("dd MMM yyyy"));
    t.footer = QStringLiteral("Total: ") + ExpenseMoney::money(total) + QStringLiteral("  |  Entries: ") +
               QString::number(list.size());
    return t;
}

ExpenseListExports::WorkbookTable ExpenseListExports::workbook(const ExpenseListFigures& figures) {
    WorkbookTable t;
    t.title = QStringLiteral("Expenses · ") + figures.periodTitle();
    t.headers = {QStringLiteral("Date"),   QStringLiteral("Category"),     QStringLiteral("Description"),
                 QStringLiteral("Vendor"), QStringLiteral("Payment Mode"), QStringLiteral("Amount (₹)")};
    const std::vector<Expense> list = figures.filtered();
    double total = 0.0;
    for (const Expense& e : list) {
        total = ExpenseMoney::plus(total, e.amount);
        QString category = e.expenseCategory;
        // A category "Other" with the custom name "Gifts" comes out as "Other (Gifts)".
        if (e.customCategory) category += QStringLiteral(" (") + *e.customCategory + QLatin1Char(')');
        t.rows.push_back({e.expenseDate.date().toString(QStringLiteral("dd/MM/yyyy")), category,
                          e.description.value_or(QString()), e.vendorName.value_or(QString()),
                          ExpenseCategories::modeLabel(e.paymentMode), e.amount});
    }
    t.summaryLine = QStringLiteral("Total: ") + ExpenseMoney::money(total) + QStringLiteral("  |  Count: ") +
                    QString::number(list.size());
    return t;
}
