// The payroll access object: the same keyed lookups, row-id upserts and change sets over its six
// tables, then the lists the payroll calculation and the journal bridge rely on (latest structure,
// overlapping approved leaves, pages of runs and advances, the last twelve slips).

#include <algorithm>
#include <functional>

#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// One table of the object, reached through its members, seen only through the columns all six share.
struct Family {
    // Serves as the label on the assertions, so a failure inside a loop over the families tells
    // which table it came from.
    const char* table;
    // Upserts a record of the key and vendor with the fields given; gives what the upsert gave.
    std::function<qint64(PayrollDao&, const QString& key, const QString& vendor, std::optional<qint64> rowId,
                         std::optional<QDateTime> modified, std::optional<bool> synced, std::optional<bool> deleted)>
        upsert;
    // The business keys of the vendor's change set, sorted. `since` is in milliseconds since the
    // epoch, not a QDateTime.
    std::function<QStringList(PayrollDao&, const QString& vendor, qint64 since)> changedSince;
    // (row id, last modified, deleted) of the row found by its business key.
    struct Found {
        qint64 rowId;
        QDateTime modified;
        bool deleted;
    };
    // Takes the vendor first and the key second, the reverse of `upsert`. Both are QString, so the
    // compiler does not notice a swap.
    std::function<std::optional<Found>(PayrollDao&, const QString& vendor, const QString& key)> byKey;
};

// Wraps one table's typed members in lambdas of one common shape. Companion and Row are deduced
// from the member pointers, so a key column and an upsert of two different tables do not compile.
// Nothing ties Companion to Row, however, so an entry must name the same table in both halves.
template <class Companion, class Row>
Family family(const char* table, Value<QString> Companion::*companionKey, QString Row::*rowKey,
              qint64 (PayrollDao::*upsert)(const Companion&),
              std::vector<Row> (PayrollDao::*changed)(const QString&, qint64),
              std::optional<Row> (PayrollDao::*byKey)(const QString&, const QString&)) {
    Family f;
    f.table = table;
    // The lambdas capture the member pointers by value, so the Family stays usable after this call
    // returns.
    f.upsert = [=](PayrollDao& dao, const QString& key, const QString& vendor, std::optional<qint64> rowId,
                   std::optional<QDateTime> modified, std::optional<bool> synced, std::optional<bool> deleted) {
        // Starts with every field absent. Only what is assigned below counts as given, which lets
        // a test leave a column out rather than write a default into it.
        Companion c;
        c.*companionKey = key;
        c.vendorId = vendor;
        if (rowId) c.id = *rowId;
        if (modified) c.lastModifiedAt = *modified;
        // Tests whether the optional holds something, not the flag inside it: a given `false` is
        // still written, while nullopt leaves the field absent.
        if (synced) c.isSynced = *synced;
        if (deleted) c.isDeleted = *deleted;
        return (dao.*upsert)(c);
    };
    f.changedSince = [=](PayrollDao& dao, const QString& vendor, qint64 since) {
        QStringList keys;
        for (const Row& r : (dao.*changed)(vendor, since)) keys << r.*rowKey;
        // The tests compare contents, not the order the object returns, so expected lists must be
        // written in sorted order.
        keys.sort();
        return keys;
    };
    f.byKey = [=](PayrollDao& dao, const QString& vendor, const QString& key) -> std::optional<Family::Found> {
        const auto row = (dao.*byKey)(vendor, key);
        if (!row) return std::nullopt;
        // Copies just the columns all the row types share, so one test body can check every table.
        return Family::Found{row->id, row->lastModifiedAt, row->isDeleted};
    };
    return f;
}

