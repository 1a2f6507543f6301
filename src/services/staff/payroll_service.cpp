/*
 * Works out a month's pay for a vendor's staff, stores it as a run with a slip per paid member,
 * and takes that run from draft through finalized to disbursed. Attendance, leaves, salary
 * structures, advances and earlier slips are read first, PayrollCalculator turns them into
 * figures, and storeRun writes run and slips in one transaction. A draft can be calculated again
 * over itself; once finalized, the month refuses a new calculation. Disbursal takes the advance
 * recoveries afresh, lowers the advances, checks the cash in the books and hands the run to the
 * journal bridge for posting.
 */
#include "services/staff/payroll_service.h"

#include <QDate>
#include <QSet>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/journal_totals_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/account_mapper.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/staff/payroll_calculator.h"
#include "services/staff/staff_rights.h"
#include "services/statutory/statutory_tables.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/number_forms.h"

namespace {

// The status decides what a run still allows: storeRun refuses a month that is finalized or
// disbursed, finalizeRun changes a draft only, and markDisbursed takes a finalized run only.
const QString kDraft = QStringLiteral("draft");
const QString kFinalized = QStringLiteral("finalized");
const QString kDisbursed = QStringLiteral("disbursed");

// The member's entries of a map of lists, without copying them; none when the map has none.
template <class T>
const std::vector<T>& entriesOf(const QHash<QString, std::vector<T>>& map, const QString& staffId) {
    // Static, so the reference handed back for a missing member outlives the call. A reference
    // into the map holds only as long as the map lives and is not changed.
    static const std::vector<T> none;
    const auto it = map.constFind(staffId);
    return it != map.constEnd() ? *it : none;
}

std::vector<PaySlip> toSlips(const std::vector<PaySlipRow>& rows) {
    std::vector<PaySlip> out;
    out.reserve(rows.size());
    for (const PaySlipRow& row : rows) out.push_back(PaySlipRowMapper::toModel(row));
    return out;
}

// The month's records are stored at local midnight; the end of the last day takes in a leave that
// starts on it at any hour.
QDateTime monthStart(const PayMonth& m) { return QDateTime(m.first, QTime(0, 0)); }
// The same moment also serves as the `asOf` of the salary structures, so one that takes effect
// during the last day of the month already counts for the whole month.
QDateTime monthEnd(const PayMonth& m) { return QDateTime(m.last, QTime(23, 59, 59, 999)); }

// The month's live attendance of each member, in the member's place, read in one go.
std::vector<std::vector<PayrollCalculator::Day>> monthAttendance(AppDatabase& db, const QString& vendorId,
                                                                 const PayMonth& month,
                                                                 const std::vector<Staff>& staff) {
    // Attendance is asked for by user id, and two entries of `staff` may share one. Each id is
    // sent once and `idOf` remembers where each member's answer will be: user ids A, B, A give ids
    // [A, B] and idOf [0, 1, 0].
    QStringList ids;
    QHash<QString, qsizetype> placeOf;
    std::vector<qsizetype> idOf;
    idOf.reserve(staff.size());
    for (const Staff& s : staff) {
        const QString id = s.effectiveUserId();
        auto place = placeOf.constFind(id);
        if (place == placeOf.constEnd()) {
            place = placeOf.insert(id, ids.size());
            ids << id;
        }
        idOf.push_back(*place);
    }
    // The answer is read by position: the list at place n must belong to ids[n], and there must be
    // one for each id, even if empty, because the loop below indexes it without a check.
    const std::vector<std::vector<PayrollDao::AttendanceDay>> days =
        db.payrollDao().getAttendanceDays(vendorId, monthStart(month), monthEnd(month), ids);
    // Sized to `staff`, so a member without records keeps an empty list and place i still means
    // staff[i]. The callers rely on that when they walk both side by side.
    std::vector<std::vector<PayrollCalculator::Day>> out(staff.size());
    for (std::size_t i = 0; i < staff.size(); ++i) {
        const std::vector<PayrollDao::AttendanceDay>& of = days[std::size_t(idOf[i])];
        out[i].reserve(of.size());
        for (const PayrollDao::AttendanceDay& day : of)
            out[i].push_back({day.date, day.status, day.checkIn, day.checkOut});
    }
    return out;
}

QStringList staffIdsOf(const std::vector<Staff>& staff) {
    QStringList ids;
    ids.reserve(qsizetype(staff.size()));
    for (const Staff& s : staff) ids << s.staffId;
    return ids;
}

// Each member's structure in force by `asOf`: the latest effective one, the later stored of two
// effective the same day.
QHash<QString, SalaryStructureRow> structuresInForce(AppDatabase& db, const QString& vendorId,
                                                     const std::vector<Staff>& staff, const QDateTime& asOf) {
    QHash<QString, SalaryStructureRow> out;
    for (SalaryStructureRow& row : db.payrollDao().getStructuresUpToForStaffIds(vendorId, staffIdsOf(staff), asOf)) {
        const auto kept = out.constFind(row.staffId);
        // Compares instead of trusting the order the rows arrive in. With row 4 and row 9 both
        // effective on 1 June, row 9 stays whichever comes first; a row 12 effective on 1 May does
        // not displace it.
        if (kept != out.constEnd() && (kept->effectiveFrom > row.effectiveFrom ||
                                       (kept->effectiveFrom == row.effectiveFrom && kept->id > row.id)))
            continue;
        out.insert(row.staffId, std::move(row));
    }
    return out;
}

// The members' approved leaves overlapping the month, by staff id.
QHash<QString, std::vector<PayrollCalculator::Leave>> approvedLeaves(AppDatabase& db, const QString& vendorId,
                                                                      const std::vector<Staff>& staff,
                                                                      const PayMonth& month) {
    QHash<QString, std::vector<PayrollCalculator::Leave>> out;
    // The date-times of the leave are cut down to plain dates here, while the query keeps the full
    // span of the month. A leave may begin before the month or end after it, and its `totalDays`
    // is passed on uncut, so it can count days outside the month.
    for (const StaffLeaveRow& row : db.payrollDao().getApprovedLeavesForStaffIdsBetween(
             vendorId, staffIdsOf(staff), monthStart(month), monthEnd(month)))
        out[row.staffId].push_back({row.leaveType, row.fromDate.date(), row.toDate.date(), row.totalDays});
    return out;
}

// The figures of the members' live slips of the financial year before the month, by staff id.
QHash<QString, std::vector<PaySlip>> earlierSlips(AppDatabase& db, const QString& vendorId,
                                                  const std::vector<Staff>& staff, const QString& yearStart,
                                                  const QString& beforeMonth) {
    QHash<QString, std::vector<PaySlip>> out;
    for (PayrollDao::SlipFigures& f :
         db.payrollDao().getSlipFiguresForStaffIdsBetween(vendorId, staffIdsOf(staff), yearStart, beforeMonth)) {
        // Only the figures the query returns are filled in; the other fields keep their defaults
        // and the time stamp is null. These slips feed the year-to-date sums and the search for a
        // first slip, and must not be written back to the database.
        PaySlip slip{QDateTime()};
        slip.staffId = f.staffId;
        slip.payMonth = std::move(f.payMonth);
        slip.grossEarnings = f.grossEarnings;
        slip.epfEmployee = f.epfEmployee;
        slip.esiEmployee = f.esiEmployee;
        slip.professionalTax = f.professionalTax;
        slip.tds = f.tds;
        slip.esiEmployer = f.esiEmployer;
        slip.state = std::move(f.state);
        out[f.staffId].push_back(std::move(slip));
    }
    return out;
}

// Adds in Money and turns each sum into rupees once at the end, so the double values of the slips
// are not added to one another. It runs when a run is calculated and again at disbursal, where the
// retaken recoveries have changed deductions and net pay.
void addUpTotals(PayrollRun& run, const std::vector<PaySlip>& slips) {
    Money gross, deductions, net, epf, esi, gratuity;
    for (const PaySlip& slip : slips) {
        gross += Money::of(slip.grossEarnings);
        deductions += Money::of(slip.totalDeductions);
        net += Money::of(slip.netPay);
        epf += Money::of(slip.epfEmployer);
        esi += Money::of(slip.esiEmployer);
        gratuity += Money::of(slip.gratuity);
    }
    run.totalGrossEarnings = gross.rupees();
    run.totalDeductions = deductions.rupees();
    run.totalNetPay = net.rupees();
    run.totalEmployerEPF = epf.rupees();
    run.totalEmployerESI = esi.rupees();
    run.totalGratuity = gratuity.rupees();
    // Counts slips, not the staff list the run was started with: a member without a salary
    // structure has no slip and is not counted.
    run.staffCount = qint64(slips.size());
}

// The recovery the member's advances allow now, within what the slip's statutory deductions leave;
// the slip's deductions and net pay follow it.
void retakeRecovery(PaySlip& slip, Money due) {
    const Money gross = Money::of(slip.grossEarnings);
    const Money withheld = Money::of(slip.epfEmployee) + Money::of(slip.esiEmployee) +
                           Money::of(slip.professionalTax) + Money::of(slip.tds);
    // The inner max keeps the upper bound from falling below zero, which std::clamp needs, as its
    // lower bound may not exceed the upper. With gross 20,000, withheld 3,000 and 18,000 due, the
    // recovery is 17,000 and the net pay 0. With withheld above gross the recovery is 0.
    const Money recovery = std::clamp(due, Money(), std::max(Money(), gross - withheld));
    slip.advanceRecovery = recovery.rupees();
    slip.totalDeductions = (withheld + recovery).rupees();
    slip.netPay = (gross - withheld - recovery).rupees();
}

// A run marked deleted is treated like one that does not exist, so finalizing and disbursing both
// report it as not found.
std::optional<PayrollRun> liveRun(AppDatabase& db, const QString& vendorId, const QString& runId) {
    const auto row = db.payrollDao().getPayrollRunById(vendorId, runId);
    if (!row || row->isDeleted) return std::nullopt;
    return PayrollRunRowMapper::toModel(*row);
}

// Takes `amount` from the member's active advances, oldest first. Each advance touched counts one
// instalment paid; one left owing a paisa or less is closed. What the balances cannot take is left.
void recoverAdvances(AppDatabase& db, const QString& vendorId, const QString& staffId, Money amount,
                     const QDateTime& now) {
    // Collected first and sorted afterwards, because the recovery has to go through the advances
    // by date. Closed and deleted ones are left out here, as the query is by member and not by
    // status.
    std::vector<SalaryAdvance> open;
    for (const SalaryAdvanceRow& row : db.payrollDao().getAdvancesForStaff(vendorId, staffId)) {
        SalaryAdvance a = SalaryAdvanceRowMapper::toModel(row);
        if (a.status == QLatin1String("active") && !a.isDeleted) open.push_back(std::move(a));
    }
    // The stable sort leaves advances given on the same date in the order the query returned them,
    // so a repeat over the same rows splits the amount the same way.
    std::stable_sort(open.begin(), open.end(), [](const SalaryAdvance& x, const SalaryAdvance& y) {
        return x.advanceDate < y.advanceDate;
    });
    Money remaining = amount;
    for (SalaryAdvance& a : open) {
        if (remaining <= Money()) break;
        const Money balance = Money::of(a.balanceAmount);
        // Never more than the balance and never below zero. Taking 2,500 from balances of 1,000
        // and 4,000 closes the first and leaves 1,500 for the second, which then stands at 2,500
        // with one more instalment counted.
        const Money paid = std::max(Money(), std::min(remaining, balance));
        const Money left = balance - paid;
        // The one-paisa margin keeps a rounding remainder from holding an advance open: a balance
        // of 500.01 less 500 leaves 0.01 and is closed, while 0.02 left would stay active.
        if (left > Money::fromPaise(1)) {
            a.balanceAmount = left.rupees();
            a.paidEMIs += 1;
        } else {
            a.status = QStringLiteral("closed");
            a.balanceAmount = 0;
            // A closed advance shows all its instalments as paid, even when it was cleared in
            // fewer than planned.
            a.paidEMIs = a.totalEMIs;
            a.closedAt = now;
        }
        a.lastModifiedAt = now;
        a.isSynced = false;
        SalaryAdvancesCompanion write = SalaryAdvanceMapper::toCompanion(a);
        // The row id is set by hand on the companion so that the upsert meets the stored row. The
        // other updates of existing rows in this service do the same.
        write.id = a.id;
        db.payrollDao().upsertSalaryAdvance(write);
        remaining -= paid;
    }
}

// Each member's paid days of the month out of its records read once: the structure in force gives
// the working days (26 without one).
QHash<QString, double> presentDaysOf(const std::vector<std::vector<PayrollCalculator::Day>>& attendance,
                                     const QHash<QString, SalaryStructureRow>& structures,
                                     const QHash<QString, std::vector<PayrollCalculator::Leave>>& leaves,
                                     const std::vector<Staff>& staff, const PayMonth& month) {
    // Relies on `attendance` being in the places of `staff`, as monthAttendance builds it;
    // structures and leaves are looked up by staff id instead, so their order does not matter.
    QHash<QString, double> out;
    for (std::size_t i = 0; i < staff.size(); ++i) {
        const Staff& s = staff[i];
        const auto row = structures.constFind(s.staffId);
        const double workingDays = row != structures.constEnd() ? double(row->workingDaysPerMonth) : 26.0;
        out.insert(s.staffId, PayrollCalculator::presentDays(attendance[i], entriesOf(leaves, s.staffId), month,
                                                             workingDays));
    }
    return out;
}

} // namespace

