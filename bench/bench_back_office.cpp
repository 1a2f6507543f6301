// The back office on the generated shops (the small one and the large one at its third year), each
// figure read through the services its screen calls, against raw prepared statements reading the
// same rows on the same file in the same run (every column of every row read, text made into Qt
// strings as any reader of the rows must):
//   - the dashboard after sign-in: every figure it shows (the shop's counts, the expiry alerts,
//     today's and the month's sales, low and out of stock, expired batches, the products at a GST
//     rate no longer in force, what is owed either way, and the sales summary of the last 30 days
//     with its profit);
//   - the trial balance of the financial year to date (the accounts, the balances before it and
//     its totals), the income statement of the financial year, the cashbook of the financial
//     year to date (the opening balances, every entry and line);
//   - the cashbook of the financial year to date as its screen opens it (the balances and the
//     period's totals from the running totals, and its first page of entries on cash or the bank),
//     and searched for a common and a rare text (the search's first step);
//   - the journal of the financial year to date as its screen opens it (the period's debits and
//     credits from the running totals, and its first page of entries with their lines);
//   - the cash account's ledger as its screen opens it (the balance brought down and the period's
//     totals from the running totals, and the first page of the cash account's lines of the
//     financial year to date), which should cost the same at both sizes;
//   - the GST return screen's year (the annual report: every month's bills and lines, returns,
//     purchases and look-ups, with GSTR-1, GSTR-3B and the HSN summary made from them);
//   - the daily sales report of the last day and the user performance audit of the last whole
//     month and of the financial year (against the kept day-and-user rows it reads, with each
//     user's counts);
//   - the expense list of the financial year with its analysis (totals by category, mode, month
//     and quarter).
// Prints both sizes, the ratios against their goals and the growth from the small shop.
//
//   bench_back_office [google benchmark flags]   (QUARNO_BENCH_SHOP=small: the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <variant>

#include "bench_support.h"
#include "raw_query.h"
#include "database/app_database.h"
#include "database/daos/vendor_dao.h"
#include "models/enums.h"
#include "models/stored_enum.h"
#include "models/vendor.h"
#include "database/daos/challan_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/user_dao.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/expenses/expense_list_figures.h"
#include "services/expenses/expenses_service.h"
#include "services/reports/analytics_service.h"
#include "services/reports/daily_sales_service.h"
#include "services/reports/gst_service.h"
#include "services/reports/sales_totals.h"
#include "services/reports/user_performance_service.h"
#include "services/statements/financial_year.h"
#include "services/statements/statement_loader.h"
#include "services/statutory/statutory_tables.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"

namespace {

// ---- raw statements ----

using raw_query::Arg;
using raw_query::inList;
using raw_query::RawQuery;

constexpr int kChunk = 500;

const QByteArray& vendor() {
    static const QByteArray v = large_shop::vendorId().toUtf8();
    return v;
}
qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }
qint64 dayKey(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }
qint64 monthKey(const QDate& d) { return qint64(d.year()) * 100 + d.month(); }

QDate today() { return large_shop::now().date(); }
QDate fyStart() { return QDate(FinancialYear::fyYear(today()), 4, 1); }
QDate fyEnd() { return fyStart().addYears(1).addDays(-1); }
// The last whole month, which both shops traded through alike.
QDate monthStart() { return QDate(today().year(), today().month(), 1).addMonths(-1); }