// Both tests that loop over this list run their whole body once per entry, so a table added here
// is covered by them without further code. Its key pointers must name the business key: another
// QString column of the same table would compile as well.
std::vector<Family> families() {
    using D = PayrollDao;
    return {
        family("salary_structures", &SalaryStructuresCompanion::structureId, &SalaryStructureRow::structureId,
               &D::upsertSalaryStructure, &D::getSalaryStructuresModifiedSince, &D::getSalaryStructureById),
        family("payroll_runs", &PayrollRunsCompanion::runId, &PayrollRunRow::runId, &D::upsertPayrollRun,
               &D::getPayrollRunsModifiedSince, &D::getPayrollRunById),
        family("pay_slips", &PaySlipsCompanion::slipId, &PaySlipRow::slipId, &D::upsertPaySlip,
               &D::getPaySlipsModifiedSince, &D::getPaySlipById),
        family("staff_leaves", &StaffLeavesCompanion::leaveId, &StaffLeaveRow::leaveId, &D::upsertStaffLeave,
               &D::getStaffLeavesModifiedSince, &D::getStaffLeaveById),
        family("staff_leave_balances", &StaffLeaveBalancesCompanion::balanceId, &StaffLeaveBalanceRow::balanceId,
               &D::upsertLeaveBalance, &D::getStaffLeaveBalancesModifiedSince, &D::getLeaveBalanceById),
        family("salary_advances", &SalaryAdvancesCompanion::advanceId, &SalaryAdvanceRow::advanceId,
               &D::upsertSalaryAdvance, &D::getSalaryAdvancesModifiedSince, &D::getSalaryAdvanceById),
    };
}

class PayrollDaoTest : public DocumentDaoTest {
protected:
    PayrollDao& payroll() { return db.payrollDao(); }
};

// For each table, one row is inserted and then changed twice, first with no row id and then with
// an unknown one. A second key and a key held by another shop follow.
TEST_F(PayrollDaoTest, UpsertsFindTheRowByRowIdThenByKeyWithinTheShopAndKeepAbsentFields) {
    const QDateTime t0 = local(2025, 4, 1, 9);
    for (const Family& f : families()) {
        PayrollDao& dao = payroll();
        // Stored as deleted from the start, so that the later changes, which do not mention the
        // flag, can show that it survives them.
        const qint64 first = f.upsert(dao, "K1", kVendor, std::nullopt, t0, true, true);
        // Holds K9 for the other shop before this shop tries to write the same key further down.
        f.upsert(dao, "K9", kOtherVendor, std::nullopt, t0, true, false);

        // The services send changes without the row id: the stored row is updated, not duplicated.
        EXPECT_EQ(f.upsert(dao, "K1", kVendor, std::nullopt, t0.addDays(1), std::nullopt, std::nullopt), first)
            << f.table;
        // A row id that names no row still finds the row by its key, which keeps its row id.
        EXPECT_EQ(f.upsert(dao, "K1", kVendor, 4242, t0.addDays(2), std::nullopt, std::nullopt), first) << f.table;
        const auto k1 = f.byKey(dao, kVendor, "K1");
        // Stops here because the next lines dereference the row. An ASSERT ends the whole test, so
        // the tables after this one are then not tried.
        ASSERT_TRUE(k1) << f.table;
        EXPECT_EQ(k1->rowId, first) << f.table;
        EXPECT_EQ(k1->modified, t0.addDays(2)) << f.table;
        EXPECT_TRUE(k1->deleted) << f.table << ": a field the changes left out is kept";

        // A new key in the same shop gets a row of its own, which shows that the matches above
        // came from the key and not from the vendor alone.
        const qint64 second = f.upsert(dao, "K2", kVendor, std::nullopt, t0, false, false);
        EXPECT_NE(second, first) << f.table;
        // Another shop's key is not taken over.
        EXPECT_ANY_THROW(f.upsert(dao, "K9", kVendor, std::nullopt, t0.addDays(5), true, true)) << f.table;
        const auto k9 = f.byKey(dao, kOtherVendor, "K9");
        ASSERT_TRUE(k9) << f.table;
        // The refused write carried t0 plus five days. Finding t0 still there shows that the other
        // shop's row was not touched before the throw.
        EXPECT_EQ(k9->modified, t0) << f.table;
        EXPECT_FALSE(f.byKey(dao, kVendor, "K9")) << f.table;
    }
}

