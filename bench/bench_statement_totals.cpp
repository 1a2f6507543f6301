// The statements' balances on the generated shops (the small one and the large one at its third
// year): a balance to date (every account's totals from 1 January 2000 to the end of today), the
// balance sheet's monthly view of the financial year (twelve balances to date) and the cashbook of
// the last whole month (its opening balances and its entries), through the books service, each
// against raw prepared statements reading the same rows (the running totals of all time less those
// after the day, the month's entries and lines) on the same file in the same run. Also timed:
// the one grouped SELECT over every journal line that a balance to date was before the running
// totals, whose figures the service's must equal to the paisa (checked once, outside the timing).
// Prints both sizes, the ratios (goal <= 2) and the growth from the small shop to the large (goal
// <= 1.5 for the balance to date and the month's cashbook).
//
//   bench_statement_totals [google benchmark flags]   (QUARNO_BENCH_SHOP=small: the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "services/books/accounting_service.h"
#include "services/statements/balance_sheet.h"
#include "services/statements/financial_year.h"
#include "services/statements/statement_loader.h"
#include "utils/local_time_zone.h"

namespace {

using Totals = std::map<QString, std::pair<double, double>>;

qint64 dayKey(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }
qint64 monthKey(const QDate& d) { return qint64(d.year()) * 100 + d.month(); }

// A month's cashbook reads the entries of the month with their lines, in one statement as the
// service does: the same rows, plainly.
struct RawMonth {
    sqlite3_stmt* entries = nullptr;
    explicit RawMonth(sqlite3* db) {
        sqlite3_prepare_v2(db,
                           "SELECT e.*, l.* FROM journal_entries e LEFT JOIN journal_entry_lines l ON l.entry_id = "
                           "e.entry_id WHERE e.vendor_id = ?1 AND e.is_deleted = 0 AND e.entry_date >= ?2 AND "
                           "e.entry_date <= ?3 ORDER BY e.entry_date, e.id",
                           -1, &entries, nullptr);
    }
    ~RawMonth() { sqlite3_finalize(entries); }
    static qint64 stepAll(sqlite3_stmt* statement, const QDate& first, const QDate& last) {
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        sqlite3_bind_text(statement, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, FinancialYear::startOfDay(first).toMSecsSinceEpoch());
        sqlite3_bind_int64(statement, 3, FinancialYear::endOfDay(last).toMSecsSinceEpoch());
        qint64 rows = 0;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
            ++rows;
        }
        sqlite3_reset(statement);
        return rows;
    }
};

// The same reads as the service, straight from the engine: for a balance from 1 January 2000 to the
// end of `last`, the running totals of all time less those of the days after it in its month and of
// the months after.
struct RawBalance {
    sqlite3_stmt* totals = nullptr;
    sqlite3_stmt* everyLine = nullptr;

    explicit RawBalance(sqlite3* db) {
        sqlite3_prepare_v2(db,
                           "SELECT account_id, SUM(d), SUM(c), SUM(n) FROM (SELECT account_id, debit_paise AS d, "
                           "credit_paise AS c, line_count AS n FROM journal_running_totals WHERE vendor_id = ?1 AND "
                           "period = 0 UNION ALL SELECT account_id, -debit_paise, -credit_paise, -line_count FROM "
                           "journal_running_totals WHERE vendor_id = ?1 AND period > ?2 AND period <= ?3 UNION ALL "
                           "SELECT account_id, -debit_paise, -credit_paise, -line_count FROM journal_running_totals "
                           "WHERE vendor_id = ?1 AND period > ?4 AND period <= 999999) GROUP BY account_id",
                           -1, &totals, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT l.account_id, SUM(l.debit_amount), SUM(l.credit_amount) FROM journal_entries e "
                           "JOIN journal_entry_lines l ON l.entry_id = e.entry_id WHERE e.vendor_id = ?1 AND "
                           "e.is_deleted = 0 AND e.entry_date >= ?2 AND e.entry_date <= ?3 GROUP BY l.account_id",
                           -1, &everyLine, nullptr);
    }
    ~RawBalance() {
        sqlite3_finalize(totals);
        sqlite3_finalize(everyLine);
    }

