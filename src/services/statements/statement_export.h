#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "services/statements/balance_sheet.h"
#include "services/statements/cashbook.h"
#include "services/statements/income_statement.h"
#include "services/statements/trial_balance.h"

// A workbook cell of a statement: empty, a number or a text.
using StatementCell = std::variant<std::monostate, double, QString>;

// One statement as the two exports take it: the PDF's table of texts and the workbook's table of
// numbers and texts, each with its title and closing line.
struct StatementExport {
    QString pdfTitle;
    QString pdfSubtitle;
    QStringList pdfHeaders;
    std::vector<double> pdfWidths;
    std::vector<QStringList> pdfRows;
    QString pdfFooter;

    QString workbookTitle;
    QStringList workbookHeaders;
    std::vector<std::vector<StatementCell>> workbookRows;
    QString summaryLine;
};

// The export tables of the four statements, always of the whole period (or as-of date) the statement
// was loaded for, whatever view the screen shows. `to` and `asOf` are the calendar days the screen
// holds.
namespace StatementExports {

inline const QString kBalanced = QStringLiteral("✓ BALANCED");
inline const QString kUnbalanced = QStringLiteral("⚠ UNBALANCED");

// `rows` are the rows the screen shows (search and zero-row switch applied); the balance mark is the
// verdict on the whole book.
StatementExport trialBalance(const TrialBalance& statement, const std::vector<TrialBalanceRow>& rows,
                             const QDateTime& from, const QDateTime& to);
StatementExport balanceSheet(const BalanceSheet& sheet, const QDateTime& asOf);
StatementExport incomeStatement(const IncomeStatement& statement, const QDateTime& from, const QDateTime& to);
// Every entry of the period, whatever filter or search the screen shows.
StatementExport cashbook(const Cashbook& book);

} // namespace StatementExports
