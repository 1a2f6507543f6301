// Two counters of shop V1 in one process on loopback, each calculating March's payroll in its own
// database before they have exchanged anything, then one pass between them with the real merge.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/staff_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "database/mappers/staff_mapper.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/lan/lan_terminal.h"
#include "services/merge/change_application.h"
#include "services/staff/payroll_service.h"

namespace {

using namespace lan_tests;

// Both counters share this shop id, and the run and slip ids are built from it, as in
// V1-PR-2025-03. That is why two separate calculations arrive at the same keys.
const QString kShop = QStringLiteral("V1");
const QString kMarch = QStringLiteral("2025-03");
const QDateTime kNow(QDate(2025, 3, 31), QTime(18, 0));

// One counter: its LAN side, the real merge in place of the recording one, and the payroll over its
// own database with an administrator signed in.
struct PayrollCounter {
    PayrollCounter(const QString& address, const QString& userId, const QString& terminalKey)
        : key(terminalKey), lan(setup(address, userId)) {
        lan.clock.set(kNow);
        ChangeApplication::Dependencies d;
        d.database = [this] { return handle(); };
        d.session = [userId] { return ChangeApplication::Session{kShop, userId, QStringLiteral("admin")}; };
        d.now = [this] { return lan.clock.now(); };
        d.preferences = &lan.preferences;
        merge = std::make_unique<ChangeApplication>(std::move(d));
        // The sync side keeps a bare pointer to the merge. Members are destroyed in reverse order,
        // so merge goes before lan, and the destructor has to clear the pointer first or lan would
        // be left with a dangling one.
        lan.sync->setMerge(merge.get());
        lan.addUser(QStringLiteral("USR-A"), QStringLiteral("admin"));
        lan.addUser(QStringLiteral("USR-B"), QStringLiteral("admin"));
    }
    ~PayrollCounter() { lan.sync->setMerge(nullptr); }

    // Static because it runs in the initialiser list, before lan exists.
    static Terminal::Setup setup(const QString& address, const QString& userId) {
        Terminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.role = QStringLiteral("admin");
        s.vendorId = kShop;
        s.udpPort = freeUdpPort();
        // At 100,000 seconds, nearly 28 hours, the periodic presence and maintenance work does not
        // come due while a test runs.
        s.presenceSecs = s.maintenanceSecs = 100000;
        s.secondMs = 1000;
        return s;
    }
    // An aliasing shared_ptr with an empty owner: it points at lan.app but never deletes it and
    // has a use count of zero. It is valid just as long as this counter lives.
    std::shared_ptr<AppDatabase> handle() { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &lan.app); }
    // The callbacks capture this and read the clock, user and key when called, so moving lan.clock
    // later changes what the payroll sees. Permissions are granted without a check, and there is
    // no sync gateway.
    BooksSession session() {
        BooksSession s;
        s.database = [this] { return handle(); };
        s.vendorId = [] { return kShop; };
        s.userId = [this] { return lan.session.userId; };
        s.hasPermission = [](const QString&) { return true; };
        s.now = [this] { return lan.clock.now(); };
        s.terminalKey = [this] { return key; };
        s.sync = []() -> SyncGateway* { return nullptr; };
        return s;
    }
    // The fields are filled by position, so their order must follow LanMesh::Peer. The port is
    // read at the time of the call, and the test calls this after both meshes have started.
    LanMesh::Peer asPeer() const {
        return LanMesh::Peer{lan.address(), lan.mesh->lanPort(), lan.address(), false,
                             key,           true,                QStringLiteral("admin"), lan.terminalId(),
                             lan.session.userId};
    }

