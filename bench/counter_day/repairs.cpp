#include "counter_day/repairs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "counter_day/day_shop.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/report_reads.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/settings_services.h"
#include "services/books/journal_rebuild_service.h"
#include "services/settings/maintenance_service.h"

namespace counter_day {

namespace {

constexpr double kOverAloneGoalMs = 100;
// The counter's pace: a bill every 100 ms and a screen's read every 50 ms, each on a thread of its
// own, as the cart and a screen's worker are.
constexpr auto kBillEvery = std::chrono::milliseconds(100);
constexpr auto kReadEvery = std::chrono::milliseconds(50);
// A job shorter than this is run again, back to back, until the counter has taken as many samples.
constexpr int kLeastBills = 20;
constexpr int kMostRuns = 10;
constexpr qint64 kLeastSampledMs = 3000;

struct Job {
    const char* name;
    std::function<QString(MaintenanceService&)> run; // what the settings screen says after it
};

QString g_filter;

const std::vector<Job>& allJobs() {
    static const std::vector<Job> all{
        {"Recalculate Balances",
         [](MaintenanceService& m) { return FinancialMaintenanceService::resultText(m.recalculateBalances()); }},
        {"Rebuild Journal", [](MaintenanceService& m) { return JournalRebuildService::resultText(m.rebuildJournal()); }},
        {"Recalculate Stock",
         [](MaintenanceService& m) { return StockMaintenanceService::resultText(m.recalculateStock()); }},
    };
    return all;
}

// The jobs the run is limited to, in their order.
const std::vector<Job>& jobs() {
    static const std::vector<Job> chosen = [] {
        const QStringList words = g_filter.split(u',', Qt::SkipEmptyParts);
        std::vector<Job> out;
        for (const Job& job : allJobs())
            if (words.isEmpty() || std::any_of(words.begin(), words.end(), [&](const QString& w) {
                    return QString::fromLatin1(job.name).contains(w.trimmed(), Qt::CaseInsensitive);
                }))
                out.push_back(job);
        return out;
    }();
    return chosen;
}

struct Spread {
    double median = 0, p95 = 0, max = 0;
    std::size_t n = 0;
};

Spread spreadOf(std::vector<double> v) {
    Spread s;
    s.n = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::size_t(std::max(0.0, std::ceil(0.95 * double(v.size())) - 1))];
    s.max = v.back();
    return s;
}

// The counter at its pace, on two threads, until stopped: the times of the bills and reads that
// started while it counted.
class Counter {
public:
    Counter(OpenedShop& shop, int& billIndex) : m_shop(shop), m_billIndex(billIndex) {
        m_billing = std::thread([this] { paced(kBillEvery, [this] { bill(); }, m_bills); });
        m_reading = std::thread([this] { paced(kReadEvery, [this] { read(); }, m_reads); });
    }
    ~Counter() { stop(); }

    // Samples started from now on are not counted.
    void stopCounting() { m_counting = false; }
    void stop() {
        m_counting = false;
        m_done = true;
        if (m_billing.joinable()) m_billing.join();
        if (m_reading.joinable()) m_reading.join();
    }
    std::size_t billsSoFar() const { return m_billCount.load(); }
    const std::vector<double>& bills() const { return m_bills; }
    const std::vector<double>& reads() const { return m_reads; }
    bool failed() const { return m_failed.load(); }

private:
    void paced(std::chrono::milliseconds every, const std::function<void()>& step, std::vector<double>& out) {
        auto next = std::chrono::steady_clock::now();
        while (!m_done.load()) {
            std::this_thread::sleep_until(next);
            if (m_done.load()) return;
            const bool counted = m_counting.load();
            double ms = 0;
            try {
                ms = timed(step);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the counter's step failed: %s\n", e.what());
                m_failed = true;
                return;
            }
            if (counted) {
                if (&out == &m_bills && ms > m_slowMs)
                    std::fprintf(stderr, "  slow bill at %.1f s: %.1f ms, its commit %.1f ms, log %d pages\n",
                                 double(m_since.nsecsElapsed()) / 1e9, ms,
                                 m_shop.db->writerConnection().lastCommitMs(), m_shop.db->logPages());
                out.push_back(ms);
                if (&out == &m_bills) ++m_billCount;
            }
            next += every;
            next = std::max(next, std::chrono::steady_clock::now());
        }
    }
    void bill() { m_shop.context->billing().invoices().createInvoice(m_shop.bill(m_billIndex++)); }
    // One customer's row as a screen's worker reads it: on the reports' pool, beside the writer.
    void read() {
        const auto& customers = m_shop.sale.customers;
        const QString& id = customers[m_readIndex++ % customers.size()].first;
        const ReportReads reads;
        if (!m_shop.db->customerDao().getCustomerById(m_shop.db->vendorId(), id))
            throw std::runtime_error("a customer read is missing");
    }

