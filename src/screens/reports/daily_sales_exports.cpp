/*
 * Turns the day's staff rows into the tables for the PDF and the spreadsheet. Both take their
 * totals from DailySalesTotals::of over the same rows and end with a TOTAL row, so the two exports
 * agree. The PDF carries formatted text, the sheet raw numbers.
 */
#include "screens/reports/daily_sales_exports.h"

#include "utils/date_forms.h"
#include "utils/number_forms.h"

namespace DailySalesExports {

// The screen's own form ("₹1,23,456.50"), so the report reads the same on paper.
QString rupees(double value) { return NumberForms::screenMoney(value); }

PdfTable pdf(const std::vector<UserSalesRow>& rows, const QDate& day) {
    const DailySalesTotals t = DailySalesTotals::of(rows);
    const QString date = DateForms::day(day);
    PdfTable table;
    table.title = QStringLiteral("Daily Sales Report");
    table.subtitle = date;
    table.footer = QStringLiteral("Date: ") + date + QStringLiteral("  |  Total Sales: ") + rupees(t.grandTotal) +
                   QStringLiteral("  |  Total Invoices: ") + QString::number(t.count);
    table.headers = {QStringLiteral("Staff Name"), QStringLiteral("Cash"),  QStringLiteral("UPI"),
                     QStringLiteral("Card"),       QStringLiteral("Credit"), QStringLiteral("Other"),
                     QStringLiteral("Total"),      QStringLiteral("Bills")};
    // One width per header, in the same order; a new column needs a header, a width and a cell in
    // both the staff rows and the TOTAL row.
    table.columnWidths = {1.8, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.6};
    for (const UserSalesRow& r : rows)
        table.rows.push_back({r.name, rupees(r.cash), rupees(r.upi), rupees(r.card), rupees(r.credit), rupees(r.other),
                              rupees(r.total()), QString::number(r.count)});
    table.rows.push_back({QStringLiteral("TOTAL"), rupees(t.cash), rupees(t.upi), rupees(t.card), rupees(t.credit),
                          rupees(t.other), rupees(t.grandTotal), QString::number(t.count)});
    return table;
}

SheetTable sheet(const std::vector<UserSalesRow>& rows, const QDate& day) {
    const DailySalesTotals t = DailySalesTotals::of(rows);
    const QString date = DateForms::day(day);
    SheetTable table;
    table.title = QStringLiteral("Daily Sales Report - ") + date;
    // Staff counts the rows passed in, not the table's: three staff give "Staff: 3" though the
    // table ends up with four rows.
    table.summary = QStringLiteral("Date: ") + date + QStringLiteral("  |  Staff: ") + QString::number(rows.size()) +
                    QStringLiteral("  |  Total: ") + rupees(t.grandTotal) + QStringLiteral("  |  Invoices: ") +
                    QString::number(t.count);
    table.headers = {QStringLiteral("Staff Name"), QStringLiteral("Cash (₹)"),  QStringLiteral("UPI (₹)"),
                     QStringLiteral("Card (₹)"),   QStringLiteral("Credit (₹)"), QStringLiteral("Other (₹)"),
                     QStringLiteral("Total (₹)"),  QStringLiteral("Invoices")};
    // Amounts stay numbers here so the sheet can calculate with them, which is why the rupee sign
    // stands in the headers instead. The bill count goes in as a whole number, not as a double.
    for (const UserSalesRow& r : rows)
        table.rows.push_back({r.name, r.cash, r.upi, r.card, r.credit, r.other, r.total(), qint64(r.count)});
    table.rows.push_back(
        {QStringLiteral("TOTAL"), t.cash, t.upi, t.card, t.credit, t.other, t.grandTotal, qint64(t.count)});
    return table;
}

} // namespace DailySalesExports
