// The figures back-office screens open with, on the generated shops (the small one and the large one
// at its third year), each read through the calls its screen makes, against one raw prepared
// statement per figure reading only what the screen shows (a kept row, an index range, a page):
//   - the dashboard's figures: the shop's counts, the expiry alerts, today's and the month's
//     sales, low and out of stock, the expired batches, what is owed either way;
//   - the products list's first page: the live products' count, the stock-outs, the first page
//     of products by name;
//   - the dues page: the four totals owed and owing, and the first page of customers and of
//     suppliers who owe.
// Each should cost the same at both sizes (growth goal 1.2x) and at most twice its raw statements.
//
//   bench_first_figures [google benchmark flags]   (QUARNO_BENCH_SHOP=small: the small shop only)

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <variant>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "models/enums.h"
#include "models/stored_enum.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/reports/sales_totals.h"
#include "utils/local_time_zone.h"

namespace {

// One prepared statement whose every row and column is read, as any reader of the rows must.
class RawQuery {
public:
    RawQuery(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw prepare failed: %s\n  %s\n", sqlite3_errmsg(db), text.constData());
    }
    ~RawQuery() { sqlite3_finalize(m_stmt); }
    RawQuery(const RawQuery&) = delete;
    RawQuery& operator=(const RawQuery&) = delete;

    // Binds text and whole numbers in order; steps every row; gives the rows read.
    qint64 run(std::initializer_list<std::variant<qint64, QByteArray>> args) {
        int at = 1;
        for (const auto& a : args) {
            if (const auto* n = std::get_if<qint64>(&a))
                sqlite3_bind_int64(m_stmt, at++, *n);
            else {
                const QByteArray& t = std::get<QByteArray>(a);
                sqlite3_bind_text(m_stmt, at++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        qint64 rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c) {
                if (sqlite3_column_type(m_stmt, c) == SQLITE_TEXT)
                    touched += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c)),
                                                 sqlite3_column_bytes(m_stmt, c))
                                   .size();
                else
                    touched += sqlite3_column_double(m_stmt, c);
            }
            ++rows;
        }
        sqlite3_reset(m_stmt);
        return rows;
    }
    double touched = 0;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

const QByteArray& vendor() {
    static const QByteArray v = large_shop::vendorId().toUtf8();
    return v;
}
qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }
qint64 dayKey(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }

// What each figure shows, read the shortest way the file allows.
struct Raw {
    explicit Raw(sqlite3* db)
        : counts(db, QStringLiteral("SELECT kind, row_count FROM kept_row_counts WHERE vendor_id = ?1")),
          alerts(db, QStringLiteral("SELECT * FROM expiry_alerts WHERE vendor_id = ?1 AND is_acknowledged = 0 ORDER BY "
                                    "days_to_expiry ASC LIMIT 5")),
          salesDays(db, QStringLiteral("SELECT revenue_paise FROM kept_sales_days WHERE vendor_id = ?1 AND day "
                                       "BETWEEN ?2 AND ?3")),
          lowStock(db, QStringLiteral("SELECT total_stock FROM products WHERE ") + figure_indexes::kLiveProduct +
                           QStringLiteral(" = 1 AND vendor_id = ?1 AND total_stock < ?2")),
          expired(db, QStringLiteral("SELECT 1 FROM product_batches WHERE ") + figure_indexes::kStockedBatch +
                          QStringLiteral(" = 1 AND vendor_id = ?1 AND status IN ('active', 'cancelled', 'expired') AND "
                                         "expiry_date < ?2 LIMIT 50")),
          balances(db, QStringLiteral("SELECT * FROM kept_party_balances WHERE vendor_id = ?1")),
          stockOuts(db, QStringLiteral("SELECT COUNT(*) FROM products WHERE ") + figure_indexes::kLiveProduct +
                            QStringLiteral(" = 1 AND vendor_id = ?1 AND total_stock = 0")),
          productPage(db, QStringLiteral("SELECT * FROM products WHERE ") + figure_indexes::kLiveProduct +
                              QStringLiteral(" = 1 AND vendor_id = ?1 ORDER BY name LIMIT 20")),
          owingCustomers(db, QStringLiteral("SELECT * FROM customers WHERE ") + figure_indexes::kOwingParty +
                                 QStringLiteral(" = 1 AND vendor_id = ?1 ORDER BY name LIMIT 50")),
          owingSuppliers(db, QStringLiteral("SELECT * FROM suppliers WHERE ") + figure_indexes::kOwingParty +
                                 QStringLiteral(" = 1 AND vendor_id = ?1 ORDER BY name LIMIT 50")) {}
    RawQuery counts, alerts, salesDays, lowStock, expired, balances, stockOuts, productPage, owingCustomers,
        owingSuppliers;
};