// Everything the raw side of one shop reads with.
struct Raw {
    explicit Raw(sqlite3* db)
        : accounts(db, "SELECT * FROM accounts WHERE vendor_id = ?1 AND is_deleted = 0 ORDER BY account_code"),
          // A balance to a day: the all-time rows less the days after it in its month and the months after.
          balance(db, "SELECT account_id, SUM(d), SUM(c), SUM(n) FROM (SELECT account_id, debit_paise AS d, "
                      "credit_paise AS c, line_count AS n FROM journal_running_totals WHERE vendor_id = ?1 AND "
                      "period = 0 UNION ALL SELECT account_id, -debit_paise, -credit_paise, -line_count FROM "
                      "journal_running_totals WHERE vendor_id = ?1 AND period > ?2 AND period <= ?3 UNION ALL "
                      "SELECT account_id, -debit_paise, -credit_paise, -line_count FROM journal_running_totals "
                      "WHERE vendor_id = ?1 AND period > ?4 AND period <= 999999) GROUP BY account_id"),
          // The totals of whole months and of the days of a last month not whole.
          period(db, "SELECT account_id, SUM(debit_paise), SUM(credit_paise), SUM(line_count) FROM "
                     "journal_running_totals WHERE vendor_id = ?1 AND ((period >= ?2 AND period <= ?3) OR "
                     "(period >= ?4 AND period <= ?5)) GROUP BY account_id"),
          // The entries of a range with their lines, in one statement as the service reads them.
          // The first page of an account's lines of a range, in ledger order, with one line more to
          // tell whether another page follows.
          ledgerPage(db, "SELECT e.*, l.* FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = "
                         "e.entry_id WHERE e.vendor_id = ?1 AND e.is_deleted = 0 AND e.entry_date >= ?2 AND "
                         "e.entry_date <= ?3 AND l.account_id = ?4 ORDER BY e.entry_date, e.id, l.sort_order, l.id "
                         "LIMIT ?5"),
          // The first page of the entries of a range with a line on cash or the bank, each with all
          // its lines, with one entry more to tell whether another page follows.
          cashbookPage(db, "SELECT e.*, l.* FROM (SELECT * FROM journal_entries p WHERE p.vendor_id = ?1 AND "
                           "p.is_deleted = 0 AND p.entry_date >= ?2 AND p.entry_date <= ?3 AND EXISTS (SELECT 1 FROM "
                           "journal_entry_lines m WHERE m.entry_id = p.entry_id AND m.account_id IN (?4, ?5)) ORDER BY "
                           "p.entry_date, p.id LIMIT ?6) e JOIN journal_entry_lines l ON l.entry_id = e.entry_id "
                           "ORDER BY e.entry_date, e.id"),
          // The kept days of the cashbook's kinds of entry over a span of days.
          cashbookDays(db, "SELECT day, kind, entries, cash_dr_paise, cash_cr_paise, bank_dr_paise, bank_cr_paise "
                           "FROM cashbook_days WHERE vendor_id = ?1 AND day >= ?2 AND day <= ?3 AND entries <> 0"),
          // The first page of one kind's entries of a range by the kept kinds, each with all its lines,
          // with one entry more to tell whether another page follows.
          cashbookKindPage(db, "SELECT e.*, l.* FROM (SELECT p.* FROM cashbook_entry_kinds k JOIN journal_entries p ON "
                               "p.id = k.entry_row WHERE k.vendor_id = ?1 AND k.kind = ?2 AND k.entry_date >= ?3 AND "
                               "k.entry_date <= ?4 ORDER BY k.entry_date, k.entry_row LIMIT ?5) e JOIN "
                               "journal_entry_lines l ON l.entry_id = e.entry_id ORDER BY e.entry_date, e.id"),
          // The first page of the entries of a range, each with all its lines, with one entry more to
          // tell whether another page follows.
          journalPage(db, "SELECT e.*, l.* FROM (SELECT * FROM journal_entries p WHERE p.vendor_id = ?1 AND "
                          "p.is_deleted = 0 AND p.entry_date >= ?2 AND p.entry_date <= ?3 ORDER BY p.entry_date, p.id "
                          "LIMIT ?4) e LEFT JOIN journal_entry_lines l ON l.entry_id = e.entry_id ORDER BY "
                          "e.entry_date, e.id"),
          // The kept days of the journal summed by month and type.
          journalTypeMonths(db, "SELECT day / 100 AS m, reference_type, SUM(entries), SUM(debit_paise), "
                                "SUM(credit_paise) FROM journal_type_days WHERE vendor_id = ?1 AND day >= ?2 AND day "
                                "<= ?3 AND entries <> 0 GROUP BY m, reference_type"),
          // One type's alone.
          journalOneTypeMonths(db, "SELECT day / 100 AS m, SUM(entries), SUM(debit_paise), SUM(credit_paise) FROM "
                                   "journal_type_days WHERE vendor_id = ?1 AND day >= ?2 AND day <= ?3 AND "
                                   "reference_type = ?4 AND entries <> 0 GROUP BY m"),
          // The newest and the oldest date of one type's entries of a range, by the live entries' type index.
          journalTypeSpan(db, "SELECT (SELECT entry_date FROM journal_entries WHERE (is_deleted = 0) = 1 AND "
                              "vendor_id = ?1 AND reference_type = ?2 AND entry_date >= ?3 AND entry_date <= ?4 "
                              "ORDER BY entry_date DESC LIMIT 1), (SELECT entry_date FROM journal_entries WHERE "
                              "(is_deleted = 0) = 1 AND vendor_id = ?1 AND reference_type = ?2 AND entry_date >= ?3 "
                              "AND entry_date <= ?4 ORDER BY entry_date LIMIT 1)"),
          // The newest page of one type's entries of a range, each with all its lines.
          journalTypePage(db, "SELECT e.*, l.* FROM (SELECT * FROM journal_entries p WHERE (is_deleted = 0) = 1 AND "
                              "p.vendor_id = ?1 AND p.reference_type = ?2 AND p.entry_date >= ?3 AND p.entry_date <= "
                              "?4 ORDER BY p.entry_date DESC LIMIT ?5) e LEFT JOIN journal_entry_lines l ON "
                              "l.entry_id = e.entry_id ORDER BY e.entry_date DESC, e.id"),
          entries(db, "SELECT e.*, l.* FROM journal_entries e LEFT JOIN journal_entry_lines l ON l.entry_id = "
                      "e.entry_id WHERE e.vendor_id = ?1 AND e.is_deleted = 0 AND e.entry_date >= ?2 AND "
                      "e.entry_date <= ?3 ORDER BY e.entry_date, e.id"),
          invoices(db, "SELECT * FROM invoices WHERE vendor_id = ?1 AND is_deleted = 0 AND invoice_date BETWEEN ?2 "
                       "AND ?3 AND status NOT IN (0, 10)"),
          invoiceLines(db, inList("SELECT * FROM invoice_line_items WHERE vendor_id = ? AND invoice_id", kChunk)),
          products(db, inList("SELECT * FROM products WHERE vendor_id = ? AND product_id", kChunk)),
          returns(db, "SELECT * FROM sales_returns WHERE vendor_id = ?1 AND is_deleted = 0 AND return_date BETWEEN "
                      "?2 AND ?3"),
          returnLines(db, inList("SELECT * FROM sales_return_line_items WHERE vendor_id = ? AND return_id", kChunk)),
          purchases(db, "SELECT * FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0 AND date >= ?2 "
                        "AND date < ?3 AND type = 1 ORDER BY date DESC"),
          nonGst(db, "SELECT product_id FROM products WHERE vendor_id = ?1 AND hsn_applicable = 0"),
          users(db, "SELECT * FROM users WHERE vendor_id = ?1 AND is_deleted = 0"),
          activeUsers(db, "SELECT * FROM users WHERE vendor_id = ?1 AND is_active = 1"),
          // The kept sales of a span of whole days, every user's.
          keptUserDays(db, "SELECT * FROM kept_user_days WHERE vendor_id = ?1 AND day BETWEEN ?2 AND ?3"),
          customersBy(db, "SELECT count(*) FROM customers WHERE vendor_id = ?1 AND created_by = ?2 AND created_at "
                          "BETWEEN ?3 AND ?4"),
          picked(db, "SELECT count(*) FROM invoices WHERE vendor_id = ?1 AND picker_user_id = ?2 AND is_deleted = 0 "
                     "AND picked_at BETWEEN ?3 AND ?4"),
          delivered(db, "SELECT count(*) FROM invoices WHERE vendor_id = ?1 AND delivery_person_id = ?2 AND status = "
                        "?3 AND is_deleted = 0 AND delivered_at BETWEEN ?4 AND ?5"),
          expenses(db, "SELECT * FROM expenses WHERE vendor_id = ?1 AND is_deleted = 0 AND expense_date >= ?2 AND "
                       "expense_date <= ?3 ORDER BY expense_date ASC"),
          alerts(db, "SELECT * FROM expiry_alerts WHERE vendor_id = ?1 AND is_acknowledged = 0 ORDER BY "
                     "days_to_expiry ASC"),
          batch(db, "SELECT * FROM product_batches WHERE vendor_id = ?1 AND batch_id = ?2"),
          lowStock(db, "SELECT COUNT(*) FROM products WHERE vendor_id = ?1 AND is_active = 1 AND is_deleted = 0 AND "
                       "total_stock < ?2"),
          expired(db, "SELECT COUNT(*) FROM (SELECT 1 FROM product_batches WHERE vendor_id = ?1 AND is_deleted = 0 AND "
                      "(status = 'expired' OR expiry_date < ?2) AND quantity_available > 0 LIMIT 50)"),
          customers(db, "SELECT * FROM customers WHERE vendor_id = ?1 AND is_deleted = 0 ORDER BY name ASC LIMIT "
                        "100000 OFFSET 0"),
          ratesOutside(db, rawRatesOutsideCount(statutory::gstRatesInForce(today()))),
          suppliers(db, "SELECT * FROM suppliers WHERE vendor_id = ?1 AND is_deleted = 0 ORDER BY name ASC LIMIT "
                        "100000 OFFSET 0") {
        for (const char* count :
             {"SELECT count(*) FROM products WHERE vendor_id = ?1 AND is_active = 1 AND is_deleted = 0",
              "SELECT count(*) FROM product_batches WHERE vendor_id = ?1",
              "SELECT count(*) FROM invoices WHERE vendor_id = ?1",
              "SELECT count(*) FROM customers WHERE vendor_id = ?1",
              "SELECT count(*) FROM suppliers WHERE vendor_id = ?1",
              "SELECT count(*) FROM sales_returns WHERE vendor_id = ?1 AND is_deleted = 0",
              "SELECT count(*) FROM purchase_returns WHERE vendor_id = ?1 AND is_deleted = 0",
              "SELECT count(*) FROM procurement_challans WHERE vendor_id = ?1",
              "SELECT count(*) FROM payments WHERE vendor_id = ?1"})
            counts.push_back(std::make_unique<RawQuery>(db, count));
    }

