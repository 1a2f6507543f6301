// A month's payroll through the store: present days from attendance and leave, the run and its
// slips calculated, recalculated, finalized and disbursed, the advances recovered and the wages
// posted once.

#include <QRegularExpression>

#include "database/daos/accounting_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/journal_entry_mapper.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "database/mappers/staff_leave_mapper.h"
#include "providers/books_services.h"
#include "providers/demo_staff_seeder.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/staff/payroll_calculator.h"
#include "services/staff/payroll_service.h"
#include "services/statutory/statutory_tables.h"
#include "services/staff/staff_service.h"
#include "staff_fixture.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/money.h"

using namespace staff_tests;

namespace {

const QString kMarch = QStringLiteral("2025-03");
// Shop, PR and month, the form PayrollService::runIdFor gives. It holds as long as the fixture's
// kVendor is V1.
const QString kRunId = QStringLiteral("V1-PR-2025-03");
const QString kBank = QStringLiteral("ACC-BANK-1");

class PayrollRunTest : public StaffTest {
protected:
    // The base fixture comes first, since ctx() and db() are used right after it. The default
    // accounts must exist before anything is posted, because the helpers look accounts up by code
    // and dereference the result.
    void SetUp() override {
        StaffTest::SetUp();
        ctx().books().accounting().seedDefaultAccounts();
        db().vendorDao().upsertBankAccount(BankAccountMapper::toCompanion(BankAccount::create(
            {.accountId = kBank, .bankName = QStringLiteral("State Bank"), .accountNumber = QStringLiteral("00112233"),
             .isDefault = true, .vendorId = kVendor},
            kNow)));
    }

    PayrollService& service() { return ctx().staff().payroll(); }
    // Paid through the shop's bank account: the test shop's books hold no cash.
    PayrollRun disburse(const QString& runId) { return service().markDisbursed(runId, {.bankAccountId = kBank}); }
    // Cash in hand as the books hold it, by a contra entry from the owner's capital.
    void putCash(double amount) {
        // Debits 1001 and credits 3001 with the same amount, so the entry balances. Both lookups
        // are dereferenced unchecked and rely on the accounts seeded in SetUp.
        AccountingService& books = ctx().books().accounting();
        JournalEntryLine in(kNow), from(kNow);
        in.accountId = books.getAccountByCode(QStringLiteral("1001"))->accountId;
        in.debitAmount = amount;
        from.accountId = books.getAccountByCode(QStringLiteral("3001"))->accountId;
        from.creditAmount = amount;
        books.createJournalEntry(kNow, {in, from}, QStringLiteral("Cash brought in"), QStringLiteral("manual"));
    }
    // Per account code, what the run's wage entry posts (debit minus credit), in paise.
    std::map<QString, qint64> wagePosting(const QString& runId) {
        // Lines carry account ids, so the ids are first mapped to codes. Amounts are summed as
        // whole paise to keep rounding out of the comparison. A code appears in the result when
        // some line posts to it, so a missing key means nothing was posted there. Money leaving an
        // account, or owed, comes out negative.
        std::map<QString, qint64> out;
        std::map<QString, QString> codes;
        for (const Account& a : ctx().books().accounting().getAllAccounts()) codes[a.accountId] = a.accountCode;
        for (const JournalEntry& e : wageEntries(runId))
            for (const JournalEntryLine& l : e.lines)
                out[codes[l.accountId]] += Money::of(l.debitAmount).paise() - Money::of(l.creditAmount).paise();
        return out;
    }

    // An active member of the state given, in the new regime.
    Staff storeStaffWith(const QString& staffId, const QString& state) {
        // Returns the value as stored. A test that changes the copy afterwards, say its gender or
        // joining date, must upsert it again, because calculations that read members from the
        // store would not see the change.
        Staff s(kNow);
        s.staffId = staffId;
        s.vendorId = kVendor;
        s.name = QStringLiteral("Member ") + staffId;
        s.employeeCode = QStringLiteral("EMP-") + staffId;
        s.designation = QStringLiteral("Helper");
        s.state = state;
        s.isSynced = true;
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
        return s;
    }

