// The GST figures of a financial year as the GST return screen asks for them: the annual report of
// the current financial year, read month by month from each generated shop (the small one and the
// large one at its third year) — against reading the same bill, line and batch rows of each month with
// plain prepared statements on the same file in the same run (the reading alone). The report must
// count as many bills as the reading finds. Prints both times at each size, their ratio (goal: at
// most 1.5, the figures costing little beside the reading) and how the report's time grew from the
// small shop to the large one.
//
// Then the year as it opens once its months are kept and a bill of one past month has changed since
// (only that month is read again; goal: at most 1.2x growth), and the return screen's month, the
// current one, after a bill of it changed, against the raw reading of that month's rows.
//
// The reports keep their months' figures in the shop's file, so they run on a copy of each shop.
//
//   bench_gst_report [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "models/vendor.h"
#include "services/reports/gst_service.h"
#include "services/statements/financial_year.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"

namespace {

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

int financialYear() { return FinancialYear::fyYear(large_shop::now().date()); }

// The reports over a copy of the shop (they write their kept months into it).
struct GstShop {
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<GstService> gst;
};

GstShop& gstShopOf(OpenShop& shop) {
    static std::map<std::string, std::unique_ptr<GstShop>> made;
    auto& slot = made[shop.built.size.label().toStdString()];
    if (!slot) {
        slot = std::make_unique<GstShop>();
        const ShopCopy& copy = shopCopy(shop.built.size);
        slot->app = std::make_unique<AppDatabase>(
            large_shop::vendorId(), copy.folder, [](const QString&) { return large_shop::passphrase(); },
            [] { return large_shop::now(); });
        AppDatabase* app = slot->app.get();
        app->connection();
        GstService::Dependencies d;
        d.session = large_shop::sessionOver(*app);
        d.currentVendor = [app]() -> std::optional<Vendor> {
            const auto row = app->vendorDao().getVendorById(large_shop::vendorId());
            if (!row) return std::nullopt;
            return VendorRowMapper::toModel(*row);
        };
        d.history = [] { return static_cast<HistoricalJournalSource*>(nullptr); };
        d.isOnline = [] { return false; };
        d.deviceClock = std::make_shared<ShopClock>();
        slot->gst = std::make_unique<GstService>(std::move(d));
    }
    return *slot;
}

// The first and last moment of a local month, in milliseconds.
std::pair<qint64, qint64> monthRange(int month, int year) {
    const QDate first(year, month, 1);
    return {QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch(),
            QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59, 999)).toMSecsSinceEpoch()};
}

// An edit of one bill of the month (its internal note), as a correction made on the counter would be.
void touchABillOf(AppDatabase& app, int month, int year) {
    static int edits = 0;
    const auto [from, to] = monthRange(month, year);
    app.writerConnection().execute(
        QStringLiteral("UPDATE invoices SET internal_notes = ? WHERE id = (SELECT id FROM invoices WHERE vendor_id = ? "
                       "AND invoice_date BETWEEN ? AND ? LIMIT 1)"),
        {QStringLiteral("checked %1").arg(++edits), large_shop::vendorId(), from, to});
}

// The bills each way counted, by shop.
std::map<std::string, int> g_serviceInvoices, g_rawInvoices;
// The months the year with one changed read again, and the months of the year holding bills, by shop.
std::map<std::string, int> g_monthsRead, g_monthsWithBills;

void BM_AnnualReportThroughService(benchmark::State& state, OpenShop& shop) {
    GstShop& g = gstShopOf(shop);
    for (auto _ : state) {
        state.PauseTiming();
        KeptGstMonthsDao(*g.app).forget(); // every month worked from its documents
        state.ResumeTiming();
        const GstService::AnnualReport year = g.gst->generateAnnualReport(financialYear());
        g_serviceInvoices[shop.built.size.label().toStdString()] = year.total.totalInvoices;
        benchmark::DoNotOptimize(year.total.totalTaxableValue);
    }
    state.SetItemsProcessed(state.iterations());
}

