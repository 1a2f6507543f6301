#pragma once

#include <QJsonObject>
#include <functional>

#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "models/salary_advance.h"
#include "models/salary_structure.h"
#include "models/staff_leave.h"
#include "services/merge/change_application.h"

// The merges of the staff pay records from other terminals: salary structures, payroll runs, pay
// slips, leave balances and salary advances, each family by the one order of versions and written
// whole. Nothing is recomputed, deducted or posted here, and the families do not wait for one
// another (a slip is stored whether or not its run is).
struct PayrollMerge {
    using Now = std::function<QDateTime()>;


    static ChangeApplication::Applier salaryStructureApplier();
    static ChangeApplication::Applier payrollRunApplier();
    static ChangeApplication::Applier paySlipApplier();
    static ChangeApplication::Applier leaveBalanceApplier();
    static ChangeApplication::Applier salaryAdvanceApplier();
};