    RawQuery accounts, balance, period, ledgerPage, cashbookPage, cashbookDays, cashbookKindPage, journalPage,
        journalTypeMonths, journalOneTypeMonths, journalTypeSpan, journalTypePage, entries,
        invoices, invoiceLines, products, returns, returnLines, purchases, nonGst, users, activeUsers, keptUserDays,
        customersBy, picked, delivered, expenses, alerts, batch, lowStock, expired, customers, ratesOutside, suppliers;
    std::vector<std::unique_ptr<RawQuery>> counts;

    qint64 balanceTo(const QDate& last) {
        const QDate monthEnd(last.year(), last.month(), last.daysInMonth());
        return balance.run({vendor(), dayKey(last), dayKey(monthEnd), monthKey(last)});
    }
    // Whole days first..last, the first one a month's first.
    qint64 totalsOf(const QDate& first, const QDate& last) {
        const bool lastWhole = last.addDays(1).day() == 1;
        const QDate lastMonth(last.year(), last.month(), 1);
        const qint64 monthsTo = lastWhole ? monthKey(last) : monthKey(lastMonth.addDays(-1));
        return period.run({vendor(), monthKey(first), monthsTo, lastWhole ? qint64(0) : dayKey(lastMonth),
                           lastWhole ? qint64(-1) : dayKey(last)});
    }
    qint64 journal(const QDate& first, const QDate& last) {
        const std::vector<Arg> range{vendor(), ms(FinancialYear::startOfDay(first)), ms(FinancialYear::endOfDay(last))};
        return entries.run(range);
    }
};

struct RawOf : Raw {
    explicit RawOf(OpenShop& shop) : Raw(shop.raw) {}
};
Raw& raw(OpenShop& shop) { return madeFor<RawOf>(shop); }

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

struct Services {
    explicit Services(OpenShop& shop)
        : accounting(shop.session,
                     AccountingService::Options{[] { return false; },
                                                [] { return static_cast<HistoricalJournalSource*>(nullptr); }}),
          bridge(accounting), reconciler(shop.session), financial(shop.session, reconciler, bridge),
          expenses(shop.session, bridge), daily(shop.session), performance(shop.session),
          analytics(AnalyticsService::Dependencies{shop.session,
                                                   [] { return static_cast<HistoricalJournalSource*>(nullptr); },
                                                   [] { return false; }, std::make_shared<ShopClock>()}),
          gst(gstDependencies(shop, std::make_shared<ShopClock>())) {}
    AccountingService accounting;
    JournalBridgeService bridge;
    FinancialReconciler reconciler;
    FinancialService financial;
    ExpensesService expenses;
    DailySalesService daily;
    UserPerformanceService performance;
    AnalyticsService analytics;
    GstService gst;
};
Services& services(OpenShop& shop) { return madeFor<Services>(shop); }

template <class T>
void check(benchmark::State& state, const StatementLoad<T>& load) {
    if (!load.ok()) state.SkipWithError(load.error.toUtf8().constData());
    benchmark::DoNotOptimize(load);
}

// ---- the dashboard after sign-in ----

// The reads the dashboard makes as it opens (one after another here; it runs them side by side,
// all on the shop's one connection).
void BM_Dashboard(benchmark::State& state, OpenShop& shop) {
    Services& s = services(shop);
    AppDatabase& db = *shop.app;
    const QString v = large_shop::vendorId();
    const QDateTime now = large_shop::now();
    for (auto _ : state) {
        DashboardReads read = readDashboardFigures(db, s.analytics, v, now);
        read.figures += s.financial.getTotalCustomerReceivables() + s.financial.getTotalSupplierReceivables() +
                        s.financial.getTotalCustomerPayables() + s.financial.getTotalSupplierPayables();
        benchmark::DoNotOptimize(read.counted);
        benchmark::DoNotOptimize(read.figures);
    }
}
void BM_RawDashboard(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const QDateTime now = large_shop::now();
    const qint64 nowMs = ms(now);
    const qint64 dayStart = ms(QDateTime(now.date(), QTime(0, 0)));
    const qint64 monthFirst = ms(QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0)));
    const qint64 summaryFrom = ms(now.addSecs(-30LL * 24 * 3600));
    for (auto _ : state) {
        r.users.run({vendor()});
        for (auto& count : r.counts) count->run({vendor()});
        std::vector<QByteArray> batches;
        // Column 2 of an alert is its batch.
        r.alerts.run({vendor()}, &batches, 2);
        for (std::size_t i = 0; i < batches.size() && i < 5; ++i) r.batch.run({vendor(), batches[i]});
        r.invoices.run({vendor(), dayStart, nowMs});
        r.invoices.run({vendor(), monthFirst, nowMs});
        r.lowStock.run({vendor(), qint64(11)});
        r.lowStock.run({vendor(), qint64(1)});
        r.expired.run({vendor(), nowMs});
        r.ratesOutside.run({vendor()});
        for (int twice = 0; twice < 2; ++twice) {
            r.customers.run({vendor()});
            r.suppliers.run({vendor()});
        }
        std::vector<QByteArray> ids, productIds;
        r.invoices.run({vendor(), summaryFrom, nowMs}, &ids, 1);
        r.invoiceLines.runIn({vendor()}, ids, kChunk, &productIds, 4);
        r.returns.run({vendor(), summaryFrom, nowMs});
        std::sort(productIds.begin(), productIds.end());
        productIds.erase(std::unique(productIds.begin(), productIds.end()), productIds.end());
        r.products.runIn({vendor()}, productIds, kChunk);
        benchmark::DoNotOptimize(r.invoices.touched);
    }
}

// ---- the statements ----

void BM_TrialBalance(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state)
        check(state, loader.trialBalance(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(today())));
}
void BM_RawTrialBalance(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        r.accounts.run({vendor()});
        r.balanceTo(fyStart().addDays(-1));
        benchmark::DoNotOptimize(r.totalsOf(fyStart(), today()));
    }
}

void BM_IncomeStatementYear(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state)
        check(state, loader.incomeStatement(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(fyEnd())));
}
void BM_RawIncomeStatementYear(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        r.accounts.run({vendor()});
        benchmark::DoNotOptimize(r.totalsOf(fyStart(), fyEnd()));
    }
}