template <class T>
T& madeFor(OpenShop& shop) {
    static std::map<OpenShop*, std::unique_ptr<T>> made;
    auto& slot = made[&shop];
    if (!slot) slot = std::make_unique<T>(shop);
    return *slot;
}
struct RawOf : Raw {
    explicit RawOf(OpenShop& shop) : Raw(shop.raw) {}
};
Raw& raw(OpenShop& shop) { return madeFor<RawOf>(shop); }

struct Books {
    explicit Books(OpenShop& shop)
        : accounting(shop.session,
                     AccountingService::Options{[] { return false; },
                                                [] { return static_cast<HistoricalJournalSource*>(nullptr); }}),
          bridge(accounting), reconciler(shop.session), financial(shop.session, reconciler, bridge) {}
    AccountingService accounting;
    JournalBridgeService bridge;
    FinancialReconciler reconciler;
    FinancialService financial;
};
FinancialService& financial(OpenShop& shop) { return madeFor<Books>(shop).financial; }

double owedEitherWay(FinancialService& f) {
    return f.getTotalCustomerReceivables() + f.getTotalSupplierReceivables() + f.getTotalCustomerPayables() +
           f.getTotalSupplierPayables();
}

// ---- the dashboard's figures ----

void BM_DashboardFigures(benchmark::State& state, OpenShop& shop) {
    AppDatabase& db = *shop.app;
    const QString v = large_shop::vendorId();
    const QDateTime now = large_shop::now();
    for (auto _ : state) {
        DashboardReads read = readDashboardFigures(db, v, now);
        read.figures += owedEitherWay(financial(shop));
        benchmark::DoNotOptimize(read.counted);
        benchmark::DoNotOptimize(read.figures);
    }
}
void BM_RawDashboardFigures(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const QDate today = large_shop::now().date();
    for (auto _ : state) {
        r.counts.run({vendor()});
        r.alerts.run({vendor()});
        r.salesDays.run({vendor(), dayKey(today), dayKey(today)});
        r.salesDays.run({vendor(), dayKey(QDate(today.year(), today.month(), 1)), dayKey(today)});
        r.lowStock.run({vendor(), qint64(11)});
        r.expired.run({vendor(), ms(large_shop::now())});
        r.balances.run({vendor()});
        benchmark::DoNotOptimize(r.counts.touched);
    }
}

// ---- the products list's first page ----

void BM_ProductsFirstPage(benchmark::State& state, OpenShop& shop) {
    ProductDao& products = shop.app->productDao();
    const QString v = large_shop::vendorId();
    for (auto _ : state) {
        qint64 figures = products.getProductCount(v) + products.countStockOuts(v);
        figures += qint64(products.getAllProducts(v, 20, 0).size());
        benchmark::DoNotOptimize(figures);
    }
}
void BM_RawProductsFirstPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        r.counts.run({vendor()});
        r.stockOuts.run({vendor()});
        r.productPage.run({vendor()});
        benchmark::DoNotOptimize(r.productPage.touched);
    }
}

// ---- the dues page ----

void BM_DuesPage(benchmark::State& state, OpenShop& shop) {
    AppDatabase& db = *shop.app;
    const QString v = large_shop::vendorId();
    for (auto _ : state) {
        double figures = owedEitherWay(financial(shop));
        figures += double(db.customerDao().getOutstandingCustomers(v, 0).size() +
                          db.supplierDao().getOutstandingSuppliers(v, 0).size());
        benchmark::DoNotOptimize(figures);
    }
}
void BM_RawDuesPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        r.balances.run({vendor()});
        r.owingCustomers.run({vendor()});
        r.owingSuppliers.run({vendor()});
        benchmark::DoNotOptimize(r.owingCustomers.touched);
    }
}

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    for (const large_shop::Size& size : benchSizes()) openShop(size);

    registerPerSize("BM_RawDashboardFigures", BM_RawDashboardFigures);
    registerPerSize("BM_DashboardFigures", BM_DashboardFigures);
    registerPerSize("BM_RawProductsFirstPage", BM_RawProductsFirstPage);
    registerPerSize("BM_ProductsFirstPage", BM_ProductsFirstPage);
    registerPerSize("BM_RawDuesPage", BM_RawDuesPage);
    registerPerSize("BM_DuesPage", BM_DuesPage);
    RateCollector& rates = runBenchmarks(argc, argv);
    if (!rates.ranAny()) {
        closeShops();
        return 0;
    }
    std::printf("\n");
    printShops();
    printPerSize(rates, "The dashboard's figures", "BM_DashboardFigures", "BM_RawDashboardFigures", 2.0, 1.2);
    printPerSize(rates, "The products list's first page", "BM_ProductsFirstPage", "BM_RawProductsFirstPage", 2.0, 1.2);
    printPerSize(rates, "The dues page", "BM_DuesPage", "BM_RawDuesPage", 2.0, 1.2);
    closeShops();
    return 0;
}
