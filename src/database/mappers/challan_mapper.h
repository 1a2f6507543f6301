#pragma once

#include "database/tables/challan_tables.h"
#include "models/challan.h"

// Procurement challans and their items, column for column, without the local row id.

struct ProcurementChallanMapper {
    // The notes and the deletion fields are written even when null.
    static ProcurementChallansCompanion toCompanion(const ProcurementChallan& challan);
    static ProcurementChallan toModel(const ProcurementChallanRow& row);
};

struct ChallanItemMapper {
    static ChallanItemsCompanion toCompanion(const ChallanItem& item);
};
struct ChallanItemRowMapper {
    static ChallanItem toModel(const ChallanItemRow& row);
};