    // A deleted structure is written through the same call: repeating a member and start date with
    // deleted set overwrites the live row, which is how a test removes a structure.
    void structure(const QString& staffId, double gross, qint64 workingDays = 26, bool deleted = false,
                   const QDate& from = QDate(2025, 1, 1)) {
        SalaryStructure s(kNow);
        // The start date is part of the id unless it is the default 1 January 2025. A member can
        // so hold several structures side by side, for instance SS-S1 and another ending in
        // 2026-10-01, while the same date replaces the earlier row.
        s.structureId = QStringLiteral("SS-") + staffId + (from == QDate(2025, 1, 1) ? QString() : from.toString(Qt::ISODate));
        s.vendorId = kVendor;
        s.staffId = staffId;
        s.effectiveFrom = QDateTime(from, QTime(0, 0));
        s.salaryType = QStringLiteral("consolidated");
        s.grossMonthly = gross;
        s.workingDaysPerMonth = workingDays;
        s.isDeleted = deleted;
        db().payrollDao().upsertSalaryStructure(SalaryStructureMapper::toCompanion(s));
    }
    // The user id is the member's effective one: STAFF_S1 for a member without a login, or the
    // login's id, such as U7. The record id comes from shop, day and user, so a second call for
    // the same day replaces the first.
    void attendance(const QString& userId, const QDate& day, const QString& status, bool deleted = false) {
        AttendanceRecord r = AttendanceRecord::create({.recordId = AttendanceRecord::makeId(kVendor, QDateTime(day, QTime(0, 0)), userId),
                                                       .userId = userId,
                                                       .vendorId = kVendor,
                                                       .date = QDateTime(day, QTime(0, 0)),
                                                       .status = status},
                                                      kNow);
        r.isDeleted = deleted;
        db().miscDao().upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(r));
    }
    // The day count is passed in and not derived from the dates, which lets a test store half a
    // day on a single date. The id holds member, type and first day, so leaves differing in one of
    // these stay apart.
    void leave(const QString& staffId, const QString& type, const QDate& from, const QDate& to, double days,
               const QString& status = QStringLiteral("approved"), bool deleted = false) {
        StaffLeave l(kNow);
        l.leaveId = QStringLiteral("LV-%1-%2-%3").arg(staffId, type, from.toString(Qt::ISODate));
        l.vendorId = kVendor;
        l.staffId = staffId;
        l.leaveType = type;
        l.fromDate = QDateTime(from, QTime(0, 0));
        l.toDate = QDateTime(to, QTime(0, 0));
        l.totalDays = days;
        l.status = status;
        l.isDeleted = deleted;
        db().payrollDao().upsertStaffLeave(StaffLeaveMapper::toCompanion(l));
    }
    // The balance starts at the full amount with no instalment paid. For example, 5,000 with an
    // instalment of 2,000 owes 5,000 until a disbursal recovers the first 2,000.
    void advance(const QString& id, const QString& staffId, const QDate& day, double amount, qint64 emis, double emi) {
        SalaryAdvance a(kNow);
        a.advanceId = id;
        a.vendorId = kVendor;
        a.staffId = staffId;
        a.advanceDate = QDateTime(day, QTime(10, 0));
        a.advanceAmount = amount;
        a.totalEMIs = emis;
        a.emiAmount = emi;
        a.balanceAmount = amount;
        a.isSynced = true;
        db().payrollDao().upsertSalaryAdvance(SalaryAdvanceMapper::toCompanion(a));
    }
    // Dereferenced unchecked: the advance must have been stored before.
    SalaryAdvanceRow advanceRow(const QString& id) { return *db().payrollDao().getSalaryAdvanceById(kVendor, id); }
    // Reads the table itself, retired slips included, where getPaySlipsByRun gives the live ones.
    // Tests use it to see what a recalculation left behind and which sync marks the rows carry.
    std::vector<PaySlipRow> allSlips() {
        return sql::select<PaySlipRow>(db().connection(), QStringLiteral("ORDER BY \"slip_id\""), {});
    }
    std::vector<PayrollRunRow> allRuns() { return sql::select<PayrollRunRow>(db().connection()); }
    // Finds entries by the reference type wage and the run's id, loads their lines separately and
    // drops deleted entries. Postings may still be under way after a disbursal, so callers wait on
    // the journal bridge before relying on the result.
    std::vector<JournalEntry> wageEntries(const QString& runId) {
        std::vector<JournalEntry> out;
        for (const JournalEntryRow& r : db().accountingDao().getJournalEntriesByReference(kVendor, QStringLiteral("wage"), runId)) {
            JournalEntry e = JournalEntryRowMapper::toModel(r);
            for (const JournalEntryLineRow& l : db().accountingDao().getLinesForEntry(r.entryId))
                e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
            if (!e.isDeleted) out.push_back(std::move(e));
        }
        return out;
    }
    // Three active members; S3 has no structure.
    std::vector<Staff> threeStaff() {
        std::vector<Staff> staff = {storeStaff(QStringLiteral("S1"), QStringLiteral("Anil"), QStringLiteral("EMP0001")),
                                    storeStaff(QStringLiteral("S2"), QStringLiteral("Bina"), QStringLiteral("EMP0002")),
                                    storeStaff(QStringLiteral("S3"), QStringLiteral("Chitra"), QStringLiteral("EMP0003"))};
        // S2's 26,000 over 26 days makes 1,000 a day, which keeps the expected gross easy to
        // follow: 13 days give 13,000.
        structure(QStringLiteral("S1"), 18000);
        structure(QStringLiteral("S2"), 26000);
        return staff;
    }
    PayrollRun calculate(const std::vector<Staff>& staff) {
        return service().calculatePayrollRun(kMarch, service().calculatePresentDaysMap(kMarch, staff), staff);
    }
    // Gives the message of the AppException thrown, or a fixed text when the call succeeds, so a
    // missing refusal shows up as a failed comparison. Exceptions of other types pass through and
    // fail the test.
    template <class F>
    QString failure(F&& call) {
        try {
            call();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }
    // Marks the first days of March as present, under the id of a member without a login. For a
    // member stored with a login these records would not count, so such tests call attendance()
    // themselves.
    void pay(const QString& staffId, int days) {
        for (int d = 1; d <= days; ++d) attendance(QStringLiteral("STAFF_") + staffId, QDate(2025, 3, d), QStringLiteral("PRESENT"));
    }
};

TEST_F(PayrollRunTest, PresentDaysCountLiveAttendanceAndApprovedPaidLeaveOnce) {
    std::vector<Staff> staff;
    // Stores a member, adds it to the list and returns the id that attendance has to be recorded
    // under.
    const auto member = [&](const QString& id, const std::optional<QString>& user = std::nullopt) {
        staff.push_back(storeStaff(id, QStringLiteral("Member ") + id, {}, user));
        return staff.back().effectiveUserId();
    };
    // S1 comes to 24: twenty present days, two late and one on duty count in full, which makes 23,
    // and two half days add 1. The absence, the deleted record and the April day add nothing to
    // March.
    const QString mixed = member(QStringLiteral("S1"));
    for (int d = 1; d <= 20; ++d) attendance(mixed, QDate(2025, 3, d), QStringLiteral("PRESENT"));
    attendance(mixed, QDate(2025, 3, 21), QStringLiteral("LATE"));
    attendance(mixed, QDate(2025, 3, 22), QStringLiteral("LATE"));
    attendance(mixed, QDate(2025, 3, 23), QStringLiteral("ON_DUTY"));
    attendance(mixed, QDate(2025, 3, 24), QStringLiteral("HALF_DAY"));
    attendance(mixed, QDate(2025, 3, 25), QStringLiteral("HALF_DAY"));
    attendance(mixed, QDate(2025, 3, 26), QStringLiteral("ABSENT"));
    attendance(mixed, QDate(2025, 3, 27), QStringLiteral("PRESENT"), true); // deleted
    attendance(mixed, QDate(2025, 4, 1), QStringLiteral("PRESENT"));         // another month

    member(QStringLiteral("S2"), QStringLiteral("U7")); // a login: attendance under the login's id
    // Three days across the month's end: 30 and 31 March fall in March and 1 April in April. With
    // the attendance on 3 March S2 has 3 days in March, and 1 in April.
    leave(QStringLiteral("S2"), QStringLiteral("CL"), QDate(2025, 3, 30), QDate(2025, 4, 1), 3);
    attendance(QStringLiteral("U7"), QDate(2025, 3, 3), QStringLiteral("PRESENT"));

    member(QStringLiteral("S3"));
    // None of S3's leaves may count: the first is loss of pay, the second is not approved and the
    // third is deleted.
    leave(QStringLiteral("S3"), QStringLiteral("lop"), QDate(2025, 3, 3), QDate(2025, 3, 5), 3);
    leave(QStringLiteral("S3"), QStringLiteral("SL"), QDate(2025, 3, 10), QDate(2025, 3, 11), 2, QStringLiteral("pending"));
    leave(QStringLiteral("S3"), QStringLiteral("EL"), QDate(2025, 3, 12), QDate(2025, 3, 13), 2, QStringLiteral("approved"), true);

    const QString onLeave = member(QStringLiteral("S4"));
    // A paid leave and attendance on the same date make one day, not two.
    leave(QStringLiteral("S4"), QStringLiteral("CL"), QDate(2025, 3, 10), QDate(2025, 3, 10), 1);
    attendance(onLeave, QDate(2025, 3, 10), QStringLiteral("PRESENT"));

    const QString halfDay = member(QStringLiteral("S6"));
    // Half a day's leave on a date also marked present still gives 1 and not 1.5: a date never
    // counts for more than one day.
    leave(QStringLiteral("S6"), QStringLiteral("SL"), QDate(2025, 3, 14), QDate(2025, 3, 14), 0.5);
    attendance(halfDay, QDate(2025, 3, 14), QStringLiteral("PRESENT"));

    const QString busy = member(QStringLiteral("S5"));
    // The structure has 20 working days, so the 24 days attended are capped at 20.
    structure(QStringLiteral("S5"), 15000, 20);
    for (int d = 1; d <= 24; ++d) attendance(busy, QDate(2025, 3, d), QStringLiteral("PRESENT"));

    const auto march = service().calculatePresentDaysMap(kMarch, staff);
    ASSERT_EQ(march.size(), 6);
    struct Case {
        const char* staffId;
        double days;
    };
    for (const Case& c : {Case{"S1", 24}, Case{"S2", 3}, Case{"S3", 0}, Case{"S4", 1}, Case{"S5", 20}, Case{"S6", 1}}) {
        SCOPED_TRACE(c.staffId);
        // The fallback of -1 tells a member missing from the map apart from S3, who must be in it
        // with 0 days.
        EXPECT_DOUBLE_EQ(march.value(QString::fromLatin1(c.staffId), -1), c.days);
    }
    const auto april = service().calculatePresentDaysMap(QStringLiteral("2025-04"), staff);
    EXPECT_DOUBLE_EQ(april.value(QStringLiteral("S2")), 1);
    EXPECT_DOUBLE_EQ(april.value(QStringLiteral("S1")), 1);
    // A month not written as yyyy-MM is refused with an exception and does not come back as an
    // empty map.
    EXPECT_THROW(service().calculatePresentDaysMap(QStringLiteral("March"), staff), ValidationException);
}

TEST_F(PayrollRunTest, RunPayrollReadsTheMonthOnceAndPaysAsItsTwoStepsDo) {
    std::vector<Staff> staff = threeStaff(); // S3 without a structure
    staff.push_back(storeStaff(QStringLiteral("S4"), QStringLiteral("Dev"), QStringLiteral("EMP0004"), QStringLiteral("U4")));
    structure(QStringLiteral("S4"), 21000, 22);
    // The days differ in kind as well as number: S1 has 20 and a half day, 20.5; S2 has 26, with a
    // loss of pay leave that adds nothing; S4 has 10 under the login U4 and 2 of casual leave, 12.
    pay(QStringLiteral("S1"), 20);
    attendance(QStringLiteral("STAFF_S1"), QDate(2025, 3, 21), QStringLiteral("HALF_DAY"));
    pay(QStringLiteral("S2"), 26);
    leave(QStringLiteral("S2"), QStringLiteral("lop"), QDate(2025, 3, 27), QDate(2025, 3, 28), 2);
    for (int d = 1; d <= 10; ++d) attendance(QStringLiteral("U4"), QDate(2025, 3, d), QStringLiteral("PRESENT"));
    leave(QStringLiteral("S4"), QStringLiteral("CL"), QDate(2025, 3, 11), QDate(2025, 3, 12), 2);

    // Writes each slip as one line of text, with money to two decimals, so that the two ways of
    // calculating can be compared whole and a mismatch shows which figure differs.
    const auto figures = [&](const PayrollRun& run) {
        QStringList out;
        for (const PaySlip& p : service().getPaySlipsByRun(run.runId))
            out << QStringLiteral("%1 days %2 gross %3 deductions %4 net %5")
                       .arg(p.staffId)
                       .arg(p.presentDays)
                       .arg(p.grossEarnings, 0, 'f', 2)
                       .arg(p.totalDeductions, 0, 'f', 2)
                       .arg(p.netPay, 0, 'f', 2);
        return out;
    };
    const PayrollRun twoSteps = calculate(staff);
    // Taken before the second calculation, which writes the same run and slip ids again. Read
    // afterwards, both sides would be the second run's figures and the comparison would prove
    // nothing.
    const QStringList stepped = figures(twoSteps);
    const PayrollRun once = service().calculatePayrollRun(kMarch, staff);
    EXPECT_EQ(figures(once), stepped);
    EXPECT_EQ(once.runId, twoSteps.runId);
    EXPECT_DOUBLE_EQ(once.totalNetPay, twoSteps.totalNetPay);
    // The members' own days, so that the two forms agreeing says something.
    ASSERT_EQ(stepped.size(), 3);
    EXPECT_TRUE(stepped[0].startsWith(QStringLiteral("S1 days 20.5 "))) << stepped[0].toStdString();
    EXPECT_TRUE(stepped[1].startsWith(QStringLiteral("S2 days 26 "))) << stepped[1].toStdString();
    EXPECT_TRUE(stepped[2].startsWith(QStringLiteral("S4 days 12 "))) << stepped[2].toStdString();
    EXPECT_THROW(service().calculatePayrollRun(QStringLiteral("March"), staff), ValidationException);
}

TEST_F(PayrollRunTest, ARunHasTheMonthsIdAndOneSlipPerMemberWithAStructure) {
    // S3 is handed to the calculation but has no structure, so the run counts two members and
    // writes two slips.
    const auto staff = threeStaff();
    pay(QStringLiteral("S1"), 26);
    pay(QStringLiteral("S2"), 13);
    const PayrollRun run = calculate(staff);
    EXPECT_EQ(run.runId, kRunId);
    EXPECT_EQ(run.payMonth, kMarch);
    EXPECT_EQ(run.status, QStringLiteral("draft"));
    EXPECT_EQ(run.staffCount, 2);
    EXPECT_EQ(run.createdBy, QStringLiteral("A"));
    const auto slips = service().getPaySlipsByRun(kRunId);
    ASSERT_EQ(slips.size(), 2u);
    EXPECT_EQ(slips[0].slipId, QStringLiteral("V1-PS-S1-2025-03"));
    EXPECT_EQ(slips[1].slipId, QStringLiteral("V1-PS-S2-2025-03"));
    EXPECT_DOUBLE_EQ(slips[0].presentDays, 26);
    EXPECT_DOUBLE_EQ(slips[1].presentDays, 13);
    // Half the month: 26,000 × 13 / 26 = 13,000. With S1's full 18,000 the run's gross is the
    // 31,000 checked below.
    EXPECT_DOUBLE_EQ(slips[1].grossEarnings, 13000);
    EXPECT_EQ(slips[0].paymentStatus, QStringLiteral("pending"));
    // Compared as Money, because adding two doubles could miss the stored total by a rounding
    // error.
    EXPECT_EQ(Money::of(run.totalNetPay), Money::of(slips[0].netPay) + Money::of(slips[1].netPay));
    EXPECT_EQ(Money::of(run.totalGrossEarnings), Money::of(31000));
    const auto stored = service().getPayrollRunByMonth(kMarch);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->runId, kRunId);
    // A fresh run must be marked as not yet synced.
    EXPECT_FALSE(stored->isSynced);
}

