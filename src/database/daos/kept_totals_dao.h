#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "database/daos/background_fill.h"
#include "database/daos/dao_base.h"

namespace kept_totals_detail {
struct Counted;
}

// Totals the back office opens with, kept so that a figure costs what it shows rather than what the
// shop has kept:
//   - kept_row_counts: per vendor, the rows of each big table (as the shop's statistics count them);
//   - kept_sales_days: per vendor and local day of the bill, the sales' count and revenue in paise
//     (a sale: not deleted, neither draft nor cancelled);
//   - kept_party_balances: per vendor, of the live customers and of the live suppliers, the sum of
//     the balances above zero and of those below it, in paise.
//   - kept_user_days: per vendor, local day and user who billed, the sales' bills, revenue, value
//     sold and its cost (see KeptUserDaysDao).
// Like the journal's running totals they are derived stores: local to the terminal, never synced,
// exported or compared between terminals, kept by the tables' own triggers in the very statement
// that writes a row (whichever writer it is: the services, the merge, a restore, the pruning), made
// with their triggers when missing and summed again by the repairs when they drift.
class KeptTotalsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // The kept counts, in the order the shop's statistics list them: users, products, batches,
    // invoices, customers, suppliers, salesReturns, purchaseReturns, challans, payments.
    std::vector<std::pair<QString, qint64>> rowCounts(const QString& vendorId);
    // One of them, by its name in that list (0 for a name it does not keep).
    qint64 rowCount(const QString& vendorId, const QString& kind);
    // The same counts read from the tables themselves (what the kept ones stand for).
    std::vector<std::pair<QString, qint64>> countedRows(const QString& vendorId);

    // The sales' revenue within [fromMs, toMs] (both ends included), in paise: whole days from the
    // kept days, each part day from the bills of that part or as its day less the rest of the day,
    // whichever reads fewer hours.
    qint64 salesRevenuePaise(const QString& vendorId, qint64 fromMs, qint64 toMs);
    // The same read from the bills of the range alone.
    qint64 billedRevenuePaise(const QString& vendorId, qint64 fromMs, qint64 toMs);

    // The sums of the positive and of the negative balances of the vendor's live customers (or
    // suppliers), in paise; the second is zero or below.
    std::pair<qint64, qint64> partyBalancesPaise(const QString& vendorId, bool customers);

    // What differs between the kept totals and their full statements, every vendor of the file, one
    // line each; empty when they agree.
    QStringList disagreements();
    // The same for one compared store (one of `comparedStores()`), so that the stores' full
    // statements may be read side by side, each on a reader of its own.
    QStringList disagreementsIn(const QString& store);
    static QStringList comparedStores();
    // Sums the kept totals again from their tables when they do not agree with them, the parts of
    // the tables behind a store found off a step at a time (see JournalTotalsDao::rebuild); one
    // that agrees is left unwritten.
    void rebuild(const std::function<void()>& betweenSteps = {});

    // The totals as the background fills them, one store per table they are summed from (its
    // count, and the bills' sales and users' days or a party table's balances): at the opening a
    // store that is missing or not as this build makes it is made empty, with triggers that follow
    // only the rows already summed, and filled a range of its table's row ids at a time after the
    // first screen. Until a store is filled its figures are read from its table.
    static std::vector<background_fill::Store> backgroundFills();
    // The name of the store summed from `table`.
    static QString storeOf(const QString& table);
    // Whether the store summed from `table` is filled.
    bool filled(const QString& table);
    // Whether every one is: until then some of the figures above are read from their tables, a
    // few of them (the month's sales, the big tables' counts) over the history.
    bool allFilled();
    // Sums every kept total from its table and marks every store filled; the stores must exist.
    static void fill(Database& db);
    static const QStringList& triggerNames();
    static const QStringList& tableNames();

private:
    qint64 countedRows(const QString& vendorId, const kept_totals_detail::Counted& c);
};
