/*
 * Lays each statement out twice, as text rows for a PDF and as cells for a workbook, with titles,
 * headers, a footer and a summary line. Rows are appended in reading order, so the order of the
 * calls is the order on the page. The balance sheet and the profit and loss build three-column
 * rows through addRow and its helpers, which extend both tables together; the trial balance and
 * the cashbook push their wider rows directly. Figures come from the statement objects, with a few
 * sums and differences formed here.
 */
#include "services/statements/statement_export.h"

#include <cmath>

#include "services/statements/statement_format.h"

using namespace FinancialYear;
using StatementFormat::amount;

namespace StatementExports {

namespace {
const QString kSep = QStringLiteral("  |  ");
const QString kDash = QStringLiteral(" \u2014 ");

// Zero and negative values become an empty text. The cashbook relies on this to put one signed
// balance in either the "in" or the "out" column.
QString positive(double x) { return x > 0 ? amount(x) : QString(); }
QString pdfPeriod(const QDateTime& from, const QDateTime& to) { return longDay(from.date()) + kDash + longDay(to.date()); }
QString bookPeriod(const QDateTime& from, const QDateTime& to) {
    return longDay(from.date()) + QStringLiteral(" to ") + longDay(to.date());
}
QString mark(bool balanced) { return balanced ? kBalanced : kUnbalanced; }

// Adds one row to both tables: the texts, then the amounts (written in the PDF, numbers in the
// workbook).
void addRow(StatementExport& out, const QStringList& texts, const std::vector<double>& numbers) {
    // The texts fill the leading columns and the numbers follow, so a caller must pass them in
    // header order and together match the header count.
    QStringList pdf = texts;
    std::vector<StatementCell> book;
    // An empty text becomes a default cell, not a cell holding an empty string.
    for (const QString& t : texts) book.emplace_back(t.isEmpty() ? StatementCell{} : StatementCell{t});
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        pdf << amount(numbers[i]);
        book.emplace_back(numbers[i]);
    }
    out.pdfRows.push_back(pdf);
    out.workbookRows.push_back(std::move(book));
}

void addBlank(StatementExport& out, int columns) {
    // Creates `columns` empty strings, so the spacer is as wide as the rows around it and both
    // tables keep the same row count.
    out.pdfRows.push_back(QStringList(QList<QString>(columns)));
    out.workbookRows.push_back(std::vector<StatementCell>(std::size_t(columns)));
}

// A heading whose PDF and workbook texts differ.
void addHeading(StatementExport& out, const QString& pdf, const QString& book) {
    // The two empty cells pad the heading to three columns, so this helper suits three-column
    // statements.
    out.pdfRows.push_back({pdf, QString(), QString()});
    out.workbookRows.push_back({book, {}, {}});
}

void addAccount(StatementExport& out, const Account& a, double value) {
    addRow(out, {a.accountCode, a.accountName}, {value});
}

// The code column stays empty and the name goes under the account names, which lines the total up
// with the rows it closes.
void addTotal(StatementExport& out, const QString& name, double value) { addRow(out, {QString(), name}, {value}); }
} // namespace

