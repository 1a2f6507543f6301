/*
 * Builds two maps with the same key of vendor, account and period, one summed from the journal
 * lines and one read from the stored totals, and compares them in both directions. The pass over
 * the summed map finds missing and differing rows, and the pass over the stored map finds rows
 * that no journal line accounts for.
 */
#include "support/journal_totals_check.h"

#include <QDateTime>
#include <cmath>
#include <map>
#include <tuple>

#include "database/core/database.h"
#include "database/core/row_view.h"

namespace {

struct Sums {
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 lines = 0;
    bool operator==(const Sums& o) const { return debit == o.debit && credit == o.credit && lines == o.lines; }
};
using Key = std::tuple<QString, QString, qint64>;

// Amounts print in paise, debit before credit: one line of 150.00 debit ends in "15000/0 in 1
// lines".
QString text(const Key& k, const Sums& s) {
    return QStringLiteral("%1 %2 %3: %4/%5 in %6 lines")
        .arg(std::get<0>(k), std::get<1>(k))
        .arg(std::get<2>(k))
        .arg(s.debit)
        .arg(s.credit)
        .arg(s.lines);
}

} // namespace

QStringList runningTotalsDisagreements(Database& db) {
    std::map<Key, Sums> expected;
    db.queryEach(QStringLiteral("SELECT e.vendor_id, l.account_id, e.entry_date, l.debit_amount, l.credit_amount "
                                "FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.entry_id "
                                "WHERE e.is_deleted = 0"),
                 {}, [&](const RowView& r) {
                     const QDate d = QDateTime::fromMSecsSinceEpoch(r.integer(2)).date();
                     const QString vendor = QString::fromUtf8(r.utf8(0));
                     const QString account = QString::fromUtf8(r.utf8(1));
                     // Rounded line by line before summing, so the sums are exact integers. In
                     // floating point 0.29 * 100 comes just under 29, and plain truncation would
                     // give 28.
                     const qint64 debit = std::llround(r.real(3) * 100);
                     const qint64 credit = std::llround(r.real(4) * 100);
                     // Each line counts in three periods. For 15 September 2025 they are 20250915
                     // for the day, 202509 for the month and 0 for all time, so the number alone
                     // tells the kinds apart.
                     for (const qint64 period : {qint64(d.year()) * 10000 + d.month() * 100 + d.day(),
                                                 qint64(d.year()) * 100 + d.month(), qint64(0)}) {
                         Sums& s = expected[{vendor, account, period}];
                         s.debit += debit;
                         s.credit += credit;
                         // Counted even when both amounts are zero, so such a line still needs a
                         // stored row.
                         s.lines += 1;
                     }
                 });
    std::map<Key, Sums> stored;
    db.queryEach(QStringLiteral("SELECT vendor_id, account_id, period, debit_paise, credit_paise, line_count "
                                "FROM journal_running_totals"),
                 {}, [&](const RowView& r) {
                     const Sums s{r.integer(3), r.integer(4), r.integer(5)};
                     // Kept in the map, an all-zero row would be reported as stray below. A row
                     // with zero amounts but a line count above zero stays in.
                     if (s == Sums{}) return;
                     stored[{QString::fromUtf8(r.utf8(0)), QString::fromUtf8(r.utf8(1)), r.integer(2)}] = s;
                 });
    QStringList out;
    for (const auto& [key, sums] : expected) {
        const auto found = stored.find(key);
        if (found == stored.end())
            out << QStringLiteral("missing ") + text(key, sums);
        else if (!(found->second == sums))
            out << QStringLiteral("stored ") + text(key, found->second) + QStringLiteral(", journal ") +
                       text(key, sums);
    }
    // Keys found in both maps were already compared above, so only the unmatched ones are left to
    // report.
    for (const auto& [key, sums] : stored)
        if (!expected.count(key)) out << QStringLiteral("stray ") + text(key, sums);
    return out;
}
