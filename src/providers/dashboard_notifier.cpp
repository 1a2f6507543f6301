#include "providers/dashboard_notifier.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <tuple>

#include "database/app_database.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/report_reads.h"
#include "database/mappers/product_mapper.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "services/books/financial_service.h"
#include "services/reports/sales_totals.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/vendor_service.h"
#include "utils/clock.h"
#include "utils/error_handler.h"
#include "utils/error_text.h"
#include "utils/system_time.h"

namespace {

// Runs every read at once on the global pool and waits for all of them; the first failure, in the
// order given, is thrown once they have all ended, so nothing is left running against the figures.
void runTogether(const std::vector<std::function<void()>>& reads) {
    std::vector<std::exception_ptr> failures(reads.size());
    std::vector<QFuture<void>> running;
    running.reserve(reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        running.push_back(QtConcurrent::run([&reads, &failures, i] {
            // The figures read beside the counter's bills, never waiting for them.
            const ReportReads reportReads;
            try {
                reads[i]();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }));
    }
    for (QFuture<void>& read : running) read.waitForFinished();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

} // namespace

DashboardState DashboardState::defaults(const QDateTime& now) {
    DashboardState state;
    state.startDate = now.addSecs(-kRangeSecs);
    state.endDate = now;
    return state;
}

namespace {

// The basic figures; without `history`, those the page shows but the month's sales, and of the
// counts only the products' (an index's range or a kept count either way).
DashboardNotifier::Basic readBasic(AppContext& context, bool history) {
    const QString vendorId = context.auth().currentVendorId();
    DatabaseService& database = context.database();
    const std::shared_ptr<AppDatabase> db = database.db();
    FinancialService& financial = context.books().financial();
    // Bills are dated by the server-corrected clock, so the day, the month and "now" are read from it.
    const QDateTime now = context.systemTime().now();
    const QDateTime dayStart(now.date(), QTime(0, 0));
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));

    DashboardNotifier::Basic basic;
    double customerReceivables = 0, supplierReceivables = 0, customerPayables = 0, supplierPayables = 0;
    runTogether({
        [&] {
            if (!history) {
                const QString products = QStringLiteral("products");
                basic.stats.insert(products, KeptTotalsDao(*db).rowCount(vendorId, products));
                return;
            }
            for (const auto& [key, count] : database.getDatabaseStats(vendorId)) basic.stats.insert(key, count);
        },
        [&] {
            // An alert outlives its batch's stock: a batch written off (or sold out, or gone) since
            // has nothing left to watch, and "-1 days left" on the shelf would be untrue.
            for (const ExpiryAlertRow& row : db->miscDao().getUnacknowledgedAlerts(vendorId)) {
                if (basic.alerts.size() >= std::size_t(DashboardState::kAlertCount)) break;
                const auto batch = db->productDao().getBatchById(vendorId, row.batchId);
                if (!batch || batch->isDeleted || batch->status != QLatin1String("active") ||
                    batch->quantityAvailable <= 0)
                    continue;
                basic.alerts.push_back(ExpiryAlertRowMapper::toModel(row));
                const auto product = db->productDao().getProductById(vendorId, row.productId);
                basic.alertProducts << (product ? product->name : QString());
            }
        },
        [&] { basic.todayRevenue = salesRevenueInRange(*db, vendorId, dayStart, now); },
        [&] {
            if (history) basic.monthRevenue = salesRevenueInRange(*db, vendorId, monthStart, now);
        },
        [&] {
            // One reading of the catalogue for both counts.
            std::tie(basic.lowStockCount, basic.outOfStockCount) = db->productDao().countLowAndOutOfStockProducts(
                vendorId, DashboardState::kLowStockBelow, DashboardState::kOutOfStockBelow);
        },
        [&] {
            basic.expiredCount =
                db->productDao().countExpiredBatchesOnFirstPage(vendorId, now.toMSecsSinceEpoch());
        },
        [&] { customerReceivables = financial.getTotalCustomerReceivables(); },
        [&] { supplierReceivables = financial.getTotalSupplierReceivables(); },
        [&] { customerPayables = financial.getTotalCustomerPayables(); },
        [&] { supplierPayables = financial.getTotalSupplierPayables(); },
    });
    basic.totalReceivables = customerReceivables + supplierReceivables;
    basic.totalPayables = customerPayables + supplierPayables;
    return basic;
}

} // namespace

DashboardNotifier::Basic DashboardNotifier::fetchBasic(AppContext& context) { return readBasic(context, true); }

DashboardNotifier::Analytics DashboardNotifier::fetchAnalytics(AppContext& context, const QDateTime& from,
                                                               const QDateTime& to) {
    Analytics analytics;
    SalesAnalytics* sales = context.home().salesAnalytics();
    VendorService& vendors = context.vendors();
    runTogether({
        [&] {
            if (sales) analytics.salesSummary = sales->getSalesSummary(from, to);
        },
        [&] { analytics.currentVendor = vendors.getCurrentVendor(); },
    });
    return analytics;
}