// `rows` is passed apart from the statement: the listed lines and the footer totals follow `rows`,
// while the balanced mark is asked of the statement itself.
StatementExport trialBalance(const TrialBalance& statement, const std::vector<TrialBalanceRow>& rows,
                             const QDateTime& from, const QDateTime& to) {
    StatementExport out;
    out.pdfTitle = QStringLiteral("Trial Balance");
    out.pdfSubtitle = pdfPeriod(from, to);
    out.pdfHeaders = {QStringLiteral("Code"),       QStringLiteral("Account Name"), QStringLiteral("Type"),
                      QStringLiteral("Opening (₹)"), QStringLiteral("Dr Mvt (₹)"),   QStringLiteral("Cr Mvt (₹)"),
                      QStringLiteral("Cl Dr (₹)"),   QStringLiteral("Cl Cr (₹)")};
    out.pdfWidths = {0.7, 2.2, 0.9, 1.2, 1.2, 1.2, 1.2, 1.2};
    out.workbookTitle = QStringLiteral("Trial Balance ") + bookPeriod(from, to);
    out.workbookHeaders = {QStringLiteral("Code"),         QStringLiteral("Account Name"),  QStringLiteral("Type"),
                           QStringLiteral("Opening Balance"), QStringLiteral("Dr Movements"), QStringLiteral("Cr Movements"),
                           QStringLiteral("Closing Debit"), QStringLiteral("Closing Credit")};
    for (const TrialBalanceRow& r : rows) {
        // The PDF prints the opening balance without its sign and leaves zero blank, while the
        // workbook keeps the signed number: an opening of -500 is written as 500 here and stored
        // as -500 there.
        out.pdfRows.push_back({r.code, r.name, r.type, r.opening != 0 ? amount(std::fabs(r.opening)) : QString(),
                               positive(r.periodDr), positive(r.periodCr), positive(r.closingDr),
                               positive(r.closingCr)});
        // Raw numbers go in, zeros included, so these cells stay usable in calculations where the
        // PDF shows blanks.
        out.workbookRows.push_back(
            {r.code, r.name, r.type, r.opening, r.periodDr, r.periodCr, r.closingDr, r.closingCr});
    }
    out.pdfFooter = QStringLiteral("Total Dr: ") + amount(TrialBalance::totalDr(rows)) + kSep +
                    QStringLiteral("Total Cr: ") + amount(TrialBalance::totalCr(rows)) + kSep +
                    mark(statement.bookIsBalanced());
    out.summaryLine = out.pdfFooter;
    return out;
}

StatementExport balanceSheet(const BalanceSheet& sheet, const QDateTime& asOf) {
    StatementExport out;
    out.pdfTitle = QStringLiteral("Balance Sheet");
    out.pdfSubtitle = QStringLiteral("As of ") + longDay(asOf.date());
    out.pdfHeaders = {QStringLiteral("Code"), QStringLiteral("Account Name"), QStringLiteral("Amount (₹)")};
    out.pdfWidths = {0.8, 3.0, 1.5};
    out.workbookTitle = QStringLiteral("Balance Sheet As of ") + longDay(asOf.date());
    out.workbookHeaders = out.pdfHeaders;
    // Adds the heading and account rows of one type, but no total: each caller adds its own,
    // because equity needs an extra line first.
    const auto section = [&](const QString& type, const QString& heading) {
        addHeading(out, heading, QStringLiteral("--- ") + heading + QStringLiteral(" ---"));
        // Signed on its section's side, as the screen lists it, so that the rows add up to the total
        // beneath them (an overdrawn bank is a negative asset).
        for (const Account& a : sheet.sectionAccounts(type)) addAccount(out, a, sheet.balance(a));
    };
    section(QStringLiteral("Asset"), QStringLiteral("ASSETS"));
    addTotal(out, QStringLiteral("Total Assets"), sheet.totalAssets());
    addBlank(out, 3);
    section(QStringLiteral("Liability"), QStringLiteral("LIABILITIES"));
    addTotal(out, QStringLiteral("Total Liabilities"), sheet.totalLiabilities());
    addBlank(out, 3);
    section(QStringLiteral("Equity"), QStringLiteral("EQUITY"));
    addTotal(out, QStringLiteral("Retained P&L"), sheet.retainedPL());
    // Must directly follow the addTotal above: back() is the row just added and index 1 its name
    // column. The PDF keeps the short name.
    out.workbookRows.back()[1] = QStringLiteral("Retained Profit / Loss (P&L)");
    // Retained profit or loss has its own row above, so it belongs in this total: accounts of 1000
    // and a retained 250 give 1250.
    addTotal(out, QStringLiteral("Total Equity"), sheet.totalEquityAccounts() + sheet.retainedPL());
    out.pdfFooter = QStringLiteral("Assets: ") + amount(sheet.totalAssets()) + kSep + QStringLiteral("L+E: ") +
                    amount(sheet.totalLE()) + kSep + mark(sheet.isBalanced());
    out.summaryLine = out.pdfFooter;
    return out;
}

