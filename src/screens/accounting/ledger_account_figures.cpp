/*
 * Turns one account's journal lines and sums into signed balances, totals and export tables, with
 * no state of its own. Debits and credits get their sign from movement(), so openings, running
 * balances and closings agree on direction. opening() is worked out first, because running(), both
 * forms of totals() and exports() start from the value passed to them. exports() joins the rest: a
 * row brought forward, a row per line with its running balance, then the totals.
 */
#include "screens/accounting/ledger_account_figures.h"

#include "services/statements/statement_format.h"

using StatementFormat::amount;

namespace LedgerFigures {

// With a debit of 500 and a credit of 200, a "Debit" account moves by +300 and one with other text
// there, even none, by -300.
double movement(const Account& account, double debit, double credit) {
    return account.normalBalance == QLatin1String("Debit") ? debit - credit : credit - debit;
}

double opening(const Account& account, const LedgerTotals& before) {
    const auto it = before.find(account.accountId);
    // An account with no sums before the period keeps its own opening balance unchanged.
    if (it == before.end()) return account.openingBalance;
    return account.openingBalance + movement(account, it->second.first, it->second.second);
}

std::vector<double> running(const Account& account, double opening, const std::vector<Line>& lines) {
    std::vector<double> out;
    out.reserve(lines.size());
    double b = opening;
    for (const Line& l : lines) {
        // On a debit-normal account an opening of 1000, a debit of 500 and a credit of 200 give
        // 1500, then 1300.
        b += movement(account, l.line.debitAmount, l.line.creditAmount);
        out.push_back(b);
    }
    return out;
}

Totals totals(const Account& account, double opening, const std::vector<Line>& lines) {
    Totals t;
    t.closing = opening;
    for (const Line& l : lines) {
        t.debit += l.line.debitAmount;
        t.credit += l.line.creditAmount;
        t.closing += movement(account, l.line.debitAmount, l.line.creditAmount);
    }
    return t;
}

Totals totals(const Account& account, double opening, const LedgerTotals& period) {
    Totals t;
    t.closing = opening;
    const auto it = period.find(account.accountId);
    // An account absent from the sums had no movement: debit and credit stay zero and the closing
    // equals the opening.
    if (it == period.end()) return t;
    t.debit = it->second.first;
    t.credit = it->second.second;
    t.closing += movement(account, t.debit, t.credit);
    return t;
}

QString accountLabel(const Account& account) {
    return account.accountCode + QStringLiteral(" — ") + account.accountName;
}

QString balance(double value) { return amount(value); }

StatementExport exports(const Account& account, double opening, const std::vector<Line>& lines,
                        const QDateTime& from, const QDateTime& to) {
    using FinancialYear::longDay;
    StatementExport out;
    const QStringList headers = {QStringLiteral("Date"), QStringLiteral("Narration"), QStringLiteral("Debit (₹)"),
                                 QStringLiteral("Credit (₹)"), QStringLiteral("Balance (₹)")};
    const QString start = from.toString(QStringLiteral("dd/MM/yy"));
    out.pdfTitle = QStringLiteral("Account Ledger");
    out.pdfSubtitle = accountLabel(account) + u'\n' + longDay(from.date()) + QStringLiteral(" — ") + longDay(to.date());
    out.pdfHeaders = headers;
    out.pdfWidths = {0.8, 2.5, 1.0, 1.0, 1.0};
    out.workbookTitle = QStringLiteral("Ledger: ") + account.accountName + QStringLiteral(" (") + account.accountCode +
                        QStringLiteral(")\n") + longDay(from.date()) + QStringLiteral(" to ") + longDay(to.date());
    out.workbookHeaders = headers;

    out.pdfRows.push_back({start, QStringLiteral("Balance b/f"), QString(), QString(), balance(opening)});
    // The workbook row holds the number itself, where the PDF row holds formatted text.
    out.workbookRows.push_back({start, QStringLiteral("Balance b/f"), QString(), QString(), opening});
    const std::vector<double> after = running(account, opening, lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const QString day = l.entry.entryDate.toString(QStringLiteral("dd/MM/yy"));
        out.pdfRows.push_back({day, l.entry.narration,
                               l.line.debitAmount > 0 ? amount(l.line.debitAmount) : QString(),
                               l.line.creditAmount > 0 ? amount(l.line.creditAmount) : QString(), balance(after[i])});
        // A zero side stays a 0 here but is left blank in the PDF row above.
        out.workbookRows.push_back({day, l.entry.narration, l.line.debitAmount, l.line.creditAmount, after[i]});
    }
    // These sums cover only the lines passed in, so the caller must have read the whole period
    // first.
    const Totals t = totals(account, opening, lines);
    out.pdfFooter = QStringLiteral("Total Dr: ") + amount(t.debit) + QStringLiteral("  |  Total Cr: ") +
                    amount(t.credit) + QStringLiteral("  |  Closing: ") + balance(t.closing);
    out.summaryLine = QStringLiteral("Opening: ") + balance(opening) + QStringLiteral("  |  Closing: ") +
                      balance(t.closing);
    return out;
}

} // namespace LedgerFigures