TEST_F(PayrollRunTest, RecalculatingADraftRewritesTheRunAndRetiresSlipsNotWrittenAgain) {
    const auto staff = threeStaff();
    pay(QStringLiteral("S1"), 26);
    pay(QStringLiteral("S2"), 26);
    calculate(staff);
    // A slip of an earlier id form under the same run, as an older terminal stored it.
    PaySlip old(kNow);
    old.slipId = QStringLiteral("V1-PS-S1-K7Q-1741000000000");
    old.vendorId = kVendor;
    old.runId = kRunId;
    old.staffId = QStringLiteral("S1");
    old.staffName = QStringLiteral("Anil");
    old.payMonth = kMarch;
    old.netPay = 999;
    db().payrollDao().upsertPaySlip(PaySlipMapper::toCompanion(old));

    // Same id as S2's live structure, so this marks that row as deleted. The next calculation then
    // finds no pay for S2 and has to withdraw the slip it wrote earlier.
    structure(QStringLiteral("S2"), 26000, 26, true); // S2's structure removed
    // The clock moves on an hour so that rows written by the second calculation can be told from
    // those of the first by their stamp.
    setNow(kNow.addSecs(3600));
    const PayrollRun again = calculate(staff);
    EXPECT_EQ(again.runId, kRunId);
    EXPECT_EQ(again.staffCount, 1);
    ASSERT_EQ(allRuns().size(), 1u);
    const auto live = service().getPaySlipsByRun(kRunId);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].slipId, QStringLiteral("V1-PS-S1-2025-03"));
    // The totals must equal the one live slip. Were the old slip still counted, its 999 would show
    // in the net pay.
    EXPECT_DOUBLE_EQ(again.totalGrossEarnings, live[0].grossEarnings);
    EXPECT_DOUBLE_EQ(again.totalNetPay, live[0].netPay);
    EXPECT_DOUBLE_EQ(again.totalDeductions, live[0].totalDeductions);
    const auto rows = allSlips();
    // Three rows stay in the table: S1's current slip, S1's slip under the earlier id and S2's
    // slip. Slips are retired by marking them deleted and are not removed.
    ASSERT_EQ(rows.size(), 3u);
    for (const PaySlipRow& r : rows) {
        SCOPED_TRACE(r.slipId.toStdString());
        EXPECT_EQ(r.isDeleted, r.slipId != QLatin1String("V1-PS-S1-2025-03"));
        // Retired slips are marked unsynced and stamped anew like the live one, so the retirement
        // is itself a change waiting to be synced.
        EXPECT_FALSE(r.isSynced);
        EXPECT_EQ(r.lastModifiedAt, kNow.addSecs(3600));
    }
}

