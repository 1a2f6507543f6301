#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "models/journal_entry.h"
#include "models/transaction_style.h"
#include "services/books/accounting_service.h"
#include "services/statements/journal_periods.h"
#include "services/documents/workbook.h"

// What the journal works out from the entries of its period: sums taken from the lines, the filter
// and order, the day, month, quarter and financial-year groups, the type counts and the export
// tables. Nothing here reads the database; every figure is derived again on each call.
namespace JournalFigures {

// The reference types the type drop-down offers, "All" first.
const QStringList& typeChoices();
// "All Types" for "All", else the type's short label.
QString choiceLabel(const QString& value);
// The glyph drawn for a transaction style's icon name.
QString glyph(const QString& iconName);
// The style of a reference type; an empty or unknown one takes the default style.
const TxStyle& styleOf(const QString& referenceType);
QColor colorOf(const QString& referenceType);

double sumDr(const std::vector<JournalEntry>& entries);
double sumCr(const std::vector<JournalEntry>& entries);
// Debits and credits that differ by less than one paisa.
bool isBalanced(double debit, double credit);
bool isBalanced(const std::vector<JournalEntry>& entries);

// "#,##,##0.00" of the signed value.
QString money(double amount);
// The short amount of the signed value (a negative one is written in full).
QString compact(double amount);
// A reference over 14 characters: "…" and its last 12.
QString shortRef(const QString& reference);

struct Filter {
    QString type = QStringLiteral("All");
    QString search;
    bool newestFirst = true;
};
// The type filter (exact), the search (any letter case, over narration, reference id, type and the
// lines' account names), then by date in the chosen order.
std::vector<JournalEntry> filtered(const std::vector<JournalEntry>& entries, const Filter& filter);

using Group = std::pair<QString, std::vector<JournalEntry>>;
// By "yyyy-MM-dd", the keys descending when newest first, else ascending; entries keep their order.
std::vector<Group> groupByDate(const std::vector<JournalEntry>& entries, bool newestFirst);
// By "yyyy-MM", "2024-Q3" and "2024-2025": always oldest first.
std::vector<Group> groupByMonth(const std::vector<JournalEntry>& entries);
std::vector<Group> groupByQuarter(const std::vector<JournalEntry>& entries);
std::vector<Group> groupByFY(const std::vector<JournalEntry>& entries);

// The quarter's colour (the period keys and their labels: services/statements/journal_periods.h).
QColor quarterColor(const QString& quarter);

// The entries the list stands for (each entry's standsFor), of the types `ofType` takes (every one
// without it); those of the income side (invoice, paymentReceived) and of the cost side (expense,
// wage, purchase, paymentMade).
int entryCount(const std::vector<JournalEntry>& entries, const std::function<bool(const QString&)>& ofType = {});
int revenueCount(const std::vector<JournalEntry>& entries);
int costCount(const std::vector<JournalEntry>& entries);

struct TypeCount {
    QString type;
    int count = 0;
    double amount = 0; // the entries' debit totals
};
// Up to three types with the most entries, most first (of as many, the one met first in the list).
std::vector<TypeCount> topTypes(const std::vector<JournalEntry>& entries);
// The same from the period's counts by type, for a list in that order (its amounts left 0).
std::vector<TypeCount> topTypes(const std::map<QString, AccountingService::TypeTally>& tallies, bool newestFirst);
// Every type by debit amount, largest first.
std::vector<TypeCount> typeBreakdown(const std::vector<JournalEntry>& entries);
// "Rcvd: 3  ₹1.2 K".
QString breakdownText(const TypeCount& t);

// Each month's debit sum over the largest one (0 when that is not above 0), in month order.
std::vector<double> barFractions(const std::vector<Group>& months);

struct PdfTable {
    QString title;
    QString subtitle;
    QStringList headers;
    std::vector<double> widths;
    std::vector<QStringList> rows;
    QString footer;
};
struct ExcelTable {
    QString title;
    QStringList headers;
    std::vector<WorkbookRow> rows;
    QString summary;
};
// One row per line of the entries in their order; the last line counts entries.
PdfTable pdfTable(const std::vector<JournalEntry>& entries, const QDateTime& from, const QDateTime& to);
ExcelTable excelTable(const std::vector<JournalEntry>& entries, const QDateTime& from, const QDateTime& to);
// The first 28 characters and "…" for a longer narration.
QString pdfNarration(const QString& narration);

} // namespace JournalFigures