void BM_CashbookYear(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state)
        check(state, loader.cashbook(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(today())));
}
void BM_RawCashbookYear(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        r.accounts.run({vendor()});
        r.balanceTo(fyStart().addDays(-1));
        benchmark::DoNotOptimize(r.journal(fyStart(), today()));
    }
}

// The cashbook opens on the financial year to date: the chart, the balances brought forward and the
// period's totals from the running totals, and the first page of the entries on cash or the bank.
int g_cashbookEntries[2] = {0, 0};

void BM_CashbookYearFirstPage(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state) {
        const auto load = loader.cashbookFirstPage(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(today()));
        check(state, load);
        if (load.ok()) g_cashbookEntries[0] = int(load.value->entries().size());
    }
}
void BM_RawCashbookYearFirstPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const QByteArray cash = large_shop::cashAccountId().toUtf8();
    const QByteArray bank = large_shop::bankAccountId().toUtf8();
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    // Column 1 of a row is its entry's id.
    constexpr int kEntryId = 1;
    for (auto _ : state) {
        r.accounts.run({vendor()});
        r.balanceTo(fyStart().addDays(-1));
        r.totalsOf(fyStart(), today());
        // The kept days every filter's count comes from.
        r.cashbookDays.run({vendor(), dayKey(fyStart()), dayKey(today())});
        std::vector<QByteArray> ids;
        r.cashbookPage.run({vendor(), from, end, cash, bank, qint64(AccountingService::kEntryPageSize + 1)}, &ids,
                           kEntryId);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        g_cashbookEntries[1] = int(std::min<std::size_t>(ids.size(), std::size_t(AccountingService::kEntryPageSize)));
        benchmark::DoNotOptimize(r.cashbookPage.touched);
    }
}

// The cashbook of the financial year to date filtered to its payments, as its screen shows it: the
// first page, then the filter's first page by the kept kinds, every filter counted by the kept days.
int g_filteredEntries[2] = {0, 0};

void BM_CashbookYearFiltered(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state) {
        auto load = loader.cashbookFirstPage(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(today()));
        check(state, load);
        if (!load.ok() || !load.value->pageBy(CashbookFilter::Payments)) {
            state.SkipWithError("the cashbook did not page by its filter");
            break;
        }
        loader.nextCashbookPage(*load.value);
        g_filteredEntries[0] = int(load.value->entries().size());
        benchmark::DoNotOptimize(load.value->count(CashbookFilter::Contra));
    }
}
// The same rows in raw statements: the first page's, the kept days and the filter's page.
void rawCashbookFirstPage(Raw& r, qint64 from, qint64 end) {
    const QByteArray cash = large_shop::cashAccountId().toUtf8();
    const QByteArray bank = large_shop::bankAccountId().toUtf8();
    r.accounts.run({vendor()});
    r.balanceTo(fyStart().addDays(-1));
    r.totalsOf(fyStart(), today());
    r.cashbookDays.run({vendor(), dayKey(fyStart()), dayKey(today())});
    r.cashbookPage.run({vendor(), from, end, cash, bank, qint64(AccountingService::kEntryPageSize + 1)});
}
void BM_RawCashbookYearFiltered(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    constexpr int kEntryId = 1;
    for (auto _ : state) {
        rawCashbookFirstPage(r, from, end);
        std::vector<QByteArray> ids;
        r.cashbookKindPage.run(
            {vendor(), qint64(CashbookFilter::Payments), from, end, qint64(AccountingService::kEntryPageSize + 1)},
            &ids, kEntryId);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        g_filteredEntries[1] = int(std::min<std::size_t>(ids.size(), std::size_t(AccountingService::kEntryPageSize)));
        benchmark::DoNotOptimize(r.cashbookKindPage.touched);
    }
}

// The cashbook of the financial year to date searched, as its screen shows it: the first page, then
// the search's first step (its first page, or a bounded stretch of the year walked for a text few
// entries hold), every filter counted by the kept days. A text most entries on cash or the bank hold
// (the customers' payments) and one a handful hold (the month's salaries).
const char* const kCashbookSearches[2] = {"payment", "salary"};
int g_searchedEntries[2][2] = {{0, 0}, {0, 0}};

template <int Search>
void BM_CashbookYearSearch(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state) {
        auto load = loader.cashbookFirstPage(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(today()));
        check(state, load);
        if (!load.ok() || !load.value->pageBy(CashbookFilter::All, QString::fromLatin1(kCashbookSearches[Search]))) {
            state.SkipWithError("the cashbook did not page by its search");
            break;
        }
        loader.nextCashbookPage(*load.value);
        g_searchedEntries[Search][0] = int(load.value->entries().size());
        benchmark::DoNotOptimize(load.value->count(CashbookFilter::Contra));
    }
}
// The same rows in raw statements: the first page's, the kept days, and the entries on cash or the
// bank whose narration holds the text among those the step walks, each with all its lines.
struct RawSearchOf {
    explicit RawSearchOf(OpenShop& shop)
        : page(shop.raw, "SELECT e.*, l.* FROM (SELECT * FROM (SELECT * FROM journal_entries p WHERE p.vendor_id = ?1 "
                         "AND p.is_deleted = 0 AND p.entry_date >= ?2 AND p.entry_date <= ?3 AND EXISTS (SELECT 1 FROM "
                         "journal_entry_lines m WHERE m.entry_id = p.entry_id AND m.account_id IN (?4, ?5)) ORDER BY "
                         "p.entry_date, p.id LIMIT ?6) w WHERE w.narration LIKE ?7 LIMIT ?8) e JOIN "
                         "journal_entry_lines l ON l.entry_id = e.entry_id ORDER BY e.entry_date, e.id") {}
    RawQuery page;
};
template <int Search>
void BM_RawCashbookYearSearch(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    RawQuery& page = madeFor<RawSearchOf>(shop).page;
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    const QByteArray like = QByteArray("%") + kCashbookSearches[Search] + "%";
    constexpr int kPage = AccountingService::kEntryPageSize, kEntryId = 1;
    for (auto _ : state) {
        rawCashbookFirstPage(r, from, end);
        std::vector<QByteArray> ids;
        page.run({vendor(), from, end, large_shop::cashAccountId().toUtf8(), large_shop::bankAccountId().toUtf8(),
                  qint64(kPage * StatementLoader::kSearchStepPages), like, qint64(kPage + 1)},
                 &ids, kEntryId);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        g_searchedEntries[Search][1] = int(std::min<std::size_t>(ids.size(), std::size_t(kPage)));
        benchmark::DoNotOptimize(page.touched);
    }
}

// The cashbook of the financial year to date by months, as its screen shows it: the first page and
// the months summed from the kept days.
int g_cashbookMonths[2] = {0, 0};

