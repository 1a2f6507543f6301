// The memory the application takes on the generated shops: the process's peak resident set
// (VmHWM) after opening the shop, once the catalogue search's index is in, and after loading every figure the dashboard shows at sign-in
// (the shop's counts, the expiry alerts, today's and the month's sales, low and out of stock,
// expired batches, what is owed either way, and the sales summary of the last 30 days), measured
// for the small shop and for the large one each in a fresh process of this program, so that one
// shop's peak does not hide the other's. Prints both sizes side by side with the growth; no goal.
//
//   bench_memory                (QUARNO_BENCH_SHOP=small: the small shop only)
//   bench_memory --one=<label>  (the measuring child: one shop, its figures as a line on stdout)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <cstring>
#include <sys/resource.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "database/daos/challan_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/user_dao.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/reports/analytics_service.h"
#include "services/reports/sales_totals.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"

namespace {

// The process's peak and present resident set, in kB, from its status.
std::pair<qint64, qint64> residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = 0, now = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmRSS:")) now = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    if (peak == 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = usage.ru_maxrss;
    }
    return {peak, now};
}

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

// The dashboard's reads, as its load makes them (here one after another), each group followed by
// `mark` with its name, so that the peak after each is seen.
void loadDashboard(OpenShop& shop, const std::function<void(const char*)>& mark) {
    AppDatabase& db = *shop.app;
    const QString v = large_shop::vendorId();
    AccountingService accounting(shop.session);
    JournalBridgeService bridge(accounting);
    FinancialReconciler reconciler(shop.session);
    FinancialService financial(shop.session, reconciler, bridge);
    AnalyticsService analytics(AnalyticsService::Dependencies{
        shop.session, [] { return static_cast<HistoricalJournalSource*>(nullptr); }, [] { return false; },
        std::make_shared<ShopClock>()});
    const QDateTime now = large_shop::now();
    const QDateTime dayStart(now.date(), QTime(0, 0));
    const QDateTime monthFirst(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    double figures = double(db.userDao().getAllUsersForVendor(v).size()) + double(db.productDao().getProductCount(v)) +
                     double(db.productDao().getBatchCount(v)) + double(db.invoiceDao().getInvoiceCount(v)) +
                     double(db.customerDao().getCustomerCount(v)) + double(db.supplierDao().getSupplierCount(v)) +
                     double(db.returnsDao().getSalesReturnCount(v)) + double(db.returnsDao().getPurchaseReturnCount(v)) +
                     double(db.challanDao().getChallanCount(v)) + double(db.invoiceDao().getPaymentCount(v));
    mark("the counts");
    int alerts = 0;
    for (const ExpiryAlertRow& row : db.miscDao().getUnacknowledgedAlerts(v)) {
        if (alerts >= 5) break;
        const auto batch = db.productDao().getBatchById(v, row.batchId);
        if (batch && !batch->isDeleted && batch->quantityAvailable > 0) ++alerts;
    }
    mark("the expiry alerts");
    figures += alerts + salesRevenueInRange(db, v, dayStart, now) + salesRevenueInRange(db, v, monthFirst, now);
    mark("today's and the month's sales");
    figures += double(db.productDao().getLowStockProducts(v, 11).size()) +
               double(db.productDao().getLowStockProducts(v, 1).size());
    mark("low and out of stock");
    figures += double(db.productDao().getExpiredBatches(v, now.toMSecsSinceEpoch()).size());
    mark("expired batches");
    figures += financial.getTotalCustomerReceivables() + financial.getTotalSupplierReceivables() +
               financial.getTotalCustomerPayables() + financial.getTotalSupplierPayables();
    mark("what is owed either way");
    figures += analytics.getSalesSummary(now.addSecs(-30LL * 24 * 3600), now).totalProfit;
    benchmark::DoNotOptimize(figures);
    mark("the sales summary of 30 days");
}

// The child: one shop, its marks as "<start> <opened> <index in> <dashboard> <rss after>" in kB,
// then the opening's seconds, the catalogue search index's bytes and the shop's products.
int measureOne(const QString& label) {
    for (const large_shop::Size& size : benchSizes()) {
        if (size.label() != label) continue;
        large_shop::cached(size); // a first build is not the application's memory
        const qint64 start = residentKb().first;
        QElapsedTimer clock;
        clock.start();
        OpenShop& shop = openShop(size);
        const double openSeconds = double(clock.nsecsElapsed()) / 1e9;
        const qint64 opened = residentKb().first;
        // The index loads in the background from the opening on; its peak is the opening's.
        ProductSearchIndex& index = shop.app->productSearchIndex();
        if (!index.waitUntilReady(std::chrono::minutes(5))) std::fprintf(stderr, "the search index did not load\n");
        const qint64 indexed = residentKb().first;
        const std::size_t indexBytes = index.memoryBytes();
        loadDashboard(shop, [](const char* what) {
            std::printf("step %lld %s\n", static_cast<long long>(residentKb().first), what);
        });
        const auto [loaded, rss] = residentKb();
        std::printf("%lld %lld %lld %lld %lld %.3f %zu %d\n", static_cast<long long>(start),
                    static_cast<long long>(opened), static_cast<long long>(indexed), static_cast<long long>(loaded),
                    static_cast<long long>(rss), openSeconds, indexBytes, size.products);
        return 0;
    }
    std::fprintf(stderr, "no shop %s\n", qPrintable(label));
    return 1;
}

double mb(qint64 kb) { return double(kb) / 1024.0; }

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--one=", 6) == 0) return measureOne(QString::fromLatin1(argv[i] + 6));

    struct Marks {
        QString label;
        qint64 start = 0, opened = 0, indexed = 0, loaded = 0, rss = 0;
        double openSeconds = 0, indexBytes = 0;
        int products = 0;
        std::vector<std::pair<QByteArray, qint64>> steps;
    };
    std::vector<Marks> marks;
    for (const large_shop::Size& size : benchSizes()) {
        // The shop is built (when missing) here, so the child measures only the opening and the reads.
        large_shop::cached(size);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one=") + size.label()});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "measuring the %s shop failed\n", qPrintable(size.label()));
            return 1;
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        const QList<QByteArray> figures = lines.value(lines.size() - 1).split(' ');
        std::vector<std::pair<QByteArray, qint64>> steps;
        for (const QByteArray& line : lines) {
            if (!line.startsWith("step ")) continue;
            const qsizetype space = line.indexOf(' ', 5);
            steps.emplace_back(line.mid(space + 1), line.mid(5, space - 5).toLongLong());
        }
        if (figures.size() != 8) {
            std::fprintf(stderr, "the %s shop's child printed no figures\n", qPrintable(size.label()));
            return 1;
        }
        marks.push_back(Marks{size.label(), figures[0].toLongLong(), figures[1].toLongLong(), figures[2].toLongLong(),
                              figures[3].toLongLong(), figures[4].toLongLong(), figures[5].toDouble(),
                              figures[6].toDouble(), figures[7].toInt(), steps});
    }
    std::printf("Peak resident memory (VmHWM) of a fresh process, MB:\n");
    std::printf("  %-32s", "");
    for (const Marks& m : marks) std::printf("%10s", qPrintable(m.label));
    if (marks.size() > 1) std::printf("%10s", "growth");
    std::printf("\n");
    auto row = [&](const char* what, qint64 Marks::*field) {
        std::printf("  %-32s", what);
        for (const Marks& m : marks) std::printf("%10.1f", mb(m.*field));
        if (marks.size() > 1)
            std::printf("%9.2fx", marks.front().*field > 0 ? double(marks.back().*field) / double(marks.front().*field)
                                                            : 0.0);
        std::printf("\n");
    };
    row("before the shop", &Marks::start);
    row("the shop opened", &Marks::opened);
    row("the catalogue search index in", &Marks::indexed);
    for (std::size_t i = 0; i < marks.front().steps.size(); ++i) {
        std::printf("  %-32s", ("  + " + marks.front().steps[i].first).left(32).constData());
        for (const Marks& m : marks) std::printf("%10.1f", mb(i < m.steps.size() ? m.steps[i].second : 0));
        if (marks.size() > 1 && i < marks.back().steps.size())
            std::printf("%9.2fx", double(marks.back().steps[i].second) / double(marks.front().steps[i].second));
        std::printf("\n");
    }
    row("the dashboard's figures loaded", &Marks::loaded);
    row("resident after (VmRSS)", &Marks::rss);
    std::printf("  (no goal)\n");
    for (const Marks& m : marks)
        std::printf("%s shop: opened in %.1f s; the catalogue search index holds %.1f MB, %.0f bytes per product "
                    "(%d products)\n",
                    qPrintable(m.label), m.openSeconds, m.indexBytes / 1048576.0,
                    m.products > 0 ? m.indexBytes / m.products : 0.0, m.products);
    return 0;
}