// The year once kept, after a bill of last month (a past one, with bills at either size) was corrected.
void BM_AnnualReportOneMonthChanged(benchmark::State& state, OpenShop& shop) {
    GstShop& g = gstShopOf(shop);
    g.gst->generateAnnualReport(financialYear());
    const QDate last = large_shop::now().date().addMonths(-1);
    for (auto _ : state) {
        state.PauseTiming();
        touchABillOf(*g.app, last.month(), last.year());
        state.ResumeTiming();
        const GstService::AnnualReport year = g.gst->generateAnnualReport(financialYear());
        g_monthsRead[shop.built.size.label().toStdString()] = year.monthsRead;
        g_monthsWithBills[shop.built.size.label().toStdString()] =
            int(std::count_if(year.months.begin(), year.months.end(),
                              [](const GstReportData& m) { return m.totalInvoices > 0; }));
        benchmark::DoNotOptimize(year.total.totalTaxableValue);
    }
    state.SetItemsProcessed(state.iterations());
}

// The return screen's month as it opens: the current month, a bill of which changed since it was last
// worked.
void BM_ScreenMonthThroughService(benchmark::State& state, OpenShop& shop) {
    GstShop& g = gstShopOf(shop);
    const QDate today = large_shop::now().date();
    for (auto _ : state) {
        state.PauseTiming();
        touchABillOf(*g.app, today.month(), today.year());
        state.ResumeTiming();
        const GstReportData month = g.gst->generateMonthlyReport(today.month(), today.year());
        benchmark::DoNotOptimize(month.totalTaxableValue);
    }
    state.SetItemsProcessed(state.iterations());
}

// Touches every column of the current row as its kind says, as any reader of the row must.
double readRow(sqlite3_stmt* stmt) {
    double touched = 0;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            touched += double(sqlite3_column_int64(stmt, c));
            break;
        case SQLITE_FLOAT:
            touched += sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
            touched += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                         sqlite3_column_bytes(stmt, c))
                           .size();
            break;
        default:
            break;
        }
    }
    return touched;
}

// Each month's bills, their lines (ids in chunks of 500) and batches, with plain prepared statements;
// gives the bills read (-1 when a statement cannot be prepared).
int readMonthsRaw(sqlite3* db, const std::vector<QDate>& months, double& touched) {
    sqlite3_stmt* invoices = nullptr;
    sqlite3_stmt* batches = nullptr;
    QByteArray linesSql = "SELECT * FROM invoice_line_items WHERE vendor_id = ? AND invoice_id IN (?";
    for (int i = 1; i < 500; ++i) linesSql += ",?";
    linesSql += ")";
    sqlite3_stmt* lines = nullptr;
    const auto finish = [&] {
        sqlite3_finalize(invoices);
        sqlite3_finalize(lines);
        sqlite3_finalize(batches);
    };
    if (sqlite3_prepare_v2(db,
                           "SELECT * FROM invoices WHERE vendor_id = ? AND is_deleted = 0 AND invoice_date BETWEEN ? "
                           "AND ? AND status NOT IN (0, 10)",
                           -1, &invoices, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, linesSql.constData(), -1, &lines, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT * FROM product_batches WHERE vendor_id = ? AND is_deleted = 0 AND received_date "
                           "BETWEEN ? AND ?",
                           -1, &batches, nullptr) != SQLITE_OK) {
        finish();
        return -1;
    }
    const QByteArray vendor = large_shop::vendorId().toUtf8();
    int idColumn = -1;
    for (int c = 0; c < sqlite3_column_count(invoices); ++c)
        if (std::strcmp(sqlite3_column_name(invoices, c), "invoice_id") == 0) idColumn = c;
    int count = 0;
    for (const QDate& m : months) {
        const auto [from, to] = monthRange(m.month(), m.year());
        std::vector<QByteArray> ids;
        sqlite3_bind_text(invoices, 1, vendor.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(invoices, 2, from);
        sqlite3_bind_int64(invoices, 3, to);
        while (sqlite3_step(invoices) == SQLITE_ROW) {
            touched += readRow(invoices);
            ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(invoices, idColumn)));
            ++count;
        }
        sqlite3_reset(invoices);
        for (size_t start = 0; start < ids.size(); start += 500) {
            sqlite3_bind_text(lines, 1, vendor.constData(), -1, SQLITE_STATIC);
            for (size_t k = 0; k < 500; ++k) {
                if (start + k < ids.size())
                    sqlite3_bind_text(lines, int(k) + 2, ids[start + k].constData(), -1, SQLITE_STATIC);
                else
                    sqlite3_bind_null(lines, int(k) + 2);
            }
            while (sqlite3_step(lines) == SQLITE_ROW) touched += readRow(lines);
            sqlite3_reset(lines);
        }
        sqlite3_bind_text(batches, 1, vendor.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(batches, 2, from);
        sqlite3_bind_int64(batches, 3, to);
        while (sqlite3_step(batches) == SQLITE_ROW) touched += readRow(batches);
        sqlite3_reset(batches);
    }
    finish();
    return count;
}