void BM_CashbookYearMonthly(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(services(shop).accounting);
    for (auto _ : state) {
        const auto load =
            loader.cashbookFirstPage(FinancialYear::startOfDay(fyStart()), FinancialYear::endOfDay(today()));
        check(state, load);
        if (!load.ok() || !load.value->keepsDays()) {
            state.SkipWithError("the cashbook kept no days");
            break;
        }
        int entries = 0;
        for (const CashbookPeriod& p : load.value->periods(SubPeriodMode::Monthly)) entries += p.count;
        g_cashbookMonths[0] = entries;
    }
}
void BM_RawCashbookYearMonthly(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    for (auto _ : state) {
        rawCashbookFirstPage(r, from, end);
        benchmark::DoNotOptimize(r.cashbookDays.touched);
    }
}

// The journal opens on the financial year to date: the period's debits and credits from the running
// totals and the first page of its entries with their lines.
int g_journalEntries[2] = {0, 0};

void BM_JournalYearFirstPage(benchmark::State& state, OpenShop& shop) {
    AccountingService& accounting = services(shop).accounting;
    const QDateTime from = FinancialYear::startOfDay(fyStart()), end = FinancialYear::endOfDay(today());
    for (auto _ : state) {
        benchmark::DoNotOptimize(accounting.getJournalTotals(from, end));
        const AccountingService::EntryPage page = accounting.getJournalEntriesPage(from, end);
        g_journalEntries[0] = int(page.entries.size());
        benchmark::DoNotOptimize(page.entries.data());
    }
}
void BM_RawJournalYearFirstPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    // Column 1 of a row is its entry's id.
    constexpr int kEntryId = 1;
    for (auto _ : state) {
        r.totalsOf(fyStart(), today());
        std::vector<QByteArray> ids;
        r.journalPage.run({vendor(), from, end, qint64(AccountingService::kEntryPageSize + 1)}, &ids, kEntryId);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        g_journalEntries[1] = int(std::min<std::size_t>(ids.size(), std::size_t(AccountingService::kEntryPageSize)));
        benchmark::DoNotOptimize(r.journalPage.touched);
    }
}

// The journal of the financial year to date filtered to one type, as its screen opens it: the
// type's kept days summed by month (its count and sums, and what the summing views show), its
// dates, and its newest page by its index.
const QString kJournalType = QStringLiteral("expense");
int g_typeEntries[2] = {0, 0};

void BM_JournalYearFiltered(benchmark::State& state, OpenShop& shop) {
    AccountingService& accounting = services(shop).accounting;
    const QDateTime from = FinancialYear::startOfDay(fyStart()), end = FinancialYear::endOfDay(today());
    for (auto _ : state) {
        const AccountingService::JournalSummary summary =
            accounting.getJournalSummary(from, end, AccountingService::SumsBy::month, kJournalType);
        if (!summary.daySums) {
            state.SkipWithError("the journal kept no days");
            break;
        }
        const AccountingService::EntryPage page = accounting.getJournalTypePage(kJournalType, from, end, {}, true);
        g_typeEntries[0] = int(page.entries.size());
        benchmark::DoNotOptimize(page.entries.data());
    }
}
// The raw reads of what the whole journal's summary shows: the running totals, the types' counts
// and sums from the kept days by month and type (`sums`, `typeColumn` the column holding the type)
// and each type's two dates.
void rawJournalKeptDays(Raw& r, qint64 from, qint64 end, RawQuery& sums, int typeColumn) {
    r.totalsOf(fyStart(), today());
    std::vector<QByteArray> types;
    sums.run({vendor(), dayKey(fyStart()), dayKey(today())}, &types, typeColumn);
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    for (const QByteArray& type : types) r.journalTypeSpan.run({vendor(), type, from, end});
}
// The type's alone: its kept days by month, its two dates and its page.
void BM_RawJournalYearFiltered(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    constexpr int kEntryId = 1;
    for (auto _ : state) {
        r.journalOneTypeMonths.run({vendor(), dayKey(fyStart()), dayKey(today()), kJournalType.toUtf8()});
        r.journalTypeSpan.run({vendor(), kJournalType.toUtf8(), from, end});
        std::vector<QByteArray> ids;
        r.journalTypePage.run({vendor(), kJournalType.toUtf8(), from, end, qint64(AccountingService::kEntryPageSize)},
                              &ids, kEntryId);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        g_typeEntries[1] = int(ids.size());
        benchmark::DoNotOptimize(r.journalTypePage.touched);
    }
}

// The journal of the financial year to date by months, as its screen shows it: its first page and
// the kept days summed by month and type as they are read.
int g_journalMonthEntries = 0;

void BM_JournalYearMonthly(benchmark::State& state, OpenShop& shop) {
    AccountingService& accounting = services(shop).accounting;
    const QDateTime from = FinancialYear::startOfDay(fyStart()), end = FinancialYear::endOfDay(today());
    for (auto _ : state) {
        const AccountingService::JournalSummary summary =
            accounting.getJournalSummary(from, end, AccountingService::SumsBy::month);
        const auto& sums = summary.daySums;
        if (!sums) {
            state.SkipWithError("the journal kept no days");
            break;
        }
        benchmark::DoNotOptimize(accounting.getJournalEntriesPage(from, end).entries.data());
        std::map<int, int> months;
        for (const JournalEntry& e : *sums) {
            const QDate day = e.entryDate.date();
            months[day.year() * 100 + day.month()] += e.standsFor;
        }
        g_journalMonthEntries = 0;
        for (const auto& [month, count] : months) g_journalMonthEntries += count;
    }
}
void BM_RawJournalYearMonthly(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    for (auto _ : state) {
        rawJournalKeptDays(r, from, end, r.journalTypeMonths, 1);
        r.journalPage.run({vendor(), from, end, qint64(AccountingService::kEntryPageSize + 1)});
        benchmark::DoNotOptimize(r.journalPage.touched);
    }
}

// The journal of the financial year to date searched, as its screen opens the search: the period's
// counts and kept days, then the search's first page newest first, one stretch of the period read
// through the entry-date index with the search tested in the engine and again on its candidates. A
// common query ("payment": every payment received) fills the page within a few hundred entries; a
// rare one ("salary": one wage entry a month) looks through the whole stretch and may show none.
const QString kCommonSearch = QStringLiteral("payment");
const QString kRareSearch = QStringLiteral("salary");
int g_searchEntries[2] = {0, 0};