StatementExport incomeStatement(const IncomeStatement& statement, const QDateTime& from, const QDateTime& to) {
    StatementExport out;
    out.pdfTitle = QStringLiteral("Profit & Loss Statement");
    out.pdfSubtitle = pdfPeriod(from, to);
    out.pdfHeaders = {QStringLiteral("Code"), QStringLiteral("Account Name"), QStringLiteral("Amount (₹)")};
    out.pdfWidths = {0.8, 3.0, 1.5};
    out.workbookTitle = QStringLiteral("P&L ") + bookPeriod(from, to);
    out.workbookHeaders = out.pdfHeaders;
    // One flag decides the separate COGS section, the PDF heading of the expenses and the filter
    // on their rows. These must agree, or COGS rows would appear twice or not at all.
    const bool cogsShown = statement.showsCogs();
    const double revenue = statement.totalRevenue();
    addHeading(out, QStringLiteral("INCOME"), QStringLiteral("--- INCOME ---"));
    for (const Account& a : statement.incomeAccounts()) addAccount(out, a, statement.net(a));
    // Taken from the statement, not summed from the rows above, so it also covers accounts too
    // small to be listed.
    addTotal(out, QStringLiteral("Total Revenue"), revenue);
    if (cogsShown) {
        addBlank(out, 3);
        addHeading(out, QStringLiteral("COST OF GOODS SOLD"), QStringLiteral("--- COST OF GOODS SOLD ---"));
        for (const Account& a : statement.expenseAccounts(QStringLiteral("COGS"))) addAccount(out, a, statement.net(a));
        addTotal(out, QStringLiteral("Total COGS"), statement.cogs());
        // Revenue 1000 and COGS 600 give a gross profit of 400.
        addTotal(out, QStringLiteral("Gross Profit"), revenue - statement.cogs());
    }
    addBlank(out, 3);
    // The PDF heading depends on the flag; the workbook uses the same heading in both cases.
    addHeading(out, cogsShown ? QStringLiteral("OPERATING EXPENSES") : QStringLiteral("EXPENSES"),
               QStringLiteral("--- OPERATING EXPENSES ---"));
    for (const Account& a : statement.expenseAccounts()) {
        // These rows already stand in the section above.
        if (cogsShown && a.accountSubType.value_or(QString()) == QStringLiteral("COGS")) continue;
        addAccount(out, a, statement.net(a));
    }
    // Covers all expenses, COGS included, even when COGS has its own section: COGS of 600 and
    // other rows of 150 give 750. The net below subtracts this full figure from revenue, so COGS
    // must not be taken off again.
    addTotal(out, QStringLiteral("Total Expenses"), statement.totalExpenses());
    addBlank(out, 3);
    const double net = revenue - statement.totalExpenses();
    const QString verdict = net >= 0 ? QStringLiteral("NET PROFIT") : QStringLiteral("NET LOSS");
    // The name carries the sign and the amount is written positive: -200 becomes NET LOSS with
    // 200. A net of exactly zero counts as profit.
    addTotal(out, verdict, std::fabs(net));
    const QString head = (net >= 0 ? QStringLiteral("Net Profit") : QStringLiteral("Net Loss")) +
                         QStringLiteral(": ₹") + amount(std::fabs(net)) + kSep;
    // Unlike the amount, the margin keeps its sign: revenue 1000 and expenses 1200 give a loss of
    // 200 and "-20.0%". Without revenue it reads "0.0%".
    const QString margin = QString::number(statement.netMarginPct(), 'f', 1) + u'%';
    out.pdfFooter = head + QStringLiteral("Net Margin: ") + margin;
    out.summaryLine = head + QStringLiteral("Margin: ") + margin;
    return out;
}

