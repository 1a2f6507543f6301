#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "models/stock_ledger.h"
#include "models/vendor.h"
#include "providers/home_services.h"

class AppContext;

// Today's figures of the shop as the dashboard shows them, one immutable record.
struct DashboardState {
    // The record counts of the vendor's database; the dashboard reads "products".
    QMap<QString, qint64> stats;
    // At most 5 unacknowledged expiry alerts, fewest days to expiry first, and the name of each
    // one's product in the same order (empty for a product no longer found).
    std::vector<ExpiryAlert> alerts;
    QStringList alertProducts;
    double todayRevenue = 0.0;
    double monthRevenue = 0.0;
    // What customers and suppliers owe the shop, and what it owes them.
    double totalReceivables = 0.0;
    double totalPayables = 0.0;
    // Active products with 1 to 10 units, and with 0 or fewer.
    qint64 lowStockCount = 0;
    qint64 outOfStockCount = 0;
    // Batches past expiry that still hold stock, at most 50.
    qint64 expiredCount = 0;
    // The analytics range.
    QDateTime startDate;
    QDateTime endDate;
    std::optional<SalesSummary> salesSummary;
    std::optional<Vendor> currentVendor;
    // While the kept totals of a file from an earlier version are being filled, the figures that
    // are then read over the history (the month's sales, the counts the page does not show, the
    // sales summary) take a second or two at a third-year shop: the page shows the rest at once and
    // says these are being counted until a second state brings them. Every figure shown is exact.
    bool historyPending = false;

    static constexpr qint64 kRangeSecs = 30LL * 24 * 3600;
    static constexpr int kAlertCount = 5;
    static constexpr qint64 kLowStockBelow = 11;
    static constexpr qint64 kOutOfStockBelow = 1;

    // Every figure at its default, the range the 30 days up to `now`.
    static DashboardState defaults(const QDateTime& now);
    qint64 products() const { return stats.value(QStringLiteral("products"), 0); }
};

// The dashboard's figures: loading, the figures, or the failure (with the figures shown before it,
// if any). Lives on the GUI thread; the loads run on the global pool, each phase's reads side by
// side, and nothing partial is ever published. It never reloads by itself: the first read, a refresh
// and an invalidation do.
class DashboardNotifier : public QObject {
    Q_OBJECT
public:
    enum class Phase { notRead, loading, data, error };

    // The two phases of a load, blocking, for a load run on a pool thread.
    struct Basic {
        QMap<QString, qint64> stats;
        std::vector<ExpiryAlert> alerts;
        QStringList alertProducts;
        double todayRevenue = 0.0;
        double monthRevenue = 0.0;
        double totalReceivables = 0.0;
        double totalPayables = 0.0;
        qint64 lowStockCount = 0;
        qint64 outOfStockCount = 0;
        qint64 expiredCount = 0;
    };
    struct Analytics {
        std::optional<SalesSummary> salesSummary;
        std::optional<Vendor> currentVendor;
    };
    static Basic fetchBasic(AppContext& context);
    static Analytics fetchAnalytics(AppContext& context, const QDateTime& from, const QDateTime& to);
    // Both phases, one after the other, laid over `base` (whose range they keep).
    static DashboardState loadAll(AppContext& context, const DashboardState& base);
    // The figures the page shows but those read over the history, laid over `base` and marked
    // historyPending, when some kept total is still being filled; none when every one is filled
    // (then loadAll costs what it shows).
    static std::optional<DashboardState> loadBeforeTheHistory(AppContext& context, const DashboardState& base);

    explicit DashboardNotifier(AppContext& context, QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    // The figures of a data state, or the earlier ones a loading or error state keeps.
    const std::optional<DashboardState>& value() const { return m_value; }
    QString errorMessage() const { return m_error; }
    // A load after an invalidation: what is shown stays until it ends.
    bool isReloadingShown() const { return m_phase == Phase::loading && m_reloadingShown; }
    // What the screen shows: the phase, except during a reload after an invalidation, which keeps
    // the page or failure that was on screen before it.
    Phase shownPhase() const { return isReloadingShown() ? m_shownBefore : m_phase; }

    // The first read: starts the first load unless one has been started already.
    void ensureLoaded();
    // Reloads from the figures held (a fresh range when none); the state is loading until it ends.
    void refresh();
    // Discards the state and loads anew with a fresh range, keeping what is shown meanwhile.
    void invalidate();

Q_SIGNALS:
    void changed();
    // A load has ended (in data or error).
    void loaded();

private:
    // What a read on the pool gives: the figures or the failure, and whether the load goes on
    // (figures before the history, the whole load still to read).
    struct Outcome {
        std::optional<DashboardState> state;
        std::exception_ptr failure;
        bool goesOn = false;
    };
    void startLoad(DashboardState base);
    // The reads of the load numbered `generation`, on the global pool: first those before the
    // history when they are all the page can have at once, unless `whole`.
    void read(quint64 generation, DashboardState base, bool whole = false);
    void land(quint64 generation, Outcome outcome, DashboardState base);

    AppContext& m_context;
    Phase m_phase = Phase::notRead;
    std::optional<DashboardState> m_value;
    QString m_error;
    bool m_reloadingShown = false;
    Phase m_shownBefore = Phase::notRead;
    // Only the load started last may publish: an older one that ends after it is dropped.
    quint64 m_generation = 0;
};
