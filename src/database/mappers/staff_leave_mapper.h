#pragma once

#include "database/tables/staff_tables.h"
#include "models/staff_leave.h"

// A leave application and its `staff_leaves` row.
struct StaffLeaveMapper {
    static StaffLeavesCompanion toCompanion(const StaffLeave& leave);
};

struct StaffLeaveRowMapper {
    static StaffLeave toModel(const StaffLeaveRow& row);
};

// A year of leave allowance and use and its `staff_leave_balances` row.
struct StaffLeaveBalanceMapper {
    static StaffLeaveBalancesCompanion toCompanion(const StaffLeaveBalance& balance);
};

struct StaffLeaveBalanceRowMapper {
    static StaffLeaveBalance toModel(const StaffLeaveBalanceRow& row);
};
