#include "counter_day/new_counter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "counter_day/day_shop.h"
#include "database/app_database.h"
#include "database/daos/product_search_index.h"
#include "database/tables/accounting_tables.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/payroll_tables.h"
#include "database/tables/return_tables.h"
#include "database/tables/stock_tables.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/home_services.h"
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "raw_query.h"
#include "raw_rows.h"
#include "services/books/journal_rebuild_service.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "services/session/shop_file_check.h"
#include "services/sync/sync_service.h"
#include "utils/preferences.h"

namespace counter_day {

namespace {

int g_backfillSeconds = 10 * 60;

// The start-up's pace: four searches a second and two bills, for a minute at most (at the small
// shop the start-up work is over in a second or two).
constexpr int kSearchEveryMs = 250;
constexpr int kBillEveryMs = 500;
constexpr int kPaceMs = 60 * 1000;
constexpr int kSteady = 20;
// A search at most what the warm first search may take (the counter's box answering as it is
// typed in); a bill at most twice a steady one, as the first bill of a day may.
constexpr double kSearchGoalMs = 100;
constexpr double kBillGoal = 2.0;

const QStringList kQueries{QStringLiteral("amox"), QStringLiteral("cetir"), QStringLiteral("para"),
                           QStringLiteral("vita"),  QStringLiteral("azith"), QStringLiteral("dolo"),
                           QStringLiteral("pan"),   QStringLiteral("calc")};

// The kinds of record the backfill walks, in its order, each paged as its reads page it.
struct Kind {
    const char* name;
    QString table;
    QString date;
    QString where;
};
const std::vector<Kind>& kinds() {
    const QString vendor = QStringLiteral("\"vendor_id\" = ?");
    const QString live = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");
    static const std::vector<Kind> all{
        {"bills", InvoiceRow::schema().sqlName, QStringLiteral("invoice_date"), vendor},
        {"money rows", FinancialTransactionRow::schema().sqlName, QStringLiteral("date"), vendor},
        {"sales returns", SalesReturnRow::schema().sqlName, QStringLiteral("return_date"), live},
        {"purchase returns", PurchaseReturnRow::schema().sqlName, QStringLiteral("return_date"), live},
        {"expenses", ExpenseRow::schema().sqlName, QStringLiteral("expense_date"), live},
        {"payroll runs", PayrollRunRow::schema().sqlName, QStringLiteral("run_date"), live},
        {"salary advances", SalaryAdvanceRow::schema().sqlName, QStringLiteral("advance_date"), live},
        {"damage records", DamageRecordRow::schema().sqlName, QStringLiteral("recorded_at"), vendor},
    };
    return all;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// What a restore from the cloud leaves in a new counter's preferences: its cursor (the restore's
// time), the whole history's download marked complete, and with it the journal's backfill done. The
// file was made on this counter by the restore, which marked it checked then (OpenedShop's
// checkedLately); no backup has run from here yet, so no backup cursor.
void restoredMarks(AppContext& context) {
    Preferences& preferences = context.preferences();
    SyncService& sync = context.session().sync();
    preferences.setString(sync.lastRestoreKey(), large_shop::now().toUTC().toString(Qt::ISODateWithMs));
    preferences.setBool(sync.archiveCompleteKey(), true);
    JournalRebuildService::markBackfillDone(preferences, large_shop::vendorId());
}

// The first sign-in over the restored file, see NewCounterFigures::start.
int startChild(const QString& label, const QString& folder) {
    QElapsedTimer since;
    since.start();
    OpenedShop shop;
    shop.marks = restoredMarks;
    if (!shop.open(label, folder, since, true) || !shop.readStock()) return 1;
    // The start-up work: the home screen's sequence and the administrator's jobs on the home's
    // pool, the sync's own background work, the derived stores' fill and the catalogue index's load.
    std::atomic<bool> idle = false;
    double idleAt = 0;
    std::thread watcher([&] {
        shop.context->session().shopFileCheck().storeFill().waitUntilIdle();
        shop.db->productSearchIndex().waitUntilReady(std::chrono::minutes(10));
        shop.context->home().jobs().waitForDone();
        shop.context->session().sync().waitForBackgroundWork();
        shop.context->session().shopFileCheck().storeFill().waitUntilIdle();
        idleAt = msSince(since);
        idle = true;
    });
    ProductService& products = shop.context->inventory().products();
    InvoiceService& invoices = shop.context->billing().invoices();
    std::vector<double> searches, bills;
    int billed = 0;
    QElapsedTimer pace;
    pace.start();
    for (;;) {
        const qint64 now = pace.elapsed();
        if (now >= kPaceMs || (idle.load() && !searches.empty() && !bills.empty())) break;
        if (now >= qint64(searches.size()) * kSearchEveryMs) {
            const QString query = kQueries[int(searches.size()) % kQueries.size()];
            searches.push_back(timed([&] { products.searchProducts(query); }));
        }
        if (now >= qint64(bills.size()) * kBillEveryMs)
            bills.push_back(timed([&] { invoices.createInvoice(shop.bill(billed++)); }));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (!idle.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    watcher.join();
    std::vector<double> steadySearches, steadyBills;
    for (int i = 0; i < kSteady; ++i) {
        const QString query = kQueries[i % kQueries.size()];
        steadySearches.push_back(timed([&] { products.searchProducts(query); }));
        steadyBills.push_back(timed([&] { invoices.createInvoice(shop.bill(billed++)); }));
    }
    shop.close();
    std::printf("%.1f %d %.2f %.2f %.2f %d %.2f %.2f %.2f %.2f %.2f\n", idleAt, int(searches.size()),
                percentile(searches, 0.5), percentile(searches, 0.95), percentile(searches, 1.0), int(bills.size()),
                percentile(bills, 0.5), percentile(bills, 0.95), percentile(bills, 1.0),
                percentile(steadySearches, 0.5), percentile(steadyBills, 0.5));
    return 0;
}

// The rows of `kind` the walk has gone through from its newest to `place` (inclusive), and all.
std::pair<qint64, qint64> walkedOf(const raw_rows::Raw& raw, const Kind& kind,
                                   const std::optional<WalkPlace>& place) {
    const auto count = [&](const QString& more, const std::vector<qint64>& args) -> qint64 {
        sqlite3_stmt* st = raw.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2%3")
                                           .arg(kind.table, kind.where, more));
        if (!st) return 0;
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        sqlite3_bind_text(st, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        for (std::size_t i = 0; i < args.size(); ++i) sqlite3_bind_int64(st, int(i) + 2, args[i]);
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return n;
    };
    const qint64 all = count(QString(), {});
    if (!place) return {0, all};
    const QString d = u'"' + kind.date + u'"';
    return {count(QStringLiteral(" AND (%1 > ? OR (%1 = ? AND \"id\" >= ?))").arg(d),
                  {place->date, place->date, place->rowId}),
            all};
}

// The backfill on a counter whose file came by no restore: "<ended> <ms> <kind> <date> <share>
// <searches> <max> <bills> <max> <steady search> <steady bill> <bills' median> <p95> <first>", its first run stopped after the set
// seconds, a restart (`resume`) let run to the end; searches and bills at the start-up's pace beside
// it, and the same alone after it.
int backfillChild(const QString& label, const QString& folder, bool resume) {
    QElapsedTimer since;
    since.start();
    OpenedShop shop;
    // Beside the shop's copy, in the parent's temporary folder: each child's own goes with it, and
    // the restart must find the place the first run kept.
    shop.dataFolder = folder + QStringLiteral("-backfill-app");
    shop.keepDataFolder = resume;
    if (!shop.open(label, folder, since)) return 1;
    const QString vendor = large_shop::vendorId();
    Preferences& preferences = shop.context->preferences();
    const QString doneKey = JournalRebuildService::backfillDoneKey(vendor);
    const qint64 limitMs = resume ? qint64(6) * 3600 * 1000 : qint64(g_backfillSeconds) * 1000;
    if (!shop.readStock()) return 1;
    ProductService& products = shop.context->inventory().products();
    InvoiceService& invoices = shop.context->billing().invoices();
    // The counter at the start-up's pace while the walk runs beside it (a minute at most).
    std::vector<double> searches, bills;
    int billed = 0;
    QElapsedTimer run;
    run.start();
    shop.context->home().runAdministratorStartup(shop.context->auth().currentUser());
    bool ended = false;
    while (!(ended = preferences.getBool(doneKey).value_or(false)) && run.elapsed() < limitMs) {
        const qint64 now = run.elapsed();
        if (now < kPaceMs && now >= qint64(searches.size()) * kSearchEveryMs) {
            const QString query = kQueries[int(searches.size()) % kQueries.size()];
            searches.push_back(timed([&] { products.searchProducts(query); }));
        }
        if (now < kPaceMs && now >= qint64(bills.size()) * kBillEveryMs)
            bills.push_back(timed([&] { invoices.createInvoice(shop.bill(billed++)); }));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double ms = msSince(run);
    // The close stops the walk, which keeps where it got to.
    shop.context->stopLongJobs();
    shop.context->home().jobs().waitForDone();
    // The same alone, once the walk has stopped or ended.
    std::vector<double> steadySearches, steadyBills;
    for (int i = 0; i < kSteady; ++i) {
        const QString query = kQueries[i % kQueries.size()];
        steadySearches.push_back(timed([&] { products.searchProducts(query); }));
        steadyBills.push_back(timed([&] { invoices.createInvoice(shop.bill(billed++)); }));
    }
    const JournalRebuildService::Place place = JournalRebuildService::placeOf(
        preferences.getString(JournalRebuildService::backfillPlaceKey(vendor)));
    shop.close();
    // The first kind not walked to its end, and where in it the walk is.
    int kind = 0;
    while (kind < int(place.size()) && place[std::size_t(kind)].done) ++kind;
    const qint64 atDate = kind < int(place.size()) ? place[std::size_t(kind)].at.value_or(WalkPlace{}).date : 0;
    double share = 1;
    if (!ended) {
        const raw_rows::Raw raw(shopFile(folder), large_shop::passphrase());
        qint64 walked = 0, all = 0;
        for (std::size_t k = 0; k < kinds().size(); ++k) {
            const JournalRebuildService::KindPlace& of = place[k];
            const auto [w, a] = walkedOf(raw, kinds()[k], of.at);
            walked += of.done ? a : of.at ? w : 0;
            all += a;
        }
        share = all ? double(walked) / double(all) : 1;
    }
    std::printf("%d %.1f %d %lld %.4f %d %.2f %d %.2f %.2f %.2f %.2f %.2f %.2f\n", int(ended), ms, kind,
                static_cast<long long>(atDate), share, int(searches.size()), percentile(searches, 1.0),
                int(bills.size()), percentile(bills, 1.0), percentile(steadySearches, 0.5),
                percentile(steadyBills, 0.5), percentile(bills, 0.5), percentile(bills, 0.95),
                bills.empty() ? 0.0 : bills.front());
    return 0;
}

// One walk of the same history by key on the engine: each kind newest first, a hundred rows a
// page after the last row of the one before, every column read. "<ms> <rows>".
int rawChild(const QString& folder) {
    constexpr int kRawPage = 100;
    const raw_rows::Raw raw(shopFile(folder), large_shop::passphrase());
    const QByteArray vendor = large_shop::vendorId().toUtf8();
    QElapsedTimer t;
    t.start();
    qint64 rows = 0;
    for (const Kind& kind : kinds()) {
        const QString d = u'"' + kind.date + u'"';
        const QString head = QStringLiteral("SELECT %1, \"id\", * FROM \"%2\" WHERE %3").arg(d, kind.table, kind.where);
        const QString order = QStringLiteral(" ORDER BY %1 DESC, \"id\" DESC LIMIT %2").arg(d).arg(kRawPage);
        sqlite3_stmt* first = raw.prepare(head + order);
        sqlite3_stmt* after = raw.prepare(head + QStringLiteral(" AND %1 <= ? AND (%1 < ? OR \"id\" < ?)").arg(d) + order);
        if (!first || !after) return 1;
        std::optional<WalkPlace> place;
        for (;;) {
            sqlite3_stmt* st = place ? after : first;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, vendor.constData(), int(vendor.size()), SQLITE_STATIC);
            if (place) {
                sqlite3_bind_int64(st, 2, place->date);
                sqlite3_bind_int64(st, 3, place->date);
                sqlite3_bind_int64(st, 4, place->rowId);
            }
            int n = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                raw_query::readRow(st);
                place = WalkPlace{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
                ++n;
            }
            rows += n;
            if (n < kRawPage) break;
        }
        sqlite3_finalize(first);
        sqlite3_finalize(after);
    }
    std::printf("%.1f %lld\n", msSince(t), static_cast<long long>(rows));
    return 0;
}

} // namespace

void setBackfillSeconds(int seconds) { g_backfillSeconds = std::max(1, seconds); }
int backfillSeconds() { return g_backfillSeconds; }

bool isNewCounterStep(const QString& step) { return step.startsWith(QLatin1String("new-counter-")); }

int newCounterChild(const QString& step, const QString& label, const QString& folder) {
    if (step == QLatin1String("new-counter-start")) return startChild(label, folder);
    if (step == QLatin1String("new-counter-backfill")) return backfillChild(label, folder, false);
    if (step == QLatin1String("new-counter-resume")) return backfillChild(label, folder, true);
    if (step == QLatin1String("new-counter-raw")) return rawChild(folder);
    std::fprintf(stderr, "no step %s\n", qPrintable(step));
    return 2;
}

std::optional<NewCounterFigures> runNewCounter(const QString& label, const QString& folder) {
    const auto child = [&](const char* step, std::size_t fields) {
        return runChild({QStringLiteral("--one=") + QLatin1String(step), folder, label,
                         QStringLiteral("--backfill-seconds=%1").arg(g_backfillSeconds)},
                        fields);
    };
    NewCounterFigures f;
    const auto start = child("new-counter-start", 11);
    // The raw walk first warms the cache for the backfill; its second run is the one compared.
    const auto rawCold = child("new-counter-raw", 2);
    const auto backfill = child("new-counter-backfill", 14);
    if (!start || !rawCold || !backfill) return std::nullopt;
    f.start = *start;
    f.backfill = *backfill;
    if (f.backfill[0] == 0) {
        const auto resumed = child("new-counter-resume", 14);
        if (!resumed) return std::nullopt;
        f.resumed = *resumed;
    }
    const auto raw = child("new-counter-raw", 2);
    if (!raw) return std::nullopt;
    f.raw = *raw;
    return f;
}

void printNewCounter(const QString& label, const NewCounterFigures& f) {
    const QByteArray name = label.toUtf8();
    const char* l = name.constData();
    const std::vector<double>& s = f.start;
    std::printf("  %-6s new counter's first sign-in over the restored file: start-up work idle after %.0f ms\n", l,
                s[0]);
    std::printf("  %-6s   during it: %d searches median %.1f / p95 %.1f / max %.1f ms, steady %.1f (goal <= %.0f) %s\n",
                l, int(s[1]), s[2], s[3], s[4], s[9], kSearchGoalMs, verdict(s[4] <= kSearchGoalMs));
    std::printf("  %-6s   during it: %d bills median %.1f / p95 %.1f / max %.1f ms, steady %.1f, max %.2fx (goal <= "
                "%.1fx) %s\n",
                l, int(s[5]), s[6], s[7], s[8], s[10], s[10] > 0 ? s[8] / s[10] : 0.0, kBillGoal,
                verdict(s[8] <= kBillGoal * s[10]));
    const std::vector<double>& b = f.backfill;
    std::printf("  %-6s   beside the backfill: %d searches max %.1f ms, steady %.1f (goal <= %.0f) %s; %d bills median "
                "%.1f / p95 %.1f / max %.1f ms (the first %.1f), steady %.1f, max %.2fx (goal <= %.1fx) %s\n",
                l, int(b[5]), b[6], b[9], kSearchGoalMs, verdict(b[6] <= kSearchGoalMs), int(b[7]), b[11], b[12], b[8],
                b[13], b[10], b[10] > 0 ? b[8] / b[10] : 0.0, kBillGoal, verdict(b[8] <= kBillGoal * b[10]));
    const int kind = int(b[2]);
    const char* kindName = kind < int(kinds().size()) ? kinds()[std::size_t(kind)].name : "the end";
    double total = b[1];
    if (b[0] > 0) {
        std::printf("  %-6s   backfill without a restore's mark: ended in %.1f s\n", l, b[1] / 1000);
    } else {
        std::printf("  %-6s   backfill without a restore's mark, after %.0f s: at %s of %s, %.1f %% of the history "
                    "walked\n",
                    l, b[1] / 1000, kindName,
                    b[3] > 0 ? qPrintable(QDateTime::fromMSecsSinceEpoch(qint64(b[3])).date().toString(Qt::ISODate))
                             : "its start",
                    100 * b[4]);
        const std::vector<double>& r = f.resumed;
        std::printf("  %-6s   backfill after a restart: %s in %.1f s\n", l, r[0] > 0 ? "ended" : "NOT ended",
                    r[1] / 1000);
        total += r[1];
    }
    std::printf("  %-6s   backfill %.1f s in all, one raw walk of the history by key %.1f s (%lld rows): %.2fx (goal "
                "<= 1x) %s\n",
                l, total / 1000, f.raw[0] / 1000, static_cast<long long>(f.raw[1]), total / f.raw[0],
                verdict((f.resumed.empty() || f.resumed[0] > 0) && total <= f.raw[0]));
}

} // namespace counter_day