PayrollService::PayrollService(BooksSession session, JournalBridgeService& bridge)
    : m_session(std::move(session)), m_bridge(bridge) {}

// Built from vendor and month alone, so the same month gives the same id wherever it is worked
// out: vendor V1 and month 2024-05 give V1-PR-2024-05.
QString PayrollService::runIdFor(const QString& vendorId, const QString& payMonth) {
    return vendorId + QStringLiteral("-PR-") + payMonth;
}

// One id per member and month, whatever the run. storeRun finds the slip of an earlier calculation
// by it and writes over that row instead of adding a second slip for the month.
QString PayrollService::slipIdFor(const QString& vendorId, const QString& staffId, const QString& payMonth) {
    return vendorId + QStringLiteral("-PS-") + staffId + u'-' + payMonth;
}

SalaryStructure PayrollService::saveSalaryStructure(const SalaryStructure& structure) {
    staff_rights::require(m_session, QStringLiteral("staff_manage"));
    const SalaryStructure& s = structure;
    // The amounts are checked before the transaction opens, so a refused figure leaves nothing
    // written.
    requireRecordable({s.totalCTC, s.grossMonthly, s.basicPay, s.gradePay, s.conveyance, s.medicalAllowance,
                       s.specialAllowance, s.childEduAllowance, s.lta, s.nightShiftAllowance, s.otRatePerHour,
                       s.incentiveAmount, s.voluntaryPfAmount, s.dailyWageRate, s.hourlyRate, s.pieceRate});
    const auto db = m_session.database();
    PayrollDao& dao = db->payrollDao();
    // The copy is what the caller gets back: it carries the row id the upsert returns, which the
    // structure passed in may not have yet.
    SalaryStructure copy = structure.copyWith();
    db->connection().transaction([&] {
        SalaryStructuresCompanion write = SalaryStructureMapper::toCompanion(copy);
        // Looked up by vendor and structure id inside the transaction, so saving a known structure
        // again updates its row, whatever row id the caller's object holds.
        if (const auto stored = dao.getSalaryStructureById(copy.vendorId, copy.structureId)) write.id = stored->id;
        copy.id = dao.upsertSalaryStructure(write);
        // Waits for the commit, so that peers are not called to fetch a change that may still be
        // rolled back. The session is captured by value, so the callback does not depend on this
        // service object.
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return copy;
}

std::optional<PayrollRun> PayrollService::getPayrollRunByMonth(const QString& payMonth) {
    const auto db = m_session.database();
    const auto row = db->payrollDao().getPayrollRunByMonth(m_session.vendorId(), payMonth);
    if (!row) return std::nullopt;
    return PayrollRunRowMapper::toModel(*row);
}

std::vector<PaySlip> PayrollService::getPaySlipsByRun(const QString& runId) {
    const auto db = m_session.database();
    return toSlips(db->payrollDao().getPaySlipsByRun(m_session.vendorId(), runId));
}

std::vector<PaySlip> PayrollService::getPaySlipsForStaff(const QString& staffId) {
    const auto db = m_session.database();
    return toSlips(db->payrollDao().getPaySlipsForStaff(m_session.vendorId(), staffId));
}

// Takes no month and leaves the choice to the query. A run does not use this: it picks the
// structure in force by the last day of its own month through structuresInForce.
std::optional<SalaryStructure> PayrollService::getActiveStructure(const QString& staffId) {
    const auto db = m_session.database();
    const auto row = db->payrollDao().getActiveStructure(m_session.vendorId(), staffId);
    if (!row) return std::nullopt;
    return SalaryStructureRowMapper::toModel(*row);
}

// The month's records a run is worked from, each read once.
struct PayrollService::MonthRecords {
    std::vector<std::vector<PayrollCalculator::Day>> attendance; // in the members' places
    QHash<QString, SalaryStructureRow> structures;               // in force by the month's last day
};

// Returns paid days by staff id without storing anything. The map has the shape the first
// calculatePayrollRun takes, so a caller can show or change the days before the run is worked out.
QHash<QString, double> PayrollService::calculatePresentDaysMap(const QString& payMonth,
                                                               const std::vector<Staff>& staff) {
    const auto db = m_session.database();
    const PayMonth month = PayMonth::parse(payMonth);
    const QString vendorId = m_session.vendorId();
    return presentDaysOf(monthAttendance(*db, vendorId, month, staff),
                         structuresInForce(*db, vendorId, staff, monthEnd(month)),
                         approvedLeaves(*db, vendorId, staff, month), staff, month);
}

// Uses the caller's days as given. A member missing from the map is worked out with 0 days, so the
// map should hold each member who is to be paid. Attendance is still read, since the calculator
// takes the daily records as well.
PayrollRun PayrollService::calculatePayrollRun(const QString& payMonth, const QHash<QString, double>& presentDays,
                                               const std::vector<Staff>& staff) {
    staff_rights::require(m_session, kRun);
    const auto db = m_session.database();
    const PayMonth month = PayMonth::parse(payMonth);
    const QString vendorId = m_session.vendorId();
    const MonthRecords records{monthAttendance(*db, vendorId, month, staff),
                               structuresInForce(*db, vendorId, staff, monthEnd(month))};
    return storeRun(*db, month, staff, records, presentDays);
}

// Works the paid days out itself, from the same attendance and structures the slips are then made
// from, so the two cannot rest on different readings of the month.
PayrollRun PayrollService::calculatePayrollRun(const QString& payMonth, const std::vector<Staff>& staff) {
    staff_rights::require(m_session, kRun);
    const auto db = m_session.database();
    const PayMonth month = PayMonth::parse(payMonth);
    const QString vendorId = m_session.vendorId();
    const MonthRecords records{monthAttendance(*db, vendorId, month, staff),
                               structuresInForce(*db, vendorId, staff, monthEnd(month))};
    const QHash<QString, double> presentDays = presentDaysOf(
        records.attendance, records.structures, approvedLeaves(*db, vendorId, staff, month), staff, month);
    return storeRun(*db, month, staff, records, presentDays);
}

// Shared end of both calculatePayrollRun overloads, which have checked the right to run payroll
// before calling. `records.attendance` must match `staff` place by place. It throws when the
// month's run is already finalized or disbursed.
PayrollRun PayrollService::storeRun(AppDatabase& database, const PayMonth& month, const std::vector<Staff>& staff,
                                    const MonthRecords& records, const QHash<QString, double>& presentDays) {
    AppDatabase* const db = &database;
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    const QDateTime now = m_session.now();
    const auto& attendance = records.attendance;
    // Grouped once for the whole vendor, so the loop over the members makes no query of its own.
    // The recovery put on the slips from these is provisional: no balance changes here, and
    // markDisbursed works it out again.
    QHash<QString, std::vector<SalaryAdvance>> advances;
    for (const SalaryAdvanceRow& row : db->payrollDao().getActiveAdvances(vendorId))
        advances[row.staffId].push_back(SalaryAdvanceRowMapper::toModel(row));

    // Worked out before the transaction, which then only checks the month and writes.
    std::vector<PaySlip> slips;
    // Given in the yyyy-MM form of the slips' own payMonth, so both ends of the range asked for
    // below are written alike.
    const QString yearStart = statutory::FinancialYear::of(month.first).first().toString(QStringLiteral("yyyy-MM"));
    const auto& structures = records.structures;
    const auto earlier = earlierSlips(*db, vendorId, staff, yearStart, month.key);
    for (std::size_t i = 0; i < staff.size(); ++i) {
        const Staff& s = staff[i];
        const auto row = structures.constFind(s.staffId);
        // No structure in force means no slip. If an earlier calculation of the month did give
        // this member one, it is marked deleted further down.
        if (row == structures.constEnd()) continue;
        const SalaryStructure structure = SalaryStructureRowMapper::toModel(*row);
        auto figures = PayrollCalculator::figures(attendance[i], presentDays.value(s.staffId, 0.0), structure,
                                                  PayrollCalculator::advanceDue(entriesOf(advances, s.staffId)));
        // Has to be set before fill, which is handed these figures. It brings together the year's
        // earlier slips and the pay entered from before them.
        figures.earlier =
            PayrollCalculator::earlier(entriesOf(earlier, s.staffId), month, PriorPay::fromText(s.priorPay));
        figures.gender = s.gender.value_or(QString());
        PaySlip slip(now);
        slip.slipId = slipIdFor(vendorId, s.staffId, month.key);
        slip.vendorId = vendorId;
        slip.staffId = s.staffId;
        slip.staffName = s.name;
        slip.employeeCode = s.employeeCode;
        slip.designation = s.designation;
        slip.department = s.department;
        slip.state = s.state;
        slip.taxRegime = s.taxRegime;
        slip.payMonth = month.key;
        slip.createdBy = userId;
        slip.lastModifiedBy = userId;
        PayrollCalculator::fill(slip, structure, figures);
        slips.push_back(std::move(slip));
    }

    // The run id is still open here: it depends on whether the month already has a run, which is
    // looked up inside the transaction.
    PayrollRun run(now);
    run.vendorId = vendorId;
    run.payMonth = month.key;
    run.status = kDraft;
    addUpTotals(run, slips);
    run.createdBy = userId;
    run.lastModifiedBy = userId;

    Database& conn = db->connection();
    PayrollDao& dao = db->payrollDao();
    conn.transaction([&] {
        // Checked inside the transaction, not before the calculation, so a run finalized while the
        // slips were being worked out is still seen and not written over.
        const auto stored = dao.getPayrollRunByMonth(vendorId, month.key);
        if (stored && (stored->status == kFinalized || stored->status == kDisbursed))
            throw AppException(QStringLiteral("Payroll for ") + month.key + QStringLiteral(" is already ") +
                               stored->status + u'.');
        // A stored run keeps its id even if it differs from what runIdFor would build, because its
        // earlier slips are found by that id just below.
        run.runId = stored ? stored->runId : runIdFor(vendorId, month.key);
        run.id = dao.upsertPayrollRun(PayrollRunMapper::toCompanion(run));
        QSet<QString> written;
        QStringList slipIds;
        for (const PaySlip& slip : slips) {
            written.insert(slip.slipId);
            slipIds << slip.slipId;
        }
        // Read before the slips are written, which only adds slips that are written again.
        const std::vector<PaySlipRow> before = dao.getPaySlipsByRun(vendorId, run.runId);
        // A slip stored before (in any run, deleted or not) is written over by its row id, the
        // lowest of its id's; the others are new.
        QHash<QString, qint64> storedIds;
        // Keeps the first row met for each slip id and passes over later ones, so the order the
        // query returns them in decides which row is written over.
        for (const PaySlipRow& row : dao.getPaySlipsBySlipIds(vendorId, slipIds))
            if (!storedIds.contains(row.slipId)) storedIds.insert(row.slipId, row.id);
        for (PaySlip& slip : slips) {
            // The slips were built before the run id was known, so it is set here. A slip that
            // belonged to another run moves to this one.
            slip.runId = run.runId;
            PaySlipsCompanion write = PaySlipMapper::toCompanion(slip);
            if (const auto id = storedIds.constFind(slip.slipId); id != storedIds.constEnd()) {
                write.id = *id;
                slip.id = dao.upsertPaySlip(write);
            } else {
                slip.id = dao.insertPaySlip(write);
                storedIds.insert(slip.slipId, slip.id); // a member listed twice is written over
            }
        }
        // The earlier calculation's slips of members no longer paid, or stored under other ids.
        for (const PaySlipRow& row : before) {
            // Suppose the last calculation stored slips for A, B and C and this one made A and B:
            // only C's row gets past this check and is marked deleted.
            if (written.contains(row.slipId)) continue;
            PaySlip gone = PaySlipRowMapper::toModel(row);
            // The row stays in the table with its deleted mark and a cleared sync flag, so the
            // removal is itself a change that can be passed on, which a missing row could not be.
            gone.isDeleted = true;
            gone.isSynced = false;
            gone.lastModifiedAt = now;
            gone.lastModifiedBy = userId;
            PaySlipsCompanion write = PaySlipMapper::toCompanion(gone);
            write.id = gone.id;
            dao.upsertPaySlip(write);
        }
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return run;
}

// Reads the same earlier slips and structures as a calculation does, but writes nothing, so it can
// be called before or after the run is stored.
QStringList PayrollService::runNotes(const QString& payMonth, const std::vector<Staff>& staff) {
    const auto db = m_session.database();
    const PayMonth month = PayMonth::parse(payMonth);
    const QString vendorId = m_session.vendorId();
    const statutory::FinancialYear year = statutory::FinancialYear::of(month.first);
    const QString yearStart = year.first().toString(QStringLiteral("yyyy-MM"));
    const auto earlier = earlierSlips(*db, vendorId, staff, yearStart, month.key);
    const auto structures = structuresInForce(*db, vendorId, staff, monthEnd(month));
    std::vector<PayrollCalculator::Member> members;
    members.reserve(staff.size());
    for (const Staff& s : staff) {
        // Name, state and gender are set for each member, so one without a structure still reaches
        // the calculator, only without joining date, first slip or prior pay.
        PayrollCalculator::Member m{s.name, s.state, s.gender.value_or(QString())};
        // Only a member this month pays is told about the pay before the first slip.
        if (structures.contains(s.staffId)) {
            m.joined = s.joiningDate.date();
            // Starts at the month itself, which holds for a member with no earlier slip this year,
            // and moves back from there. For August 2024 with slips of June and July it ends at 1
            // June 2024, as a date read from year and month alone falls on the first.
            m.firstSlip = month.first;
            for (const PaySlip& slip : entriesOf(earlier, s.staffId)) {
                const QDate paid = QDate::fromString(slip.payMonth, QStringLiteral("yyyy-MM"));
                // The validity check matters because an invalid QDate sorts before valid ones: a
                // month that cannot be read would otherwise become the first slip.
                if (paid.isValid() && paid < m.firstSlip) m.firstSlip = paid;
            }
            m.priorPayEntered = PriorPay::entersYear(PriorPay::fromText(s.priorPay), year.startYear);
        }
        members.push_back(std::move(m));
    }
    return PayrollCalculator::runNotes(month, members);
}

PayrollRun PayrollService::finalizeRun(const QString& runId) {
    staff_rights::require(m_session, kRun);
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    Database& conn = db->connection();
    // The status is read and changed in one transaction, so two calls cannot both find the draft
    // and stamp it with different times and users.
    return conn.transaction([&] {
        const auto run = liveRun(*db, vendorId, runId);
        if (!run) throw AppException(kRunNotFound + runId);
        // Anything past draft is returned as stored, without a write or an error. Finalizing twice
        // therefore keeps the first time and user, and a caller that cares should look at the
        // status it gets back.
        if (run->status != kDraft) return *run;
        const QDateTime now = m_session.now();
        PayrollRun finalized = run->copyWith(kFinalized, now, {.finalizedAt = now, .finalizedBy = m_session.userId()});
        PayrollRunsCompanion write = PayrollRunMapper::toCompanion(finalized);
        write.id = finalized.id;
        db->payrollDao().upsertPayrollRun(write);
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
        return finalized;
    });
}

// Takes the cash held, not the amount that is missing.
QString PayrollService::cashShortMessage(double cashHeld) {
    return QStringLiteral("Cash in hand holds ") + NumberForms::screenMoney(cashHeld) +
           QStringLiteral(": pay the rest from a bank account.");
}

// Opening balance plus the first ledger total less the second: 5,000 with totals of 12,000 and
// 9,000 gives 8,000. An account without entries stands at its opening balance. With no cash
// account the answer is 0, so a disbursal that needs any cash is refused.
double PayrollService::cashHeld(AppDatabase& db) const {
    const QString vendorId = m_session.vendorId();
    std::vector<Account> holders;
    for (const AccountRow& row : db.accountingDao().getLiveAccountsWithCode(vendorId, QStringLiteral("1001")))
        holders.push_back(AccountRowMapper::toModel(row));
    const Account* cash = AccountingService::findByCode(holders, vendorId, QStringLiteral("1001"));
    if (!cash) return 0;
    // Every date the books can hold an entry at, whole days, so the kept totals answer.
    const qint64 from = QDate(1900, 1, 1).startOfDay().toMSecsSinceEpoch();
    // One millisecond before the day after the last date begins, so the range ends on a whole day.
    const qint64 to = QDate(9999, 12, 31).startOfDay().addDays(1).toMSecsSinceEpoch() - 1;
    const auto totals = JournalTotalsDao(db).ledgerTotals(vendorId, from, to, {cash->accountId});
    const auto it = totals.find(cash->accountId);
    return cash->openingBalance + (it == totals.end() ? 0.0 : it->second.first - it->second.second);
}

// The order matters: rights and payment details first, then the wait for postings, then one
// transaction in which recoveries, advances, cash check and run stand or fall together.
PayrollRun PayrollService::markDisbursed(const QString& runId, const Payment& payment) {
    staff_rights::require(m_session, kDisburse);
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    Database& conn = db->connection();
    PayrollDao& dao = db->payrollDao();
    // With no bank account named, the whole net pay comes from cash. A named one must belong to
    // this vendor, be active and not be deleted.
    if (payment.bankAccountId) {
        const auto bank = db->vendorDao().getBankAccountById(*payment.bankAccountId);
        if (!bank || bank->vendorId != vendorId || bank->isDeleted || !bank->isActive)
            throw ValidationException(kNoSuchBankAccount);
    }
    // Written as a negated comparison so that NaN is refused too; `fromCash < 0` would let it
    // through. Without a bank account the figure is not used, so it is not checked.
    if (payment.bankAccountId && !(payment.fromCash >= 0))
        throw ValidationException(QStringLiteral("The part paid in cash cannot be below zero."));
    // The sale or expense just recorded moves cash in hand only once its posting has run.
    m_bridge.waitForPostings();
    return conn.transaction([&] {
        const auto run = liveRun(*db, vendorId, runId);
        if (!run) throw AppException(kRunNotFound + runId);
        // This also stops a second disbursal of the same run, which would take the instalments
        // from the advances again.
        if (run->status != kFinalized) throw AppException(kOnlyFinalized);
        const QDateTime now = m_session.now();
        PayrollRun disbursed = run->copyWith(kDisbursed, now, {.disbursedAt = now, .disbursedBy = m_session.userId()});
        // What each member still owes is read here, inside the disbursal: a month calculated before
        // an earlier one was paid must not take the same instalment again.
        QHash<QString, std::vector<SalaryAdvance>> advances;
        for (const SalaryAdvanceRow& row : dao.getActiveAdvances(vendorId))
            advances[row.staffId].push_back(SalaryAdvanceRowMapper::toModel(row));
        // Read from the database and not taken from a caller, so what is paid is what was stored
        // for this run.
        std::vector<PaySlip> slips = toSlips(dao.getPaySlipsByRun(vendorId, runId));
        for (PaySlip& slip : slips) {
            retakeRecovery(slip, PayrollCalculator::advanceDue(entriesOf(advances, slip.staffId)));
            slip.paymentStatus = QStringLiteral("paid");
            slip.paidDate = now;
            slip.lastModifiedAt = now;
            slip.isSynced = false;
            PaySlipsCompanion write = PaySlipMapper::toCompanion(slip);
            write.id = slip.id;
            dao.upsertPaySlip(write);
            // Taken from the slip after the retake, so the advances go down by the amount withheld
            // from the pay, not by the one worked out with the draft.
            const Money recovery = Money::of(slip.advanceRecovery);
            if (recovery > Money()) recoverAdvances(*db, vendorId, slip.staffId, recovery, now);
        }
        // Has to follow the loop: the totals copied from the finalized run still carry the old
        // recoveries, and both the cash check and the posting use the new ones.
        addUpTotals(disbursed, slips);
        // The net pay is known only now that the recoveries are taken again; the cash it takes is
        // judged against the books inside the same transaction as the payment.
        const Money net = Money::of(disbursed.totalNetPay);
        // With a net pay of 100,000 and a bank account named, 30,000 in cash leaves 70,000 for the
        // bank, and 150,000 is cut to 100,000.
        const Money fromCash = payment.bankAccountId ? std::min(Money::of(payment.fromCash), net) : net;
        if (fromCash > Money()) {
            const Money held = Money::of(cashHeld(*db));
            // Thrown from inside the transaction, so the slips marked paid and the advances
            // lowered above are undone and the run stays finalized.
            if (fromCash > held) throw ValidationException(cashShortMessage(held.rupees()));
        }
        // Set before the run is written and before it is copied into the posting below, so the
        // stored run and the journal entry work from the same split between cash and bank.
        disbursed.paidFromCash = fromCash.rupees();
        disbursed.paidFromBankAccountId = payment.bankAccountId;
        PayrollRunsCompanion runWrite = PayrollRunMapper::toCompanion(disbursed);
        runWrite.id = disbursed.id;
        dao.upsertPayrollRun(runWrite);
        // Both run once the outermost transaction has committed, the posting on the bridge's lane.
        m_bridge.postLater([disbursed](JournalBridgeService& bridge) { return bridge.bridgePayrollRun(disbursed); });
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
        return disbursed;
    });
}