    OpenedShop& m_shop;
    int& m_billIndex;
    std::size_t m_readIndex = 0;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_counting{true};
    std::atomic<bool> m_failed{false};
    std::atomic<std::size_t> m_billCount{0};
    std::vector<double> m_bills, m_reads;
    // Bills slower than this are named as they come (QUARNO_BENCH_SLOW_MS), to tell where they wait.
    const double m_slowMs = qEnvironmentVariableIsSet("QUARNO_BENCH_SLOW_MS")
                                ? qEnvironmentVariable("QUARNO_BENCH_SLOW_MS").toDouble()
                                : 1e9;
    QElapsedTimer m_since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    std::thread m_billing, m_reading;
};

// The job as the settings screen runs it: off the GUI thread, which goes on with its events.
double runJob(const Job& job, MaintenanceService& maintenance, QString& said, bool& failed) {
    std::atomic<bool> done{false};
    QElapsedTimer t;
    t.start();
    std::thread worker([&] {
        try {
            said = job.run(maintenance);
        } catch (const std::exception& e) {
            said = QString::fromUtf8(e.what());
            failed = true;
        }
        done = true;
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    return msSince(t);
}

void put(std::vector<double>& out, const Spread& s) {
    out.push_back(double(s.n));
    out.push_back(s.median);
    out.push_back(s.p95);
    out.push_back(s.max);
}

constexpr std::size_t kAloneFields = 8;
constexpr std::size_t kJobFields = 11;

} // namespace

void setRepairsFilter(const QString& words) { g_filter = words; }

// "<alone: bills n, median, p95, max, reads n, median, p95, max>" then for each job "<job ms median>
// <job ms max> <runs> <bills n, median, p95, max> <reads n, median, p95, max>".
int repairsChild(const QString& label, const QString& folder) {
    QElapsedTimer since;
    since.start();
    OpenedShop shop;
    // A few thousand bills at most, each of three batches.
    if (!shop.open(label, folder, since) || !shop.readStock(6000)) return 1;
    MaintenanceService& maintenance = shop.context->settings().maintenance();
    int billIndex = 0;
    std::vector<double> out;
    {
        // The counter's first bills and reads warm what they read; then it runs alone.
        Counter warm(shop, billIndex);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        warm.stop();
        if (warm.failed()) return 1;
        Counter alone(shop, billIndex);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLeastSampledMs));
        alone.stop();
        if (alone.failed()) return 1;
        put(out, spreadOf(alone.bills()));
        put(out, spreadOf(alone.reads()));
    }
    for (const Job& job : jobs()) {
        std::vector<double> runs;
        QString said;
        bool failed = false;
        Counter counter(shop, billIndex);
        QElapsedTimer sampled;
        sampled.start();
        while (runs.size() < std::size_t(kMostRuns) &&
               (runs.empty() || counter.billsSoFar() < std::size_t(kLeastBills) || sampled.elapsed() < kLeastSampledMs)) {
            runs.push_back(runJob(job, maintenance, said, failed));
            if (failed) break;
        }
        counter.stopCounting();
        counter.stop();
        std::fprintf(stderr, "  %s %s: %zu run(s), the last said: %s\n", qPrintable(label), job.name, runs.size(),
                     qPrintable(said));
        if (failed || counter.failed()) return 1;
        const Spread ran = spreadOf(runs);
        out.push_back(ran.median);
        out.push_back(ran.max);
        out.push_back(double(runs.size()));
        put(out, spreadOf(counter.bills()));
        put(out, spreadOf(counter.reads()));
    }
    shop.close();
    for (std::size_t i = 0; i < out.size(); ++i) std::printf(i ? " %.2f" : "%.2f", out[i]);
    std::printf("\n");
    return 0;
}

std::optional<std::vector<double>> runRepairs(const QString& label, const QString& folder) {
    QStringList arguments{QStringLiteral("--one=repairs"), folder, label};
    if (!g_filter.isEmpty()) arguments << QStringLiteral("--repairs=") + g_filter;
    return runChild(arguments, kAloneFields + kJobFields * jobs().size());
}

void printRepairs(const QString& label, const std::vector<double>& f) {
    const QByteArray name = label.toUtf8();
    const char* l = name.constData();
    std::printf("A bill and a one-row read beside the settings' repairs, %s shop, ms (a bill every %lld ms, a read "
                "every %lld ms):\n",
                l, static_cast<long long>(kBillEvery.count()), static_cast<long long>(kReadEvery.count()));
    std::printf("  %-22s %9s %4s | %5s %7s %7s %7s | %5s %7s %7s %7s\n", "beside", "job", "runs", "bills", "median",
                "p95", "max", "reads", "median", "p95", "max");
    const auto row = [](const char* what, const double* job, const double* counter) {
        if (job)
            std::printf("  %-22s %9.1f %4.0f |", what, job[0], job[2]);
        else
            std::printf("  %-22s %9s %4s |", what, "-", "-");
        std::printf(" %5.0f %7.2f %7.2f %7.2f | %5.0f %7.2f %7.2f %7.2f\n", counter[0], counter[1], counter[2],
                    counter[3], counter[4], counter[5], counter[6], counter[7]);
    };
    row("nothing else", nullptr, f.data());
    for (std::size_t j = 0; j < jobs().size(); ++j) {
        const double* at = f.data() + kAloneFields + j * kJobFields;
        row(jobs()[j].name, at, at + 3);
    }
    // The goal: during any repair, every bill and read at most 100 ms over their time alone (the
    // longest against the median alone: a bill that waits for a whole comparison is one bill).
    const double billAlone = f[1], readAlone = f[5];
    for (std::size_t j = 0; j < jobs().size(); ++j) {
        const double* c = f.data() + kAloneFields + j * kJobFields + 3;
        const double billOver = c[3] - billAlone, readOver = c[7] - readAlone;
        std::printf("  %-6s during %s (%.0f ms): bill max %.1f ms (%+.1f), read max %.2f ms (%+.2f) over their median "
                    "alone (goal <= +%.0f) %s\n",
                    l, jobs()[j].name, f[kAloneFields + j * kJobFields], c[3], billOver, c[7], readOver,
                    kOverAloneGoalMs, verdict(billOver <= kOverAloneGoalMs && readOver <= kOverAloneGoalMs));
    }
}

} // namespace counter_day
