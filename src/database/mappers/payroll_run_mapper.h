#pragma once

#include "database/tables/payroll_tables.h"
#include "models/payroll_run.h"

// A payroll run and its `payroll_runs` row.
struct PayrollRunMapper {
    static PayrollRunsCompanion toCompanion(const PayrollRun& run);
};

struct PayrollRunRowMapper {
    static PayrollRun toModel(const PayrollRunRow& row);
};