// A row belongs to the change set when it was modified after `since` or is not synced. Each row
// below is named for its case, and the names are the keys that come back.
TEST_F(PayrollDaoTest, ChangeSetsCarryNewerAndUnsyncedRowsDeletedOnesIncluded) {
    const QDateTime since = local(2025, 6, 1, 12);
    for (const Family& f : families()) {
        PayrollDao& dao = payroll();
        // One millisecond past the limit is enough to count as newer, even for a synced row.
        f.upsert(dao, "newer", kVendor, std::nullopt, since.addMSecs(1), true, false);
        // The comparison is strict: a synced row modified exactly at `since` is left out, while
        // its unsynced twin below is carried.
        f.upsert(dao, "at since, synced", kVendor, std::nullopt, since, true, false);
        f.upsert(dao, "at since, unsynced", kVendor, std::nullopt, since, false, false);
        f.upsert(dao, "older, synced", kVendor, std::nullopt, since.addDays(-1), true, false);
        // A deletion has to reach the other side too, so the deleted flag does not take a row out
        // of the set.
        f.upsert(dao, "older, unsynced, deleted", kVendor, std::nullopt, since.addDays(-1), false, true);
        f.upsert(dao, "other shop", kOtherVendor, std::nullopt, since.addDays(1), false, false);

        EXPECT_EQ(f.changedSince(dao, kVendor, since.toMSecsSinceEpoch()),
                  QStringList({"at since, unsynced", "newer", "older, unsynced, deleted"}))
            << f.table;
        // With `since` at zero all five rows of this shop are newer, the deleted one included. The
        // sixth row belongs to the other shop and stays out.
        EXPECT_EQ(f.changedSince(dao, kVendor, 0).size(), 5) << f.table;
    }
}

TEST_F(PayrollDaoTest, LatestStructureRunOfMonthAndLeaveBalance) {
    auto structure = [&](const char* id, const char* staff, QDateTime from, bool deleted = false) {
        SalaryStructuresCompanion c;
        c.structureId = QString::fromUtf8(id);
        c.vendorId = kVendor;
        c.staffId = QString::fromUtf8(staff);
        c.effectiveFrom = from;
        c.isDeleted = deleted;
        payroll().upsertSalaryStructure(c);
    };
    // ST1 gets two live structures and a later deleted one, so the latest live one is "current"
    // from April 2024. The structure of 2026 belongs to ST2 and must not be picked for ST1.
    structure("old", "ST1", local(2023, 4, 1));
    structure("current", "ST1", local(2024, 4, 1));
    structure("withdrawn", "ST1", local(2025, 4, 1), true);
    structure("other", "ST2", local(2026, 1, 1));
    const auto active = payroll().getActiveStructure(kVendor, "ST1");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->structureId, QStringLiteral("current"));
    EXPECT_FALSE(payroll().getActiveStructure(kVendor, "ST3"));
    EXPECT_FALSE(payroll().getActiveStructure(kOtherVendor, "ST1"));
    // In force by a day: the latest live one from on or before it, never a later one.
    struct InForce {
        QDateTime asOf;
        const char* want; // "" for none
    };
    // Traced for ST1: 31 March 2024 is one day before "current" begins, so "old" holds; 1 April is
    // its first day and already counts. At the end of 2026 "current" still holds, because the one
    // from 2025 is deleted. On 31 March 2023 nothing has begun yet.
    for (const InForce& c : {InForce{local(2024, 3, 31), "old"}, InForce{local(2024, 4, 1), "current"},
                             InForce{local(2026, 12, 31), "current"}, InForce{local(2023, 3, 31), ""}}) {
        SCOPED_TRACE(c.asOf.toString().toStdString());
        const auto found = payroll().getStructureInForce(kVendor, "ST1", c.asOf);
        EXPECT_EQ(found ? found->structureId : QString(), QString::fromUtf8(c.want));
    }
    // The only structure of ST2 begins on 1 January 2026, so the day before finds none and the day
    // itself finds it.
    EXPECT_FALSE(payroll().getStructureInForce(kVendor, "ST2", local(2025, 12, 31)));
    EXPECT_EQ(payroll().getStructureInForce(kVendor, "ST2", local(2026, 1, 1))->structureId, QStringLiteral("other"));
    // For many members at once: every live one effective by the day, the caller keeping the latest.
    QStringList upTo;
    // Both live structures of ST1 come back, not just the latest. "withdrawn" is deleted, "other"
    // begins one day after the limit, and ST3 has none and simply adds nothing.
    for (const SalaryStructureRow& r :
         payroll().getStructuresUpToForStaffIds(kVendor, {"ST1", "ST2", "ST3"}, local(2025, 12, 31)))
        upTo << r.structureId;
    upTo.sort();
    EXPECT_EQ(upTo, QStringList({"current", "old"}));

    auto run = [&](const char* id, const char* month, bool deleted) {
        PayrollRunsCompanion c;
        c.runId = QString::fromUtf8(id);
        c.vendorId = kVendor;
        c.payMonth = QString::fromUtf8(month);
        c.isDeleted = deleted;
        payroll().upsertPayrollRun(c);
    };
    // Two runs share the month, and the deleted one is stored first. The look-up by month has to
    // pass over it and give the live run.
    run("R-old", "2025-05", true);
    run("R-may", "2025-05", false);
    const auto may = payroll().getPayrollRunByMonth(kVendor, "2025-05");
    ASSERT_TRUE(may);
    EXPECT_EQ(may->runId, QStringLiteral("R-may"));
    // The month must be written with two digits: "2025-5" does not match the stored "2025-05".
    EXPECT_FALSE(payroll().getPayrollRunByMonth(kVendor, "2025-5"));

    auto balance = [&](const char* id, qint64 year, bool deleted) {
        StaffLeaveBalancesCompanion c;
        c.balanceId = QString::fromUtf8(id);
        c.vendorId = kVendor;
        c.staffId = QStringLiteral("ST1");
        c.leaveYear = year;
        c.isDeleted = deleted;
        payroll().upsertLeaveBalance(c);
    };
    balance("B24", 2024, false);
    // At this point the only balance for 2025 is a deleted one, so the look-up below must come
    // back empty.
    balance("B25", 2025, true);
    EXPECT_FALSE(payroll().getLeaveBalance(kVendor, "ST1", 2025)) << "a deleted balance is no balance";
    // A live balance for the same member and year can stand beside the deleted one under another
    // balance id, and is then the one found.
    balance("B25-live", 2025, false);
    const auto b25 = payroll().getLeaveBalance(kVendor, "ST1", 2025);
    ASSERT_TRUE(b25);
    EXPECT_EQ(b25->balanceId, QStringLiteral("B25-live"));
    EXPECT_EQ(payroll().getLeaveBalance(kVendor, "ST1", 2024)->balanceId, QStringLiteral("B24"));
    EXPECT_FALSE(payroll().getLeaveBalance(kVendor, "ST1", 2026));
    EXPECT_FALSE(payroll().getLeaveBalance(kVendor, "ST2", 2024));
}

