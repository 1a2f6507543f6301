#pragma once

// What the counter's day's steps share: a shop opened in a child process as the counter opens it,
// the bills it writes, and the parent's reading of a child's figures.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The benchmarks' own bill writer shares its name with the application's billing services, which
// the day bills through: it goes by another name here, and is not used.
#define BillingServices BenchBillingServices
#include "bench_support.h"
#undef BillingServices
#include "services/billing/invoice_service.h"

class AppContext;
class AppDatabase;
class AppRouter;
class QWidget;

namespace counter_day {

double msSince(const QElapsedTimer& t);
double timed(const std::function<void()>& step);
const char* verdict(bool pass);

// One child's shop, opened as the counter opens it, its owner signed in and its figures in.
struct OpenedShop {
    OpenedShop();
    ~OpenedShop();

    std::unique_ptr<AppContext> context;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    double opened = 0, figures = 0;
    // Set before open(): false leaves the weekly page check due, so it starts with the first screen.
    bool checkedLately = true;
    SaleStock sale;
    // The data folder the last run left (a restart's) instead of a new one.
    bool keepDataFolder = false;
    // Where the data folder is (empty: in this child's own temporary folder, gone when it ends); a
    // restart's children name one that outlives them.
    QString dataFolder;
    // What the counter's preferences hold before the start, in place of a counter's that backs up
    // all day (a restored counter's marks, say).
    std::function<void(AppContext&)> marks;

    // `homeStartup`: the home screen's start-up work runs from the sign-in on, as in the program
    // (the sync's start and its counts, the sign-in sync, the daily expiry check), on a counter
    // whose journal backfill was done on an earlier day.
    bool open(const QString& label, const QString& folder, const QElapsedTimer& since, bool homeStartup = false);
    // What bills may sell (read plainly, after the figures): `batches` enough that no batch runs out.
    bool readStock(int batches = 600);
    InvoiceService::NewInvoice bill(int i) const;
    // The close as the program makes it: the walks stop, the screens go, then the context. Its ms.
    double close();
};

// A child's last line of figures (this program run with `arguments`), or none when it failed.
std::optional<std::vector<double>> runChild(const QStringList& arguments, std::size_t fields);

} // namespace counter_day