TEST_F(PayrollRunTest, AFinalizedOrDisbursedMonthIsNotCalculatedAgainAndOnlyAFinalizedOneIsDisbursed) {
    const auto staff = threeStaff();
    pay(QStringLiteral("S1"), 26);
    calculate(staff);
    // The run is still a draft here, and a draft cannot skip straight to being paid.
    EXPECT_EQ(failure([&] { disburse(kRunId); }), PayrollService::kOnlyFinalized);
    EXPECT_EQ(failure([&] { service().finalizeRun(QStringLiteral("V1-PR-1999-01")); }),
              PayrollService::kRunNotFound + QStringLiteral("V1-PR-1999-01"));

    setNow(kNow.addSecs(60));
    const PayrollRun finalized = service().finalizeRun(kRunId);
    EXPECT_EQ(finalized.status, QStringLiteral("finalized"));
    EXPECT_EQ(finalized.finalizedAt, kNow.addSecs(60));
    EXPECT_EQ(finalized.finalizedBy, QStringLiteral("A"));
    // Finalizing again changes nothing.
    setNow(kNow.addSecs(120));
    // The clock stands at 120 seconds but the stamp stays at 60: a repeated call returns the run
    // without writing it again.
    EXPECT_EQ(service().finalizeRun(kRunId).lastModifiedAt, kNow.addSecs(60));

    // The refused calculation must leave the stored slips alone. Their number and the first one's
    // stamp are compared with what was there before the attempt.
    const auto before = allSlips();
    EXPECT_EQ(failure([&] { calculate(staff); }), QStringLiteral("Payroll for 2025-03 is already finalized."));
    EXPECT_EQ(allSlips().size(), before.size());
    EXPECT_EQ(allSlips()[0].lastModifiedAt, before[0].lastModifiedAt);
    EXPECT_EQ(allRuns()[0].status, QStringLiteral("finalized"));

    disburse(kRunId);
    EXPECT_EQ(failure([&] { calculate(staff); }), QStringLiteral("Payroll for 2025-03 is already disbursed."));
    EXPECT_EQ(failure([&] { disburse(kRunId); }), PayrollService::kOnlyFinalized);
    // Finalizing a run that is already paid neither fails nor takes it back a step: it returns the
    // run as disbursed.
    EXPECT_EQ(service().finalizeRun(kRunId).status, QStringLiteral("disbursed"));
}

TEST_F(PayrollRunTest, DisbursalPaysEverySlipRecoversAdvancesOldestFirstAndPostsTheWagesOnce) {
    const auto staff = threeStaff();
    pay(QStringLiteral("S1"), 26);
    // One instalment falls due on each advance, 1,000 on the old and 2,000 on the new, so S1's
    // slip recovers 3,000. The first advance is then paid off and closed, while the second drops
    // from 5,000 to 3,000 with one of its three instalments paid.
    advance(QStringLiteral("ADV-OLD"), QStringLiteral("S1"), QDate(2025, 1, 10), 1000, 1, 1000);
    advance(QStringLiteral("ADV-NEW"), QStringLiteral("S1"), QDate(2025, 2, 10), 5000, 3, 2000);
    calculate(staff);
    const auto slips = service().getPaySlipsByRun(kRunId);
    ASSERT_EQ(slips.size(), 2u);
    EXPECT_DOUBLE_EQ(slips[0].advanceRecovery, 3000);
    EXPECT_DOUBLE_EQ(slips[1].netPay, 0); // no attendance: nothing earned
    service().finalizeRun(kRunId);

    // The clock moves two hours on, so the paid and closing times below can come from nothing but
    // the disbursal.
    const QDateTime paidAt = kNow.addSecs(7200);
    setNow(paidAt);
    const PayrollRun run = disburse(kRunId);
    EXPECT_EQ(run.status, QStringLiteral("disbursed"));
    EXPECT_EQ(run.disbursedAt, paidAt);
    // S2's slip with nothing to pay is marked as paid too, along with the rest of the run.
    for (const PaySlip& s : service().getPaySlipsByRun(kRunId)) {
        EXPECT_EQ(s.paymentStatus, QStringLiteral("paid"));
        EXPECT_EQ(s.paidDate, paidAt);
    }
    const SalaryAdvanceRow older = advanceRow(QStringLiteral("ADV-OLD"));
    EXPECT_EQ(older.status, QStringLiteral("closed"));
    EXPECT_DOUBLE_EQ(older.balanceAmount, 0);
    EXPECT_EQ(older.paidEMIs, older.totalEMIs);
    EXPECT_EQ(older.closedAt, paidAt);
    EXPECT_FALSE(older.isSynced);
    const SalaryAdvanceRow newer = advanceRow(QStringLiteral("ADV-NEW"));
    EXPECT_EQ(newer.status, QStringLiteral("active"));
    EXPECT_DOUBLE_EQ(newer.balanceAmount, 3000);
    EXPECT_EQ(newer.paidEMIs, 1);
    EXPECT_FALSE(newer.closedAt.has_value());

    // The wage entry is posted by the journal bridge, which may finish after markDisbursed
    // returns, so the books are read once it has no postings left.
    ctx().books().journalBridge().waitForPostings();
    auto entries = wageEntries(kRunId);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].narration, QStringLiteral("Payroll Disbursement — 2025-03"));
    qint64 debits = 0, credits = 0;
    for (const JournalEntryLine& l : entries[0].lines) {
        debits += Money::of(l.debitAmount).paise();
        credits += Money::of(l.creditAmount).paise();
    }
    EXPECT_EQ(debits, credits);
    // The gross with the employer's provident fund, its deposit-linked insurance (0.5 % of the capped
    // 15,000) and state insurance.
    EXPECT_EQ(debits, Money::of(18000 + 1800 + 75 + 585).paise());

    // The second attempt is refused before it touches anything: still one wage entry, and the new
    // advance still has one instalment paid.
    EXPECT_EQ(failure([&] { disburse(kRunId); }), PayrollService::kOnlyFinalized);
    ctx().books().journalBridge().waitForPostings();
    EXPECT_EQ(wageEntries(kRunId).size(), 1u);
    EXPECT_EQ(advanceRow(QStringLiteral("ADV-NEW")).paidEMIs, 1);
}