StatementExport cashbook(const Cashbook& book) {
    StatementExport out;
    out.pdfTitle = QStringLiteral("Cashbook");
    out.pdfSubtitle = pdfPeriod(book.from(), book.to());
    // The PDF has six columns and no running balances; the workbook adds cash and bank balance
    // columns, so the two row lists below differ in width.
    out.pdfHeaders = {QStringLiteral("Date"),    QStringLiteral("Particulars"), QStringLiteral("Cash In"),
                      QStringLiteral("Bank In"), QStringLiteral("Cash Out"),    QStringLiteral("Bank Out")};
    out.pdfWidths = {0.9, 2.5, 1.0, 1.0, 1.0, 1.0};
    out.workbookTitle = QStringLiteral("Cashbook ") + bookPeriod(book.from(), book.to());
    out.workbookHeaders = {QStringLiteral("Date"),         QStringLiteral("Particulars"),  QStringLiteral("Cash In (₹)"),
                           QStringLiteral("Bank In (₹)"),  QStringLiteral("Cash Out (₹)"), QStringLiteral("Bank Out (₹)"),
                           QStringLiteral("Cash Bal (₹)"), QStringLiteral("Bank Bal (₹)")};
    const double oc = book.openingCash(), ob = book.openingBank();
    const QString start = shortDay(book.from().date());
    // A negative opening balance moves to the "out" side as a positive amount: cash of -300 leaves
    // Cash In blank and writes 300 under Cash Out.
    out.pdfRows.push_back({start, QStringLiteral("Opening Balance"), positive(oc), positive(ob), positive(-oc),
                           positive(-ob)});
    // The same split for the workbook, with 0 in place of a blank, followed by the signed balances
    // from which the running columns start.
    out.workbookRows.push_back({start, QStringLiteral("Opening Balance"), oc > 0 ? oc : 0.0, ob > 0 ? ob : 0.0,
                                oc < 0 ? -oc : 0.0, ob < 0 ? -ob : 0.0, oc, ob});
    // The column totals start at zero but the running balances at the opening ones. With opening
    // cash of 500, 200 in and 50 out, the totals are 200 and 50 and the balance is 650.
    double cashIn = 0, bankIn = 0, cashOut = 0, bankOut = 0, cash = oc, bank = ob;
    for (const CashbookEntry& e : book.entries()) {
        const QString day = shortDay(e.date.date());
        out.pdfRows.push_back({day, e.narration + (e.isContra ? QStringLiteral(" ©") : QString()), positive(e.cashDr),
                               positive(e.bankDr), positive(e.cashCr), positive(e.bankCr)});
        // Both balances are updated before the workbook row is pushed, so each row shows the
        // position after its entry. Entries are taken in the order the book returns them.
        cash += e.cashDr - e.cashCr;
        bank += e.bankDr - e.bankCr;
        out.workbookRows.push_back({day, e.narration + (e.isContra ? QStringLiteral(" (Contra)") : QString()), e.cashDr,
                                    e.bankDr, e.cashCr, e.bankCr, cash, bank});
        // Every entry counts here, contras too: moving 100 from cash to bank adds 100 to both Cash
        // Out and Bank In.
        cashIn += e.cashDr;
        bankIn += e.bankDr;
        cashOut += e.cashCr;
        bankOut += e.bankCr;
    }
    // Written with amount, not positive, so a column without movement still gets a written total
    // instead of a blank.
    out.pdfRows.push_back(
        {QString(), QStringLiteral("TOTAL"), amount(cashIn), amount(bankIn), amount(cashOut), amount(bankOut)});
    // The closing balances are asked of the book, not taken from the running sums, and so match
    // those in the footer.
    out.workbookRows.push_back(
        {{}, QStringLiteral("TOTAL"), cashIn, bankIn, cashOut, bankOut, book.closingCash(), book.closingBank()});
    out.pdfFooter = QStringLiteral("Closing Cash: ₹") + amount(book.closingCash()) + kSep +
                    QStringLiteral("Closing Bank: ₹") + amount(book.closingBank());
    // A contra is neither a receipt nor a payment: it stands once, as a transfer.
    out.summaryLine = out.pdfFooter + kSep + QStringLiteral("Total Receipts: ₹") + amount(book.totalReceipts()) + kSep +
                      QStringLiteral("Total Payments: ₹") + amount(book.totalPayments()) + kSep +
                      QStringLiteral("Transfers: ₹") + amount(book.totalTransfers());
    return out;
}

} // namespace StatementExports
