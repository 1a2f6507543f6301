#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "models/salary_structure.h"
#include "services/books/books_session.h"

// The payroll of the shop: the salary structures and the look-ups of runs, slips and structures
// that the staff and payroll screens read. Every look-up is of the signed-in user's shop and leaves
// deleted records out.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class PayrollService {
public:
    explicit PayrollService(BooksSession session);

    // Needs "staff_manage". Stores the structure as given but unsynced, over the stored one of the
    // same structure id when there is one; gives the copy stored.
    SalaryStructure saveSalaryStructure(const SalaryStructure& structure);

    std::optional<PayrollRun> getPayrollRunByMonth(const QString& payMonth);
    // By staff name.
    std::vector<PaySlip> getPaySlipsByRun(const QString& runId);
    // The 12 latest pay months.
    std::vector<PaySlip> getPaySlipsForStaff(const QString& staffId);
    // The structure with the latest effective date, a future one included.
    std::optional<SalaryStructure> getActiveStructure(const QString& staffId);

private:
    BooksSession m_session;
};