TEST_F(PayrollRunTest, TheNetPayComesFromTheAccountChosenAndFromCashOnlyAsFarAsTheBooksHoldIt) {
    std::vector<Staff> staff = {storeStaffWith(QStringLiteral("S1"), QStringLiteral("Maharashtra")),
                                storeStaffWith(QStringLiteral("S2"), QStringLiteral("Maharashtra"))};
    structure(QStringLiteral("S1"), 18000);
    structure(QStringLiteral("S2"), 26000);
    pay(QStringLiteral("S1"), 26);
    pay(QStringLiteral("S2"), 26);
    calculate(staff);
    service().finalizeRun(kRunId);
    // Chosen to fall short of the net pay of both members. The assertion below makes sure of it,
    // since otherwise paying all in cash would succeed and the refusals would go untested.
    putCash(34790);
    const qint64 net = Money::of(service().getPayrollRunByMonth(kMarch)->totalNetPay).paise();
    ASSERT_GT(net, 3479000);

    struct Refused {
        const char* name;
        PayrollService::Payment payment;
        QString message;
    };
    // The first case leaves the payment at its defaults, which means everything from cash. The
    // second asks for 34,790.01, a single paisa more than is held, to pin the limit exactly. The
    // third names an account the shop does not have.
    for (const Refused& c : {
             Refused{"all from cash", {}, QStringLiteral("Cash in hand holds ₹34,790.00: pay the rest from a bank account.")},
             Refused{"a bank with more than the cash held in cash",
                     {.bankAccountId = kBank, .fromCash = 34790.01},
                     QStringLiteral("Cash in hand holds ₹34,790.00: pay the rest from a bank account.")},
             Refused{"a bank account of no one's", {.bankAccountId = QStringLiteral("ACC-ELSEWHERE")},
                     PayrollService::kNoSuchBankAccount},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure([&] { service().markDisbursed(kRunId, c.payment); }), c.message);
        ctx().books().journalBridge().waitForPostings();
        // A refusal must come before the first write: the run stays finalized, the slips stay
        // pending and nothing reaches the books.
        EXPECT_EQ(allRuns()[0].status, QStringLiteral("finalized"));
        for (const PaySlipRow& s : allSlips()) EXPECT_EQ(s.paymentStatus, QStringLiteral("pending"));
        EXPECT_TRUE(wageEntries(kRunId).empty());
    }
    // Indian grouping, as every screen writes money.
    EXPECT_EQ(PayrollService::cashShortMessage(115306.15),
              QStringLiteral("Cash in hand holds ₹1,15,306.15: pay the rest from a bank account."));

    // All the cash there is, the rest through the bank.
    const PayrollRun run = service().markDisbursed(kRunId, {.bankAccountId = kBank, .fromCash = 34790});
    EXPECT_EQ(run.status, QStringLiteral("disbursed"));
    // The run itself keeps how it was paid: the cash part and the bank account used for the rest.
    EXPECT_EQ(allRuns()[0].paidFromCash, 34790.0);
    EXPECT_EQ(allRuns()[0].paidFromBankAccountId, kBank);
    ctx().books().journalBridge().waitForPostings();
    std::map<QString, qint64> posted = wagePosting(kRunId);
    // In paise: exactly the 34,790.00 held leaves cash, and the bank account carries what remains
    // of the net pay.
    EXPECT_EQ(posted["1001"], -3479000);
    EXPECT_EQ(posted["1002"], -(net - 3479000));

    // Each deduction is owed where it is paid: professional tax on its own, the deposit-linked
    // insurance with the employer's provident fund.
    qint64 pt = 0, eeEpf = 0, erEpf = 0, edli = 0, gross = 0;
    // The expected postings are added up from the slips, so the entry is checked against what the
    // members were shown and not against fixed amounts.
    for (const PaySlip& s : service().getPaySlipsByRun(kRunId)) {
        pt += Money::of(s.professionalTax).paise();
        eeEpf += Money::of(s.epfEmployee).paise();
        erEpf += Money::of(s.epfEmployer).paise();
        edli += Money::of(s.edli).paise();
        gross += Money::of(s.grossEarnings).paise();
    }
    ASSERT_GT(pt, 0);
    // Each member's pay is above the 15,000 cap, so each adds 0.5 % of 15,000, which is 75 rupees
    // or 7,500 paise.
    ASSERT_EQ(edli, 2 * 7500);
    EXPECT_EQ(posted["2106"], -pt);
    // Asked with count, since reading the code with [] would insert it with a zero and hide
    // whether a line was posted.
    EXPECT_EQ(posted.count("2101"), 0u);
    EXPECT_EQ(posted["5101"], gross);
    EXPECT_EQ(posted["5102"], erEpf + edli);
    // What is owed for the provident fund is the members' share, the employer's share and the
    // insurance together; the expense in 5102 holds the last two alone, because the members' share
    // is already part of the gross.
    EXPECT_EQ(posted["2102"], -(eeEpf + erEpf + edli));
    qint64 sum = 0;
    for (const auto& [code, amount] : posted) sum += amount;
    EXPECT_EQ(sum, 0);
}

TEST_F(PayrollRunTest, AWriteFailingMidDisbursalLeavesEverythingAsItWas) {
    const auto staff = threeStaff();
    pay(QStringLiteral("S1"), 26);
    advance(QStringLiteral("ADV-1"), QStringLiteral("S1"), QDate(2025, 1, 10), 3000, 3, 1000);
    calculate(staff);
    service().finalizeRun(kRunId);
    // The trigger makes any update of an advance fail inside SQLite, part of the way through the
    // disbursal. This checks that the run, the slips and the advances are written together or not
    // at all.
    db().connection().execute(QStringLiteral("CREATE TRIGGER \"fail_advance\" BEFORE UPDATE ON \"salary_advances\" "
                                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                              {});
    // Any standard exception will do: the test is about the state left behind, not about how the
    // database error is worded.
    EXPECT_THROW(disburse(kRunId), std::exception);
    ctx().books().journalBridge().waitForPostings();
    EXPECT_EQ(allRuns()[0].status, QStringLiteral("finalized"));
    for (const PaySlipRow& s : allSlips()) EXPECT_EQ(s.paymentStatus, QStringLiteral("pending"));
    EXPECT_DOUBLE_EQ(advanceRow(QStringLiteral("ADV-1")).balanceAmount, 3000);
    EXPECT_EQ(advanceRow(QStringLiteral("ADV-1")).paidEMIs, 0);
    EXPECT_TRUE(wageEntries(kRunId).empty());

    db().connection().execute(QStringLiteral("DROP TRIGGER \"fail_advance\""), {});
    // With the trigger gone the same run can be paid after all, which shows that the failed
    // attempt left it finalized. One instalment is taken, 3,000 down to 2,000, and not a second
    // one for the first attempt.
    disburse(kRunId);
    EXPECT_DOUBLE_EQ(advanceRow(QStringLiteral("ADV-1")).balanceAmount, 2000);
}

TEST_F(PayrollRunTest, EachStepNeedsItsKey) {
    const auto staff = threeStaff();
    pay(QStringLiteral("S1"), 26);
    // Viewing and paying do not include calculating, and the refusal comes before a run is stored.
    signInAs(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("payroll_view"), QStringLiteral("payroll_disburse")});
    EXPECT_EQ(failure([&] { calculate(staff); }), AppErrorHandler::kForbidden);
    EXPECT_TRUE(allRuns().empty());

    // This one key covers both calculating and finalizing, but not paying.
    signInAs(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("payroll_run")});
    calculate(staff);
    service().finalizeRun(kRunId);
    EXPECT_EQ(failure([&] { disburse(kRunId); }), AppErrorHandler::kForbidden);
    EXPECT_EQ(allRuns()[0].status, QStringLiteral("finalized"));

    // The reverse case: whoever may pay may not finalize. The run is already finalized, so the
    // refusal also shows that the permission is checked before the early return for a repeated
    // call.
    signInAs(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("payroll_disburse")});
    EXPECT_EQ(failure([&] { service().finalizeRun(kRunId); }), AppErrorHandler::kForbidden);
    EXPECT_EQ(disburse(kRunId).status, QStringLiteral("disbursed"));
    EXPECT_EQ(allRuns()[0].disbursedBy, QStringLiteral("M"));
}

TEST_F(PayrollRunTest, TheDemoShopsLastMonthIsPaidAndPostedOnceInBalance) {
    // The seeder stores three members together with what their pay is worked from: the test adds
    // no structure or attendance, yet expects three slips and a net pay above zero.
    ASSERT_EQ(DemoStaffSeeder(ctx()).seed(), 3);
    const QString february = QStringLiteral("2025-02");
    const std::vector<Staff> staff = ctx().staff().staff().getActiveStaff();
    const PayrollRun run =
        service().calculatePayrollRun(february, service().calculatePresentDaysMap(february, staff), staff);
    EXPECT_EQ(run.staffCount, 3);
    EXPECT_GT(run.totalNetPay, 0);
    service().finalizeRun(run.runId);
    disburse(run.runId);
    for (const PaySlip& s : service().getPaySlipsByRun(run.runId)) EXPECT_EQ(s.paymentStatus, QStringLiteral("paid"));
    ctx().books().journalBridge().waitForPostings();
    const auto entries = wageEntries(run.runId);
    // One entry for the whole run and not one for each member, with equal debits and credits in
    // paise.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].narration, QStringLiteral("Payroll Disbursement — 2025-02"));
    qint64 debits = 0, credits = 0;
    for (const JournalEntryLine& l : entries[0].lines) {
        debits += Money::of(l.debitAmount).paise();
        credits += Money::of(l.creditAmount).paise();
    }
    EXPECT_EQ(debits, credits);
}