    Totals balanceTo(const QDate& last) {
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        sqlite3_bind_text(totals, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(totals, 2, dayKey(last));
        sqlite3_bind_int64(totals, 3, dayKey(QDate(last.year(), last.month(), last.daysInMonth())));
        sqlite3_bind_int64(totals, 4, monthKey(last));
        Totals out;
        while (sqlite3_step(totals) == SQLITE_ROW) {
            if (sqlite3_column_int64(totals, 3) <= 0) continue;
            out[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(totals, 0)))] = {
                double(sqlite3_column_int64(totals, 1)) / 100.0, double(sqlite3_column_int64(totals, 2)) / 100.0};
        }
        sqlite3_reset(totals);
        return out;
    }

    Totals summedFromEveryLine(const QDate& last) {
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        sqlite3_bind_text(everyLine, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(everyLine, 2, FinancialYear::balanceStart().toMSecsSinceEpoch());
        sqlite3_bind_int64(everyLine, 3, FinancialYear::endOfDay(last).toMSecsSinceEpoch());
        Totals out;
        while (sqlite3_step(everyLine) == SQLITE_ROW)
            out[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(everyLine, 0)))] = {
                sqlite3_column_double(everyLine, 1), sqlite3_column_double(everyLine, 2)};
        sqlite3_reset(everyLine);
        return out;
    }
};

struct RawBalanceOf : RawBalance {
    explicit RawBalanceOf(OpenShop& shop) : RawBalance(shop.raw) {}
};
RawBalance& rawOf(OpenShop& shop) { return madeFor<RawBalanceOf>(shop); }

struct AccountingOf : AccountingService {
    explicit AccountingOf(OpenShop& shop) : AccountingService(shop.session) {}
};
AccountingService& accountingOf(OpenShop& shop) { return madeFor<AccountingOf>(shop); }

struct RawMonthOf : RawMonth {
    explicit RawMonthOf(OpenShop& shop) : RawMonth(shop.raw) {}
};
RawMonth& rawMonthOf(OpenShop& shop) { return madeFor<RawMonthOf>(shop); }

QDate today() { return large_shop::now().date(); }
// The last whole month, which both shops traded through alike.
QDate monthStart() { return QDate(today().year(), today().month(), 1).addMonths(-1); }

// The financial year's month ends, as the monthly view takes them.
std::vector<QDate> monthEnds() {
    const QDate start(FinancialYear::fyYear(today()), 4, 1);
    std::vector<QDate> out;
    for (const auto& [label, at] : BalanceSheet::snapshotDates(SubPeriodMode::Monthly, FinancialYear::startOfDay(start),
                                                               FinancialYear::endOfDay(start.addYears(1).addDays(-1))))
        out.push_back(at.date());
    return out;
}

void BM_BalanceToDate(benchmark::State& state, OpenShop& shop) {
    AccountingService& accounting = accountingOf(shop);
    for (auto _ : state)
        benchmark::DoNotOptimize(accounting.getLedgerTotals(FinancialYear::balanceStart(), FinancialYear::endOfDay(today())));
}

void BM_RawBalanceToDate(benchmark::State& state, OpenShop& shop) {
    RawBalance& raw = rawOf(shop);
    for (auto _ : state) benchmark::DoNotOptimize(raw.balanceTo(today()));
}

void BM_EveryLineGrouped(benchmark::State& state, OpenShop& shop) {
    RawBalance& raw = rawOf(shop);
    for (auto _ : state) benchmark::DoNotOptimize(raw.summedFromEveryLine(today()));
}

void BM_BalanceSheetMonthly(benchmark::State& state, OpenShop& shop) {
    AccountingService& accounting = accountingOf(shop);
    StatementLoader loader(accounting);
    const std::vector<Account> accounts = accounting.getAllAccounts();
    const QDate start(FinancialYear::fyYear(today()), 4, 1);
    for (auto _ : state) {
        const auto load = loader.balanceSheetSnapshots(SubPeriodMode::Monthly, FinancialYear::startOfDay(start),
                                                       FinancialYear::endOfDay(start.addYears(1).addDays(-1)), accounts);
        if (!load.ok()) state.SkipWithError(load.error.toUtf8().constData());
        benchmark::DoNotOptimize(load);
    }
}