void journalYearSearch(benchmark::State& state, OpenShop& shop, const QString& query, int& shown) {
    AccountingService& accounting = services(shop).accounting;
    const QDateTime from = FinancialYear::startOfDay(fyStart()), end = FinancialYear::endOfDay(today());
    for (auto _ : state) {
        benchmark::DoNotOptimize(accounting.getJournalSummary(from, end, AccountingService::SumsBy::month));
        const AccountingService::EntryPage page = accounting.getJournalSearchPage({}, query, from, end, {}, true);
        shown = int(page.entries.size());
        benchmark::DoNotOptimize(page.entries.data());
    }
}
void BM_JournalYearSearchCommon(benchmark::State& state, OpenShop& shop) {
    journalYearSearch(state, shop, kCommonSearch, g_searchEntries[0]);
}
void BM_JournalYearSearchRare(benchmark::State& state, OpenShop& shop) {
    journalYearSearch(state, shop, kRareSearch, g_searchEntries[1]);
}
// The raw reads of what a common word's first page shows at most: the running totals and the kept
// days by month, and the period's newest page of entries with their lines. A rare word's first
// page reads what its stretch holds instead: the period's newest entries the search looks through,
// by the entry-date index, narrowed as the engine narrows them (the word in the narration, the
// reference, the type or a line's account name), and the lines of a page of those it keeps.
struct RawJournalNewest {
    explicit RawJournalNewest(OpenShop& shop)
        : page(shop.raw, "SELECT e.*, l.* FROM (SELECT * FROM journal_entries p WHERE p.vendor_id = ?1 AND "
                         "p.is_deleted = 0 AND p.entry_date >= ?2 AND p.entry_date <= ?3 ORDER BY p.entry_date DESC "
                         "LIMIT ?4) e LEFT JOIN journal_entry_lines l ON l.entry_id = e.entry_id ORDER BY "
                         "e.entry_date DESC, e.id"),
          stretch(shop.raw, "SELECT e.*, l.* FROM (SELECT * FROM (SELECT * FROM journal_entries p WHERE p.vendor_id = "
                            "?1 AND p.is_deleted = 0 AND p.entry_date >= ?2 AND p.entry_date <= ?3 ORDER BY "
                            "p.entry_date DESC LIMIT ?4) w WHERE w.narration LIKE ?5 OR w.reference_id LIKE ?5 OR "
                            "w.reference_type LIKE ?5 OR EXISTS (SELECT 1 FROM journal_entry_lines m WHERE m.entry_id "
                            "= w.entry_id AND m.account_name LIKE ?5) LIMIT ?6) e LEFT JOIN journal_entry_lines l ON "
                            "l.entry_id = e.entry_id ORDER BY e.entry_date DESC, e.id") {}
    RawQuery page, stretch;
};
void BM_RawJournalYearSearch(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    RawQuery& page = madeFor<RawJournalNewest>(shop).page;
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    for (auto _ : state) {
        rawJournalKeptDays(r, from, end, r.journalTypeMonths, 1);
        page.run({vendor(), from, end, qint64(AccountingService::kEntryPageSize)});
        benchmark::DoNotOptimize(page.touched);
    }
}
int g_rawRareEntries = 0;
void BM_RawJournalYearSearchRare(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    RawQuery& stretch = madeFor<RawJournalNewest>(shop).stretch;
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(today()));
    const QByteArray like = "%" + kRareSearch.toUtf8() + "%";
    constexpr int kEntryId = 1;
    for (auto _ : state) {
        rawJournalKeptDays(r, from, end, r.journalTypeMonths, 1);
        std::vector<QByteArray> ids;
        stretch.run({vendor(), from, end, qint64(AccountingService::kSearchScan), like,
                     qint64(AccountingService::kEntryPageSize)},
                    &ids, kEntryId);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        g_rawRareEntries = int(ids.size());
        benchmark::DoNotOptimize(stretch.touched);
    }
}

// The account ledger opens on the financial year to date: the accounts, the balance brought down
// and the period's totals, and the first page of the cash account's lines.
QStringList g_ledgerLines[2];

void BM_CashLedger(benchmark::State& state, OpenShop& shop) {
    AccountingService& accounting = services(shop).accounting;
    const QString cash = large_shop::cashAccountId();
    const QDateTime from = FinancialYear::startOfDay(fyStart());
    const QDateTime end = FinancialYear::endOfDay(large_shop::now());
    for (auto _ : state) {
        benchmark::DoNotOptimize(accounting.getActiveAccounts());
        benchmark::DoNotOptimize(accounting.getLedgerTotals(FinancialYear::balanceStart(), from.addMSecs(-1)));
        benchmark::DoNotOptimize(accounting.getLedgerTotals(from, end));
        const AccountingService::LedgerPage page = accounting.getAccountLedgerPage(cash, from, end);
        g_ledgerLines[0].clear();
        for (const AccountingService::LedgerLine& l : page.lines) g_ledgerLines[0] << l.line.lineId;
        benchmark::DoNotOptimize(page.next);
    }
}
void BM_RawCashLedger(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const QByteArray cash = large_shop::cashAccountId().toUtf8();
    const qint64 from = ms(FinancialYear::startOfDay(fyStart())), end = ms(FinancialYear::endOfDay(large_shop::now()));
    // Column 15 of a row is its line's id (after the entry's 14 columns and the line's row id).
    constexpr int kLineId = 15;
    for (auto _ : state) {
        r.accounts.run({vendor()});
        r.balanceTo(fyStart().addDays(-1));
        r.totalsOf(fyStart(), today());
        std::vector<QByteArray> ids;
        r.ledgerPage.run({vendor(), from, end, cash, qint64(AccountingService::kLedgerPageLines + 1)}, &ids, kLineId);
        g_ledgerLines[1].clear();
        for (std::size_t i = 0; i < ids.size() && i < std::size_t(AccountingService::kLedgerPageLines); ++i)
            g_ledgerLines[1] << QString::fromUtf8(ids[i]);
        benchmark::DoNotOptimize(r.ledgerPage.touched);
    }
}

// ---- the GST year ----

int g_gstBills[2] = {0, 0};

void BM_GstYear(benchmark::State& state, OpenShop& shop) {
    GstService& gst = services(shop).gst;
    for (auto _ : state) {
        const GstService::AnnualReport year = gst.generateAnnualReport(FinancialYear::fyYear(today()));
        g_gstBills[0] = year.total.totalInvoices;
        benchmark::DoNotOptimize(year.total.totalTaxableValue);
    }
}
void BM_RawGstYear(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        int bills = 0;
        // The products sold outside GST, once for the year.
        r.nonGst.run({vendor()});
        for (int i = 0; i < 12; ++i) {
            const QDate first = fyStart().addMonths(i);
            const qint64 from = ms(QDateTime(first, QTime(0, 0)));
            const qint64 to = ms(QDateTime(first.addMonths(1), QTime(0, 0))) - 1;
            std::vector<QByteArray> ids, returnIds, productIds;
            bills += int(r.invoices.run({vendor(), from, to}, &ids, 1));
            r.invoiceLines.runIn({vendor()}, ids, kChunk);
            r.returns.run({vendor(), from, to}, &returnIds, 1);
            // The returned lines' products are looked up (column 3 of a return line is its product).
            r.returnLines.runIn({vendor()}, returnIds, kChunk, &productIds, 3);
            r.purchases.run({vendor(), from, to + 1});
            r.products.runIn({vendor()}, productIds, kChunk);
        }
        g_gstBills[1] = bills;
        benchmark::DoNotOptimize(r.invoices.touched);
    }
}

