#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "models/account.h"
#include "services/books/accounting_service.h"
#include "services/statements/financial_year.h"
#include "services/statements/statement_export.h"

// The T-account statement of one account: which journal lines are its, how each moves the balance
// on the account's normal side, and the two export tables.
namespace LedgerFigures {

// One journal line posted to the account, with the entry that holds it.
using Line = AccountingService::LedgerLine;

// What a line moves the balance by: debit minus credit for a debit-normal account, credit minus
// debit for any other.
double movement(const Account& account, double debit, double credit);
// The balance brought down: the account's own opening plus its movements before the period.
double opening(const Account& account, const LedgerTotals& before);
// The balance after each line.
std::vector<double> running(const Account& account, double opening, const std::vector<Line>& lines);

struct Totals {
    double debit = 0;
    double credit = 0;
    double closing = 0;
};
Totals totals(const Account& account, double opening, const std::vector<Line>& lines);
// The same from the account's sums over the period, whichever of its lines are at hand.
Totals totals(const Account& account, double opening, const LedgerTotals& period);

// "code — name".
QString accountLabel(const Account& account);
// A balance with "-" before the magnitude when negative; one that rounds to zero has no sign.
QString balance(double value);

// The PDF and workbook of the ledger over `from`..`to` (the calendar days the screen holds).
StatementExport exports(const Account& account, double opening, const std::vector<Line>& lines,
                        const QDateTime& from, const QDateTime& to);

} // namespace LedgerFigures
