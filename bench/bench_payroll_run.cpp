// A month's payroll run for the shop's 50 staff, as the payroll screen runs it: the active staff,
// the days each is paid for, the month's draft run with a slip per member, and the run's slips read
// back for the screen, through StaffService and PayrollService — against raw prepared statements
// reading the same rows (staff, the month's attendance, each member's structure in force, approved
// leaves and earlier slips of the financial year, active advances, the month's run) and writing the
// same run and slips in the same run of the program. The month is the generated shop's last one, which
// has attendance but no run yet; each run is written inside a transaction that is then rolled back,
// so the cached shop keeps no row of it (and neither side pays for a commit). The generated
// attendance is kept under the members' staff ids, so inside that transaction, untimed, each member
// is first linked to a login of that id. Before timing, one run each way must pay the same members
// for the same days. Prints both times at each size, their ratio
// (goal: at most 2x) and how the service's time grew from the small shop to the large one.
//
//   bench_payroll_run [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

#include "bench_support.h"
#include "database/app_database.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/staff/payroll_service.h"
#include "services/staff/staff_service.h"
#include "utils/local_time_zone.h"
#include "utils/money.h"

namespace {

// Thrown out of the run's enclosing transaction so that nothing of it stays.
struct Undo {};

QString payMonth() { return large_shop::now().date().toString(QStringLiteral("yyyy-MM")); }

// What a run paid: each slip's member and days, in the members' order.
using Paid = std::vector<std::pair<QString, double>>;

struct Services {
    explicit Services(OpenShop& shop)
        : accounting(shop.session), bridge(accounting), staff(shop.session), payroll(shop.session, bridge) {}
    AccountingService accounting;
    JournalBridgeService bridge;
    StaffService staff;
    PayrollService payroll;
};

Services& servicesOf(OpenShop& shop) { return madeFor<Services>(shop); }

// The generated attendance is kept under each member's staff id, where the application keeps a
// member without a login under "STAFF_" and the id; linking each member to a login of that id, for
// the run only, makes it theirs.
constexpr const char* kLinkStaff = "UPDATE staff SET user_id = staff_id WHERE vendor_id = ?1 AND user_id IS NULL";

// The screen's run: calculated, stored and read back, then undone. The link, untimed when `state`
// is given, is undone with it.
Paid runThroughService(OpenShop& shop, benchmark::State* state = nullptr) {
    Services& s = servicesOf(shop);
    const QString month = payMonth();
    Paid paid;
    try {
        Database& db = shop.app->connection();
        db.transaction([&] {
            if (state) state->PauseTiming();
            db.execute(QString::fromLatin1(kLinkStaff), {large_shop::vendorId()});
            if (state) state->ResumeTiming();
            const std::vector<Staff> active = s.staff.getActiveStaff();
            const PayrollRun run = s.payroll.calculatePayrollRun(month, active);
            for (const PaySlip& slip : s.payroll.getPaySlipsByRun(run.runId))
                paid.emplace_back(slip.staffId, slip.presentDays);
            throw Undo{};
        });
    } catch (const Undo&) {
    }
    return paid;
}

// The same reads and writes as plain statements on a connection of their own.
class RawRun : RawShopFile {
public:
    explicit RawRun(const QString& path) : RawShopFile(path) {
        m_link = prepare(kLinkStaff);
        m_staff = prepare("SELECT staff_id, name, employee_code, designation, department, state, "
                          "COALESCE(NULLIF(TRIM(user_id), ''), 'STAFF_' || staff_id) FROM staff WHERE vendor_id = ?1 AND is_deleted = 0 AND "
                          "is_active = 1 ORDER BY name");
        m_advances = prepare("SELECT staff_id, balance_amount, emi_amount, * FROM salary_advances WHERE vendor_id = ?1 "
                             "AND status = 'active' AND is_deleted = 0 ORDER BY advance_date DESC");
        m_structure = prepare("SELECT gross_monthly, basic_pay, working_days_per_month, * FROM salary_structures WHERE "
                              "vendor_id = ?1 AND staff_id = ?2 AND is_deleted = 0 AND effective_from <= ?3 ORDER BY "
                              "effective_from DESC LIMIT 1");
        m_leaves = prepare("SELECT leave_type, from_date, to_date, total_days, * FROM staff_leaves WHERE vendor_id = ?1 "
                           "AND staff_id = ?2 AND is_deleted = 0 AND status = 'approved' AND from_date <= ?3 AND "
                           "to_date >= ?4");
        m_earlier = prepare("SELECT gross_earnings, tds, * FROM pay_slips WHERE vendor_id = ?1 AND staff_id = ?2 AND "
                            "is_deleted = 0 AND pay_month >= ?3 AND pay_month < ?4 ORDER BY pay_month");
        m_runByMonth = prepare("SELECT * FROM payroll_runs WHERE vendor_id = ?1 AND pay_month = ?2 AND "
                               "is_deleted = 0 LIMIT 1");
        m_run = prepare("INSERT INTO payroll_runs (run_id, vendor_id, pay_month, run_date, status, "
                        "total_gross_earnings, total_deductions, total_net_pay, total_employer_e_p_f, staff_count, "
                        "created_at, created_by, last_modified_at, last_modified_by) "
                        "VALUES (?, ?, ?, ?, 'draft', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Every stored column of a slip, as the service writes the whole record: the figures worked out
        // here, the rest zero or empty.
        QByteArray slip = "INSERT INTO pay_slips (slip_id, vendor_id, run_id, staff_id, staff_name, employee_code, "
                          "designation, department, state, pay_month, working_days, present_days, lop_days, "
                          "basic_pay, gross_earnings, epf_employee, total_deductions, net_pay, epf_employer, "
                          "created_at, created_by, last_modified_at, last_modified_by";
        QByteArray values = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
        for (const char* zero : {"ot_hours", "piece_count", "grade_pay", "da", "hra", "conveyance",
                                 "medical_allowance", "special_allowance", "child_edu_allowance", "lta",
                                 "night_shift_allowance", "ot_pay", "incentive", "commission", "bonus",
                                 "lop_deduction", "esi_employee", "professional_tax", "tds", "advance_recovery",
                                 "epf_e_p_s", "edli", "esi_employer", "gratuity", "total_c_t_c_this_month"}) {
            slip += QByteArray(", ") + zero;
            values += ", 0";
        }
        slip += ", tax_regime, custom_earnings_json, custom_deductions_json, payment_status, payment_mode, is_synced, "
                "is_deleted) VALUES (" + values + ", 'new', '[]', '[]', 'pending', '', 0, 0)";
        m_slip = prepare(slip.constData());
        m_slips = prepare("SELECT * FROM pay_slips WHERE vendor_id = ?1 AND run_id = ?2 AND is_deleted = 0 ORDER BY "
                          "staff_name");
    }

    Paid run(benchmark::State* state = nullptr) {
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        const QDate first = large_shop::now().date().addDays(1 - large_shop::now().date().day());
        const QDate last = first.addMonths(1).addDays(-1);
        const qint64 from = first.startOfDay().toMSecsSinceEpoch();
        const qint64 to = QDateTime(last, QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
        const QByteArray month = payMonth().toUtf8();
        const QByteArray yearStart =
            QDate(first.month() >= 4 ? first.year() : first.year() - 1, 4, 1).toString("yyyy-MM").toUtf8();
        const qint64 now = large_shop::now().toMSecsSinceEpoch();
        const QByteArray user = large_shop::userId(0).toUtf8();

        if (state) state->PauseTiming();
        execOrThrow("BEGIN IMMEDIATE");
        bindText(m_link, 1, vendor);
        const bool linked = step(m_link);
        if (state) state->ResumeTiming();
        if (!linked) {
            execOrThrow("ROLLBACK");
            throw std::runtime_error("linking the staff failed");
        }

        struct Member {
            QByteArray staffId, name, code, designation, department, state, attendanceId;
        };
        std::vector<Member> staff;
        bindText(m_staff, 1, vendor);
        while (sqlite3_step(m_staff) == SQLITE_ROW)
            staff.push_back({text(m_staff, 0), text(m_staff, 1), text(m_staff, 2), text(m_staff, 3),
                             text(m_staff, 4), text(m_staff, 5), text(m_staff, 6)});
        sqlite3_reset(m_staff);

        // The month's attendance of all of them in one statement, as many ids as there are members.
        QByteArray sql = "SELECT user_id, status, * FROM attendance_records WHERE vendor_id = ? AND date BETWEEN ? AND ? "
                         "AND is_deleted = 0 AND user_id IN (";
        for (std::size_t i = 0; i < staff.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* attendance = nullptr;
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &attendance, nullptr);
        bindText(attendance, 1, vendor);
        sqlite3_bind_int64(attendance, 2, from);
        sqlite3_bind_int64(attendance, 3, to);
        for (std::size_t i = 0; i < staff.size(); ++i) bindText(attendance, int(i) + 4, staff[i].attendanceId);
        QHash<QByteArray, int> present;
        while (sqlite3_step(attendance) == SQLITE_ROW)
            if (text(attendance, 1) == "PRESENT") ++present[text(attendance, 0)];
        sqlite3_finalize(attendance);

        QHash<QByteArray, double> advanceDue;
        bindText(m_advances, 1, vendor);
        while (sqlite3_step(m_advances) == SQLITE_ROW)
            advanceDue[text(m_advances, 0)] += sqlite3_column_double(m_advances, 2);
        sqlite3_reset(m_advances);

        struct Slip {
            const Member* member;
            double workingDays, presentDays;
            Money basic, gross, epf, net;
        };
        std::vector<Slip> slips;
        for (const Member& m : staff) {
            bindText(m_structure, 1, vendor);
            bindText(m_structure, 2, m.staffId);
            sqlite3_bind_int64(m_structure, 3, to);
            if (sqlite3_step(m_structure) != SQLITE_ROW) {
                sqlite3_reset(m_structure);
                continue;
            }
            const double grossMonthly = sqlite3_column_double(m_structure, 0);
            const double basicMonthly = sqlite3_column_double(m_structure, 1);
            const double workingDays = double(sqlite3_column_int(m_structure, 2));
            sqlite3_reset(m_structure);
            double leaveDays = 0;
            bindText(m_leaves, 1, vendor);
            bindText(m_leaves, 2, m.staffId);
            sqlite3_bind_int64(m_leaves, 3, to);
            sqlite3_bind_int64(m_leaves, 4, from);
            while (sqlite3_step(m_leaves) == SQLITE_ROW) leaveDays += sqlite3_column_double(m_leaves, 3);
            sqlite3_reset(m_leaves);
            double earlierGross = 0;
            bindText(m_earlier, 1, vendor);
            bindText(m_earlier, 2, m.staffId);
            bindText(m_earlier, 3, yearStart);
            bindText(m_earlier, 4, month);
            while (sqlite3_step(m_earlier) == SQLITE_ROW) earlierGross += sqlite3_column_double(m_earlier, 0);
            sqlite3_reset(m_earlier);
            const double days = std::clamp(double(present.value(m.attendanceId)) + leaveDays, 0.0, workingDays);
            const double share = workingDays > 0 ? days / workingDays : 0;
            const Money basic = Money::of(basicMonthly * share), gross = Money::of(grossMonthly * share);
            const Money epf = Money::of(std::min(basic.rupees(), 15000.0) * 0.12);
            const Money recovery = std::min(Money::of(advanceDue.value(m.staffId)), gross - epf);
            slips.push_back({&m, workingDays, days, basic, gross, epf, gross - epf - recovery});
            benchmark::DoNotOptimize(earlierGross);
        }

        const QByteArray runId = vendor + "-PR-" + month;
        Money gross, deductions, net, employer;
        for (const Slip& s : slips) {
            gross += s.gross;
            deductions += s.gross - s.net;
            net += s.net;
            employer += s.epf;
        }
        Paid paid;
        bindText(m_runByMonth, 1, vendor);
        bindText(m_runByMonth, 2, month);
        const bool stored = sqlite3_step(m_runByMonth) == SQLITE_ROW;
        sqlite3_reset(m_runByMonth);
        bool ok = !stored;
        bindText(m_run, 1, runId);
        bindText(m_run, 2, vendor);
        bindText(m_run, 3, month);
        sqlite3_bind_int64(m_run, 4, now);
        sqlite3_bind_double(m_run, 5, gross.rupees());
        sqlite3_bind_double(m_run, 6, deductions.rupees());
        sqlite3_bind_double(m_run, 7, net.rupees());
        sqlite3_bind_double(m_run, 8, employer.rupees());
        sqlite3_bind_int64(m_run, 9, qint64(slips.size()));
        sqlite3_bind_int64(m_run, 10, now);
        bindText(m_run, 11, user);
        sqlite3_bind_int64(m_run, 12, now);
        bindText(m_run, 13, user);
        ok = ok && step(m_run);
        for (const Slip& s : slips) {
            const Member& m = *s.member;
            int n = 0;
            bindText(m_slip, ++n, vendor + "-PS-" + m.staffId + '-' + month);
            bindText(m_slip, ++n, vendor);
            bindText(m_slip, ++n, runId);
            for (const QByteArray* t : {&m.staffId, &m.name, &m.code, &m.designation, &m.department, &m.state, &month})
                bindText(m_slip, ++n, *t);
            sqlite3_bind_double(m_slip, ++n, s.workingDays);
            sqlite3_bind_double(m_slip, ++n, s.presentDays);
            sqlite3_bind_double(m_slip, ++n, s.workingDays - s.presentDays);
            for (const Money v : {s.basic, s.gross, s.epf, s.gross - s.net, s.net, s.epf})
                sqlite3_bind_double(m_slip, ++n, v.rupees());
            sqlite3_bind_int64(m_slip, ++n, now);
            bindText(m_slip, ++n, user);
            sqlite3_bind_int64(m_slip, ++n, now);
            bindText(m_slip, ++n, user);
            ok = ok && step(m_slip);
        }
        bindText(m_slips, 1, vendor);
        bindText(m_slips, 2, runId);
        const int presentColumn = columnOf(m_slips, "present_days"), staffColumn = columnOf(m_slips, "staff_id");
        while (sqlite3_step(m_slips) == SQLITE_ROW)
            paid.emplace_back(QString::fromUtf8(text(m_slips, staffColumn)),
                              sqlite3_column_double(m_slips, presentColumn));
        sqlite3_reset(m_slips);
        execOrThrow("ROLLBACK");
        if (!ok) throw std::runtime_error("the raw run was not written");
        return paid;
    }

private:
    bool step(sqlite3_stmt* s) {
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "raw write failed: %s\n", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
        return ok;
    }
    static void bindText(sqlite3_stmt* s, int n, const QByteArray& t) {
        sqlite3_bind_text(s, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    static QByteArray text(sqlite3_stmt* s, int col) {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, col)), sqlite3_column_bytes(s, col));
    }
    static int columnOf(sqlite3_stmt* s, const char* name) {
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            if (qstrcmp(sqlite3_column_name(s, i), name) == 0) return i;
        throw std::runtime_error(std::string("no column ") + name);
    }

    sqlite3_stmt *m_link = nullptr, *m_staff = nullptr, *m_advances = nullptr, *m_structure = nullptr, *m_leaves = nullptr,
                 *m_earlier = nullptr, *m_runByMonth = nullptr, *m_run = nullptr, *m_slip = nullptr,
                 *m_slips = nullptr;
};

struct RawRunOf : RawRun {
    explicit RawRunOf(OpenShop& shop) : RawRun(shop.built.filePath) {}
};
RawRun& rawOf(OpenShop& shop) { return madeFor<RawRunOf>(shop); }

void BM_PayrollRunThroughServices(benchmark::State& state, OpenShop& shop) {
    for (auto _ : state) benchmark::DoNotOptimize(runThroughService(shop, &state).size());
}

void BM_PayrollRunRaw(benchmark::State& state, OpenShop& shop) {
    RawRun& raw = rawOf(shop);
    for (auto _ : state) benchmark::DoNotOptimize(raw.run(&state).size());
}

// Both ways must pay the same members for the same days, each member once.
void checkSamePay(OpenShop& shop) {
    const Paid service = runThroughService(shop);
    const Paid raw = rawOf(shop).run();
    const auto sorted = [](Paid p) {
        std::sort(p.begin(), p.end());
        return p;
    };
    if (service.size() != std::size_t(large_shop::Size::large().staff) || sorted(service) != sorted(raw)) {
        const Paid a = sorted(service), b = sorted(raw);
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                std::fprintf(stderr, "  %s %.2f days against %s %.2f\n", qPrintable(a[i].first), a[i].second,
                             qPrintable(b[i].first), b[i].second);
        throw std::runtime_error("the raw run pays other members or days than the service's (" +
                                 std::to_string(service.size()) + " slips against " + std::to_string(raw.size()) +
                                 ")");
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    if (!checkEverySize([](const large_shop::Size& size) { checkSamePay(openShop(size)); })) return 1;
    // The raw and the services' rounds take turns, so that a change in the machine's load meanwhile
    // falls on both alike.
    for (const large_shop::Size& size : benchSizes())
        for (int round = 0; round < kRepetitions; ++round)
            for (const auto& [name, run] : {std::pair{"BM_PayrollRunRaw", &BM_PayrollRunRaw},
                                            std::pair{"BM_PayrollRunThroughServices", &BM_PayrollRunThroughServices}})
                registerRound(
                    name, size, round, [run, size](benchmark::State& state) { run(state, openShop(size)); }, 0.5);
    RateCollector& rates = runBenchmarks(argc, argv);
    const auto median = [&rates](const std::string& name) { return medianOfRounds(rates, name, "real_time"); };
    std::printf("\nA month's payroll run for 50 staff, calculated, stored and read back (medians of %d runs, in "
                "turns):\n",
                kRepetitions);
    Growth growth;
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double service = median("BM_PayrollRunThroughServices/" + label);
        const double raw = median("BM_PayrollRunRaw/" + label);
        std::printf("  %-5s shop: %8.3f ms against %8.3f ms raw, ratio %.2f (goal <= 2.00)\n", label.c_str(), service,
                    raw, raw > 0 ? service / raw : 0.0);
        growth.add(service);
    }
    growth.print();
    printShops();
    return 0;
}