// ---- the daily reports ----

void BM_DailySales(benchmark::State& state, OpenShop& shop) {
    DailySalesService& daily = services(shop).daily;
    for (auto _ : state) benchmark::DoNotOptimize(daily.report(today()));
}
void BM_RawDailySales(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        r.invoices.run({vendor(), ms(DailySalesService::dayStart(today())), ms(DailySalesService::dayEnd(today()))});
        benchmark::DoNotOptimize(r.users.run({vendor()}));
    }
}

void audit(benchmark::State& state, OpenShop& shop, const QDate& first, const QDate& last) {
    UserPerformanceService& performance = services(shop).performance;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            performance.getAllUserPerformance(FinancialYear::startOfDay(first), FinancialYear::endOfDay(last)));
}
// What the audit shows, read raw: the users, the kept sales of the period's days (it runs from a
// first day's midnight to a last day's end, so it has no part day), and each user's counts.
void rawAudit(benchmark::State& state, OpenShop& shop, const QDate& first, const QDate& last) {
    Raw& r = raw(shop);
    const qint64 from = ms(FinancialYear::startOfDay(first)), to = ms(FinancialYear::endOfDay(last));
    const auto dayKey = [](const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); };
    for (auto _ : state) {
        std::vector<QByteArray> users;
        r.activeUsers.run({vendor()}, &users, 1);
        r.keptUserDays.run({vendor(), dayKey(first), dayKey(last)});
        for (const QByteArray& user : users) {
            r.customersBy.run({vendor(), user, from, to});
            r.picked.run({vendor(), user, from, to});
            r.delivered.run({vendor(), user, qint64(storedEnumIndex(InvoiceStatus::delivered)), from, to});
        }
        benchmark::DoNotOptimize(r.keptUserDays.touched);
    }
}
void BM_UserAuditMonth(benchmark::State& state, OpenShop& shop) {
    audit(state, shop, monthStart(), monthStart().addMonths(1).addDays(-1));
}
void BM_RawUserAuditMonth(benchmark::State& state, OpenShop& shop) {
    rawAudit(state, shop, monthStart(), monthStart().addMonths(1).addDays(-1));
}
void BM_UserAuditYear(benchmark::State& state, OpenShop& shop) { audit(state, shop, fyStart(), today()); }
void BM_RawUserAuditYear(benchmark::State& state, OpenShop& shop) { rawAudit(state, shop, fyStart(), today()); }

// ---- the expense list ----

int g_expenses[2] = {0, 0};