std::vector<QDate> yearMonths() {
    std::vector<QDate> out;
    const int fy = financialYear();
    for (int i = 0; i < 12; ++i) {
        const int month = (3 + i) % 12 + 1;
        out.emplace_back(month >= 4 ? fy : fy + 1, month, 1);
    }
    return out;
}

void BM_AnnualRowsRaw(benchmark::State& state, OpenShop& shop) {
    double touched = 0;
    for (auto _ : state) {
        const int count = readMonthsRaw(shop.raw, yearMonths(), touched);
        if (count < 0) {
            state.SkipWithError(sqlite3_errmsg(shop.raw));
            return;
        }
        g_rawInvoices[shop.built.size.label().toStdString()] = count;
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(state.iterations());
}

// The current month's rows alone, read the same way.
void BM_ScreenMonthRowsRaw(benchmark::State& state, OpenShop& shop) {
    const QDate today = large_shop::now().date();
    double touched = 0;
    for (auto _ : state) {
        if (readMonthsRaw(shop.raw, {QDate(today.year(), today.month(), 1)}, touched) < 0) {
            state.SkipWithError(sqlite3_errmsg(shop.raw));
            return;
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    // A year's reading takes seconds on these shops, so each is timed once.
    registerPerSize("BM_AnnualRowsRaw", BM_AnnualRowsRaw, 1);
    registerPerSize("BM_AnnualReportThroughService", BM_AnnualReportThroughService, 1);
    // The figures with a growth goal in rounds, the two shops (and the month's raw reading) in turns,
    // so that their growth is taken between readings made moments apart.
    for (int round = 0; round < kRepetitions; ++round)
        for (const large_shop::Size& size : benchSizes())
            registerRound("BM_AnnualReportOneMonthChanged", size, round,
                          [size](benchmark::State& s) { BM_AnnualReportOneMonthChanged(s, openShop(size)); }, 0.2);
    registerInTurns("BM_ScreenMonthRowsRaw", BM_ScreenMonthRowsRaw, "BM_ScreenMonthThroughService",
                    BM_ScreenMonthThroughService);
    RateCollector& rates = runBenchmarks(argc, argv);
    int failed = 0;
    for (const auto& [label, counted] : g_serviceInvoices)
        if (counted != g_rawInvoices[label] || counted == 0) {
            std::fprintf(stderr, "%s shop: the report counted %d bills, the raw reading %d\n", label.c_str(), counted,
                         g_rawInvoices[label]);
            failed = 1;
        }
    std::printf("\n");
    printPerSize(rates, "The annual GST report of the current financial year against the raw reading of its rows",
                 "BM_AnnualReportThroughService", "BM_AnnualRowsRaw", 1.5, 0);
    // Beside the raw reading of the whole year: what the kept months save.
    printPerSize(rates, "The year once kept, with one past month changed, against the raw reading of the year's rows",
                 "BM_AnnualReportOneMonthChanged", "BM_AnnualRowsRaw", 1.0, 1.2);
    for (const auto& [label, read] : g_monthsRead) {
        std::printf("  %s shop: the year read %d month(s) again, of %d holding bills\n", label.c_str(), read,
                    g_monthsWithBills[label]);
        if (read != 1) failed = 1;
    }
    printPerSize(rates, "The return screen's month, changed since last worked, against the raw reading of its rows",
                 "BM_ScreenMonthThroughService", "BM_ScreenMonthRowsRaw", 2, 1.2);
    printShops();
    return failed;
}