// A leave overlaps when it starts no later than `last` and ends no earlier than `first`. One from
// 28 May to 1 June therefore counts, while one from 25 to 31 May does not.
TEST_F(PayrollDaoTest, ApprovedLeavesOverlappingTheMonthBothEndsIncluded) {
    const QDateTime first = local(2025, 6, 1);
    const QDateTime last = local(2025, 6, 30);
    struct Leave {
        const char* id;
        QDateTime from;
        QDateTime to;
        // The defaults describe a leave that qualifies, so each entry below that fails on status,
        // deletion or staff member differs from a matching one in that respect alone.
        const char* status = "approved";
        bool deleted = false;
        const char* staff = "ST1";
    };
    const std::vector<Leave> leaves = {
        {"ends on the first day", local(2025, 5, 28), first},
        {"starts on the last day", last, local(2025, 7, 2)},
        {"spans the month", local(2025, 5, 1), local(2025, 7, 31)},
        {"inside", local(2025, 6, 10), local(2025, 6, 11)},
        {"ends the day before", local(2025, 5, 25), local(2025, 5, 31)},
        {"starts the day after", local(2025, 7, 1), local(2025, 7, 1)},
        {"pending", local(2025, 6, 5), local(2025, 6, 6), "pending"},
        {"rejected", local(2025, 6, 5), local(2025, 6, 6), "rejected"},
        {"deleted", local(2025, 6, 5), local(2025, 6, 6), "approved", true},
        {"other staff", local(2025, 6, 5), local(2025, 6, 6), "approved", false, "ST2"},
    };
    for (const Leave& l : leaves) {
        StaffLeavesCompanion c;
        c.leaveId = QString::fromUtf8(l.id);
        c.vendorId = kVendor;
        c.staffId = QString::fromUtf8(l.staff);
        c.fromDate = l.from;
        c.toDate = l.to;
        c.status = QString::fromUtf8(l.status);
        c.isDeleted = l.deleted;
        payroll().upsertStaffLeave(c);
    }
    QStringList got;
    for (const StaffLeaveRow& r : payroll().getApprovedLeavesBetween(kVendor, "ST1", first, last)) got << r.leaveId;
    got.sort();
    EXPECT_EQ(got, QStringList({"ends on the first day", "inside", "spans the month", "starts on the last day"}));
    QStringList ofBoth;
    // The same range and status rules for several members in one call: the only addition to the
    // list above is the leave of ST2.
    for (const StaffLeaveRow& r : payroll().getApprovedLeavesForStaffIdsBetween(kVendor, {"ST1", "ST2"}, first, last))
        ofBoth << r.leaveId;
    ofBoth.sort();
    EXPECT_EQ(ofBoth, QStringList({"ends on the first day", "inside", "other staff", "spans the month",
                                   "starts on the last day"}));

    // Every live leave of the staff member, whatever its status, latest start first.
    QStringList all;
    for (const StaffLeaveRow& r : payroll().getLeavesForStaff(kVendor, "ST1")) all << r.leaveId;
    // Only the two ends of the order are checked, since the pending and rejected leaves start on
    // the same day. 1 July is the latest start and 1 May the earliest.
    EXPECT_EQ(all.first(), QStringLiteral("starts the day after"));
    EXPECT_EQ(all.last(), QStringLiteral("spans the month"));
    // Ten leaves are stored; without the deleted one and the one of ST2 eight remain, including
    // the pending and rejected ones.
    EXPECT_EQ(all.size(), 8);
    EXPECT_FALSE(all.contains(QStringLiteral("deleted")));
}

