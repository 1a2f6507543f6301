#pragma once

#include "database/tables/payroll_tables.h"
#include "models/salary_structure.h"

// A pay structure and its `salary_structures` row. The custom allowances are JSON text that the
// record holds as it was given; it is stored and read back unchanged, readable or not.
struct SalaryStructureMapper {
    static SalaryStructuresCompanion toCompanion(const SalaryStructure& structure);
};

struct SalaryStructureRowMapper {
    static SalaryStructure toModel(const SalaryStructureRow& row);
};
