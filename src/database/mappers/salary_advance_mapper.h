#pragma once

#include "database/tables/payroll_tables.h"
#include "models/salary_advance.h"

// A salary advance and its `salary_advances` row.
struct SalaryAdvanceMapper {
    static SalaryAdvancesCompanion toCompanion(const SalaryAdvance& advance);
};

struct SalaryAdvanceRowMapper {
    static SalaryAdvance toModel(const SalaryAdvanceRow& row);
};