TEST_F(PayrollDaoTest, PagesOfRunsAndAdvancesNewestFirstWithoutDeletedOnes) {
    const QDateTime day0 = local(2024, 1, 1, 10);
    // All 412 upserts, 205 live rows and one deleted row for each table, go into a single
    // transaction and so are committed together.
    conn().transaction([&] {
        // 205 rows make two full pages of 100 and a rest of five.
        for (int i = 0; i < 205; ++i) {
            PayrollRunsCompanion run;
            run.runId = numbered(QStringLiteral("R"), i);
            run.vendorId = kVendor;
            // Each row is one day later than the one before, so a higher number means a newer row.
            // The checks below compute the expected ids from that.
            run.runDate = day0.addDays(i);
            payroll().upsertPayrollRun(run);
            SalaryAdvancesCompanion advance;
            advance.advanceId = numbered(QStringLiteral("A"), i);
            advance.vendorId = kVendor;
            advance.advanceDate = day0.addDays(i);
            payroll().upsertSalaryAdvance(advance);
        }
        // Deleted rows of the newest dates must not take places on the first page.
        PayrollRunsCompanion gone;
        gone.runId = QStringLiteral("R-gone");
        gone.vendorId = kVendor;
        gone.runDate = day0.addDays(999);
        gone.isDeleted = true;
        payroll().upsertPayrollRun(gone);
        SalaryAdvancesCompanion goneAdvance;
        goneAdvance.advanceId = QStringLiteral("A-gone");
        goneAdvance.vendorId = kVendor;
        goneAdvance.advanceDate = day0.addDays(999);
        goneAdvance.isDeleted = true;
        payroll().upsertSalaryAdvance(goneAdvance);
    });

    // Each page begins after the last row of the one before.
    struct Page {
        int size;
        int newest; // number of the first row on the page
    };
    // Newest first, the pages hold numbers 204 to 105, 104 to 5, then 4 to 0. The fourth is empty,
    // so its -1 is not used by the loop over the rows.
    const std::vector<Page> pages = {{100, 204}, {100, 104}, {5, 4}, {0, -1}};
    // No key asks for the first page. Runs and advances are paged side by side, and each list
    // needs its own position.
    std::optional<PageKey> afterRun, afterAdvance;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const Page& p = pages[n];
        const auto runs = payroll().getPayrollRuns(kVendor, afterRun);
        const auto advances = payroll().getAllAdvances(kVendor, afterAdvance);
        // The sizes must match before the loop below, which indexes both vectors up to the
        // expected size.
        ASSERT_EQ(int(runs.size()), p.size) << n;
        ASSERT_EQ(int(advances.size()), p.size) << n;
        for (int i = 0; i < p.size; ++i) {
            EXPECT_EQ(runs[std::size_t(i)].runId, numbered(QStringLiteral("R"), p.newest - i)) << n;
            EXPECT_EQ(advances[std::size_t(i)].advanceId, numbered(QStringLiteral("A"), p.newest - i)) << n;
        }
        // The key holds the date and id of the last row seen. On an empty page the old key is
        // kept, as calling back() on an empty vector is undefined.
        if (!runs.empty()) afterRun = PageKey{{runs.back().runDate, runs.back().runId}};
        if (!advances.empty()) afterAdvance = PageKey{{advances.back().advanceDate, advances.back().advanceId}};
    }
    EXPECT_TRUE(payroll().getPayrollRuns(kOtherVendor).empty());
}

