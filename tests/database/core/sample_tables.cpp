/*
 * Defines the header's two sample tables from their column lists; only GadgetPartsTable adds a
 * unique key over two columns.
 */
#include "database/core/sample_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(GadgetsTable, GadgetRow, GadgetsCompanion, "Gadgets", "gadgets", TEST_COLUMNS_GADGETS)
QUARNO_DEFINE_TABLE(GadgetPartsTable, GadgetPartRow, GadgetPartsCompanion, "GadgetParts", "gadget_parts",
                    TEST_COLUMNS_GADGET_PARTS, QStringList{QStringLiteral("gadget_id"), QStringLiteral("part_no")})