std::optional<DashboardState> DashboardNotifier::loadBeforeTheHistory(AppContext& context, const DashboardState& base) {
    {
        const ReportReads reportReads;
        if (KeptTotalsDao(*context.database().db()).allFilled()) return std::nullopt;
    }
    const Basic basic = readBasic(context, false);
    DashboardState state = base;
    state.stats = basic.stats;
    state.alerts = basic.alerts;
    state.alertProducts = basic.alertProducts;
    state.todayRevenue = basic.todayRevenue;
    state.monthRevenue = 0.0;
    state.totalReceivables = basic.totalReceivables;
    state.totalPayables = basic.totalPayables;
    state.lowStockCount = basic.lowStockCount;
    state.outOfStockCount = basic.outOfStockCount;
    state.expiredCount = basic.expiredCount;
    state.historyPending = true;
    return state;
}

DashboardState DashboardNotifier::loadAll(AppContext& context, const DashboardState& base) {
    const Basic basic = fetchBasic(context);
    Analytics analytics = fetchAnalytics(context, base.startDate, base.endDate);
    DashboardState state = base;
    state.stats = basic.stats;
    state.alerts = basic.alerts;
    state.alertProducts = basic.alertProducts;
    state.todayRevenue = basic.todayRevenue;
    state.monthRevenue = basic.monthRevenue;
    state.totalReceivables = basic.totalReceivables;
    state.totalPayables = basic.totalPayables;
    state.lowStockCount = basic.lowStockCount;
    state.outOfStockCount = basic.outOfStockCount;
    state.expiredCount = basic.expiredCount;
    if (analytics.salesSummary) state.salesSummary = analytics.salesSummary;
    if (analytics.currentVendor) state.currentVendor = std::move(analytics.currentVendor);
    state.historyPending = false;
    return state;
}

DashboardNotifier::DashboardNotifier(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

void DashboardNotifier::ensureLoaded() {
    if (m_phase != Phase::notRead) return;
    m_reloadingShown = false;
    startLoad(DashboardState::defaults(m_context.clock().now()));
}

void DashboardNotifier::refresh() {
    m_reloadingShown = false;
    const DashboardState base = m_value ? *m_value : DashboardState::defaults(m_context.clock().now());
    startLoad(base);
}

void DashboardNotifier::invalidate() {
    if (m_phase == Phase::notRead) return; // nothing read yet: the first read loads
    m_shownBefore = isReloadingShown() ? m_shownBefore : m_phase;
    m_reloadingShown = m_shownBefore == Phase::data || m_shownBefore == Phase::error;
    startLoad(DashboardState::defaults(m_context.clock().now()));
}

void DashboardNotifier::startLoad(DashboardState base) {
    const quint64 generation = ++m_generation;
    m_phase = Phase::loading;
    Q_EMIT changed();
    // Figures read while the sign-in's own writer (the demo shop's seeding) is still filling the
    // shop would be its empty start, shown as ₹0.00 until the next reload: the load waits for it on
    // the jobs pool, never on the pool its reads (and that writer) run on, and the page says
    // loading meanwhile.
    HomeServices& home = m_context.home();
    if (std::function<void()> prerequisite = home.startupPrerequisite()) {
        QPointer<DashboardNotifier> self(this);
        home.jobs().start([self, generation, prerequisite = std::move(prerequisite), base = std::move(base)]() mutable {
            prerequisite();
            if (!self) return; // gone with its context meanwhile
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, base = std::move(base)]() mutable {
                    if (self && generation == self->m_generation) self->read(generation, std::move(base));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    read(generation, std::move(base));
}

void DashboardNotifier::read(quint64 generation, DashboardState base, bool whole) {
    AppContext* context = &m_context;
    QPointer<DashboardNotifier> self(this);
    auto future = QtConcurrent::run([context, base, whole]() -> Outcome {
        try {
            if (!whole)
                if (std::optional<DashboardState> before = loadBeforeTheHistory(*context, base))
                    return {std::move(before), nullptr, true};
            return {loadAll(*context, base), nullptr, false};
        } catch (...) {
            return {std::nullopt, std::current_exception(), false};
        }
    });
    // A load that ends before its continuation is attached would have the continuation run inside
    // this call, so the page never saw "loading": the outcome always lands on a later turn.
    future.then(this, [self, generation, base = std::move(base)](Outcome outcome) mutable {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, outcome = std::move(outcome), base = std::move(base)]() mutable {
                if (self) self->land(generation, std::move(outcome), std::move(base));
            },
            Qt::QueuedConnection);
    });
}

void DashboardNotifier::land(quint64 generation, Outcome outcome, DashboardState base) {
    if (generation != m_generation) return;
    if (outcome.state) {
        m_value = std::move(outcome.state);
        m_error.clear();
        m_phase = Phase::data;
    } else {
        m_error = errorText(outcome.failure, AppErrorHandler::kUnexpected);
        m_phase = Phase::error;
    }
    m_reloadingShown = false;
    Q_EMIT changed();
    // The figures before the history are on the page; the load goes on for the rest, and a load
    // started meanwhile drops it as it would the whole.
    if (outcome.goesOn) {
        read(generation, std::move(base), true);
        return;
    }
    Q_EMIT loaded();
}
