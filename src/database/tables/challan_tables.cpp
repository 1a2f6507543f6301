/*
 * Defines the challan header and item tables. Headers have `challan_id` as their business key;
 * items have no business key and are indexed on `challan_id`, which serves fetching the lines of
 * one challan.
 */
#include "database/tables/challan_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(ProcurementChallansTable, ProcurementChallanRow, ProcurementChallansCompanion,
                    "ProcurementChallans", "procurement_challans", QUARNO_COLUMNS_PROCUREMENT_CHALLANS,
                    TableTraits{.businessKey = {ProcurementChallanRow::Columns::challanId}, .vendorScoped = true})

QUARNO_DEFINE_TABLE(ChallanItemsTable, ChallanItemRow, ChallanItemsCompanion, "ChallanItems", "challan_items",
                    QUARNO_COLUMNS_CHALLAN_ITEMS,
                    TableTraits{.vendorScoped = true, .indexes = {{ChallanItemRow::Columns::challanId}}})
