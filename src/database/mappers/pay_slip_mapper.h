#pragma once

#include "database/tables/payroll_tables.h"
#include "models/pay_slip.h"

// A pay slip and its `pay_slips` row. The custom earnings and deductions are JSON text held by the
// record and copied unchanged in both directions.
struct PaySlipMapper {
    static PaySlipsCompanion toCompanion(const PaySlip& slip);
};

struct PaySlipRowMapper {
    static PaySlip toModel(const PaySlipRow& row);
};