TEST_F(PayrollRunTest, StoredSlipsDeductByTheLawOfTheirFinancialYear) {
    // Each member paid the same from April (or joining in December), all 26 days of every month.
    struct Member {
        const char* id;
        const char* state;
        double gross;
        int fromMonth; // 4 for April, 12 for December
    };
    const Member members[] = {
        {"S1", "", 100000, 4},          {"S2", "", 125000, 4},         {"S3", "", 300000, 4},
        {"S4", "", 100000, 12},         {"S5", "Karnataka", 18000, 4}, {"S6", "Karnataka", 25000, 4},
        {"S7", "Maharashtra", 25000, 4}, {"S8", "", 65000, 4},
    };
    std::vector<Staff> staff;
    for (const Member& m : members) {
        staff.push_back(storeStaffWith(QString::fromLatin1(m.id), QString::fromLatin1(m.state)));
        structure(staff.back().staffId, m.gross, 26, false, QDate(2026, m.fromMonth, 1));
    }
    // Months are calculated in order, since a later month's tax takes account of the slips already
    // stored for the year. The loop ends with February, the last month the cases ask for.
    for (QDate month(2026, 4, 1); month <= QDate(2027, 2, 1); month = month.addMonths(1)) {
        const QString key = month.toString(QStringLiteral("yyyy-MM"));
        // Days are handed in directly, so no attendance is needed. S4 is in the list from April
        // too, but without a structure before December no slip is written.
        QHash<QString, double> days;
        for (const Staff& s : staff) days.insert(s.staffId, 26);
        service().calculatePayrollRun(key, days, staff);
    }
    struct Case {
        const char* staffId;
        const char* month;
        double tds, pt;
    };
    // S2 earns 15,00,000 in the year, 14,25,000 after the 75,000 deduction. The tax with cess is
    // 97,500, and a twelfth is 8,125. S3's 36,00,000 gives 6,63,000 and so 55,250 a month. S1
    // stays at zero on 11,25,000, and S4's year holds just four months of pay, 4,00,000. The two
    // states' professional tax rises from 200 to 300 in February.
    const Case cases[] = {
        {"S1", "2026-12", 0, 0},       {"S2", "2026-04", 8125.00, 0}, {"S2", "2026-12", 8125.00, 0},
        {"S3", "2026-12", 55250.00, 0}, {"S4", "2026-12", 0, 0},       {"S5", "2026-12", 0, 0},
        {"S6", "2026-12", 0, 200},      {"S6", "2027-02", 0, 300},     {"S7", "2026-12", 0, 200},
        {"S7", "2027-02", 0, 300},      {"S8", "2026-04", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.staffId) + " " + c.month);
        const auto row = db().payrollDao().getPaySlipById(
            kVendor, PayrollService::slipIdFor(kVendor, QString::fromLatin1(c.staffId), QString::fromLatin1(c.month)));
        ASSERT_TRUE(row);
        EXPECT_EQ(Money::of(row->tds), Money::of(c.tds));
        EXPECT_EQ(Money::of(row->professionalTax), Money::of(c.pt));
        EXPECT_EQ(Money::of(row->netPay),
                  Money::of(row->grossEarnings) - Money::of(row->totalDeductions));
    }
    // Before December, the December joiner has no slip.
    EXPECT_FALSE(db().payrollDao().getPaySlipById(kVendor, PayrollService::slipIdFor(kVendor, QStringLiteral("S4"),
                                                                                     QStringLiteral("2026-11"))));

    // The same pay in FY 2024-25 deducts by that year's table.
    storeStaffWith(QStringLiteral("S9"), {});
    structure(QStringLiteral("S9"), 100000, 26, false, QDate(2024, 4, 1));
    const std::vector<Staff> one = {*ctx().staff().staff().getStaffById(QStringLiteral("S9"))};
    // 12,00,000 less 75,000 leaves 11,25,000, which is free of tax in S1's year but owes 71,500
    // with cess in this one; a twelfth is 5,958.33. The table has to follow the pay month and not
    // today's date.
    service().calculatePayrollRun(QStringLiteral("2024-04"), {{QStringLiteral("S9"), 26}}, one);
    EXPECT_EQ(Money::of(service().getPaySlipsForStaff(QStringLiteral("S9")).front().tds), Money::of(5958.33));
}

TEST_F(PayrollRunTest, AMonthIsPaidByTheStructureInForceByItsLastDayAndTaxedOnTheYearSoFar) {
    const std::vector<Staff> staff = {storeStaffWith(QStringLiteral("S1"), {})};
    // Three structures with different start dates, hence three rows. All of them are stored before
    // the first month is calculated, so each month has to pick its own by date.
    structure(QStringLiteral("S1"), 100000, 26, false, QDate(2026, 4, 1));
    structure(QStringLiteral("S1"), 150000, 26, false, QDate(2026, 10, 1)); // a raise from October
    structure(QStringLiteral("S1"), 200000, 26, false, QDate(2027, 1, 1));  // entered in December for January
    // The clock stands in December for all nine months, so the structure cannot be chosen by the
    // current date: April must still be paid 1,00,000.
    setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    for (QDate month(2026, 4, 1); month <= QDate(2026, 12, 1); month = month.addMonths(1))
        service().calculatePayrollRun(month.toString(QStringLiteral("yyyy-MM")), {{QStringLiteral("S1"), 26}}, staff);
    const auto slips = service().getPaySlipsForStaff(QStringLiteral("S1")); // latest first
    ASSERT_EQ(slips.size(), 9u);
    EXPECT_EQ(slips[0].payMonth, QStringLiteral("2026-12"));
    // December is paid 1,50,000 although the January raise is already stored, as that one starts
    // after December's last day.
    EXPECT_EQ(Money::of(slips[0].grossEarnings), Money::of(150000));
    // Six months at 1,00,000 and six at 1,50,000: taxable 14,25,000, 97,500 with cess over the six
    // months from October.
    for (const PaySlip& s : slips) {
        SCOPED_TRACE(s.payMonth.toStdString());
        // Until September the year looks like 12,00,000 and owes nothing. From October it is
        // 15,00,000, and since nothing was deducted before, the 97,500 is spread over the six
        // months left: 16,250 each.
        EXPECT_EQ(Money::of(s.tds), s.payMonth >= QLatin1String("2026-10") ? Money::of(16250) : Money());
    }
}