void BM_RawBalanceSheetMonthly(benchmark::State& state, OpenShop& shop) {
    RawBalance& raw = rawOf(shop);
    const std::vector<QDate> dates = monthEnds();
    for (auto _ : state)
        for (const QDate& d : dates) benchmark::DoNotOptimize(raw.balanceTo(d));
}

void BM_CashbookMonth(benchmark::State& state, OpenShop& shop) {
    StatementLoader loader(accountingOf(shop));
    const QDate first = monthStart();
    for (auto _ : state) {
        const auto load = loader.cashbook(FinancialYear::startOfDay(first),
                                          FinancialYear::endOfDay(first.addMonths(1).addDays(-1)));
        if (!load.ok()) state.SkipWithError(load.error.toUtf8().constData());
        benchmark::DoNotOptimize(load);
    }
}

void BM_RawCashbookMonth(benchmark::State& state, OpenShop& shop) {
    RawBalance& raw = rawOf(shop);
    RawMonth& month = rawMonthOf(shop);
    const QDate first = monthStart();
    const QDate last = first.addMonths(1).addDays(-1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.balanceTo(first.addDays(-1)));
        benchmark::DoNotOptimize(RawMonth::stepAll(month.entries, first, last));
    }
}

// The service's balance to date against the grouped SELECT of every line, to the paisa.
bool figuresAgree(OpenShop& shop) {
    const Totals service =
        accountingOf(shop).getLedgerTotals(FinancialYear::balanceStart(), FinancialYear::endOfDay(today()));
    const Totals lines = rawOf(shop).summedFromEveryLine(today());
    bool agree = service.size() == lines.size() && !lines.empty();
    for (const auto& [account, pair] : lines) {
        const auto found = service.find(account);
        if (found == service.end() || std::llround(found->second.first * 100) != std::llround(pair.first * 100) ||
            std::llround(found->second.second * 100) != std::llround(pair.second * 100))
            agree = false;
    }
    return agree;
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    bool agree = true;
    for (const large_shop::Size& size : benchSizes()) {
        const bool ok = figuresAgree(openShop(size));
        std::printf("%s shop: the balance to date %s the grouped SELECT of every line\n",
                    qPrintable(size.label()), ok ? "equals" : "DIFFERS FROM");
        agree = agree && ok;
    }
    // Each figure and its raw reading in turns, round by round, so that their ratio and growth are
    // taken between readings made moments apart.
    registerInTurns("BM_RawBalanceToDate", BM_RawBalanceToDate, "BM_BalanceToDate", BM_BalanceToDate, 0.5);
    registerInTurns("BM_RawBalanceSheetMonthly", BM_RawBalanceSheetMonthly, "BM_BalanceSheetMonthly",
                    BM_BalanceSheetMonthly, 0.5);
    registerInTurns("BM_RawCashbookMonth", BM_RawCashbookMonth, "BM_CashbookMonth", BM_CashbookMonth, 0.5);
    registerPerSize("BM_EveryLineGrouped", BM_EveryLineGrouped, 1);
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\n");
    printShops();
    printPerSize(rates, "A balance to date (1 January 2000 to the end of today)", "BM_BalanceToDate",
                 "BM_RawBalanceToDate", 2.0, 1.5);
    printPerSize(rates, "The balance sheet's monthly view (twelve balances to date)", "BM_BalanceSheetMonthly",
                 "BM_RawBalanceSheetMonthly", 2.0, 0);
    printPerSize(rates, "The cashbook of the last whole month", "BM_CashbookMonth", "BM_RawCashbookMonth", 2.0, 1.5);
    for (const large_shop::Size& size : benchSizes())
        std::printf("  (%s shop: the grouped SELECT of every journal line takes %.1f ms)\n", qPrintable(size.label()),
                    rates.value("BM_EveryLineGrouped/" + size.label().toStdString(), "real_time"));
    return agree ? 0 : 1;
}