    // The member as both counters hold it: a consolidated pay of 26,000 over 26 days.
    Staff member(const QString& id) {
        Staff s(kNow.addDays(-60));
        s.staffId = id;
        s.vendorId = kShop;
        s.name = QStringLiteral("Member ") + id;
        // Stored as already synced, like the structure below, because both counters are given the
        // same rows by hand. Their pay comes to 1,000 a day: 26,000 over 26.
        s.isSynced = true;
        lan.app.staffDao().upsertStaff(StaffMapper::toCompanion(s));
        SalaryStructure st(kNow.addDays(-60));
        st.structureId = QStringLiteral("SS-") + id;
        st.vendorId = kShop;
        st.staffId = id;
        st.grossMonthly = 26000;
        st.isSynced = true;
        lan.app.payrollDao().upsertSalaryStructure(SalaryStructureMapper::toCompanion(st));
        return s;
    }
    void present(const Staff& s, int days) {
        for (int d = 1; d <= days; ++d) {
            const QDateTime day(QDate(2025, 3, d), QTime(0, 0));
            // The record id comes from shop, day and user, so the same day at both counters is one
            // record and not two.
            AttendanceRecord r = AttendanceRecord::create({.recordId = AttendanceRecord::makeId(kShop, day, s.effectiveUserId()),
                                                           .userId = s.effectiveUserId(),
                                                           .vendorId = kShop,
                                                           .date = day,
                                                           .status = QStringLiteral("PRESENT")},
                                                          kNow.addDays(-1));
            lan.app.miscDao().upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(r));
        }
    }
    PayrollRun calculate(const std::vector<Staff>& staff) {
        return payroll.calculatePayrollRun(kMarch, payroll.calculatePresentDaysMap(kMarch, staff), staff);
    }
    std::vector<PayrollRunRow> liveRuns() {
        return sql::select<PayrollRunRow>(lan.app.connection(),
                                          QStringLiteral("WHERE \"pay_month\" = ? AND \"is_deleted\" = 0"), {kMarch});
    }
    std::vector<PaySlipRow> liveSlips() {
        return sql::select<PaySlipRow>(lan.app.connection(),
                                       QStringLiteral("WHERE \"is_deleted\" = 0 ORDER BY \"slip_id\""), {});
    }

    // Declaration order matters here: the services are built from session(), which reads lan and
    // key, and payroll takes the bridge, which takes accounting.
    QString key;
    Terminal lan;
    std::unique_ptr<ChangeApplication> merge;
    AccountingService accounting{session()};
    JournalBridgeService bridge{accounting};
    PayrollService payroll{session(), bridge};
};

TEST(PayrollMesh, TwoCountersCalculatingTheSameMonthApartHoldOneRunAfterAPass) {
    PayrollCounter a(QStringLiteral("127.0.0.2"), QStringLiteral("USR-A"), QStringLiteral("CTA"));
    PayrollCounter b(QStringLiteral("127.0.0.3"), QStringLiteral("USR-B"), QStringLiteral("CTB"));
    const std::vector<Staff> staff = {a.member(QStringLiteral("S1")), a.member(QStringLiteral("S2"))};
    b.member(QStringLiteral("S1"));
    b.member(QStringLiteral("S2"));
    // S2 gets no attendance at either counter but has a structure, so a slip is still expected for
    // S2 and each counter should end with two.
    a.present(staff[0], 20);
    b.present(staff[0], 24); // the later calculation saw more attendance
    ASSERT_TRUE(a.lan.mesh->start());
    ASSERT_TRUE(b.lan.mesh->start());

    a.calculate(staff);
    // Both clocks move on five seconds, so B's run is stamped later than A's while the two
    // counters still agree on the time. The stamp is what tells below whose calculation was kept.
    b.lan.clock.set(kNow.addSecs(5));
    a.lan.clock.set(kNow.addSecs(5));
    b.calculate(staff);
    ASSERT_EQ(a.liveRuns().size(), 1u);
    ASSERT_EQ(b.liveRuns().size(), 1u);

    // One pass, started by B, has to serve both directions: the loop below checks A, which must
    // take the later run, and B, which must keep it.
    ASSERT_TRUE(b.lan.mesh->syncWithPeer(QStringLiteral("USR-A"), a.asPeer()));

    for (PayrollCounter* t : {&a, &b}) {
        SCOPED_TRACE(t->key.toStdString());
        const auto runs = t->liveRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].runId, QStringLiteral("V1-PR-2025-03"));
        EXPECT_EQ(runs[0].lastModifiedAt, kNow.addSecs(5));
        const auto slips = t->liveSlips();
        ASSERT_EQ(slips.size(), 2u);
        EXPECT_EQ(slips[0].slipId, QStringLiteral("V1-PS-S1-2025-03"));
        EXPECT_DOUBLE_EQ(slips[0].presentDays, 24);
        EXPECT_EQ(slips[1].slipId, QStringLiteral("V1-PS-S2-2025-03"));
        // Read without the is_deleted filter: the two runs must have met on one row, with no
        // second run left behind marked as deleted.
        EXPECT_EQ(sql::select<PayrollRunRow>(t->lan.app.connection()).size(), 1u);
    }
    EXPECT_DOUBLE_EQ(a.liveRuns()[0].totalNetPay, b.liveRuns()[0].totalNetPay);
}

} // namespace