TEST_F(PayrollRunTest, StateInsuranceHoldsToTheEndOfItsContributionPeriod) {
    const std::vector<Staff> staff = {storeStaffWith(QStringLiteral("S1"), {})};
    // At 20,000 the member is covered when the October period begins. The raise to 22,000 in
    // December goes above the ceiling in the middle of that period.
    structure(QStringLiteral("S1"), 20000, 26, false, QDate(2026, 4, 1));
    structure(QStringLiteral("S1"), 22000, 26, false, QDate(2026, 12, 1));
    // In order, from the month before the period starts up to the raise, so that December is
    // worked out with the period's earlier slips in place.
    for (const char* month : {"2026-09", "2026-10", "2026-11", "2026-12"})
        service().calculatePayrollRun(QString::fromLatin1(month), {{QStringLiteral("S1"), 26}}, staff);
    const auto slip = [&](const char* month) {
        return *db().payrollDao().getPaySlipById(kVendor,
                                                 PayrollService::slipIdFor(kVendor, QStringLiteral("S1"),
                                                                           QString::fromLatin1(month)));
    };
    EXPECT_EQ(Money::of(slip("2026-10").esiEmployee), Money::of(150));
    // Cover goes on after the raise, and on the full new pay: 0.75 % of 22,000 is 165 for the
    // member and 3.25 % is 715 for the employer. In October the member's share was 150 on 20,000.
    EXPECT_EQ(Money::of(slip("2026-12").esiEmployee), Money::of(165));
    EXPECT_EQ(Money::of(slip("2026-12").esiEmployer), Money::of(715));

    // A member above the ceiling from the period's first month is not covered.
    const std::vector<Staff> second = {storeStaffWith(QStringLiteral("S2"), {})};
    structure(QStringLiteral("S2"), 22000, 26, false, QDate(2026, 10, 1));
    service().calculatePayrollRun(QStringLiteral("2027-01"), {{QStringLiteral("S2"), 26}}, second);
    // The same 22,000 gives no contribution here. What decides is the pay at the start of the
    // period, not whether the month's own pay is above the ceiling.
    EXPECT_EQ(Money::of(service().getPaySlipsForStaff(QStringLiteral("S2")).front().esiEmployee), Money());
}

TEST_F(PayrollRunTest, AnAdvanceIsTakenOnceWhenTwoMonthsAreCalculatedBeforeTheFirstIsPaid) {
    const std::vector<Staff> staff = {storeStaffWith(QStringLiteral("S1"), {})};
    structure(QStringLiteral("S1"), 18000, 26, false, QDate(2026, 4, 1));
    advance(QStringLiteral("ADV-1"), QStringLiteral("S1"), QDate(2026, 11, 20), 2000, 1, 2000);
    const QString december = QStringLiteral("2026-12"), january = QStringLiteral("2027-01");
    service().calculatePayrollRun(december, {{QStringLiteral("S1"), 26}}, staff);
    // Calculating does not touch the advance; its balance falls at disbursal. January therefore
    // still sees the full 2,000 owing and plans to recover it a second time.
    service().calculatePayrollRun(january, {{QStringLiteral("S1"), 26}}, staff);
    // Both show what the advance still owes when they are worked out.
    EXPECT_EQ(Money::of(service().getPaySlipsByRun(PayrollService::runIdFor(kVendor, january)).front().advanceRecovery),
              Money::of(2000));

    // December is paid first and closes the advance. When January is paid, its slip has to be
    // worked again against what is still owed, which is now nothing.
    for (const QString& month : {december, january}) {
        const QString runId = PayrollService::runIdFor(kVendor, month);
        service().finalizeRun(runId);
        disburse(runId);
    }
    const PaySlip dec = service().getPaySlipsByRun(PayrollService::runIdFor(kVendor, december)).front();
    const PaySlip jan = service().getPaySlipsByRun(PayrollService::runIdFor(kVendor, january)).front();
    EXPECT_EQ(Money::of(dec.advanceRecovery), Money::of(2000));
    EXPECT_EQ(Money::of(jan.advanceRecovery), Money());
    EXPECT_EQ(Money::of(jan.netPay), Money::of(jan.grossEarnings) - Money::of(jan.totalDeductions));
    // Both months have the same pay, so January's net must exceed December's by exactly the 2,000
    // no longer recovered.
    EXPECT_EQ(Money::of(jan.netPay), Money::of(dec.netPay) + Money::of(2000));
    const auto janRun = service().getPayrollRunByMonth(january);
    ASSERT_TRUE(janRun);
    // The run's totals have to follow the corrected slip, or the run would state less net pay than
    // its slip.
    EXPECT_EQ(Money::of(janRun->totalNetPay), Money::of(jan.netPay));
    EXPECT_EQ(Money::of(janRun->totalDeductions), Money::of(jan.totalDeductions));
    const SalaryAdvanceRow adv = advanceRow(QStringLiteral("ADV-1"));
    EXPECT_EQ(adv.status, QStringLiteral("closed"));
    EXPECT_EQ(adv.paidEMIs, 1);

    // The books credit Staff Advances with what was lent, once.
    ctx().books().journalBridge().waitForPostings();
    qint64 advancesCredited = 0;
    // Added up over both months' entries, because a second recovery would show in January's entry
    // and not in December's.
    for (const QString& month : {december, january})
        for (const JournalEntry& e : wageEntries(PayrollService::runIdFor(kVendor, month)))
            for (const JournalEntryLine& l : e.lines)
                if (l.accountName == QLatin1String("Staff Advances")) advancesCredited += Money::of(l.creditAmount).paise();
    EXPECT_EQ(advancesCredited, Money::of(2000).paise());
}

TEST_F(PayrollRunTest, TheDemoShopsDecember2026DeductsByTheLawOfFy2026) {
    // The clock is moved before seeding, so the demo members are created as of December 2026.
    setNow(QDateTime(QDate(2026, 12, 28), QTime(18, 0)));
    ASSERT_EQ(DemoStaffSeeder(ctx()).seed(), 3);
    const QString december = QStringLiteral("2026-12");
    const std::vector<Staff> staff = ctx().staff().staff().getActiveStaff();
    // Full days for everyone replace whatever attendance the seeder stored, so the deductions
    // depend on pay and state alone.
    QHash<QString, double> fullMonth;
    for (const Staff& s : staff) fullMonth.insert(s.staffId, 26);
    service().calculatePayrollRun(december, fullMonth, staff);
    const auto slips = service().getPaySlipsByRun(PayrollService::runIdFor(kVendor, december));
    ASSERT_EQ(slips.size(), 3u);
    for (const PaySlip& s : slips) {
        SCOPED_TRACE(s.staffName.toStdString());
        EXPECT_GT(s.grossEarnings, 0);
        EXPECT_EQ(Money::of(s.tds), Money());
        // Below 25,000 Karnataka levies nothing.
        if (s.state == QLatin1String("Karnataka")) {
            EXPECT_EQ(Money::of(s.professionalTax), Money());
        }
        // The caption is derived from the slip's own regime and pay month, and must name the tax
        // year that holds December 2026.
        EXPECT_EQ(PayrollCalculator::incomeTaxCaption(s.taxRegime, s.payMonth),
                  QStringLiteral("Income tax (new regime, tax year 2026-27)"));
    }
}