TEST_F(PayrollDaoTest, SlipAndAdvanceListsOfAStaffMemberOrRun) {
    // Fourteen months of slips for ST1 in run order, with a deleted one and one of another staff member.
    for (int m = 0; m < 14; ++m) {
        PaySlipsCompanion slip;
        slip.slipId = QStringLiteral("SL%1").arg(m);
        slip.vendorId = kVendor;
        slip.runId = QStringLiteral("R%1").arg(m);
        slip.staffId = QStringLiteral("ST1");
        // Months run from 2024-01 to 2025-02. The zero-padded year-month form sorts as text in
        // calendar order.
        slip.payMonth = QDate(2024, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM"));
        payroll().upsertPaySlip(slip);
    }
    auto slipOf = [&](const char* id, const char* run, const char* staff, const char* name, bool deleted) {
        PaySlipsCompanion slip;
        slip.slipId = QString::fromUtf8(id);
        slip.vendorId = kVendor;
        slip.runId = QString::fromUtf8(run);
        slip.staffId = QString::fromUtf8(staff);
        slip.staffName = QString::fromUtf8(name);
        // Later than every month above, so the deleted slip of ST1 would head the latest twelve if
        // deleted rows were not left out.
        slip.payMonth = QStringLiteral("2099-12");
        slip.isDeleted = deleted;
        payroll().upsertPaySlip(slip);
    };
    slipOf("X-deleted", "RX", "ST1", "Asha", true);
    slipOf("X-zed", "RX", "ST2", "Zubin", false);
    slipOf("X-bhim", "RX", "ST3", "Bhim", false);
    slipOf("X-asha", "RX", "ST4", "Asha", false);

    // Of the fourteen live slips the newest twelve come back, newest first. 2024-01 and 2024-02
    // fall off the end.
    const auto latest = payroll().getPaySlipsForStaff(kVendor, "ST1");
    ASSERT_EQ(latest.size(), 12u);
    EXPECT_EQ(latest.front().payMonth, QStringLiteral("2025-02"));
    EXPECT_EQ(latest.back().payMonth, QStringLiteral("2024-03"));
    // A financial year's slips before a month: from April up to the month, oldest first, live only.
    QStringList year;
    // The first month is included and the second is not: a slip for 2024-07 exists but is not
    // returned. The result is left unsorted here, so its order is checked too.
    for (const PaySlipRow& r : payroll().getPaySlipsForStaffBetween(kVendor, "ST1", "2024-04", "2024-07"))
        year << r.payMonth;
    EXPECT_EQ(year, QStringList({"2024-04", "2024-05", "2024-06"}));
    // The range covers 2099-12, where ST1 has just the deleted slip.
    EXPECT_TRUE(payroll().getPaySlipsForStaffBetween(kVendor, "ST1", "2099-04", "2100-01").empty());
    EXPECT_TRUE(payroll().getPaySlipsForStaffBetween(kVendor, "ST2", "2024-04", "2024-07").empty());
    // Their figures for many members at once: the same months, any order.
    QStringList figures;
    // ST2 is asked for as well but adds nothing, as its one slip lies in 2099-12, outside the
    // range.
    for (const PayrollDao::SlipFigures& f :
         payroll().getSlipFiguresForStaffIdsBetween(kVendor, {"ST1", "ST2"}, "2024-04", "2024-07"))
        figures << f.staffId + u' ' + f.payMonth;
    figures.sort();
    EXPECT_EQ(figures, QStringList({"ST1 2024-04", "ST1 2024-05", "ST1 2024-06"}));

    QStringList ofRun;
    // The slips were stored as zed, bhim, asha and come back the other way round. As the list is
    // not sorted here, that order is part of what is checked, and the deleted slip is missing from
    // it.
    for (const PaySlipRow& r : payroll().getPaySlipsByRun(kVendor, "RX")) ofRun << r.slipId;
    EXPECT_EQ(ofRun, QStringList({"X-asha", "X-bhim", "X-zed"}));

    auto advance = [&](const char* id, const char* staff, int day, const char* status, bool deleted = false) {
        SalaryAdvancesCompanion c;
        c.advanceId = QString::fromUtf8(id);
        c.vendorId = kVendor;
        c.staffId = QString::fromUtf8(staff);
        c.advanceDate = local(2025, 3, day);
        c.status = QString::fromUtf8(status);
        c.isDeleted = deleted;
        payroll().upsertSalaryAdvance(c);
    };
    advance("a-early", "ST1", 2, "active");
    advance("a-closed", "ST1", 9, "closed");
    advance("a-late", "ST2", 20, "active");
    advance("a-deleted", "ST1", 25, "active", true);
    // Keeps the order of the rows as returned, so the comparisons below check the sorting as well
    // as the contents.
    const auto ids = [](const std::vector<SalaryAdvanceRow>& rows) {
        QStringList out;
        for (const SalaryAdvanceRow& r : rows) out << r.advanceId;
        return out;
    };
    // The list of one member includes closed advances and runs from the newest date: 9 March
    // before 2 March. The deleted one of 25 March is left out.
    EXPECT_EQ(ids(payroll().getAdvancesForStaff(kVendor, "ST1")), QStringList({"a-closed", "a-early"}));
    // The active list spans all members of the shop, hence a-late of ST2 from 20 March comes
    // before a-early of ST1, and the closed one is gone.
    EXPECT_EQ(ids(payroll().getActiveAdvances(kVendor)), QStringList({"a-late", "a-early"}));
}

TEST_F(PayrollDaoTest, AttendanceDaysOfManyMembersWithinTheMonthLiveOnlyWithTheirLocalDates) {
    struct Day {
        const char* record;
        QString user;
        QDateTime date;
        std::optional<QDateTime> in, out;
        bool deleted = false;
        QString vendor = kVendor;
    };
    // More members than one statement takes, so the read goes in parts.
    QStringList users;
    for (int i = 0; i < 1203; ++i) users << QStringLiteral("STAFF_%1").arg(i);
    // The members asked about with a matching day sit at positions 0, 700 and 1202, spread over
    // the long id list so that a part lost or misplaced shows up. "last day late" lies exactly on
    // the upper limit of the read, which is included.
    const std::vector<Day> days = {
        {"first day", users[0], local(2025, 6, 1), local(2025, 6, 1, 9), local(2025, 6, 1, 18, 30)},
        {"last day late", users[1202], local(2025, 6, 30, 23, 59, 59, 999), std::nullopt, std::nullopt},
        {"second part", users[700], local(2025, 6, 15), local(2025, 6, 15, 10), std::nullopt},
        {"day before", users[0], local(2025, 5, 31, 23, 59), std::nullopt, std::nullopt},
        {"day after", users[0], local(2025, 7, 1), std::nullopt, std::nullopt},
        {"deleted", users[0], local(2025, 6, 2), std::nullopt, std::nullopt, true},
        {"not asked", QStringLiteral("STAFF_X"), local(2025, 6, 2), std::nullopt, std::nullopt},
        {"other shop", users[0], local(2025, 6, 3), std::nullopt, std::nullopt, false, kOtherVendor},
    };
    for (const Day& d : days) {
        AttendanceRecordsCompanion c;
        c.recordId = QString::fromUtf8(d.record);
        c.vendorId = d.vendor;
        c.userId = d.user;
        c.date = d.date;
        c.checkInTime = d.in;
        c.checkOutTime = d.out;
        c.status = QStringLiteral("PRESENT");
        c.isDeleted = d.deleted;
        // Attendance is written through another access object. The payroll object is only used to
        // read it here.
        db.miscDao().upsertAttendanceRecord(c);
    }
    // Asked again, an id keeps its days in its first place only.
    users << users[700];
    const std::vector<std::vector<PayrollDao::AttendanceDay>> got =
        payroll().getAttendanceDays(kVendor, local(2025, 6, 1), local(2025, 6, 30, 23, 59, 59, 999), users);
    // One inner list comes back per id asked for, at the same position, including ids without any
    // day and the repeated one. Callers can therefore index the result by their own list.
    ASSERT_EQ(got.size(), std::size_t(users.size()));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].size(), i == 0 || i == 700 || i == 1202 ? 1u : 0u) << qPrintable(users[qsizetype(i)]);
    const PayrollDao::AttendanceDay& first = got[0].front();
    EXPECT_EQ(first.date, QDate(2025, 6, 1));
    ASSERT_TRUE(first.checkIn && first.checkOut);
    // From 9:00 to 18:30 is 9.5 hours, or 34,200,000 milliseconds.
    EXPECT_EQ(first.checkIn->msecsTo(*first.checkOut), qint64(9.5 * 3600 * 1000));
    EXPECT_EQ(*first.checkIn, local(2025, 6, 1, 9)) << "the same instant, whatever zone it is shown in";
    ASSERT_EQ(got[700].size(), 1u);
    // A member who checked in but not out keeps the check-in, and the missing check-out stays
    // empty rather than becoming some default time.
    EXPECT_TRUE(got[700].front().checkIn && !got[700].front().checkOut);
    ASSERT_EQ(got[1202].size(), 1u);
    // West of Greenwich this last millisecond of 30 June is already 1 July in UTC, so a date taken
    // from the UTC time would be wrong there.
    EXPECT_EQ(got[1202].front().date, QDate(2025, 6, 30)) << "the local date, not the UTC one";
    EXPECT_EQ(got[1202].front().status, QStringLiteral("PRESENT"));
    // Without ids there are no positions to fill, so even the outer list is empty.
    EXPECT_TRUE(payroll().getAttendanceDays(kVendor, local(2025, 6, 1), local(2025, 6, 30), {}).empty());
}