void BM_ExpensesYear(benchmark::State& state, OpenShop& shop) {
    ExpensesService& expenses = services(shop).expenses;
    for (auto _ : state) {
        ExpenseListFigures figures(large_shop::now());
        figures.applyPeriod(ExpensePeriod::fy, large_shop::now());
        figures.setLoaded(expenses.getExpenseListBetween(figures.from(), figures.queryEnd(large_shop::now())));
        g_expenses[0] = figures.count();
        benchmark::DoNotOptimize(figures.total());
        benchmark::DoNotOptimize(figures.categoryTotals());
        benchmark::DoNotOptimize(figures.modeTotals());
        benchmark::DoNotOptimize(figures.monthlyTrend());
        benchmark::DoNotOptimize(figures.quarterlyTrend());
        benchmark::DoNotOptimize(figures.dateGroups());
    }
}
void BM_RawExpensesYear(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    ExpenseListFigures figures(large_shop::now());
    figures.applyPeriod(ExpensePeriod::fy, large_shop::now());
    const qint64 from = ms(figures.from()), to = ms(figures.queryEnd(large_shop::now()));
    for (auto _ : state) {
        g_expenses[1] = int(r.expenses.run({vendor(), from, to}));
        benchmark::DoNotOptimize(r.expenses.touched);
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    for (const large_shop::Size& size : benchSizes()) openShop(size);

    // The raw readings of the dashboard and of the GST year take seconds each, against figures of a
    // fraction of a millisecond: one reading of each keeps those ratios what they are and saves
    // a minute and a half of the program's length.
    registerPerSize("BM_RawDashboard", BM_RawDashboard, 1);
    registerPerSize("BM_Dashboard", BM_Dashboard);
    registerPerSize("BM_RawTrialBalance", BM_RawTrialBalance);
    registerPerSize("BM_TrialBalance", BM_TrialBalance);
    registerPerSize("BM_RawIncomeStatementYear", BM_RawIncomeStatementYear);
    registerPerSize("BM_IncomeStatementYear", BM_IncomeStatementYear);
    registerPerSize("BM_RawCashbookYear", BM_RawCashbookYear, 3);
    registerPerSize("BM_CashbookYear", BM_CashbookYear, 3);
    // The figures of a few milliseconds, in rounds of a fifth of a second taken in turns:
    // repetitions of one side taken apart from the other's decided their ratio by the moment each ran.
    registerInTurns("BM_RawCashbookYearFirstPage", BM_RawCashbookYearFirstPage, "BM_CashbookYearFirstPage", BM_CashbookYearFirstPage);
    registerInTurns("BM_RawCashbookYearFiltered", BM_RawCashbookYearFiltered, "BM_CashbookYearFiltered", BM_CashbookYearFiltered);
    registerInTurns("BM_RawCashbookYearSearchCommon", BM_RawCashbookYearSearch<0>, "BM_CashbookYearSearchCommon", BM_CashbookYearSearch<0>);
    registerInTurns("BM_RawCashbookYearSearchRare", BM_RawCashbookYearSearch<1>, "BM_CashbookYearSearchRare", BM_CashbookYearSearch<1>);
    registerInTurns("BM_RawCashbookYearMonthly", BM_RawCashbookYearMonthly, "BM_CashbookYearMonthly", BM_CashbookYearMonthly);
    registerInTurns("BM_RawJournalYearFirstPage", BM_RawJournalYearFirstPage, "BM_JournalYearFirstPage", BM_JournalYearFirstPage);
    registerInTurns("BM_RawJournalYearFiltered", BM_RawJournalYearFiltered, "BM_JournalYearFiltered", BM_JournalYearFiltered);
    registerInTurns("BM_RawJournalYearMonthly", BM_RawJournalYearMonthly, "BM_JournalYearMonthly", BM_JournalYearMonthly);
    registerInTurns("BM_RawJournalYearSearch", BM_RawJournalYearSearch, "BM_JournalYearSearchCommon", BM_JournalYearSearchCommon);
    registerInTurns("BM_RawJournalYearSearchRare", BM_RawJournalYearSearchRare, "BM_JournalYearSearchRare", BM_JournalYearSearchRare);
    registerInTurns("BM_RawCashLedger", BM_RawCashLedger, "BM_CashLedger", BM_CashLedger);
    registerPerSize("BM_RawGstYear", BM_RawGstYear, 1);
    registerPerSize("BM_GstYear", BM_GstYear, 3);
    registerPerSize("BM_RawDailySales", BM_RawDailySales);
    registerPerSize("BM_DailySales", BM_DailySales);
    registerInTurns("BM_RawUserAuditMonth", BM_RawUserAuditMonth, "BM_UserAuditMonth", BM_UserAuditMonth);
    registerInTurns("BM_RawUserAuditYear", BM_RawUserAuditYear, "BM_UserAuditYear", BM_UserAuditYear);
    registerPerSize("BM_RawExpensesYear", BM_RawExpensesYear);
    registerPerSize("BM_ExpensesYear", BM_ExpensesYear);
    RateCollector& rates = runBenchmarks(argc, argv);
    if (!rates.ranAny()) {
        // Only listed, or nothing matched the filter: there are no figures to print.
        closeShops();
        return 0;
    }
    std::printf("\n");
    printShops();
    printPerSize(rates, "The dashboard after sign-in (every figure it shows)", "BM_Dashboard", "BM_RawDashboard", 2.0,
                 1.5);
    printPerSize(rates, "The trial balance of the financial year to date", "BM_TrialBalance", "BM_RawTrialBalance", 2.0,
                 0);
    printPerSize(rates, "The income statement of the financial year", "BM_IncomeStatementYear",
                 "BM_RawIncomeStatementYear", 2.0, 0);
    printPerSize(rates, "The cashbook of the financial year to date", "BM_CashbookYear", "BM_RawCashbookYear", 2.0, 0);
    printPerSize(rates, "The cashbook of the financial year to date as it opens (its first page)",
                 "BM_CashbookYearFirstPage", "BM_RawCashbookYearFirstPage", 2.0, 1.2);
    printPerSize(rates, "The cashbook of the financial year to date filtered to its payments (the filter's first page)",
                 "BM_CashbookYearFiltered", "BM_RawCashbookYearFiltered", 2.0, 1.2);
    printPerSize(rates, "The cashbook of the financial year to date searched for a common text (its first page)",
                 "BM_CashbookYearSearchCommon", "BM_RawCashbookYearSearchCommon", 2.0, 1.2);
    printPerSize(rates, "The cashbook of the financial year to date searched for a rare text (its first step)",
                 "BM_CashbookYearSearchRare", "BM_RawCashbookYearSearchRare", 2.0, 1.2);
    printPerSize(rates, "The cashbook of the financial year to date by months", "BM_CashbookYearMonthly",
                 "BM_RawCashbookYearMonthly", 2.0, 1.2);
    printPerSize(rates, "The journal of the financial year to date as it opens (its first page)",
                 "BM_JournalYearFirstPage", "BM_RawJournalYearFirstPage", 2.0, 1.2);
    printPerSize(rates, "The journal of the financial year to date filtered to one type (the filter's first page)",
                 "BM_JournalYearFiltered", "BM_RawJournalYearFiltered", 2.0, 1.2);
    printPerSize(rates, "The journal of the financial year to date by months", "BM_JournalYearMonthly",
                 "BM_RawJournalYearMonthly", 2.0, 1.2);
    printPerSize(rates, "The journal of the financial year to date searched for a common word (its first page)",
                 "BM_JournalYearSearchCommon", "BM_RawJournalYearSearch", 2.0, 1.2);
    printPerSize(rates, "The journal of the financial year to date searched for a rare word (its first page)",
                 "BM_JournalYearSearchRare", "BM_RawJournalYearSearchRare", 2.0, 1.2);
    printPerSize(rates, "The cash account's ledger as it opens (its first page of the financial year to date)",
                 "BM_CashLedger", "BM_RawCashLedger", 2.0, 1.5);
    printPerSize(rates, "The GST return screen's year", "BM_GstYear", "BM_RawGstYear", 1.5, 0);
    printPerSize(rates, "The daily sales report of a day", "BM_DailySales", "BM_RawDailySales", 2.0, 0);
    printPerSize(rates, "The user performance audit of a month", "BM_UserAuditMonth", "BM_RawUserAuditMonth", 2.0, 0);
    printPerSize(rates, "The user performance audit of the financial year to date", "BM_UserAuditYear",
                 "BM_RawUserAuditYear", 2.0, 0);
    printPerSize(rates, "The expense list of the financial year with its analysis", "BM_ExpensesYear",
                 "BM_RawExpensesYear", 2.0, 0);
    if (g_ledgerLines[0] != g_ledgerLines[1])
        std::printf("the ledger's first page held %d lines, the raw reading %d, not the same (of the last shop run)\n",
                    int(g_ledgerLines[0].size()), int(g_ledgerLines[1].size()));
    if (g_cashbookEntries[0] != g_cashbookEntries[1])
        std::printf("the cashbook's first page held %d entries, the raw reading %d (of the last shop run)\n",
                    g_cashbookEntries[0], g_cashbookEntries[1]);
    if (g_filteredEntries[0] != g_filteredEntries[1])
        std::printf("the cashbook's filtered page held %d entries, the raw reading %d (of the last shop run)\n",
                    g_filteredEntries[0], g_filteredEntries[1]);
    for (int q = 0; q < 2; ++q)
        if (g_searchedEntries[q][0] != g_searchedEntries[q][1])
            std::printf("the cashbook searched for \"%s\" held %d entries, the raw reading %d (of the last shop run)\n",
                        kCashbookSearches[q], g_searchedEntries[q][0], g_searchedEntries[q][1]);
    if (g_journalEntries[0] != g_journalEntries[1])
        std::printf("the journal's first page held %d entries, the raw reading %d (of the last shop run)\n",
                    g_journalEntries[0], g_journalEntries[1]);
    if (g_typeEntries[0] != g_typeEntries[1])
        std::printf("the journal's filtered page held %d entries, the raw reading %d (of the last shop run)\n",
                    g_typeEntries[0], g_typeEntries[1]);
    if (g_typeEntries[0] == 0) std::printf("the journal's filtered page held no entry\n");
    if (g_journalMonthEntries == 0) std::printf("the journal's months counted no entry\n");
    std::printf("the journal's search showed %d entries on its first page for \"%s\" and %d for \"%s\" (of the "
                "last shop run)\n",
                g_searchEntries[0], qPrintable(kCommonSearch), g_searchEntries[1], qPrintable(kRareSearch));
    if (g_searchEntries[1] != g_rawRareEntries)
        std::printf("the journal searched for \"%s\" held %d entries, the raw reading %d (of the last shop run)\n",
                    qPrintable(kRareSearch), g_searchEntries[1], g_rawRareEntries);
    if (g_gstBills[0] != g_gstBills[1])
        std::printf("the GST year counted %d bills, the raw reading %d (of the last shop run)\n", g_gstBills[0],
                    g_gstBills[1]);
    if (g_expenses[0] != g_expenses[1])
        std::printf("the expense list held %d expenses, the raw reading %d (of the last shop run)\n", g_expenses[0],
                    g_expenses[1]);
    closeShops();
    return 0;
}