// A shop that keeps its payroll here from December: a Bhopal member on 30,000 since April owes
// Madhya Pradesh 2,000 for the year once the pay of April–November is entered, and until it is the
// payroll screen says the year is worked on December–March alone.
TEST_F(PayrollRunTest, PayBeforeTheFirstSlipHereCountsAsEarlierSlipsOfItsState) {
    setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    // Two members with the same state, pay and joining date. Earlier pay is entered for BPL alone,
    // so S2 shows what the year looks like without it.
    for (const char* id : {"BPL", "S2"}) {
        Staff s = storeStaffWith(QString::fromLatin1(id), QStringLiteral("Madhya Pradesh"));
        s.joiningDate = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
        if (QLatin1String(id) == QLatin1String("BPL")) s.name = QStringLiteral("Arjun Verma");
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
        structure(s.staffId, 30000, 26, false, QDate(2026, 4, 1));
    }
    StaffService& staffService = ctx().staff().staff();
    // Reads the member from the store at each call, so pay entered through setPriorPay is seen by
    // the checks and calculations after it. A copy kept from the start would stay without it.
    const auto member = [&](const char* id) { return *staffService.getStaffById(QString::fromLatin1(id)); };
    const QString arjun = QStringLiteral("Arjun Verma joined on 1 Apr 2026; his pay before December 2026 is not "
                                         "entered, so the year's tax is worked on December–March alone");
    // No slip exists yet, so the note takes the month asked about, December, as the first one kept
    // here.
    EXPECT_EQ(service().runNotes(QStringLiteral("2026-12"), {member("BPL")}), QStringList{arjun});

    // Stretches outside the year, or running backwards, are refused and nothing is written.
    PriorPay before;
    // Both ends are given as the first day of a month, and the last month counts: April to
    // November is eight months at 30,000, which makes 240,000.
    before.from = QDate(2026, 4, 1);
    before.to = QDate(2026, 11, 1);
    before.state = QStringLiteral("Madhya Pradesh");
    before.gross = 240000;
    PriorPay otherYear = before;
    otherYear.from = QDate(2025, 4, 1);
    otherYear.to = QDate(2025, 11, 1);
    // The stretch lies in the year before the one named in the call, 2026, so it is refused.
    EXPECT_THROW(staffService.setPriorPay(QStringLiteral("BPL"), 2026, {otherYear}), ValidationException);
    PriorPay backwards = before;
    // The end, March 2026, comes before the start in April.
    backwards.to = QDate(2026, 3, 1);
    EXPECT_THROW(staffService.setPriorPay(QStringLiteral("BPL"), 2026, {backwards}), ValidationException);
    EXPECT_TRUE(member("BPL").priorPay.isEmpty());

    const Staff entered = staffService.setPriorPay(QStringLiteral("BPL"), 2026, {before});
    EXPECT_FALSE(entered.isSynced) << "the record travels to the other counters";
    // With the earlier months entered, nothing is missing for this member and the note goes away.
    EXPECT_TRUE(service().runNotes(QStringLiteral("2026-12"), {member("BPL")}).isEmpty());

    Money yearsTax;
    // The four months follow one another, since each month's tax depends on what the earlier slips
    // already deducted. The year's pay is 2,40,000 entered plus 4 × 30,000 here, 3,60,000 in all.
    for (const char* month : {"2026-12", "2027-01", "2027-02", "2027-03"}) {
        service().calculatePayrollRun(QString::fromLatin1(month), {{QStringLiteral("BPL"), 26}, {QStringLiteral("S2"), 26}},
                                      {member("BPL"), member("S2")});
        const PaySlipRow slip = *db().payrollDao().getPaySlipById(
            kVendor, PayrollService::slipIdFor(kVendor, QStringLiteral("BPL"), QString::fromLatin1(month)));
        yearsTax += Money::of(slip.professionalTax);
    }
    // 3,60,000 in the year: Madhya Pradesh's 2,000, all of it deducted here.
    EXPECT_EQ(yearsTax, Money::of(2000));
    // The other member's year is four months of 30,000: nothing, and the screen says why, naming the
    // first month with a slip here.
    Money unentered;
    for (const PaySlip& s : service().getPaySlipsForStaff(QStringLiteral("S2"))) unentered += Money::of(s.professionalTax);
    EXPECT_EQ(unentered, Money());
    // BPL is in the list but has no note, as the earlier pay is entered. The question is about
    // February, yet the note still names December, because that is where S2's slips begin.
    EXPECT_EQ(service().runNotes(QStringLiteral("2027-02"), {member("BPL"), member("S2")}),
              QStringList{QStringLiteral("Member S2 joined on 1 Apr 2026; his pay before December 2026 is not "
                                         "entered, so the year's tax is worked on December–March alone")});
}

} // namespace

namespace {

// Tax year 2026-27 for members in six states, through the store: each state's professional tax by
// its schedule, a woman in Maharashtra under its women's bands, the surcharge of a slip above 50 lakh
// a year, and every slip naming the tables it was worked by.
TEST_F(PayrollRunTest, EachStatesProfessionalTaxFollowsItsScheduleThroughTheYear) {
    struct Member {
        const char* id;
        const char* state;
        const char* gender;
        double gross;
        std::vector<double> pt; // April to March
    };
    // Eleven months of 200 and 300 in February make 2,500 for the year. February is the eleventh
    // entry, as the list starts in April.
    const std::vector<double> monthly200 = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 300, 200};
    // The rows differ by one thing where they can: MHW and MHM have the same state and pay and are
    // told apart by gender alone. Tamil Nadu takes 1,250 in September and in March. Madhya Pradesh
    // takes 11 × 208 = 2,288 and then 212, which brings the year to 2,500, while Assam stays at
    // 208 in March too. BIG pays the same professional tax as KA, despite the far higher pay.
    const Member members[] = {
        {"KA", "Karnataka", "", 30000, monthly200},
        {"MHW", "Maharashtra", "female", 20000, std::vector<double>(12, 0)},
        {"MHM", "Maharashtra", "male", 20000, monthly200},
        {"TN", "Tamil Nadu", "", 30000, {0, 0, 0, 0, 0, 1250, 0, 0, 0, 0, 0, 1250}},
        // Kerala's half-year is due by the end of August and of February.
        {"KL", "Kerala", "", 3000, {0, 0, 0, 0, 450, 0, 0, 0, 0, 0, 450, 0}},
        // 2,500 a year by the state's chart: a twelfth rounded down, March the rest.
        {"MP", "Madhya Pradesh", "", 40000, {208, 208, 208, 208, 208, 208, 208, 208, 208, 208, 208, 212}},
        {"AS", "Assam", "", 30000, std::vector<double>(12, 208)},
        {"BIG", "Karnataka", "", 600000, monthly200},
    };
    std::vector<Staff> staff;
    for (const Member& m : members) {
        Staff s = storeStaffWith(QString::fromLatin1(m.id), QString::fromLatin1(m.state));
        if (m.gender[0]) s.gender = QString::fromLatin1(m.gender);
        // Stored a second time because the gender was set after storeStaffWith had written the
        // row, and the loop below takes its members from the store.
        db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
        structure(s.staffId, m.gross);
        staff.push_back(s);
    }
    QHash<QString, double> fullMonth;
    for (const Staff& s : staff) fullMonth.insert(s.staffId, 26);
    // April to March in order, with i also the index into each member's expected amounts. Skipping
    // or reordering months would upset the states that settle a half-year or a year from earlier
    // slips.
    for (int i = 0; i < 12; ++i) {
        const QString month = QDate(2026, 4, 1).addMonths(i).toString(QStringLiteral("yyyy-MM"));
        SCOPED_TRACE(month.toStdString());
        service().calculatePayrollRun(month, fullMonth, ctx().staff().staff().getActiveStaff());
        const auto slips = service().getPaySlipsByRun(PayrollService::runIdFor(kVendor, month));
        ASSERT_EQ(slips.size(), std::size(members));
        for (const Member& m : members) {
            SCOPED_TRACE(m.id);
            // Looked up by id, because the slips need not come in the order of the table above.
            const auto slip = std::find_if(slips.begin(), slips.end(),
                                           [&](const PaySlip& p) { return p.staffId == QLatin1String(m.id); });
            ASSERT_NE(slip, slips.end());
            EXPECT_EQ(Money::of(slip->professionalTax), Money::of(m.pt[std::size_t(i)]));
            // Each slip stores which version of the statutory tables it was worked by, so it can
            // still be explained after the tables change.
            EXPECT_EQ(slip->statutoryTablesVersion, statutory::tablesVersion());
            // 6,00,000 a month: tax 17,17,500 and surcharge 1,71,750 on 71,25,000, with cess, a twelfth.
            if (QLatin1String(m.id) == QLatin1String("BIG")) {
                // The two add up to 18,89,250; 4 % cess makes it 19,64,820, and a twelfth of that
                // is 1,63,735. The amount is the same in all twelve months, as the pay does not
                // change.
                EXPECT_EQ(Money::of(slip->tds), Money::of(163735.00));
            }
        }
    }
}

} // namespace
