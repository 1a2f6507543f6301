#pragma once

#include "database/tables/staff_tables.h"
#include "models/staff.h"

// The staff member and its `staff` row. Every column but the row id is written, a missing optional
// value as NULL, so saving over a stored row clears what the record no longer holds.
struct StaffMapper {
    static StaffTableCompanion toCompanion(const Staff& staff);
};

struct StaffRowMapper {
    static Staff toModel(const StaffRow& row);
};
