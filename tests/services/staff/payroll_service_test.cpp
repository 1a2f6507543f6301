/*
 * Saves salary structures through the payroll service and checks which one counts as active, what
 * a second save does to the stored row, and who may save. Each test gets the staff fixture's fresh
 * terminal, signed in as administrator unless the test signs in someone else. Results are read
 * through the service where its choice matters, and straight from the table where the row count
 * and the stored flags matter.
 */
#include "database/daos/payroll_dao.h"
#include "services/staff/payroll_service.h"
#include "staff_fixture.h"
#include "utils/error_handler.h"

using namespace staff_tests;

namespace {

const QString kStaff = QStringLiteral("V1-STAFF-ABC-1-100");

class PayrollServiceTest : public StaffTest {
protected:
    PayrollService& service() { return ctx().staff().payroll(); }
    SalaryStructure structure(const QString& id, const QDate& from, double basic) {
        SalaryStructure s(kNow);
        s.structureId = id;
        s.vendorId = kVendor;
        s.staffId = kStaff;
        s.effectiveFrom = QDateTime(from, QTime(0, 0));
        s.basicPay = basic;
        // Handed over as synced, so a structure that comes back unsynced shows that the save
        // cleared the flag.
        s.isSynced = true;
        return s;
    }
    std::vector<SalaryStructureRow> structureRows() {
        return sql::select<SalaryStructureRow>(db().connection());
    }
};

TEST_F(PayrollServiceTest, TheActiveStructureIsTheLatestEffectiveOneEvenInTheFuture) {
    service().saveSalaryStructure(structure(QStringLiteral("SS-JAN"), QDate(2025, 1, 1), 12000));
    service().saveSalaryStructure(structure(QStringLiteral("SS-MAR"), QDate(2025, 3, 1), 15000));
    EXPECT_EQ(service().getActiveStructure(kStaff)->structureId, QStringLiteral("SS-MAR"));
    // The clock stands at 5 March 2025, so June is still ahead, yet it takes over from March at
    // once.
    service().saveSalaryStructure(structure(QStringLiteral("SS-JUN"), QDate(2025, 6, 1), 18000));
    EXPECT_EQ(service().getActiveStructure(kStaff)->structureId, QStringLiteral("SS-JUN"));
    EXPECT_FALSE(service().getActiveStructure(QStringLiteral("nobody")).has_value());
}

TEST_F(PayrollServiceTest, SavingAStructureAgainRewritesItsOneRowUnsynced) {
    const SalaryStructure first = service().saveSalaryStructure(structure(QStringLiteral("SS-1"), QDate(2025, 1, 1), 12000));
    EXPECT_FALSE(first.isSynced);
    // Without this the flag would still be false from the first save, and the last check could not
    // tell whether the second save cleared it.
    db().connection().execute(QStringLiteral("UPDATE \"salary_structures\" SET \"is_synced\" = 1"), {});
    service().saveSalaryStructure(structure(QStringLiteral("SS-1"), QDate(2025, 1, 1), 13500));
    const auto rows = structureRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].basicPay, 13500);
    EXPECT_FALSE(rows[0].isSynced);
}

TEST_F(PayrollServiceTest, AStructureNeedsStaffManage) {
    signInAs(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("payroll_run")});
    try {
        service().saveSalaryStructure(structure(QStringLiteral("SS-1"), QDate(2025, 1, 1), 12000));
        FAIL() << "saved";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
    }
    EXPECT_TRUE(structureRows().empty());
}

} // namespace