TEST_F(PayrollDaoTest, LeaveBatchesTakeStoredRowIdsAndAreWrittenWholeOrNotAtAll) {
    StaffLeavesCompanion pending;
    pending.leaveId = QStringLiteral("L1");
    pending.vendorId = kVendor;
    pending.staffId = QStringLiteral("ST1");
    pending.reason = std::optional<QString>(QStringLiteral("wedding"));
    const qint64 l1 = payroll().upsertStaffLeave(pending);

    // Names neither the row id nor the staff member and reason. The batch has to find L1 by its
    // key and leave those fields as they are.
    StaffLeavesCompanion approve;
    approve.leaveId = QStringLiteral("L1");
    approve.vendorId = kVendor;
    approve.status = QStringLiteral("approved");
    StaffLeavesCompanion fresh;
    fresh.leaveId = QStringLiteral("L2");
    fresh.vendorId = kVendor;
    StaffLeavesCompanion clash = fresh;
    clash.id = 5000; // names no row, and its key L2 is taken by then
    StaffLeavesCompanion after;
    after.leaveId = QStringLiteral("L3");
    after.vendorId = kVendor;
    // The order matters: approve and fresh are written before clash fails, so there is work to
    // take back, and after stands behind the failure. An unknown row id does not fall back to the
    // key here, unlike the single upsert with 4242 in the first test.
    EXPECT_ANY_THROW(payroll().upsertStaffLeaveBatch({approve, fresh, clash, after}));
    // The failure takes the whole list back.
    EXPECT_NE(payroll().getStaffLeaveById(kVendor, "L1")->status, QStringLiteral("approved"));
    EXPECT_FALSE(payroll().getStaffLeaveById(kVendor, "L2"));
    EXPECT_FALSE(payroll().getStaffLeaveById(kVendor, "L3"));

    // The same list without the clash goes through, so the earlier failure came from that one
    // entry and left nothing behind that blocks a retry.
    payroll().upsertStaffLeaveBatch({approve, fresh, after});
    const auto stored = payroll().getStaffLeaveById(kVendor, "L1");
    ASSERT_TRUE(stored);
    // The stored row was updated in place and keeps the row id from its first insert.
    EXPECT_EQ(stored->id, l1);
    EXPECT_EQ(stored->status, QStringLiteral("approved"));
    EXPECT_EQ(stored->reason, QStringLiteral("wedding"));
    EXPECT_TRUE(payroll().getStaffLeaveById(kVendor, "L2"));
    EXPECT_TRUE(payroll().getStaffLeaveById(kVendor, "L3"));

    StaffLeaveBalancesCompanion balance;
    balance.balanceId = QStringLiteral("B1");
    balance.vendorId = kVendor;
    balance.clAvailed = 1.0;
    const qint64 b1 = payroll().upsertLeaveBalance(balance);
    balance.clAvailed = 3.0;
    // `balance` still carries no row id, so the batch must match B1 by its key and update that
    // row.
    payroll().upsertLeaveBalanceBatch({balance});
    // An empty list is accepted and leaves the stored balance alone.
    payroll().upsertLeaveBalanceBatch({});
    const auto storedBalance = payroll().getLeaveBalanceById(kVendor, "B1");
    ASSERT_TRUE(storedBalance);
    EXPECT_EQ(storedBalance->id, b1);
    EXPECT_EQ(storedBalance->clAvailed, 3.0);
}

} // namespace
